// The axis path monitor's window: planes, the grid's axis limits and channel dialog, and the
// pictures of the window and its channel dialog (QUILLET_SCREENSHOT_DIR, as for corvel).
#include "config/link/linksetup.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/chart/chartctrl.h"
#include "platform/chart/chartserie.h"
#include "platform/chart/pathaxis.h"
#include "platform/core/prompt.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_strings.h"
#include "tools/dravin/dravindlg.h"
#include "tools/monitorcore/monitorwidgets.h"
#include "tools/monitorcore/tests/monitortest.h"
#include "tools/monitorcore/tests/monitorwindowfixture.h"
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResource>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {
struct DravinFixture : MonitorWindowFixture<CScriptedLink> {
    DravinFixture() : MonitorWindowFixture("dravin") {}
};

void DrawSpiral(CTrackModel& m)
{
    m.m_channels[0] = tagOscilloElem{"AXIS0", 17, emGCMDataDInt, 0};
    m.m_channels[1] = tagOscilloElem{"AXIS1", 17, emGCMDataDInt, 0};
    m.m_channels[2] = tagOscilloElem{"D20", 0, emGCMDataInt, 0};
    for (std::uint32_t i = 0; i < 2000; ++i) {
        const double a = i * 0.01, r = 3000 + 2000 * std::sin(a * 0.7);
        m.AddTrackItem({i, r * std::cos(a), r * std::sin(a), 10.0 * i});
    }
    m.FitRange(false);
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
}

TEST_F(DravinFixture, EnterNeverClosesTheWindowAndWritesOnlyFromTheValueEdit)
{
    CDravinDlg dlg(*app, link);
    dlg.Model().m_writeAddress = "D10";
    dlg.Model().m_writeValue = "5";
    dlg.findChild<CElemWriteBox*>()->Show();
    EXPECT_EQ(testutil::EnterClosesFrom(dlg), QStringList());
    EXPECT_EQ(link.writes, (std::vector<QString>{"D10=5:4", "D10=5:4"}));
}

// Run and Stop as the user clicks them: the window lets go of its link when sampling stops (a
// serial port is then free for other programs), never while it samples.
TEST_F(DravinFixture, AStoppedMonitorLetsGoOfItsLink)
{
    CDravinDlg dlg(*app, link);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QApplication::processEvents();  // the settings file's deferred load
    const int before = link.closes;
    QTest::mouseClick(dlg.Button(1007), Qt::LeftButton);
    ASSERT_TRUE(dlg.Model().IsRunning());
    EXPECT_EQ(link.closes, before) << "sampling keeps its link";
    QTest::mouseClick(dlg.Button(1007), Qt::LeftButton);
    ASSERT_FALSE(dlg.Model().IsRunning());
    EXPECT_EQ(link.closes, before + 1);
}

// A period typed while the focus is still in its edit is taken when the window is closed with its close button, and
// the next start reads it.
TEST_F(DravinFixture, APeriodTypedWhenTheWindowClosesIsKept)
{
    {
        CDravinDlg dlg(*app, link);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QLineEdit* edit = dlg.PeriodEdit();
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("42"));
        ASSERT_TRUE(edit->hasFocus());
        // Escape does not end the program; the close box does.
        QTest::keyClick(edit, Qt::Key_Escape);
        QApplication::processEvents();
        ASSERT_TRUE(dlg.isVisible());
        dlg.close();
        ASSERT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.Model().m_period, 42u);
        ASSERT_TRUE(dlg.Model().SaveAtClose());
    }
    CDravinDlg again(*app, link);
    EXPECT_TRUE(testutil::WaitFor([&] { return again.PeriodEdit()->text() == QStringLiteral("42"); }))
        << again.PeriodEdit()->text().toStdString();
}

// A data file cut short, brought through Import Data, is refused and leaves the track and the
// next save as they were.
TEST_F(DravinFixture, ACutShortDataFileLeavesTheTrackAndTheNextSave)
{
    CDravinDlg dlg(*app, link);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QApplication::processEvents();  // the settings file's deferred load (there is none)
    DrawSpiral(dlg.Model());
    dlg.Model().m_plane = 1;
    ExpectACutShortImportKeepsWhatIsShown(dlg, 163, 166);
    EXPECT_EQ(dlg.Model().Track().size(), 2000u);
    EXPECT_EQ(dlg.Model().m_channels[2].strName, "D20");
}

TEST_F(DravinFixture, StartedFromTheEnvironmentItWorksOnItsLink)
{
    {
        CDravinDlg own(*app, link);
        own.Model().m_serialInfo.nPort = 3;
        ASSERT_TRUE(own.Model().SaveAtClose());
    }
    tagLinkSetup environment;
    environment.interfaceType = emInterfaceUSB;
    environment.serial = g_InitialSerialInfo();
    environment.serial.nUSBIndex = 2;
    CResourceCenter store;
    g_WriteLinkSettings(store, environment);
    store.SaveToReg();
    const auto started = CMonitorApp::FromArguments({"dravin", "monitor", "quillet"}, {"0", kEnvironmentLinkArgument}, dir.path() + "/", 1033);
    started->SelectUiLanguage();
    CDravinDlg dlg(*started, link);
    ASSERT_TRUE(testutil::WaitFor([&] { return link.iface == emInterfaceUSB; }));
    EXPECT_EQ(dlg.Model().m_serialInfo.nUSBIndex, 2);
    EXPECT_EQ(dlg.Model().m_serialInfo.nPort, 1) << "the environment's, not the file's";
    EXPECT_EQ(link.config.nUSBIndex, 2);
    CRegistry::DeleteKeyTree(CRegistry::ResourceKey());
}

// A limit typed into an Axis Min or Axis Max cell is the limit, or it is refused in one box that
// names the column while the cell shows the limit kept: "100abc" is no limit of 100.
TEST_F(DravinFixture, ATypedAxisLimitIsTheLimitOrRefusedNamingTheColumn)
{
    CDravinDlg dlg(*app, link);
    dlg.resize(1400, 800);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CFlexGrid* grid = dlg.Grid();
    struct Case {
        int col;
        const char* typed;
        const char* refusal;  // after the column's name, or none
    } cases[] = {
        {4, "100abc", "Axis Max: Please enter a number."},
        {3, "-5x", "Axis Min: Please enter a number."},
        {4, "250", nullptr},
        {4, "abc", "Axis Max: Please enter a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        prompt->Clear();
        const QString before = grid->Grid().TextMatrix(2, c.col);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, c.col).center());
        const QString typed = QString::fromLatin1(c.typed);
        QTest::keyClicks(grid, typed.left(1));
        ASSERT_TRUE(grid->EditorWidget());
        QLineEdit* editor = qobject_cast<QLineEdit*>(grid->EditorWidget());
        if (!editor)
            editor = grid->EditorWidget()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, typed.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        if (c.refusal) {
            ASSERT_EQ(prompt->Records().size(), 1u);
            EXPECT_EQ(prompt->Records()[0].text, QString::fromLatin1(c.refusal));
            EXPECT_EQ(grid->Grid().TextMatrix(2, c.col), before);
        } else {
            EXPECT_TRUE(prompt->Records().empty());
            EXPECT_EQ(grid->Grid().TextMatrix(2, c.col), typed);
        }
    }
}

TEST_F(DravinFixture, PlanesGridAndChannelDialog)
{
    CDravinDlg dlg(*app, link);
    EXPECT_EQ(dlg.Grid()->Grid().TextMatrix(1, 0), "Axis X");
    EXPECT_EQ(dlg.Grid()->Grid().TextMatrix(3, 1), "D2");
    EXPECT_EQ(dlg.Grid()->Grid().TextMatrix(2, 3), "-10000");
    dlg.PlaneButton(1)->click();
    EXPECT_EQ(dlg.Model().m_plane, 1);
    EXPECT_TRUE(dlg.Model().Serie(1)->IsVisible());
    EXPECT_EQ(dlg.Model().HorizontalAxis()->GetTitle()->GetText(), "Axis Z");
    dlg.Model().SetAxisLimit(1, true, "123.6");
    EXPECT_EQ(dlg.Grid()->Grid().TextMatrix(2, 4), "124");
    CScopedModalRunner runner([](QDialog& d) {
        auto* channel = qobject_cast<CElemSelectDlg*>(&d);
        channel->Model().OnKindChange(channel->Model().AxisKind());
        channel->Model().m_axis = 5;
        channel->Model().OnItemChange(11);
        channel->Model().OnOK();
        return int(QDialog::Accepted);
    });
    dlg.OnGridClick(2, 5);
    EXPECT_EQ(dlg.Model().m_channels[1].strName, "AXIS5");
    EXPECT_EQ(dlg.Grid()->Grid().TextMatrix(2, 1), "Axis5(Input2-ActVelocity)");
    EXPECT_EQ(dlg.Button(1007)->text(), "Run");
}

TEST_F(DravinFixture, Pictures)
{
    for (int language : {0, 1}) {
        UseLanguage(language);
        CDravinDlg dlg(*app, link);
        dlg.resize(1120, 700);
        dlg.show();
        QApplication::processEvents();
        DrawSpiral(dlg.Model());
        dlg.ChannelsChanged();
        Shoot(dlg, "dravin-main", language);
        CElemSelectDlg channel(CElemSelectModel::emDravin, false, &dlg);
        channel.Model().m_elem = dlg.Model().m_channels[0];
        channel.Open();
        Shoot(channel, "dravin-channel", language);
    }
}
