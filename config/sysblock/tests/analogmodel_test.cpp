// The analogue module configuration without widgets: what a channel's mode fills in, the checks
// of the channel and module fields with their messages, navigation saving into the copy only,
// and what OK writes into the entry.
#include "config/sysblock/analogmodel.h"
#include "config/sysblock/tests/analogfakes.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include <gtest/gtest.h>

using AM = CAnalogModuleModel;
namespace af = analogfakes;

namespace {
// The model is given plain pointers to modules and hardware, so both are members of the fixture
// and outlive the models a test opens in its body.
class AnalogModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Captions and messages are compared as Chinese text, so the strings and the language must
        // be in place before a model is opened.
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    // Expects Init to succeed; a test where it must fail constructs the model itself.
    std::unique_ptr<AM> Open(const SpecModal& entry)
    {
        auto m = std::make_unique<AM>(entry, &modules, &hardware);
        EXPECT_TRUE(m->Init());
        return m;
    }
    // The current input channel with an open mode and every field valid.
    static void FillInput(AM& m)
    {
        // The mode comes first because choosing it opens the channel and fills in the samples and
        // calibration points. That leaves only the two registers to type.
        m.ChooseMode(AM::emInputs, 1);
        m.SetText(AM::fInAverage, "100");
        m.SetText(AM::fInCurrent, "101");
    }
    // Records messages instead of showing them. Tests clear it just before the step they look at,
    // so that the ids read afterwards belong to that step alone.
    CScopedScriptedPrompt prompt;
    af::CAnalogModules modules;
    testutil::CStubHardware hardware = af::DRange();
};
}  // namespace

TEST_F(AnalogModel, ModeFillsTheCalibrationDefaultsAndAClosedChannelDisablesItsFields)
{
    auto m = Open(af::Entry("NX-4AD"));
    EXPECT_EQ(m->Caption(), QStringLiteral("NX-4AD 配置"));
    EXPECT_EQ(m->GroupCaption(AM::emInputs), QStringLiteral("输入通道_1"));
    // A new entry's channels are closed.
    EXPECT_EQ(m->ModeIndex(AM::emInputs), 0);
    // Closing a channel greys the channel's own fields; the registers of the module, such as the
    // identification code, stay open.
    EXPECT_FALSE(m->IsEnabled(AM::fInSamples));
    EXPECT_TRUE(m->IsEnabled(AM::fIdentify));
    EXPECT_FALSE(m->HasGroup(AM::emOutputs));
    EXPECT_FALSE(m->IsEnabled(AM::fOutValue));
    // Mode 3 is the only row with a first measured point other than 0: 4 mA is a fifth of 20 mA,
    // as 400 is a fifth of 2000.
    const struct {
        int mode;
        const char* s1;
        const char* s2;
        const char* m1;
        const char* m2;
    } cases[] = {{1, "0", "10000", "0", "10000"}, {2, "0", "2000", "0", "2000"}, {3, "0", "2000", "400", "2000"}};
    // One model goes through the modes in turn, so each row also shows that a new mode replaces
    // the values the previous one filled in.
    for (const auto& c : cases) {
        m->ChooseMode(AM::emInputs, c.mode);
        EXPECT_EQ(m->Text(AM::fInStandard1), c.s1) << c.mode;
        EXPECT_EQ(m->Text(AM::fInStandard2), c.s2) << c.mode;
        EXPECT_EQ(m->Text(AM::fInMeasured1), c.m1) << c.mode;
        EXPECT_EQ(m->Text(AM::fInMeasured2), c.m2) << c.mode;
        EXPECT_EQ(m->Text(AM::fInSamples), "8");
        EXPECT_TRUE(m->IsEnabled(AM::fInMeasured2));
    }
    // Choosing the same mode again keeps what was typed.
    m->SetText(AM::fInStandard2, "1500");
    // The loop ended in mode 3, so this is no change of mode. Filling the defaults again would put
    // 2000 back.
    m->ChooseMode(AM::emInputs, 3);
    EXPECT_EQ(m->Text(AM::fInStandard2), "1500");
    m->ChooseMode(AM::emInputs, 0);
    EXPECT_FALSE(m->IsEnabled(AM::fInStandard1));
}

TEST_F(AnalogModel, InputChannelChecksStopAtTheFirstBadFieldWithItsMessage)
{
    // 62884 answers both a number out of range and text that is no number, such as "x", while an
    // empty field has a message of its own kind. The last row is within range but falls: -1 lies
    // below the 0 that mode 1 put into the first standard point, hence 62883.
    const struct {
        int field;
        const char* text;
        UINT message;
    } cases[] = {
        {AM::fInSamples, "0", 62884},        {AM::fInSamples, "4097", 62884}, {AM::fInSamples, "", 63209},
        {AM::fInStandard1, "-10001", 62884}, {AM::fInStandard1, "", 63210},   {AM::fInStandard2, "x", 62884},
        {AM::fInStandard2, "", 63211},       {AM::fInMeasured1, "", 63210},   {AM::fInMeasured2, "10001", 62884},
        {AM::fInAverage, "8000", 62884},     {AM::fInCurrent, "9999", 62884}, {AM::fInStandard2, "-1", 62883},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh model, so the field under test is the only bad one and no earlier
        // refusal can hide it.
        auto m = Open(af::Entry("NX-4AD"));
        FillInput(*m);
        m->SetText(c.field, QString::fromUtf8(c.text));
        prompt->Clear();
        EXPECT_FALSE(m->Next(AM::emInputs)) << c.field << " " << c.text;
        // Comparing the whole list proves that one message came up and the checks went no further.
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{c.message}) << c.field << " " << c.text;
        EXPECT_EQ(m->FocusField(), c.field);
        // A refused Next stays on the channel, with the focus on the field to correct.
        EXPECT_EQ(m->Shown(AM::emInputs), 0);
    }
    // The range message names the bounds.
    auto m = Open(af::Entry("NX-4AD"));
    FillInput(*m);
    // One past the last register of DRange, so the upper bound in the text must come from the
    // controller's description.
    m->SetText(AM::fInAverage, "8000");
    prompt->Clear();
    m->Next(AM::emInputs);
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("请输入一个0~7999之间的整数"));
}

TEST_F(AnalogModel, NavigationSavesIntoTheCopyAndLoadsTheOtherChannel)
{
    const SpecModal original = af::Entry("NX-4AD");
    auto m = Open(original);
    FillInput(*m);
    // A fraction passes by its integer part; a falling measured pair is allowed on an input.
    m->SetText(AM::fInStandard1, "12.7");
    m->SetText(AM::fInMeasured1, "3000");
    m->SetText(AM::fInMeasured2, "100");
    // A register may be left empty. It is stored as no value, unlike an empty calibration point,
    // which is refused.
    m->SetText(AM::fInCurrent, "");
    // Next checks the shown channel, saves it and only then loads the following one.
    ASSERT_TRUE(m->Next(AM::emInputs));
    EXPECT_EQ(m->Shown(AM::emInputs), 1);
    EXPECT_EQ(m->GroupCaption(AM::emInputs), QStringLiteral("输入通道_2"));
    EXPECT_TRUE(m->CanPrevious(AM::emInputs));
    // Channel 1 is closed: its fields go empty and grey.
    EXPECT_EQ(m->ModeIndex(AM::emInputs), 0);
    EXPECT_EQ(m->Text(AM::fInStandard1), QString());
    EXPECT_FALSE(m->IsEnabled(AM::fInStandard1));
    // Read from the model's entry before any OnOK: moving to another channel is enough to save
    // there.
    const QByteArray& ch0 = m->Entry().m_channels[0];
    EXPECT_EQ(modentry::GetI16(ch0, modentry::nInMode), 1);
    EXPECT_EQ(modentry::ItemValue(ch0, modentry::nStandard1), std::optional<std::int16_t>(12));
    EXPECT_EQ(modentry::ItemValue(ch0, modentry::nAverage), std::optional<std::int16_t>(100));
    EXPECT_EQ(modentry::ItemValue(ch0, modentry::nCurrent), std::nullopt);
    // The register in the module stays as the entry was made.
    EXPECT_EQ(modentry::ItemRegister(ch0, modentry::nCurrent), 40);
    ASSERT_TRUE(m->Previous(AM::emInputs));
    // The field is filled from the stored number, so the typed "12.7" comes back as "12".
    EXPECT_EQ(m->Text(AM::fInStandard1), "12");
    EXPECT_EQ(m->Text(AM::fInMeasured2), "100");
    EXPECT_EQ(m->Text(AM::fInCurrent), QString());
    EXPECT_FALSE(m->CanPrevious(AM::emInputs));
    // Walking to the last channel.
    while (m->Next(AM::emInputs)) {
    }
    // The loop stops when Next finds no further channel. Channel 0 is valid and the others are
    // closed, so no check can end it earlier.
    EXPECT_EQ(m->Shown(AM::emInputs), 3);
    EXPECT_FALSE(m->CanNext(AM::emInputs));
}

TEST_F(AnalogModel, AClosedChannelIsStoredWithItsModeOnly)
{
    SpecModal e = af::Entry("NX-4AD");
    // The entry starts with an open channel holding values, so that closing it has something to
    // remove.
    modentry::SetI16(e.m_channels[0], modentry::nInMode, 2);
    modentry::SetItemValue(e.m_channels[0], modentry::nAverage, std::int16_t(50));
    modentry::SetItemValue(e.m_channels[0], modentry::nStandard2, std::int16_t(2000));
    auto m = Open(e);
    EXPECT_EQ(m->Text(AM::fInAverage), "50");
    m->ChooseMode(AM::emInputs, 0);
    // The text would be refused on an open channel. OnOK accepts it because the fields of a closed
    // channel are not checked.
    m->SetText(AM::fInSamples, "junk");
    ASSERT_TRUE(m->OnOK());
    const QByteArray& ch0 = m->Entry().m_channels[0];
    EXPECT_EQ(modentry::GetI16(ch0, modentry::nInMode), 0);
    // The stored average 50 and second standard point 2000 must go as well, not just the fields
    // that were never set.
    for (int item : {modentry::nSamples, modentry::nAverage, modentry::nCurrent, modentry::nStandard1, modentry::nStandard2,
                     modentry::nMeasured1, modentry::nMeasured2})
        EXPECT_EQ(modentry::ItemValue(ch0, item), std::nullopt) << item;
}

TEST_F(AnalogModel, OkChecksTheModuleRegistersAndWritesThem)
{
    auto m = Open(af::Entry("NX-2AM"));
    EXPECT_TRUE(m->HasGroup(AM::emOutputs));
    // The entry holds three channels, but the count is per direction: the single output comes
    // after the two inputs, at index 2.
    EXPECT_EQ(m->ChannelCount(AM::emInputs), 2);
    // Order of the register checks: error state, identification code, version.
    m->SetText(AM::fIdentify, "8000");
    // Both registers are bad at once, so the focus shows which is checked first, whatever the
    // order of typing.
    m->SetText(AM::fErrorState, "9000");
    EXPECT_FALSE(m->OnOK());
    EXPECT_EQ(m->FocusField(), AM::fErrorState);
    m->SetText(AM::fErrorState, "302");
    EXPECT_FALSE(m->OnOK());
    EXPECT_EQ(m->FocusField(), AM::fIdentify);
    m->SetText(AM::fIdentify, "300");
    // An empty module register is accepted and ends up as no value below.
    m->SetText(AM::fVersion, "");
    // The output channel refuses a falling measured pair.
    m->ChooseMode(AM::emOutputs, 2);
    // The output needs the rest of its fields valid, so that the measured pair is what stops OK.
    // The inputs stay closed and add no checks.
    m->SetText(AM::fOutValue, "200");
    m->SetText(AM::fOutMeasured1, "1000");
    // Falls by just one, from 1000 to 999.
    m->SetText(AM::fOutMeasured2, "999");
    prompt->Clear();
    EXPECT_FALSE(m->OnOK());
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62883});
    EXPECT_EQ(m->FocusField(), AM::fOutMeasured2);
    m->SetText(AM::fOutMeasured2, "2000");
    // An empty output point has its own message, 63212, not the one an input gives.
    m->SetText(AM::fOutStandard1, "");
    prompt->Clear();
    EXPECT_FALSE(m->OnOK());
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63212});
    m->SetText(AM::fOutStandard1, "0");
    ASSERT_TRUE(m->OnOK());
    const SpecModal& e = m->Entry();
    EXPECT_EQ(modentry::ItemValue(e.m_entry, modentry::nIdentify), std::optional<std::int16_t>(300));
    EXPECT_EQ(modentry::ItemValue(e.m_entry, modentry::nErrorState), std::optional<std::int16_t>(302));
    EXPECT_EQ(modentry::ItemValue(e.m_entry, modentry::nVersion), std::nullopt);
    // Nothing was typed for the speed register, so OK leaves it without a value.
    EXPECT_EQ(modentry::ItemValue(e.m_entry, modentry::nSpeed), std::nullopt);
    const QByteArray& out = e.m_channels[2];
    EXPECT_EQ(modentry::GetI16(out, modentry::nOutMode), 2);
    // The register typed as the output value is kept under nCurrent, the item an input uses for
    // its current value.
    EXPECT_EQ(modentry::ItemValue(out, modentry::nCurrent), std::optional<std::int16_t>(200));
    EXPECT_EQ(modentry::ItemValue(out, modentry::nMeasured2), std::optional<std::int16_t>(2000));
}

TEST_F(AnalogModel, TemperatureModuleBoundsComeFromItsDescription)
{
    auto m = Open(af::Entry("NX-4TC"));
    EXPECT_EQ(m->GetKind(), AM::emTC);
    EXPECT_TRUE(m->IsVisible(AM::fColdJunction));
    EXPECT_FALSE(m->IsVisible(AM::fOutValue));
    EXPECT_EQ(m->GroupCaption(AM::emInputs), QStringLiteral("通道_1"));
    m->ChooseMode(AM::emInputs, 1);
    // The default points are the ends of the range the description gives, 0 and 12000, where the
    // other modules take theirs from the mode.
    EXPECT_EQ(m->Text(AM::fInStandard1), "0");
    EXPECT_EQ(m->Text(AM::fInStandard2), "12000");
    EXPECT_EQ(m->Text(AM::fInMeasured2), "12000");
    // Points may lie 1000 outside the measuring range of 0 to 12000, so -1001 and 13001 are
    // refused. Each empty point has its own message. A first standard point of 12000 equals the
    // second and is refused too: the pair must rise, not merely not fall.
    const struct {
        int field;
        const char* text;
        UINT message;
    } cases[] = {
        {AM::fInSamples, "257", 62884},     {AM::fInStandard1, "-1001", 62884}, {AM::fInStandard2, "13001", 62884},
        {AM::fInStandard1, "", 62888},      {AM::fInStandard2, "", 62889},      {AM::fInMeasured1, "", 62890},
        {AM::fInMeasured2, "", 62891},      {AM::fInStandard1, "12000", 62892}, {AM::fInMeasured1, "13000", 62893},
        {AM::fColdJunction, "8000", 62884},
    };
    // Uses models of its own, so m keeps the open mode chosen above for the checks after the loop.
    for (const auto& c : cases) {
        auto t = Open(af::Entry("NX-4TC"));
        t->ChooseMode(AM::emInputs, 1);
        t->SetText(c.field, QString::fromUtf8(c.text));
        prompt->Clear();
        // OnOK rather than Next, because the cold junction belongs to the module and not to a
        // channel.
        EXPECT_FALSE(t->OnOK()) << c.field << " " << c.text;
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{c.message}) << c.field << " " << c.text;
        EXPECT_EQ(t->FocusField(), c.field);
    }
    // The widest accepted points, and the cold junction's register.
    m->SetText(AM::fInStandard1, "-1000");
    m->SetText(AM::fInStandard2, "13000");
    m->SetText(AM::fColdJunction, "305");
    ASSERT_TRUE(m->OnOK());
    EXPECT_EQ(modentry::ItemValue(m->Entry().m_entry, modentry::nColdJunction), std::optional<std::int16_t>(305));
    EXPECT_EQ(modentry::ItemValue(m->Entry().m_channels[0], modentry::nStandard2), std::optional<std::int16_t>(13000));
}

TEST_F(AnalogModel, WithoutTheModuleDescriptionNothingIsFilledAndOkKeepsTheEntry)
{
    SpecModal e = af::Entry("NX-4AD");
    // Gives the entry a value that would be lost if OK wrote the empty fields back.
    modentry::SetItemValue(e.m_entry, modentry::nIdentify, std::int16_t(300));
    // Set after the entry was made; Entry uses a describer of its own, so only the model below
    // meets the failure.
    modules.failRange = true;
    AM m(e, &modules, &hardware);
    EXPECT_FALSE(m.Init());
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62880});
    EXPECT_EQ(m.Text(AM::fIdentify), QString());
    EXPECT_FALSE(m.IsEnabled(AM::fIdentify));
    // OK still succeeds, so the dialog can be closed, but it writes nothing.
    EXPECT_TRUE(m.OnOK());
    EXPECT_EQ(m.Entry(), e);
    // Without the controller's description the dialog opens empty without a message.
    prompt->Clear();
    // The range query would still fail here, yet no message appears: the missing controller is
    // what counts.
    AM silent(e, &modules, nullptr);
    EXPECT_FALSE(silent.Init());
    EXPECT_TRUE(prompt->Ids().empty());
}
