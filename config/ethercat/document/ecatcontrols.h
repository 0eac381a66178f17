#pragma once
// The two small controls of the EtherCAT pages: the page list, whose rows light up under the mouse
// (the pointer a hand over a row) and whose current row is a solid blue instead of a selection,
// and a combo box that keeps its choice when the wheel turns over it while it is closed, so that
// scrolling a page never edits a value.
#include <QComboBox>
#include <QListWidget>
#include <vector>

// Which rows a pointer move repaints: the old and the new hot row, only when the hot row changes.
class CHotRowTracker {
public:
    int Hot() const { return m_hot; }
    // row -1: over no row.
    std::vector<int> MoveTo(int row);
    std::vector<int> Leave() { return MoveTo(-1); }

private:
    int m_hot = -1;
};

class CCustomListCtrl : public QListWidget {
    Q_OBJECT
public:
    explicit CCustomListCtrl(QWidget* parent = nullptr);
    int HotRow() const { return m_tracker.Hot(); }
    static constexpr QRgb kFocused = 0x1E90FF, kHot = 0xD0D0D0;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void Repaint(const std::vector<int>& rows);
    CHotRowTracker m_tracker;
};

class CCustomComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent* e) override;
};
