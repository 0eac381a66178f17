// The editing commands of the text views that re-check the lines they touch: paste, undo and
// redo. Their work grows with the lines they touch, not with the changes the control recorded:
// a paste judges its lines before its text goes in and puts them in as one step; an undo or redo
// runs without the control's notice of each single change and judges the lines whose text it
// changed. A paste or an undo of many lines keeps the window answering behind a progress window.
#include "editors/text/textctrl.h"
#include "editors/text/textlexer.h"
#include "editors/text/textview.h"
#include "platform/core/countstring.h"
#include "platform/core/strings.h"
#include "platform/widgets/busyprogress.h"
#include "platform/widgets/waitcursor.h"
#include <QSet>
#include <algorithm>
#include <optional>

namespace {

using S = QsciScintillaBase;

// The control's notice of each change is held back for the length of a scope. The control tells
// each single change with its place counted in characters from the text's start, so that a step
// of many changes costs their number times the text's length when it is told. The notices in
// `kept` still come.
class CQuietChanges {
public:
    explicit CQuietChanges(CGCMTextCtrl* ctrl, long kept = 0) : m_ctrl(ctrl), m_mask(ctrl->SendScintilla(S::SCI_GETMODEVENTMASK))
    {
        m_ctrl->SendScintilla(S::SCI_SETMODEVENTMASK, kept);
    }
    ~CQuietChanges() { m_ctrl->SendScintilla(S::SCI_SETMODEVENTMASK, m_mask); }
    CQuietChanges(const CQuietChanges&) = delete;
    CQuietChanges& operator=(const CQuietChanges&) = delete;

private:
    CGCMTextCtrl* m_ctrl;
    long m_mask;
};

// Where the control's styled part ends after a change of the bytes from start to oldEnd into
// bytes ending at newEnd, all of whose lines were coloured again: the colours before the change
// stay, those behind it moved with the text.
int StyledEndAfter(int styledEnd, int start, int oldEnd, int newEnd)
{
    if (styledEnd >= oldEnd)
        return styledEnd + newEnd - oldEnd;
    if (styledEnd <= start)
        return styledEnd;
    return newEnd;
}

}  // namespace

void CGCMTextView::Paste()
{
    if (!CanEdit())
        return;
    QByteArray clip;
    bool rectangular = false;
    if (!m_pCtrl->ClipboardText(clip, rectangular))
        return;
    CWaitCursor wait;
    CBusyProgress busy(g_LoadString(65090));
    m_bRecording = 0;
    // A rectangular paste or one over several selections takes the control's own shape.
    if (rectangular || m_pCtrl->SendScintilla(S::SCI_GETSELECTIONS) != 1 || m_pCtrl->SendScintilla(S::SCI_SELECTIONISRECTANGLE))
        PasteShape(clip, rectangular, busy);
    else
        PasteStream(std::move(clip), busy);
    m_bRecording = 1;
}

void CGCMTextView::PasteStream(QByteArray clip, CBusyProgress& busy)
{
    clip.replace("\r\n", "\n");
    clip.replace('\r', '\n');
    const int selStart = m_pCtrl->SelectionStart(), selEnd = m_pCtrl->SelectionEnd();
    const int first = m_pCtrl->LineFromPosition(selStart), last = m_pCtrl->LineFromPosition(selEnd);
    const int added = int(clip.count('\n'));
    // The lines as the paste leaves them: the selected lines' start, the pasted text, their end.
    // Those the paste ends with a line feed are judged (the data block's also the line the paste
    // ends in) before anything changes.
    const QByteArray head = m_pCtrl->TextRange(m_pCtrl->LineStart(first), selStart);
    const QByteArray tail = m_pCtrl->TextRange(selEnd, m_pCtrl->LineEnd(last));
    const QByteArray block = head + clip + tail;
    QList<tagPastedLine> lines;
    lines.reserve(added + 1);
    for (qsizetype from = 0; lines.size() <= added;) {
        const qsizetype end = block.indexOf('\n', from);
        lines.append({block.mid(from, end < 0 ? -1 : end - from), emLineValid, QString()});
        from = end + 1;
    }
    const int judged = added > 0 ? added + (m_bCheckLastPastedLine ? 1 : 0) : 0;
    if (judged > 0) {
        busy.Phase(g_FormatCount(65093, judged), judged, true);
        if (!JudgeLines(lines, judged, busy, true))
            return;
    }
    // The pasted text goes in with the normal forms of its lines, as one replacement: the paste
    // undoes and redoes in one go, whatever the number of its lines.
    QByteArray text;
    text.reserve(block.size());
    for (int i = 0; i <= added; ++i) {
        if (i > 0)
            text += '\n';
        text += lines.at(i).normal.isNull() ? lines.at(i).text : lines.at(i).normal.toUtf8();
    }
    const qsizetype same = std::mismatch(head.begin(), head.end(), text.begin(), text.end()).first - head.begin();
    const qsizetype sameEnd = std::min<qsizetype>(
        std::mismatch(tail.rbegin(), tail.rend(), text.rbegin(), text.rend()).first - tail.rbegin(), text.size() - same);
    const int styledEnd = int(m_pCtrl->SendScintilla(S::SCI_GETENDSTYLED));
    const int lineStart = m_pCtrl->LineStart(first);
    const int oldEnd = m_pCtrl->LineEnd(last);
    m_pCtrl->BeginUndoAction();
    m_pCtrl->ReplaceRange(lineStart + int(same), oldEnd - int(sameEnd), text.mid(same, text.size() - same - sameEnd));
    m_pCtrl->EndUndoAction();
    // The caret goes behind the pasted text (by its token in a rewritten line), but the view
    // follows it only once the lines are coloured: the control colours at once all it shows.
    const tagPastedLine& end = lines.at(added);
    const int column = added > 0 ? int(end.text.size() - tail.size()) : int(head.size() + clip.size());
    const int caret = end.normal.isNull() ? column
                                          : CTextSearch::PositionFromToken(end.normal.toUtf8(),
                                                                           CTextSearch::LocateToken(end.text, column, true), true);
    m_pCtrl->SendScintilla(S::SCI_SETEMPTYSELECTION, m_pCtrl->LineStart(first + added) + caret);
    // The line the paste ends in, when it is not judged, keeps its verdict (it has the caret).
    for (int i = judged; i <= added; ++i)
        lines[i].state = -1;
    MarkJudgedLines(first, lines, std::max(judged, 1), busy);
    const int newEnd = m_pCtrl->LineEnd(first + added);
    m_pCtrl->SendScintilla(S::SCI_STARTSTYLING, StyledEndAfter(styledEnd, lineStart, oldEnd, newEnd), 31);
    m_pCtrl->SendScintilla(S::SCI_SCROLLCARET);
}

bool CGCMTextView::PasteColumnInRuns(const QByteArray& clip, CBusyProgress& busy)
{
    const int caret = m_pCtrl->Caret();
    if (m_pCtrl->SendScintilla(S::SCI_GETSELECTIONS) != 1 || m_pCtrl->Anchor() != caret ||
        m_pCtrl->SendScintilla(S::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL) != 0 ||
        m_pCtrl->SendScintilla(S::SCI_GETSELECTIONNANCHORVIRTUALSPACE, 0UL) != 0)
        return false;
    // The column's lines (a line end of either kind ends one; those at its end go).
    QByteArray text = clip;
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    while (text.endsWith('\n'))
        text.chop(1);
    const QList<QByteArray> parts = text.split('\n');
    // As the control does it: each part at the place of its line nearest to the caret's
    // distance from the line's start; a line that is too short is filled up with spaces first
    // (not the caret's own line, nor for an empty last part); lines missing at the end are added.
    const auto x = [this](int pos) { return int(m_pCtrl->SendScintilla(S::SCI_POINTXFROMPOSITION, 0UL, long(pos))); };
    const int xInsert = x(caret);
    const int space = std::max(1, int(m_pCtrl->SendScintilla(S::SCI_TEXTWIDTH, 0UL, " ")));
    const int firstLine = m_pCtrl->LineFromPosition(caret);
    const QByteArray eol = m_pCtrl->SendScintilla(S::SCI_GETEOLMODE) == S::SC_EOL_CRLF ? QByteArray("\r\n")
                           : m_pCtrl->SendScintilla(S::SCI_GETEOLMODE) == S::SC_EOL_CR ? QByteArray("\r")
                                                                                        : QByteArray("\n");
    // The place in a line of the control nearest to xInsert.
    const auto placeIn = [&](int line) {
        const int end = m_pCtrl->LineEnd(line);
        int pos = m_pCtrl->LineStart(line), left = x(pos);
        while (pos < end) {
            const int next = int(m_pCtrl->SendScintilla(S::SCI_POSITIONAFTER, long(pos)));
            const int right = x(next);
            if (2 * xInsert < left + right)
                return std::pair{pos, left};
            pos = next;
            left = right;
        }
        return std::pair{end, left};
    };
    // A run of lines goes in as one change: the control keeps each change of the step for its
    // undo, and its store of them, grown by doubling, pauses at each growth.
    constexpr int kRunLines = 256;
    const int lineStartX = x(m_pCtrl->LineStart(firstLine));
    const auto filling = [&](int fromX) { return QByteArray(fromX < xInsert ? (xInsert - fromX + space - 1) / space : 0, ' '); };
    busy.Phase(g_FormatCount(65094, int(parts.size())), parts.size(), false);
    const CQuietChanges quiet(m_pCtrl);
    for (int from = 0; from < parts.size(); from += kRunLines) {
        const int to = std::min<int>(int(parts.size()), from + kRunLines);
        const int lines = m_pCtrl->LineCount();
        const bool inText = firstLine + from < lines;
        const int runStart = inText ? m_pCtrl->LineStart(firstLine + from) : m_pCtrl->Length();
        const int runEnd = inText ? m_pCtrl->LineEnd(std::min(firstLine + to, lines) - 1) : m_pCtrl->Length();
        QByteArray run;
        for (int i = from; i < to; ++i) {
            const int line = firstLine + i;
            const QByteArray& part = parts.at(i);
            const bool fill = i > 0 && (!part.isEmpty() || i + 1 < parts.size());
            if (line >= lines) {
                run += eol;
                if (fill)
                    run += filling(lineStartX);
                run += part;
                continue;
            }
            const int start = m_pCtrl->LineStart(line);
            if (i > from)
                run += m_pCtrl->TextRange(m_pCtrl->LineEnd(line - 1), start);
            const auto [at, atX] = i == 0 ? std::pair{caret, xInsert} : placeIn(line);
            run += m_pCtrl->TextRange(start, at);
            if (fill)
                run += filling(atX);
            run += part;
            run += m_pCtrl->TextRange(at, m_pCtrl->LineEnd(line));
        }
        m_pCtrl->ReplaceRange(runStart, runEnd, run);
        busy.StepTo(to);
    }
    m_pCtrl->SendScintilla(S::SCI_SETEMPTYSELECTION, long(caret));
    return true;
}

void CGCMTextView::PasteShape(const QByteArray& clip, bool rectangular, CBusyProgress& busy)
{
    // The control puts the shape in (a column of many lines in runs, the window answering); the
    // lines it changed are found from the text before and after, without the control's notice of
    // each single change (each costs the text's length).
    const QByteArray before = m_pCtrl->Utf8();
    const int linesBefore = m_pCtrl->LineCount();
    const int styledEnd = int(m_pCtrl->SendScintilla(S::SCI_GETENDSTYLED));
    ForgetLastChange();
    m_redoSteps.clear();
    m_pCtrl->BeginUndoAction();
    if (!rectangular || !PasteColumnInRuns(clip, busy)) {
        const CQuietChanges quiet(m_pCtrl);
        m_pCtrl->SendScintilla(S::SCI_PASTE);
    }
    const tagChangedLines changed = g_ChangedLines(before, m_pCtrl->Utf8());
    const int first = changed.first;
    const int end = std::min(m_pCtrl->LineCount(), first + changed.count + (m_bCheckLastPastedLine && changed.count > 0 ? 1 : 0));
    QList<tagPastedLine> lines;
    QList<int> judged;
    for (int line = first; line < end; ++line) {
        lines.append({m_pCtrl->TextRange(m_pCtrl->LineStart(line), m_pCtrl->LineEnd(line)), -1, QString()});
        if (line - first >= changed.count || changed.Changed(line - first))
            judged.append(line - first);
    }
    // The judging can be cancelled: the paste is then taken back whole.
    busy.Phase(g_FormatCount(65093, judged.size()), judged.size(), true);
    for (int i : judged) {
        if (!busy.Step()) {
            m_pCtrl->EndUndoAction();
            const CQuietChanges quiet(m_pCtrl);
            m_pCtrl->SendScintilla(S::SCI_UNDO);
            m_pCtrl->SendScintilla(S::SCI_STARTSTYLING, styledEnd, 31);
            return;
        }
        tagPastedLine& line = lines[i];
        JudgeText(QString::fromUtf8(line.text), FALSE, line.state, line.normal);
    }
    busy.Yield();
    for (int i : judged)
        if (!lines.at(i).normal.isNull())
            RewriteLine(first + i, lines.at(i).text, lines.at(i).normal);
    if (m_pCtrl->LineCount() != linesBefore) {
        m_pCtrl->CollectBookmarks();
        UpdateLineNumberMargin();
        if (m_nPendingFrom < m_nPendingTo)
            AddPendingColour(std::min(m_nPendingFrom, first), m_pCtrl->LineCount());
    }
    MarkJudgedLines(first, lines, int(judged.size()), busy);
    m_pCtrl->EndUndoAction();
    m_pCtrl->SendScintilla(S::SCI_STARTSTYLING, StyledEndAfter(styledEnd, changed.start, changed.endBefore, changed.endAfter), 31);
}

bool CGCMTextView::JudgeLines(QList<tagPastedLine>& lines, int count, CBusyProgress& busy, bool cancellable)
{
    for (int i = 0; i < count; ++i) {
        if (!busy.Step() && cancellable)
            return false;
        tagPastedLine& line = lines[i];
        JudgeText(QString::fromUtf8(line.text), FALSE, line.state, line.normal);
    }
    busy.Yield();
    return true;
}

void CGCMTextView::MarkJudgedLines(int first, const QList<tagPastedLine>& lines, int judged, CBusyProgress& busy)
{
    if (lines.isEmpty())
        return;
    busy.Phase(g_FormatCount(65094, judged), lines.size(), false);
    const int caretLine = m_pCtrl->CaretLine();
    for (int i = 0; i < lines.size(); ++i) {
        const int line = first + i;
        const int state = lines.at(i).state;
        if (state > 0)
            m_pCtrl->SetLineCheckState(line, state);
        RestyleLine(line, line == caretLine ? int(emLineUnchecked) : state);
        busy.Step();
    }
}

bool CGCMTextView::ReplaceLines(ITextBuffer&, const tagReplacedLines& r)
{
    const int changed = r.ChangedCount();
    std::optional<CBusyProgress> own;
    if (!m_pReplaceBusy)
        own.emplace(g_LoadString(65097));
    CBusyProgress& busy = m_pReplaceBusy ? *m_pReplaceBusy : *own;
    // The changed lines are judged before anything changes, so that Cancel leaves the text as it
    // was; the others keep their text and their verdicts.
    QList<tagPastedLine> lines;
    lines.reserve(r.Count());
    busy.Phase(g_FormatCount(65098, changed), changed, true);
    for (int i = 0; i < r.Count(); ++i) {
        tagPastedLine line{r.Line(i), -1, QString()};
        if (r.changed.at(i)) {
            if (!busy.Step())
                return false;
            JudgeText(QString::fromUtf8(line.text), FALSE, line.state, line.normal);
        }
        lines.append(std::move(line));
    }
    busy.Yield();
    const auto finalText = [&](const tagPastedLine& l) { return l.normal.isNull() ? l.text : l.normal.toUtf8(); };
    const int styledEnd = int(m_pCtrl->SendScintilla(S::SCI_GETENDSTYLED));
    const int blockStart = m_pCtrl->LineStart(r.first), oldEnd = m_pCtrl->LineEnd(r.last);
    busy.Phase(g_FormatCount(65094, changed), changed, false);
    ForgetLastChange();
    m_redoSteps.clear();
    m_pCtrl->BeginUndoAction();
    if (lines.size() == r.last - r.first + 1) {
        // Each run of changed lines in place, from the end: the lines between keep their marks,
        // each line of a run gets its own marks back, and the control tells no single change (each
        // would cost the text's length). A run is one change rather than one a line: the control
        // keeps every change of the step for its undo, and its store of them, grown by doubling,
        // took a long pause of its own at each growth with a change a line.
        constexpr int kRunLines = 256;
        const CQuietChanges quiet(m_pCtrl);
        QList<long> marks;
        qint64 done = 0;
        for (int i = int(lines.size()) - 1; i >= 0;) {
            if (!r.changed.at(i)) {
                --i;
                continue;
            }
            int j = i;
            while (j > 0 && r.changed.at(j - 1) && i - j + 1 < kRunLines)
                --j;
            const int firstLine = r.first + j, lastLine = r.first + i;
            marks.clear();
            for (int line = firstLine; line <= lastLine; ++line)
                marks.append(long(m_pCtrl->SendScintilla(S::SCI_MARKERGET, line)));
            QByteArray text = finalText(lines.at(j));
            for (int k = j + 1; k <= i; ++k)
                text += '\n' + finalText(lines.at(k));
            m_pCtrl->ReplaceRange(m_pCtrl->LineStart(firstLine), m_pCtrl->LineEnd(lastLine), text);
            for (int line = firstLine; line <= lastLine; ++line) {
                // A line that got other lines' marks may hold one more than once.
                const long mask = marks.at(line - firstLine);
                if (mask != 0 || m_pCtrl->SendScintilla(S::SCI_MARKERGET, line) != 0) {
                    m_pCtrl->SendScintilla(S::SCI_MARKERDELETE, line, -1);
                    if (mask)
                        m_pCtrl->SendScintilla(S::SCI_MARKERADDSET, line, mask);
                }
            }
            done += i - j + 1;
            busy.StepTo(done);
            i = j - 1;
        }
    } else {
        QByteArray text;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                text += '\n';
            text += finalText(lines.at(i));
        }
        m_pCtrl->ReplaceRange(blockStart, oldEnd, text);
        m_pCtrl->CollectBookmarks();
        UpdateLineNumberMargin();
    }
    m_pCtrl->EndUndoAction();
    // Only the changed lines get new verdicts, and those already coloured new colours (the
    // others are coloured when they are shown); the caret's line shows as being typed.
    const int newEnd = m_pCtrl->LineEnd(r.first + int(lines.size()) - 1);
    const int styled = StyledEndAfter(styledEnd, blockStart, oldEnd, newEnd);
    const int caretLine = m_pCtrl->CaretLine();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!r.changed.at(i))
            continue;
        const int line = r.first + int(i);
        m_pCtrl->SetLineCheckState(line, lines.at(i).state);
        if (m_pCtrl->LineStart(line) < styled)
            RestyleLine(line, line == caretLine ? int(emLineUnchecked) : lines.at(i).state);
        busy.Step();
    }
    m_pCtrl->SendScintilla(S::SCI_STARTSTYLING, styled, 31);
    return true;
}

void CGCMTextView::Undo() { UndoOrRedo(S::SCI_CANUNDO, S::SCI_UNDO); }

void CGCMTextView::Redo() { UndoOrRedo(S::SCI_CANREDO, S::SCI_REDO); }

void CGCMTextView::UndoOrRedo(unsigned canMessage, unsigned message)
{
    if (!CanEdit() || !m_pCtrl->SendScintilla(canMessage))
        return;
    CWaitCursor wait;
    const QByteArray before = m_pCtrl->Utf8();
    const int linesBefore = m_pCtrl->LineCount();
    QSet<int> failedBefore;
    const int failedMask = 1 << CGCMTextCtrl::nCheckMarker;
    for (long line = m_pCtrl->SendScintilla(S::SCI_MARKERNEXT, 0, failedMask); line >= 0;
         line = m_pCtrl->SendScintilla(S::SCI_MARKERNEXT, line + 1, failedMask))
        failedBefore.insert(int(line));
    const int styledEnd = int(m_pCtrl->SendScintilla(S::SCI_GETENDSTYLED));
    const int bookmarkMask = 1 << CGCMTextCtrl::nBookmarkMarker;
    QSet<int> bookmarksBefore;
    for (long line = m_pCtrl->SendScintilla(S::SCI_MARKERNEXT, 0, bookmarkMask); line >= 0;
         line = m_pCtrl->SendScintilla(S::SCI_MARKERNEXT, line + 1, bookmarkMask))
        bookmarksBefore.insert(int(line));
    m_bRecording = 0;
    ForgetLastChange();
    {
        // One user step is one step of the control, or two where a rewrite of the line the user
        // changed was marked as joined to the change (RewriteLine): the undo of the mark goes on
        // through the change, and the redo of that undo puts both in again. The control tells
        // the mark as it is undone, and no single change of the text.
        const CQuietChanges quiet(m_pCtrl, S::SC_MOD_CONTAINER);
        if (message == S::SCI_UNDO) {
            if (!m_pCtrl->SendScintilla(S::SCI_CANREDO))
                m_redoSteps.clear();
            int steps = 0;
            do {
                m_bJoinedStepUndone = false;
                m_pCtrl->SendScintilla(S::SCI_UNDO);
                ++steps;
            } while (m_bJoinedStepUndone && m_pCtrl->SendScintilla(S::SCI_CANUNDO));
            m_redoSteps.append(steps);
        } else {
            // The caret stays on the line the user's change left it on (the line below an Enter),
            // not on the line its rewrite put in again.
            const int steps = m_redoSteps.isEmpty() ? 1 : m_redoSteps.takeLast();
            int caretLine = -1, caretColumn = 0;
            for (int i = 0; i < steps && m_pCtrl->SendScintilla(S::SCI_CANREDO); ++i) {
                m_pCtrl->SendScintilla(S::SCI_REDO);
                if (i == 0) {
                    caretLine = m_pCtrl->CaretLine();
                    caretColumn = m_pCtrl->Caret() - m_pCtrl->LineStart(caretLine);
                }
            }
            if (steps > 1 && caretLine >= 0 && caretLine < m_pCtrl->LineCount() && m_pCtrl->CaretLine() != caretLine)
                m_pCtrl->SendScintilla(S::SCI_SETEMPTYSELECTION,
                                       std::min(m_pCtrl->LineStart(caretLine) + caretColumn, m_pCtrl->LineEnd(caretLine)));
        }
    }
    const tagChangedLines changed = g_ChangedLines(before, m_pCtrl->Utf8());
    if (changed.count > 0 && m_pCtrl->LineCount() == linesBefore) {
        // A step that kept the number of lines kept each line in its place: a bookmark stays on
        // its line, also where the step changed several lines in one change (the control moves
        // the marks of the lines it takes out to the first of them).
        // A line may hold a mark more than once after such a move.
        for (int line = changed.first; line < changed.first + changed.count; ++line) {
            const bool wanted = bookmarksBefore.contains(line);
            if (!wanted && !(m_pCtrl->SendScintilla(S::SCI_MARKERGET, line) & bookmarkMask))
                continue;
            while (m_pCtrl->SendScintilla(S::SCI_MARKERGET, line) & bookmarkMask)
                m_pCtrl->SendScintilla(S::SCI_MARKERDELETE, line, CGCMTextCtrl::nBookmarkMarker);
            if (wanted)
                m_pCtrl->SendScintilla(S::SCI_MARKERADD, line, CGCMTextCtrl::nBookmarkMarker);
        }
    }
    if (changed.count > 0) {
        // The line the caret leaves next is judged but not rewritten.
        m_bRecheck = 0;
        if (m_pCtrl->LineCount() != linesBefore) {
            m_pCtrl->CollectBookmarks();
            UpdateLineNumberMargin();
            // Lines waiting to be coloured moved without notice: those from the change on wait again.
            if (m_nPendingFrom < m_nPendingTo)
                AddPendingColour(std::min(m_nPendingFrom, changed.first), m_pCtrl->LineCount());
        }
        // The lines the step changed are judged and coloured again, but not rewritten; a line
        // whose text stayed keeps the verdict it had.
        // The view follows the caret to the step's place; while the lines are coloured here, the
        // control must not colour at once all it would show.
        const int styled = StyledEndAfter(styledEnd, changed.start, changed.endBefore, changed.endAfter);
        const bool undo = message == S::SCI_UNDO;
        CBusyProgress busy(g_LoadString(undo ? 65091 : 65092));
        busy.Phase(g_FormatCount(undo ? 65095 : 65096, changed.count), changed.count, false);
        for (int i = 0; i < changed.count; ++i) {
            const int line = changed.first + i;
            if (changed.Changed(i)) {
                CheckLine(line, TRUE);
            } else {
                const int state = failedBefore.contains(line) ? emLineFailed : emLineValid;
                if (m_pCtrl->GetLineCheckState(line) != state)
                    m_pCtrl->SetLineCheckState(line, state);
            }
            RestyleLine(line, -1);
            m_pCtrl->SendScintilla(S::SCI_STARTSTYLING, styled, 31);
            busy.Step();
        }
    }
    m_bRecording = 1;
}
