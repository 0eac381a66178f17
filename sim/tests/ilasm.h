/*
 * Turns IL text into an encoded code image in two passes. Assemble reads the source line by line,
 * Tokens splits a line, and Operand converts one token into an operand record. The results go into
 * flat lists of a single CUCodeImage, where programs and instructions refer to their parts by
 * index and count, so append order matters. Links can point forward, so they are filled in only
 * after the last line has been read. The first unreadable operand ends the run with a test failure
 * and an empty array.
 */
#pragma once
// A small IL assembler for the executor's tests: it writes PLCAPP.UCD through the shared
// writer (CUCodeImage::Encode), so the executor reads what the compiler writes. Programs:
//   PROGRAM MAIN                  the main program
//   PROGRAM SUB <n> <NAME> [IN:INT:0 OUT:DINT:2 ...] [bits=<b>] [words=<w>]
//   PROGRAM INT <n>
// Operands as in IL (X and Y octal, K/F/H constants, KnM0, D10Z1, D5.3, "text"); a local
// variable is #b<slot> (BOOL), #w<slot> (INT) or #d<slot> (DINT and REAL).
#include "extlib/compiler/ucodefile.h"
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>

namespace ilasm {

// Numbers parameter types, which is a different scale from an operand's dataType: INT is 2 here
// but 4 on an operand. Any other word, REAL included, gives 4.
inline std::uint16_t TypeOf(const QString& t)
{
    return t == QLatin1String("BOOL") ? 1 : t == QLatin1String("INT") ? 2 : t == QLatin1String("DINT") ? 3 : 4;
}

// Mnemonics whose T and C operands are the contacts.
inline bool TakesContacts(const QString& m)
{
    // The match is case-sensitive and relies on Assemble having upper-cased the mnemonic.
    static const QStringList names = {"LD", "LDI", "LDP", "LDF", "AND", "ANI", "ANDP", "ANDF", "OR", "ORI",
                                      "ORP", "ORF", "OUT", "SET", "RST", "DHSCR"};
    return names.contains(m);
}

// Tries the special notations first and falls through to the plain constant, so the order counts:
// K4M0 has to meet the group pattern before the K constant. Returns false when the number cannot
// be parsed; texts are added to img as a side effect.
inline bool Operand(const QString& mnemonic, QString text, tagUOperand& o, CUCodeImage& img)
{
    o = tagUOperand{};
    o.dataType = TakesContacts(mnemonic) ? 1 : 4;
    if (text.startsWith(QLatin1Char('"'))) {
        o.kind = ucode::emOpStr;
        o.dataType = 65535;
        o.value = img.AddText(text.mid(1, text.size() - 2));
        return true;
    }
    static const QRegularExpression local(QStringLiteral("^#([bwd])(\\d+)$"));
    if (const auto m = local.match(text); m.hasMatch()) {
        o.kind = ucode::emOpLocal;
        // BOOL gives 1, INT 4, and both DINT and REAL 16, so a REAL local does not carry the 32
        // that an F constant gets.
        o.dataType = m.captured(1) == QLatin1String("b") ? 1 : m.captured(1) == QLatin1String("w") ? 4 : 16;
        o.value = m.captured(2).toUInt();
        return true;
    }
    static const QRegularExpression index(QStringLiteral("^(.*[0-9])Z(\\d)$"));
    // A trailing Z and digit is cut off and the rest is read as usual: D10Z1 becomes D10 with
    // index 2, and Z0 is stored as 1. A bare Z1 has no digit before the Z and stays a register.
    // Tokens starting with K or H are left whole, so K4M0Z1 is refused further down.
    if (const auto m = index.match(text); m.hasMatch() && !text.startsWith(QLatin1Char('K')) && !text.startsWith(QLatin1Char('H'))) {
        o.index = static_cast<std::uint8_t>(m.captured(2).toUInt() + 1);
        text = m.captured(1);
    }
    static const QRegularExpression group(QStringLiteral("^K(\\d)(X|Y|M|S|LM|SM)(\\d+)$"));
    if (const auto m = group.match(text); m.hasMatch()) {
        static const std::map<QString, std::uint8_t> kinds = {{"X", ucode::emOpKnX}, {"Y", ucode::emOpKnY}, {"M", ucode::emOpKnM},
                                                              {"S", ucode::emOpKnS}, {"LM", ucode::emOpKnLM}, {"SM", ucode::emOpKnSM}};
        o.kind = kinds.at(m.captured(2));
        o.sub = static_cast<std::uint8_t>(m.captured(1).toUInt());
        const int base = m.captured(2) == QLatin1String("X") || m.captured(2) == QLatin1String("Y") ? 8 : 10;
        o.value = m.captured(3).toUInt(nullptr, base);
        // The digit counts groups of four bits: K4M0 covers 16 bits and stays 4, K5M0 needs more
        // than a word and becomes 16.
        o.dataType = o.sub > 4 ? 16 : 4;
        return true;
    }
    static const QRegularExpression wordBit(QStringLiteral("^D(\\d+)\\.(\\d+)$"));
    if (const auto m = wordBit.match(text); m.hasMatch()) {
        o.kind = ucode::emOpDxy;
        o.value = m.captured(1).toUInt();
        o.sub = static_cast<std::uint8_t>(m.captured(2).toUInt());
        o.dataType = 1;
        return true;
    }
    static const QRegularExpression elem(QStringLiteral("^(SM|SD|LM|X|Y|M|S|T|C|D|R|W|V|Z)(\\d+)$"));
    if (const auto m = elem.match(text); m.hasMatch()) {
        static const std::map<QString, std::uint8_t> kinds = {
            {"SM", ucode::emOpSM}, {"SD", ucode::emOpSD}, {"LM", ucode::emOpLM}, {"X", ucode::emOpX}, {"Y", ucode::emOpY},
            {"M", ucode::emOpM},   {"S", ucode::emOpS},   {"T", ucode::emOpT},   {"C", ucode::emOpC}, {"D", ucode::emOpD},
            {"R", ucode::emOpR},   {"W", ucode::emOpW},   {"V", ucode::emOpV},   {"Z", ucode::emOpZ}};
        o.kind = kinds.at(m.captured(1));
        // X and Y numbers are octal, so X10 is stored as 8, while X8 fails to parse and makes the
        // operand unreadable.
        const bool octal = m.captured(1) == QLatin1String("X") || m.captured(1) == QLatin1String("Y");
        bool ok = false;
        o.value = m.captured(2).toUInt(&ok, octal ? 8 : 10);
        // This range test depends on the order of the operand kinds in the ucode enumeration.
        if (o.kind >= ucode::emOpX && o.kind <= ucode::emOpSM)
            o.dataType = 1;
        // Counters from C200 up count as double words when read as a value; under LD or RST the
        // type is already 1 and stays so.
        if (o.kind == ucode::emOpC && o.value >= 200 && o.dataType != 1)
            o.dataType = 16;
        return ok;
    }
    if (text.startsWith(QLatin1Char('F'))) {
        const float f = text.mid(1).toFloat();
        o.kind = ucode::emOpF;
        // Stores the bit pattern of the float, not a converted integer: F1.5 becomes 0x3FC00000.
        std::memcpy(&o.value, &f, 4);
        o.dataType = 32;
        return true;
    }
    if (text.startsWith(QLatin1Char('H'))) {
        o.kind = ucode::emOpH;
        bool ok = false;
        o.value = text.mid(1).toUInt(&ok, 16);
        return ok;
    }
    // Last resort, with or without the K, so 10 and K10 read alike. An unknown notation also lands
    // here and is refused because it is no number.
    o.kind = ucode::emOpK;
    bool ok = false;
    const qint64 v = (text.startsWith(QLatin1Char('K')) ? text.mid(1) : text).toLongLong(&ok);
    // Negative values are kept in two's complement over 32 bits: K-1 is stored as 0xFFFFFFFF.
    o.value = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
    if (v > 32767 || v < -32768)
        o.dataType = 16;
    return ok;
}

// Splits a line into tokens, texts in quotes kept whole.
inline QStringList Tokens(const QString& line)
{
    QStringList out;
    // The quoted alternative comes first; otherwise a text with a space would be split in two.
    static const QRegularExpression re(QStringLiteral("\"[^\"]*\"|\\S+"));
    for (auto it = re.globalMatch(line); it.hasNext();)
        out << it.next().captured(0);
    return out;
}

// Assembles the programs; fails the test on a line it cannot read.
inline QByteArray Assemble(const QString& source, std::uint32_t model = 80)
{
    CUCodeImage img;
    img.m_nModel = model;
    std::map<QString, std::uint16_t> codes;
    std::map<QString, int> programByName;
    struct Pending {
        int instr;
        QString name;
    };
    std::vector<Pending> calls;
    std::vector<QStringList> mnemonics;  // per instruction: the mnemonic
    std::vector<int> programOf;
    int prog = -1;
    for (QString line : source.split(QLatin1Char('\n'))) {
        // The comment is cut before the tokens are split, so a quoted text cannot contain a double
        // slash.
        line = line.section(QStringLiteral("//"), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        QStringList t = Tokens(line);
        if (t[0] == QLatin1String("PROGRAM")) {
            tagUProgram p;
            p.firstInstr = static_cast<std::uint32_t>(img.m_instrs.size());
            if (t.value(1) == QLatin1String("SUB") || t.value(1) == QLatin1String("INT")) {
                p.kind = t[1] == QLatin1String("SUB") ? 1 : 2;
                p.number = static_cast<std::uint16_t>(t.value(2).toUInt());
            }
            // Taken before the push_back below, so the size is the index this program is about to
            // get.
            if (p.kind == 1)
                programByName[t.value(3)] = static_cast<int>(img.m_programs.size());
            // A subroutine has its name as fourth token, so its options start one token later than
            // for the others.
            for (int k = p.kind == 1 ? 4 : 3; k < t.size(); ++k) {
                if (t[k].startsWith(QLatin1String("bits=")))
                    p.frameBits = static_cast<std::uint16_t>(t[k].mid(5).toUInt());
                else if (t[k].startsWith(QLatin1String("words=")))
                    p.frameWords = static_cast<std::uint16_t>(t[k].mid(6).toUInt());
                else {
                    // OUT:DINT:2 gives io 1, type 3 and slot 2; a direction other than IN or OUT
                    // gives io 2.
                    const QStringList f = t[k].split(QLatin1Char(':'));
                    tagUParam prm;
                    prm.io = f[0] == QLatin1String("IN") ? 0 : f[0] == QLatin1String("OUT") ? 1 : 2;
                    prm.type = static_cast<std::uint8_t>(TypeOf(f.value(1)));
                    prm.slot = static_cast<std::uint16_t>(f.value(2).toUInt());
                    p.params.push_back(prm);
                }
            }
            img.m_programs.push_back(p);
            prog = static_cast<int>(img.m_programs.size()) - 1;
            continue;
        }
        // Instructions before any PROGRAM line go into a default program, so short tests need no
        // header.
        if (prog < 0) {
            img.m_programs.push_back(tagUProgram{});
            prog = 0;
        }
        const QString m = t[0].toUpper();
        if (!codes.count(m)) {
            // Codes are handed out from 1 in order of first appearance: LD, OUT, LD gives 1, 2, 1.
            // They are valid only together with the m_names table of the same image.
            const auto code = static_cast<std::uint16_t>(codes.size() + 1);
            codes[m] = code;
            img.m_names[code] = m;
        }
        tagUInstr in;
        in.code = codes[m];
        in.firstOp = static_cast<std::uint32_t>(img.m_operands.size());
        in.nOps = static_cast<std::uint16_t>(t.size() - 1);
        for (int k = 1; k < t.size(); ++k) {
            tagUOperand o;
            if (!Operand(m, t[k], o, img)) {
                // ADD_FAILURE is used because the fatal gtest macros work only in functions
                // returning void; the caller runs on with an empty array.
                ADD_FAILURE() << "cannot read " << line.toStdString();
                return {};
            }
            img.m_operands.push_back(o);
        }
        // The subroutine may be defined further down, so the name is kept without its quotes and
        // resolved after the last line.
        if (m == QLatin1String("CALL") || m == QLatin1String("CALLP"))
            calls.push_back({static_cast<int>(img.m_instrs.size()), t.value(1).mid(1, t.value(1).size() - 2)});
        img.m_instrs.push_back(in);
        // Kept in step with m_instrs, as is programOf; the second entry is the raw text of the
        // first operand, which the links compare. A label must therefore be spelled alike in both
        // places: K1 and 1 do not match.
        mnemonics.push_back({m, t.value(1)});
        programOf.push_back(prog);
        ++img.m_programs[prog].instrCount;
    }
    // Links: labels, loops, master controls and step blocks within their program.
    const int n = static_cast<int>(img.m_instrs.size());
    std::vector<int> forStack;
    for (int i = 0; i < n; ++i) {
        const QString& m = mnemonics[i][0];
        auto& link = img.m_instrs[i].link;
        // Returns the lowest matching instruction index within the same program, or nNoLink. The
        // cast keeps both return types equal, as the lambda's type deduction requires.
        auto find = [&](auto pred) {
            for (int j = 0; j < n; ++j)
                if (programOf[j] == programOf[i] && pred(j))
                    return static_cast<std::uint32_t>(j);
            return ucode::nNoLink;
        };
        // A jump may go backwards, so unlike MC and STL it does not ask for a later index.
        if (m == QLatin1String("CJ"))
            link = find([&](int j) { return mnemonics[j][0] == QLatin1String("LBL") && mnemonics[j][1] == mnemonics[i][1]; });
        else if (m == QLatin1String("MC"))
            link = find([&](int j) { return j > i && mnemonics[j][0] == QLatin1String("MCR") && mnemonics[j][1] == mnemonics[i][1]; });
        else if (m == QLatin1String("STL"))
            link = find([&](int j) { return j > i && (mnemonics[j][0] == QLatin1String("STL") || mnemonics[j][0] == QLatin1String("RET")); });
        else if (m == QLatin1String("FOR"))
            forStack.push_back(i);
        else if (m == QLatin1String("NEXT") && !forStack.empty()) {
            // The innermost open FOR is closed first, and the two instructions point at each
            // other.
            link = static_cast<std::uint32_t>(forStack.back());
            img.m_instrs[forStack.back()].link = static_cast<std::uint32_t>(i);
            forStack.pop_back();
        }
    }
    for (const Pending& c : calls)
        img.m_instrs[c.instr].link = programByName.count(c.name) ? static_cast<std::uint32_t>(programByName[c.name]) : ucode::nNoLink;
    img.ComputeSteps();
    return img.Encode();
}

}  // namespace ilasm
