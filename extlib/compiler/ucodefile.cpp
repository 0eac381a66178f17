/*
 * Frames and unframes the download files and converts the code image to and from its file form. A
 * file is a header with magic, version, header length, model, body length, CRC and flags, followed
 * by the body. Encode writes the in-memory tables as four sections; Decode builds local tables,
 * fills the members only after checking them, and leaves the image empty on failure. Programs
 * refer to instructions and instructions to operands by index, while text operands hold a byte
 * offset into a string pool. ComputeSteps must have run before Encode, because Decode recounts the
 * steps and refuses a file whose totals differ.
 */
#include "extlib/compiler/ucodefile.h"
#include "extlib/compiler/ucodewire.h"
#include <algorithm>
#include <cstring>

using namespace ucodewire;

namespace ucode {

// The table is indexed by the enum value, so its order must follow EnumFile, as must that of the
// magics below. A value out of range gives an empty name.
QString FileName(EnumFile file)
{
    static const char* const names[] = {"PLCAPP.UCD", "PLCAPP.POU", "PLCAPP.GVT", "PLCAPP.SSC",
                                        "PLCAPP.DB",  "DatBlock.DB", "PLCAPP.MAP"};
    return file >= 0 && file < emFileCount ? QString::fromLatin1(names[file]) : QString();
}

QByteArray Magic(EnumFile file)
{
    static const char* const magics[] = {"NXUC", "NXPO", "NXGV", "NXSB", "NXDB", "NXDS", "NXMP"};
    return file >= 0 && file < emFileCount ? QByteArray(magics[file], 4) : QByteArray();
}

// Returns emFileCount when no magic matches. The loop must stop before that value, since Magic
// returns an empty array for it and any byte array starts with an empty one.
EnumFile KindOf(const QByteArray& bytes)
{
    for (int k = 0; k < emFileCount; ++k)
        if (bytes.startsWith(Magic(EnumFile(k))))
            return EnumFile(k);
    return emFileCount;
}

// Reads only the leading fields, without testing version, body length or CRC. An unknown magic
// still succeeds, with kind set to emFileCount, so callers have to look at the kind as well.
bool ReadHead(const QByteArray& bytes, tagFileHead& head)
{
    head = tagFileHead{};
    if (bytes.size() < nHeaderSize)
        return false;
    CIn in(bytes);
    in.Raw(4);
    head.kind = KindOf(bytes);
    head.version = std::uint16_t(in.U16());
    in.U16();
    head.model = in.U32();
    return in.Ok();
}

// Relies on the bit group kinds being consecutive in the enum, from emOpKnX to emOpKnSM.
bool IsBitGroup(int kind) { return kind >= emOpKnX && kind <= emOpKnSM; }
bool IsConstant(int kind) { return kind == emOpK || kind == emOpF || kind == emOpH || kind == emOpStr; }

// Gives the number of 16-bit frame words a variable takes. Types that hold no words, such as BOOL,
// give 0 because they are counted in frame bits.
int FrameWords(int varType)
{
    switch (varType) {
    case emVarInt: return 1;
    case emVarDint:
    case emVarReal: return 2;
    default: return 0;
    }
}

QByteArray Wrap(EnumFile file, std::uint32_t model, const QByteArray& body)
{
    CFileOut out(file, model, body.size());
    out.Out().Raw(body);
    return out.Finish();
}

qint64 MaxFileBytes(EnumFile file)
{
    return file == emSSC ? nMaxSysBlockFileBytes : nMaxFileBytes;
}

// Model and body are assigned only once all tests have passed, so on failure the caller's values
// stay as they were. The size limits come first, before the body is copied and its CRC computed.
bool Unwrap(EnumFile file, const QByteArray& bytes, std::uint32_t& model, QByteArray& body, QString* error)
{
    if (bytes.size() < nHeaderSize)
        return SetError(error, "file too short");
    if (bytes.size() > MaxFileBytes(file))
        return SetError(error, "file too large");
    if (!bytes.startsWith(Magic(file)))
        return SetError(error, "not a file of this kind");
    CIn in(bytes);
    in.Raw(4);
    const std::uint32_t version = in.U16();
    const std::uint32_t header = in.U16();
    const std::uint32_t m = in.U32();
    const std::uint32_t len = in.U32();
    const std::uint32_t crc = in.U32();
    const std::uint32_t flags = in.U32();
    if (version < 1 || version > nFormatVersion)
        return SetError(error, "unknown format version");
    // The header length comes from the file and may exceed nHeaderSize; the extra bytes are then
    // skipped. It must not reach past the end of the file, as the body is cut from there.
    if (header < std::uint32_t(nHeaderSize) || qint64(header) > bytes.size())
        return SetError(error, "bad header length");
    // Demands an exact fit, so trailing bytes are refused: 100 bytes with a header length of 32
    // need a body length of 68.
    if (qint64(len) != bytes.size() - qint64(header))
        return SetError(error, "body length does not match the file");
    if (flags != 0)
        return SetError(error, "unknown flags");
    QByteArray b = bytes.mid(header);
    if (Crc(b) != crc)
        return SetError(error, "CRC mismatch");
    model = m;
    body = b;
    return true;
}

}  // namespace ucode

using namespace ucode;

// ---- PLCAPP.UCD ----------------------------------------------------------------------------

void CUCodeImage::Clear()
{
    *this = CUCodeImage();
}

// A pool entry is a two-byte length, low byte first, followed by that many bytes of UTF-8. The
// bytes 3, 0, a, b, c at offset 0 give "abc", and the next entry starts at offset 5. An offset or
// length that leaves the pool gives an empty string.
QString CUCodeImage::Text(std::uint32_t offset) const
{
    // Widened to 64 bits, since an offset near the 32-bit limit would wrap when 2 is added and
    // pass the test.
    if (qint64(offset) + 2 > m_strings.size())
        return {};
    const auto* p = reinterpret_cast<const std::uint8_t*>(m_strings.constData()) + offset;
    const qsizetype len = p[0] | (p[1] << 8);
    if (qint64(offset) + 2 + len > m_strings.size())
        return {};
    return QString::fromUtf8(m_strings.constData() + offset + 2, len);
}

// Equal texts share one entry, so a repeated text returns the offset of the first. The offset is
// taken before appending, because it must point at the start of the new entry.
std::uint32_t CUCodeImage::AddText(const QString& text)
{
    if (const std::uint32_t* known = m_textOffsets.Find(text))
        return *known;
    const std::uint32_t offset = std::uint32_t(m_strings.size());
    COut out;
    out.Text(text);
    m_strings.append(out.Bytes());
    m_textOffsets.TryEmplace(text, offset);
    return offset;
}

// Counts one step for the instruction and adds those of its operands. A text of 5 bytes takes 1 +
// (5 + 1) / 2 = 4 steps. A constant takes 2 steps if its type has bit 8, 16 or 32 but neither 2
// nor 4: type 8 takes 2, type 10 takes 1.
std::uint32_t CUCodeImage::StepsOf(const tagUInstr& instr) const
{
    std::uint32_t steps = 1;
    for (std::uint32_t i = 0; i < instr.nOps; ++i) {
        const tagUOperand& op = m_operands.at(qsizetype(instr.firstOp + i));
        if (op.kind == emOpStr) {
            const std::uint32_t bytes = std::uint32_t(Text(op.value).toUtf8().size());
            steps += 1 + (bytes + 1) / 2;
        } else if (IsConstant(op.kind) && (op.dataType & (8 | 16 | 32)) && !(op.dataType & (2 | 4))) {
            steps += 2;
        } else {
            steps += 1;
        }
    }
    return steps;
}

// Steps restart at 0 in each program, and an instruction gets the step at which it begins. Sizes
// of 3 and 5 give steps 0 and 3 and a total of 8.
void CUCodeImage::ComputeSteps()
{
    for (tagUProgram& p : m_programs) {
        std::uint32_t step = 0;
        for (std::uint32_t i = p.firstInstr; i < p.firstInstr + p.instrCount && i < std::uint32_t(m_instrs.size()); ++i) {
            m_instrs[i].step = step;
            step += StepsOf(m_instrs[i]);
        }
        p.steps = step;
    }
}

int CUCodeImage::ProgramOf(std::uint32_t instr) const
{
    // Subtracting firstInstr avoids the overflow that adding the count could cause. An empty
    // program matches no instruction, and -1 means that none holds it.
    for (int i = 0; i < m_programs.size(); ++i)
        if (instr >= m_programs[i].firstInstr && instr - m_programs[i].firstInstr < m_programs[i].instrCount)
            return i;
    return -1;
}

QByteArray CUCodeImage::Encode() const
{
    qsizetype paramCount = 0;
    for (const tagUProgram& p : m_programs)
        paramCount += p.params.size();
    const qsizetype codeBytes = 4 + 8 * qsizetype(m_instrs.size()) + 8 * qsizetype(m_operands.size());
    // The sizes are upper bounds: a name record takes at most 2 + 1 + 255 = 258 bytes, and 28
    // bytes are allowed for a program record that takes 24 before its parameters.
    CFileOut file(emUCD, m_nModel,
                  SectionBytes(4 + 28 * qsizetype(m_programs.size()) + 4 * paramCount) +
                      SectionBytes(4 + 258 * qsizetype(m_names.size())) + SectionBytes(codeBytes) +
                      SectionBytes(m_strings.size()));
    COut& prog = file.Out();
    file.BeginSection("PROG");
    prog.U32(std::uint32_t(m_programs.size()));
    for (const tagUProgram& p : m_programs) {
        prog.U8(p.kind);
        prog.U8(0);
        prog.U16(p.number);
        prog.U32(p.firstInstr);
        prog.U32(p.instrCount);
        prog.U32(p.steps);
        prog.U16(p.frameBits);
        prog.U16(p.frameWords);
        prog.U8(std::uint32_t(p.params.size()));
        prog.U8(0), prog.U8(0), prog.U8(0);
        for (const tagUParam& a : p.params) {
            prog.U8(a.io);
            prog.U8(a.type);
            prog.U16(a.slot);
        }
    }
    file.EndSection();
    // Hash keys come in no fixed order, but Decode demands strictly rising codes, so they are
    // sorted here.
    QList<std::uint16_t> codes = m_names.keys();
    std::sort(codes.begin(), codes.end());
    COut& names = file.Out();
    file.BeginSection("NAME");
    names.U32(std::uint32_t(codes.size()));
    for (std::uint16_t c : codes) {
        // The length is stored in one byte, hence the cut at 255.
        const QByteArray n = m_names.value(c).toLatin1().left(255);
        names.U16(c);
        names.U8(std::uint32_t(n.size()));
        names.Raw(n);
    }
    file.EndSection();
    COut& code = file.Out();
    file.BeginSection("CODE");
    code.U32(std::uint32_t(m_instrs.size()));
    for (const tagUInstr& ins : m_instrs) {
        // The operand count sits above the 16-bit code: code 5 with 2 operands gives 0x00020005.
        // Decode demands a zero top byte, so the count has to stay below 256.
        code.U32(std::uint32_t(ins.code) | (std::uint32_t(ins.nOps) << 16));
        code.U32(ins.link);
        for (std::uint32_t i = 0; i < ins.nOps; ++i) {
            const tagUOperand& op = m_operands.at(qsizetype(ins.firstOp + i));
            // Kind takes bits 0-7, sub 8-11, index 12-15 and data type 16-31. Kind 3, sub 4, index
            // 1 and type 2 give 0x00021403.
            code.U32(std::uint32_t(op.kind) | (std::uint32_t(op.sub & 0xF) << 8) | (std::uint32_t(op.index & 0xF) << 12) |
                     (std::uint32_t(op.dataType) << 16));
            code.U32(op.value);
        }
    }
    file.EndSection();
    file.BeginSection("STRS");
    file.Out().Raw(m_strings);
    file.EndSection();
    return file.Finish();
}

namespace {

// Applies the same bounds as Text, which answers a bad offset with an empty string that cannot be
// told from a genuinely empty text.
bool ValidText(const QByteArray& pool, std::uint32_t offset)
{
    if (qint64(offset) + 2 > pool.size())
        return false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(pool.constData()) + offset;
    return qint64(offset) + 2 + (p[0] | (p[1] << 8)) <= pool.size();
}

// Which link an instruction carries, by its mnemonic.
enum LinkRule { emLinkNone, emLinkLabel, emLinkNext, emLinkFor, emLinkMcr, emLinkStep, emLinkCall };

// A mnemonic not listed gets emLinkNone, and Decode then insists on nNoLink. A further instruction
// that carries a link must therefore be entered here.
LinkRule RuleOf(const QString& name)
{
    static const QHash<QString, LinkRule> rules{{QStringLiteral("CJ"), emLinkLabel},   {QStringLiteral("FOR"), emLinkNext},
                                                {QStringLiteral("NEXT"), emLinkFor},   {QStringLiteral("MC"), emLinkMcr},
                                                {QStringLiteral("STL"), emLinkStep},   {QStringLiteral("CALL"), emLinkCall},
                                                {QStringLiteral("CALLP"), emLinkCall}};
    return rules.value(name, emLinkNone);
}

}  // namespace

bool CUCodeImage::Decode(const QByteArray& file, QString* error)
{
    Clear();
    QMap<QByteArray, QByteArray> sections;
    QByteArray progBytes, nameBytes, codeBytes, strBytes;
    std::uint32_t model = 0;
    if (!OpenBody(emUCD, file, model, sections, error) || !Need(sections, "PROG", progBytes, error) ||
        !Need(sections, "NAME", nameBytes, error) || !Need(sections, "CODE", codeBytes, error) ||
        !Need(sections, "STRS", strBytes, error))
        return false;

    // Names.
    CIn names(nameBytes);
    const std::uint32_t nNames = names.U32();
    // A record takes at least 3 bytes, two for the code and one for the length, so an inflated
    // count is refused before the loop starts.
    if (!names.Ok() || qint64(nNames) > names.Left() / 3)
        return SetError(error, "bad name table");
    QHash<std::uint16_t, QString> nameMap;
    // Starting at -1 lets code 0 through, while the strict comparison below rules out duplicate
    // codes.
    std::int64_t lastCode = -1;
    for (std::uint32_t i = 0; i < nNames; ++i) {
        const std::uint32_t c = names.U16();
        const QByteArray n = names.Raw(names.U8());
        if (!names.Ok() || std::int64_t(c) <= lastCode || n.isEmpty())
            return SetError(error, "bad name table");
        // Allows printable ASCII without the space. Bytes above 0x7F fail whether char is signed,
        // as they are then negative, or unsigned.
        for (char ch : n)
            if (ch <= ' ' || ch > '~')
                return SetError(error, "bad name table");
        lastCode = c;
        nameMap.insert(std::uint16_t(c), QString::fromLatin1(n));
    }
    if (!names.AtEnd())
        return SetError(error, "bad name table");

    // Programs.
    CIn prog(progBytes);
    const std::uint32_t nProgs = prog.U32();
    if (!prog.Ok() || nProgs < 1 || nProgs > std::uint32_t(nMaxPrograms))
        return SetError(error, "bad program count");
    QVector<tagUProgram> programs;
    programs.reserve(qsizetype(nProgs));
    // Summed in 64 bits so that large 32-bit counts cannot wrap around and match the instruction
    // count by accident.
    std::uint64_t nextInstr = 0;
    for (std::uint32_t i = 0; i < nProgs; ++i) {
        tagUProgram p;
        p.kind = std::uint8_t(prog.U8());
        const std::uint32_t flags = prog.U8();
        p.number = std::uint16_t(prog.U16());
        p.firstInstr = prog.U32();
        p.instrCount = prog.U32();
        p.steps = prog.U32();
        p.frameBits = std::uint16_t(prog.U16());
        p.frameWords = std::uint16_t(prog.U16());
        const std::uint32_t nParams = prog.U8();
        // The order in which these three reads are evaluated is unspecified, which does not matter
        // because all of them must be 0.
        const std::uint32_t zero = prog.U8() | prog.U8() | prog.U8();
        if (!prog.Ok() || p.kind > 2 || flags || zero || nParams > std::uint32_t(nMaxParams) || (nParams && p.kind != 1))
            return SetError(error, "bad program record");
        // Kind 0 belongs to the first program and to no other. Each program starts where the one
        // before ended, which leaves no gaps or overlaps.
        if ((i == 0) != (p.kind == 0) || p.firstInstr != nextInstr)
            return SetError(error, "bad program order");
        if (i > 0 && p.kind == programs.last().kind && p.number <= programs.last().number)
            return SetError(error, "bad program order");
        if (i > 0 && p.kind < programs.last().kind)
            return SetError(error, "bad program order");
        for (std::uint32_t k = 0; k < nParams; ++k) {
            tagUParam a;
            a.io = std::uint8_t(prog.U8());
            a.type = std::uint8_t(prog.U8());
            a.slot = std::uint16_t(prog.U16());
            const bool bit = a.type == emVarBool;
            // BOOL slots count frame bits, other types count words. A DINT at slot 3 fills words 3
            // and 4 and so needs frameWords of at least 5.
            if (!prog.Ok() || a.io > 2 || a.type < emVarBool || a.type > emVarReal ||
                (bit ? a.slot >= p.frameBits : a.slot + FrameWords(a.type) > p.frameWords))
                return SetError(error, "bad parameter");
            p.params << a;
        }
        nextInstr += p.instrCount;
        programs << p;
    }
    if (!prog.AtEnd())
        return SetError(error, "bad program table");

    // Code.
    CIn code(codeBytes);
    const std::uint32_t nInstrs = code.U32();
    // An instruction takes at least 8 bytes, which bounds the count before memory is reserved.
    // Matching the sum of the program counts gives each instruction an owner.
    if (!code.Ok() || qint64(nInstrs) > code.Left() / 8 || nextInstr != nInstrs)
        return SetError(error, "bad instruction count");
    QVector<tagUInstr> instrs;
    QVector<tagUOperand> operands;
    instrs.reserve(qsizetype(nInstrs));
    operands.reserve(qsizetype(code.Left() / 8));
    int progIndex = 0;
    for (std::uint32_t i = 0; i < nInstrs; ++i) {
        // A loop rather than a single step, because empty programs have to be passed over. It
        // stays within the list since the program counts add up to nInstrs.
        while (i >= programs[progIndex].firstInstr + programs[progIndex].instrCount)
            ++progIndex;
        const tagUProgram& owner = programs[progIndex];
        const std::uint32_t head = code.U32();
        tagUInstr ins;
        ins.code = std::uint16_t(head & 0xFFFF);
        ins.nOps = std::uint16_t((head >> 16) & 0xFF);
        ins.link = code.U32();
        // Not stored in the file: operands follow their instruction directly, so the number read
        // so far is the index of the first one.
        ins.firstOp = std::uint32_t(operands.size());
        if (!code.Ok() || (head >> 24) || ins.nOps > nMaxOperands || !nameMap.contains(ins.code))
            return SetError(error, "bad instruction");
        for (std::uint32_t k = 0; k < ins.nOps; ++k) {
            const std::uint32_t a = code.U32();
            tagUOperand op;
            op.kind = std::uint8_t(a & 0xFF);
            op.sub = std::uint8_t((a >> 8) & 0xF);
            op.index = std::uint8_t((a >> 12) & 0xF);
            op.dataType = std::uint16_t(a >> 16);
            op.value = code.U32();
            if (!code.Ok() || op.kind < emOpK || op.kind >= emOpKindCount)
                return SetError(error, "bad operand");
            // Bit groups need a sub value of 1 to 8; of the other kinds only emOpDxy may have one
            // that is not 0.
            if (IsBitGroup(op.kind) ? (op.sub < 1 || op.sub > 8) : (op.kind != emOpDxy && op.sub))
                return SetError(error, "bad operand");
            if (op.index && (IsConstant(op.kind) || op.kind == emOpLocal || op.kind == emOpDxy))
                return SetError(error, "bad operand");
            if (op.kind == emOpStr && !ValidText(strBytes, op.value))
                return SetError(error, "bad text operand");
            if (op.kind == emOpLocal &&
                (op.dataType == 1 ? op.value >= owner.frameBits : qint64(op.value) + 1 > owner.frameWords))
                return SetError(error, "bad local variable");
            operands << op;
        }
        instrs << ins;
    }
    if (!code.AtEnd())
        return SetError(error, "bad code length");

    // Links.
    for (int p = 0; p < programs.size(); ++p) {
        // Links get a pass of their own because many point forward, to instructions that are not
        // yet read in the loop above.
        const std::uint32_t lo = programs[p].firstInstr, hi = lo + programs[p].instrCount;
        for (std::uint32_t i = lo; i < hi; ++i) {
            const tagUInstr& ins = instrs[qsizetype(i)];
            const LinkRule rule = RuleOf(nameMap.value(ins.code));
            if (rule == emLinkNone) {
                if (ins.link != nNoLink)
                    return SetError(error, "unexpected link");
                continue;
            }
            // A call link is a program index, not an instruction index, and must name a program of
            // kind 1.
            if (rule == emLinkCall) {
                if (ins.link >= nProgs || programs[qsizetype(ins.link)].kind != 1)
                    return SetError(error, "bad call link");
                continue;
            }
            if (ins.link < lo || ins.link >= hi)
                return SetError(error, "link outside its program");
            const QString target = nameMap.value(instrs[qsizetype(ins.link)].code);
            bool ok = false;
            switch (rule) {
            case emLinkLabel: ok = target == QLatin1String("LBL"); break;
            // FOR and NEXT must name each other: a FOR at 4 linked to 9 needs a NEXT at 9 linked
            // back to 4.
            case emLinkNext: ok = target == QLatin1String("NEXT") && ins.link > i && instrs[qsizetype(ins.link)].link == i; break;
            case emLinkFor: ok = target == QLatin1String("FOR") && ins.link < i && instrs[qsizetype(ins.link)].link == i; break;
            // No link back is tested here, because MCR has no rule of its own and must carry
            // nNoLink.
            case emLinkMcr: ok = target == QLatin1String("MCR") && ins.link > i; break;
            // The target must lie ahead, so following the links from one STL to the next cannot
            // run in a circle.
            case emLinkStep: ok = (target == QLatin1String("STL") || target == QLatin1String("RET")) && ins.link > i; break;
            default: break;
            }
            if (!ok)
                return SetError(error, "bad link");
        }
    }

    m_nModel = model;
    m_programs = programs;
    m_instrs = instrs;
    m_operands = operands;
    m_names = nameMap;
    m_strings = strBytes;
    // Keeps the totals from the file, which ComputeSteps overwrites. The members have to be filled
    // first, since StepsOf reads the operands and the string pool from them.
    const QVector<tagUProgram> stored = m_programs;
    ComputeSteps();
    for (int p = 0; p < m_programs.size(); ++p)
        if (m_programs[p].steps != stored[p].steps) {
            Clear();
            return SetError(error, "step count does not match the code");
        }
    return true;
}
