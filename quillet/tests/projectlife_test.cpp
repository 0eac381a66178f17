// A project's life across commands and windows, as the user takes it in the shown main window: a
// model change cancelled at a window's save question changes nothing; New and Upload refuse a
// project another instance of the program holds open; an upload over a project leaves it byte
// for byte until the uploaded one is whole, and byte for byte when it is forbidden or refused; a
// Save As over another project's folder leaves none of that project's compiled files, onto a
// project another instance holds is refused naming it, and writes what the windows hold; a
// program deleted in the tree leaves the project file with
// it; two instances keep one list of recent projects.
#include "app/dialogs/projdialogs.h"
#include "app/project/projcenter.h"
#include "app/tests/projtestutil.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "editors/text/ilview.h"
#include "editors/text/textctrl.h"
#include "extlib/gorlen/ildata.h"
#include "platform/core/registry.h"
#include "mainframe/commreport.h"
#include "mainframe/downloaddlg.h"
#include "mainframe/progressdlg.h"
#include "mainframe/tests/showndialog.h"
#include "mainframe/uploaddlg.h"
#include "quillet/tests/secondinstance.h"
#include "quillet/tests/shownmodals.h"
#include "quillet/tests/windowfixture.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

using namespace quillettest;

namespace {

struct ProjectLife : WindowFixture {
    // What the project dialog said when its OK was clicked, and how it ended.
    struct Answered {
        bool shown = false;
        bool accepted = false;
        std::vector<UINT> said;
    };
    // The next project dialog as the user fills it: the name typed (where it can be), the folder
    // typed into its box, the model picked with the keys (when given), OK clicked; a dialog that
    // stays open is closed with Cancel.
    void FillProjectDialog(const QString& name, const QString& folder, Answered& out, const QString& model = {})
    {
        prompts.property = [this, name, folder, model, &out](CProjPropertyModel& m) {
            m.Init();
            CProjPropertyDlg dlg(m, frame);
            dlg.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            out.shown = true;
            auto* nameBox = dlg.findChild<QLineEdit*>(QStringLiteral("1052"));
            auto* folderBox = dlg.findChild<QLineEdit*>(QStringLiteral("1056"));
            auto* plc = dlg.findChild<QComboBox*>(QStringLiteral("1045"));
            if (!nameBox || !folderBox || !plc) {
                ADD_FAILURE() << "no name, folder or model box";
                return false;
            }
            if (nameBox->isEnabled() && !name.isEmpty()) {
                nameBox->setFocus();
                nameBox->selectAll();
                QTest::keyClicks(nameBox, name);
            }
            if (folderBox->isEnabled() && !folder.isEmpty()) {
                folderBox->setFocus();
                folderBox->selectAll();
                QTest::keyClicks(folderBox, folder);
            }
            if (!model.isEmpty()) {
                plc->setFocus();
                QTest::keyClick(plc, Qt::Key_Home);
                while (plc->currentText() != model && plc->currentIndex() < plc->count() - 1)
                    QTest::keyClick(plc, Qt::Key_Down);
                EXPECT_EQ(plc->currentText(), model);
            }
            const size_t before = (*prompt)->Ids().size();
            QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            const std::vector<UINT> ids = (*prompt)->Ids();
            out.said.assign(ids.begin() + qsizetype(before), ids.end());
            out.accepted = dlg.result() == QDialog::Accepted;
            if (dlg.isVisible())
                QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            return out.accepted;
        };
    }
    // PLC → Upload; the upload dialog, when it comes, is handed to drive. Waits for the upload's end.
    bool UploadWith(const std::function<void(CUpLoadDlg&)>& drive)
    {
        const bool shown = frametest::RunShownDialog<CUpLoadDlg>(
            [&] { EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PLC_UPLOAD)); }, drive);
        EXPECT_TRUE(testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000));
        return shown;
    }
    static QStringList Hidden(const QString& folder)
    {
        return QDir(folder).entryList({QStringLiteral(".quillet-*")}, QDir::AllEntries | QDir::Hidden);
    }
    static bool Holds(const QString& text, const char* instruction, const char* operand)
    {
        return text.contains(QRegularExpression(QStringLiteral("%1\\s+%2").arg(QLatin1String(instruction), QLatin1String(operand))));
    }
};

}  // namespace

// MAIN holds a rung typed and not saved; File → 更改PLC类型 → NX20 → Yes to the system block's
// question → Cancel at MAIN's save question: every file of the project is as it was, the model
// is NX40 in the project and in the data, and MAIN's window still holds the rung.
TEST_F(ProjectLife, CancelAtAWindowsSaveQuestionLeavesTheModelAndTheFiles)
{
    ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX40")));
    Write(Record(emFileLD, emPOUMain), {"LD X0", "OUT Y0", "END"});
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL)) << PageTexts();
    ASSERT_TRUE(QFile::exists(Release("PLCAPP.UCD"))) << PageTexts();
    QPointer<CLDView> view = qobject_cast<CLDView*>(Open(Record(emFileLD, emPOUMain).nID));
    ASSERT_TRUE(view);
    view->setFocus();
    ASSERT_NO_FATAL_FAILURE(TypeLadderLine(view, QStringLiteral("LD X3")));
    ASSERT_TRUE(view->GetLDDoc()->IsModified());
    const QString folder = app->GetDataManageCenter()->GetProjectPath();
    const auto before = FolderFiles(folder);

    Answered answered;
    FillProjectDialog({}, {}, answered, QStringLiteral("NX20"));
    (*prompt)->Clear();
    (*prompt)->Answer(IDYES);     // the system block goes back to the defaults
    (*prompt)->Answer(IDCANCEL);  // "是否保存对 MAIN 的更改?"
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_CHANGE_PLC_TYPE));
    Settle();
    prompts.property = nullptr;
    ASSERT_TRUE(answered.accepted);
    EXPECT_EQ((*prompt)->Ids(), (std::vector<UINT>{IDS_MODEL_CHANGE_RESETS_SYSTEM_BLOCK, AFX_IDP_ASK_TO_SAVE}));
    EXPECT_EQ(app->GetProjCenter()->GetModelName(), QStringLiteral("NX40"));
    EXPECT_EQ(app->GetDataManageCenter()->GetModelName(), QStringLiteral("NX40"));
    EXPECT_TRUE(FolderFiles(folder) == before) << "Cancel wrote or removed a file";
    ASSERT_TRUE(view) << "MAIN's window closed";
    EXPECT_TRUE(view->GetLDDoc()->IsModified());

    // No at the same question: the rung is dropped, the model changes.
    (*prompt)->Clear();
    FillProjectDialog({}, {}, answered, QStringLiteral("NX20"));
    (*prompt)->Answer(IDYES);
    (*prompt)->Answer(IDNO);
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_CHANGE_PLC_TYPE));
    Settle();
    prompts.property = nullptr;
    EXPECT_EQ((*prompt)->Ids(), (std::vector<UINT>{IDS_MODEL_CHANGE_RESETS_SYSTEM_BLOCK, AFX_IDP_ASK_TO_SAVE}));
    EXPECT_EQ(app->GetProjCenter()->GetModelName(), QStringLiteral("NX20"));
    EXPECT_EQ(Bytes(Record(emFileLD, emPOUMain).strPath), before.at(Record(emFileLD, emPOUMain).strPath)) << "the rung was written";
}

// Another instance of the program holds the project Line open. Here, File → 新建工程 and PLC →
// 上载 into Line's folder are refused in the project dialog, naming the project, before anything
// is asked or written; the files of Line stay as they were.
TEST_F(ProjectLife, NewAndUploadRefuseAProjectOpenInAnotherInstance)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD X0", "OUT Y0", "END"});
    ASSERT_TRUE(Download()) << PageTexts();
    const QString project = app->GetProjectPath();
    const QString folder = QFileInfo(project).absolutePath();
    app->CloseProject(FALSE, TRUE);
    const auto before = FolderFiles(folder);
    QProcess holder;
    Killed end{holder};
    ASSERT_NO_FATAL_FAILURE(StartHolder(holder, project));
    const std::vector<UINT> refused{IDS_PROJECT_REPLACE_IN_USE};

    Answered answered;
    FillProjectDialog(QStringLiteral("Line"), folder, answered);
    (*prompt)->Clear();
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_NEW));
    Settle();
    EXPECT_TRUE(answered.shown);
    EXPECT_FALSE(answered.accepted);
    EXPECT_EQ(answered.said, refused);
    ASSERT_FALSE((*prompt)->Records().empty());
    EXPECT_EQ((*prompt)->Records().front().text, g_FormatString(IDS_PROJECT_REPLACE_IN_USE, {project}));
    EXPECT_FALSE(app->IsProjectOpen());
    EXPECT_TRUE(FolderFiles(folder) == before);

    answered = {};
    FillProjectDialog(QStringLiteral("Line"), folder, answered);
    (*prompt)->Clear();
    EXPECT_FALSE(UploadWith([](CUpLoadDlg&) { ADD_FAILURE() << "the upload dialog came"; }));
    prompts.property = nullptr;
    EXPECT_TRUE(answered.shown);
    EXPECT_EQ(answered.said, refused);
    EXPECT_TRUE(FolderFiles(folder) == before);
    EXPECT_TRUE(Hidden(folder).isEmpty()) << Hidden(folder).join(u' ').toStdString();
    EXPECT_TRUE(CProjCenter::IsFileLockedElsewhere(project)) << "the other instance still holds it";
}

// File → 新建工程 and PLC → 上载: the project dialog comes up with the keys in the name box; a
// name typed at once and Enter make the project of that name (not a temporary one).
TEST_F(ProjectLife, NewAndUploadTakeANameTypedAtOnce)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD X0", "OUT Y0", "END"});
    ASSERT_TRUE(Download()) << PageTexts();
    app->CloseProject(FALSE, TRUE);
    prompts.property = [](CProjPropertyModel& m) { return CProjectDialogs().RunProjProperty(m); };
    CShownPrompts shown;
    // The keys go where the dialog put them as it came up; Enter once the name box holds them (a
    // dialog that lost them is cancelled).
    const auto typeName = [](const QString& name) {
        return [name](QWidget& w, int) {
            if (!qobject_cast<CProjPropertyDlg*>(&w))
                return;
            QTest::keyClicks(w.focusWidget() ? w.focusWidget() : &w, name);
            auto* nameBox = w.findChild<QLineEdit*>(QStringLiteral("1052"));
            ASSERT_TRUE(nameBox);
            EXPECT_EQ(nameBox->text(), name);
            if (nameBox->text() == name)
                QTest::keyClick(w.focusWidget(), Qt::Key_Return);
            else
                QTest::mouseClick(w.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        };
    };
    QStringList seen = WhileShown([&] { ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_NEW)); },
                                  typeName(QStringLiteral("Press")));
    ASSERT_TRUE(app->IsProjectOpen()) << seen.join(u'\n').toStdString();
    EXPECT_EQ(QFileInfo(app->GetProjectPath()).completeBaseName(), QStringLiteral("Press"));

    seen = WhileShown(
        [&] {
            ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PLC_UPLOAD));
            EXPECT_TRUE(testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000));
        },
        [&](QWidget& w, int n) {
            if (qobject_cast<CUpLoadDlg*>(&w))
                EXPECT_TRUE(frametest::ClickButton(w, g_DialogText(QStringLiteral("上载"))));
            else if (qobject_cast<CProgressDlg*>(&w))
                w.setProperty("keep", true);  // it runs until the transfer ends it: ending it is Cancel
            else
                typeName(QStringLiteral("Shear"))(w, n);
        });
    prompts.property = nullptr;
    ASSERT_TRUE(app->IsProjectOpen()) << seen.join(u'\n').toStdString();
    EXPECT_EQ(QFileInfo(app->GetProjectPath()).completeBaseName(), QStringLiteral("Shear")) << seen.join(u'\n').toStdString();
}

// PLC → 上载 into the folder of the open project, Yes to "replace?": 关闭 in the upload dialog
// leaves the project open and its folder byte for byte; a controller lost during the transfer
// leaves the folder byte for byte too; an upload that succeeds replaces the project's parts (the
// old one's stray files go) and leaves the user's own file in the folder.
TEST_F(ProjectLife, AnUploadOverAProjectLeavesItUntilTheUploadedOneIsWhole)
{
    LinkToSim("NX40");
    const QString port = sim.Output().filter(QStringLiteral("listening tcp")).first().section(u':', -1);
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD X0", "OUT Y0", "END"});
    ASSERT_TRUE(Download()) << PageTexts();
    const QString project = app->GetProjectPath();
    const QString folder = QFileInfo(project).absolutePath();
    projtest::WriteAll(folder + QStringLiteral("/notes.txt"), "the user's own");
    projtest::WriteAll(folder + QStringLiteral("/Release/STALE.BIN"), "from long ago");
    ASSERT_TRUE(Open(Record(emFileIL, emPOUMain).nID));
    const auto before = FolderFiles(folder);

    Answered answered;
    FillProjectDialog(QStringLiteral("Line"), folder, answered);
    (*prompt)->Clear();
    (*prompt)->Answer(IDYES);  // "Line.tprj already exists, replace?"
    EXPECT_TRUE(UploadWith([](CUpLoadDlg& d) { EXPECT_TRUE(frametest::ClickButton(d, g_DialogText(QStringLiteral("关闭")))); }));
    EXPECT_TRUE(answered.accepted);
    EXPECT_EQ(answered.said, std::vector<UINT>{IDS_REPLACE_EXISTING});
    EXPECT_TRUE(FolderFiles(folder) == before) << "关闭 changed the project";
    ASSERT_EQ(app->GetProjectPath(), project);
    EXPECT_TRUE(frame->FindChildByDocId(Record(emFileIL, emPOUMain).nID)) << "its window stays";

    // The controller dies as the transfer starts.
    QTimer watch;
    bool killed = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!killed && qobject_cast<CProgressDlg*>(QApplication::activeModalWidget())) {
            killed = true;
            sim.Kill();
        }
    });
    watch.start(0);
    answered = {};
    FillProjectDialog(QStringLiteral("Line"), folder, answered);
    (*prompt)->Clear();
    (*prompt)->Answer(IDYES);
    (*prompt)->Answer(IDOK);  // what the upload cannot bring back, named before it replaces
    UploadWith([](CUpLoadDlg& d) { EXPECT_TRUE(frametest::ClickButton(d, g_DialogText(QStringLiteral("上载")))); });
    watch.stop();
    ASSERT_TRUE(killed);
    EXPECT_TRUE(FolderFiles(folder) == before) << "a failed upload changed the project";
    EXPECT_TRUE(Hidden(folder).isEmpty()) << Hidden(folder).join(u' ').toStdString();

    // The failed upload left the project open; the controller back, the upload replaces it.
    ASSERT_TRUE(app->IsProjectOpen());
    ASSERT_EQ(app->GetProjectPath(), project);
    EXPECT_TRUE(frame->FindChildByDocId(Record(emFileIL, emPOUMain).nID)) << "its window stays";
    ASSERT_EQ(sim.Start({QStringLiteral("--model"), QStringLiteral("NX40"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:") + port}, 1)
                  .size(),
              1);
    ASSERT_TRUE(Download()) << "the lost controller holds no program";
    answered = {};
    FillProjectDialog(QStringLiteral("Line"), folder, answered);
    (*prompt)->Clear();
    (*prompt)->Answer(IDYES);
    (*prompt)->Answer(IDOK);  // what the upload cannot bring back, named before it replaces
    EXPECT_TRUE(UploadWith([](CUpLoadDlg& d) { EXPECT_TRUE(frametest::ClickButton(d, g_DialogText(QStringLiteral("上载")))); }));
    prompts.property = nullptr;
    ASSERT_TRUE(app->IsProjectOpen()) << PageTexts();
    EXPECT_EQ(app->GetProjectPath(), project);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Release/STALE.BIN")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Release/PLCAPP.UCD")));
    EXPECT_EQ(Bytes(folder + QStringLiteral("/notes.txt")), QByteArray("the user's own"));
    EXPECT_TRUE(Hidden(folder).isEmpty()) << Hidden(folder).join(u' ').toStdString();
    EXPECT_TRUE(frame->FindChildByDocId(1));
}

// The controller forbids uploads (禁止 chosen in the download dialog of F8): PLC → 上载 into the
// folder of the open project, Yes to "replace?", 上载: the refusal is told and every file of the
// project is byte for byte as it was. The project open again and an upload password set in the
// controller: 上载, a wrong password typed, the refusal, 关闭: byte for byte again, the project open.
TEST_F(ProjectLife, AForbiddenOrRefusedUploadLeavesTheProjectItWasToReplaceByteForByte)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD X0", "OUT Y0", "END"});
    {
        CScopedModalRunner runner([](QDialog& d) {
            if (auto* dl = qobject_cast<CDownLoadDlg*>(&d)) {
                dl->show();
                EXPECT_TRUE(QTest::qWaitForWindowExposed(dl));
                QRadioButton* forbid = nullptr;
                for (QRadioButton* r : dl->findChildren<QRadioButton*>())
                    if (r->text().remove(u'&') == QString(g_LoadString(64977)).remove(u'&'))
                        forbid = r;
                if (!forbid) {
                    ADD_FAILURE() << "no 禁止 in the download dialog";
                    return int(QDialog::Rejected);
                }
                QTest::mouseClick(forbid, Qt::LeftButton);
                EXPECT_TRUE(forbid->isChecked());
                EXPECT_TRUE(frametest::ClickButton(*dl, g_DialogText(QStringLiteral("下载"))));
                return dl->result();
            }
            return d.exec();
        });
        ASSERT_TRUE(Run(ID_PLC_DOWNLOAD));
        ASSERT_TRUE(runner.Dialogs().contains(QStringLiteral("CProgressDlg"))) << PageTexts();
    }
    const QString project = app->GetProjectPath();
    const QString folder = QFileInfo(project).absolutePath();
    projtest::WriteAll(folder + QStringLiteral("/notes.txt"), "the user's own");
    ASSERT_TRUE(Open(Record(emFileIL, emPOUMain).nID));
    auto before = FolderFiles(folder);
    const auto told = [this](const QString& text) {
        for (const auto& r : (*prompt)->Records())
            if (r.text.contains(text))
                return true;
        return false;
    };

    Answered answered;
    FillProjectDialog(QStringLiteral("Line"), folder, answered);
    (*prompt)->Clear();
    (*prompt)->Answer(IDYES);  // "Line.tprj already exists, replace?"
    (*prompt)->Answer(IDOK);  // what the upload cannot bring back, named before it replaces
    EXPECT_TRUE(UploadWith([](CUpLoadDlg& d) { EXPECT_TRUE(frametest::ClickButton(d, g_DialogText(QStringLiteral("上载")))); }));
    EXPECT_TRUE(answered.accepted);
    const QString forbidden = g_LoadString(IDS_UPLOAD_FORBIDDEN_BY_DOWNLOAD).section(QStringLiteral("%s"), 1).trimmed();
    EXPECT_TRUE(told(forbidden)) << forbidden.toStdString();
    EXPECT_TRUE(FolderFiles(folder) == before) << "a forbidden upload changed the project";
    EXPECT_TRUE(Hidden(folder).isEmpty()) << Hidden(folder).join(u' ').toStdString();

    if (!app->IsProjectOpen()) {
        ASSERT_TRUE(app->OpenProject(project));
    }
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdAllowUpload, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(CCommunicater::SettingPassword(emCmdSetUploadPsw, QString(), QStringLiteral("2718"), emExecuteBlock, emCommandLevelNormal), 1);
    g_ClearRememberedPasswords();
    ASSERT_TRUE(Open(Record(emFileIL, emPOUMain).nID));
    before = FolderFiles(folder);
    // A wrong password is asked for again: the second time Escape gives up.
    int passwords = 0;
    CScopedModalRunner typed([&passwords](QDialog& d) {
        auto* pw = qobject_cast<CPassWordDlg*>(&d);
        if (!pw)
            return d.exec();
        pw->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pw));
        auto* edit = pw->findChild<QLineEdit*>();
        edit->setFocus();
        if (++passwords == 1) {
            QTest::keyClicks(edit, QStringLiteral("0000"));
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            QTest::keyClick(edit, Qt::Key_Escape);
        }
        return pw->result();
    });
    answered = {};
    FillProjectDialog(QStringLiteral("Line"), folder, answered);
    (*prompt)->Clear();
    (*prompt)->Answer(IDYES);
    (*prompt)->Answer(IDOK);  // what the upload cannot bring back, named before it replaces
    EXPECT_TRUE(UploadWith([](CUpLoadDlg& d) {
        EXPECT_TRUE(frametest::ClickButton(d, g_DialogText(QStringLiteral("上载"))));
        EXPECT_TRUE(d.isVisible()) << "the refused password leaves the upload dialog open";
        EXPECT_TRUE(frametest::ClickButton(d, g_DialogText(QStringLiteral("关闭"))));
    }));
    prompts.property = nullptr;
    g_ClearRememberedPasswords();
    EXPECT_TRUE(answered.accepted);
    EXPECT_EQ(typed.Dialogs().filter(QStringLiteral("CPassWordDlg")).size(), 2) << typed.Dialogs().join(u' ').toStdString();
    const std::vector<UINT> ids = (*prompt)->Ids();
    EXPECT_NE(std::find(ids.begin(), ids.end(), 62758u), ids.end()) << "the wrong password is refused";
    EXPECT_TRUE(FolderFiles(folder) == before) << "a refused upload changed the project";
    EXPECT_TRUE(Hidden(folder).isEmpty()) << Hidden(folder).join(u' ').toStdString();
    ASSERT_EQ(app->GetProjectPath(), project);
}

// File → 工程另存为 onto the file of another, compiled project: one question "replace?" (the
// file dialog asks none), and that project's compiled files are gone from the folder.
TEST_F(ProjectLife, SaveAsOverAnotherProjectLeavesNoneOfItsCompiledFiles)
{
    nextModel = QStringLiteral("NX20");
    ASSERT_TRUE(NewProject(QStringLiteral("Other")));
    const QString other = app->GetProjectPath();
    const QString otherFolder = QFileInfo(other).absolutePath();
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL)) << PageTexts();
    ASSERT_TRUE(QFile::exists(otherFolder + QStringLiteral("/Release/PLCAPP.UCD"))) << PageTexts();
    app->CloseProject(FALSE, TRUE);
    ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX40")));
    const QString own = app->GetProjectPath();

    QStringList seen;
    {
        CShownPrompts shown;
        seen = WhileShown([&] { frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_SAVE_AS); },
                          [&](QWidget& w, int n) {
                              if (n == 0 && qobject_cast<QFileDialog*>(&w)) {
                                  auto* edit = w.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                                  ASSERT_TRUE(edit);
                                  edit->setFocus();
                                  edit->clear();
                                  QTest::keyClicks(edit, other);
                                  QTest::keyClick(edit, Qt::Key_Return);
                              } else if (auto* box = qobject_cast<QMessageBox*>(&w)) {
                                  for (QAbstractButton* b : box->buttons())
                                      if (box->buttonRole(b) == QMessageBox::YesRole) {
                                          b->click();
                                          break;
                                      }
                              }
                          });
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("QFileDialog"), g_FormatString(IDS_REPLACE_EXISTING, {other})}));
    EXPECT_EQ(app->GetProjectPath(), other);
    EXPECT_TRUE(QDir(otherFolder + QStringLiteral("/Release")).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(otherFolder + QStringLiteral("/Release")).entryList(QDir::Files).join(u' ').toStdString();
    EXPECT_EQ(app->GetProjCenter()->GetModelName(), QStringLiteral("NX40"));
    // The project saved from is as it was.
    EXPECT_TRUE(QFile::exists(own));
}

// Another instance of the program holds the project Held open. Here, File → 工程另存为 onto
// Held's file: one box names Held's file and says that another window of the program has it
// open, before anything is asked or written; the file dialog comes again, and after its Cancel
// this window's project is where it was and Held's files are as they were.
TEST_F(ProjectLife, SaveAsOntoAProjectOpenInAnotherInstanceIsRefusedNamingIt)
{
    nextModel = QStringLiteral("NX40");
    ASSERT_TRUE(NewProject(QStringLiteral("Held")));
    const QString held = app->GetProjectPath();
    const QString heldFolder = QFileInfo(held).absolutePath();
    app->CloseProject(FALSE, TRUE);
    ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX40")));
    const QString own = app->GetProjectPath();
    const auto heldBefore = FolderFiles(heldFolder);
    const auto ownBefore = FolderFiles(QFileInfo(own).absolutePath());
    QProcess holder;
    Killed end{holder};
    ASSERT_NO_FATAL_FAILURE(StartHolder(holder, held));

    const QStringList seen = SaveAsTyped(held);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("QFileDialog"), g_FormatString(IDS_SAVE_AS_PROJECT_IN_USE, {QDir::toNativeSeparators(held)}),
                                 QStringLiteral("QFileDialog")}));
    EXPECT_EQ(app->GetProjectPath(), own);
    EXPECT_TRUE(FolderFiles(heldFolder) == heldBefore) << "Held's files changed";
    EXPECT_TRUE(FolderFiles(QFileInfo(own).absolutePath()) == ownBefore);
    EXPECT_TRUE(CProjCenter::IsFileLockedElsewhere(held)) << "the other instance still holds it";
}

// A line typed at the top of MAIN and not saved, and SBR_1 open while its file was deleted behind
// the program's back; File → 工程另存为 into a new folder: the new project's MAIN holds the typed
// line, its SBR_1 what the window shows; the old project's MAIN is as it was on disk.
TEST_F(ProjectLife, SaveAsWritesEveryOpenProgramAsItsWindowHoldsIt)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp oldMain = Record(emFileIL, emPOUMain), oldSbr = Record(emFileIL, emPOUSubroutine);
    Write(oldMain, {"LD X0", "OUT Y0", "END"});
    Write(oldSbr, {"LD X1", "OUT Y1"});
    ASSERT_TRUE(Open(oldSbr.nID));
    ASSERT_TRUE(QFile::remove(oldSbr.strPath));
    auto* view = qobject_cast<CILView*>(Open(oldMain.nID));
    ASSERT_TRUE(view);
    CGCMTextCtrl* ctrl = view->GetCtrl();
    ctrl->setFocus();
    ctrl->SetCaret(0);
    KeyText(ctrl, QStringLiteral("LD X3"));
    KeyClick(ctrl, Qt::Key_Return);
    Settle();
    ASSERT_TRUE(view->GetDocument()->IsModified());
    const QByteArray mainBefore = Bytes(oldMain.strPath);

    const QString copy = dir.filePath(QStringLiteral("Copy"));
    EXPECT_EQ(SaveAsTyped(copy), QStringList{QStringLiteral("QFileDialog")});
    ASSERT_EQ(app->GetProjectPath(), copy + QStringLiteral("/Copy.tprj"));
    const tagFileProp newMain = Record(emFileIL, emPOUMain), newSbr = Record(emFileIL, emPOUSubroutine);
    ASSERT_TRUE(newMain.strPath.startsWith(copy + u'/')) << newMain.strPath.toStdString();
    EXPECT_TRUE(Holds(FileText(newMain.strPath), "LD", "X3")) << FileText(newMain.strPath).toStdString();
    EXPECT_TRUE(Holds(FileText(newMain.strPath), "OUT", "Y0")) << FileText(newMain.strPath).toStdString();
    EXPECT_TRUE(Holds(FileText(newSbr.strPath), "OUT", "Y1")) << FileText(newSbr.strPath).toStdString();
    EXPECT_FALSE(view->GetDocument()->IsModified());
    EXPECT_EQ(Bytes(oldMain.strPath), mainBefore) << "the old project's MAIN changed";
    EXPECT_FALSE(QFile::exists(oldSbr.strPath));
}

// SBR_1 deleted in the project tree with the Delete key, then File → 关闭工程 → 否: opened again,
// the project lists no SBR_1 and compiles without an error.
TEST_F(ProjectLife, AProgramDeletedInTheTreeLeavesTheProjectFileWithIt)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp sbr = Record(emFileLD, emPOUSubroutine);
    ASSERT_EQ(sbr.strName, QStringLiteral("SBR_1"));
    const QString project = app->GetProjectPath();
    auto* view = qobject_cast<CLDView*>(Open(Record(emFileLD, emPOUMain).nID));
    ASSERT_TRUE(view);
    view->setFocus();
    ASSERT_NO_FATAL_FAILURE(TypeLadderLine(view, QStringLiteral("LD X3")));

    // A click on SBR_1 in the tree, Delete as the window gets it.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    Settle();
    QTreeWidgetItem* node = nullptr;
    for (QTreeWidgetItemIterator it(TreeView()); *it && !node; ++it)
        if ((*it)->text(0) == sbr.strName && (*it)->parent() && (*it)->parent()->text(0) == g_LoadString(IDS_TREE_PROGRAMS))
            node = *it;
    ASSERT_TRUE(node);
    TreeView()->scrollToItem(node);
    QTest::mouseClick(TreeView()->viewport(), Qt::LeftButton, {}, TreeView()->visualItemRect(node).center());
    Settle();
    ASSERT_TRUE(TreeView()->hasFocus());
    (*prompt)->Clear();
    (*prompt)->Answer(IDOK);  // "确认删除文件？"
    frame->UpdateCommandUI();
    QTest::keyClick(frame->windowHandle(), Qt::Key_Delete);
    Settle();
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_DELETE_FILE_NAMED});
    EXPECT_FALSE(QFile::exists(sbr.strPath));

    (*prompt)->Clear();
    (*prompt)->Answer(IDNO);  // the project's save question
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_CLOSE));
    ASSERT_FALSE(app->IsProjectOpen());
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_PROJECT_MODIFIED_SAVE});

    ASSERT_TRUE(app->OpenProject(project));
    EXPECT_TRUE(Record(emFileLD, emPOUSubroutine).strPath.isEmpty()) << "SBR_1 is still listed";
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    EXPECT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
}

// Another instance opens a project while this one has its own: the File menu lists both, and
// the project this one opens next joins the list without dropping the other's.
TEST_F(ProjectLife, TwoInstancesKeepOneRecentList)
{
    ASSERT_TRUE(NewProject(QStringLiteral("Mine")));
    const QString mine = app->GetProjectPath();
    // A project this window never had: a copy of its own under another name.
    const QString theirs = dir.filePath(QStringLiteral("Theirs/Theirs.tprj"));
    for (const auto& [path, bytes] : FolderFiles(QFileInfo(mine).absolutePath())) {
        QString to = path;
        to.replace(QStringLiteral("/Mine/"), QStringLiteral("/Theirs/")).replace(QStringLiteral("Mine.tprj"), QStringLiteral("Theirs.tprj"));
        QDir().mkpath(QFileInfo(to).absolutePath());
        projtest::WriteAll(to, bytes);
    }
    // The other instance opens it and ends.
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLET_PROMPTS"), QStringLiteral("ok"));
    env.insert(QStringLiteral("QUILLET_QUIT_WHEN_IDLE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.start(g_TestBinDir() + QStringLiteral("/quillet"), {theirs});
    ASSERT_TRUE(second.waitForFinished(120000));
    ASSERT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    // The File menu as it opens lists both.
    frametest::MenuCommandOffered(frame->menuBar(), ID_PROJECT_OPEN);
    QStringList shown;
    for (QAction* a : frame->menuBar()->actions().value(0)->menu()->actions())
        if (const UINT id = CCommandActions::CommandId(a); id >= 57616 && id <= 57619)
            shown << a->toolTip();
    EXPECT_TRUE(shown.contains(QDir::toNativeSeparators(theirs))) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown.contains(QDir::toNativeSeparators(mine))) << shown.join(u'\n').toStdString();

    // A project made here joins the list as stored, beside the other's.
    ASSERT_TRUE(NewProject(QStringLiteral("Third")));
    CRegistry::Flush();
    QStringList stored;
    for (int i = 1; i <= 4; ++i)
        stored << CRegistry::GetString(CRegistry::AppKey() + QStringLiteral("\\Recent File List"), QStringLiteral("File%1").arg(i));
    EXPECT_EQ(stored.value(0), app->GetProjectPath());
    EXPECT_TRUE(stored.contains(theirs)) << stored.join(u'\n').toStdString();
    EXPECT_TRUE(stored.contains(mine)) << stored.join(u'\n').toStdString();
}
