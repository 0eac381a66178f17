#pragma once
// What the controller dialogs share: the result report of the operation dialogs, the connected
// model, the run-state check before an operation that needs a stopped controller, and the clock
// password. Each makes blocking calls of the communication library and shows its own messages.
#include "extlib/tavrin/communicater.h"
#include <QString>
#include <cstdint>

struct tagGcmLib;

// The message key of an operation dialog's result: "W2001" for 1, "W2003", "W2004", "W2006" for
// 3, 4, 6, and "W2002" for every other result (also 8, 9 and 10, unlike g_CommResultKey).
QString g_OperationResultKey(long result);
// Adds the result to the communication page under the operation's title.
void g_ReportOperationResult(long result, const QString& title);

// The CRC-16 of the program code the project's last compile wrote (its Release folder), as the
// controller's program check gives it for the program it holds; false without a readable one.
bool g_CompiledProgramCrc(const QString& projectPath, std::uint16_t& crc);

// The installed model with this code; false when the installation describes none.
bool g_FindModelByCode(int code, tagGcmLib& out);

// Reads the controller's information and names its model. False after a report (failed read,
// 63040) or the message that the connected hardware is not recognised (63059).
bool g_ReadPlcModel(QString& model, tagGCMInfo* info);

// Every read of the controller's run state or information shows what it found on the status
// line; a read without an answer claims nothing.
void g_NoteRunStateRead(long result, EnumGCMState state);
void g_NoteRunInfoRead(long result, const tagGCMInfo& info);
// After a command that may change the run state (with its result): the state is read back and
// shown. A command that got no answer (3, 4) may or may not have been carried out: the status
// line says the state is unknown, the communication page says why, and the state is read again
// until the link answers.
void g_ShowStateAfterCommand(long result, const QString& operation);
// The error a controller that does not run reports: its execution error, else its first current
// fault; 0 when it reports none.
int g_RunErrorOf(const tagGCMInfo& info);
// What the run command says when the controller does not run after it: the operation, the
// error's number and the model's text for it.
QString g_RunRefusalText(const QString& operation, int code, const QString& errorText);

// True when the controller is not running, or was running and (asked when ask is true) has
// stopped. False after the user declined or after a report of the failure. A stop made here is
// shown on the status line and said on the communication page for the operation (its name;
// empty: "停止"), and sets *stopped.
bool g_ConfirmStopPlc(bool ask, const QString& operation = {}, bool* stopped = nullptr);
// The question whether to stop the running controller for an operation, naming the operation (a
// mistyped menu letter is seen before the machine stops).
QString g_StopQuestionText(const QString& operation);
// True when the controller is running, or was stopped and, after the question, has started.
bool g_ConfirmRunPlc();
// The run command without a question. The state is read back until the controller has ended a
// scan of the new run or stopped: a controller that refused RUN or stopped on an error at once
// is named with its error in a box and on the communication page, and the status line shows
// it stopped. The run switch at OFF is said in a box (62805), anything else is reported. The
// result (2 when the controller does not run after it).
long g_RunPlcNow();
// An operation that stopped the controller for the user has ended (done, failed or declined).
// The communication page says the controller is stopped (and that nothing in it changed, when
// unchanged) and the user is offered to put it back into RUN. After an operation that changed the
// controller its state is read back and shown first: one running again is not told, one without a
// program is told so without the offer, one that does not answer is not offered RUN.
void g_EndStoppedOperation(const QString& operation, bool unchanged);
// The same for an operation that changed nothing in the controller.
void g_OfferRunAfterStop(const QString& operation);

// True when the controller has no clock password or took the remembered or typed one.
bool g_CheckClockPassword();
// Asks for the clock password and checks it; a password the controller took is remembered.
bool g_VerifyClockPassword();

// Asks for a password with the prompt "请输入%s密码"; false when cancelled. The text is the
// caller's to wipe.
bool g_AskPassword(const QString& word, QString& password);
