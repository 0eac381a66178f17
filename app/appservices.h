#pragma once
// What the application asks of the modules above it. A module implements the interfaces it
// serves and registers them from its Register…(CStrovikApp&) function, which quillet/main.cpp
// calls before start-up; the application asks AfxGetApp()->Services().Get<I>() when it needs
// one and carries on without it (the function is then not available). See docs/architecture.md.
#include "platform/core/services.h"
#include "platform/core/wintypes.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class CDocument;
class CMainFrameServices;
class QWidget;
class CProjPropertyModel;
struct tagFileProp;
struct tagSysBlockInfo;
struct tagMotionSlave;
struct tagEtherCATCfg;

// Makes the main window at start-up (the main window's module).
class IMainFrameFactory {
public:
    virtual ~IMainFrameFactory() = default;
    virtual CMainFrameServices* CreateMainFrame() = 0;
};

// Places the cursor of an opened program (the editors): line a (IL, data block), cell (a, b)
// (ladder), element (c, d) and its inner cell (a, b) (SFC).
class IProgramPositioner {
public:
    virtual ~IProgramPositioner() = default;
    virtual void PlaceCursor(CDocument* doc, int a, int b, int c, int d) = 0;
};

// Finds where a controller step lies in a program (the compiler's step map): line a of an IL
// program, cell (a, b) of a ladder; false when the step is not in the program.
class IStepLocator {
public:
    virtual ~IStepLocator() = default;
    virtual bool LocateStep(const tagFileProp& program, int step, int& a, int& b) = 0;
};

// Adds an element to an open element monitor table (the tables); false when the document is
// not a table that takes it.
class IMonitorTableEditor {
public:
    virtual ~IMonitorTableEditor() = default;
    virtual bool AddElement(CDocument* doc, const QString& name, quint32 dataType) = 0;
};

// The configuration editors on the system block record (the configuration modules; the system
// block sheet itself is ISystemBlockEditor, sysblockeditor.h). Each returns the dialog's result
// (1 when the record was changed); editable is false while the controller is monitored or
// modified online.
class IMotionMasterEditor {
public:
    virtual ~IMotionMasterEditor() = default;
    virtual int EditMotionMaster(tagSysBlockInfo* info, bool editable) = 0;
};

// The motion-slave sheet (the EtherCAT configuration) on one record, with the slave's device
// description (null: none) and the queryer of the bound model (null: no element ranges). Returns
// 1 when the sheet closed with OK and wrote the record, else 0; a read-only sheet writes nothing.
class IMotionSlaveEditor {
public:
    virtual ~IMotionSlaveEditor() = default;
    virtual int EditMotionSlave(tagMotionSlave& record, const tagEtherCATCfg* description, const QString& caption,
                                bool editable) = 0;
};

class ICamEditors {
public:
    virtual ~ICamEditors() = default;
    virtual int EditCamSheet(tagSysBlockInfo* info, bool editable) = 0;
    virtual int EditCam(tagSysBlockInfo* info, int channel, bool editable) = 0;
    // The 16-bit type of the cam record of a channel (record: CStrovikApp::CamRecord); false
    // when the channel has no record.
    virtual bool ReadCamType(const tagSysBlockInfo* info, int record, int channel, WORD& type) = 0;
};

// The wizards of the two cut instructions (instruction codes 61911 MC_RotaryCut and 61912
// MC_ChasingCut; the cam configuration): shows the instruction's parameters and, when the user
// confirms, gives back the rewritten instruction text. dataTypes are the operands' data type
// bits from the model's instruction description. False when cancelled or for another code.
class ICutWizards {
public:
    virtual ~ICutWizards() = default;
    virtual bool RunCutWizard(int code, const QString& text, bool readOnly, const QList<unsigned>& dataTypes,
                              QString& result) = 0;
};

// The instruction guides (the editors' guide host): the command that offers and runs them, the
// names the project tree shows for the open project's model, a run by name and the
// regeneration of a program the positioning guide wrote. Each run result is true on success.
class IInstructionGuides {
public:
    virtual ~IInstructionGuides() = default;
    virtual bool OnInstructionGuide() = 0;
    virtual QStringList GuideNames() = 0;
    virtual bool RunGuide(const QString& name) = 0;
    virtual bool ModifyGuide(const QString& displayName, const QString& path, int fileId) = 0;
};

// The project's own dialogs: the project property dialog and the password prompt. The
// application registers its windows at start-up unless a test or a scripted run registered
// its answers first.
class IProjectPrompts {
public:
    virtual ~IProjectPrompts() = default;
    // Runs the project property dialog on the model; false when it was cancelled.
    virtual bool RunProjProperty(CProjPropertyModel& model) = 0;
    // Asks for a password (the word says what it is for); false when cancelled.
    virtual bool AskPassword(const QString& word, QString& typed) = 0;
};

// The tools of the Tools menu that run inside the program, independent of the project and the
// link (the GPRS terminal's configuration): the program registers each under its command
// (quillet/main.cpp, g_RegisterToolLauncher) and the main window runs the one chosen.
class CToolLaunchers {
public:
    using Launcher = std::function<void(QWidget* parent)>;
    void Add(UINT commandId, Launcher run) { m_launchers[commandId] = std::move(run); }
    // Runs the tool of the command over parent; false when none is registered for it.
    bool Run(UINT commandId, QWidget* parent) const
    {
        const auto it = m_launchers.find(commandId);
        if (it == m_launchers.end() || !it->second)
            return false;
        it->second(parent);
        return true;
    }

private:
    std::map<UINT, Launcher> m_launchers;
};

inline void g_RegisterToolLauncher(CServiceRegistry& services, UINT commandId, CToolLaunchers::Launcher run)
{
    CToolLaunchers* launchers = services.Get<CToolLaunchers>();
    if (!launchers)
        launchers = services.Provide<CToolLaunchers>(std::make_unique<CToolLaunchers>());
    launchers->Add(commandId, std::move(run));
}
