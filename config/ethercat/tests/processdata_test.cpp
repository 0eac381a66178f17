// The process-data pages of a slave without widgets: PDO assignment with its exclusions, the
// start-up list with its generated rows, the I/O mapping with the element dialog and automatic
// fill, the slots of a modular slave and the object entry dialog, on a description written for
// the tests (a fixed and a free PDO per direction, an exclusion pair, a coupler with two module
// types).
#include "config/ethercat/slave/iomapmodel.h"
#include "config/ethercat/slave/objentrymodel.h"
#include "config/ethercat/slave/pdomodel.h"
#include "config/ethercat/slave/slotsmodel.h"
#include "config/ethercat/slave/startparammodel.h"
#include "extlib/fieldbus/esilookup.h"
#include "extlib/fieldbus/esireader.h"
#include "config/ethercat/tests/rangequeryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "resources/quillet_strings.h"

#include <gtest/gtest.h>

namespace {

// A slave and its description as a slave document holds them, from the test description.
struct CFixtureSlave {
    tagEtherCATSlave slave;
    tagEtherCATCfg cfg;
};

// Reads the test description, finds the device of the given type and fills both halves from it:
// g_FillNewSlave makes the slave, g_FillDescription the description that goes with it. Problems
// are reported with EXPECT, so the function still returns. With an unknown type no device matches
// and the caller goes on with an empty slave.
CFixtureSlave LoadFixture(const char* type)
{
    CFixtureSlave f;
    tagEsiFile file;
    EXPECT_EQ(g_ReadEsiFile(g_SourcePath(QStringLiteral("config/ethercat/tests/data/processdata.xml")), file, 1033), esi::ok);
    // The loop does not stop at a match, so the type texts in the test description have to be
    // unique; a second device of the same type would be filled in over the first.
    for (const tagEsiDevice& d : file.devices)
        if (d.info.m_strType == QLatin1String(type)) {
            // The cast to the base class assigns only the tagEtherCATSlaveInfo part; the members
            // the slave adds to it are left to g_FillNewSlave.
            static_cast<tagEtherCATSlaveInfo&>(f.slave) = d.info;
            g_FillNewSlave(f.slave, d);
            static_cast<tagEtherCATSlaveInfo&>(f.cfg) = d.info;
            g_FillDescription(f.cfg, d, &f.slave);
        }
    // This catches a misspelt type, which would leave both lists empty. A slave with PDOs in just
    // one direction passes.
    EXPECT_FALSE(f.slave.m_arrInputPdo.empty() && f.slave.m_arrOutputPdo.empty()) << type;
    return f;
}

class ProcessDataPages : public ::testing::Test {
protected:
    // Runs before each test body, so the page models produce the texts in the language the
    // expected rows are written in, such as 输出 and 固定.
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    // The callback for a page model, which adds one to the counter at each call. It captures the
    // fixture by its this pointer, so it may not outlive the test; the models are locals of the
    // test bodies and end earlier.
    std::function<void()> Count() { return [this] { ++modified; }; }
    // The texts of a row of a model that keeps them in an array.
    template <class Row> static QStringList Texts(const Row& r) { return QStringList(r.text.begin(), r.text.end()); }
    // The fields the entry dialog returns after a click on the value row of that index/sub-index.
    static tagObjectFields Choose(CObjectEntryModel& dlg, const char* index, const char* sub)
    {
        dlg.FillList();
        // Opens the record so that its sub-objects become rows. A plain object such as 0x6040 is a
        // value row already and is not toggled. The size is read again on each pass because
        // opening a record inserts rows.
        for (int i = 0; i < int(dlg.Rows().size()); ++i)
            if (dlg.Rows()[size_t(i)].text[0] == QLatin1String(index) && dlg.Rows()[size_t(i)].bObject)
                dlg.ToggleExpand(i);
        for (int i = 0; i < int(dlg.Rows().size()); ++i) {
            const auto& r = dlg.Rows()[size_t(i)];
            if (!r.bObject && r.text[0] == QLatin1String(index) && r.text[1] == QLatin1String(sub)) {
                // Column 2 holds the name. The click has to land on a value row, since a click on
                // an object row would empty the fields.
                dlg.Click(i, 2);
                return dlg.Fields();
            }
        }
        // The failure is recorded but does not end the test. The caller gets empty fields, which
        // the pages treat as nothing chosen.
        ADD_FAILURE() << index << ":" << sub << " not offered";
        return {};
    }

    // GoogleTest builds a new fixture object for each test, so the count starts at 0 every time
    // and the expected totals are per test.
    int modified = 0;
    // Collects the prompts the models raise, so that a test can compare their ids and texts. The
    // ids stay until Clear, which is why a test clears them before checking that a later step
    // raises none.
    CScopedScriptedPrompt prompt;
};

// ---- PDO assignment -------------------------------------------------------------------------

TEST_F(ProcessDataPages, PdoRowsListOutputsFirstAndFollowTheFilter)
{
    CFixtureSlave f = LoadFixture("QP300");
    CSlavePdoModel page(Count());
    page.Init(&f.slave, &f.cfg);
    using L = QStringList;
    // PDO rows in full, entry rows by name; the outputs come first when both are listed.
    const std::vector<L> outputs = {
        L{"", "输出", "Fixed outputs", "0x1600", "0x00", "48", "固定", "2", ""},
        L{"", "", "Controlword", "0x6040", "0x00", "16", "", "", "UINT"},
        L{"", "", "Target position", "0x607A", "0x00", "32", "", "", "DINT"},
        L{"", "输出", "Free outputs", "0x1601", "0x00", "32", "可编辑", "2", ""},
        L{"", "", "Target velocity", "0x60FF", "0x00", "32", "", "", "DINT"}};
    // The bit length of a PDO row is the sum of its entries, here 16 + 32 = 48. The sync manager
    // column is blank for 0x1A00 because it is not assigned, while the assigned 0x1A01 shows 3.
    const std::vector<L> inputs = {
        L{"", "输入", "Free inputs", "0x1A00", "0x00", "48", "可编辑", "", ""},
        L{"", "", "Statusword", "0x6041", "0x00", "16", "", "", "UINT"},
        L{"", "", "Velocity actual value", "0x606C", "0x00", "32", "", "", "DINT"},
        L{"", "输入", "Fixed inputs", "0x1A01", "0x00", "48", "固定", "3", ""},
        L{"", "", "Statusword", "0x6041", "0x00", "16", "", "", "UINT"},
        L{"", "", "Position actual value", "0x6064", "0x00", "32", "", "", "DINT"}};
    std::vector<L> all = outputs;
    all.insert(all.end(), inputs.begin(), inputs.end());
    // The cases hold references to the row lists, so the three lists have to be declared before
    // the table and live as long as it does.
    const struct {
        int filter;
        const std::vector<L>& rows;
    } cases[] = {{CSlavePdoModel::emAll, all}, {CSlavePdoModel::emInputs, inputs}, {CSlavePdoModel::emOutputs, outputs}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        page.SetFilter(c.filter);
        std::vector<L> rows;
        for (const auto& r : page.Rows())
            rows.push_back(Texts(r));
        EXPECT_EQ(rows, c.rows);
        // After a filter change each PDO row shows as open and each entry row has no tree image.
        for (const auto& r : page.Rows())
            EXPECT_EQ(r.treeImage, r.bPdo ? CSlavePdoModel::imExpanded : CSlavePdoModel::imNone);
    }
    // "折叠" closes every PDO and keeps them closed over a new showing; a filter opens them again.
    page.SetFilter(CSlavePdoModel::emAll);
    page.CollapseAll();
    page.Init(&f.slave, &f.cfg);
    // Two PDOs per direction leave four rows when all are closed. The assertion ends the test here
    // if the count is wrong, so the indexing below stays in range.
    ASSERT_EQ(page.Rows().size(), 4u);
    for (const auto& r : page.Rows())
        EXPECT_TRUE(r.bPdo && r.treeImage == CSlavePdoModel::imCollapsed);
    EXPECT_EQ(page.Rows()[1].text[CSlavePdoModel::colBitLen], "32") << "a closed PDO sums its stored entries";
    // Row 1 is 0x1601 while everything is closed. Opening it adds its single entry, so 4 rows
    // become 5, and the double click on the name closes it again.
    page.Click(1, CSlavePdoModel::colTree);
    EXPECT_EQ(page.Rows().size(), 5u);
    EXPECT_EQ(page.Rows()[2].text[CSlavePdoModel::colName], "Target velocity");
    page.DoubleClick(1, CSlavePdoModel::colName);
    EXPECT_EQ(page.Rows().size(), 4u);
    page.SetFilter(CSlavePdoModel::emAll);
    // Four PDO rows and their 2 + 1 + 2 + 2 entries make 11.
    EXPECT_EQ(page.Rows().size(), 11u);
    EXPECT_EQ(modified, 0) << "looking changes nothing";
}

TEST_F(ProcessDataPages, TickingAnExcludedPdoIsRefusedWithTheIndexListAndUntickingNeverChecks)
{
    CFixtureSlave f = LoadFixture("QP300");
    // A copy of the whole slave, so the comparison after the refusal covers each compared member
    // and not just the tick of one PDO.
    const tagEtherCATSlave before = f.slave;
    CSlavePdoModel page(Count());
    page.Init(&f.slave, &f.cfg);
    // These row numbers hold only while all PDOs are open: 0x1600 takes rows 0 to 2, 0x1601 rows 3
    // and 4, 0x1A00 rows 5 to 7 and 0x1A01 rows 8 to 10.
    const int free = 5, fixed = 8;   // 0x1A00 (excludes 0x1A01, which is ticked) and 0x1A01
    ASSERT_EQ(page.Rows()[free].text[CSlavePdoModel::colIndex], "0x1A00");
    // A click in the direction column of a PDO row toggles its tick. Here it is refused, so
    // exactly one prompt appears and the slave, the tick image and the counter stay as they were.
    page.Click(free, CSlavePdoModel::colDirection);
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{64266});
    EXPECT_EQ(prompt->Records()[0].text, "索引0x1A00,0x1A01之间互斥，只能勾选其中一个");
    EXPECT_EQ(f.slave, before);
    EXPECT_EQ(page.Rows()[free].tickImage, CSlavePdoModel::imUnticked);
    EXPECT_EQ(modified, 0);
    // Unticking 0x1A01, then ticking 0x1A00, passes; with both ticked (as a stored slave may have
    // them) unticking is never checked.
    prompt->Clear();
    // The order matters: 0x1A01 has to be unticked first, as ticking 0x1A00 while its partner is
    // still ticked would be refused again.
    page.Click(fixed, CSlavePdoModel::colDirection);
    page.Click(free, CSlavePdoModel::colDirection);
    EXPECT_TRUE(prompt->Ids().empty());
    EXPECT_EQ(g_FindPdo(f.slave.m_arrInputPdo, 0x1A00)->m_bAssigned, 1);
    EXPECT_EQ(g_FindPdo(f.slave.m_arrInputPdo, 0x1A01)->m_bAssigned, 0);
    EXPECT_EQ(page.Rows()[free].text[CSlavePdoModel::colSm], "3") << "a PDO the file places in no sync manager goes with its direction's, not into the mailbox";
    EXPECT_EQ(g_FindPdo(f.slave.m_arrInputPdo, 0x1A00)->m_wSm, 3);
    EXPECT_EQ(page.Rows()[fixed].text[CSlavePdoModel::colSm], "");
    // Sets the flag in the slave directly, past the page's check, because clicking could not bring
    // about a state with both PDOs ticked.
    g_FindPdo(f.slave.m_arrInputPdo, 0x1A01)->m_bAssigned = 1;
    page.Click(free, CSlavePdoModel::colDirection);
    EXPECT_TRUE(prompt->Ids().empty());
    EXPECT_EQ(g_FindPdo(f.slave.m_arrInputPdo, 0x1A00)->m_bAssigned, 0);
    // The three changes are unticking 0x1A01, ticking 0x1A00 and unticking 0x1A00. The refused
    // click and the direct write to the slave do not count.
    EXPECT_EQ(modified, 3);
    // A click in the direction column of an entry row ticks nothing.
    page.Click(free + 1, CSlavePdoModel::colDirection);
    EXPECT_EQ(modified, 3);
}

TEST_F(ProcessDataPages, FixedPdosNeverEnableAddOrDeleteWhicheverRowHasTheFocus)
{
    CFixtureSlave f = LoadFixture("QP300");
    CSlavePdoModel page(Count());
    page.Init(&f.slave, &f.cfg);
    // No row has been clicked since Init, so there is no PDO yet to add to or delete from.
    EXPECT_FALSE(page.AddEnabled());
    EXPECT_FALSE(page.DeleteEnabled());
    // With a free PDO its own row allows adding only, while an entry row allows both adding and
    // deleting. With a fixed PDO neither kind of row allows anything.
    const struct {
        int row;
        bool add, del;
    } cases[] = {
        {0, false, false}, {1, false, false}, {2, false, false},   // 0x1600 fixed
        {3, true, false},  {4, true, true},                        // 0x1601 free
        {5, true, false},  {6, true, true},   {7, true, true},     // 0x1A00 free
        {8, false, false}, {9, false, false}, {10, false, false},  // 0x1A01 fixed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        page.Click(c.row, CSlavePdoModel::colName);
        EXPECT_EQ(page.AddEnabled(), c.add);
        EXPECT_EQ(page.DeleteEnabled(), c.del);
    }
}

TEST_F(ProcessDataPages, AddingToAClosedPdoOpensItAndDeletingTheLastEntryLeavesZeroBits)
{
    CFixtureSlave f = LoadFixture("QP300");
    CSlavePdoModel page(Count());
    page.Init(&f.slave, &f.cfg);
    page.CollapseAll();
    page.SetFocus(1);   // 0x1601, closed
    // Starts as true so that the false expected below shows that AddTarget has written the
    // direction of the focused output PDO.
    bool bInput = true;
    ASSERT_TRUE(page.AddTarget(&bInput));
    EXPECT_FALSE(bInput);
    // The direction found by AddTarget decides which objects the dialog offers, so it has to be
    // asked for before the dialog is built.
    CObjectEntryModel dlg(&f.cfg, CObjectEntryModel::emPdoEntry, bInput);
    const tagObjectFields chosen = Choose(dlg, "0x6040", "0x00");
    EXPECT_EQ(chosen, (tagObjectFields{"Controlword", "0x6040", "0x00", "16", "UINT", "0"}));
    ASSERT_TRUE(page.AddEntry(chosen));
    // Points into the slave's own list, so the checks below see what the page stores and not just
    // what it shows.
    const tagGroupPDO* pdo = g_FindPdo(f.slave.m_arrOutputPdo, 0x1601);
    ASSERT_EQ(pdo->m_listEntry.size(), 2u);
    EXPECT_EQ(pdo->m_listEntry[1], (tagStartParam{0x6040, 0, 16, 0, 0, 0, 0, "Controlword", "UINT"}));
    EXPECT_EQ(page.Rows()[1].treeImage, CSlavePdoModel::imExpanded);
    // The 32 bits of Target velocity and the 16 of Controlword make 48.
    EXPECT_EQ(page.Rows()[1].text[CSlavePdoModel::colBitLen], "48");
    // Row 1 is the PDO, row 2 its old entry and row 3 the new one.
    EXPECT_EQ(page.Focus(), 3) << "the new last entry";
    EXPECT_EQ(page.Rows()[3].text[CSlavePdoModel::colName], "Controlword");
    // Adding with the PDO open inserts the row under the last entry.
    ASSERT_TRUE(page.AddEntry(Choose(dlg, "0x2002", "0x01")));
    EXPECT_EQ(page.Focus(), 4);
    EXPECT_EQ(page.Rows()[4].text[CSlavePdoModel::colIndex], "0x2002");
    // The chosen sub-object 0x2002:01 is a DINT, so 48 + 32 = 80.
    EXPECT_EQ(page.Rows()[1].text[CSlavePdoModel::colBitLen], "80");
    // An empty choice adds nothing.
    EXPECT_FALSE(page.AddEntry({}));
    // Two entries were added; the empty choice was refused before the callback was called.
    EXPECT_EQ(modified, 2);
    // Deleting every entry: the PDO row stays with 0 bits.
    for (int i = 0; i < 3; ++i) {
        // Row 2 is the first entry of the open PDO each time round, because the remaining entries
        // move up after a deletion.
        page.SetFocus(2);
        ASSERT_TRUE(page.DeleteEntry());
    }
    EXPECT_TRUE(pdo->m_listEntry.empty());
    EXPECT_EQ(page.Rows()[1].text[CSlavePdoModel::colBitLen], "0");
    // With no entries left under 0x1601, the next row is already the following PDO.
    EXPECT_TRUE(page.Rows()[2].bPdo);
    page.SetFocus(1);
    EXPECT_FALSE(page.DeleteEntry()) << "a PDO row is never deleted";
    // Two additions and three deletions make 5; the refused deletion of the PDO row does not
    // count.
    EXPECT_EQ(modified, 5);
}

// ---- object entry dialog --------------------------------------------------------------------

TEST_F(ProcessDataPages, EntryDialogOffersWhatTheRoleAllows)
{
    CFixtureSlave f = LoadFixture("QP300");
    using L = QStringList;
    // The same description gives a different list for each role: 0x2001 is missing for output
    // PDOs, the status and actual values appear only for input PDOs, and start-up mode leaves
    // those out but offers 0x2001.
    const struct {
        int mode, input;
        L rows;   // index, and "+" for an object row
    } cases[] = {
        {CObjectEntryModel::emPdoEntry, 0, L{"0x2002+", "0x6040", "0x6060", "0x607A", "0x60FF"}},
        {CObjectEntryModel::emPdoEntry, 1, L{"0x2001+", "0x2002+", "0x6041", "0x6062", "0x6064", "0x606C"}},
        {CObjectEntryModel::emStartup, 0, L{"0x2001+", "0x2002+", "0x6040", "0x6060", "0x607A", "0x60FF"}},
    };
    for (const auto& c : cases) {
        // Joins mode and direction into one number, so a failure tells which of the three cases it
        // came from.
        SCOPED_TRACE(c.mode * 10 + c.input);
        CObjectEntryModel dlg(&f.cfg, c.mode, c.input);
        dlg.FillList();
        L rows;
        for (const auto& r : dlg.Rows())
            rows << r.text[0] + (r.bObject ? "+" : "");
        EXPECT_EQ(rows, c.rows);
    }
    // Opened, a record shows only the sub-objects of the role: start-up mode never sub-index 0.
    CObjectEntryModel startup(&f.cfg, CObjectEntryModel::emStartup, 0);
    startup.FillList();
    EXPECT_EQ(Texts(startup.Rows()[0]), (L{"0x2001", "0x00", "Tuning", "ro", "USINT", ""}));
    startup.Click(0, CObjectEntryModel::colIndex);
    // Six objects and the two sub-objects offered for 0x2001 make 8 rows.
    ASSERT_EQ(startup.Rows().size(), 8u);
    EXPECT_EQ(Texts(startup.Rows()[1]), (L{"0x2001", "0x01", "Gain", "rw", "UINT", "0x12C"}));
    EXPECT_EQ(startup.Rows()[2].text[1], "0x02");
    // Opening a record is not a choice, so the fields stay empty until a value row is clicked.
    EXPECT_TRUE(startup.Fields().m_strIndex.isEmpty());
    // A value row fills the fields, the value in decimal; an object row empties them again.
    startup.Click(1, CObjectEntryModel::colName);
    // The row shows 0x12C and the field 300, the same value: 1 * 256 + 2 * 16 + 12.
    EXPECT_EQ(startup.Fields(), (tagObjectFields{"Gain", "0x2001", "0x01", "16", "UINT", "300"}));
    startup.Click(0, CObjectEntryModel::colName);
    EXPECT_EQ(startup.Fields(), tagObjectFields{});
    EXPECT_EQ(startup.Rows().size(), 8u) << "a click beside the first column keeps it open";
    startup.DoubleClick(0, CObjectEntryModel::colSubIndex);
    // The double click closes the record even in a column where a single click leaves it open, and
    // 8 rows go back to 6.
    EXPECT_EQ(startup.Rows().size(), 6u);
    CObjectEntryModel output(&f.cfg, CObjectEntryModel::emPdoEntry, 0);
    output.FillList();
    output.ToggleExpand(0);
    // Five objects are offered for outputs, and 0x2002 in row 0 opens to a single sub-object.
    ASSERT_EQ(output.Rows().size(), 6u);
    EXPECT_EQ(Texts(output.Rows()[1]), (L{"0x2002", "0x01", "Limit", "rw", "DINT", "0x0"})) << "RT in both directions";
}

TEST_F(ProcessDataPages, TheDescriptionsObjectWinsOverAModulesOfTheSameIndex)
{
    CFixtureSlave f = LoadFixture("QP300");
    CFixtureSlave coupler = LoadFixture("QM300");
    CStartParamModel page;
    page.Init(&coupler.slave, &coupler.cfg);
    // A reference into the page, whose address the dialog is given below. The page is declared
    // before the dialog and is therefore destroyed after it.
    const EtherCATObjectMap& modules = page.ModuleObjects();
    // Asserted first because at() throws when the index is missing. The object has to be in both
    // sources for the comparison to mean anything.
    ASSERT_TRUE(modules.count(0x6060));
    EXPECT_EQ(modules.at(0x6060).m_item.m_strName, "Module mode");
    CObjectEntryModel dlg(&f.cfg, CObjectEntryModel::emStartup, 0);
    dlg.SetExtraObjects(&modules);
    EXPECT_EQ(Choose(dlg, "0x6060", "0x00").m_strName, "Modes of operation");
    EXPECT_EQ(Choose(dlg, "0x8000", "0x00"), (tagObjectFields{"AI filter", "0x8000", "0x00", "16", "INT", "3"}))
        << "an index only a module has comes from the module";
}

// ---- start-up parameters --------------------------------------------------------------------

TEST_F(ProcessDataPages, GeneratedStartupRowsComeFirstReadOnlyAndHidden)
{
    CFixtureSlave f = LoadFixture("QP300");
    // Replaces the whole stored list, so exactly one user parameter is there. It has the same
    // object as the description's command but the value 6 instead of 8, which keeps the two rows
    // apart.
    f.slave.m_listStartParam = {{0x6060, 0, 8, 0, 6, 0, 0, "Modes of operation", "SINT"}};
    CStartParamModel page(Count());
    page.Init(&f.slave, &f.cfg);
    EXPECT_TRUE(page.HideSystem());
    ASSERT_EQ(page.RowCount(), 1);
    EXPECT_EQ(page.Text(0, 0), "1");
    page.SetHideSystem(false);
    using L = QStringList;
    // The assignment of both directions (cleared, written, counted), the mapping of the one free
    // assigned PDO, the description's command, then the user's parameter.
    const std::vector<L> golden = {
        L{"1", "", "0x1C12", "0x00", "8", "0x0"},    L{"2", "", "0x1C12", "0x01", "16", "0x1600"},
        L{"3", "", "0x1C12", "0x02", "16", "0x1601"}, L{"4", "", "0x1C12", "0x00", "8", "0x2"},
        L{"5", "", "0x1C13", "0x00", "8", "0x0"},    L{"6", "", "0x1C13", "0x01", "16", "0x1A01"},
        L{"7", "", "0x1C13", "0x00", "8", "0x1"},    L{"8", "", "0x1601", "0x00", "8", "0x0"},
        L{"9", "", "0x1601", "0x01", "32", "0x60FF0020"}, L{"10", "", "0x1601", "0x00", "8", "0x1"},
        L{"11", "Cyclic position mode", "0x6060", "0x00", "8", "0x8"},
        L{"12", "Modes of operation", "0x6060", "0x00", "8", "0x6"},
    };
    // The 11 generated rows are 4 for 0x1C12, 3 for 0x1C13, 3 for the mapping of 0x1601 and 1
    // command. The fixed 0x1600 and 0x1A01 get no mapping rows. The value 0x60FF0020 holds index
    // 0x60FF, sub-index 0x00 and the length 0x20, which is 32 bits.
    ASSERT_EQ(page.RowCount(), int(golden.size()));
    for (int r = 0; r < page.RowCount(); ++r) {
        L row;
        for (int c = 0; c < CStartParamModel::kColumns; ++c)
            row << page.Text(r, c);
        EXPECT_EQ(row, golden[size_t(r)]) << r;
        EXPECT_EQ(page.IsSystemRow(r), r < 11);
        page.SetFocus(r);
        EXPECT_EQ(page.ModifyEnabled(), r == 11);
    }
    // Any generated row would do here. Both changes are refused, and the stored list keeps its one
    // parameter.
    page.SetFocus(3);
    EXPECT_FALSE(page.Delete());
    EXPECT_FALSE(page.Modify({"x", "0x1000", "0x00", "8", "", "1"}));
    EXPECT_EQ(f.slave.m_listStartParam.size(), 1u);
    // Showing the page again hides them again.
    page.Init(&f.slave, &f.cfg);
    EXPECT_EQ(page.RowCount(), 1);
    EXPECT_EQ(modified, 0);
}

TEST_F(ProcessDataPages, StartupAddModifyDeleteStoreWhatTheFieldsSayAndRenumber)
{
    CFixtureSlave f = LoadFixture("QP300");
    CStartParamModel page(Count());
    page.Init(&f.slave, &f.cfg);
    // Values are read in the object's type (decimal or 0x hexadecimal) and shown in hexadecimal;
    // the entry dialog refuses a text that is no value, so only a bypassed dialog stores 0.
    const struct {
        const char* value;
        std::uint32_t stored;
        const char* shown;
    } values[] = {{"300", 300, "0x12C"}, {"abc", 0, "0x0"}, {"", 0, "0x0"}, {"-1", 0xFFFF, "0xFFFF"}};
    // The value -1 is cut to the 16 bits of the object, which gives 0xFFFF and not a 32-bit
    // number. Each addition goes to the end of the list and takes the focus.
    for (const auto& v : values) {
        SCOPED_TRACE(v.value);
        ASSERT_TRUE(page.Add({"Gain", "0x2001", "0x01", "16", "UINT", v.value}));
        EXPECT_EQ(f.slave.m_listStartParam.back().m_dwValue, v.stored);
        EXPECT_EQ(page.Focus(), page.RowCount() - 1);
        EXPECT_EQ(page.Text(page.Focus(), CStartParamModel::colValue), v.shown);
    }
    EXPECT_FALSE(page.Add({})) << "nothing chosen adds nothing";
    ASSERT_EQ(page.RowCount(), 4);
    // Modify: the dialog opens on the parameter; another object replaces all but the flag.
    f.slave.m_listStartParam[1].m_byFlag = 7;
    f.slave.m_listStartParam[1].m_wMapType = 1;
    page.SetFocus(1);
    // Row 1 is the parameter added with the text abc, so the field shows its stored 0, in decimal.
    EXPECT_EQ(page.ModifyFields(), (tagObjectFields{"Gain", "0x2001", "0x01", "16", "UINT", "0"}));
    CObjectEntryModel dlg(&f.cfg, CObjectEntryModel::emStartup, 0);
    ASSERT_TRUE(page.Modify(Choose(dlg, "0x607A", "0x00")));
    // The flag 7 set above survives the change, while the map type set to 1 goes back to 0 with
    // the rest of the replaced parameter.
    EXPECT_EQ(f.slave.m_listStartParam[1], (tagStartParam{0x607A, 0, 32, 7, 0, 0, 0, "Target position", "DINT"}));
    EXPECT_FALSE(page.Modify({})) << "choosing nothing keeps the parameter";
    EXPECT_EQ(f.slave.m_listStartParam[1].m_wIndex, 0x607A);
    // Deleting parameter 2 of 4 renumbers the rows after it; with the system rows shown the
    // user's rows are numbered after them.
    f.slave.m_listStartParam[2].m_dwValue = 3;
    // Rows count from 0, so this is parameter 2. The one after it was given the value 3 above, so
    // that it can be recognised once it has moved up to row 1.
    page.SetFocus(1);
    ASSERT_TRUE(page.Delete());
    ASSERT_EQ(page.RowCount(), 3);
    EXPECT_EQ(page.Text(1, 0), "2");
    EXPECT_EQ(page.Text(1, CStartParamModel::colValue), "0x3");
    EXPECT_EQ(page.Text(2, 0), "3");
    // Deleting leaves no row to modify until another one gets the focus.
    EXPECT_FALSE(page.ModifyEnabled());
    page.SetHideSystem(false);
    const int system = int(page.SystemList().size());
    EXPECT_EQ(page.Text(system, 0), QString::number(system + 1));
    // The user's third parameter, the one stored as 0xFFFF. A visible row has to be turned into a
    // list position by taking off the generated rows; otherwise the wrong parameter would go, and
    // the last value left would not be 3.
    page.SetFocus(system + 2);
    ASSERT_TRUE(page.Delete());
    EXPECT_EQ(f.slave.m_listStartParam.size(), 2u);
    EXPECT_EQ(f.slave.m_listStartParam.back().m_dwValue, 3u);
    // Four additions, one modification and two deletions make 7; the empty choices do not count.
    EXPECT_EQ(modified, 7);
}

// ---- I/O mapping ----------------------------------------------------------------------------

TEST_F(ProcessDataPages, IoRowsAreTheEntriesOfAssignedPdosOutputsFirst)
{
    CFixtureSlave f = LoadFixture("QP300");
    // The targets are written into the entries before Init, as they would be in a stored slave.
    // For an axis the type carries the axis number, emMapAxis + 2, and the map number is the
    // object.
    g_FindPdo(f.slave.m_arrOutputPdo, 0x1600)->m_listEntry[0].m_wMapType = emMapD;
    g_FindPdo(f.slave.m_arrOutputPdo, 0x1600)->m_listEntry[0].m_wMapNo = 100;
    g_FindPdo(f.slave.m_arrInputPdo, 0x1A01)->m_listEntry[1].m_wMapType = emMapAxis + 2;
    g_FindPdo(f.slave.m_arrInputPdo, 0x1A01)->m_listEntry[1].m_wMapNo = 3;
    CSlaveIoModel page(Count());
    page.Init(&f.slave, &f.cfg);
    using L = QStringList;
    // The assigned PDOs give 2 + 1 + 2 rows. The entries of 0x1A00 are missing because it is not
    // assigned.
    const std::vector<L> rows = {
        L{"D100", "Controlword", "0x6040", "0x00", "UINT"},
        L{"None", "Target position", "0x607A", "0x00", "DINT"},
        L{"None", "Target velocity", "0x60FF", "0x00", "DINT"},
        L{"None", "Statusword", "0x6041", "0x00", "UINT"},
        L{"Axis[2]-3", "Position actual value", "0x6064", "0x00", "DINT"},
    };
    ASSERT_EQ(page.RowCount(), int(rows.size()));
    for (int r = 0; r < page.RowCount(); ++r) {
        L row;
        for (int c = 0; c < CSlaveIoModel::kColumns; ++c)
            row << page.Text(r, c);
        EXPECT_EQ(row, rows[size_t(r)]);
    }
    // Rows run from 0 to 4, so 5 is the first one past the end and gives a null pointer.
    EXPECT_EQ(page.Entry(5), nullptr);
    // The number is stored as 15 but shown in octal for X: 1 * 8 + 7 = 15, hence X17.
    page.Bind(1, emMapX, 15);
    EXPECT_EQ(page.Text(1, 0), "X17");
    EXPECT_EQ(g_FindPdo(f.slave.m_arrOutputPdo, 0x1600)->m_listEntry[1].m_wMapNo, 15);
    EXPECT_EQ(modified, 1);
    // A module's entries carry its name with its slot.
    CFixtureSlave coupler = LoadFixture("QM300");
    page.Init(&coupler.slave, &coupler.cfg);
    ASSERT_EQ(page.RowCount(), 3);
    EXPECT_EQ(page.Text(0, CSlaveIoModel::colName), "DO8 (3) Outputs");
    EXPECT_EQ(page.Text(1, CSlaveIoModel::colName), "AI2 (1) AI 1");
}

TEST_F(ProcessDataPages, ElementDialogOpensOnTheTargetAndRefusesNumbersOutsideTheModel)
{
    auto q = SmallModelRanges();
    // X and Y numbers open in octal, so 13 is shown as 15 and 8 as 10, while D stays decimal. An
    // empty or an axis target leaves the number text at 0, and an axis type is split into axis 2
    // and object 4.
    const struct {
        std::uint16_t type, no;
        int choice, kind;
        const char* number;
        int axis, object;
    } opens[] = {
        {0, 0, CElemInputModel::emNone, 0, "0", 0, 0},
        {emMapD, 100, CElemInputModel::emElement, 0, "100", 0, 0},
        {emMapX, 13, CElemInputModel::emElement, 3, "15", 0, 0},
        {emMapY, 8, CElemInputModel::emElement, 4, "10", 0, 0},
        {emMapAxis + 2, 4, CElemInputModel::emAxis, 0, "0", 2, 4},
    };
    for (const auto& o : opens) {
        SCOPED_TRACE(o.type);
        CElemInputModel dlg(o.type, o.no, &q);
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.Choice(), o.choice);
        EXPECT_EQ(dlg.ElemKind(), o.kind);
        EXPECT_EQ(dlg.NumberText(), o.number);
        EXPECT_EQ(dlg.Axis(), o.axis);
        EXPECT_EQ(dlg.Object(), o.object);
        EXPECT_EQ(dlg.ElemEnabled(), o.choice == CElemInputModel::emElement);
        EXPECT_EQ(dlg.AxisEnabled(), o.choice == CElemInputModel::emAxis);
    }
    EXPECT_EQ(CElemInputModel::AxisObjectTexts()[4], "4-目标速度0x60FF");
    EXPECT_EQ(CElemInputModel::AxisTexts().size(), 32);

    // D ends at 7999 in this model. Kind 3 reads octal: 17 gives 15, 400 would be 256 and lies
    // past the range, and 18 is no octal number. The axis and empty choices ignore the element
    // fields, so a blank or unused number does not stop them.
    const struct {
        int choice, kind;
        const char* number;
        int axis, object;
        bool ok;
        std::uint16_t type, no;
    } oks[] = {
        {CElemInputModel::emElement, 3, "17", 0, 0, true, emMapX, 15},
        {CElemInputModel::emElement, 0, "7999", 0, 0, true, emMapD, 7999},
        {CElemInputModel::emElement, 0, "8000", 0, 0, false, 0, 0},
        {CElemInputModel::emElement, 3, "400", 0, 0, false, 0, 0},
        {CElemInputModel::emElement, 3, "18", 0, 0, false, 0, 0},
        {CElemInputModel::emElement, 5, "x", 0, 0, false, 0, 0},
        {CElemInputModel::emAxis, 0, "", 3, 5, true, emMapAxis + 3, 5},
        {CElemInputModel::emNone, 6, "12", 0, 0, true, 0, 0},
    };
    for (const auto& o : oks) {
        SCOPED_TRACE(std::string(o.number) + " " + std::to_string(o.kind));
        // Prompts from an earlier refused case would otherwise still be listed and spoil the
        // comparison of ids.
        prompt->Clear();
        CElemInputModel dlg(emMapD, 1, &q);
        dlg.OnInitDialog();
        dlg.SetChoice(o.choice);
        dlg.SetElemKind(o.kind);
        // Set after the kind, because changing the kind may rewrite the number text to fit the new
        // range.
        dlg.SetNumberText(QString::fromLatin1(o.number));
        dlg.SetAxis(o.axis);
        dlg.SetObject(o.object);
        EXPECT_EQ(dlg.OnOK(), o.ok);
        EXPECT_EQ(prompt->Ids(), o.ok ? std::vector<UINT>{} : std::vector<UINT>{62683});
        if (o.ok) {
            EXPECT_EQ(dlg.Type(), o.type);
            EXPECT_EQ(dlg.No(), o.no);
        } else
            EXPECT_EQ(dlg.Type(), emMapD) << "a refused OK keeps the target";
    }
    // Another kind keeps the typed digits within its range; without a model only 0 is an element.
    CElemInputModel dlg(emMapD, 1000, &q);
    dlg.OnInitDialog();
    dlg.SetElemKind(3);
    // The digits 1000 lie past the range of kind 3, so the text becomes its highest number, octal
    // 377, which is 255.
    EXPECT_EQ(dlg.NumberText(), "377");
    EXPECT_EQ(dlg.Radix(), 8);
    CElemInputModel bare(emMapD, 5, nullptr);
    bare.OnInitDialog();
    EXPECT_EQ(bare.NumberText(), "0");
    EXPECT_TRUE(bare.OnOK());
    EXPECT_EQ(bare.No(), 0);
}

TEST_F(ProcessDataPages, AutoFillFollowsTheFirstSelectedEntry)
{
    // One assigned PDO with entries of the given bit lengths, the first bound as given.
    const auto fill = [&](std::uint16_t type, std::uint16_t no, std::vector<int> bits, std::vector<int> selected) {
        // A slave built by hand, with just the members the I/O page needs. The sub-index is taken
        // from the list size before each insertion, so entries are numbered from 1.
        tagEtherCATSlave s;
        tagGroupPDO& p = s.m_arrOutputPdo.emplace_back();
        p.m_wIndex = 0x1600;
        p.m_bAssigned = 1;
        for (int b : bits)
            p.m_listEntry.push_back({0x7000, std::uint8_t(p.m_listEntry.size() + 1), std::uint8_t(b), 0, 0, 0, 0, "e", "UINT"});
        // Needs at least one bit length; with an empty list there would be no first entry to bind.
        p.m_listEntry[0].m_wMapType = type;
        p.m_listEntry[0].m_wMapNo = no;
        // The lambda runs once per case within one test, so the count has to be reset for the
        // unchanged mark to describe this case alone.
        modified = 0;
        CSlaveIoModel page(Count());
        page.Init(&s, nullptr);
        page.AutoFill(selected);
        QStringList out;
        for (int r = 0; r < page.RowCount(); ++r)
            out << page.Text(r, 0);
        return out.join(' ') + (modified ? "" : " (unchanged)");
    };
    // A 32-bit entry takes two word elements, so D101 is followed by D103. A 1-bit entry gets no
    // word element and uses up no number. Bit elements advance by the bit length: X2 with 8 bits
    // is followed by element 10, shown in octal as X12. Unselected rows are skipped, the number
    // after 65535 is 0, and the order of the selection does not matter.
    const struct {
        std::uint16_t type, no;
        std::vector<int> bits, selected;
        const char* result;
    } cases[] = {
        {emMapD, 100, {16, 16, 16, 16}, {0, 1, 2, 3}, "D100 D101 D102 D103"},
        {emMapD, 100, {16, 32, 16, 16}, {0, 1, 2, 3}, "D100 D101 D103 D104"},
        {emMapD, 100, {32, 16}, {0, 1}, "D100 D102"},
        {emMapD, 100, {16, 1, 16, 16}, {0, 1, 2, 3}, "D100 None D101 D102"},
        {emMapR, 7, {16, 8}, {1, 0}, "R7 R8"},
        {emMapM, 0, {16, 16, 16}, {0, 1, 2}, "M0 M16 M32"},
        {emMapX, 0, {1, 1, 8, 1}, {0, 1, 2, 3}, "X0 X1 X2 X12"},
        {emMapD, 100, {16, 16, 16}, {0, 2}, "D100 None D101"},
        {emMapD, 65535, {16, 16}, {0, 1}, "D65535 D0"},
        {emMapNone, 0, {16, 16, 16}, {0, 1, 2}, "None None None (unchanged)"},
        {emMapAxis + 1, 0, {16, 16}, {0, 1}, "Axis[1]-0 None (unchanged)"},
        {emMapD, 100, {16, 16}, {0}, "D100 None (unchanged)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(fill(c.type, c.no, c.bits, c.selected), QString::fromLatin1(c.result));
    }
    // The menu is offered from one selected row on, although filling changes nothing until there
    // is a second row to fill.
    EXPECT_FALSE(CSlaveIoModel::MenuOffered(0));
    EXPECT_TRUE(CSlaveIoModel::MenuOffered(1));
}

// ---- slots ----------------------------------------------------------------------------------

TEST_F(ProcessDataPages, PlacingAModuleReplacesTheOldOneAndTheFocusWrapsToTheFirstSlot)
{
    CFixtureSlave f = LoadFixture("QM300");
    CSlaveSlotsModel page(Count());
    page.Init(&f.slave);
    // Both helpers read the current state at each call, so they can be compared again after each
    // step.
    const auto slotTexts = [&] {
        QStringList out;
        for (int r = 0; r < page.SlotCount(); ++r)
            out << page.SlotText(r, 0) + ":" + page.SlotText(r, 1);
        return out;
    };
    // Outputs are listed before inputs, each list in stored order, so the text also shows where a
    // new PDO was put.
    const auto pdos = [&] {
        QStringList out;
        for (const auto* list : {&f.slave.m_arrOutputPdo, &f.slave.m_arrInputPdo})
            for (const auto& p : *list)
                out << QString::number(p.m_wIndex, 16) + ":" + p.m_strModuleName;
        return out;
    };
    EXPECT_EQ(slotTexts(), (QStringList{"1:AI2 (1)", "2:", "3:DO8 (3)"}));
    ASSERT_EQ(page.ModuleCount(), 2);
    EXPECT_EQ(page.ModuleText(1, 0), "DO8");
    EXPECT_EQ(page.ModuleText(1, 1), "0x12");
    // The PDO indexes depend on the slot: DO8 has 0x1612 in slot 3 and 0x1610 in slot 1, and AI2
    // has 0x1a10 in slot 1 and 0x1a12 in slot 3.
    EXPECT_EQ(pdos(), (QStringList{"1612:DO8 (3)", "1a10:AI2 (1)"}));
    EXPECT_EQ(page.SlotFocus(), 0);
    // DO8 into slot 1: AI2's PDO leaves before DO8's arrives.
    page.SetModuleFocus(1);
    ASSERT_TRUE(page.Place());
    EXPECT_EQ(slotTexts(), (QStringList{"1:DO8 (1)", "2:", "3:DO8 (3)"}));
    // The new module's PDO goes to the end of the list and is not sorted in by index or slot.
    EXPECT_EQ(pdos(), (QStringList{"1612:DO8 (3)", "1610:DO8 (1)"}));
    EXPECT_EQ(page.SlotFocus(), 1);
    EXPECT_EQ(modified, 1);
    // Emptying an empty slot changes nothing but moves on; the last slot wraps to the first.
    EXPECT_FALSE(page.Empty());
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(page.SlotFocus(), 2);
    page.SetModuleFocus(0);
    // The focus stands on slot 3, so AI2 replaces DO8 there. The output PDO of that slot goes away
    // and an input PDO takes its place.
    ASSERT_TRUE(page.Place());
    EXPECT_EQ(page.SlotFocus(), 0);
    EXPECT_EQ(slotTexts(), (QStringList{"1:DO8 (1)", "2:", "3:AI2 (3)"}));
    EXPECT_EQ(pdos(), (QStringList{"1610:DO8 (1)", "1a12:AI2 (3)"}));
    page.SetSlotFocus(2);
    EXPECT_TRUE(page.Empty());
    EXPECT_EQ(page.SlotFocus(), 0);
    EXPECT_EQ(pdos(), (QStringList{"1610:DO8 (1)"}));
    // Without a module type focused "<< 添加" does nothing.
    page.SetModuleFocus(-1);
    EXPECT_FALSE(page.Place());
    EXPECT_EQ(page.SlotFocus(), 0);
    // Two placements and one real emptying make 3; emptying the empty slot and placing without a
    // module type do not count.
    EXPECT_EQ(modified, 3);
}

}  // namespace
