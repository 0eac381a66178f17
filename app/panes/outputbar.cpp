/*
 * Collects message records and shows them in batches on four list pages, with a quick monitor page
 * as an optional fifth tab. OnMessage receives a record or a request to clear a page, Gather turns
 * the record into a pending line and queues one showing, and ShowGathered inserts the lines in
 * runs. Accessors for the lists and tabs show pending lines first, so callers read current pages.
 * Whether the monitor page exists is judged by the tab count, so that page has to be the last tab.
 */
#include "app/panes/outputbar.h"
#include "app/framesvc.h"
#include "app/project/languagelist.h"
#include "app/mdidocbase.h"
#include "app/panes/outputlist.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/errorcenter.h"
#include "platform/core/strings.h"
#include "platform/core/textfit.h"
#include "resources/quillet_ids.h"
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QMainWindow>
#include <QTabWidget>
#include <algorithm>

namespace {
// Tab of each page (compile first, as the pane shows them) and the caption strings.
struct PageTab {
    int page;
    UINT caption;
};
// The order here is the tab order. Lists are stored by page number less one instead, so going from
// a page to its tab takes TabOfPage.
constexpr PageTab kTabs[4] = {{emPageCompile, IDS_OUTPUT_COMPILE}, {emPageComm, IDS_OUTPUT_COMMUNICATION}, {emPageConvert, IDS_OUTPUT_CONVERT}, {emPageFind, IDS_OUTPUT_FIND}};
constexpr int kQuickTab = 4;
constexpr UINT kQuickCaption = IDS_OUTPUT_QUICK_MONITOR;

int TabOfPage(int page)
{
    for (int i = 0; i < 4; ++i)
        if (kTabs[i].page == page)
            return i;
    return -1;
}
}  // namespace

namespace {
// The pane in the running environment: the main window and the application.
class CAppOutputPaneHost : public IOutputPaneHost {
public:
    void ShowPane(COutputBar& pane, bool show) override { pane.setVisible(show); }
    void FocusActiveChild() override
    {
        if (CMainFrameServices* frame = AfxGetApp() ? AfxGetApp()->GetMainFrame() : nullptr)
            frame->FocusActiveChild();
    }
    void OpenSystemBlock(int page) override
    {
        if (AfxGetApp())
            AfxGetApp()->OpenSystemBlockDlg(page);
    }
    void OpenProgramAt(const QString& path, int a, int b, int c, int d) override
    {
        if (AfxGetApp())
            AfxGetApp()->OpenProgramAt(path, a, b, c, d);
    }
    void ShowHelp(const QString& keyword) override
    {
        if (AfxGetApp())
            AfxGetApp()->ShowHelp(keyword);
    }
    bool IsEnglishSelected() override
    {
        CLanguageList* list = g_GetLanguageList();
        // Without a language list the language of the string table decides.
        return list ? list->IsSelectedEnglish() : g_GetStringLanguage() == 1033;
    }
    QString ProjectFolder() override
    {
        CStrovikApp* app = AfxGetApp();
        return app && app->IsProjectOpen() ? QFileInfo(app->GetProjectPath()).absolutePath() : QString();
    }
    bool DockBack(COutputBar& pane) override
    {
        pane.setFloating(false);
        // Reports the state actually reached; on false the quick monitor page is not added.
        return !pane.isFloating();
    }
};
}  // namespace

// A host passed in is not owned and must outlive the pane.
COutputBar::COutputBar(QWidget* parent, IOutputPaneHost* host)
    : QDockWidget(parent), m_pOwnHost(host ? nullptr : std::make_unique<CAppOutputPaneHost>()),
      m_pHost(host ? host : m_pOwnHost.get())
{
    setObjectName(QStringLiteral("OutputBar"));
    setWindowTitle(g_LoadString(IDS_PANE_OUTPUT));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    m_pTabs = new QTabWidget(this);
    m_pTabs->setTabPosition(QTabWidget::South);
    m_pTabs->setDocumentMode(true);   // flat frame
    m_pTabs->setObjectName(QStringLiteral("101"));
    QFont font(g_LoadString(IDS_DEFAULT_FONT));
    font.setPointSize(9);
    for (int i = 0; i < 4; ++i) {
        auto* list = new COutputList(kTabs[i].page, this, m_pTabs);
        list->setObjectName(QString::number(i + 1));
        list->setFont(font);
        m_lists[kTabs[i].page - 1] = list;
        m_pTabs->addTab(list, g_LoadString(kTabs[i].caption));
    }
    setWidget(m_pTabs);
    resize(150, 150);
    // Kept as the starting geometry of the quick monitor view.
    m_rectClient = rect();
}

COutputBar::~COutputBar()
{
    // Withdraws the handle so that the store does not keep a destroyed window, but leaves the
    // registration alone if another window has taken it over.
    if (CErrorCenter* c = GetErrorCenter(); c && c->GetOutputWnd() == GetSafeHwnd())
        c->SetOutputWnd(0);
}

void COutputBar::SetMainFrame(QWidget* frame)
{
    if (frame)
        m_pFrame = frame;
}

CErrorCenter* COutputBar::GetErrorCenter() const
{
    return m_pCenter ? m_pCenter : CErrorCenter::Instance();
}

COutputList* COutputBar::GetList(int page)
{
    ShowGathered();
    return page >= 1 && page <= 4 ? m_lists[page - 1] : nullptr;
}

QTabWidget* COutputBar::GetTabWnd()
{
    ShowGathered();
    return m_pTabs;
}

int COutputBar::GetActiveTab()
{
    ShowGathered();
    return m_pTabs->currentIndex();
}

void COutputBar::ShowPane(bool show)
{
    m_pHost->ShowPane(*this, show);
}

void COutputBar::FocusActiveChild()
{
    m_pHost->FocusActiveChild();
}

bool COutputBar::FocusFirstHit()
{
    ShowGathered();
    COutputList* list = m_lists[emPageFind - 1];
    CErrorCenter* center = GetErrorCenter();
    // A list row and the store's index for the page are taken to be the same number. Without a
    // store the loop does not run and the result is false.
    for (int row = 0; center && row < list->count(); ++row) {
        tagErrorMessage m;
        if (!center->GetMessageW(row, emPageFind, m) || COutputList::LocationOf(m).kind == tagOutputLocation::None)
            continue;
        // Shown before the row gets the focus, since a hidden widget cannot take it.
        if (isHidden())
            ShowPane(true);
        raise();   // a pane tabbed with others comes to the front
        m_pTabs->setCurrentIndex(TabOfPage(emPageFind));
        list->setCurrentRow(row);
        list->scrollToItem(list->currentItem());
        list->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

LRESULT COutputBar::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_OUTPUT_MESSAGE)
        return 0;
    // Values 3 to 6 clear pages 1 to 4: 3 clears page 1. Clearing does not bring up a hidden pane,
    // unlike the messages handled below.
    if (wParam >= 3 && wParam <= 6) {
        ClearPage(int(wParam) - 2);
        return 0;
    }
    if (isHidden())
        ShowPane(true);
    if (!lParam)
        return 0;
    // The sender must pass a pointer to the CMsgPayload base, which is cast down to the record
    // here. Gather copies what it needs, so the record need not outlive the call.
    Gather(*static_cast<const tagErrorMessage*>(reinterpret_cast<const CMsgPayload*>(lParam)));
    return 0;
}

void COutputBar::Gather(const tagErrorMessage& r)
{
    // ShowGathered indexes its arrays by page without a check and relies on this one.
    if (r.nPage < emPageComm || r.nPage > emPageFind)
        return;
    tagPendingLine line;
    line.page = r.nPage;
    line.index = r.nIndex;
    // A record that adds no line still sets the selection: empty text with index 2 makes row 2
    // current, and index -1 clears the selection.
    line.add = !r.strText.isEmpty() && r.nIndex != -1;
    if (line.add) {
        // A line names what it is about and why: a name of thousands of characters (an operand
        // pasted whole) is shown by its start and end, so that the reason after it stays on the line.
        line.text = g_ShortenLongWords(r.strText);
        // A successful command keeps the user on the quick monitor page.
        line.showPage = r.nPage != emPageComm ||
                        !(HasQuickMonitorPage() && (r.strCode.isEmpty() || r.strCode == QLatin1String("W2001")));
    }
    m_pending.push_back(std::move(line));
    // One queued call serves however many records arrive before it runs.
    if (m_bShowQueued)
        return;
    // Queued behind the records already waiting: they are gathered before the showing.
    m_bShowQueued = true;
    // With the pane as context, Qt drops the call if the pane is destroyed first.
    QMetaObject::invokeMethod(this, [this] { ShowGathered(); }, Qt::QueuedConnection);
}

void COutputBar::ShowGathered()
{
    // Reset before the early return, so that the next record queues a new showing after an
    // accessor has emptied the batch. A call still waiting then finds nothing, or shows what has
    // come since.
    m_bShowQueued = false;
    if (m_pending.empty())
        return;
    std::vector<tagPendingLine> lines;
    // Taken out first, so a record gathered while the lists change starts a new batch instead of
    // altering the one being walked.
    lines.swap(m_pending);
    int tab = -1;
    int last[4] = {};         // the index of the page's last record
    bool touched[4] = {};
    for (std::size_t i = 0; i < lines.size();) {
        const tagPendingLine& first = lines[i];
        const int p = first.page - 1;
        touched[p] = true;
        last[p] = first.index;
        COutputList* list = m_lists[p];
        if (!first.add) {
            ++i;
            continue;
        }
        // The run of lines of this page that follow one another goes in with one insertion.
        const bool append = first.page == emPageFind;
        // Find lines go to the end whatever their index; others go to their own index, limited to
        // the list's end. With 5 rows, records 5, 6 and 7 go in together at row 5. Records 9 and
        // 10 form two runs: 9 lands at row 5, and 10 is not the 6 that would continue it.
        const int at = append ? list->count() : qMin(first.index, list->count());
        QStringList texts{first.text};
        if (first.showPage)
            tab = TabOfPage(first.page);
        std::size_t j = i + 1;
        for (; j < lines.size(); ++j) {
            const tagPendingLine& next = lines[j];
            if (next.page != first.page || !next.add || (!append && next.index != at + texts.size()))
                break;
            texts << next.text;
            last[p] = next.index;
            if (next.showPage)
                tab = TabOfPage(next.page);
        }
        list->insertItems(at, texts);
        i = j;
    }
    // The last line that asked for its page decides, and the tab changes once a batch.
    if (tab >= 0)
        m_pTabs->setCurrentIndex(tab);
    for (int p = 0; p < 4; ++p) {
        if (!touched[p])
            continue;
        COutputList* list = m_lists[p];
        // The last record of a page chooses its row, tested after the insertions; an index outside
        // the list leaves no row selected.
        if (last[p] >= 0 && last[p] < list->count()) {
            list->setCurrentRow(last[p]);
        } else {
            list->clearSelection();
            list->setCurrentRow(-1);
        }
    }
}

void COutputBar::ClearPage(int page)
{
    if (page < 1 || page > 4)
        return;
    // What was gathered for the page goes with it (the store forgets it too).
    std::erase_if(m_pending, [page](const tagPendingLine& l) { return l.page == page; });
    COutputList* list = m_lists[page - 1];
    list->clear();
    if (CErrorCenter* c = GetErrorCenter())
        c->ClearMessage(page);
}

bool COutputBar::HasQuickMonitorPage() const
{
    return m_pTabs->count() > 4;
}

QString COutputBar::QuickMonitorFilePath() const
{
    const QString folder = m_pHost->ProjectFolder();
    // "\DATA" of the string table names the project's data folder.
    QString data = g_LoadString(IDS_FOLDER_DATA);
    // Slashes are unified before the test below, so "\DATA" and "DATA" both become "/DATA". With
    // the folder "C:/P" the result is "C:/P/DATA/FastMonitor.MON".
    data.replace(u'\\', u'/');
    if (!data.startsWith(u'/'))
        data.prepend(u'/');
    return QDir::cleanPath(folder + data + QStringLiteral("/FastMonitor.MON"));
}

void COutputBar::AddQuickMonitorPage()
{
    // Only a pane inside the frame can float; a loose pane has nowhere to dock.
    if (isFloating() && qobject_cast<QMainWindow*>(parentWidget()) && !m_pHost->DockBack(*this))
        return;
    // Saves and removes an earlier page, so the new one lands at kQuickTab.
    RemoveQuickMonitorPage();
    auto* view = CRuntimeClass::Create<CView>(QStringLiteral("CElemMonView"));
    if (!view)
        return;
    auto* doc = CRuntimeClass::Create<CMDIDocBase>(QStringLiteral("CElemMonDoc"));
    if (!doc) {
        // The view has no parent yet, so nothing else would delete it.
        delete view;
        return;
    }
    view->setParent(m_pTabs);
    view->setObjectName(QString::number(IDC_QUICK_MONITOR_VIEW));
    view->setGeometry(m_rectClient);
    view->SetDocument(doc);
    doc->setParent(view);   // the page's document lives as long as its view
    m_pQuickView = view;
    m_pQuickDoc = doc;
    m_pTabs->addTab(view, g_LoadString(kQuickCaption));
    // The file is opened before the view's first update, and monitoring is switched on once both
    // are done.
    doc->OnOpenDocument(QuickMonitorFilePath());
    view->OnInitialUpdate();
    doc->SetMonitorMode(TRUE);
    m_pTabs->setCurrentIndex(kQuickTab);
}

void COutputBar::RemoveQuickMonitorPage()
{
    if (!HasQuickMonitorPage())
        return;
    // Saved before the page is deleted, because the document is a child of the view and goes with
    // it.
    if (m_pQuickView && m_pQuickDoc)
        m_pQuickDoc->OnSaveDocument(QuickMonitorFilePath());
    QWidget* page = m_pTabs->widget(kQuickTab);
    // removeTab does not delete the widget, hence the pointer fetched before it and the delete
    // after it.
    m_pTabs->removeTab(kQuickTab);
    delete page;
    m_pQuickView = nullptr;
    // A plain pointer, which would otherwise keep pointing at the deleted document.
    m_pQuickDoc = nullptr;
}

int COutputBar::FillQuickMonitorBuffer(CMonitElemBuffer* buffer)
{
    // The view pointer clears itself when the view is destroyed, the document pointer does not.
    // Testing the view therefore guards the use of the document; 1 is returned when there is no
    // page to ask.
    if (!HasQuickMonitorPage() || !m_pQuickView || !m_pQuickDoc)
        return 1;
    return m_pQuickDoc->FillMonitorBuffer(buffer);
}

int COutputBar::ReadQuickMonitorBuffer(CMonitElemBuffer* buffer)
{
    if (!HasQuickMonitorPage() || !m_pQuickView || !m_pQuickDoc)
        return 1;
    const int result = m_pQuickDoc->ReadMonitorBuffer(buffer);
    // Redrawn whatever the result, which is kept and handed back afterwards.
    m_pQuickDoc->RedrawMonitorValues();
    return result;
}
