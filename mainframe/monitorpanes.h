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
