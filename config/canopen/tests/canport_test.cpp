// The CAN port dialog on both generations' records: what it shows, what OK stores, what it refuses,
// and Cancel on the stored part. With QUILLET_SCREENSHOT_DIR set, a picture of each generation.
#include "config/canopen/port/canportdlg.h"
#include "config/canopen/tests/canopenedsfixture.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_strings.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QLineEdit>
#include <functional>
#include <gtest/gtest.h>

namespace {

class CanPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        older.byPortProtocol = 1;
        older.byPortStation = 5;
        older.byPortBaud = 6;
        older.dwPortHeartbeat = 100;
        older.older.wSyncPeriod = 20;
        older.older.wSyncCobId = 0x8A;
        newer.m_byProtocol = 2;
        newer.m_byNodeId = 7;
        newer.m_byBaud = 1;   // 800 kbit/s, which the list does not offer
        newer.m_wHeartbeatTime = 300;
        newer.m_dwSyncPeriod = 40;
    }
    CScopedScriptedPrompt prompt;
    tagCanopenPart older;
    CanopenData newer;
};

TEST_F(CanPort, OpensEachGenerationAsStored)
{
    CCanPortModel o(older);
    EXPECT_EQ(o.Protocol(), 1);
    EXPECT_EQ(o.StationText(), "5");
    EXPECT_EQ(o.BaudTexts()[o.BaudPos()], "500");
    EXPECT_EQ(o.SyncCobIdText(), "0x8A");
    EXPECT_EQ(o.SyncPeriodText(), "20");
    EXPECT_FALSE(o.SyncPeriodEnabled());
    EXPECT_TRUE(o.StationEnabled());

    // A stored master keeps its station; choosing master afterwards gives 63.
    CCanPortModel n(newer);
    EXPECT_EQ(n.StationText(), "7");
    EXPECT_EQ(n.BaudTexts()[n.BaudPos()], "1000");
    EXPECT_EQ(n.SyncCobIdText(), "0x80");
    EXPECT_TRUE(n.HeartbeatEnabled());
    o.SetProtocol(CCanPortModel::master);
    EXPECT_EQ(o.StationText(), "63");
    EXPECT_TRUE(o.SyncPeriodEnabled());
    o.SetProtocol(CCanPortModel::none);
    EXPECT_FALSE(o.StationEnabled());
    EXPECT_FALSE(o.BaudEnabled());
}

TEST_F(CanPort, OkChecksStationBaudAndHeartbeatForBothGenerations)
{
    using F = CCanPortModel::Field;
    struct Case {
        const char* what;
        bool newerRecord;
        std::function<void(CCanPortModel&)> edit;
        UINT id;   // 0: stored
        QString text;
        F focus;
        std::function<void(const tagCanopenPart&, const CanopenData&)> stored;
    };
    const Case cases[] = {
        {"older: every field", false,
         [](CCanPortModel& m) {
             m.SetProtocol(2);
             m.BaudPos() = 7;
             m.HeartbeatText() = "70000";
             m.SyncPeriodText() = "65535";
         },
         0, {}, F::noField,
         [](const tagCanopenPart& p, const CanopenData&) {
             EXPECT_EQ(p.byPortProtocol, 2);
             EXPECT_EQ(p.byPortStation, 63);
             EXPECT_EQ(p.byPortBaud, 8);
             EXPECT_EQ(p.dwPortHeartbeat, 70000u);   // the older record keeps 32 bits
             EXPECT_EQ(p.older.wSyncPeriod, 65535);
             EXPECT_EQ(p.older.wSyncCobId, 0x8A);   // shown, never written
         }},
        {"older: 10 kbit/s is code 1", false, [](CCanPortModel& m) { m.BaudPos() = 0; }, 0, {}, F::noField,
         [](const tagCanopenPart& p, const CanopenData&) { EXPECT_EQ(p.byPortBaud, 1); }},
        {"newer: 1000 kbit/s is index 0, 500 is 2", true, [](CCanPortModel&) {}, 0, {}, F::noField,
         [](const tagCanopenPart&, const CanopenData& d) {
             EXPECT_EQ(d.m_byBaud, 0);   // the stored 800 went back as 1000
             EXPECT_EQ(d.m_byNodeId, 7);
             EXPECT_EQ(d.m_wHeartbeatTime, 300);
         }},
        {"newer: 500 kbit/s", true, [](CCanPortModel& m) { m.BaudPos() = 1; }, 0, {}, F::noField,
         [](const tagCanopenPart&, const CanopenData& d) { EXPECT_EQ(d.m_byBaud, 2); }},
        {"newer: 10 kbit/s", true, [](CCanPortModel& m) { m.BaudPos() = 7; }, 0, {}, F::noField,
         [](const tagCanopenPart&, const CanopenData& d) { EXPECT_EQ(d.m_byBaud, 8); }},
        {"newer: heartbeat 65535", true, [](CCanPortModel& m) { m.HeartbeatText() = "65535"; }, 0, {}, F::noField,
         [](const tagCanopenPart&, const CanopenData& d) { EXPECT_EQ(d.m_wHeartbeatTime, 65535); }},
        {"newer: heartbeat 70000 is refused, not cut", true, [](CCanPortModel& m) { m.HeartbeatText() = "70000"; }, 62828,
         "主站心跳产生时间：请输入一个在0和65535之间的整数", F::heartbeatTime, {}},
        {"station 0", false, [](CCanPortModel& m) { m.StationText() = "0"; }, 62745, "站号：请输入一个取值范围在【1～63】之间的数", F::station, {}},
        {"station 64", true, [](CCanPortModel& m) { m.StationText() = "64"; }, 62745, "站号：请输入一个取值范围在【1～63】之间的数", F::station, {}},
        {"no protocol still needs a station", false,
         [](CCanPortModel& m) {
             m.SetProtocol(0);
             m.StationText() = "";
         },
         62745, "站号：请输入一个取值范围在【1～63】之间的数", F::station, {}},
        {"SYNC period 65536", true, [](CCanPortModel& m) { m.SyncPeriodText() = "65536"; }, 62828,
         "同步消息周期：请输入一个在0和65535之间的整数", F::syncPeriod, {}},
        {"older heartbeat not a number", false, [](CCanPortModel& m) { m.HeartbeatText() = "1x"; }, 62828,
         "主站心跳产生时间：请输入一个在0和4294967295之间的整数", F::heartbeatTime, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompt->Clear();
        tagCanopenPart o = older;
        CanopenData n = newer;
        const tagCanopenPart o0 = o;
        const CanopenData n0 = n;
        CCanPortModel m = c.newerRecord ? CCanPortModel(n) : CCanPortModel(o);
        c.edit(m);
        EXPECT_EQ(m.OnOK(), c.id == 0);
        if (c.id == 0) {
            EXPECT_TRUE(prompt->Records().empty());
            c.stored(o, n);
            continue;
        }
        ASSERT_EQ(prompt->Records().size(), 1u);
        EXPECT_EQ(prompt->Records()[0].id, c.id);
        EXPECT_EQ(prompt->Records()[0].text, c.text);
        EXPECT_EQ(m.FocusField(), c.focus);
        EXPECT_TRUE(o == o0);
        EXPECT_TRUE(n == n0);
    }
}

TEST_F(CanPort, TheTreesRunnerWritesOnOkOnlyAndCancelLeavesTheBytes)
{
    tagCanopenPart part = older;
    part.network = newer;
    QByteArray stored = part.Write();
    const QByteArray before = stored;
    {
        CScopedModalRunner cancel([](QDialog& d) {
            auto* dlg = qobject_cast<CCanPortDlg*>(&d);
            EXPECT_TRUE(dlg);
            dlg->Model().StationText() = "9";
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(g_RunCanPortDlg(stored, 1));
        EXPECT_TRUE(g_RunCanPortDlg(stored, 2));
    }
    EXPECT_EQ(stored, before);

    {
        // The widgets follow the model: master fills in 63; OK through the dialog's own check.
        CScopedModalRunner ok([](QDialog& d) {
            auto* dlg = qobject_cast<CCanPortDlg*>(&d);
            auto* protocol = dlg->findChild<QComboBox*>();
            protocol->setCurrentIndex(CCanPortModel::master);
            const auto edits = dlg->findChildren<QLineEdit*>();
            EXPECT_EQ(edits[0]->text(), "63");
            EXPECT_TRUE(edits[2]->isEnabled());   // the SYNC period
            EXPECT_FALSE(edits[1]->isEnabled());  // the SYNC COB-ID
            dlg->accept();
            return dlg->result();
        });
        EXPECT_TRUE(g_RunCanPortDlg(stored, 1));
    }
    tagCanopenPart after;
    ASSERT_TRUE(after.Read(stored));
    EXPECT_EQ(after.byPortProtocol, 2);
    EXPECT_EQ(after.byPortStation, 63);
    EXPECT_TRUE(after.network == newer);

    // A part this version cannot read is not opened.
    QByteArray damaged("QCAN\x09\x00", 6);
    CScopedModalRunner none;
    EXPECT_FALSE(g_RunCanPortDlg(damaged, 1));
    EXPECT_TRUE(none.Dialogs().isEmpty());
}

// The dialog shown and used with keys and clicks: master chosen with the arrow key gives station
// 63, a station of 64 typed is refused with the dialog kept and the focus on the station, the
// corrected values are stored by the OK button.
TEST_F(CanPort, TypedAndClickedAsAUserDoes)
{
    CanopenData n = newer;
    n.m_byProtocol = 1;   // slave
    CCanPortModel model(n);
    CCanPortDlg dlg(model);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* protocol = dlg.findChild<QComboBox*>();
    const auto edits = dlg.findChildren<QLineEdit*>();   // station, SYNC COB-ID, SYNC period, heartbeat
    ASSERT_EQ(edits.size(), 4);
    QLineEdit* station = edits[0];
    QLineEdit* heartbeat = edits[3];
    EXPECT_FALSE(heartbeat->isEnabled());
    protocol->setFocus();
    QTest::keyClick(protocol, Qt::Key_Down);   // "主站"
    EXPECT_EQ(station->text(), "63");
    ASSERT_TRUE(heartbeat->isEnabled());
    QTest::mouseClick(station, Qt::LeftButton);
    QTest::keyClick(station, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(station, QStringLiteral("64"));
    QTest::mouseClick(heartbeat, Qt::LeftButton);
    QTest::keyClick(heartbeat, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(heartbeat, QStringLiteral("1500"));
    QPushButton* ok = dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{62745});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(station->hasFocus());
    EXPECT_EQ(n.m_byNodeId, 7) << "nothing stored";
    QTest::keyClick(station, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(station, QStringLiteral("9"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(n.m_byProtocol, 2);
    EXPECT_EQ(n.m_byNodeId, 9);
    EXPECT_EQ(n.m_wHeartbeatTime, 1500);
}

class CanPortScreens : public CanPort, public ::testing::WithParamInterface<int> {};

TEST_P(CanPortScreens, BothGenerations)
{
    const int language = GetParam();
    const QString folder = canopentest::ScreenshotFolder(language);
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set, or no English tables built";
    const QString suffix = canopentest::ScreenshotSuffix(language);
    for (bool isNewer : {false, true}) {
        CCanPortModel m = isNewer ? CCanPortModel(newer) : CCanPortModel(older);
        CCanPortDlg dlg(m);
        EXPECT_TRUE(canopentest::SaveShot(dlg, folder, isNewer ? "can-port-newer" : "can-port-older", suffix));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, CanPortScreens, ::testing::Values(2052, 1033));

}  // namespace
