// The cutting-cam dialogs' wiring: OK writes the block only when every check passes, a refused
// check names its field, Cancel asks after a change, the preview's tool tip reads the painter's
// geometry, and the wizard is read-only while monitored. With QUILLET_SCREENSHOT_DIR set, the
// dialogs, their schematic windows and the wizards are written there in both languages.
#include "config/cam/camcutdlg.h"
#include "config/cam/digitedit.h"
#include "extlib/gorlen/camsetting.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/screenshots.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"
#include "resources/quillet_strings.h"
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QCoreApplication>
#include <QFocusEvent>
#include <gtest/gtest.h>

namespace {
class CutDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    // The string language is global, so it is put back for whatever test runs next, whichever
    // language this one left behind.
    void TearDown() override { g_SetStringLanguage(QStringLiteral("quillet"), 2052); }
};

// Two orders of length and cut count with settings that pass the checks, so a test can break one
// field at a time. Lengths are held in hundredths: 100000 shows as 1000.00.
CCamSetting FlyRecord()
{
    CCamSetting c;
    c.m_nCamType = emFlyingShear;
    tagFlyCutSet s;
    s.aOrders[0] = {100000, 10};
    s.aOrders[1] = {80000, 5};
    s.nKnifeDiameter = 20000;
    s.nKnifeCount = 2;
    s.nSyncAngle = 3600;
    s.nCompensation = 100;
    s.nDwellAngle = 2000;
    s.nStartSpeedRatio = 100;
    s.nKnifePulsesPerRev = 10000;
    s.nFeedDiameter = 10000;
    s.nFeedPulsesPerRev = 3600;
    c.m_FlyCut = s.Write();
    return c;
}

// The chasing-cut counterpart, with a single order filled.
CCamSetting ChaseRecord()
{
    CCamSetting c;
    c.m_nCamType = emChasingCut;
    tagFollowCutSet s;
    s.aOrders[0] = {100000, 5};
    s.nCarriageTravel = 10000;
    s.nCarriagePulsesPerRev = 10000;
    s.nSlaveSyncStart = 5000;
    s.nSyncDistance = 30000;
    s.nCarriageStroke = 50000;
    s.nCompensation = 100;
    s.nDwellAngle = 2000;
    s.nFeedDiameter = 10000;
    s.nMasterSyncStart = 10000;
    s.nFeedPulsesPerRev = 3600;
    c.m_FollowCut = s.Write();
    return c;
}

// Matches the whole text, so the caller must pass it in the current language. Without a match the
// result is null, which the callers here don't test before use.
QPushButton* Button(QWidget& w, const QString& text)
{
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}
}  // namespace

TEST_F(CutDialogs, FlyingShearWritesOnlyWhenEveryCheckPasses)
{
    CCamSetting record = FlyRecord();
    const QByteArray stored = record.m_FlyCut;
    {
        // The dialog gets its own scope so that it is gone before the record is read back; what is
        // checked then comes from the record alone.
        CCamFlyCutNewDlg dlg(&record, true, true);
        EXPECT_EQ(dlg.Edit(kCutOrderLen1)->text(), "1000.00");
        EXPECT_TRUE(dlg.Model().HasCycle());
        // Five knives are beyond the limit of 1 to 4 that the message names, so this OK must be
        // refused with exactly one prompt.
        dlg.Edit(kFlyKnifeCount)->setText(QStringLiteral("5"));
        CScopedScriptedPrompt prompt;
        dlg.accept();
        ASSERT_EQ(prompt->Records().size(), 1u);
        EXPECT_EQ(prompt->Records()[0].text, g_FormatString(62745, {"1", "4"}));
        EXPECT_EQ(record.m_FlyCut, stored);  // byte-identical
        // The same dialog goes on after the refusal. The knife count is now valid, and 40000 cuts
        // are not refused but stored as 32767.
        dlg.Edit(kFlyKnifeCount)->setText(QStringLiteral("1"));
        dlg.Edit(kCutCount1)->setText(QStringLiteral("40000"));
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    tagFlyCutSet s;
    ASSERT_TRUE(s.Read(record.m_FlyCut));
    EXPECT_EQ(s.nKnifeCount, 1);
    EXPECT_EQ(s.aOrders[0].nCutCount, 32767);
}

TEST_F(CutDialogs, CancelAsksAfterAChange)
{
    CCamSetting record = ChaseRecord();
    const QByteArray stored = record.m_FollowCut;
    CCamFollowCutNewDlg dlg(&record, true);
    EXPECT_FALSE(dlg.IsModified());
    QLineEdit* dwell = dlg.Edit(kCutDwell);
    // Typed, then the focus leaves: the number gets its two decimals.
    dwell->setText(QStringLiteral("12.5"));
    // setText doesn't emit textEdited as typing does, so the signal is sent by hand.
    emit dwell->textEdited(dwell->text());
    QFocusEvent out(QEvent::FocusOut);
    // sendEvent delivers the focus loss at once, so the rewritten text can be checked on the next
    // line without running the event loop.
    QCoreApplication::sendEvent(dwell, &out);
    EXPECT_EQ(dwell->text(), "12.50");
    EXPECT_TRUE(dlg.IsModified());
    CScopedScriptedPrompt prompt;
    // The first answer backs out of closing and the second closes without saving. The block must
    // be unchanged after both, and the two ids at the end show that the question came each time.
    prompt->Answer(IDCANCEL);
    dlg.reject();
    EXPECT_EQ(dlg.result(), 0);
    prompt->Answer(IDNO);
    dlg.reject();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(record.m_FollowCut, stored);
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{64354, 64354}));
}

TEST_F(CutDialogs, TextThatArrivesWithoutKeysIsTakenAsTypedText)
{
    // A fresh record and dialog for each way, so that the modified flag checked below can't be
    // left over from the way before.
    for (testutil::TextWay way : testutil::kTextWays) {
        SCOPED_TRACE(testutil::TextWayName(way));
        CCamSetting record = FlyRecord();
        CCamFlyCutNewDlg dlg(&record, true, true);
        // A count takes digits only: text with anything else is refused whole.
        QLineEdit* count = dlg.Edit(kFlyKnifeCount);
        count->clear();
        // One bad character refuses the whole text: the field stays empty and doesn't keep the 1.
        testutil::BringText(count, QStringLiteral("1a"), way);
        EXPECT_EQ(count->text(), QString());
        testutil::BringText(count, QStringLiteral("12"), way);
        EXPECT_EQ(count->text(), QStringLiteral("12"));
        EXPECT_TRUE(dlg.IsModified());
        // A decimal field takes any text and reads it as a number when the focus leaves.
        auto* dwell = qobject_cast<CDigitEdit*>(dlg.Edit(kCutDwell));
        ASSERT_NE(dwell, nullptr);
        dwell->clear();
        testutil::BringText(dwell, QStringLiteral("12.5x"), way);
        // Called directly instead of moving the focus. "12.5x" is not cut down to 12.5 but becomes
        // 0.00, as the text as a whole is no number.
        dwell->Normalize();
        EXPECT_EQ(dwell->text(), QStringLiteral("0.00"));
        dwell->clear();
        testutil::BringText(dwell, QStringLiteral("12.5"), way);
        dwell->Normalize();
        EXPECT_EQ(dwell->text(), QStringLiteral("12.50"));
    }
}

TEST_F(CutDialogs, ToolTipShowsTheKeyPointUnderTheMouse)
{
    CCamSetting record = FlyRecord();
    CCamFlyCutNewDlg dlg(&record, true, true);
    dlg.resize(1280, 720);
    dlg.show();
    // Lets the show and resize events through, so the frame has its final size before it is drawn.
    QApplication::processEvents();
    CCutPreviewFrame* frame = dlg.Preview();
    // The geometry is read after the drawing, since the tip is looked up with the same plot
    // coordinates.
    frame->Render();
    const CCamPlotGeometry& g = frame->Geometry();
    const tagCamLine& p = dlg.Model().Cycle().points[2];
    // Turns a key point of the cycle into the pixel where the first plot draws it, so the test
    // needs no fixed coordinates.
    const QPointF at(g.XOf(p.dMasterPos), g.YOf(0, p.dSlavePos));
    // The tip gives X in degrees of the master's turn: a point at a quarter of the master length
    // reads X=90.
    EXPECT_EQ(frame->TipAt(at), QString::asprintf("X=%.0f \r\nY=%.0f", p.dMasterPos * 360 / g.dMasterLength, p.dSlavePos));
    // The grey background gives no tip.
    EXPECT_EQ(frame->TipAt(QPointF(g.dLeft + 2, g.top[0] + 2)), QString());
}

TEST_F(CutDialogs, WizardIsReadOnlyWhileMonitored)
{
    const QString text = QStringLiteral("MC_RotaryCut K0 0 500 D100 1 200 K0 M0 D10 D12 M1 M2 M3 M4 D14");
    // The last argument is the monitored state; the two dialogs share one instruction text, so the
    // OK button can differ only through it.
    CCamInsCutDlg ro(CCutWizardModel::Kind::RotaryCut, text, true);
    EXPECT_FALSE(Button(ro, g_DialogText(QStringLiteral("确定")))->isEnabled());
    CCamInsCutDlg rw(CCutWizardModel::Kind::RotaryCut, text, false);
    EXPECT_TRUE(Button(rw, g_DialogText(QStringLiteral("确定")))->isEnabled());
    // The edit shows the bare number of D100, while the label beside it shows the operand with its
    // letter.
    EXPECT_EQ(rw.Edit(kWizSync)->text(), "100");
    EXPECT_EQ(rw.findChild<QLabel*>(QStringLiteral("operand1395"))->text(), "( D100 )");
}

TEST_F(CutDialogs, Screenshots)
{
    CScreenshots shots;
    if (!shots.Wanted())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    shots.EachLanguage([&] {
        // Made anew for each language, so both passes start from the same values. Each dialog
        // below lives in its own block and is destroyed before the next one is built.
        CCamSetting fly = FlyRecord(), chase = ChaseRecord();
        {
            CCamFlyCutNewDlg dlg(&fly, true, true);
            shots.Save(dlg, "cam-flycut");
        }
        {
            CCamFollowCutNewDlg dlg(&chase, true);
            shots.Save(dlg, "cam-chasecut");
        }
        {
            CCutDemoDlg dlg(false);
            shots.Save(dlg, "cam-flycut-picture");
        }
        {
            CCutDemoDlg dlg(true);
            shots.Save(dlg, "cam-chasecut-picture");
        }
        {
            CCamInsCutDlg dlg(CCutWizardModel::Kind::RotaryCut,
                              QStringLiteral("MC_RotaryCut K0 1 500 D100 1.0 200 K0 M0 D10 D12 M1 M2 M3 M4 D14"), false);
            shots.Save(dlg, "cam-wizard-flycut");
        }
        {
            CCamInsCutDlg dlg(CCutWizardModel::Kind::ChasingCut,
                              QStringLiteral("MC_ChasingCut K0 1 ?? ?? ?? ?? 1000 K0 M0 D10 D12 M1 M2 M3 M4 D14"), false);
            shots.Save(dlg, "cam-wizard-chasecut");
        }
    });
}
