#pragma once
// A program folder of its own for the guide tests: the build's configuration folder (the model
// libraries) and language bundle linked in, and a plug-in folder holding copies of the test
// guides (tests/guides) a test installs. The test points the program folder at it.
#include "platform/core/paths.h"
#include "platform/testing/testpaths.h"
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace guidetest {

// The built test guide lib<name>.so.
inline QString BuiltGuide(const QString& name)
{
    return QDir::cleanPath(g_TestBinDir() + QStringLiteral("/../tests/guides/lib") + name + QStringLiteral(".so"));
}

class CGuideInstallation {
public:
    CGuideInstallation()
    {
        QDir(Folder()).mkpath(QStringLiteral("plugins"));
        QFile::link(g_TestBinPath(QStringLiteral("config")), Folder() + QStringLiteral("/config"));
        QFile::link(g_TestBinPath(QStringLiteral("languages.rcc")), Folder() + QStringLiteral("/languages.rcc"));
    }
    QString Folder() const { return m_dir.path(); }
    QString Plugins() const { return Folder() + QStringLiteral("/plugins"); }
    // Copies a built test guide into the plug-in folder, under another file name when given.
    bool Install(const QString& name, const QString& fileName = {}) const
    {
        const QString target = fileName.isEmpty() ? QStringLiteral("lib") + name + QStringLiteral(".so") : fileName;
        return QFile::copy(BuiltGuide(name), Plugins() + u'/' + target);
    }
    // Whether a library of the plug-in folder is mapped into this process now.
    bool IsLoaded(const QString& fileName) const
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            return false;
        const QByteArray needle = QFileInfo(Plugins() + u'/' + fileName).canonicalFilePath().toUtf8();
        return !needle.isEmpty() && maps.readAll().contains(needle);
    }
    bool AnyLoaded() const
    {
        for (const QString& f : QDir(Plugins()).entryList(QDir::Files))
            if (IsLoaded(f))
                return true;
        return false;
    }

private:
    QTemporaryDir m_dir;
};

// The test guide's dialog: what it was handed, and its script.
inline QString Received(QDialog& dlg)
{
    auto* label = dlg.findChild<QLabel*>(QStringLiteral("received"));
    return label ? label->text() : QString();
}
inline QPlainTextEdit* Script(QDialog& dlg)
{
    return dlg.findChild<QPlainTextEdit*>(QStringLiteral("script"));
}

}  // namespace guidetest
