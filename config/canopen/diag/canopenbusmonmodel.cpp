/*
 * Turns the controller's register texts into the rows, texts and colours of a bus monitor. The
 * constructor works out what depends on the configuration alone; starting the monitor hands the
 * watch list to the client, which answers through the host callbacks. Values that arrive update
 * the members first, and the view is then told to refresh. Node row 0 is the master, and the watch
 * list and the evaluation must derive the same state register from a row's index.
 */
#include "config/canopen/diag/canopenbusmonmodel.h"
#include "extlib/fieldbus/canopenload.h"
#include "platform/core/strings.h"

using namespace canopendiag;

CCanBusMonitorModel::CCanBusMonitorModel(const CanopenData& network, ICanDiagLink& link)
    : m_client(link, *this), m_stateBase(StateBase(network))
{
    m_nodes.push_back({network.m_byNodeId});
    for (const tagCanSlave& s : network.m_slaves)
        m_nodes.push_back({s.byNodeId});
    const std::optional<float> load = canopen::SyncLoadPercent(network);
    // A missing load counts as 0 for the colour, which is therefore green.
    m_syncLoad = load.value_or(0);
    if (!network.m_bSyncProducer)
        m_syncLoadText = QStringLiteral("0%");
    else if (load)
        m_syncLoadText = QString::number(double(*load), 'f', 2) + QLatin1Char('%');
    // A SYNC period of 0 gives no finite load: the field keeps "--".
    m_syncColour = ColourOfLoad(m_syncLoad);
}

QStringList CCanBusMonitorModel::WatchList() const
{
    QStringList names{QStringLiteral("SD347"), QStringLiteral("SD348"), QStringLiteral("SD349"), QStringLiteral("SD350"),
                      QStringLiteral("SD351"), QStringLiteral("SD352"), QStringLiteral("SD362"), QStringLiteral("SD363"),
                      QStringLiteral("SD365"), QStringLiteral("SD366")};
    // Without node monitoring the controller keeps no states: they stay "--".
    for (size_t i = 0; m_stateBase && i < m_nodes.size(); ++i)
        names << StateRegister(*m_stateBase, i == 0 ? 0 : m_nodes[i].nodeId);
    return names;
}

void CCanBusMonitorModel::StartMonitor()
{
    m_client.Start(WatchList());
}

void CCanBusMonitorModel::StopMonitor()
{
    m_client.Stop();
}

void CCanBusMonitorModel::PollingChanged(bool polling)
{
    // Only the measured load is reset; node states, emergencies and the configuration error keep
    // their last values.
    if (!polling) {
        m_actualLoadText = QStringLiteral("--");
        m_actualColour = emGrey;
    }
    Refresh();
}

void CCanBusMonitorModel::LinkFailed()
{
    if (m_view)
        m_view->ShowMessage(g_LoadString(64326));
}

void CCanBusMonitorModel::ValuesArrived(const Values& values)
{
    // Without the load the answer is none of this list's.
    const std::optional<QString> load = Find(values, QStringLiteral("SD347"));
    if (!load)
        return;
    // An empty load text counts as a failed link. Stopping first resets the load field before the
    // message appears.
    if (load->isEmpty()) {
        m_client.Stop();
        LinkFailed();
        return;
    }
    const int percent = load->trimmed().toInt();
    m_actualLoadText = QString::number(percent) + QLatin1Char('%');
    m_actualColour = ColourOfLoad(percent);

    // Only the last row added is compared: the same emergency in every answer adds one row.
    if (const std::optional<EmcySighting> emcy = EmcyOf(values)) {
        // The log is asked even when no row is added, so it keeps following the latest emergency.
        const QDateTime came = m_log ? m_log->Seen(*emcy, m_clock()) : m_clock();
        // Node and code alone decide: a repeat with other manufacturer bytes adds no row, whereas
        // A, B, A gives three.
        if (emcy->node != m_lastEmcyNode || emcy->code != m_lastEmcyCode) {
            m_lastEmcyNode = emcy->node;
            m_lastEmcyCode = emcy->code;
            // The oldest row is at the front and makes room before the ninth would be added.
            if (int(m_emcy.size()) >= kMaxEmcyRows)
                m_emcy.erase(m_emcy.begin());
            m_emcy.push_back({EmcyTimeText(came), QString::number(emcy->node), EmcyCodeText(emcy->code),
                              emcy->errorRegister >= 0 ? ErrorRegisterText(emcy->errorRegister) : QString(),
                              ManufacturerField(emcy->data1, emcy->data2)});
        }
    }

    // The fields are emptied for each evaluated answer, so an error disappears once SD365 reads 0.
    m_cfgErrNode.clear();
    m_cfgErrStep.clear();
    m_cfgErrCode.clear();
    const std::optional<int> errNode = Number(values, QStringLiteral("SD365"));
    if (errNode && *errNode > 0) {
        m_cfgErrNode = QString::number(*errNode);
        m_cfgErrStep = Find(values, QStringLiteral("SD366")).value_or(QString());
        // The abort code as eight hexadecimal digits, high word first.
        const auto word = [](int v) { return EmcyCodeText(v).mid(2); };
        if (const std::optional<int> low = Number(values, QStringLiteral("SD362")))
            m_cfgErrCode = word(*low);
        // The high word goes in front of the low one: SD363 = 0x0601 and SD362 = 0x0002 give
        // "06010002". A missing low word becomes "0000".
        if (const std::optional<int> high = Number(values, QStringLiteral("SD363")))
            m_cfgErrCode = word(*high) + (m_cfgErrCode.isEmpty() ? QStringLiteral("0000") : m_cfgErrCode);
    }

    // A register absent from the answer leaves the row's earlier state in place.
    for (size_t i = 0; m_stateBase && i < m_nodes.size(); ++i)
        if (const std::optional<QString> state = Find(values, StateRegister(*m_stateBase, i == 0 ? 0 : m_nodes[i].nodeId)))
            m_nodes[i].state = StateText(*state);

    // An answer that came after a stop shows its values but not the load.
    if (!m_client.Polling()) {
        m_actualLoadText = QStringLiteral("--");
        m_actualColour = emGrey;
    }
    Refresh();
}

void CCanBusMonitorModel::Refresh()
{
    if (m_view)
        m_view->Refresh();
}
