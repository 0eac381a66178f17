#include "platform/core/textnum.h"

qint64 g_LeadingInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < (qint64(1) << 40))
        value = value * 10 + (text[i++].unicode() - u'0');
    return negative ? -value : value;
}
