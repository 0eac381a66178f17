#pragma once
// Finding elements by their instruction text and replacing words of it, on a ladder's edit
// engine. A replaced instruction is verified again and refused like a typed one; one replace-all
// is one undo step.
#include "extlib/gorlen/ldelement.h"
#include "platform/core/wintypes.h"
#include <QString>

class CLDEditEngine;
namespace UNDO {
class MultiCommand;
}

class CLDFindReplace {
public:
    explicit CLDFindReplace(CLDEditEngine& engine) : m_engine(engine) {}

    // The next element from (startRow, startCol) on, in key order (backwards without bForward),
    // whose text matches; block comments are not searched. Not found leaves found at the end of
    // the search direction.
    BOOL FindElem(std::uint32_t startRow, std::uint32_t startCol, tagCoordinate& found, const QString& text, BOOL bForward,
                  BOOL bMatchCase, BOOL bWholeWord);
    // The instruction with find replaced in its operands (whole blank-separated words with bWholeWord).
    static QString ReplaceText(const QString& instruction, const QString& find, const QString& replacement, BOOL bMatchCase,
                               BOOL bWholeWord);
    // 0 nothing to replace, 1 refused, 2 replaced (into group when given, else as its own step).
    int ReplaceInElem(const tagCoordinate& cell, const QString& find, const QString& replacement, BOOL bDown, BOOL bMatchCase,
                      BOOL bWholeWord, BOOL bReport, UNDO::MultiCommand* group);
    // The number of elements replaced.
    int ReplaceAll(const QString& find, const QString& replacement, BOOL bDown, BOOL bMatchCase, BOOL bWholeWord);

private:
    CLDEditEngine& m_engine;
};
