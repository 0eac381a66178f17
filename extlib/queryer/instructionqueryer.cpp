// The instruction queryer: the model's instruction set (INSTRUCTION_DESC), indexed by mnemonic;
// the category lists are answered from the document through XPath.
#include "extlib/queryer/queryer.h"
#include "extlib/queryer/queryerimpl.h"
#include "extlib/queryer/xmlutil.h"

#include <QHash>
#include <memory>
#include <vector>

namespace {

// Stands in wherever no element type is available: an instruction without elem_type, a name not in
// the index, or a list item without a pic attribute.
constexpr WORD kNotAnElement = 9999;

// One operand of an instruction. Its position in Instruction::operands is the index that
// GetOperandKnLimits takes.
struct Operand {
    QString desc, name;
    DWORD dataType = 0, ioType = 0, kinds = 0, indexKinds = 0, optional = 0;
    int knMax = 0, knMin = 0;
};

struct Instruction {
    tagInstructionInfo info;
    std::vector<Operand> operands;
};

const QString kOperandPrefix = QStringLiteral("//INSTRUCTION_DESC/INSTRUCTION/");

// Instruction queries are answered from m_index, while category queries run XPath over m_doc, so
// the parsed document is kept for the whole life of the object.
class CInstructionQueryer final : public IInstructionQueryer {
public:
    bool Load(const QString& xml, int language, QString& error)
    {
        if (!g_ParseXml(m_doc, xml, &error))
            return false;
        const pugi::xml_node root = m_doc.child("INSTRUCTION_DESC");
        if (!root) {
            error = QStringLiteral("not an instruction description (no INSTRUCTION_DESC)");
            return false;
        }
        g_ResolveTextIds(root, language);
        for (pugi::xml_node e : root.child("INSTRUCTION").children()) {
            Instruction in;
            tagInstructionInfo& i = in.info;
            // The upper-case element name becomes the index key.
            i.strDescName = XmlName(e).toUpper();
            i.strName = i.strDescName;
            // Tests whether the element exists, not whether it has text: an empty display element
            // gives an empty display text, and only a missing one falls back to the name in its
            // original case.
            i.strDisplay = e.child("display") ? XmlText(e.child("display")) : XmlName(e);
            i.strCaption = XmlText(e.child("caption"));
            i.nCode = XmlInt(e.child("code"));
            i.nInsType = XmlInt(e.child("ins_type"));
            i.nElemType = XmlInt(e.child("elem_type"), kNotAnElement);
            i.nScope = XmlInt(e.child("scope"));
            i.nMoreOperands = XmlInt(e.child("operand_more"));
            for (pugi::xml_node o : e.children("operand")) {
                Operand op;
                op.desc = XmlText(o.child("oper_desc"));
                op.name = XmlText(o.child("oper_name"));
                // The DWORD fields are parsed as unsigned, so values above 2147483647 survive.
                // Text that is not a number gives 0.
                op.dataType = DWORD(XmlText(o.child("data_type")).toUInt());
                op.ioType = DWORD(XmlText(o.child("io_type")).toUInt());
                op.kinds = DWORD(XmlText(o.child("input_type")).toUInt());
                op.indexKinds = DWORD(XmlText(o.child("input_type_Z")).toUInt());
                op.optional = DWORD(XmlText(o.child("optional")).toUInt());
                op.knMax = XmlInt(o.child("kn_max"));
                op.knMin = XmlInt(o.child("kn_min"));
                in.operands.push_back(op);
            }
            i.nOperandNum = int(in.operands.size());
            // The first definition of a mnemonic wins. Skipping here, before the lists are
            // extended, keeps m_order, m_words and m_index at one entry per mnemonic.
            if (m_index.contains(i.strDescName))
                continue;
            // i refers into in, so everything needed from it must be copied before in is moved
            // into the index below.
            const QString key = i.strDescName;
            m_order << key;
            m_words << i.strDisplay;
            m_index.insert(key, std::make_shared<Instruction>(std::move(in)));
        }
        // Element letters -> data types, from the operand kinds that are plain elements.
        for (pugi::xml_node c : root.child("CASTTYPE").children()) {
            const QString cast = XmlText(c.child("cast"));
            // Keeps only entries that cast to themselves: an entry X with cast X is stored, while
            // an entry KX with cast X is skipped.
            if (!cast.isEmpty() && cast == XmlName(c))
                m_elemTypes.insert(cast.toUpper(), DWORD(XmlText(c.child("data_type")).toUInt()));
        }
        return true;
    }

    BOOL GetAllILOperand(QStringList& words) override
    {
        words = m_words;
        return !words.isEmpty();
    }

    // Lists the children of one category. names and codes grow together, so equal positions belong
    // to the same child. The two unnamed int arguments are ignored.
    BOOL QueryNodeList(const QString& xpath, int nType, QStringList& names, int, QList<WORD>& codes, int) override
    {
        names.clear();
        codes.clear();
        const pugi::xml_node cat = FindCategory(xpath, nType);
        if (!cat)
            return FALSE;
        for (pugi::xml_node c : cat.children()) {
            // Skips comments and other non-element nodes, as well as the category's own caption,
            // which GetFunctionCaption returns.
            if (c.type() != pugi::node_element || std::string_view(c.name()) == "caption")
                continue;
            if (std::string_view(c.name()) == "item") {
                names << XmlText(c);
                codes << WORD(c.attribute("pic").as_int(kNotAnElement));
                continue;
            }
            const QString name = XmlName(c);
            const QString text = XmlText(c);
            // A child LD with the text Load is listed as "LD (Load)", and one without text as
            // plain "LD".
            names << (text.isEmpty() ? name : name + QStringLiteral(" (") + text + u')');
            const Instruction* in = Find(name);
            codes << WORD(in ? in->info.nElemType : kNotAnElement);
        }
        return TRUE;
    }

    BOOL QueryInstructionList(const QString& xpath, QStringList& ids, QStringList& captions) override
    {
        ids.clear();
        captions.clear();
        for (const pugi::xpath_node& n : g_SelectNodes(m_doc, xpath)) {
            const pugi::xml_node e = n.node();
            // An XPath result can be an attribute, whose node is null, and nodes without a type
            // are not categories.
            if (!e || !e.attribute("type"))
                continue;
            // These type values are what QueryNodeList and GetFunctionCaption expect, as numbers,
            // in nType.
            ids << QString::fromUtf8(e.attribute("type").value());
            captions << XmlText(e.child("caption"));
        }
        return !ids.isEmpty();
    }

    BOOL GetFunctionCaption(const QString& xpath, int nType, QString& caption) override
    {
        const pugi::xml_node cat = FindCategory(xpath, nType);
        if (!cat)
            return FALSE;
        caption = XmlText(cat.child("caption"));
        return TRUE;
    }

    BOOL GetInstructionInfo(tagInstructionInfo& info) override
    {
        const Instruction* in = Find(info.strName);
        if (!in)
            return FALSE;
        // The record is both question and answer. Copying in->info overwrites strName with the
        // upper-case description name, so the caller's spelling is saved first and put back.
        const QString asked = info.strName;
        info = in->info;
        info.strName = asked;
        return TRUE;
    }

    BOOL GetInstructionComment(const QString& name, QString& text) override
    {
        const Instruction* in = Find(name);
        if (!in)
            return FALSE;
        text = in->info.strCaption;
        return TRUE;
    }

    BOOL CheckInstruction(const QString& name, int& elemType) override
    {
        const Instruction* in = Find(name);
        // Set even when the result is FALSE, so the caller gets kNotAnElement for an unknown name.
        elemType = in ? in->info.nElemType : kNotAnElement;
        return in != nullptr;
    }

    // Accepts an operand path or a bare name. The lists are emptied even when the lookup fails,
    // and otherwise hold one entry per operand in description order.
    BOOL GetOperandTypes(const QString& path, QList<DWORD>& kinds, QList<DWORD>& indexKinds) override
    {
        kinds.clear();
        indexKinds.clear();
        const Instruction* in = FromPath(path);
        if (!in)
            return FALSE;
        for (const Operand& o : in->operands) {
            kinds << o.kinds;
            indexKinds << o.indexKinds;
        }
        return TRUE;
    }

    BOOL GetOperandTypesEx(const QString& path, QList<DWORD>& dataTypes, QList<DWORD>& ioTypes, QList<DWORD>* optional) override
    {
        dataTypes.clear();
        ioTypes.clear();
        // The third list may be null when the caller does not need it.
        if (optional)
            optional->clear();
        const Instruction* in = FromPath(path);
        if (!in)
            return FALSE;
        for (const Operand& o : in->operands) {
            dataTypes << o.dataType;
            ioTypes << o.ioType;
            if (optional)
                *optional << o.optional;
        }
        return TRUE;
    }

    BOOL GetOperandTexts(const QString& path, QStringList& descriptions, QStringList& names) override
    {
        descriptions.clear();
        names.clear();
        const Instruction* in = FromPath(path);
        if (!in)
            return FALSE;
        for (const Operand& o : in->operands) {
            descriptions << o.desc;
            names << o.name;
        }
        return TRUE;
    }

    BOOL GetOperandFlags(const QString& name, QList<DWORD>& dataTypes) override
    {
        dataTypes.clear();
        // Looks the name up directly, so an operand path is not understood here as it is in
        // GetOperandTypesEx.
        const Instruction* in = Find(name);
        if (!in)
            return FALSE;
        for (const Operand& o : in->operands)
            dataTypes << o.dataType;
        return TRUE;
    }

    BOOL GetOperandKnLimits(const QString& name, int index, int& maxKn, int& minKn, DWORD& dataType) override
    {
        const Instruction* in = Find(name);
        // index counts from 0. The negative test must precede the conversion to size_t, which
        // would turn -1 into a huge number.
        if (!in || index < 0 || size_t(index) >= in->operands.size())
            return FALSE;
        const Operand& o = in->operands[size_t(index)];
        maxKn = o.knMax;
        minKn = o.knMin;
        dataType = o.dataType;
        return TRUE;
    }

    // Unknown letters give 0, the same as an entry whose data type is 0.
    DWORD GetElemTypeCode(const QString& letters) override { return m_elemTypes.value(letters.trimmed().toUpper(), 0); }

    BOOL GetInstructionNames(QStringList& names) override
    {
        names = m_order;
        return !names.isEmpty();
    }

    void Release() override { delete this; }

private:
    const Instruction* Find(const QString& name) const
    {
        // Tries the name as given first, which suffices for names already in key form. Otherwise
        // "ld=" is converted to "LD0" and looked up again. The returned pointer is owned by the
        // index.
        auto it = m_index.constFind(name);
        if (it == m_index.constEnd())
            it = m_index.constFind(g_QueryerDescriptionForm(name));
        return it == m_index.constEnd() ? nullptr : it->get();
    }

    // "//INSTRUCTION_DESC/INSTRUCTION/<name>/operand", or a bare name.
    const Instruction* FromPath(const QString& path) const
    {
        // Strips the path to its mnemonic: "//INSTRUCTION_DESC/INSTRUCTION/MOV/operand" loses the
        // prefix, then the 8 characters of "/operand", leaving "MOV". A bare name passes through
        // both steps unchanged.
        QString name = path.trimmed();
        if (name.startsWith(kOperandPrefix, Qt::CaseInsensitive))
            name = name.mid(kOperandPrefix.size());
        if (name.endsWith(QLatin1String("/operand"), Qt::CaseInsensitive))
            name.chop(8);
        return Find(name);
    }

    pugi::xml_node FindCategory(const QString& xpath, int nType) const
    {
        // The first match wins. The attribute's presence is tested separately because as_int gives
        // 0 for a missing one, which would make untyped nodes match an nType of 0.
        for (const pugi::xpath_node& n : g_SelectNodes(m_doc, xpath))
            if (n.node() && n.node().attribute("type") && n.node().attribute("type").as_int() == nType)
                return n.node();
        return {};
    }

    pugi::xml_document m_doc;
    QHash<QString, std::shared_ptr<Instruction>> m_index;
    // Upper-case mnemonics in file order; m_words holds the display texts at the same positions.
    QStringList m_order;
    QStringList m_words;
    QHash<QString, DWORD> m_elemTypes;
};

} // namespace

// XML element names cannot contain the comparison signs, so the description spells them as digits:
// "LD>=" becomes "LD20" and "LD<>" becomes "LD12".
QString g_QueryerDescriptionForm(const QString& name)
{
    QString out = name.trimmed().toUpper();
    for (QChar& c : out) {
        if (c == u'=')
            c = u'0';
        else if (c == u'<')
            c = u'1';
        else if (c == u'>')
            c = u'2';
    }
    return out;
}

// Returns null with error filled when Load fails; otherwise the caller owns the queryer until it
// calls Release.
IInstructionQueryer* g_MakeInstructionQueryer(const QString& xml, int language, QString& error)
{
    auto* q = new CInstructionQueryer;
    if (!q->Load(xml, language, error)) {
        q->Release();
        return nullptr;
    }
    return q;
}
