#pragma once
// The rules of the system block sheet and its pages, without widgets. Each page model loads its
// fields from the record, offers the model's layout (which fields exist, their ranges and
// defaults), checks its fields and stores them. The sheet model checks every page the user
// opened before it writes any of them, so a refusal or Cancel leaves the record as it was.
#include "platform/core/wintypes.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <utility>
#include <map>
#include <memory>
#include <vector>

class CDataManageCenter;
struct tagSysBlockInfo;

// The model capability values the sheet and its pages read.
struct tagSysBlockCaps {
    int saveAreaMode = 0;
    int filterMode = 0;
    int batterySupport = 0;
    int formatForbid = 0;
    int inputPoint0to17 = 0;
    int batterySaveR = 0;
    int saveGroupNum = 0;
    int intPriSupport = 0;
    int commModalSupport = 0;
    int mdiConfigSupport = 0;
    int supportCanOpenModal = 0;
    // The model's interrupts (number to name) and their default priorities, for the interrupt
    // priority page; empty without a hardware queryer.
    std::map<int, QString> interrupts;
    QByteArray intDefaults;
    static tagSysBlockCaps From(const CDataManageCenter& dc);
};

// Why a page refused its fields: the message (string id, or 0 for a text without number), its
// full text, and the field to put the focus into.
struct tagPageRefusal {
    UINT stringId = 0;
    QString text;
    int field = -1;
};

class CSysBlockPageModel {
public:
    enum Kind {
        emSaveArea, emOutputTable, emTimes, emInputFilter, emInputFilter3, emInputFilter4, emInputPoint, emAdvanced,
        emIntPriority, emInverters, emCommModules
    };
    explicit CSysBlockPageModel(const tagSysBlockCaps& caps) : m_caps(caps) {}
    virtual ~CSysBlockPageModel() = default;
    virtual Kind GetKind() const = 0;
    // The page's caption in the applied language.
    QString GetCaption() const;
    virtual void Load(const tagSysBlockInfo& record) = 0;
    // The "默认值" button (pages without one change nothing).
    virtual void Defaults() {}
    // True when the fields may be stored; otherwise the first refusal.
    virtual bool Check(tagPageRefusal* refusal) const { (void)refusal; return true; }
    virtual void Store(tagSysBlockInfo& record) const = 0;
    const tagSysBlockCaps& Caps() const { return m_caps; }

protected:
    tagSysBlockCaps m_caps;
};

// Parses an edit's text the way the pages' number exchange does: optional blanks, optional
// sign, decimal digits, nothing behind; false for anything else or a value outside [lo, hi].
bool g_ParsePageInt(const QString& text, qint64 lo, qint64 hi, qint64& out);

// Retention ranges. Fields are addressed as Field(area, group, isCount) with the record's areas.
class CSaveAreaModel : public CSysBlockPageModel {
public:
    using CSysBlockPageModel::CSysBlockPageModel;
    Kind GetKind() const override { return emSaveArea; }
    static int Field(int area, int group, bool count) { return area * 4 + group * 2 + (count ? 1 : 0); }
    static constexpr int nFields = 24;

    QString GetText(int field) const { return m_text[size_t(field)]; }
    void SetText(int field, const QString& text) { m_text[size_t(field)] = text; }
    // Layouts 2, 5 and 7 have a second group and T ranges.
    bool HasSecondGroup() const;
    bool IsEnabled(int area, int group) const;
    bool IsRVisible() const { return m_caps.batterySaveR != 0; }
    int MaxLength(int field) const;
    // Up-down ranges of the layout: lowest and highest start, highest count.
    struct Range { int startLo, startHi, countHi; };
    Range UpDownRange(int area, int group) const;
    // Highest element number checked for a range; -1 when the layout does not check it.
    static int MaxElement(int layout, int area, int group);
    static int LowestStart(int area, int group) { return area == 2 && group == 1 ? 200 : 0; }
    // The row's "清除" button: start and count to "0" ("200" for the second C group).
    void Clear(int area, int group);

    void Load(const tagSysBlockInfo& record) override;
    void Defaults() override;
    bool Check(tagPageRefusal* refusal) const override;
    void Store(tagSysBlockInfo& record) const override;

private:
    std::array<QString, nFields> m_text;
};

// Output state at RUN to STOP and the marked outputs (rows 0-15 of 8 outputs).
class COutputTableModel : public CSysBlockPageModel {
public:
    using CSysBlockPageModel::CSysBlockPageModel;
    Kind GetKind() const override { return emOutputTable; }
    // -1: no radio button checked; 0 freeze, 1 off, 2 marked outputs on.
    int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }
    bool GetMark(int row, int col) const { return (m_rows[size_t(row)] >> (7 - col)) & 1; }
    void SetMark(int row, int col, bool on);
    bool AreBoxesEnabled() const { return m_state == 2; }
    bool IsRowVisible(int row) const;
    bool IsRightBlockVisible() const { return IsRowVisible(8); }
    // The explanation of the chosen state (string id, 0 for none).
    UINT GetExplanationId() const;
    static QString OutputName(int row, int col);

    void Load(const tagSysBlockInfo& record) override;
    void Store(tagSysBlockInfo& record) const override;

private:
    int m_state = -1;
    std::array<std::uint8_t, 16> m_rows{};
};

class CSettingTimeModel : public CSysBlockPageModel {
public:
    using CSysBlockPageModel::CSysBlockPageModel;
    Kind GetKind() const override { return emTimes; }
    enum Field { emWatchdog, emConstScan, emPowerLoss, emFieldCount };
    QString GetText(int f) const { return m_text[size_t(f)]; }
    void SetText(int f, const QString& t) { m_text[size_t(f)] = t; }
    static constexpr int nMaxLength = 15;
    // The range OK accepts for a time (ms).
    static std::pair<int, int> Range(int f) { return f == emWatchdog ? std::pair{100, 1000} : f == emConstScan ? std::pair{0, 1000} : std::pair{10, 100}; }

    void Load(const tagSysBlockInfo& record) override;
    void Defaults() override;
    bool Check(tagPageRefusal* refusal) const override;
    void Store(tagSysBlockInfo& record) const override;

private:
    std::array<QString, emFieldCount> m_text;
};

// The three input filter pages: per-input times (FilterMode 100/101 in ms, 103/105 in 0.25 µs)
// or the constants of two input groups (FilterMode 1 to 4).
class CInputFilterModel : public CSysBlockPageModel {
public:
    explicit CInputFilterModel(const tagSysBlockCaps& caps);
    Kind GetKind() const override { return m_kind; }
    static Kind KindFor(int filterMode);

    // Per-input pages.
    QString GetInputText(int input) const { return m_inputs[size_t(input)]; }
    void SetInputText(int input, const QString& t) { m_inputs[size_t(input)] = t; }
    bool IsInputEnabled(int input) const { return input < 6 || m_caps.filterMode != 101; }
    int InputMaximum() const { return m_kind == emInputFilter3 ? 60 : 60000; }
    QString UnitText() const { return m_kind == emInputFilter4 ? QStringLiteral("0.25us") : QStringLiteral("ms"); }

    // Group page: layout 1 and 3 choose from lists, 2 and 4 take typed numbers.
    int GroupLayout() const { return m_caps.filterMode; }
    bool GroupUsesList() const { return GroupLayout() == 1 || GroupLayout() == 3; }
    bool IsGroup2Visible() const { return GroupLayout() == 1 || GroupLayout() == 4; }
    QStringList GroupListEntries() const;
    QString GetGroupText(int group) const { return m_groups[size_t(group)]; }
    void SetGroupText(int group, const QString& t) { m_groups[size_t(group)] = t; }

    void Load(const tagSysBlockInfo& record) override;
    void Defaults() override;
    bool Check(tagPageRefusal* refusal) const override;
    void Store(tagSysBlockInfo& record) const override;
    // Fields of refusals: inputs 0-7, groups 8 and 9.
    static constexpr int nGroupField = 8;

private:
    Kind m_kind;
    std::array<QString, 8> m_inputs;
    std::array<QString, 2> m_groups;
};

class CInputPointModel : public CSysBlockPageModel {
public:
    using CSysBlockPageModel::CSysBlockPageModel;
    Kind GetKind() const override { return emInputPoint; }
    QStringList Entries() const;
    bool IsForbidden() const { return m_forbidden; }
    void SetForbidden(bool on) { m_forbidden = on; }
    int GetSelection() const { return m_selection; }
    void SetSelection(int index) { m_selection = index; }

    void Load(const tagSysBlockInfo& record) override;
    void Defaults() override;
    void Store(tagSysBlockInfo& record) const override;

private:
    bool m_forbidden = true;
    int m_selection = 0;
};

class CAdvancedModel : public CSysBlockPageModel {
public:
    using CSysBlockPageModel::CSysBlockPageModel;
    Kind GetKind() const override { return emAdvanced; }
    enum Flag { emDataBlock, emKeepValues, emBatteryLess, emFormatForbid, emFlagCount };
    bool Get(int f) const { return m_flags[size_t(f)]; }
    void Set(int f, bool on) { m_flags[size_t(f)] = on && IsOffered(f); }
    bool IsOffered(int f) const;

    void Load(const tagSysBlockInfo& record) override;
    void Defaults() override;
    void Store(tagSysBlockInfo& record) const override;

private:
    std::array<bool, emFlagCount> m_flags{};
};

// The sheet: the pages the model offers, which of them the user opened, and OK.
class CSystemBlockSheetModel {
public:
    CSystemBlockSheetModel(const tagSysBlockCaps& caps, tagSysBlockInfo* record, bool editable);
    int GetPageCount() const { return int(m_pages.size()); }
    CSysBlockPageModel* GetPage(int index) const;
    int IndexOf(CSysBlockPageModel::Kind kind) const;
    // Loads the page from the record the first time it is shown.
    void OpenPage(int index);
    bool IsOpened(int index) const;
    bool IsEditable() const { return m_editable; }

    // Checks every opened page in page order. The first refusal is shown (one message box) and
    // its page index returned, with nothing written. Otherwise every opened page is stored and
    // -1 returned; the caller marks the project modified.
    int OnOK(tagPageRefusal* refusal = nullptr);

private:
    tagSysBlockInfo* m_record;
    bool m_editable;
    std::vector<std::unique_ptr<CSysBlockPageModel>> m_pages;
    std::vector<bool> m_opened;
};
