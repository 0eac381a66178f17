// The help as a new user meets it in the shown main window: Help → Help Topics searches the words
// of the pages' text and says when no topic has a word, F1 in the ladder's entry box opens the
// page of the instruction typed there, and File → Exit with the help open ends the program (the
// help window closes with the main window).
#include "editors/ld/ldinputbox.h"
#include "editors/ld/ldview.h"
#include "help/helpwindow.h"
#include "mainframe/tests/showndialog.h"
#include "quillet/tests/keyinput.h"
#include "quillet/tests/windowfixture.h"
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>

namespace {

struct HelpTopics : quillettest::WindowFixture {
    void SetUp() override
    {
        language = 1033;
        WindowFixture::SetUp();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    // Help → Help Topics; the help window it shows.
    CHelpWindow* OpenHelpTopics()
    {
        EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_HELP_TOPICS));
        Settle();
        CHelpWindow* help = app->GetHelpWindow();
        EXPECT_TRUE(help && help->isVisible());
        return help;
    }
    static QStringList Listed(const CHelpWindow& help)
    {
        QStringList out;
        for (int i = 0; i < help.IndexList()->count(); ++i)
            out << help.IndexList()->item(i)->text();
        return out;
    }
};

}  // namespace

// A word of the pages' text ("counter") lists the counters' pages, not a shorter prefix's
// instructions (COS); Enter opens a page that holds the word. A word no page has is said so.
TEST_F(HelpTopics, TheSearchFindsWordsOfThePagesAndSaysWhenNoneHasIt)
{
    CHelpWindow* help = OpenHelpTopics();
    ASSERT_TRUE(help);
    auto* search = help->findChild<QLineEdit*>();
    ASSERT_TRUE(search);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("counter"));
    const QStringList listed = Listed(*help);
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_TRUE(listed.first().contains(QStringLiteral("counter"), Qt::CaseInsensitive)) << listed.join(u'\n').toStdString();
    EXPECT_EQ(listed.filter(QRegularExpression(QStringLiteral("^CNT - "))).size(), 1) << listed.join(u'\n').toStdString();
    EXPECT_TRUE(listed.filter(QRegularExpression(QStringLiteral("^COS\\b"))).isEmpty()) << listed.join(u'\n').toStdString();
    QTest::keyClick(search, Qt::Key_Return);
    QFile page(help->CurrentPage());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << help->CurrentPage().toStdString();
    EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains(QStringLiteral("counter"), Qt::CaseInsensitive));

    search->selectAll();
    QTest::keyClicks(search, QStringLiteral("xyzzyq"));
    ASSERT_EQ(help->IndexList()->count(), 1) << Listed(*help).join(u'\n').toStdString();
    const QListWidgetItem* none = help->IndexList()->item(0);
    EXPECT_EQ(none->text(), g_DialogText(QStringLiteral("帮助中没有含“%1”的主题")).arg(QStringLiteral("xyzzyq")));
    EXPECT_EQ(none->flags(), Qt::NoItemFlags);
    const QString before = help->CurrentPage();
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(help->CurrentPage(), before) << "Enter opens nothing";
    help->close();
}

// F1 while "MOV K1 D0" is typed in the ladder's entry box: the help shows MOV's page, and the box
// keeps the text.
TEST_F(HelpTopics, F1InTheEntryBoxOpensTheTypedInstructionsPage)
{
    ASSERT_TRUE(NewProjectIn(0));
    auto* view = qobject_cast<CLDView*>(Open(Record(emFileLD, emPOUMain).nID));
    ASSERT_TRUE(view);
    view->setFocus();
    quillettest::KeyChar(view, u'M');
    CLDManualInputDlg* box = view->GetInputBox();
    ASSERT_TRUE(box && box->IsOpen());
    quillettest::KeyText(box->Edit(), QStringLiteral("OV K1 D0"));
    quillettest::KeyClick(box->Edit(), Qt::Key_F1);
    Settle();
    CHelpWindow* help = app->GetHelpWindow();
    ASSERT_TRUE(help && help->isVisible());
    EXPECT_EQ(QFileInfo(help->CurrentPage()).fileName(), QStringLiteral("MOV.html"));
    EXPECT_TRUE(box->IsOpen());
    EXPECT_EQ(box->Edit()->text(), QStringLiteral("MOV K1 D0"));
    help->close();
}

// File → Exit with the help window open: the main window closes and so does the help, so that no
// window keeps the program running.
TEST_F(HelpTopics, ExitWithTheHelpOpenClosesTheHelpToo)
{
    CHelpWindow* help = OpenHelpTopics();
    ASSERT_TRUE(help);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_APP_EXIT));
    Settle();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(help->isVisible());
    QStringList open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            open << QString::fromLatin1(w->metaObject()->className());
    EXPECT_TRUE(open.isEmpty()) << open.join(u' ').toStdString();
}

// F1 before any project is open: the help opens at its contents.
TEST_F(HelpTopics, F1WithNoProjectOpensTheContents)
{
    ASSERT_FALSE(app->IsProjectOpen());
    QTest::keyClick(frame->windowHandle(), Qt::Key_F1);
    Settle();
    CHelpWindow* help = app->GetHelpWindow();
    ASSERT_TRUE(help && help->isVisible());
    EXPECT_EQ(QFileInfo(help->CurrentPage()).fileName(), QStringLiteral("index.html"));
    help->close();
}
