// How ladder elements draw themselves. A cell is W wide and H tall (the CLDElement grid
// statics): a blank band, the operand line, the graphic band with the wire through its middle,
// then the element's comment lines. Boxes (application instructions, comparison contacts) span
// their cells on the wire; a function block spans its rows with one pin per row; a block comment
// spans the whole width with one band per line. Coordinates are drawing units relative to the
// view (the caller takes the scroll position off), so that painting stays exact however far
// down a long ladder the view stands.
#include "extlib/gorlen/lddraw.h"
#include "extlib/gorlen/ldelement.h"
#include "extlib/gorlen/projtables.h"
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

struct Cell {
    int W, H, T, G;
};

Cell Sizes()
{
    const int G = std::max(1, CLDElement::m_nGridGraph);
    return {std::max(1, CLDElement::m_nGridWidth), std::max(1, CLDElement::m_nGridHeight),
            std::max(1, CLDElement::m_nGridText), G};
}

void Text(QPainter& dc, const QRectF& r, const QString& s, Qt::Alignment align = Qt::AlignCenter)
{
    // Whole glyphs only: a text too long for its room ends in an ellipsis instead of being cut.
    const QFontMetricsF fm(dc.font());
    dc.drawText(r, int(align | Qt::TextSingleLine), fm.elidedText(s, Qt::ElideRight, std::max<qreal>(0, r.width())));
}

void Wire(QPainter& dc, qreal x1, qreal x2, qreal y)
{
    if (x2 > x1)
        dc.drawLine(QPointF(x1, y), QPointF(x2, y));
}

// A small arrow on a vertical stroke through the wire: up for rising edges, down for falling.
void EdgeArrow(QPainter& dc, qreal cx, qreal yw, qreal h, bool up)
{
    const qreal top = yw - h / 2, bottom = yw + h / 2, a = h / 4;
    dc.drawLine(QPointF(cx, top), QPointF(cx, bottom));
    const qreal tip = up ? top : bottom, back = up ? top + a : bottom - a;
    dc.drawLine(QPointF(cx, tip), QPointF(cx - a, back));
    dc.drawLine(QPointF(cx, tip), QPointF(cx + a, back));
}

QString CommentOf(const CGVTList* gvt, const QString& operand)
{
    if (!gvt || operand.isEmpty())
        return {};
    const CGVTItem* item = gvt->FindByAddress(operand);
    if (!item)
        item = gvt->FindBySymbol(operand);
    return item ? item->GetComment() : QString();
}

// The element's comment under its graphic: as many lines as are shown and fit the cell.
void CommentLines(QPainter& dc, const tagLDDrawContext& ctx, const Cell& c, qreal x, qreal y, qreal width, const QString& operand)
{
    const int lines = std::min(ctx.style->commentLines, 2);
    const QString text = lines > 0 ? CommentOf(ctx.gvt, operand) : QString();
    if (text.isEmpty())
        return;
    dc.save();
    dc.setPen(ctx.style->comment);
    const QFontMetricsF fm(dc.font());
    // Break at whole characters into the lines shown; the last line ends in an ellipsis.
    QString rest = text;
    for (int i = 0; i < lines && !rest.isEmpty(); ++i) {
        const QRectF r(x + 2, y + c.T + c.G + i * c.G, width - 4, c.G);
        if (i == lines - 1 || fm.horizontalAdvance(rest) <= r.width()) {
            Text(dc, r, rest, Qt::AlignHCenter | Qt::AlignVCenter);
            break;
        }
        int n = 1;
        while (n < rest.size() && fm.horizontalAdvance(rest.left(n + 1)) <= r.width())
            ++n;
        Text(dc, r, rest.left(n), Qt::AlignHCenter | Qt::AlignVCenter);
        rest = rest.mid(n);
    }
    dc.restore();
}

}  // namespace

void CLDElement::Draw(const tagLDDrawContext& ctx, int x, int y) const
{
    if (!ctx.dc || !ctx.style)
        return;
    QPainter& dc = *ctx.dc;
    const Cell c = Sizes();
    const qreal yw = y + c.T + c.G / 2.0;
    const qreal width = qreal(std::max<int>(1, m_nWidth)) * c.W;
    const qreal cx = x + c.W / 2.0;
    const qreal g = c.G * 0.35;  // half the gap between the bars of a contact
    const QStringList words = GetWholeInstruction().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString operand = m_nType == emBlockComment ? QString() : m_strText.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);

    dc.save();
    dc.setFont(ctx.style->font);
    QPen pen(ctx.style->line, 1);
    pen.setCapStyle(Qt::FlatCap);
    dc.setPen(pen);
    dc.setBrush(Qt::NoBrush);

    auto operandLine = [&](const QString& s) {
        dc.save();
        dc.setPen(ctx.style->text);
        Text(dc, QRectF(x + 2, y + c.T - c.G, c.W - 4, c.G), s, Qt::AlignHCenter | Qt::AlignBottom);
        dc.restore();
    };

    switch (m_nType) {
    case emOpenContact:
    case emCloseContact:
    case emRiseContact:
    case emFallContact:
    case emStepPoint: {
        Wire(dc, x, cx - g, yw);
        Wire(dc, cx + g, x + c.W, yw);
        dc.drawLine(QPointF(cx - g, yw - c.G / 2.0), QPointF(cx - g, yw + c.G / 2.0));
        dc.drawLine(QPointF(cx + g, yw - c.G / 2.0), QPointF(cx + g, yw + c.G / 2.0));
        dc.setRenderHint(QPainter::Antialiasing);
        if (m_nType == emCloseContact)
            dc.drawLine(QPointF(cx + g * 1.6, yw - c.G / 2.0), QPointF(cx - g * 1.6, yw + c.G / 2.0));
        else if (m_nType == emRiseContact || m_nType == emFallContact)
            EdgeArrow(dc, cx, yw, c.G * 0.8, m_nType == emRiseContact);
        else if (m_nType == emStepPoint) {
            QFont small = ctx.style->font;
            if (small.pixelSize() > 0)
                small.setPixelSize(std::max(1, small.pixelSize() * 3 / 4));
            else
                small.setPointSizeF(std::max(1.0, small.pointSizeF() * 0.75));
            dc.setFont(small);
            dc.drawText(QRectF(cx - g, yw - c.G / 2.0, 2 * g, c.G), Qt::AlignCenter, QStringLiteral("S"));
            dc.setFont(ctx.style->font);
        }
        operandLine(m_strText);
        CommentLines(dc, ctx, c, x, y, c.W, operand);
        break;
    }
    case emPulseRise:
    case emPulseFall:
        Wire(dc, x, x + c.W, yw);
        dc.setRenderHint(QPainter::Antialiasing);
        EdgeArrow(dc, cx, yw, c.G, m_nType == emPulseRise);
        break;
    case emInverter:
        Wire(dc, x, x + c.W, yw);
        dc.setRenderHint(QPainter::Antialiasing);
        dc.drawLine(QPointF(cx + c.G * 0.3, yw - c.G / 2.0), QPointF(cx - c.G * 0.3, yw + c.G / 2.0));
        break;
    case emCoil: {
        const qreal r = c.G * 0.55;
        Wire(dc, x, cx - r, yw);
        Wire(dc, cx + r, x + c.W, yw);
        dc.setRenderHint(QPainter::Antialiasing);
        const QRectF box(cx - r, yw - r, 2 * r, 2 * r);
        dc.drawArc(box, 110 * 16, 140 * 16);
        dc.drawArc(box, -70 * 16, 140 * 16);
        operandLine(m_strText);
        CommentLines(dc, ctx, c, x, y, c.W, operand);
        break;
    }
    case emHLine:
        Wire(dc, x, x + c.W, yw);
        break;
    case emVLine:
        break;
    case emAppInstruction:
    case emCompareContact: {
        const qreal inset = c.G * 0.4;
        const qreal half = c.G * 0.8;
        const int rows = m_bFuncBlock ? std::max(1, m_nHeight) : 1;
        const QRectF box(x + inset, yw - half, width - 2 * inset, (rows - 1) * c.H + 2 * half);
        Wire(dc, x, box.left(), yw);
        if (m_nType == emCompareContact)
            Wire(dc, box.right(), x + width, yw);
        dc.drawRect(box);
        if (m_nType == emCompareContact) {
            // The comparison sign stands in the first cell, each operand in a cell of its own.
            const QString sign = words.value(0).mid(words.value(0).startsWith(QLatin1String("BLD")) ? 3 : 2);
            Text(dc, QRectF(x + inset, yw - half, c.W - inset, 2 * half), sign);
            for (int i = 1; i < words.size() && i < m_nWidth; ++i)
                Text(dc, QRectF(x + i * c.W, yw - half, c.W, 2 * half), words[i]);
        } else if (!m_bFuncBlock) {
            for (int i = 0; i < words.size() && i < m_nWidth; ++i)
                Text(dc, QRectF(x + i * c.W + (i == 0 ? inset : 0), yw - half, c.W - (i == 0 ? inset : 0), 2 * half), words[i]);
        } else {
            // Name across the top; one pin per row with its name inside the box and its operand
            // outside on the left (inputs) or right (outputs).
            QFont bold = ctx.style->font;
            bold.setBold(true);
            dc.setFont(bold);
            Text(dc, QRectF(box.left(), yw - half - c.G, box.width(), c.G), words.value(0), Qt::AlignHCenter | Qt::AlignBottom);
            dc.setFont(ctx.style->font);
            int inRow = 0, outRow = 0;
            for (int i = 0; i < m_arrFbPins.size(); ++i) {
                const bool out = m_arrFbPins[i] == 1;
                const int row = out ? outRow++ : inRow++;
                const qreal py = yw + row * c.H;
                const QString pinName = m_arrFbPinNames.value(i);
                const QString value = words.value(i + 1);
                // The pin's name at the box edge, its operand beside it towards the middle.
                const qreal half = box.width() / 2 - 3;
                const qreal nameWidth = std::min(QFontMetricsF(dc.font()).horizontalAdvance(pinName) + c.G / 2.0, half / 2);
                if (!out) {
                    if (row > 0)
                        Wire(dc, x, box.left(), py);
                    Text(dc, QRectF(box.left() + 3, py - c.G / 2.0, nameWidth, c.G), pinName, Qt::AlignLeft | Qt::AlignVCenter);
                    dc.save();
                    dc.setPen(ctx.style->text);
                    Text(dc, QRectF(box.left() + 3 + nameWidth, py - c.G / 2.0, half - nameWidth, c.G), value,
                         Qt::AlignLeft | Qt::AlignVCenter);
                    dc.restore();
                } else {
                    Wire(dc, box.right(), x + width, py);
                    Text(dc, QRectF(box.right() - 3 - nameWidth, py - c.G / 2.0, nameWidth, c.G), pinName, Qt::AlignRight | Qt::AlignVCenter);
                    dc.save();
                    dc.setPen(ctx.style->text);
                    Text(dc, QRectF(box.center().x(), py - c.G / 2.0, half - nameWidth, c.G), value, Qt::AlignRight | Qt::AlignVCenter);
                    dc.restore();
                }
            }
        }
        if (!m_bFuncBlock)
            CommentLines(dc, ctx, c, x + c.W, y, width - c.W, words.value(1));
        break;
    }
    case emBlockComment: {
        dc.setPen(ctx.style->comment);
        const int line = std::max(1, CLDElement::m_nGridComment);
        const QStringList lines = m_strText.split(QStringLiteral("\r\n"));
        const qreal full = qreal(CLDElement::m_nGridWidth) * 16;
        for (int i = 0; i < lines.size() && i < std::max(1, m_nHeight); ++i)
            Text(dc, QRectF(x + c.G / 2.0, y + i * line, full - c.G, line), lines[i], Qt::AlignLeft | Qt::AlignVCenter);
        break;
    }
    default:
        break;
    }
    // A wire leaving the cell downwards joins this row's wire to the next row's on the left edge.
    if ((m_bVLine || m_nType == emVLine) && m_nType != emBlockComment) {
        dc.setRenderHint(QPainter::Antialiasing, false);
        dc.setPen(pen);
        dc.drawLine(QPointF(x, yw), QPointF(x, yw + c.H));
    }
    dc.restore();
}

int CLDElement::GetMouseIndex(int dx, int dy) const
{
    if (!m_bFuncBlock)
        return m_nHitOffset;
    const Cell c = Sizes();
    // The name band above the first pin is operand 0; below it each row is one pin.
    const int yw = c.T + c.G / 2;
    if (dx < 0 || dx >= std::max<int>(1, m_nWidth) * c.W || dy < yw - c.G)
        return 0;
    const int row = dy < yw + c.H / 2 ? 0 : (dy - yw + c.H / 2) / c.H;
    const bool right = dx >= std::max<int>(1, m_nWidth) * c.W / 2;
    int inRow = 0, outRow = 0;
    for (int i = 0; i < m_arrFbPins.size(); ++i) {
        const bool out = m_arrFbPins[i] == 1;
        const int r = out ? outRow++ : inRow++;
        if (r == row && out == right)
            return i + 1;
    }
    return 0;
}

bool CLDElement::NeedToolTip(const QFont& font) const
{
    const QFontMetricsF fm(font);
    const qreal room = qreal(std::max(1, CLDElement::m_nGridWidth)) - 4;
    if (m_nType == emAppInstruction || m_nType == emCompareContact) {
        const QStringList words = GetWholeInstruction().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& w : words)
            if (fm.horizontalAdvance(w) > room)
                return true;
        return words.size() > std::max<int>(1, m_nWidth);
    }
    return fm.horizontalAdvance(m_strText) > room;
}
