/*
 * Puts the cross-reference table and the usage map into windows. Each view owns a rules object and
 * turns commands, focus, activation and resizing into calls on it, and the rules fill the grid.
 * The usage view looks through its document's views for the embedded table and hands that table's
 * rules to the map. It does so in its initial update, so the embedded view must be in the document
 * and marked as embedded by then. The document walks the same list to refill the views when the
 * addressing way changes.
 */
#include "tables/crossrefviews.h"
#include "extlib/gorlen/crossrefdata.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "resources/quillet_ids.h"
#include "tables/crossrefgrid.h"
#include "tables/tableenv.h"
#include "tables/usagefilterdlg.h"
#include "tables/usagegrid.h"
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabBar>

namespace {
constexpr UINT kUsageFindCaption = 64342;
// The map's tab strip is at most this wide; the find box stands to its right.
constexpr int kUsageTabsWidth = 650;
}  // namespace

// ---- Documents ---------------------------------------------------------------------------------------

BOOL CCrossRefTblDoc::OnNewDocument()
{
    CMDIDocBase::OnNewDocument();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Only takes over the path: nothing is read here, as the tables get their entries from the
// environment.
BOOL CCrossRefTblDoc::OnOpenDocument(const QString& path)
{
    SetPathName(path, FALSE);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CCrossRefTblDoc::OnSaveDocument(const QString&)
{
    // The builders write the entries whenever they change them; the window has nothing to add.
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CCrossRefTblDoc::SetAddressingWay(int way)
{
    CTableEnv* env = g_TableEnvForNewView();
    // The data changes first, since the refills below read it. Embedded tables are passed over:
    // FillGrid would list the whole project in them.
    if (CCrossRefData* data = env->CrossRef())
        data->SetAddressingWay(env->GlobalVars(), way);
    for (CView* v : GetViews()) {
        if (auto* table = qobject_cast<CCrossRefTblView*>(v); table && !table->Rules()->IsEmbedded())
            table->Rules()->FillGrid();
        else if (auto* usage = qobject_cast<CCRTUsageView*>(v))
            usage->Rules()->FillGrid();
    }
}

// ---- Cross-reference table ---------------------------------------------------------------------------

CCrossRefTblView::CCrossRefTblView() : m_pRules(std::make_unique<CCrossRefGrid>(m_pGrid->Grid(), Env()))
{
    // The commands capture the plain pointer, so m_pRules must keep this object for as long as the
    // view can receive commands.
    CCrossRefGrid* r = m_pRules.get();
    OnCommand(ID_XREF_LOCATE, [r] { r->LocateCurrent(); });
    OnUpdate(ID_XREF_LOCATE, [r](CCmdUI& ui) { ui.Enable(r->CanLocate()); });
    // A rebuild can renumber the entries, and the embedded table's rows are indexes into them; it
    // is therefore emptied, while the full table is filled again.
    OnCommand(ID_XREF_REGENERATE, [this, r] {
        Env().RebuildCrossReference();
        if (r->IsEmbedded())
            r->ClearRows();
        else
            r->FillGrid();
    });
    OnUpdate(ID_XREF_REGENERATE, [this](CCmdUI& ui) { ui.Enable(Env().CrossRef() != nullptr); });
    RegisterPrintCommands();
}

CCrossRefTblView::~CCrossRefTblView() = default;

CGridTable* CCrossRefTblView::Table() const
{
    return m_pRules.get();
}

UINT CCrossRefTblView::ContextMenuId() const
{
    return IDR_MENU_XREF;
}

void CCrossRefTblView::OnInitialUpdate()
{
    m_pRules->SetDocument(GetDocument());
    // The property is read only here and must be set before this call: InitialUpdate decides by it
    // whether the table starts empty or full.
    m_pRules->SetEmbedded(property("embedded").toBool());
    m_pRules->InitialUpdate();
    RestoreColumnWidths(QStringLiteral("CrossRef"));
    resizeEvent(nullptr);
}

void CCrossRefTblView::OnActivateView(bool activate)
{
    // The entries may have changed while the window was behind, so the full table is read again.
    // The embedded one keeps the rows chosen for it.
    if (activate && !m_pRules->IsEmbedded())
        m_pRules->FillGrid();
}

void CCrossRefTblView::focusInEvent(QFocusEvent* event)
{
    CTableView::focusInEvent(event);
    OnActivateView(true);
    // The view passes the focus on to the grid, so that Enter and the arrow keys work there.
    m_pGrid->setFocus(event->reason());
}

// ---- Element usage -----------------------------------------------------------------------------------

CCRTUsageView::CCRTUsageView() : m_pRules(std::make_unique<CUsageGrid>(m_pGrid->Grid(), Env()))
{
    CUsageGrid* r = m_pRules.get();
    // The dialog gets the address of the rules' own filter, not a copy, so the rules must outlive
    // it.
    m_pFilterDlg = std::make_unique<CFilterDlg>(&r->m_Filter, GetSafeHwnd(), Env().Hardware());
    OnCommand(ID_USAGE_FILTER, [this] {
        // Shown before it is placed, because the centring needs the size the dialog has once
        // shown. raise and activateWindow also bring forward one that is already open behind
        // another window.
        m_pFilterDlg->show();
        if (const QScreen* screen = m_pFilterDlg->screen())
            m_pFilterDlg->move(screen->availableGeometry().center() - m_pFilterDlg->rect().center());
        m_pFilterDlg->raise();
        m_pFilterDlg->activateWindow();
    });
    OnUpdate(ID_USAGE_FILTER, [](CCmdUI& ui) { ui.Enable(); });
    OnCommand(ID_XREF_LOCATE, [r] { r->LocateCellElem(); });
    OnUpdate(ID_XREF_LOCATE, [r](CCmdUI& ui) { ui.Enable(!r->GetCellElem().isEmpty()); });
    OnCommand(ID_XREF_REGENERATE, [this, r] {
        Env().RebuildCrossReference();
        r->FillGrid();
    });
    OnUpdate(ID_XREF_REGENERATE, [this](CCmdUI& ui) { ui.Enable(Env().CrossRef() != nullptr); });

    AddTabBar(new QTabBar);
    m_pTabs->setUsesScrollButtons(true);
    m_pFindLabel = new QLabel(g_LoadString(kUsageFindCaption), this);
    m_pKindLabel = new QLabel(this);
    m_pFindEdit = new QLineEdit(this);
    m_pFindEdit->setObjectName(QStringLiteral("UsageFind"));
    connect(m_pFindEdit, &QLineEdit::returnPressed, this, &CCRTUsageView::OnFind);
}

CCRTUsageView::~CCRTUsageView() = default;

CGridTable* CCRTUsageView::Table() const
{
    return m_pRules.get();
}

// Takes the first embedded table; null without a document or without such a view.
CCrossRefGrid* CCRTUsageView::Detail() const
{
    if (CDocument* doc = GetDocument())
        for (CView* v : doc->GetViews())
            if (auto* t = qobject_cast<CCrossRefTblView*>(v); t && t->Rules()->IsEmbedded())
                return t->Rules();
    return nullptr;
}

void CCRTUsageView::OnInitialUpdate()
{
    m_pRules->SetDocument(GetDocument());
    m_pRules->SetDetail(Detail());
    {
        // Adding the first tab makes it current, which would signal a change of kind while the
        // strip is still being filled.
        const QSignalBlocker block(m_pTabs);
        for (const QString& kind : CUsageGrid::Kinds())
            m_pTabs->addTab(kind);
    }
    connect(m_pTabs, &QTabBar::currentChanged, this, [this](int tab) {
        const QString kind = m_pTabs->tabText(tab);
        m_pKindLabel->setText(kind);
        m_pRules->SetKind(kind);
    });
    // No signal has come for the tab that is current at the start, so the label takes its text
    // from the rules.
    m_pKindLabel->setText(m_pRules->Kind());
    m_pRules->InitialUpdate();
    resizeEvent(nullptr);
}

LRESULT CCRTUsageView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USAGE_FILTER) {
        // The map is rebuilt where the user is: the cell found or clicked stays current.
        m_pRules->SavePosition();
        m_pRules->FillGrid();
        return 0;
    }
    return CTableView::OnMessage(msg, wParam, lParam);
}

void CCRTUsageView::OnActivateView(bool activate)
{
    // The grid keeps its cell while the window is behind: that is the position to come back to.
    m_pRules->SavePosition();
    if (activate)
        m_pRules->FillGrid();
}

void CCRTUsageView::OnFind()
{
    // Only the edit's text is passed; the rules got the kind when the tab changed.
    m_pRules->FindElement(m_pFindEdit->text().trimmed());
}

void CCRTUsageView::focusInEvent(QFocusEvent* event)
{
    CTableView::focusInEvent(event);
    // The refill comes before the focus moves on, so the grid already shows current entries when
    // it takes the keys.
    OnActivateView(true);
    m_pGrid->setFocus(event->reason());
}

void CCRTUsageView::resizeEvent(QResizeEvent* event)
{
    CTableView::resizeEvent(event);
    // The find box right of the tabs: its caption, the kind, the edit.
    const QFontMetrics fm(font());
    const int labelWidth = fm.horizontalAdvance(m_pFindLabel->text()) + 8;
    // Sample texts set the widths: room for two letters of kind and seven digits of number.
    const int kindWidth = fm.horizontalAdvance(QStringLiteral("SM")) + 8;
    const int editWidth = fm.horizontalAdvance(QStringLiteral("0000000")) + 12;
    const int findWidth = labelWidth + kindWidth + editWidth + 8;
    const int tabsHeight = m_pTabs->sizeHint().height();
    // The strip gives way to the find box but keeps at least 80. With a find box of 200, a width
    // of 1000 gives 650, 500 gives 300, and 250 gives 80.
    const int tabsWidth = std::max(80, std::min(kUsageTabsWidth, width() - findWidth));
    m_pTabs->setGeometry(0, 2, tabsWidth, tabsHeight);
    int x = tabsWidth + 4;
    const int h = std::max(fm.height() + 6, m_pFindEdit->sizeHint().height());
    // Centres the box on the strip; a box taller than the strip starts at the strip's top instead
    // of above it.
    const int y = 2 + std::max(0, (tabsHeight - h) / 2);
    m_pFindLabel->setGeometry(x, y, labelWidth, h);
    x += labelWidth;
    m_pKindLabel->setGeometry(x, y, kindWidth, h);
    x += kindWidth;
    m_pFindEdit->setGeometry(x, y, editWidth, h);
    const int top = 2 + tabsHeight;
    // Set after the base class has handled the resize, so that the grid ends up below the strip.
    m_pGrid->setGeometry(0, top, width(), height() - top);
}
