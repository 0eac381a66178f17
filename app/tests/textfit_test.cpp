// Texts fitted to where they are shown, and a new project in a folder the system cannot make:
// the box names the folder by its start and end and says the system's reason.
#include "app/dialogs/projdialogs.h"
#include "app/project/fileproblem.h"
#include "app/tests/projtestutil.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/textfit.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cerrno>

using namespace projtest;

TEST(TextFit, LongStretchesAreShortenedToTheirStartAndEnd)
{
    const QString operand = QStringLiteral("D") + QString(9999, u'7');
    const QString pair = QStringLiteral("𝐀");  // a letter of two code units
    struct Case {
        const char* what;
        QString text;
        int maxRun;
        QString shown;
    } cases[] = {
        {"short text", QStringLiteral("LD X0"), 96, QStringLiteral("LD X0")},
        {"words wrap as they are", QString(40, u'a') + u' ' + QString(40, u'b') + u' ' + QString(40, u'c'), 50,
         QString(40, u'a') + u' ' + QString(40, u'b') + u' ' + QString(40, u'c')},
        {"an operand in a sentence", QStringLiteral("元件 ") + operand + QStringLiteral(" 不能粘贴到此处"), 21,
         QStringLiteral("元件 D777777777…7777777777 不能粘贴到此处")},
        {"Chinese breaks between its characters", QString(300, u'码'), 20, QString(300, u'码')},
        {"every long stretch on its own", QString(30, u'x') + u'\n' + QString(30, u'y'), 11,
         QStringLiteral("xxxxx…xxxxx\nyyyyy…yyyyy")},
        {"a character of two units is not cut", QString(3, u'a') + pair.repeated(8) + QString(3, u'c'), 9, QStringLiteral("aaa…ccc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(g_ShortenLongWords(c.text, c.maxRun), c.shown);
    }
    EXPECT_EQ(g_ShortenMiddle(QStringLiteral("/home/user/projects"), 100), QStringLiteral("/home/user/projects"));
    EXPECT_EQ(g_ShortenMiddle(QStringLiteral("abcdefghij"), 5), QStringLiteral("ab…ij"));
}

// File → New Project: a folder of nearly five thousand characters typed into the dialog. One box
// names the folder (its start and its end) and the system's reason; nothing else is said.
TEST(TextFit, ANewProjectInAFolderTooLongToMakeNamesTheFolderAndTheReason)
{
    LoadStrings();
    QTemporaryDir dir;
    CScopedScriptedPrompt prompt;
    CResourceCenter::Instance()->SetString("RecentProjPath", dir.path());
    QString deep = dir.path();
    for (int i = 0; deep.size() < 4964 - 12; ++i)
        deep += QStringLiteral("/level%1_").arg(i, 3, 10, QLatin1Char('0')) + QString(150, u'f');
    deep = deep.left(4964 - 5) + QStringLiteral("/tail");
    ASSERT_EQ(deep.size(), 4964);
    const QVector<tagGcmLib> libs = {{0, "NX40", "/x/NX40.so", "NX40;"}};
    CProjPropertyModel m(0, 0, {}, {}, {});
    m.Init(libs);
    CProjPropertyDlg dlg(m);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    prompt->AnswerFile(deep);
    QTest::mouseClick(dlg.findChild<QPushButton*>("1053"), Qt::LeftButton);
    QTest::keyClicks(dlg.findChild<QLineEdit*>("1052"), "Press");
    prompt->Clear();
    QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_NE(dlg.result(), int(QDialog::Accepted));
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{IDS_CREATE_PROJECT_FOLDER_FAILED});
    const QString told = prompt->Records().back().text;
    EXPECT_TRUE(told.contains(deep.left(60))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("/tail/Press"))) << "the folder's end";
    EXPECT_TRUE(told.contains(g_FileErrorText(ENAMETOOLONG))) << told.toStdString();
    EXPECT_LT(told.size(), 400) << "the folder is named by its start and end";
    CResourceCenter::Instance()->Clear();
    g_SetStringTables({}, {});
}
