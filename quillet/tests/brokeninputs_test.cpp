// Broken and oversized things a user brings, in the shown main window: a damaged project file
// opened through File → Open or named on the command line is named with its cause in one box; the
// Open dialog names a loop of links and shows whole sizes; a ladder element whose operand runs to
// ten thousand characters, pasted, leaves the question and the message on the screen; a compile
// error about such an operand keeps its reason on the compile page's line.
#include "app/panes/outputbar.h"
#include "app/panes/outputlist.h"
#include "app/project/fileproblem.h"
#include "app/tests/projtestutil.h"
#include "editors/ld/ldclipboard.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "editors/ld/tests/ldtestutil.h"
#include "mainframe/tests/showndialog.h"
#include "platform/core/filefolders.h"
#include "platform/core/strings.h"
#include "platform/widgets/qtprompt.h"
#include "quillet/tests/shownmodals.h"
#include "quillet/tests/windowfixture.h"
#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeView>

using namespace quillettest;

namespace {

struct BrokenInputs : WindowFixture {};

}  // namespace

// Damaged project files, each chosen in File → Open: one box, naming the file and what is wrong
// with it; the open project stays open.
TEST_F(BrokenInputs, ADamagedProjectFileIsNamedWithItsCauseInOneBox)
{
    ASSERT_TRUE(NewProjectIn(0));
    const QString open = app->GetProjectPath();
    const QByteArray good = Bytes(open);
    ASSERT_GT(good.size(), 20);
    QTemporaryDir others;
    QByteArray random(600, 0);
    quint32 seed = 0x2545F491u;
    for (char& b : random) {
        seed = seed * 1103515245u + 12345u;
        b = char(seed >> 24);
    }
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
        QString cause;
    };
    const auto bytes = [](const QByteArray& b) { return [b](const QString& p) { projtest::WriteAll(p, b); }; };
    const QString notProject = g_FileErrorText(kFileErrNotProgram);
    const Case cases[] = {
        {"0 bytes", bytes({}), g_FileErrorText(kFileErrEmpty)},
        {"three bytes", bytes(good.left(3)), g_LoadString(IDS_PROJ_ERR_CUT_SHORT)},
        {"cut in half", bytes(good.left(good.size() / 2)), g_LoadString(IDS_PROJ_ERR_CUT_SHORT)},
        {"600 random bytes", bytes(random), notProject},
        {"300 MB", [](const QString& p) { projtest::WriteAll(p, {}); ASSERT_TRUE(QFile::resize(p, 300ll << 20)); }, g_FileErrorText(kFileErrTooLarge)},
        {"an XML file that is no project", bytes("<?xml version=\"1.0\"?>\n<html><body>no project</body></html>\n"),
         g_LoadString(IDS_PROJ_ERR_PLAIN_XML)},
        {"packed XML broken on line 3", bytes(projtest::PackProject(QStringLiteral("<project>\n<Version>300</Version>\n<Model>NX40</Mod>\n</project>"))),
         g_FormatString(IDS_PROJ_ERR_XML_AT_LINE, {QStringLiteral("3"), g_LoadString(IDS_PROJ_XML_MISMATCH)})},
        {"packed XML with a broken attribute", bytes(projtest::PackProject(QStringLiteral("<project>\n<Version v=300>300</Version>\n</project>"))),
         g_FormatString(IDS_PROJ_ERR_XML_AT_LINE, {QStringLiteral("2"), g_LoadString(IDS_PROJ_XML_ATTRIBUTE)})},
        {"packed XML cut short", bytes(projtest::PackProject(QStringLiteral("<project>\n<Version>300</Version>\n<Model>NX4"))),
         g_LoadString(IDS_PROJ_ERR_CUT_SHORT)},
        {"packed text without an element", bytes(projtest::PackProject(QStringLiteral("  \n"))), g_LoadString(IDS_PROJ_ERR_NO_ELEMENT)},
        {"packed XML of another kind", bytes(projtest::PackProject(QStringLiteral("<recipe><Version>300</Version></recipe>"))),
         g_FormatString(IDS_PROJ_ERR_OTHER_XML, {QStringLiteral("recipe")})},
        {"a project without its version", bytes(projtest::PackProject(QStringLiteral("<project><Model>NX40</Model></project>"))),
         g_LoadString(IDS_PROJ_ERR_NO_VERSION)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = others.filePath(QStringLiteral("Damaged.tprj"));
        QFile::remove(path);
        ASSERT_NO_FATAL_FAILURE(c.make(path));
        (*prompt)->Clear();
        (*prompt)->AnswerFile(path);
        ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_OPEN));
        Settle();
        EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_PROJECT_FILE_REFUSED});
        const QString told = (*prompt)->Records().empty() ? QString() : (*prompt)->Records().back().text;
        EXPECT_EQ(told, g_FormatString(IDS_PROJECT_FILE_REFUSED, {path, c.cause}));
        EXPECT_EQ(app->GetProjectPath(), open) << "the open project stays";
    }

    // The program started with a damaged project file: the same one box, and the program stays.
    const QString empty = others.filePath(QStringLiteral("Empty.tprj"));
    projtest::WriteAll(empty, {});
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLET_PROMPTS"), QStringLiteral("ok"));
    env.insert(QStringLiteral("QUILLET_QUIT_WHEN_IDLE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    program.setProcessEnvironment(env);
    program.start(g_TestBinDir() + QStringLiteral("/quillet"), {empty});
    ASSERT_TRUE(program.waitForFinished(120000));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(err.count(QStringLiteral("prompt ")), 1) << err.toStdString();
    const QString box = g_FormatString(IDS_PROJECT_FILE_REFUSED, {empty, g_FileErrorText(kFileErrEmpty)});
    EXPECT_TRUE(err.contains(QStringLiteral("prompt %1 48 %2").arg(IDS_PROJECT_FILE_REFUSED).arg(CStringTable::Escape(box)))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("idle"))) << err.toStdString();
}

// The Open dialog as it is shown: a project file that is a loop of links is named as one (not as
// a file not found), and the sizes of the listed files are shown whole.
TEST_F(BrokenInputs, TheOpenDialogNamesALoopOfLinksAndShowsWholeSizes)
{
    ASSERT_TRUE(NewProjectIn(0));
    const QString open = app->GetProjectPath();
    QTemporaryDir others;
    const QString loop = others.filePath(QStringLiteral("Loop.tprj"));
    ASSERT_TRUE(QFile::link(others.filePath(QStringLiteral("Round.tprj")), loop));
    ASSERT_TRUE(QFile::link(loop, others.filePath(QStringLiteral("Round.tprj"))));
    projtest::WriteAll(others.filePath(QStringLiteral("Small.tprj")), QByteArray(660, 'x'));
    g_RememberFileFolder(others.path());
    QStringList seen;
    int sizeWidth = -1, sizeNeeded = 0;
    QString size;
    {
        CShownPrompts shown;
        WhileShown([&] { frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_OPEN); },
                   [&](QWidget& w, int n) {
                       auto* box = qobject_cast<QMessageBox*>(&w);
                       seen << (box ? box->text() : QString::fromLatin1(w.metaObject()->className()));
                       if (n != 0) {
                           // A dialog still open behind the box is left as the user leaves it.
                           QTimer::singleShot(0, [] {
                               for (QWidget* top : QApplication::topLevelWidgets())
                                   if (auto* files = qobject_cast<QFileDialog*>(top); files && files->isVisible())
                                       files->reject();
                           });
                           return;
                       }
                       auto* detail = w.findChild<QAbstractButton*>(QStringLiteral("detailModeButton"));
                       ASSERT_TRUE(detail);
                       QTest::mouseClick(detail, Qt::LeftButton);
                       auto* list = w.findChild<QTreeView*>(QStringLiteral("treeView"));
                       ASSERT_TRUE(list && list->isVisible());
                       const auto small = [&] {
                           for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r)
                               if (list->model()->index(r, 0, list->rootIndex()).data().toString() == QStringLiteral("Small.tprj"))
                                   return list->model()->index(r, 1, list->rootIndex());
                           return QModelIndex();
                       };
                       // The list is filled, and its sizes learnt, in the background; the column
                       // then takes the width of its sizes.
                       const auto fits = [&] {
                           const QModelIndex i = small();
                           if (!i.isValid() || i.data().toString().isEmpty())
                               return false;
                           size = i.data().toString();
                           sizeWidth = list->columnWidth(1);
                           sizeNeeded = static_cast<QAbstractItemView*>(list)->sizeHintForColumn(1);
                           return sizeWidth >= sizeNeeded;
                       };
                       testutil::WaitFor(fits, 10000);
                       auto* name = w.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                       ASSERT_TRUE(name);
                       name->setFocus();
                       name->clear();
                       QTest::keyClicks(name, QStringLiteral("Loop.tprj"));
                       // Enter from the event loop: what it brings up is shown and answered in turn.
                       w.setProperty("keep", true);
                       QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
                   });
    }
    EXPECT_FALSE(size.isEmpty());
    EXPECT_GE(sizeWidth, sizeNeeded) << "the size " << size.toStdString() << " is cut";
    ASSERT_EQ(seen.size(), 2) << seen.join(u'\n').toStdString();
    EXPECT_EQ(seen[0], QStringLiteral("QFileDialog"));
    EXPECT_EQ(seen[1], g_FormatString(IDS_PROJECT_FILE_REFUSED, {loop, g_FileErrorText(ELOOP)}));
    EXPECT_EQ(app->GetProjectPath(), open);
}

// A ladder element whose operand has ten thousand characters, pasted into the main program
// through Edit → Paste: the question about the element the program refuses, and the message when
// it is the only element, both stay within the screen with their buttons.
TEST_F(BrokenInputs, ALongOperandPastedKeepsTheQuestionOnTheScreen)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    auto* view = OpenFocused<CLDView>(main);
    ASSERT_TRUE(view);
    const QString operand = QStringLiteral("X") + QString(10000, u'7');
    struct Case {
        const char* what;
        QString ladder;
        const char* window;
    } cases[] = {
        {"among others: the question", QStringLiteral("X0 ") + operand + QStringLiteral(" (Y0)"), "CQueryDlg"},
        {"alone: the message", operand, "QMessageBox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLDEditEngine source;
        ldtest::Load(*source.GetLDData(), c.ladder);
        ASSERT_TRUE(CLDClipboard(source).CopyToClipboard(0, 0, 0, CLDData::nMaxCol));
        view->SetCursorCell(tagCoordinate(0, 0), TRUE);
        QString window;
        int width = 0, screenWidth = 0;
        bool buttonsInside = false;
        {
            CShownPrompts shown;
            WhileShown([&] { Action(ID_EDIT_PASTE)->trigger(); },
                       [&](QWidget& w, int) {
                           window = QString::fromLatin1(w.metaObject()->className());
                           const QRect screen = w.screen()->availableGeometry();
                           width = w.frameGeometry().width();
                           screenWidth = screen.width();
                           buttonsInside = true;
                           for (QPushButton* b : w.findChildren<QPushButton*>())
                               buttonsInside = buttonsInside && b->width() > 0 && b->mapTo(&w, QPoint(b->width(), 0)).x() <= screen.width();
                           for (QPushButton* b : w.findChildren<QPushButton*>())
                               if (b->text() == QStringLiteral("否(&N)"))
                                   b->click();
                       });
        }
        EXPECT_EQ(window, QString::fromLatin1(c.window));
        EXPECT_GT(width, 0);
        EXPECT_LE(width, screenWidth) << "the window is wider than the screen";
        EXPECT_TRUE(buttonsInside);
    }
}

// A compile error about an operand of ten thousand characters: the compile page's line shows the
// operand by its start and end, so that what is wrong with it is on the line too.
TEST_F(BrokenInputs, ACompileErrorAboutALongOperandKeepsItsReasonOnTheLine)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(main, {QStringLiteral("LD X") + QString(10000, u'7'), QStringLiteral("OUT Y0"), QStringLiteral("END")});
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    Settle();
    const QList<tagErrorMessage> page = Page();
    int row = -1;
    for (int i = 0; i < page.size(); ++i)
        if (page[i].strCode.startsWith(u'E') && page[i].strText.size() > 10000)
            row = i;
    ASSERT_GE(row, 0) << PageTexts();
    const QString full = page[row].strText;
    auto* pane = qobject_cast<COutputBar*>(frame->GetPane(ID_VIEW_OUTPUTBAR));
    ASSERT_TRUE(pane);
    COutputList* list = pane->GetList(emPageCompile);
    ASSERT_GT(list->count(), row);
    const QString shown = list->item(row)->text();
    EXPECT_LT(shown.size(), 200) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(full.left(16))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(full.right(16))) << "what comes after the operand: " << full.right(40).toStdString();
    // The line as the list lays it out is no wider than a screen's few widths (not the operand's).
    EXPECT_LT(list->fontMetrics().horizontalAdvance(shown), 3 * list->screen()->availableGeometry().width());
}
