#pragma once
// The master sheet without widgets: the controller's own CANopen settings (setting page) and the
// master's node list with the D registers of every configured slave (node page), over a working copy
// of the network. OK checks the pages that were shown, leaves one SYNC producer and only then writes
// the copy back; a refused OK or Cancel leaves the caller's record as it was. Messages go through
// the prompt service with their string ids; the two small dialogs of the node page (placing a slave
// or one PDO by hand) are models of their own, run through the host.
#include "extlib/fieldbus/canopencfg.h"

#include <QString>
#include <QStringList>
#include <vector>

// A register range placed by hand: a typed start that would leave D0 .. D7999 is put back.
class CCanopenRangeModel {
public:
    explicit CCanopenRangeModel(int count, int start = 0) : m_nCount(count), m_nStart(start) {}
    int Count() const { return m_nCount; }
    int Start() const { return m_nStart; }
    int End() const { return m_nStart + m_nCount - 1; }
    // The start typed; false when it was put back.
    bool SetStart(long long start);
    QString StartText() const { return QStringLiteral("D%1").arg(m_nStart); }
    QString EndText() const { return QStringLiteral("D%1").arg(End()); }

private:
    int m_nCount;
    int m_nStart;
};

// "手动分配地址": where a slave's receive and transmit registers start when the master does not
// assign them.
struct tagCanopenAssignRequest {
    QString strNodeId;
    QString strDeviceName;
    CCanopenRangeModel rx{1}, tx{1};
};

// "映射寄存器设置": one PDO's first register.
struct tagCanopenPdoRangeRequest {
    QString strMapIndex;      // "%X"
    int nBits = 0;
    CCanopenRangeModel range{0};
    QString strElemType = QStringLiteral("D");
};

class ICanopenMasterHost {
public:
    virtual ~ICanopenMasterHost() = default;
    // Run the dialogs; true with OK.
    virtual bool RunAssign(tagCanopenAssignRequest& request) = 0;
    virtual bool RunPdoRange(tagCanopenPdoRangeRequest& request) = 0;
};

class CCanopenMasterModel {
public:
    // Controls a refused value sends the focus to.
    enum Field { noField = 0, nodeId = 1659, heartbeatTime = 1822, syncPeriod = 1756, sdoTimeout = 1056, monitorStart = 1057,
                 rpdoStart = 1845, tpdoStart = 1054 };
    enum Page { settingPage = 0, nodesPage = 1 };

    CCanopenMasterModel(const CanopenData& record, ICanopenMasterHost& host);
    const CanopenData& Data() const { return m_data; }

    // The baud rates offered (800 kbit/s is not) and the stored index of a list position.
    static QStringList BaudTexts();
    // A field's label as its page shows it; a refusal names the field with it.
    static QString FieldLabel(Field field);
    static int BaudPosOfIndex(int index) { return index == 0 ? 0 : index - 1; }
    static int BaudIndexOfPos(int pos) { return pos == 0 ? 0 : pos + 1; }

    // The setting page's controls as the user sees them.
    struct Setting {
        int nNodeId = 1;
        int nBaudPos = 0;
        bool bHeartbeatProducer = false, bNodeMonitoring = false, bContinueOnSdoError = false, bNoAccessWhileRunning = false,
             bSyncProducer = false;
        QString strSyncCobId, strHeartbeatTime, strSdoTimeout, strSyncPeriod, strMonitorStart;
    };
    Setting& SettingPage() { return m_setting; }
    const Setting& SettingPage() const { return m_setting; }
    bool SyncPeriodEnabled() const { return m_setting.bSyncProducer; }
    bool HeartbeatTimeEnabled() const { return m_setting.bHeartbeatProducer; }
    // Ticking SYNC production while a slave produces SYNC asks whether to take it over; Cancel
    // leaves the box clear. Returns the box's state.
    bool SetSyncProducer(bool on);

    // The node page.
    bool AutoAssign() const { return m_bAutoAssign; }
    // Switches automatic assignment (the start edits and the reset button follow it).
    void SetAutoAssign(bool on) { m_bAutoAssign = on; }
    QString& RpdoStartText() { return m_strRpdoStart; }
    QString& TpdoStartText() { return m_strTpdoStart; }
    // Slave positions in each list, in network order.
    std::vector<int> Unconfigured() const;
    std::vector<int> Configured() const;
    // The focused slave of each list (its position in the network, -1 none).
    int FocusedConfigured() const { return m_nConfigured; }
    int FocusedUnconfigured() const { return m_nUnconfigured; }
    void FocusConfigured(int slave);
    void FocusUnconfigured(int slave);
    bool AddEnabled() const { return m_nUnconfigured >= 0; }
    bool RemoveEnabled() const { return m_nConfigured >= 0; }
    // Rows of the focused configured slave's register list: address, PDO, object, bits.
    struct RegisterRow {
        QString strAddress, strPdo, strObject, strBits;
    };
    std::vector<RegisterRow> RegisterRows(bool receive) const;
    // The start numbers typed, when automatic assignment is on (else true): 0 .. 7500.
    bool CheckStartRegisters();
    // The first register behind every PDO of that side of the configured slaves, from the typed start.
    std::uint16_t NextFreeRegister(bool receive) const;
    // "+": the focused unconfigured slave joins the list (automatic: behind every other; else where
    // the user places it). "-": the focused configured slave leaves it, its registers cleared.
    bool AddNode();
    void RemoveNode();
    // "重设PDO映射寄存器": after the question, every configured slave again from the starts.
    bool Reassign();
    // The registers the controller's other configurations map: automatic assignment passes over
    // them.
    void SetOtherRegisters(canopen::CRegisterSet others) { m_others = std::move(others); }
    // A double-click on a register row without automatic assignment: that PDO placed by hand.
    bool EditPdoRange(bool receive, int row);

    // The pages the user has shown (the setting page counts from the start).
    void ActivatePage(Page page) { m_activated[page] = true; }
    // Leaving a page checks and stores it; false keeps the page.
    bool LeavePage(Page page);
    // OK: the shown pages checked and stored, one SYNC producer, the copy written to target.
    bool OnOK(CanopenData& target);
    // The control a refused value focused.
    Field FocusField() const { return m_focus; }

private:
    bool StoreSetting();
    bool StoreNodes();
    bool Refuse(Field field, UINT id, const QStringList& args);
    bool SlaveNodeIdUsed(int id) const;
    bool TypedStart(const QString& text, long long& value) const;

    CanopenData m_data;
    ICanopenMasterHost& m_host;
    canopen::CRegisterSet m_others;
    Setting m_setting;
    bool m_bAutoAssign = true;
    QString m_strRpdoStart, m_strTpdoStart;
    int m_nConfigured = -1, m_nUnconfigured = -1;
    bool m_activated[2] = {true, false};
    Field m_focus = noField;
};
