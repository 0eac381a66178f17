// What an upload takes and what it does not, from the parts asked for, what the controller holds
// and the project it replaces: the losses named before the project goes and at the upload's end.
#include "extlib/tavrin/communicater.h"
#include "mainframe/uploadreport.h"
#include "platform/core/strings.h"
#include <gtest/gtest.h>

namespace {
tagGCMInfo Holds(bool program, bool sysBlock, bool dataBlock)
{
    tagGCMInfo info;
    info.dwUCodeSize = info.dwPOUSize = program ? 100 : 0;
    info.dwSysBlockSize = sysBlock ? 100 : 0;
    info.dwDataBlockSize = dataBlock ? 100 : 0;
    return info;
}
QString P(const char* part) { return g_DialogText(QString::fromUtf8(part)); }
}  // namespace

TEST(UploadOutlook, NamesWhatDoesNotComeBackAndWhatAReplacedProjectLoses)
{
    tagReplacedProject lines;
    lines.path = QStringLiteral("/p/Line/Line.tprj");
    lines.programs = {QStringLiteral("MAIN"), QStringLiteral("SBR_1"), QStringLiteral("INT_1")};
    lines.monitorTables = {QStringLiteral("EMT_1")};
    lines.description = true;
    tagReplacedProject bare;
    bare.path = lines.path;
    tagReplacedProject unreadable = bare;
    unreadable.readable = false;
    const struct {
        const char* what;
        tagUploadAsked asked;
        tagGCMInfo info;
        tagReplacedProject replaced;
        QStringList taken, notHeld;
        QStringList gone;
        int neverTravel;
        bool loses, whole;
    } cases[] = {
        {"all into a new folder", {}, Holds(true, true, true), {}, {P("应用程序"), P("系统块"), P("用户数据块")}, {}, {}, 0, false, true},
        {"empty controller", {}, Holds(false, true, false), {}, {P("系统块")}, {P("应用程序"), P("用户数据块")}, {}, 0, false, false},
        {"program unticked over programs", {false, true, true}, Holds(true, true, true), lines, {P("系统块"), P("用户数据块")}, {},
         lines.programs, 2, true, false},
        {"no program held over programs", {}, Holds(false, true, true), lines, {P("系统块"), P("用户数据块")}, {P("应用程序")},
         lines.programs, 2, true, false},
        {"program comes over programs", {}, Holds(true, true, true), lines, {P("应用程序"), P("系统块"), P("用户数据块")}, {}, {}, 2,
         true, false},
        {"whole over a bare project", {}, Holds(true, true, true), bare, {P("应用程序"), P("系统块"), P("用户数据块")}, {}, {}, 0, false,
         true},
        {"system block left out over a project", {true, false, true}, Holds(true, true, true), bare, {P("应用程序"), P("用户数据块")}, {},
         {}, 0, true, false},
        {"unreadable project", {}, Holds(true, true, true), unreadable, {P("应用程序"), P("系统块"), P("用户数据块")}, {}, {}, 0, true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const tagUploadOutlook o = g_UploadOutlook(c.asked, c.info, c.replaced);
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
            EXPECT_TRUE(report.contains(c.notHeld[0].left(2))) << report.toStdString();
        }
    }
}
