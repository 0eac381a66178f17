// The compile's record of what it made and from what, held against the project as it stands:
// only the files this project compiled for its model, unchanged since, are its own.
#include "mainframe/compilerecord.h"
#include "platform/core/fileio.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using compilerecord::EState;

namespace {
// A throwaway project on disk with the description of it that compilerecord works from. The
// constructor writes the sources and the files of "Release" and fills `now` to match. A case calls
// Compiled, then disturbs either the files or `now`, and Examine holds the two against the record.
// The folder is removed with the object, so no case sees the files of another.
struct Project {
    QTemporaryDir dir;
    compilerecord::tagProjectNow now;
    Project()
    {
        now.folder = dir.path();
        now.model = QStringLiteral("NX40");
        now.code = 80;
        now.identity = QStringLiteral("Line.tprj\n2024-05-01 08:00:00");
        now.inputs = {{QStringLiteral("POUS/MAIN.IL"), QStringLiteral("MAIN")},
                      {QStringLiteral("DATA/SysCfgInfo.SSC"), QStringLiteral("configuration")},
                      {QStringLiteral("Line.tprj"), QStringLiteral("properties")}};
        Put("POUS/MAIN.IL", "LD X0\nOUT Y0\nEND");
        Put("DATA/SysCfgInfo.SSC", "system block");
        Put("Line.tprj", "project");
        // Each file holds its own name as its content, so no two of them are alike. They must be
        // there before Compiled takes their digests.
        for (const char* name : {"PLCAPP.UCD", "PLCAPP.POU", "PLCAPP.SSC", "PLCAPP.DB"})
            Put(QStringLiteral("Release/%1").arg(QLatin1String(name)), name);
    }
    // ASSERT_TRUE needs a function returning void and leaves only that function. After a failed
    // write the test is marked as failed, but the caller runs on.
    void Put(const QString& path, const QByteArray& bytes) const
    {
        const QString full = now.folder + u'/' + path;
        QDir().mkpath(QFileInfo(full).absolutePath());
        ASSERT_TRUE(g_WriteFileAtomic(full, bytes));
    }
    // The compile of the project as it stands wrote the files of "Release" and its record.
    void Compiled() const
    {
        // Start takes what `now` says; the outputs are digested from the files in "Release", so
        // those must be written first.
        tagCompileRecord r = compilerecord::Start(now);
        r.outputs = compilerecord::DigestOutputs(now.folder + QStringLiteral("/Release"));
        ASSERT_TRUE(compilerecord::Write(now.folder, r));
    }
    QString Record() const { return now.folder + QStringLiteral("/Release/") + compilerecord::FileName(); }
};
}  // namespace

TEST(CompileRecord, ReleaseIsTheProjectsOwnOnlyAsItsRecordSays)
{
    const struct {
        const char* what;
        std::function<void(Project&)> after;  // what happened after the compile
        EState state;
        // What Examine names: inputs by the name given in now.inputs, download files by their file
        // name.
        QStringList names;
    } cases[] = {
        {"nothing since", [](Project&) {}, EState::Current, {}},
        {"no program compiled", [](Project& p) { QFile::remove(p.now.folder + QStringLiteral("/Release/PLCAPP.UCD")); }, EState::NoFiles, {}},
        {"files without a record", [](Project& p) { QFile::remove(p.Record()); }, EState::Unrecorded, {}},
        {"a record cut short", [](Project& p) { QFile(p.Record()).resize(QFileInfo(p.Record()).size() - 5); }, EState::Unrecorded, {}},
        {"the project is an NX20 now", [](Project& p) { p.now.model = QStringLiteral("NX20"), p.now.code = 50; }, EState::OtherModel, {}},
        {"the model's code differs", [](Project& p) { p.now.code = 90; }, EState::OtherModel, {}},
        {"another project", [](Project& p) { p.now.identity = QStringLiteral("Line.tprj\n2024-05-01 08:00:01"); }, EState::OtherProject, {}},
        {"a download file replaced", [](Project& p) { p.Put(QStringLiteral("Release/PLCAPP.DB"), "other"); }, EState::FilesChanged,
         {QStringLiteral("PLCAPP.DB")}},
        {"a download file the compile did not write", [](Project& p) { p.Put(QStringLiteral("Release/PLCAPP.GVT"), "gvt"); },
         EState::FilesChanged, {QStringLiteral("PLCAPP.GVT")}},
        {"a program changed", [](Project& p) { p.Put(QStringLiteral("POUS/MAIN.IL"), "LD X1\nOUT Y0\nEND"); }, EState::Changed,
         {QStringLiteral("MAIN")}},
        {"the same bytes written again", [](Project& p) { p.Put(QStringLiteral("POUS/MAIN.IL"), "LD X0\nOUT Y0\nEND"); }, EState::Current, {}},
        {"a program added",
         [](Project& p) {
             // The file and its entry in now.inputs come together. The case of the deleted program
             // takes away the entry alone and leaves the file on disk: the list in `now` says what
             // belongs to the project, and MAIN is still named although the list no longer has it.
             p.Put(QStringLiteral("POUS/SBR_1.IL"), "SRET");
             p.now.inputs.insert(QStringLiteral("POUS/SBR_1.IL"), QStringLiteral("SBR_1"));
         },
         EState::Changed, {QStringLiteral("SBR_1")}},
        {"a program deleted", [](Project& p) { p.now.inputs.remove(QStringLiteral("POUS/MAIN.IL")); }, EState::Changed, {QStringLiteral("MAIN")}},
        {"the data block compiled alone",
         [](Project& p) {
             // By itself this would be the case of the replaced download file above. Refresh
             // brings the record up to the new bytes, so the state is Current again. DatBlock.DB
             // is passed too although this project has no such file, and that must not disturb the
             // result.
             p.Put(QStringLiteral("Release/PLCAPP.DB"), "the block compiled again");
             compilerecord::Refresh(p.now, {QStringLiteral("PLCAPP.DB"), QStringLiteral("DatBlock.DB")}, {});
         },
         EState::Current, {}},
        {"a data block compiled alone for another model",
         [](Project& p) {
             p.Put(QStringLiteral("Release/PLCAPP.DB"), "the block compiled again");
             // The code is 90 only during Refresh, against 80 in the record, so the new bytes must
             // not be taken into it. It is set back because Examine would otherwise answer
             // OtherModel and hide the changed file.
             p.now.code = 90;
             compilerecord::Refresh(p.now, {QStringLiteral("PLCAPP.DB")}, {});
             p.now.code = 80;
         },
         EState::FilesChanged, {QStringLiteral("PLCAPP.DB")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Project p;
        p.Compiled();
        c.after(p);
        const compilerecord::tagExamined e = compilerecord::Examine(p.now);
        EXPECT_EQ(int(e.state), int(c.state));
        EXPECT_EQ(e.names, c.names);
        // The recorded model is told only for OtherModel. It is NX40 in both such cases, also
        // where the model's name agrees and only the code differs (80 recorded, 90 now).
        EXPECT_EQ(e.recordedModel, c.state == EState::OtherModel ? QStringLiteral("NX40") : QString());
        // Changed sources do not make the files foreign: they still come from a compile of this
        // project, only an older one.
        EXPECT_EQ(e.Own(), c.state == EState::Current || c.state == EState::Changed);
    }
}

// Names that hold the record's own separators come back as written; anything the writer does not
// write is refused.
TEST(CompileRecord, TheReaderTakesWhatTheWriterWritesAndNothingElse)
{
    tagCompileRecord r;
    r.model = QStringLiteral("NX40");
    r.code = 80;
    r.project = QStringLiteral("线 1.tprj\n2024-05-01 08:00:00");
    // The name holds a tab, a line end and a literal "%20". An escape that left the percent sign
    // alone would bring "%20" back as a space.
    r.inputs.insert(QStringLiteral("POUS/a\tb%20c\nd.IL"), QByteArray(32, '\x01'));
    r.outputs.insert(QStringLiteral("PLCAPP.UCD"), QByteArray(32, '\xfe'));
    const QByteArray good = compilerecord::Encode(r);
    tagCompileRecord back;
    ASSERT_TRUE(compilerecord::Decode(good, back));
    EXPECT_EQ(back, r);

    // 0xab gives hex digits with letters, so the row in upper case really differs from this one; a
    // digest of 0x01 bytes would read the same in both.
    const QByteArray digest = QByteArray(32, '\xab').toHex();
    const struct {
        const char* what;
        QByteArray bytes;
    } refused[] = {
        {"empty", {}},
        {"another first line", QByteArray(good).replace("NXCR 1", "NXCR 2")},
        {"without its last line end", good.chopped(1)},
        {"no model", "NXCR 1\ncode\t80\nproject\tp\n"},
        {"the model twice", "NXCR 1\nmodel\ta\nmodel\tb\ncode\t80\nproject\tp\n"},
        {"a code that is no number", "NXCR 1\nmodel\ta\ncode\t8x\nproject\tp\n"},
        {"a code with a sign", "NXCR 1\nmodel\ta\ncode\t+80\nproject\tp\n"},
        {"a short digest", "NXCR 1\nmodel\ta\ncode\t80\nproject\tp\nin\tf\t0102\n"},
        {"a digest in upper case", "NXCR 1\nmodel\ta\ncode\t80\nproject\tp\nin\tf\t" + digest.toUpper() + "\n"},
        {"a file twice", "NXCR 1\nmodel\ta\ncode\t80\nproject\tp\nout\tf\t" + digest + "\nout\tf\t" + digest + "\n"},
        {"a file without a name", "NXCR 1\nmodel\ta\ncode\t80\nproject\tp\nin\t\t" + digest + "\n"},
        {"an unknown line", "NXCR 1\nmodel\ta\ncode\t80\nproject\tp\nmore\n"},
        {"an empty line", "NXCR 1\nmodel\ta\ncode\t80\n\nproject\tp\n"},
        {"beyond the cap", good + QByteArray(compilerecord::nMaxBytes, '\n')},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // Only the answer is checked here, not what a refused text leaves in `back`.
        EXPECT_FALSE(compilerecord::Decode(c.bytes, back));
    }
}
