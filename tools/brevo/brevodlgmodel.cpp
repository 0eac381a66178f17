/*
 * Keeps the calculator's choices, grid rows and budget result in step without a window. Init
 * creates the queryer that reads the module table, lays out the grid and selects the first series,
 * which in turn fills the main-module and expansion-module lists. Edits in the grid arrive through
 * event handlers and end in OnCellChanged, which looks up the row's figures. OnCellChanged,
 * RemoveModule and SelectMainModule all finish in ComputeBudget, which rebuilds the result from
 * the grid's text. Signals tell the window to reread the lists and the result.
 */
#include "tools/brevo/brevodlgmodel.h"
#include "extlib/queryer/brevoqueryer.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgridmodel.h"
#include "tools/brevo/brevo_ids.h"

#include <QGuiApplication>
#include <QPalette>
#include <vector>

namespace {
// Widths of the address, module, 5 V, 24 V and kind columns (twips); the supply column takes the rest.
constexpr int kColWidths[] = {800, 1200, 800, 800, 900};
}  // namespace

// The grid is borrowed, and SetupGrid puts handlers capturing this into it, so it must outlive the
// model and not fire events after the model is gone.
CBrevoDlgModel::CBrevoDlgModel(CFlexGridModel& grid, QObject* parent) : QObject(parent), m_grid(grid) {}

CBrevoDlgModel::~CBrevoDlgModel()
{
    // The queryer is given back through Release, not delete; it is null when the table could not
    // be read.
    if (m_queryer)
        m_queryer->Release();
}

void CBrevoDlgModel::Init(const QString& tableXml)
{
    IQueryerCreater creater;
    m_queryer = creater.CreateBrevoQueryer(tableXml);
    if (!m_queryer)
        AfxMessageBox(IDS_BREVO_READ_FAILED, MB_OK | MB_ICONERROR);
    // The grid is laid out even without a queryer, and before SelectPlcType, which writes to its
    // cells and column lists.
    SetupGrid();
    if (m_queryer)
        m_queryer->GetPlcTypeList(m_types);
    emit PlcTypesChanged();
    if (!m_types.isEmpty())
        SelectPlcType(0);
}

void CBrevoDlgModel::SetupGrid()
{
    CFlexGridModel& g = m_grid;
    // One header row plus 32 addresses: row 1 shows address 0 and row 32 shows address 31.
    g.SetRows(kAddresses + 1);
    g.SetCols(6);
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    g.SetRowTexts(0, g_LoadString(IDS_BREVO_GRID_HEADER));
    const QColor buttonFace = QGuiApplication::palette().color(QPalette::Button);
    for (int row = 1; row <= kAddresses; ++row) {
        g.SetTextMatrix(row, colAddress, QString::number(row - 1));
        g.SetCellBackColor(row, colAddress, buttonFace);
    }
    for (int col = 0; col < int(std::size(kColWidths)); ++col)
        g.SetColWidth(col, kColWidths[col]);
    g.SetExtendLastCol(true);
    g.SetCell(CFlexGridModel::PropAlignment, 1, colModule, kAddresses, colSupply, CFlexGridModel::AlignLeftBottom);
    g.SetEditable(CFlexGridModel::EditKbdMouse);
    g.SetColComboList(colSupply, SupplyList());

    // Only the module and the supply can be chosen; every change of a choice counts at once.
    g.Events.BeforeEdit = [this](int, int col, bool& cancel) {
        if (col != colModule && col != colSupply)
            cancel = true;
        else if (col == colSupply)
            m_grid.SetComboList(SupplyList());
    };
    // OnCellChanged reads the cell, not the editor, so the picked text is stored first. This runs
    // while the list is still open.
    g.Events.ChangeEdit = [this] {
        const int row = m_grid.EditRow(), col = m_grid.EditCol();
        m_grid.SetTextMatrix(row, col, m_grid.EditText());
        OnCellChanged(row, col);
    };
    // Delete is taken only outside an editor. Setting key to 0 marks it as handled.
    g.Events.KeyDown = [this](int& key, int) {
        if (key == Qt::Key_Delete && m_grid.Col() == colModule && m_grid.Row() >= 1 && !m_grid.IsEditing()) {
            RemoveModule(m_grid.Row());
            key = 0;
        }
    };
    // A click on a module or supply cell opens its list at once.
    g.Events.Click = [this] {
        const int row = m_grid.MouseRow(), col = m_grid.MouseCol();
        if (!m_grid.IsEditing() && row == m_grid.Row() && col == m_grid.Col() && (col == colModule || col == colSupply))
            m_grid.EditCell(row, col);
    };
}

// The full list has the main supply before the bar and the external one after it, so the
// power-module series drops everything up to the first bar: "Main module|External supply" becomes
// "External supply".
QString CBrevoDlgModel::SupplyList() const
{
    const QString list = g_LoadString(IDS_BREVO_SUPPLY_LIST);
    if (!IsPowerSeries())
        return list;
    const qsizetype bar = list.indexOf(u'|');
    return bar < 0 ? list : list.mid(bar + 1);
}

QString CBrevoDlgModel::PlcType() const
{
    return m_typeIndex >= 0 && m_typeIndex < m_types.size() ? m_types[m_typeIndex] : QString();
}

void CBrevoDlgModel::SelectPlcType(int index)
{
    // An index out of range becomes -1, which makes PlcType empty.
    m_typeIndex = index >= 0 && index < m_types.size() ? index : -1;
    const QString type = PlcType();
    // Selecting the current series again must keep the filled rows. With no series at all both
    // names are empty, so nothing happens then either.
    if (type == m_lastType)
        return;
    m_lastType = type;
    // An open editor belongs to a row and a list that are about to change, so it is closed first.
    m_grid.CancelEdit();
    m_mainModules.clear();
    m_mainIndex = -1;
    m_bProcessEdits = false;
    for (int row = 1; row <= kAddresses; ++row)
        for (int col = colModule; col <= colSupply; ++col)
            m_grid.SetTextMatrix(row, col, QString());
    m_bProcessEdits = true;
    m_bResultVisible = false;
    m_result = tagBrevoResult();
    QString extend;
    if (m_queryer && !type.isEmpty()) {
        m_queryer->GetModuleList(type, m_mainModules);
        m_queryer->GetExtendModuleList(type, extend);
    }
    m_grid.SetColComboList(colModule, extend);
    m_grid.SetColComboList(colSupply, SupplyList());
    emit MainModulesChanged();
    emit ResultChanged();
}

void CBrevoDlgModel::SelectMainModule(int index)
{
    // The index is checked here and reset whenever the list is replaced, so ComputeBudget can use
    // it without another range check.
    m_mainIndex = index >= 0 && index < m_mainModules.size() ? index : -1;
    ComputeBudget();
}

void CBrevoDlgModel::RemoveModule(int row)
{
    if (row < 1 || row > kAddresses)
        return;
    // OnCellChanged ignores calls while this is false, so emptying a row costs one computation at
    // the end instead of one per cell.
    m_bProcessEdits = false;
    for (int col = colModule; col <= colSupply; ++col)
        m_grid.SetTextMatrix(row, col, QString());
    m_bProcessEdits = true;
    ComputeBudget();
}

EBrevoSupply CBrevoDlgModel::SupplyOf(int row) const
{
    const QString supply = m_grid.TextMatrix(row, colSupply);
    if (supply.isEmpty())
        return EBrevoSupply::Empty;
    // The comparison is with the text in the current language; any other non-empty text counts as
    // external.
    return supply == g_LoadString(IDS_BREVO_MAIN_SUPPLY) ? EBrevoSupply::Main : EBrevoSupply::External;
}

void CBrevoDlgModel::OnCellChanged(int row, int col)
{
    if (!m_bProcessEdits || row < 1 || row > kAddresses || (col != colModule && col != colSupply))
        return;
    const QString type = PlcType();
    const QString module = m_grid.TextMatrix(row, colModule);
    // o1 goes to the 5 V column; the 24 V column takes o2 on main supply and o3 otherwise.
    int o1 = 0, o2 = 0, o3 = 0, o4 = 0;
    if (col == colModule) {
        if (module.isEmpty()) {
            for (int c = col5V; c <= colSupply; ++c)
                m_grid.SetTextMatrix(row, c, QString());
        } else if (m_queryer) {
            // A new module starts on the main module's supply, unless it can only be supplied
            // externally; its figures are those of the supply it gets.
            const bool external = IsPowerSeries() || g_BrevoIsSpecialModule(module);
            const EBrevoSupply supply = external ? EBrevoSupply::External : EBrevoSupply::Main;
            // The supply selects the table entry through its suffix. If the lookup fails, the row
            // keeps its previous figures. A negative 5 V figure means the module supplies current:
            // NX-POW24 gives -1500 and is shown as active.
            if (m_queryer->GetPowerData(BREVO_EXTEND_MODULE, type, module + g_BrevoSuffix(supply), o1, o2, o3, o4)) {
                m_grid.SetTextMatrix(row, col5V, QString::number(o1));
                m_grid.SetTextMatrix(row, col24V, QString::number(external ? o3 : o2));
                m_grid.SetTextMatrix(row, colSupply, g_LoadString(external ? IDS_BREVO_EXTERNAL_SUPPLY : IDS_BREVO_MAIN_SUPPLY));
                m_grid.SetTextMatrix(row, colKind, g_LoadString(o1 < 0 ? IDS_BREVO_ACTIVE : IDS_BREVO_PASSIVE));
            }
        }
    } else if (!module.isEmpty() && m_queryer) {
        // Only the 24 V figure depends on the supply, so the other cells stay: NX-16 goes from 95
        // to 0 when switched to external.
        const EBrevoSupply supply = SupplyOf(row);
        if (m_queryer->GetPowerData(BREVO_EXTEND_MODULE, type, module + g_BrevoSuffix(supply), o1, o2, o3, o4))
            m_grid.SetTextMatrix(row, col24V, QString::number(supply == EBrevoSupply::Main ? o2 : o3));
    }
    ComputeBudget();
}

void CBrevoDlgModel::ComputeBudget()
{
    if (!m_queryer || m_typeIndex < 0 || m_mainIndex < 0)
        return;
    // Empty addresses are passed on too, so index 0 is address 0 and the order of the modules is
    // kept.
    std::vector<tagBrevoRow> rows(kAddresses);
    for (int row = 1; row <= kAddresses; ++row)
        rows[size_t(row - 1)] = {m_grid.TextMatrix(row, colModule), SupplyOf(row)};
    m_result = CBrevoBudget(*m_queryer, PlcType(), IsPowerSeries()).Compute(m_mainModules[m_mainIndex], rows);
    m_bResultVisible = true;
    emit ResultChanged();
}

QString CBrevoDlgModel::CurrentLeftText() const
{
    return m_bResultVisible ? QString::number(m_result.nCurrentLeft) : QString();
}
