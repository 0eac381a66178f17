#include "extlib/compiler/releaseset.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "platform/core/fileio.h"
#include <QDir>
#include <QLockFile>
#include <QTemporaryDir>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {
const QString kStagePattern = QStringLiteral(".compile-");
const QString kLockName = QStringLiteral(".lock");
const QString kBackupSuffix = QStringLiteral(".old");

fs::path PathOf(const QString& s)
{
    return fs::path(s.toStdString());
}

bool Fail(QString* failed, const QString& what)
{
    if (failed)
        *failed = what;
    return false;
}
}  // namespace

void g_RemoveStaleStages(const QString& projectFolder)
{
    const QDir dir(projectFolder);
    const QFileInfoList stages =
        dir.entryInfoList({kStagePattern + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& stage : stages) {
        // A previous file that could not be put back (or a killed compile's backup) has its
        // last copy there.
        if (!QDir(stage.filePath()).entryList({u'*' + kBackupSuffix}, QDir::Files | QDir::Hidden).isEmpty())
            continue;
        // A compile holds the lock of its folder while it runs; the lock of one that was
        // killed is stale (its process is gone) and can be taken.
        QLockFile lock(stage.filePath() + u'/' + kLockName);
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        lock.unlock();
        QDir(stage.filePath()).removeRecursively();
    }
}

bool g_WriteReleaseSet(const QString& projectFolder, const QMap<QString, QByteArray>& files, const QStringList& owned,
                       QString* failed, QString* kept, const ReleaseRename& renameHook)
{
    const auto move = [&](const fs::path& from, const fs::path& to, std::error_code& ec) {
        if (!renameHook)
            return fs::rename(from, to, ec);
        ec = renameHook(QString::fromStdString(from.string()), QString::fromStdString(to.string()))
                 ? std::error_code()
                 : std::make_error_code(std::errc::io_error);
    };
    const QString release = projectFolder + QStringLiteral("/Release");
    g_RemoveStaleStages(projectFolder);
    if (!QDir().mkpath(release))
        return Fail(failed, release);
    QTemporaryDir stage(projectFolder + u'/' + kStagePattern + QStringLiteral("XXXXXX"));
    if (!stage.isValid())
        return Fail(failed, release);
    QLockFile lock(stage.filePath(kLockName));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return Fail(failed, release);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const bool masked = it.key() == ucode::FileName(ucode::emUCD) || it.key() == ucode::FileName(ucode::emDB);
        if (!g_WriteFileAtomic(stage.filePath(it.key()), masked ? CUCodeCrypt::Encrypt(it.value()) : it.value()))
            return Fail(failed, it.key());
    }

    // The files of the new set, then the old ones the set no longer holds.
    QStringList names = files.keys();
    for (const QString& name : owned)
        if (!files.contains(name))
            names << name;
    struct Step {
        fs::path target, backup;
        bool hadOld = false, placedNew = false;
    };
    std::vector<Step> done;
    bool keepStage = false;
    const auto putBack = [&](const Step& step) {
        std::error_code ec;
        move(step.backup, step.target, ec);
        keepStage = keepStage || ec;
    };
    // Puts the previous files back. One that cannot be stays in the stage, which then outlives
    // this call: it holds the last copy.
    auto rollBack = [&] {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            std::error_code ec;
            if (it->placedNew)
                fs::remove(it->target, ec);
            if (it->hadOld)
                putBack(*it);
        }
        if (keepStage) {
            stage.setAutoRemove(false);
            if (kept)
                *kept = QDir::toNativeSeparators(stage.path());
        }
    };
    for (const QString& name : names) {
        Step step;
        step.target = PathOf(release + u'/' + name);
        step.backup = PathOf(stage.filePath(name + kBackupSuffix));
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(step.target, ec);
        step.hadOld = fs::exists(st);
        // Whatever stands there that is not a file of ours (a folder, a link) stays untouched.
        if (step.hadOld && !fs::is_regular_file(st)) {
            rollBack();
            return Fail(failed, name);
        }
        if (step.hadOld) {
            move(step.target, step.backup, ec);
            if (ec) {
                rollBack();
                return Fail(failed, name);
            }
        }
        if (files.contains(name)) {
            move(PathOf(stage.filePath(name)), step.target, ec);
            if (ec) {
                if (step.hadOld)
                    putBack(step);
                rollBack();
                return Fail(failed, name);
            }
            step.placedNew = true;
        }
        done.push_back(step);
    }
    return true;
}
