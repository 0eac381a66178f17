// What an upload takes and what it does not, from the parts asked for, what the controller holds
// and the project it replaces: the losses named before the project goes and at the upload's end.
#include "extlib/compiler/ucodefile.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/uploadreport.h"
#include "platform/core/fileio.h"
#include "platform/core/strings.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A part the controller holds gets a size of 100 and a part it lacks gets 0. The program flag sets
// dwUCodeSize and dwPOUSize together, so no row has one of them without the other.
tagGCMInfo Holds(bool program, bool sysBlock, bool dataBlock)
{
    tagGCMInfo info;
    info.dwUCodeSize = info.dwPOUSize = program ? 100 : 0;
    info.dwSysBlockSize = sysBlock ? 100 : 0;
    info.dwDataBlockSize = dataBlock ? 100 : 0;
    return info;
}
// Expected part names pass through g_DialogText, so rows compare with the text that function
// returns rather than with the bare literal.
QString P(const char* part) { return g_DialogText(QString::fromUtf8(part)); }
}  // namespace

// Each row gives g_UploadOutlook one upload and checks its lists and its two verdicts. The
// verdicts are not opposites: an empty controller with no project to replace loses nothing, yet
// the upload is not whole.
TEST(UploadOutlook, NamesWhatDoesNotComeBackAndWhatAReplacedProjectLoses)
{
    tagReplacedProject lines;
    lines.path = QStringLiteral("/p/Line/Line.tprj");
    // Names are matched with their case: when Main, SBR_1 and INT_1 come back, MAIN still counts
    // as gone.
    lines.programs = {QStringLiteral("MAIN"), QStringLiteral("SBR_1"), QStringLiteral("INT_1")};
    lines.monitorTables = {QStringLiteral("EMT_1")};
    lines.description = true;
    tagReplacedProject bare;
    bare.path = lines.path;
    // The copy lists no programs, tables or description, so the readable flag alone has to turn
    // the outlook into a loss.
    tagReplacedProject unreadable = bare;
    unreadable.readable = false;
    const struct {
        const char* what;
        // The flags stand for program, system block and user data block, in that order. An empty
        // initializer asks for all three.
        tagUploadAsked asked;
        tagGCMInfo info;
        tagReplacedProject replaced;
        QStringList came;  // the programs the controller gave back
        // A part that was not asked for belongs to neither list: with the program unticked,
        // notHeld stays empty although the program is not taken.
        QStringList taken, notHeld;
        QStringList gone;
        // The project in lines, with a monitor table and a description, gives 2; the bare one
        // gives 0. With 2, the upload loses something even if all three parts and every program
        // come.
        int neverTravel;
        bool loses, whole;
    } cases[] = {
        {"all into a new folder", {}, Holds(true, true, true), {}, lines.programs, {P("应用程序"), P("系统块"), P("用户数据块")}, {}, {}, 0, false, true},
        {"empty controller", {}, Holds(false, true, false), {}, {}, {P("系统块")}, {P("应用程序"), P("用户数据块")}, {}, 0, false, false},
        {"program unticked over programs", {false, true, true}, Holds(true, true, true), lines, {}, {P("系统块"), P("用户数据块")}, {},
         lines.programs, 2, true, false},
        {"no program held over programs", {}, Holds(false, true, true), lines, {}, {P("系统块"), P("用户数据块")}, {P("应用程序")},
         lines.programs, 2, true, false},
        {"program comes over programs", {}, Holds(true, true, true), lines, lines.programs, {P("应用程序"), P("系统块"), P("用户数据块")},
         {}, {}, 2, true, false},
        {"main program alone comes over programs", {}, Holds(true, true, true), lines, {QStringLiteral("MAIN")},
         {P("应用程序"), P("系统块"), P("用户数据块")}, {}, {QStringLiteral("SBR_1"), QStringLiteral("INT_1")}, 2, true, false},
        {"programs of other names come over a main program", {}, Holds(true, true, true), lines,
         {QStringLiteral("Main"), QStringLiteral("SBR_1"), QStringLiteral("INT_1")}, {P("应用程序"), P("系统块"), P("用户数据块")}, {},
         {QStringLiteral("MAIN")}, 2, true, false},
        {"whole over a bare project", {}, Holds(true, true, true), bare, {QStringLiteral("MAIN")}, {P("应用程序"), P("系统块"), P("用户数据块")}, {}, {}, 0, false,
         true},
        {"system block left out over a project", {true, false, true}, Holds(true, true, true), bare, {}, {P("应用程序"), P("用户数据块")}, {},
         {}, 0, true, false},
        {"unreadable project", {}, Holds(true, true, true), unreadable, {}, {P("应用程序"), P("系统块"), P("用户数据块")}, {}, {}, 0, true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const tagUploadOutlook o = g_UploadOutlook(c.asked, c.info, c.replaced, c.came);
        EXPECT_EQ(o.taken, c.taken);
        EXPECT_EQ(o.notHeld, c.notHeld);
        EXPECT_EQ(o.programsGone, c.gone);
        EXPECT_EQ(o.neverTravel.size(), c.neverTravel);
        EXPECT_EQ(o.LosesSomething(), c.loses);
        EXPECT_EQ(o.Whole(), c.whole);
        // Every program that goes is named in the question and again at the end.
        const QString report = o.Report().join(u'\n');
        for (const QString& name : c.gone) {
            EXPECT_TRUE(o.Question().contains(name)) << name.toStdString();
            EXPECT_TRUE(report.contains(name)) << name.toStdString();
        }
        if (!c.notHeld.isEmpty()) {
            // Only the first two characters of the first missing part are looked for, so the
            // report may word the rest differently.
            EXPECT_TRUE(report.contains(c.notHeld[0].left(2))) << report.toStdString();
        }
    }
}

// The programs an upload brought are read from the program information it fetched: those in the
// code and those the code leaves out; none from a file that is not one.
TEST(UploadOutlook, TheProgramsThatCameAreReadFromTheProgramInformation)
{
    QTemporaryDir dir;
    CPouImage pou;
    pou.m_programs.resize(2);
    pou.m_programs[0].name = QStringLiteral("MAIN");
    pou.m_programs[1].name = QStringLiteral("SBR_1");
    pou.m_leftOut.resize(1);
    // A program in the left-out list must be reported too, after those in m_programs, as the
    // expected order below shows.
    pou.m_leftOut[0].name = QStringLiteral("INT_1");
    const QString file = dir.filePath(QStringLiteral("PLCAPP.POU"));
    // An assertion, not an expectation: without the file the reads below would test nothing.
    ASSERT_TRUE(g_WriteFileAtomic(file, pou.Encode()));
    EXPECT_EQ(g_UploadedPrograms(file), (QStringList{QStringLiteral("MAIN"), QStringLiteral("SBR_1"), QStringLiteral("INT_1")}));
    // The same path is overwritten, so names from the first read must not survive into the second.
    ASSERT_TRUE(g_WriteFileAtomic(file, QByteArrayLiteral("not a program file")));
    EXPECT_TRUE(g_UploadedPrograms(file).isEmpty());
    // Nothing was ever written under this name: a file that does not exist also gives an empty
    // list.
    EXPECT_TRUE(g_UploadedPrograms(dir.filePath(QStringLiteral("none"))).isEmpty());
}
