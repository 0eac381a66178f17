/*
 * Builds Qt widgets over models that hold the state: a dialog that picks an entry's target, the
 * I/O mapping page and the slots page, with the registration of page factories at the end. Input
 * goes to the model first and the widgets are then rewritten from it. On the mapping page, editing
 * a row, automatic fill and import all end in ShowVariables. The pages load their models in
 * OnInitialUpdate, so their constructors just lay out and connect widgets.
 */
#include "config/ethercat/slave/processdatapages.h"
#include "config/ethercat/slave/processdataids.h"
#include "app/panes/smallcontrols.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include "extlib/queryer/queryer.h"
#include "extlib/workbook/workbook.h"
#include "platform/core/prompt.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

using dlgtext::T;

// ---- the element input dialog ---------------------------------------------------------------

namespace {
IHardwareQueryer* AppQueryer()
{
    IQueryerService* queryers = g_GetService<IQueryerService>();
    return queryers ? queryers->HardwareQueryer() : nullptr;
}
}  // namespace

// A queryer passed in takes precedence over the application's. The first Show runs before the
// signals are connected, so filling the widgets from the start target calls no handler.
CEtherCATElemInputDlg::CEtherCATElemInputDlg(std::uint16_t wType, std::uint16_t wNo, QWidget* parent, IHardwareQueryer* queryer)
    : QDialog(parent), m_model(wType, wNo, queryer ? queryer : AppQueryer())
{
    setWindowTitle(T("变量输入"));
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_choice = new QButtonGroup(this);
    const char* choices[] = {"无", "元件", "运动控制轴"};
    // The button ids equal EChoice (0 emNone, 1 emElement, 2 emAxis), which lets a clicked id go
    // straight to SetChoice. Reordering the captions alone would make a button select another kind
    // of target.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(T(choices[i]), this);
        m_choice->addButton(b, i);
    }
    grid->addWidget(m_choice->button(0), 0, 0);
    grid->addWidget(m_choice->button(1), 1, 0);
    m_kind = new QComboBox(this);
    m_kind->addItems(CElemInputModel::ElemKinds());
    grid->addWidget(m_kind, 1, 1);
    m_number = new QLineEdit(this);
    // The arrows beside the number, and Up and Down in it, step it within the kind's range and
    // in its base (X and Y in octal).
    m_spin = new CMultiBaseSpin(this);
    m_spin->SetBuddy(m_number);
    auto* number = new QHBoxLayout;
    number->setSpacing(0);
    number->addWidget(m_number, 1);
    number->addWidget(m_spin);
    grid->addLayout(number, 1, 2);
    m_range = new QLabel(this);
    grid->addWidget(m_range, 1, 3);
    grid->addWidget(m_choice->button(2), 2, 0);
    grid->addWidget(new QLabel(T("轴号："), this), 3, 0, Qt::AlignRight);
    m_axis = new QComboBox(this);
    m_axis->addItems(CElemInputModel::AxisTexts());
    grid->addWidget(m_axis, 3, 1, 1, 2);
    grid->addWidget(new QLabel(T("序号："), this), 4, 0, Qt::AlignRight);
    m_object = new QComboBox(this);
    m_object->addItems(CElemInputModel::AxisObjectTexts());
    grid->addWidget(m_object, 4, 1, 1, 3);
    grid->setColumnStretch(2, 1);
    lay->addLayout(grid);
    lay->addWidget(g_EcatOkCancel(this));

    m_model.OnInitDialog();
    Show();
    connect(m_choice, &QButtonGroup::idClicked, this, [this](int id) {
        m_model.SetChoice(id);
        Show();
    });
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Show sets the kind's index itself; without this test that would enter Show again from
        // inside Show.
        if (m_bShowing)
            return;
        // The typed text goes to the model before the kind changes, because SetElemKind works on
        // the model's number and Show then writes that number back over the edit.
        m_model.SetNumberText(m_number->text());
        m_model.SetElemKind(i);
        Show();
    });
}

// Copies the model state into the widgets. m_bShowing covers the entire run; a return added in
// between would have to clear it, or later changes of the kind would be ignored.
void CEtherCATElemInputDlg::Show()
{
    m_bShowing = true;
    m_choice->button(m_model.Choice())->setChecked(true);
    m_kind->setCurrentIndex(m_model.ElemKind());
    m_number->setText(m_model.NumberText());
    {
        // The spin takes the number shown; it never writes a number of the kind before.
        const QSignalBlocker quiet(m_spin);
        // Limits are capped at 65535 before the cast, since element numbers are 16 bits wide and a
        // large unsigned value would turn negative as an int: 0xFFFFFFFF would become -1.
        m_spin->setRange(int(std::min(m_model.Min(), 0xFFFFu)), int(std::min(m_model.Max(), 0xFFFFu)));
        m_spin->SetBase(m_model.Radix());
    }
    // Enough digits for 65535 in either base: 177777 in octal, 65535 in decimal. The pattern
    // limits digits, not the value, so 99999 can be typed and is left for OnOK to judge.
    const QString digits = m_model.Radix() == 8 ? QStringLiteral("[0-7]{0,6}") : QStringLiteral("\\d{0,5}");
    m_number->setValidator(new QRegularExpressionValidator(QRegularExpression(digits), m_number));
    m_range->setText(QStringLiteral("%1 - %2").arg(QString::number(m_model.Min(), m_model.Radix()),
                                                   QString::number(m_model.Max(), m_model.Radix())));
    m_axis->setCurrentIndex(m_model.Axis());
    m_object->setCurrentIndex(m_model.Object());
    m_kind->setEnabled(m_model.ElemEnabled());
    m_number->setEnabled(m_model.ElemEnabled());
    m_spin->setEnabled(m_model.ElemEnabled());
    m_range->setEnabled(m_model.ElemEnabled());
    m_axis->setEnabled(m_model.AxisEnabled());
    m_object->setEnabled(m_model.AxisEnabled());
    m_bShowing = false;
}

// Reads axis and object here because their changes have no handler of their own. When OnOK
// refuses, the early return skips QDialog::accept, so the dialog stays open with the number
// selected for retyping.
void CEtherCATElemInputDlg::accept()
{
    m_model.SetNumberText(m_number->text());
    m_model.SetAxis(m_axis->currentIndex());
    m_model.SetObject(m_object->currentIndex());
    if (!m_model.OnOK()) {
        m_number->setFocus();
        m_number->selectAll();
        return;
    }
    QDialog::accept();
}

// ---- the I/O mapping page -------------------------------------------------------------------

CEtherCATSlaveIoDlg::CEtherCATSlaveIoDlg(CEtherCATDoc& doc, QWidget* parent)
    : CEtherCATPage(doc, parent), m_model([&doc] { doc.SetDocModified(); })
{
    auto* lay = new QVBoxLayout(this);
    m_list = new CEcatReportTable(CSlaveIoModel::Headers(), {0.3, 0.35, 0.1, 0.11, 0.11}, this);
    // Ctrl toggles a row, a drag selects the rows between its ends.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A table's mouse events arrive at its viewport, so the filter has to sit there and not on
    // m_list.
    m_list->viewport()->installEventFilter(this);
    lay->addWidget(m_list, 1);
    m_axisNote = new QLabel(this);
    m_axisNote->setWordWrap(true);
    m_axisNote->hide();
    lay->addWidget(m_axisNote);
    auto* row = new QHBoxLayout;
    m_export = new QPushButton(T("导出到Excel..."), this);
    m_import = new QPushButton(T("从Excel导入..."), this);
    m_export->setAutoDefault(false);
    m_import->setAutoDefault(false);
    row->addStretch(1);
    row->addWidget(m_export);
    row->addWidget(m_import);
    lay->addLayout(row);
    connect(m_export, &QPushButton::clicked, this, &CEtherCATSlaveIoDlg::OnExport);
    connect(m_import, &QPushButton::clicked, this, &CEtherCATSlaveIoDlg::OnImport);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { EditRow(r); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // ContextMenu gives null while nothing is selected. exec returns after the menu has
        // closed, so the menu can be deleted right behind it.
        if (QMenu* menu = ContextMenu()) {
            menu->exec(m_list->viewport()->mapToGlobal(pos));
            menu->deleteLater();
        }
    });
}

// Swallows right button presses so that they can't change the selection automatic fill works on:
// with rows 3 to 6 selected, a right click on row 9 keeps them. The context menu request is a
// separate event and still gets through.
bool CEtherCATSlaveIoDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        return true;
    return CEtherCATPage::eventFilter(watched, event);
}

void CEtherCATSlaveIoDlg::OnInitialUpdate()
{
    m_model.Init(Doc().GetSlave(), Doc().GetSlaveConfig());
    // -1 stands for no slave, when the open document item is not a slave and its id gives no slave
    // number.
    m_model.SetAxes(Doc().Master(), Doc().Model().Kind() == ecatdoc::emSlave ? ecatdoc::Item(Doc().GetFileID()) : -1);
    m_axisNote->setText(m_model.AxisNote());
    m_axisNote->setVisible(!m_axisNote->text().isEmpty());
    m_list->Fill(m_model.RowCount(), [this](int r, int c) { return m_model.Text(r, c); });
}

// Rewrites the variable column in place after bindings change; setting item texts leaves the rows
// and their selection alone.
void CEtherCATSlaveIoDlg::ShowVariables()
{
    for (int r = 0; r < m_model.RowCount(); ++r)
        if (QTableWidgetItem* it = m_list->item(r, CSlaveIoModel::colVariable))
            it->setText(m_model.Text(r, CSlaveIoModel::colVariable));
}

void CEtherCATSlaveIoDlg::EditRow(int row)
{
    const tagStartParam* e = m_model.Entry(row);
    if (!e)
        return;
    CEtherCATElemInputDlg dlg(e->m_wMapType, e->m_wMapNo, this);
    if (g_RunModal(dlg) != QDialog::Accepted)
        return;
    m_model.Bind(row, dlg.Model().Type(), dlg.Model().No());
    ShowVariables();
}

QMenu* CEtherCATSlaveIoDlg::ContextMenu()
{
    const int selected = int(m_list->selectionModel()->selectedRows().size());
    if (!CSlaveIoModel::MenuOffered(selected))
        return nullptr;
    auto* menu = new QMenu(this);
    QAction* fill = menu->addAction(g_PlainMenuText(g_LoadString(ecatids::kAutoFill)));
    // The first selected row is the source, so at least one more is needed as a target.
    fill->setEnabled(selected >= 2);
    connect(fill, &QAction::triggered, this, &CEtherCATSlaveIoDlg::OnAutoFill);
    return menu;
}

// Qt gives the selected rows in no guaranteed order. A result of 0 means no entry changed, and
// nothing is redrawn.
void CEtherCATSlaveIoDlg::OnAutoFill()
{
    std::vector<int> rows;
    for (const QModelIndex& i : m_list->selectionModel()->selectedRows())
        rows.push_back(i.row());
    if (m_model.AutoFill(rows))
        ShowVariables();
}

void CEtherCATSlaveIoDlg::OnExport()
{
    const tagEtherCATSlave* slave = Doc().GetSlave();
    g_ExportRowsToExcel(m_model.TableRows(), slave ? slave->m_strNodeName + QStringLiteral(".xlsx") : QString());
}

void CEtherCATSlaveIoDlg::OnImport()
{
    CStringArrayList rows;
    if (!g_ChooseAndImportExcel(rows, 1, CSlaveIoModel::kColumns, true))
        return;
    QString refusal;
    int changed = 0;
    // ImportTable takes all rows or none, so after a refusal the bindings are as before and the
    // list needs no redraw.
    if (!m_model.ImportTable(rows, AppQueryer(), &refusal, &changed)) {
        AfxMessageBox(refusal, MB_OK | MB_ICONWARNING);
        return;
    }
    ShowVariables();
}

// ---- the slots page -------------------------------------------------------------------------

CEtherCATSlaveSlotsDlg::CEtherCATSlaveSlotsDlg(CEtherCATDoc& doc, QWidget* parent)
    : CEtherCATPage(doc, parent), m_model([&doc] { doc.SetDocModified(); })
{
    auto* lay = new QHBoxLayout(this);
    m_slots = new CEcatReportTable(CSlaveSlotsModel::SlotHeaders(), {0.25, 0.67}, this);
    lay->addWidget(m_slots, 2);
    auto* middle = new QVBoxLayout;
    auto* add = new QPushButton(T("<< 添加"), this);
    auto* del = new QPushButton(T("删除 >>"), this);
    add->setAutoDefault(false);
    del->setAutoDefault(false);
    middle->addStretch(1);
    middle->addWidget(add);
    middle->addWidget(del);
    middle->addStretch(1);
    lay->addLayout(middle);
    m_modules = new CEcatReportTable(CSlaveSlotsModel::ModuleHeaders(), {0.35, 0.2, 0.4}, this);
    lay->addWidget(m_modules, 3);
    connect(add, &QPushButton::clicked, this, &CEtherCATSlaveSlotsDlg::OnAdd);
    connect(del, &QPushButton::clicked, this, &CEtherCATSlaveSlotsDlg::OnDelete);
    connect(m_slots, &QTableWidget::cellClicked, this, [this](int r, int) {
        m_model.SetSlotFocus(r);
        Show();
    });
    connect(m_modules, &QTableWidget::cellClicked, this, [this](int r, int) {
        m_model.SetModuleFocus(r);
        Show();
    });
}

void CEtherCATSlaveSlotsDlg::OnInitialUpdate()
{
    m_model.Init(Doc().GetSlave());
    // Lets the model ask for the titles of the axes bound to a slot; the document is searched at
    // each call, so the answer follows later changes. An axis counts when it is a bus servo with
    // this slave's index as device number and the slot asked for. A negative slave index gives an
    // empty list.
    m_model.SetBoundAxes([this](int slot) {
        QStringList names;
        const tagEtherCATMaster* master = Doc().Master();
        const int n = Doc().Model().SlaveIndex(master);
        if (n >= 0)
            for (const tagEtherCATAxis& a : master->m_arrAxis)
                if (a.IsBusServo() && a.m_wDevice == n && a.m_bySlot == slot)
                    names << g_AxisTitle(a);
        return names;
    });
    // The modules are filled once here; later Show calls move just the focus in this table, while
    // the slots are filled anew each time.
    m_modules->Fill(m_model.ModuleCount(), [this](int r, int c) { return m_model.ModuleText(r, c); });
    Show();
}

void CEtherCATSlaveSlotsDlg::Show()
{
    m_slots->Fill(m_model.SlotCount(), [this](int r, int c) { return m_model.SlotText(r, c); });
    m_slots->SetFocusRow(m_model.SlotFocus());
    m_modules->SetFocusRow(m_model.ModuleFocus());
}

void CEtherCATSlaveSlotsDlg::OnAdd()
{
    m_model.Place();
    Show();
}

void CEtherCATSlaveSlotsDlg::OnDelete()
{
    m_model.Empty();
    Show();
}

// The lambdas capture nothing and build a page when called, with the given widget as parent;
// registering creates no page.
void g_RegisterEtherCATProcessDataPages()
{
    g_RegisterEtherCATPage(ecatdoc::pgSlavePdo,
                           [](CEtherCATDoc& d, QWidget* p) -> CEtherCATPage* { return new CEtherCATSlavePdoDlg(d, p); });
    g_RegisterEtherCATPage(ecatdoc::pgStartPdo,
                           [](CEtherCATDoc& d, QWidget* p) -> CEtherCATPage* { return new CEtherCATStartPdoDlg(d, p); });
    g_RegisterEtherCATPage(ecatdoc::pgSlaveIo,
                           [](CEtherCATDoc& d, QWidget* p) -> CEtherCATPage* { return new CEtherCATSlaveIoDlg(d, p); });
    g_RegisterEtherCATPage(ecatdoc::pgSlaveSlots,
                           [](CEtherCATDoc& d, QWidget* p) -> CEtherCATPage* { return new CEtherCATSlaveSlotsDlg(d, p); });
}
