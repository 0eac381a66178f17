#pragma once
// The common reporter of controller results and the controller passwords the program remembers
// while it runs (never written anywhere).
#include <QString>

// The message a result gives: its key in the message resource, the variant (number of extra
// texts) and the text shown in the output pane.
struct tagCommReport {
    QString key;
    int variant = 0;
    QString text;
};

// Result 4 with its cause, for the operation: the port another program holds ("in use"), or
// the link that went away under the work (the connection lost), each named; empty when the
// library knows no cause.
QString g_PortInUseText(long result, const QString& operation);
// The text of message id (a serial port that cannot be set up), followed by that sentence when
// it applies.
QString g_WithPortInUse(unsigned id, const QString& operation);
// The message key of a result ("W2001" success, "W2002" for any unlisted result).
QString g_CommResultKey(long result);
tagCommReport g_FormatCommResult(long result, const QString& operation, const QString& text2 = {},
                                 const QString& text3 = {}, int argCount = 0);
// Adds a line of its own to the communication page.
void g_SayOnCommPage(const QString& text);
// Adds the message of a result to the message centre.
void g_ReportCommResult(long result, const QString& operation, const QString& text2 = {}, const QString& text3 = {},
                        int argCount = 0);

struct tagRememberedPassword {
    bool valid = false;
    QString text;
    void Clear() { valid = false; text.fill(u'\0'); text.clear(); }
};
enum EnumPasswordSlot { emUploadPassword = 0, emDownloadPassword = 1, emClockPassword = 2 };
tagRememberedPassword& g_RememberedPassword(EnumPasswordSlot slot);
void g_ClearRememberedPasswords();
