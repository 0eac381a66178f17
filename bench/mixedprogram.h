/*
 * Builds a repeatable instruction stream in memory and returns it encoded. Network() gives the
 * same 17 lines for each k with shifted operand numbers, and g_BenchMixedProgram() appends one
 * network after another to a single image until the computed steps reach the request, then closes
 * it with END. Instructions find their operands by position in one shared list, so both lists must
 * grow in step.
 */
#pragma once
// A main program of about a given number of steps mixing contacts and coils, comparisons, moves,
// arithmetic, timers, counters and a block move, as a compiled project would hold it (NX40).
#include "extlib/compiler/ucodefile.h"
#include <QByteArray>
#include <QString>
#include <map>
#include <vector>

namespace benchmix {
// One network of the mix: (mnemonic, operands as kind/value/data type).
struct Operand {
    std::uint8_t kind;
    std::uint32_t value;
    std::uint16_t type;
};
struct Line {
    const char* mnemonic;
    std::vector<Operand> ops;
};

inline std::vector<Line> Network(std::uint32_t k)
{
    using namespace ucode;
    // The remainders keep operand numbers bounded however long the program gets: k = 1000 gives m
    // = 1000, d = 4000, t = c = 0. The offsets below reach m + 3 and d + 10.
    const std::uint32_t m = (k * 7) % 3000, d = (k * 11) % 7000, t = k % 200, c = k % 200;
    return {
        {"LD", {{emOpX, k % 64, 1}}},
        {"AND", {{emOpM, m, 1}}},
        {"ORI", {{emOpM, m + 1, 1}}},
        {"OUT", {{emOpY, k % 64, 1}}},
        {"LD=", {{emOpD, d, 4}, {emOpK, k % 5, 4}}},
        {"MOV", {{emOpD, d, 4}, {emOpD, d + 1, 4}}},
        {"ADD", {{emOpD, d + 1, 4}, {emOpK, 3, 4}, {emOpD, d + 2, 4}}},
        {"LD", {{emOpSM, 0, 1}}},
        {"DMOV", {{emOpD, d + 2, 16}, {emOpD, d + 4, 16}}},
        {"LDD>", {{emOpD, d + 4, 16}, {emOpK, 100, 16}}},
        {"SET", {{emOpM, m + 2, 1}}},
        {"LD", {{emOpX, (k + 1) % 64, 1}}},
        {"TMR", {{emOpT, t, 4}, {emOpK, 50, 4}}},
        {"LD", {{emOpT, t, 1}}},
        {"CNT", {{emOpC, c, 4}, {emOpK, 10, 4}}},
        {"LD", {{emOpM, m + 3, 1}}},
        {"BMOV", {{emOpD, d, 4}, {emOpD, d + 10, 4}, {emOpK, 4, 4}}},
    };
}

}  // namespace benchmix

// The main program of about `steps` steps; its steps and instructions.
inline QByteArray g_BenchMixedProgram(std::uint32_t steps, std::uint32_t& actual, std::uint32_t& instructions)
{
    CUCodeImage img;
    img.m_nModel = 80;
    std::map<QString, std::uint16_t> codes;
    tagUProgram prog;
    auto add = [&](const benchmix::Line& l) {
        const QString name = QString::fromLatin1(l.mnemonic);
        // Codes count from 1 in order of first use: LD gets 1, AND 2, and a repeated LD keeps 1.
        if (!codes.count(name)) {
            const auto code = static_cast<std::uint16_t>(codes.size() + 1);
            codes[name] = code;
            img.m_names[code] = name;
        }
        tagUInstr in;
        in.code = codes[name];
        // Taken before the operands are appended, so it points at the first of them: 0 for the
        // first LD, 4 for LD=, 6 for MOV.
        in.firstOp = static_cast<std::uint32_t>(img.m_operands.size());
        in.nOps = static_cast<std::uint16_t>(l.ops.size());
        for (const benchmix::Operand& o : l.ops) {
            tagUOperand op;
            op.kind = o.kind;
            op.value = o.value;
            op.dataType = o.type;
            img.m_operands.push_back(op);
        }
        img.m_instrs.push_back(in);
    };
    for (std::uint32_t k = 0;; ++k) {
        for (const benchmix::Line& l : benchmix::Network(k))
            add(l);
        img.m_programs = {prog};
        img.m_programs[0].instrCount = static_cast<std::uint32_t>(img.m_instrs.size());
        img.ComputeSteps();
        // Tested only after a whole network, so even steps = 0 yields one.
        if (img.m_programs[0].steps >= steps)
            break;
    }
    // END comes after the last count, so count and steps are taken again; three networks give 52
    // instructions.
    add({"END", {}});
    img.m_programs[0].instrCount = static_cast<std::uint32_t>(img.m_instrs.size());
    img.ComputeSteps();
    actual = img.m_programs[0].steps;
    instructions = img.m_programs[0].instrCount;
    return img.Encode();
}

