// The trajectory monitor chart against nxsim started as a process, through the real main window:
// the project tree opens the chart, F9 starts monitoring, and the ring of path segments the
// controller's registers hold shows in the grid and in the drawing; a segment marked abnormal
// stops monitoring with its row red, and without one monitoring goes on. With
// QUILLET_SCREENSHOT_DIR set, pictures of the window while it monitors a path are written.
#include "app/panes/workspacebar.h"
#include "app/projecttree/projecttree.h"
#include "controls/lusk/luskctrl.h"
#include "controls/lusk/luskdialogs.h"
#include "controls/lusk/lusksettings.h"
#include "controls/lusk/luskview.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/tavrin/communicater.h"
#include "platform/core/registry.h"
#include "platform/widgets/flexgrid.h"
#include "quillet/tests/projectfixture.h"
#include "tables/graphicmon.h"
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <map>

namespace {

// A closed path of lines and counter-clockwise quarter arcs around a rectangle: (start x, start y,
// type, centre x, centre y) of segments 1-8.
const int kPath[8][5] = {{200, -250, 1, 0, 0}, {600, -250, 3, 600, -50}, {800, -50, 1, 0, 0}, {800, 50, 3, 600, 50},
                         {600, 250, 1, 0, 0},  {200, 250, 3, 200, 50},   {0, 50, 1, 0, 0},    {0, -50, 3, 200, -50}};

struct TrajectoryMonitoring : quillettest::SimProjectFixture {
    CElemGraphicMonView* view = nullptr;
    CLuskView* drawing = nullptr;

    void TearDown() override
    {
        CRegistry::DeleteKeyTree(CLuskSettings::Key());
        quillettest::SimProjectFixture::TearDown();
    }

    // A downloaded project on NX40, the chart opened from the project tree, the zoom set to
    // 0.5 through the drawing's context menu, and F9 given.
    void MonitorChart()
    {
        ASSERT_TRUE(g_StartSimOnTcp(sim, "NX40"));
        const QStringList listening = sim.Output().filter(QStringLiteral("listening tcp"));
        ASSERT_FALSE(listening.isEmpty());
        CResourceCenter* store = CResourceCenter::Instance();
        store->SetInt(QStringLiteral("PlcConnMode"), emInterfaceEthernet);
        store->SetInt(QStringLiteral("EPMIP"), 0x0100007F);  // 127.0.0.1
        store->SetInt(QStringLiteral("EPMPORT"), listening.first().section(u':', -1).toInt());
        frame->ApplyDisplayAndLinkSettings();
        ASSERT_TRUE(NewProjectIn(0));
        Write(Record(emFileLD, emPOUMain), {"LD SM0", "MOV K1 D100", "END"});
        Write(Record(emFileLD, emPOUSubroutine), {"LD SM0", "MOV K1 D101", "SRET"});
        ASSERT_TRUE(Download());
        frame->resize(1280, 860);
        frame->show();

        auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(32803));
        ASSERT_TRUE(bar && bar->GetTree());
        CWorkSpaceTreeCtrl* tree = bar->GetTree();
        ASSERT_NE(tree->GetNodes().traj, nullptr) << "NX40 has the trajectory chart";
        tree->DoubleClick(tree->GetNodes().traj);
        QCoreApplication::processEvents();
        view = qobject_cast<CElemGraphicMonView*>(frame->GetActiveView());
        ASSERT_TRUE(view);
        drawing = static_cast<CLuskCtrl*>(view->Lusk())->View();

        CScopedModalRunner runner([](QDialog& d) {
            auto& zoom = static_cast<CCoordinateSet&>(d);
            zoom.ScaleEdit()->setText(QStringLiteral("0.5"));
            zoom.OkButton()->click();
            return d.result();
        });
        drawing->OnZoomScale();
        ASSERT_EQ(CLuskSettings::ZoomScale(), 0.5);

        ASSERT_TRUE(Run(ID_PLC_MONITOR));
        ASSERT_TRUE(frame->IsMonitoring());
    }
    // Writes 16-bit words into the controller's D registers.
    static void WriteWords(const std::map<int, int>& words)
    {
        CSoftAddrMap map;
        for (const auto& [reg, word] : words) {
            tagSoftAddr r;
            r.strAddr = QStringLiteral("D%1").arg(reg);
            r.nDataType = emGCMDataInt;
            r.strValue = QString::number(std::int16_t(word));
            map.AddElem(r);
        }
        ASSERT_EQ(CCommunicater::WriteElemValue(&map, 0, nullptr, emExecuteBlock, emCommandLevelNormal), 1);
    }
    static void Put32(std::map<int, int>& words, int reg, std::int32_t v)
    {
        words[reg] = int(std::uint32_t(v) & 0xFFFF);
        words[reg + 1] = int(std::uint32_t(v) >> 16);
    }
    // The ring of kPath with segment 2 the newest: the machine is half way round its arc, at
    // (741, -191); the segments after it are those of the previous lap.
    static void WritePath(int abnormal)
    {
        std::map<int, int> w;
        for (int s = 1; s <= 8; ++s) {
            const int b = 5000 + 30 * (s - 1);
            const int* p = kPath[s - 1];
            Put32(w, b, p[0]);
            Put32(w, b + 2, p[1]);
            w[b + 4] = p[2];
            Put32(w, b + 25, p[3]);
            Put32(w, b + 27, p[4]);
        }
        Put32(w, 5332, 741);
        Put32(w, 5334, -191);
        w[5330] = 2;
        w[5300] = abnormal;
        WriteWords(w);
    }
    QString Cell(int row, int col) const { return view->GetGrid()->Grid().TextMatrix(row, col); }
    QImage Picture() const
    {
        QImage img(drawing->size(), QImage::Format_RGB32);
        drawing->render(&img);
        return img;
    }
    // A pixel of the colour within 2 pixels of the world point drawn at scale 0.5.
    bool Ink(const QImage& img, double x, double y, QRgb colour) const
    {
        const QPointF p = drawing->Drawing().Map(x, y, 0.5);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (img.valid(int(p.x()) + dx, int(p.y()) + dy) && img.pixel(int(p.x()) + dx, int(p.y()) + dy) == colour)
                    return true;
        return false;
    }
};

}  // namespace

TEST_F(TrajectoryMonitoring, TheChartFollowsTheControllersPathAndStopsOnAnAbnormalSegment)
{
    ASSERT_NO_FATAL_FAILURE(MonitorChart());
    EXPECT_TRUE(view->IsMonitorMode());
    ASSERT_NO_FATAL_FAILURE(WritePath(0));
    ASSERT_TRUE(testutil::WaitFor([&] { return Cell(3, 5) == u"-191"; }, 30000)) << "values arrive through the frame's cycle";
    EXPECT_EQ(Cell(2, 2), "200");
    EXPECT_EQ(Cell(2, 3), "-250");
    EXPECT_EQ(Cell(2, 4), "600");  // segment 1 ends where 2 starts
    EXPECT_EQ(Cell(3, 1), QString::fromUtf8("圆弧"));
    EXPECT_EQ(Cell(3, 4), "741");  // the newest ends at the current position
    EXPECT_EQ(Cell(3, 6), "600");
    EXPECT_EQ(Cell(3, 7), "-50");
    EXPECT_EQ(Cell(4, 5), "50");   // segment 3 ends where 4 starts
    EXPECT_EQ(Cell(9, 4), "200");  // 8 ends where 1 starts
    EXPECT_EQ(view->GetGrid()->Grid().CellBackColor(3, 3), QColor(132, 112, 255));
    EXPECT_EQ(Cell(6, 8), QString::fromUtf8("正常"));

    const QImage img = Picture();
    EXPECT_TRUE(Ink(img, 400, -250, 0xFF000000)) << "segment 1, a line";
    EXPECT_TRUE(Ink(img, 676.5, -234.8, CLuskDrawing::kHighlight)) << "segment 2, the newest, in blue up to the position";
    EXPECT_FALSE(Ink(img, 784.8, -126.5, CLuskDrawing::kHighlight)) << "the rest of its arc is not drawn";
    EXPECT_FALSE(Ink(img, 784.8, -126.5, 0xFF000000));
    EXPECT_TRUE(Ink(img, 800, -30, 0xFF000000)) << "segment 3, of the previous lap";
    EXPECT_TRUE(Ink(img, 400, 250, 0xFF000000)) << "segment 5";
    EXPECT_FALSE(Ink(img, 400, 120, 0xFF000000)) << "nothing inside the loop";

    // The controller marks segment 5 abnormal: its row turns red and monitoring ends.
    ASSERT_NO_FATAL_FAILURE(WriteWords({{5300, 5}}));
    ASSERT_TRUE(testutil::WaitFor([&] { return !frame->IsMonitoring(); }, 30000));
    EXPECT_EQ(Cell(6, 8), QString::fromUtf8("异常"));
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(view->GetGrid()->Grid().CellBackColor(6, c), QColor(255, 0, 0)) << c;
    EXPECT_FALSE(view->IsMonitorMode());

    // Cleared, monitoring started again goes on.
    ASSERT_NO_FATAL_FAILURE(WriteWords({{5300, 0}}));
    ASSERT_TRUE(Run(ID_PLC_MONITOR));
    ASSERT_TRUE(frame->IsMonitoring());
    ASSERT_TRUE(testutil::WaitFor([&] { return Cell(6, 8) == QString::fromUtf8("正常"); }, 30000));
    const qint64 reads = frame->MonitorCounters().reads;
    ASSERT_TRUE(testutil::WaitFor([&] { return frame->MonitorCounters().reads >= reads + 3; }, 30000));
    EXPECT_TRUE(frame->IsMonitoring());
    EXPECT_FALSE(view->GetGrid()->Grid().CellBackColor(6, 3).isValid());
}

// ---- Pictures ----------------------------------------------------------------------------------

namespace {
struct TrajectoryPictures : TrajectoryMonitoring, ::testing::WithParamInterface<int> {
    QString folder;
    void SetUp() override
    {
        QString why;
        folder = frametest::PictureFolder(GetParam(), why);
        if (folder.isEmpty())
            GTEST_SKIP() << why.toStdString();
        language = DWORD(GetParam());
        TrajectoryMonitoring::SetUp();
    }
};
}  // namespace

TEST_P(TrajectoryPictures, TheWindowWhileMonitoringAPath)
{
    ASSERT_NO_FATAL_FAILURE(MonitorChart());
    ASSERT_NO_FATAL_FAILURE(WritePath(0));
    ASSERT_TRUE(testutil::WaitFor([&] { return Cell(3, 5) == u"-191"; }, 30000));
    QString file = GetParam() == 2052 ? QStringLiteral("trajectory-monitor-zh") : QStringLiteral("trajectory-monitor-en");
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == u"2")
        file += QStringLiteral("-200");
    frametest::SavePicture(*frame, folder, file + QStringLiteral(".png"));
}

INSTANTIATE_TEST_SUITE_P(Languages, TrajectoryPictures, ::testing::Values(2052, 1033));
