/*
 * Builds the wizard's window around CVarnModel: the station tree on the left, a stack of three
 * sheets beside it, and the menus and toolbar above. Chosen commands go down to the model, which
 * answers through Host callbacks that rebuild the tree, switch the sheets or refresh the
 * monitoring pages. The model's current station and m_page together decide what is shown, and the
 * tree's selection and the sheets are kept in step with them. The tree items hold plain record
 * addresses, and m_building keeps changes made by the code itself from being taken for the user's
 * selection. The widgets must exist before the model starts, and the configuration sheet must let
 * go of its record before the model closes.
 */
#include "plugins/qel/wizard/varnview.h"

#include "platform/core/prompt.h"
#include "platform/widgets/modalrunner.h"
#include "plugins/qel/core/qelstrings.h"
#include "plugins/qel/core/qeltavrinlink.h"
#include "plugins/qel/core/qelwait.h"
#include "plugins/qel/ui/qelcommcheckdlg.h"
#include "plugins/qel/wizard/cfgsheet.h"
#include "plugins/qel/wizard/curvepage.h"
#include "plugins/qel/wizard/monview.h"
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QTimer>
#include <algorithm>
#include <thread>

namespace qel {

namespace {

QString T(UINT id)
{
    return g_QelString(id);
}

// The text of a command without its tool tip part.
QString MenuText(UINT id)
{
    // "Open\nOpen a file" gives "Open"; a text without a line end comes back whole.
    return T(id).section(QLatin1Char('\n'), 0, 0);
}

// The command objects' questions, asked on the window's thread also when a waiting command
// kind runs on a thread of its own.
class CVarnPrompts final : public IQelCmdPrompts {
public:
    CVarnPrompts(QObject* window, std::function<void(const QString&)> status) : m_window(window), m_status(std::move(status)) {}
    void TypeMismatch(unsigned id, int configured, int reported) override
    {
        // Capturing by reference holds on either thread, because OnWindowThread returns only after
        // the box has been closed.
        OnWindowThread([&] { AfxMessageBox(T(id).arg(configured).arg(reported), MB_OK | MB_ICONEXCLAMATION, id); });
    }
    bool ConfirmUnlock() override
    {
        bool yes = false;
        OnWindowThread([&] { yes = AfxMessageBox(T(57668), MB_OKCANCEL | MB_ICONQUESTION, 57668) == IDOK; });
        return yes;
    }
    void Status(unsigned id) override
    {
        // The text goes straight to the window's label; the status string the model keeps is not
        // changed by it.
        OnWindowThread([&] { m_status(T(id)); });
    }

private:
    // Runs f on the window's thread and returns when it is done. On that thread f is called
    // directly, because a blocking queued call to one's own thread would deadlock. From another
    // thread the caller sleeps until the window's event loop has run f, so the window must go on
    // handling events while a command kind waits.
    template <class F> void OnWindowThread(F f)
    {
        if (QThread::currentThread() == m_window->thread())
            f();
        else
            QMetaObject::invokeMethod(m_window, f, Qt::BlockingQueuedConnection);
    }
    QObject* m_window;
    std::function<void(const QString&)> m_status;
};

// RoleRecord holds a station's record address as a number; the roots and the page items do not set
// it, so it reads as 0 there. RolePage holds the page, or -1 on roots and stations.
enum ItemRole { RoleRecord = Qt::UserRole + 1, RolePage };

// Indexed by the VarnPage value, so the order here must follow that enum.
const UINT kPageTexts[] = {57714, 57715, 57716, 57717, 57718, 57719, 57720};

// "Add module" / "Modify module parameter".
class CVarnModuleAddDlg : public QDialog {
public:
    // The fields are filled from the model once; what the user enters goes back to it only in
    // accept().
    CVarnModuleAddDlg(CModuleAddModel& model, QWidget* parent) : QDialog(parent), m_model(model)
    {
        setObjectName(QStringLiteral("CVARNModuleAdd"));
        setWindowTitle(T(model.CaptionId()));
        auto* form = new QFormLayout;
        m_type = new QComboBox(this);
        m_type->setObjectName(QStringLiteral("moduleType"));
        m_type->addItems(model.TypeItems());
        m_type->setCurrentIndex(model.m_typeIndex);
        m_station = new QComboBox(this);
        m_station->setObjectName(QStringLiteral("station"));
        m_station->setEditable(true);
        m_station->addItems(model.StationItems());
        // The box is editable, so the number shows even when the list does not hold it.
        m_station->setCurrentText(model.m_stationText);
        form->addRow(T(57705), m_type);
        form->addRow(T(57695), m_station);
        auto* buttons = new QDialogButtonBox(this);
        buttons->addButton(T(18053), QDialogButtonBox::AcceptRole);
        buttons->addButton(T(18054), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(buttons);
    }
    // Copies the entries into the model first, because its Accept checks those. When it refuses,
    // QDialog::accept is not called and the dialog stays open with the user's input.
    void accept() override
    {
        m_model.m_typeIndex = m_type->currentIndex();
        m_model.m_stationText = m_station->currentText().trimmed();
        if (m_model.Accept())
            QDialog::accept();
    }

private:
    CModuleAddModel& m_model;
    QComboBox* m_type;
    QComboBox* m_station;
};

// Shows the wiring picture for a mode with a check box whose state the caller reads through Show()
// after the dialog has ended, whichever way it was closed.
class CVarnTipDlg : public QDialog {
public:
    CVarnTipDlg(QelMode mode, bool show, QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("CTipDialog"));
        setWindowTitle(T(18027));
        auto* picture = new QLabel(this);
        const qreal dpr = devicePixelRatioF();
        picture->setPixmap(QPixmap::fromImage(g_VarnConnectionDiagram(mode, QSize(520, 260), dpr)));
        m_check = new QCheckBox(T(18040), this);
        m_check->setChecked(show);
        auto* buttons = new QDialogButtonBox(this);
        buttons->addButton(T(18053), QDialogButtonBox::AcceptRole);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(picture);
        auto* row = new QHBoxLayout;
        row->addWidget(m_check);
        row->addStretch();
        row->addWidget(buttons);
        layout->addLayout(row);
    }
    bool Show() const { return m_check->isChecked(); }

private:
    QCheckBox* m_check;
};

}  // namespace

// Draws in logical units: the image has dpr times as many pixels each way, and its pixel ratio
// makes the painter scale. For 520 x 260 at ratio 2 the image is 1040 x 520 pixels, while the
// coordinates below still run to 520 and 260.
QImage g_VarnConnectionDiagram(QelMode mode, const QSize& size, qreal dpr)
{
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = size.width();
    const int h = size.height();
    const QRectF pc(16, h / 2.0 - 30, 90, 60);
    const QRectF plc(170, h / 2.0 - 40, 110, 80);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(0xE8, 0xEE, 0xF6));
    p.drawRoundedRect(pc, 6, 6);
    p.drawRoundedRect(plc, 6, 6);
    p.drawText(pc, Qt::AlignCenter, QStringLiteral("PC"));
    p.drawText(plc, Qt::AlignCenter, QStringLiteral("PLC"));
    p.drawLine(QPointF(pc.right(), pc.center().y()), QPointF(plc.left(), plc.center().y()));
    const QString bus = mode == QelMode::Modbus ? QStringLiteral("RS485 MODBUS")
                        : mode == QelMode::NN   ? QStringLiteral("RS485 N:N")
                                                : QStringLiteral("EXT BUS");
    const QString moduleName = mode == QelMode::Extension ? QStringLiteral("Quon") : QStringLiteral("Qel");
    // The PLC box ends at 170 + 110 = 280, so the bus stands at 320 and the module boxes run from
    // 370 to 490; a much narrower size would cut them off.
    const qreal busX = plc.right() + 40;
    p.drawLine(QPointF(plc.right(), plc.center().y()), QPointF(busX, plc.center().y()));
    p.drawLine(QPointF(busX, 30), QPointF(busX, h - 30));
    p.drawText(QRectF(busX + 6, 4, w - busX - 10, 22), Qt::AlignLeft | Qt::AlignVCenter, bus);
    for (int i = 0; i < 3; ++i) {
        // Spreads three modules evenly between 40 and h - 40: for h = 260 the centres are 40, 130
        // and 220. The third is labelled "#n" to stand for the rest of the bus.
        const qreal y = 40 + i * (h - 80) / 2.0;
        const QRectF module(busX + 50, y - 22, 120, 44);
        p.drawLine(QPointF(busX, y), QPointF(module.left(), y));
        p.setBrush(QColor(0xF4, 0xF1, 0xE4));
        p.drawRoundedRect(module, 5, 5);
        p.drawText(module, Qt::AlignCenter,
                   i == 2 ? QStringLiteral("%1 #n").arg(moduleName) : QStringLiteral("%1 #%2").arg(moduleName).arg(i + 1));
    }
    return image;
}

// Completes the host, builds the widgets, then makes and starts the model. Functions the caller
// gave for commands, dialogs and waiting are kept. The change callbacks are the window's own, and
// of those samplesChanged and settingsChanged go on to call the caller's as well.
CVarnView::CVarnView(IQelCheckLink& link, QWidget* parent, CVarnModel::Host host) : QDialog(parent), m_link(link)
{
    setObjectName(QStringLiteral("CVarnView"));
    setMinimumSize(700, 300);
    // Made before the host's makeCommand can run, since each default command object is given this
    // one.
    m_prompts = std::make_unique<CVarnPrompts>(this, [this](const QString& text) {
        if (m_status)
            m_status->setText(text);
    });
    if (!host.makeCommand)
        host.makeCommand = [this](QelMode mode) -> std::unique_ptr<CCmdBase> {
            switch (mode) {
            case QelMode::NN: return std::make_unique<CCommand>(m_link, *m_prompts);
            case QelMode::Extension: return std::make_unique<CCmdParallel>(m_link, *m_prompts);
            default: return std::make_unique<CCmdModBus>(m_link, *m_prompts);
            }
        };
    if (!host.runProgress)
        host.runProgress = [this](CProgressModel& p) { return RunProgress(p); };
    if (!host.runModuleDialog)
        host.runModuleDialog = [this](CModuleAddModel& m) { return RunModuleDialog(m); };
    if (!host.runCommSetup)
        host.runCommSetup = [this](QelMode& mode) {
            CQelCommCheckDlg dlg(m_link, g_QelModelName, mode, this);
            if (g_RunModal(dlg) != QDialog::Accepted)
                return false;
            // Written only on OK, so a cancelled setup leaves the caller's mode as it was.
            mode = dlg.Mode();
            return true;
        };
    host.stationsChanged = [this] { BuildTree(); };
    host.currentChanged = [this] {
        // Forces ShowStation to load the sheet again even when the address is the one it already
        // shows: a new record may be allocated where a deleted one was.
        m_reload = true;
        FollowCurrent();
        ShowStation();
    };
    // A new station opens on its control page.
    host.stationAdded = [this] { m_page = emPageControl; };
    // Every monitor sample of the current station refreshes the diagram and moves the curve on,
    // then whoever else listens.
    host.samplesChanged = [this, next = std::move(host.samplesChanged)] {
        if (m_chartPage)
            m_chartPage->SetStation(m_model->Current());
        if (m_curvePage)
            m_curvePage->SetStation(m_model->Current());
        if (next)
            next();
    };
    // The caller's function is moved into the capture before the new one is assigned, so both run,
    // the window's first.
    host.settingsChanged = [this, next = std::move(host.settingsChanged)](CVarnConfigData* r) {
        // A sheet showing another station is left alone, since the settings that changed are not
        // the ones it displays.
        if (m_cfgSheet && m_cfgSheet->Station() == r)
            m_cfgSheet->ShowValues();
        if (next)
            next(r);
    };
    host.statusChanged = [this] {
        if (m_status)
            m_status->setText(m_model->Status());
    };
    if (!host.runWaiting)
        host.runWaiting = [this](const std::function<std::uint8_t()>& work) {
            // The kind works on a station and the command object, which must outlive it. While
            // this flag is set, closeEvent and reject turn down a close that comes in meanwhile.
            m_waiting = true;
            std::uint8_t result = 0;
            g_RunKeepingPainted([&] { result = work(); });
            m_waiting = false;
            return result;
        };

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("stations"));
    m_tree->setHeaderHidden(true);
    // Wide enough for the longest page name under its station (a sample of that length), at any
    // scale; longer names scroll sideways rather than being cut.
    m_tree->setFixedWidth(std::max(200, m_tree->fontMetrics().horizontalAdvance(QStringLiteral("Multi-stage function setup")) +
                                            3 * m_tree->indentation() + 56));
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    // Room for two lines from the start, so that a status that wraps once does not take height
    // from the tree.
    m_status->setMinimumHeight(fontMetrics().height() * 2 + 4);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The open page must agree to be left before the whole record is checked; if it refuses,
    // g_CheckPages is not reached. Without a current station only the open page counts.
    host.commitPages = [this] { return m_cfgSheet->KillActive() && (!m_model->Current() || g_CheckPages(*m_model->Current())); };
    CCfgSaveModel::Host saveHost;
    // Sent, not posted, because the page needs the result. The model's OnMessage checks that the
    // station is still in its list and returns what RunKind gives. 0 also comes back when the
    // station is gone or when the kind was put off behind one that is waiting.
    saveHost.request = [this](CVarnConfigData* r, int kind) {
        return int(SendMessage(m_model->GetSafeHwnd(), WM_CFG_COMMAND, WPARAM(r), kind));
    };
    saveHost.status = [this](UINT id) { m_model->SetStatusId(id); };
    // Goes through Command like the menu entry, so the same command rules apply.
    saveHost.upload = [this] { m_model->Command(ID_VARN_UPLOAD); };
    saveHost.reload = [this] { m_cfgSheet->SetStation(m_model->Current()); };
    m_sheet = new QStackedWidget(this);
    m_sheet->setObjectName(QStringLiteral("sheets"));
    m_cfgSheet = new CCfgSheet(std::move(saveHost), m_sheet);
    // The order of adding gives the indices ShowStation uses: 0 configuration, 1 diagram, 2 curve.
    m_sheet->addWidget(m_cfgSheet);
    CMonitorChartModel::Host chartHost;
    // The records stay locked for as long as the caller keeps the returned object. Without a
    // command object the lock is empty and holds nothing.
    chartHost.lock = [this] { return m_model->Cmd() ? m_model->Cmd()->LockRecords() : std::unique_lock<std::mutex>(); };
    chartHost.status = [this](UINT id) { m_model->SetStatusId(id); };
    // Posted, so the page goes on at once. The station may be deleted before the message is
    // handled; the model then finds it no longer in its list and drops the request.
    chartHost.post = [this](CVarnConfigData* r, int kind) {
        PostMessage(m_model->GetSafeHwnd(), WM_CFG_COMMAND, WPARAM(r), kind);
    };
    chartHost.send = [this](CVarnConfigData* r, int kind) {
        return int(SendMessage(m_model->GetSafeHwnd(), WM_CFG_COMMAND, WPARAM(r), kind));
    };
    chartHost.runPid = [this](CMonitorPidModel& pid) {
        CMonitorPidDlg dlg(pid, this);
        return g_RunModal(dlg) == QDialog::Accepted;
    };
    m_chartPage = new CMonitorChartPage(std::move(chartHost), m_sheet);
    m_sheet->addWidget(m_chartPage);
    m_curvePage = new CCurvePage(m_sheet);
    m_sheet->addWidget(m_curvePage);

    // The callbacks above use m_model without a check, so none of them may run before this line.
    m_model = std::make_unique<CVarnModel>(std::move(host));
    BuildMenus();

    auto* left = new QVBoxLayout;
    left->addWidget(m_tree, 1);
    left->addWidget(m_status);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addWidget(m_sheet, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_toolBar);
    layout->addLayout(body, 1);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnSelectionChanged(); });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &CVarnView::OnContextMenu);
    // The diagram values are read only while the suite is the active application.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { m_model->SetAppActive(state == Qt::ApplicationActive); });

    // Comes after the widgets, menus and connections, because the callbacks a start may cause use
    // the tree, the sheets and the command actions.
    m_model->Start();
    setWindowTitle(T(m_model->CaptionId()));
    resize(980, 560);
    SelectPage(emPageControl);
}

CVarnView::~CVarnView()
{
    // The sheet lets go of its record first: an editor still open takes its focus-out as the
    // window goes, and would write into a station already gone.
    m_cfgSheet->SetStation(nullptr);
    // Closed here, not left to the members' destruction, so that the stations and the command
    // object go while the window's widgets and prompts still exist.
    m_model->Close();
}

// Makes one QAction per command and keeps it in m_actions under its id. The toolbar takes the same
// actions as the menus, so a change of icon or enabled state shows in both.
void CVarnView::BuildMenus()
{
    m_menuBar = new QMenuBar(this);
    const auto add = [this](QMenu* menu, UINT id) {
        QAction* a = menu->addAction(MenuText(id));
        a->setObjectName(QStringLiteral("cmd%1").arg(id));
        connect(a, &QAction::triggered, this, [this, id] {
            // The picture is the window's own affair; every other command goes to the model, which
            // may refuse it.
            if (id == ID_VARN_DIAGRAM)
                ShowConnectionDiagram();
            else
                m_model->Command(id);
            // The setup and a stations file both may change the mode the caption names.
            setWindowTitle(T(m_model->CaptionId()));
            UpdateCommands();
        });
        m_actions.insert(id, a);
        return a;
    };
    QMenu* file = m_menuBar->addMenu(T(18100));
    add(file, ID_VARN_OPEN)->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    add(file, ID_VARN_SAVE_AS)->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_moduleMenu = m_menuBar->addMenu(T(18101));
    add(m_moduleMenu, ID_VARN_ADD)->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    add(m_moduleMenu, ID_VARN_DOWNLOAD_ALL);
    add(m_moduleMenu, ID_VARN_UPLOAD_ALL);
    m_monitorMenu = m_menuBar->addMenu(T(18102));
    add(m_monitorMenu, ID_VARN_START)->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    add(m_monitorMenu, ID_VARN_STOP_ALL)->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    add(m_monitorMenu, ID_VARN_DELETE_SAMPLES);
    QMenu* comm = m_menuBar->addMenu(T(18103));
    add(comm, ID_VARN_SETUP);
    QMenu* help = m_menuBar->addMenu(T(18104));
    add(help, ID_VARN_DIAGRAM);

    // Not part of the menu bar: OnContextMenu opens it on a station of the configuration branch.
    m_stationMenu = new QMenu(this);
    for (UINT id : {ID_VARN_DOWNLOAD, ID_VARN_UPLOAD, ID_VARN_RESET, ID_VARN_DELETE, ID_VARN_MODIFY, ID_VARN_SAVE_FLASH})
        add(m_stationMenu, id);

    m_toolBar = new QToolBar(this);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto tool = [this](UINT id) {
        // The menus must be filled before this runs, since value() gives null for an id not yet
        // inserted.
        QAction* a = m_actions.value(id);
        // The tip is the text after the first line end, or the whole text.
        const QString text = T(id);
        // "Start\nStart monitoring" gives the tip "Start monitoring"; a text without a line end,
        // such as "&Start", gives "Start" without its mnemonic mark.
        a->setToolTip(text.contains(QLatin1Char('\n')) ? text.section(QLatin1Char('\n'), 1)
                                                       : QString(text).remove(QLatin1Char('&')));
        m_toolBar->addAction(a);
    };
    tool(ID_VARN_OPEN);
    tool(ID_VARN_SAVE_AS);
    m_toolBar->addSeparator();
    tool(ID_VARN_ADD);
    m_toolBar->addSeparator();
    tool(ID_VARN_START);
    tool(ID_VARN_STOP_ALL);
}

// Finds a station under root 0 (configuration) or 1 (monitoring) by comparing addresses, without
// reading the record. Gives null while the tree has no such root, and for a null or unlisted
// station.
QTreeWidgetItem* CVarnView::StationItem(int root, const CVarnConfigData* r) const
{
    QTreeWidgetItem* top = m_tree->topLevelItem(root);
    for (int i = 0; top && i < top->childCount(); ++i)
        if (top->child(i)->data(0, RoleRecord).value<quintptr>() == quintptr(r))
            return top->child(i);
    return nullptr;
}

void CVarnView::BuildTree()
{
    if (!m_tree)
        return;
    // Clearing and filling the tree can change its current item. Without this guard
    // OnSelectionChanged would take that for a click and alter m_page and the current station.
    m_building = true;
    m_tree->clear();
    QStyle* s = style();
    const auto root = [&](UINT id) {
        auto* item = new QTreeWidgetItem(m_tree, {T(id)});
        item->setIcon(0, s->standardIcon(QStyle::SP_DirIcon));
        item->setData(0, RolePage, -1);
        return item;
    };
    // The configuration root must come first and the monitoring root second: the rest of the
    // window tells them apart by these positions.
    QTreeWidgetItem* config = root(57711);
    QTreeWidgetItem* monitor = root(57712);
    for (const auto& r : m_model->Stations()) {
        const QString name = T(57706).arg(r->nStation);
        auto* station = new QTreeWidgetItem(config, {name});
        station->setIcon(0, s->standardIcon(QStyle::SP_ComputerIcon));
        station->setData(0, RoleRecord, quintptr(r.get()));
        station->setData(0, RolePage, -1);
        for (int page = emPageControl; page <= emPageSave; ++page) {
            auto* item = new QTreeWidgetItem(station, {T(kPageTexts[page])});
            item->setIcon(0, s->standardIcon(QStyle::SP_FileIcon));
            item->setData(0, RolePage, page);
        }
        auto* mstation = new QTreeWidgetItem(monitor, {name});
        // Monitoring takes precedence over lost, so the warning icon marks only a station that
        // stopped answering and is not being monitored at present.
        mstation->setIcon(0, s->standardIcon(r->monitoring ? QStyle::SP_MediaPlay
                                             : r->lost     ? QStyle::SP_MessageBoxWarning
                                                           : QStyle::SP_ComputerIcon));
        if (r->lost)
            mstation->setToolTip(0, T(57908).arg(r->nStation));
        mstation->setData(0, RoleRecord, quintptr(r.get()));
        mstation->setData(0, RolePage, -1);
        for (int page = emPageDiagram; page <= emPageCurve; ++page) {
            auto* item = new QTreeWidgetItem(mstation, {T(kPageTexts[page])});
            item->setIcon(0, s->standardIcon(QStyle::SP_FileIcon));
            item->setData(0, RolePage, page);
        }
    }
    m_tree->expandAll();
    // Released before SelectPage, so that this selection does go through OnSelectionChanged and
    // brings the sheets up to date.
    m_building = false;
    if (m_model->Current())
        SelectPage(m_page);  // monitoring starting or failing keeps the page in view
    UpdateCommands();
}

void CVarnView::FollowCurrent()
{
    // The tree keeps the current station's page selected, whichever way it became current.
    QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    // A page item stands for the station above it; a station or a root stands for itself, and a
    // root's record reads as 0.
    QTreeWidgetItem* station = item && item->data(0, RolePage).toInt() >= 0 ? item->parent() : item;
    const quintptr shown = station ? station->data(0, RoleRecord).value<quintptr>() : 0;
    // Both the record and the page must match. A selected station item has page -1, so the
    // selection then moves on to its page item. With no selection and no current station there is
    // nothing to do.
    if (shown == quintptr(m_model->Current()) && (!item || item->data(0, RolePage).toInt() == m_page))
        return;
    // The old value is kept and put back because this can run inside BuildTree, whose guard must
    // stay set. The guard here stops SelectPage from leading back through OnSelectionChanged into
    // SetCurrent.
    const bool building = std::exchange(m_building, true);
    SelectPage(m_page);
    m_building = building;
}

// Selects the page's item under the current station and leaves the rest to the tree's change
// signal. Nothing happens when the station is not in the tree or the item is already current.
void CVarnView::SelectPage(VarnPage page)
{
    QTreeWidgetItem* station = StationItem(page <= emPageSave ? 0 : 1, m_model->Current());
    if (!station)
        return;
    // The configuration pages count from the start of the enum, the monitoring pages from
    // emPageDiagram, so the diagram is child 0 of its station.
    const int index = page <= emPageSave ? page : page - emPageDiagram;
    if (index < station->childCount())
        m_tree->setCurrentItem(station->child(index));
}

// Turns the tree's selection into m_page and the model's current station, then has the sheets
// follow. Both stay unchanged for a root and when the open page refuses to be left.
void CVarnView::OnSelectionChanged()
{
    if (m_building)
        return;
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item || !item->parent())
        return;  // a root changes nothing
    const int page = item->data(0, RolePage).toInt();
    QTreeWidgetItem* station = page >= 0 ? item->parent() : item;
    auto* r = reinterpret_cast<CVarnConfigData*>(station->data(0, RoleRecord).value<quintptr>());
    // m_page and the current station still name the old place here, so SelectPage finds the way
    // back. It is queued so that the tree finishes this change of its current item before the next
    // one begins.
    if (page >= 0 && page != m_page && page <= emPageSave && !m_cfgSheet->KillActive()) {
        // The page refuses to be left: the tree goes back to it.
        QMetaObject::invokeMethod(
            this, [this] { SelectPage(m_page); }, Qt::QueuedConnection);
        return;
    }
    // A station item keeps the page where its branch has it and otherwise opens the branch's
    // first: from the curve page, a station under the configuration root opens the control page.
    if (page >= 0)
        m_page = VarnPage(page);
    else if (station->parent() == m_tree->topLevelItem(0))
        m_page = m_page <= emPageSave ? m_page : emPageControl;
    else if (m_page <= emPageSave)
        m_page = emPageDiagram;  // a station under "Monitor" shows its monitoring
    // The model asks for diagram values only while this is set, so leaving the diagram page ends
    // those extra requests.
    m_model->SetDiagramShown(m_page == emPageDiagram);
    m_model->SetCurrent(r);
    ShowStation();
}

// Brings the three sheets to the current station and raises the one m_page belongs to.
void CVarnView::ShowStation()
{
    if (!m_cfgSheet)
        return;
    // The property remembers the record last loaded here. Loading only on a change or on m_reload
    // keeps a mere change of page from filling the fields afresh.
    if (m_cfgSheet->property("station").value<quintptr>() != quintptr(m_model->Current()) || m_reload) {
        m_cfgSheet->SetStation(m_model->Current());
        m_cfgSheet->setProperty("station", quintptr(m_model->Current()));
        m_reload = false;
    }
    // Only a change of station sets the curve here; new samples reach it through samplesChanged.
    if (m_curvePage->Model().Station() != m_model->Current())
        m_curvePage->SetStation(m_model->Current());
    m_chartPage->SetStation(m_model->Current());
    m_sheet->setCurrentIndex(m_page <= emPageSave ? 0 : m_page == emPageDiagram ? 1 : 2);
    if (m_page <= emPageSave)
        m_cfgSheet->SetActivePage(m_page);
}

void CVarnView::UpdateCommands()
{
    // Every command stays available; those refused while monitoring say so when chosen.
    for (auto it = m_actions.begin(); it != m_actions.end(); ++it)
        it.value()->setEnabled(true);
    m_actions.value(ID_VARN_STOP_ALL)->setEnabled(true);
    // IsMonitoring looks at the current station alone, so Start becomes available again once that
    // station is lost, even while others are still monitored.
    m_actions.value(ID_VARN_START)->setEnabled(!m_model->IsMonitoring());
}

void CVarnView::OnContextMenu(const QPoint& pos)
{
    QTreeWidgetItem* item = m_tree->itemAt(pos);
    if (!item)
        return;
    // The popup's commands carry no station and work on the current one, so the item under the
    // mouse is selected first.
    m_tree->setCurrentItem(item);
    QMenu* menu = nullptr;
    // Page items and the stations under the monitoring root match none of these cases and get no
    // popup.
    if (item == m_tree->topLevelItem(0))
        menu = m_moduleMenu;
    else if (item == m_tree->topLevelItem(1))
        menu = m_monitorMenu;
    else if (item->parent() == m_tree->topLevelItem(0))
        menu = m_stationMenu;
    if (menu)
        menu->exec(m_tree->viewport()->mapToGlobal(pos));
}

// Shows a transfer's progress until it ends or is cancelled, and returns 1 for a completed one, 0
// otherwise. The progress model drives the dialog through onStep and onEnd, and a first step runs
// on a thread that must end before this method returns.
int CVarnView::RunProgress(CProgressModel& progress)
{
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("CProgressDlg"));
    dlg.setWindowTitle(windowTitle());
    dlg.setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* group = new QGroupBox(progress.Group(), &dlg);
    auto* bar = new QProgressBar(group);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    auto* label = new QLabel(QStringLiteral("0%"), group);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 4);
    auto* row = new QHBoxLayout(group);
    row->addWidget(bar, 1);
    row->addWidget(label);
    auto* cancel = new QPushButton(T(18054), &dlg);
    connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(group);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    dlg.resize(380, dlg.sizeHint().height());
    progress.onStep = [bar, label, &progress] {
        // Whole percent steps: 12 completions add 8 each and reach 96, while 5 add 20 each and
        // reach 100.
        bar->setValue(progress.Position());
        label->setText(progress.Label());
    };
    progress.onEnd = [&dlg](int result) { dlg.done(result ? QDialog::Accepted : QDialog::Rejected); };
    m_progressDlg = &dlg;
    // The first step (the module check) runs once the dialog shows, beside its event loop.
    std::thread first;
    // The timer fires once g_RunModal has the event loop running, so the dialog is up and its
    // Cancel answers before the check begins.
    if (progress.HasFirst())
        QTimer::singleShot(0, &dlg, [&] {
            first = std::thread([&dlg, &progress, work = progress.TakeFirst()] {
                const bool passed = work();
                // Queued to the dialog, so that FirstDone, and the transfer it starts, run on the
                // window's thread and not on this one.
                QMetaObject::invokeMethod(&dlg, [&progress, passed] { progress.FirstDone(passed); }, Qt::QueuedConnection);
            });
        });
    const int result = g_RunModal(dlg);
    // Both callbacks refer to local widgets. They are taken off before Close below, which would
    // otherwise call done() on a dialog that has already ended.
    progress.onStep = nullptr;
    progress.onEnd = nullptr;
    if (progress.IsOpen())
        progress.Close();  // Cancel or the window's close button: a check under way is told to end
    // The thread uses dlg and progress, and destroying a std::thread that is still joinable ends
    // the program. Closing first matters: it tells the check to stop, so this wait is short and
    // not as long as the link's time-out.
    if (first.joinable())
        g_RunKeepingPainted([&first] { first.join(); });
    return result == QDialog::Accepted && progress.Result() == 1 ? 1 : 0;
}

bool CVarnView::RunModuleDialog(CModuleAddModel& m)
{
    CVarnModuleAddDlg dlg(m, this);
    return g_RunModal(dlg) == QDialog::Accepted;
}

void CVarnView::ShowConnectionDiagram()
{
    const bool show = g_LoadTipFlag();
    CVarnTipDlg dlg(m_model->Mode(), show, this);
    g_RunModal(dlg);
    // The flag is written only when the box was changed; a failed write is reported with the
    // file's path.
    if (dlg.Show() != show && !g_SaveTipFlag(dlg.Show()))
        AfxMessageBox(T(57799).arg(QDir::toNativeSeparators(g_TipFlagPath())), MB_OK | MB_ICONEXCLAMATION, 57799);
}

void CVarnView::closeEvent(QCloseEvent* e)
{
    if (m_waiting) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);  // through reject(), which may keep the window
}

// Cancelling the dialog and closing the window both come through here. The waiting flag is tested
// first, so no question about saving appears while a kind runs. Monitoring stops only after
// CanClose agrees, so a user who chooses to stay keeps it running.
void CVarnView::reject()
{
    if (m_waiting || !m_model->CanClose())
        return;
    m_model->StopAll();
    QDialog::reject();
}

}  // namespace qel
