#pragma once
// The string ids of the process-data pages and their dialogs.
#include <QtGlobal>

namespace ecatids {
constexpr uint kExclusive = 64266;      // "索引%s之间互斥，只能勾选其中一个"
constexpr uint kElemOutOfRange = 62683; // "超出元件地址范围"
constexpr uint kInput = 64273;
constexpr uint kOutput = 64274;
constexpr uint kColName = 64275;
constexpr uint kColIndex = 64276;
constexpr uint kColSubIndex = 64277;
constexpr uint kColBitLen = 64278;
constexpr uint kColFlags = 64279;
constexpr uint kColDataType = 64280;
constexpr uint kEditable = 64281;
constexpr uint kFixed = 64282;
constexpr uint kColNumber = 64283;
constexpr uint kColValue = 64284;
constexpr uint kColVariable = 64285;
constexpr uint kColAccess = 64286;
constexpr uint kColDefault = 64287;
constexpr uint kColDescription = 63330;
constexpr uint kAutoFill = 33200;       // the command and its menu text
}  // namespace ecatids
