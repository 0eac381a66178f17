// The undo history of axis and group documents: steps by source, undo and redo of the document's
// own item only, and the saved state.
#include "config/ethercat/document/itemhistory.h"
#include <functional>
#include <gtest/gtest.h>

namespace {

tagEtherCATMaster TwoAxesInAGroup()
{
    tagEtherCATMaster m;
    m.AddAxis();
    m.AddAxis();
    m.AddGroup();
    return m;
}

}  // namespace

TEST(ItemHistory, KeysOfOneEditAreOneStepAndOtherChangesStepsOfTheirOwn)
{
    tagEtherCATMaster m = TwoAxesInAGroup();
    CItemHistory h(CItemHistory::emAxis, 0);
    h.Reset(m);
    EXPECT_FALSE(h.Record(m, nullptr)) << "nothing changed";
    EXPECT_FALSE(h.CanUndo());
    int edit = 0, other = 0;
    for (int v : {7, 70, 700}) {
        m.m_arrAxis[0].m_wGearNum = std::uint16_t(v);
        EXPECT_TRUE(h.Record(m, &edit));
    }
    m.m_arrAxis[0].m_byReverse = 1;
    h.Record(m, nullptr);
    m.m_arrAxis[0].m_wGearDen = 5;
    h.Record(m, &other);
    EXPECT_TRUE(h.IsModified(m));

    ASSERT_TRUE(h.Undo(m));
    EXPECT_EQ(m.m_arrAxis[0].m_wGearDen, 1);
    ASSERT_TRUE(h.Undo(m));
    EXPECT_EQ(m.m_arrAxis[0].m_byReverse, 0);
    EXPECT_EQ(m.m_arrAxis[0].m_wGearNum, 700);
    ASSERT_TRUE(h.Undo(m));
    EXPECT_EQ(m.m_arrAxis[0].m_wGearNum, 1) << "the three keys were one step";
    EXPECT_FALSE(h.Undo(m));
    EXPECT_FALSE(h.IsModified(m));
    ASSERT_TRUE(h.Redo(m));
    EXPECT_EQ(m.m_arrAxis[0].m_wGearNum, 700);
    // A change after an undo starts a new step and drops what could be redone; typing into the
    // same edit again after an undo is a step of its own.
    m.m_arrAxis[0].m_wGearNum = 8;
    h.Record(m, &edit);
    EXPECT_FALSE(h.CanRedo());
    ASSERT_TRUE(h.Undo(m));
    EXPECT_EQ(m.m_arrAxis[0].m_wGearNum, 700);
}

// A refused number puts back what the edit held before its keys: the keys leave no step, and the
// next key of the same edit begins one of its own.
TEST(ItemHistory, KeysThatEndWhereTheyBeganLeaveNoStep)
{
    tagEtherCATMaster m = TwoAxesInAGroup();
    CItemHistory h(CItemHistory::emAxis, 0);
    h.Reset(m);
    int other = 0, edit = 0;
    m.m_arrAxis[0].m_byReverse = 1;
    h.Record(m, &other);
    for (int v : {7, 70, 700, 7000, 1}) {
        m.m_arrAxis[0].m_wGearNum = std::uint16_t(v);
        h.Record(m, &edit);
    }
    ASSERT_TRUE(h.CanUndo());
    m.m_arrAxis[0].m_wGearNum = 5;
    h.Record(m, &edit);
    ASSERT_TRUE(h.Undo(m));
    EXPECT_EQ(m.m_arrAxis[0].m_wGearNum, 1);
    EXPECT_EQ(m.m_arrAxis[0].m_byReverse, 1) << "the 5 was a step of its own";
    ASSERT_TRUE(h.Undo(m));
    EXPECT_EQ(m.m_arrAxis[0].m_byReverse, 0);
    EXPECT_FALSE(h.CanUndo()) << "the keys that came back to 1 left nothing to undo";
}

TEST(ItemHistory, UndoTouchesTheDocumentsItemAlone)
{
    tagEtherCATMaster m = TwoAxesInAGroup();
    CItemHistory axis0(CItemHistory::emAxis, 0);
    axis0.Reset(m);
    // Axis 0 placed into the group (its base page's type change would take it out again).
    m.m_arrGroup[0].m_arrMember[2] = tagEtherCATAxisGroup::MemberOf(0);
    m.m_arrAxis[0].m_strText = QStringLiteral("Feed");
    axis0.Record(m, nullptr);
    // Meanwhile another document changes axis 1 and puts it into the group.
    m.m_arrAxis[1].m_wGearNum = 9;
    m.m_arrGroup[0].m_arrMember[0] = tagEtherCATAxisGroup::MemberOf(1);
    axis0.Rebase(m);
    ASSERT_TRUE(axis0.Undo(m));
    EXPECT_EQ(m.m_arrAxis[0].m_strText, QString());
    EXPECT_EQ(m.m_arrGroup[0].m_arrMember[2], 0);
    EXPECT_EQ(m.m_arrGroup[0].m_arrMember[0], tagEtherCATAxisGroup::MemberOf(1)) << "the other axis keeps its place";
    EXPECT_EQ(m.m_arrAxis[1].m_wGearNum, 9);
    ASSERT_TRUE(axis0.Redo(m));
    EXPECT_EQ(m.m_arrGroup[0].m_arrMember[2], tagEtherCATAxisGroup::MemberOf(0));

    // A group document's undo gives back the group's members and parameters.
    CItemHistory group(CItemHistory::emGroup, 0);
    group.Reset(m);
    const tagEtherCATAxisGroup before = m.m_arrGroup[0];
    m.m_arrGroup[0].m_fMaxVel = 5;
    m.m_arrGroup[0].m_arrMember[1] = tagEtherCATAxisGroup::MemberOf(1);
    group.Record(m, nullptr);
    group.MarkSaved(m);
    EXPECT_FALSE(group.IsModified(m));
    ASSERT_TRUE(group.Undo(m));
    EXPECT_EQ(m.m_arrGroup[0], before);
    EXPECT_TRUE(group.IsModified(m)) << "back before the save";
}

// An axis bound to a slave, a step recorded, then the bus changed under it (the tree moves,
// deletes or pastes slaves and rebases the history): Undo and Redo bind the axis to that same
// slave wherever it now stands, and to none once it is gone, never to the slave now in its old
// place.
TEST(ItemHistory, UndoFollowsTheBoundSlaveThroughTheBusChanges)
{
    struct Case {
        const char* what;
        std::function<void(tagEtherCATMaster&)> change;
        std::uint16_t device;   // where the axis's slave stands after the change
    };
    const Case cases[] = {
        {"moved up", [](tagEtherCATMaster& m) { m.MoveSlave(2, 1); }, 1},
        {"moved to the top", [](tagEtherCATMaster& m) { m.MoveSlave(2, 0); }, 0},
        {"a slave before it deleted", [](tagEtherCATMaster& m) { m.DeleteSlave(0); }, 1},
        {"deleted", [](tagEtherCATMaster& m) { m.DeleteSlave(2); }, tagEtherCATAxis::kNoDevice},
        {"a copy of it pasted", [](tagEtherCATMaster& m) { m.PasteSlave(2); m.MoveSlave(3, 0); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tagEtherCATMaster m;
        for (int i = 0; i < 3; ++i)
            m.AddSlave(tagEtherCATSlave());
        m.AddAxis();
        m.m_arrAxis[0].m_wDevice = 2;
        CItemHistory h(CItemHistory::emAxis, 0);
        h.Reset(m);
        m.m_arrAxis[0].m_arrOutputRef[0] = 0x60400010;   // the mapping: one step
        h.Record(m, nullptr);
        c.change(m);
        h.Rebase(m);
        ASSERT_TRUE(h.Undo(m));
        EXPECT_EQ(m.m_arrAxis[0].m_wDevice, c.device);
        EXPECT_EQ(m.m_arrAxis[0].m_arrOutputRef[0], -1);
        ASSERT_TRUE(h.Redo(m));
        EXPECT_EQ(m.m_arrAxis[0].m_wDevice, c.device);
        EXPECT_EQ(m.m_arrAxis[0].m_arrOutputRef[0], c.device == tagEtherCATAxis::kNoDevice ? -1 : 0x60400010);
    }
}
