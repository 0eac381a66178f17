/*
 * Stores a text record of a compile beside its output files and later tells from it whether those
 * files still fit the project. Start digests the inputs and leaves the outputs empty,
 * DigestOutputs supplies these, and Write encodes and saves the whole. Examine reads the record
 * back through Decode and compares it from the coarsest difference to the finest: model, project,
 * output files, inputs. Refresh replaces single digests in a record that already fits. Nothing is
 * kept in memory between calls.
 */
#include "mainframe/compilerecord.h"
#include "platform/core/fileio.h"
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace compilerecord {

namespace {
constexpr char kFirstLine[] = "NXCR 1";
constexpr qsizetype kDigestBytes = 32;

// Percent encoding leaves no tab or line break in a field, so a name cannot upset the line
// structure: "a<tab>b" is written as "a%09b".
QByteArray Field(const QString& text) { return QUrl::toPercentEncoding(text); }
QString Text(const QByteArray& field) { return QUrl::fromPercentEncoding(field); }
QString Release(const QString& folder) { return folder + QStringLiteral("/Release/"); }

bool ReadRecord(const QString& folder, tagCompileRecord& record)
{
    QByteArray bytes;
    return g_ReadWholeFile(Release(folder) + FileName(), bytes, nMaxBytes) && Decode(bytes, record);
}

bool SameCompileTarget(const tagCompileRecord& record, const tagProjectNow& now)
{
    return record.model == now.model && record.code == now.code && record.project == now.identity;
}
}  // namespace

QString FileName() { return QStringLiteral("PLCAPP.CMP"); }

const QStringList& DownloadFiles()
{
    static const QStringList files{QStringLiteral("PLCAPP.UCD"), QStringLiteral("PLCAPP.POU"), QStringLiteral("PLCAPP.GVT"),
                                   QStringLiteral("PLCAPP.SSC"), QStringLiteral("PLCAPP1.SSC"), QStringLiteral("PLCAPP.DB"),
                                   QStringLiteral("DatBlock.DB")};
    return files;
}

QByteArray Encode(const tagCompileRecord& record)
{
    QByteArray out = QByteArray(kFirstLine) + '\n';
    out += "model\t" + Field(record.model) + '\n';
    out += "code\t" + QByteArray::number(record.code) + '\n';
    out += "project\t" + Field(record.project) + '\n';
    for (auto it = record.inputs.cbegin(); it != record.inputs.cend(); ++it)
        out += "in\t" + Field(it.key()) + '\t' + it.value().toHex() + '\n';
    for (auto it = record.outputs.cbegin(); it != record.outputs.cend(); ++it)
        out += "out\t" + Field(it.key()) + '\t' + it.value().toHex() + '\n';
    return out;
}

bool Decode(const QByteArray& bytes, tagCompileRecord& record)
{
    // Cleared first and filled line by line, so after a false return the record may be half filled
    // and must not be used.
    record = tagCompileRecord{};
    if (bytes.size() > nMaxBytes || !bytes.endsWith('\n'))
        return false;
    // The last line break is cut off before splitting; it would otherwise yield an empty line,
    // which the loop refuses.
    const QList<QByteArray> lines = bytes.left(bytes.size() - 1).split('\n');
    if (lines.isEmpty() || lines.front() != kFirstLine)
        return false;
    bool model = false, code = false, project = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].split('\t');
        const QByteArray& key = f.front();
        // Each flag admits its line once. A second "model" line matches no branch and ends in the
        // final else, which refuses the record.
        if (f.size() == 2 && key == "model" && !model) {
            record.model = Text(f[1]);
            model = true;
        } else if (f.size() == 2 && key == "code" && !code) {
            bool ok = false;
            record.code = f[1].toUInt(&ok);
            // Only the spelling Encode produces is accepted: "007" reads as 7 but is not "7", so
            // it is refused.
            if (!ok || f[1] != QByteArray::number(record.code))
                return false;
            code = true;
        } else if (f.size() == 2 && key == "project" && !project) {
            record.project = Text(f[1]);
            project = true;
        } else if (f.size() == 3 && (key == "in" || key == "out")) {
            // fromHex skips characters that are not hex digits, so the digest is turned back into
            // hex and compared with the field. That also refuses upper case.
            const QByteArray digest = QByteArray::fromHex(f[2]);
            QMap<QString, QByteArray>& map = key == "in" ? record.inputs : record.outputs;
            const QString name = Text(f[1]);
            if (digest.size() != kDigestBytes || digest.toHex() != f[2] || name.isEmpty() || map.contains(name))
                return false;
            map.insert(name, digest);
        } else {
            return false;
        }
    }
    return model && code && project;
}

QByteArray Digest(const QString& path)
{
    QFile f;
    if (!g_OpenRegularFile(path, f))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An empty result can only mean failure, as even an empty file has a digest of 32 bytes. The
    // error is checked too, so that a read broken off midway does not pass for a shorter file.
    return hash.addData(&f) && f.error() == QFileDevice::NoError ? hash.result() : QByteArray();
}

QByteArray DigestText(const QString& text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

namespace {
// What the compile reads of an input now: the part it reads where only a part counts.
QByteArray DigestInput(const tagProjectNow& now, const QString& path)
{
    // A measured part takes the place of the file, which is then not opened at all.
    const auto part = now.measured.constFind(path);
    return part != now.measured.cend() ? *part : Digest(now.folder + u'/' + path);
}
}  // namespace

QMap<QString, QByteArray> DigestOutputs(const QString& release)
{
    QMap<QString, QByteArray> out;
    for (const QString& name : DownloadFiles())
        if (const QByteArray d = Digest(release + u'/' + name); !d.isEmpty())
            out.insert(name, d);
    return out;
}

tagCompileRecord Start(const tagProjectNow& now)
{
    // The digests are those of the moment of the call. Taken before the compile reads, they make
    // an input edited during the compile show up as changed later.
    tagCompileRecord record;
    record.model = now.model;
    record.code = now.code;
    record.project = now.identity;
    // An input that cannot be read is not recorded: the next look finds it changed.
    for (auto it = now.inputs.cbegin(); it != now.inputs.cend(); ++it)
        if (const QByteArray d = DigestInput(now, it.key()); !d.isEmpty())
            record.inputs.insert(it.key(), d);
    return record;
}

tagExamined Examine(const tagProjectNow& now)
{
    tagExamined e;
    const QString release = Release(now.folder);
    if (!QFileInfo::exists(release + QStringLiteral("PLCAPP.UCD")))
        return e;
    tagCompileRecord record;
    if (!ReadRecord(now.folder, record)) {
        e.state = EState::Unrecorded;
        return e;
    }
    // The first difference found decides the state. With another model and an edited input the
    // result is OtherModel, and names stays empty.
    if (record.model != now.model || record.code != now.code) {
        e.state = EState::OtherModel;
        e.recordedModel = record.model;
        return e;
    }
    if (record.project != now.identity) {
        e.state = EState::OtherProject;
        return e;
    }
    const QMap<QString, QByteArray> outputs = DigestOutputs(release);
    // value() gives an empty array for a missing entry, so a file absent both then and now counts
    // as equal, while one that has since vanished or appeared is named.
    for (const QString& name : DownloadFiles())
        if (outputs.value(name) != record.outputs.value(name))
            e.names << name;
    if (!e.names.isEmpty()) {
        e.state = EState::FilesChanged;
        return e;
    }
    auto add = [&e](const QString& title) {
        if (!e.names.contains(title))
            e.names << title;
    };
    for (auto it = now.inputs.cbegin(); it != now.inputs.cend(); ++it) {
        // A new input has no entry, and an unreadable one gives an empty digest that no decoded
        // entry can equal; both count as changed.
        const auto was = record.inputs.constFind(it.key());
        if (was == record.inputs.cend() || DigestInput(now, it.key()) != *was)
            add(it.value());
    }
    // A removed input has no title any more, so its file name stands in: "sub/a.b.txt" is named
    // "a.b".
    for (auto it = record.inputs.cbegin(); it != record.inputs.cend(); ++it)
        if (!now.inputs.contains(it.key()))
            add(QFileInfo(it.key()).completeBaseName());
    e.state = e.names.isEmpty() ? EState::Current : EState::Changed;
    return e;
}

bool Write(const QString& folder, const tagCompileRecord& record)
{
    return g_WriteFileAtomic(Release(folder) + FileName(), Encode(record));
}

void Refresh(const tagProjectNow& now, const QStringList& outputs, const QStringList& inputs)
{
    tagCompileRecord record;
    // A record of another model or project must not take new digests, or it would vouch for files
    // it does not describe.
    if (!ReadRecord(now.folder, record) || !SameCompileTarget(record, now))
        return;
    for (const QString& name : outputs) {
        const QByteArray d = Digest(Release(now.folder) + name);
        if (d.isEmpty())
            record.outputs.remove(name);
        else
            record.outputs.insert(name, d);
    }
    // An input that cannot be read loses its entry, as in Start, so Examine goes on naming it
    // while the project lists it.
    for (const QString& path : inputs) {
        const QByteArray d = DigestInput(now, path);
        if (d.isEmpty())
            record.inputs.remove(path);
        else
            record.inputs.insert(path, d);
    }
    Write(now.folder, record);
}

}  // namespace compilerecord
