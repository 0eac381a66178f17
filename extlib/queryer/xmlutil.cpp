/*
 * Parses description text into a pugixml tree, queries it and puts texts in place of ids. Failures
 * come back as false or an empty set, so callers need no exception handling for them. The id pass
 * edits the tree in place and removes the table it reads, so a second pass in another language
 * finds nothing to do.
 */
#include "extlib/queryer/xmlutil.h"

#include <QHash>
#include <vector>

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
        // Either step can throw: the constructor on bad syntax, the evaluation when the result is
        // no node set, as with count(//a).
        pugi::xpath_query q(xpath.toUtf8().constData());
        return q.evaluate_node_set(root);
    } catch (const pugi::xpath_exception&) {
        return {};
    }
}

void g_ResolveTextIds(pugi::xml_node root, int language)
{
    const pugi::xml_node table = root.child("TextTable");
    if (!table)
        return;
    QHash<QByteArray, QByteArray> texts;
    for (pugi::xml_node t : table.children("Text")) {
        QByteArray text = language == 2052 ? t.attribute("zh").value() : t.attribute("en").value();
        if (text.isEmpty())
            text = t.attribute("zh").value();
        // The hash owns copies, since removing the table frees its strings. A repeated id keeps
        // its last text.
        texts.insert(QByteArray(t.attribute("id").value()).trimmed(), text);
    }
    root.remove_child(table);
    if (texts.isEmpty())
        return;
    // Depth first without recursion: the descriptions nest deep enough to make that matter.
    std::vector<pugi::xml_node> stack{root};
    while (!stack.empty()) {
        const pugi::xml_node n = stack.back();
        stack.pop_back();
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_element) {
                stack.push_back(c);
            } else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                // Trimming lets an id with line breaks around it match. A replaced text is not
                // looked up again: if 12 stands for "7", the node ends as 7.
                const auto it = texts.constFind(QByteArray(c.value()).trimmed());
                if (it != texts.constEnd())
                    c.set_value(it->constData());
            }
        }
    }
}
