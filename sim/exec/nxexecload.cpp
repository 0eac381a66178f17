// Loading: the download files are decoded by the shared reader, then every instruction gets its
// handler and its operands resolved to areas and element numbers once.
#include "extlib/compiler/ucodecheck.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/archive.h"
#include "sim/exec/nxexecops.h"
#include <QBuffer>
#include <deque>
#include <string>
#include <unordered_map>

using namespace nxexec;

namespace {
// Bound on the interrupt routine numbers that Load enters in m_intProg: numbers 0 to 79 are
// entered, a routine numbered 80 or higher is not.
constexpr int kMaxInterrupts = 80;
// Zero constants after the last operand: a handler that reads an operand its instruction
// lacks finds 0 instead of the next instruction's (the loader's checks come first).
constexpr std::size_t kOperandPadding = ucode::nMaxOperands;

// Run error codes of a refused file.
constexpr int kErrSysBlock = 4, kErrDataBlock = 5, kErrProgram = 6, kErrVersion = 13;

// Stores the reason, if the caller wants one, and returns false in each case, so that a failing
// check can leave its function with one return statement. The run error code is not touched here;
// Load sets that itself.
bool Refuse(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// The operand's place; false for a kind the executor cannot address.
bool MakeRef(const tagUOperand& o, const tagUProgram& prog, Ref& r)
{
    // Starts from a blank Ref, so a field that a case below does not set keeps its default and
    // nothing is left from an earlier operand.
    r = Ref{};
    if (o.index > 8)
        return false;  // Z0-Z7 only
    // Index 0 means no index register, which leaves 1 to 8 for the eight registers.
    r.z = o.index;
    r.n = o.value;
    r.type = o.dataType;
    r.sub = o.sub;
    switch (o.kind) {
    case ucode::emOpK:
    case ucode::emOpF:
    case ucode::emOpH:
        r.cls = kConst;
        // Three kinds of constant share the class kConst, so sub is overwritten with the kind to
        // keep them apart. The index is cleared because a constant has no element to shift.
        r.sub = o.kind;
        r.z = 0;
        return true;
    case ucode::emOpStr: r.cls = kText; return true;
    case ucode::emOpKnX: r.cls = kGroup; r.area = CElemAddr::X; return true;
    case ucode::emOpKnY: r.cls = kGroup; r.area = CElemAddr::Y; return true;
    case ucode::emOpKnM: r.cls = kGroup; r.area = CElemAddr::M; return true;
    case ucode::emOpKnS: r.cls = kGroup; r.area = CElemAddr::S; return true;
    case ucode::emOpKnLM: r.cls = kGroup; r.area = kAreaLM; return true;
    case ucode::emOpKnSM: r.cls = kGroup; r.area = CElemAddr::SM; return true;
    case ucode::emOpD: r.cls = kWord; r.area = CElemAddr::D; return true;
    case ucode::emOpSD: r.cls = kWord; r.area = CElemAddr::SD; return true;
    case ucode::emOpR: r.cls = kWord; r.area = CElemAddr::R; return true;
    case ucode::emOpW: r.cls = kWord; r.area = CElemAddr::W; return true;
    case ucode::emOpV: r.cls = kWord; r.area = kAreaV; return true;
    case ucode::emOpZ: r.cls = kWord; r.area = kAreaZ; return true;
    case ucode::emOpC:
        // The same C operand is either the counter's contact or its count, depending on the data
        // type: type 1 gives a bit in area C, any other type the value in area CV.
        if (o.dataType == 1) {
            r.cls = kBit;
            r.area = CElemAddr::C;
        } else {
            // Counters from 200 up hold 32-bit values and need their own class: C199 becomes
            // kWord, C200 becomes kCv32.
            r.cls = o.value >= 200 ? kCv32 : kWord;
            r.area = CElemAddr::CV;
        }
        return true;
    case ucode::emOpT:
        r.cls = o.dataType == 1 ? kBit : kWord;
        r.area = o.dataType == 1 ? CElemAddr::T : CElemAddr::TV;
        return true;
    case ucode::emOpX: r.cls = kBit; r.area = CElemAddr::X; return true;
    case ucode::emOpY: r.cls = kBit; r.area = CElemAddr::Y; return true;
    case ucode::emOpM: r.cls = kBit; r.area = CElemAddr::M; return true;
    case ucode::emOpS: r.cls = kBit; r.area = CElemAddr::S; return true;
    case ucode::emOpLM: r.cls = kBit; r.area = kAreaLM; return true;
    case ucode::emOpSM: r.cls = kBit; r.area = CElemAddr::SM; return true;
    case ucode::emOpDxy: r.cls = kWordBit; r.area = CElemAddr::D; return true;
    case ucode::emOpLocal:
        // Locals are addressed by slot within the program's frame and take no index register. A
        // slot must lie below the frame size: with frameBits 10, slots 0 to 9 pass and 10 is
        // refused.
        r.z = 0;
        if (o.dataType == 1) {
            r.cls = kLocBit;
            return o.value < prog.frameBits;
        }
        r.cls = kLocWord;
        // 32-bit locals take two words; the reader checked the slot against the frame.
        return o.value < prog.frameWords;
    default: return false;
    }
}
}

// Takes retention, watchdog, start flags and interrupt priorities from the system block. The
// settings change only after the file has been decoded and read through, so a refused file leaves
// the defaults Load has set.
bool CNxExec::LoadSysBlock(const QByteArray& file, QString* error)
{
    CRawImage raw(ucode::emSSC);
    QString why;
    if (!raw.Decode(file, &why))
        return Refuse(error, QStringLiteral("PLCAPP.SSC: %1").arg(why));
    tagSysBlockInfo info;
    // A read failure in the record arrives as an exception; it is turned into an ordinary refusal
    // here so that Load sees nothing but true or false.
    try {
        CArchive ar(raw.m_body);
        info.Serialize(ar);
    } catch (const std::exception& e) {
        return Refuse(error, QStringLiteral("PLCAPP.SSC: %1").arg(QString::fromUtf8(e.what())));
    }
    m_retention = NxRetention{};
    m_retention.wholeDR = false;
    // The record keeps M, S, C, T at 6.., D at 38.., R at 46.., two groups of start and count.
    const int offsets[NxRetention::kAreas] = {6, 14, 22, 30, 38, 46};
    for (int a = 0; a < NxRetention::kAreas; ++a)
        for (int g = 0; g < 2; ++g) {
            // Each group takes four bytes, the start and then the count, so an area spans eight.
            // For D (offset 38), group 0 has its start at 38 and count at 40, group 1 has them at
            // 42 and 44.
            m_retention.start[a][g] = info.GetU16(offsets[a] + g * 4);
            m_retention.count[a][g] = info.GetU16(offsets[a] + g * 4 + 2);
        }
    const std::uint16_t wd = info.GetU16(76);
    // A watchdog time outside 100 to 1000 ms is replaced by 200: 99 and 1001 both give 200, while
    // 100 and 1000 are kept.
    m_watchdogMs = wd >= 100 && wd <= 1000 ? wd : 200;
    m_keepValues = (info.GetU8(116) & 0x04) != 0;
    m_dataBlockValid = (info.GetU8(116) & 0x08) != 0;
    // One byte per interrupt number from 324: nonzero is high priority.
    for (int n = 0; n < 20; ++n)
        m_intHigh[static_cast<std::size_t>(n)] = info.GetU8(324 + n) != 0;
    return true;
}

// Decodes the initial values and checks them against the model's tables before keeping them.
// m_tables is dereferenced without a test, which holds because Load refuses a missing table before
// it gets here.
bool CNxExec::LoadDataBlock(const QByteArray& file, QString* error)
{
    CDataBlockImage db;
    QString why;
    if (!db.Decode(file, &why))
        return Refuse(error, QStringLiteral("PLCAPP.DB: %1").arg(why));
    tagUCodeFault fault;
    if (!g_CheckDataBlock(db, *m_tables, fault))
        return Refuse(error, QStringLiteral("PLCAPP.DB: %1").arg(fault.why));
    m_dataBlock.clear();
    for (const tagUDataBlock& b : db.m_blocks) {
        DbLine l;
        // Only two areas are told apart: R stays R, and any other area value is stored as D.
        l.area = b.area == ucode::emOpR ? CElemAddr::R : CElemAddr::D;
        l.first = b.first;
        l.words.assign(b.words.begin(), b.words.end());
        m_dataBlock.push_back(std::move(l));
    }
    return true;
}

// Resets the program and its settings, checks the files, then builds m_refs and m_ops in one pass.
// Only PLCAPP.UCD is required; the other files are checked when present. A false return leaves
// m_loadError nonzero and can leave the tables partly filled, so the object must not be run then.
bool CNxExec::Load(const std::map<QString, QByteArray>& files, QString* error)
{
    // Set in advance so that an early return reports a program error; more specific failures
    // overwrite it, and only the end of Load sets 0. Step -1 means that no single instruction is
    // to blame.
    m_loadError = kErrProgram;
    m_loadErrorStep = -1;
    m_ops.clear();
    m_refs.clear();
    m_progs.clear();
    m_params.clear();
    m_main = -1;
    // -1 marks an interrupt number without a routine.
    m_intProg.fill(-1);
    // Default priorities: the models' interrupt table (timed, pulse and link interrupts low).
    m_intHigh.fill(true);
    for (int n : {16, 17, 18, 19})
        m_intHigh[static_cast<std::size_t>(n)] = false;
    for (int n = 36; n <= 47; ++n)
        m_intHigh[static_cast<std::size_t>(n)] = false;
    m_retention = NxRetention{};
    m_watchdogMs = 200;
    m_keepValues = false;
    m_dataBlockValid = false;
    m_dataBlock.clear();
    timerLast.clear();  // the timers start afresh, unless TakeOver hands them on
    timerRem.clear();

    const auto ucd = files.find(QStringLiteral("PLCAPP.UCD"));
    if (ucd == files.end())
        return Refuse(error, QStringLiteral("no program"));
    CUCodeImage img;
    QString why;
    if (!img.Decode(ucd->second, &why))
        return Refuse(error, QStringLiteral("PLCAPP.UCD: %1").arg(why));
    // An m_model of 0 accepts a program compiled for any model.
    if (m_model && img.m_nModel != m_model) {
        m_loadError = kErrVersion;
        return Refuse(error, QStringLiteral("PLCAPP.UCD was compiled for model %1").arg(img.m_nModel));
    }
    if (!m_tables)
        return Refuse(error, QStringLiteral("no instruction description to check the program against"));
    // Nothing runs that the model's descriptions do not allow.
    tagUCodeFault fault;
    if (!g_CheckUCode(img, *m_tables, fault)) {
        m_loadError = fault.runError;
        m_loadErrorStep = fault.step;
        return Refuse(error, QStringLiteral("PLCAPP.UCD: %1").arg(fault.why));
    }
    if (const auto pou = files.find(QStringLiteral("PLCAPP.POU")); pou != files.end()) {
        // The image is decoded only as a check and then dropped; its program count must equal that
        // of PLCAPP.UCD.
        CPouImage p;
        if (!p.Decode(pou->second, &why))
            return Refuse(error, QStringLiteral("PLCAPP.POU: %1").arg(why));
        if (p.m_programs.size() != img.m_programs.size())
            return Refuse(error, QStringLiteral("PLCAPP.POU does not describe the programs of PLCAPP.UCD"));
    }
    if (const auto gvt = files.find(QStringLiteral("PLCAPP.GVT")); gvt != files.end()) {
        CGvtImage g;
        if (!g.Decode(gvt->second, &why))
            return Refuse(error, QStringLiteral("PLCAPP.GVT: %1").arg(why));
    }
    // LoadSysBlock runs only if the file is there, so without it the defaults set above stay in
    // force. It reports only a text, hence the error code is added here.
    if (const auto ssc = files.find(QStringLiteral("PLCAPP.SSC")); ssc != files.end() && !LoadSysBlock(ssc->second, error)) {
        m_loadError = kErrSysBlock;
        return false;
    }
    if (const auto db = files.find(QStringLiteral("PLCAPP.DB")); db != files.end() && !LoadDataBlock(db->second, error)) {
        m_loadError = kErrDataBlock;
        return false;
    }

    // The handlers of the codes the program names (a small program names few of them).
    const HandlerMap& handlers = Handlers();
    std::unordered_map<std::uint16_t, const HandlerSpec*> byCode;
    byCode.reserve(static_cast<std::size_t>(img.m_names.size()));
    for (auto it = img.m_names.cbegin(); it != img.m_names.cend(); ++it) {
        // The table is keyed by upper-case mnemonic, so the name is converted before the lookup. A
        // name without a handler refuses the whole program, even if no instruction uses it.
        const auto h = handlers.find(it.value().toUpper().toStdString());
        if (h == handlers.end()) {
            m_loadError = kErrIllegal;
            return Refuse(error, QStringLiteral("the instruction %1 is not known").arg(it.value()));
        }
        // Keeping a pointer is sound because the handler map is built once and stays unchanged for
        // the life of the process.
        byCode[it.key()] = &h->second;
    }

    // Must have its final size before the loop below, since each op.r points into this vector;
    // growing it later would leave those pointers dangling.
    m_refs.assign(static_cast<std::size_t>(img.m_operands.size()) + kOperandPadding, Ref{});
    m_ops.resize(static_cast<std::size_t>(img.m_instrs.size()));
    m_steps = 0;
    std::size_t maxBits = 0, maxWords = 0;
    m_hasInterrupts = false;
    for (int pi = 0; pi < img.m_programs.size(); ++pi) {
        const tagUProgram& p = img.m_programs[pi];
        Prog prog;
        prog.kind = p.kind;
        prog.number = p.number;
        prog.first = p.firstInstr;
        prog.count = p.instrCount;
        prog.frameBits = p.frameBits;
        prog.frameWords = p.frameWords;
        prog.lm.assign(64, 0);
        maxBits = std::max<std::size_t>(maxBits, p.frameBits);
        maxWords = std::max<std::size_t>(maxWords, p.frameWords);
        m_steps += p.steps;
        std::vector<Param> params;
        for (const tagUParam& prm : p.params)
            params.push_back(Param{prm.io, prm.type, prm.slot});
        m_params.push_back(std::move(params));
        m_progs.push_back(std::move(prog));
        if (p.kind == 0)
            m_main = pi;
        if (p.kind == 2 && p.number < kMaxInterrupts) {
            m_intProg[p.number] = pi;
            m_hasInterrupts = true;
        }
        // Instructions keep their index from the file, so m_ops[i] matches m_instrs[i] across all
        // programs, and op.aux holds that same index.
        for (std::uint32_t i = p.firstInstr; i < p.firstInstr + p.instrCount; ++i) {
            const tagUInstr& in = img.m_instrs[static_cast<qsizetype>(i)];
            Op& op = m_ops[i];
            op.nOps = in.nOps;
            op.r = m_refs.data() + in.firstOp;
            op.prog = static_cast<std::uint16_t>(pi);
            op.link = in.link;
            op.step = in.step;
            op.aux = i;
            for (std::uint32_t k = 0; k < in.nOps; ++k)
                if (!MakeRef(img.m_operands[static_cast<qsizetype>(in.firstOp + k)], p, m_refs[in.firstOp + k])) {
                    m_loadError = kErrIllegal;
                    m_loadErrorStep = static_cast<std::int32_t>(in.step);
                    return Refuse(error, QStringLiteral("an operand of step %1 cannot be addressed").arg(in.step));
                }
            const auto spec = byCode.find(in.code);
            // The general handler is bound first. A special one replaces it only if the chooser
            // returns non-null, and the chooser reads op.r, so the operands have to be resolved
            // before this point.
            op.fn = spec == byCode.end() ? nullptr : spec->second->fn;
            if (spec != byCode.end() && spec->second->special)
                if (Handler fast = spec->second->special(op.r, op.nOps))
                    op.fn = fast;
        }
    }
    if (m_main < 0)
        return Refuse(error, QStringLiteral("PLCAPP.UCD holds no main program"));
    m_strings = img.m_strings;
    // The per-instruction state runs parallel to m_ops, one entry for each index; TakeOver depends
    // on that.
    m_edge.assign(m_ops.size(), 0);
    opState.assign(m_ops.size(), 0);
    pid.assign(m_ops.size(), Pid{});
    // Frames of the main program, nested calls and one interrupt routine.
    m_frameBitStack.assign(maxBits * (kMaxCallDepth + 2) + 1, 0);
    // The added 2 keeps the stack from being empty when no program has word locals. With a largest
    // frame of 10 words and a call depth of 6 it holds 10 * 8 + 2 = 82 words.
    m_frameWordStack.assign(maxWords * (kMaxCallDepth + 2) + 2, 0);
    m_loadError = 0;
    m_stateStale = true;
    return true;
}

// Carries the running state of the previous program into this one. Call it after a successful
// Load, which sizes the state vectors and clears the timers and would wipe anything taken over
// earlier. A previous program of another class, or this same object, changes nothing.
void CNxExec::TakeOver(IScanProgram& previous)
{
    auto* old = dynamic_cast<CNxExec*>(&previous);
    if (!old || old == this)
        return;
    // An instruction is the same when it stands in the same program with the same handler and
    // operands; the k-th such instruction of the new program takes the state of the old k-th,
    // so that lines added or taken away elsewhere leave the others as they were.
    auto key = [](const CNxExec& x, const Op& op) {
        const Prog& p = x.m_progs[op.prog];
        std::string k;
        // Fields are appended one at a time as raw bytes, because copying a whole struct would
        // bring its padding into the key and could make equal instructions differ.
        auto put = [&k](const auto& v) { k.append(reinterpret_cast<const char*>(&v), sizeof v); };
        put(p.kind);
        put(p.number);
        put(op.fn);
        put(op.nOps);
        for (std::uint32_t i = 0; i < op.nOps; ++i) {
            const Ref& r = op.r[i];
            put(r.cls);
            put(r.area);
            put(r.sub);
            put(r.z);
            put(r.n);
            put(r.type);
        }
        return k;
    };
    std::unordered_map<std::string, std::deque<std::uint32_t>> before;
    for (std::uint32_t i = 0; i < old->m_ops.size(); ++i)
        before[key(*old, old->m_ops[i])].push_back(i);
    // Maps an old instruction index to its new one, with -1 for an instruction that is gone; the
    // pulse outputs below need it.
    std::vector<std::int64_t> newOf(old->m_ops.size(), -1);
    for (std::uint32_t i = 0; i < m_ops.size(); ++i) {
        const auto it = before.find(key(*this, m_ops[i]));
        if (it == before.end() || it->second.empty())
            continue;
        // Indices were queued in ascending order and each is used once. If equal instructions
        // stood at 4, 9 and 12 and now stand at 4 and 10, the new ones take the state of 4 and 9,
        // and 12 stays at -1.
        const std::uint32_t j = it->second.front();
        it->second.pop_front();
        newOf[j] = i;
        m_edge[i] = old->m_edge[j];
        opState[i] = old->opState[j];
        pid[i] = old->pid[j];
    }
    // What belongs to elements and the hardware goes on as it was.
    timerLast = old->timerLast;
    timerRem = old->timerRem;
    hscLast = old->hscLast;
    hscFrac = old->hscFrac;
    m_v = old->m_v;
    m_z = old->m_z;
    xLast = old->xLast;
    m_timedLast = old->m_timedLast;
    interruptsOn = old->interruptsOn;
    moduleBuf = old->moduleBuf;
    eeprom = old->eeprom;
    envelope = old->envelope;
    axes = old->axes;
    pulseDone = old->pulseDone;
    // A pulse output runs on while the instruction that drives it is still there.
    for (std::size_t c = 0; c < pulse.size(); ++c) {
        const Pulse& was = old->pulse[c];
        // The range test comes first because was.op may not be a valid index into the old program.
        const std::int64_t op = was.op < newOf.size() ? newOf[was.op] : -1;
        if (!was.busy || op < 0) {
            pulse[c] = Pulse{};
            continue;
        }
        pulse[c] = was;
        pulse[c].op = static_cast<std::uint32_t>(op);
        if (was.nearPoint) {
            const Op& from = old->m_ops[was.op];
            // nearPoint points into the old program's operands, so it is turned into an operand
            // number and applied to the new instruction: old operand 2 becomes new operand 2. A
            // number outside the operands gives null.
            const std::ptrdiff_t k = was.nearPoint - from.r;
            pulse[c].nearPoint = k >= 0 && k < from.nOps ? m_ops[std::size_t(op)].r + k : nullptr;
        }
    }
    // Programs are matched by kind and number, not by position, so reordering them does not mix up
    // their LM bits. A program without a counterpart keeps the zeros from Load.
    for (Prog& p : m_progs)
        for (const Prog& q : old->m_progs)
            if (q.kind == p.kind && q.number == p.number)
                p.lm = q.lm;
}

// Builds the table on the first call and returns the same one afterwards; the language guarantees
// that this happens once, even if several threads make the first call together.
const HandlerMap& nxexec::Handlers()
{
    static const HandlerMap map = [] {
        HandlerMap m;
        RegisterBasic(m);
        RegisterData(m);
        RegisterBlock(m);
        RegisterDevice(m);
        RegisterText(m);
        return m;
    }();
    return map;
}
