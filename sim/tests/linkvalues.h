#pragma once
// Element values read and written over the controller link, one element at a time, for tests
// that watch a running program through the link.
#include "extlib/gorlen/commtypes.h"
#include "extlib/tavrin/communicater.h"
#include <QString>

namespace simlink {

// The value text of one element read through a watch list; "?" when the read failed.
inline QString WatchValue(const char* addr, int type)
{
    CMonitElemBuffer buf;
    CSoftAddrMap list;
    tagSoftAddr r;
    r.strAddr = QString::fromLatin1(addr);
    r.nDataType = type;
    list.AddElem(r);
    buf.WriteMonitBuf(&list, 0);
    if (CCommunicater::ReadWatchElemValue(&buf, 0, emExecuteBlock, emCommandLevelBackground) != 1)
        return QStringLiteral("?");
    CSoftAddrMap out;
    buf.ReadMonitBuf(&out);
    const tagSoftAddr* v = out.Find(CSoftAddrMap::MakeKey(type, r.strAddr));
    return v ? v->strValue : QStringLiteral("?");
}

// Writes one element's value text (bits: "ON" / "OFF").
inline bool WriteValue(const char* addr, int type, const QString& value)
{
    CSoftAddrMap m;
    tagSoftAddr r;
    r.strAddr = QString::fromLatin1(addr);
    r.nDataType = type;
    r.strValue = value;
    m.AddElem(r);
    return CCommunicater::WriteElemValue(&m, 0, nullptr, emExecuteBlock, emCommandLevelNormal) == 1;
}

inline bool WriteBit(const char* addr, bool on)
{
    return WriteValue(addr, emGCMDataBool, on ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

}  // namespace simlink
