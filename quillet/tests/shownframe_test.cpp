// The main window's own commands as the user gives them in the shown window: keys pressed on the
// window, the result checked where the user looks (the window in front, the output pane).
#include "quillet/tests/windowfixture.h"
#include <QTest>

namespace {
using ShownFrame = quillettest::WindowFixture;

// A key pressed on the main window, as it reaches the window from the keyboard.
void PressKey(CMainFrame* frame, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(frame->windowHandle(), key, modifiers);
}
}  // namespace

// F7 compiles the project and leaves the user where the user was: the data block in front stays
// in front, although the ladders behind it reload their programs.
TEST_F(ShownFrame, F7LeavesTheWindowTheUserCompiledFromInFront)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain), sub = Record(emFileLD, emPOUSubroutine),
                      db = Record(emFileDB, emPOUNone);
    Write(main, {"LD X0", "OUT Y0", "END"});
    Write(sub, {"LD X1", "OUT Y1", "SRET"});
    ASSERT_TRUE(Open(main.nID));
    ASSERT_TRUE(Open(sub.nID));
    ASSERT_TRUE(Open(db.nID));
    CDocument* dbDoc = app->FindDocumentById(db.nID);
    ASSERT_EQ(frame->GetActiveDocument(), dbDoc);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));  // F7 reaches only the active window
    PressKey(frame, Qt::Key_F7);
    ASSERT_TRUE(testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000));
    Settle();
    EXPECT_EQ(frame->GetActiveDocument(), dbDoc);
    EXPECT_EQ(frame->FrontSubWindow(), frame->FindChildByDocId(db.nID));
    bool compiled = false;
    for (const tagErrorMessage& m : Page())
        compiled |= m.strText == g_FormatString(62740, {app->GetProjectFileName()});
    EXPECT_TRUE(compiled) << PageTexts();
}

namespace {
struct ShownFrameEnglish : quillettest::WindowFixture {
    ShownFrameEnglish() { language = 1033; }
};
}  // namespace

// In the English interface the compile messages of a data block name it "Data Block", also in a
// project made in the Chinese interface, whose record still holds the Chinese name.
TEST_F(ShownFrameEnglish, DataBlockMessagesNameTheBlockInTheLanguageOfTheInterface)
{
    ASSERT_TRUE(NewProjectIn(1));
    tagFileProp db = Record(emFileDB, emPOUNone);
    db.strName = QStringLiteral("数据块");
    app->GetProjCenter()->UpdateFile(&db, TRUE);
    ASSERT_TRUE(Open(db.nID));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("D100 5,abc"));
    PressKey(frame, Qt::Key_F7);
    ASSERT_TRUE(testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000));
    QStringList named;
    for (const tagErrorMessage& m : Page())
        if (m.strText.contains(QStringLiteral("abc")))
            named << m.strText;
    ASSERT_EQ(named.size(), 1) << PageTexts();
    EXPECT_TRUE(named[0].startsWith(QStringLiteral("Data Block(1)"))) << named[0].toStdString();
}
