// A project's life across commands and windows, as the user takes it in the shown main window: a
// model change cancelled at a window's save question changes nothing; New and Upload refuse a
// project another instance of the program holds open; an upload over a project leaves it byte
// for byte until the uploaded one is whole; a Save As over another project's folder leaves none
// of that project's compiled files; a program deleted in the tree leaves the project file with
// it; two instances keep one list of recent projects.
#include "app/dialogs/projdialogs.h"
#include "app/project/projcenter.h"
#include "app/tests/projtestutil.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "platform/core/registry.h"
#include "mainframe/progressdlg.h"
#include "mainframe/tests/showndialog.h"
#include "mainframe/uploaddlg.h"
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
    // The program started as a second instance on a project, holding it open until it is killed.
    void StartHolder(QProcess& holder, const QString& project)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLET_PROMPTS"), QStringLiteral("ok"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        holder.setProcessEnvironment(env);
        holder.start(g_TestBinDir() + QStringLiteral("/quillet"), {project});
        ASSERT_TRUE(holder.waitForStarted(30000));
        ASSERT_TRUE(testutil::WaitFor([&] { return CProjCenter::IsFileLockedElsewhere(project); }, 120000))
            << holder.readAllStandardError().toStdString();
    }
    static QStringList Hidden(const QString& folder)
    {
        return QDir(folder).entryList({QStringLiteral(".quillet-*")}, QDir::AllEntries | QDir::Hidden);
    }
};

// Ends a process the test started, by its handle.
struct Killed {
    QProcess& p;
    ~Killed()
    {
        p.kill();
        p.waitForFinished(30000);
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
