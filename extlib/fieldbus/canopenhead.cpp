#include "extlib/fieldbus/canopenhead.h"

namespace {
int ProtocolByte(int canOnMain) { return canOnMain == 2 ? 2 : 0; }
int FlagByte(int canOnMain) { return canOnMain == 2 ? 3 : 1; }
void EnsureHead(QByteArray& stored)
{
    if (stored.size() < canopenhead::kHeadSize)
        stored.append(QByteArray(canopenhead::kHeadSize - stored.size(), 0));
}
}  // namespace

int canopenhead::GetProtocol(const QByteArray& stored, int canOnMain)
{
    const int at = ProtocolByte(canOnMain);
    return stored.size() > at ? std::uint8_t(stored[at]) : 0;
}

void canopenhead::SetProtocol(QByteArray& stored, int canOnMain, int protocol)
{
    EnsureHead(stored);
    stored[ProtocolByte(canOnMain)] = char(protocol);
}

bool canopenhead::IsConfigured(const QByteArray& stored, int canOnMain)
{
    const int at = FlagByte(canOnMain);
    return stored.size() > at && stored[at] != 0;
}

void canopenhead::SetConfigured(QByteArray& stored, int canOnMain, bool on)
{
    EnsureHead(stored);
    stored[FlagByte(canOnMain)] = on ? 1 : 0;
}

void canopenhead::ClearSlaves(QByteArray& stored)
{
    if (stored.size() > kHeadSize)
        stored.truncate(kHeadSize);
}
