/*
 * Finds the places in a project that put a value into a given block of elements. Instruction lists
 * and ladder instructions are cut down to their written operands and run through the ordinary
 * cross-reference builder, so block sizes follow the same range rules as the cross reference.
 * Ladder coils are tested directly, and configuration entries come from a finished cross
 * reference. The matches accumulate in one list across calls, in the order the sources are added.
 */
#include "extlib/gorlen/crossrefwriters.h"
#include "extlib/gorlen/convertstring.h"
#include "extlib/gorlen/crossrefdata.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/ldelement.h"
#include "extlib/gorlen/sfcdata.h"
#include "extlib/queryer/queryer.h"
#include <QRegularExpression>
#include <cstdint>

namespace {
// Operand kinds the model gives an instruction's operands (0 IN, 1 OUT, 2 IN_OUT, 3 TEMP).
constexpr DWORD kOperandIn = 0;

// An empty operand counts as constant, so the caller leaves it alone.
bool IsConstant(const QString& operand)
{
    if (operand.isEmpty())
        return true;
    const QChar c = operand.front().toUpper();
    // K and H numbers (not K4M0, a bit group), E reals, digits and signs, quoted texts.
    static const QRegularExpression number(QStringLiteral("^([KkHh][-+]?[0-9A-Fa-f]+|[Ee][-+0-9.]+|[-+0-9.][0-9.Ee+-]*)$"));
    return c == u'"' || number.match(operand).hasMatch();
}
}  // namespace

QStringList g_WrittenElements(const tagXrefEnv& env, const QString& instruction)
{
    QString line = instruction;
    // The comment goes before the split, otherwise its words would be taken for operands.
    if (const qsizetype c = line.indexOf(QLatin1String("//")); c >= 0)
        line.truncate(c);
    QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.size() < 2 || !env.pInstructions)
        return {};
    const QString desc = g_fConvertString(words[0].toUpper(), emConvToDesc);
    if (desc == u"CALL" || desc == u"CALLP")
        return {};
    QList<DWORD> types, io;
    if (!env.pInstructions->GetOperandTypesEx(QStringLiteral("//INSTRUCTION_DESC/INSTRUCTION/") + desc + QStringLiteral("/operand"),
                                              types, io, nullptr) ||
        io.isEmpty())
        return {};
    // The read operands become a constant 1: what the line then still names is what it writes
    // (a count such as BMOV's stays as written and sets the size of the block).
    bool writes = false;
    // words[0] is the mnemonic, so word i pairs with operand kind i - 1. "BMOV D0 D100 K3" becomes
    // "BMOV K1 D100 K3": D0 is no longer named, while K3 still makes the block D100 to D102.
    for (qsizetype i = 1; i < words.size() && i - 1 < io.size(); ++i) {
        if (io[i - 1] != kOperandIn)
            writes = true;
        else if (!IsConstant(words[i]))
            words[i] = QStringLiteral("K1");
    }
    if (!writes)
        return {};
    // A throwaway one-line program and cross reference; "-" merely fills the file name, since just
    // the element names are read back.
    CILData one;
    one.SetText(words.join(u' '));
    CCrossRefData xref;
    g_BuildILCrossRef(env, &one, QStringLiteral("-"), &xref);
    QStringList out;
    for (const CCrossRefInfo& e : xref.GetCrossRefArray())
        out << e.GetElemName();
    return out;
}

// The environment is kept by reference and must outlive this object.
CElementWriters::CElementWriters(const tagXrefEnv& env, const QString& letters, int first, int last)
    : m_env(env), m_letters(letters.toUpper()), m_first(first), m_last(last)
{
}

// The whole rest after the letters must be a number. For letters "D" and range 100 to 131, "D105"
// hits, while "DX105" and a bare "D" do not.
bool CElementWriters::Hits(const QString& element) const
{
    if (!element.startsWith(m_letters, Qt::CaseInsensitive) || element.size() == m_letters.size())
        return false;
    bool ok = false;
    const qlonglong n = element.mid(m_letters.size()).toLongLong(&ok);
    return ok && n >= m_first && n <= m_last;
}

bool CElementWriters::Hits(const QStringList& elements) const
{
    for (const QString& e : elements)
        if (Hits(e))
            return true;
    return false;
}

// Several elements of one configuration function can yield the same text; the set keeps it listed
// once, the list keeps first-seen order.
void CElementWriters::Add(const QString& place)
{
    if (!m_seen.contains(place)) {
        m_seen.insert(place);
        m_places << place;
    }
}

void CElementWriters::AddProgram(const QString& program, const CILData& data)
{
    const QStringList& lines = data.GetLines();
    for (int n = 0; n < lines.size(); ++n)
        if (Hits(g_WrittenElements(m_env, lines[n])))
            Add(QStringLiteral("%1(%2): %3").arg(program).arg(n + 1).arg(lines[n].trimmed()));
}

void CElementWriters::AddLadder(const QString& program, const CLDData& data)
{
    // Elements other than coils and application instructions leave hit false, so contacts are
    // never reported.
    for (auto it = data.m_mapElems.begin(); it != data.m_mapElems.end(); ++it) {
        const CLDElement* e = it->second.get();
        QString text;
        bool hit = false;
        if (e->m_nType == CLDElement::emCoil) {
            // A coil writes its first operand; a timer's or counter's preset is read.
            text = e->GetWholeInstruction();
            hit = Hits(e->m_strText.section(u' ', 0, 0, QString::SectionSkipEmpty));
        } else if (e->m_nType == CLDElement::emAppInstruction) {
            text = e->GetWholeInstruction();
            hit = Hits(g_WrittenElements(m_env, text));
        }
        if (hit)
            Add(QStringLiteral("%1(%2,%3): %4").arg(program).arg(int(std::uint32_t(e->m_nRow)) + 1).arg(int(e->m_nCol) + 1).arg(text));
    }
}

void CElementWriters::AddProgram(const QString& program, const CLDData& data)
{
    AddLadder(program, data);
}

void CElementWriters::AddProgram(const QString& program, const CSFCData& data)
{
    for (const auto& [key, elem] : data.GetSFCMap())
        if (elem->HasInnerLAD() && elem->GetLDData())
            AddLadder(program + u' ' + elem->GetSoftAddr(), *elem->GetLDData());
}

void CElementWriters::AddConfiguration(const CCrossRefData& xref)
{
    // Entries built from programs carry real positions and are skipped here, as AddProgram names
    // those places itself.
    for (const CCrossRefInfo& e : xref.GetCrossRefArray())
        if (!e.HasPosition() && Hits(e.GetElemName()))
            Add(QStringLiteral("%1: %2").arg(e.GetFileName(), e.GetConText()));
}
