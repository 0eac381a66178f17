/*
 * Turns compiled code back into instruction lines and compares compiled programs with each other.
 * Translation walks the code and the program information side by side, pairing programs by index;
 * each instruction gives its mnemonic, and each operand is written by the operand method, which
 * looks up local names in the paired information. An empty operand text is the signal that stops
 * the translation with an error. The comparison works on the images themselves and produces no
 * text. Data blocks are written separately and need neither a model nor program information.
 */
#include "extlib/compiler/backtrans.h"
#include "extlib/compiler/callparams.h"
#include <bit>
#include <charconv>

using namespace ucode;

namespace {

// A bit group shares the letters of its plain element, and a bit of a D word those of D; the
// caller adds what tells them apart.
QString LettersOf(int kind)
{
    switch (kind) {
    case emOpKnX:
    case emOpX: return QStringLiteral("X");
    case emOpKnY:
    case emOpY: return QStringLiteral("Y");
    case emOpKnM:
    case emOpM: return QStringLiteral("M");
    case emOpKnS:
    case emOpS: return QStringLiteral("S");
    case emOpKnLM:
    case emOpLM: return QStringLiteral("LM");
    case emOpKnSM:
    case emOpSM: return QStringLiteral("SM");
    case emOpD:
    case emOpDxy: return QStringLiteral("D");
    case emOpSD: return QStringLiteral("SD");
    case emOpC: return QStringLiteral("C");
    case emOpT: return QStringLiteral("T");
    case emOpV: return QStringLiteral("V");
    case emOpZ: return QStringLiteral("Z");
    case emOpR: return QStringLiteral("R");
    case emOpW: return QStringLiteral("W");
    default: return {};
    }
}

// The shortest text that reads back as the same single-precision value.
QString RealText(std::uint32_t bits)
{
    const float f = std::bit_cast<float>(bits);
    char buf[64];
    // Without a precision, to_chars writes the fewest digits that read back to the same float. It
    // adds no terminator, so the length comes from the returned pointer.
    const auto res = std::to_chars(buf, buf + sizeof buf, f);
    QString text = QString::fromLatin1(buf, int(res.ptr - buf)).toUpper();
    // A whole value comes out without a point: 1 becomes 1.0, so that it still reads as a real. A
    // text with an exponent, such as 1E+20, is left alone.
    if (!text.contains(u'.') && !text.contains(u'E'))
        text += QStringLiteral(".0");
    return text;
}

}  // namespace

// The base depends on the element letters and the model. In base 8 the value 8 reads 10, and in
// base 16 the value 26 reads 1A; the upper case matters for the second.
QString CBackTranslator::Number(const QString& letters, std::uint32_t value) const
{
    return QString::number(value, m_model.NumberBase(letters)).toUpper();
}

QString CBackTranslator::OperandText(const CUCodeImage& code, const tagUOperand& op, const tagUPouProgram& info) const
{
    // The index is stored one higher than its register number, with 0 for none, so 1 means Z0.
    const QString z = op.index ? QStringLiteral("Z%1").arg(op.index - 1) : QString();
    switch (op.kind) {
    // The stored word is unsigned; the cast brings negative constants back, so 0xFFFFFFFF reads
    // K-1.
    case emOpK: return QStringLiteral("K%1").arg(std::int32_t(op.value));
    case emOpH: return QStringLiteral("H%1").arg(op.value, 0, 16).toUpper();
    case emOpF: return RealText(op.value);
    case emOpStr: return u'"' + code.Text(op.value) + u'"';
    case emOpDxy: return QStringLiteral("D%1.%2").arg(op.value).arg(op.sub);
    case emOpLocal: {
        // Bit locals and the others are told apart here because a slot number alone may match one
        // of each. Slot and bitness together pick the name.
        const bool bit = op.dataType == 1;
        for (const tagULocal& l : info.locals)
            if (l.slot == op.value && (l.type == emVarBool) == bit)
                return u'#' + l.name;
        // No local fits. Translate takes the empty text as a failure.
        return {};
    }
    default:
        // A group is written with its count in front: sub 4 on M, number 0, gives K4M0.
        if (IsBitGroup(op.kind))
            return QStringLiteral("K%1").arg(op.sub) + LettersOf(op.kind) + Number(LettersOf(op.kind), op.value) + z;
        return LettersOf(op.kind) + Number(LettersOf(op.kind), op.value) + z;
    }
}

bool CBackTranslator::Translate(const CUCodeImage& code, const CPouImage& info, QVector<tagCmpProgram>& programs,
                                QString& error) const
{
    // The list is emptied first, so a failure here leaves it empty. A failure further down leaves
    // the programs finished before it, which the caller must not take for the whole.
    programs.clear();
    if (info.m_programs.size() != code.m_programs.size()) {
        error = QStringLiteral("program information does not match the code");
        return false;
    }
    for (int p = 0; p < code.m_programs.size(); ++p) {
        const tagUProgram& prog = code.m_programs[p];
        const tagUPouProgram& pi = info.m_programs[p];
        tagCmpProgram out;
        out.kind = prog.kind;
        // A program of kind 0 carries no number of its own, and -1 says so.
        out.number = prog.kind == 0 ? -1 : prog.number;
        out.name = pi.name;
        out.protection = pi.protection;
        out.source = pi.source;
        for (const tagULocal& l : pi.locals)
            out.locals << tagCmpLocal{l.name, l.io, l.type, l.comment};
        // The instructions of all programs lie in one array, and each program owns a run of it;
        // operands are reached the same way through firstOp.
        for (std::uint32_t i = prog.firstInstr; i < prog.firstInstr + prog.instrCount; ++i) {
            const tagUInstr& ins = code.m_instrs[qsizetype(i)];
            QString line = code.Mnemonic(ins.code);
            // A call names its subroutine as the user wrote it: bare, unless the name needs quotes.
            const bool call = g_IsCallInstruction(line);
            for (std::uint32_t k = 0; k < ins.nOps; ++k) {
                const tagUOperand& op = code.m_operands[qsizetype(ins.firstOp + k)];
                // The special form is for the first operand of a call. A text further along stays
                // in quotes like any other string.
                const QString text =
                    call && k == 0 && op.kind == emOpStr ? g_CalleeText(code.Text(op.value)) : OperandText(code, op, pi);
                if (text.isEmpty()) {
                    error = QStringLiteral("a local variable of %1 is not described").arg(pi.name);
                    return false;
                }
                line += u' ' + text;
            }
            // The place is the line's own index, taken before the line is appended.
            out.lines << tagCmpLine{line, {int(out.lines.size()), -1}};
        }
        programs << out;
    }
    return true;
}

bool CBackTranslator::SameProgram(const CUCodeImage& a, const CUCodeImage& b, int p)
{
    // A program that one of the codes does not have is not the same, so a p out of range gives
    // false.
    if (p < 0 || p >= a.m_programs.size() || p >= b.m_programs.size())
        return false;
    const tagUProgram& x = a.m_programs[p];
    const tagUProgram& y = b.m_programs[p];
    // Equal counts are settled before the loop, which runs by the first program's count and
    // indexes both.
    if (x.kind != y.kind || x.number != y.number || x.instrCount != y.instrCount || x.steps != y.steps ||
        x.frameBits != y.frameBits || x.frameWords != y.frameWords || x.params != y.params)
        return false;
    for (std::uint32_t k = 0; k < x.instrCount; ++k) {
        const tagUInstr& i = a.m_instrs[qsizetype(x.firstInstr + k)];
        const tagUInstr& j = b.m_instrs[qsizetype(y.firstInstr + k)];
        // Each image names its own instruction code, and the names are compared, not the numbers.
        const QString name = a.Mnemonic(i.code);
        if (name != b.Mnemonic(j.code) || i.nOps != j.nOps)
            return false;
        // A call's link is the callee's place among the programs; every other link lies in the
        // program, where it counts from the program's first instruction.
        const bool call = g_IsCallInstruction(name);
        const auto link = [call](const tagUInstr& ins, std::uint32_t first) {
            // A link of 105 in a program that starts at 100 equals a link of 25 in one that starts
            // at 20: both point 5 instructions in. The mark for no link must not be shifted, or it
            // would differ between the two.
            return ins.link == nNoLink || call ? ins.link : ins.link - first;
        };
        if (link(i, x.firstInstr) != link(j, y.firstInstr))
            return false;
        for (std::uint32_t o = 0; o < i.nOps; ++o) {
            const tagUOperand& u = a.m_operands[qsizetype(i.firstOp + o)];
            const tagUOperand& v = b.m_operands[qsizetype(j.firstOp + o)];
            if (u.kind != v.kind || u.sub != v.sub || u.index != v.index || u.dataType != v.dataType)
                return false;
            // A string operand holds a reference into its own image's texts, so the same text may
            // have different values in the two.
            if (u.kind == emOpStr ? a.Text(u.value) != b.Text(v.value) : u.value != v.value)
                return false;
        }
    }
    return true;
}

QStringList CBackTranslator::DataBlockLines(const CDataBlockImage& block)
{
    QStringList lines;
    for (const tagUDataBlock& b : block.m_blocks) {
        QStringList values;
        for (int w = 0; w < b.words.size(); ++w) {
            // A real takes two words. One flagged at the last word has no second half and is
            // written as an integer, as are words beyond the end of the flags.
            if (w < b.realStart.size() && b.realStart[w] && w + 1 < b.words.size()) {
                // The low word comes first: 0x0000 followed by 0x3F80 gives 0x3F800000, which is
                // 1.0.
                values << RealText(std::uint32_t(b.words[w]) | (std::uint32_t(b.words[w + 1]) << 16));
                // Steps over the high word, which would otherwise be listed again as an integer.
                ++w;
            } else {
                // Words are shown signed, so 0xFFFF reads -1.
                values << QString::number(std::int16_t(b.words[w]));
            }
        }
        // One line for each block: the area and its first address, then the values, as in D100 1,
        // -1, 1.0.
        lines << (b.area == emOpR ? QStringLiteral("R") : QStringLiteral("D")) + QString::number(b.first) + u' ' +
                     values.join(QStringLiteral(", "));
    }
    return lines;
}
