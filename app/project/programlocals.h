#pragma once
// The local variables of a project's program as they stand now: the table typed in the window
// that shows the program (saved or not), else the one its file holds; and the parameters a call
// of a subroutine passes (extlib/compiler/callparams.h), which the IL verifier and the call
// dialog take from there.
#include "app/project/filerecord.h"
#include "extlib/compiler/compiler.h"
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

class CLVTList;
class CProjCenter;

// False when the program is not open and its file cannot be read.
bool g_ReadProgramLocalVars(const tagFileProp& file, CLVTList& out);
// The project's subroutine of that name (any case); null when it has none.
const tagFileProp* g_FindSubroutine(const CProjCenter& project, const QString& name);

// The pins of calls of the project's subroutines. A subroutine open in a window is read as typed
// there; a closed one's file is read once and again only when it has changed, so that a program
// of many calls is verified without reading the callee's file for each of them.
class CCallParameterReader {
public:
    // False when the project has no subroutine of that name or its variables cannot be read.
    bool Read(const CProjCenter& project, const QString& subroutine, QList<unsigned>& kinds, QStringList& names) const;

private:
    struct tagFilePins {
        QDateTime stamp;
        qint64 size = -1;
        QList<unsigned> kinds;
        QStringList names;
    };
    mutable QHash<QString, tagFilePins> m_files;  // by path
};

// The parameters of the open project's subroutines (the registry's project), as the reader above
// finds them.
class CProjectCallParameters : public ICallParameters {
public:
    bool GetCallParameters(const QString& subroutine, QList<unsigned>& kinds, QStringList& names) const override;

private:
    CCallParameterReader m_reader;
};

// Where a change of a program's local variables as they stand is told: the edits of its pane and
// their undo, a window that goes with what was typed in it. The calls of that program in other
// windows then show its parameters anew (after the edit is through: connect queued). The changes
// are counted, so that a window that comes forward follows only when something changed.
class CLocalVarsWatch : public QObject {
    Q_OBJECT
public:
    static CLocalVarsWatch& Instance();
    // How many changes were told so far.
    static quint64 Changes();
    static void Tell(int fileId);

signals:
    void changed(int fileId);

private:
    quint64 m_nChanges = 0;
};
