/*
 * Turns a sequential function chart into instruction list lines. The elements first become a
 * graph, whose edges are found by walking the line cells between them. ToIL checks the shape of
 * that graph and stops if anything is wrong with it. Only then does it write the ladder blocks,
 * the start of the initial steps, one STL block per step with its outgoing transitions, and the
 * closing lines. The writing relies on lists the check has shown to be filled, so the two must
 * stay in this order.
 */
#include "extlib/compiler/sfcconvert.h"
#include "extlib/compiler/cmpproject.h"
#include "extlib/compiler/illine.h"
#include "extlib/compiler/ldconvert.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/ldelement.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/sfcdata.h"
#include <algorithm>
#include <map>
#include <set>

namespace {

struct tagSfcNode {
    SFCElemPtr e;
    std::vector<int> next, prev;  // node indexes, in key order
    bool parallelOut = false;     // the lines below it are a parallel branch
    bool parallelIn = false;      // the lines above it are a parallel branch
};

// The chart as a graph of its elements (lines are only the edges between them).
class CSfcGraph {
public:
    explicit CSfcGraph(const CSFCElemMap& map) : m_map(map)
    {
        // Every node is indexed before any edge is followed, because Follow looks up elements that
        // may come later in the map. The vector does not grow after this loop, so references into
        // it stay valid.
        for (const auto& [key, e] : map)
            if (e->GetType() != CSFCElemBase::emLine) {
                m_index[key] = int(nodes.size());
                nodes.push_back({e, {}, {}, false, false});
            }
        for (tagSfcNode& n : nodes)
            if (HasLowerEnd(n.e->GetType()))
                Follow(n);
        // A shared line network is walked from each element feeding it, and each walk links all of
        // them. With nodes 0 and 1 joined above node 2, prev of node 2 becomes 0, 1, 0, 1 and is
        // reduced here to 0, 1.
        for (tagSfcNode& n : nodes) {
            std::sort(n.next.begin(), n.next.end());
            n.next.erase(std::unique(n.next.begin(), n.next.end()), n.next.end());
            std::sort(n.prev.begin(), n.prev.end());
            n.prev.erase(std::unique(n.prev.begin(), n.prev.end()), n.prev.end());
        }
    }

    // Jumps and resets have no lower end, so a path stops at them.
    static bool HasLowerEnd(int type)
    {
        return type == CSFCElemBase::emInitialStep || type == CSFCElemBase::emStep || type == CSFCElemBase::emTransition;
    }
    static bool HasUpperEnd(int type) { return type != CSFCElemBase::emLadderBlock && type != CSFCElemBase::emOther; }

    std::vector<tagSfcNode> nodes;

private:
    SFCElemPtr At(long row, long col) const
    {
        // Tested while still signed: cast to unsigned, row -1 would become a huge row number.
        if (row < 0 || col < 0)
            return nullptr;
        return m_map.At(tagCoordinate(std::uint32_t(row), std::uint32_t(col)));
    }
    static bool IsLine(const SFCElemPtr& e) { return e && e->GetType() == CSFCElemBase::emLine; }

    void Link(int from, int to, bool parallel)
    {
        nodes[size_t(from)].next.push_back(to);
        nodes[size_t(to)].prev.push_back(from);
        if (parallel) {
            nodes[size_t(from)].parallelOut = true;
            nodes[size_t(to)].parallelIn = true;
        }
    }

    // The elements the lower end of n reaches: directly below, or through the lines below.
    void Follow(tagSfcNode& n)
    {
        const int self = m_index.at(n.e->GetItemKey());
        const SFCElemPtr below = At(long(n.e->GetRow()) + 1, n.e->GetCol());
        if (!below)
            return;
        if (!IsLine(below)) {
            if (HasUpperEnd(below->GetType()))
                Link(self, m_index.at(below->GetItemKey()), false);
            return;
        }
        if (!below->IsUpConnect())
            return;
        // Every line cell joined to this one; elements above it feed it, elements below take it.
        std::set<std::uint32_t> seen;
        std::vector<SFCElemPtr> todo{below};
        std::set<int> ins, outs;
        bool parallel = false;
        while (!todo.empty()) {
            const SFCElemPtr l = todo.back();
            todo.pop_back();
            // Line cells can form a closed loop; dropping those already seen lets the walk end.
            if (!seen.insert(l->GetItemKey()).second)
                continue;
            parallel = parallel || l->IsParallel();
            const long r = l->GetRow(), c = l->GetCol();
            // otherSide counts only for a neighbouring line, which must open toward this one too.
            // For an element it is ignored, and the type decides whether it has an end facing the
            // line.
            auto visit = [&](const SFCElemPtr& other, bool otherSide, bool upward) {
                if (!other)
                    return;
                if (IsLine(other)) {
                    if (otherSide)
                        todo.push_back(other);
                } else if (upward ? HasLowerEnd(other->GetType()) : HasUpperEnd(other->GetType())) {
                    (upward ? ins : outs).insert(m_index.at(other->GetItemKey()));
                }
            };
            if (l->IsUpConnect()) {
                const SFCElemPtr o = At(r - 1, c);
                visit(o, o && o->IsDownConnect(), true);
            }
            if (l->IsDownConnect()) {
                const SFCElemPtr o = At(r + 1, c);
                visit(o, o && o->IsUpConnect(), false);
            }
            // Sideways only lines carry on; a step or transition beside a line is not joined to
            // it.
            if (l->IsLeftConnect()) {
                const SFCElemPtr o = At(r, c - 1);
                if (IsLine(o) && o->IsRightConnect())
                    todo.push_back(o);
            }
            if (l->IsRightConnect()) {
                const SFCElemPtr o = At(r, c + 1);
                if (IsLine(o) && o->IsLeftConnect())
                    todo.push_back(o);
            }
        }
        ins.insert(self);
        for (int i : ins)
            for (int o : outs)
                Link(i, o, parallel);
    }

    const CSFCElemMap& m_map;
    std::map<std::uint32_t, int> m_index;
};

tagCmpPlace PlaceOf(const SFCElemPtr& e)
{
    return {int(e->GetRow()), int(e->GetCol())};
}

}  // namespace

bool CSFCConverter::ToIL(CSFCData& chart, const tagCmpProgram& where, QVector<tagCmpLine>& lines,
                         QVector<tagCmpMessage>& messages) const
{
    // The list may already hold messages on entry, so the shape check is judged by whether it has
    // grown.
    const int before = int(messages.size());
    auto fail = [&](const SFCElemPtr& e, const char* code) {
        g_AddMessage(messages, where, PlaceOf(e), QString::fromLatin1(code), e->GetSoftAddr());
    };
    CSfcGraph graph(chart.GetSFCMap());
    auto& nodes = graph.nodes;
    auto typeOf = [&](int i) { return nodes[size_t(i)].e->GetType(); };
    auto isStep = [&](int i) { return nodes[size_t(i)].e->IsStep(); };

    // The shape of the chart first: every finding at its element.
    for (const tagSfcNode& n : nodes) {
        const int type = n.e->GetType();
        const bool nextSteps = std::all_of(n.next.begin(), n.next.end(), isStep);
        const bool prevSteps = std::all_of(n.prev.begin(), n.prev.end(), isStep);
        switch (type) {
        // A step may choose among several transitions, but not through parallel lines: the split
        // into parallel paths belongs below a transition.
        case CSFCElemBase::emInitialStep:
        case CSFCElemBase::emStep:
            if (CSFCElemBase::StepNumber(n.e->GetSoftAddr()) < 0 && n.e->GetSoftAddr().isEmpty())
                fail(n.e, "E1095");
            else if (n.next.empty())
                fail(n.e, "E1089");
            else if ((n.parallelOut && n.next.size() > 1) ||
                     !std::all_of(n.next.begin(), n.next.end(), [&](int i) { return typeOf(i) == CSFCElemBase::emTransition; }))
                fail(n.e, "E1095");
            break;
        case CSFCElemBase::emTransition: {
            // Below a transition stands either a single jump or reset, or only steps, and more
            // than one step just when the branch is parallel. A jump beside a step leaves both
            // oneEnd and nextSteps false and gives E1095.
            const bool oneEnd =
                n.next.size() == 1 && (typeOf(n.next[0]) == CSFCElemBase::emJump || typeOf(n.next[0]) == CSFCElemBase::emReset);
            if (n.prev.empty() || !prevSteps || (n.prev.size() > 1 && !n.parallelIn))
                fail(n.e, "E1095");
            else if (n.next.empty())
                fail(n.e, "E1089");
            else if (!oneEnd && (!nextSteps || (n.next.size() > 1 && !n.parallelOut)))
                fail(n.e, "E1095");
            break;
        }
        case CSFCElemBase::emJump:
        case CSFCElemBase::emReset:
            if (n.prev.empty() || n.e->GetSoftAddr().trimmed().isEmpty())
                fail(n.e, "E1095");
            break;
        case CSFCElemBase::emLadderBlock: {
            // A block stands beside the flow: nothing may lead into it or out of it.
            const CSFCElemMap& map = chart.GetSFCMap();
            const std::uint32_t r = n.e->GetRow(), c = n.e->GetCol();
            const SFCElemPtr above = r > 0 ? map.At(tagCoordinate(r - 1, c)) : nullptr;
            const SFCElemPtr below = map.At(tagCoordinate(r + 1, c));
            // A line joins the block only if it opens toward it, an element only if its type has
            // an end there. A step right above is refused, a jump is not.
            const bool joined =
                (above && (above->GetType() == CSFCElemBase::emLine ? above->IsDownConnect()
                                                                    : CSfcGraph::HasLowerEnd(above->GetType()))) ||
                (below &&
                 (below->GetType() == CSFCElemBase::emLine ? below->IsUpConnect() : CSfcGraph::HasUpperEnd(below->GetType())));
            if (joined)
                fail(n.e, "E1088");
            break;
        }
        default: fail(n.e, "E1094"); break;
        }
    }
    // The code below calls prev.back() on transitions, which is valid only once each is known to
    // have a step above it.
    if (int(messages.size()) != before)
        return false;

    // The ladder of an element as lines at its cell; the closing instruction of a program has no
    // place inside a chart. A ladder that does not convert is named at its element, followed by
    // what is wrong in it, also at the element (the message says which instruction).
    CLadderConverter ladders(m_model);
    // Moves a message from a ladder cell to the chart element: the ladder's place is cut from the
    // front of the text, and the element's place and address are put there instead. If the text
    // does not start with that place, the instruction handed in is used as the detail.
    auto said = [&](const SFCElemPtr& e, const QString& instruction, const tagCmpMessage& reason) {
        tagCmpMessage m = reason;
        const QString own = CProjectCompiler::Where(where, {reason.a, reason.b});
        QString detail = reason.text.startsWith(own) ? reason.text.mid(own.size()).trimmed() : instruction;
        const QString element = e->GetSoftAddr().trimmed();
        if (!element.isEmpty())
            detail = element + QStringLiteral(", ") + detail;
        m.text = CProjectCompiler::Where(where, PlaceOf(e), detail);
        m.a = int(e->GetRow());
        m.b = int(e->GetCol());
        if (reason.a >= 0 && reason.b >= 0) {
            // The cell in the element's ladder, where the chart opens it.
            m.locationKind = 1;
            m.c = reason.a;
            m.d = reason.b;
        }
        messages << m;
    };
    // Appends the ladder of e to out, or reports what is wrong and returns false. An element
    // without ladder data succeeds with no lines; for a transition the TRANS test after the call
    // catches that.
    auto inner = [&](const SFCElemPtr& e, const char* code, QVector<tagCmpLine>& out) {
        QVector<tagCmpLine> il;
        QVector<tagCmpMessage> found;
        CLDData* ld = e->GetLDData();
        if (ld && !ladders.ToIL(*ld, where, il, found)) {
            // A transition's condition without its TRANS says that, whatever else its rung lacks.
            if (e->GetType() == CSFCElemBase::emTransition &&
                std::none_of(ld->m_mapElems.begin(), ld->m_mapElems.end(), [](const auto& kv) {
                    return kv.second->GetWholeInstruction().section(u' ', 0, 0).toUpper() == QLatin1String("TRANS");
                })) {
                fail(e, "E1086");
                return false;
            }
            fail(e, code);
            for (const tagCmpMessage& reason : found)
                said(e, QString(), reason);
            return false;
        }
        for (tagCmpLine& l : il) {
            const QString word = l.text.section(u' ', 0, 0).trimmed().toUpper();
            // STL and RET are written by ToIL itself around the step blocks; one inside an
            // element's ladder would open or end a block in the middle.
            if (word == QLatin1String("END") || word == QLatin1String("FEND") || word == QLatin1String("STL") ||
                word == QLatin1String("RET")) {
                fail(e, code);
                g_AddMessage(found, where, l.place, QStringLiteral("E1112"), CILLineChecker::CanonicalText(l.text));
                said(e, CILLineChecker::CanonicalText(l.text), found.last());
                return false;
            }
            const tagCmpPlace cell = l.place;
            // A line from ladder cell (3, 0) of the element at row 5, column 2 gets the place 5,
            // 2, 3, 0.
            l.place = PlaceOf(e);
            l.place.c = cell.a;
            l.place.d = cell.b;
            out << l;
        }
        return true;
    };
    auto add = [&](const SFCElemPtr& e, const QString& text) { lines << tagCmpLine{text, PlaceOf(e)}; };

    // From here a failure no longer stops the work, so the messages of the remaining elements are
    // collected too. When the result is false, lines may hold part of a program.
    bool ok = true;
    // Blocks are written before the first STL, so their lines belong to no step.
    for (const tagSfcNode& n : nodes)
        if (n.e->GetType() == CSFCElemBase::emLadderBlock)
            ok = inner(n.e, "E1087", lines) && ok;
    bool anyInitial = false;
    for (const tagSfcNode& n : nodes)
        if (n.e->GetType() == CSFCElemBase::emInitialStep) {
            // One contact drives all the SET lines after it: initial steps S0 and S1 give LD SM2,
            // SET S0, SET S1.
            if (!anyInitial)
                add(n.e, QStringLiteral("LD SM2"));
            anyInitial = true;
            add(n.e, QStringLiteral("SET ") + n.e->GetSoftAddr());
        }
    bool anyStep = false;
    for (int s = 0; s < int(nodes.size()); ++s) {
        const tagSfcNode& step = nodes[size_t(s)];
        if (!step.e->IsStep())
            continue;
        anyStep = true;
        add(step.e, QStringLiteral("STL ") + step.e->GetSoftAddr());
        ok = inner(step.e, "E1083", lines) && ok;
        for (int t : step.next) {
            // prev is sorted, so back() is the joined step whose block is written last. With S21
            // and S22 joined before S23, the block of S21 skips the transition; that of S22 holds
            // the condition, AND S21, SET S23 and RST S21.
            const tagSfcNode& trans = nodes[size_t(t)];
            // A join is written once, in the block of the last step it waits for.
            if (trans.prev.back() != s)
                continue;
            QVector<tagCmpLine> cond;
            if (!inner(trans.e, "E1084", cond))
                ok = false;
            else if (cond.isEmpty() || cond.last().text.section(u' ', 0, 0).trimmed().toUpper() != QLatin1String("TRANS")) {
                fail(trans.e, "E1086");
                ok = false;
            }
            lines << cond;
            for (int p : trans.prev)
                if (p != s)
                    add(trans.e, QStringLiteral("AND ") + nodes[size_t(p)].e->GetSoftAddr());
            for (int to : trans.next) {
                const SFCElemPtr& target = nodes[size_t(to)].e;
                // A reset sets no following step, so the current step is switched off by its own
                // RST.
                if (target->GetType() == CSFCElemBase::emReset) {
                    add(target, QStringLiteral("RST ") + target->GetSoftAddr());
                    add(target, QStringLiteral("RST ") + step.e->GetSoftAddr());
                } else {
                    add(target, QStringLiteral("SET ") + target->GetSoftAddr());
                }
            }
            // The open STL block is that of step s; the other joined steps are switched off by
            // name.
            for (int p : trans.prev)
                if (p != s)
                    add(trans.e, QStringLiteral("RST ") + nodes[size_t(p)].e->GetSoftAddr());
        }
    }
    const QString closing = gorlen::ClosingInstruction(where.kind);
    // RET ends the STL blocks, so it is written only if there was one. The closing lines carry an
    // empty place because no element stands behind them.
    if (anyStep)
        lines << tagCmpLine{QStringLiteral("RET"), {}};
    if (!closing.isEmpty())
        lines << tagCmpLine{closing, {}};
    return ok;
}
