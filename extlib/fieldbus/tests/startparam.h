#pragma once
// An object entry or start-up parameter for the tests: index, sub-index, bit length and value.
#include "extlib/fieldbus/ecatpdo.h"

inline tagStartParam TestStartParam(std::uint16_t index, std::uint8_t sub, std::uint8_t bits, std::uint32_t value = 0)
{
    tagStartParam p;
    p.m_wIndex = index;
    p.m_bySubIndex = sub;
    p.m_byBitLen = bits;
    p.m_dwValue = value;
    return p;
}
