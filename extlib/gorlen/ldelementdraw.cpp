// How ladder elements draw themselves. A cell is W wide and H tall (the CLDElement grid
// statics): a blank band, the operand line, the graphic band with the wire through its middle,
// then the element's comment lines. Boxes (application instructions, comparison contacts) span
// their cells on the wire; a function block spans its rows with one pin per row; a block comment
// spans the whole width with one band per line. Coordinates are drawing units relative to the
// view (the caller takes the scroll position off), so that painting stays exact however far
// down a long ladder the view stands.
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/elemformat.h"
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

// The value text of a monitored operand: ON/OFF for bits, the decimal form of the shared
// formatter for registers; empty until a read gave a value.
QString ValueText(const tagSoftAddr& e)
{
    if (!e.bValueRead || e.bConstant || e.bExclude)
        return {};
    return CElemValueText::ToDisplay(e.strValue, e.nDataType, emDisplayDecimal);
}

// Values are small text: a light value colour is darkened until it reads on the white ladder.
QColor ReadableOnWhite(QColor c)
{
    auto luminance = [](const QColor& q) {
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(q.redF()) + 0.7152 * lin(q.greenF()) + 0.0722 * lin(q.blueF());
    };
    for (int i = 0; i < 8 && 1.05 / (luminance(c) + 0.05) < 4.5; ++i)
        c = c.darker(125);
    return c;
}

// A small padlock: the operand is forced.
void Lock(QPainter& dc, const QRectF& r, const QColor& colour)
{
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing);
    dc.setPen(QPen(colour, std::max<qreal>(1, r.width() / 7)));
    dc.setBrush(Qt::NoBrush);
    const qreal w = r.width(), bodyTop = r.top() + r.height() * 0.45;
    dc.drawArc(QRectF(r.left() + w * 0.22, r.top(), w * 0.56, r.height() * 0.7), 0, 180 * 16);
    dc.drawLine(QPointF(r.left() + w * 0.22, r.top() + r.height() * 0.35), QPointF(r.left() + w * 0.22, bodyTop));
    dc.drawLine(QPointF(r.right() - w * 0.22, r.top() + r.height() * 0.35), QPointF(r.right() - w * 0.22, bodyTop));
    dc.fillRect(QRectF(r.left() + w * 0.1, bodyTop, w * 0.8, r.bottom() - bodyTop), colour);
    dc.restore();
}

// A value under a box operand, with the padlock in front of it when the operand is forced.
void ValueLine(QPainter& dc, const tagLDDrawContext& ctx, const QRectF& r, const tagSoftAddr& e, Qt::Alignment align)
{
    const QString text = ValueText(e);
    if (text.isEmpty())
        return;
    dc.save();
    QRectF room = r;
    if (e.nForceState) {
        const qreal side = std::min(r.height(), r.width() / 4) * 0.8;
        Lock(dc, QRectF(r.left() + 1, r.center().y() - side / 2, side, side), ctx.style->forced);
        room.setLeft(r.left() + side + 3);
    }
    dc.setPen(ReadableOnWhite(ctx.style->watch));
    Text(dc, room, text, align | Qt::AlignVCenter);
    dc.restore();
}

}  // namespace

void g_DrawForceLock(QPainter& dc, const QRectF& r, const QColor& colour)
{
    Lock(dc, r, colour);
}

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

    // While monitoring, wires that carry power are drawn thick in the power colour, and a closed
    // contact or a coil that is on is filled.
    const bool monitor = ctx.viewMode == emViewMonitor;
    QPen hot(ctx.style->power, 2);
    hot.setCapStyle(Qt::FlatCap);
    const bool powerIn = monitor && (m_nPowerFlow & emPowerIn);
    const bool powerOut = monitor && (m_nPowerFlow & emPowerOut);
    auto wire = [&](qreal x1, qreal x2, bool powered) {
        if (powered)
            dc.setPen(hot);
        Wire(dc, x1, x2, yw);
        dc.setPen(pen);
    };
    const tagSoftAddr* first = m_lstAddr.empty() ? nullptr : &m_lstAddr.front();
    const bool operandOn = monitor && first && first->bValueRead && first->strValue == u"ON";
    const bool operandOff = monitor && first && first->bValueRead && first->strValue == u"OFF";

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
        wire(x, cx - g, powerIn);
        wire(cx + g, x + c.W, powerOut);
        if (m_nType == emCloseContact ? operandOff : operandOn)
            dc.fillRect(QRectF(cx - g, yw - c.G / 2.0, 2 * g, c.G), ctx.style->power);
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
        wire(x, cx, powerIn);
        wire(cx, x + c.W, powerOut);
        dc.setRenderHint(QPainter::Antialiasing);
        EdgeArrow(dc, cx, yw, c.G, m_nType == emPulseRise);
        break;
    case emInverter:
        wire(x, cx, powerIn);
        wire(cx, x + c.W, powerOut);
        dc.setRenderHint(QPainter::Antialiasing);
        dc.drawLine(QPointF(cx + c.G * 0.3, yw - c.G / 2.0), QPointF(cx - c.G * 0.3, yw + c.G / 2.0));
        break;
    case emCoil: {
        const qreal r = c.G * 0.55;
        wire(x, cx - r, powerIn);
        wire(cx + r, x + c.W, powerOut);
        dc.setRenderHint(QPainter::Antialiasing);
        const QRectF box(cx - r, yw - r, 2 * r, 2 * r);
        if (operandOn) {
            dc.setPen(Qt::NoPen);
            dc.setBrush(ctx.style->power);
            dc.drawEllipse(box.adjusted(r * 0.2, r * 0.1, -r * 0.2, -r * 0.1));
            dc.setBrush(Qt::NoBrush);
            dc.setPen(pen);
        }
        dc.drawArc(box, 110 * 16, 140 * 16);
        dc.drawArc(box, -70 * 16, 140 * 16);
        operandLine(m_strText);
        CommentLines(dc, ctx, c, x, y, c.W, operand);
        break;
    }
    case emHLine:
        wire(x, x + c.W, powerIn);
        break;
    case emVLine:
        break;
    case emAppInstruction:
    case emCompareContact: {
        const qreal inset = c.G * 0.4;
        const qreal half = c.G * 0.8;
        const int rows = m_bFuncBlock ? std::max(1, m_nHeight) : 1;
        const QRectF box(x + inset, yw - half, width - 2 * inset, (rows - 1) * c.H + 2 * half);
        wire(x, box.left(), powerIn);
        // A call that no longer fits its subroutine: the box and its names in the fault's colour,
        // or only the pins whose parameter went when that is the fault.
        if (!m_strCallFault.isEmpty() && m_arrCallFaultPins.isEmpty()) {
            pen.setColor(ctx.style->fault);
            dc.setPen(pen);
        }
        if (m_nType == emCompareContact)
            wire(box.right(), x + width, powerOut);
        if (monitor && m_nType == emCompareContact && PassesPower(true)) {
            QColor fill = ctx.style->power;
            fill.setAlpha(70);
            dc.fillRect(box, fill);
        }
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
            // A call's pins are its parameters: the subroutine it calls joins its name.
            const int skip = FbPinOperandOffset();
            QString title = words.value(0);
            if (skip > 0)
                title += QLatin1Char(' ') + QString(words.value(1)).remove(QLatin1Char('"'));
            Text(dc, QRectF(box.left(), yw - half - c.G, box.width(), c.G), title, Qt::AlignHCenter | Qt::AlignBottom);
            dc.setFont(ctx.style->font);
            int inRow = 0, outRow = 0;
            for (int i = 0; i < m_arrFbPins.size(); ++i) {
                const bool out = m_arrFbPins[i] == 1;
                const int row = out ? outRow++ : inRow++;
                const qreal py = yw + row * c.H;
                const QString pinName = m_arrFbPinNames.value(i);
                const QString value = words.value(i + 1 + skip);
                const bool faultPin = !m_strCallFault.isEmpty() && m_arrCallFaultPins.contains(pinName);
                dc.save();
                if (faultPin) {
                    QPen red = dc.pen();
                    red.setColor(ctx.style->fault);
                    dc.setPen(red);
                }
                const QColor valueColour = faultPin ? ctx.style->fault : ctx.style->text;
                // The pin's name at the box edge, its operand beside it towards the middle.
                const qreal half = box.width() / 2 - 3;
                const qreal nameWidth = std::min(QFontMetricsF(dc.font()).horizontalAdvance(pinName) + c.G / 2.0, half / 2);
                if (!out) {
                    if (row > 0)
                        Wire(dc, x, box.left(), py);
                    Text(dc, QRectF(box.left() + 3, py - c.G / 2.0, nameWidth, c.G), pinName, Qt::AlignLeft | Qt::AlignVCenter);
                    dc.save();
                    dc.setPen(valueColour);
                    Text(dc, QRectF(box.left() + 3 + nameWidth, py - c.G / 2.0, half - nameWidth, c.G), value,
                         Qt::AlignLeft | Qt::AlignVCenter);
                    dc.restore();
                } else {
                    Wire(dc, box.right(), x + width, py);
                    Text(dc, QRectF(box.right() - 3 - nameWidth, py - c.G / 2.0, nameWidth, c.G), pinName, Qt::AlignRight | Qt::AlignVCenter);
                    dc.save();
                    dc.setPen(valueColour);
                    Text(dc, QRectF(box.center().x(), py - c.G / 2.0, half - nameWidth, c.G), value, Qt::AlignRight | Qt::AlignVCenter);
                    dc.restore();
                }
                dc.restore();
            }
        }
        // While monitoring the values take the room of the comment under a box.
        if (!m_bFuncBlock && !monitor)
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
        dc.setPen(powerIn ? hot : pen);
        dc.drawLine(QPointF(x, yw), QPointF(x, yw + c.H));
    }
    dc.restore();
    if (monitor)
        DrawMonitor(ctx, x, y);
}

void CLDElement::DrawMonitor(const tagLDDrawContext& ctx, int x, int y) const
{
    QPainter& dc = *ctx.dc;
    const Cell c = Sizes();
    const qreal yw = y + c.T + c.G / 2.0;
    dc.save();
    dc.setFont(ctx.style->font);
    const bool box = m_nType == emAppInstruction || m_nType == emCompareContact;
    const bool symbol = !box && !m_lstAddr.empty();  // a contact, step or coil: one bit operand
    if (symbol && m_lstAddr.front().nForceState) {
        // The state shows in the symbol; a forced operand gets the padlock beside its name.
        const qreal side = c.G * 0.7;
        Lock(dc, QRectF(x + c.W - side - 2, y + c.T - c.G + (c.G - side) / 2, side, side), ctx.style->forced);
    } else if (box) {
        if (m_bFuncBlock) {
            // Each pin's value under its operand, inside the box.
            const qreal inset = c.G * 0.4;
            const qreal width = qreal(std::max<int>(1, m_nWidth)) * c.W;
            const qreal half = (width - 2 * inset) / 2 - 3;
            int inRow = 0, outRow = 0;
            const int skip = FbPinOperandOffset();
            for (int i = 0; i < m_arrFbPins.size() && i + skip < int(m_lstAddr.size()); ++i) {
                const bool out = m_arrFbPins[i] == 1;
                const int row = out ? outRow++ : inRow++;
                const qreal py = yw + row * c.H + c.G / 2.0;
                const QRectF r = out ? QRectF(x + width / 2, py, half, c.G) : QRectF(x + inset + 3, py, half, c.G);
                ValueLine(dc, ctx, r, m_lstAddr[std::size_t(i + skip)], out ? Qt::AlignRight : Qt::AlignLeft);
            }
        } else {
            // Operand j stands in cell j + 1 of the box; its value goes under it.
            const qreal below = yw + c.G * 0.8;
            for (std::size_t j = 0; j < m_lstAddr.size() && int(j) + 1 < m_nWidth; ++j)
                ValueLine(dc, ctx, QRectF(x + (j + 1) * c.W + 2, below, c.W - 4, c.G), m_lstAddr[j], Qt::AlignHCenter);
        }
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
            return i + 1 + FbPinOperandOffset();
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
