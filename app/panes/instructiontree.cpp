/*
 * Fills a two-level tree, categories with instructions or a model root with its modules, and turns
 * user actions into calls on the active document. Having a parent is what makes an item an
 * instruction, so categories and the root cannot be inserted or dragged. Enter on a leaf and a
 * double-click share one path through Insert, which leaves its outcome in m_bInserted. A drag
 * keeps the instruction's name from BeginDrag until Drop or CancelDrag.
 */
#include "app/panes/instructiontree.h"
#include "app/mdidocbase.h"
#include "extlib/gorlen/convertstring.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"

namespace {
// The space is part of the separator: "MOV (Move)" gives the name "MOV", while "A(B" stays whole.
const QString kSeparator = QStringLiteral(" (");

QString Name(HTREEITEM item, const CTreeCtrlEx& tree) { return CInstructionTreeCtrl::InstructionName(tree.GetItemText(item)); }
}  // namespace

int CInstructionTreeCtrl::ImageListOf(int kind)
{
    switch (kind) {
    case emTreeLD: return IDB_LD_INSTRUCTIONS;
    case emTreeIL: return IDB_IL_INSTRUCTIONS;
    case emTreeSFC: return IDB_SFC_ELEMENTS;
    case emTreeModules: return IDB_SPECIAL_MODULES;
    default: return 0;
    }
}

QString CInstructionTreeCtrl::InstructionName(const QString& text)
{
    const qsizetype at = text.indexOf(kSeparator);
    return at < 0 ? text : text.left(at);
}

int CInstructionTreeCtrl::Fill(int kind)
{
    // The fill helpers may return early, but they return to here, so EndUpdate still pairs with
    // this call.
    BeginUpdate();
    DeleteAllItems();
    m_nImageList = ImageListOf(kind);
    if (kind == emTreeLD || kind == emTreeIL || kind == emTreeSFC)
        FillInstructions(kind);
    else if (kind == emTreeModules)
        FillModules();
    EndUpdate();
    return m_nImageList;
}

void CInstructionTreeCtrl::FillInstructions(int kind)
{
    IInstructionQueryer* q = m_host.InstructionQueryer();
    if (!q)
        return;
    const QString xpath = kind == emTreeSFC ? QStringLiteral("//INSTRUCTION_DESC/SFCINSTRUCTTYPE/instruct")
                                            : QStringLiteral("//INSTRUCTION_DESC/INSTRUCTTYPE/instruct");
    QStringList ids, captions;
    if (!q->QueryInstructionList(xpath, ids, captions))
        return;
    // Stops at the shorter list, so an id without a caption is left out.
    for (int i = 0; i < ids.size() && i < captions.size(); ++i) {
        QStringList names;
        QList<WORD> pictures;
        // A failed query drops whatever names it delivered, and the category then does not appear.
        if (!q->QueryNodeList(xpath, ids[i].toInt(), names, kind == emTreeLD ? 1 : 0, pictures, kind))
            names.clear();
        // A category the model has nothing of (motion control on a model without axes) is not
        // shown: an empty folder reads as a fault.
        HTREEITEM category = nullptr;
        // Makes the category at the first item that needs it and returns the same one afterwards.
        // Call it when an item is certain to follow: a ladder category whose pictures are all 9999
        // then leaves no folder.
        const auto under = [&] {
            if (!category)
                category = InsertItem(captions[i], 0, nullptr);
            return category;
        };
        // SFC images count by position and start again at 1 in each category, so the third element
        // gets image 3. Image 0 is the category's own.
        int sfcImage = 1;
        for (int n = 0; n < names.size(); ++n) {
            if (kind == emTreeSFC) {
                InsertItem(names[n], sfcImage++, under());
                continue;
            }
            int image = 1;
            if (kind == emTreeLD) {
                // The picture list runs parallel to the names; 9999 keeps an instruction off the ladder tree.
                const int picture = n < pictures.size() ? pictures[n] : 9999;
                // A name beyond the end of the picture list was given 9999 above and is skipped as
                // well.
                if (picture == 9999)
                    continue;
                // Shifted by one because image 0 is the folder: picture 0 becomes image 1.
                image = picture + 1;
            }
            const QString& text = names[n];
            const qsizetype at = text.indexOf(kSeparator);
            // Converts the name alone and appends the rest unchanged, " (" included, so
            // InstructionName can still split the item text. The name passed to the document later
            // is this display form.
            const QString shown = at < 0 ? g_fConvertString(text, emConvToDisplay)
                                         : g_fConvertString(text.left(at), emConvToDisplay) + text.mid(at);
            InsertItem(shown, image, under());
        }
    }
}

void CInstructionTreeCtrl::FillModules()
{
    // The root is inserted even when no queryer is available; the tree then shows the model name
    // alone.
    HTREEITEM root = InsertItem(m_host.ModelName(), 0, nullptr);
    if (ISpecModalQueryer* q = m_host.CreateSpecModalQueryer()) {
        QString names;
        if (q->GetModalInstructions(names, 2)) {
            // "A|B|" splits into A, B and an empty last piece, which is dropped; "A|B" keeps B.
            // Splitting an empty string still gives one piece, so takeLast has something to take.
            QStringList pieces = names.split(u'|');
            const QString rest = pieces.takeLast();   // after the last "|": only when not empty
            for (const QString& p : pieces)
                InsertItem(p, 1, root);
            if (!rest.isEmpty())
                InsertItem(rest, 1, root);
        }
        // Released whether or not the query succeeded.
        q->Release();
    }
    Expand(root, TVE_EXPAND);
}

void CInstructionTreeCtrl::Insert(HTREEITEM item)
{
    if (!IsInstruction(item))
        return;
    const QString name = Name(item, *this);
    CMDIDocBase* doc = m_host.ActiveDocument();
    m_bInserted = doc && doc->InsertInstruction(name);
    if (m_bInserted)
        return;
    // Say why nothing happened: no program window, or one that takes no instruction (yet).
    const QString text = doc ? g_DialogText(QStringLiteral("当前窗口不能插入指令“%1”。")).arg(name)
                             : g_DialogText(QStringLiteral("没有打开可以插入指令“%1”的程序窗口。")).arg(name);
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

bool CInstructionTreeCtrl::HandleKey(EKey key)
{
    HTREEITEM sel = GetSelectedItem();
    if (!sel)
        return false;
    switch (key) {
    case KeyUp:
    case KeyDown: {
        // Past either end the selection wraps: Down on the last visible item goes to the first.
        HTREEITEM next = key == KeyUp ? GetPrevVisibleItem(sel) : GetNextVisibleItem(sel);
        if (!next)
            next = key == KeyUp ? GetLastVisibleItem() : GetFirstVisibleItem();
        SelectDropTarget(next);
        SelectItem(next);
        return true;
    }
    case KeyEnter:
        // A root without modules has no children and falls to DoubleClick, where Insert ignores
        // it; the key still counts as used.
        if (ItemHasChildren(sel))
            Expand(sel, TVE_TOGGLE);
        else
            DoubleClick();
        return true;
    }
    return false;
}

bool CInstructionTreeCtrl::DoubleClick()
{
    // Insert returns early for a category without touching the flag, so a success left from the
    // previous call would move the focus.
    m_bInserted = false;
    Insert(GetSelectedItem());
    if (m_bInserted)
        m_host.FocusActiveChild();
    return m_bInserted;
}

bool CInstructionTreeCtrl::BeginDrag(HTREEITEM item)
{
    if (!IsInstruction(item))
        return false;
    SelectDropTarget(item);
    m_strDragName = Name(item, *this);   // the item may go with a refill; the name stays
    m_bDragging = true;
    return true;
}

bool CInstructionTreeCtrl::DragMove(int x, int y)
{
    if (!m_bDragging)
        return true;   // moving without a drag shows the arrow
    CMDIDocBase* doc = m_host.ActiveDocument();
    return doc && doc->CanDropInstruction(m_strDragName, x, y);
}

void CInstructionTreeCtrl::Drop(int x, int y)
{
    if (!m_bDragging)
        return;
    // The drag is over before the document is called, and the name lives on in a local copy.
    // Without an active document the drag simply ends.
    m_bDragging = false;
    const QString name = m_strDragName;
    m_strDragName.clear();
    if (CMDIDocBase* doc = m_host.ActiveDocument())
        doc->DropInstruction(name, x, y);
}

void CInstructionTreeCtrl::CancelDrag()
{
    m_bDragging = false;
    m_strDragName.clear();
}

QString CInstructionTreeCtrl::HelpKeyword() const
{
    HTREEITEM sel = GetSelectedItem();
    if (!sel)
        return {};
    const QString text = GetItemText(sel);
    // A category has no name to cut out, so its whole text is the keyword.
    return IsInstruction(sel) ? InstructionName(text) : text;
}

bool CInstructionTreeCtrl::ShowHelp()
{
    if (!GetSelectedItem())
        return false;
    const QString keyword = HelpKeyword();
    if (!keyword.isEmpty())
        m_host.ShowHelpKeyword(keyword);
    return true;
}
