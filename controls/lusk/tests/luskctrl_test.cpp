// The control as a host sees it: the stored settings, the arrays kept by reference, the range
// pane, dragging the origin, the context menu with SetOriginMove, and the zoom, start point and
// about dialogs through their models and widgets. With QUILLET_SCREENSHOT_DIR set, pictures of
// the dialogs in Chinese and English are written (run again with QT_SCALE_FACTOR=2 for 200 %).
#include "controls/lusk/luskctrl.h"
#include "controls/lusk/luskdialogs.h"
#include "controls/lusk/lusksettings.h"
#include "controls/lusk/luskstrings.h"
#include "controls/lusk/luskview.h"
#include "platform/core/prompt.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "platform/widgets/modalrunner.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Only the language number matters here: the control loads its texts from its own resource, so the
// two shared tables can stay empty.
void SetLanguage(int language)
{
    g_SetStringTables(CStringTable(), CStringTable(), language);
}

// Settings are stored per user and outlive a test, so the key is deleted before and after each
// one; every test starts from the defaults and with Chinese texts.
struct Lusk : ::testing::Test {
    // Records the messages the dialogs would show, so that a refusal can be checked by its number.
    CScopedScriptedPrompt prompt;
    void SetUp() override
    {
        CRegistry::DeleteKeyTree(CLuskSettings::Key());
        SetLanguage(2052);
    }
    void TearDown() override { CRegistry::DeleteKeyTree(CLuskSettings::Key()); }

    // Paints at once, without waiting for the event loop; the first call on a view therefore also
    // places its origin. The grey ground would show where the widget painted nothing, and the
    // 32-bit format lets pixel() be compared with 0xFFrrggbb values.
    static QImage Render(QWidget& w)
    {
        QImage img(w.size(), QImage::Format_RGB32);
        img.fill(Qt::gray);
        w.render(&img);
        return img;
    }
    static void Mouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        // As in Qt's own events, a move has no button of its own but lists the held one, while a
        // release names its button and lists none as held.
        const bool move = type == QEvent::MouseMove;
        QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)), move ? Qt::NoButton : button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
};

}  // namespace

TEST_F(Lusk, StoredSettingsAreReadWithTheirDefaults)
{
    // Each call starts from an empty key, so nullopt really tests a missing value.
    const auto zoom = [](std::optional<std::int32_t> stored) {
        CRegistry::DeleteKeyTree(CLuskSettings::Key());
        if (stored)
            CLuskSettings::WriteSettingDword(QStringLiteral("ZoomScale"), *stored);
        return CLuskSettings::ZoomScale();
    };
    EXPECT_EQ(zoom(std::nullopt), 1.0);
    EXPECT_EQ(zoom(0), 1.0);  // a zero scale would put every point on the origin
    EXPECT_EQ(zoom(-300), 1.0);
    EXPECT_EQ(zoom(200), 2.0);
    EXPECT_EQ(zoom(1), 0.01);
    // Takes the place of the DWORD; read by its digits it would give 2.0.
    CRegistry::SetString(CLuskSettings::Key(), QStringLiteral("ZoomScale"), QStringLiteral("200"));
    EXPECT_EQ(CLuskSettings::ZoomScale(), 1.0) << "a value of another type counts as missing";

    EXPECT_EQ(CLuskSettings::GraphStart(), QPoint(0, 0));
    // Negative and beyond 16 bits, to show that the sign survives the unsigned DWORD.
    CLuskSettings::WriteSettingDword(QStringLiteral("GraphStartX"), -70000);
    CLuskSettings::WriteSettingDword(QStringLiteral("GraphStartY"), 12);
    EXPECT_EQ(CLuskSettings::GraphStart(), QPoint(-70000, 12));
}

TEST_F(Lusk, TheViewKeepsTheCallersArraysAndItsFirstSize)
{
    std::unique_ptr<ILusk> lusk(g_CreateLuskControl(nullptr));
    auto* ctrl = static_cast<CLuskCtrl*>(lusk.get());
    CLuskView* view = ctrl->View();
    ctrl->resize(600, 400);
    // The size has to be set before the first paint, which fixes the origin at 500 / 10 and 300 /
    // 2.
    view->setFixedSize(500, 300);
    ctrl->show();
    QImage img = Render(*view);
    EXPECT_EQ(view->Drawing().Origin(), QPoint(50, 150));
    EXPECT_EQ(ctrl->RangePane()->text(), "X: -50~449    Y:-149~150");
    EXPECT_EQ(ctrl->RangePane()->width(), 200);

    // Nothing drawn yet but the axes; then one line, whose end the caller moves afterwards.
    EXPECT_EQ(img.pixel(250, 100), 0xFFFFFFFFu);
    // A line from the world origin to (100, 50). With the origin at pixel (50, 150) it ends at
    // (150, 100), so its middle is pixel (100, 125); as segment 1 of 1 it is the highlighted one.
    std::vector<std::int32_t> zero(1, 0), ends{100}, endY{50}, type{1};
    EXPECT_TRUE(lusk->DrawGraph(zero, zero, zero, zero, ends, endY, type, 1, 1, FALSE));
    img = Render(*view);
    EXPECT_EQ(img.pixel(100, 125), CLuskDrawing::kHighlight);
    // Changed through the caller's own vector: the end moves to (150, 200) and the middle to (100,
    // 175).
    endY[0] = -50;
    view->setFixedSize(600, 360);  // a resize repaints: the new end without a new DrawGraph
    img = Render(*view);
    EXPECT_EQ(img.pixel(100, 175), CLuskDrawing::kHighlight);
    EXPECT_EQ(img.pixel(100, 125), 0xFFFFFFFFu);
    // The axes keep the length of the first paint, the range its text.
    EXPECT_EQ(img.pixel(499, 150), 0xFF000000u);
    EXPECT_EQ(img.pixel(560, 150), 0xFFFFFFFFu);
    EXPECT_EQ(ctrl->RangePane()->text(), "X: -50~449    Y:-149~150");

    // The stored scale applies at the next paint.
    CLuskSettings::WriteSettingDword(QStringLiteral("ZoomScale"), 200);
    img = Render(*view);
    // At scale 2 the end is at (50 + 200, 150 + 100) and the middle at (150, 200).
    EXPECT_EQ(img.pixel(150, 200), CLuskDrawing::kHighlight);
    // (500 - 50 - 1) / 2 = 224.5 and (151 - 300) / 2 = -74.5 are cut towards zero.
    EXPECT_EQ(ctrl->RangePane()->text(), "X: -25~224    Y:-74~75");
}

// A small scale over a large view gives a long range: the pane grows with it, the text is never
// cut (a fixed pane showed "Y:-7500~187" for -7500~18700).
TEST_F(Lusk, TheRangePaneShowsALongRangeWhole)
{
    CLuskSettings::WriteSettingDword(QStringLiteral("ZoomScale"), 1);
    std::unique_ptr<ILusk> lusk(g_CreateLuskControl(nullptr));
    auto* ctrl = static_cast<CLuskCtrl*>(lusk.get());
    ctrl->resize(1300, 900);
    ctrl->View()->setFixedSize(1200, 800);
    ctrl->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctrl));
    Render(*ctrl->View());
    // Lets the pane take its new width before it is measured.
    QApplication::processEvents();
    QLabel* pane = ctrl->RangePane();
    // The origin is at (120, 400), so x runs from -120 / 0.01 to (1200 - 120 - 1) / 0.01 and y
    // from (401 - 800) / 0.01 to 400 / 0.01.
    EXPECT_EQ(pane->text(), "X: -12000~107900    Y:-39900~40000");
    EXPECT_GE(pane->contentsRect().width(), pane->fontMetrics().horizontalAdvance(pane->text()));
}

TEST_F(Lusk, APressNearTheOriginDragsIt)
{
    CLuskView view;
    view.resize(500, 300);
    // Places the origin at (50, 150); until then it is (-1, -1) and no press would be near the
    // right point.
    Render(view);
    QString range;
    QObject::connect(&view, &CLuskView::RangeChanged, [&](const QString& t) { range = t; });
    // The limit holds for each axis by itself and includes 2: (-2, 2) grabs the origin although it
    // is about 2.8 pixels away.
    const struct {
        QPoint offset;
        bool drags;
    } rows[] = {{{2, 0}, true}, {{0, -2}, true}, {{-2, 2}, true}, {{3, 0}, false}, {{0, 3}, false}, {{-3, -3}, false}};
    for (const auto& r : rows) {
        const QPoint origin = view.Drawing().Origin();
        Mouse(view, QEvent::MouseButtonPress, origin + r.offset);
        EXPECT_EQ(view.IsDragging(), r.drags) << r.offset.x() << "," << r.offset.y();
        Mouse(view, QEvent::MouseMove, QPoint(200, 100));
        EXPECT_EQ(view.Drawing().Origin(), r.drags ? QPoint(200, 100) : origin);
        Mouse(view, QEvent::MouseButtonRelease, QPoint(200, 100));
        EXPECT_FALSE(view.IsDragging());
        if (r.drags) {
            // With the origin at (200, 100): 500 - 200 - 1 = 299 and 101 - 300 = -199. The drag
            // back below changes the text again, so the signal fires anew in the next dragging
            // row.
            EXPECT_EQ(range, "X: -200~299    Y:-199~100");
            // Back to the first place for the next row; the pointer is kept inside the view.
            Mouse(view, QEvent::MouseButtonPress, QPoint(200, 100));
            Mouse(view, QEvent::MouseMove, QPoint(50, 150));
            Mouse(view, QEvent::MouseButtonRelease, QPoint(50, 150));
        }
    }
    Mouse(view, QEvent::MouseButtonPress, QPoint(50, 150));
    Mouse(view, QEvent::MouseMove, QPoint(-40, 900));
    Mouse(view, QEvent::MouseButtonRelease, QPoint(-40, 900));
    EXPECT_EQ(view.Drawing().Origin(), QPoint(0, 299));
}

TEST_F(Lusk, SetOriginMoveGreysOnlyTheStartPointEntry)
{
    std::unique_ptr<ILusk> lusk(g_CreateLuskControl(nullptr));
    CLuskView* view = static_cast<CLuskCtrl*>(lusk.get())->View();
    // FALSE comes last and stays in force for the drag at the end of the test.
    for (BOOL on : {TRUE, FALSE}) {
        lusk->SetOriginMove(on);
        std::unique_ptr<QMenu> menu(view->BuildContextMenu());
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(actions[0]->text(), QString::fromUtf8("缩放比例(&C)"));
        EXPECT_TRUE(actions[0]->isEnabled());
        EXPECT_EQ(actions[1]->text(), QString::fromUtf8("图形起点(&S)"));
        EXPECT_EQ(actions[1]->isEnabled(), on != FALSE);
    }
    view->resize(500, 300);
    Render(*view);
    Mouse(*view, QEvent::MouseButtonPress, view->Drawing().Origin() + QPoint(1, 1));
    EXPECT_TRUE(view->IsDragging()) << "the origin still drags";
}

TEST_F(Lusk, ZoomScaleEntries)
{
    // Text, whether OK is enabled, whether the range check passes, and the hundredths stored. A
    // lone point passes the character check but counts as 0 and is refused; "1.2.3" is read as 1.2
    // and gives 120; "0.015" is cut, not rounded, to 1.
    const struct {
        const char* text;
        bool canOK;
        bool accepted;
        std::int32_t stored;
    } rows[] = {
        {"0.01", true, true, 1},       {"100", true, true, 10000}, {"100.5", true, false, 0}, {"0.009", true, false, 0},
        {"", false, false, 0},         {"-1", false, false, 0},    {".", true, false, 0},     {"0.015", true, true, 1},
        {" 2.5 ", true, true, 250},    {"1 2", false, false, 0},   {"0.29", true, true, 29},  {"1.2.3", true, true, 120},
        {"100.00", true, true, 10000},
    };
    for (const auto& r : rows) {
        // Otherwise the messages of earlier rows would be counted too.
        prompt->Clear();
        CCoordinateSetModel m;
        EXPECT_EQ(m.OnScaleChanged(QString::fromUtf8(r.text)), r.canOK) << r.text;
        if (!r.canOK)
            continue;
        EXPECT_EQ(m.OnOK(), r.accepted) << r.text;
        EXPECT_EQ(prompt->Ids(), r.accepted ? std::vector<UINT>{} : std::vector<UINT>{9029}) << r.text;
        if (r.accepted) {
            EXPECT_EQ(CCoordinateSetModel::Hundredths(m.m_strScale), r.stored) << r.text;
        } else {
            EXPECT_EQ(prompt->Records().back().text, QString::fromUtf8("缩放比例范围为 0.01~100"));
        }
    }
}

TEST_F(Lusk, TheZoomDialogStoresTheScale)
{
    CLuskSettings::WriteSettingDword(QStringLiteral("ZoomScale"), 250);
    CLuskView view;
    QString shown;
    // Set to the opposite of what is expected, so a callback that never ran would fail the checks.
    bool okWhenEmpty = true, okForPoint = false;
    int tries = 0;
    // Stands in for the user: the callback gets the dialog instead of a modal loop, and its return
    // value is what g_RunModal gives OnZoomScale.
    CScopedModalRunner runner([&](QDialog& d) {
        auto& dlg = static_cast<CCoordinateSet&>(d);
        shown = dlg.ScaleEdit()->text();
        dlg.ScaleEdit()->setText(QString());
        okWhenEmpty = dlg.OkButton()->isEnabled();
        dlg.ScaleEdit()->setText(QStringLiteral("."));
        okForPoint = dlg.OkButton()->isEnabled();
        dlg.OkButton()->click();  // out of range: the dialog stays
        tries += d.result() == QDialog::Accepted;
        dlg.ScaleEdit()->setText(QStringLiteral("0.015"));
        dlg.OkButton()->click();
        return d.result();
    });
    view.OnZoomScale();
    EXPECT_EQ(shown, "2.50");
    EXPECT_FALSE(okWhenEmpty);
    EXPECT_TRUE(okForPoint);
    EXPECT_EQ(tries, 0);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{9029});
    std::int32_t stored = 0;
    ASSERT_TRUE(CLuskSettings::ReadSettingDword(QStringLiteral("ZoomScale"), stored));
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(runner.Dialogs(), QStringList{"CCoordinateSet"});
}

// A right click on the shown drawing, the first entry of its menu chosen with the keys, a scale
// typed into the dialog shown and OK clicked: the drawing keeps the new scale.
TEST_F(Lusk, AScaleChosenFromTheMenuOfTheShownDrawingIsKept)
{
    CLuskView view;
    view.resize(500, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QString typedInto;
    CScopedModalRunner runner([&](QDialog& d) {
        auto& dlg = static_cast<CCoordinateSet&>(d);
        dlg.show();
        if (!QTest::qWaitForWindowExposed(&dlg))
            return int(QDialog::Rejected);
        QLineEdit* edit = dlg.ScaleEdit();
        // The click gives the edit the focus and Ctrl+A selects the old "1.00", so the typed text
        // replaces it.
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("0.5"));
        typedInto = edit->text();
        QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
        return d.result();
    });
    // The menu runs its own loop: its keys come from there.
    std::function<void()> chooseFirst = [&] {
        // The popup may not be up yet when the timer fires, so this tries again every 10 ms. It
        // calls itself through chooseFirst, captured by reference, which must live until the menu
        // is closed.
        QWidget* menu = QApplication::activePopupWidget();
        if (!menu) {
            QTimer::singleShot(10, &view, chooseFirst);
            return;
        }
        // Down moves to the first entry, the zoom scale, and Return triggers it.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    };
    // Queued before the click, because the click returns only after the menu and the dialog opened
    // from it are closed.
    QTimer::singleShot(0, &view, chooseFirst);
    QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(250, 150));
    ASSERT_EQ(runner.Dialogs(), QStringList{"CCoordinateSet"});
    EXPECT_EQ(typedInto, "0.5");
    std::int32_t stored = 0;
    ASSERT_TRUE(CLuskSettings::ReadSettingDword(QStringLiteral("ZoomScale"), stored));
    EXPECT_EQ(stored, 50);
    EXPECT_DOUBLE_EQ(CLuskSettings::ZoomScale(), 0.5);
}

TEST_F(Lusk, TheStartPointTakesTwoIntegers)
{
    // The last value is the smallest 32-bit integer. With 11 characters it is longer than the
    // dialog's edits accept, but ParseInt itself sets no such limit; 99999999999 fails by its
    // range.
    const struct {
        const char* text;
        bool ok;
        std::int32_t value;
    } rows[] = {
        {"12", true, 12}, {" -7 ", true, -7}, {"+3", true, 3},   {"1.5", false, 0},         {"abc", false, 0},
        {"", false, 0},   {"-", false, 0},    {"7 8", false, 0}, {"99999999999", false, 0}, {"-2147483648", true, INT_MIN}};
    for (const auto& r : rows) {
        std::int32_t v = 0;
        EXPECT_EQ(CSetStartModel::ParseInt(QString::fromUtf8(r.text), v), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(v, r.value) << r.text;
        }
    }

    // Only x is stored, so y must open with its default 0.
    CLuskSettings::WriteSettingDword(QStringLiteral("GraphStartX"), 5);
    CLuskView view;
    QStringList initial;
    int maxLength = 0;
    bool refused = false;
    CScopedModalRunner runner([&](QDialog& d) {
        auto& dlg = static_cast<CSetStartDlg&>(d);
        initial = {dlg.XEdit()->text(), dlg.YEdit()->text()};
        maxLength = dlg.YEdit()->maxLength();
        // Not an integer: the dialog stays open with its message, and the same dialog is then
        // accepted with valid texts.
        dlg.XEdit()->setText(QStringLiteral("1.5"));
        dlg.accept();
        refused = d.result() != QDialog::Accepted;
        dlg.XEdit()->setText(QStringLiteral("-20"));
        dlg.YEdit()->setText(QStringLiteral("30"));
        dlg.accept();
        return d.result();
    });
    view.OnStartPoint();
    EXPECT_EQ(initial, (QStringList{"5", "0"}));
    EXPECT_EQ(maxLength, 8);
    EXPECT_TRUE(refused);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{61712});
    EXPECT_EQ(CLuskSettings::GraphStart(), QPoint(-20, 30));
}

TEST_F(Lusk, AboutBox)
{
    std::unique_ptr<ILusk> lusk(g_CreateLuskControl(nullptr));
    QString title;
    // Answers at once, since AboutBox would otherwise wait for a user to close the dialog.
    CScopedModalRunner runner([&](QDialog& d) {
        title = d.windowTitle();
        return int(QDialog::Accepted);
    });
    lusk->AboutBox();
    EXPECT_EQ(runner.Dialogs(), QStringList{"CLuskAboutDlg"});
    EXPECT_EQ(title, "About Lusk Control");
}

// ---- Pictures ----------------------------------------------------------------------------------

TEST_F(Lusk, DialogPictures)
{
    const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    // The suffix keeps the pictures of a 200 % run from replacing those at normal size, as in
    // lusk-zoom-zh-200.png.
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR") == u"2" ? QStringLiteral("-200") : QString();
    auto save = [&](QWidget& w, const QString& name, int language) {
        w.show();
        // Several rounds, because handling layout and paint events can post further ones before
        // the grab.
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        const QString file = QStringLiteral("%1/%2-%3%4.png").arg(folder, name, language == 2052 ? "zh" : "en", scale);
        EXPECT_TRUE(w.grab().save(file)) << file.toStdString();
        w.hide();
    };
    for (int language : {2052, 1033}) {
        SetLanguage(language);
        CLuskSettings::WriteSettingDword(QStringLiteral("GraphStartX"), -1200);
        CLuskSettings::WriteSettingDword(QStringLiteral("GraphStartY"), 350);
        CCoordinateSet zoom(QStringLiteral("1.50"));
        save(zoom, QStringLiteral("lusk-zoom"), language);
        CSetStartDlg start(-1200, 350);
        save(start, QStringLiteral("lusk-start"), language);
        CLuskAboutDlg about;
        save(about, QStringLiteral("lusk-about"), language);
    }
}
