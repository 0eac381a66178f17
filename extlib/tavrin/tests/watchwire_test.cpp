// The watch list by difference: edits between two lists, short elements and packed values, and
// what their readers refuse.
#include "extlib/tavrin/watchwire.h"
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {
// The type comes before the bit here, so E(8, 10, 4) sets type 4 and leaves the bit at 0xFF, the
// value for an element that names no bit.
WireElem E(std::uint8_t area, std::uint32_t index, std::uint8_t type = 1, std::uint8_t bit = 0xFF)
{
    WireElem e;
    e.area = area;
    e.index = index;
    e.dataType = type;
    e.bit = bit;
    return e;
}

bool Same(const std::vector<WireElem>& a, const std::vector<WireElem>& b)
{
    // The sizes must be compared first, because the loop indexes both lists by the length of the
    // first.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameElem(a[i], b[i]))
            return false;
    return true;
}
}  // namespace

// The edit the library makes, sent and applied by the controller, gives the controller the list
// the library expects, where every wanted element stands at the position the library notes.
TEST(WatchWire, EditsTurnTheHeldListIntoTheWantedOne)
{
    const std::vector<WireElem> a = {E(3, 0), E(3, 1), E(8, 10, 4), E(3, 2), E(8, 11, 4)};
    struct Case {
        const char* what;
        std::vector<WireElem> held, wanted;
        std::size_t runs, added;
    };
    // Removals are counted in runs of neighbours, additions one by one. In "other order" positions
    // 1 and 3 go, which makes two runs. In "scrolled" positions 0 to 2 go as one run and two
    // elements are new. In "repeated element" three copies of the first element are wanted and two
    // are held, so one is added. An element whose type changed is removed and added again.
    const Case cases[] = {
        {"nothing held", {}, a, 0, 5},
        {"nothing wanted", a, {}, 1, 0},
        {"the same", a, a, 0, 0},
        {"other order", a, {a[4], a[0], a[2]}, 2, 0},
        {"scrolled", a, {a[3], a[4], E(3, 3), E(8, 12, 4)}, 1, 2},
        {"repeated element", {a[0], a[0], a[1]}, {a[0], a[1], a[0], a[0]}, 0, 1},
        {"same index, other type", {E(8, 10, 4)}, {E(8, 10, 16)}, 1, 1},
    };
    for (const Case& c : cases) {
        std::vector<WireElem> result;
        std::vector<std::uint32_t> pos;
        // The result is the list both ends should hold afterwards. It need not be in the wanted
        // order: a mere change of order sends no additions, and the positions say where each
        // wanted element stands.
        const WatchEdit edit = MakeWatchEdit(c.held, c.wanted, result, pos);
        EXPECT_EQ(edit.removed.size(), c.runs) << c.what;
        EXPECT_EQ(edit.added.size(), c.added) << c.what;
        PayloadWriter w;
        EncodeWatchEdit(w, edit);
        const Bytes bytes = w.Take();
        PayloadReader rd(bytes);
        WatchEdit back;
        ASSERT_TRUE(DecodeWatchEdit(rd, back, kMaxWatchElems) && rd.AtEnd()) << c.what;
        // Starts from the held list and uses only the decoded edit, as the other end has nothing
        // else to work from.
        std::vector<WireElem> controller = c.held;
        ASSERT_TRUE(ApplyWatchEdit(controller, back, kMaxWatchElems)) << c.what;
        EXPECT_TRUE(Same(controller, result)) << c.what;
        ASSERT_EQ(pos.size(), c.wanted.size()) << c.what;
        // Each wanted entry is looked up through its position, so a wrong position shows even
        // where the lists themselves agree.
        for (std::size_t i = 0; i < pos.size(); ++i)
            EXPECT_TRUE(SameElem(controller[pos[i]], c.wanted[i])) << c.what << " " << i;
    }
}

// The controller refuses an edit that does not fit the list it holds, and keeps its list.
TEST(WatchWire, EditsThatDoNotFitTheListAreRefused)
{
    const std::vector<WireElem> held = {E(3, 0), E(3, 1), E(3, 2), E(3, 3)};
    // The added elements are copies of one element; for these cases only their number matters.
    auto edit = [](std::uint16_t base, std::vector<WatchRun> runs, std::size_t added) {
        WatchEdit e;
        e.baseCount = base;
        e.removed = std::move(runs);
        e.added.assign(added, E(8, 1, 4));
        return e;
    };
    // The held list has positions 0 to 3. A run of 2 from 3 would need position 4, and runs {0, 2}
    // and {1, 1} both take position 1. For the limit, 4 - 1 + 3 = 6 elements would exceed 5. A
    // replacing edit may not carry runs, as it does not build on the held list.
    const struct {
        const char* what;
        WatchEdit e;
        std::size_t max;
    } refused[] = {
        {"other base count", edit(3, {}, 1), 4096},
        {"run past the end", edit(4, {{3, 2}}, 0), 4096},
        {"runs overlap", edit(4, {{0, 2}, {1, 1}}, 0), 4096},
        {"runs out of order", edit(4, {{2, 1}, {0, 1}}, 0), 4096},
        {"empty run", edit(4, {{1, 0}}, 0), 4096},
        {"beyond the limit", edit(4, {{0, 1}}, 3), 5},
        {"runs while replacing", edit(kWatchReplaceAll, {{0, 1}}, 1), 4096},
    };
    for (const auto& r : refused) {
        std::vector<WireElem> list = held;
        EXPECT_FALSE(ApplyWatchEdit(list, r.e, r.max)) << r.what;
        // A refused edit must leave no half-made change, for instance a first valid run already
        // removed when the second is found wrong.
        EXPECT_TRUE(Same(list, held)) << r.what;
    }
    std::vector<WireElem> list = held;
    ASSERT_TRUE(ApplyWatchEdit(list, edit(kWatchReplaceAll, {}, 2), 4096));
    EXPECT_EQ(list.size(), 2u) << "a base count of 0xFFFF replaces whatever is held";
}

// Short elements come back as they went, whatever their area, index, bit and type; neighbouring
// addresses take two or three bytes.
TEST(WatchWire, ShortElementsRoundTrip)
{
    const std::vector<WireElem> elems = {E(3, 100),        E(3, 97),        E(8, 7999, 4), E(8, 0, 16),
                                         E(1, 0xFFFFFFFF), E(14, 5, 2),     E(15, 5, 8),   E(0xFE, 0x10002, 32),
                                         E(0, 0, 0),       E(8, 100, 1, 3), E(8, 101, 64), E(8, 9, 77)};
    PayloadWriter w;
    // One coder writes the whole list and another reads it back. Both have to start fresh and go
    // through the elements in the same order.
    CShortElemCoder out;
    for (const WireElem& e : elems)
        out.Write(w, e);
    const Bytes bytes = w.Take();
    PayloadReader rd(bytes);
    CShortElemCoder in;
    for (const WireElem& e : elems) {
        WireElem back;
        ASSERT_TRUE(in.Read(rd, back));
        EXPECT_TRUE(SameElem(back, e)) << int(e.area) << " " << e.index;
    }
    EXPECT_TRUE(rd.AtEnd());
    PayloadWriter screen;
    CShortElemCoder coder;
    // The product is reduced before 500 is added. With i up to 39 it reaches 3783, so the
    // addresses rise steadily by 97, from 500 to 4283.
    for (std::uint32_t i = 0; i < 40; ++i)
        coder.Write(screen, E(3, 500 + i * 97 % 4000));
    EXPECT_LE(screen.Data().size(), 40u * 3);
}

// Values come back as read, bits eight to a byte and registers in their own width: 30 bits
// and 10 registers of a screen take 4 + 20 bytes.
TEST(WatchWire, PackedValuesRoundTripAndStaySmall)
{
    std::vector<WireElem> list;
    std::vector<WatchValue> values;
    // Every fourth element is a register, which gives 10 registers and 30 bits mixed together. The
    // bits must be packed across the registers between them.
    for (int i = 0; i < 40; ++i) {
        list.push_back(i % 4 == 3 ? E(8, std::uint32_t(i), 4) : E(3, std::uint32_t(i)));
        values.push_back({true, i % 4 == 3 ? std::uint32_t(0xFFFF - i) : std::uint32_t(i % 3 == 0)});
    }
    // Element 40 is not valid. It still needs its place in the answer, or the values behind it
    // would be given to the wrong elements.
    list.push_back(E(8, 9999, 16));
    values.push_back({false, 0});
    list.push_back(E(8, 7000, 32));
    values.push_back({true, 0x40490FDB});
    const std::vector<WireElemValue> forced = {{E(2, 5), 1}};
    PayloadWriter w;
    EncodePackedValues(w, list, values, forced);
    const Bytes bytes = w.Take();
    // Behind three leading bytes come 6 bytes of valid flags for 42 elements, 4 for the 30 bits,
    // 20 for the 10 registers and 4 for the one valid 32-bit value; the invalid one takes no value
    // bytes. The forced list adds a count of 2 bytes and one record of 11.
    EXPECT_EQ(bytes.size(), 2u + 1 + 6 + 4 + 20 + 4 + 2 + 11);
    PayloadReader rd(bytes);
    std::vector<WatchValue> back;
    std::vector<WireElemValue> backForced;
    // The decoder needs the same list the values were packed for, since the types in it decide how
    // many bytes each value takes.
    ASSERT_TRUE(DecodePackedValues(rd, list, back, backForced));
    EXPECT_TRUE(rd.AtEnd());
    ASSERT_EQ(back.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(back[i].valid, values[i].valid) << i;
        EXPECT_EQ(back[i].raw, values[i].raw) << i;
    }
    ASSERT_EQ(backForced.size(), 1u);
    EXPECT_EQ(backForced[0].raw, 1u);
    // An answer for a list of another length is refused.
    list.pop_back();
    PayloadReader other(bytes);
    EXPECT_FALSE(DecodePackedValues(other, list, back, backForced));
    // Every element valid: no valid flags go.
    values.pop_back();
    values[40] = {true, 5};
    PayloadWriter all;
    EncodePackedValues(all, list, values, {});
    // The 6 bytes of flags are gone, and element 40, now valid, takes 4 bytes of its own. An empty
    // forced list still costs its count of 2 bytes.
    EXPECT_EQ(all.Data().size(), 2u + 1 + 4 + 20 + 4 + 2);
    PayloadReader allRd(all.Data());
    ASSERT_TRUE(DecodePackedValues(allRd, list, back, backForced));
    EXPECT_TRUE(back[40].valid);
    EXPECT_EQ(back[40].raw, 5u);
}

// Every cut-short request and answer, and random bytes, are refused without reading past the
// end; an index of more than 32 bits is refused.
TEST(WatchWire, ReadersRefuseDamagedBytes)
{
    WatchEdit edit;
    edit.baseCount = 7;
    edit.removed = {{1, 2}, {5, 1}};
    edit.added = {E(3, 4), E(8, 70000, 16), E(0xFE, 3, 32, 2)};
    PayloadWriter w;
    EncodeWatchEdit(w, edit);
    const Bytes full = w.Take();
    // Stops one short of the full length, so each input is cut somewhere and must be refused,
    // including the empty one.
    for (std::size_t n = 0; n < full.size(); ++n) {
        PayloadReader rd(full.data(), n);
        WatchEdit back;
        EXPECT_FALSE(DecodeWatchEdit(rd, back, kMaxWatchElems)) << n;
    }
    const std::vector<WireElem> list = {E(3, 1), E(8, 2, 4), E(8, 3, 16)};
    PayloadWriter v;
    EncodePackedValues(v, list, {{true, 1}, {true, 2}, {true, 3}}, {{E(2, 5), 1}});
    const Bytes values = v.Take();
    for (std::size_t n = 0; n < values.size(); ++n) {
        PayloadReader rd(values.data(), n);
        std::vector<WatchValue> back;
        std::vector<WireElemValue> forced;
        EXPECT_FALSE(DecodePackedValues(rd, list, back, forced)) << n;
    }
    const Bytes tooLong = {0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    PayloadReader rd(tooLong);
    WireElem e;
    CShortElemCoder coder;
    EXPECT_FALSE(coder.Read(rd, e));
    QRandomGenerator rng(7);
    for (int i = 0; i < 2000; ++i) {
        Bytes junk(rng.bounded(64));
        for (auto& b : junk)
            b = std::uint8_t(rng.bounded(256));
        // Each decoder gets its own reader, so both start at the first junk byte.
        PayloadReader a(junk), b(junk);
        WatchEdit back;
        std::vector<WatchValue> vals;
        std::vector<WireElemValue> forced;
        // Random bytes may happen to form a valid edit, so success is allowed; what must hold then
        // is the limit of 16 added elements.
        if (DecodeWatchEdit(a, back, 16)) {
            EXPECT_LE(back.added.size(), 16u);
        }
        DecodePackedValues(b, list, vals, forced);
    }
}
