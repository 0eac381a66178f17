/*
 * Lays out the PDO mapping page and the PDO parameter dialog and turns clicks into calls on the
 * models, which hold the data. On the page, a choice of slave or direction goes to m_map first and
 * then refills the tree and the PDO list from it, and the PDO list in turn refills the mapped
 * objects. Rows carry no key but their position: PDO row 0 is the model's PDO 0, slave row 0 is
 * node id 1. OnInitDialog has to build the widgets before the lists can be filled. The dialog
 * writes typed text straight into its model and reads it back in Show.
 */
#include "config/canopen/old/oldmappingdlg.h"
#include "config/canopen/sheetwidgets.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using dlgtext::T;

namespace {
constexpr UINT kMapIdsSend = 63333;
constexpr UINT kMapIdsReceive = 63334;
constexpr UINT kMapIdsSlaveTitles = 63335;
constexpr UINT kMapIdsPdoTitles = 63336;
constexpr UINT kMapIdsObjectTitles = 63337;

// One string resource holds all titles of a list, separated by bars, so "a|b|c" makes three
// columns.
QStringList MapTitles(UINT id)
{
    return g_LoadString(id).split(QLatin1Char('|'));
}

}  // namespace

// Keeps a reference to the model, which must outlive the dialog. Cancel needs no undo here because
// the model works on its own copies of the PDO's values.
COldPdoDlg::COldPdoDlg(COldPdoParamModel& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("PDO"));
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* modes = new QButtonGroup(this);
    const char* names[] = {"同步非循环(0)", "同步循环(1-240)", "异步(制造商事件) (254)", "异步(配置文件事件) (255)"};
    for (int m = 0; m < 4; ++m) {
        // The cyclic caption comes from the model because OnOK names the field by the same text in
        // its range message.
        m_modes[m] = new QRadioButton(m == 1 ? COldPdoParamModel::FieldLabel(COldPdoParamModel::typeEdit) : T(names[m]), this);
        // The button id is the model's mode number; idClicked passes it on to SetMode unchanged.
        modes->addButton(m_modes[m], m);
    }
    grid->addWidget(m_modes[0], 0, 0, 1, 3);
    grid->addWidget(m_modes[1], 1, 0);
    m_type = canopenui::NumberEdit(m_model.strType, this);
    auto* typeUnit = new QLabel(T("x 同步周期"), this);
    grid->addWidget(m_type, 1, 1);
    grid->addWidget(typeUnit, 1, 2);
    m_typeGroup << m_type << typeUnit;
    grid->addWidget(m_modes[2], 2, 0, 1, 3);
    grid->addWidget(m_modes[3], 3, 0, 1, 3);
    const auto row = [&](int r, const QString& label, QString& text, const char* unit, QLineEdit*& edit, QList<QWidget*>& group) {
        auto* l = new QLabel(label, this);
        edit = canopenui::NumberEdit(text, this);
        // Capturing the reference parameter binds to the model's string itself, so the connection
        // stays valid after this lambda has returned.
        connect(edit, &QLineEdit::textEdited, this, [&text](const QString& t) { text = t; });
        auto* u = new QLabel(T(unit), this);
        grid->addWidget(l, r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(u, r, 2);
        group << l << edit << u;
    };
    row(4, COldPdoParamModel::FieldLabel(COldPdoParamModel::inhibitEdit), m_model.strInhibit, "x 100 微秒", m_inhibit, m_inhibitGroup);
    row(5, COldPdoParamModel::FieldLabel(COldPdoParamModel::eventEdit), m_model.strEvent, "毫秒", m_event, m_eventGroup);
    connect(m_type, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.strType = t; });
    // idClicked reports user clicks but not setChecked, so the Show at the end cannot lead back
    // into SetMode.
    connect(modes, &QButtonGroup::idClicked, this, [this](int m) {
        m_model.SetMode(m);
        Show();
    });
    lay->addLayout(grid);
    lay->addWidget(canopenui::OkCancel(this));
    Show();
}

// Copies the model's state into the widgets. setText does not emit textEdited, so nothing is
// written back to the model from here.
void COldPdoDlg::Show()
{
    for (int m = 0; m < 4; ++m) {
        m_modes[m]->setChecked(m_model.GetMode() == m);
        m_modes[m]->setEnabled(m_model.ModesEnabled());
    }
    // No mode for a type outside the four: no button is checked.
    if (m_model.GetMode() == COldPdoParamModel::noMode && m_modes[0]->group()) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // all four are cleared.
        m_modes[0]->group()->setExclusive(false);
        for (QRadioButton* b : m_modes)
            b->setChecked(false);
        m_modes[0]->group()->setExclusive(true);
    }
    m_type->setText(m_model.strType);
    m_inhibit->setText(m_model.strInhibit);
    m_event->setText(m_model.strEvent);
    for (QWidget* w : m_typeGroup)
        w->setEnabled(m_model.TypeEnabled());
    for (QWidget* w : m_inhibitGroup)
        w->setEnabled(m_model.InhibitEnabled());
    for (QWidget* w : m_eventGroup)
        w->setEnabled(m_model.EventEnabled());
}

// Closes the dialog only when the model accepts all fields. Otherwise the model has already shown
// its message, and the refused edit gets the focus with its text selected for retyping.
void COldPdoDlg::accept()
{
    if (m_model.OnOK()) {
        QDialog::accept();
        return;
    }
    QLineEdit* focus = m_model.FocusField() == COldPdoParamModel::typeEdit      ? m_type
                       : m_model.FocusField() == COldPdoParamModel::inhibitEdit ? m_inhibit
                                                                                 : m_event;
    focus->setFocus();
    focus->selectAll();
}

COldMappingPage::COldMappingPage(COldCanOpenSheetModel& model) : CPropertyPage(T("映射")), m_sheet(model), m_map(model) {}

// Builds and connects the widgets but fills only the slave list; the tree and the PDO lists get
// their content when OnSetActive shows the first slave.
bool COldMappingPage::OnInitDialog()
{
    auto* lay = new QHBoxLayout(this);
    auto* slaveBox = new QGroupBox(T("从"), this);
    auto* sl = new QVBoxLayout(slaveBox);
    m_slaves = canopenui::List(MapTitles(kMapIdsSlaveTitles), slaveBox);
    m_slaves->setColumnWidth(1, std::max(m_slaves->columnWidth(1), 90));
    canopenui::WidenToColumns(*m_slaves);
    sl->addWidget(m_slaves);
    lay->addWidget(slaveBox, 2);

    auto* objectBox = new QGroupBox(T("可用对象"), this);
    auto* ol = new QVBoxLayout(objectBox);
    m_tree = new QTreeWidget(objectBox);
    m_tree->setHeaderHidden(true);
    // A sample entry measured in the current font gives the tree's least width; FillTree may widen
    // it to twice that.
    m_treeWidth = m_tree->fontMetrics().horizontalAdvance(QStringLiteral("6000 10-Output word 10"));
    m_tree->setMinimumWidth(m_treeWidth);
    ol->addWidget(m_tree);
    lay->addWidget(objectBox, 2);

    auto* right = new QVBoxLayout;
    auto* typeRow = new QHBoxLayout;
    m_type = new QComboBox(this);
    m_type->addItems({g_LoadString(kMapIdsSend), g_LoadString(kMapIdsReceive)});
    typeRow->addWidget(new QLabel(T("类型:"), this));
    typeRow->addWidget(m_type);
    typeRow->addStretch();
    right->addLayout(typeRow);
    auto* pdoBox = new QGroupBox(QStringLiteral("PDO"), this);
    auto* pl = new QVBoxLayout(pdoBox);
    m_pdos = canopenui::List(MapTitles(kMapIdsPdoTitles), pdoBox);
    m_pdos->setColumnWidth(0, 30);
    // Taken before any row exists; FillPdos uses it as the lower bound of the name column.
    m_pdoNameWidth = m_pdos->columnWidth(1);
    canopenui::WidenToColumns(*m_pdos);
    pl->addWidget(m_pdos);
    right->addWidget(pdoBox, 2);
    auto* mappedBox = new QGroupBox(T("已映射的对象"), this);
    auto* ml = new QVBoxLayout(mappedBox);
    m_mapped = canopenui::List(MapTitles(kMapIdsObjectTitles), mappedBox);
    m_mapped->setColumnWidth(0, 30);
    m_mapped->setColumnWidth(1, 160);
    m_mapped->setColumnWidth(2, std::max(m_mapped->columnWidth(2), m_mapped->fontMetrics().horizontalAdvance(QStringLiteral("6200sub10")) + 16));
    canopenui::WidenToColumns(*m_mapped);
    ml->addWidget(m_mapped);
    auto* buttons = new QHBoxLayout;
    m_remove = new QPushButton(T("删除"), mappedBox);
    m_default = new QPushButton(T("默认"), mappedBox);
    buttons->addStretch();
    buttons->addWidget(m_remove);
    buttons->addWidget(m_default);
    ml->addLayout(buttons);
    right->addWidget(mappedBox, 3);
    lay->addLayout(right, 7);

    // Reacts to clicks rather than to a changed current item, because ShowSlave sets the current
    // item itself and would otherwise call itself again.
    connect(m_slaves, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ShowSlave(m_slaves->indexOfTopLevelItem(item) + 1); });
    // activated is emitted for a user's choice but not for setCurrentIndex, so OnSetActive can set
    // the box without a refill. Position 1 is the receive direction.
    connect(m_type, &QComboBox::activated, this, [this](int pos) {
        m_map.SetReceive(pos == 1);
        FillTree();
        FillPdos();
    });
    connect(m_pdos, &QTreeWidget::currentItemChanged, this, [this] { FillObjects(); });
    connect(m_pdos, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { EditPdo(m_pdos->indexOfTopLevelItem(item) + 1); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { AddObject(item); });
    connect(m_remove, &QPushButton::clicked, this, [this] { RemoveObject(); });
    connect(m_default, &QPushButton::clicked, this, [this] { RestoreDefault(); });
    FillSlaves();
    m_type->setCurrentIndex(0);
    return true;
}

// Starts over at slave 1 in the receive direction each time the page is shown. The model resets
// its direction itself, so the box has to be put on position 1 to agree with it.
bool COldMappingPage::OnSetActive()
{
    if (!m_slaves)
        return true;
    FillSlaves();
    m_map.OnSetActive();
    m_type->setCurrentIndex(1);
    ShowSlave(1);
    return true;
}

void COldMappingPage::FillSlaves()
{
    m_slaves->clear();
    for (const auto& r : m_sheet.NetworkRows())
        new QTreeWidgetItem(m_slaves, {r.strNode, r.strName});
}

// Selects the slave's row, tells the model and refills the lists. An id without a row leaves the
// selection alone but still reaches the model; if no slave is found there, the lists come out
// empty.
void COldMappingPage::ShowSlave(int nodeId)
{
    if (nodeId >= 1 && nodeId <= m_slaves->topLevelItemCount())
        m_slaves->setCurrentItem(m_slaves->topLevelItem(nodeId - 1));
    m_map.ShowSlave(nodeId);
    FillTree();
    FillPdos();
}

void COldMappingPage::FillTree()
{
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    for (const auto& root : m_map.ObjectTree()) {
        auto* item = new QTreeWidgetItem(m_tree, {root.strText});
        for (const QString& child : root.children)
            (new QTreeWidgetItem(item, {child}))->setToolTip(0, child);
    }
    // Wide enough for the names of the objects, up to a limit (a longer name shows in full as a tip).
    m_tree->expandAll();
    // The column is measured from the visible rows, so the tree has to be expanded first for the
    // child names to count.
    m_tree->resizeColumnToContents(0);
    m_tree->collapseAll();
    const int wanted = m_tree->columnWidth(0) + 2 * m_tree->frameWidth() + m_tree->verticalScrollBar()->sizeHint().width();
    // With a least width of 150, a wanted 400 becomes 300 and a wanted 120 becomes 150.
    m_tree->setMinimumWidth(std::clamp(wanted, m_treeWidth, 2 * m_treeWidth));
    m_tree->setUpdatesEnabled(true);
}

void COldMappingPage::FillPdos()
{
    // Remembers the row so that a refill after an edit stays on the same PDO; no selection counts
    // as row 0.
    const int keep = std::max(CurrentPdo(), 0);
    {
        // Clearing and selecting would emit currentItemChanged and run FillObjects on a half-built
        // list. It is called once after the block instead.
        const QSignalBlocker block(m_pdos);
        m_pdos->clear();
        int n = 0;
        for (const auto& r : m_map.PdoRows())
            (new QTreeWidgetItem(m_pdos, {QString::number(++n), r.strName, r.strIndex, r.strCobId, r.strType, r.strInhibit, r.strEvent}))
                ->setToolTip(1, r.strName);
        // The names up to some 32 characters (a longer one shows whole as a tip); every column shows.
        m_pdos->resizeColumnToContents(1);
        // The upper bound is never below the lower one, as std::clamp requires.
        const int most = std::max(m_pdoNameWidth, 32 * m_pdos->fontMetrics().averageCharWidth());
        m_pdos->setColumnWidth(1, std::clamp(m_pdos->columnWidth(1), m_pdoNameWidth, most));
        canopenui::WidenToColumns(*m_pdos);
        // The first row stands for the PDO when none is chosen.
        if (m_pdos->topLevelItemCount())
            m_pdos->setCurrentItem(m_pdos->topLevelItem(std::min(keep, m_pdos->topLevelItemCount() - 1)));
    }
    FillObjects();
}

// The zero-based PDO index the model expects, or -1 when no row is current or the list is not
// built yet.
int COldMappingPage::CurrentPdo() const
{
    QTreeWidgetItem* item = m_pdos ? m_pdos->currentItem() : nullptr;
    return item ? m_pdos->indexOfTopLevelItem(item) : -1;
}

void COldMappingPage::FillObjects()
{
    // The position survives the refill: after the last of three objects is removed, min(2, 1)
    // selects the new last row, so the delete button can be pressed again.
    const int keep = m_mapped->currentItem() ? m_mapped->indexOfTopLevelItem(m_mapped->currentItem()) : 0;
    m_mapped->clear();
    int j = 0;
    for (const auto& r : m_map.ObjectRows(CurrentPdo()))
        new QTreeWidgetItem(m_mapped, {QString::number(++j), r.strName, r.strSection, r.strSize});
    if (m_mapped->topLevelItemCount())
        m_mapped->setCurrentItem(m_mapped->topLevelItem(std::min(keep, m_mapped->topLevelItemCount() - 1)));
}

// Takes leaves only: a root with children is just the heading of its subindexes, while a root
// without children is itself an object. A child is turned back into its section name through the
// text of its parent.
void COldMappingPage::AddObject(QTreeWidgetItem* item)
{
    if (!item || item->childCount() || CurrentPdo() < 0)
        return;
    const QString section = item->parent() ? COldMappingModel::TreeSection(item->parent()->text(0), item->text(0))
                                           : COldMappingModel::TreeSection(item->text(0), {});
    if (m_map.AddObject(CurrentPdo(), section))
        FillObjects();
}

void COldMappingPage::RemoveObject()
{
    QTreeWidgetItem* object = m_mapped->currentItem();
    if (!object || CurrentPdo() < 0)
        return;
    if (m_map.RemoveObject(CurrentPdo(), m_mapped->indexOfTopLevelItem(object)))
        FillObjects();
}

void COldMappingPage::RestoreDefault()
{
    if (CurrentPdo() >= 0 && m_map.RestoreDefault(CurrentPdo()))
        FillObjects();
}

// Edits copies of the PDO's values, so a cancelled dialog changes nothing. Row 0 asks the model
// for PDO -1 and gets null, which makes the lookup before the range check harmless. After OK the
// PDO is looked up again by index, and the refill keeps the row.
void COldMappingPage::EditPdo(int row)
{
    const tagSLAVEPDO* p = m_map.Pdo(row - 1);
    if (row < 1 || row > 4 || !p)
        return;
    COldPdoParamModel param(p->byTransType, p->wInhibitTime, p->wEventTimer, m_map.PdoParamAccess(row - 1));
    COldPdoDlg dlg(param, this);
    if (g_RunModal(dlg) != QDialog::Accepted)
        return;
    m_map.SetParameters(row - 1, param.TransType(), param.InhibitTime(), param.EventTimer());
    FillPdos();
}
