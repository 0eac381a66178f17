/*
 * Draws the two CANopen diagnostic dialogs and carries their models' requests to the controller
 * through the communication library. A button click or timer tick goes to the dialog's model,
 * which works through its client and the link; the link starts an asynchronous library command,
 * and the answer returns as a window message that OnMessage hands to the client. Refresh then
 * copies the model's state into the widgets. The link is built before the model and told of its
 * client afterwards. The g_Run functions pause the main window's monitoring while a dialog is
 * open, and both dialogs take the same emergency log from the services.
 */
#include "config/canopen/diag/canopendiagdlgs.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/protocol.h"
#include "platform/core/prompt.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

using dlgtext::T;
using namespace canopendiag;

namespace {
constexpr int kPollMs = 1000;

// The registers travel as signed 16-bit words: a word the request holds as its bit pattern goes
// as that number ("65534" is no such word, "-2" is).
tagSoftAddr WordRegister(const QString& name, const QString& value)
{
    tagSoftAddr a;
    a.strAddr = name;
    // Empty for a watched register, which is only named; a write gives the number to send.
    a.strValue = value;
    a.nDataType = emGCMDataInt;
    return a;
}

// Columns keep the widths the caller sets, except the last, which stretches over the rest of the
// list.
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

// QColor::name() gives "#rrggbb", a form the style sheet accepts as it stands.
QString ColourStyle(LoadColour c)
{
    return QStringLiteral("QLabel { background-color: %1; color: black; }").arg(ToColor(c).name());
}

// The start and stop buttons share one place; the stop button is drawn green while polling.
std::pair<QPushButton*, QPushButton*> MonitorButtons(QWidget* parent)
{
    auto* start = new QPushButton(T("启动监控"), parent);
    auto* stop = new QPushButton(T("停止监控"), parent);
    stop->setObjectName(QStringLiteral("StopMonitor"));
    stop->setStyleSheet(QStringLiteral("QPushButton { background-color: #00ff00; color: black; border: 2px outset white; "
                                       "padding: 3px 12px; } QPushButton:pressed { border-style: inset; }"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one.
    for (QPushButton* b : {start, stop})
        b->setAutoDefault(false);
    return {start, stop};
}

// A report list shows the model's rows, the oldest first.
void ShowRows(QTreeWidget* list, const std::vector<QStringList>& rows)
{
    // Painting waits until the rows and their texts agree again, so no half-filled list is seen.
    list->setUpdatesEnabled(false);
    // Surplus items go from the top, where the oldest rows stand. takeTopLevelItem gives up
    // ownership, so the item has to be deleted here.
    while (list->topLevelItemCount() > int(rows.size()))
        delete list->takeTopLevelItem(0);
    while (list->topLevelItemCount() < int(rows.size()))
        new QTreeWidgetItem(list);
    // Each cell is rewritten, so the result does not depend on which items were kept: going from 5
    // items to 3 rows drops two items and fills the other three from rows 0 to 2.
    for (int i = 0; i < int(rows.size()); ++i)
        for (int c = 0; c < rows[size_t(i)].size(); ++c)
            list->topLevelItem(i)->setText(c, rows[size_t(i)][c]);
    list->setUpdatesEnabled(true);
}

// The dialog's model over the test's link, or over a link of its own to the controller that
// hands its answers to the model's client.
template <class Model, class... Args>
std::unique_ptr<Model> ModelOverLink(std::unique_ptr<ICanDiagLink>& link, Args&&... args)
{
    // Stays null when the caller brought a link; that link's answers are then the caller's to
    // deliver to the client.
    CTavrinCanDiagLink* own = nullptr;
    if (!link) {
        auto tavrin = std::make_unique<CTavrinCanDiagLink>();
        own = tavrin.get();
        link = std::move(tavrin);
    }
    // The model receives the link by reference, so the link must already exist here and must
    // outlive the model. The client exists only once the model does, which is why the link learns
    // of it last.
    auto model = std::make_unique<Model>(std::forward<Args>(args)..., *link);
    if (own)
        own->SetClient(&model->Client());
    return model;
}

// How the library's write of one register ended, by its result code.
WriteResult WriteResultOf(long result)
{
    // A result code without a case of its own counts as a failed link, so an unknown code is not
    // taken for a written register.
    switch (result) {
    case tavrin::kResOk: return emWritten;
    case tavrin::kResError: return emRefused;
    case tavrin::kResTimeout: return emTimedOut;
    case tavrin::kResNoLink: return emNoLink;
    default: return emLinkFailed;
    }
}

bool IsEnter(const QKeyEvent* e)
{
    // Qt tells the main key (Key_Return) from the one on the number pad (Key_Enter).
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}
}  // namespace

// ---- the link ----

CTavrinCanDiagLink::CTavrinCanDiagLink() : m_buffer(std::make_unique<CMonitElemBuffer>()) {}

CTavrinCanDiagLink::~CTavrinCanDiagLink()
{
    // The library works with a plain pointer to m_buffer, so it has to let go of it before the
    // member is destroyed.
    ClearWatch();
}

void CTavrinCanDiagLink::QueryReachable()
{
    // Any result but 1 is taken to mean that no answer will come, so the link posts one itself:
    // lParam -1 reads as "not reachable" in OnMessage. Posting rather than calling the client
    // keeps the promise that every link call returns before its answer arrives.
    if (CCommunicater::GetGCMState(nullptr, GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground) != 1)
        PostMessage(GetSafeHwnd(), WM_PLC_STATE, 0, -1);
}

void CTavrinCanDiagLink::WriteWatchList(const QStringList& names)
{
    // Kept for OnMessage, which picks the values out of the buffer by these names when a read is
    // answered.
    m_names = names;
    m_buffer->ClearBuffer();
    CSoftAddrMap map;
    for (const QString& n : names)
        map.AddElem(WordRegister(n, QString()));
    map.OctToDec();
    m_buffer->m_nMonitMode = 0;
    m_buffer->WriteMonitBuf(&map, 0);
    // Set before the library gets the buffer and whatever the call returns, so that ClearWatch
    // does its work even after a failed start.
    m_watching = true;
    // A command that did not start is answered with wParam 0 and its own command number, which
    // reaches the client as OnWatchWritten(false).
    if (CCommunicater::WriteWatchElem(0, 0, m_buffer.get(), GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground) != 1)
        PostMessage(GetSafeHwnd(), WM_COMM_RESULT, 0, emCmdWriteWatchElem);
}

void CTavrinCanDiagLink::RequestValues()
{
    // A read hands the buffer to the library too, so ClearWatch must have something to undo even
    // if no watch list was written before.
    m_watching = true;
    // As for the watch list, a read that did not start is reported by a posted failure; the client
    // then gets OnValues(false) with no values.
    if (CCommunicater::ReadWatchElemValue(m_buffer.get(), GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground) != 1)
        PostMessage(GetSafeHwnd(), WM_COMM_RESULT, 0, emCmdReadWatchElem);
}

void CTavrinCanDiagLink::WriteRegister(const QString& name, std::uint16_t word)
{
    auto* map = new CSoftAddrMap;
    // The cast keeps the 16 bits and changes only how they read: 0x0101 goes as "257", 0x8000 as
    // "-32768" and 0xFFFF as "-1".
    map->AddElem(WordRegister(name, QString::number(std::int16_t(word))));
    map->OctToDec();
    // The asynchronous write takes the map; its answer brings it back.
    if (CCommunicater::WriteElemValue(map, GetSafeHwnd(), nullptr, emExecuteAsync, emCommandLevelBackground) != 1) {
        // The write did not start, so the map was not taken over and still belongs to this
        // function.
        delete map;
        // lParam 0 stands for "no result record"; OnMessage turns it into emLinkFailed, and the
        // client's request ends instead of waiting for an answer.
        PostMessage(GetSafeHwnd(), WM_FORCE_RESULT, 0, 0);
    }
}

void CTavrinCanDiagLink::ClearWatch()
{
    // Nothing was handed to the library, or it was already taken back. This lets the destructor
    // call ClearWatch after an earlier call.
    if (!m_watching)
        return;
    m_watching = false;
    // Answers already posted find no client in OnMessage and are dropped, so none of them reaches
    // a model that is closing.
    m_client = nullptr;
    // The library lets go of the buffer before it goes: queued reads are dropped and a running
    // one ends within the link's time-out.
    CCommunicater::ClearWatchCommand();
    m_buffer->ClearBuffer();
}

LRESULT CTavrinCanDiagLink::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // True before SetClient has been called and again after ClearWatch.
    if (!m_client)
        return 0;
    if (msg == WM_PLC_STATE) {
        // Both parts have to fit: the answer posted for a query that did not start carries 0 and
        // -1 and fails on either.
        m_client->OnReachable(wParam == 1 && lParam != -1);
    } else if (msg == WM_FORCE_RESULT) {
        // A zero lParam comes from WriteRegister's own post and has no record behind it.
        const tagCommunicateResult* r = lParam ? g_CommResultFromLParam(lParam) : nullptr;
        m_client->OnRegisterWritten(!r ? emLinkFailed : WriteResultOf(r->nResult));
    } else if (msg == WM_COMM_RESULT && lParam == emCmdWriteWatchElem) {
        m_client->OnWatchWritten(wParam == 1);
    } else if (msg == WM_COMM_RESULT && lParam == emCmdReadWatchElem) {
        // A failed read passes on an empty map. After a good one, a register missing from the
        // buffer stays out of the map, so Find tells it from a register that came with an empty
        // text.
        Values values;
        if (wParam == 1) {
            CSoftAddrMap map;
            m_buffer->ReadMonitBuf(&map);
            for (const QString& n : m_names) {
                tagSoftAddr* rec = nullptr;
                // The map's keys hold the element type before the name, so the bare register name
                // would find nothing.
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
    // The pause lasts as long as this object. Without a registered frame service, constructor and
    // destructor both do nothing.
    if (IFrameHooks* frame = g_GetService<IFrameHooks>())
        frame->SetMonitorPaused(true);
}

CMonitorPause::~CMonitorPause()
{
    if (IFrameHooks* frame = g_GetService<IFrameHooks>())
        frame->SetMonitorPaused(false);
}

// ---- the bus monitor ----

CCanBusMonitorDlg::CCanBusMonitorDlg(const CanopenData& network, QWidget* parent, std::unique_ptr<ICanDiagLink> link)
    : QDialog(parent), m_link(std::move(link))
{
    setObjectName(QStringLiteral("CanBusMonitor"));
    setWindowTitle(g_LoadString(64299));
    // Comes before the widgets because the node rows and the first Refresh below are read from the
    // model.
    m_model = ModelOverLink<CCanBusMonitorModel>(m_link, network);
    m_model->SetView(this);
    m_model->SetEmcyLog(g_GetService<CCanEmcyLog>());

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
    std::tie(m_pStart, m_pStop) = MonitorButtons(states);
    grid->addWidget(m_pStart, 0, 4);
    // Shares the cell of the start button; Refresh shows one of the two and hides the other.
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

    // The node rows are made once, in the model's order. Refresh rewrites their state texts by
    // position, so the order of Nodes() must not change while the dialog is open.
    for (const CCanBusMonitorModel::NodeRow& n : m_model->Nodes())
        new QTreeWidgetItem(m_pNodes, {QString::number(n.nodeId), n.state});

    m_pTimer = new QTimer(this);
    // The timer is not started here: Refresh starts and stops it with the model's polling state.
    m_pTimer->setInterval(kPollMs);
    connect(m_pTimer, &QTimer::timeout, this, [this] { m_model->Tick(); });
    connect(m_pStart, &QPushButton::clicked, this, [this] { m_model->StartMonitor(); });
    connect(m_pStop, &QPushButton::clicked, this, [this] { m_model->StopMonitor(); });
    resize(620, 520);
    Refresh();
    // Column widths follow the dialog's width: the node list in sixths and halves, the
    // emergency list in thirtieths.
    const int w = 540;
    // 540 / 6 gives 90 for the node column; the state column stretches over the rest.
    m_pNodes->setColumnWidth(0, w / 6);
    // The shares add up to 30, so the widths are 126, 54, 90, 126 and 144, together 540.
    const int k[] = {7, 3, 5, 7, 8};
    for (int c = 0; c < 5; ++c)
        m_pEmcy->setColumnWidth(c, w * k[c] / 30);
}

CCanBusMonitorDlg::~CCanBusMonitorDlg()
{
    // Covers a dialog destroyed without passing through reject. After a normal close this is the
    // second call, so the model's Close has to bear being repeated.
    m_model->Close();
}

// Rebuilds the whole picture from the model rather than applying single changes, so it may be
// called at any time once the widgets exist.
void CCanBusMonitorDlg::Refresh()
{
    const bool polling = m_model->Monitoring();
    m_pStart->setVisible(!polling);
    m_pStop->setVisible(polling);
    // Calling start on a running QTimer begins its interval anew; refreshes less than a second
    // apart would then keep putting off the tick.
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
    // Bounded by both counts, so neither a missing row nor a missing node is touched.
    for (int i = 0; i < m_pNodes->topLevelItemCount() && i < int(nodes.size()); ++i)
        m_pNodes->topLevelItem(i)->setText(1, nodes[size_t(i)].state);
    std::vector<QStringList> rows;
    for (const CCanBusMonitorModel::EmcyRow& r : m_model->Emergencies())
        rows.push_back({r.time, r.node, r.code, r.errorRegister, r.manufacturer});
    ShowRows(m_pEmcy, rows);
}

void CCanBusMonitorDlg::ShowMessage(const QString& text)
{
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

void CCanBusMonitorDlg::reject()
{
    // Escape and the window's close button both end up here. The timer stops first, so no further
    // tick reaches the closed model.
    m_pTimer->stop();
    m_model->Close();
    QDialog::reject();
}

void CCanBusMonitorDlg::keyPressEvent(QKeyEvent* e)
{
    // Enter neither closes the dialog nor presses a button.
    if (!IsEnter(e))
        QDialog::keyPressEvent(e);
}

void g_RegisterCanDiagServices(CServiceRegistry& services)
{
    // Must run before either dialog is built, since each fetches the log once, in its constructor.
    // The service outlives the dialogs, and with it the time an emergency was first seen.
    services.Provide<CCanEmcyLog>(std::make_unique<CCanEmcyLog>());
}

void g_RunCanBusMonitor(QWidget* parent, const CanopenData& network)
{
    // Declared before the dialog and therefore destroyed after it: the main window resumes
    // monitoring only when the dialog and its link are gone.
    CMonitorPause pause;
    CCanBusMonitorDlg dlg(network, parent);
    g_RunModal(dlg);
}

// ---- the SDO and NMT debugging dialog ----

CCanopenSdoDebugDlg::CCanopenSdoDebugDlg(const CanopenData& network, CCanopenSdoDebugModel::EdsSource eds, QWidget* parent,
                                         std::unique_ptr<ICanDiagLink> link)
    : QDialog(parent), m_link(std::move(link))
{
    setObjectName(QStringLiteral("CanopenSdoDebug"));
    setWindowTitle(g_LoadString(64298));
    m_model = ModelOverLink<CCanopenSdoDebugModel>(m_link, network, std::move(eds));
    m_model->SetEmcyLog(g_GetService<CCanEmcyLog>());

    auto* top = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    m_pNode = new QComboBox(this);
    m_pNode->setObjectName(QStringLiteral("Node"));
    m_pNode->setMinimumContentsLength(6);
    std::tie(m_pStart, m_pStop) = MonitorButtons(this);
    head->addWidget(new QLabel(T("节点ID号"), this));
    head->addWidget(m_pNode);
    head->addStretch(1);
    head->addWidget(m_pStart);
    head->addWidget(m_pStop);
    top->addLayout(head);

    const auto readOnly = [](QWidget* parent, const char* name) {
        auto* e = new QLineEdit(parent);
        e->setReadOnly(true);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto* diag = new QGroupBox(T("诊断"), this);
    auto* diagGrid = new QGridLayout(diag);
    m_pState = readOnly(diag, "OnlineState");
    m_pStep = readOnly(diag, "ErrorStep");
    m_pDiagnosis = readOnly(diag, "Diagnosis");
    diagGrid->addWidget(new QLabel(T("在线状态"), diag), 0, 0);
    diagGrid->addWidget(m_pState, 0, 1);
    diagGrid->addWidget(new QLabel(T("SDO错误步数"), diag), 0, 2);
    diagGrid->addWidget(m_pStep, 0, 3);
    diagGrid->addWidget(new QLabel(T("诊断字符串"), diag), 1, 0);
    diagGrid->addWidget(m_pDiagnosis, 1, 1, 1, 3);
    diagGrid->addWidget(new QLabel(T("紧急错误信息"), diag), 2, 0, 1, 4);
    m_pEmcy = MakeReportList(diag, {g_LoadString(64322), g_LoadString(64323), g_LoadString(64324), g_LoadString(64325)});
    m_pEmcy->setObjectName(QStringLiteral("Emergencies"));
    diagGrid->addWidget(m_pEmcy, 3, 0, 1, 4);
    top->addWidget(diag, 3);

    auto* nmt = new QGroupBox(T("NMT命令"), this);
    auto* nmtRow = new QHBoxLayout(nmt);
    const struct {
        const char* text;
        Command command;
    } commands[] = {{"启动节点", emNmtStart}, {"停止节点", emNmtStop}, {"预运行", emNmtPreOperational},
                    {"复位节点", emNmtResetNode}, {"复位通讯", emNmtResetComm}};
    // The count has to match both the table above and the m_pNmt array; a new command needs all
    // three changed.
    for (int i = 0; i < 5; ++i) {
        m_pNmt[i] = new QPushButton(T(commands[i].text), nmt);
        m_pNmt[i]->setAutoDefault(false);
        // Copied so that the lambda holds the value itself; the table is local and gone once the
        // constructor returns.
        const Command command = commands[i].command;
        connect(m_pNmt[i], &QPushButton::clicked, this, [this, command] { m_model->SendNmt(command); });
        nmtRow->addWidget(m_pNmt[i]);
    }
    top->addWidget(nmt);

    auto* sdo = new QGroupBox(T("SDO读写"), this);
    auto* sdoGrid = new QGridLayout(sdo);
    m_pIndex = new QComboBox(sdo);
    m_pIndex->setObjectName(QStringLiteral("Index"));
    m_pSub = new QComboBox(sdo);
    m_pSub->setObjectName(QStringLiteral("SubIndex"));
    m_pType = readOnly(sdo, "DataType");
    m_pValue = new QLineEdit(sdo);
    m_pValue->setObjectName(QStringLiteral("Value"));
    m_pRadix = new QComboBox(sdo);
    // The position is what the model exchanges through Radix and SelectRadix: 0 is hexadecimal, 1
    // decimal. Refresh repeats the same two texts in the same order, so the box is not rebuilt.
    m_pRadix->addItems({T("16进制"), T("10进制")});
    sdoGrid->addWidget(new QLabel(T("索引(16#)"), sdo), 0, 0);
    sdoGrid->addWidget(m_pIndex, 0, 1);
    sdoGrid->addWidget(new QLabel(T("子索引(16#)"), sdo), 0, 2);
    sdoGrid->addWidget(m_pSub, 0, 3);
    sdoGrid->addWidget(new QLabel(T("数据类型"), sdo), 1, 0);
    sdoGrid->addWidget(m_pType, 1, 1);
    sdoGrid->addWidget(new QLabel(T("数据值"), sdo), 1, 2);
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(m_pValue, 1);
    valueRow->addWidget(m_pRadix);
    sdoGrid->addLayout(valueRow, 1, 3);
    auto* buttons = new QHBoxLayout;
    m_pRead = new QPushButton(T("读SDO"), sdo);
    m_pWrite = new QPushButton(T("写SDO"), sdo);
    m_pClear = new QPushButton(T("清除结果"), sdo);
    for (QPushButton* b : {m_pRead, m_pWrite, m_pClear}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    sdoGrid->addLayout(buttons, 2, 0, 1, 4);
    sdoGrid->addWidget(new QLabel(T("结果"), sdo), 3, 0, 1, 4);
    m_pResults = new QListWidget(sdo);
    m_pResults->setObjectName(QStringLiteral("Results"));
    sdoGrid->addWidget(m_pResults, 4, 0, 1, 4);
    top->addWidget(sdo, 3);

    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kPollMs);
    connect(m_pTimer, &QTimer::timeout, this, [this] { m_model->Tick(); });
    connect(m_pStart, &QPushButton::clicked, this, [this] { m_model->StartMonitor(); });
    connect(m_pStop, &QPushButton::clicked, this, [this] { m_model->StopMonitor(); });
    connect(m_pRead, &QPushButton::clicked, this, [this] { m_model->ReadSdo(); });
    connect(m_pWrite, &QPushButton::clicked, this, [this] { m_model->WriteSdo(); });
    connect(m_pClear, &QPushButton::clicked, this, [this] { m_model->ClearResults(); });
    // The boxes report a changed selection to the model by position. SetItems blocks these
    // signals, so what Refresh selects does not come back as a user's choice.
    connect(m_pNode, &QComboBox::currentIndexChanged, this, [this](int i) { m_model->SelectNode(i); });
    connect(m_pIndex, &QComboBox::currentIndexChanged, this, [this](int i) { m_model->SelectIndex(i); });
    connect(m_pSub, &QComboBox::currentIndexChanged, this, [this](int i) { m_model->SelectSubIndex(i); });
    connect(m_pRadix, &QComboBox::currentIndexChanged, this, [this](int i) { m_model->SelectRadix(i); });
    // textEdited fires for the user's typing and not for setText, so Refresh can put the model's
    // value into the edit without sending it back.
    connect(m_pValue, &QLineEdit::textEdited, this, [this](const QString& t) { m_model->SetValue(t); });

    // The view is set once all widgets exist, because a Refresh call from the model touches nearly
    // every one of them.
    m_model->SetView(this);
    resize(600, 620);
    Refresh();
    // The emergency columns in thirtieths of the list's width, none narrower than its heading;
    // the list is as wide as its columns.
    const int w = 560;
    // The shares add up to 30; in whole numbers 560 gives 168, 93, 130 and 168. A heading that
    // needs more, with 8 pixels to spare, wins over its share.
    const int k[] = {9, 5, 7, 9};
    int total = 0;
    for (int c = 0; c < 4; ++c) {
        m_pEmcy->setColumnWidth(c, std::max(w * k[c] / 30, m_pEmcy->header()->sectionSizeHint(c) + 8));
        // Read back from the list, since the header settles the real width and stretches its last
        // section.
        total += m_pEmcy->columnWidth(c);
    }
    // Leaves room for the frame on both sides and a few pixels more, so the columns fit without
    // scrolling sideways.
    m_pEmcy->setMinimumWidth(total + 2 * m_pEmcy->frameWidth() + 4);
}

CCanopenSdoDebugDlg::~CCanopenSdoDebugDlg()
{
    m_model->Close();
}

// Brings a box to the model's entries and selection. The entries are replaced only when their
// texts differ, as Refresh passes the full lists on every run; a current of -1 leaves nothing
// selected.
void CCanopenSdoDebugDlg::SetItems(QComboBox* box, const QStringList& items, int current)
{
    // Without the block, clear, addItems and setCurrentIndex would each be able to emit
    // currentIndexChanged, and the model would be told of selections in the middle of its own
    // refresh.
    const QSignalBlocker block(box);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    if (shown != items) {
        box->clear();
        box->addItems(items);
    }
    box->setCurrentIndex(current);
}

void CCanopenSdoDebugDlg::Refresh()
{
    const CCanopenSdoDebugModel& m = *m_model;
    const bool polling = m.Monitoring();
    m_pStart->setVisible(!polling);
    // Unlike in the bus monitor, the start button can be visible and still disabled, when the
    // model says that polling cannot begin.
    m_pStart->setEnabled(m.CanStart());
    m_pStop->setVisible(polling);
    if (polling && !m_pTimer->isActive())
        m_pTimer->start();
    else if (!polling)
        m_pTimer->stop();
    SetItems(m_pNode, m.Nodes(), m.NodeSel());
    SetItems(m_pIndex, m.Indexes(), m.IndexSel());
    SetItems(m_pSub, m.SubIndexes(), m.SubIndexSel());
    SetItems(m_pRadix, {T("16进制"), T("10进制")}, m.Radix());
    m_pType->setText(m.DataTypeText());
    // setText moves the cursor to the end and drops the selection, so an equal text is left alone;
    // otherwise a refresh would disturb someone typing.
    if (m_pValue->text() != m.Value())
        m_pValue->setText(m.Value());
    m_pState->setText(m.OnlineState());
    m_pStep->setText(m.ErrorStep());
    m_pDiagnosis->setText(m.Diagnosis());
    for (QPushButton* b : m_pNmt)
        b->setEnabled(m.NmtEnabled());
    m_pRead->setEnabled(m.ReadEnabled());
    m_pWrite->setEnabled(m.WriteEnabled());

    std::vector<QStringList> rows;
    // Four fields to match this dialog's four headings; the node column of the bus monitor's list
    // is left out.
    for (const CCanopenSdoDebugModel::EmcyRow& r : m.Emergencies())
        rows.push_back({r.time, r.code, r.errorRegister, r.manufacturer});
    ShowRows(m_pEmcy, rows);

    // The result list only grows, in arrival order, until it is cleared.
    const QStringList& results = m.Results();
    // Checks that the lines shown are the beginning of the model's results. With A, B shown and A,
    // B, C in the model, only C is added; with A, B shown and just C in the model, the list is
    // emptied and filled again.
    bool same = m_pResults->count() <= results.size();
    for (int i = 0; same && i < m_pResults->count(); ++i)
        same = m_pResults->item(i)->text() == results[i];
    if (!same)
        m_pResults->clear();
    if (m_pResults->count() < results.size()) {
        for (int i = m_pResults->count(); i < results.size(); ++i)
            m_pResults->addItem(results[i]);
        // Jumps to the newest line only when one was added, so a refresh without news leaves the
        // user's selection and scroll position alone.
        m_pResults->setCurrentRow(m_pResults->count() - 1);
        m_pResults->scrollToItem(m_pResults->currentItem());
    }
}

void CCanopenSdoDebugDlg::ShowMessage(const QString& text)
{
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

bool CCanopenSdoDebugDlg::Confirm(const QString& text)
{
    // Anything but OK, closing the box included, counts as a refusal.
    return AfxMessageBox(text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void CCanopenSdoDebugDlg::FocusValue()
{
    m_pValue->setFocus();
    // With the whole text selected, the next key typed replaces the value.
    m_pValue->selectAll();
}

void CCanopenSdoDebugDlg::reject()
{
    // Same order as in the bus monitor: no tick may follow the model's Close.
    m_pTimer->stop();
    m_model->Close();
    QDialog::reject();
}

void CCanopenSdoDebugDlg::keyPressEvent(QKeyEvent* e)
{
    if (!IsEnter(e))
        QDialog::keyPressEvent(e);
}

void g_RunCanopenSdoDebug(QWidget* parent, const CanopenData& network, CCanopenSdoDebugModel::EdsSource eds)
{
    // Outlives the dialog here too, so the main window's own monitoring stays paused until the
    // dialog has been destroyed.
    CMonitorPause pause;
    CCanopenSdoDebugDlg dlg(network, std::move(eds), parent);
    g_RunModal(dlg);
}
