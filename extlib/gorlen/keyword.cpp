#include "extlib/gorlen/keyword.h"
#include <QRegularExpression>
#include <QXmlStreamReader>

bool CKeyWord::LoadXMLSettingsFromBuffer(const QString& text)
{
    m_words.clear();
    m_error.clear();
    QSet<QString> words;
    QXmlStreamReader r(text);
    auto fail = [&](const QString& why) {
        m_error = QStringLiteral("%1 at line %2").arg(why).arg(r.lineNumber());
        return false;
    };
    if (!r.readNextStartElement())
        return fail(r.hasError() ? r.errorString() : QStringLiteral("no root element"));
    if (r.name() != QLatin1String("KEYWORDS"))
        return fail(QStringLiteral("root element KEYWORDS missing"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    while (r.readNextStartElement()) {
        if (r.name() != QLatin1String("WORDS"))
            return fail(QStringLiteral("unknown element %1").arg(r.name()));
        const QString group = r.readElementText();
        if (r.hasError())
            break;
        for (const QString& w : group.split(blanks, Qt::SkipEmptyParts)) {
            if (w.size() > nMaxWordLength)
                return fail(QStringLiteral("word longer than %1 characters").arg(nMaxWordLength));
            for (QChar c : w)
                if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
                    return fail(QStringLiteral("control character in a word"));
            words.insert(w.toUpper());
            if (words.size() > nMaxWords)
                return fail(QStringLiteral("more than %1 words").arg(nMaxWords));
        }
    }
    while (!r.hasError() && !r.atEnd())
        r.readNext();  // nothing but comments may follow the root
    if (r.hasError())
        return fail(r.errorString());
    if (words.isEmpty())
        return fail(QStringLiteral("no keyword"));
    m_words = std::move(words);
    return true;
}
