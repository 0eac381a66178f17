// The flying-shear instruction as a user meets it: a ladder on an NX60 project holds
// MC_RotaryCut, "Open" on it runs the wizard, the wizard's text replaces the element, and the
// project compiled and downloaded into nxsim started as a process cuts: the instruction is busy,
// the coupled slave axis follows the cycle's key points while the master advances, and the ratio
// outputs hold the cycle's sampled extremes.
#include "config/cam/camcutdlg.h"
#include "editors/ld/lddoc.h"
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

    void LinkToSim()
    {
        ASSERT_TRUE(g_StartSimOnTcp(sim, "NX60", 3000));
        const QStringList listening = sim.Output().filter(QStringLiteral("listening tcp"));
        ASSERT_FALSE(listening.isEmpty());
        CResourceCenter* store = CResourceCenter::Instance();
        store->SetInt(QStringLiteral("PlcConnMode"), emInterfaceEthernet);
        store->SetInt(QStringLiteral("EPMIP"), 0x0100007F);
        store->SetInt(QStringLiteral("EPMPORT"), listening.first().section(u':', -1).toInt());
        frame->ApplyDisplayAndLinkSettings();
    }

    // A ladder whose first rung is the instruction alone: a box of its 15 operands fills the
    // rung's 16 columns, so it stands on the rail.
    void OpenLadder()
    {
        ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX60")));
        const tagFileProp main = Record(emFileLD, emPOUMain);
        tagCheckResult result;
        ASSERT_TRUE(app->GetILVerifier()->Verify(QString::fromLatin1(kCutInLadder), result, 0, 0));
        CLDData ladder;
        LDElemPtr e = CLDData::CreateCorrespondElem(CLDElement::emAppInstruction);
        e->SetCheckResult(result, 0);
        e->m_nRow = 0;
        e->m_nCol = 0;
        e->m_nWidth = std::uint16_t(result.m_lstOperand.size() + 1);
        e->m_pOwner = &ladder;
        ladder.m_mapElems.Put(e);
        ladder.m_nRowExtent = ladder.GetMaxElemRow();
        tagSourceFile info;
        info.kind = main.nKind;
        ASSERT_TRUE(cmpsource::WriteLadder(main.strPath, ladder, info));
        frame->resize(1280, 800);
        frame->show();
        CDocument* doc = app->OpenProjectFile(main.nID);
        ASSERT_TRUE(doc);
        frame->ActivateDocumentWindow(doc);
        QCoreApplication::processEvents();
        view = qobject_cast<CLDView*>(frame->GetActiveView());
        ASSERT_TRUE(view);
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
    ASSERT_NO_FATAL_FAILURE(LinkToSim());
    // A conditioned cut needs a contact before the 16-column box, more than a rung holds: the
    // program is written as text with the instruction the wizard wrote.
    ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX60")));
    CCutWizardModel wizard(CCutWizardModel::Kind::RotaryCut, QString::fromLatin1(kCutPlaceholders));
    FillRotary(wizard, "1");
    ASSERT_TRUE(wizard.Check(nullptr));
    const QString cut = wizard.InstructionText();
    EXPECT_EQ(cut, "MC_RotaryCut K1 1 500.000000 100.000000 1.000000 200.000000 K0 M20 D20 D22 M21 M22 M23 M24 D24");
    Write(Record(emFileIL, emPOUMain),
          {"LD X0", "MC_POWER K0 X0 M1 M2 D0", "LD X0", "MC_POWER K1 X0 M3 M4 D2", "LD X1", "MC_HOME K0 D100 M5 M6 M7 D4",
           "LD X4", cut, "LD X2", "MC_CAMIN K0 K1 K1 M10 M11 M12 D6", "END"});
    ASSERT_TRUE(Download()) << [this] {
        QStringList texts;
        for (const tagErrorMessage& m : Page())
            texts << m.strText;
        return texts.join(u'\n').toStdString();
    }();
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
