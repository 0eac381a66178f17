// Build-time generator of one model library's resource table.
//
// The model descriptions are authored once for all models (models/data/*.xml); elements carry
// inclusion flags (attribute "models") and their texts per language (attributes "zh", "en",
// "ru"). For one model this tool filters the sources, expands the compact instruction source into
// the INSTRUCTION_DESC layout and writes a C++ source holding every resource as UTF-8 with a
// byte-order mark, one version per language the model ships.
//
//   resgen <data folder> <model name> <output .cpp>
#include "models/resgen/instrsource.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using instrsource::DescriptionForm;
using instrsource::InModelList;
using instrsource::Split;

struct Model {
    std::string name;
    std::vector<int> languages;
    bool numericTexts = false;
    std::vector<std::string> identifier;
};

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "resgen: %s\n", what.c_str());
    std::exit(1);
}

// Text of an element for a language: Russian falls back to English, English to Chinese.
std::string PickText(const pugi::xml_node& n, int lang)
{
    const char* zh = n.attribute("zh").value();
    const char* en = n.attribute("en").value();
    const char* ru = n.attribute("ru").value();
    if (lang == 1049 && *ru)
        return ru;
    if ((lang == 1049 || lang == 1033) && *en)
        return en;
    if (*zh)
        return zh;
    return en;
}

struct TextId {
    std::string zh, en, ru;
};

class Filter {
public:
    // firstAutoId: where the ids of texts without an "nid" of their own start in this document
    // (models with numeric text ids only).
    Filter(const Model& m, int lang, bool numeric, int firstAutoId = 0)
        : m_model(m), m_lang(lang), m_numeric(numeric), m_nextId(firstAutoId), m_lastId(firstAutoId + 9999)
    {
    }
    std::map<std::string, TextId> numericTexts;

    // Removes what the model does not have and resolves the language attributes.
    void Apply(pugi::xml_node node)
    {
        for (pugi::xml_node child = node.first_child(); child;) {
            pugi::xml_node next = child.next_sibling();
            if (child.type() == pugi::node_element) {
                pugi::xml_attribute models = child.attribute("models");
                if (models && !InModelList(models.value(), m_model.name)) {
                    node.remove_child(child);
                    child = next;
                    continue;
                }
                if (models)
                    child.remove_attribute(models);
                ResolveText(child);
                Apply(child);
            }
            child = next;
        }
    }

    void ResolveText(pugi::xml_node n)
    {
        const bool hasText = n.attribute("zh") || n.attribute("en") || n.attribute("ru");
        pugi::xml_attribute nid = n.attribute("nid");
        if (!hasText && !nid)
            return;
        std::string text = PickText(n, m_lang);
        if (m_numeric) {
            // Every text of such a model is an id; one id per distinct text.
            const TextId t{n.attribute("zh").value(), n.attribute("en").value(), n.attribute("ru").value()};
            std::string id = nid ? nid.value() : std::string();
            if (id.empty()) {
                const std::string key = t.zh + '\x1f' + t.en + '\x1f' + t.ru;
                auto it = m_autoIds.find(key);
                if (it == m_autoIds.end()) {
                    if (m_nextId <= 0 || m_nextId > m_lastId)
                        Fail("model " + m_model.name + ": no numeric text id left for \"" + t.zh + "\"");
                    it = m_autoIds.emplace(key, std::to_string(m_nextId++)).first;
                }
                id = it->second;
            }
            numericTexts[id] = t;
            text = id;
        }
        for (const char* a : {"zh", "en", "ru", "nid"})
            n.remove_attribute(a);
        n.text().set(text.c_str());
    }

private:
    const Model& m_model;
    int m_lang;
    bool m_numeric;
    int m_nextId, m_lastId;
    std::map<std::string, std::string> m_autoIds;
};

// The table the reader resolves the ids through, appended to the document's root.
void AppendTable(pugi::xml_node root, const std::map<std::string, TextId>& ids)
{
    if (ids.empty())
        return;
    pugi::xml_node table = root.append_child("TextTable");
    for (const auto& [id, t] : ids) {
        pugi::xml_node e = table.append_child("Text");
        e.append_attribute("id").set_value(id.c_str());
        e.append_attribute("zh").set_value(t.zh.c_str());
        e.append_attribute("en").set_value(t.en.c_str());
    }
}

// The reader turns every text of the document that equals an id into that id's text, so no
// value that is not a text (a code, a kind mask, a size) may read like one. `withIds` and
// `plain` are the same document built with and without ids.
void CheckTextIds(pugi::xml_node withIds, pugi::xml_node plain, const std::map<std::string, TextId>& ids,
                  const std::string& what)
{
    pugi::xml_node a = withIds.first_child(), b = plain.first_child();
    for (; a && b; a = a.next_sibling(), b = b.next_sibling()) {
        if (a.type() == pugi::node_pcdata && ids.count(a.value()) && std::string(a.value()) == b.value())
            Fail(what + ": the value " + a.value() + " of <" + withIds.name() + "> reads like a text id");
        CheckTextIds(a, b, ids, what);
    }
    if (a || b)
        Fail(what + ": the documents with and without text ids differ in shape");
}

// Element names are upper case, with comparison signs as digits: "=" 0, "<" 1, ">" 2.
unsigned long KindMask(const std::map<std::string, unsigned long>& kinds, const std::string& spec,
                       const std::string& where)
{
    // "WS" or "WS|STR" or a decimal number.
    unsigned long mask = 0;
    for (const std::string& part : Split(spec, '|')) {
        if (part.empty())
            continue;
        auto it = kinds.find(part);
        if (it != kinds.end()) {
            mask |= it->second;
        } else {
            char* end = nullptr;
            unsigned long v = std::strtoul(part.c_str(), &end, 10);
            if (end == part.c_str() || *end)
                Fail("unknown operand kind '" + part + "' in " + where);
            mask |= v;
        }
    }
    return mask;
}

void AddText(pugi::xml_node parent, const char* name, const std::string& text)
{
    parent.append_child(name).text().set(text.c_str());
}

// The operand kind bits whose elements the model's hardware (HARDWAREDEF, filtered for the
// model) has: constants and texts always, an element kind only when its register is there. An
// operand then offers the model's own kinds, to the entry's tip as to the verifier.
unsigned long ModelKinds(const pugi::xml_document& hw)
{
    static const std::pair<int, const char*> registers[] = {
        {1, "X"},  {2, "Y"},  {3, "M"},  {4, "S"},  {5, "LM"},  {6, "SM"},  {7, "D"},  {8, "SD"}, {9, "C"}, {10, "T"},
        {11, "V"}, {12, "Z"}, {13, "X"}, {14, "Y"}, {15, "M"}, {16, "S"}, {17, "LM"}, {18, "SM"}, {21, "D"}, {22, "R"}, {24, "W"}};
    const pugi::xml_node elements = hw.child("HARDWAREDEF").child("SoftElement");
    if (!elements)
        Fail("hardware description has no SoftElement");
    unsigned long mask = (1ul << 0) | (1ul << 19) | (1ul << 20) | (1ul << 23);
    for (const auto& [bit, letters] : registers)
        if (elements.child(letters))
            mask |= 1ul << bit;
    return mask;
}

// Expands the compact instruction source (root INSTRUCTION_SRC, already filtered for the model
// and language) into the INSTRUCTION_DESC document; operands accept the kinds of `modelKinds`.
void ExpandInstructions(const pugi::xml_document& src, unsigned long modelKinds, pugi::xml_document& out)
{
    pugi::xml_node srcRoot = src.child("INSTRUCTION_SRC");
    if (!srcRoot)
        Fail("instruction source has no INSTRUCTION_SRC root");

    std::map<std::string, unsigned long> kinds;
    for (pugi::xml_node k : srcRoot.child("KINDS").children("kind")) {
        unsigned long mask = 0;
        for (const std::string& b : Split(k.attribute("bits").value(), ','))
            mask |= 1ul << std::atoi(b.c_str());
        kinds[k.attribute("name").value()] = mask;
    }

    pugi::xml_node root = out.append_child("INSTRUCTION_DESC");
    pugi::xml_node ins = root.append_child("INSTRUCTION");

    struct Member {
        std::string name, caption;
    };
    std::map<int, std::vector<Member>> funcMembers, treeMembers;
    std::set<std::string> seen;

    for (pugi::xml_node i : srcRoot.child("INSTRUCTION").children("I")) {
        const std::string display = i.attribute("n").value();
        const std::string name = DescriptionForm(display);
        if (name.empty())
            Fail("instruction without a name");
        if (!seen.insert(name).second)
            Fail("instruction " + display + " described twice");
        pugi::xml_node e = ins.append_child(name.c_str());
        AddText(e, "ins_type", i.attribute("it").as_string("1"));
        AddText(e, "elem_type", i.attribute("et").as_string("5"));
        AddText(e, "scope", i.attribute("sc").as_string("7"));
        AddText(e, "code", i.attribute("code").value());
        int count = 0;
        for (pugi::xml_node o = i.child("o"); o; o = o.next_sibling("o"))
            ++count;
        AddText(e, "operand_num", std::to_string(count));
        if (i.attribute("more"))
            AddText(e, "operand_more", i.attribute("more").value());
        if (display != name)
            AddText(e, "display", display);
        const std::string caption = i.text().get();
        AddText(e, "caption", caption);
        if (i.attribute("guide"))
            AddText(e, "guide", i.attribute("guide").value());
        int id = 0;
        for (pugi::xml_node o = i.child("o"); o; o = o.next_sibling("o"), ++id) {
            pugi::xml_node op = e.append_child("operand");
            op.append_attribute("id").set_value(id);
            const std::string where = display + " operand " + std::to_string(id);
            AddText(op, "oper_desc", o.text().get());
            AddText(op, "oper_name", o.attribute("s").value());
            AddText(op, "data_type", o.attribute("t").as_string("4"));
            AddText(op, "io_type", o.attribute("io").as_string("0"));
            const unsigned long accepted = KindMask(kinds, o.attribute("k").value(), where) & modelKinds;
            if (!accepted)
                Fail(where + " accepts no operand kind");
            // Only accepted kinds can carry an index register.
            const unsigned long indexed = KindMask(kinds, o.attribute("z").value(), where) & accepted;
            AddText(op, "input_type", std::to_string(accepted));
            AddText(op, "input_type_Z", std::to_string(indexed));
            AddText(op, "optional", o.attribute("opt").as_string("0"));
            if (o.attribute("knmax") || o.attribute("knmin")) {
                AddText(op, "kn_max", o.attribute("knmax").as_string("0"));
                AddText(op, "kn_min", o.attribute("knmin").as_string("0"));
            }
        }
        // Group 0 lists every application instruction.
        if (std::string(i.attribute("it").as_string("1")) == "1")
            funcMembers[0].push_back({name, caption});
        for (const std::string& f : Split(i.attribute("fn").value(), ','))
            if (std::atoi(f.c_str()) != 0)
                funcMembers[std::atoi(f.c_str())].push_back({name, caption});
        if (i.attribute("tree"))
            treeMembers[i.attribute("tree").as_int()].push_back({name, caption});
    }

    root.append_copy(srcRoot.child("CASTTYPE"));
    root.append_copy(srcRoot.child("PhaseDiv"));

    // Function groups; group 0 lists every application instruction the model has.
    pugi::xml_node func = root.append_child("FUNCTYPE");
    for (pugi::xml_node f : srcRoot.child("FUNCTYPE").children("function")) {
        const int type = f.attribute("type").as_int();
        pugi::xml_node g = func.append_child("function");
        g.append_attribute("type").set_value(type);
        AddText(g, "caption", f.text().get());
        for (const Member& m : funcMembers[type])
            g.append_child(m.name.c_str());
    }
    pugi::xml_node tree = root.append_child("INSTRUCTTYPE");
    for (pugi::xml_node f : srcRoot.child("INSTRUCTTYPE").children("instruct")) {
        const int type = f.attribute("type").as_int();
        pugi::xml_node g = tree.append_child("instruct");
        g.append_attribute("type").set_value(type);
        AddText(g, "caption", f.text().get());
        for (const Member& m : treeMembers[type])
            AddText(g, m.name.c_str(), m.caption);
    }
    root.append_copy(srcRoot.child("SFCINSTRUCTTYPE"));
}

void NumberInstructions(pugi::xml_document& src)
{
    // Codes are given in source order before any model filtering, so one mnemonic has the same
    // code in every model; explicit codes (the guided motion instructions) are kept.
    int next = 1;
    for (pugi::xml_node i : src.child("INSTRUCTION_SRC").child("INSTRUCTION").children("I")) {
        if (!i.attribute("code"))
            i.append_attribute("code").set_value(next);
        ++next;
    }
}

std::string ToUtf8Text(const pugi::xml_document& doc)
{
    std::ostringstream os;
    doc.save(os, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + os.str();
}

void Load(pugi::xml_document& doc, const std::string& path)
{
    pugi::xml_parse_result r = doc.load_file(path.c_str());
    if (!r)
        Fail(path + ": " + r.description() + " at offset " + std::to_string(r.offset));
}

struct Resource {
    std::string type;
    int id;
    int lang;
    std::string bytes;
};

void WriteSource(const std::string& path, const std::vector<Resource>& res)
{
    std::ofstream os(path, std::ios::binary);
    if (!os)
        Fail("cannot write " + path);
    os << "// Generated from models/data by resgen; do not edit.\n#include \"models/modelres.h\"\n\n";
    int n = 0;
    for (const Resource& r : res) {
        os << "static const char r" << n++ << "[] =\n\"";
        int col = 0;
        for (unsigned char c : r.bytes) {
            if (col > 100) {
                os << "\"\n\"";
                col = 0;
            }
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
                os << c;
                ++col;
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\%03o", c);
                os << buf;
                col += 4;
            }
        }
        os << "\";\n";
    }
    os << "\nconst ModelResource g_modelResources[] = {\n";
    n = 0;
    for (const Resource& r : res) {
        os << "    {\"" << r.type << "\", " << r.id << ", " << r.lang << ", r" << n << ", sizeof(r" << n
           << ") - 1},\n";
        ++n;
    }
    os << "    {nullptr, 0, 0, nullptr, 0},\n};\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        Fail("usage: resgen <data folder> <model> <output.cpp>");
    const std::string dir = argv[1];
    Model model;
    model.name = argv[2];

    pugi::xml_document models;
    Load(models, dir + "/models.xml");
    pugi::xml_node m = models.child("MODELS").find_child_by_attribute("Model", "name", model.name.c_str());
    if (!m)
        Fail("model " + model.name + " is not in models.xml");
    for (const std::string& l : Split(m.attribute("languages").value(), ','))
        model.languages.push_back(std::atoi(l.c_str()));
    model.numericTexts = m.attribute("numeric").as_int() != 0;
    model.identifier = Split(m.attribute("identifier").value(), ';');
    if (model.languages.empty() || model.identifier.empty())
        Fail("model " + model.name + " lacks languages or identifier");

    const std::string bom = "\xEF\xBB\xBF";
    std::vector<Resource> res;
    for (int lang : model.languages) {
        // Built once with the model's texts and, for a model with numeric text ids, once with
        // plain texts to prove that no other value reads like an id.
        struct Docs {
            pugi::xml_document hw, ins, spec;
            std::map<std::string, TextId> hwIds, insIds, specIds;
        };
        const auto build = [&](Docs& d, bool numeric) {
            Filter hwFilter(model, lang, numeric, 74000);
            Load(d.hw, dir + "/hardware.xml");
            hwFilter.Apply(d.hw);
            d.hwIds = hwFilter.numericTexts;

            Filter insFilter(model, lang, numeric, 80000);
            pugi::xml_document insSrc;
            Load(insSrc, dir + "/instructions.xml");
            NumberInstructions(insSrc);
            insFilter.Apply(insSrc);
            ExpandInstructions(insSrc, ModelKinds(d.hw), d.ins);
            d.insIds = insFilter.numericTexts;

            Filter specFilter(model, lang, numeric, 90000);
            Load(d.spec, dir + "/modules.xml");
            specFilter.Apply(d.spec);
            d.specIds = specFilter.numericTexts;
        };
        Docs docs;
        build(docs, model.numericTexts);
        if (model.numericTexts) {
            Docs plain;
            build(plain, false);
            CheckTextIds(docs.hw, plain.hw, docs.hwIds, model.name + " hardware");
            CheckTextIds(docs.ins, plain.ins, docs.insIds, model.name + " instructions");
            CheckTextIds(docs.spec, plain.spec, docs.specIds, model.name + " modules");
        }
        AppendTable(docs.hw.child("HARDWAREDEF"), docs.hwIds);
        AppendTable(docs.ins.child("INSTRUCTION_DESC"), docs.insIds);
        AppendTable(docs.spec.child("Modules"), docs.specIds);
        res.push_back({"HARDWARE_CONFIG", 1000, lang, bom + ToUtf8Text(docs.hw)});
        res.push_back({"INSTRUCTION_DESCRIB", 1001, lang, bom + ToUtf8Text(docs.ins)});
        res.push_back({"SPEC_MODULES", 1003, lang, bom + ToUtf8Text(docs.spec)});
    }
    std::string ident;
    for (size_t i = 0; i < model.identifier.size(); ++i)
        ident += (i ? "\r\n" : "") + model.identifier[i] + ";";
    res.push_back({"MODULE_IDENTIFIER", 1002, 2052, bom + ident});
    WriteSource(argv[3], res);
    return 0;
}
