/*
 * Builds the property sheet that edits one CANopen slave, with a page for the node settings, one
 * for the PDO mapping and one for the start-up SDO list, and two small dialogs for heartbeat
 * consumers and device information. The pages share the sheet's CCanopenSlaveModel; the PDO and
 * SDO pages add a list model of their own, and after a change there their Fill redraws the list
 * and sets the buttons. Activating or leaving those two pages is reported to the shared model, and
 * the SDO page registers a function there that commits its edits. OK reads the settings page first
 * and closes the sheet once the model accepts.
 */
#include "config/canopen/slave/canopenslavedlg.h"
#include "config/canopen/canopenids.h"
#include "config/canopen/modelpage.h"
#include "config/canopen/sheetwidgets.h"
#include "config/canopen/slave/canopenobjdlg.h"
#include "config/canopen/slave/canopensdomodel.h"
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
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using dlgtext::T;

// Makes one list row per model row in the same order, because accept pairs the two by index. The
// model is held by reference and has to outlive the dialog.
CCanopenSlaveHeartDlg::CCanopenSlaveHeartDlg(CCanopenHeartbeatModel& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(T("心跳属性"));
    auto* lay = new QVBoxLayout(this);
    m_list = canopenui::List({g_LoadString(kIdsConsume), g_LoadString(kIdsConsumerNode), g_LoadString(kIdsConsumerTimeCol)}, this);
    m_list->setMinimumWidth(420);
    const QStringList choices = model.NodeChoices();
    for (const CCanopenHeartbeatModel::Row& r : model.Rows()) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setCheckState(0, r.bEnabled ? Qt::Checked : Qt::Unchecked);
        auto* node = new QComboBox(m_list);
        node->addItem(QString());
        node->addItems(choices);
        // The blank item in front stands for no node and shifts the choices by one: choice 2 is
        // item 3, and a choice of -1 selects the blank.
        node->setCurrentIndex(model.ChoiceOf(r.strNode) + 1);
        m_list->setItemWidget(item, 1, node);
        auto* time = canopenui::NumberEdit(r.strTime, m_list);
        m_list->setItemWidget(item, 2, time);
    }
    lay->addWidget(m_list);
    lay->addWidget(canopenui::OkCancel(this));
}

// All rows are copied into the model before OnOK judges them together. When it refuses, the dialog
// stays open and the model already holds the new texts; the settings page therefore hands in a
// copy and applies it on acceptance.
void CCanopenSlaveHeartDlg::accept()
{
    for (int i = 0; i < m_list->topLevelItemCount() && i < int(m_model.Rows().size()); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        CCanopenHeartbeatModel::Row& r = m_model.Rows()[size_t(i)];
        r.bEnabled = item->checkState(0) == Qt::Checked;
        // The casts rely on the constructor having put a combo box into column 1 and a line edit
        // into column 2 of the row; another widget there needs a change here too.
        r.strNode = static_cast<QComboBox*>(m_list->itemWidget(item, 1))->currentText();
        r.strTime = static_cast<QLineEdit*>(m_list->itemWidget(item, 2))->text();
    }
    if (m_model.OnOK())
        QDialog::accept();
}

// The texts are matched to the captions by position, so both arrays must keep the same order. Two
// pairs stand in a grid row: number 5 goes to row 2, with its caption in column 2 and its value in
// column 3.
CCanopenSlaveInfoDlg::CCanopenSlaveInfoDlg(const std::array<QString, 8>& texts, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(T("设备信息"));
    auto* grid = new QGridLayout;
    const char* labels[] = {"设备名称", "产品ID", "供应商", "产商ID", "设备类型", "序号", "版本", "描述"};
    for (int i = 0; i < 8; ++i) {
        grid->addWidget(new QLabel(T(labels[i]) + QStringLiteral("："), this), i / 2, (i % 2) * 2);
        auto* value = new QLabel(texts[size_t(i)], this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(value, i / 2, (i % 2) * 2 + 1);
    }
    grid->setColumnMinimumWidth(1, 160);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    auto* ok = new QPushButton(g_LoadString(63006), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(ok, 0, Qt::AlignRight);
}

// "从站节点配置".
class CCanopenSlaveSettingPage : public CCanopenModelPage<CCanopenSlaveModel> {
public:
    explicit CCanopenSlaveSettingPage(CCanopenSlaveModel& model)
        : CCanopenModelPage(T("从站节点配置"), model, CCanopenSlaveModel::settingPage)
    {}

    // Widgets are loaded from the model's settings before their signals are connected where a
    // handler would write back, so that building the page does not count as an edit.
    bool OnInitDialog() override
    {
        CCanopenSlaveModel::Setting& s = m_model.SettingPage();
        auto* lay = new QVBoxLayout(this);
        auto* top = new QGridLayout;
        m_node = Bind(CCanopenSlaveModel::nodeId, new CTypedSpinBox(CCanopenSlaveModel::FieldLabel(CCanopenSlaveModel::nodeId), this));
        // The range has to come before the value: a QSpinBox starts with 0 .. 99 and would clamp a
        // node id of 120 to 99.
        m_node->setRange(1, canopen::kMaxNodeId);
        m_node->setValue(s.nNodeId);
        top->addWidget(new QLabel(CCanopenSlaveModel::FieldLabel(CCanopenSlaveModel::nodeId), this), 0, 0);
        top->addWidget(m_node, 0, 1);
        auto* info = new QPushButton(T("设备信息"), this);
        connect(info, &QPushButton::clicked, this, [this] {
            CCanopenSlaveInfoDlg dlg(m_model.InfoTexts(), this);
            g_RunModal(dlg);
        });
        top->addWidget(info, 0, 3);
        auto* emcy = canopenui::Check(T("紧急报文 COB-ID"), s.bEmcyCobId, this);
        m_emcy = canopenui::Edit(s.strEmcyCobId, this);
        m_emcy->setReadOnly(true);
        top->addWidget(emcy, 1, 0);
        top->addWidget(m_emcy, 1, 1);
        // The emergency COB-ID is read back after TypeNodeId, since the model may derive it from
        // the new node id; the field itself is read-only.
        connect(m_node, &QSpinBox::valueChanged, this, [this](int v) {
            m_model.TypeNodeId(v);
            m_emcy->setText(m_model.SettingPage().strEmcyCobId);
        });
        lay->addLayout(top);

        auto* init = new QGroupBox(T("初始化"), this);
        auto* ig = new QGridLayout(init);
        m_factory = canopenui::Check(T("出厂设置"), s.bFactorySettings, init);
        m_factory->setEnabled(m_model.FactoryCheckEnabled());
        m_restore = new QComboBox(init);
        m_restore->addItems(m_model.RestoreOptions());
        m_restore->setCurrentIndex(s.nRestoreOption);
        // The lambda captures what s refers to, the model's settings, not a local of this
        // function, so it stays usable after the page is built. A combo box reports -1 when
        // nothing is selected; that is stored as option 0.
        connect(m_restore, &QComboBox::currentIndexChanged, this, [&s](int p) { s.nRestoreOption = std::max(p, 0); });
        connect(m_factory, &QCheckBox::toggled, this, [this] { m_restore->setEnabled(m_model.RestoreComboEnabled()); });
        // The toggled signal comes with a change and not with the initial state, so the combo box
        // is set once by hand.
        m_restore->setEnabled(m_model.RestoreComboEnabled());
        ig->addWidget(m_factory, 0, 0);
        ig->addWidget(m_restore, 0, 1);
        ig->addWidget(canopenui::Check(T("SDO错误继续配置"), s.bContinueOnSdoError, init), 1, 0);
        ig->addWidget(canopenui::Check(T("创建所有SDO"), s.bCreateAllSdo, init), 1, 1);
        ig->addWidget(canopenui::Check(T("不初始化"), s.bNoInit, init), 2, 0);
        lay->addWidget(init);

        auto* err = new QGroupBox(T("错误控制"), this);
        auto* eg = new QGridLayout(err);
        auto* heartbeat = new QRadioButton(T("心跳产生"), err);
        auto* guarding = new QRadioButton(T("节点保护"), err);
        (s.nErrorControl == 0 ? heartbeat : guarding)->setChecked(true);
        eg->addWidget(heartbeat, 0, 0);
        eg->addWidget(guarding, 0, 1);
        m_timeLabel = new QLabel(CCanopenSlaveModel::FieldLabel(CCanopenSlaveModel::heartbeatTime), err);
        m_time = Bind(CCanopenSlaveModel::heartbeatTime, canopenui::NumberEdit(s.strHeartbeatTime, err), s.strHeartbeatTime);
        m_consumers = new QPushButton(T("消费者心跳属性"), err);
        // The dialog works on a copy of the heartbeat settings. Cancel drops the copy, and the
        // slave's settings change in ApplyHeartbeat alone.
        connect(m_consumers, &QPushButton::clicked, this, [this] {
            CCanopenHeartbeatModel model = m_model.HeartbeatDialog();
            CCanopenSlaveHeartDlg dlg(model, this);
            if (g_RunModal(dlg) == QDialog::Accepted)
                m_model.ApplyHeartbeat(model);
        });
        m_guardLabel = new QLabel(CCanopenSlaveModel::FieldLabel(CCanopenSlaveModel::guardTime), err);
        m_guard = Bind(CCanopenSlaveModel::guardTime, canopenui::NumberEdit(s.strGuardTime, err), s.strGuardTime);
        m_lifeLabel = new QLabel(CCanopenSlaveModel::FieldLabel(CCanopenSlaveModel::lifeFactor), err);
        m_life = Bind(CCanopenSlaveModel::lifeFactor, canopenui::NumberEdit(s.strLifeFactor, err), s.strLifeFactor);
        eg->addWidget(m_timeLabel, 1, 0);
        eg->addWidget(m_time, 1, 1);
        eg->addWidget(m_consumers, 1, 2);
        eg->addWidget(m_guardLabel, 2, 0);
        eg->addWidget(m_guard, 2, 1);
        eg->addWidget(m_lifeLabel, 3, 0);
        eg->addWidget(m_life, 3, 1);
        // Two radio buttons under one parent exclude each other, so this one signal reports both
        // directions: on when guarding is chosen, off when heartbeat is. The choice goes into the
        // model before ShowErrorControl, which asks the model what to show.
        connect(guarding, &QRadioButton::toggled, this, [this](bool on) {
            m_model.SettingPage().nErrorControl = on ? 1 : 0;
            ShowErrorControl();
        });
        lay->addWidget(err);

        auto* sync = new QGroupBox(T("同步"), this);
        auto* sg = new QGridLayout(sync);
        m_sync = new QCheckBox(T("使能同步生产"), sync);
        m_sync->setChecked(s.bSyncProducer);
        m_sync->setEnabled(m_model.SyncCheckEnabled());
        // The model may answer with another state than the one clicked, and the box then shows
        // that answer. It has to be clicked, not toggled: setChecked emits toggled and would run
        // this handler again. The period field is made further down, which is in time because no
        // click arrives before the page is built.
        connect(m_sync, &QCheckBox::clicked, this, [this](bool on) {
            m_sync->setChecked(m_model.SetSyncProducer(on));
            m_period->setEnabled(m_model.SyncPeriodEnabled());
        });
        sg->addWidget(m_sync, 0, 0);
        auto* cob = canopenui::Edit(s.strSyncCobId, sync);
        cob->setReadOnly(true);
        sg->addWidget(new QLabel(T("COB-ID："), sync), 0, 1);
        sg->addWidget(cob, 0, 2);
        m_period = Bind(CCanopenSlaveModel::syncPeriod, canopenui::NumberEdit(s.strSyncPeriod, sync), s.strSyncPeriod);
        m_period->setEnabled(m_model.SyncPeriodEnabled());
        sg->addWidget(new QLabel(CCanopenSlaveModel::FieldLabel(CCanopenSlaveModel::syncPeriod), sync), 1, 1);
        sg->addWidget(m_period, 1, 2);
        lay->addWidget(sync);

        auto* check = new QGroupBox(T("重启时检查"), this);
        auto* cg = new QHBoxLayout(check);
        cg->addWidget(canopenui::Check(T("检查供应商ID"), s.bCheckVendor, check));
        cg->addWidget(canopenui::Check(T("检查产品ID"), s.bCheckProduct, check));
        cg->addWidget(canopenui::Check(T("检查版本"), s.bCheckRevision, check));
        lay->addWidget(check);
        lay->addStretch(1);
        // Comes last because it touches the labels, fields and button of both error control modes,
        // which must exist by then.
        ShowErrorControl();
        return true;
    }

private:
    // Guard time and heartbeat time stand in one place: one pair is shown.
    void ShowErrorControl()
    {
        const bool guarding = m_model.GuardingShown();
        // The casts give the braced list one element type; labels, line edits and a button have
        // different pointer types, from which the loop could not deduce one.
        for (QWidget* w : {static_cast<QWidget*>(m_guardLabel), static_cast<QWidget*>(m_guard), static_cast<QWidget*>(m_lifeLabel),
                           static_cast<QWidget*>(m_life)})
            w->setVisible(guarding);
        for (QWidget* w : {static_cast<QWidget*>(m_timeLabel), static_cast<QWidget*>(m_time), static_cast<QWidget*>(m_consumers)})
            w->setVisible(!guarding);
    }

    // Null until OnInitDialog has run; the widgets belong to their Qt parents and are not deleted
    // here.
    QSpinBox* m_node = nullptr;
    QLineEdit *m_emcy = nullptr, *m_time = nullptr, *m_guard = nullptr, *m_life = nullptr, *m_period = nullptr;
    QLabel *m_timeLabel = nullptr, *m_guardLabel = nullptr, *m_lifeLabel = nullptr;
    QCheckBox *m_factory = nullptr, *m_sync = nullptr;
    QComboBox* m_restore = nullptr;
    QPushButton* m_consumers = nullptr;
};

// "PDO映射和配置".
class CCanopenSlavePdoPage : public CPropertyPage {
public:
    // The list model is made in OnInitDialog, so m_model is null until the page is first built and
    // code that can run earlier has to test it.
    explicit CCanopenSlavePdoPage(CCanopenSlaveModel& model) : CPropertyPage(T("PDO映射和配置")), m_sheet(model) {}

    bool OnInitDialog() override
    {
        m_model = std::make_unique<CCanopenPdoPageModel>(m_sheet);
        auto* lay = new QVBoxLayout(this);
        m_list = canopenui::List({QString(), QStringLiteral("RPDO/TPDO"), g_LoadString(kIdsName), g_LoadString(kIdsIndex),
                                  g_LoadString(kIdsSubIndex), g_LoadString(kIdsBitLength), g_LoadString(kIdsAddress), QStringLiteral("COB-ID"),
                                  g_LoadString(kIdsTransCol)},
                                 this);
        // The widths follow the order of CCanopenPdoPageModel::Column and are minimums: a column
        // the list has already made wider, say 75 against 50 here, keeps its 75.
        const int widths[] = {26, 90, 200, 50, 60, 60, 90, 60, 70};
        for (int c = 0; c < 9; ++c)
            m_list->setColumnWidth(c, std::max(widths[c], m_list->columnWidth(c)));
        // An item's position is the model's row, because Fill keeps both in step. The column is
        // passed on since the model folds a PDO on column 0 and switches it on column 1.
        connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
            m_model->Click(m_list->indexOfTopLevelItem(item), column);
            Fill();
        });
        // PropertiesEnabled judges the focused row, so the focus is set first. A double click on
        // an entry row opens nothing.
        connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
            m_model->SetFocus(m_list->indexOfTopLevelItem(item));
            if (m_model->PropertiesEnabled())
                Properties();
        });
        lay->addWidget(m_list, 1);
        auto* buttons = new QHBoxLayout;
        m_add = new QPushButton(T("添加"), this);
        m_delete = new QPushButton(T("删除"), this);
        auto* fold = new QPushButton(T("折叠/展开"), this);
        m_props = new QPushButton(T("PDO属性"), this);
        for (QPushButton* b : {m_add, m_delete, fold, m_props})
            buttons->addWidget(b);
        buttons->addStretch(1);
        lay->addLayout(buttons);
        connect(m_add, &QPushButton::clicked, this, [this] { Add(); });
        connect(m_delete, &QPushButton::clicked, this, [this] { DeleteEntry(); });
        // Key events go to the widget with the keyboard focus, which is the list and not the page,
        // so the page watches them through a filter.
        m_list->installEventFilter(this);
        connect(fold, &QPushButton::clicked, this, [this] {
            m_model->FoldAll();
            Fill();
        });
        connect(m_props, &QPushButton::clicked, this, [this] { Properties(); });
        Fill();
        return true;
    }
    // Can run before the page is built, hence the test of m_model. Once built, the rows are made
    // anew from the slave, which may have changed while another page was shown; passing false
    // unfolds every PDO, so folding does not outlast a change of page.
    bool OnSetActive() override
    {
        m_sheet.ActivatePage(CCanopenSlaveModel::pdoPage);
        if (m_model) {
            m_model->Fill(false);
            Fill();
        }
        return true;
    }
    bool OnKillActive() override { return m_sheet.LeavePage(CCanopenSlaveModel::pdoPage); }

private:
    // The rows are written into the items the list holds, so that the item a click pressed is
    // still there for the double click that follows (a list made anew would lose it): only rows
    // beyond the list's count are added and rows beyond the model's are taken away.
    void Fill()
    {
        const QColor focus(30, 144, 255), pdo(221, 221, 221);
        const int rows = int(m_model->Rows().size());
        // Items are taken from the end, so the ones in front keep their place. takeTopLevelItem
        // hands the item over to the caller, which has to delete it.
        while (m_list->topLevelItemCount() > rows)
            delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);
        while (m_list->topLevelItemCount() < rows)
            new QTreeWidgetItem(m_list);
        // Items are reused, and one that showed a grey PDO row may now show an entry. Text, icons
        // and colours are therefore all set again, also where the new value is empty or the
        // default.
        for (int r = 0; r < rows; ++r) {
            QTreeWidgetItem* item = m_list->topLevelItem(r);
            const QStringList texts = m_model->RowTexts(r);
            // An empty icon wipes the fold or check image a reused item still carries from its
            // former row.
            const auto image = [](CCanopenPdoPageModel::Image i) {
                return i == CCanopenPdoPageModel::imgNone ? QIcon() : canopenui::ListImage(i);
            };
            item->setIcon(0, image(m_model->FoldImage(r)));
            item->setIcon(1, image(m_model->CheckImage(r)));
            const bool focused = r == m_model->Focus();
            const bool isPdo = m_model->Rows()[size_t(r)].IsPdo();
            for (int c = 0; c < CCanopenPdoPageModel::columnCount; ++c) {
                item->setText(c, texts.value(c));
                // Focus colour wins over the grey of a PDO row; an empty brush gives an entry row
                // the list's own background back.
                item->setBackground(c, focused ? QBrush(focus) : isPdo ? QBrush(pdo) : QBrush());
                item->setForeground(c, focused ? QBrush(Qt::white) : QBrush());
            }
        }
        // What the buttons allow depends on the focused row, so a handler that moves the focus or
        // changes the rows has to end in Fill.
        m_add->setEnabled(m_model->AddEnabled());
        m_delete->setEnabled(m_model->DeleteEnabled());
        m_props->setEnabled(m_model->PropertiesEnabled());
    }
    void DeleteEntry()
    {
        if (m_model->DeleteEntry())
            Fill();
    }
    // The Delete key in the list removes the focused entry, as the button does.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Limited to Delete without modifiers; other combinations go on to the base class.
        if (watched == m_list && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete &&
            static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
            if (m_model->DeleteEnabled())
                DeleteEntry();
            // The key counts as handled even when the focused row cannot be deleted, so the list
            // does not see it either.
            return true;
        }
        return CPropertyPage::eventFilter(watched, e);
    }
    // Needs a focused row, which the button's enabled state ensures; the row's PDO decides the
    // direction of the objects offered. Chosen objects arrive through the callback, so the
    // dialog's result is not looked at. AddMapping moves the focus to the new entry, which belongs
    // to the same PDO, so a further object goes into that PDO as well.
    void Add()
    {
        CCanopenEdsObjectModel objects(m_sheet.Eds(), false, m_model->AddTransmit(), true);
        CCanopenSlaveAddSdoDlg dlg(objects, this, [this](const tagCanMapping& m) {
            m_model->AddMapping(m);
            Fill();
        });
        g_RunModal(dlg);
    }
    // The dialog edits a copy of the focused PDO's properties, which is written back on OK. The
    // list is redrawn because it shows the COB-ID and the transmission type.
    void Properties()
    {
        CCanopenPdoPropsModel props = m_model->Properties();
        CCanopenSlavePdoProDlg dlg(props, this);
        if (g_RunModal(dlg) == QDialog::Accepted) {
            m_model->ApplyProperties(props);
            Fill();
        }
    }

    CCanopenSlaveModel& m_sheet;
    std::unique_ptr<CCanopenPdoPageModel> m_model;
    QTreeWidget* m_list = nullptr;
    QPushButton *m_add = nullptr, *m_delete = nullptr, *m_props = nullptr;
};

// "服务数据对象".
class CCanopenSlaveSdoPage : public CPropertyPage {
public:
    // Unlike on the PDO page, the list model exists from the start and refers to the sheet model's
    // slave, so the sheet model must already be built and has to outlive the page.
    explicit CCanopenSlaveSdoPage(CCanopenSlaveModel& model) : CPropertyPage(T("服务数据对象")), m_sheet(model), m_model(model.Slave())
    {
        // Registered in the constructor, so the sheet can commit although this page was never
        // shown; Commit then finds nothing modified and returns. The function holds this page's
        // address and must not be called once the page is gone.
        m_sheet.SetSdoCommit([this] { m_model.Commit(); });
    }

    bool OnInitDialog() override
    {
        auto* lay = new QVBoxLayout(this);
        m_list = canopenui::List({g_LoadString(kIdsNumberCol), g_LoadString(kIdsIndex), g_LoadString(kIdsSubIndex), g_LoadString(kIdsName),
                                  g_LoadString(kIdsValueCol), g_LoadString(kIdsBitLength), g_LoadString(kIdsDownloadCol)},
                                 this);
        // Number, index, sub-index, name, value, bit length, download; the rows show their kind's
        // colour and the focused row its own, never the list's selection.
        canopenui::ColumnFractions(*m_list, {1.0 / 12, 1.0 / 12, 1.0 / 10, 6.0 / 15, 1.0 / 8, 1.0 / 12, 1.0 / 10});
        m_list->setSelectionMode(QAbstractItemView::NoSelection);
        // Fill deletes and remakes the items, so the clicked item must not be used after it; its
        // position is taken first.
        connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
            m_model.SetFocus(m_list->indexOfTopLevelItem(item));
            Fill();
        });
        lay->addWidget(m_list, 1);
        auto* buttons = new QHBoxLayout;
        auto* add = new QPushButton(T("增加"), this);
        m_modify = new QPushButton(T("修改"), this);
        m_delete = new QPushButton(T("删除"), this);
        for (QPushButton* b : {add, m_modify, m_delete})
            buttons->addWidget(b);
        buttons->addStretch(1);
        lay->addLayout(buttons);
        // The dialog is given the refusal check to ask, and Add applies the same check again on
        // its own. The list is redrawn when an entry was really added.
        connect(add, &QPushButton::clicked, this, [this] {
            CCanopenEdsObjectModel objects(m_sheet.Eds(), true, false, true);
            CCanopenSlaveAddSdoDlg dlg(objects, this);
            dlg.SetRefusal([this](const CCanopenEdsObjectModel& d) { return m_model.Refusal(d); });
            if (g_RunModal(dlg) == QDialog::Accepted && m_model.Add(objects))
                Fill();
        });
        connect(m_modify, &QPushButton::clicked, this, [this] {
            CCanopenEdsObjectModel objects(m_sheet.Eds(), true, false, false);
            // Comes before the dialog is made, so the dialog gets a model that already holds the
            // focused entry.
            m_model.PresetModify(objects);
            CCanopenSlaveAddSdoDlg dlg(objects, this);
            dlg.SetRefusal([this](const CCanopenEdsObjectModel& d) { return m_model.Refusal(d); });
            if (g_RunModal(dlg) == QDialog::Accepted && m_model.Modify(objects))
                Fill();
        });
        connect(m_delete, &QPushButton::clicked, this, [this] {
            if (m_model.Delete())
                Fill();
        });
        // The list model was last filled when the sheet was made, and the slave may have changed
        // since, so it is read again before the first drawing.
        m_model.Fill();
        Fill();
        return true;
    }
    // ActivatePage comes first, so the list is read in the state the sheet model leaves. IsCreated
    // guards against a list widget not made yet. Filling the model drops uncommitted edits and the
    // focus, so edits have to be committed when the page is left.
    bool OnSetActive() override
    {
        m_sheet.ActivatePage(CCanopenSlaveModel::sdoPage);
        if (IsCreated()) {
            m_model.Fill();
            Fill();
        }
        return true;
    }
    bool OnKillActive() override { return m_sheet.LeavePage(CCanopenSlaveModel::sdoPage); }

private:
    void Fill()
    {
        m_list->clear();
        const QColor generated(221, 221, 221), user(32, 203, 212), created(241, 181, 81), focus(30, 144, 255);
        for (int r = 0; r < m_model.RowCount(); ++r) {
            auto* item = new QTreeWidgetItem(m_list, m_model.RowTexts(r));
            const std::uint8_t kind = m_model.Entry(r).byKind;
            // The focus colour hides the kind's colour. A kind other than generated and EDS is
            // drawn as user, which matches the grouping in CCanopenSdoPageModel::Fill.
            const QColor back = r == m_model.Focus() ? focus : kind == tagCanSdo::emGenerated ? generated : kind == tagCanSdo::emEdsObject ? created : user;
            for (int c = 0; c < CCanopenSdoPageModel::columnCount; ++c) {
                item->setBackground(c, back);
                if (r == m_model.Focus())
                    item->setForeground(c, Qt::white);
            }
        }
        // The items were made anew, so the focused row is brought back into view; this also shows
        // a new user entry, which may stand far down behind the generated ones.
        if (m_model.Focus() >= 0)
            m_list->scrollToItem(m_list->topLevelItem(m_model.Focus()));
        m_modify->setEnabled(m_model.ModifyEnabled());
        m_delete->setEnabled(m_model.DeleteEnabled());
    }

    CCanopenSlaveModel& m_sheet;
    CCanopenSdoPageModel m_model;
    QTreeWidget* m_list = nullptr;
    QPushButton *m_modify = nullptr, *m_delete = nullptr;
};

// Members are initialised in the order of their declaration, so m_model has to be declared ahead
// of the page pointers: the SDO page's constructor already calls Slave and SetSdoCommit on it.
// m_result starts from the network passed in, and m_model.OnOK fills it in when the sheet is
// confirmed.
CCanopenSlaveDlg::CCanopenSlaveDlg(const CanopenData& network, int index, std::shared_ptr<const CEdsFile> eds, std::uint16_t nextRx,
                                   std::uint16_t nextTx, QWidget* parent)
    : CPropertySheet(g_LoadString(kIdsSlaveCaption), parent), m_model(network, index, std::move(eds), nextRx, nextTx),
      m_result(network), m_pSetting(new CCanopenSlaveSettingPage(m_model)), m_pPdo(new CCanopenSlavePdoPage(m_model)),
      m_pSdo(new CCanopenSlaveSdoPage(m_model))
{
    AddPage(m_pSetting);
    AddPage(m_pPdo);
    AddPage(m_pSdo);
    canopenui::SheetButtons(*this);
    // Pages are built when first shown: the sheet has room for the PDO and SDO lists.
    GetTabControl()->setMinimumSize(760, 500);
}

// Defined here because the page classes are complete types in this file alone; the header can do
// no more than declare them.
CCanopenSlaveDlg::~CCanopenSlaveDlg() = default;

// The settings page is read into the model first, because OnOK judges what the model holds and not
// what the widgets show. On refusal the sheet stays open and the settings page is asked to focus
// the refused field.
void CCanopenSlaveDlg::OnOK()
{
    m_pSetting->Read();
    if (m_model.OnOK(m_result)) {
        EndDialog(IDOK);
        return;
    }
    m_pSetting->FocusRefused();
}
