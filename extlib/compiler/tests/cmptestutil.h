/*
 * Turns the instruction tables of one PLC model into IL source that a test can compile. Model
 * loads the model library and fills the tables; Generate walks the instruction names, asks
 * COperandPicker for operand texts and surrounds each line with what its role needs. Instructions
 * that work only in pairs or groups come from fixed sequences added afterwards. The tables are
 * read by reference, so the Model has to outlive the picker. Operand numbers come from a fixed
 * seed, so the same model and arguments give the same programs.
 */
#pragma once
// Models for the compiler tests, and fixture programs generated from a model's instruction
// description: one program set that uses every instruction the model has.
#include "extlib/compiler/cmpmodel.h"
#include "extlib/compiler/cmpprogram.h"
#include "extlib/compiler/cmpproject.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/paths.h"
#include <QSet>
#include <map>
#include <memory>
#include "platform/testing/testpaths.h"

namespace cmptest {

// Holds one reference to each queryer and gives it back in the destructor, so use it in place and
// do not copy it.
struct Model {
    IHardwareQueryer* hw = nullptr;
    IInstructionQueryer* ins = nullptr;
    CModelTables tables;
    std::uint32_t code = 0;
    QString name;

    // A name that is not in the codes map makes at() throw std::out_of_range. The program folder
    // is set before the library path is built. Check Ok() before using ins or hw.
    explicit Model(const char* model)
    {
        static const std::map<QString, std::uint32_t> codes{{"NX40", 80}, {"NX46", 90}, {"NX24", 40}, {"NX20", 50}, {"NX60", 100}};
        name = QString::fromLatin1(model);
        code = codes.at(name);
        // Model libraries load only from the installation's configuration folder.
        g_SetProgramFolder(g_TestBinDir());
        IQueryerCreater creater;
        creater.CreateGCMQueryer(g_fGetConfigPath() + u'/' + name + QStringLiteral(".so"), hw, ins);
        tables.Load(ins, hw);
    }
    ~Model()
    {
        g_SetProgramFolder(QString());
        if (hw)
            hw->Release();
        if (ins)
            ins->Release();
    }
    bool Ok() const { return hw && ins; }
};

// The index in lines becomes the line position, counted from 0. Generate passes kind 0 for the
// main program, 1 for the subroutine and 2 for the interrupt routine.
inline tagCmpProgram Program(const QString& name, int kind, int number, const QStringList& lines, int source = 0)
{
    tagCmpProgram p;
    p.name = name;
    p.kind = kind;
    p.number = number;
    p.source = source;
    p.path = QStringLiteral("/project/POUS/") + name + QStringLiteral(".il");
    for (int i = 0; i < lines.size(); ++i)
        p.lines << tagCmpLine{lines[i], {i, -1}};
    return p;
}

// Operand texts for the accepted kinds of an operand, most common first.
class COperandPicker {
public:
    explicit COperandPicker(const CModelTables& model) : m_model(model) {}

    // One valid text per kind the operand accepts (index registers where they may stand).
    QStringList All(const tagInsDesc& d, int i)
    {
        QStringList out;
        // An operand past the last description reuses the last one: with three kinds, operand 5
        // reads entry 2. With no kinds at all, k is -1 and the list stays empty.
        const int k = std::min<int>(i, int(d.kinds.size()) - 1);
        if (k < 0)
            return out;
        const DWORD accept = d.kinds[k], indexed = k < d.indexKinds.size() ? d.indexKinds[k] : 0;
        const unsigned type = k < d.dataTypes.size() ? unsigned(d.dataTypes[k]) : 0;
        // wide and real hold only when no narrower type is accepted too. Type 40 (8 + 32) is wide,
        // 32 alone is real, and 12 (4 + 8) is neither, so it gets small constants.
        const bool wide = (type & 24) && !(type & 6);
        const bool real = (type & 32) && !(type & 30);
        // kn is the digit count in texts such as K4M0. Type 4 allows 1 to 4 and gets 4; type 8
        // allows 5 to 8, so the starting 4 is raised to 5 at the end. A limit of 0 in knMax or
        // knMin means none, and the lower bounds are applied last, so they win.
        const int knLo = (type & 6) ? 1 : 5, knHi = (type & 56) ? 8 : 4;
        int kn = std::min(4, knHi);
        if (k < d.knMax.size() && d.knMax[k] && kn > d.knMax[k])
            kn = d.knMax[k];
        if (k < d.knMin.size() && d.knMin[k] && kn < d.knMin[k])
            kn = d.knMin[k];
        kn = std::max(kn, knLo);
        // Indexed by the kind bit, 1 to 6; the empty entry only fills place 0.
        static const char* const knLetters[] = {"", "X", "Y", "M", "S", "LM", "SM"};
        auto has = [&](const char* letters) {
            tagElemRange r;
            return m_model.Range(QString::fromLatin1(letters), r);
        };
        // Texts come out in ascending bit order, and First relies on that: a constant (bit 0) is
        // chosen before any device. A device kind guarded by has() adds nothing when the model
        // lacks that range.
        for (int bit = 0; bit <= 24; ++bit) {
            if (!(accept & (1u << bit)))
                continue;
            // A kind that may be indexed is written only in its indexed form, for example D20Z1
            // and not D20 as well.
            const bool z = indexed & (1u << bit);
            const QString zs = z ? QStringLiteral("Z1") : QString();
            switch (bit) {
            // 70000 does not fit in 16 bits, so the constant really exercises the 32-bit form.
            // Narrow operands get K1 to K100.
            case 0: out << (real ? QStringLiteral("2.5") : wide ? QStringLiteral("K70000") : QStringLiteral("K%1").arg(Next() % 100 + 1)); break;
            case 1: case 2: case 3: case 4: case 5: case 6:
                // X and Y groups start at 0, the others at 0, 8, 16 or 24: kn 4 with M and a
                // remainder of 2 gives K4M16.
                if (has(knLetters[bit]))
                    out << QStringLiteral("K%1%2%3").arg(kn).arg(QLatin1String(knLetters[bit])).arg(bit <= 2 ? 0 : 8 * (Next() % 4)) + zs;
                break;
            case 7: out << QStringLiteral("D%1").arg(2 * (Next() % 500)) + zs; break;
            case 8: out << QStringLiteral("SD%1").arg(100 + 2 * (Next() % 50)) + zs; break;
            // 32-bit operands take the 32-bit counters; C236-C255 also count at high speed.
            case 9: out << QStringLiteral("C%1").arg(wide ? 236 + Next() % 20 : Next() % 100) + zs; break;
            case 10: out << QStringLiteral("T%1").arg(Next() % 100) + zs; break;
            case 11: out << QStringLiteral("V%1").arg(2 * (Next() % 3)) + zs; break;
            case 12: out << QStringLiteral("Z%1").arg(2 * (Next() % 3)); break;
            // X and Y numbers are octal, so 63 is written X77 and the digits 8 and 9 do not occur.
            case 13: out << QStringLiteral("X%1").arg(QString::number(Next() % 64, 8)) + zs; break;
            case 14: out << QStringLiteral("Y%1").arg(QString::number(Next() % 64, 8)) + zs; break;
            // Gives M100 to M1099, just below the coils that Generate numbers from M1100.
            case 15: out << QStringLiteral("M%1").arg(100 + Next() % 1000) + zs; break;
            case 16: out << QStringLiteral("S%1").arg(100 + Next() % 500) + zs; break;
            case 17: out << QStringLiteral("LM%1").arg(Next() % 60); break;
            case 18: out << QStringLiteral("SM%1").arg(100 + Next() % 100); break;
            case 19: out << QStringLiteral("F-1.25E3"); break;
            case 20: out << QStringLiteral("H1F"); break;
            case 21: out << QStringLiteral("D%1.%2").arg(Next() % 100).arg(Next() % 16); break;
            case 22: if (has("R")) out << QStringLiteral("R%1").arg(2 * (Next() % 500)) + zs; break;
            case 23: out << QStringLiteral("\"TEXT%1\"").arg(Next() % 10); break;
            case 24: if (has("W")) out << QStringLiteral("W%1").arg(2 * (Next() % 500)) + zs; break;
            }
        }
        return out;
    }
    // Builds the whole list, so it advances the generator for the other kinds too; adding or
    // dropping a call shifts all later numbers.
    QString First(const tagInsDesc& d, int i)
    {
        const QStringList all = All(d, i);
        return all.isEmpty() ? QString() : all.front();
    }
    // Linear congruential generator modulo 2^31. The low bits of such a sequence repeat quickly,
    // so the lowest eight are dropped, and the result is not negative. Seed 7 gives 5008469 first,
    // which case 0 turns into K70.
    int Next()
    {
        m_seed = (m_seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
        return int(m_seed >> 8);
    }

private:
    const CModelTables& m_model;
    std::uint32_t m_seed = 7;
};

struct Fixture {
    QVector<tagCmpProgram> programs;
    QSet<QString> covered;  // description names used
};

// A project that uses every instruction of the model: the main program, a subroutine with
// parameters and an interrupt routine.
// everyKind adds a line per operand kind of every operand; part and parts spread those lines
// over several projects for models whose step capacity is small.
inline Fixture Generate(const CModelTables& model, IInstructionQueryer* ins, bool everyKind, int part = 0, int parts = 1,
                        int maxOperands = 64)
{
    Fixture f;
    QStringList names;
    ins->GetInstructionNames(names);
    COperandPicker pick(model);
    QStringList main, sub, irq;
    int coil = 2000, variant = 0;
    // Each call takes the next coil from M1100 to M1999 and then wraps; the first is 2000 % 900 =
    // 200, so M1300.
    auto out = [&] { return QStringLiteral("OUT M%1").arg(1100 + coil++ % 900); };
    // These cannot stand on a line of their own, so the loop passes over them and the fixed
    // sequences below use them, apart from TRANS.
    const QSet<QString> templated{"CALL", "CALLP", "CJ", "LBL", "FOR", "NEXT", "MC", "MCR", "STL", "RET", "SRET", "IRET",
                                  "FEND", "END", "TRANS", "ANB", "ORB", "MPS", "MRD", "MPP"};
    for (const QString& n : names) {
        // A name skipped here for having no description or too many operands stays out of covered,
        // so the caller can notice it.
        const tagInsDesc* d = model.Find(n);
        if (!d || templated.contains(n) || d->required > maxOperands)
            continue;
        QStringList variants;
        QStringList ops;
        const QVector<int> descOf = g_OperandDescriptions(*d, d->required);
        // The base line takes the first text for each operand. It goes into every part, so each
        // part alone still uses the instruction.
        for (int i = 0; i < d->required; ++i)
            ops << pick.First(*d, descOf[i]);
        variants << ops.join(u' ');
        if (everyKind)
            for (int i = 0; i < d->required; ++i)
                for (const QString& alt : pick.All(*d, descOf[i])) {
                    // All() has already run for every operand, whatever the part, so numbering and
                    // operand texts agree between parts. With three parts, part 1 takes variants
                    // 1, 4, 7 and so on, and together the parts hold each variant once.
                    if (variant++ % parts != part)
                        continue;
                    QStringList v = ops;
                    v[i] = alt;
                    variants << v.join(u' ');
                }
        const QString display = d->info.strDisplay.isEmpty() ? n : d->info.strDisplay;
        for (const QString& v : variants) {
            const QString line = v.isEmpty() ? display : display + u' ' + v;
            // A load opens a network and needs an output after it, a series or parallel contact
            // needs a load before it as well, and an output needs only the load.
            switch (CProgramCompiler::RoleOf(*d)) {
            case CProgramCompiler::emLoad: main << line << out(); break;
            case CProgramCompiler::emAndOr: main << QStringLiteral("LD M0") << line << out(); break;
            case CProgramCompiler::emOutput: main << QStringLiteral("LD M0") << line; break;
            default: main << line; break;  // EI, DI, NOP
            }
        }
        f.covered.insert(n);
    }
    // Instructions that need company.
    main << "LD M0" << "LD M1" << "ANB" << "LD M2" << "ORB" << out();
    // MPS stores the result, MRD reads it again and MPP reads and removes it, so one MPS must be
    // closed by one MPP.
    main << "LD M3" << "MPS" << "AND M4" << out() << "MRD" << "ANI M5" << out() << "MPP" << out();
    main << "LD M6" << "CJ K3" << "FOR K2" << "LD M7" << out() << "NEXT" << "LBL K3";
    main << "LD M8" << "MC K0 M100" << "LD M9" << out() << "MCR K0";
    main << "STL S20" << out() << "LD X1" << "SET S21" << "STL S21" << out() << "RET";
    // Arguments follow the order of the locals of SUB1: a, b, c, d. The constants of the second
    // call stand only for a and b, which SUB1 just reads; c is written, and d is both read and
    // written.
    main << "LD M10" << "CALL \"SUB1\" M11 D10 D12 D14" << "LD M12" << "CALLP \"SUB1\" K1 K5 D18 D16";
    main << "FEND" << "LD M13" << out() << "END";
    sub << "LD #a" << "MOV #b #c" << "DMOV #d #d" << "SRET";
    irq << "LD M0" << "OUT M1999" << "IRET";
    // Keep this list equal to templated without TRANS, and give each name here a line in the
    // sequences above.
    for (const char* n : {"CALL", "CALLP", "CJ", "LBL", "FOR", "NEXT", "MC", "MCR", "STL", "RET", "SRET", "IRET", "FEND", "END",
                          "ANB", "ORB", "MPS", "MRD", "MPP"})
        f.covered.insert(QString::fromLatin1(n));
    // The second value separates the uses: 0 for a and b, 1 for c, 2 for d, and 3 for t, which no
    // CALL passes.
    tagCmpProgram s = Program(QStringLiteral("SUB1"), 1, 0, sub);
    s.locals = {{QStringLiteral("a"), 0, ucode::emVarBool, QStringLiteral("enable")},
                {QStringLiteral("b"), 0, ucode::emVarInt, {}},
                {QStringLiteral("c"), 1, ucode::emVarInt, {}},
                {QStringLiteral("d"), 2, ucode::emVarDint, {}},
                {QStringLiteral("t"), 3, ucode::emVarReal, {}}};
    // Takes the first interrupt the model lists, or number 0 when it lists none.
    const int irqNumber = model.Interrupts().empty() ? 0 : model.Interrupts().begin()->first;
    f.programs << Program(QStringLiteral("MAIN"), 0, -1, main) << s << Program(QStringLiteral("INT_0"), 2, irqNumber, irq);
    return f;
}

}  // namespace cmptest
