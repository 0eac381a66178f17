#pragma once
// The slave sheet without widgets, over a copy of one slave of the network: the node settings page
// (node id, error control by heartbeat or node guarding, SYNC production, restore, the checks on a
// restart), the consumer heartbeat dialog and the device information. The PDO and SDO pages work on
// the same copy (canopenpdomodel.h, canopensdomodel.h). OK checks the setting page when it was
// shown, leaves this slave the only SYNC producer when it is one and only then writes the copy into
// the network; a refused OK or Cancel leaves the network as it was. Messages go through the prompt
// service with their string ids.
#include "extlib/fieldbus/canopencfg.h"
#include "extlib/fieldbus/edsfile.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

// "心跳属性": the consumer heartbeat entries of a slave. Rows are neither added nor removed; a row
// watches one of the heartbeat producers of the network.
class CCanopenHeartbeatModel {
public:
    struct Row {
        bool bEnabled = false;
        QString strNode;   // empty: no producer chosen
        QString strTime;
    };
    CCanopenHeartbeatModel(const std::vector<tagCanHeartBeat>& entries, std::vector<tagCanHeartBeat> producers);
    std::vector<Row>& Rows() { return m_rows; }
    // The node column's choices: one "%d" per producer, in producer order.
    QStringList NodeChoices() const;
    // The choice shown selected for a row's node text; -1 none.
    int ChoiceOf(const QString& node) const { return NodeChoices().indexOf(node); }
    // Reads the rows (a ticked row without a node is disabled, node 0, 750 ms; a time cut to 65535)
    // and checks them: a node watched twice (64308), a time below its producer's (64309).
    bool OnOK();
    const std::vector<tagCanHeartBeat>& Entries() const { return m_entries; }

private:
    std::vector<Row> m_rows;
    std::vector<tagCanHeartBeat> m_producers;
    std::vector<tagCanHeartBeat> m_entries;
};

class CCanopenSlaveModel {
public:
    enum Field { noField = 0, nodeId = 1809, heartbeatTime = 1822, guardTime = 1831, lifeFactor = 1824, syncPeriod = 1756 };
    enum Page { settingPage = 0, pdoPage = 1, sdoPage = 2 };
    // A field's label as its page shows it; a refusal names the field with it.
    static QString FieldLabel(Field field);

    // The copy of slave `index` of the network, its EDS-derived texts read again from eds (an
    // empty file when it is missing); nextRx/nextTx are the network's next free registers.
    CCanopenSlaveModel(const CanopenData& network, int index, std::shared_ptr<const CEdsFile> eds, std::uint16_t nextRx,
                       std::uint16_t nextTx);

    tagCanSlave& Slave() { return m_slave; }
    const tagCanSlave& Slave() const { return m_slave; }
    const CanopenData& Network() const { return m_network; }
    const CEdsFile& Eds() const { return *m_eds; }
    // The side's next free register, which the PDO page uses and moves on.
    std::uint16_t& NextRegister(bool receive) { return receive ? m_nNextRx : m_nNextTx; }
    // The master assigns this slave's registers (automatic assignment, the slave in its node list).
    bool MasterAssigns() const { return m_network.m_bAutoAssign && m_slave.bConfigured; }
    // The registers the controller's other configurations map, which the PDO page's registers pass
    // over.
    void SetOtherRegisters(canopen::CRegisterSet others) { m_others = std::move(others); }
    const canopen::CRegisterSet& OtherRegisters() const { return m_others; }

    // The setting page's controls as the user sees them.
    struct Setting {
        int nNodeId = 1;
        bool bFactorySettings = false, bCheckProduct = false, bSyncProducer = false, bCheckVendor = false, bCheckRevision = false,
             bCreateAllSdo = false, bNoInit = false, bContinueOnSdoError = false, bEmcyCobId = false;
        int nErrorControl = 0;    // 0 heartbeat, 1 node guarding
        int nRestoreOption = 0;   // position in RestoreOptions()
        QString strEmcyCobId, strHeartbeatTime, strLifeFactor, strSyncPeriod, strSyncCobId, strGuardTime;
    };
    Setting& SettingPage() { return m_setting; }
    const Setting& SettingPage() const { return m_setting; }
    QStringList RestoreOptions() const { return m_slave.arrRestoreOptions; }
    bool FactoryCheckEnabled() const { return !m_slave.arrRestoreOptions.isEmpty(); }
    bool RestoreComboEnabled() const { return m_setting.bFactorySettings; }
    bool SyncCheckEnabled() const { return m_slave.bSyncSupported; }
    bool SyncPeriodEnabled() const { return m_setting.bSyncProducer; }
    // Node guarding shows guard time and life time factor; heartbeat its time and the consumers.
    bool GuardingShown() const { return m_setting.nErrorControl == 1; }
    // The node id typed: one outside 1..63 is put back; the emergency COB-ID follows.
    void TypeNodeId(int id);
    // Ticking SYNC production while the master or another slave produces SYNC asks whether to take
    // it over; Cancel leaves the box clear. Returns the box's state.
    bool SetSyncProducer(bool on);
    // "设备信息": name, product code, vendor, vendor id, device type, order code, revision, description.
    std::array<QString, 8> InfoTexts() const;
    // The consumer heartbeat dialog over this slave's entries and the network's producers.
    CCanopenHeartbeatModel HeartbeatDialog() const;
    // Its OK: the entries replace the slave's.
    void ApplyHeartbeat(const CCanopenHeartbeatModel& dialog) { m_slave.arrConsumer = dialog.Entries(); }

    void ActivatePage(Page page) { m_activated[page] = true; }
    bool IsActivated(Page page) const { return m_activated[page]; }
    // Leaving the setting page checks and stores it; leaving the PDO page rebuilds the start-up list.
    bool LeavePage(Page page);
    // The SDO page writes its list back on OK when it was shown.
    void SetSdoCommit(std::function<void()> commit) { m_sdoCommit = std::move(commit); }
    // OK: writes the slave into network (clearing every other SYNC producer when this one is).
    bool OnOK(CanopenData& network);
    Field FocusField() const { return m_focus; }

private:
    bool StoreSetting();
    bool Refuse(Field field, UINT id, const QStringList& args);

    CanopenData m_network;
    int m_nIndex;
    std::shared_ptr<const CEdsFile> m_eds;
    tagCanSlave m_slave;
    std::uint16_t m_nNextRx, m_nNextTx;
    canopen::CRegisterSet m_others;
    Setting m_setting;
    bool m_activated[3] = {true, false, false};
    std::function<void()> m_sdoCommit;
    Field m_focus = noField;
};
