#pragma once
// The element usage view's filter dialog: twelve element kinds, each with a box and a range,
// "select all", OK and Cancel. Modeless: the view makes it once, hidden, shows it on its filter
// command and gets WM_USAGE_FILTER when OK took the new filter. The rules are CFilterModel's.
#include "platform/core/wintypes.h"
#include "tables/usagefilter.h"
#include <QDialog>
#include <array>

class QCheckBox;
class QLineEdit;

// Sent (wParam 0, lParam 0) to the owner after OK wrote the filter into its record.
constexpr UINT WM_USAGE_FILTER = 1229;

class CFilterDlg : public QDialog {
    Q_OBJECT
public:
    CFilterDlg(tagUsageFilter* filter, HWND owner, IHardwareQueryer* hardware);
    CFilterModel& Model() { return m_model; }
    // The controls from the record (made anew each time the dialog is created).
    void OnInitDialog();
    // OK: the controls into the model, its checks; hidden and the owner told when they pass.
    void accept() override;
    QCheckBox* KindBox(int index) const { return m_boxes[size_t(index)]; }
    QLineEdit* RangeEdit(int index) const { return m_edits[size_t(index)]; }
    QCheckBox* SelectAllBox() const { return m_pSelectAll; }

private:
    void PushValues();
    CFilterModel m_model;
    HWND m_owner;
    std::array<QCheckBox*, tagUsageFilter::nDialogKinds> m_boxes{};
    std::array<QLineEdit*, tagUsageFilter::nDialogKinds> m_edits{};
    QCheckBox* m_pSelectAll = nullptr;
};
