#pragma once
// The rules of the Modbus link table dialog, without widgets: a working copy of one link table
// shown in a flex grid (one row per slot, blank rows for empty slots), the check of each cell as
// it is edited, the whole-table check on OK, the row commands and the CSV export and import
// ("Modbus.csv"). The caller's table is never touched: after OK the caller takes Table() and
// AddrFormat(). An import replaces the table only when every row of the file passes the checks
// and the file holds no more than 128 rows; otherwise nothing changes.
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/wintypes.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class CFlexGridModel;
class IHardwareQueryer;

// The element ranges of the project's model that the buffer and trigger cells are checked against.
struct tagLinkRanges {
    int dLo = 0, dHi = 7999;
    int mLo = 0, mHi = 8191;
    int rLo = 0, rHi = 32767;
    // From the model's hardware queryer; the defaults above where it has no such letters.
    static tagLinkRanges From(IHardwareQueryer* hardware);
};

class CModbusLinkModel {
public:
    enum Column {
        emColNumber,
        emColStation,
        emColMode,
        emColFunction,
        emColTrigger,
        emColAddress,
        emColLength,
        emColBuffer,
        emColComment,
        emColCount
    };
    enum AddrFormat { emHex = 0, emDec = 1 };

    // grid: the dialog's grid (or a test's); the model sets it up in InitGrid and handles its events.
    CModbusLinkModel(CFlexGridModel& grid, const CModLinkArray& table, int addrFormat, const tagLinkRanges& ranges);
    CFlexGridModel& Grid() { return *m_grid; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    QString Caption() const { return m_caption; }
    // The caption of a serial port's table: "MODBUS配置_COM1".
    static QString PortCaption(int port);

    // The grid as the dialog's start-up sets it: titles, lists, widths, rows from the table.
    void InitGrid();
    void FillGrid();
    // A row command: moveSlots changes the working copy, moveTexts the grid's rows (number column left
    // out) in the same way; a row it inserts without texts shows its record.
    void MoveRows(const std::function<void(CModLinkArray&)>& moveSlots, const std::function<void(std::vector<QStringList>&)>& moveTexts);
    int GetAddrFormat() const { return m_addrFormat; }
    // The radio group: titles, widths and column 5 follow the format; the current row stays.
    void SetAddrFormat(int format);

    // The function names by code (empty for a code that has none) and their data-length limit.
    static QString FunctionName(int code);
    // A function's or a mode's name in any language of the program (a table exported in one is
    // imported in the other); -1 for a text that names none.
    static int FunctionOfName(const QString& name);
    static int ModeOfName(const QString& name);  // 0 cyclic, 1 triggered
    static int LengthLimit(const QString& functionText);

    // Checks one cell's text and stores its value into rec; false (with the message shown, the
    // cell made current and the grid asked for the focus) when refused.
    bool StoreCell(int row, int col, CMODLINKItem* rec);
    void AfterCellEdit(int row, int col);
    // Whether a cell edit was refused since the last call (the OK that entered it ends there).
    bool TakeEditRefused() { return std::exchange(m_editRefused, false); }
    bool IsRowEmpty(int row) const;
    // Rebuilds the working copy from the grid; false with the refused cell.
    bool CheckAllRows(int& row, int& col);
    bool CheckBufferElement(QString& text, QString& letters, int& number);
    bool CheckTriggerElement(QString& text, QString& letters, int& number);

    // Row commands on the grid's current row.
    void OnAdd();
    void OnInsert();
    void OnDelete();
    void OnMoveUp();
    void OnMoveDown();
    void OnClear();

    // CSV: the file dialogs go through the prompt service; the path forms are for tests.
    void OnExport();
    bool ExportTo(const QString& path);
    void OnImport();
    bool ImportFrom(const QString& path);

    // A slave register address as typed in `format`: hexadecimal digits with or without "16#",
    // "0x" or a trailing "H"; decimal digits. -1 for a text that is neither or lies beyond 65535.
    static int ParseAddress(const QString& text, int format);

    // OK: false (the dialog stays open) when a cell is refused.
    bool OnOK();
    const CModLinkArray& Table() const { return m_work; }

    // Called when a refused cell wants the grid to take the focus.
    std::function<void()> onFocusGrid;

private:
    void SetTitles();
    void NumberRows();
    // The column row commands keep (the first data column when there is no current cell).
    int CurrentCol() const;
    void Refuse(int row, int col);
    // Tells the range a cell takes, naming the cell's column.
    void TellRange(int col, const QString& low, const QString& high) const;
    // A refusal's box (naming the column's field when col is given, and the row while all rows are
    // checked), or held for the import's one box, which names the field, while m_held is set.
    void Say(const QString& text, UINT id, int col = -1) const;
    QString AddressText(int address) const;
    struct Snapshot;
    Snapshot Save() const;
    void Restore(const Snapshot& s);

    CFlexGridModel* m_grid;
    CModLinkArray m_work;
    int m_addrFormat;
    tagLinkRanges m_ranges;
    QString m_caption;
    QStringList* m_held = nullptr;
    int m_checkedRow = 0;
    bool m_editRefused = false;
};
