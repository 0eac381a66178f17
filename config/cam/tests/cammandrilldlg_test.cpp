// The older cam-switch table's window: the grid shows the model, its events reach the model's
// rules with their messages, the mirror edits, and the record changes on OK only. With
// QUILLET_SCREENSHOT_DIR set, pictures in both languages.
#include "config/cam/camdlgs.h"
#include "config/cam/cammandrilldlg.h"
#include "config/cam/cammandrillmodel.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/screenshots.h"
#include "platform/testing/testpaths.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_strings.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
const tagCamElemRanges kMandrillRanges{0, 7999, 0, 7999, 0, 0377};

tagCamSwitchSet MandrillSet()
{
    tagCamSwitchSet s;
    s.nSyncToElem = 1;
    s.nSyncStartD = 100;
    s.lstSwitches = {{40, emSwitchElemM, 10, emSwitchOn, emSwitchOff, 0},
                     {200, emSwitchElemM, 10, emSwitchOff, emSwitchNA, 0},
                     {90, emSwitchElemY, 05, emSwitchInv, emSwitchOn, 0}};
    return s;
}

QLineEdit* EditShowing(QDialog& dlg, const QString& text)
{
    for (QLineEdit* e : dlg.findChildren<QLineEdit*>())
        if (e->text() == text)
            return e;
    return nullptr;
}

class CamMandrillDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    void TearDown() override { g_SetStringLanguage(QStringLiteral("quillet"), 2052); }
};
}  // namespace

TEST_F(CamMandrillDlgTest, GridAndEditsReachTheModelAndOkWrites)
{
    tagCamSwitchSet set = MandrillSet();
    const tagCamSwitchSet stored = set;
    CScopedScriptedPrompt prompt;
    CCamMandrillDlg dlg(&set, 0, QStringLiteral("360"), kMandrillRanges, true);
    CFlexGridModel& g = dlg.Grid()->Grid();
    ASSERT_EQ(g.Rows(), 7);
    EXPECT_EQ(g.Cols(), 8);
    const QStringList titles = {"Add", "Del", "Type", "Addr", "M-Pos", "Elem", "F-Action", "B-Action"};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(g.TextMatrix(0, c), titles[c]);
    EXPECT_EQ(g.ColWidth(3), 700);
    EXPECT_EQ(g.ColWidth(6), 820);
    EXPECT_EQ(g.ColComboList(2), "M|Y");
    EXPECT_EQ(g.ColComboList(7), "NA|ON|OFF|INV");
    EXPECT_EQ(g.TextMatrix(4, 3), "5");
    EXPECT_EQ(g.TextMatrix(5, 5), "112");
    EXPECT_EQ(g.TextMatrix(5, 7), "ON");
    EXPECT_EQ(g.CellForeColor(2, 5), QColor(192, 192, 192));
    EXPECT_FALSE(g.CellPicture(6, 0).isNull());
    EXPECT_TRUE(g.CellPicture(6, 1).isNull());
    EXPECT_TRUE(g.CellPicture(2, 0).isNull());
    QLineEdit* lastD = EditShowing(dlg, "117");
    ASSERT_NE(lastD, nullptr);
    EXPECT_FALSE(lastD->isEnabled());

    bool cancel = false;
    g.Events.BeforeEdit(1, 4, cancel);
    EXPECT_TRUE(cancel) << "an element row has no position";
    g.Events.BeforeEdit(2, 4, cancel);
    EXPECT_FALSE(cancel);
    // A position beyond the master length is refused and the cell stays in edit.
    ASSERT_TRUE(g.EditCell(2, 4));
    g.SetEditText(QStringLiteral("361"));
    EXPECT_FALSE(g.CommitEdit());
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63431});
    EXPECT_TRUE(g.IsEditing());
    g.SetEditText(QStringLiteral("360"));
    EXPECT_TRUE(g.CommitEdit());
    EXPECT_EQ(g.TextMatrix(2, 4), "360");

    // The add picture of the append row: a new element with one switch; the mirror grows.
    g.SetMouseCell(g.Rows() - 1, 0);
    g.Events.Click();
    ASSERT_EQ(g.Rows(), 9);
    EXPECT_EQ(g.TextMatrix(6, 3), "0");
    EXPECT_EQ(g.TextMatrix(7, 5), "118");
    EXPECT_EQ(lastD->text(), "123");

    // A first D whose mirror would end beyond D7999 is refused and the old value returns.
    QLineEdit* firstD = EditShowing(dlg, "100");
    ASSERT_NE(firstD, nullptr);
    firstD->setText(QStringLiteral("7980"));
    emit firstD->editingFinished();
    EXPECT_EQ(prompt->Ids().back(), 62683u);
    EXPECT_EQ(firstD->text(), "100");
    firstD->setText(QStringLiteral("200"));
    emit firstD->editingFinished();
    EXPECT_EQ(g.TextMatrix(2, 5), "200");

    // Cancel writes nothing and asks nothing.
    const size_t asked = prompt->Ids().size();
    dlg.reject();
    EXPECT_EQ(prompt->Ids().size(), asked);
    EXPECT_TRUE(set == stored);
    dlg.accept();
    ASSERT_EQ(set.lstSwitches.size(), 4u);
    EXPECT_EQ(set.nSyncStartD, 200);
    EXPECT_DOUBLE_EQ(set.lstSwitches[0].dMasterPos, 360);
    EXPECT_EQ(set.lstSwitches[2].nSlaveOutput, emSwitchOn) << "the backward action";
}

TEST_F(CamMandrillDlgTest, SyncBoxAndTheEntryPoint)
{
    tagCamSwitchSet set = MandrillSet();
    set.nSyncStartD = 7990;
    CScopedScriptedPrompt prompt;
    // Opening with a mirror that no longer fits asks; yes moves it down.
    prompt->Answer(IDYES);
    CCamMandrillDlg dlg(&set, 1, QStringLiteral("360.00"), kMandrillRanges, true);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62686});
    EXPECT_NE(EditShowing(dlg, "7982"), nullptr);
    QCheckBox* sync = dlg.findChild<QCheckBox*>();
    ASSERT_NE(sync, nullptr);
    sync->click();
    EXPECT_FALSE(sync->isChecked());
    EXPECT_EQ(dlg.Grid()->Grid().TextMatrix(2, 5), "");
    EXPECT_FALSE(EditShowing(dlg, "7982")->isEnabled());

    // The entry point runs the dialog modally and writes on OK.
    tagCamSwitchSet live = MandrillSet();
    CScopedModalRunner runner([](QDialog& d) {
        auto* m = dynamic_cast<CCamMandrillDlg*>(&d);
        if (!m)
            return int(QDialog::Rejected);
        m->Model().AfterEdit(2, CCamMandrillModel::colAction, QStringLiteral("NA"));
        m->accept();
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(g_RunCamMandrillDlg(&live, 0, QStringLiteral("360"), true, nullptr));
    EXPECT_EQ(runner.Dialogs(), QStringList{"CCamMandrillDlg"});
    EXPECT_EQ(live.lstSwitches[1].nAction, emSwitchNA);
    // Read only: OK is disabled and writes nothing.
    CCamMandrillDlg view(&live, 0, QStringLiteral("360"), kMandrillRanges, false);
    for (QPushButton* b : view.findChildren<QPushButton*>()) {
        if (b->text() == dlgtext::T("确定")) {
            EXPECT_FALSE(b->isEnabled());
        }
    }
    view.Model().AfterEdit(2, CCamMandrillModel::colAction, QStringLiteral("INV"));
    view.accept();
    EXPECT_EQ(live.lstSwitches[1].nAction, emSwitchNA);
}

TEST_F(CamMandrillDlgTest, Screenshots)
{
    CScreenshots shots;
    if (!shots.Wanted())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    shots.EachLanguage([&] {
        tagCamSwitchSet set = MandrillSet();
        set.lstSwitches.push_back({300, emSwitchElemM, 200, emSwitchOn, emSwitchInv, 0});
        CCamMandrillDlg dlg(&set, 0, QStringLiteral("360"), kMandrillRanges, true);
        shots.Save(dlg, "cam-mandrill");
    });
}
