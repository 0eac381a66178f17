// helpgen: writes the suite's help pages from the instruction source the model descriptions
// are generated from, so the reference always tells what the models accept. One folder per
// interface language (2052 Chinese, 1033 English) with the contents page, an index of every
// keyword, one page per instruction and the keyword table the help window looks words up in.
//
//   helpgen <models/data> <help/pages> <output folder>
#include "models/resgen/instrsource.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using instrsource::DescriptionForm;
using instrsource::InModelList;
using instrsource::Split;

// Ends the run at the first error; pages written up to then stay. Being noreturn, it lets T use
// its iterator right after the check.
[[noreturn]] void Fail(const std::string& what)
{
    std::cerr << "helpgen: " << what << "\n";
    std::exit(1);
}

// Each character is replaced once, so the text must come in unescaped: a second pass would escape
// the ampersands of the first. The bytes of UTF-8 letters pass through unchanged.
std::string Html(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// One output language. attr does double duty: it names the XML attribute that CGen::Attr reads,
// and it selects the column of Texts in CGen::T.
struct tagLang {
    std::string folder;  // "2052"
    std::string attr;    // "zh"
};

// The generator's own texts, Chinese first.
const std::map<std::string, std::pair<std::string, std::string>>& Texts()
{
    // Built once, on the first call. The keys k0 to k4 are composed in main from an instruction's
    // it number, so the numbers in instructions.xml and these keys have to match.
    static const std::map<std::string, std::pair<std::string, std::string>> t = {
        {"title", {"Tessaly Quillet 帮助", "Tessaly Quillet Help"}},
        {"contents", {"目录", "Contents"}},
        {"topics", {"使用说明", "Using the environment"}},
        {"reference", {"指令参考", "Instruction reference"}},
        {"index", {"索引", "Index"}},
        {"other", {"其它指令", "Other instructions"}},
        {"operands", {"操作数", "Operands"}},
        {"operand", {"操作数", "Operand"}},
        {"desc", {"说明", "Description"}},
        {"dir", {"方向", "Direction"}},
        {"type", {"数据类型", "Data type"}},
        {"elems", {"可用元件", "Elements"}},
        {"indexed", {"可变址 (Z)", "Indexed (Z)"}},
        {"noops", {"该指令没有操作数。", "The instruction has no operands."}},
        {"kind", {"指令类别", "Kind"}},
        {"groups", {"功能分组", "Function groups"}},
        {"tree", {"指令树分组", "Instruction tree group"}},
        {"scope", {"可用程序", "Programs"}},
        {"models", {"适用机型", "Models"}},
        {"more", {"可追加操作数", "Further operands"}},
        {"example", {"示例 (指令表)", "Example (instruction list)"}},
        {"exnote", {"示例中的元件仅作说明，可换为表中列出的其它元件。",
                    "The elements of the example only illustrate; any element the table lists may stand in their place."}},
        {"optional", {"可省略", "optional"}},
        {"kn", {"位组位数", "Kn digits"}},
        {"yes", {"是", "yes"}},
        {"no", {"否", "no"}},
        {"main", {"主程序", "main program"}},
        {"sub", {"子程序", "subroutine"}},
        {"int", {"中断程序", "interrupt routine"}},
        {"in", {"输入", "IN"}},
        {"out", {"输出", "OUT"}},
        {"inout", {"输入输出", "IN_OUT"}},
        {"temp", {"临时", "TEMP"}},
        {"k0", {"基本指令 (触点与线圈)", "Basic instruction (contact or coil)"}},
        {"k1", {"应用指令", "Application instruction"}},
        {"k2", {"比较触点", "Comparison contact"}},
        {"k3", {"连接与逻辑栈指令", "Connection and logic stack instruction"}},
        {"k4", {"步进梯形图指令", "Step ladder instruction"}},
        {"back", {"返回目录", "Back to the contents"}},
        {"behaviour", {"执行说明", "How it works"}},
    };
    return t;
}

class CGen {
public:
    CGen(const tagLang& lang) : m_lang(lang) {}

    // Returns plain text, the second column for any attr but zh. An unknown key is fatal, so an it
    // value outside 0 to 4 stops the generator here.
    std::string T(const std::string& key) const
    {
        auto it = Texts().find(key);
        if (it == Texts().end())
            Fail("no text " + key);
        return m_lang.attr == "zh" ? it->second.first : it->second.second;
    }
    // A node without a text in this language falls back to en, so a missing translation shows as
    // English; with neither attribute the result is empty. The text is not escaped yet.
    std::string Attr(pugi::xml_node n) const
    {
        std::string s = n.attribute(m_lang.attr.c_str()).value();
        return s.empty() ? n.attribute("en").value() : s;
    }

private:
    tagLang m_lang;
};

// The title is escaped here and the body is not: callers pass the title as plain text and the body
// as finished HTML.
std::string Page(const std::string& title, const std::string& body)
{
    std::ostringstream os;
    os << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << Html(title) << "</title>\n"
       << "<style>body{font-size:10pt} h1{font-size:15pt} h2{font-size:12pt;margin-top:14px} "
          "table{border-collapse:collapse} th,td{border:1px solid #b0b0b0;padding:3px 6px} "
          "th{background:#e8ecf2;white-space:nowrap} pre{background:#f4f4f4;padding:6px} .cap{color:#404040}</style>\n"
       << "</head><body>\n"
       << body;
    os << "</body></html>\n";
    return os.str();
}

// Both streams are binary, so the comparison is byte for byte. The inner block closes the reading
// stream before the file is opened for writing.
void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // Rewritten only when it changes, so a rebuild does not touch the pages.
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == text)
                return;
        }
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        Fail("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read " + path.string());
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

struct tagKindInfo {
    int bit;
    std::string letters;  // what an operand of the kind is written with
};

// The operand kinds in the order the example prefers them, with the element written for each.
const std::vector<std::pair<int, std::string>>& ExampleKinds()
{
    // The order is the preference: ExampleOperand takes the first kind whose bit the operand
    // accepts, so one that takes both D (7) and X (13) is shown with D. The numbers are the same
    // bit positions that main counts off the CASTTYPE children, and the two must agree. Some texts
    // only mark a form, such as the lone quote that becomes a quoted string.
    static const std::vector<std::pair<int, std::string>> k = {
        {7, "D"}, {0, "K"}, {14, "Y"}, {15, "M"}, {13, "X"}, {10, "T"}, {9, "C"}, {16, "S"},
        {19, "F"}, {20, "H"}, {23, "\""}, {3, "K2M"}, {2, "K2Y"}, {1, "K2X"}, {22, "R"}, {11, "V"},
        {12, "Z"}, {8, "SD"}, {18, "SM"}, {17, "LM"}, {21, "D.0"}, {24, "W"}, {4, "K2S"}, {5, "K2LM"}, {6, "K2SM"},
    };
    return k;
}

// index counts the operands of the same direction before this one: sources read D0, D1, ...,
// destinations write D100, D101, ...; a second source takes a constant where it may.
std::string ExampleOperand(unsigned long accepted, unsigned dataType, int ioType, int index)
{
    // The bits are those of typeNames in main: 8 and 16 are DWORD and DINT, 2 and 4 WORD and INT.
    // Only an operand limited to the wide types steps by two registers, as each value fills two: a
    // type of 24 gives D0 and D2, a type of 20 gives D0 and D1.
    const bool dword = (dataType & (8 | 16)) && !(dataType & (2 | 4));
    const int step = dword ? 2 : 1;
    // Comes before the preference list, which would pick D first. An instruction with two sources
    // and one destination, where all take registers and the sources constants too, thus reads D0
    // K10 D100.
    if (ioType == 0 && index > 0 && (accepted & 1ul))
        return "K10";
    for (const auto& [bit, letters] : ExampleKinds()) {
        if (!(accepted & (1ul << bit)))
            continue;
        if (bit == 0 && ioType != 0)
            continue;  // a constant is never written to
        if (letters == "D")
            return "D" + std::to_string(ioType == 0 ? index * step : 100 + index * step);
        // Reached only by a first source that takes a constant but no D register.
        if (letters == "K")
            return "K10";
        if (letters == "F")
            return "F1.5";
        if (letters == "H")
            return "H0FF";
        if (letters == "\"")
            return "\"ABC\"";
        if (letters == "D.0")
            return "D0.0";
        if (letters == "S")
            return "S20";
        // The digit in the table is a placeholder. Kn counts groups of four bits, so a 16-bit
        // operand gets K4 and a 32-bit one K8: K2M becomes K4M0 or K8M0.
        if (letters.size() >= 2 && letters[0] == 'K' && letters[1] >= '0' && letters[1] <= '9')
            return (dword ? std::string("K8") : std::string("K4")) + letters.substr(2) + "0";
        return letters + std::to_string(index);
    }
    return "K10";
}

}  // namespace

// Reads both XML files and builds the kind tables once, then makes a full set of pages for each
// language. Within a pass the order matters: the instruction loop writes its pages and fills
// entries and byTree, the topic loop copies the pages written by hand and fills topics and
// topicIds, and only then can the contents page, the index and the keyword table be written from
// these lists. An unreadable input or an unknown text key ends the run through Fail.
int main(int argc, char** argv)
{
    if (argc != 4)
        Fail("usage: helpgen <models/data> <help/pages> <output folder>");
    const fs::path data = argv[1], pages = argv[2], out = argv[3];

    pugi::xml_document src;
    if (!src.load_file((data / "instructions.xml").c_str()))
        Fail("cannot read " + (data / "instructions.xml").string());
    pugi::xml_document modelsDoc;
    if (!modelsDoc.load_file((data / "models.xml").c_str()))
        Fail("cannot read " + (data / "models.xml").string());
    std::vector<std::string> models;
    for (pugi::xml_node m : modelsDoc.child("MODELS").children("Model"))
        models.push_back(m.attribute("name").value());

    pugi::xml_node root = src.child("INSTRUCTION_SRC");
    // Each named kind is a set of bits: a bits list of 1,2,3 gives 2 + 4 + 8 = 14. The positions
    // have to stay below the width of unsigned long.
    std::map<std::string, unsigned long> kinds;
    for (pugi::xml_node k : root.child("KINDS").children("kind")) {
        unsigned long mask = 0;
        for (const std::string& b : Split(k.attribute("bits").value(), ','))
            mask |= 1ul << std::atoi(b.c_str());
        kinds[k.attribute("name").value()] = mask;
    }
    // Joins names and plain numbers: a part found in kinds adds that mask, any other is read as a
    // decimal mask, so 128 stands for bit 7. A part that is neither adds nothing.
    auto kindMask = [&](const std::string& spec) {
        unsigned long mask = 0;
        for (const std::string& part : Split(spec, '|')) {
            if (part.empty())
                continue;
            auto it = kinds.find(part);
            mask |= it != kinds.end() ? it->second : std::strtoul(part.c_str(), nullptr, 10);
        }
        return mask;
    };
    // Operand kind bit -> its name as the element tables write it.
    std::map<int, std::string> kindNames;
    {
        // The bit number is just the position among the CASTTYPE children, so a child inserted in
        // the middle renumbers all that follow.
        int bit = 0;
        for (pugi::xml_node k = root.child("CASTTYPE").first_child(); k; k = k.next_sibling(), ++bit) {
            std::string n = k.name();
            if (n.size() > 2 && n[0] == 'K' && n[1] == 'N')
                n = "Kn" + n.substr(2);
            else if (n == "DXY")
                n = "Dx.y";
            else if (n == "STR")
                n = "\"...\"";
            kindNames[bit] = n;
        }
    }

    for (const tagLang& lang : {tagLang{"2052", "zh"}, tagLang{"1033", "en"}}) {
        const CGen g(lang);
        const fs::path dir = out / lang.folder;
        struct tagEntry {
            std::string display, file, caption;
        };
        std::vector<tagEntry> entries;
        // Holds positions in entries and not pointers, since entries may move its elements as it
        // grows. The order of the map is also the order of the groups on the contents page.
        std::map<int, std::vector<size_t>> byTree;

        for (pugi::xml_node i : root.child("INSTRUCTION").children("I")) {
            const std::string display = i.attribute("n").value();
            // The element name serves as the file name of the page and of its hand-written note;
            // the display name, which may hold characters like >, appears only in text.
            const std::string desc = DescriptionForm(display);
            const std::string caption = g.Attr(i);
            const int insType = i.attribute("it").as_int(1);
            std::ostringstream b;
            b << "<h1>" << Html(display) << "</h1>\n<p class=\"cap\">" << Html(caption) << "</p>\n";
            b << "<table>\n<tr><th>" << g.T("kind") << "</th><td>" << g.T("k" + std::to_string(insType))
              << "</td></tr>\n";
            std::string groupText;
            for (const std::string& f : Split(i.attribute("fn").value(), ',')) {
                if (f.empty())
                    continue;
                // A group number that FUNCTYPE does not list is left out without an error.
                pugi::xml_node fn = root.child("FUNCTYPE").find_child_by_attribute("function", "type", f.c_str());
                if (fn) {
                    if (!groupText.empty())
                        groupText += ", ";
                    groupText += Html(g.Attr(fn));
                }
            }
            // The group the instruction pane files it under comes first: that is where the user
            // found it; the function groups are those of the application instruction dialog.
            if (pugi::xml_node tree = i.attribute("tree")
                                          ? root.child("INSTRUCTTYPE").find_child_by_attribute("instruct", "type", i.attribute("tree").value())
                                          : pugi::xml_node())
                b << "<tr><th>" << g.T("tree") << "</th><td>" << Html(g.Attr(tree)) << "</td></tr>\n";
            if (!groupText.empty())
                b << "<tr><th>" << g.T("groups") << "</th><td>" << groupText << "</td></tr>\n";
            // A mask of 1 for main program, 2 for subroutine and 4 for interrupt routine, so 5
            // lists the first and the last; without the attribute all three apply.
            const int scope = i.attribute("sc").as_int(7);
            std::string scopeText;
            for (auto [bit, key] : {std::pair{1, "main"}, std::pair{2, "sub"}, std::pair{4, "int"}})
                if (scope & bit)
                    scopeText += (scopeText.empty() ? "" : ", ") + g.T(key);
            b << "<tr><th>" << g.T("scope") << "</th><td>" << scopeText << "</td></tr>\n";
            std::string modelText;
            // Without a models attribute the instruction is listed for every model, in the order
            // of models.xml.
            for (const std::string& m : models)
                if (!i.attribute("models") || InModelList(i.attribute("models").value(), m))
                    modelText += (modelText.empty() ? "" : ", ") + m;
            b << "<tr><th>" << g.T("models") << "</th><td>" << modelText << "</td></tr>\n";
            if (i.attribute("more"))
                b << "<tr><th>" << g.T("more") << "</th><td>" << i.attribute("more").as_int() << "</td></tr>\n";
            b << "</table>\n";

            b << "<h2>" << g.T("operands") << "</h2>\n";
            std::vector<std::string> example;
            if (!i.child("o")) {
                b << "<p>" << g.T("noops") << "</p>\n";
            } else {
                b << "<table>\n<tr><th>" << g.T("operand") << "</th><th>" << g.T("desc") << "</th><th>" << g.T("dir")
                  << "</th><th>" << g.T("type") << "</th><th>" << g.T("elems") << "</th><th>" << g.T("indexed")
                  << "</th></tr>\n";
                // Every direction other than IN counts as a destination, so an IN_OUT operand
                // followed by an OUT one, both on 16-bit registers, is shown as D100 and D101.
                int sources = 0, destinations = 0;
                for (pugi::xml_node o = i.child("o"); o; o = o.next_sibling("o")) {
                    const unsigned long accepted = kindMask(o.attribute("k").value());
                    // Masked so that the indexed column cannot name an element the operand does
                    // not take at all.
                    const unsigned long indexed = kindMask(o.attribute("z").value()) & accepted;
                    const unsigned dataType = o.attribute("t").as_uint(4);
                    const int io = o.attribute("io").as_int(0);
                    std::string types;
                    // The place in the array is the bit of the type, so a t of 6 lists WORD and
                    // INT; the default of 4 is INT.
                    const char* typeNames[] = {"BOOL", "WORD", "INT", "DWORD", "DINT", "REAL"};
                    // Has to come before the bit tests, because 65535 has all six bits set and
                    // would list every type.
                    if (dataType == 65535) {
                        types = "STRING";
                    } else {
                        for (int t = 0; t < 6; ++t)
                            if (dataType & (1u << t))
                                types += (types.empty() ? "" : ", ") + std::string(typeNames[t]);
                    }
                    std::string elems, idx;
                    for (const auto& [bit, name] : kindNames) {
                        if (accepted & (1ul << bit))
                            elems += (elems.empty() ? "" : ", ") + Html(name);
                        if (indexed & (1ul << bit))
                            idx += (idx.empty() ? "" : ", ") + Html(name);
                    }
                    std::string descText = Html(g.Attr(o));
                    if (o.attribute("opt").as_int() == 1)
                        descText += " (" + g.T("optional") + ")";
                    // One of the two limits is enough to show the range, as the other has a
                    // default: a knmax of 4 alone gives 1-4.
                    if (o.attribute("knmax") || o.attribute("knmin"))
                        descText += "<br>" + g.T("kn") + ": " + o.attribute("knmin").as_string("1") + "-" +
                                    o.attribute("knmax").as_string("8");
                    const char* dirKeys[] = {"in", "out", "inout", "temp"};
                    b << "<tr><td>" << Html(o.attribute("s").value()) << "</td><td>" << descText << "</td><td>"
                      << g.T(dirKeys[io >= 0 && io <= 3 ? io : 0]) << "</td><td>" << types << "</td><td>" << elems
                      << "</td><td>" << (idx.empty() ? g.T("no") : idx) << "</td></tr>\n";
                    example.push_back(ExampleOperand(accepted, dataType, io, io == 0 ? sources++ : destinations++));
                }
                b << "</table>\n";
            }

            // What an instruction does, where the table above cannot say it, is written by
            // hand beside the topics (ins/<name>.html, a fragment of the page's body).
            if (const fs::path note = pages / lang.folder / "ins" / (desc + ".html"); fs::is_regular_file(note))
                b << "<h2>" << g.T("behaviour") << "</h2>\n" << ReadFile(note);

            b << "<h2>" << g.T("example") << "</h2>\n<pre>";
            std::string line = display;
            for (const std::string& e : example)
                line += " " + e;
            const int elemType = i.attribute("et").as_int(5);
            // Application and connection instructions, and basic ones with an et of 6, get a
            // contact in front of them; the others are shown on a line of their own. The et
            // default of 5 adds no contact.
            if (insType == 1 || (insType == 0 && elemType == 6) || insType == 3)
                b << "LD    X0\n";
            b << Html(line) << "</pre>\n<p>" << g.T("exnote") << "</p>\n";
            b << "<p><a href=\"../index.html\">" << g.T("back") << "</a></p>\n";

            // The path is relative to the language folder, where the contents and index pages
            // stand, so it serves there as a link unchanged. The entry is pushed first because
            // byTree then stores its position as the size less one.
            entries.push_back({display, "ins/" + desc + ".html", caption});
            // Instructions of no ladder-tree group come last.
            byTree[i.attribute("tree") ? i.attribute("tree").as_int() : 1 << 30].push_back(entries.size() - 1);
            Write(dir / "ins" / (desc + ".html"), Page(display + " - " + caption, b.str()));
        }

        // The topics written by hand, copied as they are: the folder's own and the dialogs' (dlg/).
        std::vector<std::pair<std::string, std::string>> topics;  // file, title
        std::vector<std::pair<std::string, std::string>> topicIds;  // the id a window asks for, file
        const fs::path topicDir = pages / lang.folder;
        // The subfolder stays part of the file name, so the copy keeps its place and the links
        // match. The scan does not descend into subfolders, so the fragments in ins/ are not taken
        // for topics.
        for (const std::string sub : {"", "dlg/"}) {
            const fs::path folder = topicDir / sub;
            if (!fs::is_directory(folder))
                continue;
            std::vector<fs::path> files;
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().extension() == ".html")
                    files.push_back(e.path());
            // A directory is listed in no fixed order; sorting keeps the contents page the same
            // from run to run, so Write can leave it alone.
            std::sort(files.begin(), files.end());
            for (const fs::path& f : files) {
                const std::string text = ReadFile(f);
                const std::string file = sub + f.filename().string();
                const size_t a = text.find("<title>"), z = text.find("</title>");
                // The 7 skips the opening tag: with that tag at 10 and the closing one at 25, the
                // title is the 8 characters from 17 on. A page without a title goes by its file
                // name.
                const std::string title = a != std::string::npos && z > a ? text.substr(a + 7, z - a - 7) : f.stem().string();
                topics.push_back({file, title});
                // A topic a window opens with F1 names itself: <meta name="helpid" content="...">
                // (a dialog's: HIDD_ and its template id).
                const std::string tag = "<meta name=\"helpid\" content=\"";
                if (const size_t m = text.find(tag); m != std::string::npos) {
                    // The tag text includes the opening quote, so the id starts right behind it
                    // and runs to the next quote. Only the first such tag of a page counts.
                    const size_t from = m + tag.size(), to = text.find('"', from);
                    if (to != std::string::npos)
                        topicIds.push_back({text.substr(from, to - from), file});
                }
                Write(dir / file, text);
            }
        }

        std::ostringstream c;
        c << "<h1>" << g.T("title") << "</h1>\n<h2>" << g.T("topics") << "</h2>\n<ul>\n";
        // Titles cut from a page are HTML already and so are not escaped again.
        for (const auto& [file, title] : topics)
            c << "<li><a href=\"" << file << "\">" << title << "</a></li>\n";
        c << "<li><a href=\"keywords.html\">" << g.T("index") << "</a></li>\n</ul>\n<h2>" << g.T("reference")
          << "</h2>\n";
        for (const auto& [tree, members] : byTree) {
            // Stays in use for a tree number that INSTRUCTTYPE does not list, as well as for
            // instructions without one.
            std::string caption = g.T("other");
            if (tree != 1 << 30)
                if (pugi::xml_node t = root.child("INSTRUCTTYPE").find_child_by_attribute("instruct", "type",
                                                                                         std::to_string(tree).c_str()))
                    caption = g.Attr(t);
            c << "<h3>" << Html(caption) << "</h3>\n<p>";
            bool first = true;
            for (size_t m : members) {
                c << (first ? "" : " &middot; ") << "<a href=\"" << entries[m].file << "\">" << Html(entries[m].display)
                  << "</a>";
                first = false;
            }
            c << "</p>\n";
        }
        Write(dir / "index.html", Page(g.T("title"), c.str()));

        // The index page and the keyword table: every instruction by its display and element names.
        std::vector<size_t> order(entries.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return entries[a].display < entries[b].display; });
        // One walk feeds both the index page and the table. A table row is word, file, caption and
        // a flag, parted by tabs and not escaped, so no field may hold a tab or a line break.
        std::ostringstream x, tsv;
        x << "<h1>" << g.T("index") << "</h1>\n<table>\n";
        // Display names, element names and topic ids share this set, so each word gets one row and
        // the first to claim it keeps it.
        std::set<std::string> seen;
        for (size_t k : order) {
            const tagEntry& e = entries[k];
            x << "<tr><td><a href=\"" << e.file << "\">" << Html(e.display) << "</a></td><td>" << Html(e.caption)
              << "</td></tr>\n";
            // The element name ("LD20" for "LD>=") finds the page too but is not listed.
            if (seen.insert(e.display).second)
                tsv << e.display << '\t' << e.file << '\t' << e.caption << "\t0\n";
            // For LD>= two rows come out, LD>= with flag 0 and LD20 with flag 1. Where both names
            // are equal the second insert fails and one row is left.
            const std::string element = DescriptionForm(e.display);
            if (seen.insert(element).second)
                tsv << element << '\t' << e.file << '\t' << e.caption << "\t1\n";
        }
        // Added last, so an id that equals an instruction name does not displace it. The id itself
        // stands in the caption column.
        for (const auto& [id, file] : topicIds)
            if (seen.insert(id).second)
                tsv << id << '\t' << file << '\t' << id << "\t1\n";
        x << "</table>\n<p><a href=\"index.html\">" << g.T("back") << "</a></p>\n";
        Write(dir / "keywords.html", Page(g.T("index"), x.str()));
        Write(dir / "keywords.tsv", tsv.str());
    }
    return 0;
}
