/*
 * Runs one SFC chart as a document: edits become commands in an undo history, and the inner
 * ladders of its elements open as separate documents tracked in m_innerLadders. An edit first
 * enters the text still waiting in affected ladder windows, then runs a command, then refreshes
 * titles and views. A refused ladder line stops the edit before the history is touched. The
 * modified state combines the history's save point, dirty ladders and the base flag, so saving has
 * to settle all three. Settings, symbols, hardware and messages are reached through Env(), which
 * falls back to the running application.
 */
#include "editors/sfc/sfcdoc.h"
#include "app/lvtpane.h"
#include "app/project/gvtsymbols.h"
#include "app/projectcrossref.h"
#include "app/strovikapp.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldfind.h"
#include "editors/sfc/sfclocal.h"
#include "editors/sfc/sfcview.h"
#include "extlib/compiler/sfcstringhelper.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/ldcheckresult.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/queryer/queryer.h"
#include "mainframe/mainfrm.h"
#include "platform/core/archive.h"
#include "platform/core/messages.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

namespace {

// The running program's surroundings: the settings, the open project's global variables and the
// model of its controller.
class CAppSFCDocEnv : public ISFCDocEnv {
public:
    // The symbol source gets a function instead of a list pointer: the global variable list is
    // looked up through the application when the function runs, and the result is null while there
    // is no application or data centre.
    CAppSFCDocEnv()
        : m_symbols([] {
              CStrovikApp* app = AfxGetApp();
              return app && app->GetDataManageCenter() ? app->GetDataManageCenter()->GetGVTList() : nullptr;
          })
    {}
    bool ShowSymbol() const override
    {
        // A missing resource centre or an unset value both read as 0, so the chart shows addresses
        // unless the setting says otherwise.
        const CResourceCenter* store = CResourceCenter::Instance();
        return store && store->GetInt(QStringLiteral("bShowSymbol"), 0) != 0;
    }
    bool ShowJumpDialog() const override
    {
        const CResourceCenter* store = CResourceCenter::Instance();
        return store && store->GetInt(QStringLiteral("bShowRetJumpDlg"), 0) != 0;
    }
    // The direction picks the search: toSymbol takes the text as an address and gives the
    // variable's name, otherwise the text is a name and its address comes back. Without a variable
    // list, or without an entry for an address, the result is empty, which callers treat as "no
    // other form".
    QString OtherForm(const QString& text, bool toSymbol) const override
    {
        CStrovikApp* app = AfxGetApp();
        const CGVTList* gvt = app && app->GetDataManageCenter() ? app->GetDataManageCenter()->GetGVTList() : nullptr;
        if (!gvt)
            return {};
        if (toSymbol) {
            const CGVTItem* item = gvt->FindByAddress(text);
            return item ? item->GetName() : QString();
        }
        return gvt->FindAddressByName(text);
    }
    const ISymbolSource* Symbols() const override { return &m_symbols; }
    IHardwareQueryer* Hardware() const override { return AfxGetApp() ? AfxGetApp()->GetHardwareQueryer() : nullptr; }
    void Message(const QString& text) override { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }
    const CForceTable* ForceTable() const override
    {
        auto* frame = AfxGetApp() ? dynamic_cast<CMainFrame*>(AfxGetApp()->GetMainFrame()) : nullptr;
        return frame ? frame->GetForceTable() : nullptr;
    }
    void WatchListChanged() override
    {
        // Posted, not sent: the caller goes on at once and the main window handles the request
        // later from its message queue.
        if (CMainFrameServices* frame = AfxGetApp() ? AfxGetApp()->GetMainFrame() : nullptr)
            PostMessage(frame->GetSafeHwnd(), WM_WATCH_LIST_CHANGED, 0, 0);
    }
    QStringList PaletteNames() const override
    {
        IInstructionQueryer* queryer = AfxGetApp() ? AfxGetApp()->GetInstructionQueryer() : nullptr;
        if (!queryer)
            return {};
        const QString xpath = QStringLiteral("//INSTRUCTION_DESC/SFCINSTRUCTTYPE/instruct");
        QStringList ids, captions, names;
        QList<WORD> codes;
        // Two queries are needed: the first lists the instruction groups under the path, the
        // second reads the item names of the first group by its numeric id. A failed or empty
        // first query gives an empty palette.
        if (!queryer->QueryInstructionList(xpath, ids, captions) || ids.isEmpty())
            return {};
        queryer->QueryNodeList(xpath, ids.first().toInt(), names, 0, codes, 0);
        return names;
    }
    void ChartWritten(const CSFCData& data, const QString& fileName) override
    {
        if (CStrovikApp* app = AfxGetApp())
            CProjectCrossRef(*app).UpdateProgram(&data, fileName);
    }

private:
    CGVTSymbolSource m_symbols;
};

}  // namespace

CSFCDoc::CSFCDoc() = default;

CSFCDoc::~CSFCDoc()
{
    // The ladder windows edit data of this chart: none may outlive it.
    CloseAllInnerLadders();
}

// An environment given by SetEnvironment wins. Otherwise the application's one is created on first
// use and kept in m_pAppEnv, so later calls return the same object; the const_cast is there
// because this lazy creation happens in a const method.
ISFCDocEnv& CSFCDoc::Env() const
{
    if (m_pEnv)
        return *m_pEnv;
    if (!m_pAppEnv)
        const_cast<CSFCDoc*>(this)->m_pAppEnv = std::make_unique<CAppSFCDocEnv>();
    return *m_pAppEnv;
}

// Takes over the command whatever happens: the history keeps it on success, and a refused one is
// deleted here. Callers must therefore not touch the pointer after the call. Titles and views are
// refreshed on success alone.
bool CSFCDoc::DoCommand(UNDO::Command* command)
{
    if (!m_history.Do(command)) {
        delete command;
        return false;
    }
    UpdateTitleAndViews();
    return true;
}

void CSFCDoc::UpdateTitleAndViews()
{
    UpdateFrameTitle();
    // The open ladder windows take the titles their elements now give: rows put in or taken out
    // above a transition move it while its window stays open. The chart's elements are walked,
    // not the windows' keys: an element a change took out of the chart is never read through them.
    if (!m_innerLadders.empty())
        for (const auto& [key, e] : m_data.GetSFCMap())
            if (CLDDoc* doc = FindInnerLadder(e); doc && GetInnerLadderTitle(e) != doc->GetDocTitle()) {
                doc->SetTitle(GetInnerLadderTitle(e));
                doc->UpdateFrameTitle();
            }
    // The variable pane keeps its rows (and the cell being edited) while the chart changes.
    UpdateAllViews(dynamic_cast<CView*>(GetLVTView()));
}

int CSFCDoc::GetPaletteIndex(const QString& name)
{
    // The names are asked for until a non-empty answer arrives, then served from the map. emplace
    // keeps the first position of a name that occurs twice.
    if (m_paletteIndex.empty()) {
        const QStringList names = Env().PaletteNames();
        for (int i = 0; i < names.size(); ++i)
            m_paletteIndex.emplace(names[i], i);
    }
    const auto it = m_paletteIndex.find(name);
    // The palette position doubles as the element type to insert, so positions beyond emReset, the
    // last type accepted here, give -1 just like unknown names.
    return it == m_paletteIndex.end() || it->second > CSFCElemBase::emReset ? -1 : it->second;
}

bool CSFCDoc::TranslateAddressText(QString& text) const
{
    // The setting gives the direction. With symbols shown, an address that has a variable becomes
    // the variable's name; a text without another form stays as it is and the result is false.
    const QString other = Env().OtherForm(text, Env().ShowSymbol());
    if (other.isEmpty() || other == text)
        return false;
    text = other;
    return true;
}

bool CSFCDoc::ClearElements(CSFCElemList* list)
{
    // The order matters: the waiting ladder lines are entered before the command is built, since
    // clearing takes the elements and their windows away. An empty list leaves no empty step in
    // the history.
    if (!list || list->empty() || !EnterInnerLadderLines(*list))
        return false;
    return DoCommand(new SFC_UNDO::ClearCommand(*list, *this));
}

// Filters the list in place, so the caller's list loses null entries and cells outside the grid.
// The result is 0 both when nothing had to be replaced and when a ladder refused its line; in the
// second case the chart is unchanged.
int CSFCDoc::PlaceElements(CSFCElemList* list)
{
    if (!list)
        return 0;
    list->erase(std::remove_if(list->begin(), list->end(),
                               [](const SFCElemPtr& e) { return !e || !CSFCElemMap::CanBeUsed(e->GetCoordinate()); }),
                list->end());
    if (list->empty())
        return 0;
    CSFCElemList occupants;
    // An element that already stands in its own target cell is not an occupant: it must not be
    // cleared or counted as replaced.
    for (const SFCElemPtr& e : *list)
        if (SFCElemPtr there = m_data.GetSFCMap().At(e->GetItemKey()); there && there != e)
            occupants.push_back(there);
    if (!EnterInnerLadderLines(occupants))
        return 0;
    // Clearing and adding form one compound command, so a single Undo takes back both. The clear
    // comes first to empty the cells that the add then fills.
    auto* step = new UNDO::MultiCommand;
    step->Add(new SFC_UNDO::ClearCommand(occupants, *this));
    step->Add(new SFC_UNDO::AddCommand(*list, *this));
    DoCommand(step);
    return int(occupants.size());
}

bool CSFCDoc::InsertRow(std::uint32_t row)
{
    // Rows count from 0. With the last used row at 9, row 9 is accepted and row 10 is refused
    // silently, because there is nothing below to push down.
    if (long(row) > GetLastRow())
        return false;
    // Inserting moves the last row one down, so the grid must still have a free row. With a
    // maximum of N rows, a chart whose last row is N - 1 is full and the user gets a message.
    if (std::uint32_t(GetLastRow() + 1) >= CSFCElemBase::GetMaxRows()) {
        Env().Message(g_LoadString(62818));
        return false;
    }
    return DoCommand(new SFC_UNDO::AddRowCommand(row, *this));
}

bool CSFCDoc::DeleteRow(std::uint32_t row)
{
    CSFCElemList inRow;
    for (const auto& [key, e] : m_data.GetSFCMap())
        if (e->GetRow() == row)
            inRow.push_back(e);
    // The lines of the row's ladders are entered while their windows still exist; a refusal
    // returns before any command is made.
    if (!EnterInnerLadderLines(inRow))
        return false;
    auto* command = new SFC_UNDO::DelRowCommand(row, *this);
    if (!m_history.Do(command)) {
        delete command;
        return false;
    }
    return true;
}

void CSFCDoc::ModifyElement(const SFCElemPtr& oldElem, const SFCElemPtr& newElem)
{
    if (oldElem && newElem)
        DoCommand(new SFC_UNDO::ModifyCommand(oldElem, newElem, *this));
}

void CSFCDoc::Undo()
{
    // A step undone or redone may take any element out of the chart, and its ladder window with it.
    if (!EnterAllInnerLadderLines())
        return;
    m_history.Undo();
    UpdateTitleAndViews();
}

void CSFCDoc::Redo()
{
    if (!EnterAllInnerLadderLines())
        return;
    m_history.Redo();
    UpdateTitleAndViews();
}

// The number decides the type: "S5" gives an initial step, "S20" an ordinary step, and so does a
// text without a step number. This has to happen before the text is translated, because a symbol
// name no longer shows the number. The caller gets a free element and must put it into the chart
// through a command.
SFCElemPtr CSFCDoc::CreateStepElem(const QString& text, const QString& comment, const tagCoordinate& cell) const
{
    const long n = CSFCElemBase::StepNumber(CSFCElemBase::CanonicalStepString(text));
    SFCElemPtr e = CSFCElemBase::CreateElem(n >= 0 && n <= 19 ? CSFCElemBase::emInitialStep : CSFCElemBase::emStep, &cell);
    QString shown = CSFCElemBase::CanonicalStepString(text);
    TranslateAddressText(shown);
    e->SetSoftAddr(shown);
    e->SetComment(comment);
    return e;
}

// Adds to keys without clearing it, and the result is the size of the whole set. Pass an empty set
// to get the number of matches.
int CSFCDoc::FindAll(const QString& text, CKeySet& keys, bool matchCase, bool wholeWord) const
{
    for (const auto& [key, e] : m_data.GetSFCMap())
        if (e->DoFindWithLadder(text, matchCase, wholeWord))
            keys.insert(key);
    return int(keys.size());
}

// Searches the whole chart anew on each call and then picks from the sorted keys. With matches 3,
// 7 and 12, going down from 7 gives 12 and from 12 wraps to 3; going up from 3 wraps to 12. With
// stay set, a current key that matches is the result itself. result is left untouched when nothing
// matches.
int CSFCDoc::FindNext(long& result, const unsigned long& current, const QString& text, bool matchCase, bool wholeWord, bool down,
                      bool stay) const
{
    CKeySet keys;
    if (FindAll(text, keys, matchCase, wholeWord) == 0)
        return 0;
    const std::uint32_t cur = std::uint32_t(current);
    const std::uint32_t first = *keys.begin(), last = *keys.rbegin();
    if (keys.count(cur)) {
        if (stay)
            result = long(cur);
        else if (down)
            result = long(cur == last ? first : *keys.upper_bound(cur));
        else
            result = long(cur == first ? last : *std::prev(keys.find(cur)));
    } else if (down) {
        // The current cell need not be a match. With matches 3, 7 and 12, key 5 gives 7 going down
        // and 3 going up, while key 1 or 20 lies outside the range and gives 3 going down and 12
        // going up. The range test also keeps the iterators from running past either end.
        result = long(cur < first || cur > last ? first : *keys.upper_bound(cur));
    } else {
        result = long(cur < first || cur > last ? last : *std::prev(keys.lower_bound(cur)));
    }
    return int(keys.size());
}

int CSFCDoc::ReplaceInElement(std::uint32_t key, const QString& find, const QString& replacement, bool matchCase, bool wholeWord)
{
    SFCElemPtr elem = m_data.GetSFCMap().At(key);
    if (!elem)
        return 0;
    int count = 0;
    // The element's text counts as one replacement however often the search text occurs in it. A
    // refusal returns before the ladder is looked at.
    if (elem->DoFind(find, matchCase, wholeWord)) {
        if (!ReplaceInElementText(elem, find, replacement, matchCase, wholeWord))
            return -1;
        ++count;
        // The text replacement put a clone into the chart in place of this element, so the element
        // is fetched again. Without it the ladder window would be opened for the element that was
        // just replaced.
        elem = m_data.GetSFCMap().At(key);
    }
    // The ladder is replaced in its window, where the step can be undone and the result is seen.
    const CLDData* ladder = elem->GetLDData();
    // The ladder is searched before its window is opened, so elements without a match in their
    // ladder do not bring up windows.
    if (!ladder || ladder->FindInProg(QString(), find, matchCase, wholeWord, elem.get(), false) == 0)
        return count;
    if (CLDDoc* doc = OpenInnerLadder(elem)) {
        count += CLDFindReplace(doc->GetEngine()).ReplaceAll(find, replacement, TRUE, matchCase, wholeWord);
        doc->UpdateAllViews(nullptr);
    }
    return count;
}

bool CSFCDoc::ReplaceInElementText(const SFCElemPtr& elem, const QString& find, const QString& replacement, bool matchCase,
                                   bool wholeWord)
{
    // The replacement is measured alone first and the resulting text again below, since a short
    // replacement can still make the whole text too long.
    if (replacement.size() > CSFCElemBase::nMaxTextLength) {
        Env().Message(g_LoadString(63154));
        return false;
    }
    QString text = CSFCStringHelper::GetReplaceString(elem->GetSoftAddr(false), find, replacement, matchCase, wholeWord);
    if (text.size() > CSFCElemBase::nMaxTextLength) {
        Env().Message(g_LoadString(63154));
        return false;
    }
    // The checker answers with a string: "true" accepts the text, any other answer is turned into
    // the message for the user, with the replacement filled in.
    const QString verdict = CSFCStringHelper::CheckSFCString(text, elem->GetType(), Env().Hardware(), Env().Symbols());
    if (verdict != QLatin1String("true")) {
        Env().Message(CErrorCenter::GetMessageW(verdict, {replacement}));
        return false;
    }
    // Step texts are brought to one spelling before they are stored, so "s5" goes into the chart
    // as "S5".
    if (CSFCElemBase::IsStepString(text))
        text = CSFCElemBase::CanonicalStepString(text.toUpper());
    if (!EnterInnerLadderLines({elem}))
        return false;
    // The change is made on a clone, because the command keeps the old and the new element for
    // undo and redo. Editing elem itself would leave nothing to go back to.
    const SFCElemPtr copy = CSFCElemBase::CloneElem(elem);
    copy->SetSoftAddr(text);
    ModifyElement(elem, copy);
    return true;
}

void CSFCDoc::SetAddressingWay(int showSymbol)
{
    if (IsProtected())
        return;
    // The conversion asks the environment for each text's other form. The chart is marked modified
    // when the data reports a change; the views are redrawn either way.
    if (m_data.SetAddressingWay(showSymbol, [this](const QString& t, bool toSymbol) { return Env().OtherForm(t, toSymbol); }))
        SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr);
}

BOOL CSFCDoc::IsReadOnly()
{
    return IsProtected() || CMDIDocBase::IsReadOnly();
}

void CSFCDoc::ReadLocalTable()
{
    // The result guards the stored table: while m_bLVTRead is false, GetLVTList gives null and
    // neither Serialize nor OnSaveDocument overwrites the table as it was loaded.
    m_bLVTRead = m_lvt.ReadStoredForm(m_data.m_lvtList);
}

void CSFCDoc::ShowLocalsInPane()
{
    if (ILVTPane* pane = GetLVTView()) {
        pane->SetLVTList(GetLVTList());
        pane->SetProtected(IsProtected());
        pane->FillGrid();
    }
}

void CSFCDoc::Serialize(CArchive& ar)
{
    // The typed list goes into the chart data before the data is written; on loading, the order is
    // reversed, since the table can be read once the data is there.
    if (ar.IsStoring() && m_bLVTRead)
        m_data.m_lvtList = m_lvt.StoredForm();
    m_data.Serialize(ar);
    if (ar.IsLoading())
        ReadLocalTable();
}

void CSFCDoc::DeleteContents()
{
    // Ladder windows go first, as they edit data that m_data.Clear() drops. The save point is set
    // on the emptied history so that the fresh document does not count as changed, and m_bLVTRead
    // returns to true so that an empty variable list can be edited.
    CloseAllInnerLadders();
    m_history.Clear();
    m_history.MarkSavePoint();
    m_data.Clear();
    m_lvt.ReleaseAll();
    m_bLVTRead = true;
}

BOOL CSFCDoc::OnOpenDocument(const QString& path)
{
    if (!CMDIDocBase::OnOpenDocument(path))
        return FALSE;
    const bool show = Env().ShowSymbol();
    // The file may have been stored in the other display form. Converting it goes through
    // SetAddressingWay, which leaves protected charts alone and marks the chart modified if texts
    // changed.
    if (show != m_data.IsShowSymbol())
        SetAddressingWay(show ? 1 : 0);
    ShowLocalsInPane();
    UpdateTitleAndViews();
    return TRUE;
}

BOOL CSFCDoc::OnSaveDocument(const QString& path)
{
    // The variables typed into the pane go into the file with the chart.
    if (m_bLVTRead && !IsProtected())
        m_data.m_lvtList = m_lvt.StoredForm();
    if (!m_data.SaveFile(path))
        return FALSE;
    // Passes the name without its folder: for "C:\plc\main.sfc" the last separator is at 6, so the
    // name starts at 7. With no separator both searches give -1 and the whole path is used.
    Env().ChartWritten(m_data, path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1));
    // The base class is called directly because the override would refresh titles before the save
    // point and the ladders are settled. A failed write returned earlier, so the chart then still
    // counts as modified.
    CDocument::SetModifiedFlag(FALSE);
    m_history.MarkSavePoint();
    MarkInnerLaddersSaved();
    UpdateTitleAndViews();
    return TRUE;
}

BOOL CSFCDoc::IsModified()
{
    if (IsProtected())
        return FALSE;
    // Each source covers what the others miss: the history its commands, the ladders edits in
    // their own windows, and the base flag changes made outside both, such as variables or a
    // ladder closed while dirty.
    return m_history.IsAwayFromSavePoint() || IsAnyInnerLadderDirty() || CDocument::IsModified();
}

void CSFCDoc::SetModifiedFlag(BOOL modified)
{
    CDocument::SetModifiedFlag(modified);
    // The variable pane marks the chart modified on each change of a variable.
    if (modified)
        SyncInnerLadderLocals();
    UpdateTitleAndViews();
}

// ---- Inner ladders ----

int CSFCDoc::GetLDHostKind(int elemType)
{
    switch (elemType) {
    case CSFCElemBase::emInitialStep:
    case CSFCElemBase::emStep: return emSFCStepInner;
    case CSFCElemBase::emLadderBlock: return emSFCLadderBlock;
    case CSFCElemBase::emTransition: return emSFCTransition;
    default: return emStandAlone;
    }
}

QString CSFCDoc::GetInnerLadderTitle(const SFCElemPtr& elem) const
{
    if (!elem)
        return {};
    if (elem->GetType() != CSFCElemBase::emTransition)
        return elem->InnerLadderTitle();
    // Transitions have no name: each window says where its transition stands, as the status bar
    // counts the chart's rows and columns, and the first line of the description beside it.
    QString title = QStringLiteral("%1 (%2,%3)").arg(elem->InnerLadderTitle()).arg(qint64(elem->GetRow()) + 1).arg(qint64(elem->GetCol()) + 1);
    // A transition in row 4, column 2 with the comment "Start ok" and a second line below gets the
    // ladder title followed by "(5,3) Start ok".
    const QString description = elem->GetComment().section(u'\n', 0, 0).trimmed();
    if (!description.isEmpty())
        title += u' ' + description;
    return title;
}

// Climbs from each view through its parent widgets until it meets an MDI window that sits in an
// area. A null document or one without such a window gives false.
bool CSFCDoc::BringToFront(CDocument* doc)
{
    for (CView* view : doc ? doc->GetViews() : QList<CView*>())
        for (QWidget* w = view; w; w = w->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w); sub && sub->mdiArea()) {
                sub->mdiArea()->setActiveSubWindow(sub);
                return true;
            }
    return false;
}

CLDDoc* CSFCDoc::FindInnerLadder(const SFCElemPtr& elem) const
{
    // The raw element pointer serves as a key for the lookup. The stored QPointer turns null when
    // its document is destroyed, so a leftover entry reads like no window.
    const auto it = m_innerLadders.find(elem.get());
    return it == m_innerLadders.end() ? nullptr : it->second.data();
}

void CSFCDoc::RegisterInnerLadder(const SFCElemPtr& elem, CLDDoc* doc)
{
    if (!elem || !doc)
        return;
    m_innerLadders[elem.get()] = doc;
    g_ShowChartLocals(*doc, GetLVTList());
    // A ladder window the user closes leaves its edits in the element: the chart is modified then.
    connect(doc, &CDocument::closing, this, [this, doc] { OnInnerLadderClosed(doc); });
}

CLDDoc* CSFCDoc::OpenInnerLadder(const SFCElemPtr& elem)
{
    if (!elem || !elem->HasInnerLAD() || !elem->GetLDData())
        return nullptr;
    if (CLDDoc* open = FindInnerLadder(elem)) {
        // Opening again brings the same window to the front.
        BringToFront(open);
        return open;
    }
    CStrovikApp* app = AfxGetApp();
    CDocTemplate* ldTemplate = app ? app->GetDocTemplate(1) : nullptr;
    if (!ldTemplate)
        return nullptr;
    auto* doc = qobject_cast<CLDDoc*>(ldTemplate->OpenDocumentFile(QString()));
    if (!doc)
        return nullptr;
    // Attached first: the window's icon is its chart's, found when the title is set.
    doc->AttachInnerLadder(elem->GetLDData(), GetLDHostKind(elem->GetType()), this);
    doc->SetTitle(GetInnerLadderTitle(elem));
    doc->UpdateAllViews(nullptr);
    RegisterInnerLadder(elem, doc);
    return doc;
}

// The element's position moves to the front for the view: (5,2,1,0) becomes GoToPosition(1,0,5,2),
// while (5,2,-1,-1) goes straight to chart cell (5,2). The first chart view found is used, and
// false means there is none.
BOOL CSFCDoc::PlaceCursor(int a, int b, int c, int d)
{
    for (CView* v : GetViews())
        if (auto* view = qobject_cast<CSFCView*>(v)) {
            const bool inLadder = c >= 0 && a >= 0 && b >= 0;
            if (c >= 0)
                view->GoToPosition(c, d, a, b);
            else
                view->GoToPosition(a, b, -1, -1);
            if (!inLadder)  // else the element's ladder is in front with its cursor
                view->setFocus(Qt::OtherFocusReason);
            return TRUE;
        }
    return FALSE;
}

CLDDoc* CSFCDoc::OpenInnerLadderAt(std::uint32_t key)
{
    const SFCElemPtr elem = m_data.GetSFCMap().At(key);
    return elem ? OpenInnerLadder(elem) : nullptr;
}

bool CSFCDoc::LocateLadderOwner(const CLDDoc* doc, tagCoordinate& cell) const
{
    for (const auto& [key, e] : m_data.GetSFCMap()) {
        const CLDDoc* open = FindInnerLadder(e);
        // The null test matters: ShowPartOwner passes null for a document that is no ladder, and
        // without the test that would match the first element with no open window.
        if (open && open == doc) {
            cell = e->GetCoordinate();
            return true;
        }
    }
    return false;
}

BOOL CSFCDoc::ShowPartOwner(const CDocument* part)
{
    tagCoordinate cell;
    if (!LocateLadderOwner(qobject_cast<const CLDDoc*>(part), cell))
        return FALSE;
    BringToFront(this);
    return PlaceCursor(int(cell.nRow), int(cell.nCol), -1, -1);
}

bool CSFCDoc::CloseInnerLadderWindow(const SFCElemPtr& elem)
{
    const auto it = m_innerLadders.find(elem.get());
    if (it == m_innerLadders.end())
        return false;
    // A copy of the pointer is needed, because closing runs OnInnerLadderClosed, which erases this
    // map entry and makes the iterator invalid. That is also why the erase afterwards goes by key;
    // it does nothing if the entry is gone.
    QPointer<CLDDoc> doc = it->second;
    if (!doc) {
        m_innerLadders.erase(it);
        return false;
    }
    // The commands that close it have entered its line first (a refused one kept the chart as it
    // was); what it still holds goes into the element it edits, never away with the window.
    doc->CommitViewEdits();
    doc->OnCloseDocument();  // OnInnerLadderClosed forgets it
    m_innerLadders.erase(elem.get());
    return true;
}

void CSFCDoc::OnInnerLadderClosed(CLDDoc* doc)
{
    // Once the window is forgotten, IsAnyInnerLadderDirty can no longer see its edits, so the
    // dirty state is handed to the chart's own flag before the entry is erased.
    if (doc && doc->GetEngine().IsDirty())
        CDocument::SetModifiedFlag(TRUE);
    for (auto it = m_innerLadders.begin(); it != m_innerLadders.end();)
        it = it->second == doc ? m_innerLadders.erase(it) : std::next(it);
    UpdateTitleAndViews();
}

void CSFCDoc::CloseAllInnerLadders()
{
    std::map<const CSFCElemBase*, QPointer<CLDDoc>> open;
    // The map is emptied up front and a local copy walked, so nothing that runs during closing can
    // disturb the loop. The signal is disconnected because the chart itself is going away or being
    // emptied: no dirty state is carried over and no titles are refreshed.
    open.swap(m_innerLadders);
    for (auto& [elem, doc] : open)
        if (doc) {
            disconnect(doc, &CDocument::closing, this, nullptr);
            doc->OnCloseDocument();
        }
}

bool CSFCDoc::IsAnyInnerLadderDirty() const
{
    for (const auto& [elem, doc] : m_innerLadders)
        if (doc && doc->GetEngine().IsDirty())
            return true;
    return false;
}

std::map<int, CDocument*> CSFCDoc::OpenParts() const
{
    std::map<int, CDocument*> parts;
    for (const auto& [elem, doc] : m_innerLadders)
        if (doc)
            parts.emplace(int(elem->GetItemKey()), doc.data());
    return parts;
}

CDocument* CSFCDoc::OpenPart(int key)
{
    // Negative keys are refused before the cast, which would turn -1 into 4294967295.
    return key >= 0 ? OpenInnerLadderAt(std::uint32_t(key)) : nullptr;
}

bool CSFCDoc::HasTypedEdit() const
{
    if (CMDIDocBase::HasTypedEdit())
        return true;
    return std::any_of(m_innerLadders.begin(), m_innerLadders.end(),
                       [](const auto& entry) { return entry.second && entry.second->HasTypedEdit(); });
}

// The chart's own views come first; if they refuse, the ladders are not asked.
bool CSFCDoc::CommitViewEdits() { return CMDIDocBase::CommitViewEdits() && EnterAllInnerLadderLines(); }

bool CSFCDoc::EnterLadderLines(const std::function<bool(const CSFCElemBase*)>& which)
{
    // Entering a line may open a message or close windows: each ladder is looked at as it stands.
    // The first refusal ends it, said in its box.
    std::vector<QPointer<CLDDoc>> ladders;
    for (const auto& [elem, doc] : m_innerLadders)
        if (which(elem))
            ladders.push_back(doc);
    // Ladders entered before a refusal keep their new lines; the false result stops the caller's
    // change but takes nothing back. A window closed in the meantime has a null pointer and is
    // skipped.
    for (const QPointer<CLDDoc>& doc : ladders)
        if (doc && !doc->CommitViewEdits())
            return false;
    return true;
}

bool CSFCDoc::EnterInnerLadderLines(const CSFCElemList& elems)
{
    return EnterLadderLines([&elems](const CSFCElemBase* e) {
        return std::any_of(elems.begin(), elems.end(), [e](const SFCElemPtr& o) { return o.get() == e; });
    });
}

bool CSFCDoc::EnterAllInnerLadderLines()
{
    return EnterLadderLines([](const CSFCElemBase*) { return true; });
}

BOOL CSFCDoc::DoFileSave()
{
    if (!CommitViewEdits())
        return FALSE;
    return CMDIDocBase::DoFileSave();
}

void CSFCDoc::SyncInnerLadderLocals()
{
    for (const auto& [elem, doc] : m_innerLadders)
        if (doc)
            g_ShowChartLocals(*doc, GetLVTList());
}

void CSFCDoc::MarkInnerLaddersSaved()
{
    for (const auto& [elem, doc] : m_innerLadders)
        if (doc) {
            // The ladders were written as part of the chart, so their engines must be told;
            // otherwise IsModified would stay true right after a save.
            doc->GetEngine().MarkSaved();
            doc->UpdateFrameTitle();
        }
}
