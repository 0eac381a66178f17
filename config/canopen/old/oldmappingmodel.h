#pragma once
// The older sheet's PDO mapping page without widgets ("映射"): one slave's PDOs of one direction,
// their communication parameters, and the mapping built from the objects its EDS marks as mappable.
// Every change goes into the sheet's working copy, followed by the in-use counts, the registers
// (kept), the heartbeat numbering and the change flags.
#include "config/canopen/old/oldsheetmodel.h"

#include <QStringList>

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
    // The EDS objects mappable in this direction, from every object section of the file, in index
    // order: "PDOMapping" 1 (in any number form) and an AccessType with "w" (receive) or "r"
    // (transmit).
    std::vector<Available> AvailableObjects() const;
    // The object tree: a root per object (the first four characters of the section), a child
    // " 1-Name" per sub-index, both in text order. TreeSection gives back the section of an item.
    struct TreeRoot {
        QString strText;
        QStringList children;
    };
    std::vector<TreeRoot> ObjectTree() const;
    static QString TreeSection(const QString& root, const QString& child);

    // The PDO grid: the filled entries of the direction.
    struct PdoRow {
        QString strName, strIndex, strCobId, strType, strInhibit, strEvent;
    };
    std::vector<PdoRow> PdoRows() const;
    // The object grid for PDO entry pdo: name, section and size of each mapped object.
    struct ObjectRow {
        QString strName, strSection, strSize;
    };
    std::vector<ObjectRow> ObjectRows(int pdo) const;
    // Which of the PDO dialog's values the slave lets the user change: bit 0 the transmission type,
    // bit 1 the inhibit time, bit 2 the event timer. -1 without the entry.
    int PdoParamAccess(int pdo) const;
    const tagSLAVEPDO* Pdo(int pdo) const;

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
    QString ObjectName(const QString& section) const;
    bool MappingWritable(int pdo) const;
    // The current slave when PDO entry pdo exists and its mapping may be changed (else 63449).
    tagSLAVEINFO* WritableSlave(int pdo);
    void FollowUp();

    COldCanOpenSheetModel& m_sheet;
    int m_nNode = 0;
    bool m_bReceive = true;
};

// "PDO": one PDO's transmission type, inhibit time and event timer. The mode buttons choose the type
// (0 synchronous acyclic, 1-240 cyclic every n SYNCs, 254/255 asynchronous on a manufacturer or profile
// event); the access value (COldMappingModel::PdoParamAccess) says which values the slave lets the
// user change, the others show 0.
class COldPdoParamModel {
public:
    enum Mode { noMode = -1, acyclic = 0, cyclic = 1, manufacturerEvent = 2, profileEvent = 3 };
    enum Field { noField = 0, typeEdit = 1052, inhibitEdit = 1056, eventEdit = 1057 };

    COldPdoParamModel(int transType, int inhibitTime, int eventTimer, int access);
    // A field's label as the dialog shows it; a refusal names the field with it.
    static QString FieldLabel(Field field);

    int GetMode() const { return m_nMode; }
    // A mode button; nothing when it is the mode already.
    void SetMode(int mode);
    QString strType, strInhibit, strEvent;

    bool ModesEnabled() const { return m_nAccess & 1; }
    bool TypeEnabled() const { return m_nMode == cyclic && (m_nAccess & 1); }
    bool InhibitEnabled() const { return m_nAccess & 2; }
    bool EventEnabled() const { return m_bEventByMode && (m_nAccess & 4); }

    // Reads the edits with their ranges (message 62828 and FocusField on failure) into the values.
    bool OnOK();
    Field FocusField() const { return m_focus; }
    int TransType() const { return m_nType; }
    int InhibitTime() const { return m_nInhibit; }
    int EventTimer() const { return m_nEvent; }

private:
    void ApplyAccess();

    int m_nType, m_nInhibit, m_nEvent, m_nAccess;
    int m_nMode = noMode;
    bool m_bEventByMode = true;
    Field m_focus = noField;
};
