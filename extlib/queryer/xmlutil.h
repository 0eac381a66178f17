#pragma once
// Small helpers over pugixml shared by the queryers.
#include <QString>
#include <pugixml.hpp>

inline QString XmlText(const pugi::xml_node& n) { return QString::fromUtf8(n.child_value()); }
inline QString XmlName(const pugi::xml_node& n) { return QString::fromUtf8(n.name()); }
inline int XmlInt(const pugi::xml_node& n, int def = 0)
{
    bool ok = false;
    const int v = XmlText(n).trimmed().toInt(&ok);
    return ok ? v : def;
}

// Parses UTF-16 text; false with a readable reason when the text is no well-formed XML.
bool g_ParseXml(pugi::xml_document& doc, const QString& text, QString* error = nullptr);
// Runs an XPath query; an invalid expression gives an empty set instead of an exception.
pugi::xpath_node_set g_SelectNodes(const pugi::xml_node& root, const QString& xpath);
// Descriptions with numeric text ids carry their texts in a "TextTable" of the root ("Text"
// elements with "id", "zh" and "en"): every text of the document that is such an id becomes the
// text of `language` (Chinese for 2052, English otherwise, Chinese where there is no English),
// and the table goes. A document without a table is left as it is.
void g_ResolveTextIds(pugi::xml_node root, int language);
