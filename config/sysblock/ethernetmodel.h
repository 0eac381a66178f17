#pragma once
// The controller's own Ethernet settings in the system block, without widgets: address, subnet
// mask and gateway, the two TCP ports (shown, not edited), the Modbus TCP role and whether the
// address's last part is the stored one or set by the switch on the controller. The "custom" flag
// is the record's: on a model with the switch the dialog shows it as the "custom" tick that the
// note speaks of, and the last part is edited only while it is ticked. OK checks the address parts it writes (the last one 1 to 254, so that it
// never names the network or its broadcast) and only then writes the record. A last part that
// cannot be edited is neither checked nor changed, so a new project's record (all zero) is
// confirmed as it stands. A model without the switch has nothing else to set the last part: there
// it is always edited, checked once the user changed it, and then stored as the address's.
#include <QString>
#include <array>
#include <cstdint>

struct tagSysBlockInfo;

struct tagEthernetCaps {
    bool bDipSwitch = true;   // EthernetDIPSwitch: the note on the switch is shown
    bool bOnlySlave = false;  // OnlySupportSlave: the role cannot be changed
};

class CEthernetModel {
public:
    // Offsets in the system block record.
    enum : int { nRole = 550, nCustom = 551, nAddress = 552, nPort1 = 556, nPort2 = 558, nMask = 560, nGateway = 564 };
    using Address = std::array<std::uint8_t, 4>;

    CEthernetModel(tagSysBlockInfo* record, const tagEthernetCaps& caps);
    static QString Caption();  // "以太网配置"

    // The address parts as typed (at most three digits each).
    QString GetPart(int i) const { return m_parts[size_t(i)]; }
    void SetPart(int i, const QString& text) { m_parts[size_t(i)] = text; }
    // The record's flag: the last part is the stored one.
    bool IsCustom() const { return m_bCustom; }
    // The tick: set, the last part is typed here; cleared, the switch sets it and the part shows
    // the stored one again. Only a model with the switch has the choice.
    void SetCustom(bool custom);
    bool IsCustomShown() const { return m_caps.bDipSwitch; }
    bool IsLastPartEditable() const { return m_bCustom || !m_caps.bDipSwitch; }
    Address GetMask() const { return m_mask; }
    void SetMask(const Address& a) { m_mask = a; }
    Address GetGateway() const { return m_gateway; }
    void SetGateway(const Address& a) { m_gateway = a; }
    // The ports the controller listens on: the record's, or the controller's own where the record
    // holds none (a new project's). Shown, never edited; OK keeps the record's.
    std::uint16_t GetPort1() const;
    std::uint16_t GetPort2() const;
    int GetRole() const { return m_role; }  // 0 master, 1 slave
    void SetRole(int role);
    bool IsRoleEditable() const { return !m_caps.bOnlySlave; }
    bool IsNoteVisible() const { return m_caps.bDipSwitch; }

    // The part refused by the last OnOK (-1 none).
    int FocusPart() const { return m_focus; }
    // Checks the parts (message 62884-style range text on the first bad one) and writes the record.
    bool OnOK();

private:
    tagSysBlockInfo* m_record;
    tagEthernetCaps m_caps;
    std::array<QString, 4> m_parts;
    std::uint8_t m_storedLast = 0;
    bool m_bCustom = false;
    Address m_mask{}, m_gateway{};
    std::uint16_t m_port1 = 0, m_port2 = 0;
    int m_role = 0;
    int m_focus = -1;
};
