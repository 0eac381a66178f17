#pragma once
// Base64 coder of texts. A text is coded from its UTF-8 bytes; decoding accepts only the
// standard alphabet with padding, so a damaged text decodes to nothing rather than to noise.
#include <QString>

class CBase64Coder {
public:
    void Encode(const QString& text);
    // FALSE for text that is not valid Base64 or not valid UTF-8 once decoded.
    int Decode(const QString& coded);
    QString EncodedMessage() const { return m_encoded; }
    QString DecodedMessage() const { return m_decoded; }

private:
    QString m_encoded;
    QString m_decoded;
};
