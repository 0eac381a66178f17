/*
 * Carries element work between the suite's maps and watch buffers and the controller, by requests
 * through CCommEngine::Transact. DoReadWatch compares the buffer, its list version and the link
 * generation with what the engine last registered, registers the list again if one differs, and
 * matches the values to elements by position. Peers from kLinkVersionWatchEdit on get the list as
 * edits through EditWatch and answer packed; older ones get the whole list and a separate read.
 * The engine's watch and held fields carry this state between cycles. RunElemOp hands force,
 * unforce and write requests to DoElemOp, which sorts the elements into done and failed.
 */
#include "extlib/tavrin/commwatch.h"
#include "extlib/tavrin/commengine.h"
#include "extlib/tavrin/records.h"
#include "extlib/tavrin/watchwire.h"
#include "extlib/tavrin/wirehelpers.h"

namespace tavrin {

namespace {
// The forced elements of an answer as records of the suite; elements it cannot name are left out.
void AddForced(const std::vector<WireElemValue>& forced, bool valueRead, CSoftAddrMap& out)
{
    for (const WireElemValue& f : forced) {
        tagSoftAddr rec;
        rec.strAddr = WireElemText(f.elem);
        rec.nDataType = f.elem.dataType;
        rec.strValue = CElemValue::ToText(f.elem.dataType, f.raw);
        // Only the mark depends on valueRead: the text above is converted from the raw value
        // either way.
        rec.bValueRead = valueRead ? 1 : 0;
        rec.nForceState = CForceTable::emForced;
        if (!rec.strAddr.isEmpty())
            out.AddElem(rec);
    }
}

// result tells how the exchange went; allDone is stricter and also needs an empty failed map, so
// one refused element clears it while result stays kResOk. Both maps are filled from the caller's
// records, which stay as they are.
struct ElemOpResult {
    long result = kResError;
    std::unique_ptr<CSoftAddrMap> done;
    std::unique_ptr<CSoftAddrMap> failed;
    bool allDone = false;
};

// Sends the elements that can be encoded in one request and sorts them by the status that comes
// back. With three elements answered ok, refused, ok, done gets two, failed gets one, result is
// kResOk and allDone is false.
ElemOpResult DoElemOp(CCommEngine& e, std::uint16_t wireCmd, const CSoftAddrMap& send, const CSoftAddrMap* rest)
{
    ElemOpResult out;
    out.done = std::make_unique<CSoftAddrMap>();
    out.failed = std::make_unique<CSoftAddrMap>();
    // Elements the caller has already set aside are reported as failed too, so a rest that is not
    // empty rules out allDone.
    if (rest)
        for (const auto& [k, v] : rest->GetItems())
            out.failed->SetAt(k, *v);
    struct Req {
        // rec points into send, so that map must stay unchanged until the statuses are sorted
        // below.
        QString key;
        const tagSoftAddr* rec;
    };
    // reqs and items grow together: index i names the same element in both, and later in status.
    std::vector<Req> reqs;
    std::vector<WireElemValue> items;
    for (const auto& [k, v] : send.GetItems()) {
        WireElemValue item;
        // Unforce carries no value, so a text that does not convert must not keep the element from
        // being released.
        const bool needValue = wireCmd != kCmdUnforce;
        if (!ToWireElem(v->strAddr, v->nDataType, item.elem) ||
            (needValue && !CElemValue::FromText(v->nDataType, v->strValue, item.raw))) {
            out.failed->SetAt(k, *v);
            continue;
        }
        reqs.push_back({k, v.get()});
        items.push_back(item);
    }
    // Checked before anything is sent: a list over the limit fails whole instead of being split,
    // while exactly kMaxRequestElems still goes out.
    if (reqs.size() > kMaxRequestElems) {
        out.result = kResError;
        for (const Req& r : reqs)
            out.failed->SetAt(r.key, *r.rec);
        return out;
    }
    // Stays an error when no element could be encoded, as no request is made then.
    long res = kResError;
    std::vector<std::uint8_t> status;
    if (!reqs.empty()) {
        PayloadWriter w;
        EncodeElemValues(w, items);
        Bytes resp;
        res = e.Transact(wireCmd, w.Take(), &resp);
        if (res == kResOk) {
            PayloadReader rd(resp);
            // Statuses have no element names and are matched by position, so an answer of another
            // length cannot be assigned and counts as a failed call.
            if (!DecodeElemStatus(rd, status) || status.size() != reqs.size())
                res = kResError;
        }
    }
    int okCount = 0;
    for (std::size_t i = 0; i < reqs.size(); ++i) {
        if (res == kResOk && status[i] == kElemOk) {
            out.done->SetAt(reqs[i].key, *reqs[i].rec);
            ++okCount;
        } else if (res == kResOk) {
            out.failed->SetAt(reqs[i].key, *reqs[i].rec);
        } else {
            out.done->SetAt(reqs[i].key, *reqs[i].rec);  // not refused, the call failed as a whole
        }
    }
    // An answer that refuses every element is reported as an error, not as a partial success.
    if (res == kResOk && okCount == 0)
        res = kResError;
    out.result = res;
    out.allDone = res == kResOk && out.failed->IsEmpty();
    return out;
}
}  // namespace

namespace {
// The buffer's list on the wire; constants and texts that name no element stand as empty
// entries, never read, whose values stay empty.
std::vector<WireElem> WireList(const QVector<tagSoftAddr>& list)
{
    // One wire entry for each list entry, even for those that cannot be read: dropping one would
    // shift the values of all that follow.
    std::vector<WireElem> wire(static_cast<std::size_t>(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const tagSoftAddr& rec = list[i];
        if (rec.bConstant || !ToWireElem(rec.strAddr, rec.nDataType, wire[static_cast<std::size_t>(i)]))
            wire[static_cast<std::size_t>(i)] = WireElem{};
    }
    return wire;
}

// Hands the values read (in the buffer's order) and the forced elements to the buffer.
void TakeValues(CMonitElemBuffer* buf, std::uint32_t ver, const QVector<tagSoftAddr>& list, const std::vector<WatchValue>& read,
                const std::vector<WireElemValue>& forcedWire)
{
    // Entry i of read belongs to entry i of list, so list must be at least as long; both callers
    // check that the lengths are equal first.
    const int n = static_cast<int>(read.size());
    QVector<QString> values(n);
    QVector<int> valid(n);
    for (int i = 0; i < n; ++i) {
        // A value that is not valid keeps an empty text, and the flag tells it from an element
        // whose text is really empty.
        valid[i] = read[static_cast<std::size_t>(i)].valid ? 1 : 0;
        if (valid[i])
            values[i] = CElemValue::ToText(list[i].nDataType, read[static_cast<std::size_t>(i)].raw);
    }
    CSoftAddrMap forced;
    AddForced(forcedWire, true, forced);
    buf->SetElemValues(ver, values, valid);
    buf->SetForcedValues(forced);
}

// A packed answer for the list the controller holds, put back into the buffer's order.
long TakePackedValues(CCommEngine& e, CMonitElemBuffer* buf, std::uint32_t ver, const QVector<tagSoftAddr>& list,
                      const Bytes& resp)
{
    PayloadReader rd(resp);
    std::vector<WatchValue> held;
    std::vector<WireElemValue> forced;
    // The packed answer is decoded against m_heldWatch, so that must be the list the controller
    // holds now. m_watchPos needs one position for each entry of the buffer's list.
    if (!DecodePackedValues(rd, e.m_heldWatch, held, forced) || e.m_watchPos.size() != static_cast<std::size_t>(list.size()))
        return kResError;
    std::vector<WatchValue> read(e.m_watchPos.size());
    // The controller's order can differ from the buffer's. With positions 1, 0, 1 the buffer's
    // first and third entries both take held value 1, and the second takes held value 0.
    for (std::size_t i = 0; i < read.size(); ++i)
        read[i] = held[e.m_watchPos[i]];
    TakeValues(buf, ver, list, read, forced);
    return kResOk;
}

// Link version 2: brings the controller's list to the buffer's by one edit, whose answer holds
// the values. A controller that holds another list than the library thinks (the edit is refused)
// is given the whole list instead.
long EditWatch(CCommEngine& e, CMonitElemBuffer* buf, std::uint32_t ver, const QVector<tagSoftAddr>& list)
{
    const std::vector<WireElem> wanted = WireList(list);
    // A list registered under another link generation is not built upon; the whole list is sent
    // then.
    bool known = e.m_heldKnown && e.m_watchLinkGen == e.m_linkGen;
    for (;;) {
        std::vector<WireElem> result;
        std::vector<std::uint32_t> pos;
        WatchEdit edit;
        if (known) {
            // result is the list the controller holds once it takes the edit, and pos says where
            // each wanted entry stands in it. Both are kept aside until the answer accepts the
            // edit.
            edit = MakeWatchEdit(e.m_heldWatch, wanted, result, pos);
        } else {
            edit.baseCount = kWatchReplaceAll;
            edit.added = wanted;
            // After a full replacement the controller's order is the buffer's own, so each
            // position is its own index.
            result = wanted;
            pos.resize(wanted.size());
            for (std::size_t i = 0; i < pos.size(); ++i)
                pos[i] = static_cast<std::uint32_t>(i);
        }
        PayloadWriter w;
        EncodeWatchEdit(w, edit);
        Bytes resp;
        e.m_heldKnown = false;  // until an answer says what the controller holds
        const long r = e.Transact(kCmdWatchEdit, w.Take(), &resp);
        // At most one more round, since known is false from here on. Other failures return at
        // once, with m_heldKnown still false so that the next cycle sends the whole list.
        if ((r == kResError || r == kResDamaged) && known) {
            known = false;
            continue;
        }
        if (r != kResOk)
            return r;
        e.m_heldWatch = std::move(result);
        e.m_watchPos = std::move(pos);
        e.m_heldKnown = true;
        e.m_watchBuf = buf;
        e.m_watchVersion = ver;
        // Read after the exchange, so a generation that changed during it is the one recorded.
        e.m_watchLinkGen = e.m_linkGen;
        return TakePackedValues(e, buf, ver, list, resp);
    }
}
}  // namespace

// For a peer that takes edits this also delivers the values to the buffer; for an older one it
// only registers the list, and kCmdWatchRead must follow.
long DoWriteWatch(CCommEngine& e, CMonitElemBuffer* buf)
{
    std::uint32_t ver = 0;
    const auto list = buf->GetElemList(&ver);
    if (static_cast<std::size_t>(list.size()) > kMaxWatchElems)
        return kResError;
    const long o = e.EnsureOpen();
    if (o != kResOk)
        return o;
    // m_peerVersion is looked at only after EnsureOpen has succeeded.
    if (e.m_peerVersion >= kLinkVersionWatchEdit)
        return EditWatch(e, buf, ver, list);
    PayloadWriter w;
    EncodeElemList(w, WireList(list));
    const long r = e.Transact(kCmdWatchSet, w.Take(), nullptr);
    if (r == kResOk) {
        // Recorded only on success: after a failure the old marks stay, and a buffer or version
        // that differs from them is registered again next cycle.
        e.m_watchBuf = buf;
        e.m_watchVersion = ver;
        e.m_watchLinkGen = e.m_linkGen;
    }
    return r;
}

long DoReadWatch(CCommEngine& e, CMonitElemBuffer* buf)
{
    const long o = e.EnsureOpen();
    if (o != kResOk)
        return o;
    std::uint32_t ver = 0;
    auto list = buf->GetElemList(&ver);
    const bool changed = buf != e.m_watchBuf || ver != e.m_watchVersion || e.m_linkGen != e.m_watchLinkGen;
    if (e.m_peerVersion >= kLinkVersionWatchEdit) {
        // m_heldKnown is also false after an edit that failed, so the list is sent again even if
        // the buffer has not changed.
        if (changed || !e.m_heldKnown) {
            if (static_cast<std::size_t>(list.size()) > kMaxWatchElems)
                return kResError;
            return EditWatch(e, buf, ver, list);
        }
        Bytes resp;
        const long r = e.Transact(kCmdWatchReadPacked, {}, &resp);
        return r == kResOk ? TakePackedValues(e, buf, ver, list, resp) : r;
    }
    if (changed) {
        const long r = DoWriteWatch(e, buf);
        if (r != kResOk)
            return r;
        // DoWriteWatch took its own copy of the list, perhaps a newer one than ours. The values
        // come by position, so they may only be paired with the version that was registered.
        list = buf->GetElemList(&ver);
        if (ver != e.m_watchVersion)
            return kResOk;  // changed again meanwhile: the next cycle registers it
    }
    Bytes resp;
    const long r = e.Transact(kCmdWatchRead, {}, &resp);
    if (r != kResOk)
        return r;
    PayloadReader rd(resp);
    std::vector<WatchValue> read;
    std::vector<WireElemValue> forcedWire;
    if (!DecodeWatchValues(rd, read, forcedWire) || read.size() != static_cast<std::size_t>(list.size()))
        return kResError;
    TakeValues(buf, ver, list, read, forcedWire);
    return kResOk;
}

long DoReadForceTable(CCommEngine& e, CSoftAddrMap* map)
{
    Bytes resp;
    const long r = e.Transact(kCmdForceTable, {}, &resp);
    if (r != kResOk)
        return r;
    PayloadReader rd(resp);
    std::vector<WireElemValue> forcedWire;
    if (!DecodeElemValues(rd, forcedWire, 0xFFFF))
        return kResError;
    // Collected aside first, so map is touched only after the whole answer has been decoded.
    // Without a map the exchange still takes place and its result is returned.
    CSoftAddrMap tmp;
    AddForced(forcedWire, false, tmp);
    if (map)
        for (const auto& [k, v] : tmp.GetItems())
            map->SetAt(k, *v);
    return kResOk;
}

// In blocking mode the caller keeps both maps. In queued mode the job takes ownership and deletes
// them, so they must come from new and not be used after the call.
long RunElemOp(std::uint16_t wireCmd, int resultCmd, CSoftAddrMap* map, HWND wnd, CSoftAddrMap* rest,
               EnumExecuteMode mode, EnumCommandLevel level)
{
    CCommEngine& e = Engine();
    if (mode == emExecuteBlock) {
        if (!map)
            return kResError;
        return e.RunBlocking(level, [&] {
            ElemOpResult r = DoElemOp(e, wireCmd, *map, rest);
            // A blocking caller gets a single code, so a partial success becomes kResError. The
            // queued answer keeps kResOk and carries the failed elements beside it.
            return r.result == kResOk && !r.allDone ? long(kResError) : r.result;
        });
    }
    std::shared_ptr<CSoftAddrMap> owned(map), ownedRest(rest);
    e.Post(level, CommJob{[&e, wireCmd, resultCmd, owned, ownedRest, wnd] {
               auto res = std::make_unique<tagCommunicateResult>();
               res->nCmd = resultCmd;
               if (owned) {
                   ElemOpResult r = DoElemOp(e, wireCmd, *owned, ownedRest.get());
                   res->nResult = r.result;
                   res->pMap = std::move(r.done);
                   if (!r.failed->IsEmpty())
                       res->pFailed = std::move(r.failed);
               } else {
                   res->nResult = kResError;
                   // The receiver gets a map, though an empty one, when none was given.
                   res->pMap = std::make_unique<CSoftAddrMap>();
               }
               // Taken before res is handed over; the map itself does not move, so the address
               // stays good for as long as the receiver keeps the result.
               const WPARAM w = reinterpret_cast<WPARAM>(res->pFailed.get());
               PostMessage(wnd, WM_FORCE_RESULT, w, std::move(res));
           }});
    // Says only that the job was queued; the outcome comes with WM_FORCE_RESULT.
    return kResOk;
}

}  // namespace tavrin
