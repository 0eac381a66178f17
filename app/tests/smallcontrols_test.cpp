/*
 * Checks the layout of child windows, a few small controls and the options dialog. The first tests
 * call functions or drive controls directly and compare the results. The Options tests work on a
 * COptionModel: Open fills it from a store, the test changes its fields, and Ok validates them and
 * writes them back, with refusals read from the scripted prompt. One of them goes through the real
 * dialog, with mouse and keys, and finds its result in the shared resource centre instead of the
 * fixture's store.
 */
#include "app/childframe.h"
#include "app/dialogs/optionsdlg.h"
#include "app/panes/smallcontrols.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/prompt.h"
#include "platform/widgets/flexgridmodel.h"
#include "projtestutil.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QApplication>
#include <gtest/gtest.h>

TEST(ChildLayout, PanesByViewClass)
{
    tagChildLayout l = g_ChildLayoutFor("CLDView", 1280, 600);
    EXPECT_EQ(l.kind, tagChildLayout::emLocalVars);
    // ASSERT rather than EXPECT, because the lines below index into the panes.
    ASSERT_EQ(l.panes.size(), 2u);
    EXPECT_EQ(l.panes[0].viewClass, "CLVTView");
    EXPECT_EQ(l.panes[0].size, 80);
    l = g_ChildLayoutFor("CCanopenView", 1280, 600);
    ASSERT_EQ(l.panes.size(), 3u);
    EXPECT_EQ(l.orientation, Qt::Horizontal);
    EXPECT_EQ(l.panes[0].size, 240);
    EXPECT_EQ(l.panes[1].size, 720);
    EXPECT_EQ(l.panes[2].size, 320);
    // The panes share the width 3:9:4 in sixteenths. For 1001 that is 3003/16 = 187, 9009/16 = 563
    // and 4004/16 = 250; dividing first would give 62 * 3 = 186. The last pane is not the
    // remainder, which would be 251.
    l = g_ChildLayoutFor("CCanopenView", 1001, 600);  // multiplied first, rounded towards zero
    EXPECT_EQ(l.panes[0].size, 187);
    EXPECT_EQ(l.panes[1].size, 563);
    EXPECT_EQ(l.panes[2].size, 250);
    l = g_ChildLayoutFor("CCRTUsageView", 1280, 601);
    EXPECT_EQ(l.panes[0].size, 400);
    EXPECT_TRUE(l.panes[1].detail);
    EXPECT_EQ(g_ChildLayoutFor("CGVTView", 1, 1).kind, tagChildLayout::emSingle);

    // The empty class name gets 9, the same code as CLVTView. The codes 5 and 8 belong to no class
    // in this table.
    const std::pair<const char*, int> types[] = {
        {"CILView", 0},       {"CLDView", 1},       {"CSFCView", 2},  {"CGVTView", 3},          {"CDBView", 4},
        {"CElemMonView", 6},  {"CCrossRefTblView", 7}, {"CCRTUsageView", 10}, {"CElemGraphicMonView", 11},
        {"CModListView", 12}, {"CEtherCATView", 13}, {"CCanopenView", 14}, {"CLVTView", 9}, {"", 9}};
    for (auto [cls, code] : types)
        EXPECT_EQ(g_DocumentTypeOfViewClass(cls), code) << cls;
}

TEST(SmallControls, ColumnTitles)
{
    struct Case {
        const char* titles;
        // An empty title still takes a column, at the start as well as in the middle: "A||B" makes
        // three columns.
        QStringList expected;
    } cases[] = {{"A|B", {"A", "B"}}, {"|A", {"", "A"}}, {"A||B", {"A", "", "B"}}};
    for (const Case& c : cases) {
        CFlexGridModel grid;
        grid.SetRows(3);
        SetColumnTitles(grid, QString::fromUtf8(c.titles));
        // Stops before the loop, which would otherwise read past the expected titles if the grid
        // had more columns.
        ASSERT_EQ(grid.Cols(), c.expected.size()) << c.titles;
        for (int i = 0; i < grid.Cols(); ++i)
            EXPECT_EQ(grid.TextMatrix(0, i), c.expected[i]) << c.titles;
    }
    // Empty titles leave the grid alone: the four columns stay, rather than shrinking to a single
    // untitled one.
    CFlexGridModel grid;
    grid.SetCols(4);
    SetColumnTitles(grid, QString());
    EXPECT_EQ(grid.Cols(), 4);
}

TEST(SmallControls, QueryDialogAnswers)
{
    // Escape has to count as an answer, emNo. The key is sent straight to the dialog, so it need
    // not be shown or run.
    CQueryDlg esc(QStringLiteral("粘贴"), QStringLiteral("覆盖?"));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&esc, &key);
    EXPECT_EQ(esc.GetAnswer(), CQueryDlg::emNo);
    CQueryDlg all(QStringLiteral("粘贴"), QStringLiteral("覆盖?"));
    EXPECT_EQ(all.windowTitle(), QStringLiteral("粘贴"));
    all.OnYesToAll();
    EXPECT_EQ(all.GetAnswer(), CQueryDlg::emYesToAll);
    EXPECT_EQ(all.result(), QDialog::Accepted);
}

TEST(SmallControls, OctalSpinAndZoomCombo)
{
    // Octal: 7 is followed by 10 and preceded by 6; the ends wrap.
    CMultiBaseSpin spin;
    // 0377 is 255, the largest value of three octal digits that fits a byte.
    spin.setRange(0, 0377);
    spin.SetBase(8);
    spin.setValue(7);
    // The step works on the value and the base only changes the text: 7 + 1 is 8, shown as "10",
    // and two steps back give 6.
    spin.stepBy(1);
    EXPECT_EQ(spin.text(), "10");
    spin.stepBy(-2);
    EXPECT_EQ(spin.text(), "6");
    spin.setValue(0377);
    spin.stepBy(1);
    EXPECT_EQ(spin.value(), 0);
    // In base 10 the same text "10" now stands for the value ten.
    spin.SetBase(10);
    spin.setValue(9);
    spin.stepBy(1);
    EXPECT_EQ(spin.text(), "10");

    CZoomComboButton combo;
    ASSERT_EQ(combo.count(), 7);
    EXPECT_EQ(combo.itemText(0), "50%");
    EXPECT_EQ(combo.currentText(), "100%");
    combo.SelectZoom(175);
    EXPECT_EQ(combo.currentIndex(), 5);
    // A zoom with no entry in the list leaves the selection where it was, at the entry for 175.
    combo.SelectZoom(110);
    EXPECT_EQ(combo.currentIndex(), 5);
}

namespace {
// Each test gets its own store and model. selected stays -1 until the model calls selectLanguage,
// so it also shows whether that call was made.
struct Options : ::testing::Test {
    CScopedScriptedPrompt prompt;
    CResourceCenter store;
    COptionModel m;
    int selected = -1;
    void SetUp() override { projtest::LoadStrings(); }
    void TearDown() override { g_SetStringTables({}, {}); }
    // The last argument is the index of the current language, here the Chinese entry. The callback
    // records the index that OnOK passes on.
    void Open(const QStringList& models = {"NX40", "nx20", "NX60"})
    {
        m.Init(store, models, {"English[en-US]", "中文[zh-CN]"}, 1);
        m.selectLanguage = [this](int i) { selected = i; };
    }
    bool Ok()
    {
        COptionModel::Focus f;
        return m.OnOK(store, f);
    }
};
}

TEST_F(Options, AlignmentColumnRangeAndStoredSettings)
{
    // NX4 is no full model name; it selects NX40, the entry that begins with it, and OK later
    // stores the full name.
    store.SetString("DefaultPLCModel", "NX4");
    store.SetInt("DefaultLanguage", 2);
    Open();
    // Sorted without regard to case: a case-sensitive order would put nx20 last.
    EXPECT_EQ(m.m_models, (QStringList{"nx20", "NX40", "NX60"}));
    EXPECT_EQ(m.m_nModel, 1);
    EXPECT_EQ(m.m_nEditor, 2);
    EXPECT_EQ(m.m_nAlign, 0);
    EXPECT_FALSE(m.ColumnEnabled());
    // Given column with the edit at 0 becomes 1.
    m.OnAlignChanged(1);
    EXPECT_TRUE(m.ColumnEnabled());
    EXPECT_EQ(m.m_strColumn, "1");
    m.m_strColumn = "40";
    EXPECT_FALSE(Ok());
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{63118});
    EXPECT_TRUE(prompt->Records()[0].text.contains("1~16")) << prompt->Records()[0].text.toStdString();
    // A refused OK must not leave a half-written setting behind.
    EXPECT_FALSE(store.Contains("LDAlignCol"));
    m.m_strColumn = "";
    EXPECT_FALSE(Ok());
    // The upper end of the range is itself allowed.
    m.m_strColumn = "16";
    EXPECT_TRUE(Ok());
    EXPECT_EQ(store.GetInt("LDAlignCol"), 16);
    EXPECT_EQ(store.GetString("DefaultPLCModel"), "NX40");
    EXPECT_EQ(store.GetInt("DefaultLanguage"), 2);
    // Right edge of the screen stores 0 whatever the edit holds.
    m.OnAlignChanged(0);
    m.m_strColumn = "12";
    EXPECT_TRUE(Ok());
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(store.GetInt("LDAlignCol", -1), 0);
    // The same language again: no restart.
    EXPECT_FALSE(m.IsLanguageChanged());
    // The language is passed on even when it is unchanged; only IsLanguageChanged tells the two
    // cases apart.
    EXPECT_EQ(selected, 1);
    m.m_nLanguage = 0;
    EXPECT_TRUE(Ok());
    EXPECT_TRUE(m.IsLanguageChanged());
    EXPECT_EQ(selected, 0);
}

TEST_F(Options, TheColumnArrowsStepTheColumnTypedInTheEdit)
{
    Open();
    COptionDlg dlg(m);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* align = dlg.findChild<QComboBox*>(QStringLiteral("1068"));
    auto* column = dlg.findChild<QLineEdit*>(QStringLiteral("1052"));
    auto* spin = dlg.findChild<CMultiBaseSpin*>(QStringLiteral("1297"));
    ASSERT_TRUE(align && column && spin);
    align->setFocus();
    QTest::keyClick(align, Qt::Key_Down);  // "指定列"
    ASSERT_TRUE(spin->isEnabled());
    QTest::mouseClick(column, Qt::LeftButton);
    // Choosing the column has already put a "1" in the edit; without the selection the typed
    // digits would join it instead of replacing it.
    column->selectAll();
    QTest::keyClicks(column, QStringLiteral("12"));
    // The arrows are not widgets of their own, so the style is asked where it draws the up arrow,
    // and the click goes to the middle of that rectangle.
    QStyleOptionSpinBox opt;
    opt.initFrom(spin);
    opt.subControls = QStyle::SC_All;
    opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    QTest::mouseClick(spin, Qt::LeftButton, {}, spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, spin).center());
    EXPECT_EQ(column->text(), "13");
    // The Down key in the edit steps as the arrows do: 13 to 12 to 11.
    QTest::keyClick(column, Qt::Key_Down);
    QTest::keyClick(column, Qt::Key_Down);
    EXPECT_EQ(column->text(), "11");
    QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(CResourceCenter::Instance()->GetInt("LDAlignCol"), 11);
}

TEST_F(Options, MissingChoicesAreRefused)
{
    store.SetString("DefaultPLCModel", "NX99");
    Open();
    EXPECT_EQ(m.m_nModel, 0);  // a model that no longer exists: the first one
    // With no models there is nothing to select, so OK is refused with the first of the two
    // messages below.
    Open({});
    EXPECT_FALSE(Ok());
    // Here a model is present, so only the missing editor language can cause the refusal.
    m.Init(store, {"NX20"}, {}, -1);
    m.m_nEditor = -1;
    EXPECT_FALSE(Ok());
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62175, 62176}));
}
