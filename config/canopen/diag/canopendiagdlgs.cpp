#include "config/canopen/diag/canopendiagdlgs.h"
#include "app/framesvc.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/tavrin/communicater.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using dlgtext::T;
using namespace canopendiag;

namespace {
constexpr int kPollMs = 1000;

// The registers travel as signed 16-bit words.
tagSoftAddr WordRegister(const QString& name, const QString& value)
{
    tagSoftAddr a;
    a.strAddr = name;
    a.strValue = value;
    a.nDataType = emGCMDataInt;
    return a;
}

QTreeWidget* MakeReportList(QWidget* parent, const QStringList& headers)
{
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels(headers);
    list->header()->setStretchLastSection(true);
    return list;
}

QString ColourStyle(LoadColour c)
{
    return QStringLiteral("QLabel { background-color: %1; color: black; }").arg(ToColor(c).name());
}
}  // namespace

// ---- the link ----

CTavrinCanDiagLink::CTavrinCanDiagLink() : m_buffer(std::make_unique<CMonitElemBuffer>()) {}

CTavrinCanDiagLink::~CTavrinCanDiagLink()
{
    ClearWatch();
}

void CTavrinCanDiagLink::QueryReachable()
{
    if (CCommunicater::GetGCMState(nullptr, GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground) != 1)
        PostMessage(GetSafeHwnd(), WM_PLC_STATE, 0, -1);
}

void CTavrinCanDiagLink::WriteWatchList(const QStringList& names)
{
    m_names = names;
    m_buffer->ClearBuffer();
    CSoftAddrMap map;
    for (const QString& n : names)
        map.AddElem(WordRegister(n, QString()));
    map.OctToDec();
    m_buffer->m_nMonitMode = 0;
    m_buffer->WriteMonitBuf(&map, 0);
    m_watching = true;
    if (CCommunicater::WriteWatchElem(0, 0, m_buffer.get(), GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground) != 1)
        PostMessage(GetSafeHwnd(), WM_COMM_RESULT, 0, emCmdWriteWatchElem);
}

void CTavrinCanDiagLink::RequestValues()
{
    m_watching = true;
    if (CCommunicater::ReadWatchElemValue(m_buffer.get(), GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground) != 1)
        PostMessage(GetSafeHwnd(), WM_COMM_RESULT, 0, emCmdReadWatchElem);
}

void CTavrinCanDiagLink::WriteRegister(const QString& name, const QString& valueText)
{
    auto* map = new CSoftAddrMap;
    map->AddElem(WordRegister(name, valueText));
    map->OctToDec();
    // The asynchronous write takes the map; its answer brings it back.
    if (CCommunicater::WriteElemValue(map, GetSafeHwnd(), nullptr, emExecuteAsync, emCommandLevelBackground) != 1) {
        delete map;
        PostMessage(GetSafeHwnd(), WM_FORCE_RESULT, 0, 0);
    }
}

void CTavrinCanDiagLink::ClearWatch()
{
    if (!m_watching)
        return;
    m_watching = false;
    m_client = nullptr;
    // The library lets go of the buffer before it goes: queued reads are dropped and a running
    // one ends within the link's time-out.
    CCommunicater::ClearWatchCommand();
    m_buffer->ClearBuffer();
}

LRESULT CTavrinCanDiagLink::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!m_client)
        return 0;
    if (msg == WM_PLC_STATE) {
        m_client->OnReachable(wParam == 1 && lParam != -1);
    } else if (msg == WM_FORCE_RESULT) {
        const tagCommunicateResult* r = lParam ? g_CommResultFromLParam(lParam) : nullptr;
        m_client->OnRegisterWritten(r && r->nResult == 1);
    } else if (msg == WM_COMM_RESULT && lParam == emCmdWriteWatchElem) {
        m_client->OnWatchWritten(wParam == 1);
    } else if (msg == WM_COMM_RESULT && lParam == emCmdReadWatchElem) {
        Values values;
        if (wParam == 1) {
            CSoftAddrMap map;
            m_buffer->ReadMonitBuf(&map);
            for (const QString& n : m_names) {
                tagSoftAddr* rec = nullptr;
                if (map.Lookup(MakeWatchKey(n), rec) && rec)
                    values[n] = rec->strValue;
            }
        }
        m_client->OnValues(wParam == 1, values);
    }
    return 0;
}

// ---- the main window's pause ----

CMonitorPause::CMonitorPause()
{
    if (CStrovikApp* app = AfxGetApp(); app && app->GetMainFrame())
        app->GetMainFrame()->SetMonitorPaused(TRUE);
}

CMonitorPause::~CMonitorPause()
{
    if (CStrovikApp* app = AfxGetApp(); app && app->GetMainFrame())
        app->GetMainFrame()->SetMonitorPaused(FALSE);
}

// ---- the bus monitor ----

CCanBusMonitorDlg::CCanBusMonitorDlg(const CanopenData& network, QWidget* parent, std::unique_ptr<ICanDiagLink> link)
    : QDialog(parent), m_link(std::move(link))
{
    setObjectName(QStringLiteral("CanBusMonitor"));
    setWindowTitle(g_LoadString(64299));
    if (!m_link) {
        auto tavrin = std::make_unique<CTavrinCanDiagLink>();
        CTavrinCanDiagLink* raw = tavrin.get();
        m_link = std::move(tavrin);
        m_model = std::make_unique<CCanBusMonitorModel>(network, *m_link);
        raw->SetClient(&m_model->Client());
    } else {
        m_model = std::make_unique<CCanBusMonitorModel>(network, *m_link);
    }
    m_model->SetView(this);

    auto* top = new QVBoxLayout(this);
    auto* states = new QGroupBox(T("站点状态"), this);
    auto* grid = new QGridLayout(states);
    const auto field = [states](const QString& name) {
        auto* l = new QLabel(states);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        l->setMinimumWidth(90);
        return l;
    };
    m_pActualLoad = field(QStringLiteral("ActualLoad"));
    m_pSyncLoad = field(QStringLiteral("SyncLoad"));
    grid->addWidget(new QLabel(T("网络实际负载"), states), 0, 0);
    grid->addWidget(m_pActualLoad, 0, 1);
    grid->addWidget(new QLabel(T("同步PDO最大理论负载"), states), 0, 2);
    grid->addWidget(m_pSyncLoad, 0, 3);
    m_pStart = new QPushButton(T("启动监控"), states);
    m_pStop = new QPushButton(T("停止监控"), states);
    m_pStop->setObjectName(QStringLiteral("StopMonitor"));
    m_pStop->setStyleSheet(QStringLiteral("QPushButton { background-color: #00ff00; color: black; border: 2px outset white; "
                                          "padding: 3px 12px; } QPushButton:pressed { border-style: inset; }"));
    for (QPushButton* b : {m_pStart, m_pStop})
        b->setAutoDefault(false);
    grid->addWidget(m_pStart, 0, 4);
    grid->addWidget(m_pStop, 0, 4);
    m_pNodes = MakeReportList(states, {g_LoadString(64340), g_LoadString(63274)});
    m_pNodes->setObjectName(QStringLiteral("NodeStates"));
    grid->addWidget(m_pNodes, 1, 0, 1, 5);
    top->addWidget(states, 3);

    auto* emcy = new QGroupBox(T("紧急错误信息"), this);
    auto* emcyLayout = new QVBoxLayout(emcy);
    m_pEmcy = MakeReportList(emcy, {g_LoadString(64322), g_LoadString(64340), g_LoadString(64323), g_LoadString(64324),
                                    g_LoadString(64325)});
    m_pEmcy->setObjectName(QStringLiteral("Emergencies"));
    emcyLayout->addWidget(m_pEmcy);
    top->addWidget(emcy, 2);

    auto* cfg = new QGroupBox(T("SDO配置错误"), this);
    auto* cfgLayout = new QGridLayout(cfg);
    const auto edit = [cfg] {
        auto* e = new QLineEdit(cfg);
        e->setReadOnly(true);
        return e;
    };
    m_pErrNode = edit();
    m_pErrStep = edit();
    m_pErrCode = edit();
    cfgLayout->addWidget(new QLabel(T("站号"), cfg), 0, 0);
    cfgLayout->addWidget(m_pErrNode, 0, 1);
    cfgLayout->addWidget(new QLabel(T("错误步数"), cfg), 0, 2);
    cfgLayout->addWidget(m_pErrStep, 0, 3);
    cfgLayout->addWidget(new QLabel(T("错误码(16#)"), cfg), 0, 4);
    cfgLayout->addWidget(m_pErrCode, 0, 5);
    top->addWidget(cfg);

    for (const CCanBusMonitorModel::NodeRow& n : m_model->Nodes())
        new QTreeWidgetItem(m_pNodes, {QString::number(n.nodeId), n.state});

    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kPollMs);
    connect(m_pTimer, &QTimer::timeout, this, [this] { m_model->Tick(); });
    connect(m_pStart, &QPushButton::clicked, this, [this] { m_model->StartMonitor(); });
    connect(m_pStop, &QPushButton::clicked, this, [this] { m_model->StopMonitor(); });
    resize(620, 520);
    Refresh();
    // Column widths follow the dialog's width: the node list in sixths and halves, the
    // emergency list in thirtieths.
    const int w = 540;
    m_pNodes->setColumnWidth(0, w / 6);
    const int k[] = {7, 3, 5, 7, 8};
    for (int c = 0; c < 5; ++c)
        m_pEmcy->setColumnWidth(c, w * k[c] / 30);
}

CCanBusMonitorDlg::~CCanBusMonitorDlg()
{
    m_model->Close();
}

void CCanBusMonitorDlg::Refresh()
{
    const bool polling = m_model->Monitoring();
    m_pStart->setVisible(!polling);
    m_pStop->setVisible(polling);
    if (polling && !m_pTimer->isActive())
        m_pTimer->start();
    else if (!polling)
        m_pTimer->stop();
    m_pActualLoad->setText(m_model->ActualLoadText());
    m_pActualLoad->setStyleSheet(ColourStyle(m_model->ActualLoadColour()));
    m_pSyncLoad->setText(m_model->SyncLoadText());
    m_pSyncLoad->setStyleSheet(ColourStyle(m_model->SyncLoadColour()));
    m_pErrNode->setText(m_model->ConfigErrorNode());
    m_pErrStep->setText(m_model->ConfigErrorStep());
    m_pErrCode->setText(m_model->ConfigErrorCode());
    const std::vector<CCanBusMonitorModel::NodeRow>& nodes = m_model->Nodes();
    for (int i = 0; i < m_pNodes->topLevelItemCount() && i < int(nodes.size()); ++i)
        m_pNodes->topLevelItem(i)->setText(1, nodes[size_t(i)].state);
    const std::vector<CCanBusMonitorModel::EmcyRow>& rows = m_model->Emergencies();
    m_pEmcy->setUpdatesEnabled(false);
    while (m_pEmcy->topLevelItemCount() > int(rows.size()))
        delete m_pEmcy->takeTopLevelItem(0);
    while (m_pEmcy->topLevelItemCount() < int(rows.size()))
        new QTreeWidgetItem(m_pEmcy);
    for (int i = 0; i < int(rows.size()); ++i) {
        const CCanBusMonitorModel::EmcyRow& r = rows[size_t(i)];
        const QStringList texts{r.time, r.node, r.code, r.errorRegister, r.manufacturer};
        for (int c = 0; c < texts.size(); ++c)
            m_pEmcy->topLevelItem(i)->setText(c, texts[c]);
    }
    m_pEmcy->setUpdatesEnabled(true);
}

void CCanBusMonitorDlg::ShowMessage(const QString& text)
{
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

void CCanBusMonitorDlg::reject()
{
    m_pTimer->stop();
    m_model->Close();
    QDialog::reject();
}

void CCanBusMonitorDlg::keyPressEvent(QKeyEvent* e)
{
    // Enter neither closes the dialog nor presses a button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(e);
}

void g_RunCanBusMonitor(QWidget* parent, const CanopenData& network)
{
    CMonitorPause pause;
    CCanBusMonitorDlg dlg(network, parent);
    g_RunModal(dlg);
}
