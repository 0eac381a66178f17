#pragma once
// Small helpers the chart tests share.
#include "extlib/gorlen/sfcdata.h"
#include <QString>

namespace sfctest {

// A new element of the type in the cell, with its text.
inline SFCElemPtr Elem(int type, std::uint32_t row, std::uint32_t col, const char* text = "")
{
    const tagCoordinate cell(row, col);
    const QString t = QString::fromUtf8(text);
    return CSFCElemBase::CreateElem(type, &cell, &t);
}

}  // namespace sfctest
