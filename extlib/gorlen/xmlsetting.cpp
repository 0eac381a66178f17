#include "extlib/gorlen/xmlsetting.h"
#include "platform/core/fileio.h"
#include <QFile>
#include <QStringDecoder>

static void InitXMLSettingResources()
{
    // The settings live in a library: name their resource so the linker keeps it.
    Q_INIT_RESOURCE(xmlsetting);
}

bool g_DecodeXMLSetting(const QByteArray& bytes, QString& text)
{
    text.clear();
    if (bytes.size() > kMaxXMLSettingBytes)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);  // drops a byte-order mark
    QString decoded = utf8.decode(bytes);
    if (utf8.hasError())
        return false;
    text = std::move(decoded);
    return true;
}

bool g_fGetXMLSetting(int id, QString& text)
{
    InitXMLSettingResources();
    text.clear();
    QFile f(QStringLiteral(":/gorlen/xmlsetting/%1.xml").arg(id));
    QByteArray bytes;
    return f.open(QIODevice::ReadOnly) && g_ReadCapped(f, bytes, kMaxXMLSettingBytes) && g_DecodeXMLSetting(bytes, text);
}
