// The sampling monitor's window: its buttons and grid drive the model, the dialogs come up on
// their commands, and the pictures of the window and its dialogs (with QUILLET_SCREENSHOT_DIR
// set they are written there, for docs/screenshots; run once more with QT_SCALE_FACTOR=2).
#include "config/link/commsettingdlg.h"
#include "config/link/linksetup.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/chart/chartctrl.h"
#include "platform/chart/chartserie.h"
#include "platform/chart/samplingaxes.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "platform/widgets/qtprompt.h"
#include "resources/quillet_strings.h"
#include "sim/tests/nxsimprocess.h"
#include "tools/corvel/corveldialogs.h"
#include "tools/corvel/corveldlg.h"
#include "tools/monitorcore/monitorkit.h"
#include "tools/monitorcore/monitorlink.h"
#include "tools/monitorcore/monitorwidgets.h"
#include "tools/monitorcore/tests/monitortest.h"
#include "tools/monitorcore/tests/monitorwindowfixture.h"
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QWindow>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <pty.h>
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {
struct CorvelFixture : MonitorWindowFixture<CScriptedLink> {
    CorvelFixture() : MonitorWindowFixture("corvel") {}
};

// The serial line nxsim, started as a program for that model, listens on (empty when it did not start).
QString StartSimOnPty(CNxSimProcess& sim, const char* model)
{
    for (const QString& line : sim.Start({"--model", model, "--pty"}, 1))
        if (line.startsWith("listening pty "))
            return line.mid(14);
    return {};
}

// The monitor samples over that serial line, waiting for an answer only as long as the tests do.
void LinkToPty(CSequenceModel& m, const QString& path)
{
    m.m_interface = emInterfaceSerial;
    m.m_serialInfo.nPort = 0;
    m.m_device = path;
    m.ApplyLink(true);
    CCommunicater::SetResponseTimeout(kTestAnswerTimeoutMs);
}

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

// A scale typed into a channel's Scale cell is the scale the curve is drawn at, or it is refused
// in one box that names the column (and the least scale) while the cell shows the scale kept: "2x"
// is no scale of 2, nor "abc" one of 0.000001.
TEST_F(CorvelFixture, ATypedScaleIsTheCurvesScaleOrRefusedNamingTheColumn)
{
    CCorvelDlg dlg(*app, link);
    dlg.resize(1400, 800);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.Model().AddChannel(tagOscilloElem{"D100", 0, emGCMDataInt, g_DefaultChannelColour(0)});
    CFlexGrid* grid = dlg.Grid();
    ASSERT_EQ(grid->Grid().TextMatrix(1, 4), "1.000000");
    struct Case {
        const char* typed;
        const char* shown;   // the cell after Enter
        const char* refusal; // what the one box says after the column's name, or none
    } cases[] = {
        {"2x", "1.000000", "Please enter a number."},
        {"abc", "1.000000", "Please enter a number."},
        {"0", "1.000000", "Please enter a number of at least 0.000001."},
        {"2.5", "2.500000", nullptr},
        {"100abc", "2.500000", "Please enter a number."},
        {" 0.5 ", "0.500000", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        prompt->Clear();
        const double before = dlg.Model().Serie(0)->GetScale();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 4).center());
        const QString typed = QString::fromLatin1(c.typed);
        QTest::keyClicks(grid, typed.left(1));
        ASSERT_TRUE(grid->EditorWidget());
        QLineEdit* editor = qobject_cast<QLineEdit*>(grid->EditorWidget());
        if (!editor)
            editor = grid->EditorWidget()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, typed.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(grid->Grid().TextMatrix(1, 4), QString::fromLatin1(c.shown));
        if (c.refusal) {
            ASSERT_EQ(prompt->Records().size(), 1u);
            EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("Scale: ") + QString::fromLatin1(c.refusal));
            EXPECT_DOUBLE_EQ(dlg.Model().Serie(0)->GetScale(), before);
        } else {
            EXPECT_TRUE(prompt->Records().empty());
            EXPECT_DOUBLE_EQ(dlg.Model().Serie(0)->GetScale(), QString::fromLatin1(c.shown).toDouble());
        }
    }
}

// A trigger value that is not a number is refused where it was typed: the dialog stays open on it
// and names it, and the number typed next is the one the trigger keeps.
TEST_F(CorvelFixture, ATriggerValueIsKeptAsTypedOrRefusedInItsDialog)
{
    CCorvelDlg dlg(*app, link);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CSequenceModel& m = dlg.Model();
    m.AddChannel(tagOscilloElem{"D100", 0, emGCMDataInt, 0});
    bool stayedOpen = false;
    QString refusal;
    CScopedModalRunner runner([&](QDialog& d) {
        if (!qobject_cast<CTriggerSettingDlg*>(&d))
            return int(QDialog::Rejected);
        d.show();
        if (!QTest::qWaitForWindowExposed(&d))
            return int(QDialog::Rejected);
        auto* enable = d.findChild<QCheckBox*>();
        auto* edit = d.findChild<QLineEdit*>();
        auto* ok = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        enable->setFocus();
        if (!enable->isChecked())
            QTest::keyClick(enable, Qt::Key_Space);
        const auto typeAndConfirm = [&](const char* text) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(text));
            QTest::mouseClick(ok, Qt::LeftButton);
        };
        typeAndConfirm("12abc");
        stayedOpen = d.isVisible() && d.result() != QDialog::Accepted;
        if (!prompt->Records().empty())
            refusal = prompt->Records().back().text;
        typeAndConfirm("1.5");
        return d.result();
    });
    QTest::mouseClick(dlg.Button(1004), Qt::LeftButton);
    EXPECT_EQ(runner.Dialogs(), QStringList{"CTriggerSettingDlg"});
    EXPECT_TRUE(stayedOpen) << "12abc is no trigger value";
    EXPECT_TRUE(refusal.contains(QLatin1String("12abc"))) << refusal.toStdString();
    EXPECT_EQ(m.m_trigger.enabled, 1);
    EXPECT_EQ(m.m_trigger.value, 1.5);
}

// The toolkit's own dialogs speak the program's language: the colour dialog a channel's colour
// cell opens has Chinese buttons when the program runs in Chinese, English ones in English.
TEST_F(CorvelFixture, TheToolkitsOwnDialogsSpeakTheProgramsLanguage)
{
    const struct {
        int language;
        const char* ok;
        const char* cancel;
    } cases[] = {{0, "确定", "取消"}, {1, "OK", "Cancel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        UseLanguage(c.language);
        CCorvelDlg dlg(*app, link);
        dlg.resize(1400, 800);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.Model().AddChannel(tagOscilloElem{"D0", 0, emGCMDataInt, 0});
        QStringList buttons;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &dlg, [&] {
            if (auto* colours = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
                for (QPushButton* b : colours->findChildren<QPushButton*>())
                    buttons << b->text();
                colours->reject();
            }
        });
        watch.start(20);
        CFlexGrid* grid = dlg.Grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 3).center());
        watch.stop();
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(c.ok)) && buttons.contains(QString::fromUtf8(c.cancel)))
            << buttons.join(u'|').toStdString();
    }
}

// A period or a division width typed while the focus is still in its edit is taken when the window closes by its
// close button (Escape before it closes nothing) and is in the settings the next start reads.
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
            if (c.escape) {
                // Escape leaves the window (and what is typed) as it is.
                QTest::keyClick(edit, Qt::Key_Escape);
                QApplication::processEvents();
                ASSERT_TRUE(dlg.isVisible());
                EXPECT_EQ(edit->text(), QString::fromLatin1(c.text));
            }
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

namespace {
// Whether a label of the window shows this text.
bool ShowsText(QWidget& window, const QString& text)
{
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}
}  // namespace

// The write group says what became of each write: written, or not written and why; a write
// the controller refuses is also told in one box with the element and the cause.
TEST_F(CorvelFixture, AWriteSaysWhetherItWasWrittenAndWhyNot)
{
    CCorvelDlg dlg(*app, link);
    dlg.resize(1400, 800);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QGroupBox* group = nullptr;
    for (QGroupBox* g : dlg.findChildren<QGroupBox*>())
        if (g->title() == "Element Write")
            group = g;
    ASSERT_TRUE(group);
    const QList<QLineEdit*> edits = group->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    const auto write = [&](const char* address, const char* value) {
        for (auto [edit, text] : {std::pair{edits[0], address}, std::pair{edits[1], value}}) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, QString::fromLatin1(text));
        }
        QTest::mouseClick(dlg.Button(1003), Qt::LeftButton);
    };
    write("d10", "5");
    ASSERT_EQ(link.writes.size(), 1u);
    EXPECT_TRUE(ShowsText(dlg, "Written: D10 = 5"));
    EXPECT_TRUE(prompt->Ids().empty());

    link.writeResult = 2;
    write("D10", "6");
    ASSERT_EQ(link.writes.size(), 2u);
    EXPECT_TRUE(ShowsText(dlg, "D10 not written: The controller refused to write this element."));
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{158});
    EXPECT_TRUE(prompt->Records()[0].text.endsWith("D10 not written: The controller refused to write this element."))
        << prompt->Records()[0].text.toStdString();

    // An element no monitor may write is said beside the button; nothing is sent, no box.
    write("X8", "1");
    EXPECT_TRUE(ShowsText(dlg, "Element X8 cannot be written."));
    EXPECT_EQ(link.writes.size(), 2u);
    EXPECT_EQ(prompt->Ids().size(), 1u);
}

// The pixels of the curve of channel 0 that lie in the pause between two runs (from `end` to
// `start` ms), and those elsewhere, as the chart shows them now.
static std::pair<int, int> CurvePixelsAcrossThePause(CCorvelDlg& dlg, double end, double start)
{
    CSequenceModel& m = dlg.Model();
    QApplication::processEvents();
    const QImage image = dlg.ChartCtrl()->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const int from = m.TimeAxis()->ValueToScreen(end), to = m.TimeAxis()->ValueToScreen(start);
    EXPECT_GT(to - from, 20) << "the pause is wide enough to look at";
    const QRgb curve = m.Serie(0)->GetColour().rgb();
    int across = 0, drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != curve)
                continue;
            const double at = x / scale;
            if (at > from + 3 && at < to - 3)
                ++across;
            else
                ++drawn;
        }
    return {across, drawn};
}

// Two runs of the same channel: the second is drawn a second after the first, and nothing joins
// them across the pause (no line that would read as the value changing while nothing was
// sampled); nor once the data went out through Export Data and came back through Import Data,
// as CSV and as a data file, nor in the window of the next start.
TEST_F(CorvelFixture, TwoRunsAreDrawnApartWithNothingAcrossThePause)
{
    auto dlg = std::make_unique<CCorvelDlg>(*app, link);
    dlg->resize(1400, 800);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    CSequenceModel& m = dlg->Model();
    m.AddChannel(tagOscilloElem{"D0", 0, emGCMDataInt, g_Rgb(255, 0, 255)});
    m.SetAdaptive(false);
    link.grant = 80;  // 10 ms
    const auto run = [&](std::uint32_t value, size_t pointsAfter) {
        QVector<QVector<std::uint32_t>> words(50, QVector<std::uint32_t>{value});
        link.Queue(g_Records(0, words));
        QTest::mouseClick(dlg->Button(1007), Qt::LeftButton);
        EXPECT_TRUE(testutil::WaitFor([&] { return m.Serie(0)->GetPointsCount() >= pointsAfter; }));
        QTest::mouseClick(dlg->Button(1007), Qt::LeftButton);
    };
    run(100, 50);   // 0 to 490 ms
    run(3000, 100); // from 1490 ms
    ASSERT_EQ(m.Serie(0)->GetPointsCount(), 100u);
    EXPECT_EQ(m.Serie(0)->GetX(50), 1490);
    const auto live = CurvePixelsAcrossThePause(*dlg, 490, 1490);
    EXPECT_GT(live.second, 0) << "the runs themselves are drawn";
    EXPECT_EQ(live.first, 0) << "pixels of the curve in the pause between the runs";

    for (const char* name : {"runs.csv", "runs.data"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        prompt->Clear();
        prompt->AnswerFile(path);
        QTest::mouseClick(dlg->Button(1013), Qt::LeftButton);
        prompt->AnswerFile(path);
        QTest::mouseClick(dlg->Button(1014), Qt::LeftButton);
        ASSERT_EQ(prompt->Ids(), (std::vector<UINT>{145, 147}));
        CSequenceModel& back = dlg->Model();
        ASSERT_EQ(back.Serie(0)->GetPointsCount(), 100u);
        back.SetAdaptive(false);
        const auto imported = CurvePixelsAcrossThePause(*dlg, 490, 1490);
        EXPECT_GT(imported.second, 0);
        EXPECT_EQ(imported.first, 0) << "pixels of the curve in the pause after the import";
    }

    // The next start shows what the window kept at its close (the program saves it once the
    // window has closed).
    dlg->close();
    ASSERT_TRUE(dlg->Model().SaveAtClose());
    dlg.reset();
    CCorvelDlg next(*app, link);
    next.resize(1400, 800);
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    ASSERT_TRUE(testutil::WaitFor([&] { return next.Model().Serie(0)->GetPointsCount() == 100u; }));
    const auto restarted = CurvePixelsAcrossThePause(next, 490, 1490);
    EXPECT_GT(restarted.second, 0);
    EXPECT_EQ(restarted.first, 0) << "pixels of the curve in the pause after a restart";
}

// Import Data given a FIFO or a symbolic link that loops: one box names the file and the cause,
// the window does not wait for a writer, and the channels stay as they were.
TEST_F(CorvelFixture, ImportRefusesAFifoAndALinkLoopNamingTheFileAndTheCause)
{
    CCorvelDlg dlg(*app, link);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QApplication::processEvents();  // the settings file's deferred load (there is none)
    dlg.Model().AddChannel(tagOscilloElem{"D7", 0, emGCMDataInt, 0});
    const QString fifo = dir.filePath("samples.csv"), loop = dir.filePath("loop.data");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(::symlink("back.data", QFile::encodeName(loop).constData()), 0);
    ASSERT_EQ(::symlink("loop.data", QFile::encodeName(dir.filePath("back.data")).constData()), 0);
    const struct {
        QString path;
        const char* cause;
    } cases[] = {{fifo, "the path is not a regular file (it is a pipe, a device or a socket)"},
                 {loop, "the path is a symbolic link that loops"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        prompt->Clear();
        prompt->AnswerFile(c.path);
        ASSERT_TRUE(testutil::NeverWaitsOnFifo([&] { QTest::mouseClick(dlg.Button(1014), Qt::LeftButton); }, {fifo}));
        ASSERT_EQ(prompt->Ids(), std::vector<UINT>{148});
        const QString text = prompt->Records().back().text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Data import failed\n") + QDir::toNativeSeparators(c.path) + "\nReason: "))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QString::fromUtf8(c.cause))) << text.toStdString();
        ASSERT_EQ(dlg.Model().m_channels.size(), 1);
        EXPECT_EQ(dlg.Model().m_channels[0].strName, "D7");
    }
}

// A data file cut short, brought through Import Data, is refused and leaves the curves: the
// grid, the chart and the next save hold what the window showed before.
TEST_F(CorvelFixture, ACutShortDataFileLeavesTheCurvesAndTheNextSave)
{
    CCorvelDlg dlg(*app, link);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QApplication::processEvents();  // the settings file's deferred load (there is none)
    FillWithCurves(dlg, link);
    ExpectACutShortImportKeepsWhatIsShown(dlg, 145, 148);
    ASSERT_EQ(dlg.Model().m_channels.size(), 3);
    EXPECT_EQ(dlg.Model().Serie(0)->GetPointsCount(), 800u);
    EXPECT_TRUE(dlg.Model().Serie(2)->IsVisible());
}

// The serial port of the window's link is held by another program: Run is refused in one box
// that names the port and says that another program holds it.
TEST_F(CorvelFixture, RunOnASerialPortAnotherProgramHoldsNamesThePort)
{
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const QString path = QString::fromLocal8Bit(name);
    QProcess holder;
    holder.start(QStringLiteral("flock"), {path, QStringLiteral("sleep"), QStringLiteral("600")});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(testutil::WaitFor([&] {
        QProcess probe;
        probe.start(QStringLiteral("flock"), {QStringLiteral("-n"), path, QStringLiteral("true")});
        return probe.waitForFinished(20000) && probe.exitCode() != 0;
    }, 20000));
    {
        CTavrinOscilloLink library;
        CCorvelDlg dlg(*app, library);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        CSequenceModel& m = dlg.Model();
        QApplication::processEvents();  // the settings file's deferred load (there is none)
        m.AddChannel(tagOscilloElem{"D0", 0, emGCMDataInt, 0});
        m.m_interface = emInterfaceSerial;
        m.m_serialInfo.nPort = 0;
        m.m_device = path;
        m.ApplyLink(true);
        QTest::mouseClick(dlg.Button(1007), Qt::LeftButton);
        EXPECT_FALSE(m.IsRunning());
        ASSERT_EQ(prompt->Ids(), std::vector<UINT>{154});
        const QString text = prompt->Records()[0].text;
        EXPECT_TRUE(text.contains(QStringLiteral("The serial port %1 is in use by another program").arg(path))) << text.toStdString();
        dlg.reject();
    }
    CCommunicater::CloseCPPSerialPort();
    CCommunicater::Destroy();
    holder.kill();
    holder.waitForFinished();
    ::close(slave);
    ::close(master);
}

// Run on a serial line to nxsim (as a program) and Stop: while it samples the monitor holds the
// port; stopped it lets go of it, so that the environment or another program can open it, and
// the next Run takes it again. A write while stopped holds it only for the write.
TEST_F(CorvelFixture, AStoppedMonitorLetsGoOfTheSerialPort)
{
    CNxSimProcess sim;
    const QString path = StartSimOnPty(sim, "NX20");
    ASSERT_FALSE(path.isEmpty());
    {
        CTavrinOscilloLink library;
        CCorvelDlg dlg(*app, library);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QApplication::processEvents();  // the settings file's deferred load (there is none)
        CSequenceModel& m = dlg.Model();
        m.AddChannel(tagOscilloElem{"D0", 0, emGCMDataInt, 0});
        LinkToPty(m, path);
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            const size_t before = m.Serie(0)->GetPointsCount();
            QTest::mouseClick(dlg.Button(1007), Qt::LeftButton);
            ASSERT_TRUE(m.IsRunning()) << (prompt->Records().empty() ? std::string() : prompt->Records().back().text.toStdString());
            ASSERT_TRUE(testutil::WaitFor([&] { return m.Serie(0)->GetPointsCount() > before + 10; }, 60000));
            EXPECT_TRUE(g_SerialPortHeld(path)) << "sampling holds the port";
            QTest::mouseClick(dlg.Button(1007), Qt::LeftButton);
            ASSERT_FALSE(m.IsRunning());
            EXPECT_FALSE(g_SerialPortHeld(path)) << "the stopped monitor let go of the port";
        }
        QGroupBox* group = nullptr;
        for (QGroupBox* g : dlg.findChildren<QGroupBox*>())
            if (g->title() == "Element Write")
                group = g;
        ASSERT_TRUE(group);
        const QList<QLineEdit*> edits = group->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 2);
        for (auto [edit, text] : {std::pair{edits[0], "D10"}, std::pair{edits[1], "7"}}) {
            edit->setFocus();
            QTest::keyClicks(edit, QString::fromLatin1(text));
        }
        QTest::mouseClick(dlg.Button(1003), Qt::LeftButton);
        EXPECT_FALSE(m.m_writeFailed) << m.m_writeStatus.toStdString();
        EXPECT_FALSE(g_SerialPortHeld(path)) << "the write let go of the port";
        EXPECT_TRUE(prompt->Ids().empty());
        dlg.reject();
    }
    CCommunicater::CloseCPPSerialPort();
    CCommunicater::Destroy();
    sim.Kill();
}

// The element write sends what was typed, in the type it is written as, or refuses it naming the
// value: "ON" for an output switches it on, and 70000 typed for an INT register leaves the
// register alone, with no word from the controller needed to say why.
TEST_F(CorvelFixture, AWrittenValueReachesTheControllerWholeOrNotAtAll)
{
    CNxSimProcess sim;
    const QString path = StartSimOnPty(sim, "NX40");
    ASSERT_FALSE(path.isEmpty());
    {
        CTavrinOscilloLink library;
        CCorvelDlg dlg(*app, library);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QApplication::processEvents();  // the settings file's deferred load (there is none)
        CSequenceModel& m = dlg.Model();
        LinkToPty(m, path);
        QGroupBox* group = nullptr;
        for (QGroupBox* g : dlg.findChildren<QGroupBox*>())
            if (g->title() == "Element Write")
                group = g;
        ASSERT_TRUE(group);
        const QList<QLineEdit*> edits = group->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 2);
        const QList<QComboBox*> types = group->findChildren<QComboBox*>();
        ASSERT_EQ(types.size(), 1);
        ASSERT_EQ(types[0]->currentText(), QStringLiteral("INT"));
        const auto write = [&](const char* address, const char* value) {
            for (auto [edit, text] : {std::pair{edits[0], address}, std::pair{edits[1], value}}) {
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, QString::fromLatin1(text));
            }
            QTest::mouseClick(dlg.Button(1003), Qt::LeftButton);
        };
        write("Y0", "ON");
        EXPECT_FALSE(m.m_writeFailed) << m.m_writeStatus.toStdString();
        write("D10", "70000");
        EXPECT_TRUE(m.m_writeFailed);
        EXPECT_TRUE(m.m_writeStatus.contains(QLatin1String("70000"))) << m.m_writeStatus.toStdString();
        EXPECT_TRUE(prompt->Ids().empty()) << "a refused value is said beside the field, not sent";

        // What the controller holds, sampled.
        m.AddChannel(tagOscilloElem{"Y0", 0, emGCMDataBool, 0});
        m.AddChannel(tagOscilloElem{"D10", 0, emGCMDataInt, 0});
        QTest::mouseClick(dlg.Button(1007), Qt::LeftButton);
        ASSERT_TRUE(m.IsRunning()) << (prompt->Records().empty() ? std::string() : prompt->Records().back().text.toStdString());
        ASSERT_TRUE(testutil::WaitFor([&] { return m.Serie(0)->GetPointsCount() > 3 && m.Serie(1)->GetPointsCount() > 3; }, 60000));
        QTest::mouseClick(dlg.Button(1007), Qt::LeftButton);
        double x = 0, y0 = -1, d10 = -1;
        ASSERT_TRUE(m.Serie(0)->GetLastPoint(&x, &y0));
        ASSERT_TRUE(m.Serie(1)->GetLastPoint(&x, &d10));
        EXPECT_EQ(y0, 1.0) << "Y0 is on";
        EXPECT_EQ(d10, 0.0) << "D10 was left alone";
        dlg.reject();
    }
    CCommunicater::CloseCPPSerialPort();
    CCommunicater::Destroy();
    sim.Kill();
}

// Started by the environment for a project of an NX46, the channel dialog offers the NX46's
// elements: no W, the counters C0 to C255. C256 typed into it is refused in one box naming the
// address field, what was typed and the range, and the dialog stays open on the address.
TEST_F(CorvelFixture, StartedForAnNx46TheChannelDialogOffersItsElementsOnly)
{
    g_SetProgramFolder(g_TestBinDir());
    // The program's own boxes, shown.
    std::unique_ptr<IPromptService> scripted = g_SetPromptService(std::make_unique<CQtPromptService>());
    const QStringList arguments{QStringLiteral("1"), QString::fromLatin1(kEnvironmentLinkArgument),
                                QString::fromLatin1(kEnvironmentProcessArgument) + QString::number(QCoreApplication::applicationPid()),
                                QString::fromLatin1(kEnvironmentModelArgument) + QStringLiteral("NX46")};
    QStringList offered, boxes;
    bool stayedOpen = false, addressSelected = false;
    int channelsAfter = -1;
    const auto pass = [&](CMonitorApp& a) {
        CCorvelDlg dlg(a, link);
        int step = 0;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed())
                return;
            auto* channel = qobject_cast<CElemSelectDlg*>(w);
            if (w == &dlg && step == 0) {
                step = 1;
                // From the event loop: the dialogs it opens run their own loops.
                QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(dlg.Button(1008), Qt::LeftButton); });
            } else if (channel && step == 1) {
                step = 2;
                for (int i = 0; i < channel->KindList()->count(); ++i)
                    offered << channel->KindList()->itemText(i);
                QTimer::singleShot(0, channel, [channel] {
                    channel->KindList()->setFocus();
                    QTest::keyClicks(channel->KindList(), "C");
                    QTest::keyClick(channel->KindList(), Qt::Key_Tab);
                    QWidget* address = QApplication::focusWidget();
                    QTest::keyClick(address, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(address, "256");
                    QTest::keyClick(address, Qt::Key_Return);
                });
            } else if (auto* box = qobject_cast<QMessageBox*>(w); box && step == 2) {
                step = 3;
                boxes << box->text();
                QTest::keyClick(box, Qt::Key_Return);
            } else if (channel && step == 3) {
                step = 4;
                stayedOpen = true;
                addressSelected = channel->focusWidget() == channel->AddressEdit() && channel->AddressEdit()->selectedText() == "256";
                QTest::keyClick(channel, Qt::Key_Escape);
            } else if (w == &dlg && step == 4) {
                step = 5;
                channelsAfter = int(dlg.Model().m_channels.size());
                dlg.reject();
            }
        });
        driver.start(20);
        // Whatever stands open after a minute is closed as the program's end closes it.
        QTimer::singleShot(60000, &dlg, [&a] { a.End(); });
        g_RunModal(dlg);
        dlg.Model().SaveAtClose();
    };
    CMonitorApp::FromArguments({"corvel", "monitor", "quillet"}, arguments, dir.path() + "/", 2052)->Run(pass);
    g_SetPromptService(std::move(scripted));
    CRegistry::DeleteKeyTree(CRegistry::ResourceKey());
    EXPECT_TRUE(offered.contains("C(0~255)")) << offered.join(' ').toStdString();
    EXPECT_TRUE(offered.contains("R(0~32767)")) << offered.join(' ').toStdString();
    EXPECT_FALSE(offered.contains("W(0~32767)")) << offered.join(' ').toStdString();
    EXPECT_FALSE(offered.contains("C(0~263)")) << offered.join(' ').toStdString();
    ASSERT_EQ(boxes.size(), 1) << "C256 refused in one box";
    EXPECT_TRUE(boxes[0].startsWith("Address")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("C256 is not within C0 to C255")) << boxes[0].toStdString();
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(addressSelected) << "the dialog stays on the address typed";
    EXPECT_EQ(channelsAfter, 0) << "nothing was added";
}

// Started by hand, the monitor learns the model from the controller when sampling starts: the
// channel dialog offers every model's elements before, an NX46's after.
TEST_F(CorvelFixture, StartedByHandItOffersTheElementsOfTheControllerItSampled)
{
    g_SetProgramFolder(g_TestBinDir());
    CNxSimProcess sim;
    const QString path = StartSimOnPty(sim, "NX46");
    ASSERT_FALSE(path.isEmpty());
    {
        CTavrinOscilloLink library;
        CCorvelDlg dlg(*app, library);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QApplication::processEvents();
        CSequenceModel& m = dlg.Model();
        const auto offered = [&] {
            QStringList kinds;
            CScopedModalRunner runner([&](QDialog& d) {
                if (auto* channel = qobject_cast<CElemSelectDlg*>(&d))
                    for (int i = 0; i < channel->KindList()->count(); ++i)
                        kinds << channel->KindList()->itemText(i);
                return int(QDialog::Rejected);
            });
            QTest::mouseClick(dlg.Button(1008), Qt::LeftButton);
            return kinds;
        };
        EXPECT_TRUE(offered().contains("W(0~32767)")) << "the model is not known yet";
        m.AddChannel(tagOscilloElem{"D0", 0, emGCMDataInt, 0});
        LinkToPty(m, path);
        QTest::mouseClick(dlg.Button(1007), Qt::LeftButton);
        ASSERT_TRUE(m.IsRunning()) << (prompt->Records().empty() ? std::string() : prompt->Records().back().text.toStdString());
        QTest::mouseClick(dlg.Button(1007), Qt::LeftButton);
        ASSERT_FALSE(m.IsRunning());
        EXPECT_EQ(m.ControllerModel(), "NX46");
        const QStringList after = offered();
        EXPECT_FALSE(after.contains("W(0~32767)")) << after.join(' ').toStdString();
        EXPECT_TRUE(after.contains("C(0~255)")) << after.join(' ').toStdString();
        // Another link may lead to another controller.
        m.ApplyLink(true);
        EXPECT_TRUE(m.ControllerModel().isEmpty());
        dlg.reject();
    }
    CCommunicater::CloseCPPSerialPort();
    CCommunicater::Destroy();
    sim.Kill();
}

// Started by the environment, the program ends when the environment ends, however it ends, and
// saves its settings as a close by the user does.
TEST(CorvelProgram, EndsWithTheEnvironmentThatStartedItAndKeepsItsSettings)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess environment;
    environment.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(environment.waitForStarted());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess corvel;
    corvel.setProcessEnvironment(env);
    corvel.setProcessChannelMode(QProcess::ForwardedChannels);
    corvel.start(g_TestBinPath(QStringLiteral("corvel")),
                 {QStringLiteral("1"), QString::fromLatin1(kEnvironmentLinkArgument),
                  QString::fromLatin1(kEnvironmentProcessArgument) + QString::number(environment.processId())});
    ASSERT_TRUE(corvel.waitForStarted());
    // Time for the window to come up (the program ends the same way if it is not up yet).
    QTest::qWait(2000);
    EXPECT_EQ(corvel.state(), QProcess::Running) << "it runs while the environment does";
    const QString folder = home.path() + QStringLiteral("/Documents/Tessaly Quillet");
    environment.kill();
    environment.waitForFinished();
    const bool ended = testutil::WaitFor([&] { return corvel.state() == QProcess::NotRunning; }, 60000);
    if (!ended) {
        corvel.kill();
        corvel.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the monitor outlived the environment that started it";
    EXPECT_EQ(corvel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(corvel.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Sequence.data"))) << "the settings were saved";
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
