#pragma once
// The notes of a ladder program in the project: its block comments by row with their first
// line. They are worked out by a walk over the ladder, or brought up to date with the row
// changes the engine recorded, so that an inserted or deleted row moves the notes below it
// without reading the ladder again (only rows where a comment came, went or changed are read).
#include "app/project/filerecord.h"
#include "editors/ld/ldengine.h"
#include <QVector>
#include <vector>

// Every block comment of the ladder in row-then-column order.
QVector<tagFileNote> g_LadderNotes(const CLDData& data);
// Applies the changes in order to notes that were those of the ladder before them. False when
// they do not fit (a note on a row that vanished without its comment going first): the notes are
// then left half done and are to be worked out by the walk. `changed` tells whether any note
// moved, came, went or changed its text; `relisted` (when given) whether one came, went or changed
// its text, so that a list of the notes in order, without their rows, is no longer the same.
bool g_FollowRowChanges(QVector<tagFileNote>& notes, const std::vector<tagRowChange>& changes, const CLDData& data,
                        bool& changed, bool* relisted = nullptr);
