#pragma once
// The SFC chart: elements in the cells of a grid (steps, transitions, jumps, resets, ladder blocks
// and the lines between them), each step, ladder block and transition with a ladder of its own,
// and the chart's file form (docs/fileforms.md, "Chart").
//
// Cells are (row, column) from 0; an element is filed under key = row × m_lMaxCols + column, so
// key order is row-major order (the find relies on it).
#include "extlib/gorlen/lddata.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class CArchive;
class CSFCElemBase;
using SFCElemPtr = std::shared_ptr<CSFCElemBase>;

class CSFCElemBase {
public:
    enum EnumType : int {
        emInitialStep = 0,
        emStep = 1,
        emLadderBlock = 2,
        emTransition = 3,
        emJump = 4,
        emReset = 5,
        emLine = 6,
        emOther = 8,  // a kind no edit creates; left alone like a line
    };
    // Element texts (step address or name, block name, jump or reset target) and transition
    // descriptions are limited to these lengths.
    static constexpr int nMaxTextLength = 16;
    static constexpr int nMaxCommentLength = 40;
    static constexpr std::uint32_t m_lMaxCols = 32;
    static constexpr std::uint32_t nMaxRows = 16384;
    static std::uint32_t GetMaxRows() { return nMaxRows; }
    static std::uint32_t GetMaxCols() { return m_lMaxCols; }

    virtual ~CSFCElemBase() = default;

    int GetType() const { return m_nType; }
    bool IsStep() const { return m_nType == emInitialStep || m_nType == emStep; }
    bool HasInnerLAD() const { return m_nType >= emInitialStep && m_nType <= emTransition; }
    std::uint32_t GetRow() const { return m_cell.nRow; }
    std::uint32_t GetCol() const { return m_cell.nCol; }
    const tagCoordinate& GetCoordinate() const { return m_cell; }
    void SetCoordinate(const tagCoordinate& cell) { m_cell = cell; }
    void MoveUp(std::uint32_t n) { m_cell.nRow -= n; }
    void MoveDown(std::uint32_t n) { m_cell.nRow += n; }
    void MoveRight(std::uint32_t n) { m_cell.nCol += n; }

    std::uint32_t GetItemKey(std::uint32_t maxCols = m_lMaxCols) const { return GetItemKeyByCoordinate(m_cell, maxCols); }
    static std::uint32_t GetItemKeyByCoordinate(const tagCoordinate& cell, std::uint32_t maxCols = m_lMaxCols)
    {
        return cell.nRow * maxCols + cell.nCol;
    }
    static void GetCoordByKey(std::uint32_t key, tagCoordinate& cell, std::uint32_t maxCols = m_lMaxCols)
    {
        cell = tagCoordinate(key / maxCols, key % maxCols);
    }

    const QString& GetComment() const { return m_strComment; }
    void SetComment(const QString& text) { m_strComment = text; }
    // The element text (the form argument is kept for the callers of both display forms: the
    // chart stores the text in the form it shows).
    QString GetSoftAddr(bool = true) const { return m_strText; }
    void SetSoftAddr(const QString& text) { m_strText = text; }

    // A connection line's sides (meaningful for lines only).
    enum LineFlag : std::uint8_t { emUp = 1, emDown = 2, emLeft = 4, emRight = 8, emParallel = 16 };
    std::uint8_t GetLineFlags() const { return m_nLineFlags; }
    void SetLineFlags(std::uint8_t flags) { m_nLineFlags = flags & 0x1F; }
    bool IsUpConnect() const { return m_nLineFlags & emUp; }
    bool IsDownConnect() const { return m_nLineFlags & emDown; }
    bool IsLeftConnect() const { return m_nLineFlags & emLeft; }
    bool IsRightConnect() const { return m_nLineFlags & emRight; }
    bool IsParallel() const { return m_nLineFlags & emParallel; }

    // What monitoring last gave a step: its value text ("ON"/"OFF") and whether the controller
    // forces it. Not stored; kept until the next monitoring cycle replaces it.
    const QString& GetDebugValue() const { return m_strDebugValue; }
    void SetDebugValue(const QString& value) { m_strDebugValue = value; }
    bool GetForceProperty() const { return m_bForced; }
    void SetForceProperty(bool forced) { m_bForced = forced; }
    // An active step: monitored ON.
    bool IsActiveStep() const { return IsStep() && m_strDebugValue == QLatin1String("ON"); }

    // The element's own ladder (steps, ladder blocks, transitions); null for the other kinds.
    CLDData* GetLDData() const { return m_pLadder.get(); }

    // Whether the element's text matches a search (the editors' matching rules). Lines and kind 8
    // never match.
    bool DoFind(const QString& text, bool matchCase, bool wholeWord) const;
    // Whether the element's text or an instruction of its ladder matches.
    bool DoFindWithLadder(const QString& text, bool matchCase, bool wholeWord) const;
    // The title of the element's ladder ("Inner - S20", "Inner - Transition"); empty for the kinds
    // without one.
    QString InnerLadderTitle() const;

    // A new element of the kind (null for an unknown kind), with a closing-free empty ladder for
    // the kinds that carry one.
    static SFCElemPtr CreateElem(int type, const tagCoordinate* cell = nullptr, const QString* text = nullptr);
    // A line at the cell with the sides given (nonzero: joins that side; parallel: a parallel
    // branch line).
    static SFCElemPtr CreateLine(const tagCoordinate& cell, int up, int down, int left, int right, int parallel);
    // An independent copy, inner ladder included.
    static SFCElemPtr CloneElem(const SFCElemPtr& elem);
    // The two elements trade their ladders (when both carry one): a changed copy of an element
    // that takes its place in the chart takes the ladder with it.
    void SwapLadder(CSFCElemBase& other)
    {
        if (m_pLadder && other.m_pLadder)
            m_pLadder.swap(other.m_pLadder);
    }

    // "S" followed by decimal digits (either case of the letter).
    static bool IsStepString(const QString& text);
    // A step text as the chart keeps it: "S" and the number without leading zeros ("s007" → "S7").
    // Other texts come back unchanged.
    static QString CanonicalStepString(const QString& text);
    // The number of a step text; -1 when the text has no step form.
    static long StepNumber(const QString& text);

    // Stored form of one element (inside the chart's body).
    void Write(CArchive& ar) const;
    static SFCElemPtr Read(CArchive& ar);

private:
    explicit CSFCElemBase(int type) : m_nType(type) {}

    int m_nType = emStep;
    tagCoordinate m_cell;
    QString m_strText;
    QString m_strComment;
    std::uint8_t m_nLineFlags = 0;
    std::unique_ptr<CLDData> m_pLadder;
    QString m_strDebugValue;
    bool m_bForced = false;
};

// The chart's cells: key → element, at most one element per key, iterated in key order.
class CSFCElemMap {
public:
    using Map = std::map<std::uint32_t, SFCElemPtr>;
    static bool CanBeUsed(const tagCoordinate& cell)
    {
        return cell.nRow < CSFCElemBase::GetMaxRows() && cell.nCol < CSFCElemBase::GetMaxCols();
    }
    bool Lookup(std::uint32_t key, SFCElemPtr& elem) const;
    SFCElemPtr At(std::uint32_t key) const;
    SFCElemPtr At(const tagCoordinate& cell) const { return At(CSFCElemBase::GetItemKeyByCoordinate(cell)); }
    void SetAt(std::uint32_t key, const SFCElemPtr& elem) { m_map[key] = elem; }
    bool RemoveKey(std::uint32_t key) { return m_map.erase(key) != 0; }
    void RemoveAll() { m_map.clear(); }
    int GetCount() const { return int(m_map.size()); }
    bool IsEmpty() const { return m_map.empty(); }
    // Highest used row and column; -1 for an empty chart.
    long GetLastRow() const;
    long GetLastCol() const;
    // Files every element again under the key of its current cell (after elements moved).
    void PutRightKey();
    Map::const_iterator begin() const { return m_map.begin(); }
    Map::const_iterator end() const { return m_map.end(); }
    const Map& Items() const { return m_map; }

private:
    Map m_map;
};

// Elements shared with the chart (lists of the clipboard, the undo history and the edits).
class CSFCElemList : public std::vector<SFCElemPtr> {
public:
    using std::vector<SFCElemPtr>::vector;
    // Every element's row decreases by rows and its column by columns.
    void MoveAllElements(long rows, long columns);
};

using CKeySet = std::set<std::uint32_t>;

class CSFCData {
public:
    CSFCData() = default;
    CSFCData(const CSFCData&) = delete;
    CSFCData& operator=(const CSFCData&) = delete;

    CSFCElemMap& GetSFCMap() { return m_map; }
    const CSFCElemMap& GetSFCMap() const { return m_map; }
    bool IsEmpty() const { return m_map.IsEmpty(); }
    void Clear();

    // The whole program file: header and body. Loading throws CArchiveException for a damaged
    // file (the chart is then empty) and CFileException (cause 2) for a newer body version.
    void Serialize(CArchive& ar);
    // The body alone (from its magic on): the snapshot the undo tests and the clipboard compare.
    QByteArray Snapshot() const;
    BOOL OpenFile(const QString& path);
    BOOL SaveFile(const QString& path);

    bool IsShowSymbol() const { return m_bShowSymbol; }
    // Turns every step, jump and reset text into the display form (symbols when showSymbol): map
    // gives a text's other form, empty when it has none. True when a text changed.
    bool SetAddressingWay(int showSymbol, const std::function<QString(const QString&, bool toSymbol)>& map);

    SFCElemPtr GetUpElem(const SFCElemPtr& elem) const;
    SFCElemPtr GetDownElem(const SFCElemPtr& elem) const;
    // The first element (key order) that bears the text (case-insensitive); null when none.
    SFCElemPtr GetFirstBlockbyName(const QString& text) const;
    // The first S number of the kind's range (0 initial steps: first … 19; 1 steps: 20 … last)
    // the chart does not use yet; -1 when none is left.
    long GetFirstUnuseID(int kind, long first, long last) const;

    // The number of matches of text in the chart, in key order: element texts (lines never match)
    // and the instructions of the elements' ladders. With list each becomes a line of the find
    // page that leads to the element, or into its ladder at the instruction.
    int FindInProg(const QString& programPath, const QString& text, bool matchCase, bool wholeWord, bool list) const;

    bool IsProtected() const { return m_bProtected; }
    std::uint8_t m_nKind = 0;  // program kind byte of the header (EnumPOUKind)
    QByteArray m_lvtList;      // the local-variable table's stored form, kept as read

private:
    void ReadBody(CArchive& ar);
    void WriteBody(CArchive& ar) const;

    CSFCElemMap m_map;
    bool m_bShowSymbol = false;
    bool m_bProtected = false;
    QByteArray m_headerTail = QByteArray(16, char(0xFF));
    QByteArray m_protectedTail;
};
