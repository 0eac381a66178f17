// The find / replace / go-to sheet: its button rules, the settings it keeps and what it sends,
// without a window; and a few checks of the window's wiring.
#include "extlib/gorlen/resourcecenter.h"
#include "mainframe/findsheet.h"
#include "platform/core/prompt.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Fixture with a model whose callback records what it would send, so a test reads the outcome of a
// button from `sent`, `prompt` and `store` without a window. The store is a shared instance that
// outlives a test, which is why its keys are cleared before each one.
struct Sheet : ::testing::Test {
    // Declared before the model because the model's callback writes here; members are destroyed in
    // reverse order, so the list outlives the callback.
    std::vector<std::pair<int, int>> sent;  // (command, scope)
    CFindReplaceModel model{[this](int command, int scope) { sent.emplace_back(command, scope); }};
    CScopedScriptedPrompt prompt;
    CResourceCenter& store = *CResourceCenter::Instance();

    // Removes the four keys these tests write or read, so that a value kept by one test can't
    // satisfy or spoil the checks of the next.
    void SetUp() override
    {
        for (const char* key : {"FindWhat", "ReplaceWith", "bMatchCase", "bWholeWord"})
            store.Remove(QString::fromLatin1(key));
    }
    using Page = CFindReplaceModel::EnumPage;
};

}  // namespace

TEST_F(Sheet, ButtonsRefuseEmptyOrIdenticalTexts)
{
    struct Case {
        const char* name;
        const char* find;
        const char* replace;
        int button;  // 0 find next, 1 replace, 3 replace all, 4 find all, 2 go to
        // 0 means the button is accepted: no message is expected and one command must be sent.
        UINT message;
        // The control that the refused button wants focused, or -1 when nothing is refused.
        int focus;
    } cases[] = {
        {"find next without text", "", "", 0, 62266, CFindReplaceDlg::IDC_FIND_TEXT},
        {"find all without text", "", "", 4, 62266, CFindReplaceDlg::IDC_FIND_TEXT},
        {"replace without text", "", "X1", 1, 62266, CFindReplaceDlg::IDC_FIND_TEXT},
        {"replace without replacement", "X0", "", 1, 62267, CFindReplaceDlg::IDC_REPLACE_TEXT},
        {"replace all with the same text", "X0", "X0", 3, 63138, CFindReplaceDlg::IDC_REPLACE_TEXT},
        {"replacement differing in case only", "X0", "x0", 3, 0, -1},
        {"go to without a line", "", "", 2, 62269, CFindReplaceDlg::IDC_FIND_TEXT},
        {"go to line 12", "12", "", 2, 0, -1},
    };
    // The rows share one model, so the recorders are emptied and both texts are written anew for
    // each row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt->Clear();
        sent.clear();
        // Each button reads its own page, so the texts must go where it looks: 2 uses the go-to
        // page, 1 and 3 the replace page, 0 and 4 the find page.
        const int page = c.button == 2 ? Page::emGotoPage : (c.button == 1 || c.button == 3) ? Page::emReplacePage : Page::emFindPage;
        model.Page(page).findText = QString::fromUtf8(c.find);
        model.Page(page).replaceText = QString::fromUtf8(c.replace);
        int focus = -1;
        switch (c.button) {
        case 0: focus = model.OnFindNextButton(page); break;
        case 1: focus = model.OnReplaceButton(); break;
        case 2: focus = model.OnGotoButton(); break;
        case 3: focus = model.OnReplaceAllButton(); break;
        case 4: focus = model.OnFindAllButton(); break;
        }
        EXPECT_EQ(focus, c.focus);
        if (c.message) {
            // Comparing the whole list also proves that only one message appears, so a missing
            // find text is reported without a second complaint.
            EXPECT_EQ(prompt->Ids(), std::vector<UINT>{c.message});
            EXPECT_TRUE(sent.empty()) << "a refused button sends nothing";
        } else {
            EXPECT_TRUE(prompt->Ids().empty());
            // The button numbers of the table double as the command numbers: the row with X0 and
            // x0 presses 3 and must send exactly {3, 0}, scope 0 being the untouched page's value.
            EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{c.button, 0}}));
        }
    }
}

TEST_F(Sheet, ButtonsKeepTheirSettingsAndTakeThePageValues)
{
    // A reference into the model, so the assignments below edit the page itself; the sheet's own
    // values and the store follow only when a button is pressed.
    auto& find = model.Page(Page::emFindPage);
    find.findText = QStringLiteral("M10");
    find.matchCase = true;
    // 0 searches upwards, which makes IsSearchDown() false after the press.
    find.direction = 0;
    model.OnFindNextButton(Page::emFindPage);
    EXPECT_EQ(store.GetString(QStringLiteral("FindWhat")), QStringLiteral("M10"));
    EXPECT_EQ(store.GetInt(QStringLiteral("bMatchCase")), 1);
    EXPECT_FALSE(store.Contains(QStringLiteral("ReplaceWith"))) << "find next keeps no replacement";
    EXPECT_FALSE(model.IsSearchDown());
    EXPECT_TRUE(model.IsMatchCase());

    auto& replace = model.Page(Page::emReplacePage);
    // Pages hold separate texts, so the find text is entered again here; the replacement must
    // differ from it or the button would refuse.
    replace.findText = QStringLiteral("M10");
    replace.replaceText = QStringLiteral("M11");
    model.OnReplaceButton();
    EXPECT_EQ(store.GetString(QStringLiteral("ReplaceWith")), QStringLiteral("M11"));
    EXPECT_EQ(model.GetReplaceWith(), QStringLiteral("M11"));
    EXPECT_TRUE(model.IsSearchDown()) << "the replace page's own direction";

    // A go-to keeps nothing and leaves the line number as the sheet's find text, which the find
    // page shows when it is next activated.
    store.Remove(QStringLiteral("FindWhat"));
    model.Page(Page::emGotoPage).findText = QStringLiteral("25");
    model.OnGotoButton();
    EXPECT_FALSE(store.Contains(QStringLiteral("FindWhat")));
    EXPECT_EQ(model.GetFindWhat(), QStringLiteral("25"));
    // Activation overwrites the page's text with the sheet's: the find page still held M10 from
    // the first step and now shows 25.
    model.ActivatePage(Page::emFindPage);
    EXPECT_EQ(model.Page(Page::emFindPage).findText, QStringLiteral("25"));
}

TEST_F(Sheet, FromCursorIsClearedByFindAndReplaceButtonsOnly)
{
    // Valid texts on both pages keep the buttons from refusing, so each press runs to its end.
    model.Page(Page::emReplacePage).findText = QStringLiteral("X0");
    model.Page(Page::emReplacePage).replaceText = QStringLiteral("X1");
    model.Page(Page::emGotoPage).findText = QStringLiteral("3");
    struct {
        std::function<void()> press;
        bool cleared;
    } cases[] = {
        {[&] { model.OnReplaceButton(); }, true},
        {[&] { model.OnReplaceAllButton(); }, false},
        {[&] { model.OnGotoButton(); }, false},
        {[&] { model.OnFindNextButton(Page::emReplacePage); }, true},
    };
    for (auto& c : cases) {
        // Set again for each row, because a button that clears the flag would otherwise leave it
        // false for the next.
        model.SetFromCursor(true);
        c.press();
        EXPECT_EQ(model.IsFromCursor(), !c.cleared);
    }
}

TEST_F(Sheet, StoredTextsAndOptionsComeBackButThePagesStartCleared)
{
    store.SetString(QStringLiteral("FindWhat"), QStringLiteral("D100"));
    store.SetString(QStringLiteral("ReplaceWith"), QStringLiteral("D200"));
    store.SetInt(QStringLiteral("bMatchCase"), 1);
    store.SetInt(QStringLiteral("bWholeWord"), 1);
    // Built after the store is filled, unlike the fixture's model, so that it can pick up the
    // stored values. It gets no callback, as no button is pressed.
    CFindReplaceModel fresh;
    fresh.InitPages();
    EXPECT_EQ(fresh.GetFindWhat(), QStringLiteral("D100"));
    EXPECT_EQ(fresh.GetReplaceWith(), QStringLiteral("D200"));
    EXPECT_TRUE(fresh.IsMatchCase());
    EXPECT_TRUE(fresh.IsWholeWord());
    EXPECT_TRUE(fresh.IsSearchDown());
    // The stored options live in the sheet's values read above; the page's own boxes don't take
    // them over.
    EXPECT_FALSE(fresh.Page(Page::emFindPage).matchCase);
    EXPECT_FALSE(fresh.Page(Page::emFindPage).wholeWord);
    fresh.ActivatePage(Page::emReplacePage);
    EXPECT_EQ(fresh.Page(Page::emReplacePage).replaceText, QStringLiteral("D200"));
}

TEST_F(Sheet, ScopeOfAllProgramsGoesToTheProjectSearchUnlessDisabled)
{
    model.Page(Page::emFindPage).findText = QStringLiteral("X0");
    model.Page(Page::emFindPage).scope = 1;
    model.OnFindNextButton(Page::emFindPage);
    // Command 0 with scope 1: the page's choice is passed on unchanged while the project scope is
    // enabled.
    EXPECT_EQ(sent.back(), std::make_pair(0, 1));
    // Disabling shows 0 on the page but remembers the 1, which enabling restores.
    model.EnableProjectScope(false);
    EXPECT_EQ(model.Page(Page::emFindPage).scope, 0);
    model.EnableProjectScope(true);
    EXPECT_EQ(model.Page(Page::emFindPage).scope, 1) << "the choice comes back with the next program window";
    model.EnableProjectScope(false);
    model.Page(Page::emFindPage).scope = 1;  // a stale value does not reach the search
    model.OnFindNextButton(Page::emFindPage);
    EXPECT_EQ(sent.back(), std::make_pair(0, 0));
}

TEST_F(Sheet, WindowShowsThePagesAndRunsTheirButtons)
{
    CFindReplaceDlg dlg(model, nullptr);
    dlg.SetActivePage(Page::emReplacePage);
    // The pages reuse the same control ids, so a control is found by page and id together.
    auto* find = qobject_cast<QLineEdit*>(dlg.Control(Page::emReplacePage, CFindReplaceDlg::IDC_FIND_TEXT));
    auto* replace = qobject_cast<QLineEdit*>(dlg.Control(Page::emReplacePage, CFindReplaceDlg::IDC_REPLACE_TEXT));
    ASSERT_TRUE(find && replace);
    EXPECT_EQ(find->maxLength(), 32);
    find->setText(QStringLiteral("X0"));
    replace->setText(QStringLiteral("X1"));
    qobject_cast<QCheckBox*>(dlg.Control(Page::emReplacePage, CFindReplaceDlg::IDC_WHOLE_WORD))->setChecked(true);
    // Enter on the replace page is "replace".
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the command is already recorded on the next
    // line.
    QApplication::sendEvent(&dlg, &enter);
    EXPECT_EQ(sent.back(), std::make_pair(1, 0));
    EXPECT_TRUE(model.IsWholeWord());

    // The text follows the user to the find page.
    dlg.SetActivePage(Page::emFindPage);
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.Control(Page::emFindPage, CFindReplaceDlg::IDC_FIND_TEXT))->text(), QStringLiteral("X0"));

    // Locked documents: the replace buttons are disabled; data blocks and tables: no project
    // scope, the scope reads "current program". What the user is typing stays.
    auto* scope = qobject_cast<QComboBox*>(dlg.Control(Page::emFindPage, CFindReplaceDlg::IDC_SCOPE));
    // Chosen before the scope is disabled, so that the fall back to index 0 is a visible change.
    scope->setCurrentIndex(1);
    // Differs from the X0 the sheet searched for last, so reloading the page's text would show up
    // as a lost Y7.
    qobject_cast<QLineEdit*>(dlg.Control(Page::emFindPage, CFindReplaceDlg::IDC_FIND_TEXT))->setText(QStringLiteral("Y7"));
    dlg.EnableReplace(false);
    dlg.EnableProjectScope(false);
    EXPECT_FALSE(dlg.Control(Page::emReplacePage, CFindReplaceDlg::IDC_REPLACE)->isEnabled());
    EXPECT_FALSE(dlg.Control(Page::emReplacePage, CFindReplaceDlg::IDC_REPLACE_ALL)->isEnabled());
    EXPECT_FALSE(scope->isEnabled());
    EXPECT_EQ(scope->currentIndex(), 0);
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.Control(Page::emFindPage, CFindReplaceDlg::IDC_FIND_TEXT))->text(), QStringLiteral("Y7"));
    dlg.EnableReplace(true);
    EXPECT_TRUE(dlg.Control(Page::emReplacePage, CFindReplaceDlg::IDC_REPLACE)->isEnabled());

    // Opening the sheet from a view other than the ladder empties the shown page's text.
    dlg.SetFindWhat(QString());
    EXPECT_TRUE(qobject_cast<QLineEdit*>(dlg.Control(Page::emFindPage, CFindReplaceDlg::IDC_FIND_TEXT))->text().isEmpty());

    // The go-to line takes digits only, six at most.
    auto* line = qobject_cast<QLineEdit*>(dlg.Control(Page::emGotoPage, CFindReplaceDlg::IDC_FIND_TEXT));
    EXPECT_EQ(line->maxLength(), 6);
    // setText bypasses the validator, so the letter gets in and hasAcceptableInput() has to report
    // it.
    line->setText(QStringLiteral("12a"));
    EXPECT_FALSE(line->hasAcceptableInput());
}

TEST(FindSheetPlace, MovesOffTheSelectedMatch)
{
    // QRect's bottom is top + height - 1, hence 499.
    const QRect sheet(100, 300, 400, 200);  // top 300, bottom 499
    struct {
        QPoint point;
        int screenHeight;
        bool moved;
        // Compared only when the sheet moves. For the point at 350 it is 350 - 20 - 200 = 130.
        int top;
    } cases[] = {
        {{50, 350}, 1080, false, 0},     // not covered
        {{150, 350}, 1080, true, 130},   // room above: bottom 20 pixels above the point
        {{150, 150}, 1080, false, 0},    // above the sheet: not covered
    };
    for (const auto& c : cases) {
        int top = -1;
        EXPECT_EQ(g_FindSheetTopAvoiding(sheet, c.point, c.screenHeight, top), c.moved) << c.point.y();
        if (c.moved) {
            EXPECT_EQ(top, c.top);
        }
    }
    // A sheet taller than the point's height goes below it, unless it would leave the screen.
    const QRect tall(100, 0, 400, 600);
    int top = -1;
    // Above the point there is no room, as 100 - 20 - 600 is negative. Below, the top is 100 + 40
    // = 140 and the sheet ends near 740, within the 1080 pixels.
    EXPECT_TRUE(g_FindSheetTopAvoiding(tall, QPoint(150, 100), 1080, top));
    EXPECT_EQ(top, 140);
    // Neither side fits: above would start at 500 - 20 - 600 = -120, and below would run from 540
    // to about 1140, past the screen's 1080, so the sheet stays where it is.
    EXPECT_FALSE(g_FindSheetTopAvoiding(tall, QPoint(150, 500), 1080, top));
}
