#pragma once
// Ladder elements. A ladder is a grid of cells; an element occupies its own cell and, when wider
// than one cell, the cells to its right. Elements are shared through SmartPtr so that an element
// taken out of a ladder stays alive in whatever can put it back (undo commands, the clipboard).
#include "platform/core/wintypes.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class CArchive;
class CLDData;
class CGVTList;
class QFont;
class CSoftAddrMap;
class CForceTable;
struct tagCheckResult;
struct tagLDDrawContext;
struct tagSoftAddr;

// A cell: row first, column second.
struct tagCoordinate {
    std::uint32_t nRow = 0;
    std::uint32_t nCol = 0;
    tagCoordinate() = default;
    tagCoordinate(std::uint32_t row, std::uint32_t col) : nRow(row), nCol(col) {}
    bool operator==(const tagCoordinate& o) const { return nRow == o.nRow && nCol == o.nCol; }
    bool operator!=(const tagCoordinate& o) const { return !(*this == o); }
    bool operator<(const tagCoordinate& o) const { return nRow != o.nRow ? nRow < o.nRow : nCol < o.nCol; }
};

class CLDElement;
namespace Smart_ptr {
template <class T> using SmartPtr = std::shared_ptr<T>;
}
using LDElemPtr = Smart_ptr::SmartPtr<CLDElement>;
using CUIntArray = QList<unsigned>;
using CWordArray = QList<WORD>;
using CDWordArray = QList<DWORD>;

// Where the rows of a block of a ladder are counted from: the block's base row is its group's
// base plus its own offset, so moving every row below an insert moves the bases of a few groups
// and of the blocks of one group, not every block's (CLDElemMap).
struct CLDRowAnchor {
    const std::uint32_t* pOuter = nullptr;
    std::uint32_t nBase = 0;
    std::uint32_t Base() const { return *pOuter + nBase; }
};

// The row of an element, read as a number. While the element is filed in a ladder the row is
// kept as an offset from the base row of the block of the ladder that holds it (CLDElemMap), so
// rows inserted or deleted above move it without a write to the element. An element takes a new
// row only outside a ladder; the ladder files and re-files its elements itself.
class CLDElemRow {
public:
    CLDElemRow() = default;
    CLDElemRow(const CLDElemRow&) = delete;
    CLDElemRow& operator=(const CLDElemRow& other) { return *this = std::uint32_t(other); }
    CLDElemRow& operator=(std::uint32_t row)
    {
        Q_ASSERT_X(!m_pAnchor, "CLDElemRow", "the row of an element filed in a ladder");
        m_nValue = m_pAnchor ? row - m_pAnchor->Base() : row;
        return *this;
    }
    operator std::uint32_t() const { return m_pAnchor ? m_pAnchor->Base() + m_nValue : m_nValue; }
    bool IsFiled() const { return m_pAnchor != nullptr; }

private:
    friend class CLDElemMap;
    const CLDRowAnchor* m_pAnchor = nullptr;
    std::uint32_t m_nValue = 0;
};

// A junction: the elements wired together on the left edge of one column, across the rows that
// vertical lines join there. Nodes are rebuilt from the grid when asked for (CLDData::GetConnNode).
struct CLDConn {
    std::vector<std::weak_ptr<CLDElement>> m_lstElems;
    int m_bVisited = 0;
};

class CLDElement {
public:
    enum EnumElemType {
        emOpenContact = 0,
        emCloseContact = 1,
        emPulseRise = 2,
        emPulseFall = 3,
        emStepPoint = 4,
        emAppInstruction = 5,
        emCoil = 6,
        emHLine = 7,
        emVLine = 8,
        emInverter = 9,
        emCompareContact = 10,
        emBlockComment = 11,
        emRiseContact = 12,
        emFallContact = 13,
    };
    static constexpr int nElemTypeCount = 14;

    explicit CLDElement(int type);
    virtual ~CLDElement();
    CLDElement(const CLDElement&) = delete;
    CLDElement& operator=(const CLDElement&) = delete;

    // Body of the element (its type is written by the container in front of it).
    virtual void Serialize(CArchive& ar);

    // Grid sizes in pixels, set by the editor from its font; the drawing code reads them here.
    static int m_nGridWidth, m_nGridHeight, m_nGridText, m_nGridGraph, m_nGridBlank, m_nGridComment, m_nGridChar;
    static int m_nLeftMargin;
    // Key of a cell in the element map: row * m_nMapFactor + column.
    static constexpr std::uint32_t m_nMapFactor = 64;
    static std::uint32_t MakeKey(std::uint32_t row, std::uint32_t col) { return row * m_nMapFactor + col; }

    CLDElemRow m_nRow;
    std::uint32_t m_nCol = 0;
    std::uint16_t m_nWidth = 1;
    std::int32_t m_nType;
    QString m_strText;
    std::shared_ptr<CLDConn> m_pConn;
    CLDData* m_pOwner = nullptr;
    int m_bVLine = 0;
    std::int32_t m_nTop = 0;
    std::int32_t m_nHeight = 1;
    std::int32_t m_nNetwork = -1;
    int m_bFuncBlock = 0;
    CUIntArray m_arrFbPins;
    QStringList m_arrFbPinNames;
    int m_bRedraw = 1;
    int m_bRecheck = 1;
    std::int32_t m_nHitOffset = 0;
    // A call whose operands no longer meet the parameters its subroutine has now: why, in the
    // words of the interface (the editor sets it). The box is drawn in the colour of a fault.
    // Not stored: the editor finds it again when it reads the ladder.
    QString m_strCallFault;
    // The pins of such a call whose parameter the subroutine no longer has: they alone are drawn
    // in the colour of the fault. Empty when the fault is the box's as a whole (a parameter
    // nothing goes to, operands bound by place).
    QStringList m_arrCallFaultPins;

    // The complete IL text: mnemonic and operands separated by blanks.
    QString GetWholeInstruction() const;
    QString GetInstructionName() const;
    // Fills the element from a verified instruction (symbol forms when bSymbol and known).
    void SetCheckResult(const tagCheckResult& result, int bSymbol);
    // The element text that a verified instruction gives.
    QString GetInsByCheckRet(const tagCheckResult& result, int bSymbol) const;
    // A function block's rows from its pins; its width kept within 2 to nFbMaxWidth cells.
    void UpdateFbSize();
    // The widest a function block is drawn: its pins' names and operands share the box.
    static constexpr int nFbMaxWidth = 4;

    // An element outside a ladder moves by n rows (up: not above row 0).
    void MoveDown(std::uint32_t n);
    void MoveUp(std::uint32_t n);
    // The key of the element's cell.
    std::uint32_t GetKey() const { return MakeKey(m_nRow, m_nCol); }
    void ClearV() { m_bVLine = 0; m_bRedraw = 1; }

    // ---- Monitoring (ldelementmon.cpp) ----
    // The monitored addresses: one entry per operand of the verified instruction, in operand
    // order (constants flagged bConstant, operands that are no controller element bExclude), with
    // the value and force state of the last read. X and Y keep the suite's octal numbering.
    void ClearAddrList();
    void RecreateAddrList(const tagCheckResult& result, const CGVTList* gvt);
    const std::vector<tagSoftAddr>& GetAddrList() const { return m_lstAddr; }
    // Adds the watched entries (no constants, no excluded operands) to the map.
    void PutIntoBuffer(CSoftAddrMap* map) const;
    // Takes the values of a read (map keyed with decimal X/Y numbering) and the force states of
    // the force table (null: none forced); true when a value or force state changed.
    bool GetFromBuffer(const CSoftAddrMap* map, const CForceTable* forces);
    // Appends every entry, in operand order, to the write and force dialogs' map under the next
    // free keys "0", "1", ...; constants and entries that are no element come excluded.
    void AppendToMap(CSoftAddrMap* map) const;
    bool IsCallIns() const;
    // Operands before the first pin of a block: a call names its subroutine first, other blocks
    // have a pin for each operand.
    int FbPinOperandOffset() const { return m_bFuncBlock && IsCallIns() ? 1 : 0; }
    // Whether power entering the element leaves it on the right, from the values of the last
    // read: contacts by their operand, comparisons by their operands' values, inverters invert,
    // pulse conversions pass nothing (their pulse lasts one scan), wires and boxes pass it on,
    // a vertical-line cell has no wire across.
    bool PassesPower(bool powerIn) const;
    // Power flow while monitoring, set by the document after each read: emPowerIn when the
    // element's left node carries power, emPowerOut when its right side does.
    enum : int { emPowerIn = 1, emPowerOut = 2 };
    int m_nPowerFlow = 0;
    // Nonzero when the element's text matches (blank-separated words with bWholeWord).
    int DoFind(const QString& text, int bMatchCase, int bWholeWord) const;

    // Draws the element with its origin cell's top-left at (x, y), drawing units relative to the
    // view (ldelementdraw.cpp). A function block draws all its rows.
    void Draw(const tagLDDrawContext& ctx, int x, int y) const;
    // The operand under a point relative to the element's origin: for a function block the
    // 1-based pin, 0 on its name; for other elements the column hit last (m_nHitOffset).
    int GetMouseIndex(int dx, int dy) const;
    // Whether the element's texts do not fit its cells in the font (the tooltip shows them).
    bool NeedToolTip(const QFont& font) const;

    bool IsOutput() const { return m_nType == emCoil || m_nType == emAppInstruction; }
    bool IsVLineElem() const { return m_nType == emVLine; }
    bool IsBlockComment() const { return m_nType == emBlockComment; }
    // First column right of the element.
    std::uint32_t EndCol() const { return m_nCol + m_nWidth; }

private:
    void DrawMonitor(const tagLDDrawContext& ctx, int x, int y) const;
    std::vector<tagSoftAddr> m_lstAddr;
};

class CLDHLine : public CLDElement {
public:
    CLDHLine() : CLDElement(emHLine) {}
};
class CLDVLine : public CLDElement {
public:
    CLDVLine() : CLDElement(emVLine) {}
};
class CLDBlockComm : public CLDElement {
public:
    CLDBlockComm();
    // Lines of the comment: the number of "\r\n" + 1.
    static int CountLines(const QString& text) { return int(text.count(QStringLiteral("\r\n"))) + 1; }
};
class CLDContact : public CLDElement {
public:
    explicit CLDContact(int type) : CLDElement(type) {}
};
class CLDPulse : public CLDElement {
public:
    explicit CLDPulse(int type) : CLDElement(type) {}
};
class CLDStepPoint : public CLDElement {
public:
    CLDStepPoint() : CLDElement(emStepPoint) {}
};
class CLDAppIns : public CLDElement {
public:
    CLDAppIns() : CLDElement(emAppInstruction) {}
};
class CLDCoil : public CLDElement {
public:
    CLDCoil() : CLDElement(emCoil) {}
};
class CLDInverter : public CLDElement {
public:
    CLDInverter() : CLDElement(emInverter) {}
};
class CLDCompare : public CLDElement {
public:
    CLDCompare() : CLDElement(emCompareContact) {}
};
