/*
 * Runs the modeless sheet with the find, replace and go-to pages. The model keeps a set of fields
 * for each page and a shared set from which GetRequest builds the search request. A button press
 * goes through OnButton, which reads the page's controls into the model; the model checks them,
 * and RunCommand copies them to the shared set, stores the settings and calls m_send. A change of
 * tab carries the find text along the same shared set, from the page left to the page shown. The
 * window does not load the settings itself, so InitPages must have run before for stored texts to
 * appear.
 */
#include "mainframe/findsheet.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
CResourceCenter& Store() { return *CResourceCenter::Instance(); }
}  // namespace

// ---- model -----------------------------------------------------------------------------------

void CFindReplaceModel::InitPages()
{
    // The texts loaded here go into the shared fields; ActivatePage copies them to a page when it
    // is shown. A key that is not stored leaves its field as it was.
    CResourceCenter& s = Store();
    if (s.Contains(QStringLiteral("FindWhat")))
        m_strFindWhat = s.GetString(QStringLiteral("FindWhat")).left(nMaxText);
    if (s.Contains(QStringLiteral("ReplaceWith")))
        m_strReplaceWith = s.GetString(QStringLiteral("ReplaceWith")).left(nMaxText);
    if (s.Contains(QStringLiteral("bMatchCase")))
        m_bMatchCase = s.GetInt(QStringLiteral("bMatchCase")) != 0;
    if (s.Contains(QStringLiteral("bWholeWord")))
        m_bWholeWord = s.GetInt(QStringLiteral("bWholeWord")) != 0;
}

// Reads the shared fields and not the pages, so text typed since the last command counts only once
// RunCommand or DeactivatePage has taken it over.
tagFindRequest CFindReplaceModel::GetRequest() const
{
    tagFindRequest r;
    r.findWhat = m_strFindWhat;
    r.replaceWith = m_strReplaceWith;
    r.down = IsSearchDown();
    r.matchCase = m_bMatchCase;
    r.wholeWord = m_bWholeWord;
    r.fromCursor = m_bFromCursor;
    return r;
}

// The shared text stays whole while the page's copy is cut to nMaxText. With any shownPage other
// than find or replace, such as -1, no page field changes, so the go-to page keeps its line
// number.
void CFindReplaceModel::SetFindWhat(const QString& text, int shownPage)
{
    m_strFindWhat = text;
    if (shownPage == emFindPage || shownPage == emReplacePage)
        m_pages[shownPage].findText = text.left(nMaxText);
}

void CFindReplaceModel::EnableProjectScope(bool on)
{
    // Needed to keep the user's choice: without it, a second call with off would save the scope
    // already forced to 0 over the remembered one.
    if (on == m_bProjectScope)
        return;
    m_bProjectScope = on;
    // A window that takes no part shows the current program; the user's choice comes back with
    // the next program window.
    for (int page : {emFindPage, emReplacePage}) {
        // Say the user chose scope 1: switching off remembers 1 and sets the page to 0, switching
        // on puts 1 back.
        if (on) {
            m_pages[page].scope = m_chosenScope[page];
        } else {
            m_chosenScope[page] = m_pages[page].scope;
            m_pages[page].scope = 0;
        }
    }
}

void CFindReplaceModel::ActivatePage(int page)
{
    // The go-to page takes no shared text, so its line number stays as it was typed.
    if (page != emFindPage && page != emReplacePage)
        return;
    m_pages[page].findText = m_strFindWhat.left(nMaxText);
    if (page == emReplacePage)
        m_pages[page].replaceText = m_strReplaceWith.left(nMaxText);
    if (!m_bProjectScope)
        m_pages[page].scope = 0;
}

void CFindReplaceModel::DeactivatePage(int page)
{
    // The -1 limits the change to the shared text; the next page picks it up in ActivatePage.
    // Nothing is taken from the go-to page, whose number is no search text.
    if (page == emFindPage || page == emReplacePage)
        SetFindWhat(m_pages[page].findText, -1);
}

// Returns the id of the control to focus after a refusal, or -1 when the command went out. It
// looks only at the page's fields in the model, so the window must call ReadFields first.
int CFindReplaceModel::RunFindButton(int command, int page)
{
    if (m_pages[page].findText.isEmpty()) {
        AfxMessageBox(62266, MB_OK | MB_ICONEXCLAMATION);
        return CFindReplaceDlg::IDC_FIND_TEXT;
    }
    RunCommand(command, page);
    // Cleared after the command is sent, so a request built during the send still sees the old
    // value and the next command sees false.
    m_bFromCursor = false;
    return -1;
}

int CFindReplaceModel::OnFindNextButton(int page) { return RunFindButton(emFindNext, page); }

int CFindReplaceModel::OnFindAllButton() { return RunFindButton(emFindAll, emFindPage); }

int CFindReplaceModel::CheckReplaceFields()
{
    const tagPageFields& p = m_pages[emReplacePage];
    if (p.findText.isEmpty()) {
        AfxMessageBox(62266, MB_OK | MB_ICONEXCLAMATION);
        return CFindReplaceDlg::IDC_FIND_TEXT;
    }
    // An empty replacement would delete occurrences: the sheet does not do that.
    if (p.replaceText.isEmpty()) {
        AfxMessageBox(62267, MB_OK | MB_ICONEXCLAMATION);
        return CFindReplaceDlg::IDC_REPLACE_TEXT;
    }
    // The comparison is exact, so replacing "abc" with "ABC" is allowed whatever the match case
    // option says.
    if (p.findText == p.replaceText) {
        AfxMessageBox(63138, MB_OK | MB_ICONEXCLAMATION);
        return CFindReplaceDlg::IDC_REPLACE_TEXT;
    }
    return -1;
}

int CFindReplaceModel::OnReplaceButton()
{
    // On a refusal RunCommand is not reached, so the shared fields and the settings stay as they
    // were.
    if (const int focus = CheckReplaceFields(); focus >= 0)
        return focus;
    RunCommand(emReplace, emReplacePage);
    m_bFromCursor = false;
    return -1;
}

int CFindReplaceModel::OnReplaceAllButton()
{
    if (const int focus = CheckReplaceFields(); focus >= 0)
        return focus;
    RunCommand(emReplaceAll, emReplacePage);
    return -1;
}

int CFindReplaceModel::OnGotoButton()
{
    if (m_pages[emGotoPage].findText.isEmpty()) {
        AfxMessageBox(62269, MB_OK | MB_ICONEXCLAMATION);
        return CFindReplaceDlg::IDC_FIND_TEXT;
    }
    RunCommand(emGoTo, emGotoPage);
    return -1;
}

// Takes the page's fields over as the current request and sends the command last, so that a
// receiver calling GetRequest gets the new values.
void CFindReplaceModel::RunCommand(int command, int page)
{
    m_nScope = 0;
    const tagPageFields& p = m_pages[std::clamp(page, 0, 2)];
    if (page == emGotoPage) {
        // The line number travels in the shared find text, so the receiver finds it as findWhat in
        // the request; nothing is written to the settings.
        m_strFindWhat = p.findText;
    } else {
        m_strFindWhat = p.findText;
        m_bMatchCase = p.matchCase;
        m_bWholeWord = p.wholeWord;
        m_nDirection = p.direction;
        // While the project scope is off, the current program (0) is sent, whatever the page
        // holds.
        m_nScope = m_bProjectScope ? p.scope : 0;
        CResourceCenter& s = Store();
        s.SetString(QStringLiteral("FindWhat"), m_strFindWhat);
        s.SetInt(QStringLiteral("bMatchCase"), m_bMatchCase ? 1 : 0);
        s.SetInt(QStringLiteral("bWholeWord"), m_bWholeWord ? 1 : 0);
        if (page == emReplacePage) {
            m_strReplaceWith = p.replaceText;
            // Find next on the replace page also comes here, but without CheckReplaceFields, so
            // its replacement may be empty. Only the two replace commands, which passed that
            // check, store the text.
            if (command == emReplace || command == emReplaceAll)
                s.SetString(QStringLiteral("ReplaceWith"), m_strReplaceWith);
        }
    }
    if (m_send)
        m_send(command, m_nScope);
}

// ---- window ----------------------------------------------------------------------------------

CFindReplaceDlg::CFindReplaceDlg(CFindReplaceModel& model, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint),
      m_model(model)
{
    setObjectName(QStringLiteral("FindReplaceSheet"));
    setWindowTitle(g_LoadString(62757));
    setModal(false);
    // The window deletes itself on closing, so it must be created with new; the model is only
    // referenced and has to outlive it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    for (int i = 0; i < 3; ++i)
        BuildPage(i);
    layout->addWidget(m_tabs);
    // Connected only after the pages are built, because adding the first tab already sends
    // currentChanged, and OnPageChanged needs m_nShown and the controls of the pages.
    connect(m_tabs, &QTabWidget::currentChanged, this, &CFindReplaceDlg::OnPageChanged);
    m_model.SetFromCursor(false);  // a new window starts searching behind the caret
    m_nShown = m_tabs->currentIndex();
    m_model.ActivatePage(m_nShown);
    for (int i = 0; i < 3; ++i)
        ShowFields(i);
}

// Controls that a page lacks must stay null: Control, ReadFields, ShowFields and ShowFlags tell by
// that what the page has.
void CFindReplaceDlg::BuildPage(int index)
{
    Page& p = m_pages[index];
    p.widget = new QWidget(m_tabs);
    auto* grid = new QGridLayout(p.widget);
    auto* buttons = new QVBoxLayout;
    p.find = new QLineEdit(p.widget);
    p.find->setObjectName(QStringLiteral("find"));
    if (index == CFindReplaceModel::emGotoPage) {
        p.find->setMaxLength(CFindReplaceModel::nMaxLineDigits);
        // The pattern also matches an empty field, which is why OnGotoButton checks for one.
        p.find->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), p.find));
        grid->addWidget(new QLabel(g_DialogText(QStringLiteral("行号：")), p.widget), 0, 0);
        grid->addWidget(p.find, 0, 1);
        grid->setRowStretch(1, 1);
        p.findNext = new QPushButton(g_DialogText(QStringLiteral("定位")), p.widget);
    } else {
        p.find->setMaxLength(CFindReplaceModel::nMaxText);
        grid->addWidget(new QLabel(g_DialogText(QStringLiteral("查找内容：")), p.widget), 0, 0);
        grid->addWidget(p.find, 0, 1);
        // The replacement line moves the rest down by one: options and direction are in row 1 on
        // the find page but in row 2 on the replace page, with the scope below them.
        int row = 1;
        if (index == CFindReplaceModel::emReplacePage) {
            p.replace = new QLineEdit(p.widget);
            p.replace->setObjectName(QStringLiteral("replace"));
            p.replace->setMaxLength(CFindReplaceModel::nMaxText);
            grid->addWidget(new QLabel(g_DialogText(QStringLiteral("替换为：")), p.widget), row, 0);
            grid->addWidget(p.replace, row++, 1);
        }
        p.matchCase = new QCheckBox(g_DialogText(QStringLiteral("区分大小写")), p.widget);
        p.wholeWord = new QCheckBox(g_DialogText(QStringLiteral("全字匹配")), p.widget);
        auto* direction = new QGroupBox(g_DialogText(QStringLiteral("方向")), p.widget);
        auto* dirLayout = new QHBoxLayout(direction);
        p.up = new QRadioButton(g_DialogText(QStringLiteral("向上")), direction);
        p.down = new QRadioButton(g_DialogText(QStringLiteral("向下")), direction);
        dirLayout->addWidget(p.up);
        dirLayout->addWidget(p.down);
        auto* options = new QVBoxLayout;
        options->addWidget(p.matchCase);
        options->addWidget(p.wholeWord);
        grid->addLayout(options, row, 0);
        grid->addWidget(direction, row++, 1);
        p.scope = new QComboBox(p.widget);
        // The order of the items is the scope value itself: 0 is the current program, 1 all
        // programs.
        p.scope->addItem(g_DialogText(QStringLiteral("当前程序")));
        p.scope->addItem(g_DialogText(QStringLiteral("所有程序")));
        grid->addWidget(new QLabel(g_DialogText(QStringLiteral("查找范围：")), p.widget), row, 0);
        grid->addWidget(p.scope, row++, 1);
        grid->setRowStretch(row, 1);
        if (index == CFindReplaceModel::emReplacePage) {
            p.replaceOne = new QPushButton(g_DialogText(QStringLiteral("替换")), p.widget);
            p.replaceAll = new QPushButton(g_DialogText(QStringLiteral("全部替换")), p.widget);
            buttons->addWidget(p.replaceOne);
            buttons->addWidget(p.replaceAll);
            connect(p.replaceOne, &QPushButton::clicked, this, [this] { OnButton(CFindReplaceModel::emReplacePage, IDC_REPLACE); });
            connect(p.replaceAll, &QPushButton::clicked, this, [this] { OnButton(CFindReplaceModel::emReplacePage, IDC_REPLACE_ALL); });
        }
        p.findNext = new QPushButton(g_DialogText(QStringLiteral("查找下一个")), p.widget);
        if (index == CFindReplaceModel::emFindPage) {
            p.findAll = new QPushButton(g_DialogText(QStringLiteral("查找全部")), p.widget);
            connect(p.findAll, &QPushButton::clicked, this, [this] { OnButton(CFindReplaceModel::emFindPage, IDC_FIND_ALL); });
        }
    }
    // On the replace page the two replace buttons are already at 0 and 1, so find next goes in at
    // 2, below them. Elsewhere it comes first, and find all follows it on the find page.
    buttons->insertWidget(index == CFindReplaceModel::emReplacePage ? 2 : 0, p.findNext);
    if (p.findAll)
        buttons->addWidget(p.findAll);
    auto* cancel = new QPushButton(g_DialogText(QStringLiteral("取消")), p.widget);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    // Done once the rows exist, so that the button column spans all of them.
    grid->addLayout(buttons, 0, 2, grid->rowCount(), 1);
    connect(p.findNext, &QPushButton::clicked, this, [this, index] { OnButton(index, IDC_FIND_NEXT); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    const QString titles[3] = {QStringLiteral("查找"), QStringLiteral("替换"), QStringLiteral("定位")};
    m_tabs->addTab(p.widget, g_DialogText(titles[index]));
}

int CFindReplaceDlg::GetActivePage() const { return m_tabs->currentIndex(); }

void CFindReplaceDlg::SetActivePage(int page) { m_tabs->setCurrentIndex(std::clamp(page, 0, 2)); }

// Gives null for a control the page does not have, such as IDC_REPLACE on the find page, so
// callers must test the result.
QWidget* CFindReplaceDlg::Control(int page, UINT id) const
{
    const Page& p = m_pages[std::clamp(page, 0, 2)];
    switch (id) {
    case IDC_FIND_TEXT: return p.find;
    case IDC_REPLACE_TEXT: return p.replace;
    case IDC_MATCH_CASE: return p.matchCase;
    case IDC_WHOLE_WORD: return p.wholeWord;
    case IDC_UP: return p.up;
    case IDC_DOWN: return p.down;
    case IDC_SCOPE: return p.scope;
    case IDC_FIND_NEXT: return p.findNext;
    case IDC_FIND_ALL: return p.findAll;
    case IDC_REPLACE: return p.replaceOne;
    case IDC_REPLACE_ALL: return p.replaceAll;
    default: return nullptr;
    }
}

void CFindReplaceDlg::ReadFields(int page)
{
    const Page& w = m_pages[page];
    CFindReplaceModel::tagPageFields& f = m_model.Page(page);
    f.findText = w.find->text();
    if (w.replace)
        f.replaceText = w.replace->text();
    // The match case box stands for the whole group: the boxes, direction and scope are built
    // together and are missing only on the go-to page.
    if (w.matchCase) {
        f.matchCase = w.matchCase->isChecked();
        f.wholeWord = w.wholeWord->isChecked();
        f.direction = w.up->isChecked() ? 0 : 1;
        f.scope = w.scope->currentIndex();
    }
}

void CFindReplaceDlg::ShowFields(int page)
{
    const Page& w = m_pages[page];
    const CFindReplaceModel::tagPageFields& f = m_model.Page(page);
    w.find->setText(f.findText);
    if (w.replace)
        w.replace->setText(f.replaceText);
    if (w.matchCase) {
        w.matchCase->setChecked(f.matchCase);
        w.wholeWord->setChecked(f.wholeWord);
        (f.direction == 0 ? w.up : w.down)->setChecked(true);
        w.scope->setCurrentIndex(f.scope);
    }
    // Comes last because it sets the scope box back to 0 while the project scope is disabled, over
    // the index set above.
    ShowFlags(page);
}

void CFindReplaceDlg::ShowFlags(int page)
{
    const Page& w = m_pages[page];
    if (w.scope) {
        w.scope->setEnabled(m_model.IsProjectScopeEnabled());
        // Only the box changes here; the model keeps the user's choice apart and gives it back in
        // EnableProjectScope.
        if (!m_model.IsProjectScopeEnabled())
            w.scope->setCurrentIndex(0);
    }
    if (w.replaceOne) {
        w.replaceOne->setEnabled(m_model.IsReplaceEnabled());
        w.replaceAll->setEnabled(m_model.IsReplaceEnabled());
    }
}

void CFindReplaceDlg::SetFindWhat(const QString& text)
{
    const int page = GetActivePage();
    m_model.SetFindWhat(text, page);
    // On the go-to page the visible number is left alone; the new text shows once the user turns
    // to the find or replace page.
    if (page != CFindReplaceModel::emGotoPage)
        m_pages[page].find->setText(m_model.Page(page).findText);
}

void CFindReplaceDlg::FocusFindText()
{
    QLineEdit* field = m_pages[std::clamp(GetActivePage(), 0, 2)].find;
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void CFindReplaceDlg::EnableReplace(bool on)
{
    m_model.EnableReplace(on);
    ShowFlags(CFindReplaceModel::emReplacePage);
}

void CFindReplaceDlg::EnableProjectScope(bool on)
{
    // What the shown page's box says is the user's choice, read or not.
    if (m_nShown != CFindReplaceModel::emGotoPage)
        m_model.Page(m_nShown).scope = m_pages[m_nShown].scope->currentIndex();
    // Must follow the reading of the box, since the model remembers the page's scope when it
    // switches off. The hidden page's box was already read when the user left that page.
    m_model.EnableProjectScope(on);
    for (int page : {CFindReplaceModel::emFindPage, CFindReplaceModel::emReplacePage}) {
        m_pages[page].scope->setCurrentIndex(m_model.Page(page).scope);
        ShowFlags(page);
    }
}

void CFindReplaceDlg::OnPageChanged(int index)
{
    // The tab has already changed when the signal comes, but m_nShown still names the page left.
    // Text typed on the find page is read, made the shared text, copied to the replace page and
    // shown there, so these steps must keep their order.
    ReadFields(m_nShown);
    m_model.DeactivatePage(m_nShown);
    m_nShown = index;
    m_model.ActivatePage(index);
    ShowFields(index);
}

void CFindReplaceDlg::OnButton(int page, UINT id)
{
    ReadFields(page);
    // The button takes the focus before the command runs, also when Enter was pressed in a field,
    // so that the focus after a refusal, set at the end, has the last word.
    if (QWidget* b = Control(page, id))
        b->setFocus();
    int focus = -1;
    switch (id) {
    case IDC_FIND_NEXT:
        // The go-to page's button uses the find next id too, so the page decides which handler
        // runs.
        focus = page == CFindReplaceModel::emGotoPage ? m_model.OnGotoButton() : m_model.OnFindNextButton(page);
        break;
    case IDC_FIND_ALL: focus = m_model.OnFindAllButton(); break;
    case IDC_REPLACE: focus = m_model.OnReplaceButton(); break;
    case IDC_REPLACE_ALL: focus = m_model.OnReplaceAllButton(); break;
    default: break;
    }
    if (focus >= 0)
        if (QWidget* w = Control(page, UINT(focus)))
            w->setFocus();
}

void CFindReplaceDlg::keyPressEvent(QKeyEvent* e)
{
    // Enter runs the page's first button (find next, replace, go to); Esc closes.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        const int page = GetActivePage();
        OnButton(page, page == CFindReplaceModel::emReplacePage ? IDC_REPLACE : IDC_FIND_NEXT);
        return;
    }
    // Closing here sends Esc through closeEvent, like the cancel button, so the fields are read
    // into the model.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool CFindReplaceDlg::event(QEvent* e)
{
    // The question mark button in the title bar sends this event; it opens the program's help
    // instead of passing on to the dialog.
    if (e->type() == QEvent::EnterWhatsThisMode) {
        if (CStrovikApp* app = AfxGetApp())
            app->ShowHelp();
        return true;
    }
    return QDialog::event(e);
}

void CFindReplaceDlg::closeEvent(QCloseEvent* e)
{
    // The last chance to keep what was typed: the model outlives the window, and the next one
    // shows its fields. The position is also sent out before the window goes.
    ReadFields(GetActivePage());
    m_model.DeactivatePage(GetActivePage());
    emit closed(frameGeometry().topLeft());
    QDialog::closeEvent(e);
}

// Works out a new top edge that uncovers the point. False leaves top unchanged and means either
// that the sheet does not cover the point or that neither place fits.
bool g_FindSheetTopAvoiding(const QRect& sheet, const QPoint& point, int screenHeight, int& top)
{
    if (!sheet.contains(point))
        return false;
    if (sheet.height() < point.y()) {
        // Above the point with a gap of 20: a sheet 200 high and a point at 500 give top 280, so
        // the sheet ends at 480.
        top = point.y() - 20 - sheet.height();
        return true;
    }
    // Otherwise below it: a sheet 300 high and a point at 250 on a screen 1000 high need 550,
    // which fits, so top becomes 290.
    if (point.y() + sheet.height() <= screenHeight) {
        top = point.y() + 40;
        return true;
    }
    return false;
}
