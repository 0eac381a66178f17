// The watch requests of the controller: the list registered whole (19) or by difference (34),
// read with one value of five bytes each (20) or packed (35), and cleared (21).
#include "extlib/tavrin/watchwire.h"
#include "sim/controller/nxcontroller.h"

using namespace tavrin;

std::uint16_t CNxController::WatchSet(NxSession& s, PayloadReader& rd, PayloadWriter&)
{
    std::vector<WireElem> list;
    if (!DecodeElemList(rd, list, kMaxWatchElems) || !rd.AtEnd())
        return kResBadRequest;
    s.watch = std::move(list);
    s.hasWatch = true;
    return kResOk;
}

std::vector<WatchValue> CNxController::WatchValues(const NxSession& s) const
{
    std::vector<WatchValue> values(s.watch.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i].valid = m_mem.Read(s.watch[i], values[i].raw);
    return values;
}

std::uint16_t CNxController::WatchRead(NxSession& s, PayloadReader&, PayloadWriter& w)
{
    if (!s.hasWatch)
        return kResError;
    EncodeWatchValues(w, WatchValues(s), m_forces.List());
    return kResOk;
}

std::uint16_t CNxController::WatchEdit(NxSession& s, PayloadReader& rd, PayloadWriter& w)
{
    if (m_linkVersion < kLinkVersionWatchEdit)
        return kResBadRequest;
    tavrin::WatchEdit edit;
    if (!DecodeWatchEdit(rd, edit, kMaxWatchElems) || !rd.AtEnd())
        return kResBadRequest;
    // A session without a list holds an empty one: the first edit may name base count 0.
    if (!ApplyWatchEdit(s.watch, edit, kMaxWatchElems))
        return kResBadRequest;
    s.hasWatch = true;
    EncodePackedValues(w, s.watch, WatchValues(s), m_forces.List());
    return kResOk;
}

std::uint16_t CNxController::WatchReadPacked(NxSession& s, PayloadReader& rd, PayloadWriter& w)
{
    if (m_linkVersion < kLinkVersionWatchEdit || !rd.AtEnd())
        return kResBadRequest;
    if (!s.hasWatch)
        return kResError;
    EncodePackedValues(w, s.watch, WatchValues(s), m_forces.List());
    return kResOk;
}

std::uint16_t CNxController::WatchClear(NxSession& s, PayloadReader&, PayloadWriter&)
{
    s.watch.clear();
    s.hasWatch = false;
    return kResOk;
}
