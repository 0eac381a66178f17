// The chart view while the main window monitors the controller (the shown cells for the watch
// list, the active steps, the write and force commands and their context menu) and its printing.
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "editors/sfc/sfcdebugcmds.h"
#include "editors/sfc/sfcdoc.h"
#include "editors/sfc/sfcprint.h"
#include "editors/sfc/sfcview.h"
#include "editors/text/textprint.h"
#include "mainframe/mainfrm.h"
#include "platform/core/strings.h"
#include "platform/widgets/printjob.h"
#include "resources/quillet_ids.h"

#include <QFileInfo>
#include <QMenu>

namespace {

// Both ends of the range are included. RegisterMonitorAndPrintCommands walks this list, so an id
// left out here gets neither a handler nor an enable rule.
std::vector<UINT> MonitorCommandIds()
{
    std::vector<UINT> ids{ID_DEBUG_WRITE, ID_DEBUG_FORCE, ID_DEBUG_UNFORCE, ID_DEBUG_UNFORCE_ALL, ID_DEBUG_READ_ALL_FORCED};
    for (UINT id = ID_ADD_TO_MONITOR_FIRST; id <= ID_ADD_TO_MONITOR_LAST; ++id)
        ids.push_back(id);
    return ids;
}

}  // namespace

// The result holds columns as x and rows as y, not pixels. A QRect made from two corner points
// counts both as inside, so the last visible row and column belong to it.
QRect CSFCView::VisibleCells() const
{
    if (!m_pModel || !isVisible())
        return {};
    const tagSFCRect v = GetClientArea();
    const tagCoordinate first = m_pModel->CellAtClamped(v.left, v.top);
    // The right and bottom edges lie one pixel past the area, hence the - 1: with left 0 and right
    // 800 the last column is looked up at x = 799. The max keeps an area without width or height
    // from asking before its first pixel.
    const tagCoordinate last = m_pModel->CellAtClamped(std::max(v.left, v.right - 1), std::max(v.top, v.bottom - 1));
    return QRect(QPoint(int(first.nCol), int(first.nRow)), QPoint(int(last.nCol), int(last.nRow)));
}

void CSFCView::RegisterMonitorAndPrintCommands()
{
    for (UINT id : MonitorCommandIds()) {
        OnCommand(id, [this, id] { RunMonitorCommand(id); });
        // The id is captured by value because the handlers run after the loop variable is gone.
        // Document, frame and force table are looked up anew on each update, since each may be
        // missing.
        CCmdTarget::OnUpdate(id, [this, id](CCmdUI& cmd) {
            CSFCDoc* doc = GetSFCDoc();
            CMainFrame* frame = g_GetMainFrame();
            const CForceTable* forces = frame ? frame->GetForceTable() : nullptr;
            const tagSFCDebugState state{m_nMonitorState, doc && doc->IsProtected()};
            cmd.Enable(doc && m_pModel && g_SFCDebugCommandEnabled(id, state, *doc, m_pModel->GetSelection(), forces));
        });
    }
    OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    OnCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrint(); });
    OnCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    for (UINT id : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW})
        CCmdTarget::OnUpdate(id, [this](CCmdUI& cmd) {
            CSFCDoc* doc = GetSFCDoc();
            cmd.Enable(doc && !doc->IsProtected());
        });
}

// False without a document or model, otherwise the result of the command itself. Protection and
// monitor state are read when the command runs, not when its menu was built.
bool CSFCView::RunMonitorCommand(UINT id)
{
    CSFCDoc* doc = GetSFCDoc();
    if (!doc || !m_pModel)
        return false;
    const tagSFCDebugState state{m_nMonitorState, doc->IsProtected() != 0};
    return g_RunSFCDebugCommand(id, state, *doc, m_pModel->GetSelection(), this);
}

QMenu* CSFCView::BuildMonitorMenu()
{
    QMenu* menu = BuildContextMenu(IDR_MENU_SFC_DEBUG);
    CStrovikApp* app = AfxGetApp();
    if (!menu || !app)
        return menu;
    // The selected steps can go into one of the project's monitor tables.
    QMenu* tables = app->BuildMonitorTableMenu(menu);
    tables->setTitle(g_LoadString(62835));
    menu->addSeparator();
    CSFCDoc* doc = GetSFCDoc();
    const tagSFCDebugState state{m_nMonitorState, doc && doc->IsProtected()};
    // One check with the first id of the range stands for the whole submenu, which is also greyed
    // when there are no tables to offer.
    menu->addMenu(tables)->setEnabled(
        !tables->isEmpty() && doc && m_pModel &&
        g_SFCDebugCommandEnabled(ID_ADD_TO_MONITOR_FIRST, state, *doc, m_pModel->GetSelection(), nullptr));
    connect(tables, &QMenu::triggered, this, [this](QAction* a) {
        // An action without a command id in its data converts to 0 and is passed over.
        if (const UINT id = a->data().toUInt())
            RunMonitorCommand(id);
    });
    return menu;
}

namespace {

// The chart's pages, laid out again for each page size.
class CSFCPrintPages : public IPrintPages {
public:
    explicit CSFCPrintPages(CSFCView& view) : m_view(view) {}
    int Paginate(const QRect& page, double devicePerUnit) override
    {
        // Dropped before the document test, so a call that returns 0 leaves DrawPage with nothing
        // to draw instead of the pages of the former size.
        m_layout.reset();
        CSFCDoc* doc = m_view.GetSFCDoc();
        if (!doc)
            return 0;
        CStrovikApp* app = AfxGetApp();
        tagFileProp record;
        const bool known = app && app->GetProjectFile(doc->GetFileID(), record);
        CLVTList* vars = doc->GetLVTList();
        const QStringList header = CSFCPrintLayout::BuildHeader(
            app ? QFileInfo(app->GetProjectFileName()).fileName() : QString(), known ? record.strName : doc->GetTitle(),
            known ? record.strAuthor : QString(), vars ? CTextPrintLayout::LocalVarLines(*vars) : QStringList());
        // Starts from what the screen shows, then takes out selection, active steps, forces,
        // watched values and grid, so a chart printed during monitoring carries none of them.
        tagSFCPaintState state = m_view.PaintState();
        state.isSelected = nullptr;
        state.activeKeys = nullptr;
        state.forcedKeys = nullptr;
        state.watched = false;
        state.drawGrid = false;
        state.selection = {};
        const tagSFCPaintStyle style = m_view.PaintStyle();
        const CSFCElemMap* map = doc->GetSFCMap();
        // State and style are copied into the callback because the locals here end with this call.
        // The element map is only pointed to, so the document must outlive the layout.
        m_layout = std::make_unique<CSFCPrintLayout>(*doc->GetSFCData(), QSize(state.cellWidth, state.cellHeight), style.font,
                                                     header, [state, style, map](QPainter& dc, const CSFCElemList& elems, QSize) {
                                                         g_DrawSFCElements(dc, elems, map, state, style);
                                                     });
        return m_layout->Paginate(page, devicePerUnit);
    }
    void DrawPage(QPainter& dc, int page) const override
    {
        if (m_layout)
            m_layout->DrawPage(dc, page);
    }

private:
    CSFCView& m_view;
    std::unique_ptr<CSFCPrintLayout> m_layout;
};

}  // namespace

void CSFCView::OnFilePrint()
{
    CSFCPrintPages pages(*this);
    g_RunPrintDialog(this, pages);
}

void CSFCView::OnFilePrintPreview()
{
    CSFCPrintPages pages(*this);
    g_RunPrintPreview(this, pages);
}
