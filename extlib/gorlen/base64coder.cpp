/*
 * Turns text into Base64 and back, keeping each direction's result in its own member. The decoded
 * text is cleared first and set only after both the Base64 and UTF-8 checks pass.
 */
#include "extlib/gorlen/base64coder.h"
#include <QByteArray>
#include <QStringDecoder>

void CBase64Coder::Encode(const QString& text)
{
    m_encoded = QString::fromLatin1(text.toUtf8().toBase64());
}

int CBase64Coder::Decode(const QString& coded)
{
    m_decoded.clear();
    const QByteArray in = coded.trimmed().toLatin1();
    const auto result = QByteArray::fromBase64Encoding(in, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return 0;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(*result);
    if (utf8.hasError())
        return 0;
    m_decoded = text;
    return 1;
}
