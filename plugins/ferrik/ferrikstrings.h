#pragma once
// The guide's own numbered texts (":/ferrik/<language>/strings.tsv"), Chinese 2052, English 1033
// and Russian 1049 (the English texts), picked in the language the environment hands over.
#include <QString>
#include <QStringList>

namespace ferrik {
// Selects the table of that language (anything but 1033 and 1049 gives Chinese).
void SetLanguage(int language);
int Language();
QString Text(unsigned id);
// The text with its %d/%s placeholders filled in order.
QString Format(unsigned id, const QStringList& args);
}  // namespace ferrik

// String ids (shared with the tables).
enum : unsigned {
    IDS_PTO_FINISH = 1,
    IDS_PTO_NEXT = 2,
    IDS_PTO_CANCEL_WIZARD = 3,
    IDS_PTO_SPEED_RANGE = 4,
    IDS_PTO_TOO_MANY_STEPS = 5,
    IDS_PTO_CANCEL_OUTLINE = 9,
    IDS_PTO_NEEDED = 10,
    IDS_PTO_END_ELEMENT = 11,
    IDS_PTO_START_FORMAT = 12,
    IDS_PTO_START_RANGE = 13,
    IDS_PTO_NAME_EMPTY = 14,
    IDS_PTO_PARAM_INVALID = 15,
    IDS_PTO_EXEC_INVALID = 16,
    IDS_PTO_NAMES_SAME = 17,
    IDS_PTO_NAME_EXISTS = 18,
    IDS_PTO_PARAM_COMMENT = 19,
    IDS_PTO_EXEC_COMMENT = 22,
    IDS_PTO_MOV = 23,
    IDS_PTO_DMOV = 24,
    IDS_PTO_PLS = 25,
    IDS_PTO_SUMMARY_PARAM = 26,
    IDS_PTO_SUMMARY_EXEC = 27,
    IDS_PTO_INT_RANGE = 30,  // the data exchange's range message
    IDS_PTO_MAX_CHARS = 31,  // the data exchange's length message
    IDS_PTO_NUMBER = 32,     // the data exchange's "not a number" message
    IDS_PTO_RANGE_WRITTEN = 33,
    IDS_PTO_MORE_PLACES = 34,
    IDS_PTO_STEP_CURRENT = 9016,
    IDS_PTO_STEP_NULL = 9017,
    IDS_PTO_LAST_TOO_LOW = 9018,
    IDS_PTO_SPEED_OUT = 9019,
    IDS_PTO_SAME_PREVIOUS = 9021,
    IDS_PTO_SAME_NEXT = 9022,
    IDS_PTO_NEXT_TOO_LOW = 9023,
    IDS_PTO_TOO_LOW = 9024,
    IDS_PTO_POSITION = 9025,
    IDS_PTO_FONT = 9027,
    IDS_PTO_SPEED = 9028,
    IDS_PTO_MIN_NOT_BELOW_MAX = 9026,
    IDS_PTO_TOTAL_TOO_LARGE = 9029,
    IDS_PTO_WIZARD_TITLE = 17000,
    IDS_PTO_OUTLINE_TITLE = 17017,
    IDS_PTO_GUIDE_NAME = 17100,
    // Dialog texts: 17101 …
    IDS_PTO_TEXT_FIRST = 17101,
};
