#pragma once
// The CANopen SDO and NMT debugging dialog without windows: one slave at a time, its NMT state,
// the step of the master's start-up configuration error when it concerns the slave, its latest
// emergencies, the five NMT commands, and SDO reads and writes of one object of its EDS, all
// through the controller's diagnostic registers and the shared client.
#include "config/canopen/diag/canopendiagclient.h"
#include "extlib/fieldbus/canopencfg.h"
#include "extlib/fieldbus/edsfile.h"

#include <memory>

// What the model asks of its dialog.
class ICanSdoDebugView {
public:
    virtual ~ICanSdoDebugView() = default;
    // The texts, lists and buttons changed.
    virtual void Refresh() = 0;
    // A message box.
    virtual void ShowMessage(const QString& text) = 0;
    // A question with OK and Cancel; true for OK.
    virtual bool Confirm(const QString& text) = 0;
    // The value edit takes the focus (an empty or refused value).
    virtual void FocusValue() = 0;
};

class CCanopenSdoDebugModel : public ICanDiagClientHost {
public:
    enum EnumSdoRequest { emSdoNone = 0, emSdoRead = 1, emSdoWrite = 2 };
    // The emergency rows kept, the newest last.
    static constexpr int kMaxEmcyRows = 17;
    // How long a request may stay unfinished before it counts as failed.
    static constexpr qint64 kRequestTimeoutMs = 5000;

    struct EmcyRow {
        QString time, code, errorRegister, manufacturer;
        bool operator==(const EmcyRow&) const = default;
    };
    // The EDS of a slave; null when it has none or it cannot be read.
    using EdsSource = std::function<std::shared_ptr<const CEdsFile>(const tagCanSlave&)>;

    // The record is read once, when the dialog opens.
    CCanopenSdoDebugModel(const CanopenData& network, EdsSource eds, ICanDiagLink& link);
    void SetView(ICanSdoDebugView* view) { m_view = view; }
    // The emergencies' times and the requests' deadline (milliseconds of a steady clock); tests
    // set their own.
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // When the emergencies seen before came (none: each is stamped when this dialog first sees it).
    void SetEmcyLog(CCanEmcyLog* log) { m_log = log; }
    void SetSteadyClock(std::function<qint64()> clock) { m_steady = std::move(clock); }
    CCanDiagClient& Client() { return m_client; }

    // The lists and what is selected in them.
    const QStringList& Nodes() const { return m_nodes; }
    int NodeSel() const { return m_nNodeSel; }
    const QStringList& Indexes() const { return m_indexes; }
    int IndexSel() const { return m_nIndexSel; }
    const QStringList& SubIndexes() const { return m_subs; }
    int SubIndexSel() const { return m_nSubIndexSel; }
    int Radix() const { return m_nRadix; }  // 0 hexadecimal, 1 decimal
    int DataType() const { return m_nDataType; }
    const QString& DataTypeText() const { return m_strDataType; }
    const QString& Value() const { return m_strValue; }
    const QString& OnlineState() const { return m_strOnlineState; }
    const QString& ErrorStep() const { return m_strErrorStep; }
    const QString& Diagnosis() const { return m_strDiagnosis; }
    const std::vector<EmcyRow>& Emergencies() const { return m_emcy; }
    const QStringList& Results() const { return m_results; }

    // The buttons.
    bool Monitoring() const { return m_client.Polling(); }
    bool CanStart() const { return !m_nodes.isEmpty(); }
    bool NmtEnabled() const;
    bool ReadEnabled() const;
    bool WriteEnabled() const;
    // A request waits for its result (read or write), or its registers are being written.
    EnumSdoRequest Request() const { return m_nRequest; }
    bool Busy() const { return m_nRequest != emSdoNone || m_writing != kWritingNone; }

    void SelectNode(int row);
    void SelectIndex(int row);
    void SelectSubIndex(int row);
    void SelectRadix(int radix);
    void SetValue(const QString& text) { m_strValue = text; }

    void StartMonitor();
    void StopMonitor();
    // The dialog's 1000 ms timer.
    void Tick();
    void ReadSdo();
    void WriteSdo();
    // One of the five NMT commands; stop and both resets ask first.
    void SendNmt(canopendiag::Command command);
    void ClearResults();
    void Close() { m_client.Close(); }

    // The registers the dialog watches: idle, for a node, or the result of a request.
    QStringList WatchListFor(EnumSdoRequest mode, int nodeId) const;

    // The client's host.
    void PollingChanged(bool polling) override;
    void ValuesArrived(const canopendiag::Values& values) override;
    void LinkFailed() override;
    void RequestWritten(const canopendiag::RegisterWrite& last) override;

private:
    enum Writing { kWritingNone, kWritingRead, kWritingWrite, kWritingNmt };
    // The request as it was sent: its result line names these even when the selection moved.
    struct Sent {
        QString node, index, sub;
        int dataType = 0;
        bool read = false;
        qint64 deadline = 0;
    };

    const tagCanSlave* SelectedSlave() const;
    QString ObjectSection() const;
    QString ReadAccess() const;
    void LoadObjectList();
    void LoadSubIndexList();
    void UpdateDataType();
    void BuildWatchList(EnumSdoRequest mode);
    void SetIdle();
    void UpdateIdle(const canopendiag::Values& values);
    void UpdateRequest(const canopendiag::Values& values);
    void FailRequest();
    // A result line's start: succeeded or failed, and what the request was sent for.
    QString SentLine(bool ok) const;
    bool SendRequest(Writing kind, const std::vector<canopendiag::Write>& writes);
    void AddResultLine(const QString& line);
    void Message(const QString& text);
    void Refresh();

    CanopenData m_network;
    std::optional<int> m_stateBase;  // none: the controller keeps no node states
    EdsSource m_edsOf;
    CCanDiagClient m_client;
    ICanSdoDebugView* m_view = nullptr;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    CCanEmcyLog* m_log = nullptr;
    std::function<qint64()> m_steady;

    QStringList m_nodes;
    std::shared_ptr<const CEdsFile> m_eds;
    QStringList m_indexes;
    QStringList m_subs;
    int m_nNodeSel = -1, m_nIndexSel = -1, m_nSubIndexSel = -1;
    int m_nRadix = 0;
    int m_nDataType = 0;
    QString m_strDataType;
    QString m_strValue;
    QString m_strOnlineState = QStringLiteral("--");
    QString m_strErrorStep, m_strDiagnosis;
    std::vector<EmcyRow> m_emcy;
    QStringList m_results;

    bool m_starting = false;  // reachability asked by the start button
    EnumSdoRequest m_nRequest = emSdoNone;
    int m_nWatchMode = -1;  // no list written yet
    int m_nNodeId = 0;
    int m_nLastEmcyCode = 0;
    bool m_bNodeOffline = false;
    Writing m_writing = kWritingNone;
    Sent m_sent;
};
