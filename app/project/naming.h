#pragma once
// Names a user types or pastes, told in the user's terms: a length counts the characters the
// user sees (an emoji, a letter with its accent, a flag are one each), and a refused name says
// which of its characters break which rule.
#include <QString>
#include <QStringList>

// The characters of text as the user sees them (grapheme clusters), in order.
QStringList g_UserCharacters(const QString& text);
// How many characters the user sees in text.
int g_UserLength(const QString& text);
// A character as a message shows it: in quotes, or by its code when it cannot be seen (a space,
// a control character).
QString g_ShowCharacter(const QString& character);

// Why name may not name a program (the rule of g_fIsValidSBRName told in words): the characters
// that are neither letters, digits nor "_", a first character that is neither a letter nor "_",
// and the rule itself. Empty when the name is valid or empty (the caller says "empty" itself).
QString g_ProgramNameFault(const QString& name);
