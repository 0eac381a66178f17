#pragma once
// A slave's identity and its synchronisation settings without widgets. The clock page offers the
// description's operation modes (free run, sync manager "SM…", distributed clocks "DC…0300"),
// the DC sync event and the two Sync signals, each with a cycle that follows the master cycle
// (x1, x2, /2) or is set by the user, and a shift. Every change goes into the slave at once and
// calls the modified callback; the state of the controls is read from here.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

struct tagEtherCATSlave;

// "名称：" … "配置文件：" of the identity page, in order: name, vendor, type, product code and
// revision ("0x%08X"), profile number, description file.
std::array<QString, 7> g_SlaveIdentityTexts(const tagEtherCATSlave& slave);

class CSlaveDcModel {
public:
    struct Sync {
        bool checkEnabled = false;   // the "Sync0使能" box itself
        bool checked = false;
        bool groupEnabled = false;   // radios, shift and (by the radio) factor or cycle
        bool userDefined = false;
        int factorIndex = 0;         // 0 x1, 1 x2, 2 /2
        std::uint32_t cycle = 0;
        std::uint32_t shift = 0;
        bool FactorEnabled() const { return groupEnabled && !userDefined; }
        bool CycleEnabled() const { return groupEnabled && userDefined; }
    };

    // 2 "SM…", 1 "DC…0300", 0 any other text.
    static int ModeOfText(const QString& text);
    // The cycle of a factor choice (1 x1, 2 x2, 3 /2) for master cycle t; any other choice gives
    // fallback.
    static std::uint32_t CycleOfChoice(int choice, std::uint32_t t, std::uint32_t fallback);
    static QStringList FactorTexts() { return {QStringLiteral("x1"), QStringLiteral("x2"), QStringLiteral("/2")}; }

    CSlaveDcModel(tagEtherCATSlave& slave, const QStringList& opModes, std::uint32_t masterCycle,
                  std::function<void()> modified);
    // Rebuilds every control from the slave (the page's showing).
    void Init();

    QStringList Modes() const { return m_modes; }
    int ModeIndex() const { return m_nModeIndex; }   // -1 none
    bool ModeEnabled() const { return m_bModeEnabled; }
    bool EventEnabled() const { return m_bEventEnabled; }
    bool EventChecked() const { return m_bEventChecked; }
    QString CycleText() const { return QString::number(m_dwMasterCycle); }
    const Sync& SyncState(int s) const { return m_sync[size_t(s)]; }

    void SelectMode(int index);
    void SetEvent(bool on);
    void SetSyncEnabled(int s, bool on);
    void SetUserDefined(int s, bool user);
    void SetFactor(int s, int index);
    void SetCycle(int s, std::uint32_t value);
    void SetShift(int s, std::uint32_t value);

private:
    void EnableGroup(int s);
    void DisableGroup(int s) { m_sync[size_t(s)].groupEnabled = false; }
    void ApplyEvent();
    std::int16_t& Enable(int s);
    std::uint8_t& Sel(int s);
    std::uint32_t& CycleOf(int s);
    std::uint32_t& ShiftOf(int s);

    tagEtherCATSlave& m_slave;
    QStringList m_modes;
    std::uint32_t m_dwMasterCycle;
    std::function<void()> m_modified;
    int m_nModeIndex = -1;
    bool m_bModeEnabled = false, m_bEventEnabled = false, m_bEventChecked = false;
    std::array<Sync, 2> m_sync;
};
