// The left extension modules page of the system block sheet: a grid of four rows, the module
// kind chosen in the first column, the module's own dialog behind the second.
#include "app/commmoduleeditor.h"
#include "app/strovikapp.h"
#include "config/sysblock/commmoddlgs.h"
#include "config/sysblock/commmodmodel.h"
#include "config/sysblock/sysblockdlg.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kKindColumnTwips = 2000;

// The module's own dialog; the module changes only when it ends with OK.
void OpenCommModule(CCommModal& module, QWidget* parent)
{
    CStrovikApp* app = AfxGetApp();
    switch (module.wKind) {
    case CCommModal::emProfibus: {
        int first = 0, last = 65535, base = 10;
        // Without an application or a hardware queryer the full 16-bit range stands. The limits
        // are set again after a failed query because the call receives both variables and may have
        // changed them.
        if (IHardwareQueryer* hw = app ? app->GetHardwareQueryer() : nullptr;
            hw && !hw->GetElemRange(QStringLiteral("D"), 10, first, last, base))
            first = 0, last = 65535;
        CProfiBusComm dlg(&module, first, last, parent);
        g_RunModal(dlg);
        break;
    }
    case CCommModal::emSerial: {
        CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
        CComm485Dlg dlg(&module, dc ? tagPortCaps::From(*dc) : tagPortCaps{}, parent);
        g_RunModal(dlg);
        break;
    }
    case CCommModal::emCanOpen:
        // The CANopen editor is looked up as a service at each opening and is given only the body,
        // so the module's id and kind stay outside its reach. When none is registered, the user
        // gets a message instead.
        if (ICanOpenModuleEditor* editor = app ? app->Services().Get<ICanOpenModuleEditor>() : nullptr)
            editor->EditCanOpenModule(module.body);
        else
            g_ReportNotAvailable(g_DialogText(QStringLiteral("CANopen配置")));
        break;
    default: break;
    }
}
}  // namespace

// Builds the grid and ties its events to the model. The handlers change the model first and then
// redraw from it, so the cells hold no state of their own. The cast requires the page's model to
// be a CCommModulesModel, and the handlers keep plain pointers and references to it and the grid,
// which must both live as long as events can arrive.
void CSysBlockPage::BuildCommModules()
{
    auto* m = static_cast<CCommModulesModel*>(Model());
    auto* lay = new QVBoxLayout(this);
    m_grid = new CFlexGrid(this);
    CFlexGrid* grid = m_grid;
    CFlexGridModel& g = grid->Grid();
    g.SetFontName(g_LoadString(63108));
    g.SetColumnTitles(CCommModulesModel::Titles());
    g.SetFixedRows(1);
    g.SetFixedCols(0);
    g.SetLeftCol(0);
    // The extra row is the fixed title row, which makes grid rows 1 to 4 the same numbers as the
    // model's rows.
    g.SetRows(CCommModulesModel::nRows + 1);
    g.SetColWidth(CCommModulesModel::colKind, kKindColumnTwips);
    g.SetExtendLastCol(true);
    g.SetEditable(CFlexGridModel::EditKbd);
    g.SetColComboList(CCommModulesModel::colKind, m->KindList());
    lay->addWidget(grid, 1);
    auto* hint =
        new QLabel(g_DialogText(QStringLiteral(
                       "选择模块类型后，双击鼠标或点击右面的“...”按钮可以对该模块进行详细设置，按[Delete]键可以将之删除")),
                   this);
    hint->setWordWrap(true);
    lay->addWidget(hint);

    const auto showRows = [m, &g] {
        for (int row = 1; row <= CCommModulesModel::nRows; ++row) {
            g.SetTextMatrix(row, CCommModulesModel::colKind, m->KindText(row));
            g.SetTextMatrix(row, CCommModulesModel::colSettings, m->SettingsText(row));
        }
        // The "..." button belongs to the whole settings column.
        g.SetColComboList(CCommModulesModel::colSettings, m->HasShownModule() ? QStringLiteral("...") : QString());
    };
    // An empty row opens nothing. No redraw follows the dialog, because the cells show only the
    // kind and whether a module exists, and neither depends on the settings.
    const auto open = [m, grid](int row) {
        if (CCommModal* module = m->Module(row))
            OpenCommModule(*module, grid);
    };
    // Only the kind is typed or chosen; the settings cell opens the module's dialog.
    g.Events.BeforeEdit = [m](int row, int col, bool& cancel) {
        cancel = row < 1 || (col == CCommModulesModel::colSettings && !m->Module(row));
    };
    // The redraw shows what the model accepted: a typed text that names no offered kind disappears
    // from the cell, and the settings text comes or goes with the module.
    g.Events.AfterEdit = [m, &g, showRows](int row, int col) {
        if (col == CCommModulesModel::colKind && row >= 1) {
            m->SetKindText(row, g.TextMatrix(row, col));
            showRows();
        }
    };
    // Delete acts only in the kind column of a module row; the key is zeroed just in that case and
    // otherwise left as it came.
    g.Events.KeyDown = [m, &g, showRows](int& key, int) {
        if (key == Qt::Key_Delete && g.Col() == CCommModulesModel::colKind && g.Row() >= 1) {
            m->SetKindText(g.Row(), QString());
            showRows();
            key = 0;
        }
    };
    g.Events.CellButtonClick = [open](int row, int) { open(row); };
    // A double click in either column opens the current row's module; row 0 is the title.
    g.Events.DblClick = [&g, open] {
        if (g.Row() > 0)
            open(g.Row());
    };
    // Nothing has filled the rows yet at this point; they get their texts when m_show is run.
    m_show = showRows;
}
