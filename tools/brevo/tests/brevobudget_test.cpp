// The budget as a table of cases: sums, marks and the current left for rows of a small table,
// and the figures the program's own table gives for its telling rows.
#include "brevotestutil.h"
#include "tools/brevo/brevobudget.h"

#include <array>
#include <vector>

using namespace brevotest;

namespace {

// Series S: main module M (300 mA at 5 V, 200 mA at 24 V, 5000 mW) and NOPOWER (no power
// capacity); module A draws 100 mA at 5 V and 80 mA (main) or 30 mA (external) at 24 V; SUP
// supplies 500 mA and 400 mA; ONLYM exists only on main-module supply. Series P is a power-module
// series with the same modules.
const char kTable[] = R"(<Modules>
  <S>
    <MainModule>
      <PRE_M><GND_5V>300</GND_5V><GND_24V>200</GND_24V><Power>5000</Power></PRE_M>
      <PRE_NOPOWER><GND_5V>300</GND_5V><GND_24V>200</GND_24V><Power>0</Power></PRE_NOPOWER>
    </MainModule>
    <ExtendModule>
      <PRE_A_M><GND_5V>100</GND_5V><GND_24V>80</GND_24V></PRE_A_M>
      <PRE_A_E><GND_5V>100</GND_5V><GND_24V>30</GND_24V></PRE_A_E>
      <PRE_SUP_M><GND_5V>-500</GND_5V><GND_24V>-400</GND_24V></PRE_SUP_M>
      <PRE_SUP_E><GND_5V>-500</GND_5V><GND_24V>-400</GND_24V></PRE_SUP_E>
      <PRE_ONLYM_M><GND_5V>10</GND_5V><GND_24V>10</GND_24V></PRE_ONLYM_M>
    </ExtendModule>
  </S>
  <P>
    <MainModule><PRE_PM><GND_5V>1500</GND_5V><GND_24V>1000</GND_24V><Power>31500</Power></PRE_PM></MainModule>
    <ExtendModule>
      <PRE_A_M><GND_5V>100</GND_5V><GND_24V>80</GND_24V></PRE_A_M>
      <PRE_A_E><GND_5V>100</GND_5V><GND_24V>30</GND_24V></PRE_A_E>
    </ExtendModule>
  </P>
</Modules>)";

constexpr auto M = EBrevoSupply::Main;
constexpr auto E = EBrevoSupply::External;
constexpr auto Empty = EBrevoSupply::Empty;

// One budget and what it must give. s5 and s24 are the current sums in mA, sw is the power in mW
// (5 * s5 + 24 * s24), the three flags are the marks, and left is the 24 V current that the
// remaining power allows.
struct Case {
    const char* what;
    const char* type;
    const char* main;
    std::vector<tagBrevoRow> rows;
    qint64 s5, s24, sw;
    bool over5, over24, overW;
    qint64 left;
};

// One module on main supply shows the arithmetic: 5 * 100 + 24 * 80 = 2420 mW, and (5000 - 2420) /
// 24 = 107.5, expected as 107. Division cuts toward zero, so 7260 mW against 5000 gives -94, not
// -95.
TEST(BrevoBudget, SumsMarksAndCurrentLeft)
{
    QueryerPtr q = MakeQueryer(QString::fromUtf8(kTable));
    ASSERT_TRUE(q);
    const tagBrevoRow a{"A", M}, aExt{"A", E};
    // A supplying module restarts the sums, and the rows after it are the ones counted. It brings
    // 5 V and 24 V capacities but no power capacity, so two A modules after SUP leave -4840 / 24 =
    // -201 without a power mark. Marks set before it stay: three A modules exceed 24 V (240 over
    // 200) and power, and both marks survive although the final sums are only 100 and 80.
    const Case cases[] = {
        {"one module on main supply", "S", "M", {a}, 100, 80, 2420, false, false, false, 107},
        {"external supply counts the _E figures", "S", "M", {aExt}, 100, 30, 1220, false, false, false, 157},
        {"an empty supply cell reads the _M element", "S", "M", {{"A", Empty}}, 100, 80, 2420, false, false, false, 107},
        {"equal to a capacity is within", "S", "M", {a, a, a}, 300, 240, 7260, false, true, true, -94},
        {"5 V over alone", "S", "M", {aExt, aExt, aExt, aExt}, 400, 120, 4880, true, false, false, 5},
        {"free addresses between modules", "S", "M", {a, {}, {}, a}, 200, 160, 4840, false, false, false, 6},
        {"a supplying module starts a new budget", "S", "M", {{"SUP", M}, a, a}, 200, 160, 4840, false, false, false, -201},
        {"a mark once over stays over", "S", "M", {a, a, a, {"SUP", E}, a}, 100, 80, 2420, false, true, true, -100},
        {"no power capacity: power never over", "S", "NOPOWER", {a, a, a}, 300, 240, 7260, false, true, false, -302},
        {"an unknown main module gives no capacity", "S", "NX99", {a, a, a}, 300, 240, 7260, false, false, false, -302},
        {"undescribed rows are not counted", "S", "M", {a, {"NX-99", M}, {"ONLYM", E}}, 100, 80, 2420, false, false, false, 107},
        {"power-module series: no 24 V current", "P", "PM", {aExt, a}, 200, 0, 1000, false, false, false, 1270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only series P is computed by the power-module rules, where 24 V figures count as 0 even
        // for a row marked main: 5 * 200 = 1000 mW, leaving 30500 / 24 = 1270.
        const tagBrevoResult r = CBrevoBudget(*q, c.type, QString(c.type) == "P").Compute(c.main, c.rows);
        EXPECT_EQ((std::array{r.nSum5V, r.nSum24V, r.nSumPower}), (std::array{c.s5, c.s24, c.sw}));
        EXPECT_EQ((std::array{r.bOver5V, r.bOver24V, r.bOverPower}), (std::array{c.over5, c.over24, c.overW}));
        EXPECT_EQ(r.nCurrentLeft, c.left);
    }
}

// The two supplies of one NX-16 are compared on the same main module, so the difference comes from
// the 24 V figure alone.
TEST(BrevoBudget, TellingRowsOfTheProgramsTable)
{
    QueryerPtr q = MakeQueryer(RealTable());
    ASSERT_TRUE(q);
    const CBrevoBudget budget(*q, "NX21", false);
    tagBrevoResult r = budget.Compute("NX21-A-8-6R", std::vector<tagBrevoRow>{{"NX-16", M}});
    EXPECT_EQ((std::array{r.nCap5V, r.nCap24V, r.nCapPower}), (std::array<qint64, 3>{1375, 865, 27650}));
    // 5 * 70 + 24 * 95 = 2630 mW, and (27650 - 2630) / 24 = 1042.5 is cut to 1042.
    EXPECT_EQ((std::array{r.nSum5V, r.nSum24V, r.nSumPower}), (std::array<qint64, 3>{70, 95, 2630}));
    EXPECT_EQ(r.nCurrentLeft, 1042);
    EXPECT_FALSE(r.bOver5V || r.bOver24V || r.bOverPower);
    r = budget.Compute("NX21-A-8-6R", std::vector<tagBrevoRow>{{"NX-16", E}});
    // On external supply the module takes no 24 V current here, so only 350 mW remain and 27300 /
    // 24 gives 1137.
    EXPECT_EQ((std::array{r.nSum5V, r.nSum24V, r.nSumPower}), (std::array<qint64, 3>{70, 0, 350}));
    EXPECT_EQ(r.nCurrentLeft, 1137);
}

// Case and surrounding blanks are ignored, but the rest of the name must match in full: NX-8AD-I
// is special, while NX-8AD and NX-4AD2 are not.
TEST(BrevoBudget, SpecialModulesAreNamedWithoutRegardToCase)
{
    for (const char* name : {"NX-4AD", "NX-4DA", "NX-4PT", "NX-4TC", "NX-8AD-I", "nx-8ad-v", " NX-4AD "})
        EXPECT_TRUE(g_BrevoIsSpecialModule(name)) << name;
    for (const char* name : {"NX-16", "NX-4AD2", "NX-8AD", ""})
        EXPECT_FALSE(g_BrevoIsSpecialModule(name)) << name;
}

}  // namespace
