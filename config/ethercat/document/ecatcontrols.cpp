/*
 * Provides a list that highlights the row under the mouse and a combo box that leaves the wheel
 * alone while closed. The list passes each mouse position to m_tracker, which answers with the
 * rows whose look changes, and only those are repainted. While painting, CHotRowDelegate reads the
 * hot row and the current index back from the list, so the tracker must be updated before the
 * repaint is requested.
 */
#include "config/ethercat/document/ecatcontrols.h"
#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

// Takes -1 for no row. From 2 to 5 it returns {2, 5}, from 5 to -1 it returns {5}, and staying on
// a row returns nothing, so small mouse movements cost no repaint.
std::vector<int> CHotRowTracker::MoveTo(int row)
{
    if (row == m_hot)
        return {};
    std::vector<int> rows;
    if (m_hot >= 0)
        rows.push_back(m_hot);
    if (row >= 0)
        rows.push_back(row);
    m_hot = row;
    return rows;
}

namespace {
// Paints every row itself: the current row blue with white text, the hot row grey, the others
// white; the style's selection is never drawn.
class CHotRowDelegate : public QStyledItemDelegate {
public:
    explicit CHotRowDelegate(CCustomListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The current row wins over the hot one, so it stays blue under the mouse.
        const bool focused = m_list->currentIndex() == index;
        const bool hot = m_list->HotRow() == index.row();
        const QColor back = focused ? QColor(CCustomListCtrl::kFocused) : hot ? QColor(CCustomListCtrl::kHot) : QColor(Qt::white);
        p->fillRect(option.rect, back);
        p->setPen(focused ? Qt::white : Qt::black);
        p->drawText(option.rect, Qt::AlignCenter, index.data().toString());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(qMax(35, s.height()));
        return s;
    }

private:
    CCustomListCtrl* m_list;
};
}  // namespace

CCustomListCtrl::CCustomListCtrl(QWidget* parent) : QListWidget(parent)
{
    // Without tracking, move events arrive only while a button is held and the highlight would not
    // follow the mouse.
    setMouseTracking(true);
    setItemDelegate(new CHotRowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::NoFocus);
    setUniformItemSizes(true);
}

void CCustomListCtrl::Repaint(const std::vector<int>& rows)
{
    for (int r : rows)
        if (QListWidgetItem* it = item(r))
            viewport()->update(visualItemRect(it));
}

void CCustomListCtrl::mouseMoveEvent(QMouseEvent* e)
{
    const QModelIndex at = indexAt(e->position().toPoint());
    Repaint(m_tracker.MoveTo(at.isValid() ? at.row() : -1));
    if (at.isValid())
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    QListWidget::mouseMoveEvent(e);
}

void CCustomListCtrl::leaveEvent(QEvent* e)
{
    Repaint(m_tracker.Leave());
    QListWidget::leaveEvent(e);
}

void CCustomComboBox::wheelEvent(QWheelEvent* e)
{
    if (view() && view()->isVisible()) {
        QComboBox::wheelEvent(e);
        return;
    }
    // Closed: the choice stays and the wheel goes on to the page around it.
    e->ignore();
}
