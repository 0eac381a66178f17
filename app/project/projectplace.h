#pragma once
// Where a project stands in its folder and how a new one takes that place. A project is its
// project files ("*.tprj") and the five subfolders beside them; a new project that replaces
// another is made beside it, in a hidden folder of the same folder, and takes the old one's place
// only once it is whole: the old parts leave and the new ones arrive by renames, all or none.
// Whatever else the folder holds is never touched.
#include "platform/core/fileio.h"
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

// The subfolders of a project folder, in the order they are made.
const QStringList& g_ProjectSubfolders();
// The project files and subfolders the folder holds (absolute paths).
QStringList g_ProjectParts(const QString& folder);

// A hidden folder inside folder in which a new project is made; empty (with the system's reason
// in error) when it cannot be made.
QString g_MakeStagingFolder(const QString& folder, int* error = nullptr);
// Puts the project parts of staging in the place of the folder's own: the folder's parts go, the
// staged ones arrive. All or none: on a failure the folder's parts are back in place, failure
// names the path and the reason, and staging keeps what it held. On success staging is gone.
bool g_ReplaceProjectParts(const QString& staging, const QString& folder, tagFileFailure* failure = nullptr);

// The project files of a folder held locked against every other window of the program (the lock
// an open project takes), so that none opens a project that is about to be replaced.
class CProjectFolderHold {
public:
    CProjectFolderHold() = default;
    ~CProjectFolderHold() { Release(); }
    CProjectFolderHold(const CProjectFolderHold&) = delete;
    CProjectFolderHold& operator=(const CProjectFolderHold&) = delete;
    // Takes the lock of every project file of the folder but those in skip (a file this window
    // holds itself); false, holding nothing, with the file another window holds in heldElsewhere.
    bool Take(const QString& folder, const QStringList& skip = {}, QString* heldElsewhere = nullptr);
    // Takes the lock of one more file; false when another window holds it.
    bool TakeFile(const QString& path);
    void Release();

private:
    std::vector<int> m_fds;
};

// What a folder's project parts held before a project was made in it, so that what the making
// added can be taken away again and nothing that was there before.
class CProjectPartsSnapshot {
public:
    void Take(const QString& folder);
    // Removes every file and folder among the parts that was not there when the snapshot was
    // taken; the folder itself goes when it is left empty.
    void RemoveAdded() const;

private:
    QString m_folder;
    QSet<QString> m_before;
};

// After a project was saved into the folder of one it replaced: removes what the replaced one
// left in the subfolders (its compiled files, its programs and tables) and that the new project
// does not name in keep, never a path under spare (the folder of the project saved from).
void g_RemoveReplacedProjectFiles(const QString& folder, const QStringList& keep, const QString& spare);
