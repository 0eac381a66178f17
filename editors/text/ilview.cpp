/*
 * Connects the instruction-list text control to the line rules, the lexer and the open project.
 * Each check goes through VerifyLine, which first takes over the current model and document state
 * and then fills a tagCheckResult; NormalizeLine and the monitor commands work from that result
 * instead of parsing the line again. The lexer asks back through this view whether a token names a
 * program, a local or a global variable. Application, document and project tables are looked up at
 * each use and may be absent, so the lookups fall back to null, false or 0.
 */
#include "editors/text/ilview.h"
#include "app/cutwizards.h"
#include "app/framesvc.h"
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "editors/text/textctrl.h"
#include "editors/text/textdoc.h"
#include "extlib/compiler/illine.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/iltokens.h"
#include "extlib/gorlen/lvtlist.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/strings.h"
#include "platform/widgets/menuresource.h"
#include <QKeyEvent>
#include <QMenu>

namespace {
int ShowSymbolSetting()
{
    const CResourceCenter* store = CResourceCenter::Instance();
    return store ? store->GetInt(QStringLiteral("bShowSymbol"), 0) : 0;
}

CDataManageCenter* DataCentre()
{
    CStrovikApp* app = AfxGetApp();
    return app ? app->GetDataManageCenter() : nullptr;
}
}  // namespace

// The verifier gets a callback rather than a list, because the view has no document yet while it
// is constructed. Each call finds the local variable table of the document attached at that
// moment, or null.
CILView::CILView(QWidget* parent)
    : CGCMTextView(parent), m_verifier([this]() -> const CLVTList* {
          CILDoc* doc = GetILDoc();
          return doc ? doc->GetLVTList() : nullptr;
      })
{
    m_nAddressWay = ShowSymbolSetting();
    m_lexer.SetContext(this);
    // Key presses go to the focused control and not to this view, so F1 has to be caught by a
    // filter on the control.
    m_pCtrl->installEventFilter(this);
    OnCommandRange(ID_ADD_TO_MONITOR_FIRST, ID_ADD_TO_MONITOR_LAST, [this](UINT id) { OnAddToMonitorTable(id); });
    OnCommand(ID_DEBUG_OPEN, [this] { OpenCaretLine(); });
    CCmdTarget::OnUpdate(ID_DEBUG_OPEN, [this](CCmdUI& ui) { ui.Enable(CanOpenCaretLine()); });
}

// True for an unprotected program whose caret line splits cleanly and begins with a mnemonic that
// has a cut wizard (nonzero code). It also serves as the enable test of the menu command.
bool CILView::CanOpenCaretLine() const
{
    CILDoc* doc = GetILDoc();
    if (!doc || doc->IsProtected())
        return false;
    QString comment;
    bool badString = false;
    const QStringList words = CILLineChecker::SplitLine(GetLineText(m_pCtrl->CaretLine()), comment, badString);
    return !badString && !words.isEmpty() && g_CutWizardCode(words.front()) != 0;
}

void CILView::OpenCaretLine()
{
    if (!CanOpenCaretLine())
        return;
    const int line = m_pCtrl->CaretLine();
    QString comment;
    bool badString = false;
    const QStringList words = CILLineChecker::SplitLine(GetLineText(line), comment, badString);
    CStrovikApp* app = AfxGetApp();
    const bool monitoring = app && app->GetMainFrame() && app->GetMainFrame()->IsMonitoring();
    QString text;
    // The wizard runs before the other conditions are tested, so it still opens while monitoring
    // or when editing is locked. In those cases it is told so by the second argument, and whatever
    // text it returns is dropped.
    if (!g_RunCutWizardOn(words.join(u' '), monitoring || !CanEdit(), text) || text.isEmpty() || monitoring || !CanEdit())
        return;
    // A text the verifier refuses is dropped and the line stays as it was.
    tagCheckResult result;
    QString message;
    if (!VerifyLine(text, message, result))
        return;
    // SplitLine took the comment off and the wizard saw only the words, so the comment is put back
    // here: text "LD M0" with comment "start" becomes "LD M0 // start".
    const QString replaced = comment.isEmpty() ? text : text + QStringLiteral(" // ") + comment;
    // The wizard's text and the line's normal form undo as one step.
    m_pCtrl->BeginUndoAction();
    m_pCtrl->ReplaceRange(m_pCtrl->LineStart(line), m_pCtrl->LineEnd(line), replaced.toUtf8());
    CheckLine(line, FALSE);
    m_pCtrl->EndUndoAction();
}

// Undoes the constructor's installEventFilter while the view is still complete; the control
// belongs to the base part and outlives this destructor body.
CILView::~CILView() { m_pCtrl->removeEventFilter(this); }

CILDoc* CILView::GetILDoc() const { return qobject_cast<CILDoc*>(GetDocument()); }

// From here on RefreshModel returns at once, so the project's words and verifier no longer replace
// the ones given. Nothing in this class clears that flag again.
void CILView::SetModel(ICompileExecuter* verifier, const QStringList& keywords)
{
    m_bOwnModel = true;
    m_rules.SetVerifier(verifier);
    m_lexer.SetKeywords(keywords);
}

void CILView::RefreshModel()
{
    if (m_bOwnModel)
        return;
    // Asked each time: the binding of the project's model may change under an open program
    // (the verifier would otherwise be left dangling).
    CStrovikApp* app = AfxGetApp();
    m_rules.SetVerifier(CProgramVerifier::Available() ? &m_verifier : nullptr);
    const QStringList words = app ? app->GetILOperandWords() : QStringList();
    // Compares the shared storage of the lists, not their words, which keeps the test cheap
    // although it runs with every line check. The copy in m_words holds that storage, so another
    // list cannot turn up at the same address and pass as unchanged.
    if (!words.isSharedWith(m_words) || words.isEmpty() != m_words.isEmpty()) {
        m_words = words;
        m_lexer.SetKeywords(words);
    }
}

// Gives the lexer and the rules the same protection state, so colouring and checking agree.
// Without a document the program counts as unprotected and of kind 3.
void CILView::ApplyDocumentState()
{
    CILDoc* doc = GetILDoc();
    const bool protectedDoc = doc && doc->IsProtected();
    m_lexer.SetProtected(protectedDoc);
    m_rules.SetProtected(protectedDoc);
    m_rules.SetProgramKind(doc ? doc->GetPOUKind() : 3);
    m_rules.SetShowSymbol(ShowSymbolSetting());
}

void CILView::OnActivate()
{
    RefreshModel();
    ApplyDocumentState();
    CGCMTextView::OnActivate();
}

// Refreshes before every check, since checks also come from the monitor commands and the wizard,
// with no activation just before them.
BOOL CILView::VerifyLine(const QString& text, QString& message, tagCheckResult& result)
{
    RefreshModel();
    ApplyDocumentState();
    return m_rules.VerifyLine(text, message, result);
}

// Does no checking itself: result must come from a successful VerifyLine of the same text.
// m_nAddressWay decides whether the operands are written as symbols or addresses.
BOOL CILView::NormalizeLine(QString& out, const QString& text, const tagCheckResult& result)
{
    out = CILLineRules::NormalizeLine(text, result, m_nAddressWay);
    return TRUE;
}

bool CILView::IsProgramName(const QString& name) const
{
    CStrovikApp* app = AfxGetApp();
    CProjCenter* proj = app ? app->GetProjCenter() : nullptr;
    return proj && proj->FileNameExists(name);
}

bool CILView::IsLocalVariable(const QString& name) const
{
    CILDoc* doc = GetILDoc();
    const CLVTList* locals = doc ? doc->GetLVTList() : nullptr;
    if (!locals)
        return false;
    for (int i = 0; i < locals->GetCount(); ++i)
        if (locals->GetAt(i)->GetValueName() == name)
            return true;
    return false;
}

bool CILView::IsGlobalVariable(const QString& name) const
{
    CDataManageCenter* dc = DataCentre();
    const CGVTItem* item = dc ? dc->GetGVTList()->FindBySymbol(name) : nullptr;
    // The name is compared once more, so an entry found under a different spelling, such as other
    // letter case, does not count.
    return item && item->GetSymbol() == name;
}

// Control positions count UTF-8 bytes, hence the size of the encoded text and not of the QString.
// Scintilla leaves the caret in front of text inserted at it, so it is moved explicitly: "LD"
// dropped at 10 inserts 3 bytes and the caret goes to 13.
void CILView::InsertInstructionText(const QString& name)
{
    const QByteArray text = (name + QLatin1Char(' ')).toUtf8();
    const int pos = m_pCtrl->Caret();
    m_pCtrl->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, pos, text.constData());
    m_pCtrl->SetCaret(pos + int(text.size()));
}

// A point outside the text area returns FALSE with focus and caret untouched, so DropInstructionAt
// then inserts nothing.
BOOL CILView::PlaceCaretAtPoint(const QPoint& screenPoint)
{
    const QPoint local = m_pCtrl->viewport()->mapFromGlobal(screenPoint);
    if (!m_pCtrl->viewport()->rect().contains(local))
        return FALSE;
    if (!m_pCtrl->hasFocus())
        m_pCtrl->setFocus();
    const long pos = m_pCtrl->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT, local.x(), long(local.y()));
    if (pos < 0)
        return FALSE;
    m_pCtrl->SetCaret(int(pos));
    return TRUE;
}

void CILView::DropInstructionAt(const QString& name, const QPoint& screenPoint)
{
    if (PlaceCaretAtPoint(screenPoint))
        InsertInstructionText(name);
}

// The new way is remembered even for a protected program, whose text is left alone. That return
// comes before painting is switched off, so no path leaves the view frozen.
void CILView::SetAddressingWay(int symbol)
{
    m_nAddressWay = symbol ? 1 : 0;
    CILDoc* doc = GetILDoc();
    if (doc && doc->IsProtected())
        return;
    setUpdatesEnabled(false);
    const int caret = m_pCtrl->Caret();
    const int line = m_pCtrl->LineFromPosition(caret);
    const int column = caret - m_pCtrl->LineStart(line);
    if (doc)
        doc->RefreshLVTView();
    // The conversion runs on a copy. If it reports no change, the control keeps its text, undo
    // history and modified state.
    CILData temp;
    temp.SetText(m_pCtrl->GetText());
    CDataManageCenter* dc = DataCentre();
    if (temp.SetAddressWay(m_nAddressWay, dc ? dc->GetGVTList() : nullptr, TRUE)) {
        const bool readOnly = m_pCtrl->IsReadOnly();
        m_pCtrl->SetReadOnly(false);
        ResetCaretTracking();
        m_pCtrl->SetTextQuiet(temp.GetText().toUtf8());
        m_pCtrl->SetReadOnly(readOnly);
        // Emptying the undo buffer also makes Scintilla treat the text as unmodified, so
        // SetModified must come after it. The switch itself cannot be undone.
        m_pCtrl->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        m_pCtrl->SetModified(TRUE);
        if (doc)
            doc->UpdateFrameTitle();
        // Operands change length, so the caret is restored by line and byte column, not by
        // absolute position. Column 12 on a line that is now 9 bytes long ends up at the line's
        // end.
        const int l = std::min(line, m_pCtrl->LineCount() - 1);
        const int pos = std::min(m_pCtrl->LineStart(l) + column, m_pCtrl->LineEnd(l));
        m_pCtrl->SetCaret(pos);
    }
    setUpdatesEnabled(true);
}

// Counts operands, not distinct elements: a line that uses M0 twice returns 2 but adds one map
// entry, with the data type of the first. A null map asks for the count alone. CALL lines give 0.
int CILView::CollectMonitorElements(const QString& line, std::map<QString, quint32>* elements)
{
    tagCheckResult result;
    QString message;
    if (!VerifyLine(line, message, result))
        return -1;
    if (result.m_strInstruction == QLatin1String("CALL"))
        return 0;
    const QStringList& operands = ShowSymbolSetting() ? result.m_lstSymbol : result.m_lstOperand;
    int count = 0;
    for (int i = 0; i < result.m_lstOperand.size(); ++i) {
        if (result.m_arrOperandClass.value(i) == 1)
            continue;  // constants are not watched
        // An operand without a symbol falls back to its address.
        QString text = operands.value(i);
        if (text.isEmpty())
            text = result.m_lstOperand.at(i);
        ++count;
        if (!elements)
            continue;
        if (text.startsWith(u'#')) {
            // A local variable is watched at the address its table gives it.
            CILDoc* doc = GetILDoc();
            const CLVTList* locals = doc ? doc->GetLVTList() : nullptr;
            const QString address = locals ? locals->WatchedAddress(text) : text;
            // An unchanged text means the table gave no address; then only the "#" is dropped, so
            // "#speed" is watched as "speed".
            text = address == text ? text.mid(1) : address;
        }
        elements->emplace(text, result.m_lstDataType.value(i));
    }
    return count;
}

BOOL CILView::CanAddLineToMonitor()
{
    const QString text = GetLineText(m_pCtrl->CaretLine());
    if (text.trimmed().isEmpty())
        return FALSE;
    return CollectMonitorElements(text, nullptr) != 0;
}

// Collecting into a map first means each element is added once, in name order, even if the line
// repeats it.
void CILView::OnAddToMonitorTable(UINT commandId)
{
    std::map<QString, quint32> elements;
    if (CollectMonitorElements(GetLineText(m_pCtrl->CaretLine()), &elements) <= 0)
        return;
    CStrovikApp* app = AfxGetApp();
    if (!app)
        return;
    for (const auto& [name, type] : elements)
        app->AddToMonitorTable(commandId, name, type);
}

QMenu* CILView::BuildContextMenu(QWidget* parent)
{
    CStrovikApp* app = AfxGetApp();
    const bool monitoring = app && app->GetMainFrame() && app->GetMainFrame()->IsMonitoring();
    QMenu* menu = BuildMenu(monitoring ? 305 : 264, parent);
    if (!menu || !monitoring || !app)
        return menu;
    QMenu* tables = app->BuildMonitorTableMenu(menu);
    if (!tables)
        return menu;
    tables->setTitle(g_LoadString(62835));
    QAction* item = menu->addMenu(tables);
    item->setEnabled(CanAddLineToMonitor());
    // The table entries run through this view's command (33074-33081).
    for (QAction* a : tables->actions()) {
        // An entry without a command id reads as 0, falls outside the range and stays unconnected.
        const UINT id = a->data().toUInt();
        if (id >= ID_ADD_TO_MONITOR_FIRST && id <= ID_ADD_TO_MONITOR_LAST)
            connect(a, &QAction::triggered, this, [this, id] { OnAddToMonitorTable(id); });
    }
    return menu;
}

void CILView::ShowContextMenu(const QPoint& globalPos)
{
    if (QMenu* menu = BuildContextMenu(this)) {
        // popup returns while the menu is still open, so the menu has to delete itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPos);
    }
}

void CILView::ShowHelpAtCaret()
{
    const QString text = GetLineText(m_pCtrl->CaretLine()).trimmed();
    qsizetype end = 0;
    // The "//" test is needed beside the delimiters because a comment may follow the mnemonic
    // directly: "END//x" gives "END". A blank line passes on an empty token.
    while (end < text.size() && !g_IsILDelimiter(text[end]) && !text.mid(end).startsWith(QLatin1String("//")))
        ++end;
    const QString token = text.left(end);
    if (CStrovikApp* app = AfxGetApp())
        app->ShowHelp(token);
}

bool CILView::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_pCtrl && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
        ShowHelpAtCaret();
        // Swallowing the key keeps it from travelling on to the parent view, whose keyPressEvent
        // would open the help a second time.
        return true;
    }
    return CGCMTextView::eventFilter(watched, e);
}

void CILView::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        ShowHelpAtCaret();
        return;
    }
    CGCMTextView::keyPressEvent(e);
}

// ---- searches over several programs ----------------------------------------------------------

bool CILView::FindNextInProgram(const tagFindRequest& r)
{
    // The four program searches only translate the request with g_FindOptions and leave the work
    // to the base view, so a change in matching belongs there.
    return FindNext(g_FindOptions(r), FALSE, TRUE) != FALSE;
}

bool CILView::ReplaceInProgram(const tagFindRequest& r)
{
    return ReplaceCurrent(g_FindOptions(r), r.replaceWith, TRUE) != FALSE;
}

int CILView::ReplaceAllInProgram(const tagFindRequest& r)
{
    return ReplaceAll(g_FindOptions(r), r.replaceWith);
}

int CILView::FindAllInProgram(const tagFindRequest& r, const QString& programPath, bool list)
{
    return FindAllInView(g_FindOptions(r), programPath, list ? TRUE : FALSE);
}
