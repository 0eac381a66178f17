// The PDO mapping and start-up parameter pages of a servo motion slave, and the object browser.
#include "config/ethercat/motionslave/motiontablepages.h"

#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using dlgtext::T;

namespace {
// Creates an empty, read-only grid with single selection of whole rows. The widths go to the
// columns from the left and may be fewer than the titles: the browser gives five for its six
// columns, and the stretched last section takes what remains. A page that wants editing must set
// the edit triggers again afterwards.
QTableWidget* MotionGrid(QWidget* parent, const QStringList& titles, std::initializer_list<int> widths)
{
    auto* g = new QTableWidget(0, int(titles.size()), parent);
    g->setHorizontalHeaderLabels(titles);
    g->verticalHeader()->hide();
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setStretchLastSection(true);
    int col = 0;
    for (int w : widths)
        g->setColumnWidth(col++, w);
    return g;
}

// The row must exist already, so callers set the row count first. The grid takes ownership of each
// new item and deletes the one it replaces. Placing an item also raises itemChanged, which the
// start-up page has to ignore while it fills.
void SetMotionRow(QTableWidget* g, int row, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        g->setItem(row, c, item);
    }
}

// The position in the array becomes the column number, so a model's Row must keep the order of its
// ColumnTitles.
template <size_t N> QStringList MotionCells(const std::array<QString, N>& row)
{
    return QStringList(row.begin(), row.end());
}
}  // namespace

// PDO page -----------------------------------------------------------------------------------------

CMotionSlavePDOPage::CMotionSlavePDOPage(motion::CMotionSheetModel& sheet)
    : CMotionSlavePage(T("PDO映射"), sheet, motion::CMotionSheetModel::emPdo)
{
}

// Builds one block for each direction, receive first, from the state of the model. A changed check
// box stays in the widgets until Pull; the renumber button hands the start text over earlier.
bool CMotionSlavePDOPage::OnInitDialog()
{
    auto* lay = new QVBoxLayout(this);
    const QString checks[2] = {T("接收PDO可映射"), T("发送PDO可映射")};
    for (int i = 0; i < 2; ++i) {
        const bool tx = i == 1;
        motion::CMotionPdoModel::tagDirection& d = Model().Direction(tx);
        auto* head = new QHBoxLayout;
        m_mappable[size_t(i)] = new QCheckBox(checks[i], this);
        m_mappable[size_t(i)]->setChecked(d.mappable);
        m_start[size_t(i)] = new QLineEdit(d.startText, this);
        m_start[size_t(i)]->setMaxLength(5);
        m_renumber[size_t(i)] = new QPushButton(T("重设存取地址"), this);
        head->addWidget(m_mappable[size_t(i)]);
        head->addStretch(1);
        head->addWidget(new QLabel(T("映射对应的起始D元件："), this));
        head->addWidget(new QLabel(QStringLiteral("D"), this));
        head->addWidget(m_start[size_t(i)]);
        head->addWidget(m_renumber[size_t(i)]);
        lay->addLayout(head);
        m_grids[size_t(i)] = MotionGrid(this, motion::CMotionPdoModel::ColumnTitles(), {270, 80, 60});
        lay->addWidget(m_grids[size_t(i)], 1);
        Fill(tx);
        // Captures the index by value, because the connection outlives this loop. Start register
        // and renumber button are usable only while the direction is ticked as mappable.
        const auto follow = [this, i] {
            const bool on = m_mappable[size_t(i)]->isChecked();
            m_start[size_t(i)]->setEnabled(on);
            m_renumber[size_t(i)]->setEnabled(on);
        };
        // The box was set before the connection below existed, so the first state has to be
        // applied by hand.
        follow();
        connect(m_mappable[size_t(i)], &QCheckBox::toggled, this, follow);
        // Renumber is told just the direction, so the typed start text must be in the model before
        // the call. The grid is redrawn only when it returns true.
        connect(m_renumber[size_t(i)], &QPushButton::clicked, this, [this, i, tx] {
            Model().Direction(tx).startText = m_start[size_t(i)]->text();
            if (Model().Renumber(tx))
                Fill(tx);
        });
    }
    return true;
}

void CMotionSlavePDOPage::Fill(bool transmit)
{
    QTableWidget* g = m_grids[transmit ? 1 : 0];
    const auto rows = Model().Rows(transmit);
    g->setRowCount(int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        SetMotionRow(g, int(r), MotionCells(rows[r]));
}

void CMotionSlavePDOPage::Pull()
{
    // The widget pointers are null until OnInitDialog has run, so a page that was never opened
    // must leave the model as it is.
    if (!IsCreated())
        return;
    for (int i = 0; i < 2; ++i) {
        motion::CMotionPdoModel::tagDirection& d = Model().Direction(i == 1);
        d.mappable = m_mappable[size_t(i)]->isChecked();
        d.startText = m_start[size_t(i)]->text();
    }
}

// The browser --------------------------------------------------------------------------------------

CEthObjectsDlg::CEthObjectsDlg(const motion::EthObjectMap& dictionary, QWidget* parent)
    : QDialog(parent), m_model(dictionary)
{
    setWindowTitle(T("添加启动参数"));
    auto* lay = new QVBoxLayout(this);
    m_grid = MotionGrid(this, motion::CEthObjectsModel::ColumnTitles(), {110, 250, 50, 70, 90});
    const auto& rows = m_model.Rows();
    m_grid->setRowCount(int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        SetMotionRow(m_grid, int(r), MotionCells(rows[r]));
    lay->addWidget(m_grid, 1);
    auto* form = new QGridLayout;
    // Returns the label together with its field so that both can be placed in the form below.
    // These fields follow the selected row and take no typing.
    auto readOnly = [this](const QString& label) {
        auto* e = new QLineEdit(this);
        e->setReadOnly(true);
        return std::pair<QLabel*, QLineEdit*>(new QLabel(label, this), e);
    };
    const auto name = readOnly(T("名称："));
    const auto index = readOnly(T("索引：16#"));
    const auto sub = readOnly(T("子索引：16#"));
    const auto bits = readOnly(T("位长度："));
    m_name = name.second;
    m_index = index.second;
    m_subIndex = sub.second;
    m_bitLen = bits.second;
    m_value = new QLineEdit(this);
    // Eight hexadecimal digits make 32 bits, the same limit that g_IsHexValue sets.
    m_value->setMaxLength(8);
    form->addWidget(name.first, 0, 0);
    form->addWidget(m_name, 0, 1, 1, 3);
    form->addWidget(index.first, 1, 0);
    form->addWidget(m_index, 1, 1);
    form->addWidget(sub.first, 1, 2);
    form->addWidget(m_subIndex, 1, 3);
    form->addWidget(bits.first, 2, 0);
    form->addWidget(m_bitLen, 2, 1);
    form->addWidget(new QLabel(T("值：16#"), this), 2, 2);
    form->addWidget(m_value, 2, 3);
    lay->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(T("添加"), this);
    auto* close = new QPushButton(T("关闭"), this);
    add->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(close);
    lay->addLayout(buttons);
    // Adding does not close the dialog, so several parameters can be added one after another.
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The handler takes just the new row of the signal's arguments. Without a current cell that
    // row is -1, for which Select does nothing.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        m_model.Select(row);
        ShowFields();
    });
    resize(720, 480);
    // Covers a dictionary without rows. Otherwise setting the current cell, which has to come
    // after the connection above, selects row 0 and shows its fields.
    ShowFields();
    if (!rows.empty())
        m_grid->setCurrentCell(0, 0);
}

// The value field is overwritten too, so a value typed but not added is lost when another row
// becomes current.
void CEthObjectsDlg::ShowFields()
{
    m_name->setText(m_model.name);
    m_index->setText(m_model.index);
    m_subIndex->setText(m_model.subIndex);
    m_bitLen->setText(m_model.bitLen);
    m_value->setText(m_model.value);
}

bool CEthObjectsDlg::OnAdd()
{
    m_model.value = m_value->text();
    const bool added = m_model.Add();
    // Add puts the value in upper case; copying it back shows the user what the model holds, such
    // as 1A for a typed 1a.
    m_value->setText(m_model.value);
    return added;
}

// Start-up page ------------------------------------------------------------------------------------

CMotionSlaveStartupPage::CMotionSlaveStartupPage(motion::CMotionSheetModel& sheet)
    : CMotionSlavePage(T("启动参数"), sheet, motion::CMotionSheetModel::emStartup)
{
}

bool CMotionSlaveStartupPage::OnInitDialog()
{
    auto* lay = new QVBoxLayout(this);
    m_grid = MotionGrid(this, motion::CMotionStartupModel::ColumnTitles(), {110, 300, 80, 60, 40});
    // Reopens the editing that MotionGrid switches off; Fill then locks the cells outside the
    // value column.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked);
    lay->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    m_add = new QPushButton(T("添加"), this);
    m_delete = new QPushButton(T("删除"), this);
    m_up = new QPushButton(T("上移"), this);
    m_down = new QPushButton(T("下移"), this);
    for (QPushButton* b : {m_add, m_delete, m_up, m_down})
        buttons->addWidget(b);
    buttons->addStretch(1);
    lay->addLayout(buttons);
    Fill(-1);
    connect(m_add, &QPushButton::clicked, this, &CMotionSlaveStartupPage::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &CMotionSlaveStartupPage::OnDelete);
    connect(m_up, &QPushButton::clicked, this, [this] { OnMove(true); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnMove(false); });
    // Fill raises this signal as well, so without the m_filling test each redraw would be handled
    // as a series of user edits. After a refused edit the grid is redrawn from the model's rows.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling)
            return;
        if (!Model().EditValue(item->row(), item->text()))
            Fill(item->row());
    });
    return true;
}

// Redraws the grid from the model, then moves the current cell to the given row; -1 or a row past
// the end leaves it alone. m_filling has to stay set throughout, because both placing an item and
// changing its flags raise itemChanged.
void CMotionSlaveStartupPage::Fill(int current)
{
    m_filling = true;
    const auto& rows = Model().Rows();
    m_grid->setRowCount(int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        SetMotionRow(m_grid, int(r), MotionCells(rows[r]));
        for (int c = 0; c < 6; ++c)
            if (!motion::CMotionStartupModel::CanEdit(c))
                m_grid->item(int(r), c)->setFlags(m_grid->item(int(r), c)->flags() & ~Qt::ItemIsEditable);
    }
    // The current column is -1 when no cell is current; column 0 is used then.
    if (current >= 0 && current < int(rows.size()))
        m_grid->setCurrentCell(current, std::max(m_grid->currentColumn(), 0));
    m_filling = false;
}

// The browser lives on the stack, so m_browser is valid just during the modal run and is cleared
// before the dialog goes. Each accepted add appends its row at once and makes it current, so
// closing the browser takes nothing back.
void CMotionSlaveStartupPage::OnAdd()
{
    CEthObjectsDlg dlg(Model().Dictionary(), this);
    dlg.Model().onAdd = [this](const motion::CEthObjectsModel& b) {
        Model().Append(b);
        Fill(int(Model().Rows().size()) - 1);
    };
    m_browser = &dlg;
    g_RunModal(dlg);
    m_browser = nullptr;
}

void CMotionSlaveStartupPage::OnDelete()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    Model().Delete(row);
    // The row that moved up becomes current. After deleting the last of three rows (row 2) that is
    // row 1; after deleting the sole row it is -1, which selects nothing.
    Fill(std::min(row, int(Model().Rows().size()) - 1));
}

void CMotionSlaveStartupPage::OnMove(bool up)
{
    // The current cell follows the moved parameter, so repeated clicks carry the same one along:
    // row 3 moved up is current again as row 2.
    const int row = m_grid->currentRow();
    if (up ? Model().MoveUp(row) : Model().MoveDown(row))
        Fill(up ? row - 1 : row + 1);
}
