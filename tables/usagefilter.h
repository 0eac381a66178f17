#pragma once
// The filter of the element usage view and the rules of its dialog, without widgets: which
// element kinds the map marks and, per kind, which range of numbers. The view owns the record;
// the dialog edits it in place and tells the view when OK passed every check.
#include "platform/core/wintypes.h"
#include <QString>
#include <array>

class IHardwareQueryer;

struct tagUsageFilterItem {
    int bShow = 1;
    quint16 wLow = 0;
    quint16 wHigh = 0xFFFF;  // 0xFFFF: every number (shown as "*")
    bool operator==(const tagUsageFilterItem&) const = default;
};

// Items in this order: 0 X, 1 Y, 2 M, 3 S, 4 C, 5 T, 6 D, 7 SM, 8 SD, 9 Z, 10 LM, 11 V, 12 R.
// The dialog edits the first twelve; R keeps its value.
struct tagUsageFilter {
    static constexpr int nDialogKinds = 12;
    static constexpr int nKinds = 13;
    std::array<tagUsageFilterItem, nKinds> items{};
    // The item of a kind's letters; -1 for letters without one.
    static int IndexOf(const QString& kind);
    static QString KindText(int index);
};

// The dialog's rules: the kinds' check boxes and range texts, "select all", and OK.
class CFilterModel {
public:
    CFilterModel(tagUsageFilter* filter, IHardwareQueryer* hardware) : m_pFilter(filter), m_pHardware(hardware) {}

    // The controls from the record: each shown kind's range ("*" or "%d-%d") and edit enabled,
    // "select all" checked.
    void InitDialog();
    // A kind's box clicked: its range edit follows the box; the record waits for OK.
    void OnKindClicked(int index, bool checked);
    // "Select all" clicked: when now checked every kind is shown with "*".
    void OnSelectAll(bool checked);
    // OK: the boxes go into the record, then each shown kind's range is checked and taken; the
    // first refused range shows 62843, gives its index in focus and returns false.
    bool OnOK(int& focus);

    // "*", or "low-high": digits of the base (8 or 10; any other base lets every character
    // through), exactly one inner dash, at most five characters on either side.
    static bool IsRangeTextValid(const QString& text, int base);

    std::array<QString, tagUsageFilter::nDialogKinds> m_texts;
    std::array<bool, tagUsageFilter::nDialogKinds> m_checked{};
    std::array<bool, tagUsageFilter::nDialogKinds> m_enabled{};
    bool m_bSelectAll = true;

private:
    void UpdateRangeEdit(int index);
    bool ApplyRange(int index);
    tagUsageFilter* m_pFilter;
    IHardwareQueryer* m_pHardware;
};
