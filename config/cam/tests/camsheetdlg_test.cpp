// The cam settings sheet's wiring (pages built on first show, enables, OK on the live records,
// the read-only sheet) and the numeric edit of the cut dialogs. With QUILLET_SCREENSHOT_DIR set,
// each page of the sheet is written there in both languages.
#include "app/appservices.h"
#include "app/strovikapp.h"
#include "config/cam/camdocs.h"
#include "config/cam/camsheetdlg.h"
#include "config/cam/digitedit.h"
#include "extlib/gorlen/floattext.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/screenshots.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_strings.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResource>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Fixture for the sheet's tests. The string language outlives a single test, so each one starts
// and ends in Simplified Chinese, 2052, even when it switches to English or stops at a failed
// ASSERT.
class CamSheetDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    void TearDown() override { g_SetStringLanguage(QStringLiteral("quillet"), 2052); }
};

// The control of a page that a refusal would focus.
template <class W> W* SheetField(CCamSettingDlg& dlg, int page, CamSheetField field)
{
    // Gives null when the control is not a W, so W must match the field's class. The tests ask for
    // pages already shown: the start page, or one made active first.
    return qobject_cast<W*>(dlg.Page(page)->FieldWidget(field));
}
}  // namespace

TEST_F(CamSheetDialog, OkAtOnceStoresTheStartPageOnly)
{
    tagCamSettings cams;
    // Each channel has three pages, so page 0 belongs to record 0 and page 6 to record 2. 300
    // names no counter in the list, so page 0 falls back to C236 and OK writes 236; record 2 keeps
    // its 300 because its page was never built.
    cams.m_CamSettings[0].m_nMasterSource = 300;
    cams.m_CamSettings[2].m_nMasterSource = 300;
    CCamSettingDlg dlg(g_LoadString(63428), &cams, true);
    EXPECT_TRUE(dlg.Page(0)->IsCreated());
    EXPECT_FALSE(dlg.Page(6)->IsCreated());
    EXPECT_FALSE(dlg.GetButton(ID_APPLY_NOW)->isVisible());
    EXPECT_EQ(SheetField<QComboBox>(dlg, 0, CamSheetField::CounterList)->currentText(), "C236");
    EXPECT_FALSE(SheetField<QComboBox>(dlg, 0, CamSheetField::YList)->isEnabled());
    dlg.PressButton(IDOK);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(cams.m_CamSettings[0].m_nMasterSource, 236);
    EXPECT_EQ(cams.m_CamSettings[2].m_nMasterSource, 300);
}

TEST_F(CamSheetDialog, RefusalKeepsTheSheetAndTheRecords)
{
    tagCamSettings cams;
    const QByteArray before = cams.Write();
    CCamSettingDlg dlg(g_LoadString(63428), &cams, true);
    // Channel Y2's axis page: internal master Y2 is its own output.
    ASSERT_TRUE(dlg.SetActivePage(3));
    // A valid change on the page that gets refused: the first OK must not store it, yet it must
    // survive in the field for the second.
    SheetField<QLineEdit>(dlg, 3, CamSheetField::Numerator)->setText("9");
    const auto radios = dlg.Page(3)->findChildren<QRadioButton*>();
    for (QRadioButton* r : radios)
        if (r->text() == dlgtext::T("内部虚拟连接"))
            r->click();
    auto* ys = SheetField<QComboBox>(dlg, 3, CamSheetField::YList);
    EXPECT_TRUE(ys->isEnabled());
    ys->setCurrentIndex(2);
    // Has to stand before OK is pressed, so that the refusal box is recorded instead of waiting
    // for a user.
    CScopedScriptedPrompt prompt;
    dlg.PressButton(IDOK);
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("Y2-") + g_FormatString(64240, {"2"}));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(cams.Write(), before);
    // Index and Y number agree in this list, so 4 picks Y4, which is not one of the channel's own
    // outputs.
    ys->setCurrentIndex(4);
    dlg.PressButton(IDOK);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(cams.m_CamSettings[1].m_nMasterSource, 4);
    EXPECT_EQ(cams.m_CamSettings[1].m_nGearNumerator, 9);
}

// The sheet shown on a channel's execution page, 70000 typed as the slave scaling and OK clicked:
// one box that names the field and its range, in either language; the field keeps the focus and
// nothing is stored.
TEST_F(CamSheetDialog, ScalingBeyondSixteenBitsIsRefusedNamingTheField)
{
    const struct {
        int language;
        const char* said;
    } languages[] = {
        {2052, "从轴缩放比例：请输入一个介于 0 和 65535 之间的整数。"},
        {1033, "Slave scaling: "},
    };
    ASSERT_TRUE(QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc"))));
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        // Set before the dialog is made, since its title is loaded in the statement that
        // constructs it.
        g_SetStringLanguage(QStringLiteral("quillet"), l.language);
        tagCamSettings cams;
        const QByteArray before = cams.Write();
        CCamSettingDlg dlg(g_LoadString(63428), &cams, true, nullptr, 1);
        dlg.show();
        // The clicks, key strokes and focus check below need a window that is on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        auto* scale = SheetField<QLineEdit>(dlg, 1, CamSheetField::Scale);
        QTest::mouseClick(scale, Qt::LeftButton);
        // Typing replaces the selection; without it 70000 would be mixed into the scaling already
        // shown.
        scale->selectAll();
        QTest::keyClicks(scale, QStringLiteral("70000"));
        CScopedScriptedPrompt prompt;
        QTest::mouseClick(dlg.GetButton(IDOK), Qt::LeftButton);
        ASSERT_EQ(prompt->Records().size(), 1u);
        EXPECT_TRUE(prompt->Records()[0].text.startsWith(QString::fromUtf8(l.said))) << prompt->Records()[0].text.toStdString();
        // The English message is matched by its opening words alone, so the upper bound is checked
        // separately for both languages.
        EXPECT_TRUE(prompt->Records()[0].text.contains(QStringLiteral("65535")));
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(cams.Write(), before);
        EXPECT_EQ(dlg.GetActiveIndex(), 1);
        EXPECT_EQ(QApplication::focusWidget(), scale);
        dlg.reject();
    }
    QResource::unregisterResource(g_TestBinPath(QStringLiteral("languages.rcc")));
}

TEST_F(CamSheetDialog, ReadOnlySheetCannotConfirm)
{
    tagCamSettings cams;
    // A probe: storing this page would turn 300 into 236, as the first test shows, so finding 300
    // after OK proves that nothing was written.
    cams.m_CamSettings[0].m_nMasterSource = 300;
    CCamSettingDlg dlg(g_LoadString(63428), &cams, false);
    EXPECT_FALSE(dlg.GetButton(IDOK)->isEnabled());
    EXPECT_TRUE(dlg.GetButton(IDCANCEL)->isEnabled());
    dlg.PressButton(IDOK);
    EXPECT_EQ(cams.m_CamSettings[0].m_nMasterSource, 300);
    // Browsing still works.
    EXPECT_TRUE(dlg.SetActivePage(5));
    EXPECT_TRUE(dlg.Page(5)->IsCreated());
}

TEST_F(CamSheetDialog, StopPageChoicesEnableTheEdgeList)
{
    tagCamSettings cams;
    // Stop sources up to 15 are input edges, and 5 is the rising edge of X5, so the sheet opens
    // with the edge list in use. Choosing the software stop disables the list and puts it back to
    // entry 0.
    cams.m_CamSettings[0].m_nStopSource = 5;
    CCamSettingDlg dlg(g_LoadString(63428), &cams, true, nullptr, 2);
    auto* edges = SheetField<QComboBox>(dlg, 2, CamSheetField::StopEdge);
    EXPECT_TRUE(edges->isEnabled());
    EXPECT_EQ(edges->currentText(), dlgtext::T("X%1上升沿").arg(5));
    for (QRadioButton* r : dlg.Page(2)->findChildren<QRadioButton*>())
        if (r->text() == dlgtext::T("软件停止"))
            r->click();
    EXPECT_FALSE(edges->isEnabled());
    EXPECT_EQ(edges->currentIndex(), 0);
}

// The sheet as the project tree opens it: OK writes the stored form of the cams; a refused OK
// followed by Cancel leaves it byte-identical; a read-only sheet cannot write.
TEST_F(CamSheetDialog, ServiceWritesTheSystemBlockOnlyOnACompleteOk)
{
    CStrovikApp app;
    // Puts the ICamEditors service into the app, so that the lookup below finds it.
    g_RegisterCamEditors(app);
    ICamEditors* editors = app.Services().Get<ICamEditors>();
    ASSERT_NE(editors, nullptr);
    tagSysBlockInfo info;
    tagCamSettings cams;
    // For channel 3 this is the rising edge of X2. Page 10 is 3 * 3 + 1, that channel's execution
    // page, where the script below picks the same entry 2 as start edge and so provokes the
    // refusal.
    cams.m_CamSettings[3].m_nStopSource = 2;
    info.m_cams = cams.Write();
    const QByteArray before = info.m_cams;

    CScopedScriptedPrompt prompt;
    {
        // The runner hands the modal dialog to this function, which plays the user and returns the
        // dialog's result.
        CScopedModalRunner runner([](QDialog& d) {
            auto* sheet = dynamic_cast<CCamSettingDlg*>(&d);
            if (!sheet)
                return int(QDialog::Rejected);
            // Y6 starts on the input edge it stops on: refused, then cancelled.
            EXPECT_TRUE(sheet->SetActivePage(10));
            for (QRadioButton* r : sheet->Page(10)->findChildren<QRadioButton*>())
                if (r->text() == dlgtext::T("外部输入触发启动"))
                    r->click();
            SheetField<QComboBox>(*sheet, 10, CamSheetField::StartEdge)->setCurrentIndex(2);
            // A good change on another page; the refusal of page 10 has to keep it out as well.
            SheetField<QLineEdit>(*sheet, 0, CamSheetField::Numerator)->setText("3");
            sheet->PressButton(IDOK);
            sheet->PressButton(IDCANCEL);
            return sheet->result();
        });
        EXPECT_EQ(editors->EditCamSheet(&info, true), 0);
        EXPECT_EQ(runner.Dialogs(), QStringList{"CCamSettingDlg"});
    }
    EXPECT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(info.m_cams, before);
    {
        CScopedModalRunner runner([](QDialog& d) {
            auto* sheet = dynamic_cast<CCamSettingDlg*>(&d);
            SheetField<QLineEdit>(*sheet, 0, CamSheetField::Numerator)->setText("3");
            sheet->PressButton(IDOK);
            return sheet->result();
        });
        EXPECT_EQ(editors->EditCamSheet(&info, false), 0);  // read-only: OK does nothing
        EXPECT_EQ(info.m_cams, before);
        // The same script succeeds now that the sheet may write, and the editor reports 1 for a
        // changed block.
        EXPECT_EQ(editors->EditCamSheet(&info, true), 1);
    }
    tagCamSettings back;
    ASSERT_TRUE(back.Read(info.m_cams));
    EXPECT_EQ(back.m_CamSettings[0].m_nGearNumerator, 3);
}

TEST(CamDigitEdit, FormatsOnLeavingAndPostsEachChange)
{
    // Text that is not a finite number becomes zero, -0.001 loses its sign along with its digits
    // instead of showing -0.00, and 2.675 without decimals rounds to 3.
    const struct {
        const char* text;
        int decimals;
        const char* want;
    } texts[] = {{"12.5", 2, "12.50"}, {" 7 ", 0, "7"},   {"abc", 2, "0.00"}, {"-0.001", 2, "0.00"},
                 {"1e3", 1, "1000.0"}, {"2.675", 0, "3"}, {"inf", 2, "0.00"}};
    for (const auto& t : texts)
        EXPECT_EQ(g_fFormatFloat(t.text, t.decimals), t.want) << t.text;

    QWidget parent;
    // Owned by the parent widget, which deletes it at the end of the test.
    auto* edit = new CDigitEdit(&parent);
    edit->SetDecimals(2);
    int changed = 0;
    QObject::connect(edit, &CDigitEdit::DigitEditChanged, [&] { ++changed; });
    edit->setText("12.5");
    EXPECT_EQ(changed, 0);  // posted, not sent
    ASSERT_TRUE(testutil::WaitFor([&] { return changed == 1; }));
    // Turns 12.5 into 12.50; the text differs, so a second notice is posted.
    edit->Normalize();  // what leaving the field does
    EXPECT_EQ(edit->text(), "12.50");
    ASSERT_TRUE(testutil::WaitFor([&] { return changed == 2; }));
    edit->Normalize();
    // Lets a posted notice arrive. Without this the count would still read 2 even if the second
    // Normalize had wrongly announced a change.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed, 2);
}

TEST_F(CamSheetDialog, Screenshots)
{
    CScreenshots shots;
    if (!shots.Wanted())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    const char* names[] = {"axis", "exec", "stop"};
    shots.EachLanguage([&] {
        tagCamSettings cams;
        // Record 1 fills pages 3, 4 and 5, which the loop opens as 3 + kind. Its start source 3
        // and stop source 11 are the rising and falling edges of X3, so they do not clash.
        CCamSetting& y2 = cams.m_CamSettings[1];
        y2.m_nMasterSource = 237;
        y2.m_nMasterPulsePerRev = 10000;
        y2.m_nMasterTravelPerRev = 5000;
        y2.m_nSlavePulsePerRev = 2000;
        y2.m_nSlaveTravelPerRev = 360000;
        y2.m_nStartSource = 3;
        y2.m_nStopSource = 11;
        y2.m_nCamSelect = 11;
        y2.m_byCamFlags = nCamFlagDelayedStart | nCamFlagStopAtOnce;
        y2.m_nCycleCount = 5;
        y2.m_nStartDelay = 500;
        for (int kind = 0; kind < 3; ++kind) {
            CCamSettingDlg dlg(g_LoadString(63428), &cams, true, nullptr, 3 + kind);
            shots.Save(dlg, QStringLiteral("cam-settings-%1").arg(QLatin1String(names[kind])));
        }
    });
}
