// The executers through files, threads and posted completions.
#include "cmptestutil.h"
#include "extlib/compiler/cmpsource.h"
#include "extlib/compiler/compiler.h"
#include "extlib/compiler/ldconvert.h"
#include "extlib/gorlen/crypter.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/sfcdata.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "platform/core/fileio.h"
#include "platform/core/messages.h"
#include "platform/core/strings.h"
#include "platform/testing/testutil.h"
#include "sfctestutil.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "extlib/gorlen/sysblockinfo.h"
#include <gtest/gtest.h>

using namespace cmptest;

namespace {

// The window the executers report to.
class CDoneProbe : public CMsgWnd {
public:
    // Keeps the two completion messages in order of arrival and drops other messages, so Wait ends
    // on a job's result and not on unrelated window traffic.
    LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg == WM_COMPILE_DONE || msg == WM_CONVERT_DONE)
            done.push_back({msg, w, l});
        return 0;
    }
    // One completion as it was posted. A compile brings its option in w and its result in l (0
    // done, 1 failed); a conversion brings its result in w, where 0 means converted.
    struct Done {
        UINT msg;
        WPARAM w;
        LPARAM l;
    };
    std::vector<Done> done;
    // Returns at the first completion, or false when the limit runs out. The list is not cleared,
    // so a probe serves one job: with an older entry in it a second Wait would return at once.
    bool Wait() { return testutil::WaitFor([this] { return !done.empty(); }, 60000); }
};

QByteArray Read(const QString& path)
{
    QByteArray b;
    g_ReadWholeFile(path, b, 64 << 20);
    return b;
}

// A project folder with a main program, two subroutines with parameters (one a ladder), an
// interrupt routine and a data block.
class ExecuterTest : public ::testing::Test {
protected:
    // Sets the model up first, because the project settings and the ladder converter take their
    // tables from it; then come the folders, the settings, the source files on disk and last the
    // list that names them. Tests rewrite single files afterwards and hand the same list to the
    // next job.
    void SetUp() override
    {
        ASSERT_TRUE(m.Ok());
        folder = dir.path();
        QDir().mkpath(folder + QStringLiteral("/POUS"));
        QDir().mkpath(folder + QStringLiteral("/DATA"));
        data.SetProjectPath(folder + QStringLiteral("/demo.tprj"));
        data.SetQueryer(m.hw, m.ins);
        data.SetModelCode(int(m.code));
        data.GetSysBlockInfoPtr()->SetU8(tagSysBlockInfo::nAdvancedFlags, 0x08);  // the data block takes effect
        CGVTItem speed;
        speed.SetSymbol(QStringLiteral("speed"));
        speed.SetAddress(QStringLiteral("D100"));
        speed.SetDataType(4);
        data.GetGVTList()->Add(speed);
        messages.SetOutputWnd(0);

        // MAIN calls both subroutines with as many operands as they have parameters: speed and D10
        // for in and out of SCALE, M10 for go of PULSE. A change to a parameter list below needs a
        // change here too.
        WriteIL(QStringLiteral("MAIN"), 0, {"LD X0", "OUT Y0", "LD X1", "CALL \"SCALE\" speed D10", "LD X2",
                                          "CALL \"PULSE\" M10", "END"});
        tagSourceFile scale;
        scale.kind = 1;
        scale.lvt = cmpsource::StoreLocals({{QStringLiteral("in"), 0, ucode::emVarInt, {}}, {QStringLiteral("out"), 1, ucode::emVarInt, {}}});
        ASSERT_TRUE(cmpsource::WriteIL(Path(QStringLiteral("SCALE")), {"LD SM0", "ADD #in K2 #out", "SRET"}, scale));
        // A ladder subroutine.
        CLDData ladder;
        QVector<tagCmpMessage> msgs;
        // The converter draws the ladder from three list lines, so no cells are placed by hand. LD
        // #go lands in row 0, column 0, which the source map check of the project compile relies
        // on.
        ASSERT_TRUE(CLadderConverter(m.tables).ToLadder({{"LD #go", {}}, {"OUT Y5", {}}, {"SRET", {}}}, {}, ladder, msgs));
        tagSourceFile pulse;
        pulse.kind = 1;
        pulse.lvt = cmpsource::StoreLocals({{QStringLiteral("go"), 0, ucode::emVarBool, {}}});
        ASSERT_TRUE(cmpsource::WriteLadder(folder + QStringLiteral("/POUS/PULSE.ld"), ladder, pulse));
        WriteIL(QStringLiteral("INT_0"), 2, {"LD M0", "OUT M1", "IRET"});
        ASSERT_TRUE(cmpsource::WriteDataBlock(folder + QStringLiteral("/DATA/db.db"), {"D0 1, 2, 3", "R5 1.5"}));

        // Type tells the language (0 list, 1 ladder, 4 data block) and kind the role (0 main, 1
        // subroutine, 2 interrupt, 3 data block); -1 stands for no number. Positions matter: tests
        // take MAIN as files[0] and the data block as files[4], and the compiled programs keep
        // this order.
        files = {File(1, 0, 0, -1, QStringLiteral("MAIN")), File(2, 0, 1, 0, QStringLiteral("SCALE")),
                 File(3, 1, 1, 1, QStringLiteral("PULSE"), folder + QStringLiteral("/POUS/PULSE.ld")),
                 File(4, 0, 2, 0, QStringLiteral("INT_0")), File(5, 4, 3, -1, QStringLiteral("数据块"), folder + QStringLiteral("/DATA/db.db"))};
    }

    QString Path(const QString& name) const { return folder + QStringLiteral("/POUS/") + name + QStringLiteral(".il"); }
    void WriteIL(const QString& name, int kind, const QStringList& lines)
    {
        tagSourceFile info;
        info.kind = kind;
        ASSERT_TRUE(cmpsource::WriteIL(Path(name), lines, info));
    }
    // An empty path stands for the list file of that name, so ladders, charts and data blocks have
    // to pass theirs.
    tagCmpFile File(int id, int type, int kind, int number, const QString& name, const QString& path = {}) const
    {
        tagCmpFile f;
        f.nID = id;
        f.nType = type;
        f.nKind = kind;
        f.nNumber = number;
        f.strName = name;
        f.strPath = path.isEmpty() ? Path(name) : path;
        return f;
    }
    // Runs a compile and waits for its completion.
    CDoneProbe::Done Run(int option, QList<tagCmpFile> list)
    {
        // The job posts to this probe's window, so the probe has to live until Wait returns. A
        // probe per run keeps the completion of one job from being taken for that of the next.
        CDoneProbe probe;
        ICompileExecuter* job = ICompilerCreater().CreateCompiler(&list, probe.GetSafeHwnd(), option, &data, &messages);
        EXPECT_TRUE(job->Execute());
        // Gives the job up while it may still be working. It finishes and frees itself, the result
        // arrives through the window, and the pointer must not be used from here on.
        job->Release();
        EXPECT_TRUE(probe.Wait());
        // Without a completion l is 99, which matches neither the 0 nor the 1 the tests compare
        // with.
        return probe.done.empty() ? CDoneProbe::Done{0, 0, 99} : probe.done.front();
    }
    // Runs a conversion and waits for its completion; its wParam (0: converted).
    WPARAM Convert(const tagCmpFile& f, int target)
    {
        CDoneProbe probe;
        QList<tagCmpFile> list{f};
        ICompileExecuter* job = ICompilerCreater().CreateConverter(&list, probe.GetSafeHwnd(), target, &data, &messages);
        EXPECT_TRUE(job->Execute());
        job->Release();
        EXPECT_TRUE(probe.Wait());
        // 99 is no success, so a check for 0 fails when nothing arrived. Where a test expects a
        // refusal, 99 would pass its check, but the EXPECT_TRUE on Wait has already failed the
        // test.
        if (probe.done.empty())
            return 99;
        EXPECT_EQ(probe.done.front().msg, UINT(WM_CONVERT_DONE));
        return probe.done.front().w;
    }
    // Lines without a code are left out, so an empty result means that no error or warning code
    // was listed, while the page may still hold the summary line.
    QStringList Codes(int page = emPageCompile) const
    {
        QStringList codes;
        for (int i = 0; i < messages.GetPageCount(page); ++i) {
            tagErrorMessage m;
            messages.GetMessageW(i, page, m);
            if (!m.strCode.isEmpty())
                codes << m.strCode;
        }
        return codes;
    }
    QString Release(const char* name) const { return folder + QStringLiteral("/Release/") + QString::fromLatin1(name); }

    Model m{"NX40"};
    QTemporaryDir dir;
    QString folder;
    // Shared by the jobs of one test, and it keeps the program table from one job to the next.
    // That is why upload tests call ReleasePOUTbl before they look at a new result.
    CDataManageCenter data;
    CErrorCenter messages;
    QList<tagCmpFile> files;
};

}  // namespace

// Two runs over the same folder: the first must succeed and its outputs are taken apart, the
// second has an error in MAIN and must leave them alone. The masked bytes read after the first run
// are the measure for the second.
TEST_F(ExecuterTest, ProjectCompileWritesTheReleaseFilesAndPostsItsCompletion)
{
    const auto done = Run(emCmpProject, files);
    EXPECT_EQ(done.msg, UINT(WM_COMPILE_DONE));
    EXPECT_EQ(done.w, WPARAM(emCmpProject));
    ASSERT_EQ(done.l, 0) << Codes().join(u' ').toStdString();
    for (const char* name : {"PLCAPP.UCD", "PLCAPP.POU", "PLCAPP.GVT", "PLCAPP.SSC", "PLCAPP.DB", "PLCAPP.MAP"})
        EXPECT_TRUE(QFile::exists(Release(name))) << name;
    EXPECT_FALSE(QFile::exists(Release("DatBlock.DB"))) << "the model keeps no data block source";
    EXPECT_FALSE(QFile::exists(Release("PLCAPP1.SSC"))) << "only the older NX20 controllers read it";

    // The code lies masked; unmasked it reads as the documented file.
    const QByteArray masked = Read(Release("PLCAPP.UCD"));
    EXPECT_TRUE(CUCodeCrypt::IsEncrypted(masked));
    QByteArray plain;
    ASSERT_TRUE(CUCodeCrypt::Decrypt(masked, plain));
    CUCodeImage code;
    QString error;
    ASSERT_TRUE(code.Decode(plain, &error)) << error.toStdString();
    // Five files give four programs, as the data block goes into a file of its own. They stand in
    // list order: MAIN, SCALE with two parameters, PULSE with one, then the interrupt routine of
    // kind 2.
    ASSERT_EQ(code.m_programs.size(), 4);
    EXPECT_EQ(code.m_programs[1].params.size(), 2);
    EXPECT_EQ(code.m_programs[2].params.size(), 1);
    EXPECT_EQ(code.m_programs[3].kind, 2);
    // CALL "SCALE" speed D10: the symbol is the address it stands for.
    const tagUInstr& call = code.m_instrs[3];
    // Counting from 0, MAIN compiles to LD X0, OUT Y0, LD X1 and then this call. Link 1 matches
    // SCALE's place in m_programs, and the operand checked below is speed, whose address in the
    // global table is D100.
    EXPECT_EQ(code.Mnemonic(call.code), QStringLiteral("CALL"));
    EXPECT_EQ(call.link, 1u);
    EXPECT_EQ(code.m_operands[call.firstOp + 1].kind, ucode::emOpD);
    EXPECT_EQ(code.m_operands[call.firstOp + 1].value, 100u);
    // The ladder's steps map to its cells.
    CSourceMapImage map;
    ASSERT_TRUE(map.Decode(Read(Release("PLCAPP.MAP"))));
    // -1 is no cell, so the zeros below must come from Find. Step 0 of PULSE is LD #go, drawn in
    // row 0, column 0.
    int a = -1, b = -1;
    ASSERT_TRUE(map.Find(QStringLiteral("PULSE"), 0, a, b));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(Codes().isEmpty()) << Codes().join(u' ').toStdString();
    EXPECT_GT(messages.GetPageCount(emPageCompile), 0) << "the summary line";

    // A compile with errors leaves the previous files as they were.
    WriteIL(QStringLiteral("MAIN"), 0, {"LD X0", "FOO Y0", "END"});
    messages.ClearMessage(emPageCompile);
    const auto failed = Run(emCmpProject, files);
    EXPECT_EQ(failed.l, 1);
    EXPECT_EQ(Read(Release("PLCAPP.UCD")), masked);
    ASSERT_TRUE(Codes().contains(QStringLiteral("E0001")));
    tagErrorMessage first;
    ASSERT_TRUE(messages.GetMessageW(0, emPageCompile, first));
    EXPECT_EQ(first.strFilePath, Path(QStringLiteral("MAIN")));
    // Location kind 3 is a line of a list, counted from 0: FOO Y0 is the second line, hence nLine
    // 1.
    EXPECT_EQ(first.nLocationKind, 3);
    EXPECT_EQ(first.nLine, 1);
    EXPECT_EQ(first.nType, 2);
}

// Runs in a fresh folder with no project compile before it, so the absence of PLCAPP.UCD after
// both runs shows that neither kind of job writes program code.
TEST_F(ExecuterTest, DataBlockAndSingleProgramCompiles)
{
    const auto db = Run(emCmpDataBlock, {files[4]});
    EXPECT_EQ(db.w, WPARAM(emCmpDataBlock));
    EXPECT_EQ(db.l, 0);
    EXPECT_TRUE(QFile::exists(Release("PLCAPP.DB")));
    EXPECT_FALSE(QFile::exists(Release("PLCAPP.UCD")));

    // The missing END is the point of this list; E0007 and result 1 answer its absence.
    WriteIL(QStringLiteral("MAIN"), 0, {"LD X0", "OUT Y0"});
    const auto one = Run(emCmpProgram, {files[0]});
    EXPECT_EQ(one.w, WPARAM(emCmpProgram));
    EXPECT_EQ(one.l, 1);
    EXPECT_TRUE(Codes().contains(QStringLiteral("E0007")));
    EXPECT_FALSE(QFile::exists(Release("PLCAPP.UCD"))) << "checking one program writes nothing";
}

// Covers three jobs that do not simply run to their end under their owner: one refused at Execute,
// one cancelled, one released early. A completion has to be posted in each case, or a window
// waiting for it would wait forever.
TEST_F(ExecuterTest, CompletionIsPostedWhenTheWorkCannotStartOrIsCancelled)
{
    // No model: nothing starts, the failure is still posted.
    CDataManageCenter empty;
    CDoneProbe probe;
    ICompileExecuter* job = ICompilerCreater().CreateCompiler(&files, probe.GetSafeHwnd(), emCmpProject, &empty, &messages);
    EXPECT_FALSE(job->Execute());
    job->Release();
    ASSERT_TRUE(probe.Wait());
    EXPECT_EQ(probe.done[0].l, 1);

    // A long program cancelled at once.
    QStringList big;
    // 20,000 rounds of two lines make 40,000 lines before END, so that the cancel below has work
    // to interrupt. The modulus keeps the coils within M0 to M999.
    for (int i = 0; i < 20000; ++i)
        big << "LD X0" << QStringLiteral("OUT M%1").arg(i % 1000);
    WriteIL(QStringLiteral("MAIN"), 0, big + QStringList{"END"});
    CDoneProbe cancelled;
    job = ICompilerCreater().CreateCompiler(&files, cancelled.GetSafeHwnd(), emCmpProject, &data, &messages);
    ASSERT_TRUE(job->Execute());
    // Cancel asks the job to stop and Wait holds until the work has ended. Both need the job's
    // pointer, so they come before Release.
    job->Cancel();
    EXPECT_TRUE(job->Wait(60000));
    job->Release();
    ASSERT_TRUE(cancelled.Wait());
    EXPECT_EQ(cancelled.done[0].w, WPARAM(emCmpProject));
    // The cancel may lose the race, so both ends are accepted: the compile finished with 0, or it
    // stopped and left no code file. No PLCAPP.UCD was there before, since the first job of this
    // test did not start.
    EXPECT_TRUE(cancelled.done[0].l == 0 || !QFile::exists(Release("PLCAPP.UCD")));

    // Given up before it finished: the work still completes and frees itself.
    CDoneProbe released;
    job = ICompilerCreater().CreateCompiler(&files, released.GetSafeHwnd(), emCmpProject, &data, &messages);
    ASSERT_TRUE(job->Execute());
    job->Release();
    EXPECT_TRUE(released.Wait());
}

// Follows one program from list to ladder and back, then tries two lists that cannot be converted.
// The result lies beside the source, with the name kept and the extension changed, and protection
// is carried along.
TEST_F(ExecuterTest, ConversionWritesTheProgramUnderItsNewExtension)
{
    WriteIL(QStringLiteral("MAIN"), 0, {"// start", "LD X0", "OR Y0", "ANI X1", "OUT Y0", "END"});
    // Protected programs stay protected.
    QByteArray plain, masked;
    ASSERT_TRUE(g_ReadWholeFile(Path(QStringLiteral("MAIN")), plain, 1 << 20));
    ASSERT_TRUE(CCrypter::ProtectBytes(plain, QStringLiteral("secret"), masked));
    ASSERT_TRUE(g_WriteFileAtomic(Path(QStringLiteral("MAIN")), masked));

    ASSERT_EQ(Convert(files[0], emConvertToLD), 0u) << Codes().join(u' ').toStdString();
    const QString ld = folder + QStringLiteral("/POUS/MAIN.LD");
    int flag = 0;
    ASSERT_TRUE(CCrypter::IsCrypted(ld, CCrypter::nFieldOffset, flag));
    EXPECT_TRUE(flag);
    CLDData ladder;
    tagSourceFile info;
    ASSERT_TRUE(cmpsource::ReadLadder(ld, ladder, info));
    EXPECT_FALSE(info.verifier.isEmpty());
    // The five instructions alone would make five elements; a higher count shows that the ladder
    // also holds what stands around them, such as the wires out to the right edge.
    EXPECT_GT(ladder.m_mapElems.size(), 5u);

    tagCmpFile asLadder = files[0];
    asLadder.nType = 1;
    asLadder.strPath = ld;
    ASSERT_EQ(Convert(asLadder, emConvertToIL), 0u);
    QStringList lines;
    ASSERT_TRUE(cmpsource::ReadIL(folder + QStringLiteral("/POUS/MAIN.IL"), lines, info));
    EXPECT_EQ(lines, (QStringList{"// start", "LD X0", "OR Y0", "ANI X1", "OUT Y0", "END"}));

    // A program without steps has no chart: its first line says so and nothing is written.
    messages.ClearMessage(emPageCompile);
    EXPECT_NE(Convert(files[0], emConvertToSFC), 0u);
    EXPECT_TRUE(Codes().contains(QStringLiteral("E1048"))) << Codes().join(u' ').toStdString();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/POUS/MAIN.SFC")));
    // IL that forms no ladder names its line.
    WriteIL(QStringLiteral("MAIN"), 0, {"LD X0", "ANB", "OUT Y0", "END"});
    messages.ClearMessage(emPageCompile);
    QFile::remove(ld);
    EXPECT_NE(Convert(files[0], emConvertToLD), 0u);
    EXPECT_TRUE(Codes().contains(QStringLiteral("E1025")));
    EXPECT_FALSE(QFile::exists(ld));
}

// A step ladder becomes a chart; the chart becomes a ladder and an instruction list again.
TEST_F(ExecuterTest, StepLadderConvertsToAChartAndBack)
{
    WriteIL(QStringLiteral("MAIN"), 0, sfctest::SampleChartIL());
    ASSERT_EQ(Convert(files[0], emConvertToSFC), 0u) << Codes().join(u' ').toStdString();
    tagCmpFile chartFile = files[0];
    chartFile.nType = 2;
    chartFile.strPath = folder + QStringLiteral("/POUS/MAIN.SFC");
    CSFCData chart, expected;
    tagSourceFile info;
    ASSERT_TRUE(cmpsource::ReadChart(chartFile.strPath, chart, info));
    ASSERT_TRUE(sfctest::BuildSampleChart(m.tables, expected));
    EXPECT_EQ(chart.Snapshot(), expected.Snapshot());

    // The chart becomes a ladder, and that ladder becomes both a list and a chart. The list has to
    // match the starting text line for line, the second chart the same snapshot.
    ASSERT_EQ(Convert(chartFile, emConvertToLD), 0u) << Codes().join(u' ').toStdString();
    tagCmpFile ladderFile = files[0];
    ladderFile.nType = 1;
    ladderFile.strPath = folder + QStringLiteral("/POUS/MAIN.LD");
    ASSERT_EQ(Convert(ladderFile, emConvertToIL), 0u) << Codes().join(u' ').toStdString();
    QStringList lines;
    ASSERT_TRUE(cmpsource::ReadIL(folder + QStringLiteral("/POUS/MAIN.IL"), lines, info));
    EXPECT_EQ(lines, sfctest::SampleChartIL());
    ASSERT_EQ(Convert(ladderFile, emConvertToSFC), 0u) << Codes().join(u' ').toStdString();
    ASSERT_TRUE(cmpsource::ReadChart(chartFile.strPath, chart, info));
    EXPECT_EQ(chart.Snapshot(), expected.Snapshot());

    // A chart that has no place for a line of the ladder names its cell.
    CLDData ladder;
    QVector<tagCmpMessage> found;
    ASSERT_TRUE(CLadderConverter(m.tables).ToLadder({{"LD X0", {}}, {"OUT Y0", {}}, {"END", {}}}, {}, ladder, found));
    // Overwrites the ladder of MAIN with a network that has no step. The old chart file is removed
    // as well, so its absence at the end belongs to this conversion.
    ASSERT_TRUE(cmpsource::WriteLadder(ladderFile.strPath, ladder, info));
    messages.ClearMessage(emPageCompile);
    QFile::remove(chartFile.strPath);
    EXPECT_NE(Convert(ladderFile, emConvertToSFC), 0u);
    EXPECT_TRUE(Codes().contains(QStringLiteral("E1048"))) << Codes().join(u' ').toStdString();
    EXPECT_FALSE(QFile::exists(chartFile.strPath));
}

// A program written as a chart comes back from the controller as that chart; code that has no
// chart form comes back as its list, with the reasons as warnings.
TEST_F(ExecuterTest, BackTranslationGivesAChartBack)
{
    CSFCData chart;
    ASSERT_TRUE(sfctest::BuildSampleChart(m.tables, chart));
    const QString chartPath = folder + QStringLiteral("/POUS/MAIN.SFC");
    ASSERT_TRUE(cmpsource::WriteChart(chartPath, chart, tagSourceFile{}));
    // An upload job takes no file list: it reads the plain files in UpLoad and writes its results
    // into Temp, both below the project folder.
    const QString upload = folder + QStringLiteral("/UpLoad/"), temp = folder + QStringLiteral("/Temp/");
    QDir().mkpath(upload);
    // Plays the part of the transfer from the controller: the compiled files are unmasked and laid
    // into UpLoad. Temp and the program table are emptied too, so what is found afterwards comes
    // from the next upload job.
    auto uploadRelease = [&] {
        for (const char* name : {"PLCAPP.UCD", "PLCAPP.POU"}) {
            QByteArray plain;
            ASSERT_TRUE(CUCodeCrypt::Decrypt(Read(Release(name)), plain));
            ASSERT_TRUE(g_WriteFileAtomic(upload + QString::fromLatin1(name), plain));
        }
        QDir(temp).removeRecursively();
        data.ReleasePOUTbl();
    };
    ASSERT_EQ(Run(emCmpProject, {File(1, 2, 0, -1, QStringLiteral("MAIN"), chartPath)}).l, 0) << Codes().join(u' ').toStdString();
    uploadRelease();
    ASSERT_EQ(Run(emCmpUpload, {}).l, 0) << Codes().join(u' ').toStdString();
    CSFCData back;
    tagSourceFile info;
    ASSERT_TRUE(cmpsource::ReadChart(temp + QStringLiteral("MAIN.sfc"), back, info));
    EXPECT_EQ(back.Snapshot(), chart.Snapshot());
    EXPECT_FALSE(QFile::exists(temp + QStringLiteral("MAIN.il")));

    // The same language mark on code without steps.
    WriteIL(QStringLiteral("MAIN"), 0, {"LD X0", "OUT Y0", "END"});
    ASSERT_EQ(Run(emCmpProject, {File(1, 0, 0, -1, QStringLiteral("MAIN"))}).l, 0);
    uploadRelease();
    CPouImage pou;
    ASSERT_TRUE(pou.Decode(Read(upload + QStringLiteral("PLCAPP.POU"))));
    // Compiled from a list, the program is marked 0. The mark 2, that of a chart, makes the upload
    // try a chart on code without steps; it has to fall back to a list and still end with 0, since
    // E1048 is then a warning.
    EXPECT_EQ(pou.m_programs[0].source, 0);
    pou.m_programs[0].source = 2;
    pou.m_texts.clear();  // as a download that carried no program files
    ASSERT_TRUE(g_WriteFileAtomic(upload + QStringLiteral("PLCAPP.POU"), pou.Encode()));
    messages.ClearMessage(emPageCompile);
    ASSERT_EQ(Run(emCmpUpload, {}).l, 0) << Codes().join(u' ').toStdString();
    EXPECT_TRUE(Codes().contains(QStringLiteral("E1048"))) << Codes().join(u' ').toStdString();
    QStringList lines;
    ASSERT_TRUE(cmpsource::ReadIL(temp + QStringLiteral("MAIN.il"), lines, info));
    EXPECT_EQ(lines, (QStringList{"LD X0", "OUT Y0", "END"}));
    EXPECT_FALSE(QFile::exists(temp + QStringLiteral("MAIN.sfc")));
}

// A chart converted into a list or a ladder is the same program: each compiles to the code the
// chart compiles to.
TEST_F(ExecuterTest, AChartConvertedToAListOrALadderCompilesToTheSameCode)
{
    CSFCData chart;
    ASSERT_TRUE(sfctest::BuildSampleChart(m.tables, chart));
    const QString chartPath = folder + QStringLiteral("/POUS/MAIN.SFC");
    ASSERT_TRUE(cmpsource::WriteChart(chartPath, chart, tagSourceFile{}));
    const tagCmpFile chartFile = File(1, 2, 0, -1, QStringLiteral("MAIN"), chartPath);
    ASSERT_EQ(Run(emCmpProject, {chartFile}).l, 0) << Codes().join(u' ').toStdString();
    // Taken now, because the compiles in the loop write PLCAPP.UCD again. Both conversions start
    // from the chart and not from one another's result, so a failure points at one target.
    QByteArray fromChart;
    ASSERT_TRUE(CUCodeCrypt::Decrypt(Read(Release("PLCAPP.UCD")), fromChart));
    for (int target : {int(emConvertToIL), int(emConvertToLD)}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(Convert(chartFile, target), 0u) << Codes().join(u' ').toStdString();
        const QString converted = folder + (target == emConvertToIL ? QStringLiteral("/POUS/MAIN.IL") : QStringLiteral("/POUS/MAIN.LD"));
        messages.ClearMessage(emPageCompile);
        // The type has to agree with the extension chosen above: 0 for the list, 1 for the ladder.
        // The name stays MAIN, so it cannot cause a difference between the codes.
        ASSERT_EQ(Run(emCmpProject, {File(1, target == emConvertToIL ? 0 : 1, 0, -1, QStringLiteral("MAIN"), converted)}).l, 0)
            << Codes().join(u' ').toStdString();
        QByteArray code;
        ASSERT_TRUE(CUCodeCrypt::Decrypt(Read(Release("PLCAPP.UCD")), code));
        EXPECT_EQ(code, fromChart);
    }
}

// The controller's programs come back as they were saved: each program's file (its comments, the
// forms its operands were typed in), its author and description, a routine the code left out,
// and the data block's text, which this model keeps no copy of. What cannot come back so is
// listed with why: a program whose code was changed after its file was carried, the files and
// text of a download that carried none.
TEST_F(ExecuterTest, AnUploadGivesTheProgramsBackAsTheyWereSaved)
{
    // Holds text that code alone cannot give back: a comment line, a trailing comment and 1234
    // typed without its K. Translated from code the same line reads MOV K1234 D10, as the second
    // part of the test shows.
    const QStringList typed = {"// pump station", "LD SM0", "MOV 1234 D10   // set point", "LD X0", "PLS 3000 2 Y0", "END"};
    WriteIL(QStringLiteral("MAIN"), 0, typed);
    const QStringList dbTyped = {"// start values", "D0 1, 2, 3   // pumps", "", "R5 1.5"};
    ASSERT_TRUE(cmpsource::WriteDataBlock(folder + QStringLiteral("/DATA/db.db"), dbTyped));
    // An interrupt routine listed with number -1. The compile still ends with 0 but lists W0000,
    // and the routine later stands in the table with bNumbered false.
    WriteIL(QStringLiteral("INT_X"), 2, {"IRET"});
    QList<tagCmpFile> list = files;
    list[0].strAuthor = QStringLiteral("李工");
    list[0].strDesc = QStringLiteral("泵站主程序");
    list << File(6, 0, 2, -1, QStringLiteral("INT_X"));
    ASSERT_EQ(Run(emCmpProject, list).l, 0) << Codes().join(u' ').toStdString();
    EXPECT_TRUE(Codes().contains(QStringLiteral("W0000")));
    const QString upload = folder + QStringLiteral("/UpLoad/"), temp = folder + QStringLiteral("/Temp/");
    QDir().mkpath(upload);
    // The names are a parameter so that the parts can get out of step: copying the code file alone
    // leaves new code beside the older PLCAPP.POU.
    auto fromRelease = [&](const QStringList& names) {
        for (const QString& name : names) {
            QByteArray plain;
            ASSERT_TRUE(CUCodeCrypt::Decrypt(Read(folder + QStringLiteral("/Release/") + name), plain));
            ASSERT_TRUE(g_WriteFileAtomic(upload + name, plain));
        }
    };
    // An upload starts from an empty Temp folder, table and message page; otherwise a file left by
    // the round before could pass for a result of this one.
    auto uploadAgain = [&] {
        QDir(temp).removeRecursively();
        data.ReleasePOUTbl();
        messages.ClearMessage(emPageCompile);
        EXPECT_EQ(Run(emCmpUpload, {}).l, 0) << Codes().join(u' ').toStdString();
    };
    fromRelease({"PLCAPP.UCD", "PLCAPP.POU", "PLCAPP.GVT", "PLCAPP.DB"});
    uploadAgain();
    for (const char* name : {"MAIN", "SCALE", "INT_0", "INT_X"})
        EXPECT_EQ(Read(temp + QString::fromLatin1(name) + QStringLiteral(".il")), Read(Path(QString::fromLatin1(name)))) << name;
    EXPECT_EQ(Read(temp + QStringLiteral("PULSE.ld")), Read(folder + QStringLiteral("/POUS/PULSE.ld")));
    const QList<tagPOUINFO>& table = data.GetPOuTable()->Items();
    ASSERT_EQ(table.size(), 5);
    EXPECT_EQ(table[0].strAuthor, QStringLiteral("李工"));
    EXPECT_EQ(table[0].strDesc, QStringLiteral("泵站主程序"));
    EXPECT_EQ(table[4].strName, QStringLiteral("INT_X"));
    EXPECT_FALSE(table[4].bNumbered);
    EXPECT_TRUE(table[3].bNumbered);
    QStringList db;
    ASSERT_TRUE(cmpsource::ReadDataBlock(temp + QStringLiteral("DatBlock.DB"), db));
    EXPECT_EQ(db, dbTyped);
    EXPECT_TRUE(data.GetPOuTable()->NotBack().isEmpty()) << data.GetPOuTable()->NotBack().join(u'\n').toStdString();

    // The code changed after the files were carried (a program changed online): that program
    // comes back from its code, and the list names it.
    WriteIL(QStringLiteral("MAIN"), 0, {"LD SM0", "MOV 1234 D10", "LD X0", "OUT Y7", "END"});
    ASSERT_EQ(Run(emCmpProject, list).l, 0) << Codes().join(u' ').toStdString();
    // PLCAPP.POU in UpLoad still carries the old text of MAIN, with PLS where the code now has OUT
    // Y7. MAIN is therefore translated from code, while SCALE, whose code is the same, comes back
    // from its file.
    fromRelease({"PLCAPP.UCD"});
    uploadAgain();
    QStringList lines;
    tagSourceFile info;
    ASSERT_TRUE(cmpsource::ReadIL(temp + QStringLiteral("MAIN.il"), lines, info));
    EXPECT_EQ(lines, (QStringList{"LD SM0", "MOV K1234 D10", "LD X0", "OUT Y7", "END"}));
    EXPECT_EQ(Read(temp + QStringLiteral("SCALE.il")), Read(Path(QStringLiteral("SCALE"))));
    QStringList said = data.GetPOuTable()->NotBack();
    EXPECT_EQ(said.filter(QStringLiteral("MAIN")).size(), 1) << said.join(u'\n').toStdString();

    // A download that carried no files: every program from its code, said once.
    CPouImage pou;
    // Brings in the POU file that belongs to the current code, so the cleared texts are the reason
    // for translating. INT_X had no code, so without m_leftOut nothing of it remains.
    fromRelease({"PLCAPP.POU"});
    ASSERT_TRUE(pou.Decode(Read(upload + QStringLiteral("PLCAPP.POU"))));
    pou.m_texts.clear();
    pou.m_leftOut.clear();
    pou.m_dataBlock.clear();
    ASSERT_TRUE(g_WriteFileAtomic(upload + QStringLiteral("PLCAPP.POU"), pou.Encode()));
    uploadAgain();
    ASSERT_TRUE(cmpsource::ReadIL(temp + QStringLiteral("SCALE.il"), lines, info));
    EXPECT_EQ(lines, (QStringList{"LD SM0", "ADD #in K2 #out", "SRET"}));
    EXPECT_FALSE(QFile::exists(temp + QStringLiteral("INT_X.il")));
    said = data.GetPOuTable()->NotBack();
    EXPECT_EQ(said.size(), 2) << said.join(u'\n').toStdString();
    EXPECT_EQ(said.filter(g_DialogText(QStringLiteral("数据块"))).size(), 1) << said.join(u'\n').toStdString();
}

// Takes the compiled project through an upload and compiles what comes back; equal code before and
// after closes the circle. Then follow an upload with a bad program name and one with the tables
// alone.
TEST_F(ExecuterTest, BackTranslationWritesTheProgramsAndTablesIntoTemp)
{
    ASSERT_EQ(Run(emCmpProject, files).l, 0);
    const QString upload = folder + QStringLiteral("/UpLoad/");
    QDir().mkpath(upload);
    for (const char* name : {"PLCAPP.UCD", "PLCAPP.POU", "PLCAPP.GVT", "PLCAPP.SSC", "PLCAPP.DB"}) {
        QByteArray plain;
        ASSERT_TRUE(CUCodeCrypt::Decrypt(Read(Release(name)), plain));
        ASSERT_TRUE(g_WriteFileAtomic(upload + QString::fromLatin1(name), plain));
    }
    data.ReleasePOUTbl();
    ASSERT_EQ(Run(emCmpUpload, {}).l, 0) << Codes().join(u' ').toStdString();
    const QString temp = folder + QStringLiteral("/Temp/");
    // The ladder subroutine comes back as a ladder, the others as they were written.
    for (const char* name : {"MAIN.il", "SCALE.il", "PULSE.ld", "INT_0.il", "GlobalVarTbl.GVT", "SysCfgInfo.SSC", "DatBlock.DB"})
        EXPECT_TRUE(QFile::exists(temp + QString::fromLatin1(name))) << name;
    const QList<tagPOUINFO>& table = data.GetPOuTable()->Items();
    ASSERT_EQ(table.size(), 4);
    EXPECT_EQ(table[0].strName, QStringLiteral("MAIN"));
    EXPECT_EQ(table[3].nKind, 2);
    QStringList lines;
    tagSourceFile info;
    ASSERT_TRUE(cmpsource::ReadIL(temp + QStringLiteral("SCALE.il"), lines, info));
    EXPECT_EQ(lines, (QStringList{"LD SM0", "ADD #in K2 #out", "SRET"}));
    EXPECT_EQ(cmpsource::ParseLocals(info.lvt).size(), 2);
    QStringList db;
    ASSERT_TRUE(cmpsource::ReadDataBlock(temp + QStringLiteral("DatBlock.DB"), db));
    EXPECT_EQ(db, (QStringList{"D0 1, 2, 3", "R5 1.5"}));

    // The translated programs compile to the code the controller held.
    const QByteArray before = Read(Release("PLCAPP.UCD"));
    QList<tagCmpFile> back;
    int id = 1;
    for (const tagPOUINFO& p : table) {
        // The extension found in Temp decides the language, as PULSE returns as .ld and the others
        // as .il. Ids are just counted up, while kind and number come from the table.
        const bool ladder = QFile::exists(temp + p.strName + QStringLiteral(".ld"));
        back << File(id++, ladder ? 1 : 0, p.nKind, p.nNumber, p.strName,
                     temp + p.strName + (ladder ? QStringLiteral(".ld") : QStringLiteral(".il")));
    }
    ASSERT_EQ(Run(emCmpProject, back).l, 0) << Codes().join(u' ').toStdString();
    EXPECT_EQ(Read(Release("PLCAPP.UCD")), before);

    // A program name that would lead out of the folder is refused.
    CPouImage pou;
    QByteArray plain;
    ASSERT_TRUE(pou.Decode(Read(upload + QStringLiteral("PLCAPP.POU"))));
    // Renames the second program, SCALE, inside the image. One refused name fails the upload as a
    // whole: result 1 with E1108, not a warning.
    pou.m_programs[1].name = QStringLiteral("../../evil");
    ASSERT_TRUE(g_WriteFileAtomic(upload + QStringLiteral("PLCAPP.POU"), pou.Encode()));
    messages.ClearMessage(emPageCompile);
    EXPECT_EQ(Run(emCmpUpload, {}).l, 1);
    EXPECT_TRUE(Codes().contains(QStringLiteral("E1108")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/evil.il")));

    // The tables alone: no program, the tables all the same.
    QFile::remove(upload + QStringLiteral("PLCAPP.UCD"));
    QFile::remove(upload + QStringLiteral("PLCAPP.POU"));
    // Results of the earlier uploads are cleared, so the three table files checked at the end were
    // written by this job. Without programs the upload still counts as done.
    QDir(temp).removeRecursively();
    data.ReleasePOUTbl();
    messages.ClearMessage(emPageCompile);
    ASSERT_EQ(Run(emCmpUpload, {}).l, 0) << Codes().join(u' ').toStdString();
    EXPECT_TRUE(data.GetPOuTable()->Items().isEmpty());
    EXPECT_EQ(QDir(temp).entryList({QStringLiteral("*.il")}, QDir::Files), QStringList());
    for (const char* name : {"GlobalVarTbl.GVT", "SysCfgInfo.SSC", "DatBlock.DB"})
        EXPECT_TRUE(QFile::exists(temp + QString::fromLatin1(name))) << name;
}
