// The analogue module dialogs' wiring: opened from the module list by a double-click, the mode
// list and the fields reach the model, a refused channel keeps the focus in its field, and OK
// hands the edited entry to the list (Cancel does not). With QUILLET_SCREENSHOT_DIR set,
// pictures of both dialogs in Chinese and English.
#include "config/sysblock/analogdlg.h"
#include "config/sysblock/modlistview.h"
#include "config/sysblock/tests/analogfakes.h"
#include "config/sysblock/tests/sheetscreens.h"
#include "platform/core/prompt.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>

using AM = CAnalogModuleModel;
namespace af = analogfakes;

namespace {
class AnalogDlg : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    CScopedScriptedPrompt prompt;
    testutil::CStubHardware hardware = af::DRange();
};

void Type(QLineEdit* e, const QString& text)
{
    // What typing does: the text, then the edit's signal of a user's change.
    e->setText(text);
    Q_EMIT e->textEdited(text);
}
}  // namespace

TEST_F(AnalogDlg, DoubleClickOpensTheDialogAndOkReplacesTheModule)
{
    CModListView view;
    view.InitModel(new af::CAnalogModules, {}, QStringLiteral("NX40"), &hardware);
    view.resize(view.sizeHint());
    ASSERT_TRUE(view.Model()->DropModule(QStringLiteral("NX-4AD"), 2));
    bool accept = true;
    QStringList titles;
    CScopedModalRunner runner([&](QDialog& d) {
        auto& dlg = dynamic_cast<CAnalogDlgBase&>(d);
        titles << dlg.windowTitle();
        // A new module's channels are closed; the second opening shows what the first stored.
        EXPECT_EQ(dlg.Edit(AM::fInSamples)->isEnabled(), !accept);
        EXPECT_FALSE(dlg.GroupBox(AM::emOutputs)->isEnabled() && dlg.ModeBox(AM::emOutputs)->isEnabled());
        dlg.ModeBox(AM::emInputs)->setCurrentIndex(3);
        EXPECT_TRUE(dlg.Edit(AM::fInSamples)->isEnabled());
        EXPECT_EQ(dlg.Edit(AM::fInMeasured1)->text(), "400");
        Type(dlg.Edit(AM::fInCurrent), "120");
        Type(dlg.Edit(AM::fIdentify), "300");
        // A bad field stops the step to the next channel and takes the focus.
        Type(dlg.Edit(AM::fInAverage), "9000");
        dlg.NextButton(AM::emInputs)->click();
        EXPECT_EQ(dlg.Model().Shown(AM::emInputs), 0);
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62884});
        Type(dlg.Edit(AM::fInAverage), "");
        dlg.NextButton(AM::emInputs)->click();
        EXPECT_EQ(dlg.GroupBox(AM::emInputs)->title(), QStringLiteral("输入通道_2"));
        EXPECT_TRUE(dlg.PreviousButton(AM::emInputs)->isEnabled());
        EXPECT_EQ(dlg.Edit(AM::fInCurrent)->text(), QString());
        dlg.accept();
        return accept ? dlg.result() : int(QDialog::Rejected);
    });
    const QPoint at = view.Model()->SlotRect(2).center();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), QPointF(view.Canvas()->mapToGlobal(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.Canvas(), &dbl);
    ASSERT_EQ(runner.Dialogs(), QStringList{"CAnalogADDADlg"});
    EXPECT_EQ(titles, QStringList{"NX-4AD 配置"});
    const SpecModal* m = view.Model()->SlotModule(2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(modentry::ItemValue(m->m_entry, modentry::nIdentify), std::optional<std::int16_t>(300));
    EXPECT_EQ(modentry::ItemValue(m->m_channels[0], modentry::nCurrent), std::optional<std::int16_t>(120));
    EXPECT_EQ(modentry::GetI16(m->m_channels[0], modentry::nInMode), 3);

    // Cancel leaves the list's module as it was, whatever the dialog saved by navigation.
    const SpecModal before = *m;
    accept = false;
    prompt->Clear();
    view.OnCmdMsg(ID_MODULE_CONFIGURE);
    EXPECT_EQ(*view.Model()->SlotModule(2), before);
}

TEST_F(AnalogDlg, TemperatureModulesGetTheirOwnDialog)
{
    CModListView view;
    view.InitModel(new af::CAnalogModules, {}, QStringLiteral("NX40"), &hardware);
    ASSERT_TRUE(view.Model()->InsertModule(QStringLiteral("NX-4TC")));
    CScopedModalRunner runner([](QDialog& d) {
        auto& dlg = dynamic_cast<CAnalogDlgBase&>(d);
        EXPECT_TRUE(dlg.Edit(AM::fColdJunction)->isVisibleTo(&dlg));
        EXPECT_EQ(dlg.Edit(AM::fOutValue), nullptr);
        EXPECT_EQ(dlg.Edit(AM::fInSamples)->maxLength(), 3);
        return int(QDialog::Rejected);
    });
    view.OnCmdMsg(ID_MODULE_CONFIGURE);
    EXPECT_EQ(runner.Dialogs(), QStringList{"CAnalogTCDlg"});
}

class AnalogScreens : public ::testing::TestWithParam<int> {};

TEST_P(AnalogScreens, BothDialogs)
{
    const int language = GetParam();
    QString why;
    const QString folder = sheetscreens::Prepare(language, why);
    if (folder.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString suffix = sheetscreens::Suffix(language);
    af::CAnalogModules modules;
    auto hardware = af::DRange();
    CAnalogADDADlg adda(af::Entry("NX-2AM"), &modules, &hardware);
    adda.Model().SetText(AM::fIdentify, QStringLiteral("300"));
    adda.Model().SetText(AM::fErrorState, QStringLiteral("302"));
    adda.ModeBox(AM::emInputs)->setCurrentIndex(3);
    adda.ModeBox(AM::emOutputs)->setCurrentIndex(2);
    adda.Edit(AM::fIdentify)->setText(QStringLiteral("300"));
    adda.Edit(AM::fErrorState)->setText(QStringLiteral("302"));
    adda.Edit(AM::fInCurrent)->setText(QStringLiteral("120"));
    adda.show();
    QApplication::processEvents();
    EXPECT_TRUE(adda.grab().save(folder + QStringLiteral("/analog-adda") + suffix + QStringLiteral(".png")));
    CAnalogTCDlg tc(af::Entry("NX-4TC"), &modules, &hardware);
    tc.ModeBox(AM::emInputs)->setCurrentIndex(1);
    tc.show();
    QApplication::processEvents();
    EXPECT_TRUE(tc.grab().save(folder + QStringLiteral("/analog-tc") + suffix + QStringLiteral(".png")));
}

INSTANTIATE_TEST_SUITE_P(Languages, AnalogScreens, ::testing::Values(2052, 1033));
