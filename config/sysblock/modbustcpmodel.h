#pragma once
// The rules of the Modbus TCP slave list, without widgets: sixteen slaves with an enable flag, an
// IPv4 address, a TCP port and a link table each. OK checks the enabled slaves in order (a slave
// without requests, two slaves at one address and port) and only then writes the flags,
// addresses and ports into the record; a slave's link table is replaced as soon as its own
// dialog is confirmed (ReplaceLinks), whatever this dialog's outcome.
#include "extlib/gorlen/sysblockports.h"
#include <QString>
#include <array>

struct tagSysBlockInfo;
class CModLinkArray;

class CModbusTcpModel {
public:
    static constexpr int nSlaves = sysblockports::nTcpSlaveCount;
    explicit CModbusTcpModel(tagSysBlockInfo* record);
    static QString Caption();
    static QString SlaveText(int k);  // "从站1" …

    bool IsEnabled(int k) const { return m_enabled[size_t(k)]; }
    void SetEnabled(int k, bool on) { m_enabled[size_t(k)] = on; }
    // The address, port box and "…" button of a slave follow its check box.
    bool AreControlsEnabled(int k) const { return IsEnabled(k); }
    std::array<std::uint8_t, 4> GetAddress(int k) const { return m_address[size_t(k)]; }
    void SetAddress(int k, const std::array<std::uint8_t, 4>& a) { m_address[size_t(k)] = a; }
    QString GetPortText(int k) const { return m_port[size_t(k)]; }
    void SetPortText(int k, const QString& text) { m_port[size_t(k)] = text; }
    static constexpr int nPortMaxLength = 5;

    // The link table of slave k as the record holds it, for the link table dialog, and its
    // confirmed replacement (written into the record at once).
    const CModLinkArray& GetLinks(int k) const;
    int GetLinkTable(int k) const;  // tagSysBlockInfo link table index
    int GetLinkAddrFormat(int k) const;
    void ReplaceLinks(int k, const CModLinkArray& table, int addrFormat);
    static QString LinksCaption();  // "MODBUSTCP配置"

    // The port box that was refused (-1 none).
    int FocusSlave() const { return m_focus; }
    bool OnOK();

private:
    tagSysBlockInfo* m_record;
    std::array<bool, nSlaves> m_enabled{};
    std::array<std::array<std::uint8_t, 4>, nSlaves> m_address{};
    std::array<QString, nSlaves> m_port;
    int m_focus = -1;
};
