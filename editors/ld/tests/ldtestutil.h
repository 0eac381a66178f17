/*
 * Turns ladders into one-line strings and back, so that a test can state a ladder before and after
 * an edit as text. Load splits the string into rows and cells, has MakeToken build each element
 * and puts it into the ladder's map; Dump walks that map and writes the same marks, so a mark
 * changed in one must change in the other. Separately, CFakeVerifier stands in for the compiler's
 * check of an instruction line, keeping no state between calls, and Result wraps one such call.
 */
#pragma once
// A compact text form of ladders for the edit tests, and a small verifier that knows the words
// the tests use.
//
// A row is a list of cells separated by blanks: "-" empty, "." covered by the element to the
// left, "X0" normally open contact, "/X0" normally closed, "P X0"-less forms: "^X0" rising-edge
// contact, "vX0" falling-edge contact, "(Y0)" coil, "[MOV_K1_D0]" application instruction,
// "{PID_D0_D1_D2_D3}" function block (pins: all inputs), "<LD=_D0_K1>" comparison contact,
// "EU"/"ED" pulse conversions, "~" inverter, "H" horizontal line, "V" vertical-line element,
// "#text" block comment ('_' for blanks, '/' for a line break). A trailing "|" marks the flag of a
// vertical line leaving the cell downwards.
#include "editors/ld/ldengine.h"
#include "extlib/compiler/compiler.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"
#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>


namespace ldtest {

// A ladder without elements gives an empty string, while an empty row above the last element gives
// "-", as in "- / X0 (Y0)".
inline QString Dump(const CLDData& d)
{
    QStringList rows;
    if (d.m_mapElems.empty())
        return {};
    const std::uint32_t last = d.GetMaxElemRow();
    for (std::uint32_t r = 0; r <= last; ++r) {
        QStringList cells;
        for (std::uint32_t c = 0; c <= CLDData::nMaxCol; ++c) {
            LDElemPtr e;
            if (!d.GetElemByCoor(r, c, e)) {
                // No element starts here, but the nearest one to the left covers the cell if its
                // end column lies beyond c. "[MOV_K1_D0]" in column 0 is three cells wide, so
                // columns 1 and 2 read ".".
                LDElemPtr left = d.FindRowLeftElem(tagCoordinate(r, c));
                cells << (left && left->EndCol() > c ? QStringLiteral(".") : QStringLiteral("-"));
                continue;
            }
            QString t = e->m_strText;
            // Blanks separate the cells, so those inside a text are written as underscores;
            // MakeToken turns them back.
            t.replace(QLatin1Char(' '), QLatin1Char('_'));
            QString tok;
            switch (e->m_nType) {
            case CLDElement::emOpenContact: tok = t; break;
            case CLDElement::emCloseContact: tok = QLatin1Char('/') + t; break;
            case CLDElement::emRiseContact: tok = QLatin1Char('^') + t; break;
            case CLDElement::emFallContact: tok = QLatin1Char('v') + t; break;
            case CLDElement::emStepPoint: tok = QStringLiteral("S:") + t; break;
            case CLDElement::emCoil: tok = QLatin1Char('(') + t + QLatin1Char(')'); break;
            case CLDElement::emAppInstruction:
                tok = e->m_bFuncBlock ? QLatin1Char('{') + t + QLatin1Char('}') : QLatin1Char('[') + t + QLatin1Char(']');
                break;
            case CLDElement::emCompareContact: tok = QLatin1Char('<') + t + QLatin1Char('>'); break;
            case CLDElement::emPulseRise: tok = QStringLiteral("EU"); break;
            case CLDElement::emPulseFall: tok = QStringLiteral("ED"); break;
            case CLDElement::emInverter: tok = QStringLiteral("~"); break;
            case CLDElement::emHLine: tok = QStringLiteral("H"); break;
            case CLDElement::emVLine: tok = QStringLiteral("V"); break;
            case CLDElement::emBlockComment:
                tok = QLatin1Char('#') + t.replace(QStringLiteral("\r\n"), QStringLiteral("/"));
                break;
            }
            if (e->m_bVLine)
                tok += QLatin1Char('|');
            cells << tok;
            // A block comment has the row to itself, so the columns after it are not looked at.
            if (e->IsBlockComment())
                break;
        }
        // Trailing empty and covered cells are dropped, so expected strings must not have them:
        // "X1 [MOV_K10_D0] . ." comes out as "X1 [MOV_K10_D0]".
        while (!cells.isEmpty() && (cells.last() == QLatin1String("-") || cells.last() == QLatin1String(".")))
            cells.removeLast();
        rows << (cells.isEmpty() ? QStringLiteral("-") : cells.join(QLatin1Char(' ')));
    }
    return rows.join(QLatin1String(" / "));
}

// Builds an element that has no place yet; Load sets its row, column and owner. A cell without a
// known mark becomes a normally open contact.
inline LDElemPtr MakeToken(QString tok)
{
    bool vline = false;
    // The flag comes off first, so that "EU|" and "V|" still match the whole-word comparisons
    // below.
    if (tok.endsWith(QLatin1Char('|'))) {
        vline = true;
        tok.chop(1);
    }
    auto text = [](QString s) { return s.replace(QLatin1Char('_'), QLatin1Char(' ')); };
    int type = CLDElement::emOpenContact;
    QString body = tok;
    bool fb = false;
    // Whole words are compared before prefixes, and case matters: "V" is a line, "vX0" a
    // falling-edge contact.
    if (tok == QLatin1String("H")) type = CLDElement::emHLine, body.clear();
    else if (tok == QLatin1String("V")) type = CLDElement::emVLine, body.clear();
    else if (tok == QLatin1String("~")) type = CLDElement::emInverter, body.clear();
    else if (tok == QLatin1String("EU")) type = CLDElement::emPulseRise, body.clear();
    else if (tok == QLatin1String("ED")) type = CLDElement::emPulseFall, body.clear();
    else if (tok.startsWith(QLatin1Char('/'))) type = CLDElement::emCloseContact, body = tok.mid(1);
    else if (tok.startsWith(QLatin1Char('^'))) type = CLDElement::emRiseContact, body = tok.mid(1);
    else if (tok.startsWith(QLatin1Char('v'))) type = CLDElement::emFallContact, body = tok.mid(1);
    else if (tok.startsWith(QLatin1String("S:"))) type = CLDElement::emStepPoint, body = tok.mid(2);
    else if (tok.startsWith(QLatin1Char('('))) type = CLDElement::emCoil, body = tok.mid(1, tok.size() - 2);
    else if (tok.startsWith(QLatin1Char('['))) type = CLDElement::emAppInstruction, body = tok.mid(1, tok.size() - 2);
    else if (tok.startsWith(QLatin1Char('{'))) type = CLDElement::emAppInstruction, body = tok.mid(1, tok.size() - 2), fb = true;
    else if (tok.startsWith(QLatin1Char('<'))) type = CLDElement::emCompareContact, body = tok.mid(1, tok.size() - 2);
    else if (tok.startsWith(QLatin1Char('#'))) type = CLDElement::emBlockComment, body = tok.mid(1).replace(QLatin1Char('/'), QStringLiteral("\r\n"));
    LDElemPtr e = CLDData::CreateCorrespondElem(type);
    e->m_strText = text(body);
    e->m_bVLine = vline ? 1 : 0;
    // One cell for each word: "MOV K10 D0" has two blanks and is 3 wide.
    if (type == CLDElement::emAppInstruction || type == CLDElement::emCompareContact)
        e->m_nWidth = std::uint16_t(e->m_strText.count(QLatin1Char(' ')) + 1);
    // Counted after the slashes have become line breaks, so "#a/b/c" is three lines high.
    if (type == CLDElement::emBlockComment)
        e->m_nHeight = CLDBlockComm::CountLines(e->m_strText);
    if (fb) {
        e->m_bFuncBlock = 1;
        // A blank stands before each operand, so "{PID_D0_D1_D2}" gets three pins, P0 to P2, named
        // as CFakeVerifier names them.
        const int pins = int(e->m_strText.count(QLatin1Char(' ')));
        for (int i = 0; i < pins; ++i) {
            e->m_arrFbPins << 0u;
            e->m_arrFbPinNames << QStringLiteral("P%1").arg(i);
        }
        // Comes after the loop because the size of the block depends on its pins.
        e->UpdateFbSize();
    }
    return e;
}

// Fills the ladder from the text form (rows separated by " / ").
inline void Load(CLDData& d, const QString& spec)
{
    d.Clear();
    // The separator includes its blanks, so the slash in "/X0" or "#a/b" does not end a row.
    const QStringList rows = spec.split(QStringLiteral(" / "));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList cells = rows[r].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int c = 0; c < cells.size(); ++c) {
            // These cells only advance the column: in "X0 <LD=_D0_K5> . . (Y0)" the coil lands in
            // column 4. Without the dots it would be put in column 2, inside the comparison.
            if (cells[c] == QLatin1String("-") || cells[c] == QLatin1String("."))
                continue;
            LDElemPtr e = MakeToken(cells[c]);
            e->m_nRow = std::uint32_t(r);
            e->m_nCol = std::uint32_t(c);
            e->m_pOwner = &d;
            d.m_mapElems.Put(e);
        }
    }
    // Leaves room below the last element, with a minimum of 8: "X0 (Y0)" gets 8, a ladder of 300
    // rows gets 299 + 4 = 303.
    d.m_nRowExtent = std::max<std::uint32_t>(d.GetMaxElemRow() + 4, 8);
}

// Knows the words the edit tests use; refuses "BAD" and any line with a "Q".
class CFakeVerifier : public ICompileExecuter {
public:
    // Accepted lines return TRUE with the element type and class 3, or 4 for TRANS; refused ones
    // return FALSE with an error added. The two numbers are ignored.
    BOOL Verify(const QString& line, tagCheckResult& r, int, int) override
    {
        r = tagCheckResult();
        QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            r.AddError(QStringLiteral("E0001"), line);
            return FALSE;
        }
        const QString m = words.takeFirst().toUpper();
        // Searches the line as typed, operands included, so a lower-case "q" passes even though
        // the instruction word is upper-cased.
        if (line.contains(QLatin1Char('Q'))) {
            r.m_nClass = 0xFFFF;
            r.AddError(QStringLiteral("E0002"), line, 1);
            return FALSE;
        }
        r.m_strInstruction = m;
        r.m_lstOperand = words;
        r.m_nClass = 3;
        static const QStringList open{"LD", "AND", "OR"}, close{"LDI", "ANI", "ORI"};
        // Whole words are compared, so "LD=" is not taken for LD and goes on to the test for
        // comparison signs.
        if (open.contains(m)) r.m_nElemType = CLDElement::emOpenContact;
        else if (close.contains(m)) r.m_nElemType = CLDElement::emCloseContact;
        else if (m == QLatin1String("LDP") || m == QLatin1String("ORP")) r.m_nElemType = CLDElement::emRiseContact;
        else if (m == QLatin1String("LDF")) r.m_nElemType = CLDElement::emFallContact;
        else if (m == QLatin1String("OUT")) r.m_nElemType = CLDElement::emCoil;
        else if (m == QLatin1String("EU")) r.m_nElemType = CLDElement::emPulseRise;
        else if (m == QLatin1String("ED")) r.m_nElemType = CLDElement::emPulseFall;
        else if (m == QLatin1String("STL")) r.m_nElemType = CLDElement::emStepPoint;
        else if (m.contains(QLatin1Char('=')) || m.contains(QLatin1Char('<')) || m.contains(QLatin1Char('>')))
            r.m_nElemType = CLDElement::emCompareContact;
        else if (m == QLatin1String("BAD")) {
            // Replaces the class 3 set before the chain, which would otherwise mark the refused
            // line as accepted.
            r.m_nClass = 0xFFFF;
            r.AddError(QStringLiteral("E0001"), line);
            return FALSE;
        } else {
            // Whatever is not listed above ends here, so "ANDP" gives an application instruction
            // and not a contact.
            r.m_nElemType = CLDElement::emAppInstruction;
            if (m == QLatin1String("PID")) {
                r.m_bFuncBlock = 1;
                // One input parameter for each operand typed: "PID D0 D1" gives P0 and P1.
                for (int i = 0; i < words.size(); ++i) {
                    r.m_arrParamIO << 0u;
                    r.m_arrParamName << QStringLiteral("P%1").arg(i);
                }
            }
            if (m == QLatin1String("TRANS"))
                r.m_nClass = 4;
        }
        return TRUE;
    }
    // Nothing to free: Result keeps its verifier on the stack.
    void Release() override {}
};

// Verifies a line with the fake verifier (the tests' way to build a check result).
inline tagCheckResult Result(const QString& line)
{
    CFakeVerifier v;
    tagCheckResult r;
    // The returned BOOL is dropped, so a test that expects a refusal must look at the errors in
    // the result.
    v.Verify(line, r, 0, 0);
    return r;
}

// Applies the environment's string table of the language (2052 or 1033) as the UI language.
inline void UseLanguage(int language)
{
    CStringTable table;
    const QString path = QDir::cleanPath(g_SourcePath(QStringLiteral("resources/strings/quillet/%1.tsv")).arg(language));
    // A failed load marks the test as failed but does not end it; the call below still runs.
    EXPECT_TRUE(table.Load(path)) << path.toStdString();
    g_SetStringTables(table, table, language);
}

}  // namespace ldtest
