// The cut instruction wizards on instruction texts: defaults, placeholders, registers kept, each
// constant written by its operand's type, the checks and the key points of the preview.
#include "config/cam/camcutwizard.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include <gtest/gtest.h>

namespace {
// Takes the rotary-cut and chasing-cut wizards from one instruction text to the next. The model
// reads the parameter operands into fields, with defaults for placeholders, and InstructionText
// puts the edited values back while registers and the operands behind the parameters keep their
// text. Check judges the fields and the mode, and Preview replaces the cycle only when the values
// pass. The mode is no text field, so the tests set it by its own call.
class CutWizards : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The case tables look up messages while they are being built, so the strings must be in
        // place before a test body starts.
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
};
using Kind = CCutWizardModel::Kind;
// The instruction name and fifteen operands. The five placeholders are, in order, the mode, the
// slave length, the synchronous zone, K and the cut length.
const char kRotaryPlaceholders[] = "MC_RotaryCut K0 ?? ?? ?? ?? ?? K0 M0 D10 D12 M1 M2 M3 M4 D14";
}  // namespace

// An edit reaches the text only where the operand is a constant or a placeholder: with D100 in the
// zone's place the typed 80 is dropped. The mode follows the same rule, so K1 becomes a plain 1
// while D7 stays. Tokens missing from a short text are not added.
TEST_F(CutWizards, RotaryCutRewritesTheParameterOperands)
{
    const struct {
        const char* what;
        const char* text;
        std::vector<std::pair<int, const char*>> edits;
        int mode;
        const char* result;
    } cases[] = {
        {"placeholders take the defaults with six decimals",
         kRotaryPlaceholders,
         {},
         0,
         "MC_RotaryCut K0 0 500.000000 100.000000 1.000000 200.000000 K0 M0 D10 D12 M1 M2 M3 M4 D14"},
        {"a register keeps its text",
         "MC_RotaryCut K0 K1 600 D100 1.0 300 K0 M0 D10 D12 M1 M2 M3 M4 D14",
         {{kWizSync, "80"}},
         1,
         "MC_RotaryCut K0 1 600.000000 D100 1.000000 300.000000 K0 M0 D10 D12 M1 M2 M3 M4 D14"},
        {"a real operand stays real after an integer constant",
         "MC_RotaryCut K0 0 500 100 1 200 K0 M0 D10 D12 M1 M2 M3 M4 D14",
         {{kWizK, "1.05"}},
         0,
         "MC_RotaryCut K0 0 500.000000 100.000000 1.050000 200.000000 K0 M0 D10 D12 M1 M2 M3 M4 D14"},
        {"a mode register is kept",
         "MC_RotaryCut K0 D7 500 100 1 200 K0 M0 D10 D12 M1 M2 M3 M4 D14",
         {},
         1,
         "MC_RotaryCut K0 D7 500.000000 100.000000 1.000000 200.000000 K0 M0 D10 D12 M1 M2 M3 M4 D14"},
        {"a short text: only the tokens present, the last never", "MC_RotaryCut K0 1 ??", {}, 0, "MC_RotaryCut K0 0 ??"},
        {"empty text gives empty text", "", {}, 0, ""},
    };
    for (const auto& c : cases) {
        CCutWizardModel m(Kind::RotaryCut, QString::fromLatin1(c.text));
        for (const auto& [f, t] : c.edits)
            m.SetText(f, QString::fromLatin1(t));
        m.SetMode(c.mode);
        EXPECT_EQ(m.InstructionText(), QString::fromLatin1(c.result)) << c.what;
    }
    // What the fields show.
    CCutWizardModel reg(Kind::RotaryCut, QStringLiteral("MC_RotaryCut K0 K1 600 D100 F1.1 300.5 K0 M0 D10 D12 M1 M2 M3 M4 D14"));
    EXPECT_EQ(reg.Mode(), 1);
    EXPECT_EQ(reg.Text(kWizSlave), "600");
    // A register has no value to show, so the field falls back to the default of 100 and the label
    // names the register. A constant leaves the label empty, as the cut length shows.
    EXPECT_EQ(reg.Text(kWizSync), "100");
    EXPECT_EQ(reg.Label(kWizSync), "( D100 )");
    // The F prefix of a real constant is dropped and six decimals are shown, whereas 600 above
    // keeps its integer form.
    EXPECT_EQ(reg.Text(kWizK), "1.100000");
    EXPECT_EQ(reg.Text(kWizCut), "300.500000");
    EXPECT_TRUE(reg.Label(kWizCut).isEmpty());
    CCutWizardModel neg(Kind::RotaryCut, QStringLiteral("MC_RotaryCut K0 -1 ?? ?? ?? ?? K0 M0 D10 D12 M1 M2 M3 M4 D14"));
    // A mode outside 0 and 1 is handed on as it stands, not replaced by the default.
    EXPECT_EQ(neg.Mode(), -1);
    // Integer-typed operands (a description that says so) are written as integers: 1.05 gives 1.
    QList<unsigned> ints(15, 4);
    // The list holds one type for each operand and does not count the instruction name. Without
    // such a list the length, zone and K operands are written as reals, as in the cases above.
    CCutWizardModel typed(Kind::RotaryCut, QStringLiteral("MC_RotaryCut K0 0 500 100 1 200 K0 M0 D10 D12 M1 M2 M3 M4 D14"), ints);
    typed.SetText(kWizK, QStringLiteral("1.05"));
    EXPECT_EQ(typed.InstructionText(), "MC_RotaryCut K0 0 500 100 1 200 K0 M0 D10 D12 M1 M2 M3 M4 D14");
}

// K may be 0.8 or 1.2 itself. The zone must be above 0 and less than both the cut length and the
// slave length, so being equal to either is refused, each with its own message. A text that only
// begins with a number is no number: 1.1x is not taken as 1.1.
TEST_F(CutWizards, RotaryCutChecksAndKeyPoints)
{
    const struct {
        const char* what;
        const char* k;
        const char* s;
        const char* c;
        const char* l;
        int focus;
        QString message;
    } cases[] = {
        {"0.8 passes", "0.8", "100", "200", "500", 0, {}},
        {"1.2 passes", "1.2", "100", "200", "500", 0, {}},
        {"0.79", "0.79", "100", "200", "500", kWizK, g_FormatString(63002, {"0.8", "1.2"})},
        {"1.21", "1.21", "100", "200", "500", kWizK, g_FormatString(63002, {"0.8", "1.2"})},
        {"not a number", "x", "100", "200", "500", kWizK,
         g_FieldMessage(CCutWizardModel::FieldLabel(Kind::RotaryCut, kWizK), dlgtext::T("请输入一个数字。"))},
        {"1.1x is no factor of 1.1", "1.1x", "100", "200", "500", kWizK,
         g_FieldMessage(CCutWizardModel::FieldLabel(Kind::RotaryCut, kWizK), dlgtext::T("请输入一个数字。"))},
        {"zone 0", "1", "0", "200", "500", kWizSync, g_FormatString(64260, {"0"})},
        {"zone = cut", "1", "200", "200", "500", kWizSync, g_LoadString(64376)},
        {"zone = slave", "1", "150", "200", "150", kWizSync, g_LoadString(64377)},
    };
    for (const auto& c : cases) {
        // The four text fields are typed in each case, so of the defaults only mode 0 plays a
        // part.
        CCutWizardModel m(Kind::RotaryCut, QString::fromLatin1(kRotaryPlaceholders));
        m.SetText(kWizK, QString::fromLatin1(c.k));
        m.SetText(kWizSync, QString::fromLatin1(c.s));
        m.SetText(kWizCut, QString::fromLatin1(c.c));
        m.SetText(kWizSlave, QString::fromLatin1(c.l));
        tagCutMessage msg;
        EXPECT_EQ(m.Check(&msg), c.message.isEmpty()) << c.what;
        EXPECT_EQ(msg.focus, c.focus) << c.what;
        EXPECT_EQ(msg.text, c.message) << c.what;
    }
    CCutWizardModel m(Kind::RotaryCut, QString::fromLatin1(kRotaryPlaceholders));
    m.SetMode(1);
    ASSERT_TRUE(m.Preview(nullptr));
    // This refers to the model's own points, so it is read before the next Preview can replace
    // them.
    const CamLines& p = m.Cycle().points;
    // The assertion stops the test before the indexing below could run past the end.
    ASSERT_EQ(p.size(), 4u);
    // Half the zone of 100 lies at either end of the cycle: the first stretch ends at 50 and the
    // last one starts at 500 - 50 = 450.
    EXPECT_EQ(p[1].dMasterPos, 50);
    EXPECT_EQ(p[2].dSlavePos, 450);
    // A failing preview leaves the cycle as it was.
    m.SetText(kWizK, QStringLiteral("2"));
    EXPECT_FALSE(m.Preview(nullptr));
    EXPECT_EQ(m.Cycle().points.size(), 4u);
    // Values that fail at the start leave the flat start preview.
    CCutWizardModel flat(Kind::RotaryCut, QStringLiteral("MC_RotaryCut K0 0 500 600 1 200 K0 M0 D10 D12 M1 M2 M3 M4 D14"));
    // The zone of 600 is longer than both the slave length of 500 and the cut length of 200, so
    // the constructor keeps its two-point start cycle. The model stays usable, and its length of
    // 1000 is not taken from the text.
    EXPECT_EQ(flat.Cycle().dMasterLength, 1000);
    EXPECT_EQ(flat.Cycle().points.size(), 2u);
}

// The operands here are the mode, the slave range, the return coefficient, the zone, K and the cut
// length. The coefficient is given as a real constant on purpose: it is shown with six decimals,
// still counts as a whole number for the check, and is written back as 100.
TEST_F(CutWizards, ChasingCut)
{
    const char* text = "MC_ChasingCut K1 ?? ?? 100.0 ?? ?? ?? K0 M0 D10 D12 M1 M2 M3 M4 D14";
    CCutWizardModel m(Kind::ChasingCut, QString::fromLatin1(text));
    EXPECT_EQ(m.Text(kWizReturn), "100.000000");
    // Defaults pass; five points in mode 0 over the range 0..200.
    ASSERT_TRUE(m.Preview(nullptr));
    EXPECT_EQ(m.Cycle().points.size(), 5u);
    EXPECT_EQ(m.Cycle().dSlaveLow, 0);
    EXPECT_EQ(m.Cycle().dSlaveHigh, 200);
    // The return coefficient is an integer operand even after a real constant.
    EXPECT_EQ(m.InstructionText(),
              "MC_ChasingCut K1 0 200.000000 100 100.000000 1.000000 400.000000 K0 M0 D10 D12 M1 M2 M3 M4 D14");
    // The longer cut makes room for mode 1, whose cycle has one point more and runs the slave
    // below zero.
    m.SetText(kWizCut, QStringLiteral("1000"));
    m.SetMode(1);
    ASSERT_TRUE(m.Preview(nullptr));
    EXPECT_EQ(m.Cycle().points.size(), 6u);
    EXPECT_EQ(m.Cycle().dSlaveLow, -50);

    const struct {
        const char* what;
        std::vector<std::pair<int, const char*>> texts;
        int mode;
        int focus;
        QString message;
    } cases[] = {
        {"RC 40", {{kWizReturn, "40"}}, 0, 0, {}},
        {"RC 500", {{kWizReturn, "500"}}, 0, 0, {}},
        // A text that is no whole number is refused naming its field, never read as its start.
        {"RC 100.7 is no integer", {{kWizReturn, "100.7"}}, 0, kWizReturn,
         g_FieldMessage(CCutWizardModel::FieldLabel(Kind::ChasingCut, kWizReturn), g_FormatString(62828, {"40", "500"}))},
        {"RC 100abc", {{kWizReturn, "100abc"}}, 0, kWizReturn,
         g_FieldMessage(CCutWizardModel::FieldLabel(Kind::ChasingCut, kWizReturn), g_FormatString(62828, {"40", "500"}))},
        {"cut 400mm", {{kWizCut, "400mm"}}, 0, kWizCut,
         g_FieldMessage(CCutWizardModel::FieldLabel(Kind::ChasingCut, kWizCut), dlgtext::T("请输入一个数字。"))},
        {"K empty", {{kWizK, ""}}, 0, kWizK,
         g_FieldMessage(CCutWizardModel::FieldLabel(Kind::ChasingCut, kWizK), dlgtext::T("请输入一个数字。"))},
        {"RC 39", {{kWizReturn, "39"}}, 0, kWizReturn, g_FormatString(62828, {"40", "500"})},
        {"RC 501", {{kWizReturn, "501"}}, 0, kWizReturn, g_FormatString(62828, {"40", "500"})},
        {"K 1.3", {{kWizK, "1.3"}}, 0, kWizK, g_FormatString(63002, {"0.8", "1.2"})},
        {"zone 0", {{kWizSync, "0"}}, 0, kWizSync, g_FormatString(64260, {"0"})},
        {"zone = range", {{kWizSync, "200"}}, 0, kWizSync, g_LoadString(64380)},
        {"range = cut", {{kWizSlave, "200"}, {kWizCut, "200"}}, 0, kWizSlave, g_LoadString(64381)},
        {"mode 0 does not fit", {{kWizCut, "300"}}, 0, kWizSlave, g_LoadString(64383)},
        {"mode 1 does not fit", {{kWizCut, "200.5"}, {kWizSlave, "200"}, {kWizK, "0.8"}}, 1, kWizSlave, g_LoadString(64382)},
    };
    for (const auto& c : cases) {
        // Each case starts again from the same text, so fields it does not type keep the defaults:
        // range 200, zone 100, K 1 and cut length 400.
        CCutWizardModel w(Kind::ChasingCut, QString::fromLatin1(text));
        for (const auto& [f, t] : c.texts)
            w.SetText(f, QString::fromLatin1(t));
        w.SetMode(c.mode);
        tagCutMessage msg;
        // Mode 0 accepts the default cut length of 400 but not 300, although both are longer than
        // the range of 200. For mode 1, a cut of 200.5 passes the comparison with the range by 0.5
        // and is then refused by the mode's own check, so that check must come in addition to the
        // plain comparison.
        EXPECT_EQ(w.Check(&msg), c.message.isEmpty()) << c.what;
        EXPECT_EQ(msg.focus, c.focus) << c.what;
        // A number out of range gets the bare limits, while a text that is no proper number gets
        // the field's label as well, so 39 and 100.7 differ in wording although both name 40 and
        // 500.
        EXPECT_EQ(msg.text, c.message) << c.what;
    }
}
