/*
 * Converts instruction names between their two forms, leaving one direction to the query library
 * and rewriting trailing comparison digits as signs for the other.
 */
#include "extlib/gorlen/convertstring.h"
#include "extlib/queryer/queryer.h"
#include <QRegularExpression>

QString g_fConvertString(const QString& name, int direction)
{
    // The description form is the query library's own, so both always agree.
    if (direction == emConvToDesc)
        return g_QueryerDescriptionForm(name);
    static const QRegularExpression cmp(QStringLiteral("^(LDD?|ANDD?|ORD?)([012]{1,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto m = cmp.match(name);
    if (!m.hasMatch())
        return name;
    // ANDD10 splits into ANDD and 10, and comes back as ANDD<=.
    QString signs = m.captured(2);
    for (QChar& c : signs)
        c = c == u'0' ? u'=' : c == u'1' ? u'<' : u'>';
    return m.captured(1) + signs;
}
