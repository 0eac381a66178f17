#pragma once
// Texts fitted to where they are shown: a box, a question or a one-line list shows what a text
// carries whatever its length (a name of thousands of characters without a break included).
#include <QString>

// A text as a box or a one-line list shows it: every stretch that cannot be broken across lines
// (a word, a path without breaks, an operand) longer than maxRun characters is shortened to its
// start and its end around "…"; everything else stays. Texts of languages written without spaces
// break between their characters and stay whole.
QString g_ShortenLongWords(const QString& text, int maxRun = 80);
// The text itself when it has at most max characters, else its start and its end around "…"
// (max characters in all; a character of two code units is not cut).
QString g_ShortenMiddle(const QString& text, int max);
