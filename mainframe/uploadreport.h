#pragma once
// What an upload brings back and what it does not: the parts the controller does not hold, the
// parts not asked for, the programs of a project it replaces that nothing takes the place of, and
// what never travels to a controller (monitor tables, the project description). Named before the
// project is replaced, and again on the compile page once the upload ended.
#include <QString>
#include <QStringList>

struct tagGCMInfo;

// The parts the user asked for in the upload dialog.
struct tagUploadAsked {
    bool program = true;
    bool sysBlock = true;
    bool dataBlock = true;
};

// What a project the upload replaces holds that the user may lose with it.
struct tagReplacedProject {
    QString path;               // its project file; empty when the upload replaces none
    bool readable = true;       // false: its file could not be read, what it holds is unknown
    QStringList programs;       // main program, subroutines, interrupt routines
    QStringList monitorTables;
    bool description = false;   // it has a project description
    bool Exists() const { return !path.isEmpty(); }
};

struct tagUploadOutlook {
    QStringList taken;          // the parts that come back
    QStringList notHeld;        // asked for, but the controller holds none
    QStringList notAsked;       // left unticked
    QStringList programsGone;   // the replaced project's programs that no uploaded program replaces
    QStringList neverTravel;    // what the replaced project keeps on this computer only
    QString replaced;           // the replaced project's file, as named
    bool unknownReplaced = false;
    bool programComes = false;

    // Something of the replaced project goes for nothing: asked before it is replaced.
    bool LosesSomething() const { return unknownReplaced || !programsGone.isEmpty() || !neverTravel.isEmpty() || (!replaced.isEmpty() && !notAsked.isEmpty()); }
    // Everything asked for came back and nothing of a replaced project goes.
    bool Whole() const { return notHeld.isEmpty() && notAsked.isEmpty() && !LosesSomething(); }
    // The question before the replaced project goes.
    QString Question() const;
    // The lines the compile page shows at the end: what came back, then each loss with its cause.
    QStringList Report() const;
};

// The parts the upload takes, from what was asked and what the controller says it holds; came:
// the programs the controller gave back (a replaced project's program of another name goes).
tagUploadOutlook g_UploadOutlook(const tagUploadAsked& asked, const tagGCMInfo& info, const tagReplacedProject& replaced,
                                 const QStringList& came = {});
// The programs named in the program information an upload brought (PLCAPP.POU); none when the
// file is not there or cannot be read.
QStringList g_UploadedPrograms(const QString& pouFile);
// The project file in folder that the upload replaces, read without opening it (no password is
// asked). Empty path when the folder holds none.
tagReplacedProject g_ReadReplacedProject(const QString& folder);
