/*
 * Keeps the state of a one-line entry for a ladder element and decides which word the caret is in,
 * what to suggest for it and what Enter puts into the diagram. Words are separated by blanks and
 * counted from 0, so in a line that starts with its mnemonic, word k is operand k. The text and
 * caret handlers store two word indices, which the suggestion, replacement and focus methods then
 * read. BuildSuggestions and BuildOperandTip work from their arguments, and tagOperandTip formats
 * the tip's lines. Accept has the text verified before the engine modifies or inserts anything.
 */
#include "editors/ld/ldentry.h"
#include "editors/ld/ldengine.h"
#include "editors/ld/ldoperandkinds.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/convertstring.h"
#include "extlib/gorlen/lvtlist.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include <cmath>

namespace {
bool IsBlank(QChar c) { return c == QLatin1Char(' '); }

QStringList Words(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// The candidates of a suggestion list by how they match the typed word: the exact matches lead
// (so that Enter on a name typed in full takes that name), the names that start with the word
// follow in table order, and the names that only contain it come last.
struct tagOffers {
    // The typed word must already be in upper case, since only the key is converted here. For ADD,
    // the key ADD goes to exact, ADDP to prefix and DADD to other. An empty word is found at
    // position 0 of every key, so every named entry lands in prefix.
    QStringList exact, prefix, other;
    void Offer(const QString& word, const QString& key, const QString& entry)
    {
        const QString k = key.toUpper();
        const qsizetype pos = k.indexOf(word);
        if (pos < 0)
            return;
        (pos > 0 ? other : k == word ? exact : prefix).append(entry);
    }
};
}  // namespace

// The counter rises at every blank that directly follows a non-blank, scanning up to and
// including the character right of the caret. That character decides: a non-blank belongs to
// the next word, the first blank behind a word to that word, the end of the text behind a word
// to the last word; anywhere else there is no word (or, asked for the next, the index a word
// typed there would take).
int CLDEntryModel::GetWordAt(const QString& text, int caret, bool bNext)
{
    // In "LD X0" the carets 0 to 2 give word 0 and 3 to 5 give word 1. In "LD " the caret at 3
    // gives -1, or 1 when the next word is asked for. A negative caret gives -1 or 0.
    const int n = int(text.size());
    int counter = -1;
    const int stop = std::min(std::max(caret, 0), n - 1);
    for (int i = 0; i <= stop && n > 0; ++i)
        if (IsBlank(text[i]) && i > 0 && !IsBlank(text[i - 1]))
            ++counter;
    if (caret >= 0 && caret < n) {
        if (!IsBlank(text[caret]))
            return counter + 1;
        if (caret > 0 && !IsBlank(text[caret - 1]))
            return counter;
    } else if (caret >= n && n > 0 && !IsBlank(text[n - 1])) {
        // The last word has no blank behind it that could have raised the counter, hence the plus
        // one.
        return counter + 1;
    }
    return bNext ? counter + 1 : -1;
}

// Locals without a name are dropped, because suggestions are matched and inserted by symbol.
QList<tagEntryVariable> g_EntryVariables(const CLVTList& locals)
{
    QList<tagEntryVariable> out;
    for (int i = 0; i < locals.GetCount(); ++i) {
        const CLVTItem* v = locals.GetAt(i);
        if (!v->GetValueName().isEmpty())
            out.append({v->GetAddress(), v->GetValueName(), v->GetComment()});
    }
    return out;
}

// Gives the caret position right behind word n, but only if another word follows: in "LD X0" word
// 0 gives 2 and word 1 gives -1. An n of -1 or past the last word also gives -1.
int CLDEntryModel::GetWordEnd(const QString& text, int n)
{
    int word = -1;
    const int size = int(text.size());
    for (int i = 0; i < size; ++i) {
        if (!IsBlank(text[i]) && (i == 0 || IsBlank(text[i - 1])))
            ++word;
        if (word == n && !IsBlank(text[i]) && (i + 1 == size || IsBlank(text[i + 1]))) {
            // The end of word n: -1 when no word follows.
            for (int j = i + 1; j < size; ++j)
                if (!IsBlank(text[j]))
                    return i + 1;
            return -1;
        }
    }
    return -1;
}

// Kinds without an icon of their own share the box, whose mnemonic has to be typed as part of the
// text.
int CLDEntryModel::IconOfKind(int kind)
{
    switch (kind) {
    case 0: return emIconLD;
    case 1: return emIconLDI;
    case 12: return emIconLDP;
    case 13: return emIconLDF;
    case 4: return emIconSTL;
    case 6: return emIconOUT;
    default: return emIconBox;
    }
}

// The names are indexed by icon value, so their order must match the icon constants. An icon
// outside 0 to 5 gives an empty string, which LineToVerify takes as a sign to leave the text as it
// is.
QString CLDEntryModel::MnemonicOfIcon(int icon)
{
    static const char* const names[] = {"LD", "LDI", "LDP", "LDF", "STL", "OUT"};
    return icon >= 0 && icon < 6 ? QString::fromLatin1(names[icon]) : QString();
}

bool CLDEntryModel::IsCallText(const QString& text)
{
    const QString first = Words(text.trimmed().toUpper()).value(0);
    return first == QLatin1String("CALL") || first == QLatin1String("CALLP");
}

void CLDEntryModel::Open(BOOL editMode, const QString& text, int elemKind, int operandIndex)
{
    m_bEditMode = editMode;
    m_strText = text;
    m_bOKPressed = FALSE;
    SetElement(elemKind, operandIndex);
}

// A caret of -1 means not yet placed; CaretOnFocus then derives it from the current word set here.
void CLDEntryModel::SetElement(int elemKind, int operandIndex)
{
    m_nCurrentWord = operandIndex;
    m_nCaret = -1;
    m_nElemKind = elemKind;
    m_nIcon = IconOfKind(elemKind);
}

// Both indices are refreshed with the text, so a following OnCaretMoved at the same position
// reports no change.
void CLDEntryModel::OnTextChanged(const QString& text, int caret)
{
    m_strText = text;
    m_nCaret = caret;
    m_nCurrentWord = GetWordAt(text, caret, false);
    m_nOperandIndex = GetWordAt(text, caret, true);
}

// Reports only what differs from the stored indices, so moving the caret within a word rebuilds
// neither the list nor the tip.
CLDEntryModel::CaretChange CLDEntryModel::OnCaretMoved(int selStart, int selEnd)
{
    CaretChange change;
    // A selection belongs to no single word. Resetting the current word to -1 makes the list come
    // back as soon as the caret collapses into a word again.
    if (selStart != selEnd) {
        m_nCaret = -1;
        m_nCurrentWord = -1;
        change.closeSuggestions = true;
        return change;
    }
    m_nCaret = selStart;
    const int w = GetWordAt(m_strText, selStart, false);
    if (w != m_nCurrentWord) {
        m_nCurrentWord = w;
        change.suggestions = true;
    }
    const int t = GetWordAt(m_strText, selStart, true);
    if (t != m_nOperandIndex) {
        m_nOperandIndex = t;
        change.tip = true;
    }
    return change;
}

// May still return -1, when the current word is the last one or there is none.
int CLDEntryModel::CaretOnFocus()
{
    if (m_nCaret == -1)
        m_nCaret = GetWordEnd(m_strText, m_nCurrentWord);
    return m_nCaret;
}

// Swaps the current word and copies the blanks unchanged: with word 1 current, "LD X0 K5" and M8
// give "LD M8 K5". An index past the last word leaves the text as it was.
QString CLDEntryModel::ReplaceCurrentWord(const QString& text)
{
    if (m_nCurrentWord == -1)
        return m_strText;
    // Forgets the old caret, as the new word may differ in length; CaretOnFocus then finds the end
    // of the new word through the unchanged index.
    m_nCaret = -1;
    QString out;
    int word = -1;
    for (int i = 0; i < m_strText.size(); ++i) {
        const QChar ch = m_strText[i];
        if (IsBlank(ch)) {
            out += ch;
            continue;
        }
        const bool start = i == 0 || IsBlank(m_strText[i - 1]);
        if (start)
            ++word;
        // The new text goes in once, at the first character of the word; the word's remaining
        // characters are skipped.
        if (word != m_nCurrentWord)
            out += ch;
        else if (start)
            out += text;
    }
    m_strText = out;
    return m_strText;
}

// When it returns false, both output arguments are left untouched.
bool CLDEntryModel::SuggestionWord(QString& word, bool& bInstruction) const
{
    if (m_nCurrentWord < 0)
        return false;
    const QStringList words = Words(m_strText.trimmed());
    if (words.isEmpty())
        return false;
    // The index is held to the last word, so an index past the end still yields a word to match.
    word = words.value(std::min<int>(m_nCurrentWord, int(words.size()) - 1)).trimmed();
    // Only a box takes its instruction from the text; with any other icon the mnemonic is implied,
    // and word 0 is looked up among the variables.
    bInstruction = m_nIcon == emIconBox && m_nCurrentWord == 0;
    return true;
}

QString CLDEntryModel::TipInstruction() const
{
    return m_strText.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
}

// Instructions come from the queryer's function list, operands from the local and global
// variables. The word is put in upper case first because Offer relies on it.
QStringList CLDEntryModel::BuildSuggestions(const QString& typed, bool bInstruction, const tagEntrySources& sources)
{
    QString word = typed.toUpper();
    if (bInstruction) {
        if (!sources.queryer)
            return {};
        tagOffers names;
        QStringList all;
        QList<WORD> codes;
        sources.queryer->QueryNodeList(QStringLiteral("//INSTRUCTION_DESC/FUNCTYPE/function"), 0, all, 0, codes, 0);
        for (const QString& name : all) {
            const QString display = g_fConvertString(name, 1);
            QString entry = display, comment;
            if (sources.queryer->GetInstructionComment(display.toUpper(), comment) && !comment.isEmpty())
                entry += QStringLiteral(" (") + comment + QLatin1Char(')');
            names.Offer(word, display, entry);
        }
        // A word the model knows as an instruction of another group (RET, which ends a step
        // ladder, and the like) leads the list as typed: Enter then takes it, never a longer
        // name that only contains it.
        if (names.exact.isEmpty() && !word.isEmpty()) {
            tagInstructionInfo info;
            info.strName = g_fConvertString(word, 0);
            if (sources.queryer->GetInstructionInfo(info) && info.nElemType == CLDElement::emAppInstruction) {
                const QString display = info.strDisplay.isEmpty() ? word : info.strDisplay.toUpper();
                QString comment;
                sources.queryer->GetInstructionComment(display, comment);
                names.exact.append(comment.isEmpty() ? display : display + QStringLiteral(" (") + comment + QLatin1Char(')'));
            }
        }
        return names.exact + names.prefix + names.other;
    }
    // A leading # limits the list to locals and is removed before matching, as symbols are stored
    // without it. A # alone therefore lists every local.
    const bool localsOnly = word.startsWith(QLatin1Char('#'));
    if (localsOnly)
        word.remove(0, 1);
    tagOffers locals, globals;
    for (const tagEntryVariable& v : sources.locals) {
        const QString entry = QLatin1Char('#') + v.symbol + QStringLiteral(" [") + v.address + QLatin1Char(']') + v.comment;
        if (word.isEmpty())
            locals.prefix.append(entry);
        else
            locals.Offer(word, v.symbol, entry);
    }
    if (!localsOnly && sources.globals) {
        for (int i = 0; i < sources.globals->GetCount(); ++i) {
            const CGVTItem& v = sources.globals->GetAt(i);
            if (!v.GetSymbol().isEmpty())
                globals.Offer(word, v.GetSymbol(), v.GetSymbol() + QStringLiteral(" [") + v.GetAddress() + QLatin1Char(']') + v.GetComment());
        }
    }
    // Global names before local ones of the same rank, as the global table is the project's.
    return globals.exact + locals.exact + globals.prefix + locals.prefix + locals.other + globals.other;
}

// Here k counts operands from 1, so word 0, the instruction itself, gets no tip. The tip may be
// partly filled when false is returned and must not be used then.
bool CLDEntryModel::BuildOperandTip(IInstructionQueryer* queryer, const QString& instruction, int k, tagOperandTip& tip)
{
    if (!queryer || k < 1 || instruction.isEmpty())
        return false;
    const QString word = instruction.toUpper();
    const QString t = g_fConvertString(word, 0);
    const QString path = QStringLiteral("//INSTRUCTION_DESC/INSTRUCTION/") + t + QStringLiteral("/operand");
    tip = tagOperandTip();
    tagInstructionInfo info;
    info.strName = t;
    tip.name = queryer->GetInstructionInfo(info) && !info.strDisplay.isEmpty() ? info.strDisplay : word;
    QString comment;
    queryer->GetInstructionComment(t, comment);
    tip.description = comment.isEmpty() ? QStringLiteral("--") : comment;
    QList<DWORD> indexMasks;
    queryer->GetOperandTypes(path, tip.kindMasks, indexMasks);
    queryer->GetOperandTexts(path, tip.descriptions, tip.names);
    queryer->GetOperandFlags(t, tip.dataTypes);
    qsizetype count = tip.kindMasks.size();
    if (count == 0)
        return false;
    if (word == QLatin1String("ASC") && count > 2) {
        // The first and the last operand stand for all of them.
        auto keepEnds = [count](auto& list) {
            // Only lists as long as the operand count are cut, so that a shorter one does not lose
            // the wrong entries. With 10 operands, 8 are removed from index 1 on, leaving the
            // first and the last.
            if (list.size() == count)
                list.remove(1, count - 2);
        };
        keepEnds(tip.kindMasks);
        keepEnds(tip.dataTypes);
        keepEnds(tip.descriptions);
        keepEnds(tip.names);
        count = tip.kindMasks.size();
    }
    // Checked after the cut, so ASC has a tip for operands 1 and 2 at most.
    if (count < k)
        return false;
    tip.current = k;
    return true;
}

QString tagOperandTip::HeaderLine() const
{
    return QStringLiteral("%1[%2/%3]").arg(description).arg(current).arg(kindMasks.size());
}

QString tagOperandTip::OperandLine() const
{
    QString line = name;
    for (int i = 0; i < descriptions.size(); ++i)
        line += QStringLiteral(" [") + OperandName(i) + QLatin1Char(']');
    return line;
}

// The mask may have several bits set, and the tests run from Real down to BOOL, so the first hit
// decides: 0x1E gives DINT although its INT bits are set too. A missing entry reads as 0 and gives
// "--".
QString tagOperandTip::TypeWord() const
{
    if (name.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0 && current == 1)
        return QStringLiteral("String");
    const DWORD t = dataTypes.value(current - 1);
    if (t & 0x20)
        return QStringLiteral("Real");
    if (t & 0x18)
        return QStringLiteral("DINT");
    if (t & 0x06)
        return QStringLiteral("INT");
    if (t & 0x01)
        return QStringLiteral("BOOL");
    return QStringLiteral("--");
}

QString tagOperandTip::TypeLine() const
{
    return QLatin1Char('[') + descriptions.value(current - 1) + QStringLiteral("] ") + TypeWord();
}

// The two instructions named here show fixed text for one operand in place of the list made from
// its kind mask.
QString tagOperandTip::KindsLine() const
{
    if (name.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0 && current == 1)
        return QStringLiteral("String");
    if (name.compare(QLatin1String("MODRW"), Qt::CaseInsensitive) == 0 && current == 3)
        return QStringLiteral("1|2|3|4|5|6|15|16");
    return g_OperandKindList(kindMasks.value(current - 1)).join(QLatin1Char('|'));
}

// Length is counted in UTF-8 bytes, so a character outside ASCII counts two or more times. With 40
// bytes at width 7 the result is 295; from 55 bytes on it stays at 400.
void tagOperandTip::Measure(int aveCharWidth, int charHeight, int& width, int& height) const
{
    qsizetype longest = 0;
    for (const QString& line : {HeaderLine(), OperandLine(), TypeLine(), KindsLine()})
        longest = std::max(longest, line.toUtf8().size());
    width = std::min<int>(int(longest) * aveCharWidth + 15, 400);
    height = 4 * charHeight + 25;
}

// Splits the operand line around the current operand so that this one can be drawn bold. If the
// line is too wide, whole operands are dropped from the outer ends, keeping those nearest to the
// current one.
void tagOperandTip::ElideOperandParts(qreal room, const std::function<qreal(const QString&)>& plainWidth,
                                      const std::function<qreal(const QString&)>& boldWidth, QString& before, QString& cur,
                                      QString& after) const
{
    const int c = current - 1;
    const int count = int(descriptions.size());
    auto beforeFrom = [&](int k) {
        QString s;
        for (int i = k; i < c; ++i)
            s += QLatin1Char('[') + OperandName(i) + QStringLiteral("] ");
        return s;
    };
    auto afterUpTo = [&](int endExclusive) {
        QString s;
        for (int i = c + 1; i < endExclusive; ++i)
            s += QStringLiteral(" [") + OperandName(i) + QLatin1Char(']');
        return s;
    };
    before = beforeFrom(0);
    cur = QLatin1Char('[') + OperandName(c) + QLatin1Char(']');
    after = afterUpTo(count);
    const qreal wb = plainWidth(before), wc = boldWidth(cur), wa = plainWidth(after);
    if (wb + wc + wa <= room)
        return;
    const qreal free = room - wc;
    // The current operand alone exceeds the room; it is kept whole, with at most a mark for the
    // operands before it.
    if (free < 0) {
        before = c > 0 ? QStringLiteral("... ") : QString();
        after.clear();
        return;
    }
    qreal budgetBefore = free, budgetAfter = free;
    if (!before.isEmpty() && !after.isEmpty()) {
        // Each side gets half, and a side that needs less passes its rest to the other. With 240
        // free and 50 needed before, the part after may take 190.
        const qreal half = std::floor(free / 2);
        budgetBefore = budgetAfter = half;
        if (wb < half)
            budgetAfter = free - wb;
        else if (wa < half)
            budgetBefore = free - wa;
    }
    if (wb > budgetBefore) {
        QString fit = QStringLiteral("... ");
        // Drops one more operand from the left each round until the rest fits; if none fits, only
        // the dots remain.
        for (int k = 1; k < c; ++k) {
            const QString s = QStringLiteral("... ") + beforeFrom(k);
            if (plainWidth(s) <= budgetBefore) {
                fit = s;
                break;
            }
        }
        before = fit;
        // Dropping whole operands usually leaves some of the budget unused, and this hands it to
        // the part after.
        budgetAfter = free - plainWidth(before);
    }
    if (plainWidth(after) > budgetAfter) {
        QString fit = QStringLiteral(" ...");
        for (int m = 1; count - m > c + 1; ++m) {
            const QString s = afterUpTo(count - m) + QStringLiteral(" ...");
            if (plainWidth(s) <= budgetAfter) {
                fit = s;
                break;
            }
        }
        after = fit;
    }
}

// Adds the mnemonic of the icon unless the text already starts with it in any case: with the LD
// icon, "X0" becomes "LD X0" and "ld X0" stays.
QString CLDEntryModel::LineToVerify() const
{
    const QString text = m_strText.trimmed();
    const QString mnemonic = MnemonicOfIcon(m_nIcon);
    if (!mnemonic.isEmpty() && Words(text.toUpper()).value(0) != mnemonic)
        return mnemonic + QLatin1Char(' ') + text;
    return text;
}

// Word 0 is skipped because it is the instruction. Words already marked with # or quoted stay as
// typed, and runs of blanks are joined into one.
QString CLDEntryModel::WithLocalMarks(const QString& line) const
{
    QStringList words = Words(line);
    for (int i = 1; i < words.size(); ++i) {
        const QString& w = words[i];
        if (w.startsWith(QLatin1Char('#')) || w.startsWith(QLatin1Char('"')))
            continue;
        for (const QString& name : m_localNames)
            if (name.compare(w, Qt::CaseInsensitive) == 0) {
                // The name is written as the local table spells it. The loop must end here, as w
                // refers to the word just replaced.
                words[i] = QLatin1Char('#') + name;
                break;
            }
    }
    return words.join(QLatin1Char(' '));
}

// The document is touched only after a successful check. Each outcome has its own result code, and
// m_strRefusal is filled only when the check refuses the line.
CLDEntryModel::EnumAcceptResult CLDEntryModel::Accept(CLDEditEngine& engine, ICompileExecuter* verifier, BOOL overwrite)
{
    m_bOKPressed = TRUE;
    m_strRefusal.clear();
    if (m_strText.trimmed().isEmpty()) {
        AfxMessageBox(63096, MB_OK | MB_ICONEXCLAMATION);
        return emAcceptEmpty;
    }
    // Calls leave before any check, so handling them is up to the caller.
    if (IsCallText(m_strText))
        return emAcceptCall;
    const QString line = LineToVerify();
    if (!verifier) {
        AfxMessageBox(63097, MB_OK | MB_ICONEXCLAMATION);
        return emAcceptNoVerifier;
    }
    tagCheckResult result;
    // The line is tried as typed first, and local names are marked only if that fails, so a name
    // that passes unmarked keeps its meaning.
    if (!verifier->Verify(line, result, 0, 0)) {
        tagCheckResult marked;
        const QString withMarks = WithLocalMarks(line);
        if (withMarks == line || !verifier->Verify(withMarks, marked, 0, 0)) {
            // The failure of the line as typed is reported, not that of the marked retry, so the
            // message fits what the user sees.
            m_strRefusal = g_CheckFailureText(result);
            g_ReportCheckFailure(result);
            return emAcceptRefused;
        }
        result = marked;
    }
    if (m_bEditMode) {
        // The type check comes first, so a refused change of type never reaches the modification.
        if (!engine.CheckTypeChange(result, m_nElemKind) || !engine.ModifyElemAtCursor(result))
            return emAcceptDocRefused;
        return emAcceptDone;
    }
    // A vertical line has its own insertion, for which overwrite plays no part.
    const BOOL ok = result.m_nElemType == CLDElement::emVLine ? engine.InsertVLine(result, nullptr, FALSE)
                                                              : engine.InsertElem(result, overwrite, nullptr, FALSE, FALSE);
    return ok ? emAcceptDone : emAcceptDocRefused;
}
