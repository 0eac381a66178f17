// The special-module queryer over the model's "Modules" description.
#include "extlib/queryer/queryer.h"
#include "extlib/queryer/modalpoints.h"
#include "extlib/queryer/queryerimpl.h"
#include "extlib/queryer/xmlutil.h"

namespace {

// Wraps one parsed description for its whole life. Every getter looks its module up by name and
// reads the XML tree afresh, so nothing is cached beyond the section handle, and the getters
// answer usefully only after Load has succeeded.
class CSpecModalQueryer final : public ISpecModalQueryer {
public:
    bool Load(const QString& xml, int language, QString& error)
    {
        if (!g_ParseXml(m_doc, xml, &error))
            return false;
        // Done once, before any lookup, so the getters need no language of their own.
        g_ResolveTextIds(m_doc.child("Modules"), language);
        // Only the first ModuleDefine is kept; its child elements are the modules, each named by
        // its tag.
        m_modules = m_doc.child("Modules").child("ModuleDefine");
        if (!m_modules) {
            error = QStringLiteral("not a special-module description (no Modules/ModuleDefine)");
            return false;
        }
        return true;
    }

    BOOL GetModalInstructions(QString& names, int kind) override
    {
        QStringList list;
        for (pugi::xml_node m : m_modules.children()) {
            // 255 is both the digital mark and the fallback, so a module without a ModuleType
            // counts as digital.
            const bool digital = XmlInt(m.child("ModuleType"), 255) == 255;
            // With modules of types 255 and 3, kind 0 lists the first, kind 1 the second and kind
            // 2 both. Another kind lists nothing and returns FALSE with names emptied.
            if (kind == 2 || (kind == 1 && !digital) || (kind == 0 && digital))
                list << XmlName(m);
        }
        names = list.join(u'|');
        return !list.isEmpty();
    }

    void Release() override { delete this; }

    BOOL GetModalInfo(const QString& name, int& type, int& identifier, int& value) override
    {
        const pugi::xml_node m = Module(name);
        if (!m)
            return FALSE;
        type = XmlInt(m.child("ModuleType"), 255);
        identifier = XmlInt(m.child("Identifier"));
        // Counts the same children that GetModalLayout turns into channels, so both agree; a
        // module without ChBFMDefine gives 0.
        value = int(std::distance(m.child("ChBFMDefine").children().begin(), m.child("ChBFMDefine").children().end()));
        return TRUE;
    }

    BOOL GetModalChannelInfo(const QString& name, int& closedIn, int& closedOut, QList<WORD>& inIds,
                             QStringList& inNames, QList<WORD>& outIds, QStringList& outNames) override
    {
        const pugi::xml_node m = Module(name);
        // Digital modules are refused here, before an output is touched, although GetModalInfo
        // answers for them.
        if (!m || XmlInt(m.child("ModuleType"), 255) == 255)
            return FALSE;
        closedIn = XmlInt(m.child("CHCloseValueIn"));
        closedOut = XmlInt(m.child("CHCloseValueOut"));
        Modes(m.child("InputModals"), inIds, inNames);
        Modes(m.child("OutputModals"), outIds, outNames);
        return TRUE;
    }

    BOOL GetModalRangeInfo(const QString& name, int& low, int& high, int& sampleCount) override
    {
        const pugi::xml_node m = Module(name);
        // Both limits must be present; a missing SampleCount does not make the call fail.
        if (!m || !m.child("LowPoint") || !m.child("HighPoint"))
            return FALSE;
        low = XmlInt(m.child("LowPoint"));
        high = XmlInt(m.child("HighPoint"));
        sampleCount = XmlInt(m.child("SampleCount"));
        return TRUE;
    }

    BOOL GetModalLayout(const QString& name, tagSpecModalLayout& layout) override
    {
        const pugi::xml_node m = Module(name);
        if (!m)
            return FALSE;
        // Reset only once the module is found, so a failed call leaves the caller's layout as it
        // was, while a reused layout does not collect channels twice.
        layout = {};
        layout.nType = XmlInt(m.child("ModuleType"), 255);
        layout.nIdentifier = XmlInt(m.child("Identifier"));
        // A module register sits in an ID element below its tag. A missing tag gives a null node
        // whose child is null too, so the result is 65535 without a separate test.
        const auto reg = [&m](const char* tag) { return XmlInt(m.child(tag).child("ID"), kNoRegister); };
        layout.nSpeedReg = reg("BFMTransSpeed");
        layout.nErrorReg = reg("BFMErrorState");
        layout.nVersionReg = reg("BFMVersion");
        layout.nIdentifyReg = reg("BFMIdentify");
        layout.nColdJunctionReg = reg("BFMColdJunction");
        for (pugi::xml_node c : m.child("ChBFMDefine").children()) {
            tagSpecModalLayout::Channel ch;
            // Only "Out", in any case, makes an output; a missing or different dir counts as
            // input.
            ch.bInput = qstricmp(c.attribute("dir").as_string("In"), "Out") != 0;
            // Channel registers are read straight from Mode, Sample and Value, with no ID level
            // between.
            ch.nModeReg = XmlInt(c.child("Mode"), kNoRegister);
            ch.nSampleReg = XmlInt(c.child("Sample"), kNoRegister);
            ch.nValueReg = XmlInt(c.child("Value"), kNoRegister);
            layout.channels << ch;
        }
        return TRUE;
    }

    // Not part of ISpecModalQueryer; g_SpecModalPoints reaches it through the concrete class.
    bool Points(const QString& name, int& inputs, int& outputs) const
    {
        const pugi::xml_node m = Module(name);
        if (!m)
            return false;
        inputs = XmlInt(m.child("Inputs"));
        outputs = XmlInt(m.child("Outputs"));
        return true;
    }

private:
    static constexpr int kNoRegister = 65535;

    // Ignores outer blanks in the name and the case of ASCII letters. The first match wins, and a
    // null node, which callers must test, means no such module.
    pugi::xml_node Module(const QString& name) const
    {
        const QByteArray n = name.trimmed().toUtf8();
        for (pugi::xml_node m : m_modules.children())
            if (qstricmp(m.name(), n.constData()) == 0)
                return m;
        return {};
    }

    static void Modes(const pugi::xml_node& section, QList<WORD>& ids, QStringList& names)
    {
        ids.clear();
        names.clear();
        for (pugi::xml_node e : section.children("Modal")) {
            // The two lists stay parallel, one entry in each per Modal. A missing id becomes 0,
            // and the value is cut to 16 bits: 65537 would be stored as 1.
            ids << WORD(e.attribute("id").as_uint());
            names << XmlText(e);
        }
    }

    pugi::xml_document m_doc;
    // A handle into m_doc, valid only while that document lives and is not loaded again.
    pugi::xml_node m_modules;
};

} // namespace

ISpecModalQueryer* g_MakeSpecModalQueryer(const QString& xml, int language, QString& error)
{
    auto* q = new CSpecModalQueryer;
    if (!q->Load(xml, language, error)) {
        q->Release();
        return nullptr;
    }
    return q;
}

bool g_SpecModalPoints(ISpecModalQueryer* queryer, const QString& name, int& inputs, int& outputs)
{
    // A null pointer or another implementation of the interface casts to null and gives false,
    // with both counts untouched.
    const auto* q = dynamic_cast<const CSpecModalQueryer*>(queryer);
    return q && q->Points(name, inputs, outputs);
}
