#include "extlib/compiler/ucodefile.h"
#include <QMap>
#include <zlib.h>
#include <algorithm>
#include <cstring>

namespace {

// Little-endian writer.
class COut {
public:
    void U8(std::uint32_t v) { m_b.append(char(v & 0xFF)); }
    void U16(std::uint32_t v) { U8(v), U8(v >> 8); }
    void U32(std::uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
    void Raw(const QByteArray& b) { m_b.append(b); }
    void Text(const QString& s)
    {
        QByteArray u = s.toUtf8();
        if (u.size() > 0xFFFF)
            u.truncate(0xFFFF);
        U16(std::uint32_t(u.size()));
        m_b.append(u);
    }
    void Pad4()
    {
        while (m_b.size() % 4)
            m_b.append('\0');
    }
    QByteArray& Bytes() { return m_b; }

private:
    QByteArray m_b;
};

// Little-endian reader over a byte range; any read past the end marks it failed and gives 0.
class CIn {
public:
    explicit CIn(const QByteArray& b) : m_p(b.constData()), m_n(b.size()) {}
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_pos == m_n; }
    qsizetype Left() const { return m_n - m_pos; }
    qsizetype Pos() const { return m_pos; }
    std::uint32_t U8() { return Take(1) ? std::uint8_t(m_p[m_pos - 1]) : 0; }
    std::uint32_t U16()
    {
        const std::uint32_t lo = U8();
        return lo | (U8() << 8);
    }
    std::uint32_t U32()
    {
        const std::uint32_t lo = U16();
        return lo | (U16() << 16);
    }
    QByteArray Raw(qsizetype n) { return Take(n) ? QByteArray(m_p + m_pos - n, n) : QByteArray(); }
    QString Text()
    {
        const qsizetype n = U16();
        return Take(n) ? QString::fromUtf8(m_p + m_pos - n, n) : QString();
    }
    void Skip4()
    {
        while (m_pos % 4 && m_pos < m_n)
            ++m_pos;
    }
    void Fail() { m_ok = false; }

private:
    bool Take(qsizetype n)
    {
        if (!m_ok || n < 0 || n > m_n - m_pos) {
            m_ok = false;
            return false;
        }
        m_pos += n;
        return true;
    }
    const char* m_p;
    qsizetype m_n;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

bool SetError(QString* error, const char* text)
{
    if (error)
        *error = QString::fromLatin1(text);
    return false;
}

void AppendSection(COut& out, const char* tag, const QByteArray& payload)
{
    out.Raw(QByteArray(tag, 4));
    out.U32(std::uint32_t(payload.size()));
    out.Raw(payload);
    out.Pad4();
}

// Splits a body into its sections; refuses a truncated section or a second one of a kind.
bool ReadSections(const QByteArray& body, QMap<QByteArray, QByteArray>& sections, QString* error)
{
    CIn in(body);
    while (!in.AtEnd()) {
        const QByteArray tag = in.Raw(4);
        const std::uint32_t len = in.U32();
        if (!in.Ok() || qint64(len) > in.Left())
            return SetError(error, "truncated section");
        if (sections.contains(tag))
            return SetError(error, "section given twice");
        sections.insert(tag, in.Raw(len));
        in.Skip4();
    }
    return true;
}

bool Need(const QMap<QByteArray, QByteArray>& sections, const char* tag, QByteArray& out, QString* error)
{
    auto it = sections.constFind(QByteArray(tag, 4));
    if (it == sections.constEnd())
        return SetError(error, "section missing");
    out = it.value();
    return true;
}

bool OpenBody(ucode::EnumFile kind, const QByteArray& file, std::uint32_t& model,
              QMap<QByteArray, QByteArray>& sections, QString* error)
{
    QByteArray body;
    return ucode::Unwrap(kind, file, model, body, error) && ReadSections(body, sections, error);
}

std::uint32_t Crc(const QByteArray& b)
{
    return std::uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(b.constData()), uInt(b.size())));
}

}  // namespace

namespace ucode {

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

EnumFile KindOf(const QByteArray& bytes)
{
    for (int k = 0; k < emFileCount; ++k)
        if (bytes.startsWith(Magic(EnumFile(k))))
            return EnumFile(k);
    return emFileCount;
}

bool IsBitGroup(int kind) { return kind >= emOpKnX && kind <= emOpKnSM; }
bool IsConstant(int kind) { return kind == emOpK || kind == emOpF || kind == emOpH || kind == emOpStr; }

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
    COut out;
    out.Raw(Magic(file));
    out.U16(nFormatVersion);
    out.U16(nHeaderSize);
    out.U32(model);
    out.U32(std::uint32_t(body.size()));
    out.U32(Crc(body));
    out.U32(0);
    out.Raw(body);
    return out.Bytes();
}

bool Unwrap(EnumFile file, const QByteArray& bytes, std::uint32_t& model, QByteArray& body, QString* error)
{
    if (bytes.size() < nHeaderSize)
        return SetError(error, "file too short");
    if (bytes.size() > nMaxFileBytes)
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
    if (header < std::uint32_t(nHeaderSize) || qint64(header) > bytes.size())
        return SetError(error, "bad header length");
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

QString CUCodeImage::Text(std::uint32_t offset) const
{
    if (qint64(offset) + 2 > m_strings.size())
        return {};
    const auto* p = reinterpret_cast<const std::uint8_t*>(m_strings.constData()) + offset;
    const qsizetype len = p[0] | (p[1] << 8);
    if (qint64(offset) + 2 + len > m_strings.size())
        return {};
    return QString::fromUtf8(m_strings.constData() + offset + 2, len);
}

std::uint32_t CUCodeImage::AddText(const QString& text)
{
    auto it = m_textOffsets.constFind(text);
    if (it != m_textOffsets.constEnd())
        return it.value();
    const std::uint32_t offset = std::uint32_t(m_strings.size());
    COut out;
    out.Text(text);
    m_strings.append(out.Bytes());
    m_textOffsets.insert(text, offset);
    return offset;
}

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
    for (int i = 0; i < m_programs.size(); ++i)
        if (instr >= m_programs[i].firstInstr && instr - m_programs[i].firstInstr < m_programs[i].instrCount)
            return i;
    return -1;
}

QByteArray CUCodeImage::Encode() const
{
    COut prog;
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
    QList<std::uint16_t> codes = m_names.keys();
    std::sort(codes.begin(), codes.end());
    COut names;
    names.U32(std::uint32_t(codes.size()));
    for (std::uint16_t c : codes) {
        const QByteArray n = m_names.value(c).toLatin1().left(255);
        names.U16(c);
        names.U8(std::uint32_t(n.size()));
        names.Raw(n);
    }
    COut code;
    code.U32(std::uint32_t(m_instrs.size()));
    for (const tagUInstr& ins : m_instrs) {
        code.U32(std::uint32_t(ins.code) | (std::uint32_t(ins.nOps) << 16));
        code.U32(ins.link);
        for (std::uint32_t i = 0; i < ins.nOps; ++i) {
            const tagUOperand& op = m_operands.at(qsizetype(ins.firstOp + i));
            code.U32(std::uint32_t(op.kind) | (std::uint32_t(op.sub & 0xF) << 8) | (std::uint32_t(op.index & 0xF) << 12) |
                     (std::uint32_t(op.dataType) << 16));
            code.U32(op.value);
        }
    }
    COut body;
    AppendSection(body, "PROG", prog.Bytes());
    AppendSection(body, "NAME", names.Bytes());
    AppendSection(body, "CODE", code.Bytes());
    AppendSection(body, "STRS", m_strings);
    return Wrap(emUCD, m_nModel, body.Bytes());
}

namespace {

bool ValidText(const QByteArray& pool, std::uint32_t offset)
{
    if (qint64(offset) + 2 > pool.size())
        return false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(pool.constData()) + offset;
    return qint64(offset) + 2 + (p[0] | (p[1] << 8)) <= pool.size();
}

// Which link an instruction carries, by its mnemonic.
enum LinkRule { emLinkNone, emLinkLabel, emLinkNext, emLinkFor, emLinkMcr, emLinkStep, emLinkCall };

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
    if (!names.Ok() || qint64(nNames) > names.Left() / 3)
        return SetError(error, "bad name table");
    QHash<std::uint16_t, QString> nameMap;
    std::int64_t lastCode = -1;
    for (std::uint32_t i = 0; i < nNames; ++i) {
        const std::uint32_t c = names.U16();
        const QByteArray n = names.Raw(names.U8());
        if (!names.Ok() || std::int64_t(c) <= lastCode || n.isEmpty())
            return SetError(error, "bad name table");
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
        const std::uint32_t zero = prog.U8() | prog.U8() | prog.U8();
        if (!prog.Ok() || p.kind > 2 || flags || zero || nParams > std::uint32_t(nMaxParams) || (nParams && p.kind != 1))
            return SetError(error, "bad program record");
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
    if (!code.Ok() || qint64(nInstrs) > code.Left() / 8 || nextInstr != nInstrs)
        return SetError(error, "bad instruction count");
    QVector<tagUInstr> instrs;
    QVector<tagUOperand> operands;
    instrs.reserve(qsizetype(nInstrs));
    operands.reserve(qsizetype(code.Left() / 8));
    int progIndex = 0;
    for (std::uint32_t i = 0; i < nInstrs; ++i) {
        while (i >= programs[progIndex].firstInstr + programs[progIndex].instrCount)
            ++progIndex;
        const tagUProgram& owner = programs[progIndex];
        const std::uint32_t head = code.U32();
        tagUInstr ins;
        ins.code = std::uint16_t(head & 0xFFFF);
        ins.nOps = std::uint16_t((head >> 16) & 0xFF);
        ins.link = code.U32();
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
        const std::uint32_t lo = programs[p].firstInstr, hi = lo + programs[p].instrCount;
        for (std::uint32_t i = lo; i < hi; ++i) {
            const tagUInstr& ins = instrs[qsizetype(i)];
            const LinkRule rule = RuleOf(nameMap.value(ins.code));
            if (rule == emLinkNone) {
                if (ins.link != nNoLink)
                    return SetError(error, "unexpected link");
                continue;
            }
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
            case emLinkNext: ok = target == QLatin1String("NEXT") && ins.link > i && instrs[qsizetype(ins.link)].link == i; break;
            case emLinkFor: ok = target == QLatin1String("FOR") && ins.link < i && instrs[qsizetype(ins.link)].link == i; break;
            case emLinkMcr: ok = target == QLatin1String("MCR") && ins.link > i; break;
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
    const QVector<tagUProgram> stored = m_programs;
    ComputeSteps();
    for (int p = 0; p < m_programs.size(); ++p)
        if (m_programs[p].steps != stored[p].steps) {
            Clear();
            return SetError(error, "step count does not match the code");
        }
    return true;
}

// ---- PLCAPP.POU ----------------------------------------------------------------------------

QByteArray CPouImage::Encode() const
{
    COut out;
    out.U32(std::uint32_t(m_programs.size()));
    for (const tagUPouProgram& p : m_programs) {
        out.Text(p.name);
        out.Text(p.protection);
        out.U32(p.steps);
        out.U16(std::uint32_t(p.locals.size()));
        for (const tagULocal& l : p.locals) {
            out.Text(l.name);
            out.U8(l.io);
            out.U8(l.type);
            out.U16(l.slot);
            out.Text(l.comment);
        }
        out.U16(std::uint32_t(p.labels.size()));
        for (const tagULabel& l : p.labels) {
            out.U16(l.number);
            out.U32(l.instr);
        }
    }
    COut body;
    AppendSection(body, "PINF", out.Bytes());
    return Wrap(emPOU, m_nModel, body.Bytes());
}

bool CPouImage::Decode(const QByteArray& file, QString* error)
{
    *this = CPouImage();
    QMap<QByteArray, QByteArray> sections;
    QByteArray bytes;
    std::uint32_t model = 0;
    if (!OpenBody(emPOU, file, model, sections, error) || !Need(sections, "PINF", bytes, error))
        return false;
    CIn in(bytes);
    const std::uint32_t n = in.U32();
    if (!in.Ok() || n > std::uint32_t(nMaxPrograms))
        return SetError(error, "bad program count");
    QVector<tagUPouProgram> programs;
    for (std::uint32_t i = 0; i < n; ++i) {
        tagUPouProgram p;
        p.name = in.Text();
        p.protection = in.Text();
        p.steps = in.U32();
        const std::uint32_t nLocals = in.U16();
        if (!in.Ok() || qint64(nLocals) > in.Left() / 8)
            return SetError(error, "bad local variables");
        for (std::uint32_t k = 0; k < nLocals; ++k) {
            tagULocal l;
            l.name = in.Text();
            l.io = std::uint8_t(in.U8());
            l.type = std::uint8_t(in.U8());
            l.slot = std::uint16_t(in.U16());
            l.comment = in.Text();
            if (!in.Ok() || l.io > 3 || l.type < emVarBool || l.type > emVarReal)
                return SetError(error, "bad local variable");
            p.locals << l;
        }
        const std::uint32_t nLabels = in.U16();
        if (!in.Ok() || qint64(nLabels) > in.Left() / 6)
            return SetError(error, "bad labels");
        for (std::uint32_t k = 0; k < nLabels; ++k) {
            tagULabel l;
            l.number = std::uint16_t(in.U16());
            l.instr = in.U32();
            p.labels << l;
        }
        if (!in.Ok())
            return SetError(error, "bad program information");
        programs << p;
    }
    if (!in.AtEnd())
        return SetError(error, "bad program information");
    m_nModel = model;
    m_programs = programs;
    return true;
}

// ---- PLCAPP.GVT ----------------------------------------------------------------------------

QByteArray CGvtImage::Encode() const
{
    COut out;
    out.U32(std::uint32_t(m_items.size()));
    for (const tagUGlobal& g : m_items) {
        out.Text(g.symbol);
        out.Text(g.address);
        out.U16(g.dataType);
        out.Text(g.comment);
    }
    COut body;
    AppendSection(body, "GVAR", out.Bytes());
    return Wrap(emGVT, m_nModel, body.Bytes());
}

bool CGvtImage::Decode(const QByteArray& file, QString* error)
{
    *this = CGvtImage();
    QMap<QByteArray, QByteArray> sections;
    QByteArray bytes;
    std::uint32_t model = 0;
    if (!OpenBody(emGVT, file, model, sections, error) || !Need(sections, "GVAR", bytes, error))
        return false;
    CIn in(bytes);
    const std::uint32_t n = in.U32();
    if (!in.Ok() || qint64(n) > in.Left() / 8)
        return SetError(error, "bad variable count");
    QVector<tagUGlobal> items;
    items.reserve(qsizetype(n));
    for (std::uint32_t i = 0; i < n; ++i) {
        tagUGlobal g;
        g.symbol = in.Text();
        g.address = in.Text();
        g.dataType = std::uint16_t(in.U16());
        g.comment = in.Text();
        items << g;
    }
    if (!in.Ok() || !in.AtEnd())
        return SetError(error, "bad variable table");
    m_nModel = model;
    m_items = items;
    return true;
}

// ---- PLCAPP.DB -----------------------------------------------------------------------------

QByteArray CDataBlockImage::Encode() const
{
    COut out;
    out.U32(std::uint32_t(m_blocks.size()));
    for (const tagUDataBlock& b : m_blocks) {
        out.U8(b.area);
        out.U8(0);
        out.U16(b.valueCount);
        out.U32(b.first);
        out.U32(std::uint32_t(b.words.size()));
        for (std::uint16_t w : b.words)
            out.U16(w);
        QByteArray bits((b.words.size() + 7) / 8, '\0');
        for (int i = 0; i < b.words.size(); ++i)
            if (i < b.realStart.size() && b.realStart[i])
                bits[i / 8] = char(bits[i / 8] | (1 << (i % 8)));
        out.Raw(bits);
        out.Pad4();
    }
    COut body;
    AppendSection(body, "DBLK", out.Bytes());
    return Wrap(emDB, m_nModel, body.Bytes());
}

bool CDataBlockImage::Decode(const QByteArray& file, QString* error)
{
    *this = CDataBlockImage();
    QMap<QByteArray, QByteArray> sections;
    QByteArray bytes;
    std::uint32_t model = 0;
    if (!OpenBody(emDB, file, model, sections, error) || !Need(sections, "DBLK", bytes, error))
        return false;
    CIn in(bytes);
    const std::uint32_t n = in.U32();
    if (!in.Ok() || qint64(n) > in.Left() / 12)
        return SetError(error, "bad block count");
    QVector<tagUDataBlock> blocks;
    for (std::uint32_t i = 0; i < n; ++i) {
        tagUDataBlock b;
        b.area = std::uint8_t(in.U8());
        const std::uint32_t zero = in.U8();
        b.valueCount = std::uint16_t(in.U16());
        b.first = in.U32();
        const std::uint32_t words = in.U32();
        if (!in.Ok() || (b.area != emOpD && b.area != emOpR) || zero || qint64(words) * 2 > in.Left() ||
            std::uint64_t(b.first) + words > 0xFFFFFFFFull)
            return SetError(error, "bad block");
        b.words.reserve(qsizetype(words));
        for (std::uint32_t k = 0; k < words; ++k)
            b.words << std::uint16_t(in.U16());
        const QByteArray bits = in.Raw(qsizetype((words + 7) / 8));
        for (std::uint32_t k = 0; k < words; ++k)
            b.realStart << (in.Ok() && (std::uint8_t(bits[k / 8]) >> (k % 8)) & 1);
        in.Skip4();
        if (!in.Ok())
            return SetError(error, "bad block");
        blocks << b;
    }
    if (!in.AtEnd())
        return SetError(error, "bad data block");
    m_nModel = model;
    m_blocks = blocks;
    return true;
}

// ---- raw bodies ----------------------------------------------------------------------------

QByteArray CRawImage::Encode() const
{
    return Wrap(m_kind, m_nModel, m_body);
}

bool CRawImage::Decode(const QByteArray& file, QString* error)
{
    m_body.clear();
    m_nModel = 0;
    return Unwrap(m_kind, file, m_nModel, m_body, error);
}

// ---- PLCAPP.MAP ----------------------------------------------------------------------------

QByteArray CSourceMapImage::Encode() const
{
    COut out;
    out.U32(std::uint32_t(m_programs.size()));
    for (const tagUSourceMap& p : m_programs) {
        out.Text(p.name);
        out.U8(p.source);
        out.U32(std::uint32_t(p.places.size()));
        for (const tagUSourcePlace& s : p.places) {
            out.U32(s.step);
            out.U32(std::uint32_t(s.a));
            out.U32(std::uint32_t(s.b));
        }
    }
    COut body;
    AppendSection(body, "SMAP", out.Bytes());
    return Wrap(emMap, m_nModel, body.Bytes());
}

bool CSourceMapImage::Decode(const QByteArray& file, QString* error)
{
    *this = CSourceMapImage();
    QMap<QByteArray, QByteArray> sections;
    QByteArray bytes;
    std::uint32_t model = 0;
    if (!OpenBody(emMap, file, model, sections, error) || !Need(sections, "SMAP", bytes, error))
        return false;
    CIn in(bytes);
    const std::uint32_t n = in.U32();
    if (!in.Ok() || n > std::uint32_t(nMaxPrograms))
        return SetError(error, "bad program count");
    QVector<tagUSourceMap> programs;
    for (std::uint32_t i = 0; i < n; ++i) {
        tagUSourceMap p;
        p.name = in.Text();
        p.source = std::uint8_t(in.U8());
        const std::uint32_t count = in.U32();
        if (!in.Ok() || p.source > 2 || qint64(count) > in.Left() / 12)
            return SetError(error, "bad source map");
        p.places.reserve(qsizetype(count));
        for (std::uint32_t k = 0; k < count; ++k) {
            tagUSourcePlace s;
            s.step = in.U32();
            s.a = std::int32_t(in.U32());
            s.b = std::int32_t(in.U32());
            p.places << s;
        }
        programs << p;
    }
    if (!in.Ok() || !in.AtEnd())
        return SetError(error, "bad source map");
    m_nModel = model;
    m_programs = programs;
    return true;
}

bool CSourceMapImage::Find(const QString& program, std::uint32_t step, int& a, int& b) const
{
    for (const tagUSourceMap& p : m_programs) {
        if (p.name.compare(program, Qt::CaseInsensitive) != 0)
            continue;
        // The instruction whose steps hold the step: the last place at or before it.
        auto it = std::upper_bound(p.places.cbegin(), p.places.cend(), step,
                                   [](std::uint32_t s, const tagUSourcePlace& place) { return s < place.step; });
        if (it == p.places.cbegin())
            return false;
        --it;
        a = it->a;
        b = it->b;
        return true;
    }
    return false;
}
