#pragma once
// The CANopen bus monitor without windows: the theoretical load of the configured synchronous
// PDOs, the measured load, the NMT state of the master and of every slave, the latest
// emergencies (the eight newest rows) and the master's start-up configuration error, read from
// the controller's diagnostic registers through the shared client.
#include "config/canopen/diag/canopendiagclient.h"
#include "extlib/fieldbus/canopencfg.h"

// What the model asks of its dialog.
class ICanBusMonitorView {
public:
    virtual ~ICanBusMonitorView() = default;
    // The texts, colours and rows changed.
    virtual void Refresh() = 0;
    // A message box (the link failed).
    virtual void ShowMessage(const QString& text) = 0;
};

class CCanBusMonitorModel : public ICanDiagClientHost {
public:
    static constexpr int kMaxEmcyRows = 8;

    struct NodeRow {
        int nodeId = 0;
        QString state = QStringLiteral("--");
    };
    struct EmcyRow {
        QString time, node, code, errorRegister, manufacturer;
        bool operator==(const EmcyRow&) const = default;
    };

    // Takes what it shows of the network when the dialog opens.
    CCanBusMonitorModel(const CanopenData& network, ICanDiagLink& link);
    void SetView(ICanBusMonitorView* view) { m_view = view; }
    // The emergencies' times (tests set a fixed clock), and when those seen before came (none:
    // each is stamped when this dialog first sees it).
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void SetEmcyLog(CCanEmcyLog* log) { m_log = log; }

    void StartMonitor();
    void StopMonitor();
    bool Monitoring() const { return m_client.Polling(); }
    void Tick() { m_client.Tick(); }
    void Close() { m_client.Close(); }
    CCanDiagClient& Client() { return m_client; }

    // The registers read, in order: the load, the emergency, the configuration error, then the
    // states of the master and the slaves.
    QStringList WatchList() const;
    float SyncLoad() const { return m_syncLoad; }
    const QString& SyncLoadText() const { return m_syncLoadText; }
    canopendiag::LoadColour SyncLoadColour() const { return m_syncColour; }
    const QString& ActualLoadText() const { return m_actualLoadText; }
    canopendiag::LoadColour ActualLoadColour() const { return m_actualColour; }
    const QString& ConfigErrorNode() const { return m_cfgErrNode; }
    const QString& ConfigErrorStep() const { return m_cfgErrStep; }
    const QString& ConfigErrorCode() const { return m_cfgErrCode; }
    const std::vector<NodeRow>& Nodes() const { return m_nodes; }
    const std::vector<EmcyRow>& Emergencies() const { return m_emcy; }

    // The client's host.
    void PollingChanged(bool polling) override;
    void ValuesArrived(const canopendiag::Values& values) override;
    void LinkFailed() override;

private:
    void Refresh();

    CCanDiagClient m_client;
    ICanBusMonitorView* m_view = nullptr;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    CCanEmcyLog* m_log = nullptr;
    float m_syncLoad = 0;
    QString m_syncLoadText = QStringLiteral("--");
    canopendiag::LoadColour m_syncColour = canopendiag::emGreen;
    QString m_actualLoadText = QStringLiteral("--");
    canopendiag::LoadColour m_actualColour = canopendiag::emGrey;
    QString m_cfgErrNode, m_cfgErrStep, m_cfgErrCode;
    std::vector<NodeRow> m_nodes;  // the master first, then the slaves in list order
    std::optional<int> m_stateBase;
    std::vector<EmcyRow> m_emcy;   // the newest last
    int m_lastEmcyNode = -1, m_lastEmcyCode = -1;
};
