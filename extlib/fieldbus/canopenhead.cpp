/*
 * Reads and edits single values inside a stored CANopen part kept as bytes. Each call is a full
 * round trip: getters decode a temporary part, setters decode, change and encode it again, so
 * nothing is held between calls.
 */
#include "extlib/fieldbus/canopenhead.h"
#include "extlib/fieldbus/canopenstore.h"

namespace {
// Runs edit on the decoded part and replaces the bytes only after a successful read.
template <typename F> void EditPart(QByteArray& stored, F edit)
{
    tagCanopenPart part;
    if (!part.Read(stored))
        return;   // a newer or damaged form is not this version's to rewrite
    edit(part);
    stored = part.Write();
}

// The result of Read is dropped, so callers cannot tell unreadable bytes from unset ones.
tagCanopenPart ReadPart(const QByteArray& stored)
{
    tagCanopenPart part;
    part.Read(stored);
    return part;
}
}  // namespace

int canopenhead::GetProtocol(const QByteArray& stored, int canOnMain)
{
    return ReadPart(stored).GetProtocol(canOnMain);
}

void canopenhead::SetProtocol(QByteArray& stored, int canOnMain, int protocol)
{
    EditPart(stored, [&](tagCanopenPart& p) { p.SetProtocol(canOnMain, protocol); });
}

bool canopenhead::IsConfigured(const QByteArray& stored, int canOnMain)
{
    return ReadPart(stored).IsConfigured(canOnMain);
}

void canopenhead::SetConfigured(QByteArray& stored, int canOnMain, bool on)
{
    EditPart(stored, [&](tagCanopenPart& p) { p.SetConfigured(canOnMain, on); });
}

void canopenhead::ClearSlaves(QByteArray& stored)
{
    EditPart(stored, [](tagCanopenPart& p) { p.network.m_slaves.clear(); });
}
