#include "extlib/gorlen/convertstring.h"
#include <QRegularExpression>

QString g_fConvertString(const QString& name, int direction)
{
    if (direction == emConvToDesc) {
        QString out = name.trimmed().toUpper();
        for (QChar& c : out) {
            if (c == u'=')
                c = u'0';
            else if (c == u'<')
                c = u'1';
            else if (c == u'>')
                c = u'2';
        }
        return out;
    }
    static const QRegularExpression cmp(QStringLiteral("^(LDD?|ANDD?|ORD?)([012]{1,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto m = cmp.match(name);
    if (!m.hasMatch())
        return name;
    QString signs = m.captured(2);
    for (QChar& c : signs)
        c = c == u'0' ? u'=' : c == u'1' ? u'<' : u'>';
    return m.captured(1) + signs;
}
