#pragma once
// Ladder and instruction list, each into the other.
//
// Ladder to IL: every network is read as a graph from the left rail (junctions joined by
// vertical lines, elements as edges from their left to their right edge) and reduced to series
// and parallel blocks. The outputs of a network hang at the junctions they start from; where
// they part, the network continues with MPS, MRD and MPP. Block comments become comment lines.
//
// IL to ladder: the lines are read network by network with the logic and branch stacks and laid
// out again: series to the right, parallel branches below each other joined by vertical lines,
// outputs at the right edge (a conversion's window aligns them to itself at once), or, for a
// ladder that comes to a window as it is (an upload, the ladders of a chart), the outputs of every
// network ending at one column right behind the widest network. Only lines that form ladder
// networks convert; the first one that does not is named.
//
// Both directions give the same program back: IL -> ladder -> IL keeps every instruction, and a
// ladder laid out by the converter survives ladder -> IL -> ladder cell for cell.
#include "extlib/compiler/cmpproject.h"
#include "extlib/compiler/compiler.h"

class CLDData;

class CLadderConverter {
public:
    // calls (may be null): the parameters of the project's subroutines, which give a call's box
    // its pins; without it, or for a subroutine it does not know, every parameter is an input.
    explicit CLadderConverter(const CModelTables& model, const ICallParameters* calls = nullptr) : m_model(model), m_calls(calls) {}

    // The IL lines of a ladder, each with the cell of its element; false with a message (convert
    // codes, at the cell) when a network has no IL form.
    bool ToIL(CLDData& ladder, const tagCmpProgram& where, QVector<tagCmpLine>& lines, QVector<tagCmpMessage>& messages) const;
    // The ladder of IL lines (their places are the IL lines); false with a message at the first
    // line that does not form a ladder network. The ladder's elements are replaced.
    bool ToLadder(const QVector<tagCmpLine>& lines, const tagCmpProgram& where, CLDData& ladder,
                  QVector<tagCmpMessage>& messages) const;
    // The outputs of the ladders made from here on stand right behind the program's widest
    // network instead of at the right edge: the ladder starts at the left and is as narrow as
    // its rungs allow.
    CLadderConverter& OutputsBehindWidestNetwork()
    {
        m_bCompact = true;
        return *this;
    }

private:
    const CModelTables& m_model;
    const ICallParameters* m_calls;
    bool m_bCompact = false;
};
