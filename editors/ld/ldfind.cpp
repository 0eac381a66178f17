/*
 * Searches the ladder's element map for text and rewrites matching words of an element's
 * instruction. ReplaceAll collects the elements and hands each to ReplaceInElem, which builds the
 * new line with ReplaceText, has the verifier check it and turns an accepted line into a modify
 * command. Changes reach the ladder through the engine's undo groups, not by writing to the
 * element here.
 */
#include "editors/ld/ldfind.h"
#include "editors/ld/ldcommands.h"
#include "editors/ld/ldengine.h"
#include "extlib/compiler/compiler.h"
#include <QStringList>
#include <vector>

namespace {
using ldbounds::kMinCol;
using ldbounds::kMaxCol;
using ldbounds::kMinRow;
}  // namespace

// The start cell itself is tested in both directions, so a caller that wants the next hit must
// step past the last one first. The search stops at the end of the map and does not wrap.
BOOL CLDFindReplace::FindElem(std::uint32_t startRow, std::uint32_t startCol, tagCoordinate& found, const QString& text,
                             BOOL bForward, BOOL bMatchCase, BOOL bWholeWord)
{
    m_engine.BeginWaitCursor();
    auto& map = m_engine.GetLDData()->m_mapElems;
    const std::uint32_t start = CLDElement::MakeKey(startRow, std::min(startCol, kMaxCol));
    LDElemPtr hit;
    if (bForward) {
        for (auto it = map.lower_bound(start); it != map.end() && !hit; ++it)
            if (!it->second->IsBlockComment() && it->second->DoFind(text, bMatchCase, bWholeWord))
                hit = it->second;
    } else {
        // upper_bound gives the first key after the start, so the iterator steps back before it is
        // read. That makes the start cell the first one tested and keeps end() from being
        // dereferenced.
        for (auto it = map.upper_bound(start); it != map.begin() && !hit;) {
            --it;
            if (!it->second->IsBlockComment() && it->second->DoFind(text, bMatchCase, bWholeWord))
                hit = it->second;
        }
    }
    m_engine.EndWaitCursor();
    if (hit) {
        found = tagCoordinate(hit->m_nRow, hit->m_nCol);
        return TRUE;
    }
    found = bForward ? tagCoordinate(m_engine.GetRowExtent(), kMaxCol) : tagCoordinate(kMinRow, kMinCol);
    return FALSE;
}

// A line without a blank comes back unchanged, and so does any line when the replacement is empty,
// so words cannot be deleted this way. The result is joined with single blanks.
QString CLDFindReplace::ReplaceText(const QString& instruction, const QString& find, const QString& replacement, BOOL bMatchCase,
                                   BOOL bWholeWord)
{
    if (find.isEmpty() || replacement.isEmpty() || instruction.isEmpty() || !instruction.contains(QLatin1Char(' ')))
        return instruction;
    const QString f = bMatchCase ? find : find.toUpper();
    QStringList parts = instruction.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& part : parts) {
        QString cmp = bMatchCase ? part : part.toUpper();
        if (bWholeWord) {
            if (cmp == f)
                part = replacement;
            continue;
        }
        // cmp is the copy searched, in upper case when case is ignored. It gets the same
        // replacements as part, so positions found in one stay valid in the other.
        const QString cmpRepl = bMatchCase ? replacement : replacement.toUpper();
        qsizetype pos = 0;
        while ((pos = cmp.indexOf(f, pos)) >= 0) {
            part.replace(pos, f.size(), replacement);
            cmp.replace(pos, f.size(), cmpRepl);
            // Skipping the inserted text keeps a replacement that contains the search text from
            // matching again: 1 replaced by 11 turns D1 into D11, and the search goes on at
            // position 3.
            pos += replacement.size();
        }
    }
    return parts.join(QLatin1Char(' '));
}

int CLDFindReplace::ReplaceInElem(const tagCoordinate& cell, const QString& find, const QString& replacement, BOOL,
                                 BOOL bMatchCase, BOOL bWholeWord, BOOL bReport, UNDO::MultiCommand* group)
{
    LDElemPtr e = m_engine.GetElem(cell.nRow, cell.nCol);
    if (!e || e->IsBlockComment())
        return 0;
    const QString whole = e->GetWholeInstruction();
    const QString text = ReplaceText(whole, find, replacement, bMatchCase, bWholeWord);
    if (text == whole)
        return 0;
    tagCheckResult result;
    ICompileExecuter* verifier = m_engine.GetILVerifier();
    // A missing verifier counts as a refusal, so no unchecked text is written.
    if (!verifier || !verifier->Verify(text, result, 0, 0)) {
        if (bReport && !result.m_arrErrCode.isEmpty())
            m_engine.ReportCheckError(result);
        return 1;
    }
    if (!m_engine.GetCheckResultText(result, bReport, m_engine.GetHostKind()))
        return 1;
    // The stored text is built from the verifier's result, not from the replaced string.
    const QString newText = e->GetInsByCheckRet(result, m_engine.GetShowSymbol());
    auto* cmd = new CLDModifyCommand(&m_engine, e, e->m_strText, newText, e->m_nHeight, e->m_nHeight);
    // With a group the command is just added, and the caller must run the group for it to take
    // effect.
    if (group) {
        group->Add(cmd);
    } else {
        auto own = std::make_unique<UNDO::MultiCommand>();
        own->Add(cmd);
        m_engine.RunGroup(std::move(own));
    }
    return 2;
}

int CLDFindReplace::ReplaceAll(const QString& find, const QString& replacement, BOOL bDown, BOOL bMatchCase, BOOL bWholeWord)
{
    m_engine.BeginWaitCursor();
    auto group = std::make_unique<UNDO::MultiCommand>();
    std::vector<LDElemPtr> elems;
    for (auto& [key, e] : m_engine.GetLDData()->m_mapElems)
        if (!e->IsBlockComment())
            elems.push_back(e);
    int count = 0;
    for (const LDElemPtr& e : elems)
        if (ReplaceInElem(tagCoordinate(e->m_nRow, e->m_nCol), find, replacement, bDown, bMatchCase, bWholeWord, FALSE,
                          group.get()) == 2)
            ++count;
    m_engine.RunGroup(std::move(group));
    m_engine.EndWaitCursor();
    return count;
}

