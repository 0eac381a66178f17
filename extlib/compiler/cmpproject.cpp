/*
 * Checks a PLC project as a whole and turns it into the download files, reporting each finding as
 * a message. CompileProject binds the box calls, puts the programs in code order, compiles each on
 * its own, then checks calls, call depth and coils across them. Encoding starts only if those
 * checks added no error; the code, program information and source map images are then filled side
 * by side, with a program's index in the code order tying them together. The tables and the data
 * block follow, and an error there takes all files back. CheckProgram stops after the per-program
 * checks, and CompileDataBlock also works on its own.
 */
#include "extlib/compiler/cmpproject.h"
#include "extlib/compiler/callparams.h"
#include "extlib/compiler/cmpprogram.h"
#include "extlib/gorlen/sysblockinfo.h"
#include <QSet>
#include <algorithm>
#include <bit>
#include <map>

using namespace ucode;

namespace {

// The IEEE bit pattern of the value, not its rounded integer: 1.0f gives 0x3F800000.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Program files pack to no less than a sixteenth of their size: more than this many times the
// room they have is not worth packing.
constexpr qint64 kMaxPackRatio = 16;

// The model's kilobytes for a size message.
QString KBytes(DWORD bytes) { return QString::number((bytes + 1023) / 1024); }

// For findings that belong to the project and not to a line: path, location kind and coordinates
// keep their defaults, so the message points nowhere.
void AddPlain(tagCmpOutput& out, const QString& code, const QString& text, const QStringList& args = {}, bool warning = false)
{
    tagCmpMessage m;
    m.code = code;
    m.text = text;
    m.args = args;
    m.warning = warning;
    out.messages << m;
}

// An argument fits a parameter: bits to BOOL, words to the others, constants only as input,
// inputs of the controller never as output.
bool FitsParameter(const tagUParam& p, const tagILOperand& op, int localType)
{
    // localType matters only for a local operand; the caller passes 0 for the others. The constant
    // and input tests come first, because they refuse an OUT or IN_OUT parameter whatever its type
    // is.
    const int k = op.kind;
    const bool constant = IsConstant(k);
    if (constant && p.io != 0)
        return false;
    if (p.io != 0 && (k == emOpX || k == emOpKnX))
        return false;
    // T and C stand in both lists: such an operand fits a BOOL parameter as a bit and a word
    // parameter as a value.
    const bool bit = k == emOpX || k == emOpY || k == emOpM || k == emOpS || k == emOpLM || k == emOpSM || k == emOpDxy ||
                     k == emOpT || k == emOpC || (k == emOpLocal && localType == emVarBool);
    const bool word = k == emOpD || k == emOpSD || k == emOpR || k == emOpW || k == emOpV || k == emOpZ || k == emOpT ||
                      k == emOpC || IsBitGroup(k) || (k == emOpLocal && localType != emVarBool);
    // A BOOL parameter also takes the constants 0 and 1, so K1 passes and K2 is refused.
    if (p.type == emVarBool)
        return bit || ((k == emOpK || k == emOpH) && (op.number == 0 || op.number == 1));
    if (k == emOpStr)
        return false;
    // A real constant goes to a REAL parameter only, while K and H constants pass for every type
    // but BOOL, where the line above limits them to 0 and 1.
    if (k == emOpF)
        return p.type == emVarReal;
    return word || k == emOpK || k == emOpH;
}

// Identity of a coil for the double-coil check. Two operands are the same coil only if all four
// fields agree, so the same number with another z or sub is a different key.
struct CoilKey {
    int kind, z, sub;
    qint64 number;
    bool operator<(const CoilKey& o) const
    {
        return std::tie(kind, number, z, sub) < std::tie(o.kind, o.number, o.z, o.sub);
    }
};

// The parameters of the subroutines among the programs.
CCallTable CallTable(const QVector<tagCmpProgram>& programs)
{
    CCallTable calls;
    for (const tagCmpProgram& p : programs)
        if (p.kind == 1)
            calls.Add(p.name, p.locals);
    return calls;
}

}  // namespace

// Places count from 0 and the text from 1: {11, -1} on MAIN gives "MAIN(12)", {2, 1} gives
// "MAIN(3,2)", and a negative row leaves the bare name. A detail follows after a space.
QString CProjectCompiler::Where(const tagCmpProgram& program, const tagCmpPlace& place, const QString& detail)
{
    QString where = program.name;
    if (place.a >= 0)
        where += place.b >= 0 ? QStringLiteral("(%1,%2)").arg(place.a + 1).arg(place.b + 1) : QStringLiteral("(%1)").arg(place.a + 1);
    if (!detail.isEmpty())
        where += u' ' + detail;
    return where;
}

// Only the messages matter here; the compiled code of each program is thrown away. The compiler
// keeps references to the model and the globals and a pointer to the call table, so both tables
// must live as long as it does.
void CProjectCompiler::CheckProgram(const tagCmpInput& in, tagCmpOutput& out) const
{
    CGlobalTable globals(in.globals);
    const CCallTable calls = CallTable(in.programs);
    CProgramCompiler compiler(m_model, globals, &calls);
    for (const tagCmpProgram& p : in.programs) {
        // Cancelling is noticed between programs, not within one; messages already added stay in
        // the output.
        if (Cancelled())
            return;
        tagProgramCode code;
        compiler.Compile(p, code, out.messages);
    }
}

// Runs in stages that depend on each other: bind, sort, compile each program, check across
// programs, encode, check sizes. The checks go on after an error, so that one run reports as much
// as it can, and encoding is reached only without errors.
void CProjectCompiler::CompileProject(const tagCmpInput& in, tagCmpOutput& out) const
{
    out.capacity = m_model.Memory().dwUcdCapability;
    // Messages the caller already had in the output don't count as errors of this run; the error
    // test looks only from this index on.
    const int firstMessage = int(out.messages.size());
    auto errorsSince = [&] {
        for (int i = firstMessage; i < out.messages.size(); ++i)
            if (!out.messages[i].warning)
                return true;
        return false;
    };

    // A call drawn as a box goes on passing each operand to the parameter of its name, in the
    // order the subroutine has its parameters now.
    QVector<tagCmpProgram> programs = in.programs;
    const CCallTable calls = CallTable(programs);
    // The const access matters: programs still shares its data with the input, and a plain
    // operator[] would copy the whole list even when no program has a call to bind.
    for (qsizetype i = 0; i < programs.size(); ++i)
        if (g_HasBoundCalls(std::as_const(programs)[i].lines))
            g_BindCallLines(programs[i].lines, calls, programs[i], out.messages);

    // The programs by kind, in code order.
    QVector<const tagCmpProgram*> mains, subs, ints, leftOut;
    CTextIndex names;
    // Names must differ regardless of case and across all kinds: after "Pump", a "PUMP" gets E1109
    // and takes no further part. The lists hold pointers into programs, so that vector must not be
    // changed from here on.
    for (const tagCmpProgram& p : std::as_const(programs)) {
        bool added = false;
        names.Intern(p.name.toUpper(), &added);
        if (!added) {
            g_AddMessage(out.messages, p, {}, QStringLiteral("E1109"), {});
            continue;
        }
        if (p.kind == 0)
            mains << &p;
        else if (p.kind == 1)
            subs << &p;
        else if (p.number < 0) {
            // Without a number no event runs it: the routine is left out of the code, and only
            // its file goes with the download, for an upload to give it back.
            g_AddMessage(out.messages, p, {}, QStringLiteral("W0000"), {}, {}, true);
            leftOut << &p;
        } else
            ints << &p;
    }
    // A missing main program is an error but doesn't end the run; the code order then simply
    // starts with the subroutines.
    if (mains.isEmpty())
        AddPlain(out, QStringLiteral("E0089"), QStringLiteral("MAIN"));
    // Only the first main program enters the code order below; the others get this message and are
    // not compiled.
    for (int i = 1; i < mains.size(); ++i)
        g_AddMessage(out.messages, *mains[i], {}, QStringLiteral("E2115"), {});
    // Sorting brings equal numbers next to each other, which the duplicate checks below rely on,
    // as they compare neighbours only. Being stable, it keeps input order among equals: 3, 1, 3
    // becomes 1, 3, 3 and the later 3 gets the message.
    auto byNumber = [](const tagCmpProgram* a, const tagCmpProgram* b) { return a->number < b->number; };
    std::stable_sort(subs.begin(), subs.end(), byNumber);
    std::stable_sort(ints.begin(), ints.end(), byNumber);
    if (subs.size() > m_model.MaxSubroutines())
        AddPlain(out, QStringLiteral("E0082"), QString::number(subs.size()));
    if (ints.size() > m_model.MaxInterrupts())
        AddPlain(out, QStringLiteral("E0084"), QString::number(ints.size()));
    // A number the model's interrupt map lacks is reported as such even when it is also a
    // duplicate, so a routine gets one message here at most.
    for (int i = 0; i < ints.size(); ++i) {
        const tagCmpProgram& p = *ints[i];
        if (m_model.HasInterruptMap() && !m_model.Interrupts().count(p.number))
            g_AddMessage(out.messages, p, {}, QStringLiteral("E0035"), QString::number(p.number));
        else if (i > 0 && ints[i - 1]->number == p.number)
            g_AddMessage(out.messages, p, {}, QStringLiteral("E0036"), QString::number(p.number));
    }
    // Two subroutines of one number: the number is the conflict, not the names.
    for (int i = 1; i < subs.size(); ++i)
        if (subs[i - 1]->number == subs[i]->number)
            g_AddMessage(out.messages, *subs[i], {}, QStringLiteral("E2114"),
                         QStringLiteral("%1 (%2)").arg(subs[i]->number).arg(subs[i - 1]->name));

    // The position in this list is the program's index everywhere below: in codes, in callees, in
    // the links of calls and in the three images. Changing the order changes the code. mid(0, 1)
    // gives an empty list when there is no main program.
    QVector<const tagCmpProgram*> order = mains.mid(0, 1) + subs + ints;
    CGlobalTable globals(in.globals);
    CProgramCompiler compiler(m_model, globals, &calls);
    QVector<tagProgramCode> codes(order.size());
    const int maxParams = m_model.Limit(QStringLiteral("MaxSubProgPar"));
    // A program with errors doesn't stop the loop, and whatever instructions it yielded still take
    // part in the call and coil checks.
    for (int i = 0; i < order.size(); ++i) {
        if (Cancelled())
            return;
        compiler.Compile(*order[i], codes[i], out.messages);
        if (codes[i].params.size() > maxParams)
            g_AddMessage(out.messages, *order[i], {}, QStringLiteral("E0086"), QString::number(codes[i].params.size()));
    }

    // Calls: the callee exists, the arguments fit its parameters.
    CTextMap<int> subIndex;
    // Only subroutines are entered, so a call that names the main program or an interrupt routine
    // stays unresolved and gets E0019.
    for (int i = 0; i < order.size(); ++i)
        if (order[i]->kind == 1)
            subIndex[order[i]->name.toUpper()] = i;
    // callee per call instruction, -1 when unresolved
    QVector<QVector<int>> callees(order.size());
    for (int i = 0; i < order.size(); ++i) {
        const tagProgramCode& c = codes[i];
        // Runs parallel to the program's instructions; -1 covers ordinary instructions and
        // unresolved calls alike.
        callees[i] = QVector<int>(c.instrs.size(), -1);
        for (int k = 0; k < c.instrs.size(); ++k) {
            const tagILInstr& ins = c.instrs[k];
            const QString& n = ins.desc->info.strDescName;
            if (!g_IsCallInstruction(n) || ins.ops.isEmpty())
                continue;
            const tagCmpLine& line = order[i]->lines[c.lineOf[k]];
            const int* found = subIndex.Find(ins.ops[0].text.toUpper());
            const int callee = found ? *found : -1;
            if (callee < 0) {
                g_AddMessage(out.messages, *order[i], line.place, QStringLiteral("E0019"), ins.ops[0].text);
                continue;
            }
            // Stored before the arguments are checked, so that a call with wrong arguments still
            // counts for the depth and recursion checks.
            callees[i][k] = callee;
            // A box whose operands no longer meet their parameters by name was said above.
            if (!line.boundTo.isEmpty()) {
                // The parameter names the box showed are compared with those the subroutine has
                // now; if they differ, the count and type checks are skipped, or the same call
                // would be reported twice.
                QList<unsigned> kinds;
                QStringList params;
                if (calls.GetCallParameters(order[callee]->name, kinds, params) && line.boundTo != params)
                    continue;
            }
            const QVector<tagUParam>& params = codes[callee].params;
            // The first operand is the subroutine's name, hence the minus one: a call with a name
            // and two arguments has three operands and fits two parameters.
            if (ins.ops.size() - 1 != params.size()) {
                g_AddMessage(out.messages, *order[i], line.place, QStringLiteral("E0086"), CILLineChecker::CanonicalText(line.text));
                continue;
            }
            for (int a = 1; a < ins.ops.size(); ++a) {
                // A local operand carries no type of its own here, so it is looked up by name,
                // regardless of case, among the calling program's locals.
                int localType = 0;
                if (ins.ops[a].kind == emOpLocal)
                    for (const tagULocal& l : c.locals)
                        if (l.name.compare(ins.ops[a].text, Qt::CaseInsensitive) == 0)
                            localType = l.type;
                if (!FitsParameter(params[a - 1], ins.ops[a], localType)) {
                    g_AddMessage(out.messages, *order[i], line.place, QStringLiteral("E0087"), CILLineChecker::CanonicalText(line.text));
                    // One message per call is enough; later arguments that don't fit are not
                    // listed.
                    break;
                }
            }
        }
    }

    // Call depth and recursion, from the main program and from every routine no one calls.
    const int maxDepth = m_model.Limit(QStringLiteral("MaxCallDepth"));
    // Programs that some call resolves to. The rest are the starting points of the walk below,
    // which is how interrupt routines and unused subroutines get checked too.
    QSet<int> called;
    for (const QVector<int>& cs : callees)
        for (int c : cs)
            if (c >= 0)
                called.insert(c);
    // visited holds program and depth together, because a routine that is fine when reached at
    // depth 1 may exceed the limit when reached deeper. It also keeps the walk from repeating
    // shared branches. reported holds program and instruction, so a call found on several paths
    // gives one message.
    QSet<std::pair<int, int>> reported, visited;
    QSet<int> reached;
    QVector<int> stack;
    // Depth-first walk along the resolved calls; stack holds the programs on the current path, and
    // each entry must be removed again on the way out.
    std::function<void(int, int)> walk = [&](int p, int depth) {
        if (visited.contains({p, depth}))
            return;
        visited.insert({p, depth});
        reached.insert(p);
        stack << p;
        for (int k = 0; k < callees[p].size(); ++k) {
            const int callee = callees[p][k];
            if (callee < 0)
                continue;
            const tagCmpLine& line = order[p]->lines[codes[p].lineOf[k]];
            // Recursion is tested before depth, so a call back into the current path is named as
            // recursion even at the depth limit. It is not followed.
            if (stack.contains(callee)) {
                if (!reported.contains({p, k}))
                    g_AddMessage(out.messages, *order[p], line.place, QStringLiteral("E0021"), order[callee]->name);
                reported.insert({p, k});
            } else if (depth + 1 > maxDepth) {
                // The starting program has depth 0. With a limit of 2, main may call A and A may
                // call B, but a call in B would reach depth 3 and is reported at its line in B.
                if (!reported.contains({p, k}))
                    g_AddMessage(out.messages, *order[p], line.place, QStringLiteral("E0020"), order[callee]->name);
                reported.insert({p, k});
            } else {
                walk(callee, depth + 1);
            }
        }
        stack.removeLast();
    };
    for (int i = 0; i < order.size(); ++i)
        if (!called.contains(i))
            walk(i, 0);
    // If A and B call each other and nothing else calls them, both count as called and the loop
    // above skips them. Starting at A here reaches B as well, so the pair is walked once.
    for (int i = 0; i < order.size(); ++i)
        if (!reached.contains(i))
            walk(i, 0);  // a cycle no one enters from outside

    // The same coil driven in two places.
    std::map<CoilKey, int> coils;
    // The map spans all programs, so an OUT on the same coil in a subroutine and in the main
    // program is found too; the message goes to the later one in code order. Locals are left out
    // because each program has its own.
    for (int i = 0; i < order.size(); ++i)
        for (int k = 0; k < codes[i].instrs.size(); ++k) {
            const tagILInstr& ins = codes[i].instrs[k];
            if (ins.desc->info.strDescName != QLatin1String("OUT") || ins.ops.isEmpty())
                continue;
            const tagILOperand& o = ins.ops[0];
            if (o.kind == emOpLocal)
                continue;
            if (!coils.emplace(CoilKey{o.kind, o.z, o.sub, o.number}, i).second) {
                const tagCmpLine& line = order[i]->lines[codes[i].lineOf[k]];
                g_AddMessage(out.messages, *order[i], line.place, QStringLiteral("W2011"), CILLineChecker::CanonicalText(line.text), {}, true);
            }
        }

    // The encoding below follows links and argument positions without checking them again, so it
    // must not start with errors. Warnings don't stop it.
    if (errorsSince() || Cancelled())
        return;

    // The code.
    CUCodeImage img;
    img.m_nModel = in.model;
    CPouImage pou;
    pou.m_nModel = in.model;
    CSourceMapImage map;
    map.m_nModel = in.model;
    // The images' arrays take their final sizes at once: grown step by step, a large program's
    // arrays were copied again and again into fresh memory.
    qsizetype instrCount = 0, operandCount = 0;
    for (const tagProgramCode& c : codes) {
        instrCount += c.instrs.size();
        for (const tagILInstr& ins : c.instrs)
            operandCount += ins.ops.size();
    }
    img.m_instrs.reserve(instrCount);
    img.m_operands.reserve(operandCount);
    img.m_programs.reserve(order.size());
    pou.m_programs.reserve(order.size());
    map.m_programs.reserve(order.size());
    for (int i = 0; i < order.size(); ++i) {
        const tagProgramCode& c = codes[i];
        tagUProgram prog;
        prog.kind = std::uint8_t(order[i]->kind);
        // The main program is stored with number 0, whatever number it was given, since the
        // unsigned field can't hold the -1 of a missing number.
        prog.number = std::uint16_t(order[i]->kind == 0 ? 0 : order[i]->number);
        // The instructions of all programs lie in one array; this start index turns the
        // program-relative links and labels into indexes of that array.
        prog.firstInstr = std::uint32_t(img.m_instrs.size());
        prog.instrCount = std::uint32_t(c.instrs.size());
        prog.frameBits = c.frameBits;
        prog.frameWords = c.frameWords;
        prog.params = c.params;
        for (int k = 0; k < c.instrs.size(); ++k) {
            const tagILInstr& ins = c.instrs[k];
            tagUInstr u;
            u.code = std::uint16_t(ins.desc->info.nCode);
            u.nOps = std::uint16_t(ins.ops.size());
            u.firstOp = std::uint32_t(img.m_operands.size());
            // The field has two meanings. For a call it is the callee's program index; for other
            // instructions it is an instruction index, moved by the program's start: link 5 in a
            // program starting at 40 becomes 45. The no-link mark must pass unchanged, as adding
            // to it would make it look like a real link.
            u.link = callees[i][k] >= 0 ? std::uint32_t(callees[i][k])
                                        : c.links[k] == nNoLink ? nNoLink : prog.firstInstr + c.links[k];
            img.m_names.insert(u.code, ins.desc->info.strDisplay.isEmpty() ? ins.desc->info.strName : ins.desc->info.strDisplay);
            const QVector<tagUParam>* params = callees[i][k] >= 0 ? &codes[callees[i][k]].params : nullptr;
            for (int a = 0; a < ins.ops.size(); ++a) {
                const tagILOperand& o = ins.ops[a];
                tagUOperand op;
                op.kind = std::uint8_t(o.kind);
                op.sub = std::uint8_t(o.sub);
                // Stored one higher so that 0 can mean no index: a z of 0 becomes 1 and a negative
                // one becomes 0.
                op.index = std::uint8_t(o.z >= 0 ? o.z + 1 : 0);
                // Type bits too large for the 16-bit field are held at 0xFFFF, where a plain cast
                // would drop the upper bits.
                op.dataType = std::uint16_t(std::min<unsigned>(o.dataType, 0xFFFF));
                // An argument takes the type of its parameter. Operand 0 is the callee's name, so
                // operand 1 belongs to parameter 0.
                if (params && a > 0 && a - 1 < params->size())
                    op.dataType = std::uint16_t(g_VarTypeBits((*params)[a - 1].type));
                switch (o.kind) {
                case emOpF: op.value = Bits(o.real); break;
                case emOpStr: op.value = img.AddText(o.text); break;
                case emOpLocal:
                    // A local is encoded by its frame slot, not its name. Its declared type is set
                    // last and so replaces the parameter's type from above.
                    for (const tagULocal& l : c.locals)
                        if (l.name.compare(o.text, Qt::CaseInsensitive) == 0) {
                            op.value = l.slot;
                            op.dataType = std::uint16_t(g_VarTypeBits(l.type));
                            break;
                        }
                    break;
                // The cast keeps the low 32 bits, so -1 is stored as 0xFFFFFFFF.
                default: op.value = std::uint32_t(o.number); break;
                }
                img.m_operands << op;
            }
            img.m_instrs << u;
        }
        img.m_programs << prog;
        tagUPouProgram info;
        info.name = order[i]->name;
        info.protection = order[i]->protection;
        info.source = std::uint8_t(std::clamp(order[i]->source, 0, 2));
        info.locals = c.locals;
        // Taken by value, so that moving the label to its index in the whole code leaves the
        // compiled program's own copy relative.
        for (tagULabel l : c.labels) {
            l.instr += prog.firstInstr;
            info.labels << l;
        }
        pou.m_programs << info;
        // One entry per program, in the same order as m_programs.
        pou.m_texts << tagUProgramText{order[i]->author, order[i]->description, std::uint8_t(std::clamp(order[i]->source, 0, 2)),
                                       order[i]->stored};
    }
    for (const tagCmpProgram* p : leftOut)
        pou.m_leftOut << tagULeftOut{p->name, std::uint8_t(p->kind),
                                     {p->author, p->description, std::uint8_t(std::clamp(p->source, 0, 2)), p->stored}};
    // A controller that keeps no data block text gets it here, for an upload to give it back.
    if (in.hasDataBlock && !in.keepDataBlockSource)
        pou.m_dataBlock = in.dataBlock.lines.join(QStringLiteral("\r\n")).toUtf8();
    // Must run after the last instruction is in and before the loop below, which reads the step
    // count of each program and the step of each instruction.
    img.ComputeSteps();
    std::uint32_t steps = 0;
    for (int i = 0; i < order.size(); ++i) {
        const tagUProgram& prog = img.m_programs[i];
        steps += prog.steps;
        pou.m_programs[i].steps = prog.steps;
        tagUSourceMap m;
        m.name = order[i]->name;
        m.source = std::uint8_t(order[i]->source);
        m.places.reserve(codes[i].instrs.size());
        for (int k = 0; k < codes[i].instrs.size(); ++k) {
            const tagCmpPlace& place = order[i]->lines[codes[i].lineOf[k]].place;
            // Ties the step of an instruction in the finished code to its source line or cell.
            // Only a and b are kept; the cell inside a chart element's ladder is not.
            m.places << tagUSourcePlace{img.m_instrs[prog.firstInstr + k].step, place.a, place.b};
        }
        map.m_programs << m;
    }
    out.steps = steps;
    // A capacity of 0 means the model states no limit. This return comes before any file is added.
    if (out.capacity && steps > out.capacity) {
        AddPlain(out, QStringLiteral("E0113"), QString());
        return;
    }

    const tagDataBlockInfo& mem = m_model.Memory();
    // The program files are a courtesy to the upload, never a reason for a compile to fail:
    // without room for them the code goes alone, and the user knows what an upload will lack.
    // Files that could not fit however well they packed are not packed at all.
    qint64 carried = pou.m_dataBlock.size();
    // Only the stored files and the data block text are counted, as these are what can be left
    // out.
    for (const tagUProgramText& t : pou.m_texts)
        carried += t.file.size();
    for (const tagULeftOut& l : pou.m_leftOut)
        carried += l.text.file.size();
    bool dropped = false;
    // Removes just the stored files and the data block text; authors and descriptions stay. The
    // warning gives the size of the room available.
    auto dropFiles = [&] {
        dropped = true;
        for (tagUProgramText& t : pou.m_texts)
            t.file.clear();
        for (tagULeftOut& l : pou.m_leftOut)
            l.text.file.clear();
        pou.m_dataBlock.clear();
        AddPlain(out, QStringLiteral("W2042"), KBytes(mem.dwPouCapability), {}, true);
    };
    // With room for 65536 bytes, anything above 1048576 bytes is dropped before the costly
    // packing.
    if (mem.dwPouCapability && carried > qint64(mem.dwPouCapability) * kMaxPackRatio)
        dropFiles();
    QByteArray pouBytes = pou.Encode();
    // Second chance after packing: if the image is still too large and carries files, they go and
    // it is encoded again. The dropped flag prevents a second warning and a useless second pass.
    if (mem.dwPouCapability && DWORD(pouBytes.size()) > mem.dwPouCapability && carried > 0 && !dropped) {
        dropFiles();
        pouBytes = pou.Encode();
    }
    // Too large even without the carried files, so what remains can't be shortened and the compile
    // fails.
    if (mem.dwPouCapability && DWORD(pouBytes.size()) > mem.dwPouCapability) {
        AddPlain(out, QStringLiteral("E0115"), KBytes(mem.dwPouCapability));
        return;
    }
    out.files.insert(FileName(emUCD), img.Encode());
    out.files.insert(FileName(emPOU), pouBytes);
    out.files.insert(FileName(emMap), map.Encode());
    if (!in.globals.isEmpty()) {
        CGvtImage gvt;
        gvt.m_nModel = in.model;
        gvt.m_items = in.globals;
        const QByteArray bytes = gvt.Encode();
        // Global variables that don't fit are left out with a warning, and the other files stand;
        // the system block below gives an error in the same case.
        if (mem.dwGvtCapability && DWORD(bytes.size()) > mem.dwGvtCapability)
            AddPlain(out, QStringLiteral("W2010"), KBytes(mem.dwGvtCapability), {}, true);
        else
            out.files.insert(FileName(emGVT), bytes);
    }
    if (in.hasSysBlock) {
        CRawImage ssc(emSSC);
        ssc.m_nModel = in.model;
        ssc.m_body = in.sysBlock;
        const QByteArray bytes = ssc.Encode();
        if (mem.dwSbkCapability && DWORD(bytes.size()) > mem.dwSbkCapability) {
            AddPlain(out, QStringLiteral("E0118"), KBytes(mem.dwSbkCapability));
        } else {
            out.files.insert(FileName(emSSC), bytes);
            if (in.model == 50) {
                // The same image object is encoded a second time with the plain region as its body
                // and goes out under a name of its own, beside the first file.
                ssc.m_body = in.sysBlockPlain;
                out.files.insert(QStringLiteral("PLCAPP1.SSC"), ssc.Encode());
            }
        }
    }
    if (in.hasDataBlock) {
        // A separate output, because CompileDataBlock clears the files of the output it is given
        // on some errors; with the project's own output, that would hit the files gathered above.
        tagCmpOutput db;
        CompileDataBlock(in, db);
        out.messages += db.messages;
        for (auto it = db.files.cbegin(); it != db.files.cend(); ++it)
            out.files.insert(it.key(), it.value());
    }
    // The system block and the data block can still fail after files were added. The result is all
    // files or none, so a partial set never goes out.
    if (errorsSince())
        out.files.clear();
}

// Each line gives a start address and its values, which become one block of 16-bit words. All
// lines are checked before the result is judged, so every bad line is reported in one run, and a
// file is added only if none failed.
void CProjectCompiler::CompileDataBlock(const tagCmpInput& in, tagCmpOutput& out) const
{
    const tagCmpDataBlock& src = in.dataBlock;
    // Messages need a program for their place; this one carries only the data block's name and
    // path.
    tagCmpProgram where;
    where.name = src.name;
    where.path = src.path;
    // Has to be given back with Release, which happens right after the loop; a return added inside
    // the loop would skip it.
    ICompileExecuter* verifier = ICompilerCreater().CreateDBVerifier(in.dRange[0], in.dRange[1], in.rRange[0], in.rRange[1]);
    CDataBlockImage img;
    img.m_nModel = in.model;
    struct Span {
        int area;
        // Both ends belong to the span.
        std::uint32_t first, last;
        int line;
    };
    QVector<Span> spans;
    std::uint64_t words = 0;
    bool failed = false;
    for (int i = 0; i < src.lines.size(); ++i) {
        tagCheckResult r;
        const tagCmpPlace place{i, -1};
        if (!verifier->Verify(src.lines[i], r, 0, 0)) {
            // Only the first error of a line is reported; value(0) gives an empty string where the
            // verifier left none.
            g_AddMessage(out.messages, where, place, r.m_arrErrCode.value(0), r.m_arrErrText.value(0));
            failed = true;
            continue;
        }
        if (r.m_lstOperand.isEmpty())
            continue;  // comment
        tagUDataBlock b;
        const QString addr = r.m_lstOperand[0];
        // The letter selects the area and the rest is the number: "R20" starts at 20 in area R,
        // and what doesn't start with R is taken as D.
        b.area = addr.startsWith(u'R') ? emOpR : emOpD;
        b.first = addr.mid(1).toUInt();
        for (int v = 1; v < r.m_lstOperand.size(); ++v) {
            const QString value = r.m_lstOperand[v];
            qint64 iv = 0;
            double dv = 0;
            // The integer form is tried first, so 5 takes one word while 5.0 goes on to the real
            // branch and takes two. Negative integers keep their low 16 bits: -1 is stored as
            // 0xFFFF.
            if (CILLineChecker::IsIntegerForm(value) && CILLineChecker::ParseInteger(value, iv)) {
                b.words << std::uint16_t(iv & 0xFFFF);
                b.realStart << false;
            } else if (CILLineChecker::ParseReal(value, dv)) {
                const std::uint32_t bits = Bits(float(dv));
                // Low word first: 1.5 has the bits 0x3FC00000 and is stored as 0x0000, 0x3FC0.
                // realStart runs parallel to the words and marks the first of the two, so that a
                // reader can tell a real from two integers.
                b.words << std::uint16_t(bits & 0xFFFF) << std::uint16_t(bits >> 16);
                b.realStart << true << false;
            }
            ++b.valueCount;
        }
        // Counted in words, not values: D100 with one integer and one real takes three words and
        // covers 100 to 102.
        const Span s{b.area, b.first, b.first + std::uint32_t(b.words.size()) - 1, i};
        // Two spans overlap when each starts no later than the other ends, so 100 to 102 collides
        // with a line starting at D102 but not with one at D103. Areas are kept apart, and the
        // first collision is enough for the line.
        for (const Span& o : spans)
            if (o.area == s.area && s.first <= o.last && o.first <= s.last) {
                g_AddMessage(out.messages, where, place, QStringLiteral("E0062"), addr);
                failed = true;
                break;
            }
        spans << s;
        words += std::uint64_t(b.words.size());
        img.m_blocks << b;
    }
    verifier->Release();
    const tagDataBlockInfo& mem = m_model.Memory();
    if (failed)
        return;
    const QByteArray bytes = img.Encode();
    // Two separate limits, the encoded size in bytes and the number of words; a limit of 0 is not
    // applied.
    if ((mem.dwDbkCapability && DWORD(bytes.size()) > mem.dwDbkCapability) || (mem.dwDbkWordCount && words > mem.dwDbkWordCount)) {
        AddPlain(out, QStringLiteral("E0117"), KBytes(mem.dwDbkCapability));
        return;
    }
    out.files.insert(FileName(emDB), bytes);
    if (in.keepDataBlockSource) {
        CRawImage source(emDBSource);
        source.m_nModel = in.model;
        source.m_body = src.lines.join(QStringLiteral("\r\n")).toUtf8();
        // The limit applies to the text itself, not to its encoded file. If the text is too long,
        // the data block file added above is taken back as well.
        if (mem.dwDbsCapability && DWORD(source.m_body.size()) > mem.dwDbsCapability) {
            AddPlain(out, QStringLiteral("E0116"), KBytes(mem.dwDbsCapability));
            out.files.clear();
            return;
        }
        out.files.insert(FileName(emDBSource), source.Encode());
    }
    // The controller sets D from the data block only while the system block says so (off by
    // default): without it the values never arrive, and nothing else would tell why.
    const qsizetype flags = tagSysBlockInfo::nAdvancedFlags;
    // The size is tested before the byte is read, so a shorter system block gives no warning, and
    // neither does a project without one.
    if (words > 0 && in.hasSysBlock && in.sysBlockPlain.size() > flags && !(std::uint8_t(in.sysBlockPlain[flags]) & 0x08))
        AddPlain(out, QStringLiteral("W2013"), src.name, {}, true);
}
