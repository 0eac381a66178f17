// The expansion module list's rules: placement by drop and insert, the limits, moves, removal,
// what configuring opens, and what a save writes into the system block and the cross reference.
#include "config/sysblock/modlistmodel.h"
#include "extlib/gorlen/crossrefconfig.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/moduleentry.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Modules by name: identifier, type, input and output channels.
struct tagFakeModule {
    const char* name;
    // Modules without channels carry type 255 here. The other types, 0 to 4, separate the analogue
    // and temperature kinds that ConfigureOpensTheDialogOfTheModuleKind tells apart.
    int id, type, ins, outs;
};
// Each row gives the identifier before the type, whereas GetModalInfo hands out the type first.
// NX-BROKEN is listed so that Find succeeds and the failure comes later, from GetModalLayout.
constexpr tagFakeModule kFakeModules[] = {
    {"NX-4AD", 4162, 0, 4, 0},     {"NX-4DA", 9218, 1, 0, 4},   {"NX-4TC", 16450, 3, 4, 0}, {"NX-8AD-I", 24704, 0, 8, 0},
    {"NX-0016ENR", 65, 255, 0, 0}, {"NX-4PT2", 28736, 4, 4, 0}, {"NX-4AM", 12832, 2, 4, 2}, {"NX-BROKEN", 4224, 0, 8, 0},
};

class CFakeModalQueryer : public ISpecModalQueryer {
public:
    BOOL GetModalInstructions(QString&, int) override { return FALSE; }
    // The queryer is a member of the fixture and serves several models in one test, so releasing
    // it must not delete it.
    void Release() override {}
    BOOL GetModalInfo(const QString& name, int& type, int& identifier, int& value) override
    {
        const tagFakeModule* m = Find(name);
        if (!m)
            return FALSE;
        // The value is the total of both directions, so NX-4AM reports 4 + 2 = 6. For an unknown
        // name the three outputs stay untouched.
        type = m->type, identifier = m->id, value = m->ins + m->outs;
        return TRUE;
    }
    BOOL GetModalChannelInfo(const QString&, int&, int&, QList<WORD>&, QStringList&, QList<WORD>&, QStringList&) override
    {
        return FALSE;
    }
    BOOL GetModalRangeInfo(const QString&, int&, int&, int&) override { return FALSE; }
    BOOL GetModalLayout(const QString& name, tagSpecModalLayout& layout) override
    {
        const tagFakeModule* m = Find(name);
        // NX-BROKEN is known by name yet has no layout, which lets the drop test reach a failure
        // that an unknown name cannot.
        if (!m || QLatin1String(m->name) == QLatin1String("NX-BROKEN"))
            return FALSE;
        // The caller may pass a layout that was filled before. Without the reset, push_back would
        // append to the old channels.
        layout = {};
        layout.nType = m->type, layout.nIdentifier = m->id;
        layout.nErrorReg = 28, layout.nVersionReg = 30, layout.nIdentifyReg = 31;
        // Inputs come first, then outputs. For NX-4AM, k = 0 to 3 are inputs and k = 4 and 5
        // outputs, the last one getting 7, 15 and 45. Up to eight channels the three number ranges
        // stay apart: 2 to 9, 10 to 17 and 40 to 47.
        for (int k = 0; k < m->ins + m->outs; ++k)
            layout.channels.push_back({k < m->ins, 2 + k, 10 + k, 40 + k});
        return TRUE;
    }

private:
    // Exact, case-sensitive match. The result points into the static table, so it stays valid; an
    // unknown name gives nullptr.
    static const tagFakeModule* Find(const QString& name)
    {
        for (const tagFakeModule& m : kFakeModules)
            if (name == QLatin1String(m.name))
                return &m;
        return nullptr;
    }
};

class ModList : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    // Places modules slot by slot (nullptr leaves a slot empty).
    CModListModel With(std::initializer_list<const char*> names)
    {
        // The model works through this pointer in later drops and inserts, so it must not outlive
        // the fixture.
        CModListModel m(&queryer, {});
        int slot = 0;
        for (const char* n : names) {
            if (n) {
                // EXPECT reports a refused drop by name and carries on; the fatal ASSERT macros
                // cannot be used in a function that returns a value.
                EXPECT_TRUE(m.DropModule(QString::fromLatin1(n), slot)) << n;
            }
            // The slot advances for nullptr too, so the position in the list is the slot number:
            // {nullptr, nullptr, "NX-4TC"} fills slot 2.
            ++slot;
        }
        return m;
    }
    CFakeModalQueryer queryer;
    // Gathers the identifiers of the messages raised, which the tests read through Ids(). They add
    // up over a test until Clear.
    CScopedScriptedPrompt prompt;
};

// Returns the lowest slot holding the identifier, or -1. It tells nothing about duplicates, so the
// tests look up identifiers they placed once.
int SlotOf(const CModListModel& m, std::uint16_t id)
{
    for (int s = 0; s < CModListModel::nSlots; ++s)
        if (m.SlotModule(s) && m.SlotModule(s)->GetIdentifier() == id)
            return s;
    return -1;
}
}  // namespace

TEST_F(ModList, DropPlacesKnownModulesWithPicturesOnEmptySlots)
{
    struct Case {
        const char* name;
        int slot;
        bool placed;
        std::vector<UINT> messages;
    };
    // Slots run from 0 to 14, so 15 is the first one past the end. A bad slot or a missing picture
    // is refused silently; 62844 appears when the queryer cannot describe the module.
    const Case cases[] = {
        {"NX-4AD", 0, true, {}},          {"NX-0016ENR", 3, true, {}},
        {"NX-4AD", 15, false, {}},        {"NX-4PT2", 2, false, {}},  // no picture: refused without a word
        {"NX-4AM", 2, false, {}},                                     // 12832 is not the pictured 12834
        {"NX-99", 1, false, {62844}},                                 // unknown to the queryer
        {"NX-BROKEN", 1, false, {62844}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompt lives for the whole test, so messages of the previous case would otherwise be
        // compared with this one.
        prompt->Clear();
        CModListModel m(&queryer, {});
        EXPECT_EQ(m.DropModule(QString::fromLatin1(c.name), c.slot), c.placed);
        EXPECT_EQ(m.IsModified(), c.placed);
        EXPECT_EQ(m.Map().size(), c.placed ? 1u : 0u);
        EXPECT_EQ(prompt->Ids(), c.messages);
        EXPECT_EQ(m.GetSelected(), 0);  // a drop does not move the selection
    }
    CModListModel m = With({"NX-4AD"});
    EXPECT_FALSE(m.CanDropModule(QStringLiteral("NX-4DA"), 0));  // occupied
    EXPECT_FALSE(m.DropModule(QStringLiteral("NX-4DA"), 0));
    EXPECT_EQ(m.SlotModule(0)->GetIdentifier(), 4162);
}

TEST_F(ModList, TheNinthFourChannelModuleIsRefusedByDropButNotByInsert)
{
    // Fills slots 0 to 7. Inputs and outputs count alike, and so do temperature modules: three
    // NX-4AD, three NX-4DA and two NX-4TC make eight.
    CModListModel m = With({"NX-4AD", "NX-4DA", "NX-4TC", "NX-4AD", "NX-4DA", "NX-4TC", "NX-4AD", "NX-4DA"});
    EXPECT_EQ(m.CountFourChannelModules(), 8);
    EXPECT_FALSE(m.CanDropModule(QStringLiteral("NX-4AD"), 8));
    EXPECT_FALSE(m.DropModule(QStringLiteral("NX-4AD"), 8));
    // Eight-channel and digital modules do not count, but cannot be dropped past the limit either.
    EXPECT_FALSE(m.DropModule(QStringLiteral("NX-8AD-I"), 8));
    // The drops left the selection at 0, so the search passes the occupied slots 0 to 7 and takes
    // 8, which becomes the selected slot.
    EXPECT_TRUE(m.InsertModule(QStringLiteral("NX-4AD")));
    EXPECT_EQ(m.GetSelected(), 8);
    EXPECT_EQ(m.CountFourChannelModules(), 9);

    CModListModel n = With({"NX-8AD-I", "NX-0016ENR"});
    EXPECT_EQ(n.CountFourChannelModules(), 0);
}

TEST_F(ModList, InsertTakesTheNextEmptySlotWrappingAround)
{
    CModListModel m = With({"NX-4AD", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, "NX-4AD", "NX-4AD"});
    // The search starts at the selected slot itself, then goes 14, 0, 1.
    m.Select(13);
    ASSERT_TRUE(m.InsertModule(QStringLiteral("NX-0016ENR")));
    EXPECT_EQ(SlotOf(m, 65), 1);  // 13, 14 and 0 are taken
    EXPECT_EQ(m.GetSelected(), 1);
    // Slot 5 is empty, so the module lands in the selected slot and not in the one after it.
    m.Select(5);
    ASSERT_TRUE(m.InsertModule(QStringLiteral("NX-8AD-I")));
    EXPECT_EQ(SlotOf(m, 24704), 5);

    // Full: nothing happens. A module without a picture is never placed.
    CModListModel full(&queryer, {});
    for (int i = 0; i < CModListModel::nSlots; ++i)
        ASSERT_TRUE(full.InsertModule(QStringLiteral("NX-0016ENR")));
    // The inserts above set the flag. Clearing it makes the later check speak for the refused
    // insert alone.
    full.SetModified(false);
    EXPECT_FALSE(full.InsertModule(QStringLiteral("NX-0016ENR")));
    EXPECT_FALSE(full.IsModified());
    CModListModel empty(&queryer, {});
    EXPECT_FALSE(empty.InsertModule(QStringLiteral("NX-4PT2")));
    EXPECT_TRUE(empty.Map().empty());
}

TEST_F(ModList, MovesKeepTheEntryAndRefuseOccupiedOrOwnSlots)
{
    CModListModel m = With({"NX-4AD", "NX-4DA"});
    // A copy, because it is edited and handed back, and is still needed for comparison once slot 0
    // has been emptied.
    SpecModal configured = *m.SlotModule(0);
    modentry::SetItemValue(configured.m_entry, modentry::nIdentify, 100);
    // SetSelectedModule writes to the selected slot, so the selection has to be set first.
    m.Select(0);
    m.SetSelectedModule(configured);
    m.SetModified(false);
    // The refusals in turn: onto itself, onto an occupied slot, from an empty slot, and past the
    // last slot, 14. None may set the modified flag cleared above.
    EXPECT_FALSE(m.MoveModule(0, 0));
    EXPECT_FALSE(m.MoveModule(0, 1));
    EXPECT_FALSE(m.MoveModule(2, 3));  // nothing to carry
    EXPECT_FALSE(m.MoveModule(0, 15));
    EXPECT_FALSE(m.IsModified());
    ASSERT_TRUE(m.MoveModule(0, 6));
    EXPECT_TRUE(m.IsSlotEmpty(0));
    // The key itself must go; an empty entry left under 0 would end up in the saved map.
    EXPECT_EQ(m.Map().count(0), 0u);
    EXPECT_EQ(*m.SlotModule(6), configured);
    // The selection travels with the module, from 0 to 6.
    EXPECT_EQ(m.GetSelected(), 6);
    EXPECT_TRUE(m.IsModified());
}

TEST_F(ModList, RemoveAndRemoveAll)
{
    CModListModel m = With({"NX-4AD", "NX-4DA", "NX-0016ENR"});
    m.SetModified(false);
    // Slot 5 is empty: the call reports false and the list stays unmodified.
    EXPECT_FALSE(m.RemoveModule(5));
    EXPECT_FALSE(m.IsModified());
    EXPECT_TRUE(m.RemoveModule(1));
    EXPECT_EQ(m.Map().size(), 2u);
    m.RemoveAll();
    EXPECT_TRUE(m.Map().empty());
    EXPECT_TRUE(m.IsModified());
}

TEST_F(ModList, ConfigureOpensTheDialogOfTheModuleKind)
{
    CModListModel m = With({"NX-4AD", "NX-4DA", "NX-4TC", "NX-0016ENR"});
    // Indexed by slot. Types 0 and 1 give analogue, 3 temperature and 255 digital; slot 4 is left
    // empty and gives none.
    const CModListModel::EConfigure expected[] = {CModListModel::emConfigAnalog, CModListModel::emConfigAnalog,
                                                  CModListModel::emConfigTemperature, CModListModel::emConfigDigital,
                                                  CModListModel::emConfigNone};
    for (int s = 0; s < 5; ++s) {
        m.Select(s);
        EXPECT_EQ(m.ConfigureKind(), expected[s]) << s;
    }
}

TEST_F(ModList, HitTestFollowsTheSlotPitchAndLeavesGaps)
{
    CModListModel m(&queryer, {});
    // The row starts 18 pixels right of the first rectangle: 10 + 280 + 18 = 308. Slots are 60
    // wide at a pitch of 83, leaving gaps of 23.
    m.Layout(QRect(10, 20, 280, 200), QSize(60, 150));
    struct Case {
        QPoint p;
        int slot;
    };
    // Slot 0 covers x 308 to 367, slot 1 starts at 391 and slot 14 covers 1470 to 1529. Vertically
    // a slot takes the rectangle's height of 200, y 20 to 219, not the picture's 150.
    const Case cases[] = {
        {{10 + 298, 20}, 0},
        {{10 + 298 + 59, 219}, 0},
        {{10 + 298 + 60, 100}, -1},  // the gap
        {{10 + 298 + 83, 100}, 1},
        {{10 + 298 + 83 * 14 + 59, 100}, 14},
        {{10 + 298 + 83 * 14 + 60, 100}, -1},
        {{10 + 297, 100}, -1},
        {{10 + 298, 19}, -1},
        {{10 + 298, 220}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.HitTestSlot(c.p), c.slot) << c.p.x() << "," << c.p.y();
}

TEST_F(ModList, LoadingShowsEachModuleInTheSlotOfItsKey)
{
    CModListModel source = With({nullptr, nullptr, "NX-4TC", nullptr, "NX-0016ENR"});
    // Filling the model from a saved map is not an edit, so the flag must stay clear.
    CModListModel loaded(&queryer, source.Map());
    EXPECT_EQ(SlotOf(loaded, 16450), 2);
    EXPECT_EQ(SlotOf(loaded, 65), 4);
    EXPECT_FALSE(loaded.IsModified());
}

TEST_F(ModList, SaveWritesTheMapAndTheModuleRegistersCrossReference)
{
    QTemporaryDir dir;
    CDataManageCenter center;
    center.ResetSysBlock();
    CModListModel m = With({"NX-4AD", "NX-0016ENR"});
    SpecModal entry = *m.SlotModule(0);
    modentry::SetItemValue(entry.m_entry, modentry::nIdentify, 100);
    // Channel index 1 is the second channel. Its 201 and the module's 100 above are the sources of
    // D201 and D100 below.
    modentry::SetItemValue(entry.m_channels[1], modentry::nCurrent, 201);
    m.Select(0);
    m.SetSelectedModule(entry);
    ASSERT_TRUE(m.Save(center, dir.filePath("x.xrf"), dir.filePath("p.sbk")));
    EXPECT_FALSE(m.IsModified());
    EXPECT_EQ(center.GetSysBlockInfoPtr()->m_specModals, m.Map());
    QStringList elems;
    // Entries from other origins are skipped by file name, so the comparison covers the module
    // registers alone.
    for (const CCrossRefInfo& e : center.GetCrossRefData()->GetCrossRefArray())
        if (e.GetFileName() == xref::kFileModules)
            elems << e.GetElemName();
    // Sorting keeps the test independent of the order in which entries are written.
    elems.sort();
    EXPECT_EQ(elems, QStringList({"D100", "D201"}));

    // Emptied and saved: an empty map; a file that cannot be written leaves the list modified.
    m.RemoveAll();
    // The folder "missing" does not exist, so the system block file cannot be created.
    EXPECT_FALSE(m.Save(center, {}, dir.filePath("missing/p.sbk")));
    EXPECT_TRUE(m.IsModified());
    // The block in memory has taken the empty map although the write failed: a failed save does
    // not restore the earlier modules.
    EXPECT_TRUE(center.GetSysBlockInfoPtr()->m_specModals.empty());
}
