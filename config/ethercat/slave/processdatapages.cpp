/*
 * Shows the process-data lists, the start-up parameters and the dialog that picks an object, all
 * with one table class. The widgets hold no data of their own: a click goes to a model without
 * widgets, and the page then refills its table from that model. The object dialog gathers texts in
 * its model's fields, and the pages pass them on to their own model only after the dialog was
 * accepted. OnInitialUpdate must hand the document's slave and configuration to the page model
 * before there is anything to list. The page models call back into the document by reference, so
 * it must outlive the pages.
 */
#include "config/ethercat/slave/processdatapages.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <algorithm>

using dlgtext::T;

// ---- the report list ------------------------------------------------------------------------

CEcatReportTable::CEcatReportTable(const QStringList& headers, std::vector<double> fractions, QWidget* parent)
    : QTableWidget(0, int(headers.size()), parent), m_fractions(std::move(fractions))
{
    setHorizontalHeaderLabels(headers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setIconSize(QSize(16, 16));
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, QColor(kFocused));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    // The inactive colours equal the active ones, so the chosen row stays plainly marked when a
    // button or another window takes the keyboard focus.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(kFocused));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    setPalette(pal);
}

void CEcatReportTable::Fill(int rows, const std::function<QString(int, int)>& texts, const std::function<QColor(int)>& back)
{
    setUpdatesEnabled(false);
    clearSelection();
    // Dropping to 0 rows first destroys the old items with their icons. Callers that show icons
    // must therefore set them again after each fill.
    setRowCount(0);
    setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const QColor bg = back ? back(r) : QColor(Qt::white);
        for (int c = 0; c < columnCount(); ++c) {
            // The table takes ownership of the item in setItem, so nothing has to delete it here.
            auto* it = new QTableWidgetItem(texts(r, c));
            it->setBackground(bg);
            it->setForeground(Qt::black);
            setItem(r, c, it);
        }
    }
    setUpdatesEnabled(true);
}

void CEcatReportTable::SetFocusRow(int row)
{
    // The model has decided on the focus already, so moving it here must not send selection or
    // current-cell signals out again.
    const QSignalBlocker block(this);
    const QSignalBlocker blockSel(selectionModel());
    clearSelection();
    if (row >= 0 && row < rowCount()) {
        setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollToItem(item(row, 0));
    } else
        setCurrentIndex(QModelIndex());
    // The selection model's signals were blocked, so the view was not told of the change and has
    // to be repainted explicitly.
    viewport()->update();
}

void CEcatReportTable::resizeEvent(QResizeEvent* e)
{
    QTableWidget::resizeEvent(e);
    // Each column takes its share of the width, never less than its heading needs.
    const int width = viewport()->width();
    // A figure of 1 or more is a width in pixels, a smaller one a share of the viewport. At a
    // viewport of 800 pixels, 22 stays 22 and 0.13 becomes 104, each widened if the heading needs
    // more.
    for (size_t c = 0; c < m_fractions.size() && int(c) < columnCount(); ++c)
        setColumnWidth(int(c), std::max(LeastWidth(int(c)), m_fractions[c] >= 1.0 ? int(m_fractions[c]) : int(width * m_fractions[c])));
}

int CEcatReportTable::LeastWidth(int column) const
{
    // The header's own measure holds the style's margins around the text.
    const QTableWidgetItem* head = horizontalHeaderItem(column);
    if (!head)
        return 0;
    // Takes the larger of the style's size hint and the bare text plus 12 pixels, so that a
    // heading is not cut off where the hint is small.
    return std::max(horizontalHeader()->sectionSizeHint(column), QFontMetrics(horizontalHeader()->font()).horizontalAdvance(head->text()) + 12);
}

int CEcatReportTable::NeededWidth() const
{
    // Room for the vertical scroll bar is counted even while it is hidden, so its appearance does
    // not squeeze the columns.
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (size_t c = 0; c < m_fractions.size() && int(c) < columnCount(); ++c)
        width += m_fractions[c] >= 1.0 ? std::max(LeastWidth(int(c)), int(m_fractions[c])) : LeastWidth(int(c));
    return width;
}

namespace {

// The 16-pixel images of the lists: the plus and minus of a closed and an open group, the empty
// and the ticked box.
QIcon TreeIcon(bool expanded)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.setBrush(Qt::white);
    p.drawRect(3, 3, 9, 9);
    p.setPen(Qt::black);
    p.drawLine(5, 8, 10, 8);
    // The horizontal stroke alone is the minus of an open group; the vertical one makes it the
    // plus of a closed group.
    if (!expanded)
        p.drawLine(8, 5, 8, 10);
    return QIcon(pm);
}

QIcon TickIcon(bool ticked, const QWidget* w)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QStyleOptionButton opt;
    opt.rect = QRect(1, 1, 14, 14);
    opt.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
    // The widget's own style draws the box, so it looks like the check boxes elsewhere in the
    // program.
    w->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, w);
    return QIcon(pm);
}

QPushButton* Button(const char* zh, QWidget* parent)
{
    auto* b = new QPushButton(T(zh), parent);
    // In a dialog an auto-default button can be pressed by Enter; switching that off keeps Enter
    // from adding or deleting something.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

QWidget* g_EcatOkCancel(QDialog* dlg)
{
    auto* buttons = new QDialogButtonBox(dlg);
    buttons->addButton(T("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(T("取消"), QDialogButtonBox::RejectRole);
    // accept is virtual, so this connection reaches a dialog's own override, which is how
    // CEtherCATAddPdoDlg gets to check its input before closing.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return buttons;
}

// ---- the object entry dialog ----------------------------------------------------------------

CEtherCATAddPdoDlg::CEtherCATAddPdoDlg(const tagEtherCATCfg* cfg, int mode, int bInput, const EtherCATObjectMap* extra,
                                       QWidget* parent)
    : QDialog(parent), m_model(cfg, mode, bInput)
{
    // Must come before FillList and any lookup, so that the model knows the modules' objects from
    // the start.
    m_model.SetExtraObjects(extra);
    setWindowTitle(T("新增/编辑"));
    auto* lay = new QVBoxLayout(this);
    m_list = new CEcatReportTable(CObjectEntryModel::Headers(), {90, 65, 290, 75, 65, 80}, this);
    // The pixel widths add up to 665, so 690 is the usual minimum; longer headings raise it
    // through NeededWidth.
    m_list->setMinimumSize(std::max(690, m_list->NeededWidth()), 260);
    lay->addWidget(m_list, 1);
    auto* grid = new QGridLayout;
    const char* labels[] = {"名称：", "索引：", "子索引：", "位长度：", "数据类型：", "值："};
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(T(labels[i]), this);
        m_edits[size_t(i)] = new QLineEdit(this);
        // The order of the labels fixes the places in m_edits: 0 name, 1 index, 2 sub-index, 3 bit
        // length, 4 data type, 5 value. Only the value starts out editable.
        m_edits[size_t(i)]->setReadOnly(i < 5);
        // Two label and edit pairs share a grid row: i = 3 goes to row 1, with its label in column
        // 2 and its edit in column 3.
        grid->addWidget(label, i / 2, (i % 2) * 2);
        grid->addWidget(m_edits[size_t(i)], i / 2, (i % 2) * 2 + 1);
        if (i == 5)
            m_valueLabel = label;
    }
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
    lay->addLayout(grid);
    if (mode == CObjectEntryModel::emPdoEntry) {
        // A PDO entry has no value to enter. The edit is hidden rather than left out, so the
        // places in m_edits stay the same in both modes.
        m_valueLabel->hide();
        m_edits[5]->hide();
    }
    lay->addWidget(g_EcatOkCancel(this));
    connect(m_list, &QTableWidget::cellClicked, this, &CEtherCATAddPdoDlg::ClickRow);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &CEtherCATAddPdoDlg::DoubleClickRow);
    // Has to run before the test below, which takes an empty list as the sign that there is
    // nothing to choose.
    m_model.FillList();
    // A description without a dictionary offers nothing to choose: the parameter is typed.
    m_bTyped = mode == CObjectEntryModel::emStartup && m_model.Rows().empty();
    // Name and bit length stay read-only even when typing, since the length follows from the data
    // type.
    for (int i : {1, 2, 4})
        m_edits[size_t(i)]->setReadOnly(!m_bTyped);
    ShowRows();
    ShowFields();
}

void CEtherCATAddPdoDlg::SetFields(const tagObjectFields& f)
{
    // With the index filled in beforehand, OK is accepted without choosing a row again, so an
    // existing parameter can be given just a new value.
    m_model.Fields() = f;
    ShowFields();
}

void CEtherCATAddPdoDlg::ShowRows()
{
    const auto& rows = m_model.Rows();
    m_list->Fill(int(rows.size()), [&](int r, int c) { return rows[size_t(r)].text[size_t(c)]; },
                 [&](int r) { return rows[size_t(r)].bObject ? QColor(CEcatReportTable::kGroupRow) : QColor(Qt::white); });
    for (int r = 0; r < int(rows.size()); ++r)
        if (rows[size_t(r)].bObject)
            m_list->item(r, 0)->setIcon(TreeIcon(rows[size_t(r)].bExpanded));
}

void CEtherCATAddPdoDlg::ShowFields()
{
    const tagObjectFields& f = m_model.Fields();
    // The order must match the places in m_edits set up in the constructor.
    const QString* texts[] = {&f.m_strName, &f.m_strIndex, &f.m_strSubIndex, &f.m_strBitLen, &f.m_strDataType, &f.m_strValue};
    for (size_t i = 0; i < m_edits.size(); ++i)
        m_edits[i]->setText(*texts[i]);
}

void CEtherCATAddPdoDlg::ClickRow(int row, int column)
{
    // A changed row count shows that the click opened or closed an object. Otherwise the table is
    // kept and only the focus and the fields are redrawn.
    const size_t before = m_model.Rows().size();
    m_model.Click(row, column);
    if (m_model.Rows().size() != before)
        ShowRows();
    m_list->SetFocusRow(row);
    // This overwrites a value typed before the click, since the edit is read back only on OK.
    ShowFields();
}

void CEtherCATAddPdoDlg::DoubleClickRow(int row, int column)
{
    m_model.DoubleClick(row, column);
    ShowRows();
    m_list->SetFocusRow(row);
}

void CEtherCATAddPdoDlg::accept()
{
    // The value is taken over first because the checks below read it from the model, not from the
    // edit. Each failed check returns with the dialog still open, and only the last line closes
    // it.
    m_model.Fields().m_strValue = m_edits[5]->text();
    if (m_bTyped) {
        tagObjectFields& f = m_model.Fields();
        f.m_strIndex = m_edits[1]->text();
        f.m_strSubIndex = m_edits[2]->text();
        f.m_strDataType = m_edits[4]->text();
        QString refused;
        // The number returned is also the place of the refused edit: 2 puts the cursor into the
        // sub-index.
        if (const int field = ecatobj::ReadTypedFields(f, &refused)) {
            AfxMessageBox(refused, MB_OK | MB_ICONWARNING);
            m_edits[size_t(field)]->setFocus();
            m_edits[size_t(field)]->selectAll();
            return;
        }
        // Shows the texts as they were read, for example "1A00" as "0x1A00", together with the bit
        // length of the type, in case a later check keeps the dialog open.
        ShowFields();
    } else if (m_model.Fields().m_strIndex.isEmpty()) {
        // OK before a choice would close on nothing.
        AfxMessageBox(T("请先在列表中选择一个对象。"), MB_OK | MB_ICONWARNING);
        m_list->setFocus();
        return;
    }
    // A start-up value the object's type cannot hold is refused here, where it can be typed again.
    if (m_model.Mode() == CObjectEntryModel::emStartup && !m_model.Fields().m_strIndex.isEmpty())
        if (const QString refused = ecatobj::StartValueMessage(m_model.Fields()); !refused.isEmpty()) {
            AfxMessageBox(refused, MB_OK | MB_ICONWARNING);
            m_edits[5]->setFocus();
            m_edits[5]->selectAll();
            return;
        }
    // An optional check by the opener, set through SetRefusal; an empty answer lets the choice
    // pass.
    if (m_refusal && !m_model.Fields().m_strIndex.isEmpty())
        if (const QString refused = m_refusal(m_model.Fields()); !refused.isEmpty()) {
            AfxMessageBox(refused, MB_OK | MB_ICONWARNING);
            return;
        }
    QDialog::accept();
}

// ---- the PDO assignment page ----------------------------------------------------------------

CEtherCATSlavePdoDlg::CEtherCATSlavePdoDlg(CEtherCATDoc& doc, QWidget* parent)
    : CEtherCATPage(doc, parent), m_model([&doc] { doc.SetDocModified(); })
{
    auto* lay = new QVBoxLayout(this);
    // The first column is a fixed 22 pixels. The shares of the others add up to 0.93, which leaves
    // 56 pixels at a width of 800, enough for it.
    m_list = new CEcatReportTable(CSlavePdoModel::Headers(), {22, 0.13, 0.26, 0.09, 0.11, 0.1, 0.09, 0.05, 0.1}, this);
    lay->addWidget(m_list, 1);
    auto* row = new QHBoxLayout;
    m_add = Button("新增", this);
    m_delete = Button("删除", this);
    m_collapse = Button("折叠", this);
    m_filter = new QComboBox(this);
    m_filter->addItems(CSlavePdoModel::FilterTexts());
    row->addWidget(m_add);
    row->addWidget(m_delete);
    row->addWidget(m_collapse);
    row->addStretch(1);
    row->addWidget(m_filter);
    lay->addLayout(row);
    connect(m_list, &QTableWidget::cellClicked, this, [this](int r, int c) {
        m_model.Click(r, c);
        Show();
    });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        m_model.DoubleClick(r, c);
        Show();
    });
    connect(m_add, &QPushButton::clicked, this, &CEtherCATSlavePdoDlg::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &CEtherCATSlavePdoDlg::OnDelete);
    connect(m_collapse, &QPushButton::clicked, this, [this] {
        m_model.CollapseAll();
        Show();
    });
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Setting the combo box in Show can emit this signal too. Taken as a choice by the user,
        // it would open every PDO and enter Show again.
        if (m_bShowing)
            return;
        m_model.SetFilter(i);
        Show();
    });
}

void CEtherCATSlavePdoDlg::OnInitialUpdate()
{
    // The model keeps plain pointers to these records, so they are fetched again here each time.
    m_model.Init(Doc().GetSlave(), Doc().GetSlaveConfig());
    Show();
}

void CEtherCATSlavePdoDlg::Show()
{
    m_bShowing = true;
    const auto& rows = m_model.Rows();
    m_list->Fill(int(rows.size()), [&](int r, int c) { return rows[size_t(r)].text[size_t(c)]; },
                 [&](int r) { return rows[size_t(r)].bPdo ? QColor(CEcatReportTable::kGroupRow) : QColor(Qt::white); });
    for (int r = 0; r < int(rows.size()); ++r)
        if (rows[size_t(r)].bPdo) {
            // The icons follow the fill because it has just created the items they belong to.
            m_list->item(r, CSlavePdoModel::colTree)->setIcon(TreeIcon(rows[size_t(r)].treeImage == CSlavePdoModel::imExpanded));
            m_list->item(r, CSlavePdoModel::colDirection)->setIcon(TickIcon(rows[size_t(r)].tickImage == CSlavePdoModel::imTicked, this));
        }
    // Also after the fill, which clears the selection; the focus itself is kept in the model.
    m_list->SetFocusRow(m_model.Focus());
    m_filter->setCurrentIndex(m_model.Filter());
    // Both buttons depend on the focused row, so each Show brings them up to date: adding works
    // from the PDO row or one of its entries, deleting from an entry only.
    m_add->setEnabled(m_model.AddEnabled());
    m_delete->setEnabled(m_model.DeleteEnabled());
    m_bShowing = false;
}

void CEtherCATSlavePdoDlg::OnAdd()
{
    bool bInput = false;
    // Without a focused PDO there is neither a direction to filter the objects by nor a place for
    // the new entry.
    if (!m_model.AddTarget(&bInput))
        return;
    CEtherCATAddPdoDlg dlg(Doc().GetSlaveConfig(), CObjectEntryModel::emPdoEntry, bInput ? 1 : 0, nullptr, this);
    // An object the PDO maps already is refused where another can be chosen.
    dlg.SetRefusal([this](const tagObjectFields& f) { return m_model.RefusedEntry(f); });
    // The focus is still on the same PDO after the modal dialog, so AddEntry appends to the one
    // the direction was taken from.
    if (g_RunModal(dlg) == QDialog::Accepted)
        m_model.AddEntry(dlg.Model().Fields());
    Show();
}

void CEtherCATSlavePdoDlg::OnDelete()
{
    m_model.DeleteEntry();
    // A deletion clears the focus, and this refresh greys the delete button accordingly.
    Show();
}

// ---- the start-up parameter page ------------------------------------------------------------

CEtherCATStartPdoDlg::CEtherCATStartPdoDlg(CEtherCATDoc& doc, QWidget* parent)
    : CEtherCATPage(doc, parent), m_model([&doc] { doc.SetDocModified(); })
{
    auto* lay = new QVBoxLayout(this);
    m_list = new CEcatReportTable(CStartParamModel::Headers(), {0.09, 0.42, 0.09, 0.11, 0.09, 0.15}, this);
    lay->addWidget(m_list, 1);
    auto* row = new QHBoxLayout;
    m_add = Button("新增", this);
    m_modify = Button("修改", this);
    m_delete = Button("删除", this);
    m_hide = new QCheckBox(T("隐藏系统参数"), this);
    row->addWidget(m_add);
    row->addWidget(m_modify);
    row->addWidget(m_delete);
    row->addStretch(1);
    row->addWidget(m_hide);
    lay->addLayout(row);
    // The column does not matter here; a click anywhere in a row only moves the focus.
    connect(m_list, &QTableWidget::cellClicked, this, [this](int r, int) {
        m_model.SetFocus(r);
        Show();
    });
    connect(m_add, &QPushButton::clicked, this, &CEtherCATStartPdoDlg::OnAdd);
    connect(m_modify, &QPushButton::clicked, this, &CEtherCATStartPdoDlg::OnModify);
    connect(m_delete, &QPushButton::clicked, this, &CEtherCATStartPdoDlg::OnDelete);
    connect(m_hide, &QCheckBox::toggled, this, [this](bool on) {
        // Show sets the check box from the model, and that change must not come back as a click by
        // the user.
        if (m_bShowing)
            return;
        m_model.SetHideSystem(on);
        Show();
    });
}

void CEtherCATStartPdoDlg::OnInitialUpdate()
{
    m_model.Init(Doc().GetSlave(), Doc().GetSlaveConfig());
    Show();
}

void CEtherCATStartPdoDlg::Show()
{
    m_bShowing = true;
    // Background colours tell system parameters from the user's own, as far as the check box
    // leaves the former in the list.
    m_list->Fill(m_model.RowCount(), [this](int r, int c) { return m_model.Text(r, c); }, [this](int r) {
        return QColor(m_model.IsSystemRow(r) ? CEcatReportTable::kGroupRow : CEcatReportTable::kUserRow);
    });
    m_list->SetFocusRow(m_model.Focus());
    m_hide->setChecked(m_model.HideSystem());
    m_modify->setEnabled(m_model.ModifyEnabled());
    m_delete->setEnabled(m_model.ModifyEnabled());
    m_bShowing = false;
}

void CEtherCATStartPdoDlg::OnAdd()
{
    // The modules' objects are passed by address, so the model must keep them in place while the
    // dialog is open.
    CEtherCATAddPdoDlg dlg(Doc().GetSlaveConfig(), CObjectEntryModel::emStartup, 0, &m_model.ModuleObjects(), this);
    if (g_RunModal(dlg) == QDialog::Accepted)
        m_model.Add(dlg.Model().Fields());
    Show();
}

void CEtherCATStartPdoDlg::OnModify()
{
    // Repeats the condition of the button, so that ModifyFields is asked only when the focused row
    // may be changed.
    if (!m_model.ModifyEnabled())
        return;
    CEtherCATAddPdoDlg dlg(Doc().GetSlaveConfig(), CObjectEntryModel::emStartup, 0, &m_model.ModuleObjects(), this);
    dlg.SetFields(m_model.ModifyFields());
    // Clicking another row in the dialog replaces all the fields, so Modify may receive a
    // different object and not just a new value.
    if (g_RunModal(dlg) == QDialog::Accepted)
        m_model.Modify(dlg.Model().Fields());
    Show();
}

void CEtherCATStartPdoDlg::OnDelete()
{
    m_model.Delete();
    Show();
}
