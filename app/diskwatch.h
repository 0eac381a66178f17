#pragma once
// What this window last read or wrote of each open document's file. A file another program (a
// colleague's copy, a file manager's move) changed behind the window's back is noticed when the
// program comes to the front again and before anything is compiled, downloaded or saved: the
// user chooses whose text stands, so that no command takes the disk's version of a program while
// its window shows another. The project file is looked at the same way.
#include "app/project/seenfile.h"
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>

class CDocument;
class CProjCenter;
class CStrovikApp;

class CDiskWatch : public QObject {
    Q_OBJECT
public:
    explicit CDiskWatch(CStrovikApp& app);
    ~CDiskWatch() override;

    // The document's file as it stands now is what the window holds (just read or written).
    void Remember(CDocument* doc);
    // Looks at the file of every open document. A file changed outside the program asks whether
    // the window reads it anew or keeps its own text (which the next save then writes); files
    // deleted or moved are named once and written anew by the next save. False when the user
    // chose to decide later: a command about to write stops and writes nothing.
    // beforeWrite: asked by a save (a compile, a download); a file gone is then left to the save
    // itself, which writes it and says so.
    bool Check(bool beforeWrite);
    // What a command that is about to write the document's file (a save, the close box's save,
    // Save All) does. The file changed outside the program since the window read it asks the same
    // question: emWrite when the window's text stands (or nothing changed), emDiskStands when the
    // file's version does (nothing is written; the window reads it once the command has ended,
    // unless it closes), emLater when the user decides later (nothing is written).
    enum EWrite { emWrite, emDiskStands, emLater };
    EWrite BeforeWrite(CDocument* doc);
    // The project file before a command writes it (a tree command): false when the user chose to
    // decide later or to open the project as the file holds it; nothing is then written.
    bool BeforeProjectFileWrite();
    // The project file deleted outside the program (its folder standing) written anew from what
    // this window holds, as Save Project writes it, and added to written for the box that names
    // the files written again. False, the reason told, when it could not be written.
    bool WriteGoneProjectFile(QStringList& written);
    // The files of open windows (and the project file) changed, deleted or moved outside the
    // program since this window last read or wrote them, each with its path: what a download
    // sends was compiled from the windows, and these no longer hold it.
    QStringList ChangedOnDisk();
    // Whether the last question ended with "decide later": what was not done says so.
    bool DecidedLater() const { return m_decidedLater; }
    // The window whose file the last check was told to read anew and could not (its box said
    // why), or empty; taken once: a command that stopped there says so instead of blaming the save.
    QString TakeNotReloaded() { return std::exchange(m_notReloaded, QString()); }

    struct tagSeen {
        QString path;
        tagSeenFile file;          // as the window read or wrote it
        std::optional<tagFileStamp> declined;  // the file the user was told of, or chose to decide about later
    };

private:
    void OnActivated();
    // The question about a document's file changed outside the program; the answer. writing: a
    // command is about to write the window (the user chose to keep it: no default drops it).
    int Ask(CDocument* doc, const tagSeen& seen, bool writing);
    // The window's text stands: the next save writes it over the file as it now is.
    void Keep(CDocument* doc, tagSeen& seen, const tagSeenFile& now);
    bool Reload(CDocument* doc);
    bool CheckProjectFile(bool beforeWrite);
    bool ProjectFileGone(CProjCenter& pc, const tagSeenFile& now, bool beforeWrite);
    void OpenAsOnDisk(CProjCenter& pc);

    CStrovikApp& m_app;
    std::map<CDocument*, tagSeen> m_seen;
    std::optional<tagFileStamp> m_projectDeclined;
    bool m_checking = false;
    bool m_decidedLater = false;
    QString m_notReloaded;
};
