#pragma once
// Shared set-up of the project tests: the installed model libraries of the build, the string
// table of the environment, scripted prompts and a scripted project property dialog.
#include "app/appservices.h"
#include "app/project/projcenter.h"
#include "app/dialogs/projproperty.h"
#include "app/strovikapp.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <zlib.h>
#include "platform/testing/testpaths.h"

namespace projtest {

inline void LoadStrings()
{
    CStringTable zh;
    // The data folder itself need not exist: resolve the path as text.
    const QString path = QDir::cleanPath(g_SourcePath(QStringLiteral("resources/strings/quillet/2052.tsv")));
    EXPECT_TRUE(zh.Load(path)) << path.toStdString();
    g_SetStringTables(zh, zh, 2052);
}

inline QByteArray ReadAll(const QString& p)
{
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline void WriteAll(const QString& p, const QByteArray& b)
{
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

// The project file form: length word (+ constant) and raw DEFLATE of the UTF-16LE text.
// The bytes of the text as they are packed (for texts that are not UTF-16).
inline QByteArray PackTextBytes(QByteArray text, quint32 constant = CProjCenter::nLengthConstant)
{
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&zs, uLong(text.size()))), 0);
    zs.next_in = reinterpret_cast<Bytef*>(text.data());
    zs.avail_in = uInt(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(int(zs.total_out));
    deflateEnd(&zs);
    const quint32 word = quint32(text.size()) + constant;
    QByteArray file(reinterpret_cast<const char*>(&word), 4);
    return file + out;
}

inline QByteArray PackProject(const QString& xml, quint32 constant = CProjCenter::nLengthConstant)
{
    return PackTextBytes(QByteArray(reinterpret_cast<const char*>(xml.utf16()), xml.size() * 2), constant);
}

inline QString UnpackProject(const QByteArray& file)
{
    quint32 word;
    memcpy(&word, file.constData(), 4);
    const quint32 len = word - CProjCenter::nLengthConstant;
    QByteArray out(len, 0);
    z_stream zs{};
    inflateInit2(&zs, -15);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.constData() + 4));
    zs.avail_in = uInt(file.size() - 4);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = len;
    const int rc = inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return {};
    return QString(reinterpret_cast<const QChar*>(out.constData()), len / 2);
}

// The answers of the project dialogs: the functions a test sets (unset: cancelled).
struct CScriptedProjectPrompts : IProjectPrompts {
    std::function<bool(CProjPropertyModel& model)> property;
    std::function<bool(const QString& word, QString& typed)> password;
    bool RunProjProperty(CProjPropertyModel& model) override { return property && property(model); }
    bool AskPassword(const QString& word, QString& typed) override { return password && password(word, typed); }
};

// An application whose project dialogs the test answers.
struct TestApp : CStrovikApp {
    explicit TestApp(IProjectPrompts* prompts = nullptr)
    {
        if (prompts)
            Services().Provide<IProjectPrompts>(prompts);
    }
    using CStrovikApp::CreateDocTemplates;
};

// The dialog answers: name and folder of the next project; an empty name cancels. The fixture
// answers the project dialogs of the applications it makes (TestApp app(this)).
struct Fixture : ::testing::Test, IProjectPrompts {
    QTemporaryDir dir;
    CScopedScriptedPrompt prompt;
    std::deque<QString> passwords;  // "\x01" cancels
    QString nextName = QStringLiteral("Press");
    QString nextBase;
    QString nextModel = QStringLiteral("NX20");
    int nextEditor = 0;
    int propertyRuns = 0;

    void SetUp() override
    {
        g_SetProgramFolder(g_TestBinDir());
        LoadStrings();
        nextBase = dir.path();
    }
    void TearDown() override { g_SetStringTables({}, {}); }
    bool AskPassword(const QString&, QString& typed) override
    {
        if (passwords.empty() || passwords.front() == QStringLiteral("\x01")) {
            if (!passwords.empty())
                passwords.pop_front();
            return false;
        }
        typed = passwords.front();
        passwords.pop_front();
        return true;
    }
    bool RunProjProperty(CProjPropertyModel& m) override
    {
        ++propertyRuns;
        if (nextName.isEmpty())
            return false;
        m.Init();
        if (m.m_nMode == CProjPropertyModel::emNew) {
            m.m_strModel = nextModel;
            m.m_nEditor = nextEditor;
        }
        m.OnBrowse(nextBase);
        m.OnNameChanged(nextName);
        CProjPropertyModel::Focus focus;
        return m.OnOK(focus);
    }
    QString ProjectPath(const QString& name = QStringLiteral("Press")) const
    {
        return dir.path() + u'/' + name + u'/' + name + QStringLiteral(".tprj");
    }
};

}
