/*
 * Turns the text lines of one program into checked instructions with the links between them, and
 * reports what is wrong as messages. Compile first gives the locals their frame slots, then has
 * the line checker parse each line, resolving names through CProgramSymbols, which looks in the
 * global table, the locals and the call parameters. CheckStructure then walks the accepted
 * instructions, following networks, loops, master controls, steps and jumps by the role that
 * RoleOf gives each one. It needs the links array sized beforehand and the refused lines in
 * ascending order, so it has to run after the line loop.
 */
#include "extlib/compiler/cmpprogram.h"
#include "extlib/compiler/callparams.h"
#include "extlib/gorlen/lvtlist.h"
#include <QSet>
#include <algorithm>

using namespace ucode;

namespace {

constexpr int kMaxBranchDepth = 11;
// Levels run from 0 to 7, so eight master controls can be nested.
constexpr int kMaxMcLevel = 7;

// Lets the line checker look names up without knowing the tables. It holds references to the
// globals and the locals, so it must not outlive them; Compile keeps it on its stack for one call.
class CProgramSymbols : public ISymbolSource {
public:
    CProgramSymbols(const CGlobalTable& globals, const QVector<tagCmpLocal>& locals, const ICallParameters* calls)
        : m_globals(globals), m_locals(locals), m_calls(calls)
    {
    }
    bool FindGlobal(const QString& name, QString& address, unsigned& dataType) const override
    {
        const tagUGlobal* g = m_globals.BySymbol(name);
        if (!g)
            return false;
        address = g->address;
        dataType = g->dataType;
        return true;
    }
    QStringList GlobalAddresses(const QString& name) const override { return m_globals.AddressesOf(name); }
    bool FindLocal(const QString& name, unsigned& dataType) const override
    {
        // Case is ignored, and the first of several locals with the same name wins.
        for (const tagCmpLocal& l : m_locals)
            if (l.name.compare(name, Qt::CaseInsensitive) == 0) {
                dataType = g_VarTypeBits(l.type);
                return true;
            }
        return false;
    }
    QString SymbolOf(const QString& address) const override { return m_globals.SymbolOf(address); }
    bool GetCallParameters(const QString& subroutine, QList<unsigned>& kinds, QStringList& names) const override
    {
        // Without a source of call parameters, the answer is that the subroutine's parameters are
        // not known.
        return m_calls && m_calls->GetCallParameters(subroutine, kinds, names);
    }

private:
    const CGlobalTable& m_globals;
    const QVector<tagCmpLocal>& m_locals;
    const ICallParameters* m_calls;
};

bool IsName(const tagILInstr& ins, const char* name) { return ins.desc && ins.desc->info.strDescName == QLatin1String(name); }

}  // namespace

// Gives a mask and not a single value: the integer types set two bits each, and a type not listed
// gives 0, which matches nothing.
unsigned g_VarTypeBits(int varType)
{
    switch (varType) {
    case emVarBool: return 1;
    case emVarInt: return 2 | 4;
    case emVarDint: return 8 | 16;
    case emVarReal: return 32;
    default: return 0;
    }
}

// Keys are upper case, so the lookups must raise theirs as well. m_bySymbol keeps the first item
// of a symbol and m_twice lists all items of a repeated one: with the same symbol in items 0, 3
// and 5, item 3 starts the list as 0, 3 and item 5 makes it 0, 3, 5.
CGlobalTable::CGlobalTable(const QVector<tagUGlobal>& items) : m_items(items)
{
    for (int i = 0; i < items.size(); ++i) {
        if (!items[i].symbol.isEmpty()) {
            const QString key = items[i].symbol.toUpper();
            if (const int* first = m_bySymbol.Find(key)) {
                QVector<int>& all = m_twice[key];
                if (all.isEmpty())
                    all << *first;
                all << i;
            } else {
                m_bySymbol[key] = i;
            }
        }
        if (!items[i].address.isEmpty())
            m_byAddress.TryEmplace(items[i].address.toUpper(), i);  // the first of an address
    }
}

// Gives the first item when the symbol is repeated, and null when there is none. The pointer leads
// into m_items.
const tagUGlobal* CGlobalTable::BySymbol(const QString& symbol) const
{
    const int* i = m_bySymbol.Find(symbol.toUpper());
    return i ? &m_items[*i] : nullptr;
}

// More than one address tells the caller that the symbol is ambiguous; an empty list means it is
// unknown.
QStringList CGlobalTable::AddressesOf(const QString& symbol) const
{
    const QString key = symbol.toUpper();
    QStringList addresses;
    if (const QVector<int>* all = m_twice.Find(key))
        for (int i : *all)
            addresses << m_items[i].address;
    else if (const int* i = m_bySymbol.Find(key))
        addresses << m_items[*i].address;
    return addresses;
}

QString CGlobalTable::SymbolOf(const QString& address) const
{
    const int* i = m_byAddress.Find(address.toUpper());
    return i ? m_items[*i].symbol : QString();
}

// Builds the message and the place an editor can jump to. A place with a below 0 stands for the
// whole program; if the program has no path either, the location fields keep their defaults.
void g_AddMessage(QVector<tagCmpMessage>& messages, const tagCmpProgram& program, const tagCmpPlace& place,
                  const QString& code, const QString& detail, const QStringList& args, bool warning)
{
    tagCmpMessage m;
    m.code = code;
    m.text = CProjectCompiler::Where(program, place, detail);
    m.args = args;
    m.path = program.path;
    m.warning = warning;
    if (place.a >= 0) {
        m.locationKind = program.source == 1 || program.source == 2 ? 0 : 3;
        m.a = place.a;
        m.b = place.b;
        if (program.source == 2 && place.c >= 0 && place.d >= 0) {
            // Inside a chart element's ladder: the chart opens that ladder at the cell.
            m.locationKind = 1;
            m.c = place.c;
            m.d = place.d;
        }
    } else if (!program.path.isEmpty()) {
        // A message about the whole program goes to its start.
        m.locationKind = program.source == 1 || program.source == 2 ? 0 : 3;
        m.a = 0;
        m.b = 0;
    }
    messages << std::move(m);
}

namespace {
// The names with a role of their own: the free instructions (any case), the block and branch
// instructions (as written).
const CTextMap<CProgramCompiler::EnumRole>& NamedRoles()
{
    // Built once, on first use; the language makes that initialization safe between threads, and
    // the map is only read afterwards.
    static const CTextMap<CProgramCompiler::EnumRole> roles = [] {
        CTextMap<CProgramCompiler::EnumRole> r;
        for (const char16_t* free : {u"LBL", u"FOR", u"NEXT", u"MCR", u"STL", u"RET", u"SRET", u"IRET", u"FEND", u"END", u"EI",
                                     u"DI", u"NOP"})
            r[QStringView(free)] = CProgramCompiler::emFree;
        for (const char16_t* block : {u"ANB", u"ORB"})
            r[QStringView(block)] = CProgramCompiler::emBlock;
        for (const char16_t* branch : {u"MPS", u"MRD", u"MPP"})
            r[QStringView(branch)] = CProgramCompiler::emBranch;
        return r;
    }();
    return roles;
}

bool HasLowerCase(const QString& name)
{
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLower(); });
}
}  // namespace

bool g_IsFreeInstruction(const QString& name)
{
    const CProgramCompiler::EnumRole* role = NamedRoles().Find(name);
    // The upper-case copy is made only when the name was not found as written and has a lower-case
    // letter, so the usual lookup allocates nothing.
    if (!role && HasLowerCase(name))
        role = NamedRoles().Find(name.toUpper());
    return role && *role == CProgramCompiler::emFree;
}

// Named roles go before the element type, which decides for the remaining instructions only. Among
// the contact types the prefix LD or BLD makes a load, so LDI starts a block while ANI continues
// one.
CProgramCompiler::EnumRole CProgramCompiler::RoleOf(const tagInsDesc& desc)
{
    const QString& name = desc.info.strDescName;
    if (const EnumRole* role = NamedRoles().Find(name))
        return *role;
    if (g_IsFreeInstruction(name))
        return emFree;
    switch (desc.info.nElemType) {
    case 0:
    case 1:
    case 10:
    case 12:
    case 13:
        return name.startsWith(QLatin1String("LD")) || name.startsWith(QLatin1String("BLD")) ? emLoad : emAndOr;
    case 2:
    case 3:
    case 9:
        return emAndOr;
    default:
        return emOutput;
    }
}

// Returns true when this call added no message. The code keeps a pointer to the program, so the
// program must outlive it.
bool CProgramCompiler::Compile(const tagCmpProgram& program, tagProgramCode& code, QVector<tagCmpMessage>& messages) const
{
    code = tagProgramCode();
    code.src = &program;
    // The list may already hold messages of other programs, so success is measured by its growth.
    const int before = int(messages.size());

    // Frame slots in table order; only subroutines have parameters.
    for (const tagCmpLocal& l : program.locals) {
        tagULocal u;
        u.name = l.name;
        // 3 marks a plain local; 0 to 2 are kept only for a subroutine (kind 1).
        u.io = std::uint8_t(program.kind == 1 && l.io >= 0 && l.io <= 2 ? l.io : 3);
        // A type outside BOOL to REAL gets the frame space of an INT.
        u.type = std::uint8_t(l.type >= emVarBool && l.type <= emVarReal ? l.type : emVarInt);
        u.comment = l.comment;
        if (u.type == emVarBool) {
            // Bits and words are numbered apart: in BOOL, INT, BOOL the two BOOLs take
            // neighbouring bit slots, and the INT between them moves only the word count.
            u.slot = code.frameBits++;
        } else {
            u.slot = code.frameWords;
            code.frameWords = std::uint16_t(code.frameWords + FrameWords(u.type));
        }
        if (u.io != 3) {
            // Parameters are added in table order, the order in which their slots are given out.
            code.params << tagUParam{u.io, u.type, u.slot};
            // Calls pass the parameter its value whatever its name: a name the table marks
            // wrong is this program's fault, not theirs.
            if (l.check & CLVTItem::kNameFaults)
                g_AddMessage(messages, program, {}, QStringLiteral("E2153"), {}, {l.name});
        }
        code.locals << u;
    }

    CProgramSymbols symbols(m_globals, program.locals, m_calls);
    CILLineChecker checker(&m_model, &symbols);
    // Indexes of the refused lines, ascending because lines are taken in order; the binary search
    // in CheckStructure relies on that.
    QVector<int> refused;
    // Inside a step of a step ladder (STL up to RET) a transition's condition may end with TRANS,
    // as a chart's step ladder does when it is written out as a list or drawn as a ladder.
    bool inStep = false;
    code.instrs.reserve(program.lines.size());
    code.lineOf.reserve(program.lines.size());
    for (int i = 0; i < program.lines.size(); ++i) {
        const tagCmpLine& line = program.lines[i];
        tagCheckResult r;
        tagILInstr ins;
        // A refused line leaves its message but no instruction, and the loop goes on so that the
        // other lines are checked as well.
        if (!checker.Check(line.text, r, &ins)) {
            const int arg = r.m_arrErrArg.value(0, -1);
            g_AddMessage(messages, program, line.place, r.m_arrErrCode.value(0), r.m_arrErrText.value(0),
                         arg >= 0 ? QStringList{QString::number(arg)} : QStringList{});
            refused << i;
            continue;
        }
        if (!ins.desc)
            continue;  // comment
        // Where the instruction may stand.
        const int scope = ins.desc->info.nScope & 7;
        const QString display = r.m_strInstruction;
        const QString& name = ins.desc->info.strDescName;
        // The rules for single names come before the general scope test, and the chain gives a
        // misplaced instruction one message at most. The instruction is still added below, so the
        // structure check sees it.
        if (name == QLatin1String("SRET") && program.kind == 0) {
            g_AddMessage(messages, program, line.place, QStringLiteral("E0009"), display);
        } else if (g_IsCallInstruction(name) && program.kind == 2) {
            g_AddMessage(messages, program, line.place, QStringLiteral("E1118"), display);
        } else if (name == QLatin1String("TRANS") && program.source != 2 && !inStep) {
            // A transition's condition exists only in a step-ladder form.
            g_AddMessage(messages, program, line.place, QStringLiteral("E1119"), display);
        } else if (name == QLatin1String("END") && program.kind != 0) {
            g_AddMessage(messages, program, line.place, QStringLiteral("E1112"), display);
        } else if (scope && !(scope & (1 << program.kind))) {
            // A scope of one kind has its own message; combinations share E1115. Scope 3 allows
            // kinds 0 and 1, so in kind 2 the test 3 & 4 gives 0 and E1115 is reported.
            const char* key = scope == 1 ? "E1112" : scope == 2 ? "E1113" : scope == 4 ? "E1114" : "E1115";
            g_AddMessage(messages, program, line.place, QString::fromLatin1(key), display);
        }
        if (name == QLatin1String("STL"))
            inStep = true;
        else if (name == QLatin1String("RET"))
            inStep = false;
        code.instrs << std::move(ins);
        // lineOf grows together with instrs, so lineOf[k] is the source line of instruction k even
        // after comments and refused lines were left out.
        code.lineOf << i;
    }
    // Sized before the structure check, which writes links by instruction index; entries it does
    // not set keep nNoLink.
    code.links = QVector<std::uint32_t>(code.instrs.size(), nNoLink);
    CheckStructure(program, code, refused, messages);
    code.ok = messages.size() == before;
    return code.ok;
}

// One pass keeps the state of the current network and the stacks of open constructs. Whatever is
// still open at the end is reported afterwards, and jumps are resolved last, when every label is
// known.
void CProgramCompiler::CheckStructure(const tagCmpProgram& program, tagProgramCode& code, const QVector<int>& refused,
                                      QVector<tagCmpMessage>& messages) const
{
    auto place = [&](int k) { return program.lines[code.lineOf[k]].place; };
    // A line refused already is missing from the instructions: what its network lacks for want
    // of it (an output, a load) has been said by its own message.
    auto refusedAfter = [&](int k, int at) {
        const int from = k >= 0 ? code.lineOf[k] : -1;
        const int to = at >= 0 && at < code.lineOf.size() ? code.lineOf[at] : int(program.lines.size());
        const auto it = std::upper_bound(refused.begin(), refused.end(), from);
        return it != refused.end() && *it < to;
    };
    // A negative k reports on the whole program. Without a detail, the message quotes the
    // instruction's own line.
    auto add = [&](int k, const char* key, const QString& detail = {}) {
        g_AddMessage(messages, program, k >= 0 ? place(k) : tagCmpPlace{}, QString::fromLatin1(key),
                     detail.isEmpty() && k >= 0 ? CILLineChecker::CanonicalText(program.lines[code.lineOf[k]].text) : detail);
    };

    // Networks: the current result, blocks waiting for ANB/ORB, branch points of MPS.
    bool open = false, pending = false, soft = false;
    // open: there is a result to work on. pending: logic has been added since the last output.
    // soft: a load came after an output or STL, so it may be either a new network or a block still
    // to be joined. blocks and branches count the loads and the MPS that are still waiting.
    int pendingAt = -1, blocks = 0, branches = 0;
    auto closeNetwork = [&](int at, bool atEnd) {
        // At the end, at is the last instruction itself, so -1 is passed to include refused lines
        // behind it.
        if (open && pending && !refusedAfter(pendingAt, atEnd ? -1 : at))
            add(pendingAt, "E0025");
        if (branches > 0)
            add(at, "E0023");
        if (blocks > 0)
            add(at, "E0028");
        open = pending = soft = false;
        blocks = branches = 0;
    };
    auto markPending = [&](int k) {
        // Only the first instruction of a run is kept, so E0025 points to where the logic without
        // an output begins.
        if (!pending)
            pendingAt = k;
        pending = true;
    };

    // Loops, master controls, step blocks, labels.
    const int maxFor = m_model.Limit(QStringLiteral("MaxForDepth"));
    const int maxLabel = m_model.Limit(QStringLiteral("MaxProgLbl"));
    // mcs and mcLevels are parallel stacks and must be pushed and popped together.
    QVector<int> fors, mcs, mcLevels;
    QVector<std::pair<int, int>> loops;  // FOR and NEXT of every closed loop
    int stepOpen = -1;  // the STL whose block is open
    QHash<int, int> labels;
    QVector<int> jumps;
    // -1: no END yet; 0 or more: the index of the END; -2: an instruction after it has been
    // reported.
    int endAt = -1;

    for (int k = 0; k < code.instrs.size(); ++k) {
        const tagILInstr& ins = code.instrs[k];
        const QString& name = ins.desc->info.strDescName;
        if (endAt >= 0) {
            add(k, "E0008");
            endAt = -2;  // once
        }
        switch (RoleOf(*ins.desc)) {
        case emLoad:
            if (open && pending && refusedAfter(k - 1, k)) {
                // The refused line before was the waiting network's output: this load begins
                // the next network, not a block of the same.
                open = pending = soft = false;
                blocks = branches = 0;
            }
            // A load on top of unfinished logic starts a block that an ANB or ORB must join: LD,
            // LD, ORB counts 1 and returns to 0. In LD, OUT, LD the output cleared pending, so the
            // second load only sets soft and needs no join.
            if (open && pending)
                ++blocks;
            else if (open)
                soft = true;
            else
                blocks = 0, soft = false;
            open = true;
            markPending(k);
            break;
        case emAndOr:
            if (!open)
                add(k, "E0027");
            markPending(k);
            break;
        case emBlock:
            // A counted block is used up first, then a soft one; with neither there is nothing to
            // join.
            if (blocks > 0)
                --blocks;
            else if (soft)
                soft = false;
            else
                add(k, "E0028");
            markPending(k);
            break;
        case emBranch:
            if (name == QLatin1String("MPS")) {
                if (!open)
                    add(k, "E0027");
                // Counted even when too deep, so that the matching MPP still finds its branch.
                if (++branches > kMaxBranchDepth)
                    add(k, "E0024");
            } else if (branches == 0) {
                // MRD and MPP both need an open branch point, but only MPP removes it.
                add(k, "E0023");
            } else if (name == QLatin1String("MPP")) {
                --branches;
            }
            break;
        case emOutput:
            if (!open) {
                // If a line between the previous instruction and this one was refused, the missing
                // load is taken to be that line's fault.
                if (!refusedAfter(k - 1, k))
                    add(k, "E0027");
            } else if (blocks > 0) {
                add(k, "E0028");
                blocks = 0;
            }
            // open stays set, so further outputs may follow on the same result, as in LD, OUT,
            // OUT.
            pending = soft = false;
            break;
        case emFree:
            // A free instruction stands outside the networks, so the one before it must be
            // complete here.
            closeNetwork(k, false);
            if (name == QLatin1String("STL")) {
                // The step's state is the new rail: outputs may follow at once.
                open = true;
                pending = false;
            }
            break;
        }

        if (name == QLatin1String("FOR")) {
            fors << k;
            // The new FOR is already counted: with a limit of 5, the sixth nested one is reported.
            if (fors.size() > maxFor)
                add(k, "E0013");
        } else if (name == QLatin1String("NEXT")) {
            if (fors.isEmpty()) {
                add(k, "E0012");
            } else {
                // NEXT closes the innermost open FOR, and the link is set in both directions.
                const int f = fors.takeLast();
                code.links[f] = std::uint32_t(k);
                code.links[k] = std::uint32_t(f);
                loops << std::pair{f, k};
            }
        } else if (name == QLatin1String("MC") || name == QLatin1String("MCR")) {
            const int level = ins.ops.isEmpty() ? -1 : int(ins.ops[0].number);
            if (name == QLatin1String("MC")) {
                // The level must equal the number of master controls already open, so nesting runs
                // 0, 1, 2 without gaps. A wrong one is still pushed, so its MCR can find it.
                if (level < 0 || level > kMaxMcLevel || level != mcLevels.size())
                    add(k, "E0015");
                mcs << k;
                mcLevels << level;
            } else if (!mcLevels.contains(level)) {
                add(k, "E0014");
            } else {
                // An MCR closes its level and every level opened inside it.
                while (!mcLevels.isEmpty()) {
                    // After MC 0, MC 1, an MCR 0 takes off level 1 and then level 0, and both MCs
                    // are linked to it.
                    code.links[mcs.last()] = std::uint32_t(k);
                    mcs.removeLast();
                    if (mcLevels.takeLast() == level)
                        break;
                }
            }
        } else if (name == QLatin1String("STL")) {
            // A step's block ends at the next STL or at RET, whichever comes first, and its STL is
            // linked there.
            if (stepOpen >= 0)
                code.links[stepOpen] = std::uint32_t(k);
            stepOpen = k;
        } else if (name == QLatin1String("RET")) {
            if (stepOpen < 0)
                add(k, "E0016");
            else
                code.links[stepOpen] = std::uint32_t(k);
            stepOpen = -1;
        } else if (name == QLatin1String("LBL")) {
            const int n = ins.ops.isEmpty() ? -1 : int(ins.ops[0].number);
            // Numbers run from 0 to the limit less one: with 128, label 127 passes and 128 gives
            // E0005. Of a repeated label the first one stays the target.
            if (n < 0 || n >= maxLabel)
                add(k, "E0005");
            else if (labels.contains(n))
                add(k, "E0017");
            else
                labels.insert(n, k);
        } else if (name == QLatin1String("CJ")) {
            // Only noted here, since the label may come later in the program.
            jumps << k;
        } else if (name == QLatin1String("END")) {
            // Only the first END counts; after -2 a further one does not start the check again.
            if (endAt == -1)
                endAt = k;
        }
    }
    closeNetwork(code.instrs.isEmpty() ? -1 : int(code.instrs.size()) - 1, true);
    // FORs still on the stack have no NEXT; those that were closed have been taken off.
    for (int f : fors)
        add(f, "E0012");
    for (int m : mcs)
        add(m, "E0014");
    if (stepOpen >= 0)
        add(stepOpen, "E0016");
    for (int j : jumps) {
        // A jump without an operand becomes -1, which is not a stored label, so it ends in E0018.
        const int n = code.instrs[j].ops.isEmpty() ? -1 : int(code.instrs[j].ops[0].number);
        if (!labels.contains(n)) {
            add(j, "E0018");
            continue;
        }
        const int target = labels.value(n);
        code.links[j] = std::uint32_t(target);
        // A jump may leave loops (the controller ends them) but not enter one past its FOR.
        for (const auto& [f, x] : loops)
            if (target > f && target < x && !(j > f && j < x)) {
                // With FOR at 10, NEXT at 20 and the label at 15, a jump at 5 is refused and one
                // at 12 passes. The break keeps it to one message when several loops are entered.
                add(j, "E2116");
                break;
            }
    }
    QList<int> numbers = labels.keys();
    // The hash has no fixed order; sorting makes the label table ascend by number and come out the
    // same each time.
    std::sort(numbers.begin(), numbers.end());
    for (int n : numbers)
        code.labels << tagULabel{std::uint16_t(n), std::uint32_t(labels.value(n))};

    // How the program ends; a NOP after the closing instruction does nothing and does not count.
    int lastAt = int(code.instrs.size()) - 1;
    // With SRET at 8 and NOPs at 9 and 10, lastAt goes from 10 to 9 to 8. The test k > 0 keeps it
    // at 0 when the program holds nothing but NOPs.
    for (int k = lastAt; k >= 0 && IsName(code.instrs[k], "NOP"); --k)
        if (k > 0)
            lastAt = k - 1;
    const tagILInstr* last = lastAt < 0 ? nullptr : &code.instrs[lastAt];
    // Kind 0 needs an END somewhere, while a subroutine must end with SRET and the remaining kinds
    // with IRET. An empty program has no line to quote, so its name is given instead.
    switch (program.kind) {
    case 0:
        if (endAt == -1)
            add(lastAt, "E0007", lastAt < 0 ? program.name : QString());
        break;
    case 1:
        if (!last || !IsName(*last, "SRET"))
            add(lastAt, "E0010", lastAt < 0 ? program.name : QString());
        break;
    default:
        if (!last || !IsName(*last, "IRET"))
            add(lastAt, "E0011", lastAt < 0 ? program.name : QString());
        break;
    }
}
