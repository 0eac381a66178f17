// Ladder to IL (ldconvert.h).
#include "extlib/compiler/cmpprogram.h"
#include "extlib/compiler/ldconvert.h"
#include "extlib/gorlen/lddata.h"
#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <set>

namespace {

// Turns each ladder network into a graph of junctions and contacts and writes its instructions
// recursively. ToIL walks the elements in row order, copies block comments and gives the rows of
// each network to a CNetwork of its own. Convert first unites the points that lines connect, then
// builds the edges and sorts them in the direction of power flow, an order the searches in Emit
// rely on. Emit folds the edges up to the next common junction into one Expr through Reduce,
// writes it with LoadForm or AndForm, adds the outputs there and calls itself for what lies
// behind. The first failure ends the conversion, and lines already written stay in the caller's
// list.
constexpr int kCols = int(CLDData::nMaxCol) + 2;  // junction columns 0 .. nMaxCol + 1

struct Expr;
using ExprPtr = std::shared_ptr<Expr>;
// Tree of a series-parallel block. e is set for the leaves, kids for Ser and Par; Series and
// Parallel merge kids of their own kind, so a Ser built by them never directly holds a Ser, nor a
// Par a Par.
struct Expr {
    enum Kind { Elem, Wire, Ser, Par } kind = Elem;
    const CLDElement* e = nullptr;
    std::vector<ExprPtr> kids;
    std::uint32_t row = 0, col = 0;  // the first element, for ordering and messages
};

ExprPtr Leaf(const CLDElement* e)
{
    auto x = std::make_shared<Expr>();
    x->kind = e->m_nType == CLDElement::emHLine ? Expr::Wire : Expr::Elem;
    x->e = e;
    x->row = e->m_nRow;
    x->col = e->m_nCol;
    return x;
}

bool Before(const ExprPtr& a, const ExprPtr& b) { return std::tie(a->row, a->col) < std::tie(b->row, b->col); }

// A wire adds nothing in series and drops out, unless both sides are wires. Nested series are
// flattened in power order: (A B) with C becomes A B C, which LoadForm writes as a load and two
// ANDs, without ANB.
ExprPtr Series(const ExprPtr& a, const ExprPtr& b)
{
    if (a->kind == Expr::Wire)
        return b->kind == Expr::Wire ? a : b;
    if (b->kind == Expr::Wire)
        return a;
    auto x = std::make_shared<Expr>();
    x->kind = Expr::Ser;
    for (const ExprPtr& p : {a, b}) {
        if (p->kind == Expr::Ser)
            x->kids.insert(x->kids.end(), p->kids.begin(), p->kids.end());
        else
            x->kids.push_back(p);
    }
    x->row = a->row, x->col = a->col;
    return x;
}

// Sorting by position makes the topmost branch the one that is loaded first, whatever order the
// edges were merged in. The block takes that branch's cell for its own messages and lines.
ExprPtr Parallel(const ExprPtr& a, const ExprPtr& b)
{
    auto x = std::make_shared<Expr>();
    x->kind = Expr::Par;
    for (const ExprPtr& p : {a, b}) {
        if (p->kind == Expr::Par)
            x->kids.insert(x->kids.end(), p->kids.begin(), p->kids.end());
        else
            x->kids.push_back(p);
    }
    std::stable_sort(x->kids.begin(), x->kids.end(), Before);
    x->row = x->kids.front()->row, x->col = x->kids.front()->col;
    return x;
}

// Parallel has already flattened the block, so looking at the direct kids finds every wire that
// bridges it.
const ExprPtr* FindWire(const ExprPtr& x)
{
    for (const ExprPtr& k : x->kids)
        if (k->kind == Expr::Wire)
            return &k;
    return nullptr;
}

// Sets of connected points. Which member represents a set can change with each Unite, so a result
// of Find is valid only until the next one.
struct UnionFind {
    std::vector<int> parent;
    explicit UnionFind(int n) : parent(size_t(n)) { std::iota(parent.begin(), parent.end(), 0); }
    int Find(int x)
    {
        // Halves the path while climbing: each visited point is hung on its grandparent, which
        // keeps later lookups short.
        while (parent[size_t(x)] != x)
            x = parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
        return x;
    }
    void Unite(int a, int b) { parent[size_t(Find(a))] = Find(b); }
};

// Power flows from junction u to v through x. Parallel edges between the same two junctions are
// allowed until Reduce merges them.
struct Edge {
    int u, v;
    ExprPtr x;
};

// An output and the junction at its left edge; it is no edge, since nothing leads on from it.
struct Out {
    int node;
    const CLDElement* e;
};

// What the logic holds when Emit starts: nothing at the rail or behind a step, so a block begins
// with a load; for a branch there is a result that the block is ANDed to.
enum Form { emRail, emStep, emBranch };

// Converts the rows m_r0 to m_r1, both included. Points are numbered row by row and the rail takes
// the one number behind them. Convert fills m_order and m_edges once, so an object serves a single
// conversion.
class CNetwork {
public:
    CNetwork(CLDData& ladder, std::uint32_t r0, std::uint32_t r1, const tagCmpProgram& where, QVector<tagCmpLine>& lines,
             QVector<tagCmpMessage>& messages)
        : m_ladder(ladder), m_r0(r0), m_r1(r1), m_where(where), m_lines(lines), m_messages(messages),
          m_uf(int(r1 - r0 + 1) * kCols + 1), m_rail(int(r1 - r0 + 1) * kCols)
    {
    }

    bool Convert();

private:
    // Number of a cell's left edge, counted from the network's first row. An element in the last
    // column still has a right edge, at nMaxCol + 1, which is why a row has nMaxCol + 2 points.
    int Point(std::uint32_t r, std::uint32_t c) const { return int(r - m_r0) * kCols + int(c); }
    int Node(std::uint32_t r, std::uint32_t c) { return m_uf.Find(Point(r, c)); }
    // Position of a junction in the order the power flows (left before right).
    int Col(int node) const { return m_order.at(size_t(node)); }

    // Always returns false, so a check can report and leave in one statement.
    bool Fail(std::uint32_t row, std::uint32_t col, const char* code, const QString& detail = {})
    {
        g_AddMessage(m_messages, m_where, tagCmpPlace{int(row), int(col)}, QString::fromLatin1(code), detail);
        return false;
    }
    bool Fail(const CLDElement* e, const char* code) { return Fail(e->m_nRow, e->m_nCol, code, e->GetWholeInstruction()); }

    void Line(const QString& text, const CLDElement* e) { m_lines << tagCmpLine{text, {int(e->m_nRow), int(e->m_nCol)}}; }
    void Line(const QString& text, const ExprPtr& x) { m_lines << tagCmpLine{text, {int(x->row), int(x->col)}}; }

    bool Emit(int src, std::vector<Out> outs, Form form);
    bool Reduce(const std::vector<Edge>& region, int s, int t, ExprPtr& result);
    bool LoadForm(const ExprPtr& x);
    bool AndForm(const ExprPtr& x);
    bool OrForm(const ExprPtr& x);
    QString Contact(const CLDElement* e, int form) const;  // 0 load, 1 and, 2 or; empty: none

    CLDData& m_ladder;
    std::uint32_t m_r0, m_r1;
    const tagCmpProgram& m_where;
    QVector<tagCmpLine>& m_lines;
    QVector<tagCmpMessage>& m_messages;
    UnionFind m_uf;
    int m_rail;
    std::vector<int> m_order;  // topological position of each junction
    std::vector<Edge> m_edges;
};

// An empty result means the element has no instruction in that form; the callers turn this into a
// message or choose another form. Inverter and pulse elements act on an existing result and thus
// exist only in the AND form.
QString CNetwork::Contact(const CLDElement* e, int form) const
{
    static const char* const open[] = {"LD", "AND", "OR"}, *close[] = {"LDI", "ANI", "ORI"},
                             *rise[] = {"LDP", "ANDP", "ORP"}, *fall[] = {"LDF", "ANDF", "ORF"};
    const QString operand = e->m_strText.trimmed();
    switch (e->m_nType) {
    case CLDElement::emOpenContact: return QString::fromLatin1(open[form]) + u' ' + operand;
    case CLDElement::emCloseContact: return QString::fromLatin1(close[form]) + u' ' + operand;
    case CLDElement::emRiseContact: return QString::fromLatin1(rise[form]) + u' ' + operand;
    case CLDElement::emFallContact: return QString::fromLatin1(fall[form]) + u' ' + operand;
    case CLDElement::emCompareContact: {
        // Stored in its load form ("LD= D0 K5", "BLD D0 K3", "BLDI ...").
        const QString text = e->m_strText.trimmed();
        const QString word = text.section(u' ', 0, 0).toUpper();
        const QString rest = text.mid(word.size());
        if (form == 0)
            return word + rest;
        // BLDI has to be tested before BLD, which is its prefix; otherwise BLDI D0 K3 would come
        // out as BANDI D0 K3 instead of BANI D0 K3. In the same way LD= D0 K5 becomes AND= D0 K5
        // or OR= D0 K5.
        if (word.startsWith(QLatin1String("BLDI")))
            return (form == 1 ? QStringLiteral("BANI") : QStringLiteral("BORI")) + word.mid(4) + rest;
        if (word.startsWith(QLatin1String("BLD")))
            return (form == 1 ? QStringLiteral("BAND") : QStringLiteral("BOR")) + word.mid(3) + rest;
        if (word.startsWith(QLatin1String("LD")))
            return (form == 1 ? QStringLiteral("AND") : QStringLiteral("OR")) + word.mid(2) + rest;
        return {};
    }
    case CLDElement::emInverter: return form == 1 ? QStringLiteral("INV") : QString();
    case CLDElement::emPulseRise: return form == 1 ? QStringLiteral("EU") : QString();
    case CLDElement::emPulseFall: return form == 1 ? QStringLiteral("ED") : QString();
    default: return {};
    }
}

// Writes x so that it starts a new logic result of its own. An inverter or pulse at the start has
// nothing to act on and fails with E1017.
bool CNetwork::LoadForm(const ExprPtr& x)
{
    switch (x->kind) {
    case Expr::Elem: {
        const QString text = Contact(x->e, 0);
        if (text.isEmpty())
            return Fail(x->e, "E1017");
        Line(text, x->e);
        return true;
    }
    case Expr::Ser:
        if (!LoadForm(x->kids.front()))
            return false;
        for (size_t i = 1; i < x->kids.size(); ++i)
            if (!AndForm(x->kids[i]))
                return false;
        return true;
    case Expr::Par:
        if (!LoadForm(x->kids.front()))
            return false;
        for (size_t i = 1; i < x->kids.size(); ++i) {
            // A single contact is ORed directly, anything else is loaded as a block and joined
            // with ORB. A in parallel with the series B C gives LD A, LD B, AND C, ORB.
            if (x->kids[i]->kind == Expr::Elem && !Contact(x->kids[i]->e, 2).isEmpty()) {
                if (!OrForm(x->kids[i]))
                    return false;
            } else {
                if (!LoadForm(x->kids[i]))
                    return false;
                Line(QStringLiteral("ORB"), x->kids[i]);
            }
        }
        return true;
    default:
        return true;
    }
}

// Writes x onto the result that is already there. Series members simply follow one another, while
// a parallel block has to be loaded separately and joined with ANB.
bool CNetwork::AndForm(const ExprPtr& x)
{
    switch (x->kind) {
    case Expr::Elem: {
        const QString text = Contact(x->e, 1);
        if (text.isEmpty())
            return Fail(x->e, "E1001");
        Line(text, x->e);
        return true;
    }
    case Expr::Ser:
        for (const ExprPtr& k : x->kids)
            if (!AndForm(k))
                return false;
        return true;
    case Expr::Par:
        if (!LoadForm(x))
            return false;
        Line(QStringLiteral("ANB"), x);
        return true;
    default:
        return true;
    }
}

// Needs a single element with an OR form, which LoadForm has checked; otherwise an empty line
// would be written.
bool CNetwork::OrForm(const ExprPtr& x)
{
    Line(Contact(x->e, 2), x->e);
    return true;
}

// Folds the edges between s and t into one expression by merging parallel and series edges in turn
// until nothing changes. With s equal to t there is nothing between them and result stays null,
// which is a success.
bool CNetwork::Reduce(const std::vector<Edge>& region, int s, int t, ExprPtr& result)
{
    result.reset();
    if (s == t)
        return true;
    std::vector<Edge> edges = region;
    for (bool changed = true; changed && edges.size() > 1;) {
        changed = false;
        // Parallel edges.
        for (size_t i = 0; i < edges.size(); ++i)
            for (size_t j = i + 1; j < edges.size();) {
                if (edges[j].u == edges[i].u && edges[j].v == edges[i].v) {
                    edges[i].x = Parallel(edges[i].x, edges[j].x);
                    // A wire beside other elements would short them out, so the block has no
                    // meaning as logic.
                    if (const ExprPtr* wire = FindWire(edges[i].x))
                        return Fail((*wire)->e, "E1004");
                    edges.erase(edges.begin() + std::ptrdiff_t(j));
                    changed = true;
                } else {
                    ++j;
                }
            }
        // Series: a junction with one edge in and one out.
        std::map<int, int> in, out;
        for (const Edge& e : edges)
            ++out[e.u], ++in[e.v];
        // At most one junction is folded per pass, because in and out no longer match the edges
        // after the erase. The source and the target must remain as ends.
        for (const auto& entry : in) {
            const int node = entry.first;
            if (node == s || node == t || entry.second != 1 || out[node] != 1)
                continue;
            auto a = std::find_if(edges.begin(), edges.end(), [&](const Edge& e) { return e.v == node; });
            auto b = std::find_if(edges.begin(), edges.end(), [&](const Edge& e) { return e.u == node; });
            a->x = Series(a->x, b->x);
            a->v = b->v;
            edges.erase(b);
            changed = true;
            break;
        }
    }
    // More than one edge is left when the block is no series-parallel circuit. In a bridge s-a,
    // s-b, a-b, a-t, b-t, junction a has two ways out and b two ways in, so neither can be folded.
    if (edges.size() != 1 || edges[0].u != s || edges[0].v != t) {
        const Edge& first = *std::min_element(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return Before(a.x, b.x); });
        return Fail(first.x->row, first.x->col, "E1001");
    }
    result = edges[0].x;
    return true;
}

// Writes everything between src and the given outputs. Each call either moves the source forward
// or passes on fewer outputs, which ends the recursion; the E1001 check below stops the one case
// where neither happens.
bool CNetwork::Emit(int src, std::vector<Out> outs, Form form)
{
    // The edges on a way from the source to one of these outputs.
    std::set<int> targets;
    for (const Out& o : outs)
        targets.insert(o.node);
    std::set<int> fwd{src}, back(targets.begin(), targets.end());
    // One pass is enough in each direction: the sort in Convert puts the edges into a junction
    // before those that leave it.
    for (const Edge& e : m_edges)  // edges sorted by their left column
        if (fwd.count(e.u))
            fwd.insert(e.v);
    for (auto it = m_edges.rbegin(); it != m_edges.rend(); ++it)
        if (back.count(it->v))
            back.insert(it->u);
    std::vector<Edge> h;
    for (const Edge& e : m_edges)
        if (fwd.count(e.u) && back.count(e.v))
            h.push_back(e);

    // The farthest junction every way to the outputs passes: dominators in column order.
    std::map<int, std::set<int>> dom;
    dom[src] = {src};
    std::vector<int> nodes;
    for (const Edge& e : h)
        nodes.push_back(e.v);
    std::sort(nodes.begin(), nodes.end(), [&](int a, int b) { return Col(a) < Col(b); });
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    // The dominators of a junction are itself and those shared by all its predecessors. Visiting
    // the junctions in flow order ensures that the predecessors' sets are complete.
    for (int n : nodes) {
        std::set<int> d;
        bool first = true;
        for (const Edge& e : h) {
            if (e.v != n || !dom.count(e.u))
                continue;
            if (first) {
                d = dom[e.u];
                first = false;
            } else {
                std::set<int> both;
                std::set_intersection(d.begin(), d.end(), dom[e.u].begin(), dom[e.u].end(), std::inserter(both, both.begin()));
                d.swap(both);
            }
        }
        d.insert(n);
        dom[n] = d;
    }
    std::set<int> common = dom[outs.front().node];
    for (const Out& o : outs) {
        std::set<int> both;
        std::set_intersection(common.begin(), common.end(), dom[o.node].begin(), dom[o.node].end(), std::inserter(both, both.begin()));
        common.swap(both);
    }
    // Among the junctions that all outputs depend on, the last in flow order is taken, so that as
    // much logic as possible is written once. src is in every set and remains the fallback.
    int d = src;
    for (int n : common)
        if (Col(n) > Col(d))
            d = n;

    std::vector<Edge> region, rest;
    // Every way passes d, so an edge ending at or before d belongs to the block in front of it and
    // the others to the branches behind.
    for (const Edge& e : h)
        (Col(e.v) <= Col(d) ? region : rest).push_back(e);
    ExprPtr block;
    if (!Reduce(region, src, d, block))
        return false;
    // True as long as no contact has been written, so the rungs that follow can each start with
    // their own load.
    const bool atRail = form != emBranch && (!block || block->kind == Expr::Wire);
    if (block && block->kind != Expr::Wire) {
        if (!(form == emBranch ? AndForm(block) : LoadForm(block)))
            return false;
    }

    // Outputs at the junction, then the branches that leave it.
    std::vector<Out> here, later;
    for (const Out& o : outs)
        (o.node == d ? here : later).push_back(o);
    for (const Out& o : here) {
        // Directly at the rail only instructions that need no condition may stand; behind a step
        // this check does not apply.
        if (atRail && form == emRail && !g_IsFreeInstruction(o.e->GetInstructionName()))
            return Fail(o.e, "E1006");
        Line(o.e->m_nType == CLDElement::emCoil ? QStringLiteral("OUT ") + o.e->m_strText.trimmed() : o.e->m_strText.trimmed(), o.e);
        // A call's box keeps the parameter each operand went to.
        if (o.e->m_bFuncBlock && o.e->IsCallIns())
            m_lines.back().boundTo = o.e->m_arrFbPinNames;
    }
    if (later.empty())
        return true;
    // Outputs whose ways share an edge belong to one branch.
    std::vector<std::set<int>> ways;  // edge indexes into rest per output
    // Walks back from each output and notes the edges it depends on. rest has kept the flow order,
    // so a single reverse pass reaches them all.
    for (const Out& o : later) {
        std::set<int> reach{o.node}, used;
        for (int i = int(rest.size()) - 1; i >= 0; --i)
            if (reach.count(rest[size_t(i)].v)) {
                reach.insert(rest[size_t(i)].u);
                used.insert(i);
            }
        ways.push_back(used);
    }
    UnionFind groups(int(later.size()));
    for (size_t a = 0; a < later.size(); ++a)
        for (size_t b = a + 1; b < later.size(); ++b)
            for (int i : ways[a])
                if (ways[b].count(i)) {
                    groups.Unite(int(a), int(b));
                    break;
                }
    std::map<int, std::vector<Out>> byGroup;
    // Groups are written in the order of their first output, which follows the rows; the map alone
    // would order them by their union-find number.
    std::vector<int> orderOfGroups;
    for (size_t a = 0; a < later.size(); ++a) {
        const int g = groups.Find(int(a));
        if (!byGroup.count(g))
            orderOfGroups.push_back(g);
        byGroup[g].push_back(later[a]);
    }
    // Calling Emit again would repeat this call forever. Example: A leads from s to a, C from a to
    // c, B from s to c, with outputs at a and c. Only s is common to both, yet both ways use A, so
    // they form one group.
    if (d == src && here.empty() && orderOfGroups.size() == 1)
        return Fail(later.front().e, "E1001");  // the outputs' ways cross without a common junction
    if (atRail) {
        // Rungs that only share the rail are networks of their own.
        for (int g : orderOfGroups)
            if (!Emit(d, byGroup[g], form))
                return false;
        return true;
    }
    for (size_t i = 0; i < orderOfGroups.size(); ++i) {
        const std::vector<Out>& g = byGroup[orderOfGroups[i]];
        // The result is saved only if several branches need it: two give MPS and MPP, three MPS,
        // MRD and MPP. A single branch just carries on with the current result after the outputs
        // written above.
        if (orderOfGroups.size() > 1) {
            const CLDElement* first = g.front().e;
            Line(i == 0 ? QStringLiteral("MPS") : i + 1 == orderOfGroups.size() ? QStringLiteral("MPP") : QStringLiteral("MRD"), first);
        }
        if (!Emit(d, g, emBranch))
            return false;
    }
    return true;
}

// All unions have to be done before the first call of Node, since edges and outputs store the
// representatives. Elements that pass the checks become edges, then the graph is tested as a whole
// and given to Emit.
bool CNetwork::Convert()
{
    // Junctions: the rail, and points joined by vertical lines.
    const CLDElement* step = nullptr;
    std::vector<const CLDElement*> elems, wires;
    for (auto it = m_ladder.m_mapElems.lower_bound(CLDElement::MakeKey(m_r0, 0));
         it != m_ladder.m_mapElems.end() && it->second->m_nRow <= m_r1; ++it) {
        const CLDElement* e = it->second.get();
        if (e->IsBlockComment())
            continue;
        // A vertical line joins its left edge with the same column one row below, so it may not
        // start in the last row. In column 0 it is ignored, as the rail does this job there.
        if (e->m_nCol > 0 && (e->IsVLineElem() || e->m_bVLine)) {
            if (e->m_nRow + 1 > m_r1)
                return Fail(e->m_nRow, e->m_nCol, "E1010");
            m_uf.Unite(Point(e->m_nRow, e->m_nCol), Point(e->m_nRow + 1, e->m_nCol));
        }
        if (e->m_nType == CLDElement::emHLine) {
            // A horizontal line only carries its junction on.
            m_uf.Unite(Point(e->m_nRow, e->m_nCol), Point(e->m_nRow, e->EndCol()));
            wires.push_back(e);
            continue;
        }
        // The step contact opens the network and is no edge of the graph; it becomes the STL line,
        // and what follows starts at column 1.
        if (e->m_nType == CLDElement::emStepPoint) {
            if (e->m_nRow != m_r0 || e->m_nCol != 0)
                return Fail(e, "E1038");
            step = e;
            continue;
        }
        if (!e->IsVLineElem())
            elems.push_back(e);
    }
    // Without a step all rows start from the same rail junction. With one they stay apart, so a
    // row is powered only if lines connect it to the step's right edge.
    for (std::uint32_t r = m_r0; r <= m_r1; ++r)
        if (!step)
            m_uf.Unite(Point(r, 0), m_rail);

    std::vector<Out> outs;
    for (const CLDElement* e : elems) {
        if (e->IsOutput()) {
            outs.push_back(Out{Node(e->m_nRow, e->m_nCol), e});
            continue;
        }
        if (step && e->m_nCol == 0)
            return Fail(e, "E1035");
        switch (e->m_nType) {
        case CLDElement::emOpenContact:
        case CLDElement::emCloseContact:
        case CLDElement::emRiseContact:
        case CLDElement::emFallContact:
        case CLDElement::emCompareContact:
        case CLDElement::emPulseRise:
        case CLDElement::emPulseFall:
        case CLDElement::emInverter:
            if (e->m_strText.trimmed().isEmpty() && e->m_nType != CLDElement::emInverter &&
                e->m_nType != CLDElement::emPulseRise && e->m_nType != CLDElement::emPulseFall)
                return Fail(e, "E1015");
            // Both sides lie on one junction, so the contact would be an edge from a junction to
            // itself. The message goes to a horizontal line on that junction if there is one, else
            // to the contact.
            if (Node(e->m_nRow, e->m_nCol) == Node(e->m_nRow, e->EndCol())) {
                // A line beside it joins both its sides.
                for (const CLDElement* w : wires)
                    if (Node(w->m_nRow, w->m_nCol) == Node(e->m_nRow, e->m_nCol))
                        return Fail(w->m_nRow, w->m_nCol, "E1004");
                return Fail(e, "E1004");
            }
            m_edges.push_back(Edge{Node(e->m_nRow, e->m_nCol), Node(e->m_nRow, e->EndCol()), Leaf(e)});
            break;
        default:
            return Fail(e, "E1001");
        }
    }
    // Nothing follows an output in its row.
    for (const Out& o : outs)
        for (const CLDElement* e : elems)
            if (e->m_nRow == o.e->m_nRow && e->m_nCol >= o.e->EndCol())
                return Fail(e, "E1005");
    // The junctions in the order the power flows; lines that lead back make a loop.
    {
        const size_t n = m_uf.parent.size();
        std::vector<int> indegree(n, 0);
        std::vector<std::vector<size_t>> from(n);
        for (size_t i = 0; i < m_edges.size(); ++i) {
            ++indegree[size_t(m_edges[i].v)];
            from[size_t(m_edges[i].u)].push_back(i);
        }
        std::vector<int> ready;
        for (size_t k = 0; k < n; ++k)
            if (indegree[k] == 0)
                ready.push_back(int(k));
        // A junction gets its number once all edges into it are done. Those on a loop, or behind
        // one, never get that far and keep -1.
        m_order.assign(n, -1);
        int next = 0;
        while (!ready.empty()) {
            const int k = ready.back();
            ready.pop_back();
            m_order[size_t(k)] = next++;
            for (size_t i : from[size_t(k)])
                if (--indegree[size_t(m_edges[i].v)] == 0)
                    ready.push_back(m_edges[i].v);
        }
        for (const Edge& e : m_edges)
            if (m_order[size_t(e.v)] < 0)
                return Fail(e.x->e, "E1004");
    }
    // Forward and backward searches over m_edges, here and in Emit, need this order to manage with
    // one pass.
    std::stable_sort(m_edges.begin(), m_edges.end(), [&](const Edge& a, const Edge& b) { return Col(a.u) < Col(b.u); });
    std::stable_sort(outs.begin(), outs.end(), [](const Out& a, const Out& b) {
        return std::tie(a.e->m_nRow, a.e->m_nCol) < std::tie(b.e->m_nRow, b.e->m_nCol);
    });

    const int src = step ? Node(m_r0, 1) : m_uf.Find(m_rail);
    if (step)
        Line(QStringLiteral("STL ") + step->m_strText.trimmed(), step);
    // Every element lies on a way from the rail to an output.
    std::set<int> fwd{src}, back;
    for (const Out& o : outs)
        back.insert(o.node);
    for (const Edge& e : m_edges)
        if (fwd.count(e.u))
            fwd.insert(e.v);
    for (auto it = m_edges.rbegin(); it != m_edges.rend(); ++it)
        if (back.count(it->v))
            back.insert(it->u);
    // A contact that no power reaches gives E1003, one that leads to no output E1002. After this
    // every edge will be covered by Emit, so no contact is dropped silently.
    for (const Edge& e : m_edges) {
        if (!fwd.count(e.u))
            return Fail(e.x->e, "E1003");
        if (!back.count(e.v))
            return Fail(e.x->e, "E1002");
    }
    for (const Out& o : outs)
        if (!fwd.count(o.node))
            return Fail(o.e, "E1003");
    // Edges without outputs have already failed above, so the network holds no contacts here. A
    // step alone is valid and gives just its STL line.
    if (outs.empty())
        return step ? true : Fail(m_r0, 0, "E1002");
    return Emit(src, outs, step ? emStep : emRail);
}

}  // namespace

// On false, lines still holds the comments and networks before the failing one and perhaps part of
// that one, so the caller must not take it for a program.
bool CLadderConverter::ToIL(CLDData& ladder, const tagCmpProgram& where, QVector<tagCmpLine>& lines,
                            QVector<tagCmpMessage>& messages) const
{
    const CDWordArray networks = ladder.GetNetworks();
    const std::uint32_t lastRow = ladder.GetMaxElemRow();
    int next = 0;
    for (auto it = ladder.m_mapElems.begin(); it != ladder.m_mapElems.end();) {
        const std::uint32_t row = it->second->m_nRow;
        if (it->second->IsBlockComment()) {
            const QStringList parts = it->second->m_strText.split(QStringLiteral("\r\n"));
            for (const QString& p : parts)
                lines << tagCmpLine{QStringLiteral("// ") + p, {int(row), 0}};
            ++it;
            continue;
        }
        while (next < networks.size() && networks[next] < row)
            ++next;
        if (next < networks.size() && networks[next] == row) {
            // The network runs to the row before the next network or block comment.
            std::uint32_t end = next + 1 < networks.size() ? std::uint32_t(networks[next + 1]) - 1 : lastRow;
            // Looks for a block comment below the first row and ends the network in front of it.
            // With networks at rows 0 and 6 and a comment in row 4, the end moves from 5 to 3.
            for (auto c = ladder.m_mapElems.upper_bound(CLDElement::MakeKey(row, CLDData::nMaxCol));
                 c != ladder.m_mapElems.end() && c->second->m_nRow <= end; ++c)
                if (c->second->IsBlockComment()) {
                    end = c->second->m_nRow - 1;
                    break;
                }
            CNetwork net(ladder, row, end, where, lines, messages);
            if (!net.Convert())
                return false;
            ++next;
            // Continues behind the converted rows, so a block comment that cut the network short
            // is the next element and keeps its place among the lines.
            it = ladder.m_mapElems.lower_bound(CLDElement::MakeKey(end + 1, 0));
            continue;
        }
        // Rows of lines alone belong to no network.
        ++it;
    }
    return true;
}
