// The power-table queryer over small tables: lists, figures of both kinds, names it does not
// know, and tables it must refuse.
#include "extlib/queryer/brevoqueryer.h"
#include "extlib/queryer/queryer.h"

#include <array>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The table is passed as an already decoded QString, so the gb2312 declaration must not stop the
// parse. Its odd entries each feed a case below: an element without the PRE_ prefix, a Power of
// "x", a figure of 1000001, a missing GND_24V, and a second A1 series.
const char kTable[] = R"(<?xml version="1.0" encoding="gb2312"?>
<Modules>
  <!-- two series and a repeated one -->
  <A1>
    <MainModule>
      <PRE_A1-8><GND_5V>1375</GND_5V><GND_24V>865</GND_24V><Power>27650</Power></PRE_A1-8>
      <PRE_A1-16><GND_5V> 2000 </GND_5V><GND_24V>1000</GND_24V><Power>x</Power></PRE_A1-16>
      <NOT_A_MODULE/>
    </MainModule>
    <ExtendModule>
      <PRE_X-16_M><GND_5V>70</GND_5V><GND_24V>95</GND_24V></PRE_X-16_M>
      <PRE_X-16_E><GND_5V>70</GND_5V><GND_24V>0</GND_24V></PRE_X-16_E>
      <PRE_POW_M><GND_5V>-1500</GND_5V><GND_24V>-1000</GND_24V></PRE_POW_M>
      <PRE_BIG_M><GND_5V>1000001</GND_5V><GND_24V>1</GND_24V></PRE_BIG_M>
      <PRE_HALF_M><GND_5V>5</GND_5V></PRE_HALF_M>
    </ExtendModule>
  </A1>
  <Power>
    <MainModule><PRE_P24><GND_5V>1500</GND_5V><GND_24V>1000</GND_24V><Power>31500</Power></PRE_P24></MainModule>
  </Power>
  <A1><MainModule><PRE_OTHER><GND_5V>1</GND_5V><GND_24V>1</GND_24V><Power>1</Power></PRE_OTHER></MainModule></A1>
</Modules>
)";

// Hands the queryer back through Release() instead of delete. unique_ptr skips the deleter for a
// null pointer, so a refused table needs no guard here.
struct Release {
    void operator()(IBrevoQueryer* q) const { q->Release(); }
};
using QueryerPtr = std::unique_ptr<IBrevoQueryer, Release>;

QueryerPtr Make(const QString& text)
{
    // The creater dies when Make returns, so the queryer has to stay usable without it.
    IQueryerCreater creater;
    return QueryerPtr(creater.CreateBrevoQueryer(text));
}

TEST(BrevoQueryer, ListsSeriesMainModulesAndExpansionModels)
{
    QueryerPtr q = Make(QString::fromUtf8(kTable));
    ASSERT_TRUE(q);
    QStringList list;
    EXPECT_TRUE(q->GetPlcTypeList(list));
    EXPECT_EQ(list, QStringList({"A1", "Power"})) << "the first of two series with one name holds";
    EXPECT_TRUE(q->GetModuleList("A1", list));
    // The list goes by element names alone: NOT_A_MODULE drops out for lack of the prefix, while
    // A1-16 is listed although its Power is no number.
    EXPECT_EQ(list, QStringList({"A1-8", "A1-16"}));
    QString extend;
    EXPECT_TRUE(q->GetExtendModuleList("A1", extend));
    EXPECT_EQ(extend, "X-16|POW|BIG|HALF") << "each model once, without its suffix";
    EXPECT_TRUE(q->GetExtendModuleList("Power", extend));
    // A series without an ExtendModule section is still known: the call succeeds with an empty
    // text, unlike the unknown NX99.
    EXPECT_EQ(extend, "");
    EXPECT_FALSE(q->GetModuleList("NX99", list));
    // The list still held A1-8 and A1-16 before this call, so a failed query has to empty it.
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(q->GetExtendModuleList("NX99", extend));
}

TEST(BrevoQueryer, PowerDataOfBothKindsAndOfWhatItDoesNotKnow)
{
    QueryerPtr q = Make(QString::fromUtf8(kTable));
    ASSERT_TRUE(q);
    struct Case {
        int kind;
        const char* type;
        const char* module;
        bool found;
        int o1, o2, o3, o4;
    };
    // Kind 1 reads MainModule and kind 0 ExtendModule. A main module answers GND_5V, GND_24V, 0
    // and Power, as in 1375, 865, 0, 27650. An expansion module repeats GND_24V in the third
    // output and leaves the fourth 0, as in 70, 95, 95, 0. Negative figures pass unchanged.
    const Case cases[] = {
        {1, "A1", "A1-8", true, 1375, 865, 0, 27650},
        {1, "Power", "P24", true, 1500, 1000, 0, 31500},
        {0, "A1", "X-16_M", true, 70, 95, 95, 0},
        {0, "A1", "X-16_E", true, 70, 0, 0, 0},
        {0, "A1", "POW_M", true, -1500, -1000, -1000, 0},
        {1, "A1", "A1-16", false, 0, 0, 0, 0},   // a figure that is no number
        {0, "A1", "BIG_M", false, 0, 0, 0, 0},   // a figure out of range
        {0, "A1", "HALF_M", false, 0, 0, 0, 0},  // a figure missing
        {0, "A1", "X-16", false, 0, 0, 0, 0},    // no such element without a suffix
        {0, "A1", "A1-8", false, 0, 0, 0, 0},    // a main module is no expansion module
        {1, "A1", "X-16_M", false, 0, 0, 0, 0},
        {1, "A1", "OTHER", false, 0, 0, 0, 0},  // only in the repeated series
        {0, "Power", "X-16_M", false, 0, 0, 0, 0},
        {0, "NX99", "X-16_M", false, 0, 0, 0, 0},
        {2, "A1", "X-16_M", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // -7 is in no expected row, so an output left alone can be told from one set to 0.
        int o1 = -7, o2 = -7, o3 = -7, o4 = -7;
        const BOOL found = q->GetPowerData(c.kind, c.type, c.module, o1, o2, o3, o4);
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.type << " " << c.module);
        EXPECT_EQ(bool(found), c.found);
        if (c.found)
            EXPECT_EQ((std::array{o1, o2, o3, o4}), (std::array{c.o1, c.o2, c.o3, c.o4}));
        else
            EXPECT_EQ((std::array{o1, o2, o3, o4}), (std::array{-7, -7, -7, -7})) << "outputs untouched";
    }
}

TEST(BrevoQueryer, RefusesWhatIsNoModuleTable)
{
    // Well formed and with one series in it, so its length is what gets it refused: the filler
    // alone reaches kBrevoMaxTableChars and the tags go past it.
    const QString tooLarge = QStringLiteral("<Modules><A/>") + QString(kBrevoMaxTableChars, u' ') + QStringLiteral("</Modules>");
    const QString texts[] = {
        QString(),
        QStringLiteral("not xml"),
        QStringLiteral("<Modules><A1></Modules>"),
        QStringLiteral("<Hardware><A1/></Hardware>"),
        QStringLiteral("<Modules><!-- nothing --></Modules>"),
        tooLarge,
    };
    for (const QString& text : texts) {
        // A new creater for each text, so that the error string comes from this refusal and not
        // from an earlier one.
        IQueryerCreater creater;
        EXPECT_EQ(creater.CreateBrevoQueryer(text), nullptr) << text.left(40).toStdString();
        EXPECT_FALSE(creater.ErrorString().isEmpty());
    }
}

}  // namespace
