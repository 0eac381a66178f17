/*
 * Connects the grid tables to the document and view framework. A view owns a flex grid and a rules
 * object, and routes edit commands, menus, find requests and table printing to those rules.
 * Documents have no direct link to the rules: they walk their open views to pass on mode changes
 * and refreshes. The global variable list belongs to the project, while the element monitor's rows
 * live in its document, so text typed in the grid is written back to that data before a save, an
 * added element or a refill on activation. Command handlers capture the rules as a raw pointer, so
 * the rules object must exist before the commands are registered.
 */
#include "tables/tabledocs.h"
#include "app/appservices.h"
#include "app/childframe.h"
#include "app/framesvc.h"
#include "app/panes/panemenus.h"
#include "app/project/programlocals.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/commtypes.h"
#include "platform/core/registry.h"
#include "platform/core/services.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/printjob.h"
#include "tables/crossrefviews.h"
#include "tables/elemmongrid.h"
#include "tables/graphicmon.h"
#include "tables/gridprint.h"
#include "tables/gvtgrid.h"
#include "tables/lvtgrid.h"
#include "tables/tableenv.h"
#include "tables/tableids.h"
#include <QAction>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTabBar>
#include <algorithm>

namespace {
// Each column width is one number under this key, named by table and column index: column 2 of the
// global variable table is stored as GVT.2.
const QString kWidthsKey = QStringLiteral("Settings\\GridColumns");
}

namespace {
// Lets a caller that holds only a CDocument add a row to a monitor table. The cast decides: a null
// document or one of another class gives false and nothing changes.
class CMonitorTableEditor : public IMonitorTableEditor {
public:
    bool AddElement(CDocument* doc, const QString& name, quint32 dataType) override
    {
        auto* table = qobject_cast<CElemMonDoc*>(doc);
        return table && table->AddElement(name, dataType);
    }
};
}  // namespace

void g_RegisterTableServices(CServiceRegistry& services) { services.Provide<IMonitorTableEditor>(std::make_unique<CMonitorTableEditor>()); }

void g_RegisterTableClasses()
{
    g_RegisterClass<CCrossRefTblDoc>("CCrossRefTblDoc");
    g_RegisterClass<CCrossRefTblView>("CCrossRefTblView");
    g_RegisterClass<CCRTUsageDoc>("CCRTUsageDoc");
    g_RegisterClass<CCRTUsageView>("CCRTUsageView");
    g_RegisterClass<CGVTDoc>("CGVTDoc");
    g_RegisterClass<CGVTView>("CGVTView");
    g_RegisterClass<CElemMonDoc>("CElemMonDoc");
    g_RegisterClass<CElemMonView>("CElemMonView");
    g_RegisterClass<CLVTView>("CLVTView");
    g_RegisterClass<CElemGraphicMonDoc>("CElemGraphicMonDoc");
    g_RegisterClass<CElemGraphicMonView>("CElemGraphicMonView");
}

// ---- Grid view base ----------------------------------------------------------------------------------

CTableView::CTableView(QWidget* parent)
    : CView(parent), m_pGrid(new CFlexGrid(this)), m_pEnv(g_TableEnvForNewView())
{
    // Widths the user drags are kept per table.
    m_pGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view sees the grid's events before the grid does, which lets eventFilter take the
    // keyboard menu keys away from it.
    m_pGrid->installEventFilter(this);
    connect(m_pGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QMenu* menu = BuildContextMenu(pos)) {
            // exec returns only when the menu has closed, so the menu can be deleted right after
            // it. The position counts as a viewport position both for finding the cell and for
            // placing the menu.
            menu->exec(m_pGrid->viewport()->mapToGlobal(pos));
            delete menu;
        }
    });
    connect(m_pGrid, &CFlexGrid::ColumnResized, this, [this](int col) {
        // The name stays empty until RestoreColumnWidths sets it, so column changes during set-up
        // are not written to the settings.
        if (!m_strWidthsName.isEmpty())
            CRegistry::SetDword(CRegistry::AppKey() + u'\\' + kWidthsKey, QStringLiteral("%1.%2").arg(m_strWidthsName).arg(col),
                                DWORD(m_pGrid->Grid().ColWidth(col)));
    });
}

CTableView::~CTableView() = default;

LRESULT CTableView::OnMessage(UINT msg, WPARAM wParam, LPARAM)
{
    // The message carries only the action, in wParam; the search text and options are fetched from
    // the environment when it arrives. Without a table, or when the environment has no request to
    // give, nothing happens. The result is 0 in every case.
    if (msg != WM_FIND_REPLACE || !Table())
        return 0;
    tagFindParams params;
    if (Env().FindRequest(params))
        Table()->OnFindReplace(int(wParam), params);
    return 0;
}

QMenu* CTableView::BuildContextMenu(const QPoint& viewportPos)
{
    if (!ContextMenuId() || !Table())
        return nullptr;
    // The selection is settled before the menu is built, because the menu is made for the cells
    // marked at that moment. A point outside the cells leaves the selection as it is and still
    // gets a menu.
    int row = -1, col = -1;
    if (m_pGrid->CellAt(viewportPos, row, col))
        Table()->SelectForContextMenu(row, col);
    return BuildMenuForSelection();
}

void CTableView::ShowKeyboardMenu()
{
    if (!ContextMenuId() || !Table())
        return;
    QMenu* menu = BuildMenuForSelection();
    if (!menu)
        return;
    // Unlike the mouse path, which deletes the menu after exec, this menu deletes itself on
    // closing, so nothing here may delete it or keep the pointer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const CFlexGridModel& g = m_pGrid->Grid();
    // A row or column below 0 means there is no current cell; an empty rectangle is then passed on
    // in place of the cell's.
    const QRect cell = g.Row() >= 0 && g.Col() >= 0 ? m_pGrid->CellRect(g.Row(), g.Col()) : QRect();
    g_PopupFromKeyboard(menu, g_KeyboardMenuPoint(m_pGrid->viewport(), cell));
}

bool CTableView::eventFilter(QObject* watched, QEvent* event)
{
    // The window system makes a context menu request of the Menu key on some platforms only
    // (with the pointer's place), and of Shift+F10 on none: both keys are taken here, and a
    // request of the keyboard opens the menu at the current cell.
    if (watched == m_pGrid && ContextMenuId()) {
        const bool key = event->type() == QEvent::KeyPress && g_IsContextMenuKey(static_cast<QKeyEvent*>(event));
        const bool request = event->type() == QEvent::ContextMenu &&
                             static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
        // Returning true keeps the event from the grid. Under its custom menu policy the grid
        // would otherwise answer a keyboard request with customContextMenuRequested, and a second
        // menu would open.
        if (key || request) {
            ShowKeyboardMenu();
            return true;
        }
    }
    return CView::eventFilter(watched, event);
}

QMenu* CTableView::BuildMenuForSelection()
{
    // The table's commands first, then its document's and the main window's.
    const auto chain = [this] { return g_ViewCommandChain({this, GetDocument()}, false); };
    // The chain is handed over as a function rather than a finished list, and it is called once
    // more below to find out which commands have a taker.
    QMenu* menu = g_BuildPaneMenu(ContextMenuId(), chain, this);
    if (!menu)
        return nullptr;
    // Tables share a menu: a command no target of this one takes (another table's export) is
    // left out rather than shown greyed for good, and so is a separator it leaves alone.
    const std::vector<CCmdTarget*> targets = chain();
    // Holds the last action kept, which is what decides about separators. From Copy, separator,
    // Export, separator, Print with no taker for Export, Export goes first; the second separator
    // then follows a kept separator and goes too, leaving Copy, separator, Print. A separator at
    // the top has no kept action before it and is dropped.
    QAction* previous = nullptr;
    // actions() returns a list of its own, so removing an action from the menu does not disturb
    // the loop.
    for (QAction* a : menu->actions()) {
        const UINT id = CCommandActions::CommandId(a);
        const bool taken = std::any_of(targets.begin(), targets.end(), [id](CCmdTarget* t) { return t->HasHandler(id); });
        // Only an action with a nonzero command id can be dropped for want of a handler; one
        // without an id stays unless it is a surplus separator.
        if ((id && !taken) || (a->isSeparator() && (!previous || previous->isSeparator())))
            menu->removeAction(a);
        else
            previous = a;
    }
    // The loop compares backwards only, so a separator left at the very end has to be removed
    // here.
    if (previous && previous->isSeparator())
        menu->removeAction(previous);
    return menu;
}

void CTableView::RestoreColumnWidths(const QString& name)
{
    // Setting the name also switches on the saving of widths. Call this after the rules have set
    // up their columns, since the loop covers only the columns the grid has now.
    m_strWidthsName = name;
    CFlexGridModel& g = m_pGrid->Grid();
    for (int c = 0; c < g.Cols(); ++c) {
        // Hidden columns are passed over, so a stored width cannot bring one back into view.
        if (g.ColHidden(c))
            continue;
        const DWORD w = CRegistry::GetDword(CRegistry::AppKey() + u'\\' + kWidthsKey, QStringLiteral("%1.%2").arg(name).arg(c), 0);
        // A missing value reads as 0, so a column never resized keeps its default width. Only 1 to
        // 99999 is accepted, which keeps a damaged setting from producing an unusable column.
        if (w > 0 && w < 100000)
            g.SetColWidth(c, int(w));
    }
}

void CTableView::AddTabBar(QTabBar* tabs)
{
    // resizeEvent places the bar through this pointer; with the view as its parent, the bar is
    // deleted along with the view.
    m_pTabs = tabs;
    tabs->setParent(this);
    tabs->setDrawBase(true);
    tabs->setExpanding(false);
}

void CTableView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    int top = 0;
    if (m_pTabs && !m_pTabs->isHidden()) {
        // The bar starts 5 pixels down and the grid takes what is left below it: with a bar 24
        // pixels high the grid begins at 29 and gets the view's height less 29. Without a visible
        // bar it begins at 0.
        m_pTabs->setGeometry(0, 5, width(), m_pTabs->sizeHint().height());
        top = 5 + m_pTabs->sizeHint().height();
    }
    m_pGrid->setGeometry(0, top, width(), height() - top);
}

void CTableView::RegisterGridCommands()
{
    // The pointer is read once and captured by the handlers below, so Table() must already return
    // the view's rules. The base constructor cannot make this call; the derived views do so once
    // m_pRules is set, and must not replace the rules afterwards without registering again.
    CGridTable* t = Table();
    // Wraps a test so that it runs at each update of a command, letting the enabled state follow
    // the selection and mode of that moment.
    auto rule = [](std::function<bool()> f) { return [f](CCmdUI& ui) { ui.Enable(f()); }; };
    OnCommand(ID_EDIT_UNDO, [t] { t->OnEditUndo(); });
    OnUpdate(ID_EDIT_UNDO, rule([t] { return t->CanUndo(); }));
    OnCommand(ID_EDIT_REDO, [t] { t->OnEditRedo(); });
    OnUpdate(ID_EDIT_REDO, rule([t] { return t->CanRedo(); }));
    OnCommand(ID_EDIT_COPY, [t] { t->OnEditCopy(); });
    OnUpdate(ID_EDIT_COPY, rule([t] { return t->CanCopy(); }));
    OnCommand(ID_EDIT_CUT, [t] { t->OnEditCut(); });
    OnUpdate(ID_EDIT_CUT, rule([t] { return t->CanCutOrClear(); }));
    OnCommand(ID_EDIT_CLEAR, [t] { t->OnEditClear(); });
    OnUpdate(ID_EDIT_CLEAR, rule([t] { return t->CanCutOrClear(); }));
    OnCommand(ID_EDIT_PASTE, [t] { t->OnEditPaste(); });
    OnUpdate(ID_EDIT_PASTE, rule([t] { return t->CanPaste(); }));
    OnCommand(ID_EDIT_SELECT_ALL, [t] { t->OnEditSelectAll(); });
    OnUpdate(ID_EDIT_SELECT_ALL, rule([t] { return t->CanSelectAll(); }));
    OnCommand(ID_ROW_INSERT, [t] { t->OnRowInsert(); });
    // The three row commands ask only whether the table may be edited; they test no selection
    // here.
    OnUpdate(ID_ROW_INSERT, rule([t] { return t->CanEdit() != 0; }));
    OnCommand(ID_ROW_DELETE, [t] { t->OnRowDelete(); });
    OnUpdate(ID_ROW_DELETE, rule([t] { return t->CanEdit() != 0; }));
    OnCommand(ID_ROW_APPEND, [t] { t->OnRowAppend(); });
    OnUpdate(ID_ROW_APPEND, rule([t] { return t->CanEdit() != 0; }));
}

void CTableView::RegisterPrintCommands()
{
    OnCommand(ID_FILE_PRINT, [this] {
        // Looked up when the command runs, not at registration, and the pages are laid out from
        // the table as it is then.
        if (CGridTable* t = Table()) {
            CGridPrintLayout pages = CGridPrintLayout::ForTable(*t);
            g_RunPrintDialog(this, pages);
        }
    });
    OnCommand(ID_FILE_PRINT_PREVIEW, [this] {
        if (CGridTable* t = Table()) {
            CGridPrintLayout pages = CGridPrintLayout::ForTable(*t);
            g_RunPrintPreview(this, pages);
        }
    });
    OnCommand(ID_FILE_PRINT_SETUP, [this] { g_RunPageSetup(this); });
    for (UINT id : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP})
        OnUpdate(id, [](CCmdUI& ui) { ui.Enable(); });
}

// ---- Global variable table ---------------------------------------------------------------------------

BOOL CGVTDoc::OnOpenDocument(const QString& path)
{
    // The table itself belongs to the project's data centre, which read it with the project.
    SetPathName(path, FALSE);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CGVTDoc::OnSaveDocument(const QString& path)
{
    // The document holds no rows of its own: what gets written is the project's list. With no
    // list, or when writing fails, the modified flag stays set so the changes still count as
    // unsaved.
    CGVTList* list = CAppTableEnv::Instance().GlobalVars();
    if (!list || !list->SaveFile(path))
        return FALSE;
    SetModifiedFlag(FALSE);
    UpdateFrameTitle();
    return TRUE;
}

BOOL CGVTDoc::SetMonitorMode(BOOL on)
{
    // Every open view of the table is told; views of other classes are passed over. Only the value
    // 1 turns monitoring on here, any other turns it off.
    for (CView* v : GetViews())
        if (auto* g = qobject_cast<CGVTView*>(v))
            g->Rules()->SetMonitoring(on == 1);
    return 1;
}

BOOL CGVTDoc::SetOnlineModifyMode(BOOL on)
{
    for (CView* v : GetViews())
        if (auto* g = qobject_cast<CGVTView*>(v))
            g->Rules()->SetOnlineModify(on);
    return 1;
}

void CGVTDoc::RefreshLayout()
{
    for (CView* v : GetViews())
        if (auto* g = qobject_cast<CGVTView*>(v))
            g->Rules()->FillGrid();
}

CGVTView::CGVTView() : m_pRules(std::make_unique<CGVTGrid>(m_pGrid->Grid(), Env()))
{
    RegisterGridCommands();
    RegisterPrintCommands();
    // The rules were built in the initialiser list on the base's grid. The view owns them, so the
    // raw pointer in the handlers holds as long as the view does.
    CGVTGrid* r = m_pRules.get();
    OnCommand(ID_SERIES_FILL, [r] { r->OnSeriesFill(); });
    OnUpdate(ID_SERIES_FILL, [r](CCmdUI& ui) { ui.Enable(r->CanSeriesFill()); });
    OnCommand(ID_GVT_EXPORT, [r] { r->OnExport(); });
    OnCommand(ID_GVT_IMPORT, [r] { r->OnImport(); });
    OnUpdate(ID_GVT_IMPORT, [r](CCmdUI& ui) { ui.Enable(r->CanEdit() != 0); });
    AddTabBar(new QTabBar);
    connect(m_pTabs, &QTabBar::currentChanged, this, [this](int tab) { m_pRules->SetTab(tab); });
}

CGVTView::~CGVTView() = default;

CGridTable* CGVTView::Table() const { return m_pRules.get(); }

void CGVTView::OnInitialUpdate()
{
    m_pRules->SetDocument(GetDocument());
    m_pRules->InitialUpdate();
    // A tab bar reports a change of current tab when it gets its first tab. Blocked, that report
    // does not reach SetTab while the captions are still being added.
    const QSignalBlocker block(m_pTabs);
    for (const QString& caption : m_pRules->TabCaptions())
        m_pTabs->addTab(caption);
    RestoreColumnWidths(QStringLiteral("GVT"));
    // The bar's height may change with its captions, and the grid starts below it, so the layout
    // is done again at once.
    resizeEvent(nullptr);
}

void CGVTView::OnWindowActivated()
{
    m_pRules->SetMonitoring(Env().IsMonitoring());
    m_pRules->SetOnlineModify(Env().IsOnlineModify());
    m_pRules->FillGrid();
}

// ---- Local variable pane -----------------------------------------------------------------------------

CLVTView::CLVTView() : m_pRules(std::make_unique<CLVTGrid>(m_pGrid->Grid(), Env()))
{
    RegisterGridCommands();
    // Printing from the pane prints the program, as its view does (and only when its view prints).
    const auto printable = [this](UINT id) {
        auto* program = qobject_cast<CMDIDocBase*>(GetDocument());
        // A protected program does not print from the pane, whatever its views would allow.
        if (!program || program->IsProtected())
            return false;
        for (CView* v : program->GetViews()) {
            // This pane must be left out: its own update handler calls printable, so asking it
            // would recurse without end.
            if (v == this || !v->HasHandler(id))
                continue;
            CCmdUI ui;
            ui.m_nID = id;
            // The first other view with a handler decides. Its own update handler fills in the
            // fresh CCmdUI, so the pane's command is enabled exactly when that view's is.
            v->OnUpdateCmdUI(ui);
            return ui.m_bEnabled;
        }
        return false;
    };
    OnCommand(ID_FILE_PRINT, [this, printable] {
        // Checked again when the command runs, as the state may have changed since the last
        // update. A true result also means the document is a CMDIDocBase, so the cast in the next
        // line is not null.
        if (printable(ID_FILE_PRINT))
            qobject_cast<CMDIDocBase*>(GetDocument())->Print();
    });
    OnCommand(ID_FILE_PRINT_PREVIEW, [this, printable] {
        if (printable(ID_FILE_PRINT_PREVIEW))
            qobject_cast<CMDIDocBase*>(GetDocument())->PrintPreview();
    });
    for (UINT id : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW})
        OnUpdate(id, [printable, id](CCmdUI& ui) { ui.Enable(printable(id)); });
    OnCommand(ID_FILE_PRINT_SETUP, [this] { g_RunPageSetup(this); });
    OnUpdate(ID_FILE_PRINT_SETUP, [](CCmdUI& ui) { ui.Enable(); });
    m_pGrid->installEventFilter(this);
}

CLVTView::~CLVTView() = default;

CGridTable* CLVTView::Table() const { return m_pRules.get(); }

void CLVTView::OnInitialUpdate()
{
    // The program's variables as typed go with its window: calls of it read its file again.
    if (CDocument* doc = GetDocument())
        connect(doc, &CDocument::closing, this, [this] {
            // The id is asked for when the document closes, not when the pane opens, and a
            // negative one is not reported. With the pane as the connection's context, nothing is
            // called once the pane is gone.
            if (const int id = m_pRules->GetDocFileId(); id >= 0)
                CLocalVarsWatch::Tell(id);
        });
    m_pRules->SetDocument(GetDocument());
    m_pRules->InitialUpdate();
    RestoreColumnWidths(QStringLiteral("LVT"));
    resizeEvent(nullptr);
}

void CLVTView::Activate()
{
    m_pRules->SetMonitoring(Env().IsMonitoring());
    m_pRules->SetOnlineModify(Env().IsOnlineModify() ? 1 : 0);
}

namespace {
// No cell stands before the cursor: Shift+Tab would leave the grid.
bool AtFirstCell(const CFlexGridModel& g)
{
    // A grid with nothing but header rows or columns has no cell to step back to.
    if (g.Rows() <= g.FixedRows() || g.Cols() <= g.FixedCols())
        return true;
    if (g.Row() > g.FixedRows())
        return false;
    // Columns that are hidden or 0 wide do not count as cells. With one fixed column and column 1
    // hidden, a cursor in column 2 is at the first cell; in column 3 it is not, because column 2
    // can still be reached.
    for (int c = g.FixedCols(); c < g.Col(); ++c)
        if (!g.ColHidden(c) && g.ColWidth(c) != 0)
            return false;
    return true;
}
}  // namespace

bool CLVTView::eventFilter(QObject* watched, QEvent* event)
{
    // Focus entering the grid counts as activating the pane, so its modes are brought up to date.
    // The event still goes on to the grid.
    if (watched == m_pGrid && event->type() == QEvent::FocusIn)
        Activate();
    // The keys go back to the program below: Escape (an open cell edit takes it first, as its
    // cancel) and Shift+Tab from the first cell, the way Tab came in.
    if (watched == m_pGrid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift is left out of the test on purpose: Shift+Tab arrives as Backtab with Shift held,
        // and would otherwise never match.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const CFlexGridModel& g = m_pGrid->Grid();
        if (plain && !g.IsEditing() && (key->key() == Qt::Key_Escape || (key->key() == Qt::Key_Backtab && AtFirstCell(g)))) {
            // The frame is found by climbing the parents, however many widgets lie between. With
            // no CChildFrame among them the key is not consumed and goes on to the base filter.
            for (QWidget* w = parentWidget(); w; w = w->parentWidget())
                if (auto* child = qobject_cast<CChildFrame*>(w)) {
                    child->ActivateProgramView();
                    return true;
                }
        }
    }
    return CTableView::eventFilter(watched, event);
}

QSize CLVTView::sizeHint() const
{
    constexpr int kShownRows = 5;   // the header and four variables
    const int frame = 2 * m_pGrid->frameWidth();
    // Room for the horizontal scroll bar is added whether or not it shows, so it cannot cover the
    // last row. With rows of 20 pixels, a frame of 1 and a bar of 15 the height is 2 + 100 + 15 =
    // 117.
    const int scroll = m_pGrid->horizontalScrollBar()->sizeHint().height();
    return {CTableView::sizeHint().width(), frame + kShownRows * m_pGrid->DefaultRowHeight() + scroll};
}

void CLVTView::SetLVTList(CLVTList* list) { m_pRules->SetLVTList(list); }
void CLVTView::SetPOUKind(int kind) { m_pRules->SetPOUKind(kind); }
void CLVTView::SetOnlineModify(int on) { m_pRules->SetOnlineModify(on); }
void CLVTView::SetProtected(BOOL on) { m_pRules->SetReadOnly(on != 0); }
void CLVTView::FillGrid() { m_pRules->FillGrid(); }

// ---- Element monitor table ---------------------------------------------------------------------------

BOOL CElemMonDoc::OnOpenDocument(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        // A missing file starts the document as a new one, but FALSE still tells the caller that
        // nothing was opened. The path is set only after a successful read.
        OnNewDocument();
        return FALSE;
    }
    if (!m_data.OpenFile(path))
        return FALSE;
    SetPathName(path, FALSE);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CElemMonDoc::OnSaveDocument(const QString& path)
{
    // Cells typed since the last transfer exist only in the grid, so they go into the data first.
    // Without an open view the data is written as it stands.
    if (CElemMonGrid* r = Rules())
        r->UpdateDataFromGrid();
    if (!m_data.SaveFile(path))
        return FALSE;
    SetModifiedFlag(FALSE);
    UpdateFrameTitle();
    return TRUE;
}

bool CElemMonDoc::AddElement(const QString& name, quint32 dataType)
{
    CElemMonGrid* rules = Rules();
    // The rows are counted in the data and the grid is refilled from it below, so anything typed
    // but not yet transferred would be lost without this step.
    if (rules)
        rules->UpdateDataFromGrid();
    CElemMonArray* items = m_data.GetElemMonArray();
    if (items->GetCount() >= CElemMonArray::kMaxItems)
        return false;
    // The element takes the first of the empty rows at the end (the row to type into), as a
    // typed one would; the rows below it stay.
    int empty = 0;
    // Counts back from the last row and stops at the first named one, so blank rows between
    // elements stay where they are. A name of spaces only counts as blank.
    while (empty < items->GetCount() && items->GetAt(items->GetCount() - 1 - empty).strName.trimmed().isEmpty())
        ++empty;
    for (int k = 0; k < empty; ++k)
        items->RemoveAt(items->GetCount() - 1);
    items->AddElem(name, dataType);
    // One blank row has been used up and the others are put back. Of 10 rows with the last 3
    // blank, 7 remain, the element makes 8 and 2 blanks bring back 10. With no blanks the count is
    // held at 0 and the table grows by one row.
    items->AddElemtoEnd(std::max(0, empty - 1));
    // With no open view only the data changes. Otherwise the grid is filled first, so the watch
    // list is renewed from rows that include the new element.
    if (rules) {
        rules->FillGrid();
        rules->WatchListChanged();
    }
    return true;
}

CElemMonGrid* CElemMonDoc::Rules() const
{
    // Only the first monitor view is used. The result is null with no such view open, and also
    // before that view's OnInitialUpdate has made its rules, so callers must test it.
    for (CView* v : GetViews())
        if (auto* m = qobject_cast<CElemMonView*>(v))
            return m->Rules();
    return nullptr;
}

BOOL CElemMonDoc::FillMonitorBuffer(CMonitElemBuffer* buffer)
{
    CElemMonGrid* r = Rules();
    // With no rules to ask, the buffer is left untouched and FALSE is returned.
    return r ? r->FillMonitorBuffer(buffer) : FALSE;
}

BOOL CElemMonDoc::ReadMonitorBuffer(CMonitElemBuffer* buffer)
{
    CElemMonGrid* r = Rules();
    return r ? r->ReadMonitorBuffer(buffer) : FALSE;
}

BOOL CElemMonDoc::SetMonitorMode(BOOL on)
{
    if (CElemMonGrid* r = Rules())
        r->SetMonitorMode(on != 0);
    UpdateAllViews(nullptr);
    return 1;
}

BOOL CElemMonDoc::SetOnlineModifyMode(BOOL on)
{
    if (CElemMonGrid* r = Rules())
        r->SetOnlineModify(on);
    UpdateAllViews(nullptr);
    return 1;
}

void CElemMonDoc::SetAddressingWay(int way)
{
    // The change is made in the data, using the project's global variables, which may be null with
    // no project. The grid shows its own copy of the rows and is filled again afterwards.
    m_data.SetAddressingWay(CAppTableEnv::Instance().GlobalVars(), way);
    if (CElemMonGrid* r = Rules())
        r->FillGrid();
}

// The rules need the document's data, which is not at hand yet, so they are made in
// OnInitialUpdate. Until then Table() returns null, and the base's find, menu and print code tests
// for that.
CElemMonView::CElemMonView() {}

CElemMonView::~CElemMonView() = default;

CGridTable* CElemMonView::Table() const { return m_pRules.get(); }

void CElemMonView::OnInitialUpdate()
{
    auto* doc = qobject_cast<CElemMonDoc*>(GetDocument());
    if (!doc)
        return;
    // Must come before the commands are registered, since their handlers capture this object.
    m_pRules = std::make_unique<CElemMonGrid>(m_pGrid->Grid(), Env(), doc->Data());
    m_pRules->SetDocument(doc);
    RegisterGridCommands();
    RegisterPrintCommands();
    CElemMonGrid* r = m_pRules.get();
    const auto monitoring = [r](CCmdUI& ui) { ui.Enable(r->IsMonitorMode()); };
    OnCommand(ID_COPY_FILL, [r] { r->OnCopyFill(); });
    OnUpdate(ID_COPY_FILL, [r](CCmdUI& ui) { ui.Enable(r->CanCopyFill()); });
    OnCommand(ID_SERIES_FILL, [r] { r->OnSeriesFill(); });
    OnUpdate(ID_SERIES_FILL, [r](CCmdUI& ui) { ui.Enable(r->CanSeriesFill()); });
    OnCommand(ID_ELEMMON_EXPORT, [r] { r->OnExport(); });
    OnCommand(ID_ELEMMON_IMPORT, [r] { r->OnImport(); });
    for (UINT id : {ID_WRITE_SELECTED, ID_WRITE_ELEM})
        OnCommand(id, [r] { r->OnWriteSelected(); });
    OnCommand(ID_WRITE_ALL, [r] { r->OnWriteAll(); });
    OnCommand(ID_FORCE, [r] { r->OnForce(); });
    OnCommand(ID_UNFORCE, [r] { r->OnUnforce(); });
    CTableEnv* env = &Env();
    // This command and the next go straight to the environment rather than to the table's rules,
    // though they are enabled by the table's monitor mode like the write and force commands.
    OnCommand(ID_UNFORCE_ALL, [env] { env->UnforceAll(); });
    OnCommand(ID_READ_ALL_FORCED, [env] { env->ShowReadAllForced(); });
    for (UINT id : {ID_WRITE_SELECTED, ID_WRITE_ELEM, ID_WRITE_ALL, ID_FORCE, ID_UNFORCE, ID_UNFORCE_ALL, ID_READ_ALL_FORCED})
        OnUpdate(id, monitoring);
    m_pRules->InitialUpdate();
    RestoreColumnWidths(QStringLiteral("ElemMon"));
    // Scrolling and resizing change the rows the watch list holds.
    connect(&m_pGrid->Grid(), &CFlexGridModel::TopRowChanged, this, [r] { r->WatchListChanged(); });
    connect(&m_pGrid->Grid(), &CFlexGridModel::VisibleRowCountChanged, this, [r] { r->WatchListChanged(); });
    resizeEvent(nullptr);
}

void CElemMonView::OnWindowActivated()
{
    // The window can be activated before OnInitialUpdate has made the rules.
    if (!m_pRules)
        return;
    // FillGrid at the end shows the data again, so cells still being typed must reach the data
    // first.
    m_pRules->UpdateDataFromGrid();
    // The mode is set only when it differs. If it is unchanged, SetMonitorMode does not run, and
    // the new watch list has to be asked for directly.
    if (m_pRules->IsMonitorMode() != Env().IsMonitoring())
        m_pRules->SetMonitorMode(Env().IsMonitoring());
    else
        Env().PostWatchListChanged();
    m_pRules->SetOnlineModify(Env().IsOnlineModify());
    m_pRules->FillGrid();
}
