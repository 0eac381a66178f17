#pragma once
// The older sheet's PDO mapping page without widgets ("映射"): one slave's PDOs of one direction,
// their communication parameters, and the mapping built from the objects its EDS marks as mappable.
// Every change goes into the sheet's working copy, followed by the in-use counts, the registers
// (kept), the heartbeat numbering and the change flags.
#include "config/canopen/old/oldsheetmodel.h"

class COldMappingModel {
public:
    explicit COldMappingModel(COldCanOpenSheetModel& sheet);

    // What the page shows each time it opens: the receive PDOs of the slave in row 1.
    void OnSetActive();
    // The slave of a node id (null when none or without its EDS) and the direction (true: receive).
    void ShowSlave(int nodeId);
    void SetReceive(bool receive);
    bool IsReceive() const { return m_bReceive; }
    const tagSLAVEINFO* Slave() const;

    struct Available {
        QString strSection, strName;
    };
    // The EDS objects mappable in this direction: "PDOMapping" 1 and an AccessType with "w"
    // (receive) or "r" (transmit).
    std::vector<Available> AvailableObjects() const;
    // Appends the object of that section to PDO entry pdo (0-based). Refused with 63449 (mapping
    // read-only), 63338 (eight objects or 64 bits), 63332 (a type without 8, 16 or 32 bits).
    bool AddObject(int pdo, const QString& section);
    // Removes object slot j; the objects behind it move up, registers and sizes stay with the slots.
    bool RemoveObject(int pdo, int j);
    // "默认": the EDS default mapping, also for a read-only mapping.
    bool RestoreDefault(int pdo);
    // The PDO dialog's values.
    bool SetParameters(int pdo, int transType, int inhibitTime, int eventTimer);

private:
    tagSLAVEINFO* MutableSlave();
    bool MappingWritable(int pdo) const;
    // The current slave when PDO entry pdo exists and its mapping may be changed (else 63449).
    tagSLAVEINFO* WritableSlave(int pdo);
    void FollowUp();

    COldCanOpenSheetModel& m_sheet;
    int m_nNode = 0;
    bool m_bReceive = true;
};
