// The curve page in the wizard window: its tree entry, the samples that move it on, the zoom
// buttons, the channel menu and dragging with the mouse; and its pictures.
#include "plugins/qel/wizard/curvepage.h"

#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "plugins/qel/core/qelstrings.h"
#include "plugins/qel/wizard/varnview.h"
#include "varnfakes.h"
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <gtest/gtest.h>

namespace qel {
namespace {

// Heating from room temperature towards each channel's set value, with a little overshoot and
// noise, one sample a minute; the control output falls as the value nears the set value.
void FillHeatingSamples(CVarnConfigData& r, int n)
{
    const double start = 46000.375;  // 09:00
    for (int s = 0; s < n; ++s) {
        TESTDATA d;
        d.dTime = start + s / 1440.0;
        for (int ch = 0; ch < 8; ++ch) {
            const double sv = 400 + 60 * ch;
            const double rise = 1 - std::exp(-s / (18.0 + 4 * ch)) * std::cos(s / (14.0 + ch));
            const double pv = 250 + (sv - 250) * rise + 4 * std::sin(s * 0.7 + ch);
            d.pv[std::size_t(ch)] = std::int16_t(std::lround(pv));
            d.mv[std::size_t(ch)] = std::int16_t(std::clamp(std::lround((sv - pv) * 4 + 150), 0L, 1000L));
        }
        r.samples.push_back(d);
    }
}

TEST(CurvePage, TreeEntrySamplesZoomMenuAndDrag)
{
    CScopedScriptedPrompt prompt;
    CVarnViewFixture f;
    int told = 0;
    f.host.samplesChanged = [&told] { ++told; };
    CVarnView view(f.link, nullptr, f.host);
    view.resize(980, 600);
    view.show();
    QTreeWidgetItem* monitor = view.Tree()->topLevelItem(1)->child(0);
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(monitor->child(1)->flags() & Qt::ItemIsEnabled);
    view.Tree()->setCurrentItem(monitor->child(1));
    EXPECT_EQ(view.ShownPage(), emPageCurve);
    CCurvePage* page = view.CurvePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(view.findChild<QStackedWidget*>("sheets")->currentWidget(), page);
    EXPECT_EQ(page->Model().Station(), view.Model().Current());

    // The 200th monitor sample scrolls the view by a division; the window's own listener still hears it.
    CVarnConfigData* r = view.Model().Current();
    FillHeatingSamples(*r, 199);
    r->monitoring = 1;
    view.Model().OnCommandDone(r, 39);
    EXPECT_EQ(r->samples.size(), 200);
    EXPECT_EQ(page->Model().XOffset(), 20);
    EXPECT_EQ(told, 1);

    // Monitoring that starts or fails rebuilds the tree and keeps the page.
    view.Model().OnCommandFailed(r, 1);
    EXPECT_EQ(view.ShownPage(), emPageCurve);
    EXPECT_EQ(view.Tree()->currentItem()->data(0, Qt::DisplayRole).toString(), g_QelString(57720));

    // Zoom buttons, down to the limit: the newest sample stays in view, also as more arrive.
    const auto newestShown = [&] { return int(r->samples.size()) <= page->Model().XOffset() + 10 * page->Model().XStep(); };
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(page->Button(0), Qt::LeftButton);
        EXPECT_TRUE(newestShown()) << i << " at " << page->Model().XOffset();
    }
    EXPECT_EQ(page->Model().XStep(), 5);
    for (int i = 0; i < 12; ++i) {
        r->monitoring = 1;
        view.Model().OnCommandDone(r, 39);
    }
    EXPECT_TRUE(newestShown()) << r->samples.size() << " at " << page->Model().XOffset();
    page->Button(3)->click();
    EXPECT_EQ(page->Model().YStep(), 200);

    // The channel menu: one submenu per channel of the module, check marks from the flags.
    std::unique_ptr<QMenu> menu(page->MakeChannelMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions()[3]->text(), g_QelString(57793).arg(4));
    auto* duty1 = menu->findChild<QAction*>(QStringLiteral("cmd%1").arg(ID_CURVE_DUTY1));
    auto* temp4 = menu->findChild<QAction*>(QStringLiteral("cmd%1").arg(ID_CURVE_TEMP1 + 3));
    ASSERT_TRUE(duty1 && temp4);
    EXPECT_FALSE(duty1->isChecked());
    EXPECT_TRUE(temp4->isChecked());
    duty1->trigger();
    temp4->trigger();
    EXPECT_TRUE(page->Model().DutyShown(0));
    EXPECT_FALSE(page->Model().TempShown(3));
    ASSERT_TRUE(view.Model().AddStation(8, 5));
    std::unique_ptr<QMenu> eight(page->MakeChannelMenu(nullptr));
    EXPECT_EQ(eight->actions().size(), 8);
    view.Model().SetCurrent(r);

    // Dragging two divisions to the right shows earlier samples; the read-out follows the mouse.
    QWidget* surface = page->Surface();
    const CCurveFrame frame(surface->size(), surface->font(), CCurvePage::Texts().valueName);
    const auto device = [&](double x, double y) { return frame.ToDevice().map(QPointF(x, y)); };
    const double before = page->Model().XOffset();
    QMouseEvent press(QEvent::MouseButtonPress, device(2000, 1600), surface->mapToGlobal(device(2000, 1600)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &press);
    QMouseEvent move(QEvent::MouseMove, device(2700, 1600), surface->mapToGlobal(device(2700, 1600)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, device(2700, 1600), surface->mapToGlobal(device(2700, 1600)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &release);
    EXPECT_EQ(page->Model().XOffset(), before - 2 * 5);
    EXPECT_FALSE(page->Model().Dragging());
    EXPECT_EQ(page->ValueReadOut()->text(), page->Model().CursorValue(QPointF(2700, 1600)));
    EXPECT_FALSE(page->TimeReadOut()->text().isEmpty());
}

// Curve monitoring chosen in the tree while the channels are held near 185 degrees: the plot
// opens over their values, and their curves are drawn inside it.
TEST(CurvePage, OpensOverTheValuesOfHeatedChannels)
{
    CScopedScriptedPrompt prompt;
    CVarnViewFixture f;
    CVarnView view(f.link, nullptr, f.host);
    view.resize(980, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    CVarnConfigData* r = view.Model().Current();
    r->monitoring = 1;
    for (int s = 0; s < 40; ++s) {
        for (int ch = 0; ch < 4; ++ch)
            r->pv[std::size_t(ch)] = std::int16_t(1850 + 10 * ch + (s + ch) % 4);
        view.Model().OnCommandDone(r, 39);
    }
    QTreeWidgetItem* curve = view.Tree()->topLevelItem(1)->child(0)->child(1);
    view.Tree()->scrollToItem(curve);
    QTest::mouseClick(view.Tree()->viewport(), Qt::LeftButton, {}, view.Tree()->visualItemRect(curve).center());
    ASSERT_EQ(view.ShownPage(), emPageCurve);
    CCurvePage* page = view.CurvePage();
    const QStringList labels = page->Model().ValueLabels();
    EXPECT_LE(labels.first().toDouble(), 185.0) << labels.join(u' ').toStdString();
    EXPECT_GE(labels.last().toDouble(), 189.3) << labels.join(u' ').toStdString();
    // Each channel's curve in its colour on the shown surface.
    QApplication::processEvents();
    const QImage shown = page->Surface()->grab().toImage();
    for (int ch = 0; ch < 4; ++ch) {
        int pixels = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                pixels += shown.pixelColor(x, y) == g_CurveColor(ch);
        EXPECT_GT(pixels, 100) << "CH" << ch + 1;
    }
}

// The curve page in the window, as qel-monitor-curve-<language>[-200].png.
TEST(CurvePage, Pictures)
{
    const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    const QString scale = qgetenv("QT_SCALE_FACTOR") == "2" ? QStringLiteral("-200") : QString();
    CScopedScriptedPrompt prompt;
    const int applied = g_GetStringLanguage();
    for (int language : {2052, 1033}) {
        g_SetStringTables(CStringTable(), CStringTable(), language);
        CVarnViewFixture f;
        CVarnView view(f.link, nullptr, f.host);
        ASSERT_TRUE(view.Model().AddStation(8, 2));
        CVarnConfigData* r = view.Model().Current();
        FillHeatingSamples(*r, 230);
        r->monitoring = 1;
        view.show();
        view.SelectPage(emPageCurve);
        CCurvePage* page = view.CurvePage();
        page->Model().ToggleDuty(0);
        page->SetStation(r);
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        // The mouse over the plot fills the read-out.
        QWidget* surface = page->Surface();
        const QPointF at =
            CCurveFrame(surface->size(), surface->font(), CCurvePage::Texts().valueName).ToDevice().map(QPointF(1600, 1450));
        QMouseEvent move(QEvent::MouseMove, at, surface->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
        const QString suffix = (language == 1033 ? QStringLiteral("-en") : QStringLiteral("-zh")) + scale;
        EXPECT_TRUE(view.grab().save(folder + QStringLiteral("/qel-monitor-curve") + suffix + QStringLiteral(".png")));
    }
    g_SetStringTables(CStringTable(), CStringTable(), applied);
}

}  // namespace
}  // namespace qel
