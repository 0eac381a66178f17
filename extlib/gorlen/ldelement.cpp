/*
 * Keeps the text form and the stored form of one ladder element. A verified instruction comes in
 * through SetCheckResult, which stores only what the element type does not already say;
 * GetWholeInstruction puts the mnemonic back in front, so the two must agree on which types drop
 * it. Serialize writes an element and, on reading, refuses a body whose position, size or pins
 * break the rules the rest of the code relies on. Changes to text or position raise the redraw
 * flag, and new text also raises the recheck flag.
 */
#include "extlib/gorlen/ldelement.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/ldcheckresult.h"
#include "extlib/gorlen/lddata.h"
#include "platform/core/archive.h"
#include <QRegularExpression>
#include <algorithm>

int CLDElement::m_nGridWidth = 90;
int CLDElement::m_nGridHeight = 61;
int CLDElement::m_nGridText = 12;
int CLDElement::m_nGridGraph = 24;
int CLDElement::m_nGridBlank = 6;
int CLDElement::m_nGridComment = 18;
int CLDElement::m_nGridChar = 6;
int CLDElement::m_nLeftMargin = 0;

namespace {
// Caps on what one element body may claim; anything beyond is a damaged payload.
constexpr int kMaxPins = 64;
// Caps the height read for every element type, function blocks included, not just comments.
constexpr int kMaxCommentLines = 4096;
constexpr std::uint32_t kFlagVLine = 1, kFlagFuncBlock = 2;

// Mnemonic implied by the element type; empty for types that carry their own mnemonic in the text
// or have none.
QString TypePrefix(int type)
{
    switch (type) {
    case CLDElement::emOpenContact: return QStringLiteral("LD");
    case CLDElement::emCloseContact: return QStringLiteral("LDI");
    case CLDElement::emRiseContact: return QStringLiteral("LDP");
    case CLDElement::emFallContact: return QStringLiteral("LDF");
    case CLDElement::emStepPoint: return QStringLiteral("STL");
    case CLDElement::emCoil: return QStringLiteral("OUT");
    case CLDElement::emPulseRise: return QStringLiteral("EU");
    case CLDElement::emPulseFall: return QStringLiteral("ED");
    default: return {};
    }
}

// A comparison contact is stored in its load form: the AND/OR forms of the same comparison
// draw as the same box, the wiring gives the AND or OR.
QString CompareLoadForm(const QString& mnemonic)
{
    // Only the prefix changes and the comparison sign is kept: "and>=" gives "LD>=", "BOR=" gives
    // "BLD=". A text already in load form just comes back in upper case.
    const QString up = mnemonic.toUpper();
    if (up.startsWith(QLatin1String("BAND")))
        return QStringLiteral("BLD") + up.mid(4);
    if (up.startsWith(QLatin1String("BOR")))
        return QStringLiteral("BLD") + up.mid(3);
    if (up.startsWith(QLatin1String("AND")))
        return QStringLiteral("LD") + up.mid(3);
    if (up.startsWith(QLatin1String("OR")))
        return QStringLiteral("LD") + up.mid(2);
    return up;
}
}  // namespace

CLDElement::CLDElement(int type) : m_nType(type) {}
CLDElement::~CLDElement() = default;

CLDBlockComm::CLDBlockComm() : CLDElement(emBlockComment)
{
    // The widest span Serialize accepts, and it fits only from column 0.
    m_nWidth = std::uint16_t(CLDData::nMaxCol + 1);
}

QString CLDElement::GetWholeInstruction() const
{
    switch (m_nType) {
    case emOpenContact:
    case emCloseContact:
    case emRiseContact:
    case emFallContact:
    case emStepPoint:
    case emCoil:
        // Without an operand the bare mnemonic is returned, with no trailing blank.
        return m_strText.isEmpty() ? TypePrefix(m_nType) : TypePrefix(m_nType) + QLatin1Char(' ') + m_strText;
    case emPulseRise:
    case emPulseFall:
        return TypePrefix(m_nType);
    case emAppInstruction:
    case emCompareContact:
    case emBlockComment:
        return m_strText;
    default:
        return {};
    }
}

QString CLDElement::GetInstructionName() const
{
    // A block comment is free text, so its first word must not pass for a mnemonic.
    const QString whole = GetWholeInstruction();
    if (m_nType == emBlockComment)
        return {};
    return whole.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
}

QString CLDElement::GetInsByCheckRet(const tagCheckResult& result, int bSymbol) const
{
    QStringList ops;
    for (int i = 0; i < result.m_lstOperand.size(); ++i) {
        // The symbol list may be shorter than the operand list or hold empty entries; each such
        // operand falls back to its own text.
        const QString sym = bSymbol && i < result.m_lstSymbol.size() ? result.m_lstSymbol[i] : QString();
        ops << (sym.isEmpty() ? result.m_lstOperand[i] : sym);
    }
    switch (m_nType) {
    case emOpenContact:
    case emCloseContact:
    case emRiseContact:
    case emFallContact:
    case emStepPoint:
    case emCoil:
        // The mnemonic is left out because the type implies it: a contact on X0 stores "X0" and
        // GetWholeInstruction returns "LD X0".
        return ops.join(QLatin1Char(' '));
    case emAppInstruction:
        ops.prepend(result.m_strInstruction.toUpper());
        return ops.join(QLatin1Char(' '));
    case emCompareContact:
        ops.prepend(CompareLoadForm(result.m_strInstruction));
        return ops.join(QLatin1Char(' '));
    case emBlockComment:
        return result.m_strInstruction;
    default:
        return {};
    }
}

void CLDElement::SetCheckResult(const tagCheckResult& result, int bSymbol)
{
    m_strText = GetInsByCheckRet(result, bSymbol);
    // Serialize rejects a comment whose height differs from its line count, so both change
    // together.
    if (m_nType == emBlockComment)
        m_nHeight = CLDBlockComm::CountLines(m_strText);
    m_bRedraw = 1;
    m_bRecheck = 1;
}

void CLDElement::UpdateFbSize()
{
    if (!m_bFuncBlock) {
        m_nHeight = 1;
        return;
    }
    int in = 0, out = 0;
    // Kind 0 counts on the input side, 1 on the output side and 2 on both: pins 0, 0, 2, 1 give 3
    // in and 2 out, so 3 rows.
    for (unsigned k : m_arrFbPins) {
        if (k == 0 || k == 2)
            ++in;
        if (k == 1 || k == 2)
            ++out;
    }
    // One row for the box's enable line, then one per pin on the longer side.
    m_nHeight = std::max(1, std::max(in, out));
    m_nWidth = std::uint16_t(std::clamp<int>(m_nWidth, 2, nFbMaxWidth));
}

void CLDElement::MoveDown(std::uint32_t n)
{
    m_nRow = m_nRow + n;
    m_bRedraw = 1;
}

void CLDElement::MoveUp(std::uint32_t n)
{
    // Rows are unsigned, so the comparison comes before the subtraction: row 3 moved up by 5 stops
    // at 0 instead of wrapping.
    m_nRow = n > m_nRow ? 0 : m_nRow - n;
    m_bRedraw = 1;
}

int CLDElement::DoFind(const QString& text, int bMatchCase, int bWholeWord) const
{
    if (text.isEmpty() || m_strText.isEmpty())
        return 0;
    const Qt::CaseSensitivity cs = bMatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Only the stored text is searched, so a contact on X0 is not found by "LD".
    if (!bWholeWord)
        return m_strText.contains(text, cs) ? 1 : 0;
    // Whole words are compared one by one: "X1" matches "X1 Y0" but not "X10", and a search text
    // containing a blank matches nothing.
    const QStringList words = m_strText.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& w : words)
        if (w.compare(text, cs) == 0)
            return 1;
    return 0;
}

void CLDElement::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        std::uint32_t flags = (m_bVLine ? kFlagVLine : 0) | (m_bFuncBlock ? kFlagFuncBlock : 0);
        // Order and integer widths here must mirror the reads below. The row is cast because it is
        // a CLDElemRow object, not a plain integer.
        ar << std::uint32_t(m_nRow) << m_nCol << m_nWidth << m_nHeight << flags;
        ar << m_strText;
        ar.WriteCount(quint32(m_arrFbPins.size()));
        for (unsigned k : m_arrFbPins)
            ar << std::uint32_t(k);
        ar.WriteCount(quint32(m_arrFbPinNames.size()));
        for (const QString& s : m_arrFbPinNames)
            ar << s;
        return;
    }
    // Everything is read into locals and checked first, so an exception leaves the element as it
    // was.
    std::uint32_t row, col, flags;
    std::uint16_t width;
    std::int32_t height;
    ar >> row >> col >> width >> height >> flags;
    // The column is bounded before the width is added, so the sum cannot overflow.
    if (row > CLDData::nMaxRow || col > CLDData::nMaxCol || width < 1 || col + width > CLDData::nMaxCol + 1)
        throw CArchiveException(CArchiveException::badIndex, "element outside the ladder");
    if (height < 1 || height > kMaxCommentLines || (flags & ~(kFlagVLine | kFlagFuncBlock)))
        throw CArchiveException(CArchiveException::badSchema, "bad element body");
    QString text = ar.ReadString();
    const quint32 nPins = ar.ReadCount();
    if (nPins > kMaxPins)
        throw CArchiveException(CArchiveException::badLength, "too many pins");
    CUIntArray pins;
    for (quint32 i = 0; i < nPins; ++i) {
        std::uint32_t k;
        ar >> k;
        if (k > 2)
            throw CArchiveException(CArchiveException::badSchema, "bad pin kind");
        pins << k;
    }
    const quint32 nNames = ar.ReadCount();
    if (nNames > kMaxPins)
        throw CArchiveException(CArchiveException::badLength, "too many pin names");
    QStringList names;
    for (quint32 i = 0; i < nNames; ++i)
        names << ar.ReadString();
    if (m_nType == emBlockComment && (col != CLDData::nMinCol || height != CLDBlockComm::CountLines(text)))
        throw CArchiveException(CArchiveException::badSchema, "bad block comment");
    // Apart from comments, only a function block may be taller than one row.
    if (m_nType != emBlockComment && !(flags & kFlagFuncBlock) && height != 1)
        throw CArchiveException(CArchiveException::badSchema, "bad element height");
    // Assigning the row asserts that the element is not filed in a ladder, so it must be read
    // before it is filed.
    m_nRow = row;
    m_nCol = col;
    m_nWidth = width;
    m_nHeight = height;
    m_bVLine = (flags & kFlagVLine) ? 1 : 0;
    m_bFuncBlock = (flags & kFlagFuncBlock) ? 1 : 0;
    m_strText = text;
    m_arrFbPins = pins;
    m_arrFbPinNames = names;
    m_bRedraw = 1;
    m_bRecheck = 1;
}
