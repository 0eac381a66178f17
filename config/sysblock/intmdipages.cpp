// The grid pages of the system block sheet: interrupt priorities and inverter links.
#include "config/sysblock/commmodmodel.h"
#include "config/sysblock/intmdimodels.h"
#include "config/sysblock/sysblockdlg.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kNumberTwips = 1500;

// Common setup for both grids. Row 0 holds the titles, so grid row r shows model row r - 1; the
// handlers below all convert by that one.
CFlexGrid* PageGrid(QWidget* parent, const QString& titles)
{
    auto* grid = new CFlexGrid(parent);
    CFlexGridModel& g = grid->Grid();
    g.SetFontName(g_LoadString(63108));
    g.SetColumnTitles(titles);
    g.SetFixedRows(1);
    g.SetFixedCols(0);
    // The grid starts scrolled past its default fixed column; every column is data here.
    g.SetLeftCol(0);
    g.SetEditable(CFlexGridModel::EditKbd);
    g.SetExtendLastCol(true);
    return grid;
}
}  // namespace

void CSysBlockPage::BuildIntPriority()
{
    // The cast is unchecked: this builder may run only on a page whose model is the interrupt
    // priority one.
    auto* m = static_cast<CIntPriorityModel*>(Model());
    auto* lay = new QVBoxLayout(this);
    m_grid = PageGrid(this, CIntPriorityModel::Titles());
    CFlexGridModel& g = m_grid->Grid();
    g.SetColWidth(0, kNumberTwips);
    g.SetColWidth(1, kNumberTwips * 3);
    // The list uses the same texts as PriorityText because SetPriorityText recognises high by
    // comparing with that text; anything else counts as low.
    g.SetColComboList(2, CIntPriorityModel::PriorityText(true) + u'|' + CIntPriorityModel::PriorityText(false));
    // Number and name are the model's: only the priority is edited.
    g.Events.BeforeEdit = [](int, int col, bool& cancel) { cancel = col != 2; };
    g.Events.AfterEdit = [m, &g](int row, int col) {
        if (col == 2)
            m->SetPriorityText(row - 1, g.TextMatrix(row, col));
    };
    lay->addWidget(m_grid, 1);
    AddDefaultsButton(lay);
    CFlexGrid* grid = m_grid;
    // Refills the grid from the model each time it is called, so rows replaced by Load or Defaults
    // appear. The first two columns get the button colour to mark them as not editable.
    m_show = [m, grid] {
        CFlexGridModel& g = grid->Grid();
        const auto& rows = m->Rows();
        g.SetRows(int(rows.size()) + 1);
        const QColor face = grid->palette().color(QPalette::Button);
        for (int i = 0; i < int(rows.size()); ++i) {
            g.SetTextMatrix(i + 1, 0, QString::number(rows[size_t(i)].number));
            g.SetTextMatrix(i + 1, 1, rows[size_t(i)].name);
            g.SetTextMatrix(i + 1, 2, CIntPriorityModel::PriorityText(rows[size_t(i)].high));
            g.SetCellBackColor(i + 1, 0, face);
            g.SetCellBackColor(i + 1, 1, face);
        }
    };
}

void CSysBlockPage::BuildInverters()
{
    auto* m = static_cast<CInverterModel*>(Model());
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(g_DialogText(QStringLiteral("厂家：")), this));
    auto* maker = new QComboBox(this);
    maker->addItems(CInverterModel::Manufacturers());
    top->addWidget(maker);
    top->addStretch(1);
    lay->addLayout(top);
    m_grid = PageGrid(this, CInverterModel::Titles());
    CFlexGrid* grid = m_grid;
    CFlexGridModel& g = grid->Grid();
    g.SetColWidth(0, kNumberTwips);
    g.SetColWidth(1, kNumberTwips);
    g.SetColComboList(2, CInverterModel::PortList());
    g.SetSelectionMode(1);
    lay->addWidget(grid, 1);
    auto* hint = new QLabel(g_DialogText(QStringLiteral("右键单击表格可以插入、删除或添加行")), this);
    hint->setWordWrap(true);
    lay->addWidget(hint);

    // An index of -1 clears the choice in the box. The model list is set here as well, because
    // currentIndexChanged stays silent when the index does not change.
    const auto showMaker = [m, maker, &g] {
        maker->setCurrentIndex(m->GetManufacturer());
        g.SetColComboList(1, CInverterModel::ModelList(m->GetManufacturer()));
    };
    // Connected only after the items were added: filling an empty combo box selects its first
    // entry, which would otherwise set manufacturer 0 in the model.
    connect(maker, &QComboBox::currentIndexChanged, this, [m, &g](int i) {
        m->SetManufacturer(i);
        g.SetColComboList(1, CInverterModel::ModelList(i));
    });
    g.Events.AfterEdit = [m, &g](int row, int col) { m->SetText(row - 1, col, g.TextMatrix(row, col)); };
    g.Events.DblClick = [&g] {
        // Row 0 is the title row and is not opened for editing.
        if (g.Row() > 0)
            g.EditCell();
    };
    // Redraws everything from the model. The row count is set first so that each cell written
    // exists.
    const auto showRows = [m, &g] {
        g.SetRows(m->RowCount() + 1);
        for (int r = 0; r < m->RowCount(); ++r)
            for (int c = 0; c < CInverterModel::colCount; ++c)
                g.SetTextMatrix(r + 1, c, m->GetRow(r)[size_t(c)]);
    };
    g.Events.KeyDown = [m, &g, showRows](int& key, int) {
        if (key == Qt::Key_Delete) {
            // A selection can run upwards or leftwards, so both ends are sorted; the lower limit
            // of 1 keeps the titles out. With the cursor on row 5 and the selection reaching row
            // 2, model rows 1 to 4 are cleared, though the rows themselves stay.
            for (int r = std::max(1, std::min(g.Row(), g.RowSel())); r <= std::max(g.Row(), g.RowSel()); ++r)
                for (int c = std::min(g.Col(), g.ColSel()); c <= std::max(g.Col(), g.ColSel()); ++c)
                    m->SetText(r - 1, c, {});
            showRows();
            key = 0;
        } else if (key == Qt::Key_Down && g.Row() == g.Rows() - 1 && m->AddRow()) {
            // Reached by Down on the last row. AddRow stands last in the condition, so it runs
            // only there, and a full table shows its message without a redraw.
            showRows();
        }
    };
    const struct {
        const char* text;
        std::function<void()> run;
    } commands[] = {
        {"插入行(&I)",
         [m, &g, showRows] {
             // The new row goes above the current one: grid row 3 inserts at model row 2. From the
             // title row it goes in at the top.
             if (m->InsertRow(std::max(g.Row(), 1) - 1))
                 showRows();
         }},
        {"删除行(&D)",
         [m, &g, showRows] {
             // Grid rows 3 to 5 become model rows 2 to 4. With only the title row present the
             // range is 0 to -1, which DeleteRows ignores.
             m->DeleteRows(std::max(1, std::min(g.Row(), g.RowSel())) - 1, std::max(g.Row(), g.RowSel()) - 1);
             showRows();
         }},
        {"添加行(&A)",
         [m, showRows] {
             if (m->AddRow())
                 showRows();
         }},
    };
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const auto& c : commands) {
        auto* a = new QAction(g_DialogText(QString::fromUtf8(c.text)), grid);
        // connect keeps its own copy of the function, so it still works after the local commands
        // array is gone.
        connect(a, &QAction::triggered, grid, c.run);
        grid->addAction(a);
    }
    m_show = [showMaker, showRows] {
        showRows();
        showMaker();
    };
}

// Turns a refusal's field number back into a cell by undoing row * colCount + column. With three
// columns, field 7 is model row 2, column 1, which is grid row 3 below the titles. A negative
// field, as for too many inverters on a port, moves nothing.
void CSysBlockPage::FocusGridCell(int field)
{
    if (!m_grid || field < 0)
        return;
    // The divisor must be the column count the page's own model used to build the number, or the
    // focus lands on the wrong cell.
    const int cols = Model()->GetKind() == CSysBlockPageModel::emCommModules ? int(CCommModulesModel::colCount) : int(CInverterModel::colCount);
    m_grid->Grid().SetRowCol(field / cols + 1, field % cols);
    m_grid->setFocus();
}
