#pragma once
// The switch table of an older cam record without its window. The grid is the working copy: a
// list of element rows, each followed by its switch rows, and the append row at the end. Unlike
// the newer switch table, an element row may stand without switch rows (it stores nothing) and
// the same element may stand in several element rows. Each switch has a forward and a backward
// action; the backward one is kept in the entry's slave-output field of the older records.
// Refusals come back as the ids of their messages with where the focus goes.
#include "config/cam/camswitchmodel.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct tagMandrillRow {
    enum Kind { Element, Switch, Append };
    Kind kind = Append;
    QString type, addr;        // element rows: "M" or "Y", the number as shown
    QString pos;               // switch rows: the position as shown
    int nAction = emSwitchNA;  // switch rows: forward and backward actions
    int nBackAction = emSwitchNA;
};

// A refusal: the message and where the user goes on.
struct tagMandrillCheck {
    enum Focus { None, Cell, FirstD };
    unsigned nMsg = 0;
    Focus focus = None;
    bool Ok() const { return nMsg == 0; }
};

class CCamMandrillModel {
public:
    // Grid columns.
    enum { colAdd = 0, colDel, colType, colAddr, colPos, colElem, colAction, colBack, nCols };
    // The framework's "not an integer" message of a D edit.
    static constexpr unsigned nMsgNotInteger = 1;
    static const QStringList& ActionNames();  // "NA", "ON", "OFF", "INV"

    // unit: 0 pulses, 1 millimetres. The mirror is not checked here: call Renumber once the
    // dialog can ask.
    CCamMandrillModel(const tagCamSwitchSet& set, int unit, const QString& masterLengthText, const tagCamElemRanges& ranges);

    const std::vector<tagMandrillRow>& Rows() const { return m_rows; }
    int SwitchRows() const;
    double MasterLength() const { return m_masterLength; }
    int Unit() const { return m_unit; }
    QString PositionText(double v) const;
    QString ActionText(int action) const { return ActionNames().value(action); }
    // The text of a cell as the grid shows it.
    QString CellText(int row, int col) const;

    // The D mirror.
    bool IsSync() const { return m_sync; }
    int FirstD() const { return m_firstD; }
    int LastD() const { return m_lastD; }
    int MirrorD(int row) const;  // first D of a switch row's block, -1 without
    // Runs the mirror numbering; askFix answers whether a mirror that ends beyond the largest D
    // moves down (62686); a no turns the mirror off (false).
    bool Renumber(const std::function<bool()>& askFix);
    void SetSync(bool on, const std::function<bool()>& askFix);
    // The first-D edit losing the focus; a refused text leaves the old value.
    tagMandrillCheck SetFirstD(const QString& text, const std::function<bool()>& askFix);

    // Grid events. row is an index into Rows().
    bool CanEdit(int row, int col) const;
    bool StartsEditOnDoubleClick(int col) const { return col == colAddr || col == colPos; }
    tagMandrillCheck Validate(int row, int col, const QString& text) const;
    // The accepted text written into the cell (positions and numbers rewritten, action names).
    void AfterEdit(int row, int col, const QString& text);
    // A click on the add or delete picture of a row; the mirror numbering follows.
    tagMandrillCheck Click(int row, int col, const std::function<bool()>& askFix);
    bool HasPicture(int row, int col) const;
    int GetFreeMNumber() const;

    // OK: the mirror and the entries, walked from the rows (the set's slave output stays).
    void Store(tagCamSwitchSet& set) const;

private:
    int NewRowAfterGroup(int elementRow) const;
    tagMandrillRow NewSwitchRow() const;
    unsigned CheckElement(const QString& type, const QString& number) const;

    std::vector<tagMandrillRow> m_rows;
    int m_unit = 0;
    double m_masterLength = 0;
    tagCamElemRanges m_ranges;
    bool m_sync = false;
    int m_firstD = 0, m_lastD = 0;
};
