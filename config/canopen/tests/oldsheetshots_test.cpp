// Pictures of the older CANopen sheet's pages and dialogs, in Chinese and English, when
// QUILLET_SCREENSHOT_DIR is set: over the test's own EDS texts, and over the project's EDS files
// with the traits users bring (a file without product name, "PDOMapping=0x1").
#include "config/canopen/old/oldmappingdlg.h"
#include "config/canopen/old/oldmoduledlg.h"
#include "config/canopen/old/oldsheetdlg.h"
#include "config/canopen/tests/canopenedsfixture.h"
#include "config/canopen/tests/oldsheetfixture.h"
#include "platform/testing/testpaths.h"
#include "platform/widgets/propertysheet.h"

#include <QComboBox>
#include <QTreeWidget>

namespace {
using namespace oldsheettest;

// OldSheet already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base. The parameter is the language identifier handed
// to CShots.
class OldSheetScreens : public OldSheet, public ::testing::WithParamInterface<int> {};

TEST_P(OldSheetScreens, PagesAndErrorControl)
{
    const canopentest::CShots shot(GetParam());
    if (shot.Off())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set, or no English tables built";
    // SetUp has already loaded the folder without this file, hence the second Load before AddSlave
    // names it.
    Write("rw.eds", RwEds());
    catalogue.Load({dir.path()});
    COldCanOpenSheetModel m(record, catalogue, imports.path(), env);
    m.AddSlave("rw.eds");
    m.AddSlave("io.eds");
    m.TxStartText() = "300";
    m.RxStartText() = "400";
    // Scripted before the call, so that a prompt raised inside Reassign finds its answer waiting.
    prompt->Answer(IDOK);
    m.Reassign();
    COldCanOpenSheetDlg sheet(m);
    sheet.SetActivePage(0);
    auto* eds = sheet.NetworkPage()->Catalogue();
    // Relies on at least two files in the catalogue, the second with a child; the folder holds
    // three here.
    eds->setCurrentItem(eds->topLevelItem(1)->child(0));
    shot(sheet, "canopen-old-network");
    sheet.SetActivePage(2);
    shot(sheet, "canopen-old-symbol");
    // Pages are addressed by position: 0 network, 1 mapping, 2 symbols. The order of the pictures
    // is free, but the page must be active before its picture is taken.
    sheet.SetActivePage(1);
    auto* objects = sheet.MappingPage()->Objects();
    objects->expandAll();
    objects->setCurrentItem(objects->topLevelItem(0));
    shot(sheet, "canopen-old-mapping");
    // The dialog's model takes single values of one transmit PDO, so the dialog can be pictured
    // without being opened from the mapping page.
    const tagSLAVEPDO& p = m.Data().slaveList[0].txPdo[0];
    COldPdoParamModel param(p.byTransType, p.wInhibitTime, p.wEventTimer, 7);
    COldPdoDlg pdo(param);
    shot(pdo, "canopen-old-pdo");
    // Changed only after the sheet's own pictures are taken, and before the module page's model is
    // built from the same data.
    m.Data().byStation = 0x82;
    m.Data().byBaud = 0x86;
    COldModulePageModel module(m.Data(), 1);
    module.Protocol() = COldModulePageModel::master;
    CPropertySheet moduleSheet(g_LoadString(63343));
    // The page's callback is left empty, since the picture needs nothing done with the record.
    moduleSheet.AddPage(new COldModulePage(module, [](CCommCanOpen&) {}));
    moduleSheet.AddPage(new COldLinkingPage);
    moduleSheet.SetActivePage(0);
    shot(moduleSheet, "canopen-old-module");
    moduleSheet.SetActivePage(1);
    shot(moduleSheet, "canopen-old-linking");
    COldGuardingModel g = m.Guarding(2);
    g.Mode() = 1;
    COldGuardingDlg guarding(g);
    shot(guarding, "canopen-old-guarding");
}

// The sheet over the files users bring: a slave whose file names no product stands under the
// file's name, and the mapping page offers its objects, the 0x1 form of "PDOMapping" included.
TEST_P(OldSheetScreens, FilesUsersBring)
{
    const canopentest::CShots shot(GetParam());
    if (shot.Off())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set, or no English tables built";
    // QFile::copy refuses to overwrite, which suits the fresh folder each test gets; a missing
    // source file ends the test here.
    for (const char* name : {"traits-io.eds", "traits-drive.eds"})
        ASSERT_TRUE(QFile::copy(g_SourcePath(QStringLiteral("extlib/fieldbus/tests/data/eds/")) + QLatin1String(name),
                                dir.filePath(QLatin1String(name))));
    catalogue.Load({dir.path()});
    COldCanOpenSheetModel m(record, catalogue, imports.path(), env);
    // The two calls return 1 and then 2. The checks are fatal because the pages below need both
    // slaves.
    ASSERT_EQ(m.AddSlave("traits-io.eds"), 1);
    ASSERT_EQ(m.AddSlave("traits-drive.eds"), 2);
    COldCanOpenSheetDlg sheet(m);
    sheet.show();
    QTreeWidget* eds = sheet.NetworkPage()->Catalogue();
    // Searched by text rather than by position, as the folder also holds the two files from SetUp.
    for (int r = 0; r < eds->topLevelItemCount(); ++r)
        if (eds->topLevelItem(r)->text(0) == QLatin1String("traits-io.eds"))
            eds->setCurrentItem(eds->topLevelItem(r)->child(0));
    shot(sheet, "canopen-old-network-files");
    sheet.SetActivePage(1);
    COldMappingPage* map = sheet.MappingPage();
    map->Direction()->setCurrentIndex(0);
    // Setting the index from code does not emit activated, which Qt keeps for a user's choice, so
    // the signal is sent by hand to let the page follow the direction.
    emit map->Direction()->activated(0);
    map->Pdos()->setCurrentItem(map->Pdos()->topLevelItem(1));
    // Objects are matched by the index shown in the first column and go to the PDO selected just
    // above, so that selection has to come first.
    for (const char* object : {"2000", "A000", "1001"})
        for (int r = 0; r < map->Objects()->topLevelItemCount(); ++r)
            if (map->Objects()->topLevelItem(r)->text(0) == QLatin1String(object))
                map->AddObject(map->Objects()->topLevelItem(r));
    map->Objects()->expandAll();
    map->Objects()->setCurrentItem(map->Objects()->topLevelItem(0));
    // One row for each of the three objects; an object the page did not offer would leave fewer.
    // The check is not fatal, so the picture is still taken and shows what was there.
    EXPECT_EQ(map->Mapped()->topLevelItemCount(), 3);
    shot(sheet, "canopen-old-mapping-files");
}

// Each test runs twice, once with 2052 (Chinese) and once with 1033 (English).
INSTANTIATE_TEST_SUITE_P(Languages, OldSheetScreens, ::testing::Values(2052, 1033));

}  // namespace
