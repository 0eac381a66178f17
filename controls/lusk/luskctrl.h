#pragma once
// The control: its drawing view above a status bar whose pane (200 pixels, wider for a longer
// text) shows the visible range, inside a one-pixel border. The control has no document of its own: nothing is opened or
// written.
#include "controls/lusk/lusk.h"
#include <QFrame>

class CLuskView;
class QLabel;
class QStatusBar;

class CLuskCtrl : public QFrame, public ILusk {
    Q_OBJECT
public:
    static constexpr int kRangePaneWidth = 200;

    explicit CLuskCtrl(QWidget* parent = nullptr);

    QWidget* GetWindow() override { return this; }
    BOOL DrawGraph(std::span<const std::int32_t> centerX_array, std::span<const std::int32_t> centerY_array,
                   std::span<const std::int32_t> startX_array, std::span<const std::int32_t> startY_array,
                   std::span<const std::int32_t> curX_array, std::span<const std::int32_t> curY_array,
                   std::span<const std::int32_t> graphType, int Array_Size, int curArray_Value, BOOL bContinuous) override;
    void SetOriginMove(BOOL on) override;
    void AboutBox() override;

    CLuskView* View() const { return m_pView; }
    QLabel* RangePane() const { return m_pRange; }

private:
    CLuskView* m_pView;
    QStatusBar* m_pStatus;
    QLabel* m_pRange;
};
