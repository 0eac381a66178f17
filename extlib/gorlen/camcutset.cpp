/*
 * Converts the two cut parameter sets to and from fixed-size byte blocks. Each set has one field
 * list that takes a load or a store operation, so both directions walk the fields in the same
 * order. Two shared templates wrap these lists with the archive handling and the refusal of bad
 * blocks.
 */
#include "extlib/gorlen/camcutset.h"
#include "platform/core/archive.h"

namespace {
template <class Set, class Fields> bool ReadCutSet(Set& set, const QByteArray& stored, Fields fields)
{
    if (stored.isEmpty()) {
        set = Set{};
        return true;
    }
    // The block's size is fixed: one of another size is not this block.
    if (stored.size() != Set{}.Write().size())
        return false;
    // Fields are loaded into a local set, so an archive exception halfway leaves the caller's set
    // unchanged.
    Set read;
    try {
        CArchive ar(stored);
        fields(ar, read);
    } catch (const CArchiveException&) {
        return false;
    }
    set = read;
    return true;
}

template <class Set, class Fields> QByteArray WriteCutSet(const Set& set, Fields fields)
{
    QByteArray out;
    {
        CArchive ar(&out);
        // The field lists take a non-const set because loading needs it; the store operation only
        // reads the fields, so the cast changes nothing.
        fields(ar, const_cast<Set&>(set));
        ar.Flush();
    }
    return out;
}

// One list of the fields for both directions.
template <class Op> void FlyFields(CArchive& ar, tagFlyCutSet& s, Op op)
{
    // This order is the stored layout. Swapping two fields of equal width would keep the block
    // size, so old blocks would still load, but with the values exchanged.
    op(ar, s.nOrderMode);
    for (tagCutOrder& o : s.aOrders) {
        op(ar, o.nCutLength);
        op(ar, o.nCutCount);
    }
    op(ar, s.nKnifeDiameter);
    op(ar, s.nKnifeCount);
    op(ar, s.nSyncAngle);
    op(ar, s.nCompensation);
    op(ar, s.nDwellAngle);
    op(ar, s.nStartSpeedRatio);
    op(ar, s.nKnifePulsesPerRev);
    op(ar, s.nFeedDiameter);
    op(ar, s.nFeedPulsesPerRev);
    op(ar, s.nCutType);
    op(ar, s.nFixedLength);
}

template <class Op> void FollowFields(CArchive& ar, tagFollowCutSet& s, Op op)
{
    op(ar, s.nOrderMode);
    for (tagCutOrder& o : s.aOrders) {
        op(ar, o.nCutLength);
        op(ar, o.nCutCount);
    }
    op(ar, s.nCarriageTravel);
    op(ar, s.nCarriagePulsesPerRev);
    op(ar, s.nSlaveSyncStart);
    op(ar, s.nSyncDistance);
    op(ar, s.nCarriageStroke);
    op(ar, s.nCompensation);
    op(ar, s.nDwellAngle);
    op(ar, s.nFeedDiameter);
    op(ar, s.nMasterSyncStart);
    op(ar, s.nFeedPulsesPerRev);
}

// The archive operator follows from the field's type, so changing a field's width also changes the
// block.
const auto kLoadField = [](CArchive& ar, auto& v) { ar >> v; };
const auto kStoreField = [](CArchive& ar, auto& v) { ar << v; };
}  // namespace

bool tagFlyCutSet::Read(const QByteArray& stored)
{
    return ReadCutSet(*this, stored, [](CArchive& ar, tagFlyCutSet& s) { FlyFields(ar, s, kLoadField); });
}

QByteArray tagFlyCutSet::Write() const
{
    return WriteCutSet(*this, [](CArchive& ar, tagFlyCutSet& s) { FlyFields(ar, s, kStoreField); });
}

bool tagFollowCutSet::Read(const QByteArray& stored)
{
    return ReadCutSet(*this, stored, [](CArchive& ar, tagFollowCutSet& s) { FollowFields(ar, s, kLoadField); });
}

QByteArray tagFollowCutSet::Write() const
{
    // Reading calls Write on a default set to learn the expected size, so the length must not
    // depend on field values.
    return WriteCutSet(*this, [](CArchive& ar, tagFollowCutSet& s) { FollowFields(ar, s, kStoreField); });
}
