// The cam dialogs' wiring: what the grid shows, OK and Cancel on the live record, the switch
// editor writing on its own OK. With QUILLET_SCREENSHOT_DIR set, both dialogs are written there
// in both languages.
#include "config/cam/camdlgs.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/screenshots.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_strings.h"
#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <QRadioButton>
#include <QResource>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Ten points `step` apart; a step of 4 gives accelerations of about ±14.
CCamSetting TenPointCam(double step = 40)
{
    CCamSetting c;
    c.m_byCamFlags = nCamFlagMillimetres;
    c.m_CamTable.dMasterLength = 9 * step;
    c.m_CamTable.dSlaveMin = -50;
    c.m_CamTable.dSlaveMax = 150;
    const double slaves[10] = {0, 20, 60, 100, 100, 80, 40, 40, 10, 0};
    c.m_CamTable.lstPoints.clear();
    for (int i = 0; i < 10; ++i)
        c.m_CamTable.lstPoints.push_back(
            {i * step, slaves[i], 0.0, 0.0, std::uint8_t(i % 3 == 1 || i == 0 ? emCamLine : emCamCurve)});
    // Straight segments carry their slopes.
    CamLines& p = c.m_CamTable.lstPoints;
    for (size_t i = 1; i < p.size(); ++i)
        if (p[i].byLineType == emCamLine) {
            p[i].dSpeedRatio = (p[i].dSlavePos - p[i - 1].dSlavePos) / (p[i].dMasterPos - p[i - 1].dMasterPos);
            if (i == 1 || p[i - 1].byLineType == emCamCurve)
                p[i - 1].dSpeedRatio = p[i].dSpeedRatio;
        }
    c.m_CamSwitch.lstSwitches = {{40, emSwitchElemM, 10, emSwitchOn, 0, 0},
                                 {200, emSwitchElemM, 10, emSwitchOff, 0, 0},
                                 {90, emSwitchElemY, 5, emSwitchInv, 0, 0},
                                 {300, emSwitchElemY, 5, emSwitchOn, 0, 0},
                                 {120, emSwitchElemM, 200, emSwitchOn, 0, 0}};
    c.m_CamSwitch.nSyncToElem = 1;
    c.m_CamSwitch.nSyncStartD = 100;
    return c;
}

const tagCamElemRanges kDlgRanges{0, 7999, 0, 7999, 0, 177};

QPushButton* OkButton(QDialog& dlg)
{
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == dlgtext::T("确定"))
            return b;
    return nullptr;
}

// The general editor of TenPointCam shown and made active, as the user meets it; `stored` is the
// record as it was.
struct CShownCamEditor {
    CCamSetting record = TenPointCam();
    const CCamSetting stored = record;
    CCamElectronicDlg dlg{&record, false, true};
    bool Active()
    {
        dlg.show();
        dlg.activateWindow();
        return QTest::qWaitForWindowActive(&dlg);
    }
};

class CamDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    void TearDown() override { g_SetStringLanguage(QStringLiteral("quillet"), 2052); }
};
}  // namespace

TEST_F(CamDialogs, GeneralEditorWritesOnlyOnOk)
{
    CCamSetting record = TenPointCam();
    const CCamSetting stored = record;
    {
        CCamElectronicDlg dlg(&record, false, true);
        CFlexGrid* grid = dlg.findChild<CFlexGrid*>();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->Grid().Rows(), 11);
        EXPECT_EQ(grid->Grid().TextMatrix(1, 4), "NA");
        EXPECT_EQ(grid->Grid().TextMatrix(10, 1), "360.00");
        EXPECT_TRUE(grid->Grid().CellPicture(1, 5).isNull());  // no insert before the first row
        EXPECT_FALSE(grid->Grid().CellPicture(2, 5).isNull());
        EXPECT_TRUE(grid->Grid().CellPicture(10, 6).isNull());  // the last row cannot be deleted
        dlg.Model().SetPosition(3, 120, 90);
        // Cancel with changes asks; No closes without writing.
        CScopedScriptedPrompt prompt;
        prompt->Answer(IDNO);
        dlg.reject();
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{64354});
        EXPECT_TRUE(record == stored);
    }
    {
        CCamElectronicDlg dlg(&record, false, true);
        dlg.Model().SetPosition(3, 120, 90);
        dlg.accept();
        EXPECT_DOUBLE_EQ(record.m_CamTable.lstPoints[3].dSlavePos, 90);
    }
}

TEST_F(CamDialogs, EnterInTheGeneralEditorOnlyTakesTheEditsValue)
{
    CCamSetting record = TenPointCam();
    const CCamSetting stored = record;
    CScopedScriptedPrompt prompt;
    CCamElectronicDlg dlg(&record, false, true);
    auto* length = dlg.findChild<QLineEdit*>(QStringLiteral("masterLength"));
    ASSERT_NE(length, nullptr);
    // A refused length is told and the dialog stays; so it does for Enter anywhere else.
    length->setText(QStringLiteral("-1"));
    EXPECT_EQ(testutil::EnterClosesFrom(dlg), QStringList());
    EXPECT_EQ(prompt->Ids().front(), 63431u);
    EXPECT_TRUE(record == stored);
    // An accepted length is taken by Enter, and still nothing is written.
    length->setText(QStringLiteral("720"));
    EXPECT_EQ(testutil::EnterClosesFrom(dlg), QStringList());
    EXPECT_DOUBLE_EQ(dlg.Model().MasterLength(), 720);
    EXPECT_TRUE(record == stored);
}

// A millimetre table switched to pulses is stored as the grid shows it, without editing a point:
// 100.2 and 100.4 mm are both 100 pulses, so the length (the last point) goes to 101, above the
// point before it; a slave range of -0.3 .. 0.4 mm, both 0 to the nearest pulse, becomes -1 .. 1.
// The other points keep their values. Taken with the mouse on the shown dialog.
TEST_F(CamDialogs, AChangeToPulsesIsStoredAsShownWithoutEditingPoints)
{
    CCamSetting record = TenPointCam();
    CamLines& p = record.m_CamTable.lstPoints;
    p = {p[0], p[1], {100.2, 0.1, 0, 0, emCamCurve}, {100.4, 0, 0, 0, emCamCurve}};
    record.m_CamTable.dMasterLength = 100.4;
    record.m_CamTable.dSlaveMin = -0.3;
    record.m_CamTable.dSlaveMax = 0.4;
    CCamElectronicDlg dlg(&record, false, true);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QRadioButton* pulses = nullptr;
    for (QRadioButton* r : dlg.findChildren<QRadioButton*>())
        if (r->text() == dlgtext::T("脉冲数"))
            pulses = r;
    ASSERT_TRUE(pulses);
    QTest::mouseClick(pulses, Qt::LeftButton, {}, QPoint(6, pulses->height() / 2));
    ASSERT_TRUE(pulses->isChecked());
    EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("masterLength"))->text(), "101");
    EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("slaveMin"))->text(), "-1");
    EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("slaveMax"))->text(), "1");
    const CFlexGridModel& g = dlg.findChild<CFlexGrid*>()->Grid();
    EXPECT_EQ(g.TextMatrix(3, 1), "100");
    EXPECT_EQ(g.TextMatrix(4, 1), "101") << "the last row shows the length";
    CScopedScriptedPrompt prompt;
    QPushButton* ok = OkButton(dlg);
    ASSERT_TRUE(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(prompt->Records().empty()) << prompt->Records()[0].text.toStdString();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    const tagCamTable& t = record.m_CamTable;
    EXPECT_EQ(record.m_byCamFlags & nCamFlagMillimetres, 0);
    EXPECT_EQ(t.dMasterLength, 101);
    EXPECT_EQ(t.dSlaveMin, -1);
    EXPECT_EQ(t.dSlaveMax, 1);
    ASSERT_EQ(t.lstPoints.size(), 4u);
    EXPECT_EQ(t.lstPoints[2].dMasterPos, 100.2) << "points keep their values";
    EXPECT_EQ(t.lstPoints[3].dMasterPos, 101);
}

TEST_F(CamDialogs, SwitchEditorWritesOnItsOwnOkUnderACancelledEditor)
{
    CCamSetting record = TenPointCam();
    CScopedModalRunner runner([](QDialog& d) {
        auto* sw = dynamic_cast<CCamEjectorDlg*>(&d);
        if (!sw)
            return int(QDialog::Rejected);
        sw->Model().SetAction(0, emSwitchInv);
        sw->accept();
        return int(QDialog::Accepted);
    });
    CCamElectronicDlg dlg(&record, false, true);
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == dlgtext::T("配置顶杆"))
            b->click();
    EXPECT_EQ(runner.Dialogs(), QStringList{"CCamEjectorDlg"});
    dlg.reject();  // nothing changed in the cam editor itself: no question
    EXPECT_EQ(record.m_CamSwitch.lstSwitches[0].nAction, emSwitchInv);
}

// The switch points on the ruler of the shown editor, as the mouse takes them: a click on a
// triangle toggles the action, a press on the marker between the triangles drags the point.
TEST_F(CamDialogs, SwitchPointsAreToggledAndDraggedOnTheRuler)
{
    CCamSetting record = TenPointCam();
    CCamEjectorDlg dlg(&record.m_CamSwitch, CCamSwitchModel::UnitMode::Millimetres, QStringLiteral("360.00"), false,
                       kDlgRanges, true);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* ruler = dlg.findChild<CCamRulerFrame*>();
    ASSERT_TRUE(ruler);
    const auto g = tagCamRulerGeometry::Make(ruler->width(), ruler->height());
    // Entry 0 is M10 at 40 (ON), in the first lane.
    const int x = int(std::round(dlg.Model().MarkerX(g, 0)));
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(x, int(g.OffLine(1) - 4)));
    EXPECT_EQ(dlg.Model().Entries()[0].nAction, emSwitchInv);
    const QPoint marker(x, int(g.LaneTop(1) + g.dLaneHeight / 2));
    QTest::mousePress(ruler, Qt::LeftButton, {}, marker);
    QTest::mouseMove(ruler, QPoint(x + 20, marker.y()));
    QTest::mouseMove(ruler, QPoint(int(g.dLeft + g.dPlotWidth / 2), marker.y()));
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(int(g.dLeft + g.dPlotWidth / 2), marker.y()));
    EXPECT_EQ(dlg.Model().Entries()[0].nAction, emSwitchInv) << "the press on the marker toggles nothing";
    EXPECT_NEAR(dlg.Model().Entries()[0].dMasterPos, 180, 1);
    EXPECT_EQ(dlg.findChild<CFlexGrid*>()->Grid().TextMatrix(2, 4), dlg.Model().PositionText(dlg.Model().Entries()[0].dMasterPos));
    QPushButton* ok = OkButton(dlg);
    ASSERT_TRUE(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_NEAR(record.m_CamSwitch.lstSwitches[0].dMasterPos, 180, 1);
    EXPECT_EQ(record.m_CamSwitch.lstSwitches[0].nAction, emSwitchInv);
}

TEST_F(CamDialogs, Screenshots)
{
    CScreenshots shots;
    if (!shots.Wanted())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    shots.EachLanguage([&] {
        CCamSetting record = TenPointCam();
        {
            CCamElectronicDlg dlg(&record, false, true);
            shots.Save(dlg, "cam-editor");
        }
        {
            CCamSetting steep = TenPointCam(4);
            CCamElectronicDlg dlg(&steep, false, true);
            shots.Save(dlg, "cam-editor-labels");
        }
        {
            // Millimetres only, 10000 mm of master travel.
            CCamSetting tenMetres = TenPointCam(10000.0 / 9);
            CCamElectronicDlg dlg(&tenMetres, true, true);
            shots.Save(dlg, "cam-editor-mm");
        }
        {
            CCamEjectorDlg dlg(&record.m_CamSwitch, CCamSwitchModel::UnitMode::Millimetres, QStringLiteral("360.00"), false,
                               kDlgRanges, true);
            shots.Save(dlg, "cam-switch");
        }
    });
}

// A steep table gives acceleration labels of two whole digits and a sign ("-21.650577"); at the
// editor's opening size every value label of the three panels stands whole inside the preview,
// clear of its left edge.
TEST_F(CamDialogs, TheValueLabelsStandWholeAtTheOpeningSize)
{
    QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc")));
    for (int language : {2052, 1033}) {
        g_SetStringLanguage(QStringLiteral("quillet"), language);
        CCamSetting record = TenPointCam(4);
        CCamElectronicDlg dlg(&record, false, true);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        auto* frame = dlg.findChild<CCamPreviewFrame*>();
        ASSERT_NE(frame, nullptr);
        const QImage image = frame->grab().toImage();
        const CCamPlotGeometry& g = frame->Geometry();
        ASSERT_GE(g.range[2].dTop, 10.0) << "two whole digits";
        QFont font(g_LoadString(63108));
        font.setPointSizeF(9);
        const QFontMetrics fm(font);
        const char* const formats[3] = {"%.2f", "%.2f", "%.6f"};
        for (size_t k = 0; k < 3; ++k)
            for (int i = 0; i <= 10; ++i) {
                const double v = g.range[k].dTop - (g.range[k].dTop - g.range[k].dBottom) * i / 10;
                QString text = QString::asprintf(formats[k], v);
                if (text.toDouble() == 0)
                    text.remove(QLatin1Char('-'));
                SCOPED_TRACE(testing::Message() << language << " panel " << k << " label " << text.toStdString());
                // The dark pixels of the label's row left of the panel: from the edge to the panel.
                const int y = int(g.top[k] + i * g.dPanelHeight / 10);
                int first = -1, last = -1;
                for (int x = 0; x <= int(g.dLeft) - 5; ++x)
                    for (int row = y - 4; row <= y + 4; ++row)
                        if (const QColor c = image.pixelColor(x, std::clamp(row, 0, image.height() - 1));
                            std::max({c.red(), c.green(), c.blue()}) < 100) {
                            first = first < 0 ? x : first;
                            last = x;
                        }
                ASSERT_GE(first, 0);
                EXPECT_GE(first, 2) << "cut at the left edge";
                EXPECT_GE(last - first + 4, fm.tightBoundingRect(text).width()) << "from " << first << " to " << last;
            }
    }
}

// The general cam editor of a model that keeps the table in millimetres only, master length
// 10000 mm: at the opening size, in both languages, the master positions under the bottom panel
// ("0.00" … "10000.00") stand whole inside the preview, their whole line (descent included, which
// another face fills more) above its lower edge.
TEST_F(CamDialogs, TheMasterLabelsStandWholeAtTheOpeningSize)
{
    QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc")));
    for (int language : {2052, 1033}) {
        g_SetStringLanguage(QStringLiteral("quillet"), language);
        CCamSetting record = TenPointCam(10000.0 / 9);
        CCamElectronicDlg dlg(&record, true, true);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        auto* frame = dlg.findChild<CCamPreviewFrame*>();
        ASSERT_NE(frame, nullptr);
        const QImage image = frame->grab().toImage();
        const CCamPlotGeometry& g = frame->Geometry();
        QFont font(g_LoadString(63108));
        font.setPointSizeF(9);
        const QFontMetrics fm(font);
        // The labels' line under the panel, as they are written (5 pixels under it), inside the frame.
        const QFontMetricsF line(font);
        EXPECT_LE(g.bottom[2] + 5 + line.ascent() + line.descent(), image.height()) << language;
        for (const char* text : {"0.00", "6000.00", "10000.00"}) {
            SCOPED_TRACE(testing::Message() << language << " label " << text);
            const double at = g.dLeft + g.dPlotWidth * QString::fromLatin1(text).toDouble() / 10000;
            const QRect ink = fm.tightBoundingRect(QString::fromLatin1(text));
            // The label's dark rows under the panel, across its width.
            int first = -1, last = -1;
            for (int y = int(g.bottom[2]) + 2; y < image.height(); ++y)
                for (int x = int(at - ink.width() / 2.0); x <= int(at + ink.width() / 2.0); ++x)
                    if (const QColor c = image.pixelColor(std::clamp(x, 0, image.width() - 1), y);
                        std::max({c.red(), c.green(), c.blue()}) < 100) {
                        first = first < 0 ? y : first;
                        last = y;
                    }
            ASSERT_GE(first, 0) << "no label under the panel";
            EXPECT_LT(last, image.height() - 1) << "cut at the lower edge";
            EXPECT_GE(last - first + 2, ink.height()) << "from " << first << " to " << last;
        }
    }
}

// The master length emptied, mistyped or too long, then OK clicked on the shown editor: one box
// names the field and the true cause, the field keeps what was typed with the keys in it, and
// nothing is written.
TEST_F(CamDialogs, ARefusedMasterLengthNamesTheFieldAndItsCauseAndStaysAsTyped)
{
    CShownCamEditor shown;
    ASSERT_TRUE(shown.Active());
    CCamElectronicDlg& dlg = shown.dlg;
    const CCamSetting &record = shown.record, &stored = shown.stored;
    auto* length = dlg.findChild<QLineEdit*>(QStringLiteral("masterLength"));
    QPushButton* ok = OkButton(dlg);
    ASSERT_TRUE(length && ok);
    const QString label = dlgtext::T("主轴长度：");
    const QString notANumber = g_FieldMessage(label, dlgtext::T("请输入一个数字。"));
    const struct {
        const char* typed;
        QString said;
    } cases[] = {
        {"", notANumber},
        {"12x", notANumber},
        {"200000", g_FieldMessage(label, g_LoadString(63431) + QStringLiteral(" (0 -- 100000)"))},
    };
    for (const auto& c : cases) {
        QApplication::processEvents();
        CScopedScriptedPrompt prompt;
        QTest::mouseClick(length, Qt::LeftButton);
        QTest::keyClick(length, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(length, Qt::Key_Backspace);
        QTest::keyClicks(length, QString::fromLatin1(c.typed));
        QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_EQ(prompt->Records().size(), 1u) << c.typed;
        EXPECT_EQ(prompt->Records()[0].text, c.said) << c.typed;
        EXPECT_EQ(length->text(), QString::fromLatin1(c.typed));
        EXPECT_TRUE(length->hasFocus()) << c.typed;
        EXPECT_TRUE(dlg.isVisible()) << c.typed;
        EXPECT_TRUE(record == stored) << c.typed;
    }
}

// A slave limit emptied or mistyped, then OK clicked; a master position of the point table
// emptied or put past its neighbours, then Enter: one box names the field (and the table's row)
// and the true cause, the field or the cell's editor keeps what was typed, and nothing is written.
TEST_F(CamDialogs, ARefusedSlaveLimitOrPointPositionNamesTheFieldAndStaysAsTyped)
{
    CShownCamEditor shown;
    ASSERT_TRUE(shown.Active());
    CCamElectronicDlg& dlg = shown.dlg;
    const CCamSetting &record = shown.record, &stored = shown.stored;
    QPushButton* ok = OkButton(dlg);
    ASSERT_TRUE(ok);
    const QString slaveRange = dlgtext::T("从轴范围：");
    const QString notANumber = dlgtext::T("请输入一个数字。");
    for (const char* name : {"slaveMin", "slaveMax"})
        for (const char* typed : {"", "1x"}) {
            SCOPED_TRACE(testing::Message() << name << " '" << typed << "'");
            auto* edit = dlg.findChild<QLineEdit*>(QString::fromLatin1(name));
            ASSERT_TRUE(edit);
            const QString before = edit->text();
            QApplication::processEvents();
            CScopedScriptedPrompt prompt;
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, QString::fromLatin1(typed));
            QTest::mouseClick(ok, Qt::LeftButton);
            ASSERT_EQ(prompt->Records().size(), 1u);
            EXPECT_EQ(prompt->Records()[0].text, g_FieldMessage(slaveRange, notANumber));
            EXPECT_EQ(edit->text(), QString::fromLatin1(typed));
            EXPECT_TRUE(edit->hasFocus());
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_TRUE(record == stored);
            edit->setText(before);   // the next field is clicked with this one as it was
        }

    CFlexGrid* grid = dlg.findChild<CFlexGrid*>();
    ASSERT_TRUE(grid);
    const QString master = g_LoadString(63429).section(u'|', 1, 1);
    const QString cell = grid->Grid().TextMatrix(3, 1);
    const struct {
        const char* typed;
        QString said;
    } cases[] = {
        {"", g_FormatString(62918, {QStringLiteral("3")}) + g_FieldMessage(master, notANumber)},
        {"1000", g_FormatString(62918, {QStringLiteral("3")}) + g_FieldMessage(master, g_LoadString(63437))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(3, 1).center());
        QTest::keyClick(grid, Qt::Key_5);
        ASSERT_TRUE(grid->EditorWidget());
        auto* editor = qobject_cast<QLineEdit*>(grid->EditorWidget());
        if (!editor)
            editor = grid->EditorWidget()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        CScopedScriptedPrompt prompt;
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_EQ(prompt->Records().size(), 1u);
        EXPECT_EQ(prompt->Records()[0].text, c.said);
        ASSERT_TRUE(grid->EditorWidget()) << "the editor stays open";
        EXPECT_EQ(editor->text(), QString::fromLatin1(c.typed));
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(grid->Grid().TextMatrix(3, 1), cell);
    }
    EXPECT_TRUE(record == stored);
}
