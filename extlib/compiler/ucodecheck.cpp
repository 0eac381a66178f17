/*
 * Tests decoded code and data block images against the tables of a controller model and leaves the
 * images unchanged. Both entry points reset the fault record, stop at the first violation and
 * return false with a run error and a text. The code check walks the programs in order, hands the
 * instructions to a helper, and adds program index and step when that helper fails. The data block
 * check collects the ranges of its lines and compares neighbours after sorting. Instruction and
 * operand indexes are followed as they stand, so the image must be consistent, as a successful
 * Decode leaves it.
 */
#include "extlib/compiler/ucodecheck.h"
#include "extlib/compiler/callparams.h"
#include <algorithm>
#include <vector>

using namespace ucode;

namespace {

// Run errors of the models (GcmRunInfoCode).
constexpr int kErrDataBlock = 5, kErrIllegal = 101, kErrOperand = 102, kErrIndex = 107;
// Has all 16 bits set, so a plain mask test would match a local variable of nearly any type; it
// must be compared for equality first.
constexpr unsigned kTextType = 0xFFFF;
constexpr std::uint32_t kFirst32BitCounter = 200;

// Input-type bits of the description: an operand kind's code is its bit + 1.
constexpr DWORD Bit(int kind)
{
    // The kind must be at least 1, since 0 would shift by a negative count; kind 3 gives 1 << 2 =
    // 4.
    return DWORD(1) << (kind - 1);
}
constexpr DWORD kCallArgKinds = 0x1FFFFFF & ~Bit(emOpStr);
constexpr DWORD kCallArgIndexed = Bit(emOpD) | Bit(emOpR) | Bit(emOpW) | Bit(emOpX) | Bit(emOpY) | Bit(emOpM);

bool Fail(tagUCodeFault& f, int error, const QString& why)
{
    f.runError = error;
    f.why = why;
    return false;
}

// One instruction against its description; the fault's place is set by the caller.
bool CheckInstr(const CUCodeImage& img, const tagUInstr& ins, const tagInsDesc* desc, const tagUProgram& prog,
                const CModelTables& model, tagUCodeFault& f)
{
    const QString mnemonic = img.Mnemonic(ins.code);
    if (!desc)
        return Fail(f, kErrIllegal, QStringLiteral("%1 is no instruction of this model").arg(mnemonic));
    // The low three bits form a mask over program kinds, and 0 means no restriction. With nScope
    // 6, kind 0 is refused because 6 & 1 is 0, while kinds 1 and 2 pass.
    const int scope = desc->info.nScope & 7;
    if (scope && !(scope & (1 << prog.kind)))
        return Fail(f, kErrIllegal, QStringLiteral("%1 cannot stand in this kind of program").arg(mnemonic));
    if (ins.nOps < desc->required || ins.nOps > desc->most)
        return Fail(f, kErrIllegal, QStringLiteral("%1 with %2 operands").arg(mnemonic).arg(ins.nOps));
    const QString& name = desc->info.strDescName;
    const bool call = g_IsCallInstruction(name);
    const QVector<int> descOf = g_OperandDescriptions(*desc, ins.nOps);
    for (int k = 0; k < ins.nOps; ++k) {
        const tagUOperand& o = img.m_operands.at(qsizetype(ins.firstOp) + k);
        // The arguments of a call take any value.
        const int d = descOf[k];
        // An operand without a description keeps empty masks and therefore fails below, unless it
        // is a call argument, whose masks are replaced.
        DWORD accept = d >= 0 ? desc->kinds[d] : 0;
        DWORD indexed = d >= 0 && d < desc->indexKinds.size() ? desc->indexKinds[d] : 0;
        unsigned type = d >= 0 && d < desc->dataTypes.size() ? unsigned(desc->dataTypes[d]) : 0;
        if (call && k > 0) {
            accept = kCallArgKinds;
            indexed = kCallArgIndexed;
            type = 0x3F;
        }
        const QString which = QStringLiteral("operand %1 of %2").arg(k + 1).arg(mnemonic);
        // A local variable is judged by its data type alone: type 2 against a description of 6
        // shares a bit and passes, type 1 does not.
        if (o.kind == emOpLocal) {
            if (type == kTextType || !(o.dataType & type))
                return Fail(f, kErrIllegal, which + QStringLiteral(" cannot be a local variable of that type"));
            continue;
        }
        bool ok = (accept & Bit(o.kind)) != 0;
        if (!ok && o.kind == emOpH)
            ok = (accept & Bit(emOpK)) != 0;
        if (!ok && o.kind == emOpF)
            ok = (accept & Bit(emOpK)) && (type & 32);
        if (!ok)
            return Fail(f, kErrIllegal, which + QStringLiteral(" cannot be of kind %1").arg(o.kind));
        // The stored index is one above the register number, so 0 means no index and 3 names Z2.
        if (o.index) {
            if (!(indexed & Bit(o.kind)))
                return Fail(f, kErrIndex, which + QStringLiteral(" takes no index register"));
            if (!model.InRange(QStringLiteral("Z"), o.index - 1))
                return Fail(f, kErrIndex, which + QStringLiteral(" names Z%1").arg(o.index - 1));
        }
        // Timers and counters are their contacts as BOOL operands, their values otherwise: the
        // description decides which one the instruction reads or writes.
        if (!call && (o.kind == emOpC || o.kind == emOpT) && (o.dataType == 1 ? !(type & 1) : !(type & 0x3E)))
            return Fail(f, kErrIllegal, which + QStringLiteral(" has the wrong data type"));
        // Counting instructions and the counters they own: 16-bit C0-C199, 32-bit from C200.
        if (k == 0 && o.kind == emOpC && !o.index) {
            if (name == QLatin1String("CNT") && o.value >= kFirst32BitCounter)
                return Fail(f, kErrOperand, QStringLiteral("CNT counts C0-C199 only, not C%1").arg(o.value));
            if (name == QLatin1String("DCNT") && o.value < kFirst32BitCounter)
                return Fail(f, kErrOperand, QStringLiteral("DCNT counts C200 and above only, not C%1").arg(o.value));
        }
    }
    return true;
}

}  // namespace

bool g_CheckUCode(const CUCodeImage& img, const CModelTables& model, tagUCodeFault& f)
{
    f = tagUCodeFault();
    // Resolves the names once per image. A code missing here yields a null pointer, which
    // CheckInstr reports as an illegal instruction.
    QHash<std::uint16_t, const tagInsDesc*> descs;
    for (auto it = img.m_names.cbegin(); it != img.m_names.cend(); ++it)
        descs.insert(it.key(), model.Find(it.value()));
    for (int p = 0; p < img.m_programs.size(); ++p) {
        const tagUProgram& prog = img.m_programs[p];
        for (std::uint32_t i = prog.firstInstr; i < prog.firstInstr + prog.instrCount; ++i) {
            const tagUInstr& ins = img.m_instrs.at(qsizetype(i));
            if (!CheckInstr(img, ins, descs.value(ins.code), prog, model, f)) {
                f.program = p;
                f.step = std::int32_t(ins.step);
                return false;
            }
        }
    }
    return true;
}

bool g_CheckDataBlock(const CDataBlockImage& db, const CModelTables& model, tagUCodeFault& f)
{
    f = tagUCodeFault();
    struct Span {
        std::uint8_t area;
        std::uint64_t first, last;
    };
    std::vector<Span> spans;
    for (const tagUDataBlock& b : db.m_blocks) {
        // Skipping empty lines keeps the subtraction below valid: first 0 with 0 words would wrap
        // around.
        if (b.words.isEmpty())
            continue;
        const QString letters = b.area == emOpR ? QStringLiteral("R") : QStringLiteral("D");
        const std::uint64_t last = std::uint64_t(b.first) + std::uint64_t(b.words.size()) - 1;
        if (!model.InRange(letters, qint64(b.first), qint64(b.words.size())))
            return Fail(f, kErrDataBlock,
                        QStringLiteral("%1%2-%1%3 lies outside the model's registers").arg(letters).arg(b.first).arg(last));
        spans.push_back({b.area, b.first, last});
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.area != b.area ? a.area < b.area : a.first < b.first; });
    // After sorting by area and start, comparing neighbours is enough to find an overlap. Ends are
    // inclusive: 0-4 and 4-6 clash at 4, while 0-3 and 4-6 pass.
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].area == spans[i - 1].area && spans[i].first <= spans[i - 1].last)
            return Fail(f, kErrDataBlock,
                        QStringLiteral("two lines of the data block write %1%2")
                            .arg(spans[i].area == emOpR ? QStringLiteral("R") : QStringLiteral("D"))
                            .arg(spans[i].first));
    return true;
}
