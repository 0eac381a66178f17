#include "editors/ld/ldnotes.h"
#include "extlib/gorlen/lddata.h"
#include <algorithm>

namespace {
QString NoteText(const CLDElement& comment) { return comment.m_strText.section(QStringLiteral("\r\n"), 0, 0); }

// The first note at or below the row.
qsizetype FirstNoteFrom(const QVector<tagFileNote>& notes, std::uint32_t row)
{
    const auto it = std::lower_bound(notes.cbegin(), notes.cend(), row,
                                     [](const tagFileNote& n, std::uint32_t r) { return std::uint32_t(n.nRow) < r; });
    return it - notes.cbegin();
}
}  // namespace

QVector<tagFileNote> g_LadderNotes(const CLDData& data)
{
    QVector<tagFileNote> notes;
    const auto comments = data.m_mapElems.Comments();
    notes.reserve(qsizetype(comments.size()));
    for (const auto& [row, e] : comments)
        notes.append({int(row), NoteText(*e)});
    return notes;
}

bool g_FollowRowChanges(QVector<tagFileNote>& notes, const std::vector<tagRowChange>& changes, const CLDData& data, bool& changed,
                        bool* relisted)
{
    changed = false;
    bool listed = false;
    // Rows whose comments are read at the end, moved along with the notes meanwhile.
    std::vector<std::uint32_t> dirty;
    for (const tagRowChange& c : changes) {
        if (c.kind == tagRowChange::Comment) {
            const auto at = std::lower_bound(dirty.begin(), dirty.end(), c.row);
            if (at == dirty.end() || *at != c.row)
                dirty.insert(at, c.row);
            continue;
        }
        if (c.by == 0)
            continue;
        if (c.by < 0) {
            // The rows above `row` that the shift takes away held nothing by now: a note there
            // must be one whose comment went first.
            const std::uint32_t gone = std::uint32_t(std::max<std::int64_t>(0, std::int64_t(c.row) + c.by));
            const auto d0 = std::lower_bound(dirty.begin(), dirty.end(), gone);
            const auto d1 = std::lower_bound(d0, dirty.end(), c.row);
            const qsizetype n0 = FirstNoteFrom(notes, gone), n1 = FirstNoteFrom(notes, c.row);
            for (qsizetype i = n0; i < n1; ++i)
                if (!std::binary_search(d0, d1, std::uint32_t(notes[i].nRow)))
                    return false;
            if (n1 > n0) {
                notes.remove(n0, n1 - n0);
                changed = listed = true;
            }
            dirty.erase(d0, d1);
        }
        // One detach for the whole run: indexing a shared vector checks for it at every note.
        const qsizetype from = FirstNoteFrom(notes, c.row);
        if (from < notes.size()) {
            tagFileNote* n = notes.data();
            for (qsizetype i = from; i < notes.size(); ++i)
                n[i].nRow = int(std::int64_t(n[i].nRow) + c.by);
            changed = true;
        }
        for (auto it = std::lower_bound(dirty.begin(), dirty.end(), c.row); it != dirty.end(); ++it)
            *it = std::uint32_t(std::int64_t(*it) + c.by);
    }
    // The comments of the rows that changed, as the walk would list them.
    for (std::uint32_t row : dirty) {
        QVector<tagFileNote> now;
        const auto& map = data.m_mapElems;
        for (auto it = map.lower_bound(CLDElement::MakeKey(row, 0)); it != map.end() && it->first / CLDElement::m_nMapFactor == row; ++it)
            if (it->second->IsBlockComment())
                now.append({int(row), NoteText(*it->second)});
        const qsizetype n0 = FirstNoteFrom(notes, row), n1 = FirstNoteFrom(notes, row + 1);
        if (std::equal(notes.cbegin() + n0, notes.cbegin() + n1, now.cbegin(), now.cend()))
            continue;
        notes.remove(n0, n1 - n0);
        for (qsizetype k = 0; k < now.size(); ++k)
            notes.insert(n0 + k, now[k]);
        changed = listed = true;
    }
    if (relisted)
        *relisted = listed;
    return true;
}
