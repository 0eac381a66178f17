// An analogue input module placed and configured in the expansion module list of a new project,
// downloaded to nxsim started as a process: a channel value set on nxsim's standard input
// reaches the D register the module's dialog named, and the monitor table shows it, together
// with the module's identification code.
#include "config/sysblock/analogdlg.h"
#include "config/sysblock/modlistview.h"
#include "extlib/tavrin/communicater.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/projectfixture.h"
#include "sim/tests/nxsimprocess.h"
#include "tables/elemmongrid.h"
#include "tables/tabledocs.h"
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>

namespace {
struct ExpansionModules : quillettest::SimProjectFixture {
    bool StartSim() { return g_StartSimOnTcp(sim, "NX40"); }
};
}  // namespace

TEST_F(ExpansionModules, AChannelValueSetInTheSimulatorReachesTheRegisterTheDialogNamed)
{
    ASSERT_TRUE(StartSim());
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD SM0", "INC D0", "END"});
    Write(Record(emFileIL, emPOUSubroutine), {"LD SM0", "MOV K1 D100", "SRET"});
    frame->resize(1100, 720);
    frame->show();

    // The list: an analogue input module in the first slot, its first channel read into D300,
    // its identification code into D301.
    auto* list = qobject_cast<CModListDoc*>(app->OpenProjectFile(-1, emFileModList));
    ASSERT_TRUE(list);
    CModListView* view = list->GetModListView();
    ASSERT_TRUE(view && view->Model());
    ASSERT_TRUE(view->InsertModule(QStringLiteral("NX-4AD")));
    const int slot = view->Model()->GetSelected();
    {
        CScopedModalRunner runner([](QDialog& d) {
            auto& dlg = dynamic_cast<CAnalogDlgBase&>(d);
            dlg.ModeBox(CAnalogModuleModel::emInputs)->setCurrentIndex(2);
            for (auto [field, text] :
                 {std::pair{CAnalogModuleModel::fInCurrent, "300"}, {CAnalogModuleModel::fIdentify, "301"}}) {
                dlg.Edit(field)->setText(QString::fromLatin1(text));
                Q_EMIT dlg.Edit(field)->textEdited(QString::fromLatin1(text));
            }
            dlg.accept();
            return dlg.result();
        });
        view->OnConfigureModule();
        ASSERT_EQ(runner.Dialogs(), QStringList{"CAnalogADDADlg"});
    }
    EXPECT_TRUE(list->IsModified());
    ASSERT_TRUE(list->DoFileSave());
    ASSERT_EQ(app->GetDataManageCenter()->GetSysBlockInfoPtr()->m_specModals.size(), 1u);

    ASSERT_TRUE(Download());
    // The controller took the project's Ethernet settings with the system block.
    const qsizetype before = sim.Output().size();
    ASSERT_TRUE(sim.CommandAndWait("ethernet"));
    const QStringList ethernet = sim.Output().mid(before).filter(QStringLiteral("ethernet "));
    ASSERT_EQ(ethernet.size(), 1);
    EXPECT_TRUE(ethernet[0].contains(QRegularExpression(
        QStringLiteral("^ethernet address \\S+ mask \\S+ gateway \\S+ ports \\d+ \\d+ modbus-tcp (slave|master)$"))))
        << ethernet[0].toStdString();
    ASSERT_TRUE(sim.CommandAndWait(QStringLiteral("module %1 channel 0 1234").arg(slot).toLatin1()));

    int tableId = -1;
    for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
        if (f.nType == emFileElemMon && tableId < 0)
            tableId = f.nID;
    auto* doc = qobject_cast<CElemMonDoc*>(app->OpenProjectFile(tableId));
    ASSERT_TRUE(doc);
    frame->ActivateDocumentWindow(doc);
    QCoreApplication::processEvents();
    auto* table = qobject_cast<CElemMonView*>(frame->GetActiveView());
    ASSERT_TRUE(table);
    CFlexGridModel& grid = table->Rules()->Grid();
    ASSERT_NO_FATAL_FAILURE(quillettest::TypeMonitorRows(*table->Rules(), {"D300", "D301"}));
    grid.SetTopRow(1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(Run(ID_PLC_MONITOR));
    ASSERT_TRUE(frame->IsMonitoring());
    auto value = [&](int row) { return grid.TextMatrix(row, CElemMonGrid::colValue); };
    EXPECT_TRUE(testutil::WaitFor([&] { return value(1) == "1234"; }, 30000)) << value(1).toStdString();
    EXPECT_TRUE(testutil::WaitFor([&] { return value(2) == "4162"; }, 30000)) << value(2).toStdString();
    // A new value follows.
    ASSERT_TRUE(sim.CommandAndWait(QStringLiteral("module %1 channel 0 -20").arg(slot).toLatin1()));
    EXPECT_TRUE(testutil::WaitFor([&] { return value(1) == "-20"; }, 30000)) << value(1).toStdString();
}
