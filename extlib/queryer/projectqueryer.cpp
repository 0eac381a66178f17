// The project queryer: a small XML document with path-addressed reads and writes.
#include "extlib/queryer/queryer.h"
#include "extlib/queryer/queryerimpl.h"
#include "extlib/queryer/xmlutil.h"

#include <sstream>

namespace {

// Holds the project document in memory and edits it in place. Paths are XPath expressions; calls
// that address one element go through First and so act on the first match. Changes stay in the
// tree until the caller takes the text with GetXmlText.
class CProjectQueryer final : public IProjectQueryer {
public:
    bool Load(const QString& xml, QString& error)
    {
        // Blank text is no error: it leaves an empty document, whose root is then added by
        // AddTextElement with an empty parent path.
        if (xml.trimmed().isEmpty())
            return true;
        return g_ParseXml(m_doc, xml, &error);
    }

    BOOL GetFileList(const QString& path, QList<tagXmlRecord>& records) override
    {
        records.clear();
        const pugi::xpath_node_set set = g_SelectNodes(m_doc, path);
        for (const pugi::xpath_node& n : set) {
            // XPath can also select attributes, for which node() is null; these give no record.
            if (!n.node())
                continue;
            tagXmlRecord r;
            for (pugi::xml_node f : n.node().children())
                if (f.type() == pugi::node_element)
                    r.insert(XmlName(f), XmlText(f));
            records << r;
        }
        // Tells whether the path matched, not whether records came out.
        return !set.empty();
    }

    BOOL SetFileList(const QList<tagXmlRecord>& records, const QString& parentPath) override
    {
        pugi::xml_node parent = First(parentPath);
        // Nothing is added when the parent is missing, as the element is looked up and not
        // created.
        if (!parent)
            return FALSE;
        for (const tagXmlRecord& r : records) {
            pugi::xml_node file = parent.append_child("file");
            // The record is a sorted map, so fields are written in key order, whatever order they
            // were inserted in. Records appended before a failure stay in the document.
            for (auto it = r.constBegin(); it != r.constEnd(); ++it) {
                pugi::xml_node f = file.append_child(it.key().toUtf8().constData());
                if (!f)
                    return FALSE;
                f.text().set(it.value().toUtf8().constData());
            }
        }
        return TRUE;
    }

    BOOL AddIntElement(const QString& name, int value, const QString& parentPath) override
    {
        return AddTextElement(name, QString::number(value), parentPath);
    }

    BOOL AddTextElement(const QString& name, const QString& text, const QString& parentPath) override
    {
        pugi::xml_node parent;
        // The empty path is handled apart because the new root hangs on the document node itself.
        if (parentPath.isEmpty()) {
            if (m_doc.document_element())
                return FALSE;   // a document has one root
            parent = m_doc;
        } else {
            parent = First(parentPath);
        }
        if (!parent || name.isEmpty())
            return FALSE;
        // Appends without looking for an element of the same name, so two calls give two siblings.
        pugi::xml_node e = parent.append_child(name.toUtf8().constData());
        if (!e)
            return FALSE;
        // Empty text adds no text node, leaving the element without children.
        if (!text.isEmpty())
            e.text().set(text.toUtf8().constData());
        return TRUE;
    }

    BOOL GetIntValue(const QString& path, int& value) override
    {
        QString text;
        if (!GetTextValue(path, text))
            return FALSE;
        bool ok = false;
        // The whole trimmed text must be a decimal int: " 12 " gives 12, while "12a" or an
        // overflowing number fails and leaves value alone.
        const int v = text.trimmed().toInt(&ok);
        if (ok)
            value = v;
        return ok;
    }

    BOOL GetTextValue(const QString& path, QString& text) override
    {
        const pugi::xml_node n = First(path);
        if (!n)
            return FALSE;
        text = XmlText(n);
        return TRUE;
    }

    BOOL AddDeclaration() override
    {
        // Makes repeated calls harmless: an existing declaration is kept as it is.
        if (m_doc.first_child().type() == pugi::node_declaration)
            return TRUE;
        // XML allows the declaration only at the very start, so it is put before a root that may
        // already exist.
        pugi::xml_node d = m_doc.prepend_child(pugi::node_declaration);
        d.append_attribute("version").set_value("1.0");
        d.append_attribute("encoding").set_value("UTF-8");
        return TRUE;
    }

    void Release() override { delete this; }

    BOOL SetAttribute(const QString& elementPath, const QString& attribute, const QString& value) override
    {
        pugi::xml_node n = First(elementPath);
        if (!n || attribute.isEmpty())
            return FALSE;
        const QByteArray a = attribute.toUtf8();
        pugi::xml_attribute attr = n.attribute(a.constData());
        // Creates the attribute only when it is absent, so setting it again replaces the value and
        // does not add a duplicate name.
        if (!attr)
            attr = n.append_attribute(a.constData());
        return attr.set_value(value.toUtf8().constData());
    }

    BOOL GetAttribute(const QString& elementPath, const QString& attribute, QString& value) override
    {
        const pugi::xml_node n = First(elementPath);
        // A missing element and a missing attribute end in the same null handle, so one test
        // covers both. An attribute that exists but is empty still succeeds.
        const pugi::xml_attribute attr = n ? n.attribute(attribute.toUtf8().constData()) : pugi::xml_attribute();
        if (!attr)
            return FALSE;
        value = QString::fromUtf8(attr.value());
        return TRUE;
    }

    BOOL GetXmlText(QString& text) override
    {
        std::ostringstream os;
        m_doc.save(os, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
        QString body = QString::fromStdString(os.str());
        if (m_doc.first_child().type() == pugi::node_declaration)
            body.prepend(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
        text = body;
        return TRUE;
    }

private:
    pugi::xml_node First(const QString& path) const
    {
        const pugi::xpath_node_set set = g_SelectNodes(m_doc, path);
        // first() goes by document order. A null node comes back for no match and also when the
        // first match is an attribute.
        return set.empty() ? pugi::xml_node() : set.first().node();
    }

    pugi::xml_document m_doc;
};

} // namespace

// The caller owns the result and gives it back through Release.
IProjectQueryer* g_MakeProjectQueryer(const QString& xml, QString& error)
{
    auto* q = new CProjectQueryer;
    if (!q->Load(xml, error)) {
        q->Release();
        return nullptr;
    }
    return q;
}
