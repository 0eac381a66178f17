#pragma once
// The ladder program: the grid of elements, its connections and networks, and its file form.
//
// File form (little-endian): the 27-byte program header
//   06 00 "PGPROJ" 64 00 <kind> <16 bytes: FF unless the program is protected>
// followed by the ladder body
//   u32 magic "LDG1", u16 body version, u32 row extent, u32 length + bytes of the local-variable
//   table, archive count n, then n times (i32 element type, element body).
// The body alone (from the magic on) is also the clipboard and snapshot form of a ladder.
#include "extlib/gorlen/ldelemmap.h"
#include <QByteArray>
#include <functional>
#include <unordered_map>
#include <vector>

class CSFCElemBase;

// One output a re-layout moves along its row (CLDData::Format): from its column to another,
// onto the plain wires in front of it (moving left) or leaving wires behind it (moving right).
struct tagLDOutputMove {
    LDElemPtr output;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::vector<LDElemPtr> wires;  // the wires in the cells it moves onto
};

class CLDData {
public:
    static constexpr std::uint32_t nMinRow = 0;
    static constexpr std::uint32_t nMinCol = 0;
    static constexpr std::uint32_t nMaxCol = 15;
    // Whether an application instruction with this many operands is drawn as a function block:
    // as a row of cells (one per word) it would leave no cell for a condition in front of it.
    static bool IsBlockInstruction(qsizetype operandCount) { return operandCount + 1 > qsizetype(nMaxCol); }
    // Largest row a file or the clipboard may name (keys stay within 32 bits).
    static constexpr std::uint32_t nMaxRow = 0xFFFFFFFFu / CLDElement::m_nMapFactor - 1;
    static_assert(nMaxRow == CLDElemMap::kMaxRow);
    static constexpr std::uint8_t nLadderKind = 1;
    static constexpr int nHeaderSize = 27;

    CLDData();
    virtual ~CLDData();
    CLDData(const CLDData&) = delete;
    CLDData& operator=(const CLDData&) = delete;

    // Whole program with its header. Loading throws CArchiveException on malformed input and
    // CFileException (cause 2) for a file of a newer version.
    virtual void Serialize(CArchive& ar);
    virtual BOOL OpenFile(const QString& path);
    // Atomic: the old file stays intact when writing fails.
    virtual BOOL SaveFile(const QString& path);
    BOOL IsEmpty() const { return m_mapElems.empty(); }

    // Body only (no header): elements and local-variable table.
    void SerializeBody(CArchive& ar);
    QByteArray Snapshot() const;
    void Clear();

    CLDElemMap m_mapElems;
    QByteArray m_lvtList;  // the local-variable table's stored form, kept as read
    int m_bProtected = 0;
    std::uint32_t m_nRowExtent = 0;
    int m_bModified = 0;
    std::uint8_t m_nKind = nLadderKind;  // program kind byte of the header

    BOOL GetElemByCoor(std::uint32_t row, std::uint32_t col, LDElemPtr& elem) const;
    BOOL GetElemByCoor(const tagCoordinate& cell, LDElemPtr& elem) const { return GetElemByCoor(cell.nRow, cell.nCol, elem); }
    BOOL GetUpElem(const tagCoordinate& cell, LDElemPtr& elem) const;
    BOOL GetDownElem(const tagCoordinate& cell, LDElemPtr& elem) const;
    // The element of the row whose own cell is the nearest at or left of the column.
    LDElemPtr FindRowLeftElem(const tagCoordinate& cell) const;
    BOOL RemoveElem(const tagCoordinate& cell);
    // A match of a ladder search as a line of the output pane's find page, located at its cell
    // ("MAIN.ld(3,2): MOV K1 D10": the program file, row and column from 1, the instruction). In
    // the ladder of a chart's element (owner) the line names the element's cell and ladder
    // ("MAIN.sfc(5,1) Inner - Transition(1,1): 常开触点 X1") and leads into that ladder.
    static void AddMessageToFindPage(const QString& programPath, const CLDElement& elem, const CSFCElemBase* owner = nullptr);
    // An element as a find page's line names it: as the ladder shows it ("常开触点 Y0", not the
    // load form "LD Y0" of a contact in series), an instruction box and a coil by their instruction.
    static QString FoundElementText(const CLDElement& elem);
    // The number of elements whose instruction matches text, in row and column order (block
    // comments are not searched); with list each becomes a line of the find page. owner is the
    // chart element a ladder belongs to (null for a program of its own).
    int FindInProg(const QString& programPath, const QString& text, BOOL bMatchCase, BOOL bWholeWord,
                   const CSFCElemBase* owner, BOOL bList) const;
    static LDElemPtr CreateCorrespondElem(int type);

    std::uint32_t GetMaxElemRow() const;
    BOOL IncreaseMaxElemRow(std::uint32_t row);
    // Files the element at oldKey again at the cell of newKey.
    BOOL ChangeElemPlace(std::uint32_t oldKey, std::uint32_t newKey);

    // A vertical line at (row, col): a vertical-line element or the flag of the cell's element.
    bool HasVLine(std::uint32_t row, std::uint32_t col) const;

    void UpdateConns(const LDElemPtr& elem);
    void CombineConns(const tagCoordinate& cell);
    void BranchConns(const tagCoordinate& cell);
    void ClearAllConnVisitFlag();
    // The junction on the left edge of the cell; the same node until the grid changes or
    // ClearAllConnVisitFlag runs.
    std::shared_ptr<CLDConn> GetConnNode(std::uint32_t row, std::uint32_t col);

    // First row of every network, ascending; sets m_nNetwork on the column-0 element of each
    // (and -1 on every other element). Views ask m_mapElems for the networks of the rows they
    // show instead (NetworksBetween, NetworkCount): those stay current edit by edit.
    const CDWordArray& GetNetworks();
    void ClearNetworks() { m_arrNetworks.clear(); }

    // Re-lays the ladder out for nColumns columns: outputs move to the right edge where the row
    // allows it, bridged with horizontal lines; outputs beyond it come back over the plain
    // horizontal lines in front of them. With plan, the moves are only listed (for an editor that
    // makes them steps of its history) and the ladder stays as it is.
    void Format(int nColumns, std::vector<tagLDOutputMove>* plan = nullptr);

    // Switches element texts between addresses and symbols through the mapping (text, toSymbol)
    // -> new text (empty: unchanged). Nonzero when anything changed.
    BOOL SetAddressingWay(int bSymbol, const std::function<QString(const QString&, int)>& map);

private:
    void ReadElements(CArchive& ar);
    // Whether the rows a block reaches below its own hold nothing (no element, no vertical line)
    // from column first to column last, where the block passes when it moves.
    bool BlockLaneFree(const CLDElement& block, std::uint32_t first, std::uint32_t last) const;
    std::unordered_map<std::uint32_t, std::shared_ptr<CLDConn>> m_connCache;
    QByteArray m_headerTail = QByteArray(16, char(0xFF));
    QByteArray m_protectedTail;
    CDWordArray m_arrNetworks;
};

// The grid's bounds under the short names the editor's sources use (`using ldbounds::kMaxCol;`).
namespace ldbounds {
inline constexpr std::uint32_t kMinRow = CLDData::nMinRow;
inline constexpr std::uint32_t kMinCol = CLDData::nMinCol;
inline constexpr std::uint32_t kMaxCol = CLDData::nMaxCol;
}
