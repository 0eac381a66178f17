// Writing and forcing against nxsim started as a process: the dialogs send, the main window
// handles the answers, and the controller's force table equals the one the environment shows.
#include "frametestutil.h"
#include "forcetestutil.h"
#include "simprocess.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/debugdlg.h"
#include "mainframe/debugdlgmodel.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/modalrunner.h"
#include <QDir>
#include <QFile>

using namespace frametest;

namespace {

using forcetest::Elem;
using forcetest::Input;

// Gives one "address=value" text per element and sorts them as text, so two tables compare equal
// whatever order their maps keep. Map keys are left out, so a difference in keys alone does not
// show.
QStringList Sorted(const CSoftAddrMap& map)
{
    QStringList out;
    for (const auto& [key, rec] : map.GetItems())
        out << rec->strAddr + u'=' + rec->strValue;
    out.sort();
    return out;
}

// Base for the tests that talk to a running simulator. The link is reached through CCommunicater's
// static calls, so nothing but TearDown() separates one test's link from the next.
struct ForceSim : FrameFixture {
    CSimProcess sim;
    void SetUp() override
    {
        FrameFixture::SetUp();
        // A fatal failure inside StartApp() only leaves that function; the macro makes SetUp()
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(StartApp());
        ASSERT_TRUE(NewProject());
        ASSERT_TRUE(sim.Start());
        // Messages from starting up and opening the project are dropped here, so the tests begin
        // with no reports on the page.
        CErrorCenter::Instance()->ClearAllMessage();
    }
    void TearDown() override
    {
        // The link goes first, while the simulator at its other end still runs, and the
        // application fixture goes last.
        CCommunicater::Destroy();
        sim.Stop();
        FrameFixture::TearDown();
    }
    static int Reports() { return CErrorCenter::Instance()->GetPageCount(emPageComm); }
    static QString Report(int i)
    {
        // Code and text are joined by a space, which is why expected reports begin like "W2001 ".
        tagErrorMessage m;
        CErrorCenter::Instance()->GetMessageW(i, emPageComm, m);
        return m.strCode + u' ' + m.strText;
    }
    // Runs the batch dialog's OK with the values given for its rows (in row order); the last
    // report it leads to, or an empty text when nothing was sent within a short wait.
    QString RunBatch(int mode, const CSoftAddrMap* input, const QStringList& values = {}, int* rows = nullptr)
    {
        // The dialog's model works on a bare grid model, so no window is shown and no modal loop
        // runs.
        CFlexGridModel grid;
        tagDebugEnv env = tagDebugEnv::OfApp();
        bool sent = false;
        // Wraps the sending so the test learns whether a request left, and still passes it on the
        // normal way. The lambda refers to env and sent, so both must outlive the OnOK() call.
        env.send = [&](int op, std::unique_ptr<CSoftAddrMap> map) {
            sent = true;
            g_SendDebugRequest(op, std::move(map), env.resultWnd);
        };
        CDebugModel m(mode, input, grid, env);
        m.InitDialog();
        // Row 0 is the header and is not counted; 0 therefore means that no element was offered.
        if (rows)
            *rows = grid.Rows() - 1;
        // Values go to rows by position, starting at row 1. Surplus values are ignored, and rows
        // without a value keep what InitDialog() put there.
        for (int i = 0; i < values.size() && i + 1 < grid.Rows(); ++i)
            grid.SetTextMatrix(i + 1, CDebugModel::colValue, values[i]);
        // Has to be counted before OnOK(), or an answer that arrives quickly would already be
        // included and WaitReport() would wait for another.
        const int before = Reports();
        // A refused OK leaves the dialog open; the word "open" keeps this result apart from a
        // report and from the empty text.
        if (!m.OnOK())
            return QStringLiteral("open");
        return sent ? WaitReport(before) : QString();
    }
    static QString WaitReport(int before)
    {
        // Waits for the report count to pass the earlier one and takes the newest report; when the
        // wait runs out the result is empty.
        return testutil::WaitFor([&] { return Reports() > before; }, 20000) ? Report(Reports() - 1) : QString();
    }
    // The controller's forced elements.
    static QStringList ControllerForces()
    {
        CSoftAddrMap map;
        // EXPECT is used because ASSERT cannot stand in a function that returns a value; after a
        // failure the map is compared as it is.
        EXPECT_EQ(CCommunicater::ReadFouceElemTable(&map, emExecuteBlock, emCommandLevelNormal), 1);
        return Sorted(map);
    }
    QStringList EnvironmentForces() const { return Sorted(frame->GetForceTable()->GetElemMap()); }
    // A value read from the controller (link numbering).
    static QString Value(const QString& addr, int type)
    {
        // Reads through a watch list of one element: the list is written to the controller, the
        // values are read into the same buffer, and the buffer is unpacked into a map.
        CMonitElemBuffer buf;
        CSoftAddrMap one;
        one.AddElem(Elem(addr, type));
        buf.WriteMonitBuf(&one, 0);
        EXPECT_EQ(CCommunicater::WriteWatchElem(emCmdWriteWatchElem, 0, &buf, 0, emExecuteBlock, emCommandLevelNormal), 1);
        EXPECT_EQ(CCommunicater::ReadWatchElemValue(&buf, 0, emExecuteBlock, emCommandLevelNormal), 1);
        CSoftAddrMap out;
        buf.ReadMonitBuf(&out);
        // The lookup needs the same type and address as the request; an element that is not found
        // gives an empty text.
        const tagSoftAddr* r = out.Find(CSoftAddrMap::MakeKey(type, addr));
        return r ? r->strValue : QString();
    }
};

}  // namespace

// The steps build on each other: the forces set in the middle are what the later listing, the
// single release and the full release work on.
TEST_F(ForceSim, WritesForcesAndReleasesReachTheControllerAndBothTablesAgree)
{
    // Bit and word writes from the batch dialog.
    auto writes = Input({Elem("D100", emGCMDataInt, "0"), Elem("M5", emGCMDataBool, "OFF")});
    EXPECT_EQ(RunBatch(CDebugModel::emWrite, writes.get(), {"1234", "ON"}),
              QStringLiteral("W2001 写入通讯命令执行正确，写入的元件为【M5,D100】"));
    EXPECT_EQ(Value("D100", emGCMDataInt), QStringLiteral("1234"));
    EXPECT_EQ(Value("M5", emGCMDataBool), QStringLiteral("ON"));

    // The set-element dialog: a bit by its screen number (Y10 is Y8 on the link), a word in hex.
    CDebugNewModel set(tagDebugEnv::OfApp());
    set.m_strBitElem = QStringLiteral("Y10");
    int before = Reports();
    ASSERT_TRUE(set.WriteOn());
    // The report names the element as on the screen, Y10, while the value is read back below as
    // Y8.
    EXPECT_EQ(WaitReport(before), QStringLiteral("W2001 写入通讯命令执行正确，写入的元件为【Y10】"));
    EXPECT_EQ(Value("Y8", emGCMDataBool), QStringLiteral("ON"));
    set.m_strWordElem = QStringLiteral("D200");
    // Radix 1 makes the dialog read the value as hex: "ff" is 15 * 16 + 15 = 255, the decimal text
    // expected from the controller.
    set.m_nRadix = 1;
    set.m_strValue = QStringLiteral("ff");
    before = Reports();
    ASSERT_TRUE(set.OnSet());
    EXPECT_FALSE(WaitReport(before).isEmpty());
    EXPECT_EQ(Value("D200", emGCMDataInt), QStringLiteral("255"));

    // Force on: an input, a bit and a register.
    auto forces = Input({Elem("X10", emGCMDataBool, "OFF"), Elem("M10", emGCMDataBool, "OFF"), Elem("D5", emGCMDataInt, "0")});
    EXPECT_EQ(RunBatch(CDebugModel::emForce, forces.get(), {"ON", "ON", "77"}),
              QStringLiteral("W2001 强制通讯命令执行正确，强制的元件为【M10,X10,D5】"));
    // Both tables hold link numbers, so the X10 forced above is listed as X8.
    EXPECT_EQ(EnvironmentForces(), (QStringList{"D5=77", "M10=ON", "X8=ON"}));
    EXPECT_EQ(ControllerForces(), EnvironmentForces());
    // Being in the force table does not mean the register already shows the value, so it is
    // polled.
    EXPECT_TRUE(testutil::WaitFor([] { return Value("D5", emGCMDataInt) == u"77"; }, 30000));

    // Read all forced lists exactly the table, in screen numbering.
    CScopedModalRunner runner([](QDialog& d) {
        // The cast to a reference throws if a different dialog comes up.
        auto& dlg = dynamic_cast<CDebugDlg&>(d);
        QStringList rows;
        for (int r = 1; r < dlg.Grid()->Grid().Rows(); ++r)
            rows << dlg.Grid()->Grid().TextMatrix(r, CDebugModel::colAddr);
        EXPECT_EQ(rows, (QStringList{"M10", "X10", "D5"}));
        return int(QDialog::Accepted);
    });
    // The runner must exist before this call, because it handles the modal dialog while the call
    // is running.
    g_ShowReadAllForcedDlg();
    EXPECT_EQ(runner.Dialogs(), QStringList{"CDebugDlg"});

    // Force off one element.
    auto unforce = Input({Elem("M10", emGCMDataBool, "ON")});
    EXPECT_EQ(RunBatch(CDebugModel::emUnforce, unforce.get()), QStringLiteral("W2001 取消强制通讯命令执行正确，取消强制的元件为【M10】"));
    EXPECT_EQ(EnvironmentForces(), (QStringList{"D5=77", "X8=ON"}));
    EXPECT_EQ(ControllerForces(), EnvironmentForces());

    // Release all.
    before = Reports();
    frame->UnforceAll();
    // Read without waiting: UnforceAll() must have added its report by the time it returns.
    EXPECT_EQ(Report(Reports() - 1), QStringLiteral("W2001 取消全部强制元件通讯命令执行正确"));
    EXPECT_TRUE(EnvironmentForces().isEmpty());
    EXPECT_TRUE(ControllerForces().isEmpty());
}

TEST_F(ForceSim, EachRefusal)
{
    // D5 is forced; 127 of the 128 bit slots are taken.
    CSoftAddrMap pre;
    pre.AddElem(Elem("D5", emGCMDataInt, "9"));
    // Takes M1000 to M1126, that is 127 bits; D5 is a register and does not use a bit slot.
    for (int i = 0; i < 127; ++i)
        pre.AddElem(Elem(QStringLiteral("M%1").arg(1000 + i), emGCMDataBool, "ON"));
    // This goes straight to the controller, past the main window, so ReadForceTable() has to bring
    // the environment's table up to date.
    ASSERT_EQ(CCommunicater::Force(&pre, 0, nullptr, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_TRUE(frame->ReadForceTable());
    ASSERT_EQ(EnvironmentForces(), ControllerForces());
    ASSERT_EQ(frame->GetForceTable()->GetForcedBitCount(), 127);

    const struct {
        const char* what;
        int mode;
        std::initializer_list<tagSoftAddr> elems;
        QStringList values;
        int rows;            // rows the dialog offers
        UINT prompt;         // message refusing the OK, 0 none
        const char* report;  // the report of the answer ("" nothing sent)
    } cases[] = {
        {"read-only element of the model", CDebugModel::emWrite, {Elem("SD300", emGCMDataInt, "0")}, {"1"}, 0, 0, ""},
        {"system element forced", CDebugModel::emForce, {Elem("SD30", emGCMDataInt, "0")}, {"1"}, 0, 0, ""},
        {"input written", CDebugModel::emWrite, {Elem("X0", emGCMDataBool, "OFF")}, {}, 0, 0, ""},
        {"timer contact forced", CDebugModel::emForce, {Elem("T0", emGCMDataBool, "OFF")}, {}, 0, 0, ""},
        {"value outside its type", CDebugModel::emWrite, {Elem("D0", emGCMDataInt, "0")}, {"40000"}, 1, 62921, ""},
        {"value outside the model's range", CDebugModel::emWrite, {Elem("SD52", emGCMDataInt, "0")}, {"24"}, 1, 62884, ""},
        {"element outside the controller's memory", CDebugModel::emWrite, {Elem("D8000", emGCMDataInt, "0")}, {"1"}, 1, 0,
         "W2002 写入通讯命令执行错误，写入的元件为【D8000】"},
        {"forced element written", CDebugModel::emWrite, {Elem("D5", emGCMDataInt, "9")}, {"3"}, 1, 0,
         "W2002 写入通讯命令执行错误，写入的元件为【D5】"},
        {"one of two written", CDebugModel::emWrite, {Elem("D5", emGCMDataInt, "9"), Elem("D6", emGCMDataInt, "0")}, {"3", "4"}, 2,
         0, "W2001 写入通讯命令执行正确，写入成功的元件【D6】，写入失败的元件【D5】"},
        {"bit slots full", CDebugModel::emForce, {Elem("M1", emGCMDataBool, "OFF"), Elem("M2", emGCMDataBool, "OFF")}, {}, 2, 62706, ""},
        {"unforce of what is not forced", CDebugModel::emUnforce, {Elem("M1", emGCMDataBool, "OFF")}, {}, 0, 0, ""},
    };
    // The cases share one controller. None may change the force table, since the last ones rely on
    // D5 being forced and on 127 + 2 bits exceeding 128.
    for (const auto& c : cases) {
        (*prompt)->Clear();
        auto input = std::make_unique<CSoftAddrMap>();
        int i = 0;
        // Keyed by position rather than by address, as the values of a case are matched to rows by
        // position too.
        for (const tagSoftAddr& e : c.elems)
            input->SetAt(QString::number(i++), e);
        int rows = -1;
        const QString result = RunBatch(c.mode, input.get(), c.values, &rows);
        EXPECT_EQ(rows, c.rows) << c.what;
        // A case with a prompt must stop at the OK with exactly that message; the others are
        // judged by their report, empty when nothing was sent.
        if (c.prompt) {
            EXPECT_EQ(result, QStringLiteral("open")) << c.what;
            EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{c.prompt}) << c.what;
        } else {
            EXPECT_EQ(result, QString::fromUtf8(c.report)) << c.what;
        }
        EXPECT_EQ(EnvironmentForces(), ControllerForces()) << c.what;
    }
    EXPECT_EQ(Value("D5", emGCMDataInt), QStringLiteral("9")) << "a forced value is not overwritten";
    // The partly failed write did reach the element that was not forced.
    EXPECT_EQ(Value("D6", emGCMDataInt), QStringLiteral("4"));
}

TEST_F(ForceSim, ReadingTheForceTableAtTheStartOfMonitoring)
{
    CSoftAddrMap pre;
    pre.AddElem(Elem("Y8", emGCMDataBool, "ON"));
    pre.AddElem(Elem("D20", emGCMDataDInt, "100000"));
    ASSERT_EQ(CCommunicater::Force(&pre, 0, nullptr, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_TRUE(frame->ReadForceTable());
    EXPECT_EQ(EnvironmentForces(), (QStringList{"D20=100000", "Y8=ON"}));
    EXPECT_EQ(frame->GetForceTable()->GetForcedDataCount(), 2);
    // A link that is gone: the table stays and "读取强制元件表" is reported.
    sim.Stop();
    // A named object, so it stays in effect to the end of the test. TearDown() calls sim.Stop()
    // again, which must be harmless after the stop above.
    const CShortAnswerWait gone;
    EXPECT_FALSE(frame->ReadForceTable());
    EXPECT_TRUE(Report(Reports() - 1).contains(g_FormatString(65468, {g_LoadString(63058), CCommunicater::DescribeLink()})))
        << Report(Reports() - 1).toStdString();
    EXPECT_EQ(EnvironmentForces(), (QStringList{"D20=100000", "Y8=ON"}));
}

// ---- Pictures ----------------------------------------------------------------------------------

namespace {
// Replaces ForceSim's SetUp() but keeps its TearDown(). The parameter is the language id.
struct ForcePictures : ForceSim, ::testing::WithParamInterface<int> {
    void SetUp() override
    {
        QString why;
        folder = frametest::PictureFolder(GetParam(), why);
        // Skipping leaves SetUp() only; TearDown() still runs, so it must cope with a simulator
        // that was never started.
        if (folder.isEmpty())
            GTEST_SKIP() << why.toStdString();
        FrameFixture::SetUp();
        // Written between the fixture's setup and StartApp(), so the application starts with this
        // language; ForceSim::SetUp() leaves no room for that step.
        CRegistry::SetDword(CRegistry::SettingsKey(), "Language", DWORD(GetParam()));
        ASSERT_NO_FATAL_FAILURE(StartApp());
        ASSERT_TRUE(NewProject());
        ASSERT_TRUE(sim.Start());
    }
    void Save(QWidget& w, const QString& name)
    {
        // For example, "debug-force" with 2052 at scale factor 2 becomes "debug-force-zh-200.png".
        // The factor is compared as text, so "2.0" adds nothing.
        QString suffix = GetParam() == 2052 ? QStringLiteral("-zh") : QStringLiteral("-en");
        if (qEnvironmentVariable("QT_SCALE_FACTOR") == u"2")
            suffix += QStringLiteral("-200");
        frametest::SavePicture(w, folder, name + suffix + QStringLiteral(".png"));
    }
    QString folder;
};
}  // namespace

TEST_P(ForcePictures, WriteAndForceDialogs)
{
    // Changes the environment's table only; nothing is sent to the simulator.
    frame->GetForceTable()->AddForceAddr(Elem("D5", emGCMDataInt, "77"));
    auto input = Input({Elem("X10", emGCMDataBool, "ON"), Elem("M10", emGCMDataBool, "OFF"), Elem("D5", emGCMDataInt, "77"),
                        Elem("D20", emGCMDataDInt, "100000"), Elem("D30", emGCMDataReal, "1.5")});
    CDebugDlg force(CDebugModel::emForce, input.get());
    Save(force, QStringLiteral("debug-force"));
    CDebugDlg write(CDebugModel::emWrite, input.get());
    Save(write, QStringLiteral("debug-write"));
    // This mode gets no selection; the D5 added to the force table above gives it something to
    // list.
    CDebugDlg all(CDebugModel::emReadAllForced, nullptr);
    Save(all, QStringLiteral("debug-read-all-forced"));
    frame->ShowSetElementDlg(0, input.get());
    // The frame holds this dialog, so the pointer is checked before use and the frame destroys it
    // afterwards.
    ASSERT_TRUE(frame->GetSetElementDlg());
    Save(*frame->GetSetElementDlg(), QStringLiteral("debug-set-element"));
    frame->DestroySetElementDlg();
}

INSTANTIATE_TEST_SUITE_P(Languages, ForcePictures, ::testing::Values(2052, 1033));
