// The sampling monitor's window: its buttons and grid drive the model, the dialogs come up on
// their commands, and the pictures of the window and its dialogs (with QUILLET_SCREENSHOT_DIR
// set they are written there, for docs/screenshots; run once more with QT_SCALE_FACTOR=2).
#include "config/link/commsettingdlg.h"
#include "config/link/linksetup.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/chart/chartctrl.h"
#include "platform/chart/chartserie.h"
#include "platform/core/prompt.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_strings.h"
#include "tools/corvel/corveldialogs.h"
#include "tools/corvel/corveldlg.h"
#include "tools/monitorcore/monitorwidgets.h"
#include "tools/monitorcore/tests/monitortest.h"
#include "tools/monitorcore/tests/monitorwindowfixture.h"
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {
struct CorvelFixture : MonitorWindowFixture<CScriptedLink> {
    CorvelFixture() : MonitorWindowFixture("corvel") {}
};

// Three channels with a few seconds of curves, as a user sees them after a run.
void FillWithCurves(CCorvelDlg& dlg, CScriptedLink& link)
{
    CSequenceModel& m = dlg.Model();
    m.AddChannel(tagOscilloElem{"D100", 0, emGCMDataInt, g_DefaultChannelColour(0)});
    m.AddChannel(tagOscilloElem{"AXIS0", 17, emGCMDataDInt, g_DefaultChannelColour(1)});
    m.AddChannel(tagOscilloElem{"M8", 0, emGCMDataBool, g_DefaultChannelColour(3)});
    tagOscilloData block;
    block.arrType = {emGCMDataInt, emGCMDataDInt, emGCMDataBool};
    for (std::uint32_t i = 0; i < 800; ++i) {
        const double t = i * 0.01;
        block.arrVal.push_back(tagOscilloVal{i,
                                             {std::uint32_t(std::int32_t(1000 * std::sin(t * 2.1))),
                                              std::uint32_t(std::int32_t(40000 * std::fmod(t, 2.0) - 40000)),
                                              std::uint32_t(std::fmod(t, 1.6) < 0.8)}});
    }
    link.grant = 80;
    m.OnRun();
    m.OnRun();
    m.SetAdaptive(false);
    m.ConsumeBlock(block);
    // Three bands: the wave above, the ramp in the middle, the bit below.
    m.Serie(0)->SetOffset(5500);
    m.SetChannelScale(0, "3");
    m.Serie(1)->SetOffset(2000);
    m.SetChannelScale(1, "0.1");
    m.Serie(2)->SetOffset(-7000);
    m.SetChannelScale(2, "900");
    dlg.ShowFields();
    dlg.ChannelsChanged();
}

void Shoot(QWidget& w, const QString& name, int language)
{
    const QString out = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    w.show();
    QApplication::processEvents();
    const QPixmap pm = w.grab();
    EXPECT_FALSE(pm.isNull());
    if (out.isEmpty())
        return;
    const QString suffix = QString(language ? "-en" : "-zh") + (pm.devicePixelRatio() > 1.5 ? "-200" : "");
    pm.save(out + "/" + name + suffix + ".png");
}
}  // namespace

// The window as the user drives it: buttons and grid cells clicked, the edits typed into and
// left with Tab or Enter.
TEST_F(CorvelFixture, ButtonsAndGridDriveTheModel)
{
    CCorvelDlg dlg(*app, link);
    dlg.resize(1400, 800);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const auto press = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };
    const auto clickCell = [&](int row, int col) {
        CFlexGrid* grid = dlg.Grid();
        EXPECT_TRUE(grid->viewport()->rect().contains(grid->CellRect(row, col))) << col;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(row, col).center());
    };
    const auto type = [](QLineEdit* edit, const char* text, Qt::Key leave) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        QTest::keyClick(edit, leave);
    };
    CScopedModalRunner runner([](QDialog& d) {
        auto* channel = qobject_cast<CElemSelectDlg*>(&d);
        if (!channel)
            return int(QDialog::Rejected);
        channel->KindList()->setCurrentIndex(7);  // D
        channel->Model().OnKindChange(7);
        channel->AddressEdit()->setText("0007");
        channel->accept();
        return d.result();
    });
    press(dlg.Button(1008));
    ASSERT_EQ(dlg.Model().m_channels.size(), 1);
    EXPECT_EQ(dlg.Model().m_channels[0].strName, "D7");
    EXPECT_EQ(dlg.Grid()->Grid().Rows(), 2);
    EXPECT_EQ(dlg.Grid()->Grid().TextMatrix(1, 1), "D7");
    EXPECT_EQ(dlg.Grid()->Grid().TextMatrix(0, 1), "Channel Name");

    EXPECT_EQ(dlg.Button(1007)->text(), "Run");
    press(dlg.Button(1007));
    EXPECT_EQ(dlg.Button(1007)->text(), "Stop");
    EXPECT_FALSE(dlg.Button(1008)->isEnabled());
    EXPECT_FALSE(dlg.PeriodEdit()->isEnabled());
    press(dlg.Button(1007));
    EXPECT_TRUE(dlg.Button(1008)->isEnabled());

    clickCell(1, 0);
    EXPECT_FALSE(dlg.Model().Serie(0)->IsVisible());
    prompt->Answer(IDYES);
    clickCell(1, 13);
    EXPECT_EQ(dlg.Model().m_channels.size(), 0);
    EXPECT_EQ(dlg.Grid()->Grid().Rows(), 1);

    type(dlg.PeriodEdit(), "250", Qt::Key_Tab);
    EXPECT_EQ(dlg.PeriodEdit()->text(), "200");
    type(dlg.PeriodEdit(), "0", Qt::Key_Tab);
    EXPECT_EQ(dlg.PeriodEdit()->text(), "1");
    type(dlg.DivisionEdit(), "0", Qt::Key_Return);
    EXPECT_EQ(dlg.DivisionEdit()->text(), "1000");
    EXPECT_TRUE(dlg.isVisible()) << "Enter applies the division width and keeps the window";
    EXPECT_EQ(runner.Dialogs(), QStringList{"CElemSelectDlg"});
}

// A period or a division width typed while the focus is still in its edit is taken when the window closes (Escape or
// the window's close button) and is in the settings the next start reads.
TEST_F(CorvelFixture, WhatIsTypedWhenTheWindowClosesIsKept)
{
    struct Case {
        bool division;
        const char* text;
        bool escape;
    } cases[] = {{false, "35", true}, {true, "500", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        {
            CCorvelDlg dlg(*app, link);
            dlg.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            QLineEdit* edit = c.division ? dlg.DivisionEdit() : dlg.PeriodEdit();
            QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, QString::fromLatin1(c.text));
            ASSERT_TRUE(edit->hasFocus());
            if (c.escape)
                QTest::keyClick(edit, Qt::Key_Escape);
            else
                dlg.close();
            ASSERT_FALSE(dlg.isVisible());
            EXPECT_EQ(c.division ? dlg.Model().m_division : dlg.Model().m_period, QString::fromLatin1(c.text).toUInt());
            ASSERT_TRUE(dlg.Model().SaveAtClose());
        }
        CCorvelDlg again(*app, link);
        QLineEdit* edit = c.division ? again.DivisionEdit() : again.PeriodEdit();
        EXPECT_TRUE(testutil::WaitFor([&] { return edit->text() == QString::fromLatin1(c.text); })) << edit->text().toStdString();
    }
}

TEST_F(CorvelFixture, EnterNeverClosesTheWindowAndWritesOnlyFromTheValueEdit)
{
    CCorvelDlg dlg(*app, link);
    dlg.Model().m_writeAddress = "D10";
    dlg.Model().m_writeValue = "5";
    dlg.findChild<CElemWriteBox*>()->Show();
    EXPECT_EQ(testutil::EnterClosesFrom(dlg), QStringList());
    // Return and Enter in the value edit, nowhere else.
    EXPECT_EQ(link.writes, (std::vector<QString>{"D10=5:4", "D10=5:4"}));
}

// The cursors keep their place on the screen when the time axis gets a new division width, so
// the times and values read at them change with it.
TEST_F(CorvelFixture, ATypedDivisionWidthRefreshesTheCursorReadouts)
{
    for (Qt::Key leave : {Qt::Key_Return, Qt::Key_Tab}) {
        CCorvelDlg dlg(*app, link);
        FillWithCurves(dlg, link);
        dlg.resize(1400, 800);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        const CFlexGridModel& g = dlg.Grid()->Grid();
        const QString before = g.TextMatrix(1, 8);
        ASSERT_FALSE(before.isEmpty());
        QLineEdit* edit = dlg.DivisionEdit();
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("300"));
        QTest::keyClick(edit, leave);
        ASSERT_EQ(dlg.Model().m_division, 300u);
        for (int row = 1; row < g.Rows(); ++row)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(g.TextMatrix(row, 8 + c), dlg.Model().CursorTexts(row - 1)[c]) << leave << " row " << row << " column " << 8 + c;
        EXPECT_NE(g.TextMatrix(1, 8), before);
    }
}

TEST_F(CorvelFixture, ANarrowWindowKeepsTheScaleAndTheTitlesWhole)
{
    for (int language : {0, 1}) {
        UseLanguage(language);
        CCorvelDlg dlg(*app, link);
        FillWithCurves(dlg, link);
        dlg.resize(900, 600);
        dlg.show();
        QApplication::processEvents();
        const CFlexGridModel& g = dlg.Grid()->Grid();
        const QFontMetrics fm(dlg.Grid()->font());
        for (int c = 1; c <= 11; ++c) {
            int needed = fm.horizontalAdvance(g.TextMatrix(0, c));
            if (c == 4)
                for (int r = 1; r < g.Rows(); ++r)
                    needed = std::max(needed, fm.horizontalAdvance(g.TextMatrix(r, c)));
            EXPECT_GT(g.ColWidth(c) / CFlexGridModel::kTwipsPerPixel, needed) << language << " column " << c;
        }
        EXPECT_EQ(g.TextMatrix(3, 4), "900.000000");
    }
}

// At the window's opening size the grid's columns fit its width, the delete column whole on
// the right: the first click on it asks and deletes (no scrolling of the grid first).
TEST_F(CorvelFixture, TheDeleteColumnDeletesOnTheFirstClickAtTheOpeningSize)
{
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        UseLanguage(language);
        CCorvelDlg dlg(*app, link);
        FillWithCurves(dlg, link);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        CFlexGrid* grid = dlg.Grid();
        const QRect shown = grid->CellRect(2, 13) & grid->viewport()->rect();
        ASSERT_FALSE(shown.isEmpty());
        prompt->Answer(IDYES);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, shown.center());
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{160});
        ASSERT_EQ(dlg.Model().m_channels.size(), 2);
        EXPECT_EQ(dlg.Model().m_channels[1].strName, "M8");
        EXPECT_EQ(grid->Grid().LeftCol(), 0);
        prompt->Clear();
    }
}

TEST_F(CorvelFixture, TheSettingsFileIsLoadedWhenTheWindowIsUpAndSavedAtClose)
{
    {
        CCorvelDlg dlg(*app, link);
        dlg.Model().AddChannel(tagOscilloElem{"D1", 0, emGCMDataInt, 0});
        dlg.Model().m_period = 7;
        ASSERT_TRUE(dlg.Model().SaveAtClose());
    }
    CCorvelDlg again(*app, link);
    ASSERT_TRUE(testutil::WaitFor([&] { return again.Model().m_channels.size() == 1; }));
    EXPECT_EQ(again.PeriodEdit()->text(), "7");
    EXPECT_EQ(again.Grid()->Grid().TextMatrix(1, 1), "D1");
}

TEST_F(CorvelFixture, StartedFromTheEnvironmentItWorksOnItsLinkUntilTheUserPicksAnother)
{
    {
        CCorvelDlg own(*app, link);
        own.Model().m_serialInfo.nPort = 3;
        ASSERT_TRUE(own.Model().SaveAtClose());
    }
    // The environment's link as the environment leaves it in the settings store when it starts
    // the monitor.
    tagLinkSetup environment;
    environment.interfaceType = emInterfaceEthernet;
    environment.serial = g_InitialSerialInfo();
    environment.serial.nIPAddr = 0x4D01A8C0;
    environment.serial.nTcpPort = 9020;
    environment.device = QStringLiteral("/dev/ttyUSB2");
    CResourceCenter store;
    g_WriteLinkSettings(store, environment);
    store.SaveToReg();

    const QStringList deliverables{"corvel", "monitor", "quillet"};
    struct Seen {
        int iface;
        tagSerialInfo model, library;
        QString device;
    };
    std::vector<Seen> passes;
    // A language switch runs the window again in the same process.
    const auto run = [&](CMonitorApp& a) {
        CCorvelDlg dlg(a, link);
        const int before = link.configs;
        ASSERT_TRUE(testutil::WaitFor([&] { return link.configs > before; })) << "the settings file is loaded";
        CSequenceModel& m = dlg.Model();
        passes.push_back({m.m_interface, m.m_serialInfo, link.config, m.m_device});
        if (passes.size() == 1) {
            EXPECT_EQ(link.iface, emInterfaceEthernet);
            EXPECT_EQ(link.device, (std::pair<int, QString>{1, QStringLiteral("/dev/ttyUSB2")}));
            // "Communicate" opens on the environment's link.
            QString shown;
            {
                CScopedModalRunner runner([&](QDialog& d) {
                    if (auto* settings = qobject_cast<CCommSettingDlg*>(&d)) {
                        if (settings->InterfaceButton(1)->isChecked())
                            shown = settings->IPEdit()->text() + ":" + settings->PortBox()->text();
                    }
                    return int(QDialog::Rejected);
                });
                dlg.Button(1001)->click();  // Communicate
            }
            EXPECT_EQ(shown, QStringLiteral("192.168.1.77:9020"));
            // The user picks COM5 in the window's link dialog and switches the language.
            m.m_interface = emInterfaceSerial;
            m.m_serialInfo.nPort = 5;
            m.m_device.clear();
            m.ApplyLink(false);
            a.RequestRestart();
        }
        ASSERT_TRUE(m.SaveAtClose());
    };
    CMonitorApp::FromArguments(deliverables, {"1", kEnvironmentLinkArgument}, dir.path() + "/", 2052)->Run(run);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].iface, emInterfaceEthernet);
    EXPECT_EQ(passes[0].model.nIPAddr, 0x4D01A8C0);
    EXPECT_EQ(passes[0].model.nTcpPort, 9020);
    EXPECT_EQ(passes[0].library.nIPAddr, 0x4D01A8C0);
    EXPECT_EQ(passes[0].device, QStringLiteral("/dev/ttyUSB2"));
    EXPECT_EQ(passes[1].iface, emInterfaceSerial) << "the user's choice outlives the restart";
    EXPECT_EQ(passes[1].model.nPort, 5);
    // Started by hand it keeps the link it was left on.
    CMonitorApp::FromArguments(deliverables, {"1"}, dir.path() + "/", 2052)->Run(run);
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(passes[2].iface, emInterfaceSerial);
    EXPECT_EQ(passes[2].model.nPort, 5);
    CRegistry::DeleteKeyTree(CRegistry::ResourceKey());
}

TEST_F(CorvelFixture, Pictures)
{
    for (int language : {0, 1}) {
        UseLanguage(language);
        CCorvelDlg dlg(*app, link);
        FillWithCurves(dlg, link);
        dlg.resize(1320, 660);
        Shoot(dlg, "corvel-main", language);
        EXPECT_FALSE(dlg.MenuBar()->actions().isEmpty());
        {
            CCorvelDlg opening(*app, link);
            FillWithCurves(opening, link);
            Shoot(opening, "corvel-opening", language);
        }

        CElemSelectDlg channel(CElemSelectModel::emCorvel, false, &dlg);
        channel.Model().m_elem = dlg.Model().m_channels[1];
        channel.Open();
        Shoot(channel, "corvel-channel", language);
        CTriggerSettingDlg trigger({"D100", "Axis0(Input1-ActPosition)", "M8"}, 1, 0, 1, "500", &dlg);
        Shoot(trigger, "corvel-trigger", language);
        // A user's folder rather than the test's temporary one.
        CBufferSettingDlg cache(1, 3600000, QStringLiteral("/home/user/Documents/Tessaly Quillet/Sequence/"), &dlg);
        Shoot(cache, "corvel-cache", language);
        CLanguageDlg lang(*app, 165, &dlg);
        Shoot(lang, "corvel-language", language);
    }
}
