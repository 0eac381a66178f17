#pragma once
// The instruction-guide host: finds the guide plug-ins installed with the environment
// (plugins/api/guideapi.h), offers those that serve the project's controller model, runs the
// chosen one and turns the instruction-list programs it returns into program files of the open
// project, each with its record; for the positioning guide it also regenerates a program the
// guide wrote earlier. Reached from command 33019, the project tree's guide node and the tree's
// open command on a positioning-guide program (through IInstructionGuides).
#include "platform/core/wintypes.h"
#include "plugins/api/guideapi.h"
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class CMainFrameServices;
class CStrovikApp;

// What one library says about itself, read from its file without loading it.
class CExecImageVersion {
public:
    explicit CExecImageVersion(const QString& path);
    virtual ~CExecImageVersion() = default;
    // The metadata's "Comments" and "InternalName"; empty when missing or when the file is no
    // plug-in.
    QString GetComments() const;
    QString GetInternalName() const;
    int GetApiVersion() const;
    int GetGuideID() const;
    // The display name in the language (English for a language without one of its own, then
    // the internal name).
    QString GetName(int language) const;
    QString GetInterfaceId() const { return m_iid; }
    // A guide of this interface version with an internal name that can name a program.
    bool IsGuide() const;

    static constexpr const char* kGuideComments = "Instruction Guide";

private:
    QString m_path;
    QString m_iid;
    QJsonObject m_meta;
};

// One guide found in the folder.
struct tagGuideEntry {
    QString strPath;
    QString strInternalName;
    QString strName;  // in the applied language
    int nGuideID = 0;
};

// One generated program on its way into the project.
struct tagGuideProgram {
    QString strName;
    int nKind = 1;  // EnumPOUKind: 1 subroutine, 2 interrupt routine
    QStringList lines;
};

class CBuildInstruction {
public:
    explicit CBuildInstruction(CStrovikApp& app);
    virtual ~CBuildInstruction();
    CBuildInstruction(const CBuildInstruction&) = default;

    QString m_strFolder;                     // folder searched for guides: the program's plug-in folder
    CMainFrameServices* m_pFrame = nullptr;  // set: the project tree is refreshed after a generation
    int m_bModify = 0;                       // regenerating the positioning-guide program m_nFileID
    int m_bWexol = 0;                        // the positioning guide runs: new subroutines numbered from 257
    int m_nFileID = 0;
    bool m_bConfirm = false;                 // after the wizard: ask to generate, saving the project first
    bool m_bDeclined = false;                // the user said No to that question

    // Command 33019: the selection dialog, the checks and the run. 1 when the user cancelled or
    // the generation succeeded, 0 when it stopped on an error or a refusal.
    int OnInstructionGuide();
    // Appends the names of the folder's guides that serve the project's model; always 1.
    int FindDllFiles(QStringList& names);
    // Examines one file of the folder: appends its name when it is a guide for the model. 1 when
    // the file was examined (added or not).
    int CheckGuideDll(const QString& fileName, QStringList& names);
    QList<tagGuideEntry> FindGuides();
    // Loads the guide of that display or internal name, runs it, asks whether to generate (with
    // m_bConfirm; the project is saved first) and writes its programs; nonzero on success.
    int RunGuide(const QString& name);
    // Regenerates the positioning-guide program of that record; nonzero on success.
    int ModifyGuide(const QString& displayName, const QString& path, int fileId);
    // Writes the programs of a result: all of them, or (after a message) none. Nonzero when
    // written.
    int GenerateFromOutput(const tagGuideResult* result);

    static constexpr const char* kWexolName = "Wexol";
    // Caps on what a guide may return.
    static constexpr int nMaxPrograms = 256;
    static constexpr int nMaxLines = 65536;
    static constexpr int nMaxLineLength = 4096;

private:
    bool FindGuide(const QString& name, tagGuideEntry& out);
    // Loads and attaches the guide, lets call run it on the project's description and a fresh
    // result, and writes what it returned; the result goes before the library is unloaded. 0
    // when the library does not load (after 63219), when call gives 0 or when writing refused.
    using GuideCall = std::function<int(IInstructionGuide& guide, IGuideModifier* modifier, const tagGuideParam& param,
                                        tagGuideResult& result)>;
    int CallGuide(const tagGuideEntry& entry, const GuideCall& call);
    // The guide of a library file when it is one for the project's model.
    bool ReadGuide(const QString& path, tagGuideEntry& out) const;
    void FillParam(tagGuideParam& param) const;
    // The checked programs of a result (false after telling the user why none is written).
    bool TakePrograms(const tagGuideResult& result, QList<tagGuideProgram>& out) const;
    bool CheckProgram(const tagGuideProgram& program) const;
    // Writes every program's file (a regenerated protected one protected again), its path into
    // paths; on a failure the files are put back as they were and false returned.
    bool WriteProgramFiles(const QList<tagGuideProgram>& programs, QStringList& paths);

    CStrovikApp& m_app;
    QString m_strVerifier;  // a protected program being regenerated is written protected again
};

// Registers the host as the application's IInstructionGuides.
void g_RegisterInstructionGuides(CStrovikApp& app);
