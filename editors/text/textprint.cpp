#include "editors/text/textprint.h"
#include "extlib/gorlen/lvtlist.h"
#include "platform/core/strings.h"
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// Every character of a program text's columns (letters, digits, blanks) takes the same width:
// a fixed-pitch face, or one whose Latin half is (the CJK "Mono" faces give Chinese characters
// twice the width, which fontconfig does not call fixed pitch).
bool KeepsColumns(const QFont& font)
{
    if (QFontInfo(font).fixedPitch())
        return true;
    const QFontMetricsF fm(font);
    const qreal blank = fm.horizontalAdvance(QLatin1Char(' '));
    for (char c : {'i', 'M', 'W', '0', '.', '#'})
        if (std::abs(fm.horizontalAdvance(QLatin1Char(c)) - blank) > 0.01)
            return false;
    return blank > 0;
}
}  // namespace

QFont g_FixedPitchFont(const QString& family, int pointSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(std::max(1, pointSize));
    if (!family.isEmpty()) {
        font.setFamilies({family});
        if (KeepsColumns(font))
            return font;
    }
    font.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    if (KeepsColumns(font))
        return font;
    for (const QString& f : QFontDatabase::families()) {
        font.setFamilies({f});
        if (KeepsColumns(font))
            return font;
    }
    font.setFamilies({family});
    return font;
}

CTextPrintLayout::CTextPrintLayout(EnumStyle style, const QFont& font, const QStringList& header, const QString& text)
    : m_style(style), m_font(font), m_header(header), m_lines(SplitLines(text))
{
    // A point is 100/72 drawing units: the text keeps the editor's size on paper.
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    m_font.setPixelSize(std::max(1, int(std::lround(points * 100.0 / 72.0))));
    // A print preview records the font by its family name: a font asked for without one takes
    // the family it resolved to.
    if (m_font.families().isEmpty())
        m_font.setFamilies({QFontInfo(font).family()});
}

QStringList CTextPrintLayout::SplitLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

QString CTextPrintLayout::ExpandTabs(const QString& line, int tabStop)
{
    if (!line.contains(QLatin1Char('\t')))
        return line;
    QString out;
    out.reserve(line.size() + 16);
    for (QChar c : line) {
        if (c != QLatin1Char('\t')) {
            out += c;
            continue;
        }
        const qsizetype blanks = tabStop > 0 ? tabStop - out.size() % tabStop : 4;
        out += QString(blanks, QLatin1Char(' '));
    }
    return out;
}

QStringList CTextPrintLayout::WrapLine(const QString& line, const QFontMetricsF& fm, qreal width)
{
    if (fm.horizontalAdvance(line) <= width)
        return {line};
    QStringList pieces;
    qsizetype from = 0;
    while (from < line.size()) {
        // The longest prefix of the rest that fits (binary search on the advance), at least one
        // character and never half of a surrogate pair.
        qsizetype lo = 1, hi = line.size() - from;
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (fm.horizontalAdvance(line.mid(from, mid)) <= width)
                lo = mid;
            else
                hi = mid - 1;
        }
        if (from + lo < line.size() && line.at(from + lo).isLowSurrogate())
            lo = lo > 1 ? lo - 1 : lo + 1;
        pieces << line.mid(from, lo);
        from += lo;
    }
    return pieces;
}

int CTextPrintLayout::Paginate(const QRect& page, double)
{
    m_page = page;
    const QFontMetricsF fm(m_font);
    // Pages are planned with the height of a Chinese line, the tallest the text may hold.
    m_nLineHeight = std::max(1, int(std::ceil(std::max(fm.height(), fm.boundingRect(g_LoadString(62811)).height()))));
    const int footer = m_style == emProgram ? m_nLineHeight + m_nLineHeight / 2 : 2 * m_nLineHeight;
    // However short the page, one line goes on it: the job always ends.
    m_nLinesPerPage = std::max(1, (page.height() - footer) / m_nLineHeight);
    const qreal width = std::max(1, page.width());
    m_printLines.clear();
    for (const QString& h : m_header)
        m_printLines << WrapLine(h, fm, width);
    for (const QString& line : m_lines)
        m_printLines << WrapLine(ExpandTabs(line, m_style == emProgram ? 8 : 0), fm, width);
    m_nPages = std::max<int>(1, int((m_printLines.size() + m_nLinesPerPage - 1) / m_nLinesPerPage));
    return m_nPages;
}

void CTextPrintLayout::DrawPage(QPainter& dc, int page) const
{
    if (page < 1 || page > m_nPages)
        return;
    dc.save();
    dc.setFont(m_font);
    dc.setPen(Qt::black);
    const qsizetype first = qsizetype(page - 1) * m_nLinesPerPage;
    const qsizetype end = std::min<qsizetype>(first + m_nLinesPerPage, m_printLines.size());
    int y = m_page.top();
    for (qsizetype i = first; i < end; ++i, y += m_nLineHeight)
        dc.drawText(QRect(m_page.left(), y, m_page.width(), m_nLineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    m_printLines.at(i));
    const int footerTop = m_page.bottom() + 1 - m_nLineHeight;
    if (m_style == emProgram)
        dc.drawLine(m_page.left(), footerTop - m_nLineHeight / 4, m_page.right(), footerTop - m_nLineHeight / 4);
    dc.drawText(QRect(m_page.left(), footerTop, m_page.width(), m_nLineHeight),
                Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, g_FormatString(62290, {QString::number(page)}));
    dc.restore();
}

QStringList CTextPrintLayout::LocalVarLines(const CLVTList& vars)
{
    QStringList lines;
    for (int i = 0; i < vars.GetCount(); ++i) {
        const CLVTItem* v = vars.GetAt(i);
        if (!v || (v->GetValueName().isEmpty() && v->GetComment().isEmpty()))
            continue;
        lines << QStringList{v->GetValueName(), v->GetAddress(), v->GetIOTypeStr(), v->GetDataTypeStr(), v->GetComment()}.join(QLatin1Char('\t'));
    }
    if (!lines.isEmpty())
        lines.prepend(QStringList{g_DialogText(QStringLiteral("变量名称")), g_DialogText(QStringLiteral("变量地址")),
                                  g_DialogText(QStringLiteral("变量类型")), g_DialogText(QStringLiteral("数据类型")),
                                  g_DialogText(QStringLiteral("注释"))}
                          .join(QLatin1Char('\t')));
    return lines;
}
