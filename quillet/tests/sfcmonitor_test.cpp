// A running chart seen in its window through the real main window: a project whose main program
// is a chart is compiled and downloaded into nxsim started as a process, monitoring starts, and
// the chart shows which steps are active; forcing an input moves the active step.
#include "editors/sfc/sfcdocs.h"
#include "extlib/compiler/tests/sfctestutil.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/tavrin/communicater.h"
#include "quillet/tests/projectfixture.h"
#include "sim/tests/nxsimprocess.h"

namespace {

struct ChartMonitoring : quillettest::SimProjectFixture {
    CSFCDoc* doc = nullptr;

    void MonitorSampleChart()
    {
        ASSERT_TRUE(g_StartSimOnTcp(sim, "NX40", 3000));
        const QStringList listening = sim.Output().filter(QStringLiteral("listening tcp"));
        ASSERT_FALSE(listening.isEmpty());
        CResourceCenter* store = CResourceCenter::Instance();
        store->SetInt(QStringLiteral("PlcConnMode"), emInterfaceEthernet);
        store->SetInt(QStringLiteral("EPMIP"), 0x0100007F);  // 127.0.0.1
        store->SetInt(QStringLiteral("EPMPORT"), listening.first().section(u':', -1).toInt());
        frame->ApplyDisplayAndLinkSettings();
        ASSERT_TRUE(NewProjectIn(2));  // a chart as the main program
        const tagFileProp main = Record(emFileSFC, emPOUMain);
        ASSERT_FALSE(main.strPath.isEmpty());
        {
            CSFCData chart;
            chart.m_nKind = std::uint8_t(emPOUMain);
            ASSERT_TRUE(sfctest::BuildSampleChart(model, chart));
            ASSERT_TRUE(chart.SaveFile(main.strPath));
        }
        ASSERT_TRUE(Download()) << [this] {
            QStringList texts;
            for (const tagErrorMessage& m : Page())
                texts << m.strCode + QLatin1Char(' ') + m.strText;
            return texts.join(u'\n').toStdString();
        }();
        frame->resize(1280, 800);
        frame->show();
        doc = qobject_cast<CSFCDoc*>(app->OpenProjectFile(main.nID));
        ASSERT_TRUE(doc);
        frame->ActivateDocumentWindow(doc);
        QCoreApplication::processEvents();
        ASSERT_TRUE(qobject_cast<CSFCView*>(frame->GetActiveView()));
        doc->SetVisibleCells(QRect(0, 0, 8, 20));
        ASSERT_TRUE(Run(ID_PLC_MONITOR));
        ASSERT_TRUE(frame->IsMonitoring());
    }
    // The active steps the chart shows, in key order.
    QStringList Active() const
    {
        QStringList out;
        for (const auto& [key, e] : *doc->GetSFCMap())
            if (e->IsActiveStep())
                out << e->GetSoftAddr();
        return out;
    }
    static void ForceInput(const char* address, bool on)
    {
        CSoftAddrMap map;
        tagSoftAddr r;
        r.strAddr = QString::fromLatin1(address);
        r.nDataType = emGCMDataBool;
        r.strValue = on ? QStringLiteral("ON") : QStringLiteral("OFF");
        map.AddElem(r);
        ASSERT_EQ(CCommunicater::Force(&map, 0, nullptr, emExecuteBlock, emCommandLevelNormal), 1);
    }
};

}  // namespace

TEST_F(ChartMonitoring, ForcingAnInputMovesTheActiveStep)
{
    ASSERT_NO_FATAL_FAILURE(MonitorSampleChart());
    EXPECT_TRUE(doc->IsMonitoring());
    ASSERT_TRUE(testutil::WaitFor([&] { return Active() == QStringList{"S0"}; }, 8000)) << Active().join(u' ').toStdString();
    ASSERT_NO_FATAL_FAILURE(ForceInput("X0", true));
    EXPECT_TRUE(testutil::WaitFor([&] { return Active() == QStringList{"S20"}; }, 8000)) << Active().join(u' ').toStdString();
    // The selective branch: X2 leads to S24.
    ASSERT_NO_FATAL_FAILURE(ForceInput("X2", true));
    EXPECT_TRUE(testutil::WaitFor([&] { return Active() == QStringList{"S24"}; }, 8000)) << Active().join(u' ').toStdString();
    frame->StopMonitoring();
    EXPECT_FALSE(doc->IsMonitoring());
}
