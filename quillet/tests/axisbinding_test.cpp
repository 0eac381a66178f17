// An NX60 project with the shipped servo drive on the EtherCAT bus and Axis0 bound to it by the
// automatic mapping, in the shown main window: the drive's position feedback PDO swapped for the
// velocity feedback on its Process Data page and saved with Ctrl+S names the axis and the objects
// it would lose before anything is applied; once applied, F7 warns of the axis without its
// actual position, and the position feedback ticked again gives the axis its objects back.
#include "app/panes/workspacebar.h"
#include "app/projecttree/projecttree.h"
#include "config/ethercat/axis/axisbasemodel.h"
#include "config/ethercat/axis/axispages.h"
#include "config/ethercat/devlib/devlibdlg.h"
#include "config/ethercat/document/ecatcontrols.h"
#include "config/ethercat/document/ethercatdocmodel.h"
#include "config/ethercat/document/ethercatdocs.h"
#include "config/ethercat/slave/processdatapages.h"
#include "config/ethercat/tree/ethercattree.h"
#include "extlib/fieldbus/esilibrary.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/windowfixture.h"
#include <QComboBox>
#include <QFile>
#include <QTest>

namespace {

struct AxisBinding : quillettest::WindowFixture {
    tagEtherCATMaster& Master() { return app->GetDataManageCenter()->GetSysBlockInfoPtr()->m_ethercat; }
    tagSysBlockInfo OnDisk() const
    {
        tagSysBlockInfo info;
        EXPECT_TRUE(CDataManageCenter::ReadSysBlock(app->GetFilePathByType(emFileSysBlock), info));
        return info;
    }
    // The shipped drive added from the project tree's device library, Axis0 bound to it and mapped
    // automatically on its basic page's model, the master enabled, the project saved.
    void SetUpDriveAndAxis()
    {
        ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX60")));
        Write(Record(emFileIL, emPOUMain), {"LD SM0", "MC_POWER K0 SM0 M1 M2 D0", "END"});
        auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
        ASSERT_TRUE(bar && bar->GetTree());
        CWorkSpaceTreeCtrl* tree = bar->GetTree();
        auto* section = tree->FindSection<CEtherCATTreeSection>();
        ASSERT_TRUE(section);
        CScopedModalRunner runner([&](QDialog& d) {
            auto* dlg = qobject_cast<CEthercatAddDevDlg*>(&d);
            if (!dlg)
                return d.exec();
            CEcatDevLibModel& lib = dlg->Model();
            for (std::size_t i = 0; i < lib.Library().size(); ++i)
                if (lib.Library()[i].m_strEsiFile == QLatin1String("TS402E.xml")) {
                    EXPECT_TRUE(lib.AddDevice(int(i)));
                    break;
                }
            return int(QDialog::Accepted);
        });
        tree->SelectItem(section->SlaveNode());
        tree->OnCmdMsg(ID_ETHERCAT_ADD_DEVICE);
        ASSERT_EQ(Master().m_arrSlave.size(), 1u);
        ASSERT_EQ(Master().AddAxis(), 0);
        CEsiLibrary library(g_EsiFolders());
        tagAxisPageEnv env;
        env.master = &Master();
        env.describe = g_AxisSlaveDescriber(&Master(), library);
        CAxisBaseModel page(Master().m_arrAxis[0], env);
        page.Init();
        ASSERT_EQ(page.Devices().size(), 2u);
        page.SelectDevice(1);
        page.AutoMap();
        const tagEtherCATAxis& axis = Master().m_arrAxis[0];
        ASSERT_EQ(axis.m_arrInputRef[1], 0x60640020);
        ASSERT_EQ(axis.m_arrInputRef[4], 0x60610008);
        Master().m_bEnable = 1;
        frame->Router().Route(ID_PROJECT_SAVE);
        ASSERT_EQ(OnDisk().m_ethercat, Master());
    }
    // The drive's document in front on its Process Data page, chosen in the page list.
    CEtherCATSlavePdoDlg* OpenPdoPage()
    {
        CDocument* doc = app->OpenProjectFile(int(ecatdoc::kSlaveDoc), emFileEtherCAT);
        if (!doc)
            return nullptr;
        frame->ActivateDocumentWindow(doc);
        Settle();
        auto* ecat = qobject_cast<CEtherCATView*>(frame->GetActiveView());
        if (!ecat)
            return nullptr;
        QListWidget* pages = ecat->PageList();
        for (int r = 0; r < pages->count(); ++r)
            if (pages->item(r)->text() == ecatdoc::PageText(ecatdoc::pgSlavePdo))
                QTest::mouseClick(pages->viewport(), Qt::LeftButton, {}, pages->visualItemRect(pages->item(r)).center());
        Settle();
        return qobject_cast<CEtherCATSlavePdoDlg*>(ecat->Page(ecatdoc::pgSlavePdo));
    }
    // A click on the tick of a PDO's row, as the user ticks or unticks it.
    static void ClickTick(CEtherCATSlavePdoDlg* page, std::uint16_t pdo)
    {
        int row = -1;
        const auto& rows = page->Model().Rows();
        for (int r = 0; r < int(rows.size()); ++r)
            if (rows[size_t(r)].bPdo && rows[size_t(r)].wPdoIndex == pdo)
                row = r;
        ASSERT_GE(row, 0) << std::hex << pdo;
        QTableWidget* list = page->List();
        QTableWidgetItem* cell = list->item(row, CSlavePdoModel::colDirection);
        ASSERT_TRUE(cell);
        list->scrollToItem(cell);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(cell).center());
        Settle();
    }
    bool Assigned(const tagEtherCATSlave& slave, std::uint16_t pdo) const
    {
        const tagGroupPDO* p = g_FindPdo(slave.m_arrInputPdo, pdo);
        return p && p->m_bAssigned;
    }
    // F7 pressed on the main window; the compile page's warnings that name Axis0.
    QStringList CompileAxisWarnings()
    {
        CErrorCenter::Instance()->ClearAllMessage();
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));  // F7 reaches only the active window
        QTest::keyClick(frame->windowHandle(), Qt::Key_F7);
        EXPECT_TRUE(testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000));
        QStringList named;
        for (const tagErrorMessage& m : Page())
            if (m.nType == 1 && m.strText.contains(QStringLiteral("Axis0")))
                named << m.strText;
        return named;
    }
};

TEST_F(AxisBinding, APdoSwapThatTakesTheAxisObjectsIsNamedFirstAndUndoneByTickingBack)
{
    SetUpDriveAndAxis();
    const tagEtherCATAxis boundAxis = Master().m_arrAxis[0];
    EXPECT_TRUE(CompileAxisWarnings().isEmpty()) << PageTexts();

    CEtherCATSlavePdoDlg* page = OpenPdoPage();
    ASSERT_TRUE(page);
    CDocument* doc = frame->GetActiveDocument();
    ASSERT_TRUE(doc);
    // Position feedback off, velocity feedback on (the two exclude each other).
    ClickTick(page, 0x1A00);
    ClickTick(page, 0x1A01);
    ASSERT_TRUE(doc->IsModified());

    // Ctrl+S: the question names the axis and the objects; No (its default) saves nothing.
    (*prompt)->Clear();
    CtrlS();
    ASSERT_EQ((*prompt)->Records().size(), 1u);
    const QString asked = (*prompt)->Records()[0].text;
    EXPECT_TRUE(asked.contains(QStringLiteral("Axis0: ActPosition (0x6064:00), ActOperationMode (0x6061:00)"))) << asked.toStdString();
    EXPECT_FALSE(asked.contains(QStringLiteral("StatusWord"))) << "both PDOs hold the status word";
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(Assigned(OnDisk().m_ethercat.m_arrSlave[0], 0x1A00));
    EXPECT_TRUE(Assigned(Master().m_arrSlave[0], 0x1A00));
    EXPECT_EQ(Master().m_arrAxis[0], boundAxis);

    // Yes: applied and written; F7 warns of the axis without its actual position.
    (*prompt)->Clear();
    (*prompt)->Answer(IDYES);
    CtrlS();
    ASSERT_EQ((*prompt)->Records().size(), 1u);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(Assigned(OnDisk().m_ethercat.m_arrSlave[0], 0x1A01));
    EXPECT_FALSE(Assigned(OnDisk().m_ethercat.m_arrSlave[0], 0x1A00));
    const QStringList warned = CompileAxisWarnings();
    ASSERT_EQ(warned.size(), 1) << PageTexts();
    EXPECT_TRUE(warned[0].contains(QStringLiteral("ActPosition"))) << warned[0].toStdString();
    EXPECT_FALSE(warned[0].contains(QStringLiteral("StatusWord"))) << warned[0].toStdString();

    // Position feedback ticked again, velocity feedback off, Ctrl+S: nothing to ask, and Axis0 has
    // its actual position and operation mode again, on disk as well.
    page = OpenPdoPage();
    ASSERT_TRUE(page);
    ClickTick(page, 0x1A01);
    ClickTick(page, 0x1A00);
    (*prompt)->Clear();
    CtrlS();
    EXPECT_TRUE((*prompt)->Records().empty()) << (*prompt)->Records()[0].text.toStdString();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Master().m_arrAxis[0], boundAxis);
    EXPECT_EQ(OnDisk().m_ethercat.m_arrAxis[0], boundAxis);
    EXPECT_TRUE(CompileAxisWarnings().isEmpty()) << PageTexts();
}

// Axis1 bound to the drive Axis0 drives (as a project saved before could hold it): F7 refuses the
// project naming both axes and the slave, and writes no program; Axis1's window shows the drive
// its record holds, not "未分配". So it does when a program of the project cannot be read.
TEST_F(AxisBinding, F7RefusesTwoAxesOnOneDriveNamingBoth)
{
    SetUpDriveAndAxis();
    ASSERT_EQ(Master().AddAxis(), 1);
    tagEtherCATAxis& second = *Master().FindAxis(1);
    const std::uint16_t number = second.m_wAxisNo;
    second = Master().m_arrAxis[0];
    second.m_wAxisNo = number;
    frame->Router().Route(ID_PROJECT_SAVE);
    QFile::remove(Release("PLCAPP.UCD"));

    ASSERT_TRUE(Open(Record(emFileIL, emPOUMain).nID));
    ASSERT_TRUE(PressF7());
    QStringList errors;
    for (const tagErrorMessage& m : Page())
        if (m.nType == 2)
            errors << m.strText;
    ASSERT_EQ(errors.size(), 1) << PageTexts();
    for (const char* named : {"Axis0", "Axis1", "0 - TS402E"})
        EXPECT_TRUE(errors[0].contains(QLatin1String(named))) << errors[0].toStdString();
    EXPECT_FALSE(QFile::exists(Release("PLCAPP.UCD"))) << "no program is written";

    CDocument* doc = app->OpenProjectFile(int(ecatdoc::kAxisDoc) + 1, emFileEtherCAT);
    ASSERT_TRUE(doc);
    frame->ActivateDocumentWindow(doc);
    Settle();
    auto* ecat = qobject_cast<CEtherCATView*>(frame->GetActiveView());
    ASSERT_TRUE(ecat);
    ecat->ShowPage(ecatdoc::pgAxisBase);
    auto* base = qobject_cast<CAxisBaseDlg*>(ecat->Page(ecatdoc::pgAxisBase));
    ASSERT_TRUE(base);
    EXPECT_EQ(base->DeviceBox()->currentText(), QStringLiteral("0-TS402E"));

    // A subroutine whose file the compile cannot read hides nothing: F7 names that file and still
    // refuses the two axes on one drive.
    frame->CloseAllDocuments();
    const int subroutine = app->AddProjectFile(emPOUSubroutine, emFileIL, FALSE);
    tagFileProp damaged;
    ASSERT_TRUE(app->GetProjectFile(subroutine, damaged));
    {
        QFile file(damaged.strPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a program");
    }
    frame->Router().Route(ID_PROJECT_SAVE);
    ASSERT_TRUE(Open(Record(emFileIL, emPOUMain).nID));
    ASSERT_TRUE(PressF7());
    ASSERT_EQ(ErrorCodes().size(), 2) << PageTexts();
    EXPECT_TRUE(PageTexts().find(damaged.strPath.toStdString()) != std::string::npos) << PageTexts();
    EXPECT_TRUE(ErrorCodes().contains(QStringLiteral("E2043"))) << PageTexts();
    EXPECT_FALSE(QFile::exists(Release("PLCAPP.UCD"))) << "no program is written";
}

}  // namespace
