#pragma once
// A chart drawn as the editor draws it, for the conversion and run tests: an initial step, a
// selective branch, a parallel branch with its join, a jump back and a timer in a step's action.
//
//   col:   0                1               2
//   0   S0 (initial)
//   1   T  LD X0
//   2   S20  OUT Y0
//   3   ┬───────────────────────────────────┐        (selective)
//   4   T  LD X1                            T  LD X2
//   5   S21  OUT Y1, TMR T0 K10             S24  OUT Y4
//   6   T  LD T0                            T  LD X4
//   7   ╤═══════════════╗                   J S20     (parallel)
//   8   S22  OUT Y2     S23  OUT Y3
//   9   ╧═══════════════╝                             (parallel join)
//   10  T  LD X3
//   11  J S0
#include "extlib/compiler/ldconvert.h"
#include "extlib/gorlen/ldelement.h"
#include "extlib/gorlen/sfcdata.h"
#include <QStringList>

namespace sfctest {

inline bool PutInnerLadder(const CModelTables& model, const SFCElemPtr& e, const QStringList& il)
{
    QVector<tagCmpLine> lines;
    for (int i = 0; i < il.size(); ++i)
        lines << tagCmpLine{il[i], {i, -1}};
    tagCmpProgram where;
    where.name = QStringLiteral("inner");
    QVector<tagCmpMessage> messages;
    // As a conversion lays out an element's ladder: starting at the left.
    return CLadderConverter(model).OutputsBehindWidestNetwork().ToLadder(lines, where, *e->GetLDData(), messages);
}

// Puts a plain line where the element with this instruction stands in the element's ladder
// (an output then stands on the rail with nothing in front of it).
inline void LineInsteadOf(const SFCElemPtr& e, const QString& instruction)
{
    for (const auto& [key, elem] : e->GetLDData()->m_mapElems)
        if (elem->GetWholeInstruction() == instruction) {
            auto line = std::make_shared<CLDHLine>();
            line->m_nRow = elem->m_nRow;
            line->m_nCol = elem->m_nCol;
            e->GetLDData()->m_mapElems.erase(key);
            e->GetLDData()->m_mapElems.Put(line);
            return;
        }
}

inline SFCElemPtr Put(CSFCData& chart, int type, std::uint32_t row, std::uint32_t col, const QString& text = {})
{
    const tagCoordinate cell(row, col);
    SFCElemPtr e = CSFCElemBase::CreateElem(type, &cell, &text);
    chart.GetSFCMap().SetAt(e->GetItemKey(), e);
    return e;
}

inline void Line(CSFCData& chart, std::uint32_t row, std::uint32_t col, int up, int down, int left, int right, int parallel)
{
    SFCElemPtr e = CSFCElemBase::CreateLine(tagCoordinate(row, col), up, down, left, right, parallel);
    chart.GetSFCMap().SetAt(e->GetItemKey(), e);
}

// False when an inner ladder does not build (the model lacks an instruction).
inline bool BuildSampleChart(const CModelTables& model, CSFCData& chart)
{
    using E = CSFCElemBase;
    bool ok = true;
    auto step = [&](int type, std::uint32_t r, std::uint32_t c, const char* name, const QStringList& action) {
        SFCElemPtr e = Put(chart, type, r, c, QString::fromLatin1(name));
        if (!action.isEmpty())
            ok = PutInnerLadder(model, e, action) && ok;
    };
    auto trans = [&](std::uint32_t r, std::uint32_t c, const char* contact) {
        SFCElemPtr e = Put(chart, E::emTransition, r, c);
        ok = PutInnerLadder(model, e, {QStringLiteral("LD ") + QString::fromLatin1(contact), QStringLiteral("TRANS")}) && ok;
    };
    step(E::emInitialStep, 0, 0, "S0", {});
    trans(1, 0, "X0");
    step(E::emStep, 2, 0, "S20", {"LD SM0", "OUT Y0"});
    Line(chart, 3, 0, 1, 1, 0, 1, 0);
    Line(chart, 3, 1, 0, 0, 1, 1, 0);
    Line(chart, 3, 2, 0, 1, 1, 0, 0);
    trans(4, 0, "X1");
    trans(4, 2, "X2");
    step(E::emStep, 5, 0, "S21", {"LD SM0", "OUT Y1", "TMR T0 K10"});
    step(E::emStep, 5, 2, "S24", {"LD SM0", "OUT Y4"});
    trans(6, 0, "T0");
    trans(6, 2, "X4");
    Line(chart, 7, 0, 1, 1, 0, 1, 1);
    Line(chart, 7, 1, 0, 1, 1, 0, 1);
    Put(chart, E::emJump, 7, 2, QStringLiteral("S20"));
    step(E::emStep, 8, 0, "S22", {"LD SM0", "OUT Y2"});
    step(E::emStep, 8, 1, "S23", {"LD SM0", "OUT Y3"});
    Line(chart, 9, 0, 1, 1, 0, 1, 1);
    Line(chart, 9, 1, 1, 0, 1, 0, 1);
    trans(10, 0, "X3");
    Put(chart, E::emJump, 11, 0, QStringLiteral("S0"));
    return ok;
}

// The step-ladder form of the sample chart.
inline QStringList SampleChartIL()
{
    return {"LD SM2",     "SET S0",  "STL S0",  "LD X0",   "TRANS",   "SET S20", "STL S20", "LD SM0", "OUT Y0",
            "LD X1",      "TRANS",   "SET S21", "LD X2",   "TRANS",   "SET S24", "STL S21", "LD SM0", "OUT Y1",
            "TMR T0 K10", "LD T0",   "TRANS",   "SET S22", "SET S23", "STL S24", "LD SM0",  "OUT Y4", "LD X4",
            "TRANS",      "SET S20", "STL S22", "LD SM0",  "OUT Y2",  "STL S23", "LD SM0",  "OUT Y3", "LD X3",
            "TRANS",      "AND S22", "SET S0",  "RST S22", "RET",     "END"};
}

}  // namespace sfctest
