/*
 * Shortens texts by copying the kept pieces around an ellipsis. g_ShortenLongWords walks from one
 * possible line break to the next and hands each stretch that is too long to g_ShortenMiddle.
 */
#include "platform/core/textfit.h"
#include <QStringView>
#include <QTextBoundaryFinder>
#include <algorithm>

QString g_ShortenMiddle(const QString& text, int max)
{
    max = std::max(max, 3);
    if (text.size() <= max)
        return text;
    // One place goes to the ellipsis and the rest is halved: max 10 keeps 4 + 1 + 4 = 9
    // characters. The lower bound of 3 leaves at least one at each end, so head - 1 is a valid
    // index.
    const qsizetype keep = (max - 1) / 2;
    qsizetype head = keep, tail = text.size() - keep;
    // A character written as two code units stays whole.
    if (text.at(head - 1).isHighSurrogate())
        --head;
    if (text.at(tail).isLowSurrogate())
        ++tail;
    QString out;
    out.reserve(head + 1 + text.size() - tail);
    out += QStringView(text).left(head);
    out += u'…';
    out += QStringView(text).mid(tail);
    return out;
}

QString g_ShortenLongWords(const QString& text, int maxRun)
{
    maxRun = std::max(maxRun, 8);
    if (text.size() <= maxRun)
        return text;
    QString out;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    bool changed = false;
    while (from < text.size()) {
        breaks.setPosition(from);
        qsizetype to = breaks.toNextBoundary();
        // Without a further boundary the rest counts as one stretch, so from moves forward on each
        // pass.
        if (to <= from || to > text.size())
            to = text.size();
        // The stretch's own characters, without the blanks the line may break after.
        qsizetype end = to;
        while (end > from && text.at(end - 1).isSpace())
            --end;
        if (end - from <= maxRun) {
            out += QStringView(text).mid(from, to - from);
        } else {
            out += g_ShortenMiddle(text.mid(from, end - from), maxRun);
            out += QStringView(text).mid(end, to - end);
            changed = true;
        }
        from = to;
    }
    return changed ? out : text;
}
