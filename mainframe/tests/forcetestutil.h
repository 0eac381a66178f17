#pragma once
// Element records and callers' maps for the write and force tests.
#include "extlib/gorlen/commtypes.h"
#include <QString>
#include <initializer_list>
#include <memory>

namespace forcetest {

inline tagSoftAddr Elem(const QString& addr, int type, const QString& value = {}, int exclude = 0)
{
    tagSoftAddr r;
    r.strAddr = addr;
    r.nDataType = type;
    r.strValue = value;
    r.bExclude = exclude;
    return r;
}

// A caller's map keyed "0", "1", ... in order.
inline std::unique_ptr<CSoftAddrMap> Input(std::initializer_list<tagSoftAddr> elems)
{
    auto map = std::make_unique<CSoftAddrMap>();
    int i = 0;
    for (const tagSoftAddr& e : elems)
        map->SetAt(QString::number(i++), e);
    return map;
}

}  // namespace forcetest
