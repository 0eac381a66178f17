/*
 * Searches UTF-8 program content for text and runs such a search over a program file on disk.
 * SearchProgramFile chooses a data class from the path's extension, opens the file into a
 * temporary object and lets that object count the matches; the outcome tells a count of 0 from a
 * file that was not searched. FindTextMatch compares by code point but takes and returns byte
 * offsets, so the helpers above it do the UTF-8 stepping. A caller reports a file that was not
 * searched through AddSkippedProgramToFindPage.
 */
#include "extlib/gorlen/programsearch.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/sfcdata.h"
#include "platform/core/strings.h"
#include <QChar>
#include <algorithm>

namespace {
// The code point at pos and its length in bytes (a stray byte counts as one code point).
char32_t DecodeUtf8At(const QByteArray& s, int pos, int& len)
{
    const quint8 c = quint8(s.at(pos));
    len = 1;
    if (c < 0x80)
        return c;
    // Number of continuation bytes the lead byte asks for; -1 marks a continuation byte standing
    // without a lead.
    const int need = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    // A sequence cut off by the end of the data yields its lead byte with len still 1, so nothing
    // is read past the end.
    if (need < 0 || pos + need >= s.size())
        return c;
    // The mask keeps the payload bits of the lead byte: 0xE7 has need 2, the mask is 0x0F and 7
    // remains.
    char32_t cp = c & (0x3F >> need);
    for (int i = 1; i <= need; ++i) {
        const quint8 b = quint8(s.at(pos + i));
        // len is still 1 here, so the caller goes on at the very next byte.
        if ((b & 0xC0) != 0x80)
            return c;
        cp = cp << 6 | (b & 0x3F);
    }
    len = need + 1;
    return cp;
}

// The start of the code point that ends right before pos.
int PreviousUtf8Start(const QByteArray& s, int pos)
{
    // Needs pos of at least 1. It steps back over at most three continuation bytes, the most a
    // code point can have.
    int p = pos - 1;
    while (p > 0 && pos - p < 4 && (quint8(s.at(p)) & 0xC0) == 0x80)
        --p;
    return p;
}

enum EMatchClass { emMatchSpace, emMatchWord, emMatchPunct };
EMatchClass MatchClassOf(char32_t cp)
{
    // Every non-ASCII code point is a word character, so a whole-word search for "启动" does not
    // match inside "启动A".
    if (cp >= 0x80)
        return emMatchWord;
    if (cp <= 0x20 || cp == 0x7F)
        return emMatchSpace;
    if ((cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '_')
        return emMatchWord;
    return emMatchPunct;
}

char32_t FoldForMatch(char32_t cp)
{
    // Folds one code point to one code point, which keeps pattern and text in step; "ß" therefore
    // does not match "ss".
    return QChar::toCaseFolded(cp);
}

QString FileNameOf(const QString& path)
{
    // Without a separator both searches give -1, and mid(0) returns the whole path.
    return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}
}  // namespace

namespace gorlen {

bool FindTextMatch(const QByteArray& utf8, const QString& find, int from, int to, bool down, bool matchCase, bool wholeWord,
                   int& start, int& end)
{
    if (find.isEmpty())
        return false;
    QList<char32_t> pattern;
    for (char32_t cp : find.toUcs4())
        pattern.append(matchCase ? cp : FoldForMatch(cp));
    // from is clamped first because it is the lower bound for to; a reversed range becomes empty.
    from = std::clamp(from, 0, int(utf8.size()));
    to = std::clamp(to, from, int(utf8.size()));
    bool found = false;
    int len = 0;
    // p advances by one code point even after a match, so overlapping matches count: searching
    // upwards for "aa" in "aaa" ends with start 1. len is set before any continue.
    for (int p = from; p < to; p += len) {
        DecodeUtf8At(utf8, p, len);
        int q = p;
        int lastStart = p;
        bool ok = true;
        for (qsizetype k = 0; k < pattern.size(); ++k) {
            if (q >= to) {
                ok = false;
                break;
            }
            int l = 0;
            char32_t cp = DecodeUtf8At(utf8, q, l);
            if ((matchCase ? cp : FoldForMatch(cp)) != pattern[k]) {
                ok = false;
                break;
            }
            lastStart = q;
            q += l;
        }
        if (!ok)
            continue;
        // The neighbours are looked up in the whole text, not just in the range, so a range that
        // begins inside a word creates no word start. "M0" is refused in "M01" because 0 and 1 are
        // both word characters, and accepted in "M0,".
        if (wholeWord) {
            int l = 0;
            const EMatchClass first = MatchClassOf(DecodeUtf8At(utf8, p, l));
            const EMatchClass last = MatchClassOf(DecodeUtf8At(utf8, lastStart, l));
            const bool startOk =
                p == 0 || (first != emMatchSpace && MatchClassOf(DecodeUtf8At(utf8, PreviousUtf8Start(utf8, p), l)) != first);
            const bool endOk = q >= utf8.size() || (last != emMatchSpace && MatchClassOf(DecodeUtf8At(utf8, q, l)) != last);
            if (!startOk || !endOk)
                continue;
        }
        // start and end are written only for an accepted match; when searching upwards a later
        // match overwrites them.
        start = p;
        end = q;
        found = true;
        if (down)
            return true;
    }
    return found;
}

int ProgramTypeOfPath(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the last separator belongs to a folder name: "a.ld/prog" gives -1.
    if (dot < 0 || path.indexOf(u'/', dot) >= 0 || path.indexOf(u'\\', dot) >= 0)
        return -1;
    const QString ext = path.mid(dot + 1).toUpper();
    return ext == u"IL" ? 0 : ext == u"LD" ? 1 : ext == u"SFC" ? 2 : -1;
}

tagProgramSearch SearchProgramFile(const QString& path, const QString& text, bool matchCase, bool wholeWord, bool list)
{
    // Starts as NotSearched with 0 matches, which is what a path of another type returns.
    tagProgramSearch r;
    switch (ProgramTypeOfPath(path)) {
    case 0: {
        CILData il;
        if (!il.OpenFile(path)) {
            r.outcome = EProgramSearch::Unreadable;
        } else if (il.m_bProtected) {
            r.outcome = EProgramSearch::Protected;
        } else {
            r.outcome = EProgramSearch::Searched;
            r.matches = il.FindInProg(path, text, matchCase, wholeWord, list);
        }
        break;
    }
    case 1: {
        CLDData ld;
        if (!ld.OpenFile(path)) {
            r.outcome = EProgramSearch::Unreadable;
        } else if (ld.m_bProtected) {
            r.outcome = EProgramSearch::Protected;
        } else {
            r.outcome = EProgramSearch::Searched;
            r.matches = ld.FindInProg(path, text, matchCase, wholeWord, nullptr, list);
        }
        break;
    }
    case 2: {
        CSFCData chart;
        if (!chart.OpenFile(path)) {
            r.outcome = EProgramSearch::Unreadable;
        } else if (chart.IsProtected()) {
            r.outcome = EProgramSearch::Protected;
        } else {
            r.outcome = EProgramSearch::Searched;
            r.matches = chart.FindInProg(path, text, matchCase, wholeWord, list);
        }
        break;
    }
    default: break;
    }
    return r;
}

void AddSkippedProgramToFindPage(const QString& path, EProgramSearch why)
{
    auto* record = new tagErrorMessage;
    record->nPage = emPageFind;
    record->nType = 1;
    record->strFilePath = path;
    record->strFile = path;
    // The line opens the program at its start, where a password may unlock it.
    record->nLocationKind = ProgramTypeOfPath(path) == 0 ? 3 : 0;
    record->nLine = record->nRow = 0;
    record->nCol = 0;
    // Any reason other than Protected gets the text for an unreadable file.
    const QString reason = why == EProgramSearch::Protected ? g_DialogText(QStringLiteral("程序受密码保护，未查找"))
                                                            : g_DialogText(QStringLiteral("程序文件无法读取，未查找"));
    // Both values go in with one arg call, so a "%2" within the file name is not taken for a
    // placeholder.
    record->strText = QStringLiteral("%1: %2").arg(FileNameOf(path), reason);
    CErrorCenter::Instance()->AddMessage(record);
}

}  // namespace gorlen
