#pragma once
// The element write of the monitor programs: which addresses may be written, the type an
// element is written as and the value text sent.
#include <QString>

class IOscilloLink;

struct tagElemWrite {
    QString address;  // upper case, octal X/Y as typed
    QString value;    // "ON"/"OFF", "%d" or "%f"
    int type = 0;     // EnumGCMDataType
};

// Whether an address may be written from a monitor: a plain element, a Kn digit group, an
// element indexed by Z, an indexed digit group or a bit 0-15 of a word other than R; never LM
// or V, and X/Y only with octal digits. The letter group is handed back.
bool g_CanWriteElement(const QString& address, QString* group = nullptr);
// Reads the write fields (type index 0 BOOL, 1 INT, 2 DINT, 3 REAL): trims and upper-cases the
// address, corrects the type by the element's group and normalises the value. False (nothing
// to write, no message) when a text is empty, the address may not be written or the value is
// not whole in the type it is written as (ON, OFF or an integer for a bit, an integer in range
// for INT and DINT, a number for REAL); refusal then says which, in words.
bool g_PrepareElemWrite(const QString& addressText, const QString& valueText, int typeIndex, tagElemWrite& out,
                        QString* refusal = nullptr);
// Writes one element through the link (X/Y turned to the link's decimal numbering); 1 = success.
long g_WriteElement(IOscilloLink& link, const tagElemWrite& write);
// The leading decimal integer of a text as C's atoi reads it (0 when there is none).
long long g_LeadingInteger(const QString& text);
// The number a text starts with as C's atof reads it (0 when there is none).
double g_LeadingNumber(const QString& text);
