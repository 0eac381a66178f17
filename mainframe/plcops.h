#pragma once
// What the controller dialogs share: the result report of the operation dialogs, the connected
// model, the run-state check before an operation that needs a stopped controller, and the clock
// password. Each makes blocking calls of the communication library and shows its own messages.
#include "extlib/tavrin/communicater.h"
#include <QString>

struct tagGcmLib;

// The message key of an operation dialog's result: "W2001" for 1, "W2003", "W2004", "W2006" for
// 3, 4, 6, and "W2002" for every other result (also 8, 9 and 10, unlike g_CommResultKey).
QString g_OperationResultKey(long result);
// Adds the result to the communication page under the operation's title.
void g_ReportOperationResult(long result, const QString& title);

// The installed model with this code; false when the installation describes none.
bool g_FindModelByCode(int code, tagGcmLib& out);

// Reads the controller's information and names its model. False after a report (failed read,
// 63040) or the message that the connected hardware is not recognised (63059).
bool g_ReadPlcModel(QString& model, tagGCMInfo* info);

// True when the controller is not running, or was running and (asked when ask is true) has
// stopped. False after the user declined or after a report of the failure. A stop made here is
// shown on the status line and said on the communication page for the operation (its name;
// empty: "停止"), and sets *stopped.
bool g_ConfirmStopPlc(bool ask, const QString& operation = {}, bool* stopped = nullptr);
// True when the controller is running, or was stopped and, after the question, has started.
bool g_ConfirmRunPlc();
// The run command without a question: the status line shows RUN when the controller took it,
// the run switch at OFF is said in a box (62805), anything else is reported. The result.
long g_RunPlcNow();
// An operation that stopped the controller for the user ended without changing what the
// controller holds: the communication page says so and that the controller is stopped, and
// the user is offered to put it back into RUN.
void g_OfferRunAfterStop(const QString& operation);

// True when the controller has no clock password or took the remembered or typed one.
bool g_CheckClockPassword();
// Asks for the clock password and checks it; a password the controller took is remembered.
bool g_VerifyClockPassword();

// Asks for a password with the prompt "请输入%s密码"; false when cancelled. The text is the
// caller's to wipe.
bool g_AskPassword(const QString& word, QString& password);
