// The cross-reference table, the element usage map and its filter through their headless rules.
#include "extlib/gorlen/crossrefdata.h"
#include "extlib/queryer/testing/stubhardware.h"
#include "tablefixture.h"
#include "tables/crossrefgrid.h"
#include "tables/usagefilter.h"
#include "tables/usagegrid.h"

namespace xreftabletest {

// Element ranges by letters (highest number), as a model gives them.
inline testutil::CStubHardware RangeHardware()
{
    // The second number of X and Y is the number base, and the highest number is given in decimal:
    // 255 is 377 in octal. The usage map below therefore gets 32 rows of eight for X and 800 rows
    // of ten for D.
    return {{{"D", {7999}}, {"X", {255, 8}}, {"Y", {255, 8}}, {"M", {999}}, {"R", {99}}, {"SM", {511}}}, QStringLiteral("TEST")};
}

// The project's cross reference and where the table opens programs.
struct CXrefEnv : CTestTableEnv {
    CCrossRefData xref;
    testutil::CStubHardware ranges = RangeHardware();
    // Cleared by a test to make Hardware() return null, as when there is no model.
    bool useRanges = true;
    struct Opened {
        QString file;
        int row, col, sfcRow, sfcCol;
    };
    // Every request to open a program, in order, with its numbers as they were passed. Tests use
    // its size to prove that a refused locate never reached the environment.
    std::vector<Opened> opened;
    int rebuilds = 0;
    IHardwareQueryer* Hardware() const override { return useRanges ? const_cast<testutil::CStubHardware*>(&ranges) : nullptr; }
    CCrossRefData* CrossRef() const override { return const_cast<CCrossRefData*>(&xref); }
    // Succeeds whatever it is given, so a false from the table's locate methods is the table's own
    // decision.
    bool OpenProgramAt(const QString& file, int row, int col, int sfcRow, int sfcCol) override
    {
        opened.push_back({file, row, col, sfcRow, sfcCol});
        return true;
    }
    void RebuildCrossReference() override { ++rebuilds; }
    // Rows and columns are zero-based, while the table shows them from one. The default of -1 for
    // both chart numbers means the entry does not lie in a chart.
    void Add(const QString& name, const QString& file, int row, int col, int sfcRow = -1, int sfcCol = -1,
             const QString& sfcName = {}, int count = 0)
    {
        CCrossRefInfo e;
        e.SetElemName(name);
        e.SetFileName(file);
        e.SetConText(QStringLiteral("MOV"));
        e.m_nRow = row;
        e.m_nCol = col;
        e.m_nSFCRow = sfcRow;
        e.m_nSFCCol = sfcCol;
        e.SetSFCName(sfcName);
        // The number of consecutive elements an entry covers: 2 on a symbol at D100 marks D100 and
        // D101. An entry with 0 still marks its one element.
        e.m_nCount = count;
        xref.Add(e);
    }
};

// The table is built from the grid and the environment, so both are declared before it: members
// are constructed in this order and destroyed in reverse.
struct CrossRefTable : ::testing::Test {
    CXrefEnv env;
    CFlexGridModel grid;
    CCrossRefGrid table{grid, env};
    CScopedScriptedPrompt prompt;
};

TEST_F(CrossRefTable, RowsShowEntriesAndPlaces)
{
    env.Add(QStringLiteral("D10"), QStringLiteral("MAIN.IL"), 0, 3);
    // A step of a chart: it has no row and column of its own (-1), so its place is the chart's, 2
    // and 0 shown as 3 and 1.
    env.Add(QStringLiteral("S20"), QStringLiteral("CHART.SFC"), -1, -1, 2, 0);
    // An element inside the ladder of step S20 has both places, and the text names the step, its
    // place in the chart and the place in its ladder.
    env.Add(QStringLiteral("X3"), QStringLiteral("CHART.SFC"), 0, 5, 2, 0, QStringLiteral("S20"));
    env.Add(QStringLiteral("D2"), QStringLiteral("MODBUS"), nXrefNoPosition, -1);
    table.InitialUpdate();
    ASSERT_EQ(grid.Rows(), 5);
    EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("元件名称"));
    EXPECT_TRUE(grid.ColHidden(CCrossRefGrid::emColHidden));
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral(" 1 "));
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("D10"));
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral("MAIN.IL"));
    EXPECT_EQ(grid.TextMatrix(1, 3), QStringLiteral("MOV"));
    EXPECT_EQ(grid.TextMatrix(1, 4), QStringLiteral("行 1 , 列 4 "));
    // The same place as bare numbers, each raised by one: the chart numbers come first, where -1
    // becomes 0, then row 0 and column 3 as 1 and 4.
    EXPECT_EQ(grid.TextMatrix(1, 5), QStringLiteral("0,0,1,4,"));
    EXPECT_EQ(grid.TextMatrix(2, 4), QStringLiteral("行 3 , 列 1 "));
    EXPECT_EQ(grid.TextMatrix(3, 4), QStringLiteral("S20 (行 3 ,列 1 )的内置梯形图(行 1 ,列 6 )"));
    EXPECT_EQ(grid.TextMatrix(4, 4), QStringLiteral("***"));
    // The cells are drawn from the entries, so a text cannot be set over them.
    EXPECT_FALSE(grid.SetTextMatrix(1, 1, QStringLiteral("typed")));

    // Locate: the program at the entry's place; configuration entries have none.
    EXPECT_TRUE(table.LocateEntry(3));
    // The environment must get the stored zero-based numbers, not the ones shown: the row
    // displayed as 1 is passed as 0.
    ASSERT_EQ(env.opened.size(), 1u);
    EXPECT_EQ(env.opened[0].file, QStringLiteral("CHART.SFC"));
    EXPECT_EQ(env.opened[0].row, 0);
    EXPECT_EQ(env.opened[0].col, 5);
    EXPECT_EQ(env.opened[0].sfcRow, 2);
    EXPECT_FALSE(table.LocateEntry(4));
    // Row 0 is the header; entries start at row 1.
    EXPECT_FALSE(table.LocateEntry(0));
    EXPECT_EQ(env.opened.size(), 1u);
    grid.Select(1, 1);
    EXPECT_TRUE(table.CanLocate());
    // Only the header row left: nothing to locate.
    env.xref.FreeCrossRefInfo();
    table.FillGrid();
    EXPECT_FALSE(table.CanLocate());
}

TEST_F(CrossRefTable, EveryEntryOfAVeryLongTableHasItsRow)
{
    // More entries than a grid of its own texts may have rows: the last one is still shown and
    // reached, and the grid keeps nothing for the rows between.
    env.Add(QStringLiteral("D0"), QStringLiteral("MAIN.IL"), 0, 0);
    // A copy, not a reference, because AddEntry below grows the list it is taken from. Only the
    // row number changes from one entry to the next.
    tagXrefEntry e = env.xref.Entries()[0];
    constexpr int kEntries = 2600000;
    // Keeps the test meaningful: if the grid's own limit were raised past this count, the build
    // would stop here.
    static_assert(kEntries > CFlexGridModel::kMaxRows);
    for (int i = 1; i < kEntries; ++i) {
        e.nRow = i;
        env.xref.AddEntry(e);
    }
    table.InitialUpdate();
    // One row for each entry, plus the header. The last entry has nRow 2599999 and so shows as row
    // 2600000.
    ASSERT_EQ(grid.Rows(), kEntries + 1);
    EXPECT_EQ(grid.TextMatrix(kEntries, 0), QStringLiteral(" 2600000 "));
    EXPECT_EQ(grid.TextMatrix(kEntries, 4), QStringLiteral("行 2600000 , 列 1 "));
    ASSERT_TRUE(grid.Select(kEntries, 1));
    grid.ShowCell(kEntries, 1);
    EXPECT_LE(grid.TopRow(), kEntries);
    EXPECT_TRUE(table.LocateCurrent());
    ASSERT_EQ(env.opened.size(), 1u);
    EXPECT_EQ(env.opened[0].row, kEntries - 1);
    // A row marked in the middle is kept, and goes with the rows when the table is emptied.
    grid.SetIsSelected(kEntries / 2, true);
    EXPECT_TRUE(grid.IsSelected(kEntries / 2));
    EXPECT_FALSE(grid.IsSelected(kEntries / 2 + 1));
    table.ClearRows();
    EXPECT_EQ(grid.Rows(), 1);
    // Filling again shows whether a mark had survived by its row number alone.
    table.FillGrid();
    EXPECT_FALSE(grid.IsSelected(kEntries / 2));
}

TEST_F(CrossRefTable, HeaderSortOrdersTheEntriesThemselves)
{
    // Names whose order differs as text and by number: as text D10 comes before D2, but the table
    // must put D2 first.
    for (const char* n : {"D10", "M0", "D2", "C5"})
        env.Add(QString::fromLatin1(n), QStringLiteral("MAIN.IL"), 0, 0);
    table.InitialUpdate();
    table.SortOnHeader(CCrossRefGrid::emColElement);  // first click: ascending
    QStringList shown, stored;
    for (int r = 1; r < grid.Rows(); ++r)
        shown << grid.TextMatrix(r, 1);
    // The sort must reorder the cross reference itself and not just the view, so the stored order
    // is read back and compared with the rows shown.
    for (const CCrossRefInfo& e : env.xref.GetCrossRefArray())
        stored << e.GetElemName();
    EXPECT_EQ(shown, (QStringList{"C5", "D2", "D10", "M0"}));
    EXPECT_EQ(stored, shown);
    // A second click on the same header turns the order round, which brings M0 to the top.
    table.SortOnHeader(CCrossRefGrid::emColElement);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("M0"));
    // The position column is not sorted.
    table.SortOnHeader(CCrossRefGrid::emColPosition);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("M0"));
}

TEST_F(CrossRefTable, EmbeddedTableListsOneElement)
{
    env.Add(QStringLiteral("D5"), QStringLiteral("A.IL"), 0, 0);
    env.Add(QStringLiteral("D6"), QStringLiteral("A.IL"), 1, 0);
    env.Add(QStringLiteral("Speed"), QStringLiteral("B.IL"), 2, 0);
    env.Add(QStringLiteral("D5"), QStringLiteral("B.IL"), 3, 0);
    // Set before InitialUpdate, which in this mode leaves just the header although the project has
    // four entries.
    table.SetEmbedded(true);
    table.InitialUpdate();
    EXPECT_EQ(grid.Rows(), 1);
    table.ShowElemRefs({QStringLiteral("D5"), QStringLiteral("Speed")});
    // Three of the four entries match, in the project's order; D6 is left out.
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(2, 1), QStringLiteral("Speed"));
    EXPECT_EQ(grid.TextMatrix(3, 2), QStringLiteral("B.IL"));
    // With D6 left out, grid row 3 is the fourth stored entry. Taking the row number less one as
    // the index would open Speed at row 2 instead.
    EXPECT_TRUE(table.LocateEntry(3));
    EXPECT_EQ(env.opened.back().row, 3);
    table.ClearRows();
    EXPECT_EQ(grid.Rows(), 1);
}

struct UsageMap : ::testing::Test {
    CXrefEnv env;
    CFlexGridModel grid, detailGrid;
    CUsageGrid usage{grid, env};
    CCrossRefGrid detail{detailGrid, env};
    CScopedScriptedPrompt prompt;
    // Joins the map to the table below it. The map itself is not filled here: each test adds its
    // entries first and then calls InitialUpdate.
    void SetUp() override
    {
        detail.SetEmbedded(true);
        detail.InitialUpdate();
        usage.SetDetail(&detail);
    }
    // The marked cells as row label and offset, such as "X10+7" for X17. Column 0 holds the row
    // label, so the offset is the column less one.
    QStringList Marked() const
    {
        QStringList out;
        for (int r = 1; r < grid.Rows(); ++r)
            for (int c = 1; c < grid.Cols(); ++c)
                if (grid.TextMatrix(r, c) == QStringLiteral("×"))
                    out << grid.TextMatrix(r, 0) + QStringLiteral("+%1").arg(c - 1);
        return out;
    }
};

TEST_F(UsageMap, RowsOfTenOrEightWithMarks)
{
    env.Add(QStringLiteral("X17"), QStringLiteral("A.IL"), 0, 0);
    env.Add(QStringLiteral("D123"), QStringLiteral("A.IL"), 1, 0);
    usage.InitialUpdate();
    // 256 elements in rows of eight make 32 rows, plus the header. The last one starts at 31 * 8 =
    // 248, which is 370 in octal.
    ASSERT_EQ(grid.Rows(), 33);
    ASSERT_EQ(grid.Cols(), 9);
    EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("+0"));
    EXPECT_EQ(grid.TextMatrix(0, 8), QStringLiteral("+7"));
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("X0"));
    EXPECT_EQ(grid.TextMatrix(32, 0), QStringLiteral("X370"));
    // X17 is octal, number 15, so it falls in the second row at offset 7. D123 is absent because
    // the map shows one kind at a time.
    EXPECT_EQ(Marked(), QStringList{"X10+7"});
    usage.SetKind(QStringLiteral("D"));
    ASSERT_EQ(grid.Rows(), 801);
    ASSERT_EQ(grid.Cols(), 11);
    EXPECT_EQ(grid.TextMatrix(0, 10), QStringLiteral("+9"));
    EXPECT_EQ(grid.TextMatrix(800, 0), QStringLiteral("D7990"));
    EXPECT_EQ(Marked(), QStringList{"D120+3"});
    // Without a model every kind has one row.
    env.useRanges = false;
    // The ranges are asked for when the grid is filled, so the missing model takes effect only
    // after this call.
    usage.FillGrid();
    EXPECT_EQ(grid.Rows(), 2);
}

TEST_F(UsageMap, FilterLimitsMarksButNotSymbols)
{
    CGVTItem speed;
    speed.SetName(QStringLiteral("Speed"));
    speed.SetAddress(QStringLiteral("D100"));
    env.gvt.Add(speed);
    for (const char* n : {"D5", "D99", "D100", "D150", "R50"})
        env.Add(QString::fromLatin1(n), QStringLiteral("A.IL"), 0, 0);
    // The symbol covers D100 and D101. D100 is also used directly, yet it has a single mark.
    env.Add(QStringLiteral("Speed"), QStringLiteral("A.IL"), 1, 0, -1, -1, {}, 2);
    usage.InitialUpdate();
    usage.SetKind(QStringLiteral("D"));
    EXPECT_EQ(Marked(), (QStringList{"D0+5", "D90+9", "D100+0", "D100+1", "D150+0"}));
    // A reference into the map's own filter: the changes below show at the next FillGrid.
    tagUsageFilterItem& d = usage.m_Filter.items[size_t(tagUsageFilter::IndexOf(QStringLiteral("D")))];
    d.wLow = 0;
    // The upper limit is inclusive: D99 stays marked and D150 goes.
    d.wHigh = 99;
    usage.FillGrid();
    // D100 and D101 stay marked: the symbol over them is not filtered.
    EXPECT_EQ(Marked(), (QStringList{"D0+5", "D90+9", "D100+0", "D100+1"}));
    d.bShow = 0;
    usage.FillGrid();
    EXPECT_EQ(Marked(), (QStringList{"D100+0", "D100+1"}));
    // The R tab is never filtered by the dialog's kinds.
    usage.SetKind(QStringLiteral("R"));
    EXPECT_EQ(Marked(), QStringList{"R50+0"});
}

TEST_F(UsageMap, FindBoxAndTheTableBelow)
{
    CGVTItem speed;
    speed.SetName(QStringLiteral("Speed"));
    speed.SetAddress(QStringLiteral("X16"));
    env.gvt.Add(speed);
    env.Add(QStringLiteral("X17"), QStringLiteral("A.IL"), 0, 0);
    env.Add(QStringLiteral("X17"), QStringLiteral("B.LD"), 4, 2);
    // Two elements from X16 on, so this entry also lies over X17.
    env.Add(QStringLiteral("Speed"), QStringLiteral("C.IL"), 5, 0, -1, -1, {}, 2);
    usage.InitialUpdate();
    // The text is read in the base of the kind shown: 17 in octal is 15, hence the second row and,
    // after the label column, column 8.
    ASSERT_TRUE(usage.FindElement(QStringLiteral("17")));
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 8);
    EXPECT_EQ(usage.GetCellElem(), QStringLiteral("X17"));
    // The table below: the element's entries and those of the symbol over it.
    ASSERT_EQ(detailGrid.Rows(), 4);
    EXPECT_EQ(detailGrid.TextMatrix(3, 1), QStringLiteral("Speed"));
    EXPECT_TRUE(usage.LocateCellElem());
    EXPECT_EQ(env.opened.back().file, QStringLiteral("A.IL"));

    // For X, "18" has a digit outside octal, "1a" and "-1" are not plain digits, and "400" is 256,
    // one above the highest number. The last text is too long for a 32-bit number and must be
    // refused as out of range, not wrap round to a valid one.
    struct Case {
        const char* text;
        UINT message;
    } refused[] = {{"18", 64344}, {"1a", 64343}, {"-1", 64343}, {"400", 62785}, {"77777777777777", 62785}};
    for (const Case& c : refused) {
        prompt->Clear();
        EXPECT_FALSE(usage.FindElement(QString::fromLatin1(c.text))) << c.text;
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{c.message}) << c.text;
    }
    // An empty text is number 0: an empty cell, and the table below empties.
    ASSERT_TRUE(usage.FindElement(QString()));
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_TRUE(usage.GetCellElem().isEmpty());
    EXPECT_EQ(detailGrid.Rows(), 1);
    EXPECT_FALSE(usage.LocateCellElem());
    // The current cell survives a refill (activation, filter) and is reset by a tab change.
    usage.FindElement(QStringLiteral("16"));
    // Called before the refill, which then returns to the remembered cell. X16 is used only
    // through the symbol, yet the cell gives the element's own name.
    usage.SavePosition();
    usage.FillGrid();
    EXPECT_EQ(usage.GetCellElem(), QStringLiteral("X16"));
    usage.SetKind(QStringLiteral("Y"));
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 1);
}

TEST(UsageFilter, RangeTextsAndLimits)
{
    struct Case {
        const char* text;
        int base;
        bool valid;
    } cases[] = {{"*", 10, true},   {"5-5", 10, true},    {"10-5", 10, true}, {"5", 10, false},        {"-5", 10, false},
                 {"5-", 10, false}, {"1-2-3", 10, false}, {"", 10, false},    {"123456-1", 10, false}, {"1-100000", 10, false},
                 {"0-8", 8, false}, {"0-17", 8, true},    {"a-b", 16, true},  {"1 -2", 10, false}};
    // This checks the form only, so "10-5" passes here and is refused later by OnOK. A digit must
    // exist in the base ("0-8" fails in octal), six digits are too many on either side, and blanks
    // are not accepted.
    for (const Case& c : cases)
        EXPECT_EQ(CFilterModel::IsRangeTextValid(QString::fromLatin1(c.text), c.base), c.valid) << c.text;

    // The refusals are texts of the string tables.
    quillet_InitStringResources();
    // The message compared below is the Chinese text, so the language is fixed before any refusal
    // is raised.
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    CScopedScriptedPrompt prompt;
    testutil::CStubHardware hw = xreftabletest::RangeHardware();
    tagUsageFilter filter;
    // The dialog works on the caller's filter through the pointer, so the results are read from
    // filter itself.
    CFilterModel dlg(&filter, &hw);
    dlg.InitDialog();
    EXPECT_EQ(dlg.m_texts[0], QStringLiteral("*"));
    EXPECT_TRUE(dlg.m_bSelectAll);
    const int d = tagUsageFilter::IndexOf(QStringLiteral("D"));
    dlg.m_texts[size_t(d)] = QStringLiteral("0-7999");  // the kind's limits
    dlg.m_texts[0] = QStringLiteral("0-17");
    int focus = -1;
    ASSERT_TRUE(dlg.OnOK(focus));
    EXPECT_EQ(filter.items[size_t(d)].wHigh, 7999);
    EXPECT_EQ(filter.items[0].wHigh, 17);  // read in decimal
    // Well formed, but the lower limit is above the upper one. OnOK returns false and sets focus
    // to the index of the kind at fault.
    dlg.m_texts[size_t(d)] = QStringLiteral("10-5");
    EXPECT_FALSE(dlg.OnOK(focus));
    EXPECT_EQ(focus, d);
    // One above the kind's highest number, 7999.
    dlg.m_texts[size_t(d)] = QStringLiteral("0-8000");
    // Drops the messages of the refusal before, so that the count below is this one's alone.
    prompt->Clear();
    EXPECT_FALSE(dlg.OnOK(focus));
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("D元件的过滤范围输入错误，D元件的上下限分别为0和7999，请重新输入。"));
    // An unchecked kind with a wrong text does not block OK.
    dlg.OnKindClicked(d, false);
    EXPECT_FALSE(dlg.m_enabled[size_t(d)]);
    EXPECT_TRUE(dlg.OnOK(focus));
    EXPECT_EQ(filter.items[size_t(d)].bShow, 0);
    // "Select all" shows every kind with "*"; unchecking it changes nothing.
    dlg.OnSelectAll(true);
    // The wrong text "0-8000" is replaced as well, and the filter item is back at its defaults
    // without another OnOK.
    EXPECT_EQ(dlg.m_texts[size_t(d)], QStringLiteral("*"));
    EXPECT_TRUE(dlg.m_checked[size_t(d)]);
    EXPECT_EQ(filter.items[size_t(d)], tagUsageFilterItem{});
    dlg.OnSelectAll(false);
    EXPECT_TRUE(dlg.m_checked[size_t(d)]);
    // OK with every kind unchecked: nothing is shown.
    for (int i = 0; i < tagUsageFilter::nDialogKinds; ++i)
        dlg.OnKindClicked(i, false);
    EXPECT_TRUE(dlg.OnOK(focus));
    for (int i = 0; i < tagUsageFilter::nDialogKinds; ++i)
        EXPECT_EQ(filter.items[size_t(i)].bShow, 0);
    // Index 12 is outside the kinds the dialog offers, so neither the clicks nor OK reach it.
    EXPECT_EQ(filter.items[12].bShow, 1);  // R keeps its value
}

}  // namespace xreftabletest
