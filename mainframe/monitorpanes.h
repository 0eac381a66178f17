#pragma once
// The controller's status registers that ride along with every watch list, and what the
// status bar shows of their values: version, scan time, run state and fault state.
#include <QString>
#include <QStringList>

class CSoftAddrMap;

// The status registers in the order they are read and shown.
const QStringList& g_StatusRegisterNames();
// Adds the status registers to a map as the watch buffer takes them: BOOL for the "M"
// registers, INT for the others, keyed by type and name.
void g_AddStatusRegisters(CSoftAddrMap& map);

// Pictures of the state panes.
enum EStatusBitmap : int { emStatusNoBitmap = 0, emStatusGood = 336, emStatusBad = 337, emStatusModem = 407 };

// What the panes show after one read. A pane whose register brought no value keeps what it
// showed: its text stays null.
struct tagStatusPanes {
    QString runState;  // pane 2
    int runBitmap = emStatusNoBitmap;
    QString version;   // pane 3
    QString scanTime;  // pane 4
    QString fault;     // pane 5
    int faultBitmap = emStatusNoBitmap;
};
tagStatusPanes g_StatusPanesOf(const CSoftAddrMap& values);
// The run state's pane text and picture (1 running, 0 stopped).
QString g_RunStateText(int running);
int g_RunStateBitmap(int running);

// What the run-state pane claims outside the monitoring cycle's own reads. Nothing: no project,
// no controller read yet on this link, or a read that got no answer. Unknown: a command that
// changes the run state got no answer, so the controller may or may not have carried it out.
enum class ERunShown { Nothing, Stopped, Running, StoppedOnError, Unknown };
struct tagRunShownPane {
    QString text;
    int bitmap = emStatusNoBitmap;
};
tagRunShownPane g_RunShownPane(ERunShown shown);
// The run state of an information record (1 running, 2 stopped on error, any other stopped).
ERunShown g_RunShownOfInfo(int runState);
