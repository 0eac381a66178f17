// A project whose main program file is damaged opened as the user opens it (File → Open Project
// with the project file chosen): the program's window does not open and the message names the
// file and what is wrong with it; the rest of the project opens and works, and F7's compile page
// names the program, its file and the same cause.
#include "app/project/fileproblem.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/crypter.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/errorcenter.h"
#include "mainframe/tests/showndialog.h"
#include "quillet/tests/windowfixture.h"
#include <cerrno>
#include <unistd.h>

using namespace quillettest;

namespace {
struct DamagedProgram : WindowFixture {};
}  // namespace

TEST_F(DamagedProgram, TheMessageNamesTheFileAndTheCauseAndTheRestOfTheProjectOpens)
{
    ASSERT_TRUE(NewProjectIn(0));
    const int sbrId = app->AddProjectFile(emPOUSubroutine, emFileLD, FALSE);
    ASSERT_TRUE(frame->Router().Route(ID_PROJECT_SAVE));
    const QString project = app->GetProjCenter()->GetProjectPath();
    const tagFileProp main = Record(emFileLD, emPOUMain);
    const QByteArray good = Bytes(main.strPath);
    ASSERT_TRUE(gorlen::IsProgramFile(good));
    QByteArray newer = good;
    newer[8] = char(0x7F);  // the header's version, far beyond this one's
    QByteArray cut = good;
    cut.truncate(CCrypter::nHeaderLen + 3);
    const auto write = [&](const QByteArray& bytes) {
        return [&, bytes] {
            QFile::remove(main.strPath);
            QFile f(main.strPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
    };
    struct Case {
        const char* what;
        std::function<void()> damage;
        int cause;
    };
    std::vector<Case> cases = {
        {"a folder", [&] { QFile::remove(main.strPath); QDir().mkpath(main.strPath); }, EISDIR},
        {"a loop of links", [&] { QFile::remove(main.strPath); QFile::link(main.strPath, main.strPath); }, ELOOP},
        {"a link to nothing in its folder", [&] { QFile::remove(main.strPath); QFile::link(main.strPath + ".gone", main.strPath); }, ENOENT},
        {"30 random bytes", write(QByteArray::fromHex("9c3e11f0a27b5d08c4e6931f77a0b2d5e8194c6f03ba5d2e7c8f1a6b9d04")), kFileErrNotProgram},
        {"zero bytes", write({}), kFileErrEmpty},
        {"cut short after its header", write(cut), kFileErrNotProgram},
        {"from a later version", write(newer), kFileErrNewer},
        {"larger than any program", [&] { write({})(); ASSERT_TRUE(QFile::resize(main.strPath, CCrypter::nMaxFileBytes + 1)); }, kFileErrTooLarge},
    };
    if (::getuid() != 0)  // root reads anyway
        cases.push_back({"not readable", [&] { write(good)(); QFile::setPermissions(main.strPath, QFile::WriteOwner); }, EACCES});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (app->IsProjectOpen())
            frame->Router().Route(ID_PROJECT_CLOSE);
        Settle();
        ASSERT_FALSE(app->IsProjectOpen());
        QFile::setPermissions(main.strPath, QFile::ReadOwner | QFile::WriteOwner);
        if (QFileInfo(main.strPath).isDir())
            QDir(main.strPath).removeRecursively();
        QFile::remove(main.strPath);
        ASSERT_NO_FATAL_FAILURE(c.damage());
        (*prompt)->Clear();
        (*prompt)->AnswerFile(project);
        ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_OPEN));
        Settle();
        ASSERT_TRUE(app->IsProjectOpen()) << "the project opens";
        EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_OPEN_DOCUMENT_FAILED});
        const QString told = (*prompt)->Records().empty() ? QString() : (*prompt)->Records().back().text;
        EXPECT_TRUE(told.contains(main.strPath)) << told.toStdString();
        EXPECT_TRUE(told.contains(g_FileErrorText(c.cause))) << told.toStdString();
        EXPECT_EQ(frame->GetActiveDocument(), nullptr) << "no window of the damaged program";
        // The rest of the project: the subroutine opens in its ladder window.
        EXPECT_TRUE(qobject_cast<CLDView*>(Open(sbrId)));
        EXPECT_TRUE((*prompt)->Ids().size() == 1);
        // F7: the compile page names the program, its file and the same cause.
        CErrorCenter::Instance()->ClearAllMessage();
        ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
        QString compiled;
        for (const tagErrorMessage& m : Page())
            if (m.strCode.startsWith(u'E'))
                compiled = m.strText;
        EXPECT_TRUE(compiled.startsWith(main.strName)) << compiled.toStdString();
        EXPECT_TRUE(compiled.contains(QDir::toNativeSeparators(main.strPath))) << compiled.toStdString();
        EXPECT_TRUE(compiled.contains(g_FileErrorText(c.cause))) << compiled.toStdString();
    }
    frame->CloseAllDocuments();
}
