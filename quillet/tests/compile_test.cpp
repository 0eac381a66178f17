// Compiling and converting through the real main window with every module registered: F7 on a
// project of programs with parameters and an interrupt, Ctrl+F7, the compile page with its
// header, summary (in English too) and go-to, and the conversions of the view menu.
#include "app/childframe.h"
#include "mainframe/tabgroups.h"
#include "app/panes/outputlist.h"
#include "app/panes/workspacebar.h"
#include "app/projecttree/projecttree.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/crossrefdata.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "platform/core/fileio.h"
#include "platform/core/strings.h"
#include "quillet/tests/projectfixture.h"
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>

namespace {
using Compiling = quillettest::ProjectFixture;
struct CompilingInEnglish : quillettest::ProjectFixture {
    void SetUp() override
    {
        language = 1033;
        ProjectFixture::SetUp();
    }
};
}  // namespace

TEST_F(Compiling, F7WritesTheReleaseFilesOfAProjectWithSubroutinesAndAnInterrupt)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain), sub1 = Record(emFileLD, emPOUSubroutine);
    const tagFileProp irq = Record(emFileLD, emPOUInterrupt);
    const int sub2Id = app->AddProjectFile(emPOUSubroutine, emFileLD, FALSE);
    tagFileProp sub2;
    ASSERT_TRUE(app->GetProjectFile(sub2Id, sub2));
    Write(main, {"LD X0", QStringLiteral("CALL \"%1\" M0 D10").arg(sub1.strName), "LD X1",
                 QStringLiteral("CALL \"%1\" D20").arg(sub2.strName), "LD X2", "OUT Y0", "END"});
    Write(sub1, {"LD #a", "MOV #b D100", "SRET"}, {{"a", 0, ucode::emVarBool, {}}, {"b", 0, ucode::emVarInt, {}}});
    Write(sub2, {"LD SM0", "MOV K5 #r", "SRET"}, {{"r", 1, ucode::emVarInt, {}}});
    Write(irq, {"LD M1", "OUT M2", "IRET"});
    SetNumber(irq, 0);

    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    const QList<tagErrorMessage> page = Page();
    ASSERT_GE(page.size(), 2);
    EXPECT_EQ(page.front().strText, g_FormatString(62740, {app->GetProjectFileName()}));
    for (const tagErrorMessage& m : page)
        EXPECT_TRUE(m.strCode.isEmpty()) << m.strText.toStdString();
    // The capacity in the controller's own unit: "64K steps" (not a raw count of steps).
    EXPECT_TRUE(page.back().strText.contains(g_FormatString(62978, {QStringLiteral("64")}))) << page.back().strText.toStdString();

    QByteArray masked, plain;
    ASSERT_TRUE(g_ReadWholeFile(Release("PLCAPP.UCD"), masked, 1 << 24));
    ASSERT_TRUE(CUCodeCrypt::Decrypt(masked, plain));
    CUCodeImage code;
    ASSERT_TRUE(code.Decode(plain));
    ASSERT_EQ(code.m_programs.size(), 4);
    EXPECT_EQ(code.m_programs[1].params.size(), 2);
    EXPECT_EQ(code.m_programs[2].params.size(), 1);
    EXPECT_EQ(code.m_programs[3].kind, 2);
    for (const char* name : {"PLCAPP.POU", "PLCAPP.SSC", "PLCAPP.DB", "PLCAPP.MAP"})
        EXPECT_TRUE(QFile::exists(Release(name))) << name;

    // The controller's step 2 of the main program is the call box of its first rung.
    std::vector<std::pair<int, int>> placed;
    quillettest::CRecordingPositioner positioner;
    positioner.place = [&](CDocument*, int a, int b, int, int) { placed.push_back({a, b}); };
    app->Services().Provide<IProgramPositioner>(&positioner);
    app->GotoProgramStep(2);
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(placed.front(), std::make_pair(0, int(CLDData::nMaxCol) - 3));
}

TEST_F(Compiling, CompilePageTakesTheUserToTheFaultyLine)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(main, {"LD X0", "FOO Y0", "END"});
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    const QList<tagErrorMessage> page = Page();
    int row = -1;
    for (int i = 0; i < page.size(); ++i)
        if (page[i].strCode == QStringLiteral("E0001"))
            row = i;
    ASSERT_GE(row, 0);
    EXPECT_EQ(page[row].strFilePath, main.strPath);
    EXPECT_EQ(page[row].nLine, 1);
    EXPECT_FALSE(QFile::exists(Release("PLCAPP.UCD")));

    std::vector<std::pair<CDocument*, int>> placed;
    quillettest::CRecordingPositioner positioner;
    positioner.place = [&](CDocument* doc, int a, int, int, int) { placed.push_back({doc, a}); };
    app->Services().Provide<IProgramPositioner>(&positioner);
    auto* pane = qobject_cast<COutputBar*>(frame->GetPane(ID_VIEW_OUTPUTBAR));
    ASSERT_TRUE(pane);
    COutputList* list = pane->GetList(emPageCompile);
    ASSERT_TRUE(list && list->count() > row);
    list->setCurrentRow(row);
    list->item(row)->setSelected(true);
    ASSERT_TRUE(list->OnCmdMsg(ID_OUTPUT_GOTO));
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].second, 1);
    EXPECT_EQ(placed[0].first, app->FindDocumentById(main.nID));
}

TEST_F(Compiling, ViewMenuConvertsTheActiveProgram)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(main, {"LD X0", "OR Y0", "ANI X1", "OUT Y0", "END"});
    ASSERT_TRUE(app->OpenProjectFile(main.nID));
    // A second program's window beside it: the converted program keeps the first tab.
    const int other = app->AddProjectFile(emPOUSubroutine, emFileLD, FALSE);
    ASSERT_TRUE(app->OpenProjectFile(other));
    auto tabs = [&] {
        QList<int> ids;
        for (QMdiSubWindow* w : frame->GetTabGroups()->Group(0)->subWindowList())
            if (auto* c = qobject_cast<CChildFrame*>(w))
                ids << c->GetDocumentFileID();
        return ids;
    };
    ASSERT_EQ(tabs(), (QList<int>{main.nID, other}));
    ASSERT_TRUE(app->OpenProjectFile(main.nID));

    // To the kind it has: nothing happens.
    frame->Router().Route(ID_CONVERT_TO_IL);
    EXPECT_EQ(frame->m_nPendingTask, 0);

    ASSERT_TRUE(Run(ID_CONVERT_TO_LD));
    tagFileProp now;
    ASSERT_TRUE(app->GetProjectFile(main.nID, now));
    EXPECT_EQ(now.nType, emFileLD);
    EXPECT_TRUE(now.strPath.endsWith(QStringLiteral(".LD")));
    EXPECT_TRUE(QFile::exists(now.strPath));
    EXPECT_FALSE(QFile::exists(main.strPath));
    EXPECT_TRUE(app->FindDocumentById(main.nID));
    EXPECT_FALSE(frame->IsConversionInProgress());
    // The cross reference names the converted file and no longer the one the conversion deleted.
    CCrossRefData* xref = app->GetDataManageCenter()->GetCrossRefData();
    ASSERT_TRUE(xref);
    auto entries = [&](const QString& path) { return xref->GetEntryCount(QFileInfo(path).fileName()); };
    EXPECT_GT(entries(now.strPath), 0);
    EXPECT_EQ(entries(main.strPath), 0);
    EXPECT_EQ(tabs(), (QList<int>{main.nID, other})) << "the program keeps its tab";
    const QString ladderPath = now.strPath;

    // The converted program's node is the one selected in the project tree.
    auto* pane = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
    ASSERT_TRUE(pane && pane->GetTree());
    CWorkSpaceTreeCtrl* tree = pane->GetTree();
    tree->SelectItem(tree->GetNodes().project);
    ASSERT_TRUE(Run(ID_CONVERT_TO_IL));
    ASSERT_TRUE(tree->GetSelectedItem());
    EXPECT_EQ(tree->GetItemData(tree->GetSelectedItem()), main.nID);
    ASSERT_TRUE(app->GetProjectFile(main.nID, now));
    EXPECT_EQ(now.nType, emFileIL);
    QStringList lines;
    tagSourceFile info;
    ASSERT_TRUE(cmpsource::ReadIL(now.strPath, lines, info));
    EXPECT_EQ(lines, (QStringList{"LD X0", "OR Y0", "ANI X1", "OUT Y0", "END"}));
    EXPECT_GT(entries(now.strPath), 0);
    EXPECT_EQ(entries(ladderPath), 0) << "the ladder's entries went with it";

    // A program without steps has no chart: the compile page says why at its first line, and the
    // program stays as it is.
    ASSERT_TRUE(Run(ID_CONVERT_TO_SFC));
    tagFileProp after;
    ASSERT_TRUE(app->GetProjectFile(main.nID, after));
    EXPECT_EQ(after.strPath, now.strPath);
    EXPECT_EQ(after.nType, emFileIL);
    bool said = false;
    for (const tagErrorMessage& m : Page())
        said |= m.strCode == QStringLiteral("E1048") && m.nLocationKind == 3 && m.nLine == 0;
    EXPECT_TRUE(said);
}

// The network labels leave the margin while a ladder differs from its file; Ctrl+S and a compile
// bring them back at once, not only at the next repaint of the window.
TEST_F(Compiling, SavingAndCompilingBringTheNetworkLabelsBackAtOnce)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    Write(main, {"LD X0", "OUT Y0", "LD X1", "OUT Y1", "END"});
    frame->resize(1280, 800);
    frame->show();
    ASSERT_TRUE(app->OpenProjectFile(main.nID));
    QCoreApplication::processEvents();
    auto* view = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    view->installEventFilter(&counter);
    for (UINT command : {UINT(ID_FILE_SAVE), UINT(ID_PLC_COMPILE)}) {
        SCOPED_TRACE(command);
        view->GetLDDoc()->GetEngine().SetDocModified(TRUE);
        ASSERT_TRUE(view->GetLDDoc()->IsModified());
        ASSERT_TRUE(testutil::WaitFor([&] {
            QCoreApplication::processEvents();
            return true;
        }));
        const int before = counter.paints;
        ASSERT_TRUE(Run(command));
        EXPECT_FALSE(view->GetLDDoc()->IsModified());
        EXPECT_TRUE(testutil::WaitFor([&] { return counter.paints > before; }, 10000)) << "repainted";
    }
    view->removeEventFilter(&counter);
}

// The English summary at the end of the compile page counts as a reader counts: "1 error",
// "2 errors" (the one warning: the interrupt routine has no number yet).
TEST_F(CompilingInEnglish, TheSummaryCountsOneErrorAsOne)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    const struct {
        QStringList program;
        const char* summary;
    } cases[] = {
        {{"LD X0", "FOO Y0", "END"}, "1 error, 1 warning;"},
        {{"LD X0", "FOO Y0", "BAR Y1", "END"}, "2 errors, 1 warning;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        Write(main, c.program);
        ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
        const QList<tagErrorMessage> page = Page();
        ASSERT_FALSE(page.isEmpty());
        EXPECT_TRUE(page.back().strText.startsWith(QStringLiteral("Compile finished: ") + QString::fromLatin1(c.summary)))
            << page.back().strText.toStdString();
    }
}

// A project compiled in the English interface, then opened again in the Chinese one (as the
// program starts after the language is switched) and compiled once more: the compile record reads
// the same, so that F8 on the untouched project asks for no compile because of the language.
TEST_F(CompilingInEnglish, TheCompileRecordReadsTheSameInEitherLanguage)
{
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD SM0", "MOV K7 D1", "END"});
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    const QString project = app->GetProjCenter()->GetProjectPath();
    QByteArray english;
    ASSERT_TRUE(g_ReadWholeFile(Release("PLCAPP.CMP"), english, 1 << 24));
    app->CloseProject(FALSE, TRUE);
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    const auto back = qScopeGuard([] { g_SetStringLanguage(QStringLiteral("quillet"), 1033); });
    ASSERT_TRUE(app->OpenProject(project));
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    QByteArray chinese;
    ASSERT_TRUE(g_ReadWholeFile(Release("PLCAPP.CMP"), chinese, 1 << 24));
    EXPECT_EQ(QString::fromUtf8(chinese).toStdString(), QString::fromUtf8(english).toStdString());
}

// An IL program whose lines the editor spaced with tabs and blanks ("OUT        Y1"), Y1 driven
// twice: F7's warning quotes the instruction as "OUT Y1", not the spaced line.
TEST_F(Compiling, AWarningQuotesTheInstructionNotTheSpacedLine)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(main, {"LD\tX0", "OUT        Y1", "LD\tX1", "OUT\t\tY1\t// again", "END"});
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    QString warned;
    for (const tagErrorMessage& m : Page())
        if (m.strCode == QStringLiteral("W2011"))
            warned = m.strText;
    EXPECT_TRUE(warned.contains(QStringLiteral("MAIN(4) OUT Y1："))) << warned.toStdString();
    EXPECT_FALSE(warned.contains(QStringLiteral("again")));
}

// An NX46 project that uses the NX60's MC_Power: F7 says the model does not have the instruction,
// not that it is a wrong one.
TEST_F(Compiling, AnInstructionOfAnotherModelIsNamedAsOneTheModelLacks)
{
    ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX46")));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(main, {"LD X0", "MC_Power K0 1 1 M0 M1 M2 M3", "END"});
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    EXPECT_EQ(ErrorCodes(), QStringList{QStringLiteral("E2120")}) << PageTexts();
    QString said;
    for (const tagErrorMessage& m : Page())
        if (m.strCode == QStringLiteral("E2120"))
            said = m.strText;
    EXPECT_TRUE(said.startsWith(QStringLiteral("MAIN(2) MC_POWER"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("当前PLC机型没有此指令"))) << said.toStdString();
}
