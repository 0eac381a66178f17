/*
 * Turns a line of an output page into an action. The row number is looked up as a message record
 * in the error center, and the record decides which place or help topic the bar's host opens.
 * Menu, double-click and keys end in the same few methods, with GetSelectedMessage fetching the
 * record and LocationOf reading it. The row is the only link between list and store, so lines must
 * stay in the store's order for the page.
 */
#include "app/panes/outputlist.h"
#include "app/panes/outputbar.h"
#include "app/panes/panemenus.h"
#include "platform/core/strings.h"
#include "extlib/gorlen/errorcenter.h"
#include "resources/quillet_ids.h"
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

COutputList::COutputList(int page, COutputBar* bar, QWidget* parent) : QListWidget(parent), m_nPage(page), m_pBar(bar)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The view measures one line and uses its size for the rest, which holds only while the lines
    // share one height.
    setUniformItemSizes(true);

    OnCommand(ID_OUTPUT_CLEAR, [this] { m_pBar->ClearPage(m_nPage); });
    OnUpdate(ID_OUTPUT_CLEAR, [](CCmdUI& ui) { ui.Enable(true); });
    OnCommand(ID_OUTPUT_GOTO, [this] { GoToLocation(); });
    OnUpdate(ID_OUTPUT_GOTO, [this](CCmdUI& ui) {
        // When no record is found, m keeps its defaults; CanGoToLocation tests the selection first
        // and never looks at the code then.
        tagErrorMessage m;
        const bool selected = GetSelectedMessage(m);
        ui.Enable(CanGoToLocation(m_nPage, selected, m.strCode));
    });
    OnCommand(ID_OUTPUT_HIDE, [this] { m_pBar->ShowPane(false); });
    OnUpdate(ID_OUTPUT_HIDE, [](CCmdUI& ui) { ui.Enable(true); });
}

// Kind 4 is tested before the path, so it leads to the system block even when the path is empty;
// other kinds without a path stay None. Kind 0 with row 12 and column 3 gives Program with 12, 3,
// -1, -1, while row -1 gives None.
tagOutputLocation COutputList::LocationOf(const tagErrorMessage& m)
{
    tagOutputLocation loc;
    if (m.nLocationKind == 4) {
        loc.kind = tagOutputLocation::SystemBlock;
        return loc;
    }
    if (m.strFilePath.isEmpty())
        return loc;
    auto program = [&](int a, int b, int c, int d) {
        loc.kind = tagOutputLocation::Program;
        loc.path = m.strFilePath;
        loc.a = a, loc.b = b, loc.c = c, loc.d = d;
    };
    switch (m.nLocationKind) {
    case 0:
        if (m.nRow >= 0 && m.nCol >= 0)
            program(m.nRow, m.nCol, -1, -1);
        break;
    // These kinds carry two positions, and all four numbers are passed on without a range test,
    // unlike kinds 0 and 3.
    case 1:
    case 2:
        program(m.nRow, m.nCol, m.nSfcRow, m.nSfcCol);
        break;
    case 3:
        if (m.nLine >= 0)
            program(m.nLine, -1, -1, -1);
        break;
    default:
        break;
    }
    return loc;
}

// The find page is left out here though GoToLocation accepts it, so there the menu entry is
// disabled while double-click and Enter still work. The test is case-sensitive, and an empty code
// fails it.
bool COutputList::CanGoToLocation(int page, bool hasSelection, const QString& code)
{
    return hasSelection && (page == emPageCompile || page == emPageConvert) &&
           (code.startsWith(u'E') || code.startsWith(u'W'));
}

bool COutputList::GetSelectedMessage(tagErrorMessage& out) const
{
    // A list can have a current row that is not selected, so both are required.
    const int row = currentRow();
    if (row < 0 || !item(row) || !item(row)->isSelected())
        return false;
    CErrorCenter* center = m_pBar->GetErrorCenter();
    return center && center->GetMessageW(row, m_nPage, out);
}

void COutputList::GoToLocation()
{
    if (m_nPage != emPageCompile && m_nPage != emPageConvert && m_nPage != emPageFind)
        return;
    tagErrorMessage m;
    if (!GetSelectedMessage(m))
        return;
    const tagOutputLocation loc = LocationOf(m);
    // Kind None matches neither branch, and the call ends without effect.
    if (loc.kind == tagOutputLocation::SystemBlock)
        m_pBar->Host().OpenSystemBlock(0);
    else if (loc.kind == tagOutputLocation::Program)
        m_pBar->Host().OpenProgramAt(loc.path, loc.a, loc.b, loc.c, loc.d);
}

// Unlike GoToLocation this has no page test: a selected message with a code is enough on whichever
// page.
void COutputList::ShowMessageHelp()
{
    if (m_pBar->Host().IsEnglishSelected())
        return;
    tagErrorMessage m;
    if (!GetSelectedMessage(m) || m.strCode.isEmpty())
        return;
    m_pBar->Host().ShowHelp(m.strCode);
}

void COutputList::ShowContextMenu(const QPoint& globalPos, bool byKeyboard)
{
    QMenu* menu = g_BuildPaneMenu(IDR_OUTPUT_MENU, this, this);
    if (!menu)
        return;
    // popup() returns while the menu is still open, so the menu has to delete itself on closing;
    // otherwise each request would leave one more child on this list.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (byKeyboard)
        g_PopupFromKeyboard(menu, globalPos);
    else
        menu->popup(globalPos);
}

QPoint COutputList::KeyboardMenuPoint()
{
    QListWidgetItem* line = currentItem();
    // Scrolling comes first because visualItemRect depends on the scroll position. Without a
    // current line the empty rectangle selects the viewport's corner.
    if (line)
        scrollToItem(line);
    return g_KeyboardMenuPoint(viewport(), line ? visualItemRect(line) : QRect());
}

void COutputList::contextMenuEvent(QContextMenuEvent* e)
{
    const bool keyboard = e->reason() == QContextMenuEvent::Keyboard;
    ShowContextMenu(keyboard ? KeyboardMenuPoint() : e->globalPos(), keyboard);
}

void COutputList::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (m_nPage == emPageCompile || m_nPage == emPageConvert || m_nPage == emPageFind)
        GoToLocation();
    // The base class runs after the jump, and the focus is handed over last, also on pages where
    // no jump is made.
    QListWidget::mouseDoubleClickEvent(e);
    m_pBar->FocusActiveChild();
}

void COutputList::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        ShowMessageHelp();
        e->accept();
        return;
    }
    if (g_IsContextMenuKey(e)) {
        e->accept();
        ShowContextMenu(KeyboardMenuPoint(), true);
        return;
    }
    // Enter on a line goes to its place as a double-click does; a line without one (a summary,
    // a communication message) leaves the keys here.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier)) {
        // Accepted even when nothing opens, so a plain Enter does not reach the base list. The
        // keypad flag is masked out for the keypad's Enter; Ctrl+Enter goes on to the base class.
        e->accept();
        tagErrorMessage m;
        // Repeats the tests of GoToLocation so that the focus moves only when there is a place to
        // go to.
        if ((m_nPage == emPageCompile || m_nPage == emPageConvert || m_nPage == emPageFind) && GetSelectedMessage(m) &&
            LocationOf(m).kind != tagOutputLocation::None) {
            GoToLocation();
            m_pBar->FocusActiveChild();
        }
        return;
    }
    QListWidget::keyPressEvent(e);
}
