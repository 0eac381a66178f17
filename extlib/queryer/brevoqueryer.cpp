// The power-table queryer. The table is small: it is read once into plain lists and the
// document is dropped, so every answer is a lookup.
#include "extlib/queryer/brevoqueryer.h"
#include "extlib/queryer/queryer.h"
#include "extlib/queryer/xmlutil.h"

#include <QHash>
#include <QSet>
#include <vector>

namespace {

// Answers power questions about controller series from an XML module table. CreateBrevoQueryer
// runs Load once, which turns each series element into a tagSeries; after that the queries only
// look things up through Find and the figure hashes. A module with missing or bad figures keeps
// its entry but is marked invalid, so it can be listed while GetPowerData refuses it. Where names
// repeat, the first entry holds.
struct tagFigures {
    int n5V = 0;
    int n24V = 0;
    int nPower = 0;
    bool bValid = false;  // every figure the module needs was there and in range
};

// The lists keep the order of the document, which the hashes do not.
struct tagSeries {
    QString strName;
    QStringList mainModules;
    QHash<QString, tagFigures> mainFigures;
    QStringList extendModels;                  // without "_M"/"_E", each once
    QHash<QString, tagFigures> extendFigures;  // by element name without "PRE_"
};

const char kPrefix[] = "PRE_";

// Value is written only on success. A missing element, text that is not an integer and a figure
// beyond kBrevoMaxFigure in either direction all give false.
bool ReadFigure(const pugi::xml_node& module, const char* name, int& value)
{
    const pugi::xml_node n = module.child(name);
    if (!n)
        return false;
    bool ok = false;
    const int v = XmlText(n).trimmed().toInt(&ok);
    if (!ok || v > kBrevoMaxFigure || v < -kBrevoMaxFigure)
        return false;
    value = v;
    return true;
}

// Calls fn(name without "PRE_", element) for each module element of a section.
template <typename Fn> void ForEachModule(const pugi::xml_node& section, Fn fn)
{
    for (pugi::xml_node m : section.children()) {
        if (m.type() != pugi::node_element)
            continue;
        const QString name = XmlName(m);
        // sizeof counts the terminating zero, hence the minus 1. A bare "PRE_" is skipped, as no
        // name would remain.
        if (name.startsWith(QLatin1String(kPrefix)) && name.size() > int(sizeof(kPrefix) - 1))
            fn(name.mid(int(sizeof(kPrefix) - 1)), m);
    }
}

class CBrevoQueryer final : public IBrevoQueryer {
public:
    // Must succeed before the object is handed out; on failure error says why.
    bool Load(const QString& xml, QString& error)
    {
        if (xml.size() > kBrevoMaxTableChars) {
            error = QStringLiteral("the module table is too large");
            return false;
        }
        pugi::xml_document doc;
        if (!g_ParseXml(doc, xml, &error))
            return false;
        const pugi::xml_node root = doc.document_element();
        if (qstrcmp(root.name(), "Modules") != 0) {
            error = QStringLiteral("not a module table (no Modules)");
            return false;
        }
        for (pugi::xml_node s : root.children()) {
            const QString name = XmlName(s);
            if (s.type() != pugi::node_element || m_index.contains(name))
                continue;  // the first of two series with one name holds
            // The size before push_back is the position the new series is about to take.
            m_index.insert(name, int(m_series.size()));
            m_series.push_back(ReadSeries(s));
        }
        if (m_series.empty()) {
            error = QStringLiteral("the module table lists no series");
            return false;
        }
        return true;
    }

    // The object is made with new and deletes itself here, so the pointer is dead afterwards.
    void Release() override { delete this; }

    BOOL GetPlcTypeList(QStringList& out) override
    {
        out.clear();
        for (const tagSeries& s : m_series)
            out << s.strName;
        return TRUE;
    }

    BOOL GetModuleList(const QString& type, QStringList& out) override
    {
        // Cleared before the lookup, so an unknown series leaves an empty list along with FALSE.
        out.clear();
        const tagSeries* s = Find(type);
        if (!s)
            return FALSE;
        out = s->mainModules;
        return TRUE;
    }

    BOOL GetExtendModuleList(const QString& type, QString& out) override
    {
        out.clear();
        const tagSeries* s = Find(type);
        if (!s)
            return FALSE;
        // The models come back as one string, such as "A|B", without their "_M" or "_E".
        out = s->extendModels.join(u'|');
        return TRUE;
    }

    // The outputs depend on kind: a main module gives 5V, 24V, 0, power, and an extension module
    // gives 5V, 24V, 24V again, 0. On FALSE the four outputs are left untouched.
    BOOL GetPowerData(int kind, const QString& type, const QString& module, int& o1, int& o2, int& o3, int& o4) override
    {
        const tagSeries* s = Find(type);
        if (!s || (kind != BREVO_MAIN_MODULE && kind != BREVO_EXTEND_MODULE))
            return FALSE;
        const auto& figures = kind == BREVO_MAIN_MODULE ? s->mainFigures : s->extendFigures;
        // An extension module is looked up by its full name, "AB_M", not by the model "AB" that
        // GetExtendModuleList returns. Only the module name is trimmed; the series name must match
        // exactly.
        const auto it = figures.constFind(module.trimmed());
        if (it == figures.constEnd() || !it->bValid)
            return FALSE;
        o1 = it->n5V;
        o2 = it->n24V;
        if (kind == BREVO_MAIN_MODULE) {
            o3 = 0;
            o4 = it->nPower;
        } else {
            o3 = it->n24V;
            o4 = 0;
        }
        return TRUE;
    }

private:
    static tagSeries ReadSeries(const pugi::xml_node& node)
    {
        tagSeries s;
        s.strName = XmlName(node);
        ForEachModule(node.child("MainModule"), [&](const QString& name, const pugi::xml_node& m) {
            if (s.mainFigures.contains(name))
                return;
            tagFigures f;
            // The chain stops at the first bad figure, so later ones keep 0; bValid keeps such a
            // partial set from being used.
            f.bValid = ReadFigure(m, "GND_5V", f.n5V) && ReadFigure(m, "GND_24V", f.n24V) && ReadFigure(m, "Power", f.nPower);
            s.mainFigures.insert(name, f);
            s.mainModules << name;
        });
        QSet<QString> models;
        ForEachModule(node.child("ExtendModule"), [&](const QString& name, const pugi::xml_node& m) {
            if (s.extendFigures.contains(name))
                return;
            tagFigures f;
            f.bValid = ReadFigure(m, "GND_5V", f.n5V) && ReadFigure(m, "GND_24V", f.n24V);
            s.extendFigures.insert(name, f);
            // "AB_M" and "AB_E" both give the model "AB", listed once. The size test keeps a bare
            // "_M" from giving an empty model. Names with neither ending keep their figures but
            // stay out of the model list.
            if (name.size() > 2 && (name.endsWith(QLatin1String("_M")) || name.endsWith(QLatin1String("_E")))) {
                const QString model = name.chopped(2);
                if (!models.contains(model)) {
                    models.insert(model);
                    s.extendModels << model;
                }
            }
        });
        return s;
    }

    const tagSeries* Find(const QString& type) const
    {
        // The pointer leads into m_series, which no longer grows once Load is done.
        const auto it = m_index.constFind(type);
        return it == m_index.constEnd() ? nullptr : &m_series[size_t(*it)];
    }

    std::vector<tagSeries> m_series;
    QHash<QString, int> m_index;  // series name -> position in m_series
};

}  // namespace

IBrevoQueryer* IQueryerCreater::CreateBrevoQueryer(const QString& xmlText)
{
    auto* q = new CBrevoQueryer;
    // The reason for a failure lands in m_error, and the unfinished object is released before null
    // is returned. On success the caller owns the queryer and ends it with Release.
    if (!q->Load(xmlText, m_error)) {
        q->Release();
        return nullptr;
    }
    return q;
}
