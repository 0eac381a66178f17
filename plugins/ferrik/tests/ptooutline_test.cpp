// The outline editor's model: the step checks, the buttons, the check on OK and the profile.
#include "plugins/ferrik/ferrikstrings.h"
#include "plugins/ferrik/ptooutline.h"
#include "plugins/ferrik/ptopages.h"
#include <gtest/gtest.h>

namespace {
tagPTOConfig OutlineConfig(QList<tagPTOStepData> steps = {})
{
    tagPTOConfig c;  // 500 … 200000 Hz, 1000 ms both ways
    c.steps = std::move(steps);
    return c;
}
QString Message(const tagPTOCheck& c)
{
    return ferrik::Format(c.nStringId, c.args);
}
}  // namespace

TEST(PTOOutline, NewStepMinimumPulses)
{
    ferrik::SetLanguage(1033);
    CPTOOutline m(OutlineConfig());
    EXPECT_EQ(m.Current(), -1);
    EXPECT_EQ(m.FieldSpeed(), 500u);
    EXPECT_EQ(m.FieldPulses(), 10u);
    EXPECT_EQ(m.CurrentText(), QStringLiteral("current step: none"));
    EXPECT_EQ(m.RangeText(), QStringLiteral("(500-200000) pulse / second"));

    // A new step is the last one: its ramp up and the stop after it, ceil(10000 × 11000 × 2000 / K).
    m.SetFields(10500, 551);
    tagPTOCheck r = m.NewStep();
    EXPECT_EQ(r.nStringId, unsigned(IDS_PTO_TOO_LOW));
    EXPECT_EQ(r.nFocus, IDC_PTO_STEP_PULSES);
    EXPECT_EQ(Message(r), QStringLiteral("Pulse value is too low, please input a value not less than 552"));
    EXPECT_TRUE(m.Steps().isEmpty());
    m.SetFields(10500, 552);
    EXPECT_TRUE(m.NewStep().Passed());
    EXPECT_EQ(m.Current(), 0);
    EXPECT_EQ(m.CurrentText(), QStringLiteral("current step: 1"));

    // A first step at the minimum speed needs nothing.
    CPTOOutline atMin(OutlineConfig());
    atMin.SetFields(500, 1);
    EXPECT_TRUE(atMin.NewStep().Passed());
}

TEST(PTOOutline, CheckStepTable)
{
    // Steps 10000/5000, 20000/8000, 5000/9000; the second current.
    const QList<tagPTOStepData> steps{{10000, 5000}, {20000, 8000}, {5000, 9000}};
    struct Case {
        bool isNew;
        int current;
        quint32 v;
        quint64 p;
        unsigned id;
        int focus;
    };
    const Case cases[] = {
        {true, 1, 499, 100, IDS_PTO_SPEED_OUT, IDC_PTO_STEP_SPEED},
        {true, 1, 200001, 100, IDS_PTO_SPEED_OUT, IDC_PTO_STEP_SPEED},
        {true, 0, 5000, 100000, IDS_PTO_SAME_PREVIOUS, IDC_PTO_STEP_PULSES},  // against the last, not the current
        {true, 0, 20000, 100000, 0, 0},
        {false, 1, 10000, 100000, IDS_PTO_SAME_PREVIOUS, IDC_PTO_STEP_PULSES},
        {false, 1, 5000, 100000, IDS_PTO_SAME_NEXT, IDC_PTO_STEP_PULSES},
        {false, 1, 150000, 100000, IDS_PTO_NEXT_TOO_LOW, IDC_PTO_STEP_SPEED},
        {false, 0, 10000, 1, IDS_PTO_TOO_LOW, IDC_PTO_STEP_PULSES},
        {false, 0, 500, 1, 0, 0},  // the first step compares with the minimum speed, equal allowed
        {true, 0, 30000, 214783647 - 22000 + 1, IDS_PTO_TOTAL_TOO_LARGE, 0},
        {true, 0, 30000, 214783647 - 22000, 0, 0},
        {false, 2, 6000, 214783647 - 13000 + 1, IDS_PTO_TOTAL_TOO_LARGE, 0},
    };
    for (const Case& c : cases) {
        CPTOOutline m(OutlineConfig(steps));
        m.SelectStep(c.current);
        const tagPTOCheck r = m.CheckStep(c.isNew, c.v, c.p);
        EXPECT_EQ(r.nStringId, c.id) << c.v << " " << c.p;
        EXPECT_EQ(r.nFocus, c.focus) << c.v;
    }
    ferrik::SetLanguage(1033);
    CPTOOutline m(OutlineConfig(steps));
    m.SelectStep(1);
    // 5000 Hz, the last step, next after 150000: ceil(145000 × 155000 × 2000 / 399000000) = 112657.
    EXPECT_EQ(Message(m.CheckStep(false, 150000, 100000)),
              QStringLiteral("This target speed will cause pulse value of next step too low. Please modify pulse "
                             "value of next step first, not less than 112657"));
    const tagPTOCheck total = m.CheckStep(true, 30000, 214783647);
    EXPECT_TRUE(total.bPlainBox);
    EXPECT_TRUE(Message(total).contains(QLatin1String("214783647")));
}

TEST(PTOOutline, ButtonsAndTheStepCap)
{
    ferrik::SetLanguage(1033);
    CPTOOutline m(OutlineConfig());
    for (int i = 0; i < 255; ++i) {
        m.SetFields(quint32(i % 2 ? 600 : 700), 1000);
        ASSERT_TRUE(m.NewStep().Passed()) << i;
    }
    EXPECT_EQ(m.Total(), 255000u);
    m.SetFields(800, 1000);
    const tagPTOCheck r = m.NewStep();
    EXPECT_EQ(Message(r), QStringLiteral("The maximum number of the envelope instruction is 255, new step cannot be added."));
    EXPECT_EQ(m.Steps().size(), 255);
    EXPECT_FALSE(m.CanNext());
    EXPECT_TRUE(m.CanPrevious());
    m.Previous();
    EXPECT_EQ(m.Current(), 253);
    EXPECT_TRUE(m.CanNext());

    // Deleting moves back past the end; the only step leaves none.
    CPTOOutline one(OutlineConfig({{1000, 100}, {2000, 100}}));
    EXPECT_EQ(one.Current(), 1);
    one.DeleteStep();
    EXPECT_EQ(one.Current(), 0);
    one.DeleteStep();
    EXPECT_EQ(one.Current(), -1);
    EXPECT_EQ(one.CurrentText(), QStringLiteral("current step: none"));
    EXPECT_EQ(one.FieldSpeed(), 500u);
    EXPECT_EQ(one.FieldPulses(), 10u);
    EXPECT_FALSE(one.CanEdit());
}

TEST(PTOOutline, FinalCheck)
{
    ferrik::SetLanguage(1033);
    struct Case {
        QList<tagPTOStepData> steps;
        unsigned id;
        const char* text;
    };
    // Last step minimum: ceil(|v−u|(v+u)(ta+td)/K), as New Step and Update Step have it.
    const Case cases[] = {
        {{}, 0, ""},
        // One step 10500: ceil(10000 × 11000 × 2000 / 399000000) = 552.
        {{{10500, 551}}, IDS_PTO_TOO_LOW, "Pulse value is too low, please input a value not less than 552"},
        {{{10500, 552}}, 0, ""},
        // Two steps: the last from 10500 to 20500, ceil(10000 × 31000 × 2000 / 399000000) = 1554.
        {{{10500, 600}, {20500, 1553}},
         IDS_PTO_LAST_TOO_LOW,
         "The pulse value of last step is too low, please input a value not less than 1554"},
        {{{10500, 600}, {20500, 1554}}, 0, ""},
    };
    for (const Case& c : cases) {
        CPTOOutline m(OutlineConfig(c.steps));
        QList<tagPTOCheck> messages;
        const bool ok = m.FinalCheck(messages);
        EXPECT_EQ(ok, c.id == 0) << c.text;
        if (c.id) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(Message(messages[0]), QString::fromLatin1(c.text));
            EXPECT_EQ(m.Current(), c.steps.size() - 1);
        }
        tagPTOConfig out = OutlineConfig({{1, 1}});
        if (ok) {
            m.Apply(out);
            EXPECT_EQ(out.steps, c.steps);
        }
    }
    // An earlier step that fails is selected; the typed fields' refusal is shown first.
    CPTOOutline m(OutlineConfig({{10500, 10}, {20500, 5000}}));
    m.SetFields(20500, 0);
    QList<tagPTOCheck> messages;
    EXPECT_FALSE(m.FinalCheck(messages));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].nStringId, unsigned(IDS_PTO_LAST_TOO_LOW));
    EXPECT_EQ(messages[1].nStringId, unsigned(IDS_PTO_TOO_LOW));
    EXPECT_EQ(m.Current(), 0);
}

TEST(PTOOutline, ProfileGeometry)
{
    // All steps at the minimum speed: ky = 800 / 1.
    CPTOOutline flat(OutlineConfig({{500, 100}, {500, 300}}));
    CPTOOutline::tagProfile p = flat.Profile();
    EXPECT_DOUBLE_EQ(p.ky, 800.0);
    EXPECT_DOUBLE_EQ(p.kx, 5.0);
    ASSERT_FALSE(p.lines.isEmpty());
    EXPECT_EQ(p.lines.last().p2(), QPointF(2000, 200));

    // 10000 Hz for 1000 pulses then 20000 Hz for 10 pulses: the second is narrower than its ramp.
    CPTOOutline narrow(OutlineConfig({{10000, 1000}, {20000, 10}}));
    narrow.SelectStep(0);
    p = narrow.Profile();
    const double ky = 800.0 / 19500.0, kx = 2000.0 / 1010.0;
    EXPECT_DOUBLE_EQ(p.ky, ky);
    ASSERT_EQ(p.lines.size(), 4);  // ramp, plateau; ramp, descent
    const double y0 = (10000 - 500) * ky + 200, r0 = (y0 - 200) * 0.2, w0 = 1000 * kx;
    EXPECT_EQ(p.lines[0], QLineF(QPointF(0, 200), QPointF(std::trunc(r0), std::trunc(y0))));
    EXPECT_EQ(p.lines[1].p2(), QPointF(std::trunc(w0), std::trunc(y0)));
    const double w1 = 10 * kx;
    EXPECT_EQ(p.lines[2].p2(), QPointF(std::trunc(w0 + w1 * 0.5), std::trunc(19500 * ky + 200)));
    EXPECT_EQ(p.current, QList<bool>({true, true, false, false}));

    // The current step in blue, the rest in black, on white.
    QImage image(440, 240, QImage::Format_RGB32);
    narrow.DrawProfile(image);
    int blue = 0, black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            blue += c == qRgb(0, 0, 255);
            black += c == qRgb(0, 0, 0);
        }
    EXPECT_GT(blue, 40);
    EXPECT_GT(black, 400);
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
    CPTOOutline empty(OutlineConfig());
    EXPECT_TRUE(empty.Profile().lines.isEmpty());
}
