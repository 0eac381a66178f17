#pragma once
// What the grid tables ask of the environment around them: the open project's model and
// variable tables, the keyword list, the main window's monitoring state and force table, and
// where the watch-list and force results go. The application gives the running program's
// answers (CAppTableEnv); tests give their own.
#include "platform/core/wintypes.h"
#include <QColor>
#include <QFont>
#include <QString>

class CCrossRefData;
class CDocument;
class CForceTable;
class CGVTList;
class IHardwareQueryer;
class IInstructionQueryer;

struct tagFindParams;

class CTableEnv {
public:
    virtual ~CTableEnv() = default;
    virtual IHardwareQueryer* Hardware() const { return nullptr; }
    virtual IInstructionQueryer* Instructions() const { return nullptr; }
    virtual CGVTList* GlobalVars() const { return nullptr; }
    virtual CGVTList* SysElems() const { return nullptr; }
    // A word of the keyword list (a variable may not be named so): the list the application
    // provides in its registry (IKeyWordSource); no word is one while there is none.
    virtual bool IsKeyword(const QString& name) const;
    virtual bool IsMonitoring() const { return false; }
    virtual bool IsOnlineModify() const { return false; }
    // The main window's table of forced elements; null while there is none.
    virtual CForceTable* ForceTable() const { return nullptr; }
    // The window the communication library reports force, unforce and write results to.
    virtual HWND ResultWindow() const { return 0; }
    // Asks the monitoring cycle to rebuild its watch list at its next tick.
    virtual void PostWatchListChanged() {}
    // The frame's commands that act on every forced element.
    virtual void UnforceAll() {}
    virtual void ShowReadAllForced() {}
    virtual QString ProjectFileName() const { return {}; }
    // The name of a file of the project (its record's name); empty when there is none.
    virtual QString FileRecordName(int) const { return {}; }
    // The font the tables print in (the main window's program text font).
    virtual QFont PrintFont() const;
    // What the main window's find sheet asks for (text, replacement, direction, case, whole
    // word); false while the sheet is closed.
    virtual bool FindRequest(tagFindParams&) const { return false; }
    // The colour of watched elements (display setting "clrLDWatchElem").
    virtual QColor WatchColor() const { return QColor(0xFF, 0x80, 0x00).lighter(160); }
    // The project's cross reference; null while no project is open.
    virtual CCrossRefData* CrossRef() const { return nullptr; }
    // Opens a program of the project (its file in the program folder) with the cursor at the
    // place of a cross-reference entry; false when the file is no program of the project.
    virtual bool OpenProgramAt(const QString&, int, int, int, int) { return false; }
    // Builds the project's cross reference anew from every program and the configuration.
    virtual void RebuildCrossReference() {}
};

// The running program's environment: the application's project and model, the main window.
class CAppTableEnv : public CTableEnv {
public:
    IHardwareQueryer* Hardware() const override;
    IInstructionQueryer* Instructions() const override;
    CGVTList* GlobalVars() const override;
    CGVTList* SysElems() const override;
    bool IsMonitoring() const override;
    bool IsOnlineModify() const override;
    CForceTable* ForceTable() const override;
    HWND ResultWindow() const override;
    void PostWatchListChanged() override;
    void UnforceAll() override;
    void ShowReadAllForced() override;
    QString ProjectFileName() const override;
    QString FileRecordName(int fileId) const override;
    QFont PrintFont() const override;
    QColor WatchColor() const override;
    bool FindRequest(tagFindParams& out) const override;
    CCrossRefData* CrossRef() const override;
    bool OpenProgramAt(const QString& fileName, int row, int col, int sfcRow, int sfcCol) override;
    void RebuildCrossReference() override;
    static CAppTableEnv& Instance();
};

// The environment a new table view works in: the one provided in the application's registry
// (tests provide their own), else the application's.
CTableEnv* g_TableEnvForNewView();
