#include "extlib/queryer/xmlutil.h"

bool g_ParseXml(pugi::xml_document& doc, const QString& text, QString* error)
{
    const QByteArray utf8 = text.toUtf8();
    const pugi::xml_parse_result r = doc.load_buffer(utf8.constData(), size_t(utf8.size()),
                                                     pugi::parse_default, pugi::encoding_utf8);
    if (!r) {
        if (error)
            *error = QStringLiteral("%1 at offset %2").arg(QLatin1String(r.description())).arg(r.offset);
        return false;
    }
    if (!doc.document_element()) {
        if (error)
            *error = QStringLiteral("no root element");
        return false;
    }
    return true;
}

pugi::xpath_node_set g_SelectNodes(const pugi::xml_node& root, const QString& xpath)
{
    try {
        pugi::xpath_query q(xpath.toUtf8().constData());
        return q.evaluate_node_set(root);
    } catch (const pugi::xpath_exception&) {
        return {};
    }
}
