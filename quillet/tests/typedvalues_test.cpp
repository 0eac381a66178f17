// A value a user typed is never lost, wherever the focus still is, through the real main window:
// a homing speed saved with Ctrl+S or kept by closing the project without leaving its field, a
// table cell saved with Ctrl+S while its editor is open; and a project whose slave description
// file was replaced shows the slave as the new file describes it as soon as it is opened.
#include "config/ethercat/axis/axispages.h"
#include "config/ethercat/document/ethercatdocmodel.h"
#include "config/ethercat/document/ethercatdocs.h"
#include "extlib/fieldbus/esilibrary.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/flexgrid.h"
#include "quillet/tests/keyinput.h"
#include "quillet/tests/projectfixture.h"
#include "tables/gvtgrid.h"
#include "tables/tabledocs.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>

namespace {

using quillettest::KeyClick;
using quillettest::KeyText;

// Each test types into a real editor, saves or closes with the focus still there, then checks the
// model and what was stored. The usual path is OpenHoming, TypeOver, CtrlS, Reopen. Helpers that
// use ASSERT end only themselves on failure, so the tests wrap them in ASSERT_NO_FATAL_FAILURE to
// stop as well.
struct TypedValues : quillettest::ProjectFixture {
    void SetUp() override
    {
        ProjectFixture::SetUp();
        ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX60")));
        frame->resize(1280, 800);
        frame->show();
        // Qt gives a widget the keyboard focus only in the active window, and TypeOver asserts
        // hasFocus.
        frame->activateWindow();
    }
    static void Settle()
    {
        // Handling one event can post others, so a single pass may not be enough; the fixed count
        // keeps the wait bounded.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Looked up on every call, so a test that has reopened the project reads the data loaded then,
    // not a reference from before.
    tagEtherCATMaster& Master() { return app->GetDataManageCenter()->GetSysBlockInfoPtr()->m_ethercat; }
    // The homing page of the first axis, in front.
    CAxisReturnDlg* OpenHoming()
    {
        // Needs an axis in the master first, so the tests call AddAxis before this. A missing
        // document or a view of another type gives null, which callers must check.
        CDocument* doc = app->OpenProjectFile(int(ecatdoc::kAxisDoc), emFileEtherCAT);
        if (!doc)
            return nullptr;
        frame->ActivateDocumentWindow(doc);
        Settle();
        auto* view = qobject_cast<CEtherCATView*>(frame->GetActiveView());
        if (!view)
            return nullptr;
        view->ShowPage(ecatdoc::pgAxisReturn);
        return qobject_cast<CAxisReturnDlg*>(view->Page(ecatdoc::pgAxisReturn));
    }
    // Clicks into the field and types the text over what it shows.
    static void TypeOver(QLineEdit* edit, const QString& text)
    {
        edit->setFocus(Qt::MouseFocusReason);
        Settle();
        // Without the focus the test would prove nothing, since it is about text that has not been
        // committed by leaving the field.
        ASSERT_TRUE(edit->hasFocus());
        // With everything selected the first key replaces the old number; otherwise the new digits
        // would be inserted into it.
        edit->selectAll();
        KeyText(edit, text);
        ASSERT_EQ(edit->text(), text);
    }
    // Ctrl+S as the menu's shortcut gives it.
    void CtrlS() const
    {
        QAction* save = frame->Actions()->Action(ID_FILE_SAVE);
        // Brings the enabled state up to date with the typed text before it is asserted; trigger
        // does nothing on a disabled action.
        frame->Actions()->Update(save);
        ASSERT_EQ(save->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        ASSERT_TRUE(save->isEnabled()) << "a typed value is a change to save";
        // Triggering the action leaves the focus where it is, unlike a click on another widget,
        // which could commit the field by itself.
        save->trigger();
        Settle();
    }
    void Reopen()
    {
        // Read before closing, because the path is needed to open the same project again.
        const QString project = app->GetProjectPath();
        frame->CloseAllDocuments();
        app->CloseProject(FALSE, TRUE);
        ASSERT_FALSE(app->IsProjectOpen());
        // Success is judged by the project being open, even where OpenProject itself returns
        // false.
        ASSERT_TRUE(app->OpenProject(project) || app->IsProjectOpen());
        frame->CloseAllDocuments();
        Settle();
    }
};

}  // namespace

TEST_F(TypedValues, AHomingSpeedSavedWithCtrlSInItsFieldIsThereWhenReopened)
{
    Master().AddAxis();
    Master().m_arrAxis[0].m_wAxisType = 1;
    CAxisReturnDlg* home = OpenHoming();
    ASSERT_TRUE(home);
    ASSERT_NO_FATAL_FAILURE(TypeOver(home->SpeedEdit(false), QStringLiteral("55")));
    // The model still holds 10 while the field shows 55, so the 55 found after CtrlS can only have
    // come from the save.
    EXPECT_FLOAT_EQ(Master().m_arrAxis[0].m_fHomeSpeed, 10.0f) << "the field commits when it is left";
    ASSERT_NO_FATAL_FAILURE(CtrlS());
    EXPECT_FLOAT_EQ(Master().m_arrAxis[0].m_fHomeSpeed, 55.0f);
    EXPECT_TRUE(home->SpeedEdit(false)->hasFocus()) << "the field keeps the focus";
    EXPECT_FALSE(app->GetDataManageCenter()->IsModified()) << "Save File wrote the configuration";
    // Opened again, the page shows what Ctrl+S wrote.
    ASSERT_NO_FATAL_FAILURE(Reopen());
    // The earlier pointer belongs to a view of the closed project, so the page is fetched again.
    home = OpenHoming();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->SpeedEdit(false)->text(), QStringLiteral("55.00"));
}

TEST_F(TypedValues, AnApproachSpeedInItsFieldIsKeptWhenTheProjectIsClosed)
{
    Master().AddAxis();
    Master().m_arrAxis[0].m_wAxisType = 1;
    Master().m_arrAxis[0].m_fHomeSpeed = 50;
    // Saved before typing, so that the question on closing can be put down to the typed 12.5 and
    // not to the new axis.
    frame->Router().Route(ID_PROJECT_SAVE);
    CAxisReturnDlg* home = OpenHoming();
    ASSERT_TRUE(home);
    ASSERT_NO_FATAL_FAILURE(TypeOver(home->SpeedEdit(true), QStringLiteral("12.5")));
    // Close the project from the menu: the question to save comes, Yes saves.
    (*prompt)->Clear();
    (*prompt)->Answer(IDYES);
    const QString project = app->GetProjectPath();
    frame->Router().Route(ID_PROJECT_CLOSE);
    Settle();
    ASSERT_FALSE(app->IsProjectOpen());
    // Exactly one prompt is expected; a second question or another message would fail the
    // comparison.
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_PROJECT_MODIFIED_SAVE}) << "the typed value is a change";
    ASSERT_TRUE(app->OpenProject(project) || app->IsProjectOpen());
    frame->CloseAllDocuments();
    // Read after reopening, so the value has made the trip through the project's files.
    EXPECT_FLOAT_EQ(Master().m_arrAxis[0].m_fHomeApproachSpeed, 12.5f);
}

TEST_F(TypedValues, ATableCellSavedWithCtrlSWhileItsEditorIsOpenIsSaved)
{
    CDocument* doc = app->OpenProjectFile(Record(emFileGVT, emPOUNone).nID);
    ASSERT_TRUE(doc);
    frame->ActivateDocumentWindow(doc);
    Settle();
    auto* view = qobject_cast<CGVTView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    CFlexGrid* grid = view->GetGrid();
    grid->setFocus();
    ASSERT_TRUE(grid->Grid().SetRowCol(1, CGVTGrid::colName));
    // The first key opens the cell editor and becomes its first letter; the remaining "ump" goes
    // to the editor, giving "Pump".
    quillettest::KeyChar(grid, u'P');
    QWidget* editor = grid->EditorWidget();
    ASSERT_TRUE(editor);
    // An editor may hand its focus to an inner widget, and the keys must go to the one that takes
    // them.
    QWidget* edit = editor->focusProxy() ? editor->focusProxy() : editor;
    edit->setFocus();
    Settle();
    KeyText(edit, QStringLiteral("ump"));
    ASSERT_NO_FATAL_FAILURE(CtrlS());
    EXPECT_FALSE(grid->EditorWidget()) << "the cell was committed";
    EXPECT_EQ(grid->Grid().TextMatrix(1, CGVTGrid::colName), QStringLiteral("Pump"));
    // A separate list reads the file, so the check does not depend on the open grid. Grid row 1
    // corresponds to entry 0 here.
    CGVTList saved;
    ASSERT_TRUE(saved.OpenFile(Record(emFileGVT, emPOUNone).strPath));
    ASSERT_GE(saved.GetCount(), 1);
    EXPECT_EQ(saved.GetAt(0).GetName(), QStringLiteral("Pump"));
}

namespace {
// A description of one digital block, written from the format's public rules in two revisions.
QByteArray BlockDescription(int revision, const char* type, const char* name)
{
    // Vendor and product code are fixed, so two calls describe the same device and differ only in
    // revision, type and name. The number fills %1 first, then both strings fill %2 and %3 in one
    // step.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<EtherCATInfo Version="1.6">
  <Vendor><Id>#x00000AB1</Id><Name>Quillet Drives</Name></Vendor>
  <Descriptions>
    <Devices>
      <Device Physics="YY">
        <Type ProductCode="#x00002002" RevisionNo="%1">%2</Type>
        <Name>%3</Name>
        <Sm StartAddress="#x1000" ControlByte="#x64" Enable="1">Outputs</Sm>
        <RxPdo Fixed="1" Sm="0"><Index>#x1600</Index><Name>Outputs</Name>
          <Entry><Index>#x7000</Index><SubIndex>1</SubIndex><BitLen>16</BitLen><Name>Outputs</Name><DataType>UINT</DataType></Entry>
        </RxPdo>
      </Device>
    </Devices>
  </Descriptions>
</EtherCATInfo>
)")
        .arg(revision)
        .arg(QString::fromLatin1(type), QString::fromLatin1(name))
        .toUtf8();
}
}  // namespace

TEST_F(TypedValues, ASlaveWhoseDescriptionFileWasReplacedShowsTheNewOneWhenTheProjectOpens)
{
    const QString folder = g_EsiUserFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Blocks.xml");
    // The file is closed when the lambda returns, so its bytes are written out before the next
    // step reads it.
    const auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    ASSERT_NO_FATAL_FAILURE(write(BlockDescription(1, "QB16", "QB-16 Digital Block")));
    tagEtherCATSlave block;
    block.m_dwVendorId = 0xAB1;
    block.m_dwProductCode = 0x2002;
    block.m_dwRevisionNo = 1;
    block.m_strType = QStringLiteral("QB16");
    block.m_strName = QStringLiteral("QB-16 Digital Block");
    block.m_strEsiFile = QStringLiteral("Blocks.xml");
    // Differs from the device name in the description, so the test can tell the user's own name
    // from one taken out of the file.
    block.m_strNodeName = QStringLiteral("Left door");
    Master().m_arrSlave = {block};
    // The slave list was assigned directly, so the change is flagged by hand before the save.
    app->GetDataManageCenter()->SetModifyFlag(TRUE);
    frame->Router().Route(ID_PROJECT_SAVE);
    // The maker's new file: another revision of the same device.
    ASSERT_NO_FATAL_FAILURE(write(BlockDescription(2, "QB16B", "QB-16 Digital Block (B)")));
    ASSERT_NO_FATAL_FAILURE(Reopen());
    // Still one slave: the new description updates the entry rather than adding another. This also
    // guards the call to front.
    ASSERT_EQ(Master().m_arrSlave.size(), 1u);
    const tagEtherCATSlave& now = Master().m_arrSlave.front();
    // The project was saved with revision 1 and type QB16; 2 and QB16B can only come from the
    // replaced file.
    EXPECT_EQ(now.m_dwRevisionNo, 2u);
    EXPECT_EQ(now.m_strType, QStringLiteral("QB16B"));
    EXPECT_EQ(now.m_strNodeName, QStringLiteral("Left door")) << "the user's name stays";
    EXPECT_EQ(now.m_strEsiFile, QStringLiteral("Blocks.xml"));
    QFile::remove(path);
}
