// IL to ladder (ldconvert.h).
#include "extlib/compiler/callparams.h"
#include "extlib/compiler/cmpprogram.h"
#include "extlib/compiler/ldconvert.h"
#include "extlib/gorlen/lddata.h"
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace {

// Turns a list of IL lines into the elements of a ladder grid in three stages. ToLadder first
// gives each instruction or comment line a role, then CBuilder::Parse runs the statements through
// a small stack machine that yields networks, each a tree of junctions whose contact blocks are
// series/parallel expressions. CLayout then walks those trees, assigns rows and columns and puts
// the elements into the CLDData. The ladder is cleared only after parsing has succeeded, so a
// parse error leaves it untouched. Vertical lines are merely noted during placement and drawn by
// CLayout::Finish, which must therefore run after the last network.
constexpr int kWidth = int(CLDData::nMaxCol) + 1;

struct LExpr;
using LExprPtr = std::shared_ptr<LExpr>;
// A contact (Elem) or a series/parallel group of kids. Width and height are in grid cells and must
// be right before layout, because Place advances by them without measuring again. Nodes may be
// shared: Join copies pointers to kids into a new node and leaves the old ones unchanged.
struct LExpr {
    enum Kind { Elem, Ser, Par } kind = Elem;
    int type = 0;  // ladder element type
    QString mnemonic;
    QStringList operands;
    std::vector<LExprPtr> kids;
    int width = 1, height = 1;
};

LExprPtr Join(LExpr::Kind kind, const LExprPtr& a, const LExprPtr& b)
{
    // Nothing read yet on the left, as in the empty slot of m_pending after an output: the new
    // block stands alone. b must not be null.
    if (!a)
        return b;
    auto x = std::make_shared<LExpr>();
    x->kind = kind;
    for (const LExprPtr& p : {a, b}) {
        // Groups of the same kind are flattened, so LD X0, AND X1, AND X2 gives one Ser with three
        // kids rather than nested pairs.
        if (p->kind == kind)
            x->kids.insert(x->kids.end(), p->kids.begin(), p->kids.end());
        else
            x->kids.push_back(p);
    }
    x->width = x->height = 0;
    for (const LExprPtr& k : x->kids) {
        // Series adds widths and takes the tallest kid; parallel does the reverse. One contact
        // followed by two contacts in parallel is 1 + 1 = 2 wide and max(1, 2) = 2 high.
        if (kind == LExpr::Ser) {
            x->width += k->width;
            x->height = std::max(x->height, k->height);
        } else {
            x->width = std::max(x->width, k->width);
            x->height += k->height;
        }
    }
    return x;
}

struct OutElem {
    int type = CLDElement::emCoil;
    QString mnemonic;
    QStringList operands;
    int width = 1;
    QList<unsigned> pins;  // a function block's pins (empty: a row of cells)
    QStringList pinNames;
};

// The cells an output takes in its row.
int OutputWidth(const OutElem& o)
{
    if (o.type == CLDElement::emCoil)
        return 1;
    // One cell for the mnemonic and one for each operand, so MOV K1 D0 takes 3. Node reserves this
    // width before Put creates the element, so both must arrive at the same value.
    const int cells = int(o.operands.size()) + 1;
    return o.pins.isEmpty() ? cells : std::clamp(cells, 2, CLDElement::nFbMaxWidth);
}

// A junction: block leads from the parent to it, and the outputs and kids hang at its right end.
// block is null when an instruction stands directly at the rail. Kids are held by unique_ptr so
// that the raw pointers m_cur and m_branches stay valid when a kids vector grows.
struct ONode {
    LExprPtr block;
    std::vector<OutElem> outputs;
    std::vector<std::unique_ptr<ONode>> kids;
};

// root stays null for the comments after the last instruction. firstLine is an index into the
// compiled lines, used to place error messages.
struct Network {
    QStringList comment;
    int firstLine = 0;
    std::unique_ptr<ONode> root;
};

// The load form a comparison contact is drawn with; the wiring gives its AND or OR form.
QString CompareLoadForm(const QString& mnemonic)
{
    // Only the prefix is replaced and the rest is kept: "AND>=" becomes "LD>=" and "ORD<" becomes
    // "LDD<". A name that already has the load form comes back merely in upper case.
    const QString up = mnemonic.toUpper();
    static const std::pair<const char*, const char*> forms[] = {{"BANI", "BLDI"}, {"BORI", "BLDI"}, {"BAND", "BLD"},
                                                                {"BOR", "BLD"},   {"AND", "LD"},    {"OR", "LD"}};
    for (const auto& [from, to] : forms)
        if (up.startsWith(QLatin1String(from)))
            return QString::fromLatin1(to) + up.mid(int(strlen(from)));
    return up;
}

// What a statement does to the builder's state. A statement left at emNone makes Parse fail with
// E1022.
enum Role { emLoad, emAnd, emOr, emAnb, emOrb, emMps, emMrd, emMpp, emOut, emFree, emComment, emNone };

struct Statement {
    Role role = emNone;
    int line = 0;
    int type = 0;
    QString mnemonic;
    QStringList operands;
    QString comment;
    QList<unsigned> pins;  // an output drawn as a function block
    QStringList pinNames;
};

// The pins of an output drawn as a function block: a call's are the parameters of the
// subroutine it calls (inputs when they are not known or do not match its values); an
// instruction too long for a row has the pins of its description.
void BlockPins(const tagInsDesc& desc, const ICallParameters* calls, Statement& s)
{
    if (g_IsCallInstruction(s.mnemonic)) {
        if (s.operands.size() < 2)
            return;
        // The callee is an operand but not a pin, hence the count less one. Both lists must match
        // the values given, since the block pairs them by position.
        if (calls && calls->GetCallParameters(g_CalleeName(s.operands.front()), s.pins, s.pinNames)
            && s.pins.size() == s.operands.size() - 1 && s.pinNames.size() == s.pins.size())
            return;
        // The lookup may have filled the lists before the counts turned out wrong, so they start
        // afresh. Operands P1, D0 and D1 give the pins IN1 and IN2.
        s.pins.clear();
        s.pinNames.clear();
        for (int k = 1; k < s.operands.size(); ++k) {
            s.pins << 0u;
            s.pinNames << QStringLiteral("IN%1").arg(k);
        }
    } else if (CLDData::IsBlockInstruction(s.operands.size())) {
        g_BlockPins(desc, int(s.operands.size()), s.pins, s.pinNames);
    }
}

class CBuilder {
public:
    CBuilder(const tagCmpProgram& where, const QVector<tagCmpLine>& lines, QVector<tagCmpMessage>& messages)
        : m_where(where), m_lines(lines), m_messages(messages)
    {
    }

    // Returns false in every case so that callers can report and leave in one statement. line must
    // be a valid index into m_lines.
    bool Fail(int line, const char* code)
    {
        const tagCmpLine& l = m_lines[line];
        g_AddMessage(m_messages, m_where, l.place, QString::fromLatin1(code), CILLineChecker::CanonicalText(l.text));
        return false;
    }

    bool Parse(const std::vector<Statement>& st, std::vector<Network>& out);

private:
    bool Finish(std::vector<Network>& out);
    bool Continues(const std::vector<Statement>& st, size_t from) const;
    bool EnterOutputs(int line);
    bool Attach(int line);

    const tagCmpProgram& m_where;
    const QVector<tagCmpLine>& m_lines;
    QVector<tagCmpMessage>& m_messages;

    // The network being read.
    bool m_open = false;
    int m_first = 0;
    QStringList m_comment;
    std::vector<LExprPtr> m_stack;                     // blocks before the first output
    std::unique_ptr<ONode> m_root;
    // Points into the tree owned by m_root, like the entries of m_branches, so it is reset when
    // Finish moves the tree away.
    ONode* m_cur = nullptr;
    std::vector<ONode*> m_branches;                    // MPS points
    std::vector<std::pair<LExprPtr, bool>> m_pending;  // blocks after an output; true: hangs at m_cur
};

// Looks ahead from an LD that follows an output: does an ANB or ORB join its block to the current
// network, or does a new network begin? depth counts the open blocks. LD X1, OR X2, ANB goes 1, 1,
// 0 and continues the network; LD X1, LD X2, ORB, OUT Y1 goes 1, 2, 1 and then meets the output,
// so it is a new one.
bool CBuilder::Continues(const std::vector<Statement>& st, size_t from) const
{
    int depth = 0;
    for (size_t i = from; i < st.size(); ++i) {
        switch (st[i].role) {
        case emLoad: ++depth; break;
        case emAnb:
        case emOrb:
            if (--depth == 0)
                return true;
            break;
        case emAnd:
        case emOr:
        case emComment: break;
        default: return false;
        }
    }
    return false;
}

// Switches from reading contacts to reading outputs, once per network; later calls change nothing.
// The stack must hold exactly one block here: none means an output without a contact, more than
// one means blocks that were never joined.
bool CBuilder::EnterOutputs(int line)
{
    if (m_root)
        return true;
    if (m_stack.empty())
        return Fail(line, "E1024");
    if (m_stack.size() > 1)
        return Fail(line, "E1025");
    m_root = std::make_unique<ONode>();
    m_root->block = m_stack.front();
    m_stack.clear();
    m_cur = m_root.get();
    // The first slot stands for the wire at m_cur. Its null block means that no contact has
    // followed the last output yet.
    m_pending = {{nullptr, true}};
    return true;
}

// The block read after the last output becomes a branch of the current junction.
bool CBuilder::Attach(int line)
{
    // A second slot is a block begun by LD that no ANB has joined, so it has no place to hang.
    if (m_pending.size() != 1 || !m_pending.front().second)
        return Fail(line, "E1023");
    // With LD X0, OUT Y0, AND X1, OUT Y1 the contact X1 becomes a kid and Y1 hangs behind it.
    // Without the AND there is no block, m_cur stays, and Y1 is parallel to Y0.
    if (LExprPtr block = m_pending.front().first) {
        auto kid = std::make_unique<ONode>();
        kid->block = block;
        ONode* next = kid.get();
        m_cur->kids.push_back(std::move(kid));
        m_cur = next;
        m_pending.front().first.reset();
    }
    return true;
}

// Closes the open network, if there is one, and hands it to out. It refuses a network without
// outputs, one with an MPS lacking its MPP, and one with contacts left after the last output.
bool CBuilder::Finish(std::vector<Network>& out)
{
    if (!m_open)
        return true;
    if (!m_root)
        return Fail(m_first, "E1022");
    if (!m_branches.empty())
        return Fail(m_first, "E1027");
    if (m_pending.size() != 1 || m_pending.front().first)
        return Fail(m_first, "E1022");
    Network n;
    n.comment = m_comment;
    n.firstLine = m_first;
    // The move leaves m_root null, which is how the other methods know that the next network is
    // still before its first output.
    n.root = std::move(m_root);
    out.push_back(std::move(n));
    m_open = false;
    m_comment.clear();
    m_stack.clear();
    m_branches.clear();
    m_pending.clear();
    m_cur = nullptr;
    return true;
}

bool CBuilder::Parse(const std::vector<Statement>& st, std::vector<Network>& out)
{
    for (size_t i = 0; i < st.size(); ++i) {
        const Statement& s = st[i];
        if (s.role == emComment) {
            // A comment between networks goes above the next one; inside a network it has no place.
            const bool closable = m_root && m_branches.empty() && m_pending.size() == 1 && !m_pending.front().first;
            if (m_open && !closable)
                continue;
            // Must come before the comment is stored: Finish gives m_comment to the network it
            // closes and then empties it.
            if (m_open && !Finish(out))
                return false;
            m_comment << s.comment;
            continue;
        }
        auto leaf = std::make_shared<LExpr>();
        leaf->type = s.type;
        leaf->mnemonic = s.mnemonic;
        leaf->operands = s.operands;
        // A comparison is drawn with its operands beside it, so LD= D0 K5 takes 3 cells; other
        // contacts take one.
        leaf->width = s.type == CLDElement::emCompareContact ? int(s.operands.size()) + 1 : 1;
        const bool outputs = m_root != nullptr;
        // An LD after a complete network starts the next one, unless a later ANB or ORB ties its
        // block to this one. While an MPS is open the LD always belongs to the current network.
        if (s.role == emLoad && outputs && m_branches.empty() && m_pending.size() == 1 && !m_pending.front().first &&
            !Continues(st, i)) {
            if (!Finish(out))
                return false;
        }
        if (s.role == emFree && !Finish(out))
            return false;
        if (!m_open) {
            if (s.role != emLoad && s.role != emFree)
                return Fail(s.line, "E1024");
            m_open = true;
            m_first = s.line;
        }
        switch (s.role) {
        case emLoad:
            // After an output the block waits in a slot of its own until ANB or ORB joins it to
            // the slot before.
            if (m_root)
                m_pending.emplace_back(leaf, false);
            else
                m_stack.push_back(leaf);
            break;
        case emAnd:
        case emOr: {
            const LExpr::Kind kind = s.role == emAnd ? LExpr::Ser : LExpr::Par;
            if (!m_root) {
                if (m_stack.empty())
                    return Fail(s.line, "E1024");
                m_stack.back() = Join(kind, m_stack.back(), leaf);
            } else {
                auto& top = m_pending.back();
                // The slot at m_cur has no left end of its own that a parallel contact could
                // return to, so OR is refused there while AND is accepted.
                if (kind == LExpr::Par && top.second)
                    return Fail(s.line, "E1023");
                top.first = Join(kind, top.first, leaf);
            }
            break;
        }
        case emAnb:
        case emOrb: {
            const LExpr::Kind kind = s.role == emAnb ? LExpr::Ser : LExpr::Par;
            const char* code = s.role == emAnb ? "E1025" : "E1026";
            if (!m_root) {
                if (m_stack.size() < 2)
                    return Fail(s.line, code);
                // The block read last goes to the right or below, which keeps program order. LD
                // X0, LD X1, OR X2, ANB gives X0 in series with the pair X1 and X2.
                LExprPtr b = m_stack.back();
                m_stack.pop_back();
                m_stack.back() = Join(kind, m_stack.back(), b);
            } else {
                if (m_pending.size() < 2 || (kind == LExpr::Par && m_pending[m_pending.size() - 2].second))
                    return Fail(s.line, kind == LExpr::Par ? "E1023" : code);
                LExprPtr b = m_pending.back().first;
                m_pending.pop_back();
                m_pending.back().first = Join(kind, m_pending.back().first, b);
            }
            break;
        }
        case emMps:
            // Attach comes before the push so that contacts read since the last output lie before
            // the branch point.
            if (!EnterOutputs(s.line) || !Attach(s.line))
                return false;
            // Up to 11 branch points may be open at once; a twelfth MPS fails.
            if (m_branches.size() >= 11)
                return Fail(s.line, "E1027");
            m_branches.push_back(m_cur);
            break;
        case emMrd:
        case emMpp:
            // The branch before must have ended with an output; contacts still pending would be
            // lost when m_cur goes back.
            if (m_branches.empty() || !m_root || m_pending.size() != 1 || m_pending.front().first)
                return Fail(s.line, "E1027");
            // MRD and MPP both return to the latest branch point, and MPP also gives it up. In LD
            // X0, MPS, AND X1, OUT Y0, MPP, OUT Y1 the output Y1 hangs behind X0 again, not behind
            // X1.
            m_cur = m_branches.back();
            if (s.role == emMpp)
                m_branches.pop_back();
            break;
        case emOut: {
            if (!EnterOutputs(s.line) || !Attach(s.line))
                return false;
            OutElem o;
            o.type = s.type;
            o.mnemonic = s.mnemonic;
            o.operands = s.operands;
            o.pins = s.pins;
            o.pinNames = s.pinNames;
            o.width = OutputWidth(o);
            m_cur->outputs.push_back(o);
            break;
        }
        case emFree: {
            // Such an instruction needs no contact, so the root is made here without EnterOutputs.
            // STL serves as the block and its network stays open for what follows; any other
            // instruction is the single output of a network closed at once.
            m_root = std::make_unique<ONode>();
            m_cur = m_root.get();
            m_pending = {{nullptr, true}};
            if (s.mnemonic == QLatin1String("STL")) {
                leaf->type = CLDElement::emStepPoint;
                m_root->block = leaf;  // outputs may hang at the step at once
            } else {
                OutElem o;
                o.type = CLDElement::emAppInstruction;
                o.mnemonic = s.mnemonic;
                o.operands = s.operands;
                o.pins = s.pins;
                o.pinNames = s.pinNames;
                o.width = OutputWidth(o);
                m_root->outputs.push_back(o);
                if (!Finish(out))
                    return false;
            }
            break;
        }
        default:
            return Fail(s.line, "E1022");
        }
    }
    if (!Finish(out))
        return false;
    // Comments with no network after them get one without a root, so they are still drawn at the
    // end.
    if (!m_comment.isEmpty()) {
        Network n;
        n.comment = m_comment;
        out.push_back(std::move(n));
    }
    return true;
}

// Puts the networks into the grid.
class CLayout {
public:
    explicit CLayout(CLDData& ladder) : m_ladder(ladder) {}

    // The outputs of every network end at one column: the first that the widest network of
    // the program leaves free (without it, at the right edge).
    void AlignOutputs(const std::vector<struct Network>& networks);
    bool Network(const ONode& root, std::uint32_t row, std::uint32_t& height);
    void Comment(const QStringList& lines, std::uint32_t row);
    // False when a vertical line had to cross an element.
    bool Finish();

private:
    void Place(const LExpr& x, std::uint32_t r, std::uint32_t c);
    std::uint32_t Node(const ONode& n, std::uint32_t r, std::uint32_t c);
    LDElemPtr Put(int type, const QString& mnemonic, const QStringList& operands, std::uint32_t r, std::uint32_t c,
                  const QList<unsigned>& pins = {}, const QStringList& pinNames = {});
    void Lines(std::uint32_t r, std::uint32_t from, std::uint32_t to);
    void Join(std::uint32_t c, std::uint32_t from, std::uint32_t to);
    static std::uint32_t RightEdge(const ONode& n, std::uint32_t c);

    CLDData& m_ladder;
    std::uint32_t m_right = std::uint32_t(kWidth);
    // Row and column of vertical line pieces. A piece at (r, c) runs on the left edge of column c
    // and ties row r to row r + 1; the set merges pieces asked for twice.
    std::set<std::pair<std::uint32_t, std::uint32_t>> m_vlines;
    bool m_overflow = false;
};

LDElemPtr CLayout::Put(int type, const QString& mnemonic, const QStringList& operands, std::uint32_t r, std::uint32_t c,
                       const QList<unsigned>& pins, const QStringList& pinNames)
{
    LDElemPtr e = CLDData::CreateCorrespondElem(type);
    tagCheckResult res;
    res.m_strInstruction = mnemonic;
    res.m_lstOperand = operands;
    e->m_nRow = r;
    e->m_nCol = c;
    e->m_pOwner = &m_ladder;
    if (type != CLDElement::emHLine)
        e->SetCheckResult(res, 0);
    if (type == CLDElement::emAppInstruction || type == CLDElement::emCompareContact)
        e->m_nWidth = std::uint16_t(operands.size() + 1);
    if (type == CLDElement::emAppInstruction && !pins.isEmpty()) {
        e->m_bFuncBlock = 1;
        e->m_arrFbPins = pins;
        e->m_arrFbPinNames = pinNames;
        // Sets the block's size from its pins, so it follows their assignment and precedes the
        // width test below.
        e->UpdateFbSize();
    }
    // The element is returned even when it does not fit, because Node reads its height. The flag
    // is never cleared and makes the conversion fail.
    if (c + e->m_nWidth > std::uint32_t(kWidth) || m_ladder.m_mapElems.count(CLDElement::MakeKey(r, c))) {
        m_overflow = true;
        return e;
    }
    m_ladder.m_mapElems.Put(e);
    return e;
}

void CLayout::Lines(std::uint32_t r, std::uint32_t from, std::uint32_t to)
{
    for (std::uint32_t c = from; c < to; ++c)
        Put(CLDElement::emHLine, {}, {}, r, c);
}

void CLayout::Join(std::uint32_t c, std::uint32_t from, std::uint32_t to)
{
    if (c == 0)
        return;  // the rail joins them
    // The line needs a cell to its right to carry it, and beyond the last column there is none.
    if (c > CLDData::nMaxCol) {
        m_overflow = true;
        return;
    }
    for (std::uint32_t r = from; r < to; ++r)
        m_vlines.insert({r, c});
}

void CLayout::Place(const LExpr& x, std::uint32_t r, std::uint32_t c)
{
    switch (x.kind) {
    case LExpr::Elem:
        Put(x.type, x.mnemonic, x.operands, r, c);
        break;
    case LExpr::Ser:
        for (const LExprPtr& k : x.kids) {
            Place(*k, r, c);
            c += std::uint32_t(k->width);
        }
        break;
    case LExpr::Par: {
        std::uint32_t y = r, last = r;
        for (const LExprPtr& k : x.kids) {
            Place(*k, y, c);
            // Shorter branches are extended to the common right edge: in a group 3 wide, a contact
            // at column 0 is followed by lines in columns 1 and 2.
            Lines(y, c + std::uint32_t(k->width), c + std::uint32_t(x.width));
            // The vertical lines end at the first row of the last branch, not at its lowest row.
            last = y;
            y += std::uint32_t(k->height);
        }
        Join(c, r, last);
        Join(c + std::uint32_t(x.width), r, last);
        break;
    }
    }
}

// Draws a junction with everything behind it from row r, column c, and returns the number of rows
// used. x is the column of the junction, where the outputs and kids start.
std::uint32_t CLayout::Node(const ONode& n, std::uint32_t r, std::uint32_t c)
{
    std::uint32_t x = c, blockHeight = 1;
    if (n.block) {
        Place(*n.block, r, c);
        x += std::uint32_t(n.block->width);
        blockHeight = std::uint32_t(n.block->height);
    }
    std::uint32_t y = r, last = r;
    for (const OutElem& o : n.outputs) {
        if (x + std::uint32_t(o.width) > std::uint32_t(kWidth)) {
            m_overflow = true;
            return 1;
        }
        // The output ends at m_right when there is room, otherwise it sits directly at the
        // junction. With x = 2 and a width of 3, m_right = 10 puts it at column 7 behind lines in
        // 2 to 6, while m_right = 4 gives max(4, 5) - 3 = 2.
        const std::uint32_t at = std::max(m_right, x + std::uint32_t(o.width)) - std::uint32_t(o.width);
        Lines(y, x, at);
        LDElemPtr e = Put(o.type, o.mnemonic, o.operands, y, at, o.pins, o.pinNames);
        last = y;
        y += std::uint32_t(e->m_nHeight);
    }
    for (const auto& k : n.kids) {
        last = y;
        y += Node(*k, y, x);
    }
    Join(x, r, last);
    // A block of three parallel contacts before a single output still needs 3 rows, so the larger
    // height counts.
    return std::max(blockHeight, y - r);
}

// Measures without drawing. It must compute x as Node does, or the aligned column would not suit
// the drawn networks.
std::uint32_t CLayout::RightEdge(const ONode& n, std::uint32_t c)
{
    const std::uint32_t x = c + (n.block ? std::uint32_t(n.block->width) : 0);
    std::uint32_t right = x;
    for (const OutElem& o : n.outputs)
        right = std::max(right, x + std::uint32_t(o.width));
    for (const auto& k : n.kids)
        right = std::max(right, RightEdge(*k, x));
    return right;
}

void CLayout::AlignOutputs(const std::vector<struct Network>& networks)
{
    std::uint32_t right = 1;
    // The word struct is needed because the method Network hides the type's name inside this
    // class.
    for (const struct Network& n : networks)
        if (n.root)
            right = std::max(right, RightEdge(*n.root, 0));
    m_right = std::min(right, std::uint32_t(kWidth));
}

bool CLayout::Network(const ONode& root, std::uint32_t row, std::uint32_t& height)
{
    height = Node(root, row, 0);
    return !m_overflow;
}

void CLayout::Comment(const QStringList& lines, std::uint32_t row)
{
    LDElemPtr e = CLDData::CreateCorrespondElem(CLDElement::emBlockComment);
    // Consecutive comment lines form one block element, one text line for each.
    e->m_strText = lines.join(QStringLiteral("\r\n"));
    e->m_nHeight = CLDBlockComm::CountLines(e->m_strText);
    e->m_nRow = row;
    e->m_nCol = 0;
    e->m_pOwner = &m_ladder;
    m_ladder.m_mapElems.Put(e);
}

bool CLayout::Finish()
{
    for (const auto& [r, c] : m_vlines) {
        LDElemPtr e;
        // An element in the cell carries the line itself as a flag; a separate line element is
        // made only for a cell without one.
        if (m_ladder.GetElemByCoor(r, c, e)) {
            e->m_bVLine = 1;
            continue;
        }
        LDElemPtr covering = m_ladder.FindRowLeftElem(tagCoordinate(r, c));
        // A wide element that starts further left and ends beyond c would be cut by the line, so
        // the layout fails.
        if (covering && covering->EndCol() > c)
            m_overflow = true;
        e = CLDData::CreateCorrespondElem(CLDElement::emVLine);
        e->m_nRow = r;
        e->m_nCol = c;
        e->m_pOwner = &m_ladder;
        m_ladder.m_mapElems.Put(e);
    }
    m_vlines.clear();
    return !m_overflow;
}

}  // namespace

bool CLadderConverter::ToLadder(const QVector<tagCmpLine>& lines, const tagCmpProgram& where, CLDData& ladder,
                                QVector<tagCmpMessage>& messages) const
{
    CBuilder builder(where, lines, messages);
    std::vector<Statement> st;
    for (int i = 0; i < lines.size(); ++i) {
        Statement s;
        s.line = i;
        bool badString = false;
        QStringList words = CILLineChecker::SplitLine(lines[i].text, s.comment, badString);
        if (badString)
            return builder.Fail(i, "E1016");
        if (words.isEmpty()) {
            // A blank line is dropped, while a line with only a comment is kept as a statement.
            if (lines[i].text.contains(QLatin1String("//"))) {
                s.role = emComment;
                st.push_back(s);
            }
            continue;
        }
        const tagInsDesc* desc = m_model.Find(words.front());
        if (!desc)
            return builder.Fail(i, "E1022");
        s.mnemonic = desc->info.strDisplay.isEmpty() ? words.front().toUpper() : desc->info.strDisplay;
        s.operands = words.mid(1);
        const QString& name = desc->info.strDescName;
        auto prefixed = [&](std::initializer_list<const char*> ps) {
            for (const char* p : ps)
                if (name.startsWith(QLatin1String(p)))
                    return true;
            return false;
        };
        switch (CProgramCompiler::RoleOf(*desc)) {
        case CProgramCompiler::emLoad:
        case CProgramCompiler::emAndOr:
            s.type = desc->info.nElemType;
            if (s.type == CLDElement::emCompareContact)
                s.mnemonic = CompareLoadForm(s.mnemonic);
            // These act on the result so far and are drawn in line with it, so they join in series
            // whatever their names begin with.
            if (s.type == CLDElement::emPulseRise || s.type == CLDElement::emPulseFall || s.type == CLDElement::emInverter)
                s.role = emAnd;
            else
                s.role = prefixed({"LD", "BLD"}) ? emLoad : prefixed({"AND", "ANI", "BAND", "BANI"}) ? emAnd : emOr;
            break;
        case CProgramCompiler::emBlock: s.role = name == QLatin1String("ANB") ? emAnb : emOrb; break;
        case CProgramCompiler::emBranch:
            s.role = name == QLatin1String("MPS") ? emMps : name == QLatin1String("MRD") ? emMrd : emMpp;
            break;
        case CProgramCompiler::emFree:
            s.role = emFree;
            BlockPins(*desc, m_calls, s);
            break;
        case CProgramCompiler::emOutput:
            s.role = emOut;
            // Anything not drawn as a coil becomes an application instruction, whose width grows
            // with its operands.
            s.type = desc->info.nElemType == CLDElement::emCoil ? CLDElement::emCoil : CLDElement::emAppInstruction;
            if (s.type == CLDElement::emAppInstruction)
                BlockPins(*desc, m_calls, s);
            break;
        }
        st.push_back(s);
    }
    std::vector<Network> networks;
    if (!builder.Parse(st, networks))
        return false;

    // Clear would take these two along, so they are saved and put back.
    const QByteArray lvt = ladder.m_lvtList;
    const std::uint8_t kind = ladder.m_nKind;
    ladder.Clear();
    ladder.m_lvtList = lvt;
    ladder.m_nKind = kind;
    CLayout layout(ladder);
    // Needs the widths of all networks, so it runs before the first one is placed.
    if (m_bCompact)
        layout.AlignOutputs(networks);
    std::uint32_t row = 0;
    for (const Network& n : networks) {
        if (!n.comment.isEmpty()) {
            layout.Comment(n.comment, row);
            ++row;
        }
        if (!n.root)
            continue;
        std::uint32_t height = 1;
        if (!layout.Network(*n.root, row, height))
            return builder.Fail(n.firstLine, "E1008");
        row += height;
    }
    // The noted lines no longer tell which network they came from, so an error here is reported at
    // the last one.
    if (!layout.Finish())
        return builder.Fail(networks.empty() ? 0 : networks.back().firstLine, "E1008");
    ladder.m_nRowExtent = ladder.GetMaxElemRow();
    return true;
}
