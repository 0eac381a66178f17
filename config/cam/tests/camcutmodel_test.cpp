// The cutting-cam parameter models: each dialog's checks as one table of (texts, focus, message),
// the cycle of the previewed order, and what OK stores.
#include "config/cam/camcutmodel.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// Drives the flying-shear and chasing-cut models without a dialog: a test builds a parameter set,
// hands it to a model, types texts into fields and then calls CheckRules, Preview or Store.
// CheckRules judges the fields by themselves, Preview also has to get a motion cycle out of an
// order, and Store fills the caller's set only when it succeeds. A refusal comes back as the field
// to focus and a text, so the fixture loads the strings first. The last test leaves the models out
// and takes the parameter sets through their stored byte blocks.
class CutModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        // Some tables below spell the expected messages out in Chinese, so they match in this
        // language only.
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
};

// A flying shear whose four orders all make a cycle.
tagFlyCutSet GoodFly()
{
    tagFlyCutSet s;
    // Lengths and angles are stored in hundredths, so this order is 1000 mm long. The knife pitch
    // is pi * 200 / 2 = 314.16 mm and the synchronous zone 1000 * 36 / 360 = 100 mm. The pitch has
    // to stay the longer of the two, which the failing cases upset by changing the diameter, the
    // knife count or the angle.
    s.aOrders[0] = {100000, 10};
    s.nKnifeDiameter = 20000;  // 200 mm
    s.nKnifeCount = 2;
    s.nSyncAngle = 3600;  // 36 degrees
    s.nCompensation = 100;
    s.nDwellAngle = 0;
    s.nStartSpeedRatio = 150;
    s.nKnifePulsesPerRev = 10000;
    s.nFeedDiameter = 10000;
    s.nFeedPulsesPerRev = 3600;
    return s;
}

// A chasing cut whose order passes: start plus synchronous distance is 100 + 300 = 400 mm, well
// under the 1000 mm order. The stroke is far too short for the cycle, but that brings only a
// warning and stops neither Preview nor Store.
tagFollowCutSet GoodChase()
{
    tagFollowCutSet s;
    s.aOrders[0] = {100000, 5};
    s.nCarriageTravel = 10000;  // 100 mm
    // 10000 pulses on 100 mm of travel make 100 pulses a millimetre, the scale in which the stroke
    // warning counts.
    s.nCarriagePulsesPerRev = 10000;
    s.nSlaveSyncStart = 5000;
    s.nSyncDistance = 30000;
    s.nCarriageStroke = 5000;  // 50 mm
    s.nCompensation = 100;
    s.nDwellAngle = 0;
    s.nFeedDiameter = 10000;
    s.nMasterSyncStart = 10000;
    s.nFeedPulsesPerRev = 3600;
    return s;
}

// Looks the expected text up by number, so a case states the limits of a rule and not its wording.
// It needs the strings that SetUp loads, so it cannot serve for constants built before a test
// runs.
QString Fmt(unsigned id, QStringList args)
{
    return g_FormatString(id, args);
}

// The texts are typed in the given order over a good set. A focus of 0 stands for no field and
// goes with an empty message.
struct CheckCase {
    const char* what;
    std::vector<std::pair<int, const char*>> texts;
    int focus;
    QString message;  // empty: passes
};
}  // namespace

// Where two fields are wrong, the case fixes which check comes first: with both pulse counts at 0
// the knife's field is named. Cases at a limit fix whether it belongs to the range: a start ratio
// of 500 passes, a dwell of 360 does not. The dwell's upper limit shrinks with the zone, 360 - 200
// = 160, so 170 is refused although it is below 360.
TEST_F(CutModels, FlyingShearChecksInOrder)
{
    const QString range360 = Fmt(63002, {"0.0", "360.0"});
    const CheckCase cases[] = {
        {"defaults pass", {}, 0, {}},
        {"knife pulses 0", {{kFlyKnifePulses, "0"}, {kCutFeedPulses, "0"}}, kFlyKnifePulses, Fmt(64260, {"0"})},
        {"feed pulses 0", {{kCutFeedPulses, "0"}}, kCutFeedPulses, Fmt(64260, {"0"})},
        {"compensation 1.11", {{kFlyCompensation, "1.11"}}, kFlyCompensation, Fmt(63002, {"0.9", "1.1"})},
        {"compensation not a number", {{kFlyCompensation, "abc"}}, kFlyCompensation, Fmt(63002, {"0.9", "1.1"})},
        {"dwell 360", {{kCutDwell, "360"}}, kCutDwell, range360},
        {"zone 0", {{kFlySyncAngle, "0"}}, kFlySyncAngle, range360},
        {"zone 200 + dwell 170", {{kFlySyncAngle, "200"}, {kCutDwell, "170"}}, kCutDwell, Fmt(63002, {"0.0", "160.0"})},
        {"start ratio 500", {{kFlyStartRatio, "500"}}, 0, {}},
        {"start ratio 500.01", {{kFlyStartRatio, "500.01"}}, kFlyStartRatio, Fmt(63002, {"0.0", "500.0"})},
        {"knife count 5", {{kFlyKnifeCount, "5"}}, kFlyKnifeCount, Fmt(62745, {"1", "4"})},
        {"knife count 0", {{kFlyKnifeCount, "0"}}, kFlyKnifeCount, Fmt(62745, {"1", "4"})},
    };
    for (const CheckCase& c : cases) {
        // A new model for each case keeps texts typed for one from reaching the next.
        CFlyCutModel m(GoodFly(), true);
        for (const auto& [f, t] : c.texts)
            m.SetText(f, QString::fromUtf8(t));
        tagCutMessage msg;
        EXPECT_EQ(m.CheckRules(&msg), c.message.isEmpty()) << c.what;
        EXPECT_EQ(msg.focus, c.focus) << c.what;
        EXPECT_EQ(msg.text, c.message) << c.what;
    }
    // The expected texts come from the string table too, so an entry that lost its arguments could
    // slip through the comparisons above. The limit has to appear in the text.
    EXPECT_TRUE(Fmt(62745, {"1", "4"}).contains(QStringLiteral("1")));
}

// Preview refuses values that the field rules let through. A fixed length must lie strictly
// between half the zone, 50 mm, and the order's 1000 mm, so 50 fails and 50.01 passes. The pitch
// error belongs to several fields at once and comes with focus 0, so a caller cannot tell success
// from the focus alone.
TEST_F(CutModels, FlyingShearPreviewAndOrders)
{
    const struct {
        const char* what;
        std::vector<std::pair<int, const char*>> texts;
        int focus;
        const char* message;
    } cases[] = {
        // Lk 314.16 against Ls 333.33.
        {"knife pitch",
         {{kFlyKnifeDiameter, "100"}, {kFlyKnifeCount, "1"}, {kFlySyncAngle, "120"}},
         0,
         "切刀的距离必须大于同步区长度"},
        {"fixed = order",
         {{kFlyCutType, "1"}, {kFlyFixedLength, "1000"}},
         kFlyFixedLength,
         "固定长度需大于同步区长度的一半，且小于订单长度"},
        {"fixed = Ls/2",
         {{kFlyCutType, "2"}, {kFlyFixedLength, "50"}},
         kFlyFixedLength,
         "固定长度需大于同步区长度的一半，且小于订单长度"},
        {"fixed 50.01", {{kFlyCutType, "2"}, {kFlyFixedLength, "50.01"}}, 0, ""},
        {"unused preview order", {{kCutOrderLen1, "0"}}, kCutOrderLen1, "请输入一个大于0的数"},
        // Two knives on one pulse a revolution leave no pulse for a knife pitch.
        {"fewer knife pulses than knives", {{kFlyKnifePulses, "1"}}, kFlyKnifePulses, "请输入一个大于1的数"},
        {"feed roll without diameter", {{kCutFeedDiameter, "0"}}, kCutFeedDiameter, "请输入一个大于0的数"},
    };
    for (const auto& c : cases) {
        CFlyCutModel m(GoodFly(), true);
        for (const auto& [f, t] : c.texts)
            m.SetText(f, QString::fromUtf8(t));
        tagCutMessage msg;
        // An empty C string starts with its terminating 0, so success is expected just where the
        // case gives no message.
        EXPECT_EQ(m.Preview(&msg), *c.message == 0) << c.what;
        EXPECT_EQ(msg.focus, c.focus) << c.what;
        EXPECT_EQ(msg.text, QString::fromUtf8(c.message)) << c.what;
    }
    // Dwell 0: four key points; 20: six.
    CFlyCutModel m(GoodFly(), true);
    // The constructor has already previewed the good set, so the cycle can be read without calling
    // Preview.
    ASSERT_TRUE(m.HasCycle());
    EXPECT_EQ(m.Cycle().points.size(), 4u);
    m.SetText(kCutDwell, QStringLiteral("20"));
    ASSERT_TRUE(m.Preview(nullptr));
    EXPECT_EQ(m.Cycle().points.size(), 6u);
}

TEST_F(CutModels, FlyingShearStore)
{
    CFlyCutModel m(GoodFly(), true);
    m.SetText(kCutCount1, QStringLiteral("40000"));
    m.SetText(kCutOrderLen1, QStringLiteral("1000.5"));
    m.SetText(kCutOrderLen2, QStringLiteral("-5"));     // unused: stored as 0
    // 0.005 mm is half of a stored hundredth: rounded up it would become 1, an order of 0.01 mm
    // that then counts as used.
    m.SetText(kCutOrderLen3, QStringLiteral("0.005"));  // unused, not rounded up into a used order
    tagFlyCutSet out;
    ASSERT_TRUE(m.Store(out, nullptr));
    // The count stops at the largest signed 16-bit value instead of wrapping round to a negative
    // one.
    EXPECT_EQ(out.aOrders[0].nCutCount, 32767);
    EXPECT_EQ(out.aOrders[0].nCutLength, 100050u);
    EXPECT_EQ(out.aOrders[1].nCutLength, 0u);
    EXPECT_EQ(out.aOrders[2].nCutLength, 0u);
    EXPECT_EQ(out.nFixedLength, 0u);  // middle cut keeps no fixed length
    // A second model on the stored set shows what the user meets on reopening: 100050 becomes
    // 1000.50 with two decimals, and the clamped count stands in place of the typed 40000.
    CFlyCutModel again(out, true);
    EXPECT_EQ(again.Text(kCutOrderLen1), "1000.50");
    EXPECT_EQ(again.Text(kCutCount1), "32767");

    // An order that cannot make a cycle keeps OK from storing, without a message.
    CFlyCutModel bad(GoodFly(), true);
    bad.SetText(kFlyKnifeDiameter, QStringLiteral("100"));
    bad.SetText(kFlyKnifeCount, QStringLiteral("1"));
    // At 60 degrees order 1 still fits, 1000 * 60 / 360 = 166.67 mm against a pitch of pi * 100 /
    // 1 = 314.16 mm. Order 3 does not, with 2000 * 60 / 360 = 333.33 mm, so Store has to try the
    // later orders as well.
    bad.SetText(kFlySyncAngle, QStringLiteral("60"));
    bad.SetText(kCutOrderLen3, QStringLiteral("2000"));
    tagCutMessage msg;
    tagFlyCutSet untouched;
    EXPECT_FALSE(bad.Store(untouched, &msg));
    EXPECT_TRUE(msg.text.isEmpty());
    EXPECT_EQ(untouched, tagFlyCutSet{});

    // Machine parameters no order can run with are told on OK, at their field.
    for (const auto& [field, text, message] : {std::tuple{kFlyKnifePulses, "1", Fmt(64260, {"1"})},
                                               std::tuple{kCutFeedDiameter, "0", Fmt(64260, {"0"})}}) {
        // One pulse shared by two knives is less than a pulse for each, hence a message with the
        // limit 1 and not 0.
        CFlyCutModel thin(GoodFly(), true);
        thin.SetText(field, QString::fromLatin1(text));
        tagCutMessage why;
        EXPECT_FALSE(thin.Store(untouched, &why)) << text;
        EXPECT_EQ(why.focus, field) << text;
        EXPECT_EQ(why.text, message) << text;
        EXPECT_EQ(untouched, tagFlyCutSet{});
    }

    // Without the model's permission the stored cut type is written back unchanged.
    tagFlyCutSet typed = GoodFly();
    typed.nCutType = 2;
    typed.nFixedLength = 20000;
    // The second argument is the permission to change the cut type. Without it the typed 0 is
    // ignored, and the fixed length, which a middle cut would clear, stays as well.
    CFlyCutModel locked(typed, false);
    locked.SetText(kFlyCutType, QStringLiteral("0"));
    // The earlier Store left out with a fixed length of 0, so 20000 found here was really written.
    ASSERT_TRUE(locked.Store(out, nullptr));
    EXPECT_EQ(out.nCutType, 2);
    EXPECT_EQ(out.nFixedLength, 20000u);
}

// The constructor takes a stored set as it comes and tries a preview at once. Values that cannot
// be computed with must leave the model without a cycle, which callers have to ask for with
// HasCycle before they use it.
TEST_F(CutModels, OpeningPreviewOnlyOnValuesThatPass)
{
    tagFlyCutSet noKnife = GoodFly();
    noKnife.nKnifeCount = 0;  // would divide by zero
    EXPECT_FALSE(CFlyCutModel(noKnife, true).HasCycle());
    tagFlyCutSet noFeed = GoodFly();
    noFeed.nFeedDiameter = 0;
    EXPECT_FALSE(CFlyCutModel(noFeed, true).HasCycle());
    tagFollowCutSet noTravel = GoodChase();
    noTravel.nCarriageTravel = 0;
    EXPECT_FALSE(CChaseCutModel(noTravel).HasCycle());
    tagFollowCutSet noRoll = GoodChase();
    noRoll.nFeedDiameter = 0;
    EXPECT_FALSE(CChaseCutModel(noRoll).HasCycle());
    EXPECT_TRUE(CChaseCutModel(GoodChase()).HasCycle());
    // A default set has no cycle either, and that is what an empty stored block reads as.
    EXPECT_FALSE(CFlyCutModel(tagFlyCutSet{}, true).HasCycle());
}

// The dwell's upper limit differs from the flying shear's: 360 itself passes here, and the tighter
// limit that depends on the order is left to Store.
TEST_F(CutModels, ChasingCutChecksInOrder)
{
    const QString above0 = Fmt(64260, {"0"});
    const CheckCase cases[] = {
        {"defaults pass", {}, 0, {}},
        {"T 0", {{kChaseTravel, "0"}}, kChaseTravel, above0},
        {"P1 0", {{kChaseCarriagePulses, "0"}}, kChaseCarriagePulses, above0},
        {"B 0", {{kChaseSlaveSyncStart, "0"}}, kChaseSlaveSyncStart, above0},
        {"D 0", {{kChaseSyncDistance, "0"}}, kChaseSyncDistance, above0},
        {"stroke 0", {{kChaseStroke, "0"}}, kChaseStroke, above0},
        {"K 0.89", {{kChaseCompensation, "0.89"}}, kChaseCompensation, Fmt(63002, {"0.9", "1.1"})},
        {"W 360 passes the rules", {{kCutDwell, "360"}}, 0, {}},
        {"W 360.01", {{kCutDwell, "360.01"}}, kCutDwell, Fmt(63002, {"0.0", "360.0"})},
        {"D2 0", {{kCutFeedDiameter, "0"}}, kCutFeedDiameter, above0},
        {"A 0", {{kChaseMasterSyncStart, "0"}}, kChaseMasterSyncStart, above0},
        {"P2 0", {{kCutFeedPulses, "0"}}, kCutFeedPulses, above0},
    };
    for (const CheckCase& c : cases) {
        CChaseCutModel m(GoodChase());
        for (const auto& [f, t] : c.texts)
            m.SetText(f, QString::fromUtf8(t));
        tagCutMessage msg;
        EXPECT_EQ(m.CheckRules(&msg), c.message.isEmpty()) << c.what;
        EXPECT_EQ(msg.focus, c.focus) << c.what;
        EXPECT_EQ(msg.text, c.message) << c.what;
    }
}

// Store looks at the orders and the dwell before the plain field rules, so a start A of 0 is told
// as a dwell error. The limits in the messages agree with 720 * A / L: 720 * 100 / 1000 = 72.00,
// and 0.00 for A = 0, which even a dwell of 0 does not stay below. Start plus distance must be
// less than the order, so 600 + 400 = 1000 is refused.
TEST_F(CutModels, ChasingCutOrdersDwellAndStroke)
{
    const struct {
        const char* what;
        std::vector<std::pair<int, const char*>> texts;
        int focus;
        const char* message;
    } cases[] = {
        {"A + D = L",
         {{kChaseMasterSyncStart, "600"}, {kChaseSyncDistance, "400"}},
         kCutOrderLen1,
         "订单1的剪切长度必须大于主轴开始位置加同步距离"},
        {"dwell 72", {{kCutDwell, "72"}}, kCutDwell, "停留角度需小于72.00度"},
        {"dwell 71.99", {{kCutDwell, "71.99"}}, 0, ""},
        {"dwell 360", {{kCutDwell, "360"}}, kCutDwell, "停留角度需小于72.00度"},
        {"order 3 too short",
         {{kCutOrderLen3, "50"}, {kChaseMasterSyncStart, "10"}, {kChaseSyncDistance, "50"}},
         kCutOrderLen3,
         "订单3的剪切长度必须大于主轴开始位置加同步距离"},
        {"A 0 on OK: the dwell message first",
         {{kChaseMasterSyncStart, "0"}, {kChaseSyncDistance, "100"}, {kCutOrderLen1, "500"}},
         kCutDwell,
         "停留角度需小于0.00度"},
    };
    for (const auto& c : cases) {
        CChaseCutModel m(GoodChase());
        for (const auto& [f, t] : c.texts)
            m.SetText(f, QString::fromUtf8(t));
        tagCutMessage msg;
        tagFollowCutSet out;
        EXPECT_EQ(m.Store(out, &msg), *c.message == 0) << c.what;
        EXPECT_EQ(msg.focus, c.focus) << c.what;
        EXPECT_EQ(msg.text, QString::fromUtf8(c.message)) << c.what;
    }
    // T 100, P1 10000, stroke 50 mm: 5000 pulses. The cycle runs past 35000 pulses: warned with
    // the largest sampled position.
    CChaseCutModel m(GoodChase());
    QString warning;
    // The warning travels beside the result: Preview returns true and keeps the cycle although the
    // stroke is exceeded.
    ASSERT_TRUE(m.Preview(nullptr, &warning));
    EXPECT_EQ(m.Cycle().points.size(), 4u);
    CamLines samples;
    tagCamExtremes ext;
    // The curve can rise above its key points between them, so the largest position is taken from
    // samples and not from the points.
    g_CalcCamSamples(m.Cycle().points, m.Cycle().dMasterLength, samples, ext);
    double top = 0;
    for (const tagCamLine& p : samples)
        top = std::max(top, p.dSlavePos);
    // The stored slave start and synchronous distance add up to 5000 + 30000 = 35000.
    EXPECT_GE(top, 35000);
    EXPECT_EQ(warning, QStringLiteral("从轴最大行程(%1)超出了刀架轴有效行程(5000)").arg(g_RoundToInt(top)));
    // Turns pulses back into millimetres and adds one pulse: a top of 35000.4 gives 35001 / 100 +
    // 0.01 = 350.02 mm, just enough stroke.
    m.SetText(kChaseStroke, QString::number(std::ceil(top) / 100 + 0.01, 'f', 2));
    ASSERT_TRUE(m.Preview(nullptr, &warning));
    // The string still held the earlier warning, so Preview has to clear it when the stroke
    // suffices.
    EXPECT_TRUE(warning.isEmpty());
    m.SetText(kCutDwell, QStringLiteral("20"));
    ASSERT_TRUE(m.Preview(nullptr, &warning));
    EXPECT_EQ(m.Cycle().points.size(), 6u);
    // Counts are clamped.
    m.SetText(kCutCount1, QStringLiteral("40000"));
    tagFollowCutSet out;
    ASSERT_TRUE(m.Store(out, nullptr));
    EXPECT_EQ(out.aOrders[0].nCutCount, 32767);
    EXPECT_EQ(out.nDwellAngle, 2000);
}

// Write and Read must agree field by field, since the block carries the parameters between
// sessions of the editor.
TEST_F(CutModels, BlocksRoundTripAndRefuseForeignSizes)
{
    tagFlyCutSet fly = GoodFly();
    fly.nCutType = 1;
    fly.nFixedLength = 12345;
    tagFlyCutSet fly2;
    ASSERT_TRUE(fly2.Read(fly.Write()));
    EXPECT_EQ(fly2, fly);
    tagFollowCutSet chase = GoodChase();
    tagFollowCutSet chase2;
    ASSERT_TRUE(chase2.Read(chase.Write()));
    EXPECT_EQ(chase2, chase);
    // Empty reads as the defaults; a block of another size is refused and leaves the set alone.
    EXPECT_TRUE(fly2.Read(QByteArray()));
    // fly2 held other values before, so the empty block really resets the set and does not merely
    // succeed.
    EXPECT_EQ(fly2, tagFlyCutSet{});
    EXPECT_FALSE(chase2.Read(QByteArray(7, 'x')));
    // A block of the other cut kind is told apart by its size, so the two layouts must not grow to
    // the same length.
    EXPECT_FALSE(chase2.Read(fly.Write()));
    EXPECT_EQ(chase2, chase);
    // 16-bit fields first in the stored order: the order mode, then order 1's length.
    const QByteArray b = fly.Write();
    // The length lies low byte first: 160 + 134 * 256 + 1 * 65536 = 100000. The casts keep bytes
    // above 127 from turning negative where char is signed.
    EXPECT_EQ(quint8(b[2]) | quint8(b[3]) << 8 | quint8(b[4]) << 16, 100000);
}
