// The older CANopen sheet's models: slaves added from EDS files, the network rows, OK against
// registers that are missing or shared, the symbol page's typed registers, reassignment and the
// global variable table, the error-control dialog; the thin sheet's OK; slaves of files without a
// product name or device type. The pictures are oldsheetshots_test.cpp's.
#include "app/commmoduleeditor.h"
#include "app/strovikapp.h"
#include "config/canopen/old/oldmappingdlg.h"
#include "config/canopen/old/oldmappingmodel.h"
#include "config/canopen/old/oldmoduledlg.h"
#include "config/canopen/old/oldsheetdlg.h"
#include "config/canopen/tests/canopenedsfixture.h"
#include "config/canopen/tests/oldsheetfixture.h"
#include "config/sysblock/commmodmodel.h"
#include "config/sysblock/sysblockdlg.h"
#include "extlib/fieldbus/canopenoldnet.h"
#include "extlib/gorlen/projtables.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "platform/testing/testpaths.h"
#include "resources/quillet_strings.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace oldsheettest;

TEST_F(OldSheet, SlavesComeFromTheirEdsAndOkWritesOnlyConsistentRegisters)
{
    COldCanOpenSheetModel m(record, catalogue, imports.path(), env);
    EXPECT_EQ(m.AddSlave("io.eds"), 1);
    EXPECT_EQ(m.AddSlave("io.eds"), 2);
    // Nine objects do not fit a PDO: refused, nothing stored.
    EXPECT_EQ(m.AddSlave("big.eds"), 0);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63338});
    EXPECT_EQ(m.Data().slaveList.size(), 2u);
    const auto rows = m.NetworkRows();
    ASSERT_EQ(rows.size(), 31u);
    EXPECT_EQ(rows[1].strName, "IO-8");
    EXPECT_EQ(rows[1].strSupervision, "NONE");
    EXPECT_EQ(rows[2].strNode, "3");
    EXPECT_TRUE(rows[2].strName.isEmpty());

    // New slots have no register: OK names the first send row and writes nothing.
    const QByteArray before = canopenold::WriteRecord(record);
    prompt->Clear();
    EXPECT_FALSE(m.OnOK());
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63345});
    EXPECT_EQ(m.FailedRow(), 1);
    EXPECT_EQ(canopenold::WriteRecord(record), before);
    EXPECT_FALSE(env.modified);

    // Reassigned from D300 / D400: 32-bit objects take two registers.
    m.TxStartText() = "300";
    m.RxStartText() = "400";
    prompt->Answer(IDOK);
    ASSERT_TRUE(m.Reassign());
    QStringList addresses;
    for (const auto& r : m.SymbolRows())
        addresses << r.strAddress;
    EXPECT_EQ(addresses, (QStringList{"D300", "D301", "D303", "D304", "D400", "D401", "D402", "D403"}));
    EXPECT_EQ(m.SymbolRows()[1].strSize, "32 ");
    EXPECT_EQ(m.SymbolRows()[1].strObject, "Counter");
    EXPECT_EQ(m.SymbolRows()[4].strKind, "接收");

    // A receive register on a send one: the row after the S = 4 send rows.
    prompt->Clear();
    ASSERT_TRUE(m.SetRegisterText(6, "D304"));
    EXPECT_FALSE(m.OnOK());
    EXPECT_EQ(m.FailedRow(), 6);
    EXPECT_EQ(canopenold::WriteRecord(record), before);
    ASSERT_TRUE(m.SetRegisterText(6, "D405"));
    EXPECT_TRUE(m.OnOK());
    EXPECT_TRUE(env.modified);
    EXPECT_EQ(record, m.Data());
    EXPECT_EQ(record.rx.wRegister[1], 405);

    // The sheet opened again and confirmed as it was gives the project nothing to save.
    env.modified = false;
    COldCanOpenSheetModel again(record, catalogue, imports.path(), env);
    EXPECT_TRUE(again.OnOK());
    EXPECT_FALSE(env.modified);
}

TEST_F(OldSheet, TypedRegistersAndStarts)
{
    COldCanOpenSheetModel m(record, catalogue, imports.path(), env);
    m.AddSlave("io.eds");
    const struct {
        const char* text;
        bool ok;
        int stored;
    } cases[] = {
        {"d100", true, 100}, {"D+5", true, 5}, {"D-5", false, 0}, {"DX1", false, 0},
        {"D", false, 0},     {"X100", false, 0}, {"D8000", false, 0}, {"D7999", true, 7999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        prompt->Clear();
        const std::uint16_t old = m.Data().slaveList[0].txPdo[0].wRegister[0];
        EXPECT_EQ(m.SetRegisterText(1, QString::fromLatin1(c.text)), c.ok);
        EXPECT_EQ(m.Data().slaveList[0].txPdo[0].wRegister[0], c.ok ? c.stored : old);
        if (!c.ok) {
            ASSERT_EQ(prompt->Records().size(), 1u);
            EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("元件地址%1输入错误，操作取消").arg(QLatin1String(c.text)));
        }
    }
    EXPECT_EQ(m.Data().tx.wRegister[0], 7999);   // the table follows the slot

    // A start beyond 16 bits is refused rather than cut, naming its field, before any question;
    // with both starts good, Cancel to the question changes nothing.
    const struct {
        const char *tx, *rx;
        COldCanOpenSheetModel::StartField refused;
        const char* said;
    } starts[] = {
        {"70000", "0", COldCanOpenSheetModel::emTxStart, "发送映射起始地址(D)：请输入一个在0和65535之间的整数"},
        {"0", "70000", COldCanOpenSheetModel::emRxStart, "接收映射起始地址(D)：请输入一个在0和65535之间的整数"},
        {"0", "", COldCanOpenSheetModel::emRxStart, "接收映射起始地址(D)：请输入一个在0和65535之间的整数"},
    };
    for (const auto& c : starts) {
        SCOPED_TRACE(c.said);
        m.TxStartText() = QString::fromLatin1(c.tx);
        m.RxStartText() = QString::fromLatin1(c.rx);
        prompt->Clear();
        COldCanOpenSheetModel::StartField refused = COldCanOpenSheetModel::emNoStart;
        EXPECT_FALSE(m.Reassign(&refused));
        EXPECT_EQ(refused, c.refused);
        ASSERT_EQ(prompt->Records().size(), 1u);
        EXPECT_EQ(prompt->Records()[0].text, QString::fromUtf8(c.said));
        EXPECT_EQ(m.Data().tx.wStartRegister, 0);
        EXPECT_EQ(m.Data().rx.wStartRegister, 0);
    }
    m.TxStartText() = "300";
    m.RxStartText() = "400";
    prompt->Clear();
    prompt->Answer(IDCANCEL);
    EXPECT_FALSE(m.Reassign());
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63346});
    EXPECT_EQ(m.Data().tx.wStartRegister, 0);
}

TEST_F(OldSheet, GlobalVariablesAreMatchedAndReportedOnlyWhenSaved)
{
    COldCanOpenSheetModel m(record, catalogue, imports.path(), env);
    m.AddSlave("io.eds");
    m.TxStartText() = "300";
    m.RxStartText() = "400";
    prompt->Answer(IDOK);
    m.Reassign();
    m.SetRegisterText(1, "D300");
    // One object without a register, a variable already at D301.
    m.Data().slaveList[0].rxPdo[0].wRegister[1] = canopenold::kNoRegister;
    CGVTItem existing;
    existing.SetSymbol("counter");
    existing.SetAddress("D301");
    env.list.Add(existing);
    prompt->Clear();
    ASSERT_TRUE(m.GenerateGlobals());
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63342});
    ASSERT_EQ(env.list.GetCount(), 4);
    EXPECT_EQ(env.list.GetAt(0).GetAddress(), "D300");
    EXPECT_EQ(env.list.GetAt(0).GetComment(), "1_发送_IO-8_Inputs 1-8_8 ");
    EXPECT_EQ(env.list.GetAt(2).GetAddress(), "");
    EXPECT_EQ(env.list.GetAt(3).GetSymbol(), "counter");
    EXPECT_EQ(env.list.GetAt(3).GetComment(), "1_发送_IO-8_Counter_32 ");
    // Twice adds nothing.
    ASSERT_TRUE(m.GenerateGlobals());
    EXPECT_EQ(env.list.GetCount(), 4);
    // A table that cannot be saved is not reported as entered.
    env.saveWorks = false;
    prompt->Clear();
    EXPECT_FALSE(m.GenerateGlobals());
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63322});
}

TEST_F(OldSheet, MissingEdsDeletedEdsAndErrorControl)
{
    // A slave whose EDS is gone is listed with that said; so is the slave behind it, by its device.
    CCommCanOpen r;
    tagSLAVEINFO gone;
    gone.byNodeId = 1;
    gone.dwProductCode = 0x99;
    r.slaveList.push_back(gone);
    {
        COldCanOpenSheetModel m(r, catalogue, imports.path(), env);
        ASSERT_EQ(m.AddSlave("io.eds"), 2);
        EXPECT_EQ(m.NetworkRows()[0].strName, "0x0/0x99（找不到该从站的设备文件）");
        EXPECT_EQ(m.NetworkRows()[1].strName, "IO-8");

        // Error control: capability from 1017h and 100Ch, ranges checked whatever the mode.
        ASSERT_TRUE(m.CanEditGuarding(2));
        EXPECT_FALSE(m.CanEditGuarding(1));
        COldGuardingModel g = m.Guarding(2);
        EXPECT_EQ(g.Capability(), 3);
        g.Mode() = 1;
        g.strGuardTime = "99";
        EXPECT_FALSE(m.ApplyGuarding(2, g));
        EXPECT_EQ(g.FocusField(), COldGuardingModel::guardTime);
        g.strGuardTime = "500";
        g.strHeartbeat = "250";
        ASSERT_TRUE(m.ApplyGuarding(2, g));
        EXPECT_EQ(m.NetworkRows()[1].strSupervision, "HEARTBEAT");
        EXPECT_EQ(m.Data().slaveList[1].wHeartbeatTime, 250);
        EXPECT_EQ(m.Data().slaveList[1].byHeartbeatIndex, 1);

        // A shipped file is not deleted (it would be back at the next opening, its slaves gone):
        // the user is told so, nothing is asked and nothing changes.
        prompt->Clear();
        EXPECT_FALSE(m.DeleteEds("io.eds"));
        ASSERT_EQ(prompt->Records().size(), 1u);
        EXPECT_TRUE(prompt->Records()[0].text.contains("io.eds")) << prompt->Records()[0].text.toStdString();
        EXPECT_EQ(m.Data().slaveList.size(), 2u);
        EXPECT_TRUE(m.Catalogue().Find("io.eds"));
        // A second file of a device the catalogue has is asked about first; taken, it stands
        // beside the other one.
        const QString imported = QDir(imports.path()).filePath("io.eds");
        prompt->Clear();
        prompt->Answer(IDNO);
        EXPECT_FALSE(m.ImportEds(dir.filePath("io.eds")));
        EXPECT_EQ(prompt->Records().size(), 1u);
        EXPECT_FALSE(QFile::exists(imported));
        prompt->Answer(IDYES);
        ASSERT_TRUE(m.ImportEds(dir.filePath("io.eds")));
        ASSERT_TRUE(m.Catalogue().FindFile(imported));
        EXPECT_TRUE(m.Catalogue().FindFile(dir.filePath("io.eds")));
        ASSERT_EQ(m.AddSlave(imported), 3);
        // After No everything stays; after Yes the slaves of that very file and the file go, and
        // the slave of the other io.eds stays.
        prompt->Answer(IDNO);
        EXPECT_FALSE(m.DeleteEds(imported));
        EXPECT_EQ(m.Data().slaveList.size(), 3u);
        prompt->Answer(IDYES);
        EXPECT_TRUE(m.DeleteEds(imported));
        ASSERT_EQ(m.Data().slaveList.size(), 2u);
        EXPECT_EQ(m.NetworkRows()[1].strName, "IO-8");
        EXPECT_FALSE(m.Catalogue().FindFile(imported));
        EXPECT_FALSE(QFile::exists(imported));
        EXPECT_TRUE(QFile::exists(dir.filePath("io.eds")));
        EXPECT_TRUE(env.modified);
        // Imported again it is back, and importing the imported file itself fails.
        prompt->Answer(IDYES);
        EXPECT_TRUE(m.ImportEds(dir.filePath("io.eds")));
        EXPECT_TRUE(m.Catalogue().FindFile(imported));
        prompt->Clear();
        EXPECT_FALSE(m.ImportEds(imported));
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63347});
    }
    EXPECT_EQ(r.slaveList.size(), 1u);   // never confirmed
}

TEST_F(OldSheet, TheSheetStaysOpenOnTheSymbolPageAtTheFailedRow)
{
    COldCanOpenSheetModel m(record, catalogue, imports.path(), env);
    m.AddSlave("io.eds");
    COldCanOpenSheetDlg sheet(m);
    sheet.show();
    sheet.PressButton(IDOK);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.GetActiveIndex(), 2);
    QTreeWidget* grid = sheet.SymbolPage()->Symbols();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->topLevelItemCount(), 4);
    EXPECT_EQ(grid->indexOfTopLevelItem(grid->currentItem()), 0);
    EXPECT_TRUE(record.slaveList.empty());
    sheet.SetActivePage(0);
    EXPECT_EQ(sheet.NetworkPage()->Network()->topLevelItem(0)->text(1), "IO-8");
    EXPECT_EQ(sheet.NetworkPage()->Catalogue()->topLevelItemCount(), 2);
}

// A node whose receive mapping may be changed, with objects of every access and two sizes.
TEST_F(OldSheet, MappingPageAddsRemovesAndRestores)
{
    Write("rw.eds", RwEds());
    catalogue.Load({dir.path()});
    COldCanOpenSheetModel m(record, catalogue, imports.path(), env);
    ASSERT_EQ(m.AddSlave("rw.eds"), 1);
    ASSERT_EQ(m.AddSlave("io.eds"), 2);
    COldMappingModel map(m);
    map.SetReceive(false);
    map.ShowSlave(2);
    map.OnSetActive();
    EXPECT_TRUE(map.IsReceive());
    ASSERT_TRUE(map.Slave());
    EXPECT_EQ(map.Slave()->byNodeId, 1);
    const auto [rx, tx] = OfferedSections(map);
    EXPECT_EQ(rx, (QStringList{"6000sub1", "6200sub1", "6200sub2", "6402"}));
    EXPECT_EQ(tx, (QStringList{"6000sub1", "6200sub1", "6200sub2", "6401sub1", "6404"}));   // a constant is read-only
    // The tree: a root per object, " n-Name" children, and an object without sub-index as a leaf.
    const auto tree = map.ObjectTree();
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[1].strText, "6200");
    EXPECT_EQ(tree[1].children, (QStringList{" 1-Out 1", " 2-Out 2"}));
    EXPECT_EQ(tree[2].strText, "6402");
    EXPECT_TRUE(tree[2].children.isEmpty());
    EXPECT_EQ(COldMappingModel::TreeSection("6200", " 2-Out 2"), "6200sub2");
    EXPECT_EQ(COldMappingModel::TreeSection("6402", {}), "6402");
    // The PDO and object grids' texts; the receive PDO's parameters are all the user's.
    ASSERT_EQ(map.PdoRows().size(), 1u);
    EXPECT_EQ(map.PdoRows()[0].strIndex, "1600");
    EXPECT_EQ(map.PdoRows()[0].strCobId, "201");
    ASSERT_EQ(map.ObjectRows(0).size(), 2u);
    EXPECT_EQ(map.ObjectRows(0)[1].strName, "Out 2");
    EXPECT_EQ(map.ObjectRows(0)[1].strSection, "6200sub2");
    EXPECT_EQ(map.ObjectRows(0)[1].strSize, "16");
    EXPECT_EQ(map.PdoParamAccess(0), 7);
    EXPECT_EQ(map.PdoParamAccess(1), -1);

    // Two 16-bit objects take a 32-bit one (64 bits); an 8-bit one more is refused.
    prompt->Clear();
    ASSERT_TRUE(map.AddObject(0, "6401sub1"));
    EXPECT_FALSE(map.AddObject(0, "6000sub1"));
    EXPECT_FALSE(map.AddObject(0, "6402"));   // REAL32 has no size the record keeps
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{63338, 63332}));
    EXPECT_TRUE(prompt->Records()[0].text.endsWith(
        g_DialogText(QStringLiteral("此PDO已映射 %1 个对象、%2 位；一个PDO最多 %3 个对象、%4 位，此对象有 %5 位。")).arg(3).arg(64).arg(8).arg(64).arg(8)))
        << prompt->Records()[0].text.toStdString() << ": the bits used, the limit and the object's";
    const tagSLAVEPDO& p = m.Data().slaveList[0].rxPdo[0];
    EXPECT_EQ(p.byObjectCount, 3);
    EXPECT_EQ(p.dwObject[2], 0x64010120u);
    EXPECT_EQ(m.Data().rx.wObjectCount, 5);
    EXPECT_TRUE(m.Data().slaveList[0].dwRxFlags & 1);

    // Removing object 1 of 3: the others move up and take over the slots' registers.
    m.TxStartText() = "300";
    m.RxStartText() = "400";
    prompt->Answer(IDOK);
    ASSERT_TRUE(m.Reassign());
    EXPECT_EQ((std::vector<int>(p.wRegister.begin(), p.wRegister.begin() + 3)), (std::vector<int>{400, 401, 402}));
    ASSERT_TRUE(map.RemoveObject(0, 0));
    EXPECT_EQ(p.byObjectCount, 2);
    EXPECT_EQ(p.dwObject[0], 0x62000210u);
    EXPECT_EQ(p.dwObject[1], 0x64010120u);
    EXPECT_EQ(p.dwObject[2], 0u);
    EXPECT_EQ((std::vector<int>(p.wRegister.begin(), p.wRegister.begin() + 3)), (std::vector<int>{400, 401, 402}));
    EXPECT_EQ(p.bySize[1], 4);

    // Node 2's receive mapping is read-only: no adding or removing, but "默认" still works.
    map.ShowSlave(2);
    prompt->Clear();
    EXPECT_FALSE(map.AddObject(0, "6200sub1"));
    EXPECT_FALSE(map.RemoveObject(0, 0));
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{63449, 63449}));
    m.Data().slaveList[1].rxPdo[0].byObjectCount = 1;
    ASSERT_TRUE(map.RestoreDefault(0));
    EXPECT_EQ(m.Data().slaveList[1].rxPdo[0].byObjectCount, 2);
    ASSERT_TRUE(map.SetParameters(0, 1, 10, 0));
    EXPECT_EQ(m.Data().slaveList[1].rxPdo[0].byTransType, 1);
    EXPECT_TRUE(m.Data().slaveList[1].dwRxFlags & (1u << 4));
}

// The PDO dialog: the mode and the enabled edits from the stored type and the access value, the
// mode buttons, and what OK reads.
TEST(OldPdoParam, ModesAccessAndOk)
{
    quillet_InitStringResources();
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    CScopedScriptedPrompt prompt;
    const struct {
        int type, inhibit, event, access;
        int mode;
        const char *typeText, *inhibitText, *eventText;
        bool typeOn, eventOn;
    } cases[] = {
        {5, 10, 20, 7, COldPdoParamModel::cyclic, "5", "10", "0", true, false},
        {0, 10, 20, 7, COldPdoParamModel::acyclic, "1", "10", "0", false, false},
        {254, 10, 20, 7, COldPdoParamModel::manufacturerEvent, "1", "10", "20", false, true},
        {255, 10, 20, 3, COldPdoParamModel::profileEvent, "1", "10", "0", false, false},
        {250, 10, 20, 7, COldPdoParamModel::noMode, "250", "10", "20", false, true},
        {5, 10, 20, 4, COldPdoParamModel::cyclic, "0", "0", "0", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type * 10 + c.access);
        COldPdoParamModel m(c.type, c.inhibit, c.event, c.access);
        EXPECT_EQ(m.GetMode(), c.mode);
        EXPECT_EQ(m.strType, c.typeText);
        EXPECT_EQ(m.strInhibit, c.inhibitText);
        EXPECT_EQ(m.strEvent, c.eventText);
        EXPECT_EQ(m.TypeEnabled(), c.typeOn);
        EXPECT_EQ(m.EventEnabled(), c.eventOn);
        EXPECT_EQ(m.ModesEnabled(), (c.access & 1) != 0);
        EXPECT_EQ(m.InhibitEnabled(), (c.access & 2) != 0);
    }

    // Cyclic to profile event: the event timer opens, OK stores 255; back to cyclic it closes at 0.
    COldPdoParamModel m(5, 10, 20, 7);
    m.SetMode(COldPdoParamModel::profileEvent);
    EXPECT_TRUE(m.EventEnabled());
    m.strEvent = "300";
    ASSERT_TRUE(m.OnOK());
    EXPECT_EQ(m.TransType(), 255);
    EXPECT_EQ(m.EventTimer(), 300);
    m.SetMode(COldPdoParamModel::cyclic);
    EXPECT_EQ(m.strEvent, "0");
    EXPECT_EQ(m.strType, "1");
    m.strType = "241";
    EXPECT_FALSE(m.OnOK());
    EXPECT_EQ(m.FocusField(), COldPdoParamModel::typeEdit);
    EXPECT_EQ(prompt->Records().back().text, QStringLiteral("同步循环(1-240)：请输入一个在1和240之间的整数"));
    m.strType = "240";
    m.strInhibit = "65536";
    EXPECT_FALSE(m.OnOK());
    EXPECT_EQ(m.FocusField(), COldPdoParamModel::inhibitEdit);
    m.strInhibit = "65535";
    ASSERT_TRUE(m.OnOK());
    EXPECT_EQ(m.TransType(), 240);
    EXPECT_EQ(m.InhibitTime(), 65535);
    EXPECT_EQ(m.EventTimer(), 0);

    // A type the slave keeps to itself stays as stored, though its edit shows 0.
    COldPdoParamModel fixed(7, 10, 20, 6);
    ASSERT_TRUE(fixed.OnOK());
    EXPECT_EQ(fixed.TransType(), 7);
    EXPECT_EQ(fixed.InhibitTime(), 10);
}

TEST_F(OldSheet, MappingPageWiring)
{
    Write("rw.eds", RwEds());
    catalogue.Load({dir.path()});
    COldCanOpenSheetModel m(record, catalogue, imports.path(), env);
    ASSERT_EQ(m.AddSlave("rw.eds"), 1);
    COldCanOpenSheetDlg sheet(m);
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(1));
    COldMappingPage* page = sheet.MappingPage();
    // Opens on the receive PDOs of node 1 with its first PDO's objects.
    EXPECT_EQ(page->Direction()->currentIndex(), 1);
    EXPECT_EQ(page->Slaves()->topLevelItemCount(), 31);
    EXPECT_EQ(page->Slaves()->topLevelItem(0)->text(1), "IO-RW");
    ASSERT_EQ(page->Pdos()->topLevelItemCount(), 1);
    EXPECT_EQ(page->Mapped()->topLevelItemCount(), 2);
    EXPECT_EQ(page->Objects()->topLevelItemCount(), 3);

    // A double click on a leaf adds it; on a root with children nothing happens.
    page->AddObject(page->Objects()->topLevelItem(1));
    EXPECT_EQ(page->Mapped()->topLevelItemCount(), 2);
    page->AddObject(page->Objects()->topLevelItem(0)->child(0));
    ASSERT_EQ(page->Mapped()->topLevelItemCount(), 3);
    EXPECT_EQ(page->Mapped()->topLevelItem(2)->text(2), "6000sub1");
    page->Mapped()->setCurrentItem(page->Mapped()->topLevelItem(0));
    page->RemoveButton()->click();
    ASSERT_EQ(page->Mapped()->topLevelItemCount(), 2);
    EXPECT_EQ(page->Mapped()->topLevelItem(0)->text(2), "6200sub2");
    page->DefaultButton()->click();
    EXPECT_EQ(page->Mapped()->topLevelItem(0)->text(2), "6200sub1");

    // The PDO dialog's OK reaches the grid and the record's copy; Cancel changes nothing.
    {
        CScopedModalRunner runner([](QDialog& d) {
            auto& dlg = dynamic_cast<COldPdoDlg&>(d);
            dlg.ModeButton(COldPdoParamModel::manufacturerEvent)->click();
            EXPECT_TRUE(dlg.EventEdit()->isEnabled());
            EXPECT_FALSE(dlg.TypeEdit()->isEnabled());
            dlg.EventEdit()->setText("50");
            Q_EMIT dlg.EventEdit()->textEdited("50");
            dlg.accept();
            return dlg.result();
        });
        page->EditPdo(1);
    }
    EXPECT_EQ(page->Pdos()->topLevelItem(0)->text(4), "254");
    EXPECT_EQ(page->Pdos()->topLevelItem(0)->text(6), "50");
    EXPECT_EQ(m.Data().slaveList[0].rxPdo[0].wEventTimer, 50);
    {
        CScopedModalRunner runner;
        page->EditPdo(1);
        page->EditPdo(2);   // no such PDO: no dialog
        EXPECT_EQ(runner.Dialogs(), QStringList{"COldPdoDlg"});
    }
    EXPECT_EQ(m.Data().slaveList[0].rxPdo[0].byTransType, 254);

    // Node 2 has no slave: everything empties; the transmit side lists what may be read.
    page->ShowSlave(2);
    EXPECT_EQ(page->Pdos()->topLevelItemCount(), 0);
    EXPECT_EQ(page->Objects()->topLevelItemCount(), 0);
    EXPECT_TRUE(record.slaveList.empty());
}

// The module page's fields by their sources: the station byte and the baud byte keep bit 7 for
// "set by software"; the DIP switch stores station 1 and baud code 6.
TEST(OldModulePage, SourcesStationAndBaud)
{
    quillet_InitStringResources();
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    CScopedScriptedPrompt prompt;
    const struct {
        std::uint8_t station, baud;
        int stationSource;
        const char* stationText;
        int baudSource, baudPos;
    } opens[] = {
        {0x85, 0x83, COldModulePageModel::software, "5", COldModulePageModel::software, 2},
        {0x05, 0x06, COldModulePageModel::dipSwitch, "1", COldModulePageModel::dipSwitch, 5},
        {0x80, 0x00, COldModulePageModel::software, "0", COldModulePageModel::dipSwitch, -1},
    };
    for (const auto& c : opens) {
        SCOPED_TRACE(c.station);
        CCommCanOpen r;
        r.byStation = c.station;
        r.byBaud = c.baud;
        COldModulePageModel m(r, 1);
        EXPECT_EQ(m.StationSource(), c.stationSource);
        EXPECT_EQ(m.StationText(), c.stationText);
        EXPECT_EQ(m.StationEnabled(), c.stationSource == COldModulePageModel::software);
        EXPECT_EQ(m.BaudSource(), c.baudSource);
        EXPECT_EQ(m.BaudPos(), c.baudPos);
    }

    // Saved with both DIP sources, then reopened: station 1, baud "500", the sources kept.
    CCommCanOpen r;
    r.byStation = 0x85;
    r.byBaud = 0x88;
    r.byProtocol = 1;
    {
        COldModulePageModel m(r, 0);
        EXPECT_EQ(m.DipSwitchText(), "不使用");
        EXPECT_TRUE(m.MasterEnabled());
        m.StationSource() = COldModulePageModel::dipSwitch;
        m.BaudSource() = COldModulePageModel::dipSwitch;
        m.HeartbeatText() = "1500";
        ASSERT_TRUE(m.OnOK());
    }
    EXPECT_EQ(r.byStation, 1);
    EXPECT_EQ(r.byBaud, 6);
    EXPECT_EQ(r.dwHeartbeatTime, 1500u);
    {
        COldModulePageModel m(r, 1);
        EXPECT_EQ(m.DipSwitchText(), "拨码设置");
        EXPECT_EQ(m.BaudSource(), COldModulePageModel::dipSwitch);
        EXPECT_EQ(COldModulePageModel::BaudTexts()[m.BaudPos()], "500");
        // A software station outside 1..63 is refused and nothing is written.
        m.StationSource() = COldModulePageModel::software;
        m.StationText() = "64";
        m.Protocol() = COldModulePageModel::slave;
        EXPECT_FALSE(m.OnOK());
        EXPECT_EQ(m.FocusField(), COldModulePageModel::station);
        EXPECT_EQ(prompt->Records().back().text, QStringLiteral("站号：请输入一个取值范围在【1～63】之间的数"));
        EXPECT_EQ(r.byProtocol, 1);
        m.StationText() = "63";
        m.BaudSource() = COldModulePageModel::software;
        m.BaudPos() = 7;
        ASSERT_TRUE(m.OnOK());
    }
    EXPECT_EQ(r.byProtocol, 0);
    EXPECT_EQ(r.byStation, 0x80 | 63);
    EXPECT_EQ(r.byBaud, 0x80 | 8);
}

// No sheet of the program adds the module and linking pages: a sheet built here holds them. The
// master button runs the older sheet on the page's record; the page's OK keeps a refused station.
TEST_F(OldSheet, ModuleAndLinkingPagesInASheet)
{
    CCommCanOpen module;
    module.byStation = 0x82;
    module.byBaud = 0x85;
    COldModulePageModel model(module, 1);
    int masterRuns = 0;
    CPropertySheet sheet(QStringLiteral("CANopen"));
    auto* page = new COldModulePage(model, [&](CCommCanOpen& r) {
        ++masterRuns;
        COldCanOpenSheetModel m(r, catalogue, imports.path(), env);
        m.AddSlave("io.eds");
        m.TxStartText() = "300";
        m.RxStartText() = "400";
        prompt->Answer(IDOK);
        ASSERT_TRUE(m.Reassign());
        ASSERT_TRUE(m.OnOK());
    });
    sheet.AddPage(page);
    sheet.AddPage(new COldLinkingPage);
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(0));
    EXPECT_EQ(page->StationEdit()->text(), "2");
    EXPECT_EQ(page->BaudList()->currentText(), "250");
    // A slave has no master configuration.
    EXPECT_FALSE(page->MasterButton()->isEnabled());
    EXPECT_FALSE(page->HeartbeatEdit()->isEnabled());
    page->ProtocolList()->setCurrentIndex(1);
    Q_EMIT page->ProtocolList()->activated(1);
    ASSERT_TRUE(page->MasterButton()->isEnabled());
    page->MasterButton()->click();
    EXPECT_EQ(masterRuns, 1);
    EXPECT_EQ(module.slaveList.size(), 1u);
    page->SourceButton(0, COldModulePageModel::dipSwitch)->click();
    EXPECT_FALSE(page->StationEdit()->isEnabled());
    ASSERT_TRUE(sheet.SetActivePage(1));
    sheet.PressButton(IDOK);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(module.byProtocol, 1);
    EXPECT_EQ(module.byStation, 1);
    EXPECT_EQ(module.byBaud, 0x85);
    EXPECT_EQ(module.slaveList.size(), 1u);
}

// The module page as a user takes it in its sheet shown: the software source clicked, the station
// typed out of range and refused with the page kept, a baud chosen with the keys, OK clicked.
TEST_F(OldSheet, ModulePageTypedAndClickedAsAUserDoes)
{
    CCommCanOpen module;   // station and baud from the DIP switches
    COldModulePageModel model(module, 1);
    CPropertySheet sheet(QStringLiteral("CANopen"));
    auto* page = new COldModulePage(model, [](CCommCanOpen&) {});
    sheet.AddPage(page);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_TRUE(sheet.SetActivePage(0));
    EXPECT_FALSE(page->StationEdit()->isEnabled());
    EXPECT_EQ(page->StationEdit()->text(), "1");
    QTest::mouseClick(page->SourceButton(0, COldModulePageModel::software), Qt::LeftButton);
    ASSERT_TRUE(page->StationEdit()->isEnabled());
    QTest::mouseClick(page->StationEdit(), Qt::LeftButton);
    QTest::keyClick(page->StationEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(page->StationEdit(), QStringLiteral("64"));
    QTest::mouseClick(sheet.GetButton(IDOK), Qt::LeftButton);
    EXPECT_EQ(prompt->Records().back().text, QStringLiteral("站号：请输入一个取值范围在【1～63】之间的数"));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(module.byStation, 0) << "a refused station writes nothing";
    QTest::keyClick(page->StationEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(page->StationEdit(), QStringLiteral("12"));
    QTest::mouseClick(page->SourceButton(1, COldModulePageModel::software), Qt::LeftButton);
    ASSERT_TRUE(page->BaudList()->isEnabled());
    page->BaudList()->setFocus();
    QTest::keyClick(page->BaudList(), Qt::Key_End);   // "1000"
    QTest::mouseClick(sheet.GetButton(IDOK), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(module.byStation, 0x80 | 12);
    EXPECT_EQ(module.byBaud, 0x80 | 8);
}

// A model with communication modules and CANopen among them (no shipped model has both): the
// module page's CANopen row opens the older sheet on the module's record with the EDS files of the
// configuration folder. Cancel leaves the system block byte for byte; OK writes the module back; a
// kind committed unchanged keeps a Profibus module's id and buffer.
TEST_F(OldSheet, CommunicationModulePageOpensTheSheetOnTheModule)
{
    class CFolderModuleEditor : public ICanOpenModuleEditor {
    public:
        CFolderModuleEditor(IOldCanOpenEnv& env, QString folder) : m_env(env), m_folder(std::move(folder)) {}
        int EditCanOpenModule(QByteArray& body) override { return g_RunOldCanOpenModule(body, m_env, {m_folder}); }

    private:
        IOldCanOpenEnv& m_env;
        QString m_folder;
    };
    CStrovikApp app;
    CFolderModuleEditor editor(env, dir.path());
    app.Services().Provide<ICanOpenModuleEditor>(&editor);
    tagSysBlockCaps caps;
    caps.commModalSupport = 1;
    caps.supportCanOpenModal = 1;
    tagSysBlockInfo info;
    CCommModal profibus = CCommModulesModel::NewModule(CCommModal::emProfibus);
    profibus.wId = 2;
    CProfibusModel::SetStartRegister(profibus, 7100);
    CCommModal can = CCommModulesModel::NewModule(CCommModal::emCanOpen);
    can.wId = 1;
    info.m_commModals = {profibus, can};
    const QByteArray before = info.GetDownloadImage();

    bool confirm = false;
    QStringList dialogs;
    CScopedModalRunner runner([&](QDialog& d) {
        dialogs << d.metaObject()->className();
        auto* sheet = qobject_cast<COldCanOpenSheetDlg*>(&d);
        if (!sheet)
            return int(QDialog::Rejected);
        EXPECT_TRUE(sheet->Model().Catalogue().Find("io.eds"));
        EXPECT_EQ(sheet->Model().AddSlave("io.eds"), 1);
        sheet->Model().TxStartText() = "300";
        sheet->Model().RxStartText() = "400";
        prompt->Answer(IDOK);
        EXPECT_TRUE(sheet->Model().Reassign());
        if (confirm)
            sheet->accept();
        else
            sheet->reject();
        return sheet->result();
    });
    const auto openRow = [&](bool ok) {
        CSystemBlockDlg sheet(QStringLiteral("系统块"), caps, &info, 6, true);
        const int page = sheet.Model().IndexOf(CSysBlockPageModel::emCommModules);
        EXPECT_GE(page, 0);
        sheet.SetActivePage(page);
        CFlexGridModel& g = sheet.Page(page)->Grid()->Grid();
        EXPECT_EQ(g.TextMatrix(2, 0), QStringLiteral("CANopen 模块"));
        // The Profibus row's kind committed as it is keeps the module.
        g.SetTextMatrix(1, 0, g.TextMatrix(1, 0));
        g.Events.AfterEdit(1, 0);
        confirm = ok;
        g.Events.CellButtonClick(2, 1);
        sheet.OnOK();
    };
    openRow(false);
    EXPECT_EQ(dialogs, QStringList{"COldCanOpenSheetDlg"});
    EXPECT_EQ(info.GetDownloadImage(), before);

    openRow(true);
    ASSERT_EQ(info.m_commModals.size(), 2u);
    EXPECT_EQ(info.m_commModals[0].wId, 2);
    EXPECT_EQ(CProfibusModel::StartRegister(info.m_commModals[0]), 7100);
    CCommCanOpen module;
    ASSERT_TRUE(canopenold::ReadModule(info.m_commModals[1].body, module));
    ASSERT_EQ(module.slaveList.size(), 1u);
    EXPECT_EQ(module.tx.wStartRegister, 300);
    EXPECT_EQ(module.slaveList[0].txPdo[0].wRegister[0], 300);
    // Stored and read back, the module keeps its record.
    tagSysBlockInfo back;
    ASSERT_TRUE(back.SetFromDownloadImage(info.GetDownloadImage()));
    EXPECT_EQ(back.m_commModals, info.m_commModals);
    app.Services().Withdraw<ICanOpenModuleEditor>(&editor);
}

// The traits of the files users bring: no product name, no device type default, "PDOMapping=0x1",
// objects from 1001h and from A000h up.
TEST_F(OldSheet, AProductLessSlaveIsNamedByItsFileAndOffersItsObjects)
{
    ASSERT_TRUE(QFile::copy(g_SourcePath(QStringLiteral("extlib/fieldbus/tests/data/eds/traits-io.eds")), dir.filePath("traits-io.eds")));
    catalogue.Load({dir.path()});
    COldCanOpenSheetModel m(record, catalogue, imports.path(), env);
    ASSERT_EQ(m.AddSlave("traits-io.eds"), 1);
    EXPECT_EQ(m.NetworkRows()[0].strName, "traits-io.eds");
    // Added once: a second press takes the next node, and both stand in the grid.
    ASSERT_EQ(m.AddSlave("traits-io.eds"), 2);
    EXPECT_EQ(m.NetworkRows()[1].strName, "traits-io.eds");
    EXPECT_EQ(m.Data().slaveList.size(), 2u);

    COldMappingModel map(m);
    map.OnSetActive();
    ASSERT_TRUE(map.Slave());
    const auto [rx, tx] = OfferedSections(map);
    EXPECT_EQ(rx, (QStringList{"2000", "6200sub1"}));
    EXPECT_EQ(tx, (QStringList{"1001", "2000", "6000sub1", "6200sub1", "A000"}));
    // The loopback word into the second PDO of each side.
    ASSERT_EQ(map.PdoRows().size(), 2u);
    EXPECT_TRUE(map.AddObject(1, "2000"));
    map.SetReceive(false);
    EXPECT_TRUE(map.AddObject(1, "2000"));
    EXPECT_EQ(map.ObjectRows(1).size(), 1u);
    EXPECT_EQ(map.ObjectRows(1)[0].strSize, "16");
    EXPECT_TRUE(prompt->Ids().empty());
}

TEST_F(OldSheet, TheNetworkPageIsFilledWhenTheSheetFirstShows)
{
    COldCanOpenSheetModel m(record, catalogue, imports.path(), env);
    ASSERT_EQ(m.AddSlave("io.eds"), 1);
    COldCanOpenSheetDlg sheet(m);
    sheet.show();
    QApplication::processEvents();
    ASSERT_TRUE(sheet.NetworkPage()->Network());
    EXPECT_EQ(sheet.NetworkPage()->Network()->topLevelItem(0)->text(1), "IO-8");
    EXPECT_EQ(sheet.NetworkPage()->Catalogue()->topLevelItemCount(), 2);
    sheet.hide();
}

// On a screen of 800 × 600 (a 1600-pixel screen at 200 %) every page of the sheet, the mapping
// page with its seven PDO columns included, leaves OK and Cancel on the screen.
TEST_F(OldSheet, EveryPageFitsTheScreenWithItsButtons)
{
    COldCanOpenSheetModel m(record, catalogue, imports.path(), env);
    m.AddSlave("io.eds");
    COldCanOpenSheetDlg sheet(m);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    const QRect screen = sheet.screen()->availableGeometry();
    ASSERT_LE(screen.width(), 1000) << "the test screen is small";
    QTabBar* tabs = sheet.findChild<QTabWidget*>()->tabBar();
    for (int t = 0; t < tabs->count(); ++t) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(t).center());
        QApplication::processEvents();
        EXPECT_LE(sheet.frameGeometry().width(), screen.width()) << t;
        for (int id : {IDOK, IDCANCEL}) {
            QPushButton* b = sheet.GetButton(id);
            ASSERT_TRUE(b);
            const QRect at(b->mapToGlobal(QPoint(0, 0)), b->size());
            EXPECT_TRUE(screen.contains(at)) << "page " << t << " button " << id;
        }
    }
    sheet.hide();
}

// The network page's import with a file the reader refuses: the message names the file and the
// reason, and the file is not left in the import folder, where the catalogue would never list it.
TEST_F(OldSheet, ARefusedImportSaysWhyAndLeavesNoCopy)
{
    QTemporaryDir outside;
    const QString tooLong = QDir(outside.path()).filePath(QStringLiteral("toolong.eds"));
    {
        QFile f(tooLong);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[DeviceInfo]\nProductName=" + QByteArray(eds::kMaxLineBytes + 1, 'x') + "\n");
    }
    COldCanOpenSheetModel m(record, catalogue, imports.path(), env);
    COldCanOpenSheetDlg sheet(m);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QPushButton* import = nullptr;
    for (QPushButton* b : sheet.NetworkPage()->findChildren<QPushButton*>())
        if (b->text() == g_DialogText(QStringLiteral("导入")))
            import = b;
    ASSERT_TRUE(import);
    prompt->Clear();
    prompt->AnswerFile(tooLong);
    QTest::mouseClick(import, Qt::LeftButton);
    QStringList said;
    for (const auto& r : prompt->Records())
        if (!r.isFile)
            said << r.text;
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QDir::toNativeSeparators(tooLong))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QString::number(eds::kMaxLineBytes))) << said[0].toStdString();
    EXPECT_FALSE(QFile::exists(QDir(imports.path()).filePath(QStringLiteral("toolong.eds"))));
    EXPECT_FALSE(m.Catalogue().Find(QStringLiteral("toolong.eds")));
    sheet.hide();
}

}  // namespace
