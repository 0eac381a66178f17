// The wizard's windows driven as the user drives them (through the modal runner and the prompt
// service): the page order, where the outline editor opens, what Previous and Cancel keep. With
// QUILLET_SCREENSHOT_DIR set the pages and the editor are written there as pictures.
#include "platform/core/prompt.h"
#include "platform/widgets/modalrunner.h"
#include "plugins/ferrik/ferrikstrings.h"
#include "plugins/ferrik/ptodialogs.h"
#include "plugins/ferrik/ptopages.h"
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Finds the button by object name at any depth. click() returns only when the handlers are done,
// including any modal window they opened. A failed ASSERT leaves only this helper, and the caller
// goes on.
void Click(QWidget& w, const char* name)
{
    auto* b = w.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_TRUE(b) << name;
    ASSERT_TRUE(b->isEnabled()) << name;
    b->click();
}

// One step typed into the editor and added.
void AddStep(CPTOOutLineDefDlg& d, int speed, int pulses)
{
    d.Speed()->setValue(speed);
    d.Pulses()->setValue(pulses);
    Click(d, "9009");
}

// The scripted prompt lives as long as one test: it answers the messages without a window and
// records them, so each test starts with an empty record.
struct Wizard : ::testing::Test {
    CScopedScriptedPrompt prompt;
    tagGuideParam param;
    void SetUp() override
    {
        ferrik::SetLanguage(1033);
        param.nDLast = 7999;
        param.lstFileNames = QStringList{"MAIN", "SBR_1"};
    }
};

}  // namespace

TEST_F(Wizard, ThroughAllPagesWithTwoSteps)
{
    tagPTOConfig config;
    int outlines = 0;
    QStringList summary, pages;
    // One callback drives both windows. The wizard's first Next opens the editor from inside its
    // click handler, so the callback is entered a second time while the first call still waits in
    // Click; the cast tells which window it has.
    CScopedModalRunner runner([&](QDialog& d) {
        if (auto* outline = qobject_cast<CPTOOutLineDefDlg*>(&d)) {
            ++outlines;
            EXPECT_EQ(outline->CurrentText(), QStringLiteral("current step: none"));
            AddStep(*outline, 10000, 5000);
            AddStep(*outline, 20000, 8000);
            EXPECT_EQ(outline->TotalText(), QStringLiteral("13000"));
            Click(d, "ok");
            return d.result();
        }
        // ASSERT cannot be used in a lambda that returns a value, so a wrong window is reported
        // and then rejected by hand.
        auto* w = qobject_cast<CPTOWizardDlg*>(&d);
        EXPECT_TRUE(w);
        if (!w)
            return int(QDialog::Rejected);
        EXPECT_FALSE(w->PreviousButton()->isEnabled());
        EXPECT_EQ(w->NextButton()->text(), QStringLiteral("Next Step"));
        // When this click returns, the editor has already been filled and accepted, and the page
        // has changed.
        Click(d, "next");  // speeds as proposed; the editor opens
        EXPECT_EQ(w->CurrentPage(), 1);
        auto* elements = static_cast<CAssignElemAddrPage*>(w->Page(1));
        EXPECT_TRUE(elements->NeededText().contains(QLatin1String("needs 13 D elements")));
        EXPECT_EQ(elements->Start()->text(), QStringLiteral("D3000"));
        // Two steps need 13 registers, D3000 to D3012; the text follows the start field as it is
        // edited.
        EXPECT_EQ(elements->EndText(), QStringLiteral("to D3012"));
        elements->Start()->setText(QStringLiteral("D100"));
        EXPECT_EQ(elements->EndText(), QStringLiteral("to D112"));
        // This button puts the proposed start back: D100 was typed just before, yet the record
        // ends up with D3000.
        Click(*elements, "9005");
        Click(d, "next");
        // Back and on again: the element page checks again, the editor does not reopen.
        Click(d, "previous");
        EXPECT_EQ(w->CurrentPage(), 1);
        Click(d, "next");
        EXPECT_EQ(w->CurrentPage(), 2);
        Click(d, "next");
        EXPECT_EQ(w->CurrentPage(), 3);
        EXPECT_EQ(w->NextButton()->text(), QStringLiteral("Finish"));
        summary = static_cast<CEndPage*>(w->Page(3))->Lines();
        Click(d, "next");
        return d.result();
    });
    ASSERT_TRUE(g_RunPTOWizard(config, param, nullptr));
    // One opening in all, although the wizard went back to the element page and on again.
    EXPECT_EQ(outlines, 1);
    EXPECT_TRUE(prompt->Records().empty());
    EXPECT_EQ(config.steps, (QList<tagPTOStepData>{{10000, 5000}, {20000, 8000}}));
    EXPECT_EQ(config.nStartD, 3000);
    EXPECT_EQ(config.nLastD, 3012);
    EXPECT_EQ(config.strParamName, QStringLiteral("PLS_SET"));
    EXPECT_EQ(summary, QStringList({"Parameter Setting Subprogram \"PLS_SET\"", "Execute Subprogram \"PLS_EXE\""}));
}

TEST_F(Wizard, RefusalsKeepThePageAndCancelAsks)
{
    tagPTOConfig config;
    int outlines = 0;
    CScopedModalRunner runner([&](QDialog& d) {
        if (auto* outline = qobject_cast<CPTOOutLineDefDlg*>(&d)) {
            // The first time cancelled (confirmed), then accepted without a step.
            if (outlines++ == 0) {
                // Needed are ceil((3000 - 2000) × (3000 + 2000) × 2000 / ((3000 - 2000) × 2000)) =
                // 5000 pulses, so 275 is refused and the list stays empty.
                AddStep(*outline, 3000, 275);  // min 2000, max 3000: 5000 needed to go up and stop
                // The answer has to be queued before the click, because the question is asked and
                // answered inside it.
                prompt->Answer(IDYES);
                Click(d, "cancel");
                return d.result();
            }
            Click(d, "ok");
            return d.result();
        }
        auto* w = qobject_cast<CPTOWizardDlg*>(&d);
        auto* speed = static_cast<CInputSpeedTimePage*>(w->Page(0));
        speed->MinSpeed()->setValue(2000);
        // Equal speeds are refused, so the page stays and the editor does not open.
        speed->MaxSpeed()->setValue(2000);
        Click(d, "next");
        EXPECT_EQ(w->CurrentPage(), 0);
        speed->MaxSpeed()->setValue(3000);
        Click(d, "next");  // the editor is cancelled: still here
        EXPECT_EQ(w->CurrentPage(), 0);
        // The editor was cancelled, so Next opens it again; accepted without a step, it lets the
        // wizard go on.
        Click(d, "next");
        EXPECT_EQ(w->CurrentPage(), 1);
        // A lower-case d does not parse and is refused with the range message.
        static_cast<CAssignElemAddrPage*>(w->Page(1))->Start()->setText(QStringLiteral("d100"));
        Click(d, "next");
        EXPECT_EQ(w->CurrentPage(), 1);
        // Without steps the table needs 5 registers, and 7999 - 5 = 7994 is still accepted.
        static_cast<CAssignElemAddrPage*>(w->Page(1))->Start()->setText(QStringLiteral("D7994"));
        Click(d, "next");
        auto* names = static_cast<CSubProgramPage*>(w->Page(2));
        // The field takes no more than the 20 characters that the page's own check allows.
        EXPECT_EQ(names->ParamName()->maxLength(), 20);
        // The project has SBR_1, and the comparison ignores case.
        names->ExecName()->setText(QStringLiteral("sbr_1"));
        Click(d, "next");
        EXPECT_EQ(w->CurrentPage(), 2);
        // Answering No leaves the wizard open on the same page; only Yes ends it.
        prompt->Answer(IDNO);
        Click(d, "cancel");
        EXPECT_EQ(w->CurrentPage(), 2);
        prompt->Answer(IDYES);
        Click(d, "cancel");
        return d.result();
    });
    EXPECT_FALSE(g_RunPTOWizard(config, param, nullptr));
    // The order follows the clicks above. The cancel question of the wizard appears twice, once
    // for No and once for Yes.
    EXPECT_EQ(prompt->Ids(),
              (std::vector<UINT>{IDS_PTO_MIN_NOT_BELOW_MAX, IDS_PTO_TOO_LOW, IDS_PTO_CANCEL_OUTLINE, IDS_PTO_START_RANGE,
                                 IDS_PTO_NAME_EXISTS, IDS_PTO_CANCEL_WIZARD, IDS_PTO_CANCEL_WIZARD}));
    EXPECT_EQ(prompt->Records()[1].text, QStringLiteral("Pulse value is too low, please input a value not less than 5000"));
    // Cancelling does not undo what accepted pages have stored: the speeds and the start stay in
    // the record, and the caller learns of the cancel only from the return value.
    EXPECT_EQ(config.nMinSpeed, 2000u);
    EXPECT_TRUE(config.steps.isEmpty());
    EXPECT_EQ(config.nStartD, 7994) << "D last 7999 and no step: 7994 is the largest start";
}

// The pulses a last step is refused below when it is typed are the ones OK holds it to: a step
// New Step took is not refused by OK afterwards.
TEST_F(Wizard, TheLastStepHasOneMinimumWhenTypedAndOnOK)
{
    tagPTOConfig config;  // 500 ... 200000 Hz
    config.nAccTime = 800;
    config.nDecTime = 1000;
    config.steps = {{10000, 5000}};
    // The editor is built directly on the record and shown without the modal runner, so the test
    // sends it real key and mouse events.
    CPTOOutLineDefDlg d(config);
    d.show();
    // Key events need a window that is really on screen, so nothing is typed before it is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // Ctrl+A selects the old text first, so that the typed digits replace it and are not added to
    // it.
    const auto type = [](QSpinBox* field, const char* text) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, QString::fromLatin1(text));
    };
    const auto press = [&d](const char* name) {
        auto* b = d.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(b && b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    // Up from 10000 Hz to 20000 Hz and down to a stop after it:
    // ceil(10000 × 30000 × (800 + 1000) / ((200000 − 500) × 2000)) = 1354.
    type(d.Speed(), "20000");
    type(d.Pulses(), "1000");
    press("9009");
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{IDS_PTO_LAST_TOO_LOW});
    EXPECT_EQ(prompt->Records()[0].text,
              QStringLiteral("The pulse value of last step is too low, please input a value not less than 1354"));
    // The refused step was not added: only the first step's 5000 pulses count.
    EXPECT_EQ(d.TotalText(), QStringLiteral("5000"));
    // Only the pulses are typed again, as the speed field keeps its 20000 after a refusal. The
    // total becomes 5000 + 1354 = 6354.
    type(d.Pulses(), "1354");
    press("9009");
    EXPECT_EQ(d.TotalText(), QStringLiteral("6354"));
    press("ok");
    // Still the one message from before: OK accepted the step that had just been added at its
    // exact minimum.
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{IDS_PTO_LAST_TOO_LOW});
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(config.steps, (QList<tagPTOStepData>{{10000, 5000}, {20000, 1354}}));
}

TEST_F(Wizard, OutlineEditorButtons)
{
    tagPTOConfig config;
    config.steps = {{1000, 100}, {2000, 200}};
    CPTOOutLineDefDlg d(config);
    // The editor opens with the last step current and its values in the fields.
    EXPECT_EQ(d.CurrentText(), QStringLiteral("current step: 2"));
    EXPECT_EQ(d.Speed()->value(), 2000);
    // 9008 goes back one step, 9010 writes the fields into the current step and 9007 deletes it.
    // After the update the total is 150 + 200 = 350.
    Click(d, "9008");
    EXPECT_EQ(d.CurrentText(), QStringLiteral("current step: 1"));
    d.Pulses()->setValue(150);
    Click(d, "9010");
    EXPECT_EQ(d.TotalText(), QStringLiteral("350"));
    Click(d, "9007");
    Click(d, "9007");
    EXPECT_EQ(d.CurrentText(), QStringLiteral("current step: none"));
    // With no step left there is nothing to delete, so the button is disabled.
    EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("9007"))->isEnabled());
    EXPECT_EQ(config.steps.size(), 2) << "the record changes only on OK";
    // An empty list is accepted, and OK then replaces the two steps in the record with none.
    Click(d, "ok");
    EXPECT_TRUE(config.steps.isEmpty());
}

// Values typed over a field reach its check whole: a number out of range is refused with the
// message naming its range, never cut to the digits the field would take.
TEST_F(Wizard, TypedValuesOutOfRangeAreRefusedNotCut)
{
    const auto type = [](QSpinBox* box, const char* text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(text));
    };
    const auto press = [](QWidget& w, const char* name) {
        auto* b = w.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(b && b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    };
    tagPTOConfig config;
    CScopedModalRunner runner([&](QDialog& d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        if (auto* outline = qobject_cast<CPTOOutLineDefDlg*>(&d)) {
            // The maximum of 20000 was stored by the speed page before it opened the editor, which
            // takes its limits from the same record.
            type(outline->Speed(), "30000");  // the motor's range is 500 ... 20000
            type(outline->Pulses(), "5000");
            press(d, "9009");
            EXPECT_EQ(outline->CurrentText(), QStringLiteral("current step: none"));
            type(outline->Speed(), "10000");
            // Zero pulses lie below the field's range of 1 to 214783647, so this is refused as a
            // range error before any minimum for the ramp is reported.
            type(outline->Pulses(), "0");
            press(d, "9009");
            EXPECT_EQ(outline->CurrentText(), QStringLiteral("current step: none"));
            // At these limits a first step of 10000 Hz needs ceil(9500 × 10500 × 2000 / (19500 ×
            // 2000)) = 5116 pulses, so 8000 passes where 5000 would not.
            type(outline->Pulses(), "8000");
            press(d, "9009");
            EXPECT_EQ(outline->CurrentText(), QStringLiteral("current step: 1"));
            press(d, "ok");
            return d.result();
        }
        auto* w = qobject_cast<CPTOWizardDlg*>(&d);
        auto* speed = static_cast<CInputSpeedTimePage*>(w->Page(0));
        // The typed 300000 must reach the check as it is; cut to fewer digits it would be a valid
        // speed and the page would move on.
        type(speed->MaxSpeed(), "300000");
        press(d, "next");
        EXPECT_EQ(w->CurrentPage(), 0);
        // The arrows stay within the range.
        type(speed->MaxSpeed(), "199999");
        // The first Up reaches 200000 and the second has no effect.
        QTest::keyClick(speed->MaxSpeed(), Qt::Key_Up);
        QTest::keyClick(speed->MaxSpeed(), Qt::Key_Up);
        EXPECT_EQ(speed->MaxSpeed()->value(), 200000);
        type(speed->MaxSpeed(), "20000");
        press(d, "next");
        EXPECT_EQ(w->CurrentPage(), 1);
        prompt->Answer(IDYES);
        press(d, "cancel");
        return d.result();
    });
    EXPECT_FALSE(g_RunPTOWizard(config, param, nullptr));
    ASSERT_EQ(prompt->Ids(), (std::vector<UINT>{IDS_PTO_INT_RANGE, IDS_PTO_SPEED_OUT, IDS_PTO_INT_RANGE, IDS_PTO_CANCEL_WIZARD}));
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("Please enter an integer between 1 and 200000."));
    EXPECT_EQ(prompt->Records()[2].text, QStringLiteral("Please enter an integer between 1 and 214783647."));
    // The editor's OK wrote the step into the record, and cancelling the wizard afterwards leaves
    // it there.
    ASSERT_EQ(config.steps.size(), 1);
    EXPECT_EQ(config.steps[0].nSpeed, 10000u);
    EXPECT_EQ(config.steps[0].nPulses, 8000u);
}

// The wizard's pages and the outline editor as pictures, named ferrik-<page>-<language>[-200].png.
TEST(WizardPictures, PagesAndEditor)
{
    const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    // Only a scale factor of exactly 2 marks the file names, so pictures of both sizes can share
    // the folder.
    const QString scale = qgetenv("QT_SCALE_FACTOR") == "2" ? QStringLiteral("-200") : QString();
    CScopedScriptedPrompt prompt;
    for (int language : {2052, 1033}) {
        ferrik::SetLanguage(language);
        const QString suffix = (language == 1033 ? QStringLiteral("-en") : QStringLiteral("-zh")) + scale;
        auto save = [&](QWidget& w, const char* name) {
            // Several rounds, because handling layout and paint events can post new ones; the
            // picture is taken once they have settled.
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
            EXPECT_TRUE(
                w.grab().save(folder + QStringLiteral("/ferrik-") + QString::fromLatin1(name) + suffix + QStringLiteral(".png")));
        };
        tagGuideParam param;
        param.nDLast = 7999;
        tagPTOConfig config;
        const char* pageNames[] = {"speed", "elements", "names", "summary"};
        // The runner is made anew for each language, since its callback refers to the record and
        // the save function of this round.
        CScopedModalRunner runner([&](QDialog& d) {
            if (auto* outline = qobject_cast<CPTOOutLineDefDlg*>(&d)) {
                outline->show();
                AddStep(*outline, 10000, 5000);
                AddStep(*outline, 20000, 8000);
                AddStep(*outline, 6000, 9000);
                // Going back makes the second of three steps current, so the picture shows it
                // between its neighbours.
                Click(d, "9008");
                save(d, "outline");
                Click(d, "ok");
                return d.result();
            }
            auto* w = qobject_cast<CPTOWizardDlg*>(&d);
            w->show();
            for (int page = 0; page < 4; ++page) {
                // Each page is saved before Next leaves it. On the first page that click also
                // opens the editor, which saves its own picture; on the fourth it finishes the
                // wizard.
                save(d, pageNames[page]);
                Click(d, "next");
            }
            return d.result();
        });
        EXPECT_TRUE(g_RunPTOWizard(config, param, nullptr));
    }
}
