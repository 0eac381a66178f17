#pragma once
// What a project compile made and from what: the model it compiled for, the project it compiled,
// the digest of every file it read and of every download file it wrote into "Release". The
// record lies in "Release" beside those files and is never downloaded. A download that does not
// compile again sends the files only when the record says they were compiled from this project,
// for its model, and are still the files that compile wrote: a folder's files of another project
// (a Save As over its folder, a copy) or of the model before a change never go.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>

struct tagCompileRecord {
    QString model;          // the model name
    std::uint32_t code = 0;  // the model's code, as the files carry it
    QString project;        // the project's identity (see tagProjectNow)
    // File path relative to the project folder -> SHA-256 of its bytes: what the compile read.
    QMap<QString, QByteArray> inputs;
    // File name in "Release" -> SHA-256 of its bytes: what the compile wrote.
    QMap<QString, QByteArray> outputs;
    bool operator==(const tagCompileRecord&) const = default;
};

namespace compilerecord {
QString FileName();
// A record of the largest project (tens of thousands of files) stays far below it.
constexpr qint64 nMaxBytes = 16ll * 1024 * 1024;
QByteArray Encode(const tagCompileRecord& record);
// False for anything but a record Encode wrote (damaged, cut short, another version, beyond the cap).
bool Decode(const QByteArray& bytes, tagCompileRecord& record);
// SHA-256 of a file's bytes; empty when it is no regular file or cannot be read.
QByteArray Digest(const QString& path);
// The files of "Release" that a download sends, as a compile writes them.
const QStringList& DownloadFiles();
// The digests of those of them that release holds.
QMap<QString, QByteArray> DigestOutputs(const QString& release);

// The project as it stands: what the record is held against.
struct tagProjectNow {
    QString folder;  // the project folder
    QString model;
    std::uint32_t code = 0;
    // Tells this project from another one whose folder or name it took: the project file's name
    // and the creation time of its main program, which a copy of the project keeps.
    QString identity;
    // The compile's inputs: path relative to the folder -> the title a message names it by.
    QMap<QString, QString> inputs;
    // Inputs of which the compile reads a part only, by path: the digest of that part. The
    // project file changes with what no compile reads (the next free file number, a monitor
    // table, the default editor): only the program records it hands the compile count.
    QMap<QString, QByteArray> measured;
};
// SHA-256 of the text given (the part of a file a compile reads).
QByteArray DigestText(const QString& text);
// The record of a compile that is to read these inputs now.
tagCompileRecord Start(const tagProjectNow& now);

enum class EState {
    NoFiles,       // nothing compiled: "Release" holds no program
    Unrecorded,    // files without a record (an earlier version of the program, an upload, a copy)
    OtherModel,    // compiled for another model
    OtherProject,  // compiled from another project
    FilesChanged,  // the download files are not those the recorded compile wrote
    Changed,       // this project's compile, but inputs changed since
    Current,       // this project's compile of these very inputs
};
struct tagExamined {
    EState state = EState::NoFiles;
    QString recordedModel;  // OtherModel: the model the files were compiled for
    // Changed: the titles of the inputs changed, added or removed since; FilesChanged: the files.
    QStringList names;
    // The files may go without a compile (the user may choose the last compile's files).
    bool Own() const { return state == EState::Changed || state == EState::Current; }
};
tagExamined Examine(const tagProjectNow& now);
// Writes the record into folder/"Release" (atomically).
bool Write(const QString& folder, const tagCompileRecord& record);
// After a compile that wrote some of the download files alone (the data block): the record of
// this project takes their new digests and those of the inputs named; any other record is left.
void Refresh(const tagProjectNow& now, const QStringList& outputs, const QStringList& inputs);
}  // namespace compilerecord
