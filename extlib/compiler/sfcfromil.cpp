// A step-ladder instruction list drawn as a chart again (sfcconvert.h, docs/ucode.md "SFC
// programs").
#include "extlib/compiler/cmpprogram.h"
#include "extlib/compiler/ldconvert.h"
#include "extlib/compiler/sfcconvert.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/sfcdata.h"
#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

namespace {

using EnumRole = CProgramCompiler::EnumRole;

// One line of the program as the reading needs it; a line without an instruction (a comment
// or an empty line) has no name.
struct tagIlStmt {
    int line = 0;
    QString name;  // instruction name, upper case
    QStringList ops;
    EnumRole role = CProgramCompiler::emFree;
    bool IsInstr() const { return !name.isEmpty(); }
};

struct tagIlTrans {
    int owner = -1;          // the step whose block holds it
    int transLine = -1;      // statement index of TRANS
    int firstStmt = -1;      // first statement of the condition
    QStringList others;      // the further steps a join waits for
    QStringList targets;     // steps set (several: a parallel branch; a placed step: a jump)
    QString reset;           // the step a reset ends
    int endLine = -1;        // statement index of the first SET or RST
    std::vector<int> prevs;  // step indexes: the others, then the owner
    bool laidOut = false;
};

struct tagIlStep {
    QString text;
    int stlStmt = -1;
    int actionFirst = -1, actionEnd = -1;  // statement range of the action
    std::vector<int> outs;                 // transitions leaving the step
    bool initial = false;
    bool placed = false;
};

// Where a laid-out part ends: its last column and row, and the join it waits at (if any).
struct tagBox {
    int maxCol = 0;
    int bottom = 0;
    int openJoin = -1;
    int openRow = -1;
    int openCol = -1;
    int openStep = -1;
};

QString StepKey(const QString& text)
{
    return CSFCElemBase::CanonicalStepString(text.trimmed()).toUpper();
}

class CChartBuilder {
public:
    CChartBuilder(const CModelTables& model, const ICallParameters* calls, const QVector<tagCmpLine>& lines,
                  const tagCmpProgram& where, CSFCData& chart, QVector<tagCmpMessage>& messages)
        : m_model(model), m_calls(calls), m_lines(lines), m_where(where), m_chart(chart), m_messages(messages)
    {}

    bool Run();

private:
    bool Fail(int stmt, const char* code, const QStringList& args = {})
    {
        const int line = stmt >= 0 && stmt < int(m_st.size()) ? m_st[size_t(stmt)].line : (m_lines.isEmpty() ? -1 : 0);
        const tagCmpLine l = line >= 0 ? m_lines[line] : tagCmpLine{};
        g_AddMessage(m_messages, m_where, l.place, QString::fromLatin1(code), CILLineChecker::CanonicalText(l.text), args);
        return false;
    }
    bool Read();
    std::vector<int> NetworkStarts(int from, int to) const;
    bool ReadBlock(int step, int from, int to);
    bool Ladder(int from, int to, CLDData& ladder);
    bool Put(const SFCElemPtr& e, int row, int col, int stmt);
    bool PutLine(int row, int col, bool up, bool down, bool left, bool right, bool parallel, int stmt);
    bool SplitLine(int row, int first, int last, const std::vector<int>& downs, bool parallel, int stmt);
    bool LayoutStep(int step, int row, int col, tagBox& box);
    bool LayoutTrans(int t, int row, int col, tagBox& box);

    const CModelTables& m_model;
    const ICallParameters* m_calls;
    const QVector<tagCmpLine>& m_lines;
    const tagCmpProgram& m_where;
    CSFCData& m_chart;
    QVector<tagCmpMessage>& m_messages;

    std::vector<tagIlStmt> m_st;
    std::vector<tagIlStep> m_steps;
    std::vector<tagIlTrans> m_trans;
    QHash<QString, int> m_stepIndex;
    std::vector<int> m_initial;  // steps in the order the first scan sets them
    QStringList m_initialNames;
    int m_initialStmt = -1;
    int m_blockEnd = 0;  // the prologue's ladder block: statements [0, m_blockEnd)
};

// Statement indexes in [from, to) where a network begins (a leading comment belongs to the
// network it stands before): a load after an output, with no branch point open.
std::vector<int> CChartBuilder::NetworkStarts(int from, int to) const
{
    std::vector<int> starts;
    bool afterOutput = true;
    int depth = 0;
    int comments = -1;
    for (int i = from; i < to; ++i) {
        const tagIlStmt& s = m_st[size_t(i)];
        if (!s.IsInstr()) {
            if (comments < 0)
                comments = i;
            continue;
        }
        if (s.role == CProgramCompiler::emLoad && afterOutput && depth == 0) {
            starts.push_back(comments >= 0 ? comments : i);
            afterOutput = false;
        } else if (s.role == CProgramCompiler::emFree) {
            starts.push_back(comments >= 0 ? comments : i);
            afterOutput = true;
        } else if (s.role == CProgramCompiler::emOutput) {
            afterOutput = true;
        } else if (s.role == CProgramCompiler::emBranch) {
            depth += s.name == QLatin1String("MPS") ? 1 : s.name == QLatin1String("MPP") ? -1 : 0;
        }
        comments = -1;
    }
    return starts;
}

bool CChartBuilder::Read()
{
    for (int i = 0; i < m_lines.size(); ++i) {
        tagIlStmt s;
        s.line = i;
        QString comment;
        bool badString = false;
        const QStringList words = CILLineChecker::SplitLine(m_lines[i].text, comment, badString);
        if (badString) {
            m_st.push_back(s);
            return Fail(int(m_st.size()) - 1, "E1016");
        }
        if (!words.isEmpty()) {
            const tagInsDesc* desc = m_model.Find(words.front());
            s.name = words.front().toUpper();
            m_st.push_back(s);
            if (!desc)
                return Fail(int(m_st.size()) - 1, "E1022");
            m_st.back().name = desc->info.strDescName.toUpper();
            m_st.back().ops = words.mid(1);
            m_st.back().role = CProgramCompiler::RoleOf(*desc);
        } else {
            m_st.push_back(s);
        }
    }
    const int n = int(m_st.size());
    auto named = [&](int i, const char* name) { return m_st[size_t(i)].name == QLatin1String(name); };
    int firstStl = 0;
    while (firstStl < n && !named(firstStl, "STL"))
        ++firstStl;
    if (firstStl == n) {
        // A program that holds nothing yet but its closing instruction becomes an empty chart:
        // the first chart of a new project starts there.
        const QString closing = gorlen::ClosingInstruction(m_where.kind).toUpper();
        int first = 0;
        while (first < n && (!m_st[size_t(first)].IsInstr() || m_st[size_t(first)].name == closing))
            ++first;
        if (first == n)
            return true;
        return Fail(first, "E1048");  // no step at all
    }

    // The prologue: the ladder block, and last the first scan's network that starts the initial steps.
    m_blockEnd = firstStl;
    const std::vector<int> starts = NetworkStarts(0, firstStl);
    if (!starts.empty()) {
        int i = starts.back();
        while (i < firstStl && !m_st[size_t(i)].IsInstr())
            ++i;
        QStringList initial;
        bool isInitial = i < firstStl && named(i, "LD") && m_st[size_t(i)].ops.size() == 1 &&
                         m_st[size_t(i)].ops[0].toUpper() == QLatin1String("SM2");
        for (int k = i + 1; isInitial && k < firstStl; ++k) {
            const tagIlStmt& s = m_st[size_t(k)];
            if (!s.IsInstr())
                continue;
            isInitial = s.name == QLatin1String("SET") && s.ops.size() == 1 && CSFCElemBase::IsStepString(s.ops[0]);
            initial << StepKey(s.ops.value(0));
        }
        if (isInitial && !initial.isEmpty()) {
            m_blockEnd = starts.back();
            m_initialNames = initial;
            m_initialStmt = i;
        }
    }

    // The step blocks, up to RET.
    int i = firstStl;
    while (i < n && named(i, "STL")) {
        const tagIlStmt& stl = m_st[size_t(i)];
        if (stl.ops.size() != 1 || !CSFCElemBase::IsStepString(stl.ops[0].trimmed()))
            return Fail(i, "E1038");
        const QString key = StepKey(stl.ops[0]);
        if (m_stepIndex.contains(key))
            return Fail(i, "E1061");
        tagIlStep step;
        step.text = CSFCElemBase::CanonicalStepString(stl.ops[0].trimmed());
        step.stlStmt = i;
        m_stepIndex.insert(key, int(m_steps.size()));
        m_steps.push_back(step);
        int end = i + 1;
        while (end < n && !named(end, "STL") && !named(end, "RET"))
            ++end;
        if (end == n) {
            // The step ladder never ends: named where its RET is missing, before the closing
            // instruction (or after the last line), not at the last STL, which is sound.
            int at = n - 1;
            while (at > i && !m_st[size_t(at)].IsInstr())
                --at;
            return Fail(at, "E1147");
        }
        if (!ReadBlock(int(m_steps.size()) - 1, i + 1, end))
            return false;
        i = end;
    }
    // After RET only the program's closing instruction.
    const QString closing = gorlen::ClosingInstruction(m_where.kind);
    bool closed = closing.isEmpty();
    for (int k = i + 1; k < n; ++k) {
        if (!m_st[size_t(k)].IsInstr())
            continue;
        if (closed || m_st[size_t(k)].name != closing || !m_st[size_t(k)].ops.isEmpty())
            return Fail(k, "E1097");
        closed = true;
    }
    if (!closed)
        return Fail(i, "E1089");
    return true;
}

// A step's block: its action, then its transitions, each a condition ending in TRANS followed
// by what the transition does.
bool CChartBuilder::ReadBlock(int step, int from, int to)
{
    auto isInstr = [&](int i, const char* name) { return m_st[size_t(i)].name == QLatin1String(name); };
    for (int i = from; i < to; ++i)
        for (const char* word : {"END", "FEND", "SRET", "IRET"})
            if (isInstr(i, word))
                return Fail(i, "E1083");
    const std::vector<int> starts = NetworkStarts(from, to);
    auto startOf = [&](int t) {
        int s = from;
        for (int x : starts)
            if (x <= t)
                s = x;
        return s;
    };
    int firstTrans = from;
    while (firstTrans < to && !isInstr(firstTrans, "TRANS"))
        ++firstTrans;
    tagIlStep& st = m_steps[size_t(step)];
    if (firstTrans == to) {
        // A step left by SET or RST of a step with no TRANS in front (as a step ladder may be
        // written): the chart draws a transition only from a condition that TRANS ends, and it
        // is that TRANS the conversion misses.
        for (int i = from; i < to; ++i) {
            const tagIlStmt& s = m_st[size_t(i)];
            if ((isInstr(i, "SET") || isInstr(i, "RST")) && s.ops.size() == 1 && CSFCElemBase::IsStepString(s.ops[0].trimmed()))
                return Fail(i, "E1145", {st.text});
        }
    }
    st.actionFirst = from;
    st.actionEnd = firstTrans < to ? startOf(firstTrans) : to;
    int at = st.actionEnd;
    while (at < to) {
        int t = at;
        while (t < to && !isInstr(t, "TRANS"))
            ++t;
        if (t == to || startOf(t) != at)
            return Fail(at, "E1035");  // an action after a transition: the chart has no place for it
        tagIlTrans tr;
        tr.owner = step;
        tr.transLine = t;
        tr.firstStmt = at;
        int k = t + 1;
        auto stepOp = [&](int i) {
            const tagIlStmt& s = m_st[size_t(i)];
            return s.ops.size() == 1 && CSFCElemBase::IsStepString(s.ops[0].trimmed()) ? StepKey(s.ops[0]) : QString();
        };
        while (k < to && (!m_st[size_t(k)].IsInstr() || (isInstr(k, "AND") && !stepOp(k).isEmpty()))) {
            if (m_st[size_t(k)].IsInstr())
                tr.others << stepOp(k);
            ++k;
        }
        QStringList sets, resets;
        tr.endLine = k;
        const std::vector<int> next = NetworkStarts(k, to);
        const int stop = next.empty() ? to : next.front();
        for (; k < stop; ++k) {
            if (!m_st[size_t(k)].IsInstr())
                continue;
            const QString target = stepOp(k);
            if (target.isEmpty() || (!isInstr(k, "SET") && !isInstr(k, "RST")) || (isInstr(k, "SET") && !resets.isEmpty()))
                return Fail(k, "E1035");
            (isInstr(k, "SET") ? sets : resets) << target;
        }
        const QString self = StepKey(st.text);
        if (!sets.isEmpty()) {
            if (resets != tr.others)
                return Fail(t, "E1071");
            tr.targets = sets;
        } else {
            if (resets.size() != tr.others.size() + 2 || resets[1] != self || resets.mid(2) != tr.others)
                return Fail(t, resets.isEmpty() ? "E1089" : "E1035");
            tr.reset = resets[0];
        }
        st.outs.push_back(int(m_trans.size()));
        m_trans.push_back(tr);
        at = stop;
    }
    return true;
}

bool CChartBuilder::Ladder(int from, int to, CLDData& ladder)
{
    QVector<tagCmpLine> lines;
    for (int i = from; i < to; ++i)
        lines << m_lines[m_st[size_t(i)].line];
    if (lines.isEmpty())
        return true;
    // The ladder converter names its lines by their places in the program.
    QVector<tagCmpMessage> found;
    // An element's ladder opens in its own small window as it is: it starts at the left.
    if (CLadderConverter(m_model, m_calls).OutputsBehindWidestNetwork().ToLadder(lines, m_where, ladder, found))
        return true;
    m_messages << found;
    return false;
}

bool CChartBuilder::Put(const SFCElemPtr& e, int row, int col, int stmt)
{
    if (col >= int(CSFCElemBase::GetMaxCols()))
        return Fail(stmt, "E1092");
    if (row >= int(CSFCElemBase::GetMaxRows()))
        return Fail(stmt, "E1090");
    const tagCoordinate cell{std::uint32_t(row), std::uint32_t(col)};
    if (m_chart.GetSFCMap().At(cell))
        return Fail(stmt, "E1095");  // the branches of the program cross
    e->SetCoordinate(cell);
    m_chart.GetSFCMap().SetAt(e->GetItemKey(), e);
    return true;
}

bool CChartBuilder::PutLine(int row, int col, bool up, bool down, bool left, bool right, bool parallel, int stmt)
{
    return Put(CSFCElemBase::CreateLine(tagCoordinate(), up, down, left, right, parallel), row, col, stmt);
}

// The line of a branch or join: from column first to last, down where a branch hangs.
bool CChartBuilder::SplitLine(int row, int first, int last, const std::vector<int>& downs, bool parallel, int stmt)
{
    for (int c = first; c <= last; ++c) {
        const bool down = std::find(downs.begin(), downs.end(), c) != downs.end();
        if (!PutLine(row, c, c == first, down, c > first, c < last, parallel, stmt))
            return false;
    }
    return true;
}

bool CChartBuilder::LayoutStep(int step, int row, int col, tagBox& box)
{
    tagIlStep& st = m_steps[size_t(step)];
    st.placed = true;
    const QString text = st.text;
    SFCElemPtr e = CSFCElemBase::CreateElem(st.initial ? CSFCElemBase::emInitialStep : CSFCElemBase::emStep, nullptr, &text);
    if (!Put(e, row, col, st.stlStmt) || !Ladder(st.actionFirst, st.actionEnd, *e->GetLDData()))
        return false;
    box = tagBox{col, row, -1, -1, -1, -1};
    if (st.outs.empty())
        return Fail(st.stlStmt, "E1089");
    // A join this step waits for ends its branch here; the parallel branch draws the join.
    for (int t : st.outs)
        if (m_trans[size_t(t)].prevs.size() > 1) {
            if (st.outs.size() != 1)
                return Fail(m_trans[size_t(t)].transLine, "E1071");
            box.openJoin = t;
            box.openRow = row;
            box.openCol = col;
            box.openStep = step;
            return true;
        }
    if (st.outs.size() == 1)
        return LayoutTrans(st.outs.front(), row + 1, col, box);
    // A selective branch: the transitions side by side, each branch as wide as it needs.
    int next = col;
    std::vector<int> downs;
    for (int t : st.outs) {
        tagBox b;
        if (!LayoutTrans(t, row + 2, next, b))
            return false;
        if (b.openJoin >= 0)
            return Fail(m_trans[size_t(b.openJoin)].transLine, "E1077");
        downs.push_back(next);
        box.maxCol = std::max(box.maxCol, b.maxCol);
        box.bottom = std::max(box.bottom, b.bottom);
        next = b.maxCol + 1;
    }
    return SplitLine(row + 1, col, downs.back(), downs, false, st.stlStmt);
}

bool CChartBuilder::LayoutTrans(int t, int row, int col, tagBox& box)
{
    tagIlTrans& tr = m_trans[size_t(t)];
    tr.laidOut = true;
    SFCElemPtr e = CSFCElemBase::CreateElem(CSFCElemBase::emTransition);
    if (!Put(e, row, col, tr.transLine) || !Ladder(tr.firstStmt, tr.transLine + 1, *e->GetLDData()))
        return false;
    box = tagBox{col, row + 1, -1, -1, -1, -1};
    auto endElem = [&](int type, const QString& key) {
        const int s = m_stepIndex.value(key, -1);
        const QString text = s >= 0 ? m_steps[size_t(s)].text : CSFCElemBase::CanonicalStepString(key);
        return Put(CSFCElemBase::CreateElem(type, nullptr, &text), row + 1, col, tr.endLine);
    };
    if (tr.targets.isEmpty())
        return endElem(CSFCElemBase::emReset, tr.reset);
    if (tr.targets.size() == 1) {
        const int s = m_stepIndex.value(tr.targets.front(), -1);
        if (s >= 0 && !m_steps[size_t(s)].placed && !m_steps[size_t(s)].initial)
            return LayoutStep(s, row + 1, col, box);
        return endElem(CSFCElemBase::emJump, tr.targets.front());  // a step drawn elsewhere: a jump to it
    }
    // A parallel branch: every step it starts is drawn below it.
    int next = col;
    std::vector<int> downs;
    std::vector<tagBox> branches;
    for (const QString& target : tr.targets) {
        const int s = m_stepIndex.value(target, -1);
        if (s < 0 || m_steps[size_t(s)].placed || m_steps[size_t(s)].initial)
            return Fail(tr.endLine, "E1071");
        tagBox b;
        if (!LayoutStep(s, row + 2, next, b))
            return false;
        downs.push_back(next);
        branches.push_back(b);
        box.maxCol = std::max(box.maxCol, b.maxCol);
        box.bottom = std::max(box.bottom, b.bottom);
        next = b.maxCol + 1;
    }
    if (!SplitLine(row + 1, col, downs.back(), downs, true, tr.transLine))
        return false;
    // The branches that wait for a join meet on one parallel line below the deepest of them.
    int join = -1, joinRow = 0;
    std::vector<int> ups;
    QSet<int> waiting;
    for (const tagBox& b : branches)
        if (b.openJoin >= 0) {
            if (join >= 0 && join != b.openJoin)
                return Fail(m_trans[size_t(b.openJoin)].transLine, "E1076");
            join = b.openJoin;
            joinRow = std::max(joinRow, b.openRow + 1);
            ups.push_back(b.openCol);
            waiting.insert(b.openStep);
        }
    if (join < 0)
        return true;
    tagIlTrans& j = m_trans[size_t(join)];
    if (waiting != QSet<int>(j.prevs.begin(), j.prevs.end()))
        return Fail(j.transLine, "E1076");
    for (const tagBox& b : branches)
        for (int r = b.openRow + 1; b.openJoin >= 0 && r < joinRow; ++r)
            if (!PutLine(r, b.openCol, true, true, false, false, false, j.transLine))
                return false;
    for (int c = ups.front(); c <= ups.back(); ++c) {
        const bool up = std::find(ups.begin(), ups.end(), c) != ups.end();
        if (!PutLine(joinRow, c, up, c == ups.front(), c > ups.front(), c < ups.back(), true, j.transLine))
            return false;
    }
    tagBox after;
    if (!LayoutTrans(join, joinRow + 1, ups.front(), after))
        return false;
    box.maxCol = std::max(box.maxCol, after.maxCol);
    box.bottom = std::max(box.bottom, after.bottom);
    box.openJoin = after.openJoin;
    box.openRow = after.openRow;
    box.openCol = after.openCol;
    box.openStep = after.openStep;
    return true;
}

bool CChartBuilder::Run()
{
    m_chart.Clear();
    m_chart.m_nKind = std::uint8_t(std::clamp(m_where.kind, 0, 2));
    if (!Read())
        return false;
    for (tagIlTrans& t : m_trans) {
        for (const QString& other : t.others) {
            const int s = m_stepIndex.value(other, -1);
            if (s < 0 || s == t.owner)
                return Fail(t.transLine, "E1071");
            t.prevs.push_back(s);
            m_steps[size_t(s)].outs.push_back(int(&t - m_trans.data()));
        }
        t.prevs.push_back(t.owner);
    }
    for (const QString& name : m_initialNames) {
        const int s = m_stepIndex.value(name, -1);
        if (s < 0)
            return Fail(m_initialStmt, "E1089");  // an initial step without its block
        if (!m_steps[size_t(s)].initial)
            m_initial.push_back(s);
        m_steps[size_t(s)].initial = true;
    }
    // Every initial step heads a column of its own, then every step nothing leads to.
    std::vector<int> roots = m_initial;
    for (int s = 0; s < int(m_steps.size()); ++s)
        roots.push_back(s);
    int col = 0;
    for (int s : roots) {
        if (m_steps[size_t(s)].placed)
            continue;
        tagBox box;
        if (!LayoutStep(s, 0, col, box))
            return false;
        if (box.openJoin >= 0)
            return Fail(m_trans[size_t(box.openJoin)].transLine, "E1076");
        col = box.maxCol + 1;
    }
    bool anyBlock = false;
    for (int i = 0; i < m_blockEnd; ++i)
        anyBlock = anyBlock || m_st[size_t(i)].IsInstr();
    if (anyBlock) {
        // The lines before the steps stand beside the flow as one ladder block.
        const QString name = QStringLiteral("LAD1");
        SFCElemPtr block = CSFCElemBase::CreateElem(CSFCElemBase::emLadderBlock, nullptr, &name);
        if (!Put(block, 0, col, 0) || !Ladder(0, m_blockEnd, *block->GetLDData()))
            return false;
    }
    return true;
}

}  // namespace

bool CSFCConverter::ToChart(const QVector<tagCmpLine>& lines, const tagCmpProgram& where, CSFCData& chart,
                            QVector<tagCmpMessage>& messages) const
{
    CChartBuilder builder(m_model, m_calls, lines, where, chart, messages);
    if (builder.Run())
        return true;
    chart.Clear();
    return false;
}
