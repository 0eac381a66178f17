/*
 * These tests check the cam switch model through its public calls: numbering of mirror registers,
 * element and position input, ruler hits and drags, scrolling, and storing back into a set. Each
 * test builds a switch set from short entries and hands it to a model with a unit mode, a master
 * length given as text, a fixed or dynamic flag and the element ranges. Setters answer 0 for
 * success or a nonzero message id. Calls that may need a decision take a callback, here a fixed
 * yes or no. Steps within a test build on each other, so their order matters.
 */
#include "config/cam/camswitchmodel.h"
#include <gtest/gtest.h>

namespace {
// The last limit is octal because Y elements are numbered in octal: 0177 is 127, so the text "200"
// (128) is already out of range.
const tagCamElemRanges kCamRanges{0, 7999, 0, 7999, 0, 0177};  // Y0..Y177

// Only four fields are set; slave output and back action keep their defaults unless a test sets
// them.
tagMandrill Sw(int type, int no, double at, int action)
{
    tagMandrill e;
    e.nElemType = std::int16_t(type);
    e.nElemNo = std::uint16_t(no);
    e.dMasterPos = at;
    e.nAction = std::int16_t(action);
    return e;
}

tagCamSwitchSet SwitchSet(std::vector<tagMandrill> list)
{
    tagCamSwitchSet s;
    s.lstSwitches = std::move(list);
    return s;
}

const auto kNoFix = [] { return false; };
const auto kFix = [] { return true; };
}  // namespace

TEST(CamSwitches, MirrorNumbering)
{
    CCamSwitchModel m(SwitchSet({Sw(0, 10, 5, 1), Sw(0, 10, 50, 2), Sw(1, 017, 70, 3)}), CCamSwitchModel::UnitMode::Millimetres,
                      "100", false, kCamRanges);
    // The first two entries share type 0 and number 10 and so form one group; the third stands
    // alone.
    EXPECT_EQ(m.Groups().size(), 2u);
    m.SetSync(true, kNoFix);
    ASSERT_EQ(m.SetFirstD(100, kNoFix), 0u);
    // Each entry takes six D registers, so three entries starting at 100 begin at 100, 106 and 112
    // and end at 100 + 18 - 1 = 117.
    EXPECT_EQ(m.MirrorD(0), 100);
    EXPECT_EQ(m.MirrorD(1), 106);
    EXPECT_EQ(m.MirrorD(2), 112);
    EXPECT_EQ(m.LastD(), 117);
    // From 7990 the 18 registers would end at 8007, above 7999. The start is refused and the
    // earlier 100 stays.
    EXPECT_EQ(m.SetFirstD(7990, kNoFix), 62683u);
    EXPECT_EQ(m.FirstD(), 100);

    // A mirror that no longer fits: yes moves it down, no turns it off.
    tagCamSwitchSet s = SwitchSet({Sw(0, 1, 0, 1), Sw(0, 1, 1, 2)});
    s.nSyncToElem = 1;
    s.nSyncStartD = 7990;
    CCamSwitchModel fix(s, CCamSwitchModel::UnitMode::Pulses, "100", false, kCamRanges);
    fix.SetSync(true, kFix);
    // Two entries need 12 registers, and 7990 + 11 = 8001 does not fit. The highest start that
    // does is 7999 - 11 = 7988.
    EXPECT_EQ(fix.FirstD(), 7988);
    CCamSwitchModel off(s, CCamSwitchModel::UnitMode::Pulses, "100", false, kCamRanges);
    off.SetSync(true, kNoFix);
    EXPECT_FALSE(off.IsSync());
}

TEST(CamSwitches, ElementsAndPositions)
{
    CCamSwitchModel m(SwitchSet({Sw(0, 10, 5, 1), Sw(0, 10, 50, 2), Sw(1, 017, 70, 3)}), CCamSwitchModel::UnitMode::Pulses, "100",
                      false, kCamRanges);
    // The refused cases come first because an accepted one changes the model. "18" is no octal
    // number, "17" and M10 belong to the other group, and M8000 and Y200 exceed the ranges. Only
    // the last two cases succeed, leaving the groups at M11 and Y7.
    const struct {
        int group;
        const char* type;
        const char* number;
        unsigned want;
    } cases[] = {{0, "Y", "18", 62291},  {0, "Y", "17", 64263}, {1, "M", "10", 64263}, {0, "M", "8000", 62683},
                 {0, "Y", "200", 62683}, {0, "Y", "", 62291},   {0, "M", "11", 0},     {1, "Y", "7", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(m.SetElement(c.group, c.type, c.number), c.want) << c.type << c.number;
    EXPECT_EQ(m.Entries()[1].nElemNo, 11);  // the whole group took the new element
    EXPECT_EQ(CCamSwitchModel::ElemName(m.Entries()[2]), "Y7");
    // The master length of 100 is itself a valid position; 101 and -1 are not.
    EXPECT_EQ(m.SetPosition(0, "101"), 63431u);
    EXPECT_EQ(m.SetPosition(0, "-1"), 63431u);
    EXPECT_EQ(m.SetPosition(0, "100"), 0u);

    // Add and delete.
    ASSERT_EQ(m.AddGroup(kNoFix), 0u);
    EXPECT_EQ(m.Entries().back().nElemNo, 0);  // the lowest free M
    ASSERT_EQ(m.AddToGroup(0, kNoFix), 0u);
    // The new entry goes in at the end of its own group, at index 2. This moves Y7 to index 3 and
    // M0 to index 4, the index deleted below.
    EXPECT_EQ(m.Groups()[0].count, 3);
    EXPECT_EQ(m.Entries()[2].nAction, emSwitchNA);
    m.DeleteEntry(4, kNoFix);  // the only entry of the M0 group takes the group with it
    EXPECT_EQ(m.Groups().size(), 2u);
    m.DeleteGroup(0, kNoFix);
    // Deleting group 0 removes its three M11 entries, so only Y7 is left.
    EXPECT_EQ(m.Entries().size(), 1u);
}

TEST(CamSwitches, RulerTogglesDragsAndScroll)
{
    CCamSwitchModel m(SwitchSet({Sw(0, 10, 50, emSwitchOff)}), CCamSwitchModel::UnitMode::Millimetres, "100", false, kCamRanges);
    const auto g = tagCamRulerGeometry::Make(500, 600);  // lanes of 84 pixels, plot from 50, 425 wide
    int entry = -1;
    const double x = m.MarkerX(g, 0);
    // Position 50 of 100 lies halfway along the plot: 50 + 425 / 2 = 262.5.
    EXPECT_EQ(x, 50 + 212.5);
    // Upper triangle of OFF: INV; then the lower one: ON.
    ASSERT_EQ(m.HitRuler(g, x + 3, g.OnLine(1) + 5, entry), CCamSwitchModel::RulerHit::Triangle);
    m.ToggleAt(g, entry, g.OnLine(1) + 5);
    EXPECT_EQ(m.Entries()[0].nAction, emSwitchInv);
    ASSERT_EQ(m.HitRuler(g, x - 3, g.OffLine(1) - 5, entry), CCamSwitchModel::RulerHit::Triangle);
    m.ToggleAt(g, entry, g.OffLine(1) - 5);
    EXPECT_EQ(m.Entries()[0].nAction, emSwitchOn);
    // The marker between the triangles, then a drag beyond 99 % of the width.
    EXPECT_EQ(m.HitRuler(g, x + 1, g.LaneTop(1) + g.dLaneHeight / 2, entry), CCamSwitchModel::RulerHit::Marker);
    EXPECT_EQ(m.HitRuler(g, x + 9, g.LaneTop(1) + g.dLaneHeight / 2, entry), CCamSwitchModel::RulerHit::None);
    // A drag to 99.5 % of the width snaps to the full master length instead of giving 99.5, while
    // one left of the plot is held at 0.
    ASSERT_TRUE(m.DragTo(g, 0, g.dLeft + 0.995 * g.dPlotWidth));
    EXPECT_EQ(m.Entries()[0].dMasterPos, 100);
    ASSERT_TRUE(m.DragTo(g, 0, 10));
    EXPECT_EQ(m.Entries()[0].dMasterPos, 0);

    // Seven groups scroll; six do not.
    std::vector<tagMandrill> seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back(Sw(0, i, 10, 1));
    CCamSwitchModel s(SwitchSet(seven), CCamSwitchModel::UnitMode::Pulses, "100", false, kCamRanges);
    EXPECT_TRUE(s.IsScrollEnabled());
    // With seven groups and six visible the largest offset is 1, so 5 is cut to 1.
    s.SetScrollOffset(5);
    EXPECT_EQ(s.ScrollOffset(), 1);
    s.DeleteGroup(6, kNoFix);
    EXPECT_FALSE(s.IsScrollEnabled());
    // Once six groups are left the offset must return to 0, or the first group would stay out of
    // view.
    EXPECT_EQ(s.ScrollOffset(), 0);

    // A master length of 0 puts nothing on the ruler and refuses positions.
    CCamSwitchModel zero(SwitchSet({Sw(0, 1, 0, 1)}), CCamSwitchModel::UnitMode::Pulses, "0", false, kCamRanges);
    EXPECT_EQ(zero.HitRuler(g, g.dLeft, g.OnLine(1) + 5, entry), CCamSwitchModel::RulerHit::None);
    EXPECT_FALSE(zero.DragTo(g, 0, 100));
    EXPECT_EQ(zero.SetPosition(0, "1"), 63431u);
}

TEST(CamSwitches, StoreOnFixedAndDynamicModels)
{
    tagCamSwitchSet s = SwitchSet({Sw(0, 10, 5.126, 1), Sw(1, 017, 70, 3)});
    s.lstSwitches[0].nSlaveOutput = 4;
    CCamSwitchModel m(s, CCamSwitchModel::UnitMode::Millimetres, "100", false, kCamRanges);
    // On the fixed model the number comes from the entries, which hold twice the value: 4 is read
    // as 2, and 3 is stored as 6.
    EXPECT_EQ(m.SlaveOutput(), 2);
    m.SetSlaveOutput(3);
    EXPECT_TRUE(m.IsModified());
    tagCamSwitchSet out;
    m.Store(out);
    EXPECT_EQ(out.nSlaveOutput, 3);
    EXPECT_EQ(out.lstSwitches[1].nSlaveOutput, 6);
    // In millimetres a position is stored with two decimals, so 5.126 becomes 5.13.
    EXPECT_DOUBLE_EQ(out.lstSwitches[0].dMasterPos, 5.13);
    s.nSlaveOutput = 40;
    s.lstSwitches[1].nBackAction = emSwitchOff;
    CCamSwitchModel d(s, CCamSwitchModel::UnitMode::Millimetres, "100", true, kCamRanges);
    // On the dynamic model the set's own field counts: 40 is used although the first entry still
    // holds 4. Storing then writes 0 into the entries, replacing the 6 left in the reused output.
    EXPECT_EQ(d.SlaveOutput(), 40);
    d.Store(out);
    EXPECT_EQ(out.lstSwitches[1].nBackAction, emSwitchOff);
    EXPECT_EQ(out.lstSwitches[1].nSlaveOutput, 0);
}
