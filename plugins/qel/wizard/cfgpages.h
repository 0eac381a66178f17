#pragma once
// The configuration sheet's pages without their windows: each grid page's rows, the cell under
// edit with its bounds and note, the arrow keys, the check that keeps a page active or stops a
// download, and the input types with their ranges. Every page edits the station record in place.
#include "platform/core/wintypes.h"
#include "plugins/qel/core/qelrecord.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace qel {

// The 40 input types: the range of each (L and U, in 0.1 degree of its unit) and its entry text.
inline constexpr int kInputTypes = 40;
bool g_InputTypeRange(int type, int& low, int& high);  // false for a type outside the table
bool g_InputTypeFahrenheit(int type);  // the type reads degrees Fahrenheit
QString g_InputTypeEntry(int type);                    // in the applied language
QStringList g_InputTypeEntries();
// The text up to the first comma (empty when there is none): what the cell of an input type shows.
QString g_InputTypeCell(int type);
// Text read as a decimal integer the way the cells are read: leading digits, 0 when none.
int g_CellValue(const QString& text);

class CCfgGridModel {
public:
    enum class Kind { Number, List, ReadOnly };
    virtual ~CCfgGridModel() = default;

    // The station (null: the page shows its row labels and checks nothing).
    virtual void SetStation(CVarnConfigData* r);
    CVarnConfigData* Station() const { return m_r; }
    int Channels() const { return m_r ? (m_r->nType == 8 ? 8 : 4) : 0; }
    QStringList Headers() const;  // column 0 and "CH1" ...

    virtual UINT CaptionId() const = 0;
    virtual int Rows() const = 0;
    virtual QString Label(int row) const = 0;
    virtual Kind RowKind(int row) const = 0;
    virtual QStringList Entries(int /*row*/) const { return {}; }
    // The entry of a list row that shows the stored value (-1: none does).
    virtual int EntryIndex(int row, int ch) const { return Value(row, ch); }
    virtual int LastEditableRow() const { return Rows() - 1; }
    virtual std::pair<int, int> Bounds(int row, int ch) const = 0;  // ch from 0
    virtual QString Note(int row, int ch) const = 0;
    // The row's number is a temperature in tenths of a degree of the channel's input.
    virtual bool InTenthsOfADegree(int /*row*/) const { return false; }
    virtual int Value(int row, int ch) const = 0;
    virtual void SetValue(int row, int ch, int value) = 0;
    // The text of a cell: numbers as "%d", list rows as the entry the value selects.
    virtual QString CellText(int row, int ch) const;
    // The error lines of the page's check on its record (empty: the page is right).
    virtual QStringList Check() const = 0;

    // Editing. The current cell is (row, column) with column from 1.
    bool Open(int row, int column);
    bool EditorOpen() const { return m_editorOpen; }
    bool ListOpen() const { return m_listOpen; }
    void SetEditorText(const QString& text) { m_editorText = text; }
    QString EditorText() const { return m_editorText; }
    // Closes the cell editor: false (with the range message) when its value is out of bounds,
    // and the editor stays open with the failure flag set.
    bool CloseEditor();
    // Escape: the editor closes and the cell keeps its stored value (a refused one is dropped).
    void CancelEditor();
    // A confirmed list entry of the open list row.
    void ChooseEntry(int index);
    void CloseList() { m_listOpen = false; }
    // Arrow keys: false when nothing moved (the failure flag, or the edge of the page).
    enum class Arrow { Left, Up, Right, Down };
    bool Move(Arrow key);
    // Leaving the page: false when its editor or check refuses (the check's lines in one box).
    bool KillActive();
    bool Failed() const { return m_failed; }
    int Row() const { return m_row; }
    int Column() const { return m_column; }
    QString CurrentNote() const;
    std::pair<int, int> EditorBounds() const { return m_bounds; }

protected:
    // "Note: " and the row's text, or 57605 for a channel without an input type.
    QString TypedNote(int ch, const QString& text) const;
    std::pair<int, int> Range(int ch) const;  // L and U of a channel

    CVarnConfigData* m_r = nullptr;

private:
    int m_row = 0;
    int m_column = 1;
    bool m_editorOpen = false;
    bool m_listOpen = false;
    bool m_failed = false;
    QString m_editorText;
    std::pair<int, int> m_bounds{-32768, 32767};
};

class CCfgChannelModel final : public CCfgGridModel {
public:
    UINT CaptionId() const override { return 57715; }
    int Rows() const override { return 5; }
    QString Label(int row) const override;
    Kind RowKind(int row) const override { return row >= 3 ? Kind::ReadOnly : Kind::Number; }
    int LastEditableRow() const override { return 2; }
    std::pair<int, int> Bounds(int row, int ch) const override;
    QString Note(int row, int ch) const override;
    bool InTenthsOfADegree(int row) const override { return row == 1 || row == 2; }
    int Value(int row, int ch) const override;
    void SetValue(int row, int ch, int value) override;
    QStringList Check() const override;
};

class CCfgAlarmModel;

class CCfgControlModel final : public CCfgGridModel {
public:
    UINT CaptionId() const override { return 57714; }
    int Rows() const override { return 12; }
    QString Label(int row) const override;
    Kind RowKind(int row) const override;
    QStringList Entries(int row) const override;
    std::pair<int, int> Bounds(int row, int ch) const override;
    QString Note(int row, int ch) const override;
    bool InTenthsOfADegree(int row) const override { return row == 1 || row == 11; }
    int Value(int row, int ch) const override;
    void SetValue(int row, int ch, int value) override;
    QString CellText(int row, int ch) const override;
    QStringList Check() const override;
    // Fills the ranges from the stored input types; a type outside the table is told (57634).
    void SetStation(CVarnConfigData* r) override;
    // A new input type of a channel: its range, then D1 = A1 = U.
    void SetInputType(int ch, int type);
};

class CCfgAlarmModel final : public CCfgGridModel {
public:
    UINT CaptionId() const override { return 57717; }
    int Rows() const override { return 4; }
    QString Label(int row) const override;
    Kind RowKind(int) const override { return Kind::Number; }
    std::pair<int, int> Bounds(int row, int ch) const override;
    QString Note(int row, int ch) const override;
    bool InTenthsOfADegree(int) const override { return true; }
    int Value(int row, int ch) const override { return m_r ? m_r->alarmSv[row][ch] : 0; }
    void SetValue(int row, int ch, int value) override { m_r->alarmSv[row][ch] = std::int16_t(value); }
    QStringList Check() const override;
    static QStringList ModeEntries();
    void SetMode(int alarm, int mode);
    // Dead zone 0 ... 999 and delay 0 ... 255: both stored when both pass.
    bool SetDeadZoneAndDelay(int deadZone, int delay);
};

class CCfgMultiStageModel final : public CCfgGridModel {
public:
    UINT CaptionId() const override { return 57716; }
    int Rows() const override { return 20; }
    QString Label(int row) const override;
    Kind RowKind(int row) const override;
    QStringList Entries(int row) const override;
    int EntryIndex(int row, int ch) const override;
    std::pair<int, int> Bounds(int row, int ch) const override;
    QString Note(int row, int ch) const override;
    bool InTenthsOfADegree(int row) const override { return row < 8; }
    int Value(int row, int ch) const override;
    void SetValue(int row, int ch, int value) override;
    QString CellText(int row, int ch) const override;
    QStringList Check() const override;
};

// The save page: flash, factory reset, BFM lock and the one-station file, each refused while the
// station is monitoring. Requests go to the wizard as command kinds and give 1 on success.
class CCfgSaveModel {
public:
    struct Host {
        std::function<int(CVarnConfigData*, int kind)> request;
        std::function<void(UINT id)> status;
        std::function<void()> upload;  // the wizard's upload of the current station
        std::function<void()> reload;  // the sheet shows the record again
    };
    explicit CCfgSaveModel(Host host) : m_host(std::move(host)) {}
    void SetStation(CVarnConfigData* r) { m_r = r; }
    bool SaveToFlash();
    bool ResetBfm();
    bool SetBfmLock(bool unlock);
    bool SaveConfiguration();
    bool LoadConfiguration();

private:
    bool Refused() const;
    Host m_host;
    CVarnConfigData* m_r = nullptr;
};

// The sheet's check before a download: the lines of the channel, control, multi-stage and alarm
// checks, in this order; shown together in one box when there are any.
bool g_CheckPages(CVarnConfigData& r);

// The save page's ".cfg" load: the station takes the file's record through the checked reader and
// keeps its own number. False (and nothing changed) for a file that is not one station record.
bool g_LoadStationFile(const QString& path, CVarnConfigData& r);
bool g_SaveStationFile(const QString& path, const CVarnConfigData& r);

}  // namespace qel
