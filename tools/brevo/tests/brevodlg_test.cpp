// The window's wiring: the combo boxes and the result area follow the model, and pictures of a
// filled budget with one mark over (written when QUILLET_SCREENSHOT_DIR is set; run once more
// with QT_SCALE_FACTOR=2 for the pictures at 200 %).
#include "brevotestutil.h"
#include "platform/core/prompt.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/flexgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QAbstractItemView>
#include <QMouseEvent>
#include <QTest>

using namespace brevotest;

namespace {

using Col = CBrevoDlgModel::EColumn;

void Choose(CFlexGridModel& grid, int row, int col, const QString& text)
{
    ASSERT_TRUE(grid.EditCell(row, col));
    grid.SetEditText(text);
    ASSERT_TRUE(grid.CommitEdit());
}

// NX21-A-8-6R with eight modules: 5 V and power within capacity, 24 V over.
void FillBudget(CBrevoDlg& dlg)
{
    dlg.MainModuleBox().setCurrentIndex(dlg.MainModuleBox().findText(QStringLiteral("NX21-A-8-6R")));
    CFlexGridModel& g = dlg.Grid().Grid();
    const char* modules[] = {"NX-32", "NX-32", "NX-16", "NX-4AD", "NX-32", "NX-16", "NX-4TC", "NX-32"};
    int row = 1;
    for (const char* m : modules)
        Choose(g, row++, Col::colModule, QString::fromLatin1(m));
}

TEST(BrevoDlg, CombosAndResultAreaFollowTheModel)
{
    UseLanguage(1033);
    CScopedScriptedPrompt prompts;
    CBrevoDlg dlg;
    dlg.Init(RealTable());
    EXPECT_EQ(dlg.windowTitle(), "Check power supply capacity");
    EXPECT_EQ(dlg.PlcTypeBox().count(), 5);
    EXPECT_EQ(dlg.PlcTypeBox().currentText(), "NX21");
    EXPECT_EQ(dlg.MainModuleBox().count(), 36);
    EXPECT_EQ(dlg.MainModuleBox().currentIndex(), -1);
    EXPECT_EQ(dlg.LineState(0), "");

    FillBudget(dlg);
    EXPECT_EQ(dlg.LineState(0), "Within capacity");
    EXPECT_EQ(dlg.LineState(1), "Over capacity");
    EXPECT_EQ(dlg.LineState(2), "Within capacity");
    EXPECT_EQ(dlg.CurrentLeft(), "46");

    dlg.PlcTypeBox().setCurrentIndex(3);
    EXPECT_EQ(dlg.Model().PlcTypeIndex(), 3);
    EXPECT_EQ(dlg.MainModuleBox().count(), 6);
    EXPECT_EQ(dlg.MainModuleBox().currentIndex(), -1);
    EXPECT_EQ(dlg.LineState(1), "");
    EXPECT_EQ(dlg.CurrentLeft(), "");
    EXPECT_TRUE(prompts->Records().empty());
}

TEST(BrevoDlg, AClickOpensTheCellsListAndEachChoiceCountsAtOnce)
{
    UseLanguage(1033);
    CBrevoDlg dlg;
    dlg.Init(RealTable());
    dlg.show();
    QApplication::processEvents();
    dlg.MainModuleBox().setCurrentIndex(0);
    CFlexGrid& grid = dlg.Grid();
    const QPoint at = grid.CellRect(1, Col::colModule).center();
    ASSERT_FALSE(at.isNull());
    for (QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(at), grid.viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
        QApplication::sendEvent(grid.viewport(), &e);
    }
    auto* combo = qobject_cast<QComboBox*>(grid.EditorWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 9);
    combo->setCurrentIndex(combo->findText(QStringLiteral("NX-32")));
    EXPECT_EQ(grid.Grid().TextMatrix(1, Col::col24V), "190") << "the choice counts before the list closes";
    combo->setCurrentIndex(combo->findText(QStringLiteral("NX-16")));
    EXPECT_EQ(grid.Grid().TextMatrix(1, Col::col24V), "95");
    EXPECT_EQ(dlg.CurrentLeft(), "1042");
}

// The series and the main module picked from their lists with the mouse and the keys, as a user
// does in the shown window: the module list follows the series and the result area the module.
TEST(BrevoDlg, SeriesAndMainModulePickedFromTheirListsCount)
{
    UseLanguage(1033);
    CScopedScriptedPrompt prompts;
    CBrevoDlg dlg;
    dlg.Init(RealTable());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const auto pick = [](QComboBox& box, int downs) {
        QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
        ASSERT_TRUE(testutil::WaitFor([&] { return box.view()->isVisible(); }));
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(box.view(), Qt::Key_Down);
        QTest::keyClick(box.view(), Qt::Key_Return);
        ASSERT_TRUE(testutil::WaitFor([&] { return !box.view()->isVisible(); }));
    };
    // From NX21 (the first) to the fourth series.
    ASSERT_NO_FATAL_FAILURE(pick(dlg.PlcTypeBox(), 3));
    EXPECT_EQ(dlg.Model().PlcTypeIndex(), 3);
    EXPECT_EQ(dlg.MainModuleBox().count(), 6);
    EXPECT_EQ(dlg.LineState(0), "");
    // The list opens on the first module with none chosen: Down, Down and Enter take the third.
    ASSERT_NO_FATAL_FAILURE(pick(dlg.MainModuleBox(), 2));
    EXPECT_EQ(dlg.MainModuleBox().currentIndex(), 2) << dlg.MainModuleBox().currentText().toStdString();
    EXPECT_EQ(dlg.LineState(0), "Within capacity");
    EXPECT_FALSE(dlg.CurrentLeft().isEmpty());
    EXPECT_TRUE(prompts->Records().empty());
}

class BrevoPictures : public ::testing::TestWithParam<int> {};

TEST_P(BrevoPictures, MainWindowWithAFilledBudget)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("QUILLET_SCREENSHOT_DIR"));
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    const int language = GetParam();
    UseLanguage(language);
    CBrevoDlg dlg;
    dlg.Init(RealTable());
    dlg.show();
    QApplication::processEvents();
    FillBudget(dlg);
    dlg.Grid().Grid().SetRowCol(4, Col::colSupply);
    QApplication::processEvents();
    const QString name = QStringLiteral("brevo-main-") + (language == 2052 ? QStringLiteral("zh") : QStringLiteral("en")) +
                         (qgetenv("QT_SCALE_FACTOR") == "2" ? QStringLiteral("-200") : QString()) + QStringLiteral(".png");
    EXPECT_TRUE(dlg.grab().save(folder + QLatin1Char('/') + name));
}

INSTANTIATE_TEST_SUITE_P(Languages, BrevoPictures, ::testing::Values(2052, 1033));

}  // namespace
