#pragma once
// An SFC chart as the step-ladder instruction list the controller runs (docs/ucode.md, "SFC
// programs").
//
// The chart is read as a graph: every element but a line has an upper and a lower end; the
// lines of a cell join the sides their flags name, and an element's lower end reaches the upper
// ends of the elements below it through the lines between them. A step leads to transitions
// (several: a selective branch), a transition to steps (several, through a parallel line: a
// parallel branch), to a jump or to a reset; a transition reached from several steps through a
// parallel line waits for all of them (parallel join).
#include "extlib/compiler/cmpproject.h"
#include "extlib/compiler/compiler.h"

class CSFCData;

class CSFCConverter {
public:
    // calls (may be null): the parameters of the project's subroutines, for the pins of the calls
    // in the inner ladders of a chart made from IL.
    explicit CSFCConverter(const CModelTables& model, const ICallParameters* calls = nullptr) : m_model(model), m_calls(calls) {}

    // The IL lines of the chart, each placed at the cell of the chart element it comes from;
    // false with messages (at their element) when the chart has no step-ladder form.
    bool ToIL(CSFCData& chart, const tagCmpProgram& where, QVector<tagCmpLine>& lines, QVector<tagCmpMessage>& messages) const;
    // The chart of IL lines in that step-ladder form (a ladder's lines keep their cells), laid
    // out as docs/ucode.md says, so that ToIL gives the lines back; false with a message at the
    // first line that has no place in a chart (the chart is then empty).
    bool ToChart(const QVector<tagCmpLine>& lines, const tagCmpProgram& where, CSFCData& chart,
                 QVector<tagCmpMessage>& messages) const;

private:
    const CModelTables& m_model;
    const ICallParameters* m_calls;
};
