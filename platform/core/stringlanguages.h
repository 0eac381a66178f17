#pragma once
// Numbered texts in every language at once, for reading what a user wrote in another language.
#include "platform/core/wintypes.h"
#include <QStringList>

// The text of the number in every language the applied deliverables' tables have, the applied one
// first and each text once: a file written in one language is read in the other (a CSV export's
// texts).
QStringList g_LoadStringEveryLanguage(UINT id);
