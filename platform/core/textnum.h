#pragma once
// Numbers in texts read the way the C run time's atoi reads them, which the formats of the
// controller's programs and dialogs rely on.
#include <QStringView>

// Leading blanks, an optional sign and the digits that follow; 0 without digits, text after the
// digits ignored. Values beyond ±2^40 stop there (no overflow).
qint64 g_LeadingInteger(QStringView text);
