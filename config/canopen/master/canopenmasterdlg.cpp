/*
 * Shows the CANopen master's configuration as a two-page property sheet and writes the outcome
 * back to the caller's record when the user confirms with OK. Both pages work on the model held by
 * the sheet: the first edits its general settings, the second moves slaves between two lists and
 * shows the PDO mapping registers. Handlers change the model, then ask it again for lists and
 * enabled states, so the widgets keep no rules of their own. Typed numbers are collected with
 * Read() before the model acts on them, and a refused one gets the focus back. Two small dialogs
 * for start registers write into a request while the user types and check it again on OK.
 */
#include "config/canopen/master/canopenmasterdlg.h"
#include "config/canopen/canopenids.h"
#include "config/canopen/modelpage.h"
#include "config/canopen/sheetrules.h"
#include "config/canopen/sheetwidgets.h"
#include "extlib/fieldbus/canopenregs.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include "platform/widgets/typedspinbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using dlgtext::T;

// "主站配置".
class CCanopenMasterSettingPage : public CCanopenModelPage<CCanopenMasterModel> {
public:
    explicit CCanopenMasterSettingPage(CCanopenMasterModel& model)
        : CCanopenModelPage(T("主站配置"), model, CCanopenMasterModel::settingPage)
    {}

    // The setting reference taken from the model is captured by the handlers below, so it must
    // keep naming the same object for as long as the page's widgets live.
    bool OnInitDialog() override
    {
        CCanopenMasterModel::Setting& s = m_model.SettingPage();
        auto* lay = new QVBoxLayout(this);
        auto* top = new QFormLayout;
        auto* node = Bind(CCanopenMasterModel::nodeId, new CTypedSpinBox(CCanopenMasterModel::FieldLabel(CCanopenMasterModel::nodeId), this));
        // The range is set before the value because a QSpinBox starts with 0 to 99 and would cut a
        // node ID of 120 down to 99. The handler is connected last, so filling in the first value
        // does not write to the model.
        node->setRange(1, canopen::kMaxNodeId);
        node->setValue(s.nNodeId);
        connect(node, &QSpinBox::valueChanged, this, [&s](int v) { s.nNodeId = v; });
        top->addRow(CCanopenMasterModel::FieldLabel(CCanopenMasterModel::nodeId), node);
        auto* baud = new QComboBox(this);
        baud->addItems(CCanopenMasterModel::BaudTexts());
        baud->setCurrentIndex(s.nBaudPos);
        // The model keeps the position in BaudTexts(), not the rate itself, so the order of those
        // texts must match what the model expects of nBaudPos.
        connect(baud, &QComboBox::currentIndexChanged, this, [&s](int p) { s.nBaudPos = p; });
        top->addRow(T("波特率："), baud);
        lay->addLayout(top);

        auto* sync = new QGroupBox(T("同步"), this);
        auto* sg = new QFormLayout(sync);
        m_sync = new QCheckBox(T("使能同步生产"), sync);
        m_sync->setChecked(s.bSyncProducer);
        // The model decides whether the box may change and returns the state to show. The handler
        // hangs on clicked, not toggled: setChecked emits toggled when it puts the box back, which
        // would run the handler a second time, but it does not emit clicked.
        connect(m_sync, &QCheckBox::clicked, this, [this](bool on) {
            m_sync->setChecked(m_model.SetSyncProducer(on));
            Enable();
        });
        sg->addRow(m_sync);
        auto* cob = canopenui::Edit(s.strSyncCobId, sync);
        cob->setReadOnly(true);
        sg->addRow(T("COB-ID(0x)："), cob);
        // Nothing here stores this text while it is typed, unlike the spin box above. It is bound
        // to the model's string, and the sheet calls Read() on the page before it has the model
        // check the values.
        m_period = Bind(CCanopenMasterModel::syncPeriod, canopenui::NumberEdit(s.strSyncPeriod, sync), s.strSyncPeriod);
        sg->addRow(CCanopenMasterModel::FieldLabel(CCanopenMasterModel::syncPeriod), m_period);
        lay->addWidget(sync);

        auto* hb = new QGroupBox(T("心跳"), this);
        auto* hg = new QFormLayout(hb);
        m_heartbeat = new QCheckBox(T("使能心跳生产"), hb);
        m_heartbeat->setChecked(s.bHeartbeatProducer);
        connect(m_heartbeat, &QCheckBox::toggled, this, [this, &s](bool on) {
            s.bHeartbeatProducer = on;
            Enable();
        });
        hg->addRow(m_heartbeat);
        m_time = Bind(CCanopenMasterModel::heartbeatTime, canopenui::NumberEdit(s.strHeartbeatTime, hb), s.strHeartbeatTime);
        hg->addRow(CCanopenMasterModel::FieldLabel(CCanopenMasterModel::heartbeatTime), m_time);
        lay->addWidget(hb);

        auto* other = new QGroupBox(T("SDO与站点监控"), this);
        auto* og = new QFormLayout(other);
        og->addRow(canopenui::Check(T("程序运行过程中禁止SDO、NMT访问"), s.bNoAccessWhileRunning, other));
        og->addRow(canopenui::Check(T("所有SDO错误继续配置"), s.bContinueOnSdoError, other));
        og->addRow(canopenui::Check(T("使能站点监控"), s.bNodeMonitoring, other));
        og->addRow(CCanopenMasterModel::FieldLabel(CCanopenMasterModel::sdoTimeout),
                   Bind(CCanopenMasterModel::sdoTimeout, canopenui::NumberEdit(s.strSdoTimeout, other), s.strSdoTimeout));
        og->addRow(CCanopenMasterModel::FieldLabel(CCanopenMasterModel::monitorStart),
                   Bind(CCanopenMasterModel::monitorStart, canopenui::NumberEdit(s.strMonitorStart, other), s.strMonitorStart));
        lay->addWidget(other);
        lay->addStretch(1);
        // Comes last because Enable() uses the period and time edits without checking that they
        // exist.
        Enable();
        return true;
    }

private:
    void Enable()
    {
        m_period->setEnabled(m_model.SyncPeriodEnabled());
        m_time->setEnabled(m_model.HeartbeatTimeEnabled());
    }

    // Null until OnInitDialog builds the page, so Enable() must not run before that.
    QCheckBox *m_sync = nullptr, *m_heartbeat = nullptr;
    QLineEdit *m_period = nullptr, *m_time = nullptr;
};

// Runs its action when the mouse is pressed on a list's empty area.
class CEmptyAreaClick : public QObject {
public:
    // The list becomes the filter's parent and deletes it, so the filter needs no other owner and
    // cannot outlive the list pointer it holds.
    CEmptyAreaClick(QTreeWidget* list, std::function<void()> action) : QObject(list), m_list(list), m_action(std::move(action)) {}

protected:
    // itemAt expects viewport coordinates, so the filter has to be installed on the list's
    // viewport and not on the list. The action runs before the list handles the press, and the
    // event is then passed on as usual.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress && !m_list->itemAt(static_cast<QMouseEvent*>(e)->position().toPoint()))
            m_action();
        return QObject::eventFilter(o, e);
    }

private:
    QTreeWidget* m_list;
    std::function<void()> m_action;
};

// "节点列表配置".
class CCanopenMasterNodesPage : public CCanopenModelPage<CCanopenMasterModel> {
public:
    explicit CCanopenMasterNodesPage(CCanopenMasterModel& model)
        : CCanopenModelPage(T("节点列表配置"), model, CCanopenMasterModel::nodesPage)
    {}

    bool OnInitDialog() override
    {
        auto* lay = new QVBoxLayout(this);
        auto* starts = new QGridLayout;
        m_auto = new QCheckBox(T("自动分配PDO映射寄存器"), this);
        m_auto->setChecked(m_model.AutoAssign());
        connect(m_auto, &QCheckBox::toggled, this, [this](bool on) {
            m_model.SetAutoAssign(on);
            Enable();
        });
        starts->addWidget(m_auto, 0, 0, 1, 2);
        m_reset = new QPushButton(T("重设PDO映射寄存器"), this);
        connect(m_reset, &QPushButton::clicked, this, [this] {
            // The start registers now in the edits must reach the model before it reassigns from
            // them. When it refuses, the lists stay as they are and only the focus moves.
            Read();
            if (m_model.Reassign())
                Fill();
            else
                FocusRefused();
        });
        starts->addWidget(m_reset, 0, 2);
        m_rx =
            Bind(CCanopenMasterModel::rpdoStart, canopenui::NumberEdit(m_model.RpdoStartText(), this), m_model.RpdoStartText());
        m_tx =
            Bind(CCanopenMasterModel::tpdoStart, canopenui::NumberEdit(m_model.TpdoStartText(), this), m_model.TpdoStartText());
        starts->addWidget(new QLabel(CCanopenMasterModel::FieldLabel(CCanopenMasterModel::rpdoStart), this), 1, 0);
        starts->addWidget(m_rx, 1, 1);
        starts->addWidget(new QLabel(CCanopenMasterModel::FieldLabel(CCanopenMasterModel::tpdoStart), this), 2, 0);
        starts->addWidget(m_tx, 2, 1);
        lay->addLayout(starts);

        auto* lists = new QGridLayout;
        const QStringList nodeColumns{QStringLiteral("Node-ID"), g_LoadString(kIdsDeviceName)};
        m_unconfigured = canopenui::List(nodeColumns, this);
        m_configured = canopenui::List(nodeColumns, this);
        lists->addWidget(new QLabel(T("未配置节点："), this), 0, 0);
        lists->addWidget(new QLabel(T("已配置节点："), this), 0, 2);
        lists->addWidget(m_unconfigured, 1, 0);
        auto* buttons = new QVBoxLayout;
        m_add = new QPushButton(QStringLiteral("+"), this);
        m_remove = new QPushButton(QStringLiteral("-"), this);
        buttons->addStretch(1);
        buttons->addWidget(m_add);
        buttons->addWidget(m_remove);
        buttons->addStretch(1);
        lists->addLayout(buttons, 1, 1);
        lists->addWidget(m_configured, 1, 2);
        lay->addLayout(lists, 1);

        const QStringList regColumns{g_LoadString(kIdsAddress), QStringLiteral("PDO"), g_LoadString(kIdsIndex) + QLatin1Char(':') +
                                                                                            g_LoadString(kIdsSubIndex),
                                     g_LoadString(kIdsBitLength)};
        auto* regs = new QHBoxLayout;
        // One pass builds the receive list and the next the transmit list. The handler copies list
        // and receive, as both loop variables are gone by the time the user double-clicks.
        for (bool receive : {true, false}) {
            auto* box = new QGroupBox(receive ? T("接收PDO映射寄存器") : T("发送PDO映射寄存器"), this);
            auto* bl = new QVBoxLayout(box);
            QTreeWidget* list = canopenui::List(regColumns, box);
            // The row number is all that tells the model which PDO is meant, so the rows must stay
            // in the order RegisterRows() gave them. Sorting this list would open the wrong range.
            connect(list, &QTreeWidget::itemDoubleClicked, this, [this, list, receive](QTreeWidgetItem* item) {
                if (m_model.EditPdoRange(receive, list->indexOfTopLevelItem(item)))
                    FillRegisters();
            });
            bl->addWidget(list);
            regs->addWidget(box);
            (receive ? m_rxRegs : m_txRegs) = list;
        }
        lay->addLayout(regs, 1);

        // A click into a list's empty area leaves no row focused there: "+" or "-" goes off with it.
        for (QTreeWidget* list : {m_unconfigured, m_configured}) {
            auto* filter = new CEmptyAreaClick(list, [this, list] {
                // Qt keeps the selection and the current item apart: clearing only the selection
                // would leave the old row current while the model has no focus. An index of -1
                // tells the model that no node is focused.
                list->clearSelection();
                list->setCurrentItem(nullptr);
                if (list == m_configured)
                    m_model.FocusConfigured(-1);
                else
                    m_model.FocusUnconfigured(-1);
                Buttons();
                FillRegisters();
            });
            list->viewport()->installEventFilter(filter);
        }
        connect(m_unconfigured, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
            // The item's user data is the slave's position in the record, not its row or its node
            // ID.
            m_model.FocusUnconfigured(item->data(0, Qt::UserRole).toInt());
            Buttons();
        });
        // A new focus among the configured nodes can change the register rows, so these are filled
        // again, which a click on an unconfigured node does not do.
        connect(m_configured, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
            m_model.FocusConfigured(item->data(0, Qt::UserRole).toInt());
            Buttons();
            FillRegisters();
        });
        connect(m_add, &QPushButton::clicked, this, [this] {
            // Typed start registers go to the model first, so that adding a node works with what
            // the edits show.
            Read();
            if (m_model.AddNode())
                Fill();
            else
                FocusRefused();
        });
        connect(m_remove, &QPushButton::clicked, this, [this] {
            // Removal has no refusal to handle. Fill() rebuilds the lists but leaves the edits
            // alone, so start registers typed but not yet read stay in place.
            m_model.RemoveNode();
            Fill();
        });
        Enable();
        Fill();
        return true;
    }

private:
    void Enable()
    {
        m_rx->setEnabled(m_model.AutoAssign());
        m_tx->setEnabled(m_model.AutoAssign());
        m_reset->setEnabled(m_model.AutoAssign());
    }
    void Buttons()
    {
        m_add->setEnabled(m_model.AddEnabled());
        m_remove->setEnabled(m_model.RemoveEnabled());
    }
    // Rebuilds both node lists and the register lists from the model. It has to follow each change
    // of the node lists, because the items hold positions that may no longer fit the slaves
    // afterwards.
    void Fill()
    {
        const auto fill = [this](QTreeWidget* list, const std::vector<int>& slaves, int focus) {
            list->clear();
            for (int i : slaves) {
                const tagCanSlave& s = m_model.Data().m_slaves[size_t(i)];
                auto* item = new QTreeWidgetItem(list, {QString::number(s.byNodeId), s.strDeviceName});
                // A slave at position 3 with node ID 12 shows 12 in the first column and carries 3
                // here, which the click handlers hand back to the model.
                item->setData(0, Qt::UserRole, i);
                // Restores the model's focus in the new list. Making an item current emits no
                // itemClicked, so the handlers do not run again.
                if (i == focus)
                    list->setCurrentItem(item);
            }
        };
        fill(m_configured, m_model.Configured(), m_model.FocusedConfigured());
        fill(m_unconfigured, m_model.Unconfigured(), m_model.FocusedUnconfigured());
        Buttons();
        FillRegisters();
    }
    // Rows are added exactly in the model's order, which the double-click handler relies on. Each
    // new item belongs to its list, and clear() deletes it.
    void FillRegisters()
    {
        for (bool receive : {true, false}) {
            QTreeWidget* list = receive ? m_rxRegs : m_txRegs;
            list->clear();
            for (const auto& r : m_model.RegisterRows(receive))
                new QTreeWidgetItem(list, {r.strAddress, r.strPdo, r.strObject, r.strBits});
        }
    }

    QCheckBox* m_auto = nullptr;
    QPushButton *m_reset = nullptr, *m_add = nullptr, *m_remove = nullptr;
    QLineEdit *m_rx = nullptr, *m_tx = nullptr;
    QTreeWidget *m_unconfigured = nullptr, *m_configured = nullptr, *m_rxRegs = nullptr, *m_txRegs = nullptr;
};

// Ties an edit to a range of the caller's request, which must outlive the dialog. Each keystroke
// is tried on the range. A text it refuses puts back the start from when the dialog opened, not
// the last accepted one: with 100 at opening, typing 20 and then something invalid gives 100
// again. textEdited reports only the user's typing, so texts set by the shown callback cause no
// loop.
void CCanopenStartDlg::AddStart(QLineEdit* edit, CCanopenRangeModel& range, const QString& label, std::function<void()> shown)
{
    m_starts.push_back({edit, &range, label, range.Start()});
    const int original = range.Start();
    connect(edit, &QLineEdit::textEdited, this, [&range, original, shown](const QString& t) {
        if (!range.SetStart(canopenrules::TypedNumber(t)))
            range.SetStart(original);
        shown();
    });
}

// Checks the texts again, because typing a refused one silently fell back to the original start.
// The first refused edit stops the check and keeps the dialog open with that text selected.
void CCanopenStartDlg::accept()
{
    for (const Start& s : m_starts) {
        const long long typed = canopenrules::TypedNumber(s.edit->text());
        if (s.range->SetStart(typed))
            continue;
        s.range->SetStart(s.original);
        // The upper limit is the last start from which the whole range still fits: if the last
        // register is 7999 and the range takes 4, it is 7996, using 7996 to 7999.
        canopenrules::Warn(kIdsRange, {QStringLiteral("0"), QString::number(canopen::kLastRegister - s.range->Count() + 1)}, s.label);
        s.edit->setFocus();
        s.edit->selectAll();
        return;
    }
    QDialog::accept();
}

CCanopenMasterAssignDlg::CCanopenMasterAssignDlg(tagCanopenAssignRequest& request, QWidget* parent)
    : CCanopenStartDlg(parent), m_request(request)
{
    setWindowTitle(T("手动分配地址"));
    auto* lay = new QVBoxLayout(this);
    auto* note = new QLabel(T("请输入该从站的接收映射起始地址和发送映射起始地址，从站的映射结束地址软件会自动计算。"), this);
    note->setWordWrap(true);
    lay->addWidget(note);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(T("节点ID："), this), 0, 0);
    grid->addWidget(new QLabel(request.strNodeId, this), 0, 1);
    grid->addWidget(new QLabel(T("设备名称："), this), 0, 2);
    grid->addWidget(new QLabel(request.strDeviceName, this), 0, 3);
    int row = 1;
    for (CCanopenRangeModel* range : {&request.rx, &request.tx}) {
        const QString label = range == &request.rx ? T("接收映射起始地址：") : T("发送映射起始地址：");
        grid->addWidget(new QLabel(label, this), row, 0);
        auto* start = canopenui::NumberEdit(QString::number(range->Start()), this);
        auto* end = canopenui::Edit(QString::number(range->End()), this);
        end->setReadOnly(true);
        // The end follows each keystroke. For a refused text AddStart has already restored the
        // range, so the end shown belongs to the original start.
        AddStart(start, *range, label, [range, end] { end->setText(QString::number(range->End())); });
        grid->addWidget(start, row, 1);
        grid->addWidget(new QLabel(T("结束地址："), this), row, 2);
        grid->addWidget(end, row++, 3);
    }
    lay->addLayout(grid);
    lay->addWidget(new QLabel(T("可以使用的地址范围如下：输入地址(0-7999)、输出地址(0-7999)。"), this));
    lay->addWidget(canopenui::OkCancel(this));
}

CCanopenMasterPdoAddrDlg::CCanopenMasterPdoAddrDlg(tagCanopenPdoRangeRequest& request, QWidget* parent)
    : CCanopenStartDlg(parent), m_request(request)
{
    setWindowTitle(T("映射寄存器设置"));
    auto* form = new QFormLayout;
    // Adds a read-only row and returns its edit, so that the rows which change with the start can
    // be updated later.
    const auto shown = [this, form](const char* label, const QString& text) {
        auto* e = canopenui::Edit(text, this);
        e->setReadOnly(true);
        form->addRow(T(label), e);
        return e;
    };
    shown("映射索引(0x)：", request.strMapIndex);
    shown("映射长度：", QString::number(request.nBits));
    shown("元件使用个数：", QString::number(request.range.Count()));
    shown("元件类型：", request.strElemType);
    auto* start = canopenui::NumberEdit(QString::number(request.range.Start()), this);
    form->addRow(T("起始地址数值："), start);
    QLineEdit* first = shown("映射起始地址：", request.range.StartText());
    QLineEdit* last = shown("映射结束地址：", request.range.EndText());
    // Called only after the first and last edits exist, since the callback writes to both.
    // m_request refers to the caller's request, so the new start lands there directly.
    AddStart(start, m_request.range, T("起始地址数值："), [this, first, last] {
        first->setText(m_request.range.StartText());
        last->setText(m_request.range.EndText());
    });
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(canopenui::OkCancel(this));
}

// The model receives the sheet itself while the sheet is still being constructed, and both pages
// share that one model. The record passed in is const, and the outcome is collected in m_result
// instead.
CCanopenMasterDlg::CCanopenMasterDlg(const CanopenData& record, QWidget* parent)
    : CPropertySheet(g_LoadString(kIdsMasterCaption), parent), m_model(record, *this),
      m_pSetting(new CCanopenMasterSettingPage(m_model)), m_pNodes(new CCanopenMasterNodesPage(m_model))
{
    AddPage(m_pSetting);
    AddPage(m_pNodes);
    canopenui::SheetButtons(*this);
    // Pages are built when first shown: the sheet has room for the widest, the node page with its
    // two register lists side by side.
    GetTabControl()->setMinimumSize(700, 500);
}

CCanopenMasterDlg::~CCanopenMasterDlg() = default;

// Both pages are read before the model checks anything, as a value may have been typed on either.
// The sheet closes only when the model accepts and has filled m_result. A refused field other than
// the two start registers is looked for on the settings page, so a new field on the node page must
// be added to that condition.
void CCanopenMasterDlg::OnOK()
{
    m_pSetting->Read();
    m_pNodes->Read();
    if (m_model.OnOK(m_result)) {
        EndDialog(IDOK);
        return;
    }
    // The refused value's edit takes the focus (on its page, which the user has opened).
    if (m_model.FocusField() == CCanopenMasterModel::rpdoStart || m_model.FocusField() == CCanopenMasterModel::tpdoStart)
        m_pNodes->FocusRefused();
    else
        m_pSetting->FocusRefused();
}

// The dialog edits the request in place and cancelling does not undo this, so after false the
// request may hold a start that was typed and then abandoned.
bool CCanopenMasterDlg::RunAssign(tagCanopenAssignRequest& request)
{
    CCanopenMasterAssignDlg dlg(request, this);
    return g_RunModal(dlg) == QDialog::Accepted;
}

// As with RunAssign, the range in the request counts only when this returns true.
bool CCanopenMasterDlg::RunPdoRange(tagCanopenPdoRangeRequest& request)
{
    CCanopenMasterPdoAddrDlg dlg(request, this);
    return g_RunModal(dlg) == QDialog::Accepted;
}

// The record is replaced as a whole, and only after OK with values the model accepted; on cancel
// it stays untouched and the result is false.
bool g_EditCanopenMaster(CanopenData& record, QWidget* parent)
{
    CCanopenMasterDlg dlg(record, parent);
    if (dlg.DoModal() != IDOK)
        return false;
    record = dlg.Result();
    return true;
}
