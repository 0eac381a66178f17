// Upload as the user takes it: PLC → Upload in the shown main window, the upload dialog's button
// clicked, the transfer's progress run in its own window, and the new project checked where the
// user looks at it (its programs standing in their windows, its cross reference, its folder).
#include "app/tests/projtestutil.h"
#include "editors/ld/ldgrid.h"
#include "editors/ld/ldview.h"
#include "extlib/compiler/cmpsource.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/msgcatalogue.h"
#include "platform/core/fileio.h"
#include "extlib/gorlen/crossrefdata.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "mainframe/progressdlg.h"
#include "mainframe/tests/showndialog.h"
#include "mainframe/uploaddlg.h"
#include "quillet/tests/windowfixture.h"
#include "tables/lvtgrid.h"
#include "tables/tabledocs.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

struct UploadShown : quillettest::WindowFixture {
    // PLC → Upload with every part, the upload button clicked; waits for the end of the road.
    bool UploadFromTheMenu()
    {
        bool accepted = false;
        const bool shown = frametest::RunShownDialog<CUpLoadDlg>(
            [&] { EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PLC_UPLOAD)); },
            [&](CUpLoadDlg& dlg) {
                EXPECT_TRUE(frametest::ClickButton(dlg, g_DialogText(QStringLiteral("上载"))));
                accepted = dlg.result() == IDOK;
            });
        return shown && accepted && testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000);
    }
    // The controller left as a download of an earlier version leaves it: the program information
    // of the last download (its bytes given) without the program files, author, description and
    // data block text it carries.
    void AsAnEarlierDownload(const QByteArray& sent)
    {
        CPouImage pou;
        ASSERT_TRUE(pou.Decode(sent));
        ASSERT_FALSE(pou.m_texts.isEmpty());
        pou.m_texts.clear();
        pou.m_leftOut.clear();
        pou.m_dataBlock.clear();
        const QString older = dir.filePath(QStringLiteral("older.pou"));
        ASSERT_TRUE(g_WriteFileAtomic(older, pou.Encode()));
        ASSERT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);
        ASSERT_EQ(CCommunicater::Download(older, emCmdDownloadPOU, 0, emExecuteBlock, emCommandLevelNormal), 1);
    }
};

}  // namespace

// A ladder project with a subroutine and a numbered interrupt goes to the controller (as an
// earlier version downloads it, without the program files) and comes back as the controller
// holds it: every program drawn as the ladder it was written as, a call naming
// its subroutine as the user typed it, the subroutine's variables at their addresses, and the
// elements in the cross reference.
TEST_F(UploadShown, TheUploadedProjectHasItsProgramsAndACrossReference)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain), sub = Record(emFileLD, emPOUSubroutine),
                      irq = Record(emFileLD, emPOUInterrupt);
    const QString call = QStringLiteral("CALL %1 X3 Y5").arg(sub.strName);
    Write(main, {"LD X0", "OUT Y0", "LD X1", call, "END"});
    Write(sub, {"LD #inA", "OUT #outB", "LD X2", "OUT Y1", "SRET"},
          {{QStringLiteral("inA"), 0, ucode::emVarBool, {}}, {QStringLiteral("outB"), 1, ucode::emVarBool, {}}});
    Write(irq, {"LD M5", "OUT M6", "IRET"});
    SetNumber(irq, 0);
    ASSERT_TRUE(Download());
    // The ladders are drawn from the code the controller holds.
    ASSERT_NO_FATAL_FAILURE(AsAnEarlierDownload(Bytes(Release("PLCAPP.POU"))));

    UploadInto(QStringLiteral("Up"));
    ASSERT_TRUE(UploadFromTheMenu());
    ASSERT_TRUE(app->IsProjectOpen());
    ASSERT_EQ(app->GetProjCenter()->GetProjectPath(), dir.filePath(QStringLiteral("Up/Up.tprj")));
    for (int kind : {emPOUMain, emPOUSubroutine, emPOUInterrupt})
        EXPECT_FALSE(Record(emFileLD, kind).strPath.isEmpty()) << "kind " << kind << " comes back as a ladder";
    EXPECT_EQ(Record(emFileLD, emPOUSubroutine).strName, sub.strName);
    EXPECT_EQ(Record(emFileLD, emPOUInterrupt).nNumber, 0);
    CLDData ladder;
    tagSourceFile info;
    ASSERT_TRUE(cmpsource::ReadLadder(Record(emFileLD, emPOUMain).strPath, ladder, info));
    EXPECT_EQ(quillettest::LadderInstruction(ladder, QStringLiteral("CALL")), call);

    // The subroutine's variable pane shows where its variables live, as before the download.
    auto* view = qobject_cast<CLDView*>(Open(Record(emFileLD, emPOUSubroutine).nID));
    ASSERT_TRUE(view);
    // Its ladder starts at the left: the outputs and the closing SRET stand in the window.
    int outputs = 0;
    for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems) {
        if (!e->IsOutput())
            continue;
        ++outputs;
        std::int64_t right = CLDGrid(view->GetLDDoc()->GetEngine()).Margin() + std::int64_t(e->EndCol()) * CLDGrid::CellWidth(), y = 0;
        view->LogicalToDevice(right, y);
        EXPECT_LE(right, view->GetClientRect().width()) << e->GetWholeInstruction().toStdString() << " at column " << e->m_nCol;
    }
    EXPECT_EQ(outputs, 3);
    CLVTView* pane = nullptr;
    for (CView* v : view->GetDocument()->GetViews())
        if (auto* lvt = qobject_cast<CLVTView*>(v))
            pane = lvt;
    ASSERT_TRUE(pane);
    const CFlexGridModel& grid = pane->GetGrid()->Grid();
    EXPECT_EQ(grid.TextMatrix(1, CLVTGrid::colName), QStringLiteral("inA"));
    EXPECT_EQ(grid.TextMatrix(1, CLVTGrid::colAddress), QStringLiteral("LM0"));
    EXPECT_EQ(grid.TextMatrix(2, CLVTGrid::colAddress), QStringLiteral("LM1"));

    // Each program's elements are in the cross reference, also after the project is opened again.
    CCrossRefData* xref = app->GetDataManageCenter()->GetCrossRefData();
    QStringList elements;
    for (const CCrossRefInfo& e : xref->GetCrossRefArray())
        elements << e.GetElemName();
    for (const char* e : {"X0", "Y0", "X2", "Y1", "M5", "M6"})
        EXPECT_TRUE(elements.contains(QString::fromLatin1(e))) << e << " in " << elements.join(u' ').toStdString();
    CCrossRefData stored;
    ASSERT_TRUE(stored.OpenFile(app->GetFilePathByType(emFileCrossRef)));
    EXPECT_EQ(stored.GetCrossRefArray().size(), xref->GetCrossRefArray().size());
}

// What the user wrote comes back as written: a list's comments and the operands typed without K
// (a guide reads them so), the program's author and description, an interrupt routine without a
// number (the compile leaves it out of the code) and the data block's comments on a controller
// that keeps only its values. A download that carried none of that (made by an earlier version)
// comes back from its code, and the compile page lists, after the upload, what did not come
// back and why.
TEST_F(UploadShown, WhatWasWrittenComesBackAndWhatCannotIsListed)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(1));
    tagFileProp main = Record(emFileIL, emPOUMain);
    const tagFileProp irq = Record(emFileIL, emPOUInterrupt);
    const QStringList typed = {"// pump station", "LD SM0", "MOV 1234 D10   // set point", "LD X0", "PLS 3000 2 Y0", "END"};
    Write(main, typed);
    Write(irq, {"// not used yet", "IRET"});
    SetNumber(irq, -1);
    Write(Record(emFileIL, emPOUSubroutine), {"LD SM0", "MOV 7 D1", "SRET"});
    main.strAuthor = QStringLiteral("李工");
    main.strDesc = QStringLiteral("泵站主程序");
    app->GetProjCenter()->UpdateFile(&main, TRUE);
    const QStringList db = {"// start values", "D200 11, 12   // pumps"};
    ASSERT_TRUE(cmpsource::WriteDataBlock(Record(emFileDB, emPOUNone).strPath, db));
    ASSERT_TRUE(Download());
    const QByteArray sent = Bytes(Release("PLCAPP.POU"));
    EXPECT_TRUE(PageTexts().find(CMsgCatalogue::Instance().Format(QStringLiteral("W0000"), 0, {}).toStdString()) != std::string::npos)
        << PageTexts();

    UploadInto(QStringLiteral("Back"));
    ASSERT_TRUE(UploadFromTheMenu());
    ASSERT_TRUE(app->IsProjectOpen());
    const tagFileProp back = Record(emFileIL, emPOUMain);
    QStringList lines;
    tagSourceFile info;
    ASSERT_TRUE(cmpsource::ReadIL(back.strPath, lines, info));
    EXPECT_EQ(lines, typed);
    EXPECT_EQ(back.strAuthor, main.strAuthor);
    EXPECT_EQ(back.strDesc, main.strDesc);
    const tagFileProp routine = Record(emFileIL, emPOUInterrupt);
    EXPECT_EQ(routine.strName, irq.strName);
    EXPECT_EQ(routine.nNumber, -1);
    ASSERT_TRUE(cmpsource::ReadIL(routine.strPath, lines, info));
    EXPECT_EQ(lines, (QStringList{"// not used yet", "IRET"}));
    ASSERT_TRUE(cmpsource::ReadDataBlock(Record(emFileDB, emPOUNone).strPath, lines));
    EXPECT_EQ(lines, db);
    const QList<tagErrorMessage> page = Page();
    ASSERT_FALSE(page.isEmpty());
    EXPECT_EQ(page.back().strText, g_LoadString(64364)) << PageTexts();

    // The same controller's files as a download of an earlier version leaves them: the code and
    // the tables alone. The program comes back from its code, and the page says what is missing.
    ASSERT_NO_FATAL_FAILURE(AsAnEarlierDownload(sent));
    UploadInto(QStringLiteral("Older"));
    ASSERT_TRUE(UploadFromTheMenu());
    ASSERT_TRUE(app->IsProjectOpen());
    ASSERT_TRUE(cmpsource::ReadIL(Record(emFileIL, emPOUMain).strPath, lines, info));
    EXPECT_EQ(lines, (QStringList{"LD SM0", "MOV K1234 D10", "LD X0", "PLS K3000 K2 Y0", "END"}));
    const QList<tagErrorMessage> listed = Page();
    int from = -1;
    for (int i = 0; i < listed.size(); ++i)
        if (listed[i].strText.startsWith(g_DialogText(QStringLiteral("加载数据完成；以下 %1 项未能按原样取回：")).section(u'%', 0, 0)))
            from = i;
    ASSERT_GE(from, 0) << PageTexts();
    EXPECT_EQ(listed.size() - from - 1, 2) << PageTexts();
    EXPECT_EQ(listed.back().nType, 1);
    EXPECT_FALSE(PageTexts().find(g_LoadString(64364).toStdString()) != std::string::npos) << PageTexts();
    QString why;
    pictures = frametest::PictureFolder(2052, why);  // none unless asked for
    picturePrefix = QStringLiteral("upload");
    lang = QStringLiteral("zh");
    Picture(QStringLiteral("not-back"));
}

// A controller whose program information cannot be translated back, and MAIN of the open
// project in front: the upload fails before it touches the open project. The project stays open
// with its window and as it was on the disk, no project is made in the new folder, and one box
// says that the back-translation did not complete, why, and that nothing changed; the
// back-translation's message stays on the compile page.
TEST_F(UploadShown, AFailedBackTranslationLeavesTheOpenProjectOpenAndMakesNoProject)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD X0", "OUT Y0", "END"});
    ASSERT_TRUE(Download());
    const QString bad = dir.filePath(QStringLiteral("bad.pou"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(300, '\x7F'));
    }
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(CCommunicater::Download(bad, emCmdDownloadPOU, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_TRUE(Open(Record(emFileIL, emPOUMain).nID));
    const QString project = app->GetProjCenter()->GetProjectPath();
    const QString folder = QFileInfo(project).absolutePath();
    const auto before = quillettest::FolderFiles(folder);

    UploadInto(QStringLiteral("Broken"));
    (*prompt)->Clear();
    ASSERT_TRUE(UploadFromTheMenu());
    ASSERT_TRUE(app->IsProjectOpen());
    EXPECT_EQ(app->GetProjCenter()->GetProjectPath(), project);
    EXPECT_TRUE(frame->GetActiveView()) << "the open program's window stays";
    EXPECT_TRUE(quillettest::FolderFiles(folder) == before) << "the open project changed on the disk";
    EXPECT_TRUE(quillettest::FolderFiles(dir.filePath(QStringLiteral("Broken"))).empty());
    QString error;
    for (const tagErrorMessage& m : Page())
        if (m.strCode.startsWith(u'E') && error.isEmpty())
            error = m.strText;
    ASSERT_FALSE(error.isEmpty()) << PageTexts();
    QStringList boxes;
    for (const auto& r : (*prompt)->Records())
        if (r.id == 63122)
            boxes << r.text;
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(boxes[0].contains(error)) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].endsWith(g_DialogText(QStringLiteral("打开的工程和磁盘上的工程都没有改变。")))) << boxes[0].toStdString();
}

// A folder that holds a project's main program and cross reference but no project file (a stick
// copied without it): PLC → 上载 into it is refused in one box naming the folder and its files
// before anything is fetched; nothing of them changes and the open project stays open.
TEST_F(UploadShown, AnUploadIntoAFolderHoldingAProjectsFilesWithoutItsProjectFileIsRefused)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(0));
    const QString project = app->GetProjectPath();
    const QString target = dir.filePath(QStringLiteral("orph2"));
    ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/POUS")) && QDir().mkpath(target + QStringLiteral("/DATA")));
    projtest::WriteAll(target + QStringLiteral("/POUS/MAIN.LD"), "a colleague's main program");
    projtest::WriteAll(target + QStringLiteral("/DATA/CrossRefTbl.CRS"), "its cross reference");
    const auto files = quillettest::FolderFiles(target);
    UploadInto(QStringLiteral("orph2"));
    (*prompt)->Clear();
    EXPECT_FALSE(UploadFromTheMenu());
    prompts.property = nullptr;
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_NEW_PROJECT_OVER_PARTS});
    EXPECT_TRUE(quillettest::FolderFiles(target) == files) << "a file in the folder changed";
    ASSERT_TRUE(app->IsProjectOpen());
    EXPECT_EQ(app->GetProjectPath(), project);
}

namespace {
// nxsim ended as a crash ends it (kill -9) as soon as the upload's transfer is under way.
struct KilledDuringUpload : UploadShown {
    QTimer watch;
    bool killed = false;
    void KillOnTransfer()
    {
        killed = false;
        QObject::connect(&watch, &QTimer::timeout, [this] {
            if (!killed && qobject_cast<CProgressDlg*>(QApplication::activeModalWidget())) {
                killed = true;
                sim.Kill();
            }
        });
        watch.start(0);
    }
};
}  // namespace

// A controller that dies in the middle of an upload and comes back on the same port: the upload
// fails and says so, and PLC → Upload from the menu works again, also for the next projects.
TEST_F(KilledDuringUpload, TheNextUploadFromTheMenuRuns)
{
    LinkToSim("NX40");
    const QString port = sim.Output().filter(QStringLiteral("listening tcp")).first().section(u':', -1);
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD X0", "OUT Y0", "END"});
    ASSERT_TRUE(Download());

    UploadInto(QStringLiteral("Lost"));
    KillOnTransfer();
    UploadFromTheMenu();
    watch.stop();
    ASSERT_TRUE(killed);
    const std::vector<UINT> told = (*prompt)->Ids();
    EXPECT_NE(std::find(told.begin(), told.end(), 63122u), told.end()) << "the failed upload is told";
    ASSERT_EQ(sim.Start({QStringLiteral("--model"), QStringLiteral("NX40"), QStringLiteral("--tcp"),
                         QStringLiteral("127.0.0.1:") + port},
                        1).size(),
              1);
    // The failed upload left the open project open; the restarted controller holds nothing, and
    // an upload of nothing makes no project: it is given the program again.
    ASSERT_TRUE(app->IsProjectOpen());
    ASSERT_TRUE(Download());
    for (const QString& name : {QStringLiteral("Again"), QStringLiteral("Other"), QStringLiteral("Third")}) {
        UploadInto(name);
        ASSERT_TRUE(UploadFromTheMenu()) << name.toStdString() << ": no upload dialog";
        EXPECT_EQ(app->GetProjCenter()->GetProjectPath(), dir.filePath(name + u'/' + name + QStringLiteral(".tprj")));
    }
}
