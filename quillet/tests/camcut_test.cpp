// The cut instructions as a user meets them: on an NX60 project a ladder rung "LD M0" followed
// by MC_RotaryCut or MC_ChasingCut (a block of pins, too long for a row of cells) is typed in,
// compiled and downloaded into nxsim started as a process, where each runs its cycle; "Open"
// on the instruction runs the wizard, from the ladder and from an instruction-list line, and the
// wizard's text replaces the instruction; the coupled slave axis follows the rotary cycle's key
// points while the master advances, and the ratio outputs hold the cycle's sampled extremes.
#include "config/cam/camcutdlg.h"
#include "editors/ld/lddoc.h"
#include "editors/text/textctrl.h"
#include "editors/text/textdoc.h"
#include "editors/text/ilview.h"
#include "editors/ld/ldview.h"
#include "extlib/cam/camcut.h"
#include "extlib/compiler/cmpsource.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/ldelement.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/tavrin/communicater.h"
#include "platform/core/prompt.h"
#include "quillet/tests/projectfixture.h"
#include "sim/tests/linkvalues.h"
#include <QComboBox>
#include <QLineEdit>
#include <cmath>

namespace {
const char kCutPlaceholders[] = "MC_RotaryCut K1 ?? ?? ?? ?? ?? K0 M20 D20 D22 M21 M22 M23 M24 D24";
const char kCutInLadder[] = "MC_ROTARYCUT K1 0 100.0 10.0 1.0 50.0 K0 M20 D20 D22 M21 M22 M23 M24 D24";

// The wizard's answer for C 200, L 500, S 100, K 1, mode 1.
void FillRotary(CCutWizardModel& m, const char* k)
{
    m.SetText(kWizCut, QStringLiteral("200"));
    m.SetText(kWizSlave, QStringLiteral("500"));
    m.SetText(kWizSync, QStringLiteral("100"));
    m.SetText(kWizK, QString::fromLatin1(k));
    m.SetMode(1);
}

struct CutWizardRun : quillettest::SimProjectFixture {
    CLDView* view = nullptr;

    LDElemPtr CutElem() const
    {
        for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
            if (e->GetInstructionName().compare(QLatin1String("MC_RotaryCut"), Qt::CaseInsensitive) == 0)
                return e;
        return nullptr;
    }


    // An NX60 ladder with the rung "LD M0" and the flying shear typed in, and its window open.
    void OpenLadder()
    {
        ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX60")));
        Write(Record(emFileLD, emPOUMain), {"END"});
        frame->resize(1280, 800);
        frame->show();
        CDocument* doc = app->OpenProjectFile(Record(emFileLD, emPOUMain).nID);
        ASSERT_TRUE(doc);
        frame->ActivateDocumentWindow(doc);
        QCoreApplication::processEvents();
        view = qobject_cast<CLDView*>(frame->GetActiveView());
        ASSERT_TRUE(view);
        ASSERT_NO_FATAL_FAILURE(Type(0, 0, QStringLiteral("LD M0")));
        ASSERT_NO_FATAL_FAILURE(Type(0, 1, QString::fromLatin1(kCutInLadder)));
    }

    // The compile page's texts, for a failed download's message.
    std::string CompilePage() const
    {
        QStringList texts;
        for (const tagErrorMessage& m : Page())
            texts << m.strText;
        return texts.join(u'\n').toStdString();
    }

    // Enters a verified instruction at a cell as the entry box does.
    void Type(std::uint32_t row, std::uint32_t col, const QString& text)
    {
        tagCheckResult result;
        ASSERT_TRUE(app->GetILVerifier()->Verify(text, result, 0, 0)) << text.toStdString();
        CLDDoc* doc = view->GetLDDoc();
        doc->GetEngine().SetCursorCell(tagCoordinate(row, col));
        (*prompt)->Clear();
        ASSERT_TRUE(doc->InsertElemFromResult(&result)) << text.toStdString() << ": " << ::testing::PrintToString((*prompt)->Ids());
        EXPECT_TRUE((*prompt)->Ids().empty()) << ::testing::PrintToString((*prompt)->Ids());
    }

    // "Open" on the instruction with the wizard answered by fill.
    void OpenWizard(const std::function<void(CCamInsCutDlg&)>& fill)
    {
        const LDElemPtr e = CutElem();
        ASSERT_TRUE(e);
        view->SetCursorCell(tagCoordinate(e->m_nRow, e->m_nCol), TRUE);
        CScopedModalRunner runner([&](QDialog& d) {
            auto* w = qobject_cast<CCamInsCutDlg*>(&d);
            if (!w)
                return int(QDialog::Rejected);
            fill(*w);
            return w->result();
        });
        view->OpenCursorElement();
        ASSERT_TRUE(runner.Dialogs().contains(QStringLiteral("CCamInsCutDlg")));
    }
};

void FillRotary(CCamInsCutDlg& w, const char* k)
{
    w.Edit(kWizCut)->setText(QStringLiteral("200"));
    w.Edit(kWizSlave)->setText(QStringLiteral("500"));
    w.Edit(kWizSync)->setText(QStringLiteral("100"));
    w.Edit(kWizK)->setText(QString::fromLatin1(k));
    w.findChild<QComboBox*>()->setCurrentIndex(1);
    w.accept();
}
}  // namespace

TEST_F(CutWizardRun, WizardTextReplacesTheElementAsOneUndoStep)
{
    ASSERT_NO_FATAL_FAILURE(OpenLadder());
    const QString before = CutElem()->GetWholeInstruction();
    // Refused values keep the wizard open; cancelling it leaves the element.
    OpenWizard([](CCamInsCutDlg& w) {
        CScopedScriptedPrompt prompt;
        FillRotary(w, "1.5");
        EXPECT_EQ(w.result(), 0);
        EXPECT_EQ(prompt->Records().size(), 1u);
        w.reject();
    });
    EXPECT_EQ(CutElem()->GetWholeInstruction(), before);
    OpenWizard([](CCamInsCutDlg& w) { FillRotary(w, "1"); });
    const QString written = CutElem()->GetWholeInstruction();
    EXPECT_EQ(written.compare(
                  QLatin1String("MC_ROTARYCUT K1 1 500.000000 100.000000 1.000000 200.000000 K0 M20 D20 D22 M21 M22 M23 M24 D24"),
                  Qt::CaseInsensitive),
              0)
        << written.toStdString();
    // A text the verifier refuses changes nothing.
    EXPECT_FALSE(view->ReplaceCursorElement(QStringLiteral("MC_ROTARYCUT K1 1 D")));
    view->GetLDDoc()->GetEngine().Undo();
    EXPECT_EQ(CutElem()->GetWholeInstruction(), before);
}

TEST_F(CutWizardRun, DownloadedCutDrivesTheSlaveThroughTheKeyPoints)
{
    ASSERT_NO_FATAL_FAILURE(LinkToSim("NX60"));
    // A ladder of the instruction the wizard wrote, each rung with its condition.
    ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX60")));
    CCutWizardModel wizard(CCutWizardModel::Kind::RotaryCut, QString::fromLatin1(kCutPlaceholders));
    FillRotary(wizard, "1");
    ASSERT_TRUE(wizard.Check(nullptr));
    const QString cut = wizard.InstructionText();
    EXPECT_EQ(cut, "MC_RotaryCut K1 1 500.000000 100.000000 1.000000 200.000000 K0 M20 D20 D22 M21 M22 M23 M24 D24");
    Write(Record(emFileLD, emPOUMain),
          {"LD X0", "MC_POWER K0 X0 M1 M2 D0", "LD X0", "MC_POWER K1 X0 M3 M4 D2", "LD X1", "MC_HOME K0 D100 M5 M6 M7 D4",
           "LD X4", cut, "LD X2", "MC_CAMIN K0 K1 K1 M10 M11 M12 D6", "END"});
    ASSERT_TRUE(Download()) << CompilePage();
    CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal);
    ASSERT_TRUE(simlink::WriteBit("X0", true));
    ASSERT_TRUE(simlink::WriteBit("X4", true));
    ASSERT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("M22", emGCMDataBool) == QLatin1String("ON"); }));
    ASSERT_TRUE(simlink::WriteBit("X2", true));
    ASSERT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("M10", emGCMDataBool) == QLatin1String("ON"); }));

    const tagCutCycle cycle = g_RotaryCutCycle(200, 500, 100, 1, 1);
    const tagCutRatios ratios = g_CutCycleRatios(cycle);
    EXPECT_NEAR(simlink::WatchValue("D20", emGCMDataReal).toDouble(), ratios.dMax, 1e-3);
    EXPECT_NEAR(simlink::WatchValue("D22", emGCMDataReal).toDouble(), ratios.dMin, 1e-3);
    // The master advances (homed step by step); the slave stands where the cycle puts it.
    for (double master : {10.0, 50.0, 90.0, 120.0, 150.0, 199.0, 260.0}) {
        ASSERT_TRUE(simlink::WriteBit("X1", false));
        // The homing instruction sees its input off (its Done drops) before the next edge.
        ASSERT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("M5", emGCMDataBool) == QLatin1String("OFF"); }));
        ASSERT_TRUE(simlink::WriteValue("D100", emGCMDataReal, QString::number(master)));
        ASSERT_TRUE(simlink::WriteBit("X1", true));
        const double want = g_CamValueAt(cycle.points, std::fmod(master, 200.0)).dSlavePos;
        EXPECT_TRUE(testutil::WaitFor([&] {
            return std::abs(simlink::WatchValue("SD602", emGCMDataDInt).toDouble() - want) <= 1.0;
        })) << master
            << ": slave " << simlink::WatchValue("SD602", emGCMDataDInt).toStdString() << ", want " << want;
        EXPECT_EQ(simlink::WatchValue("M22", emGCMDataBool), QLatin1String("ON")) << master;
    }
    ASSERT_TRUE(simlink::WriteBit("X4", false));
    EXPECT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("M21", emGCMDataBool) == QLatin1String("ON"); }));
    EXPECT_EQ(simlink::WatchValue("M22", emGCMDataBool), QLatin1String("OFF"));
    EXPECT_EQ(simlink::WatchValue("SD20", emGCMDataInt), QStringLiteral("0"));
}

TEST_F(CutWizardRun, TypedCutRungsCompileAndRunTheirCycles)
{
    ASSERT_NO_FATAL_FAILURE(LinkToSim("NX60"));
    ASSERT_NO_FATAL_FAILURE(OpenLadder());
    const QString chasing = QStringLiteral("MC_CHASINGCUT K2 0 200.000000 100 100.000000 1.000000 400.000000 K0 M30 D30 D32 M31 M32 M33 M34 D34");
    const LDElemPtr rotary = CutElem();
    ASSERT_TRUE(rotary);
    EXPECT_TRUE(rotary->m_bFuncBlock);
    const std::uint32_t next = rotary->m_nRow + std::uint32_t(rotary->m_nHeight);
    ASSERT_NO_FATAL_FAILURE(Type(next, 0, QStringLiteral("LD M1")));
    ASSERT_NO_FATAL_FAILURE(Type(next, 1, chasing));
    ASSERT_TRUE(view->GetLDDoc()->DoFileSave());

    ASSERT_TRUE(Download()) << CompilePage();
    CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal);
    ASSERT_TRUE(simlink::WriteBit("M0", true));
    ASSERT_TRUE(simlink::WriteBit("M1", true));
    // Each cut is busy with the cycle of its operands: the ratio outputs hold its extremes.
    ASSERT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("M22", emGCMDataBool) == QLatin1String("ON"); }))
        << "rotary error " << simlink::WatchValue("D24", emGCMDataInt).toStdString();
    ASSERT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("M32", emGCMDataBool) == QLatin1String("ON"); }))
        << "chasing error " << simlink::WatchValue("D34", emGCMDataInt).toStdString();
    const tagCutRatios rotaryRatios = g_CutCycleRatios(g_RotaryCutCycle(50, 100, 10, 1, 0));
    EXPECT_NEAR(simlink::WatchValue("D20", emGCMDataReal).toDouble(), rotaryRatios.dMax, 1e-3);
    EXPECT_NEAR(simlink::WatchValue("D22", emGCMDataReal).toDouble(), rotaryRatios.dMin, 1e-3);
    const tagCutRatios chasingRatios = g_CutCycleRatios(g_ChasingCutCycle(400, 200, 100, 1, 100, 0));
    EXPECT_NEAR(simlink::WatchValue("D30", emGCMDataReal).toDouble(), chasingRatios.dMax, 1e-3);
    EXPECT_NEAR(simlink::WatchValue("D32", emGCMDataReal).toDouble(), chasingRatios.dMin, 1e-3);
    // The conditions hold the cycles: M0 off ends the flying shear (Done).
    ASSERT_TRUE(simlink::WriteBit("M0", false));
    EXPECT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("M21", emGCMDataBool) == QLatin1String("ON"); }));
    EXPECT_EQ(simlink::WatchValue("M32", emGCMDataBool), QLatin1String("ON"));
}

TEST_F(CutWizardRun, WizardRunsFromAnInstructionListLine)
{
    ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX60")));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    Write(main, {"LD M0", QString::fromLatin1(kCutInLadder) + QStringLiteral(" // the shear"), "END"});
    frame->resize(1280, 800);
    frame->show();
    CDocument* doc = app->OpenProjectFile(main.nID);
    ASSERT_TRUE(doc);
    frame->ActivateDocumentWindow(doc);
    QCoreApplication::processEvents();
    auto* il = qobject_cast<CILView*>(frame->GetActiveView());
    ASSERT_TRUE(il);
    il->GetCtrl()->SetSelection(il->GetCtrl()->LineStart(0), il->GetCtrl()->LineStart(0));
    EXPECT_FALSE(il->CanOpenCaretLine()) << "a contact has no wizard";
    const int at = il->GetCtrl()->LineStart(1) + 3;
    il->GetCtrl()->SetSelection(at, at);
    ASSERT_TRUE(il->CanOpenCaretLine());
    QStringList shown;
    {
        CScopedModalRunner runner([&](QDialog& d) {
            auto* w = qobject_cast<CCamInsCutDlg*>(&d);
            if (!w)
                return int(QDialog::Rejected);
            shown << w->Edit(kWizCut)->text();
            FillRotary(*w, "1");
            return w->result();
        });
        ASSERT_TRUE(frame->Router().Route(ID_DEBUG_OPEN));
        EXPECT_EQ(runner.Dialogs(), QStringList{"CCamInsCutDlg"});
    }
    EXPECT_EQ(shown, QStringList{"50.000000"}) << "the wizard starts from the line's operands";
    const QString line = il->GetLineText(1).simplified();  // in the editor's standard layout
    EXPECT_TRUE(line.startsWith(QLatin1String("MC_ROTARYCUT K1 1 500.000000 100.000000 1.000000 200.000000 K0 M20"), Qt::CaseInsensitive))
        << line.toStdString();
    EXPECT_TRUE(line.endsWith(QLatin1String("// the shear"))) << "the comment stays";
    EXPECT_TRUE(il->GetILDoc()->IsModified());
}

namespace {
// The compiled cut rung in Chinese and English (with QUILLET_SCREENSHOT_DIR set).
struct CutRungPictures : CutWizardRun, ::testing::WithParamInterface<int> {
    QString pictures;
    void SetUp() override
    {
        QString why;
        pictures = frametest::PictureFolder(GetParam(), why);
        if (pictures.isEmpty())
            GTEST_SKIP() << why.toStdString();
        language = DWORD(GetParam());
        CutWizardRun::SetUp();
    }
};
}  // namespace

TEST_P(CutRungPictures, TheCompiledRung)
{
    ASSERT_NO_FATAL_FAILURE(OpenLadder());
    ASSERT_TRUE(view->GetLDDoc()->DoFileSave());
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    for (const tagErrorMessage& m : Page())
        EXPECT_NE(m.nType, 2) << m.strText.toStdString();  // no error
    view->SetCursorCell(tagCoordinate(0, 1), TRUE);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    QString file = QStringLiteral("commissioning-cut-rung-%1").arg(GetParam() == 2052 ? QStringLiteral("zh") : QStringLiteral("en"));
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == u"2")
        file += QStringLiteral("-200");
    EXPECT_TRUE(frame->grab().save(pictures + u'/' + file + QStringLiteral(".png")));
}

INSTANTIATE_TEST_SUITE_P(Languages, CutRungPictures, ::testing::Values(2052, 1033));
