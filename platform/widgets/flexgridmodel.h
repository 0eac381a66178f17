#pragma once
// The data and rules of the flex grid: a matrix of texts with fixed (header) rows and columns,
// per-column combo lists, widths, alignment and visibility, per-cell colours, fonts, check boxes,
// pictures and data, a cursor with a selection, merging of equal neighbouring texts, sorting and
// the in-place edit protocol with its events. No widget: CFlexGrid (flexgrid.h) shows it, tests
// drive it directly.
//
// The model is also a QAbstractTableModel over the whole grid, fixed cells included (row r of the
// table model is grid row r), so that a QTableView can show it without headers of its own.
//
// Conventions kept from the grid the dialogs were written against:
//  - widths and heights are in twips (1440 per inch; 15 per pixel at 96 dpi); -1 is the default;
//  - numeric settings (alignment, cell property ids, sort codes, editable modes, check states)
//    keep the numbers that those dialogs pass;
//  - a new grid has 50 rows, 10 columns, 1 fixed row and 1 fixed column.
#include "platform/core/wintypes.h"
#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

// A parsed combo list: items separated by "|"; a leading "|" makes the list editable (text may be
// typed as well as chosen); "..." alone asks for an ellipsis button instead of a list; an item
// "#data;text" carries a number, and a column whose list carries numbers stores the number and
// shows the text ("translated" column).
struct CFlexComboList {
    struct Item {
        QString text;
        bool hasData = false;
        qint64 data = 0;
    };
    std::vector<Item> items;
    bool editable = false;
    bool ellipsis = false;

    static CFlexComboList Parse(const QString& list);
    bool IsEmpty() const { return items.empty() && !ellipsis; }
    bool IsTranslated() const;
    // Index of the item with this text / data, or -1.
    int FindText(const QString& text) const;
    int FindData(qint64 data) const;
    QStringList Texts() const;
};

// Event handlers. A handler that receives `cancel` may set it to refuse the step.
struct CFlexGridEvents {
    std::function<void(int row, int col, bool& cancel)> BeforeEdit;   // before an editor opens
    std::function<void(int row, int col, bool& cancel)> StartEdit;    // the editor is about to show
    std::function<void(int row, int col, bool& cancel)> ValidateEdit; // the edit is about to be written
    std::function<void(int row, int col)> AfterEdit;                  // the text was written
    std::function<void()> ChangeEdit;                                 // the editor's text changed
    std::function<void(int row, int col, int& key)> KeyPressEdit;     // a character typed into the editor (0 swallows)
    std::function<void(int& key)> KeyPress;                           // a character typed on the grid (0 swallows)
    std::function<void(int& keyCode, int shift)> KeyDown;             // a key pressed on the grid (0 swallows)
    std::function<void(int oldRow, int oldCol, int newRow, int newCol, bool& cancel)> BeforeRowColChange;
    std::function<void(int oldRow, int oldCol, int newRow, int newCol)> AfterRowColChange;
    std::function<void()> LeaveCell;
    std::function<void()> EnterCell;
    std::function<void()> AfterSelChange;
    std::function<void(int row, int col)> CellButtonClick;            // the ellipsis button of a cell
    std::function<void(int row1, int row2, int& result)> Compare;     // custom sort (result <0, 0, >0)
    std::function<void()> Click;
    std::function<void()> DblClick;
    std::function<void(int button, int shift, int x, int y)> MouseDown;
    std::function<void(int button, int shift, int x, int y)> MouseUp;
};

class CFlexGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Alignment settings (left/centre/right × top/centre/bottom, and "general": numbers right,
    // texts left).
    enum EAlign : int {
        AlignLeftTop = 0, AlignLeftCenter = 1, AlignLeftBottom = 2,
        AlignCenterTop = 3, AlignCenterCenter = 4, AlignCenterBottom = 5,
        AlignRightTop = 6, AlignRightCenter = 7, AlignRightBottom = 8, AlignGeneral = 9,
    };
    // Cell property ids for Cell()/SetCell().
    enum ECellProperty : int {
        PropText = 0, PropAlignment = 2, PropPicture = 3, PropChecked = 5, PropBackColor = 6,
        PropForeColor = 7, PropFontBold = 13, PropFontItalic = 14, PropFontUnderline = 15,
        PropFontStrikethru = 16, PropData = 20,
    };
    enum ECheck : int { NoCheckbox = 0, Checked = 1, Unchecked = 2 };
    enum EEditable : int { EditNone = 0, EditKbd = 1, EditKbdMouse = 2 };
    enum ESelectionMode : int { SelFree = 0, SelByRow = 1, SelByColumn = 2, SelListBox = 3 };
    enum EMerge : int { MergeNever = 0, MergeFree = 1, MergeFixedOnly = 5 };
    enum ESort : int {
        SortNone = 0, SortGenericAscending = 1, SortGenericDescending = 2, SortNumericAscending = 3,
        SortNumericDescending = 4, SortStringNoCaseAscending = 5, SortStringNoCaseDescending = 6,
        SortStringAscending = 7, SortStringDescending = 8, SortCustom = 9,
    };
    enum EClearWhere : int { ClearEverywhere = 0, ClearScrollable = 1, ClearSelection = 2 };
    enum EClearWhat : int { ClearEverything = 0, ClearText = 1, ClearFormatting = 2 };
    // Table-model roles beyond Qt's.
    enum ERole : int { FixedRole = Qt::UserRole + 1, ComboListRole, CellDataRole };

    static constexpr int kTwipsPerPixel = 15;
    // Rows of a grid that keeps its own texts; a grid with a text source keeps nothing for a row
    // that has no property of its own, so it may have as many rows as a model can count.
    static constexpr int kMaxRows = 1 << 20;
    static constexpr int kMaxSourceRows = std::numeric_limits<int>::max() - 1;
    static constexpr int kMaxCols = 4096;

    explicit CFlexGridModel(QObject* parent = nullptr);
    ~CFlexGridModel() override;

    CFlexGridEvents Events;

    // ---- Shape --------------------------------------------------------------------------------
    int Rows() const { return m_nRows; }
    int Cols() const { return int(m_cols.size()); }
    // Texts and properties of the cells that stay are kept. Values outside 0..kMaxRows/kMaxCols
    // (kMaxSourceRows with a text source) are refused (false).
    bool SetRows(int rows);
    bool SetCols(int cols);
    int FixedRows() const { return m_fixedRows; }
    int FixedCols() const { return m_fixedCols; }
    // Clamped to the number of rows / columns.
    void SetFixedRows(int n);
    void SetFixedCols(int n);
    bool IsFixedCell(int row, int col) const { return row < m_fixedRows || col < m_fixedCols; }
    bool IsValidCell(int row, int col) const { return row >= 0 && col >= 0 && row < Rows() && col < Cols(); }

    // ---- Texts --------------------------------------------------------------------------------
    QString TextMatrix(int row, int col) const;   // empty outside the grid
    bool SetTextMatrix(int row, int col, const QString& text);
    // The text of the current cell.
    QString Text() const { return TextMatrix(m_row, m_col); }
    void SetText(const QString& text) { SetTextMatrix(m_row, m_col, text); }
    // What the cell shows: the item text of a translated combo column, else the text.
    QString DisplayText(int row, int col) const;
    // Sets the column count to the number of "|"-separated pieces and writes them into row 0.
    // An empty list changes nothing.
    void SetColumnTitles(const QString& titles);
    // Writes the "|"-separated pieces into the cells of one row from column 0 on.
    void SetRowTexts(int row, const QString& texts);
    // Adds a row at `index` (-1: at the end) with its cells from the tab-separated `item`.
    // Refused (false) for an index inside the fixed rows or beyond the end.
    bool AddItem(const QString& item, int index = -1);
    // Removes a scrollable row; false for a fixed row or an invalid one.
    bool RemoveItem(int row);
    void Clear(EClearWhere where = ClearEverywhere, EClearWhat what = ClearEverything);
    // First row from `startRow` (-1: the first scrollable row) whose cell in `col` matches `item`;
    // col -1 matches the row data's text. -1 when none.
    int FindRow(const QString& item, int startRow = -1, int col = -1, bool caseSensitive = true,
                bool fullMatch = true) const;

    // ---- Texts given on demand ------------------------------------------------------------------
    // A table of many rows need not copy its texts into the grid: with a text source the
    // scrollable rows keep no texts of their own and TextMatrix asks the source for them.
    // SetTextMatrix and AddItem refuse those rows and SetSort leaves them (the owner orders its
    // rows itself); every other property of the rows stays. Such rows take no memory until a
    // property is set on one (a table of millions of rows opens without a row array). Null
    // turns the source off (the rows are then empty).
    using TextSource = std::function<QString(int row, int col)>;
    void SetTextSource(TextSource source);
    bool HasTextSource() const { return bool(m_textSource); }
    // The source's texts changed: the views show them anew.
    void TextSourceChanged();

    // ---- Columns and rows -----------------------------------------------------------------------
    int ColWidth(int col) const;
    void SetColWidth(int col, int twips);
    int RowHeight(int row) const;
    void SetRowHeight(int row, int twips);
    int ColAlignment(int col) const;
    void SetColAlignment(int col, int align);
    int FixedAlignment(int col) const;          // alignment of the column's fixed cells (-1: as ColAlignment)
    void SetFixedAlignment(int col, int align);
    bool ColHidden(int col) const;
    void SetColHidden(int col, bool hidden);
    bool RowHidden(int row) const;
    void SetRowHidden(int row, bool hidden);
    QString ColComboList(int col) const;
    void SetColComboList(int col, const QString& list);
    QVariant ColData(int col) const;
    void SetColData(int col, const QVariant& data);
    QVariant RowData(int row) const;
    void SetRowData(int row, const QVariant& data);
    int ColSort(int col) const;
    void SetColSort(int col, int sort);
    // Maximum number of characters the cell editor of the column accepts (0: no limit). The grid-
    // wide EditMaxLength applies where the column has none.
    int ColEditMaxLength(int col) const;
    void SetColEditMaxLength(int col, int length);
    bool MergeRow(int row) const;
    void SetMergeRow(int row, bool merge);
    bool MergeCol(int col) const;
    void SetMergeCol(int col, bool merge);
    // Row marks of the list-box selection (and of views that mark whole rows).
    bool IsSelected(int row) const;
    void SetIsSelected(int row, bool selected);

    // ---- Cells --------------------------------------------------------------------------------
    QColor CellForeColor(int row, int col) const;   // invalid: the grid's colour
    void SetCellForeColor(int row, int col, const QColor& color);
    QColor CellBackColor(int row, int col) const;   // invalid: the grid's colour
    void SetCellBackColor(int row, int col, const QColor& color);
    bool CellFontBold(int row, int col) const;
    void SetCellFontBold(int row, int col, bool on);
    bool CellFontUnderline(int row, int col) const;
    void SetCellFontUnderline(int row, int col, bool on);
    // The tip shown while the mouse rests on the cell (why it is marked, say); empty for none.
    QString CellToolTip(int row, int col) const;
    void SetCellToolTip(int row, int col, const QString& tip);
    int CellChecked(int row, int col) const;        // ECheck
    void SetCellChecked(int row, int col, int check);
    int CellAlignment(int row, int col) const;      // -1: the column's
    void SetCellAlignment(int row, int col, int align);
    QVariant CellData(int row, int col) const;
    void SetCellData(int row, int col, const QVariant& data);
    // A picture is a QImage or QPixmap held in a QVariant; shown centred unless the text is set.
    QVariant CellPicture(int row, int col) const;
    void SetCellPicture(int row, int col, const QVariant& picture);
    // Generic form: property `prop` of one cell, or set over the range row1..row2 × col1..col2
    // (either order). Colours are QColor or an RGB number (red in the low byte).
    QVariant Cell(int prop, int row, int col) const;
    void SetCell(int prop, int row1, int col1, int row2, int col2, const QVariant& value);
    static QColor ColorFromRgb(quint32 rgb) { return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)); }

    // ---- Grid settings -----------------------------------------------------------------------
    int Editable() const { return m_editable; }
    void SetEditable(int mode) { m_editable = mode; }
    int EditMaxLength() const { return m_editMaxLength; }
    void SetEditMaxLength(int length) { m_editMaxLength = length < 0 ? 0 : length; }
    int SelectionMode() const { return m_selectionMode; }
    void SetSelectionMode(int mode);
    int MergeCells() const { return m_mergeCells; }
    void SetMergeCells(int mode);
    bool ExtendLastCol() const { return m_extendLastCol; }
    void SetExtendLastCol(bool on);
    int AllowUserResizing() const { return m_allowUserResizing; }
    void SetAllowUserResizing(int mode) { m_allowUserResizing = mode; emit AppearanceChanged(); }
    bool Redraw() const { return m_redraw; }
    void SetRedraw(bool on);
    QString FontName() const { return m_fontName; }
    void SetFontName(const QString& name) { m_fontName = name; emit AppearanceChanged(); }
    QColor BackColorFixed() const { return m_backColorFixed; }
    void SetBackColorFixed(const QColor& c) { m_backColorFixed = c; emit AppearanceChanged(); }
    QColor GridColor() const { return m_gridColor; }
    void SetGridColor(const QColor& c) { m_gridColor = c; emit AppearanceChanged(); }

    // ---- Cursor and selection ----------------------------------------------------------------
    // Row/Col are -1 when the grid has no scrollable cell there.
    int Row() const { return m_row; }
    int Col() const { return m_col; }
    int RowSel() const { return m_rowSel; }
    int ColSel() const { return m_colSel; }
    // Moves the cursor and collapses the selection onto it. Commits an open edit first; false when
    // the cell is invalid, the edit could not be committed or BeforeRowColChange refused.
    bool SetRow(int row) { return SetRowCol(row, m_col); }
    bool SetCol(int col) { return SetRowCol(m_row, col); }
    bool SetRowCol(int row, int col);
    void SetRowSel(int row);
    void SetColSel(int col);
    // Current cell (row1, col1), selection end (row2, col2).
    bool Select(int row1, int col1, int row2 = -1, int col2 = -1);
    // The selection as an ordered rectangle; false when there is no current cell.
    bool GetSelection(int& row1, int& col1, int& row2, int& col2) const;
    bool IsCellSelected(int row, int col) const;
    // A right-click on a scrollable cell outside the selection: that cell becomes current (the
    // selection collapses onto it) and is shown, so that the menu the click opens acts on it. A
    // click inside the selection keeps it. True when the cursor moved.
    bool SetCursorForMenu(int row, int col);
    // First scrollable row and column shown after the fixed ones: the grid scrolls by whole rows
    // and columns while the fixed rows and columns stay in place.
    int TopRow() const { return m_topRow; }
    void SetTopRow(int row);
    int LeftCol() const { return m_leftCol; }
    void SetLeftCol(int col);
    // Last row the view shows completely; the view reports how many rows fit.
    int BottomRow() const;
    void SetVisibleRowCount(int n)
    {
        if (n == m_visibleRows)
            return;
        m_visibleRows = n;
        emit VisibleRowCountChanged(n);
    }
    int VisibleRowCount() const { return m_visibleRows; }
    // Scrolls so that the cell can be seen.
    void ShowCell(int row, int col);

    // ---- Editing ------------------------------------------------------------------------------
    // Opens the in-place editor on a cell (default: the current cell): refused for fixed or
    // invalid cells, when Editable is EditNone or when BeforeEdit/StartEdit cancel. The current
    // cell moves there first.
    bool EditCell(int row = -1, int col = -1);
    // True while an in-place editor is open.
    bool IsEditing() const { return m_editing; }
    // A non-zero handle while an editor is open (the "edit window"), else 0.
    HWND EditWindow() const { return m_editing ? m_editHandle : 0; }
    int EditRow() const { return m_editing ? m_editRow : -1; }
    int EditCol() const { return m_editing ? m_editCol : -1; }
    QString EditText() const { return m_editText; }
    // Text typed or chosen in the editor (cut to the editor's maximum length); fires ChangeEdit.
    void SetEditText(const QString& text);
    // The combo list of the open editor: the column's, unless set for this edit (e.g. in BeforeEdit).
    QString ComboList() const;
    void SetComboList(const QString& list) { m_editComboList = list; m_editComboSet = true; }
    // Maximum length of the open editor (0: none).
    int EffectiveEditMaxLength() const;
    // Return in the editor: ValidateEdit may refuse (the editor stays open, false); otherwise the
    // text is written, the editor closes and AfterEdit fires. True also when no editor was open.
    bool CommitEdit();
    // Escape in the editor: closes it and keeps the cell.
    void CancelEdit();
    // Typed characters; each returns the key after the handlers (0 = swallowed).
    int FireKeyPress(int key);
    int FireKeyPressEdit(int key);
    int FireKeyDown(int keyCode, int shift);
    // A click on a cell's check box: BeforeEdit may refuse; toggles checked/unchecked; AfterEdit.
    bool ToggleCheck(int row, int col);
    // Mouse position reported by the view for the mouse events (-1 outside cells).
    int MouseRow() const { return m_mouseRow; }
    int MouseCol() const { return m_mouseCol; }
    void SetMouseCell(int row, int col) { m_mouseRow = row; m_mouseCol = col; }

    // ---- Sorting and merging --------------------------------------------------------------------
    // Sorts the rows Row..RowSel (scrollable rows only) by the columns Col..ColSel, the first key
    // first. Stable; rows take their texts, properties and data with them. SortCustom asks the
    // Compare event. The cursor and selection keep their positions.
    void SetSort(int sort);
    // The generic order of two texts: numbers before texts, numbers by value, texts without case.
    static int CompareGenericTexts(const QString& a, const QString& b);
    // Cells merged with (row, col): the rectangle it belongs to (a single cell when none).
    struct Range { int row1, col1, row2, col2; };
    Range MergedRange(int row, int col) const;
    // Every merged rectangle of more than one cell.
    std::vector<Range> MergedRanges() const;

    // ---- QAbstractTableModel ------------------------------------------------------------------
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The cursor or the selection moved (the view follows).
    void CursorChanged();
    // Widths, heights, hidden rows/columns, fixed counts or merge settings changed.
    void LayoutPropertiesChanged();
    void AppearanceChanged();
    void RedrawChanged(bool on);
    void TopRowChanged(int row);
    // The view shows more or fewer whole rows (it was resized).
    void VisibleRowCountChanged(int rows);
    void LeftColChanged(int col);
    // An editor was opened / closed by the model (the view opens or closes its widget).
    void EditStarted(int row, int col);
    void EditEnded(int row, int col);

private:
    struct CellProps {
        QColor fore, back;
        QVariant data, picture;
        int align = -1;
        int checked = NoCheckbox;
        bool bold = false, italic = false, underline = false, strike = false;
        QString tip;
    };
    struct RowInfo {
        std::vector<QString> texts;
        std::unique_ptr<std::map<int, CellProps>> props;   // by column; null when none
        std::unique_ptr<QVariant> data;                     // null when none: a row stays small
                                                            // for tables of very many rows
        int height = -1;
        bool hidden = false;
        bool merge = false;
        bool selected = false;
    };
    struct ColInfo {
        QString comboList;
        std::unique_ptr<CFlexComboList> combo;   // parsed comboList, null when empty
        QVariant data;
        int width = -1;
        int align = AlignGeneral;
        int fixedAlign = -1;
        int sort = SortNone;
        int maxLength = 0;
        bool hidden = false;
        bool merge = false;
    };

    const CellProps* Props(int row, int col) const;
    CellProps* MutableProps(int row, int col);
    void CellChanged(int row, int col, const QList<int>& roles = {});
    void ClampCursor();
    void EmitCursor();
    void EndEdit(bool notifyView);
    int CompareRows(const RowInfo& a, const RowInfo& b, int aIndex, int bIndex, int sort, int c1, int c2) const;
    int EffectiveAlignment(int row, int col) const;
    bool CanMerge(int row, int col) const;

    // The rows with a RowInfo of their own: every row of a grid without a text source; with one,
    // the first rows (those there when the source came, the fixed ones) and the others that a
    // property was set on (m_plainRows, by row). The rest are plain and cost nothing.
    const RowInfo* RowAt(int row) const;
    RowInfo& MutableRowAt(int row);
    std::vector<RowInfo> m_rows;
    std::map<int, RowInfo> m_plainRows;
    int m_nRows = 0;
    std::vector<ColInfo> m_cols;
    int m_fixedRows = 1, m_fixedCols = 1;
    int m_row = 1, m_col = 1, m_rowSel = 1, m_colSel = 1;
    int m_topRow = 1;
    int m_leftCol = 1;
    int m_visibleRows = -1;
    int m_mouseRow = -1, m_mouseCol = -1;
    int m_editable = EditNone;
    int m_editMaxLength = 0;
    int m_selectionMode = SelFree;
    int m_mergeCells = MergeNever;
    int m_allowUserResizing = 0;
    bool m_extendLastCol = false;
    bool m_redraw = true;
    QString m_fontName;
    QColor m_backColorFixed, m_gridColor;

    TextSource m_textSource;
    bool m_editing = false;
    int m_editRow = -1, m_editCol = -1;
    HWND m_editHandle = 0;
    QString m_editText;
    QString m_editComboList;
    bool m_editComboSet = false;
};
