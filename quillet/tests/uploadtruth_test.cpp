// What the window says about an upload and about the controller is what happened, in the shown
// main window against nxsim as a process: an upload that would replace a project's programs with
// none, or with programs of other names, asks first, naming them, and Cancel leaves the folder as
// it was; an upload that fails before the controller's files are all here (refused, silent
// controller, full disk, Cancel) leaves the open project open and makes no project; an upload
// from a controller without a program says that none came back and makes no project; an empty
// data block comes back without a loss; the compare after a data block's download names no
// difference of the application program; a program changed in online modification and not
// solidified is gone after the controller's power cycle.
#include "editors/text/ilview.h"
#include "editors/text/textctrl.h"
#include "extlib/compiler/cmpsource.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/protocol.h"
#include "mainframe/downloaddlg.h"
#include "mainframe/progressdlg.h"
#include "mainframe/tests/showndialog.h"
#include "mainframe/uploaddlg.h"
#include "platform/core/fileio.h"
#include "platform/testing/fulldisk.h"
#include "quillet/tests/shownmodals.h"
#include "quillet/tests/windowfixture.h"
#include "resources/quillet_ids.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QDirIterator>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStorageInfo>
#include <utility>

using namespace quillettest;

namespace {

struct UploadTruth : WindowFixture {
    // A command given from the main window's menu, every window it brings up handed to drive,
    // until its task ended; the texts of the boxes and the class names of the dialogs, in order.
    QStringList Give(UINT command, const std::function<void(QWidget&, int)>& drive = {})
    {
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        return WhileShown(
            [&] {
                EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), command));
                EXPECT_TRUE(testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000));
            },
            [&](QWidget& w, int n) {
                // A transfer's progress runs to its end, as the user lets it.
                if (qobject_cast<CProgressDlg*>(&w))
                    w.setProperty("keep", true);
                if (drive)
                    drive(w, n);
            });
    }
    // The part's box of a transfer dialog clicked as the user clicks it.
    static void Click(QWidget& dlg, const char* part)
    {
        for (QCheckBox* box : dlg.findChildren<QCheckBox*>())
            if (box->text() == g_DialogText(QString::fromUtf8(part))) {
                // On its square: the box may stretch wider than its text.
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
                return;
            }
        ADD_FAILURE() << "no box " << part;
    }
    // Every file under folder with its bytes.
    static QMap<QString, QByteArray> Files(const QString& folder)
    {
        QMap<QString, QByteArray> out;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            out.insert(path, Bytes(path));
        }
        return out;
    }
    long lastUpload = 0;
    QByteArray Stored(int uploadCode)
    {
        const QString path = dir.filePath(QStringLiteral("stored.bin"));
        QFile::remove(path);
        if ((lastUpload = CCommunicater::Upload(path, uploadCode, 0, emExecuteBlock, emCommandLevelNormal)) != 1)
            return {};
        return Bytes(path);
    }
    void ProjectWithPrograms()
    {
        ASSERT_TRUE(NewProjectIn(1));
        Write(Record(emFileIL, emPOUMain), {"LD X0", "OUT Y0", "END"});
        Write(Record(emFileIL, emPOUSubroutine), {"LD SM0", "MOV K7 D1", "SRET"});
        Write(Record(emFileIL, emPOUInterrupt), {"LD M5", "OUT M6", "IRET"});
        SetNumber(Record(emFileIL, emPOUInterrupt), 0);
    }
    static std::string Said(const QStringList& seen) { return seen.join(QStringLiteral("\n--\n")).toStdString(); }
    // F8 with uploads forbidden in the download dialog and only the part named ticked (every
    // part without one); true when the transfer's progress was shown.
    bool DownloadForbiddingUpload(const char* only = nullptr)
    {
        CScopedModalRunner runner([only](QDialog& d) {
            if (auto* dl = qobject_cast<CDownLoadDlg*>(&d)) {
                for (QRadioButton* r : dl->findChildren<QRadioButton*>())
                    if (r->text() == g_DialogText(QStringLiteral("禁止")) && r->parentWidget() &&
                        qobject_cast<QGroupBox*>(r->parentWidget())->title() == g_DialogText(QStringLiteral("是否允许上载")))
                        r->click();
                if (only)
                    for (QCheckBox* box : dl->findChildren<QCheckBox*>())
                        if (box->text() != g_DialogText(QString::fromUtf8(only)) && box->isChecked() && box->isEnabled())
                            box->click();
                dl->OnDownload();
                return dl->result();
            }
            return d.exec();
        });
        return Run(ID_PLC_DOWNLOAD) && runner.Dialogs().contains(QStringLiteral("CProgressDlg"));
    }
    // The lines of a box's text that name a word.
    static QStringList LinesWith(const QString& text, const QString& word) { return text.split(u'\n').filter(word); }
    // The names of the open project's programs.
    QStringList ProgramNames() const
    {
        QStringList names;
        for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
            if (f.nType == emFileIL && f.nKind != emPOUNone)
                names << f.strName;
        return names;
    }
    // The next upload goes over the open project (its folder and name); the project file and every
    // file of its folder as they are before it.
    std::pair<QString, QMap<QString, QByteArray>> UploadOverTheOpenProject()
    {
        const QString project = app->GetProjCenter()->GetProjectPath();
        const QString folder = QFileInfo(project).absolutePath();
        UploadInto(QFileInfo(folder).fileName());
        return {project, Files(folder)};
    }
    // The project is still open, and its folder holds every file as it did.
    void ExpectLeftAsItWas(const QString& project, const QMap<QString, QByteArray>& before)
    {
        EXPECT_EQ(Files(QFileInfo(project).absolutePath()), before);
        ASSERT_TRUE(app->IsProjectOpen());
        EXPECT_EQ(app->GetProjCenter()->GetProjectPath(), project);
    }
};

}  // namespace

// A project with a main program, a subroutine and an interrupt routine on the controller; PLC →
// Upload into the same folder, 应用程序 unticked. Before the project is replaced a question names
// its programs that go for nothing; Cancel leaves every file of the folder as it was, and the
// project open. Answered OK, the upload's end on the compile page names them again and claims
// no plain success.
TEST_F(UploadTruth, AnUploadWithoutTheProgramOverAProjectWithProgramsAsksBeforeTheyGo)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(ProjectWithPrograms());
    ASSERT_TRUE(Download());
    const QStringList programs = ProgramNames();
    ASSERT_EQ(programs.size(), 3);
    const QString project = app->GetProjCenter()->GetProjectPath();
    const QString folder = QFileInfo(project).absolutePath();
    const QMap<QString, QByteArray> before = Files(folder);

    CShownPrompts shown;
    const QString question = g_DialogText(QStringLiteral("继续上载并替换该工程吗？"));
    for (const bool go : {false, true}) {
        SCOPED_TRACE(go ? "OK" : "Cancel");
        UploadInto(QFileInfo(folder).fileName());
        CErrorCenter::Instance()->ClearAllMessage();
        QString asked;
        const QStringList seen = Give(ID_PLC_UPLOAD, [&](QWidget& w, int) {
            if (auto* dlg = qobject_cast<CUpLoadDlg*>(&w)) {
                Click(*dlg, "应用程序");
                EXPECT_TRUE(frametest::ClickButton(*dlg, g_DialogText(QStringLiteral("上载"))));
            } else if (auto* box = qobject_cast<QMessageBox*>(&w); box && box->text().contains(question)) {
                asked = box->text();
                if (go)
                    for (QAbstractButton* b : box->buttons())
                        if (box->buttonRole(b) == QMessageBox::AcceptRole)
                            b->click();
            }
        });
        ASSERT_FALSE(asked.isEmpty()) << Said(seen);
        for (const QString& name : programs) {
            EXPECT_TRUE(asked.contains(name)) << name.toStdString() << " in " << asked.toStdString();
        }
        if (!go) {
            EXPECT_EQ(Files(folder), before);
            ASSERT_TRUE(app->IsProjectOpen());
            EXPECT_EQ(app->GetProjCenter()->GetProjectPath(), project);
            continue;
        }
        ASSERT_TRUE(app->IsProjectOpen()) << Said(seen) << PageTexts();
        const std::string page = PageTexts();
        for (const QString& name : programs) {
            EXPECT_NE(page.find(name.toStdString()), std::string::npos) << page;
        }
        EXPECT_EQ(page.find(g_LoadString(64364).toStdString()), std::string::npos) << page;
    }
}

// A fresh controller that holds no program; PLC → Upload with every part: the compile page says
// that no program came back, and not that the data loaded successfully.
TEST_F(UploadTruth, AnUploadFromAnEmptyControllerSaysNoProgramCameBack)
{
    LinkToSim("NX46");
    UploadInto(QStringLiteral("Fresh"));
    CShownPrompts shown;
    const QStringList seen = Give(ID_PLC_UPLOAD, [&](QWidget& w, int) {
        if (auto* dlg = qobject_cast<CUpLoadDlg*>(&w)) {
            EXPECT_TRUE(frametest::ClickButton(*dlg, g_DialogText(QStringLiteral("上载"))));
        }
    });
    const std::string page = PageTexts();
    EXPECT_NE(page.find(g_DialogText(QStringLiteral("应用程序：没有程序取回，PLC中没有程序")).toStdString()), std::string::npos) << page;
    EXPECT_EQ(page.find(g_LoadString(64364).toStdString()), std::string::npos) << page;
    EXPECT_EQ(page.find(g_LoadString(64363).toStdString()), std::string::npos) << page;
    // No project is made of nothing: none opens, none is left in the folder, and a box says so.
    EXPECT_FALSE(app->IsProjectOpen()) << Said(seen);
    EXPECT_TRUE(Files(dir.filePath(QStringLiteral("Fresh"))).isEmpty());
    EXPECT_EQ(seen.filter(g_DialogText(QStringLiteral("PLC中没有所选的内容，什么也没有取回；没有建立新工程。"))).size(), 1) << Said(seen);
}

// The disk of the new project fills up while the controller's files come: the box and the
// communication page name this computer's disk and the file, not a refusal of the controller.
// Tests run as root: the disk is a small file system of its own.
TEST_F(UploadTruth, AFullDiskDuringAnUploadNamesTheDiskAndTheFile)
{
    testutil::CFullDisk disk{4096};
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(ProjectWithPrograms());
    ASSERT_TRUE(Download());
    prompts.property = [&](CProjPropertyModel& m) {
        m.Init();
        m.OnBrowse(disk.Path());
        m.OnNameChanged(QStringLiteral("Full"));
        CProjPropertyModel::Focus focus;
        return m.OnOK(focus);
    };
    // The first block's answer waits until the disk is full.
    ASSERT_TRUE(sim.CommandAndWait("fault hold-block 0"));
    CShownPrompts shown;
    CErrorCenter::Instance()->ClearAllMessage();
    const QStringList seen = Give(ID_PLC_UPLOAD, [&](QWidget& w, int) {
        if (auto* dlg = qobject_cast<CUpLoadDlg*>(&w)) {
            EXPECT_TRUE(frametest::ClickButton(*dlg, g_DialogText(QStringLiteral("上载"))));
        } else if (qobject_cast<CProgressDlg*>(&w)) {
            w.setProperty("keep", true);
            disk.Fill(0);
            EXPECT_TRUE(sim.CommandAndWait("fault release"));
        }
    });
    disk.Free();
    const QString refused = g_FormatString(64928, {g_LoadString(63155)});
    const QStringList boxes = seen.filter(g_LoadString(63122));
    ASSERT_EQ(boxes.size(), 1) << Said(seen);
    const QString where = QDir::toNativeSeparators(QStorageInfo(disk.Path()).rootPath());
    EXPECT_TRUE(boxes[0].contains(where)) << where.toStdString() << " in " << boxes[0].toStdString();
    // Which of the controller's files (code, program information, data block, ...) meets the full
    // disk first depends on the order they come in and on how the disk is made full; the box names
    // the one that did.
    const QRegularExpression file(QStringLiteral("UpLoad[/\\\\]PLCAPP\\.[A-Z]+\\b"));
    EXPECT_TRUE(boxes[0].contains(file)) << boxes[0].toStdString();
    EXPECT_FALSE(boxes[0].contains(refused)) << boxes[0].toStdString();
    // The failure's line stays on the communication page after its box.
    EXPECT_FALSE(frametest::CommPageTexts().filter(file).isEmpty())
        << frametest::CommPageTexts().join(u'\n').toStdString();
    // The project that was open stays open, and the full disk is left without a project.
    ASSERT_TRUE(app->IsProjectOpen());
    EXPECT_EQ(QFileInfo(app->GetProjCenter()->GetProjectPath()).fileName(), QStringLiteral("Line.tprj"));
    EXPECT_TRUE(Files(disk.Path()).isEmpty()) << QStringList(Files(disk.Path()).keys()).join(u' ').toStdString();
}

// The data block's comment changed and only the data block downloaded (NX40 carries the block's
// text with the program information): Program Compare names no difference of the application
// program; what differs is named as the text carried for upload.
TEST_F(UploadTruth, ADataBlockOnlyDownloadThenCompareNamesNoApplicationProgramDifference)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(ProjectWithPrograms());
    const QString db = Record(emFileDB, emPOUNone).strPath;
    ASSERT_TRUE(cmpsource::WriteDataBlock(db, {"D200 11, 12   // pumps"}));
    ASSERT_TRUE(Download());
    ASSERT_TRUE(cmpsource::WriteDataBlock(db, {"D200 11, 12   // two pumps"}));
    ASSERT_TRUE(DownloadForbiddingUpload("用户数据块")) << ((*prompt)->Records().empty() ? "" : (*prompt)->Records().back().text.toStdString());
    CShownPrompts shown;
    const QStringList seen = Give(ID_PLC_COMPARE);
    ASSERT_EQ(seen.size(), 1) << Said(seen);
    const QString differ = seen[0].section(u'\n', 0, 0);
    EXPECT_FALSE(differ.contains(g_DialogText(QStringLiteral("应用程序")))) << Said(seen);
    EXPECT_FALSE(differ.contains(g_DialogText(QStringLiteral("用户数据块")))) << Said(seen);
}

// Every part downloaded with uploads allowed, then the data block alone (the dialog insists on
// 禁止 then), then F8 again from the menu with every part: the dialog comes back with 允许, the
// whole download's choice, not the answer the partial one forced; 下载 as it stands, and the
// controller lets the program be uploaded again.
TEST_F(UploadTruth, AWholeDownloadAfterADataBlockAloneOffersTheWholeDownloadsChoice)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(ProjectWithPrograms());
    ASSERT_TRUE(Download());
    ASSERT_FALSE(Stored(emCmdUploadUCode).isEmpty()) << lastUpload;
    ASSERT_TRUE(DownloadForbiddingUpload("用户数据块"));
    ASSERT_TRUE(Stored(emCmdUploadUCode).isEmpty());
    ASSERT_EQ(lastUpload, tavrin::kResUploadForbidden);
    CShownPrompts shown;
    QStringList chosen;
    const QStringList seen = Give(ID_PLC_DOWNLOAD, [&](QWidget& w, int) {
        auto* dl = qobject_cast<CDownLoadDlg*>(&w);
        if (!dl)
            return;
        for (QRadioButton* r : dl->findChildren<QRadioButton*>())
            if (r->isChecked() && qobject_cast<QGroupBox*>(r->parentWidget())->title() == g_DialogText(QStringLiteral("是否允许上载")))
                chosen << r->text();
        EXPECT_TRUE(frametest::ClickButton(*dl, g_DialogText(QStringLiteral("下载"))));
    });
    EXPECT_EQ(chosen, QStringList{g_DialogText(QStringLiteral("允许"))}) << Said(seen);
    EXPECT_FALSE(Stored(emCmdUploadUCode).isEmpty()) << lastUpload;
}

// A program changed in online modification and downloaded; leaving, the solidify question is
// answered No. nxsim restarted with its state file (a power cycle) holds the program it had
// before the change; the same change solidified is kept.
TEST_F(UploadTruth, AnOnlineChangeLeftUnsolidifiedIsGoneAfterARestart)
{
    const QStringList state = {QStringLiteral("--state"), dir.filePath(QStringLiteral("nx40.state"))};
    LinkToSim("NX40", state);
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(main, {"LD SM0", "MOV K5 D1", "END"});
    for (const bool solidify : {false, true}) {
        SCOPED_TRACE(solidify ? "solidified" : "not solidified");
        ASSERT_TRUE(Download());
        const QByteArray held = Stored(emCmdUploadUCode);
        ASSERT_FALSE(held.isEmpty());
        (*prompt)->Clear();
        (*prompt)->Answer(IDYES);
        ASSERT_TRUE(frame->Router().Route(ID_PLC_ONLINE_MODIFY));
        ASSERT_TRUE(frame->IsOnlineModify());
        auto* il = qobject_cast<CILView*>(Open(main.nID));
        ASSERT_TRUE(il);
        CGCMTextCtrl* ctrl = il->GetCtrl();
        ctrl->SetSelection(0, 0);
        ctrl->ReplaceSelection(solidify ? "LD SM0\nMOV K77 D3\n" : "LD SM0\nMOV K99 D2\n");
        {
            CScopedModalRunner runner([](QDialog& d) { return d.exec(); });
            ASSERT_TRUE(Run(ID_PLC_DOWNLOAD));
        }
        const QByteArray changed = Stored(emCmdUploadUCode);
        ASSERT_NE(changed, held);
        // Leaving: the editor's window counts its text as not downloaded yet (Yes downloads it
        // again, the same program), then the solidify question.
        (*prompt)->Clear();
        (*prompt)->Answer(IDYES);
        (*prompt)->Answer(solidify ? IDYES : IDNO);
        ASSERT_TRUE(frame->Router().Route(ID_PLC_ONLINE_MODIFY));
        ASSERT_FALSE(frame->IsOnlineModify());
        ASSERT_EQ((*prompt)->Ids().back(), 62858u);
        ASSERT_EQ(Stored(emCmdUploadUCode), changed);
        sim.Terminate();
        ASSERT_GE(sim.WaitExit(60000), 0);
        LinkToSim("NX40", state);
        QByteArray after;
        // The link finds the restarted controller at its new port.
        ASSERT_TRUE(testutil::WaitFor([&] { return !(after = Stored(emCmdUploadUCode)).isEmpty(); }, 60000)) << lastUpload;
        EXPECT_EQ(after, solidify ? changed : held);
    }
}

// A project whose data block is empty (no values, no text) goes to the controller and comes back
// whole: the upload's end lists no loss of the data block.
TEST_F(UploadTruth, AnEmptyDataBlockComesBackWithoutALoss)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(ProjectWithPrograms());
    ASSERT_TRUE(cmpsource::WriteDataBlock(Record(emFileDB, emPOUNone).strPath, {}));
    ASSERT_TRUE(Download());
    UploadInto(QStringLiteral("Back"));
    CShownPrompts shown;
    CErrorCenter::Instance()->ClearAllMessage();
    const QStringList seen = Give(ID_PLC_UPLOAD, [&](QWidget& w, int) {
        if (auto* dlg = qobject_cast<CUpLoadDlg*>(&w)) {
            EXPECT_TRUE(frametest::ClickButton(*dlg, g_DialogText(QStringLiteral("上载"))));
        }
    });
    ASSERT_TRUE(app->IsProjectOpen()) << Said(seen);
    ASSERT_EQ(QFileInfo(app->GetProjCenter()->GetProjectPath()).fileName(), QStringLiteral("Back.tprj"));
    const std::string page = PageTexts();
    for (const char* loss : {"数据块：由数值取回；此PLC只保存数值，下载中没有随带数据块的文本，注释和排列不能取回",
                             "数据块：由数值取回；PLC中的数值与随带的数据块文本不一致（数据块单独下载过？），注释和排列不能取回"}) {
        EXPECT_EQ(page.find(g_DialogText(QString::fromUtf8(loss)).toStdString()), std::string::npos) << page;
    }
}

// The controller holds the project's programs but not a subroutine added since. PLC → Upload over
// the project with every part: before it is replaced, the question names that subroutine as
// going, and only it; its default button (Cancel) leaves every file as it was.
TEST_F(UploadTruth, AnUploadOverAProjectNamesItsProgramsTheControllerDoesNotHold)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(ProjectWithPrograms());
    ASSERT_TRUE(Download());
    const QStringList held = ProgramNames();
    const int added = app->AddProjectFile(emPOUSubroutine, emFileIL, FALSE);
    QString addedName;
    for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
        if (f.nID == added)
            addedName = f.strName;
    ASSERT_FALSE(addedName.isEmpty());
    ASSERT_TRUE(app->SaveCurrentProject());
    const auto [project, before] = UploadOverTheOpenProject();
    CShownPrompts shown;
    const QString question = g_DialogText(QStringLiteral("继续上载并替换该工程吗？"));
    QString asked;
    const QStringList seen = Give(ID_PLC_UPLOAD, [&](QWidget& w, int) {
        if (auto* dlg = qobject_cast<CUpLoadDlg*>(&w)) {
            EXPECT_TRUE(frametest::ClickButton(*dlg, g_DialogText(QStringLiteral("上载"))));
        } else if (auto* box = qobject_cast<QMessageBox*>(&w); box && box->text().contains(question)) {
            asked = box->text();
        }
    });
    ASSERT_FALSE(asked.isEmpty()) << Said(seen);
    const QStringList named = LinesWith(asked, addedName);
    ASSERT_EQ(named.size(), 1) << asked.toStdString();
    for (const QString& name : held) {
        EXPECT_FALSE(named[0].contains(name)) << name.toStdString() << " in " << named[0].toStdString();
    }
    ExpectLeftAsItWas(project, before);
}

// A project with programs open and a controller that never had one; PLC → Upload over that
// project with every part: nothing comes back and no project is made, and the compile page names
// only what the controller lacks, no program of the open project as lost.
TEST_F(UploadTruth, AnUploadFromAnEmptyControllerOverAProjectNamesNoLoss)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(ProjectWithPrograms());
    ASSERT_TRUE(app->SaveCurrentProject());
    const QStringList programs = ProgramNames();
    const auto [project, before] = UploadOverTheOpenProject();
    CShownPrompts shown;
    CErrorCenter::Instance()->ClearAllMessage();
    const QStringList seen = Give(ID_PLC_UPLOAD, [&](QWidget& w, int) {
        if (auto* dlg = qobject_cast<CUpLoadDlg*>(&w)) {
            EXPECT_TRUE(frametest::ClickButton(*dlg, g_DialogText(QStringLiteral("上载"))));
        }
    });
    EXPECT_EQ(seen.filter(g_DialogText(QStringLiteral("PLC中没有所选的内容，什么也没有取回；没有建立新工程。"))).size(), 1) << Said(seen);
    const std::string page = PageTexts();
    EXPECT_NE(page.find(g_DialogText(QStringLiteral("应用程序：没有程序取回，PLC中没有程序")).toStdString()), std::string::npos) << page;
    for (const QString& name : programs) {
        EXPECT_EQ(page.find(name.toStdString()), std::string::npos) << page;
    }
    ExpectLeftAsItWas(project, before);
}

// PLC → Upload over a project whose new subroutine the controller does not hold; while the
// question before the project is replaced waits, another window downloads a changed program to
// the controller. OK: a box says the controller's contents changed after they were fetched and
// nothing was made; the project's files are as they were and it stays open.
TEST_F(UploadTruth, AnUploadWhoseQuestionWaitedWhileTheControllerWasDownloadedToInstallsNothing)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(ProjectWithPrograms());
    ASSERT_TRUE(Download());
    app->AddProjectFile(emPOUSubroutine, emFileIL, FALSE);
    ASSERT_TRUE(app->SaveCurrentProject());
    CPouImage pou;
    ASSERT_TRUE(pou.Decode(Bytes(Release("PLCAPP.POU"))));
    ASSERT_FALSE(pou.m_texts.isEmpty());
    pou.m_texts.clear();
    const QString other = dir.filePath(QStringLiteral("other.pou"));
    ASSERT_TRUE(g_WriteFileAtomic(other, pou.Encode()));
    const auto [project, before] = UploadOverTheOpenProject();
    CShownPrompts shown;
    const QString question = g_DialogText(QStringLiteral("继续上载并替换该工程吗？"));
    const QStringList seen = Give(ID_PLC_UPLOAD, [&](QWidget& w, int) {
        if (auto* dlg = qobject_cast<CUpLoadDlg*>(&w)) {
            EXPECT_TRUE(frametest::ClickButton(*dlg, g_DialogText(QStringLiteral("上载"))));
        } else if (auto* box = qobject_cast<QMessageBox*>(&w); box && box->text().contains(question)) {
            EXPECT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);
            EXPECT_EQ(CCommunicater::Download(other, emCmdDownloadPOU, 0, emExecuteBlock, emCommandLevelNormal), 1);
            EXPECT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::AcceptRole)
                    QTest::mouseClick(b, Qt::LeftButton);
        }
    });
    const QString changed = g_DialogText(QStringLiteral("%1：取回文件之后，PLC中的内容已经改变（另一个窗口或另一台计算机向PLC下载过）；取回的不再是PLC现在所存的内容，请重新上载。"))
                                .arg(g_LoadString(63155));
    ASSERT_EQ(seen.filter(changed).size(), 1) << Said(seen);
    ExpectLeftAsItWas(project, before);
}

// An upload that ends before the controller's files are all here (refused by the controller, a
// controller gone silent, Cancel in its progress): the project that was open stays open and as it
// was on the disk, the new project's folder is left without a project, and the box says so.
namespace {
struct FailedUpload : UploadTruth, ::testing::WithParamInterface<const char*> {};
}  // namespace

TEST_P(FailedUpload, LeavesTheOpenProjectOpenAndMakesNoProject)
{
    const std::string how = GetParam();
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(ProjectWithPrograms());
    ASSERT_TRUE(how == "refused" ? DownloadForbiddingUpload() : Download());
    ASSERT_TRUE(Open(Record(emFileIL, emPOUMain).nID));
    const QString project = app->GetProjCenter()->GetProjectPath();
    const QString folder = QFileInfo(project).absolutePath();
    const QMap<QString, QByteArray> before = Files(folder);
    // The answer to the first block never comes: the controller is silent, or the user gives up.
    if (how != "refused") {
        ASSERT_TRUE(sim.CommandAndWait("fault hold-block 0"));
    }
    UploadInto(QStringLiteral("Into"));
    CShownPrompts shown;
    CErrorCenter::Instance()->ClearAllMessage();
    const QStringList seen = Give(ID_PLC_UPLOAD, [&](QWidget& w, int) {
        if (auto* dlg = qobject_cast<CUpLoadDlg*>(&w)) {
            EXPECT_TRUE(frametest::ClickButton(*dlg, g_DialogText(QStringLiteral("上载"))));
        } else if (qobject_cast<CProgressDlg*>(&w) && how == "cancelled") {
            EXPECT_TRUE(frametest::ClickButton(w, g_DialogText(QStringLiteral("取消"))));
        }
    });
    ASSERT_TRUE(app->IsProjectOpen()) << Said(seen);
    EXPECT_EQ(app->GetProjCenter()->GetProjectPath(), project);
    EXPECT_TRUE(frame->GetActiveView()) << "the open program's window stays";
    EXPECT_EQ(Files(folder), before);
    EXPECT_TRUE(Files(dir.filePath(QStringLiteral("Into"))).isEmpty())
        << QStringList(Files(dir.filePath(QStringLiteral("Into"))).keys()).join(u' ').toStdString();
    if (how == "cancelled")
        return;
    const QString unchanged = g_DialogText(QStringLiteral("打开的工程和磁盘上的工程都没有改变。"));
    const QStringList boxes = seen.filter(g_LoadString(63122));
    ASSERT_EQ(boxes.size(), 1) << Said(seen);
    EXPECT_TRUE(boxes[0].contains(unchanged)) << boxes[0].toStdString();
    EXPECT_FALSE(frametest::CommPageTexts().filter(unchanged).isEmpty()) << frametest::CommPageTexts().join(u'\n').toStdString();
}
INSTANTIATE_TEST_SUITE_P(Ways, FailedUpload, ::testing::Values("refused", "silent", "cancelled"));

// The question before an upload replaces a project's programs with none, in each language.
using UploadLossPictures = PicturesIn<UploadTruth>;

TEST_P(UploadLossPictures, TheQuestionBeforeProgramsGo)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(ProjectWithPrograms());
    ASSERT_TRUE(Download());
    UploadInto(QFileInfo(app->GetProjCenter()->GetProjectPath()).absoluteDir().dirName());
    CShownPrompts shown;
    const QString question = g_DialogText(QStringLiteral("继续上载并替换该工程吗？"));
    bool pictured = false;
    const QStringList seen = Give(ID_PLC_UPLOAD, [&](QWidget& w, int) {
        if (auto* dlg = qobject_cast<CUpLoadDlg*>(&w)) {
            Click(*dlg, "应用程序");
            EXPECT_TRUE(frametest::ClickButton(*dlg, g_DialogText(QStringLiteral("上载"))));
        } else if (auto* box = qobject_cast<QMessageBox*>(&w); box && box->text().contains(question)) {
            SaveLanguagePicture(*box, pictures, QStringLiteral("upload-loss-question-") + lang);
            pictured = true;
        }
    });
    EXPECT_TRUE(pictured) << Said(seen);
}
INSTANTIATE_TEST_SUITE_P(Languages, UploadLossPictures, ::testing::Values(2052, 1033));
