/*
 * Paints a combo box whose rows can show a small picture beside a text. InsertItem stores each
 * picture as a bare pointer in the item's data and raises the largest width and height seen so
 * far; row sizes and drawing read those two numbers, so the texts line up in one column. Popup
 * rows go from the delegate through DrawItem to DrawContent, while the closed field goes from
 * paintEvent straight to DrawContent. A picture has to outlive its item, because each repaint
 * follows the pointer again.
 */
#include "config/link/bitmapcombo.h"
#include <QAbstractItemView>
#include <QBitmap>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {
constexpr int kPictureRole = Qt::UserRole + 41;

const QPixmap* Picture(const QComboBox* c, int index)
{
    return index >= 0 && index < c->count() ? static_cast<const QPixmap*>(c->itemData(index, kPictureRole).value<const void*>())
                                            : nullptr;
}

// A picture with its magenta pixels transparent.
QPixmap Transparent(const QPixmap& pm)
{
    QPixmap out = pm;
    out.setMask(pm.createMaskFromColor(QColor(255, 0, 255)));
    return out;
}

class CBitmapComboDelegate : public QStyledItemDelegate {
public:
    explicit CBitmapComboDelegate(CBitmapCombo* combo) : QStyledItemDelegate(combo), m_combo(combo) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        m_combo->DrawItem(*p, opt.rect, index.row(), opt.state & QStyle::State_Selected, opt.state & QStyle::State_HasFocus);
    }
    QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        // The base hint covers the text alone, so the picture column and its gaps are added. With
        // pictures 16 wide and a text hint of 60, a row asks for 60 + 16 + 4 = 80.
        const QSize text = QStyledItemDelegate::sizeHint(opt, index);
        return {std::max(text.width() + m_combo->LargestWidth() + 4, m_combo->MeasureItem().width()),
                std::max(text.height(), m_combo->ItemHeight())};
    }

private:
    CBitmapCombo* m_combo;
};
}  // namespace

CBitmapCombo::CBitmapCombo(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new CBitmapComboDelegate(this));
}

int CBitmapCombo::InsertItem(int index, const QPixmap* bitmap, const QString& text)
{
    if (index < 0 || index > count())
        return -1;
    insertItem(index, text);
    setItemData(index, QVariant::fromValue(static_cast<const void*>(bitmap)), kPictureRole);
    if (bitmap) {
        const QSize size = bitmap->deviceIndependentSize().toSize();
        // The two maxima grow and are not lowered when items are removed, so refilling the list
        // with pictures of the same size leaves the row height as it was.
        m_maxWidth = std::max(m_maxWidth, size.width());
        m_maxHeight = std::max(m_maxHeight, size.height());
    }
    updateGeometry();
    return index;
}

void CBitmapCombo::DrawContent(QPainter& p, const QRect& rect, int index) const
{
    const QPixmap* pm = Picture(this, index);
    if (!pm || pm->isNull())
        return;
    const QString text = index >= 0 ? itemText(index) : QString();
    const QPixmap shown = Transparent(*pm);
    const QSize size = pm->deviceIndependentSize().toSize();
    if (text.isEmpty()) {
        p.drawPixmap(rect.left() + rect.width() / 2 - size.width() / 2, rect.top() + rect.height() / 2 - size.height() / 2, shown);
        return;
    }
    // The text column starts after the widest picture, not after this one. With a largest width of
    // 16 the picture starts at 2 and the text at 20, whatever the width of the row's own picture.
    p.drawPixmap(rect.left() + 2, rect.top() + rect.height() / 2 - m_maxHeight / 2, shown);
    p.drawText(rect.adjusted(m_maxWidth + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void CBitmapCombo::DrawItem(QPainter& p, const QRect& rect, int index, bool selected, bool focus) const
{
    p.save();
    const QPalette& pal = palette();
    // A disabled list gets neither a background nor a focus frame, just its content with a gray
    // pen for the text.
    if (!isEnabled()) {
        p.setPen(QColor(192, 192, 192));
        DrawContent(p, rect, index);
        p.restore();
        return;
    }
    p.fillRect(rect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    p.setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    DrawContent(p, rect, index);
    if (focus) {
        p.setPen(QPen(pal.color(QPalette::Text), 1, Qt::DotLine));
        // An outline is drawn one pixel past the width and height of its rectangle, so both shrink
        // by one to stay within the row.
        p.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    p.restore();
}

void CBitmapCombo::showPopup()
{
    // The callback may clear and refill the list, so it has to run before the base class opens the
    // popup.
    if (onDropDown)
        onDropDown();
    QComboBox::showPopup();
}

void CBitmapCombo::paintEvent(QPaintEvent* e)
{
    // An editable box has a line edit over its field, and an item without a picture has nothing
    // for DrawContent to draw: both are left to Qt.
    if (isEditable() || currentIndex() < 0 || !Picture(this, currentIndex())) {
        QComboBox::paintEvent(e);
        return;
    }
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // With the text taken out of the option, the style draws the frame and arrow, and DrawContent
    // alone writes the text.
    opt.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    DrawContent(p, field, currentIndex());
}

QPixmap CBitmapCombo::SerialPortPicture(int size, qreal ratio)
{
    // Drawn at the screen's pixel ratio without smoothing, so the magenta stays exact.
    const int px = qRound(size * ratio);
    QPixmap pm(px, px);
    pm.fill(QColor(255, 0, 255));
    QPainter p(&pm);
    // The shape is laid out on a 16 by 16 grid and scaled: size 16 at ratio 2 gives 32 pixels and
    // a scale of 2.
    const qreal s = px / 16.0;
    // A nine-pin connector: a trapezoid shell with two rows of pins.
    QPolygonF shell;
    shell << QPointF(1 * s, 4 * s) << QPointF(15 * s, 4 * s) << QPointF(13 * s, 12 * s) << QPointF(3 * s, 12 * s);
    p.setPen(QPen(QColor(40, 60, 90), std::max(1.0, s)));
    p.setBrush(QColor(120, 150, 190));
    p.drawPolygon(shell);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 250, 250));
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF((3.6 + 2.2 * i) * s, 6.6 * s), 0.8 * s, 0.8 * s);
    // The lower row starts 1.1 units further right, half the pin distance of 2.2, so its pins sit
    // between those of the upper row.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF((4.7 + 2.2 * i) * s, 9.4 * s), 0.8 * s, 0.8 * s);
    p.end();
    // The ratio is set after painting, because the coordinates above count device pixels; set
    // earlier, it would scale them a second time.
    pm.setDevicePixelRatio(ratio);
    return pm;
}
