#pragma once
// The project property dialog's rules: name, folder, controller model, default editor and
// description of a new, imported or uploaded project, or the properties of the open one. The
// dialog binds its widgets to this model; refusals are shown through the prompt service.
#include "extlib/queryer/queryer.h"
#include <QString>
#include <QVector>
#include <functional>

class CProjPropertyModel {
public:
    enum Mode { emNew = 0, emProperties = 1, emUpload = 2, emImport = 3 };
    enum Focus { emFocusNone, emFocusName, emFocusBrowse, emFocusModel, emFocusEditor };
    // The longest project name taken (UTF-16 units); a longer one is refused as typed.
    static constexpr int nMaxName = 128;

    CProjPropertyModel(int mode, int defaultEditor, const QString& model, const QString& desc, const QString& base);

    // Fills the model list and applies the settings and the mode (the dialog's opening).
    void Init(const QVector<tagGcmLib>& libs);
    void Init();
    QString Caption() const;
    QStringList ModelNames() const;
    static QStringList EditorNames();

    void OnNameChanged(const QString& name);
    void OnBrowse(const QString& chosenFolder);
    // A folder typed into the folder box: the project goes there; its parent (or the folder
    // itself when it does not end in the project's name) becomes the base a new name builds on.
    void OnFolderTyped(const QString& folder);
    void OnTemporary(bool on);
    // The OK rules; false keeps the dialog open with the focus on the returned control.
    bool OnOK(Focus& focus);
    // Removes the folders OK made for the project while they are still empty, deepest first: a
    // command cancelled after the dialog leaves no folder behind.
    void RemoveMadeFolders();

    bool NameEditable() const { return m_nMode != emProperties; }
    bool ModelEditable() const { return m_nMode == emNew || m_nMode == emProperties; }

    // Checks a new model in the properties mode: crypt support of the library (false when its
    // configuration cannot be loaded). Default: the model's capability record.
    std::function<bool(const QString& libPath, int& cryptSupport)> probeModel;
    // Default: whether the open project has a protected program.
    std::function<bool()> hasEncryptedProgram;
    // Default: the project file of the open project, which this window holds itself and may
    // replace (any other project file held open is another window's).
    std::function<QString()> openProjectPath;

    QString m_strDesc;
    int m_nEditor = 0;       // 0 LD, 1 IL, 2 SFC; -1 none selected
    QString m_strName;
    QString m_strFolder;     // shown with a trailing separator; without it after OK
    QString m_strModel;      // selected model name; empty: none selected
    QString m_strLibPath;
    bool m_bTemporary = false;
    QString m_strBase;
    int m_nMode;
    QVector<tagGcmLib> m_libs;
    bool m_bOverwrite = false;

private:
    QString m_strArgModel;
    QStringList m_madeFolders;  // the folders OK made, outermost first
    QString DocumentsFolder() const;
};

class CProjectFolderHold;
class CProjCenter;
// True when path is the project open (in open) in this window where its folder stands now: it was
// opened from another place and its folder was moved or renamed since. Said in one box naming
// both places.
bool g_TellOwnMovedProject(const CProjCenter* open, const QString& path);
// True when the project open (in open) was moved away from where it was opened and a folder
// stands at the old place now (another copy brought back): nothing of it may be written there.
// Said in one box naming both places.
bool g_TellProjectMovedAway(const CProjCenter* open);
// True when folder holds no project file but files of a project's folders (programs, tables, the
// cross reference: a project whose file was lost, a stick copied without it): a new project made
// there would write over them. Said in one box naming the folder and the files.
bool g_TellProjectPartsWithoutProject(const QString& folder);
// The save-as target check of the project (openProject: the project this window has open): the
// path with ".tprj", or empty when refused. A project file to be replaced is taken into hold
// before the question is asked and stays held from every other window until the hold is
// released: none opens it while the question waits or the save writes.
QString g_CheckProjectSaveAsTarget(const QString& chosen, const QString& openProject = {}, CProjectFolderHold* hold = nullptr);
