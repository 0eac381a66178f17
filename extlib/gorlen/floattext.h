#pragma once
// Number texts of the edit fields that keep a fixed number of decimals.
#include <QString>

// The text as a number written with `decimals` decimals (0 to 15). Surrounding blanks are
// ignored; a text that is not a number, or not a finite one, reads as 0; a value that rounds to
// zero is written without a sign ("0.00", never "-0.00").
QString g_fFormatFloat(const QString& text, int decimals);
