#pragma once
// The parts of the system block the project tree reads and resets: the configured flags of the
// port and Ethernet configurations, the Modbus link tables, the Modbus TCP slaves and the cam
// channel records. The fieldbus parts are their sections' (projtreesection.h).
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

    // Cam records: four fixed records and the dynamic array; only the cam type is read here.
    int GetCamType(int index, bool dynamic) const;
    void SetCamType(int index, bool dynamic, int type);
    int GetDynamicCamCount() const;
    void AddDynamicCam();
    void RemoveDynamicCam(int index);

private:
    tagCamSettings Cams() const;
    void StoreCams(const tagCamSettings& cams);
    tagSysBlockInfo* m_info;
};
