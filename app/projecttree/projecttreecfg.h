#pragma once
// The parts of the system block the project tree reads and resets: the configured flags of the
// port, CAN and Ethernet configurations, the Modbus link tables, the Modbus TCP slaves, the cam
// channel records and the EtherCAT configuration.
//
// The CAN records and the cam records are read from the head of their embedded parts (see the
// .cpp) until their configurations define them.
#include "extlib/fieldbus/ethercatcfg.h"
#include <cstdint>
#include <vector>

struct tagSysBlockInfo;
struct tagCamSettings;

class CProjTreeSysBlock {
public:
    // The configured flags of the system block.
    enum Flag : int { nCom1ModbusFlag, nCom2ModbusFlag, nEthernetCfgFlag };

    explicit CProjTreeSysBlock(tagSysBlockInfo* info) : m_info(info) {}
    bool IsValid() const { return m_info != nullptr; }

    bool GetFlag(Flag flag) const;
    void SetFlag(Flag flag, bool on);
    // The link table of COM1 (1) or COM2 (2) emptied.
    void ClearLinkTable(int port);
    // Every Modbus TCP slave: disabled, address 0, port 502, link table emptied.
    void ResetModbusTcp();
    std::uint16_t GetModbusTcpPort(int slave) const;

    // CAN port record (CanOnMain 1) and CANopen network record (CanOnMain 2).
    int GetCanProtocol(int canOnMain) const;
    void SetCanProtocol(int canOnMain, int protocol);
    bool GetCanConfigured(int canOnMain) const;
    void SetCanConfigured(int canOnMain, bool on);
    // Empties the CANopen network's slaves (CanOnMain 2) or the older configuration's (1).
    void ClearCanSlaves();

    // Cam records: four fixed records and the dynamic array; only the cam type is read here.
    int GetCamType(int index, bool dynamic) const;
    void SetCamType(int index, bool dynamic, int type);
    int GetDynamicCamCount() const;
    void AddDynamicCam();
    void RemoveDynamicCam(int index);

    // False (and nothing to store back) when the stored form is malformed.
    bool LoadEtherCAT(tagEtherCATCfg& out) const;
    void StoreEtherCAT(const tagEtherCATCfg& cfg);

private:
    tagCamSettings Cams() const;
    void StoreCams(const tagCamSettings& cams);
    tagSysBlockInfo* m_info;
};
