// The interrupt priority and inverter pages in the sheet: the grids show the page models, edits
// reach them, a refused inverter row puts the grid's cursor on the refused cell. With
// QUILLET_SCREENSHOT_DIR set, pictures of both pages in Chinese and English.
#include "config/sysblock/intmdimodels.h"
#include "config/sysblock/sysblockdlg.h"
#include "config/sysblock/tests/sheetscreens.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "platform/widgets/flexgrid.h"
#include "resources/quillet_strings.h"
#include <QApplication>
#include <QPushButton>
#include <QComboBox>
#include <QDir>
#include <QResource>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// A model description with both pages (no shipped model asks for them).
tagSysBlockCaps GridPagesModel()
{
    tagSysBlockCaps caps;
    caps.intPriSupport = caps.mdiConfigSupport = 1;
    caps.interrupts = {{0, QStringLiteral("X0 上升沿")},
                       {1, QStringLiteral("X1 上升沿")},
                       {8, QStringLiteral("定时器中断 0")},
                       {9, QStringLiteral("高速计数器中断")}};
    caps.intDefaults = QByteArray("\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00", 10);
    return caps;
}

tagSysBlockInfo GridPagesRecord()
{
    tagSysBlockInfo r;
    r.m_intPriority.assign(10, 0);
    r.m_intPriority[1] = 1;
    r.m_mdiConfig = {{1, 17}, {2, 20}, {3, 32}};
    r.SetMDICount(1, 2);
    r.SetMDICount(2, 1);
    return r;
}

class GridPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    // The sheet shown at 900 x 400 on its page of that kind; the page's grid.
    static CFlexGrid* ShowOnPage(CSystemBlockDlg& sheet, CSysBlockPageModel::Kind kind)
    {
        sheet.resize(900, 400);
        sheet.show();
        if (!QTest::qWaitForWindowExposed(&sheet))
            return nullptr;
        const int page = sheet.Model().IndexOf(kind);
        if (!sheet.SetActivePage(page))
            return nullptr;
        QApplication::processEvents();
        return sheet.Page(page)->Grid();
    }
    CScopedScriptedPrompt prompt;
};
}  // namespace

TEST_F(GridPages, GridsShowAndEditThePageModels)
{
    tagSysBlockInfo record = GridPagesRecord();
    // Opened on the first grid page: the six common pages are not checked.
    CSystemBlockDlg sheet(QStringLiteral("系统块"), GridPagesModel(), &record, 6, true);
    const int intPage = sheet.Model().IndexOf(CSysBlockPageModel::emIntPriority);
    const int mdiPage = sheet.Model().IndexOf(CSysBlockPageModel::emInverters);
    ASSERT_GE(intPage, 0);
    ASSERT_GE(mdiPage, 0);
    sheet.SetActivePage(intPage);
    CFlexGridModel& ints = sheet.Page(intPage)->Grid()->Grid();
    ASSERT_EQ(ints.Rows(), 5);
    EXPECT_EQ(ints.TextMatrix(2, 0), QStringLiteral("1"));
    EXPECT_EQ(ints.TextMatrix(2, 2), QStringLiteral("高"));
    bool cancel = false;
    ints.Events.BeforeEdit(1, 1, cancel);
    EXPECT_TRUE(cancel) << "names are not edited";
    ints.SetTextMatrix(3, 2, QStringLiteral("高"));
    ints.Events.AfterEdit(3, 2);

    sheet.SetActivePage(mdiPage);
    CFlexGridModel& mdi = sheet.Page(mdiPage)->Grid()->Grid();
    ASSERT_EQ(mdi.Rows(), 4);
    EXPECT_EQ(mdi.TextMatrix(3, 2), QStringLiteral("COM2"));
    EXPECT_EQ(mdi.ColComboList(1), QStringLiteral("QE100|QV180|QV190|QD300|QF100A|QP200"));
    mdi.SetTextMatrix(2, 0, QStringLiteral("300"));
    mdi.Events.AfterEdit(2, 0);
    sheet.OnOK();
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63250});
    EXPECT_EQ(sheet.GetActivePage(), sheet.Page(mdiPage));
    EXPECT_EQ(mdi.Row(), 2);
    EXPECT_EQ(mdi.Col(), 0);
    EXPECT_EQ(record.m_intPriority[8], 0) << "nothing is written while a page refuses";

    mdi.SetTextMatrix(2, 0, QStringLiteral("9"));
    mdi.Events.AfterEdit(2, 0);
    sheet.OnOK();
    EXPECT_EQ(record.m_intPriority[8], 1);
    EXPECT_EQ(record.m_mdiConfig[1].nStation, 9);
}

// A new project's record holds no priorities yet: the page shows the model's defaults, and what
// the user picks there is what OK stores.
TEST_F(GridPages, ANewProjectsPrioritiesAreShownAndKept)
{
    tagSysBlockInfo record;
    ASSERT_TRUE(record.m_intPriority.empty());
    CSystemBlockDlg sheet(QStringLiteral("系统块"), GridPagesModel(), &record, 6, true);
    CFlexGrid* grid = ShowOnPage(sheet, CSysBlockPageModel::emIntPriority);
    ASSERT_TRUE(grid);
    CFlexGridModel& ints = grid->Grid();
    ASSERT_EQ(ints.Rows(), 5);
    const QStringList shown{ints.TextMatrix(1, 2), ints.TextMatrix(2, 2), ints.TextMatrix(3, 2), ints.TextMatrix(4, 2)};
    EXPECT_EQ(shown, (QStringList{"高", "低", "高", "低"}));

    // Interrupt 1 raised to high: a click on its priority, F2, the list moved up, Return.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 2).center());
    QTest::keyClick(grid, Qt::Key_F2);
    auto* list = grid->viewport()->findChild<QComboBox*>();
    ASSERT_TRUE(list && list->isVisible());
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(ints.TextMatrix(2, 2), QStringLiteral("高"));
    QTest::mouseClick(sheet.GetButton(IDOK), Qt::LeftButton);
    EXPECT_EQ(sheet.result(), int(IDOK));
    EXPECT_EQ(record.m_intPriority, (std::vector<std::uint8_t>{1, 1, 0, 0, 0, 0, 0, 0, 1, 0}));
}

// A right-click on the inverter list acts on the row clicked: with row 1 current, a right-click on
// row 2 makes row 2 current, and 删除行 from its menu deletes row 2. A right-click inside the
// selection keeps it, so 删除行 takes every selected row.
TEST_F(GridPages, ARightClickedRowIsTheOneItsMenuDeletes)
{
    tagSysBlockInfo record = GridPagesRecord();
    CSystemBlockDlg sheet(QStringLiteral("系统块"), GridPagesModel(), &record, 6, true);
    CFlexGrid* grid = ShowOnPage(sheet, CSysBlockPageModel::emInverters);
    ASSERT_TRUE(grid);
    CFlexGridModel& mdi = grid->Grid();
    ASSERT_EQ(mdi.Rows(), 4);
    const auto stations = [&mdi] {
        QStringList out;
        for (int r = 1; r < mdi.Rows(); ++r)
            out << mdi.TextMatrix(r, 0);
        return out;
    };
    ASSERT_EQ(stations(), (QStringList{"1", "2", "3"}));
    // The press, then the context-menu event the window system sends for it, then the release;
    // the menu's entry is chosen as a user does, with the keys on the open popup.
    const auto deleteByMenu = [grid](QPoint at) {
        const QString wanted = g_DialogText(QStringLiteral("删除行(&D)"));
        QTimer::singleShot(0, [wanted] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(popup);
            for (QAction* a : popup->actions())
                if (a->text() == wanted)
                    popup->setActiveAction(a);
            QTest::keyClick(popup, Qt::Key_Return);
        });
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &event);
        QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
        QApplication::processEvents();
    };
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 0).center());
    ASSERT_EQ(mdi.Row(), 1);
    deleteByMenu(grid->CellRect(2, 1).center());
    EXPECT_EQ(stations(), (QStringList{"1", "3"}));

    // Rows 1 and 2 selected, the right-click on row 2: both go.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 0).center());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, grid->CellRect(2, 2).center());
    deleteByMenu(grid->CellRect(2, 1).center());
    EXPECT_FALSE(stations().contains("1") || stations().contains("3")) << stations().join(", ").toStdString();
}

class GridPageScreens : public ::testing::TestWithParam<int> {};

TEST_P(GridPageScreens, BothPages)
{
    const int language = GetParam();
    QString why;
    const QString folder = sheetscreens::Prepare(language, why);
    if (folder.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString suffix = sheetscreens::Suffix(language);
    tagSysBlockInfo record = GridPagesRecord();
    CSystemBlockDlg sheet(g_LoadString(62187), GridPagesModel(), &record, 0, true);
    sheet.resize(sheet.sizeHint().expandedTo(QSize(860, 560)));
    sheet.show();
    const struct {
        CSysBlockPageModel::Kind kind;
        const char* name;
    } pages[] = {{CSysBlockPageModel::emIntPriority, "intpriority"}, {CSysBlockPageModel::emInverters, "inverters"}};
    for (const auto& p : pages) {
        sheet.SetActivePage(sheet.Model().IndexOf(p.kind));
        QApplication::processEvents();
        const QString path = folder + u'/' + QString::fromLatin1(p.name) + suffix + QStringLiteral(".png");
        EXPECT_TRUE(sheet.grab().save(path)) << path.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, GridPageScreens, ::testing::Values(2052, 1033));
