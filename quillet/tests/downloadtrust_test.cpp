// What the controller is sent is what the project compiles to now, as the user meets it in the
// shown main window against nxsim as a process: a change of model compiles for the new model; a
// folder's files of another project or model never go; a program the controller cannot run is
// refused before its running program goes, and the window names why; a typed text the ladder
// refuses ends F8, F7, saving and closing before anything is asked of the controller; the compare
// names the parts that differ; an upload a package download forbade says so; F8 while monitoring
// says why it does nothing.
#include "mainframe/plcops.h"
#include "editors/ld/ldinputbox.h"
#include "editors/text/textctrl.h"
#include "editors/text/textview.h"
#include "editors/ld/ldview.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/dbdata.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "app/projecttree/projecttree.h"
#include "config/sysblock/ethernetdlg.h"
#include "mainframe/commreport.h"
#include "mainframe/downloaddlg.h"
#include "mainframe/monitorpanes.h"
#include "mainframe/package.h"
#include "mainframe/progressdlg.h"
#include "mainframe/tests/showndialog.h"
#include "mainframe/uploaddlg.h"
#include "platform/core/fileio.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/qtprompt.h"
#include "quillet/tests/keyinput.h"
#include "quillet/tests/shownmodals.h"
#include "quillet/tests/windowfixture.h"
#include "sim/tests/linkvalues.h"
#include "sim/tests/nxsimprocess.h"
#include <QCompleter>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <algorithm>

using namespace quillettest;

namespace {

struct DownloadTrust : WindowFixture {
    // What act brings up, each window handed to drive once it is shown, until the task it
    // started has ended: the texts of the boxes and the class names of the other windows.
    QStringList Shown(const std::function<void()>& act, const std::function<void(QWidget&, int)>& drive = {})
    {
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        return WhileShown(
            [&] {
                act();
                EXPECT_TRUE(testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000));
            },
            drive);
    }
    // A key given to the window once the window offers its command, as the user sees it.
    QStringList Press(Qt::Key key, Qt::KeyboardModifiers modifiers, UINT command,
                      const std::function<void(QWidget&, int)>& drive = {})
    {
        EXPECT_TRUE(testutil::WaitFor([&] { return Action(command)->isEnabled(); }, 10000)) << command;
        return Shown([&] { QTest::keyClick(frame->windowHandle(), key, modifiers); }, drive);
    }
    QStringList F7(const std::function<void(QWidget&, int)>& drive = {}) { return Press(Qt::Key_F7, {}, ID_PLC_COMPILE_ALL, drive); }
    QStringList F8(const std::function<void(QWidget&, int)>& drive = {}) { return Press(Qt::Key_F8, {}, ID_PLC_DOWNLOAD, drive); }
    QStringList Menu(UINT command, const std::function<void(QWidget&, int)>& drive = {})
    {
        return Shown([&] { EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), command)) << command; }, drive);
    }
    static QAbstractButton* Button(QMessageBox& box, int answer) { return frametest::ButtonByText(box, g_MessageBoxButtonText(answer)); }
    // A box's answer clicked: the program's own boxes by their texts, a file dialog's by its role.
    static void Click(QWidget& w, int answer)
    {
        auto* box = qobject_cast<QMessageBox*>(&w);
        if (!box)
            return;
        QAbstractButton* b = Button(*box, answer);
        if (!b)
            b = box->button(answer == IDYES ? QMessageBox::Yes : answer == IDNO ? QMessageBox::No : QMessageBox::Ok);
        if (b)
            QTest::mouseClick(b, Qt::LeftButton);
    }
    static void TypeFileName(QWidget& dialog, const QString& path)
    {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(edit);
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, path);
        // The name box's completer fills its list while the folder is read: a list it has opened
        // meanwhile would take the Enter, and the dialog would stay.
        if (QCompleter* c = edit->completer(); c && c->popup() && c->popup()->isVisible())
            c->popup()->hide();
        QTest::keyClick(edit, Qt::Key_Return);
    }
    static QString RunQuestion() { return g_FormatString(62853, {g_LoadString(63033)}); }
    static QString RunAgainQuestion() { return g_FormatString(64972, {g_LoadString(62925)}); }
    static QString RecompileQuestion() { return g_LoadString(62736).section(u'\n', 0, 0); }
    static bool Has(const QStringList& seen, const QString& text)
    {
        return std::any_of(seen.begin(), seen.end(), [&](const QString& s) { return s.contains(text); });
    }
    static std::string Said(const QStringList& seen) { return seen.join(QStringLiteral("\n--\n")).toStdString(); }
    // A download as the user takes it: 下载 in the download dialog, the progress window left to
    // run, 是 to the run question; the failure box is kept in failure.
    std::function<void(QWidget&, int)> Downloading(QString* failure = nullptr, bool runAgain = true)
    {
        return [=](QWidget& w, int) {
            if (auto* dl = qobject_cast<CDownLoadDlg*>(&w)) {
                ASSERT_TRUE(frametest::ClickButton(*dl, g_DialogText(QStringLiteral("下载"))));
            } else if (qobject_cast<CProgressDlg*>(&w)) {
                w.setProperty("keep", true);  // it runs until the transfer ends it
            } else if (auto* box = qobject_cast<QMessageBox*>(&w)) {
                if (failure && box->text().startsWith(g_LoadString(63121)))
                    *failure = box->text();
                if (box->text() == RunQuestion() || box->text() == RunAgainQuestion())
                    Click(w, runAgain ? IDYES : IDNO);
            }
        };
    }
    static EnumGCMState PlcState()
    {
        EnumGCMState state = emGCMStateStop;
        EXPECT_EQ(CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal), 1);
        return state;
    }
    // The register as the running program keeps writing it: cleared first, then read back.
    static QString Written(const char* reg)
    {
        if (!simlink::WriteValue(reg, emGCMDataInt, QStringLiteral("0")))
            return QStringLiteral("?");
        QString v;
        testutil::WaitFor([&] { return (v = simlink::WatchValue(reg, emGCMDataInt)) != QLatin1String("0"); }, 10000);
        return v;
    }
    // The model code in the header of a compiled file of "Release".
    quint32 ModelOf(const char* name) const
    {
        QByteArray bytes, plain;
        ucode::tagFileHead head;
        if (!g_ReadWholeFile(Release(name), bytes, 1 << 26) || !CUCodeCrypt::Decrypt(bytes, plain) || !ucode::ReadHead(plain, head))
            return 0;
        return head.model;
    }
    // File → 更改PLC类型 with the model chosen in the dialog, and 是 to the question whether the
    // system block goes back to the new model's defaults.
    QStringList ChangeModelTo(const QString& model)
    {
        prompts.property = [model](CProjPropertyModel& m) {
            m.Init();
            m.m_strModel = model;
            CProjPropertyModel::Focus focus;
            return m.OnOK(focus);
        };
        const QStringList seen = Menu(ID_PROJECT_CHANGE_PLC_TYPE, [](QWidget& w, int) { Click(w, IDYES); });
        prompts.property = nullptr;
        return seen;
    }
    // A new IL project named "Line" in folder whose main program is the lines.
    tagFileProp NewLine(const QString& model, const QString& folder, const QStringList& lines)
    {
        QDir().mkpath(folder);
        EXPECT_TRUE(NewProjectIn(1, model, folder));
        const tagFileProp main = Record(emFileIL, emPOUMain);
        Write(main, lines);
        return main;
    }
    CWorkSpaceTreeCtrl* Tree() const
    {
        auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
        return bar ? bar->GetTree() : nullptr;
    }
};

}  // namespace

// An NX40 project compiled (its files say model 80), then File → 更改PLC类型 → NX46 and F7: the
// files say NX46's code, and F8 to an NX46 runs the program.
TEST_F(DownloadTrust, AfterAModelChangeF7CompilesForTheNewModelAndItsControllerRunsIt)
{
    const tagFileProp main = NewLine(QStringLiteral("NX40"), dir.path(), {"LD SM0", "MOV K46 D1", "END"});
    CShownPrompts shown;
    ASSERT_TRUE(Open(main.nID));
    F7();
    ASSERT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
    EXPECT_EQ(ModelOf("PLCAPP.SSC"), 80u);

    ChangeModelTo(QStringLiteral("NX46"));
    ASSERT_EQ(app->GetProjCenter()->GetModelName(), QStringLiteral("NX46"));
    F7();
    ASSERT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
    for (const char* file : {"PLCAPP.UCD", "PLCAPP.POU", "PLCAPP.SSC"})
        EXPECT_EQ(ModelOf(file), 90u) << file;

    LinkToSim("NX46");
    QString failure;
    const QStringList seen = F8(Downloading(&failure));
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(seen.contains(RunQuestion())) << Said(seen);
    EXPECT_EQ(PlcState(), emGCMStateRun);
    EXPECT_EQ(Written("D1"), QStringLiteral("46"));
}

// The compiled files of another project brought into this project's "Release" (copied over, as a
// user copies a folder, or left there by a project of the same folder): they write 111 into D1.
// F8 without a compile of its own: nothing of the other project goes (no question offers its
// files, the compile page says why they were not sent); the controller runs this project's
// program (222).
TEST_F(DownloadTrust, AnotherProjectsCompiledFilesAreNeverSent)
{
    const QString other = dir.filePath(QStringLiteral("other"));
    tagFileProp main = NewLine(QStringLiteral("NX40"), other, {"LD SM0", "MOV K111 D1", "END"});
    CShownPrompts shown;
    ASSERT_TRUE(Open(main.nID));
    F7();
    ASSERT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
    ASSERT_TRUE(QFileInfo::exists(Release("PLCAPP.UCD")));
    const QDir from(Release(""));
    // The second project is made as a person makes one: not in the same second as the first.
    const QString born = main.strTime1;
    ASSERT_TRUE(testutil::WaitFor([&] { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) != born; }, 5000));
    app->CloseProject(FALSE, TRUE);

    main = NewLine(QStringLiteral("NX40"), dir.filePath(QStringLiteral("mine")), {"LD SM0", "MOV K222 D1", "END"});
    ASSERT_TRUE(Open(main.nID));
    ASSERT_FALSE(from.entryList(QDir::Files).isEmpty());
    QDir().mkpath(Release(""));
    for (const QString& name : from.entryList(QDir::Files)) {
        QFile::remove(Release(name.toUtf8().constData()));
        ASSERT_TRUE(QFile::copy(from.filePath(name), Release(name.toUtf8().constData()))) << name.toStdString();
    }

    LinkToSim("NX40");
    const auto noCompile = Downloading();
    const QStringList seen = F8([&](QWidget& w, int n) {
        // The user of the old files: no compile when asked.
        if (auto* box = qobject_cast<QMessageBox*>(&w); box && box->text().contains(RecompileQuestion()))
            Click(w, IDNO);
        else
            noCompile(w, n);
    });
    EXPECT_FALSE(Has(seen, RecompileQuestion())) << Said(seen);
    EXPECT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
    EXPECT_TRUE(QString::fromStdString(PageTexts()).contains(g_LoadString(IDS_RELEASE_OTHER_PROJECT))) << PageTexts();
    EXPECT_EQ(PlcState(), emGCMStateRun) << Said(seen);
    EXPECT_EQ(Written("D1"), QStringLiteral("222"));
}

// An NX46 runs its program (it writes 46 into D1). The user brings an executable package whose
// header says NX46 but whose program was compiled for NX40 (the package an earlier version made
// after a change of model) and downloads it: nxsim refuses it before its program goes, the box
// names the file and the model it was compiled for, and put back into RUN the PLC runs its old
// program.
TEST_F(DownloadTrust, AProgramCompiledForAnotherModelIsRefusedAndTheOldOneRuns)
{
    NewLine(QStringLiteral("NX40"), dir.filePath(QStringLiteral("p40")), {"LD SM0", "MOV K40 D1", "END"});
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    ASSERT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
    QByteArray bytes;
    QString failed;
    ASSERT_TRUE(package::Build(app->GetDataManageCenter()->GetProjectPath() + QStringLiteral("/Release"), 90, false, bytes, failed));
    const QString stale = dir.filePath(QStringLiteral("stale.cmf"));
    ASSERT_TRUE(g_WriteFileAtomic(stale, bytes));
    app->CloseProject(FALSE, TRUE);

    NewLine(QStringLiteral("NX46"), dir.filePath(QStringLiteral("p46")), {"LD SM0", "MOV K46 D1", "END"});
    LinkToSim("NX46");
    ASSERT_TRUE(Download());  // answered as the scripted prompts answer: the controller runs
    ASSERT_EQ(Written("D1"), QStringLiteral("46"));

    CShownPrompts shown;
    QString failure;
    const auto downloading = Downloading(&failure);
    const QStringList seen = Menu(ID_PACKAGE_DOWNLOAD, [&](QWidget& w, int n) {
        if (qobject_cast<QFileDialog*>(&w))
            TypeFileName(w, stale);
        else
            downloading(w, n);
    });
    const QString named = g_FormatString(IDS_DOWNLOAD_FILE_OF_MODEL, {g_LoadString(62925), QStringLiteral("PLCAPP.UCD"), QStringLiteral("NX40")});
    EXPECT_EQ(failure, g_LoadString(63121) + QStringLiteral("\n\n") + named + QStringLiteral("\n\n") + g_LoadString(64973)) << Said(seen);
    EXPECT_TRUE(seen.contains(RunAgainQuestion())) << Said(seen);
    EXPECT_EQ(PlcState(), emGCMStateRun);
    EXPECT_EQ(Written("D1"), QStringLiteral("46"));
}

// The PLC runs; "LD Q9" typed into MAIN's entry box, not entered (Q is no element). F8, F7, Ctrl+S
// and 关闭工程 each end with one box that names MAIN, the text and why it was refused, and do
// nothing else: the PLC is neither asked to stop nor stopped, nothing is compiled or saved, the
// project stays open.
TEST_F(DownloadTrust, ARefusedTypedTextEndsTheCommandBeforeAnythingIsAskedOrSent)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    Write(main, {"LD X0", "OUT Y0", "END"});
    ASSERT_TRUE(Download());
    ASSERT_EQ(PlcState(), emGCMStateRun);
    const QByteArray onDisk = Bytes(main.strPath);

    CShownPrompts shown;
    auto* view = OpenFocused<CLDView>(main);
    ASSERT_TRUE(view);
    // A rung typed and entered (the document is modified), then the text the ladder refuses.
    TypeLadderLine(view, QStringLiteral("LD X1"));
    KeyChar(view, u'L');
    CLDManualInputDlg* box = view->GetInputBox();
    ASSERT_TRUE(box->IsOpen());
    KeyText(box->Edit(), QStringLiteral("D Q9"));
    CErrorCenter::Instance()->ClearAllMessage();

    const QString head = g_FormatString(IDS_PENDING_ENTRY_REFUSED, {QStringLiteral("MAIN"), QStringLiteral("LD Q9")});
    const struct {
        const char* what;
        std::function<QStringList()> act;
    } commands[] = {
        {"F8", [&] { return Shown([&] { QTest::keyClick(frame->windowHandle(), Qt::Key_F8); }); }},
        {"F7", [&] { return Shown([&] { QTest::keyClick(frame->windowHandle(), Qt::Key_F7); }); }},
        {"Ctrl+S", [&] { return Shown([&] { QTest::keyClick(frame->windowHandle(), Qt::Key_S, Qt::ControlModifier); }); }},
        {"关闭工程", [&] { return Menu(ID_PROJECT_CLOSE); }},
    };
    QString cause;  // what the compile page said when the text was first refused
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        const QStringList seen = c.act();
        ASSERT_EQ(seen.size(), 1) << Said(seen);
        if (cause.isEmpty() && !Page().isEmpty())
            cause = Page().constLast().strText;
        EXPECT_TRUE(seen[0].startsWith(head.section(QStringLiteral("LD Q9"), 0, 0) + QStringLiteral("LD Q9"))) << Said(seen);
        EXPECT_FALSE(cause.isEmpty());
        EXPECT_TRUE(seen[0].contains(cause)) << Said(seen) << " / " << cause.toStdString();
        EXPECT_EQ(Page().size(), 1) << "refused once on the compile page, nothing compiled: " << PageTexts();
        EXPECT_TRUE(box->IsOpen());
        EXPECT_EQ(box->Edit()->text(), QStringLiteral("LD Q9"));
        EXPECT_EQ(PlcState(), emGCMStateRun);
        EXPECT_EQ(frame->GetStatusPane(ID_INDICATOR_PLC_STATE)->text(), g_RunStateText(1));
        EXPECT_EQ(Bytes(main.strPath), onDisk);
        EXPECT_TRUE(view->GetLDDoc()->IsModified());
        EXPECT_TRUE(app->IsProjectOpen());
    }
}

// After a download the compare names what it compared and finds it the same; after a change of
// the Ethernet settings in their dialog, then of a data block value, it names the part that
// differs (the project is compiled first, as the compare does for a changed project).
TEST_F(DownloadTrust, TheCompareNamesThePartsThatDiffer)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD SM0", "MOV K7 D1", "END"});
    const tagFileProp db = Record(emFileDB, emPOUNone);
    CDBData data;
    data.SetText(QStringLiteral("D200    11, 12\n"));
    ASSERT_TRUE(data.SaveFile(app->GetProjCenter()->BuildFilePath(db)));
    ASSERT_TRUE(Download());

    CShownPrompts shown;
    const QString comma = g_GetStringLanguage() == 1033 ? QStringLiteral(", ") : QStringLiteral("、");
    const QString carried = g_DialogText(QStringLiteral("随带的上载文本（注释、排列、数据块文本）"));
    QStringList compared{g_DialogText(QStringLiteral("应用程序")), carried};
    if (QFileInfo::exists(Release("PLCAPP.GVT")))
        compared << g_DialogText(QStringLiteral("全局变量表"));
    compared << g_DialogText(QStringLiteral("系统块")) << g_DialogText(QStringLiteral("用户数据块"));
    const QString same = g_FormatString(IDS_COMPARE_SAME, {compared.join(comma)});
    EXPECT_EQ(Menu(ID_PLC_COMPARE), QStringList{same});

    // The IP address changed in the Ethernet node's dialog.
    CWorkSpaceTreeCtrl* tree = Tree();
    ASSERT_TRUE(tree && tree->GetNodes().ethernet);
    const QString before = sysblockports::EthernetText(*app->GetDataManageCenter()->GetSysBlockInfoPtr());
    const QStringList dialog = Shown(
        [&] {
            tree->SelectItem(tree->GetNodes().ethernet);
            tree->OpenSelected();
        },
        [](QWidget& w, int) {
            auto* e = qobject_cast<CEthernetDlg*>(&w);
            if (!e)
                return;
            QLineEdit* part = e->PartEdit(2);
            part->setFocus();
            part->selectAll();
            QTest::keyClicks(part, QStringLiteral("77"));
            QTest::mouseClick(e->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
    ASSERT_EQ(dialog, QStringList{QStringLiteral("CEthernetDlg")});
    ASSERT_NE(sysblockports::EthernetText(*app->GetDataManageCenter()->GetSysBlockInfoPtr()), before);
    const QString sysBlock = g_FormatString(IDS_COMPARE_DIFFER, {g_DialogText(QStringLiteral("系统块")), compared.join(comma)});
    EXPECT_EQ(Menu(ID_PLC_COMPARE), QStringList{sysBlock});

    // A data block value: the system block and the data block differ now, and so does the text
    // carried for an upload (the data block's text); the program the controller runs does not.
    data.SetText(QStringLiteral("D200    11, 13\n"));
    ASSERT_TRUE(data.SaveFile(app->GetProjCenter()->BuildFilePath(db)));
    const QString both = g_FormatString(IDS_COMPARE_DIFFER, {carried + comma + g_DialogText(QStringLiteral("系统块")) +
                                                                 comma + g_DialogText(QStringLiteral("用户数据块")),
                                                             compared.join(comma)});
    EXPECT_EQ(Menu(ID_PLC_COMPARE), QStringList{both});
}

// An NX20 controller holds an NX20 program; an NX40 project compared with it: the box names both
// models. File → 更改PLC类型 → NX60: the question names what goes back to the new model's
// defaults with the system block.
TEST_F(DownloadTrust, CompareAcrossModelsAndAModelChangeNameWhatTheyTouch)
{
    LinkToSim("NX20");
    NewLine(QStringLiteral("NX20"), dir.filePath(QStringLiteral("a")), {"LD SM0", "MOV K20 D1", "END"});
    ASSERT_TRUE(Download());
    NewLine(QStringLiteral("NX40"), dir.filePath(QStringLiteral("b")), {"LD SM0", "MOV K40 D1", "END"});
    CShownPrompts shown;
    const QStringList compared = Menu(ID_PLC_COMPARE);
    EXPECT_FALSE(compared.filter(QStringLiteral("NX20")).filter(QStringLiteral("NX40")).isEmpty()) << Said(compared);

    const QStringList asked = ChangeModelTo(QStringLiteral("NX60"));
    ASSERT_FALSE(asked.isEmpty());
    for (const char* what : {"Modbus", "EtherCAT", "凸轮", "数据块有效"}) {
        EXPECT_TRUE(asked[0].contains(QString::fromUtf8(what))) << what << " in " << asked[0].toStdString();
    }
}

// PLC → 可执行程序包 → 生成 into a folder that does not exist: the box names the file and the cause,
// and the file dialog comes again without a second compile; the package then written is
// downloaded (the communication page says that it forbade uploads), and PLC → 上载 then says the
// last download forbade it.
TEST_F(DownloadTrust, APackageNamesWhyItWasNotWrittenAndTheUploadItForbadeSaysSo)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD SM0", "MOV K5 D1", "END"});
    CShownPrompts shown;
    const QString missing = dir.filePath(QStringLiteral("nowhere/pack.cmf"));
    const QString good = dir.filePath(QStringLiteral("pack.cmf"));
    int dialogs = 0;
    QStringList seen = Menu(ID_PACKAGE_GENERATE, [&](QWidget& w, int) {
        if (qobject_cast<QFileDialog*>(&w))
            TypeFileName(w, ++dialogs == 1 ? missing : good);
    });
    const QString refused = g_FormatString(63322, {QDir::toNativeSeparators(missing)});
    ASSERT_EQ(seen.size(), 4) << Said(seen);
    EXPECT_EQ(seen[0], QStringLiteral("QFileDialog"));
    EXPECT_TRUE(seen[1].startsWith(refused + u'\n')) << Said(seen);
    EXPECT_TRUE(seen[1].endsWith(g_LoadString(IDS_PACKAGE_CHOOSE_AGAIN))) << Said(seen);
    EXPECT_GT(seen[1].size(), refused.size() + g_LoadString(IDS_PACKAGE_CHOOSE_AGAIN).size() + 3) << "the cause is named";
    EXPECT_EQ(seen.mid(2), (QStringList{QStringLiteral("QFileDialog"), g_LoadString(63325)})) << Said(seen);
    ASSERT_TRUE(QFileInfo::exists(good));

    CErrorCenter::Instance()->ClearAllMessage();
    QString failure;
    const auto downloading = Downloading(&failure);
    seen = Menu(ID_PACKAGE_DOWNLOAD, [&](QWidget& w, int n) {
        if (qobject_cast<QFileDialog*>(&w))
            TypeFileName(w, good);
        else
            downloading(w, n);
    });
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(frametest::CommPageTexts().contains(g_FormatString(IDS_PACKAGE_FORBIDS_UPLOAD, {g_LoadString(62925)})))
        << frametest::CommPageTexts().join(u'\n').toStdString();

    UploadInto(QStringLiteral("Back"));
    seen = Menu(ID_PLC_UPLOAD, [&](QWidget& w, int) {
        if (auto* up = qobject_cast<CUpLoadDlg*>(&w))
            ASSERT_TRUE(frametest::ClickButton(*up, g_DialogText(QStringLiteral("上载"))));
        else if (qobject_cast<CProgressDlg*>(&w))
            w.setProperty("keep", true);
    });
    prompts.property = nullptr;
    const QString forbade = g_LoadString(63122) + QStringLiteral("\n\n") + g_FormatString(IDS_UPLOAD_FORBIDDEN_BY_DOWNLOAD, {g_LoadString(63155)}) +
                            QStringLiteral("\n\n") + g_DialogText(QStringLiteral("打开的工程和磁盘上的工程都没有改变。"));
    EXPECT_TRUE(seen.contains(forbade)) << Said(seen);
}

// F8 while monitoring: the key does nothing, and a notice says why; it goes once F8 can run.
TEST_F(DownloadTrust, F8ThatCannotRunNowSaysWhy)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD SM0", "MOV K5 D1", "END"});
    ASSERT_TRUE(Download());
    CShownPrompts shown;
    ASSERT_TRUE(Open(Record(emFileIL, emPOUMain).nID));
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    // The notice as the user sees it, in whichever window shows it.
    const auto notice = [](UINT id = IDS_KEY_WHILE_TASK) -> QString {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* panel = top->findChild<QWidget*>(QStringLiteral("notice-%1").arg(id));
            if (!panel || !panel->isVisible())
                continue;
            for (const QLabel* label : panel->findChildren<QLabel*>())  // the icon's label has no text
                if (!label->text().isEmpty())
                    return label->text();
        }
        return QString();
    };

    Shown([&] { QTest::keyClick(frame->windowHandle(), Qt::Key_F9); });
    ASSERT_TRUE(testutil::WaitFor([this] { return frame->IsMonitoring(); }, 30000));
    CErrorCenter::Instance()->ClearAllMessage();
    QTest::keyClick(frame->windowHandle(), Qt::Key_F8);
    EXPECT_EQ(notice(), g_DialogText(QStringLiteral("监控中不可用：请先停止监控（F9）")));
    EXPECT_TRUE(frametest::CommPageTexts().isEmpty()) << frametest::CommPageTexts().join(u'\n').toStdString();
    // A digit typed into the data block changes nothing and says why, until monitoring ends.
    ASSERT_TRUE(Open(Record(emFileDB, emPOUNone).nID));
    auto* db = qobject_cast<CGCMTextCtrl*>(QApplication::focusWidget());
    ASSERT_TRUE(db);
    const QString before = db->GetText();
    QTest::keyClick(db, Qt::Key_5);
    EXPECT_EQ(db->GetText(), before);
    EXPECT_EQ(notice(IDS_READONLY_KEY_NOTICE), g_DialogText(QStringLiteral("监控中不能修改数据块：请先停止监控（F9）")))
        << "online modification does not open the data block";
    QTest::keyClick(frame->windowHandle(), Qt::Key_F9);
    EXPECT_TRUE(testutil::WaitFor([&] { return !frame->IsMonitoring() && notice().isEmpty() && notice(IDS_READONLY_KEY_NOTICE).isEmpty(); }, 30000))
        << notice().toStdString();
}

// F9 pressed at the run question that ends a download (to watch the program start): the key is
// the question's, which keeps its text with no notice over it, and No leaves the PLC stopped.
TEST_F(DownloadTrust, AKeyTypedAtTheRunQuestionLeavesTheQuestionAsked)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD SM0", "MOV K5 D1", "END"});
    CShownPrompts shown;
    bool asked = false;
    QString covering;
    const auto download = Downloading(nullptr, false);
    const QStringList seen = F8([&](QWidget& w, int n) {
        auto* box = qobject_cast<QMessageBox*>(&w);
        if (box && box->text() == RunQuestion()) {
            asked = true;
            QTest::keyClick(box->windowHandle(), Qt::Key_F9);
            QCoreApplication::processEvents();
            for (QWidget* child : box->findChildren<QWidget*>(QStringLiteral("notice-%1").arg(IDS_KEY_WHILE_TASK)))
                if (child->isVisible())
                    for (const QLabel* label : child->findChildren<QLabel*>())
                        covering += label->text();
        }
        download(w, n);
    });
    EXPECT_TRUE(asked) << Said(seen);
    EXPECT_TRUE(covering.isEmpty()) << covering.toStdString();
    EXPECT_FALSE(frame->IsMonitoring());
    EXPECT_EQ(PlcState(), emGCMStateStop);
}

// MAIN's instruction list in front, F8: the run question that ends the download is answered by
// Enter held down (the key repeats until it is let go, as a held key does). Its first press
// answers Yes; the repeats reach nothing: MAIN's text in the window behind the box gets no new
// lines, and the program just downloaded is not marked changed.
TEST_F(DownloadTrust, AHeldEnterAtTheRunQuestionGoesNoFurther)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(main, {"LD SM0", "MOV K5 D1", "END"});
    auto* il = qobject_cast<CGCMTextView*>(Open(main.nID));
    ASSERT_TRUE(il);
    CGCMTextCtrl* text = il->GetCtrl();
    text->setFocus();
    const QString before = text->GetText();
    const auto enter = [](QWindow* to, bool press, bool repeat) {
        QTest::simulateEvent(to, press, Qt::Key_Return, {}, QStringLiteral("\r"), repeat);
    };
    CShownPrompts shown;
    bool answered = false;
    const auto download = Downloading(nullptr, false);
    const QStringList seen = F8([&](QWidget& w, int n) {
        auto* box = qobject_cast<QMessageBox*>(&w);
        if (box && box->text() == RunQuestion()) {
            answered = true;
            enter(box->windowHandle(), true, false);
            return;
        }
        download(w, n);
    });
    ASSERT_TRUE(answered) << Said(seen);
    EXPECT_EQ(PlcState(), emGCMStateRun);
    // Still held: the repeats come to the main window, and at last the key is let go.
    for (int i = 0; i < 18; ++i) {
        enter(frame->windowHandle(), false, true);
        enter(frame->windowHandle(), true, true);
        Settle();
    }
    enter(frame->windowHandle(), false, false);
    Settle();
    EXPECT_EQ(text->GetText(), before);
    EXPECT_FALSE(il->GetDocument()->IsModified());
    // The next press of the key is the user's again.
    QTest::keyClick(frame->windowHandle(), Qt::Key_Return);
    EXPECT_NE(text->GetText(), before);
}

// The PLC runs an NX46 program; the project, NX40 until now, is changed to NX46 (its compiled
// files go with the change) and its program no longer compiles. F8, OK to the stop question: the
// compile finds the error and there is nothing to send; the PLC was never stopped and runs on.
TEST_F(DownloadTrust, F8WithNothingToSendLeavesTheRunningPlcRunning)
{
    LinkToSim("NX46");
    const tagFileProp main = NewLine(QStringLiteral("NX46"), dir.filePath(QStringLiteral("run")), {"LD SM0", "MOV K46 D1", "END"});
    ASSERT_TRUE(Download());
    ASSERT_EQ(Written("D1"), QStringLiteral("46"));
    app->CloseProject(FALSE, TRUE);

    NewLine(QStringLiteral("NX40"), dir.filePath(QStringLiteral("p40")), {"LD SM0", "MOV K5 Q9", "END"});
    CShownPrompts shown;
    ChangeModelTo(QStringLiteral("NX46"));
    ASSERT_EQ(app->GetProjCenter()->GetModelName(), QStringLiteral("NX46"));
    CErrorCenter::Instance()->ClearAllMessage();
    const QStringList seen = F8([](QWidget& w, int) { Click(w, IDOK); });
    EXPECT_EQ(seen, QStringList{g_StopQuestionText(g_LoadString(62925))});
    EXPECT_FALSE(ErrorCodes().isEmpty()) << PageTexts();
    EXPECT_EQ(PlcState(), emGCMStateRun);
    EXPECT_EQ(frame->GetStatusPane(ID_INDICATOR_PLC_STATE)->text(), g_RunStateText(1));
    EXPECT_EQ(Written("D1"), QStringLiteral("46"));
    (void)main;
}
