#pragma once
// Shared set-up of the query library tests: the installation folder of the build (whose config/
// holds the five model libraries) or a temporary installation with chosen libraries.
#include "extlib/queryer/queryer.h"
#include "platform/core/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "platform/testing/testpaths.h"

namespace qtest {

inline const char* const kModels[] = {"NX40", "NX46", "NX24", "NX20", "NX60"};

// Points the installation at a folder for the lifetime of the object.
class ScopedProgramFolder {
public:
    explicit ScopedProgramFolder(const QString& folder) { g_SetProgramFolder(folder); }
    ~ScopedProgramFolder() { g_SetProgramFolder(QString()); }
};

inline QString ModelPath(const QString& model) { return g_fGetConfigPath() + u'/' + model + QStringLiteral(".so"); }

// A temporary installation whose config/ holds copies of the named model libraries and fixtures.
class TempInstall {
public:
    TempInstall(const QStringList& models, const QStringList& fixtures)
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        m_config = m_dir.path() + QStringLiteral("/config");
        for (const QString& m : models)
            Copy(g_TestBinPath(QStringLiteral("config/")) + m + QStringLiteral(".so"), m + QStringLiteral(".so"));
        for (const QString& f : fixtures)
            Copy(g_TestBinPath(QStringLiteral("../extlib/queryer/fixtures/")) + f + QStringLiteral(".so"), f + QStringLiteral(".so"));
        m_folder = std::make_unique<ScopedProgramFolder>(m_dir.path());
    }
    QString Config() const { return m_config; }
    QString Path(const QString& name) const { return m_config + u'/' + name + QStringLiteral(".so"); }

private:
    void Copy(const QString& from, const QString& name)
    {
        ASSERT_TRUE(QFile::copy(from, m_config + u'/' + name)) << from.toStdString();
    }
    QTemporaryDir m_dir;
    QString m_config;
    std::unique_ptr<ScopedProgramFolder> m_folder;
};

// Both queryers of a model of the build's installation, released at the end of the scope.
struct ModelQueryers {
    IHardwareQueryer* hw = nullptr;
    IInstructionQueryer* ins = nullptr;
    ModelQueryers(const QString& model, int language = 2052)
    {
        IQueryerCreater creater(language);
        EXPECT_TRUE(creater.CreateGCMQueryer(ModelPath(model), hw, ins)) << creater.ErrorString().toStdString();
    }
    ~ModelQueryers()
    {
        if (hw)
            hw->Release();
        if (ins)
            ins->Release();
    }
    ModelQueryers(const ModelQueryers&) = delete;
    ModelQueryers& operator=(const ModelQueryers&) = delete;
};

class InstalledModels : public ::testing::Test {
protected:
    ScopedProgramFolder m_folder{g_TestBinDir()};
};

} // namespace qtest
