#pragma once
// Object entries, start-up parameters and PDOs for the tests.
#include "extlib/fieldbus/ecatpdo.h"
#include <utility>

// An object entry or start-up parameter: index, sub-index, bit length and value.
inline tagStartParam TestStartParam(std::uint16_t index, std::uint8_t sub, std::uint8_t bits, std::uint32_t value = 0)
{
    tagStartParam p;
    p.m_wIndex = index;
    p.m_bySubIndex = sub;
    p.m_byBitLen = bits;
    p.m_dwValue = value;
    return p;
}

// A PDO entry and the element it is mapped to (EnumMapElemType, or 0x8000 + axis number) with
// its number; an entry without a mapping pads the PDO.
inline tagStartParam EcatEntry(std::uint16_t index, std::uint8_t sub, std::uint8_t bits, std::uint16_t type = emMapNone,
                               std::uint16_t no = 0)
{
    tagStartParam e;
    e.m_wIndex = index;
    e.m_bySubIndex = sub;
    e.m_byBitLen = bits;
    e.m_wMapType = type;
    e.m_wMapNo = no;
    return e;
}

// A PDO holding the entries, assigned unless told.
inline tagGroupPDO EcatPdo(std::uint16_t index, std::vector<tagStartParam> entries, bool assigned = true)
{
    tagGroupPDO p;
    p.m_wIndex = index;
    p.m_bAssigned = assigned ? 1 : 0;
    p.m_listEntry = std::move(entries);
    return p;
}
