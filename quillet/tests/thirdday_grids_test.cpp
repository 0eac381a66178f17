// A maintenance engineer's third day with monitor tables: names typed one below the other with
// Enter and no pause all arrive, every row stays reachable after the window grew, and an input's
// new value takes a typed 1 as well as a choice from the list.
#include "extlib/gorlen/elemmondata.h"
#include "mainframe/tabgroups.h"
#include "quillet/tests/windowfixture.h"
#include "tables/elemmongrid.h"
#include "tables/gvtgrid.h"
#include "tables/tabledocs.h"
#include "tables/tableids.h"
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace {

struct ThirdDayGrids : quillettest::WindowFixture {
    ThirdDayGrids() { picturePrefix = QStringLiteral("third-day"); }

    static void TypeKeys(const QString& keys) { quillettest::TypeAtFocus(keys); }
    CElemMonView* Table()
    {
        auto* view = qobject_cast<CElemMonView*>(NewMonitorTable());
        if (!view)
            return nullptr;
        QApplication::setActiveWindow(frame);
        view->GetGrid()->setFocus();
        Settle();
        return view;
    }
    static QStringList Column(const CFlexGridModel& g, int col)
    {
        QStringList out;
        for (int r = 1; r < g.Rows(); ++r)
            out << g.TextMatrix(r, col);
        return out;
    }
    void FastEntry();
};

}  // namespace

void ThirdDayGrids::FastEntry()
{
    ASSERT_TRUE(NewProjectIn(1));
    CElemMonView* view = Table();
    ASSERT_TRUE(view);
    CFlexGrid* grid = view->GetGrid();
    CFlexGridModel& g = grid->Grid();
    g.SetRowCol(1, CElemMonGrid::colName);
    ASSERT_NO_FATAL_FAILURE(TypeKeys(QStringLiteral("X0\nX1\nC0\nY1\nD0\n")));
    Settle();
    EXPECT_EQ(Column(g, CElemMonGrid::colName), (QStringList{"X0", "X1", "C0", "Y1", "D0", ""}));
    EXPECT_EQ(Column(g, CElemMonGrid::colType), (QStringList{"BOOL", "BOOL", "INT", "BOOL", "INT", ""}));
    EXPECT_EQ(std::pair(g.Row(), g.Col()), std::pair(6, int(CElemMonGrid::colName))) << "ready for the next name";
    // What the grid shows is what the table holds.
    CElemMonArray& items = *view->Rules()->Data().GetElemMonArray();
    ASSERT_GE(items.GetCount(), 5);
    EXPECT_EQ(items.Item(2)->strName, QStringLiteral("C0"));
    EXPECT_EQ(items.Item(3)->GetErrorFlags(), 0u);

    // The input's new value: a typed 1 is ON, a typed 0 OFF.
    g.SetRowCol(2, CElemMonGrid::colNewValue);
    ASSERT_NO_FATAL_FAILURE(TypeKeys(QStringLiteral("1\n")));
    EXPECT_EQ(g.TextMatrix(2, CElemMonGrid::colNewValue), QStringLiteral("ON"));
    EXPECT_EQ(items.Item(1)->strNewValue, QStringLiteral("ON"));
    EXPECT_EQ(g.TextMatrix(2, CElemMonGrid::colCheck), QStringLiteral("0"));
    g.SetRowCol(4, CElemMonGrid::colNewValue);
    ASSERT_NO_FATAL_FAILURE(TypeKeys(QStringLiteral("0\n")));
    EXPECT_EQ(g.TextMatrix(4, CElemMonGrid::colNewValue), QStringLiteral("OFF"));
    Picture(QStringLiteral("monitor-table"));
}

TEST_F(ThirdDayGrids, NamesTypedWithEnterAndNoPauseAllArrive)
{
    FastEntry();
}

TEST_F(ThirdDayGrids, EveryRowStaysReachableAfterTheWindowGrew)
{
    ASSERT_TRUE(NewProjectIn(1));
    frame->resize(1280, 520);
    Settle();
    CElemMonView* view = Table();
    ASSERT_TRUE(view);
    CFlexGrid* grid = view->GetGrid();
    CFlexGridModel& g = grid->Grid();
    g.SetRowCol(1, CElemMonGrid::colName);
    QString keys;
    for (int i = 0; i < 24; ++i)
        keys += QStringLiteral("D%1\n").arg(i);
    ASSERT_NO_FATAL_FAILURE(TypeKeys(keys));
    Settle();
    ASSERT_EQ(g.TextMatrix(24, CElemMonGrid::colName), QStringLiteral("D23"));
    ASSERT_GT(g.TopRow(), 1) << "the rows typed last are in view";

    // Taller: all rows fit, so the first ones are shown again.
    frame->resize(1280, 1200);
    Settle();
    ASSERT_GE(g.VisibleRowCount(), g.Rows() - 1);
    EXPECT_EQ(g.TopRow(), 1);
    EXPECT_TRUE(grid->CellRect(1, CElemMonGrid::colName).isValid());

    // A little shorter again: the scroll bar and the wheel reach every row.
    frame->resize(1280, 700);
    Settle();
    g.SetTopRow(g.Rows() - 1);
    Settle();
    const int barMax = grid->verticalScrollBar()->maximum();
    EXPECT_GT(barMax, 0);
    EXPECT_EQ(grid->verticalScrollBar()->value(), barMax);
    for (int i = 0; i < 20 && g.TopRow() > 1; ++i) {
        const QPointF at = grid->viewport()->rect().center();
        QWheelEvent up(at, grid->viewport()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &up);
    }
    EXPECT_EQ(g.TopRow(), 1);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
}

// The table's export opens in the project's folder, then where the user saved last.
TEST_F(ThirdDayGrids, ExportOpensWhereTheProjectIsThenWhereTheUserWent)
{
    ASSERT_TRUE(NewProjectIn(1));
    const QString project = QFileInfo(app->GetProjCenter()->GetProjectPath()).absolutePath();
    CElemMonView* view = Table();
    ASSERT_TRUE(view);
    view->GetGrid()->Grid().SetRowCol(1, CElemMonGrid::colName);
    ASSERT_NO_FATAL_FAILURE(TypeKeys(QStringLiteral("D0\n")));
    QTemporaryDir elsewhere;
    (*prompt)->Clear();
    (*prompt)->AnswerFile(elsewhere.filePath(QStringLiteral("line3.csv")));
    frame->Router().Route(ID_ELEMMON_EXPORT);
    ASSERT_FALSE((*prompt)->Records().empty());
    EXPECT_EQ((*prompt)->Records().front().initialPath, project + QStringLiteral("/Mon.csv"));
    EXPECT_TRUE(QFile::exists(elsewhere.filePath(QStringLiteral("line3.csv"))));
    (*prompt)->Clear();
    frame->Router().Route(ID_ELEMMON_EXPORT);
    ASSERT_FALSE((*prompt)->Records().empty());
    EXPECT_EQ((*prompt)->Records().front().initialPath, QDir(elsewhere.path()).absoluteFilePath(QStringLiteral("Mon.csv")));
}

using ThirdDayGridPictures = quillettest::PicturesIn<ThirdDayGrids>;

TEST_P(ThirdDayGridPictures, TheMonitorTableAfterFastEntry)
{
    FastEntry();
}

INSTANTIATE_TEST_SUITE_P(Languages, ThirdDayGridPictures, ::testing::Values(2052, 1033));

// A variable typed into the global variable table and saved with Ctrl+S, then Ctrl+Z: the table
// differs from its file again, and its tab says so as closing it would ask.
TEST_F(ThirdDayGrids, TheVariableTablesTabIsMarkedAfterAnUndoPastTheSave)
{
    ASSERT_TRUE(NewProjectIn(1));
    auto* view = qobject_cast<CGVTView*>(Open(Record(emFileGVT, emPOUNone).nID));
    ASSERT_TRUE(view);
    CDocument* doc = view->GetDocument();
    QApplication::setActiveWindow(frame);
    view->GetGrid()->setFocus();
    view->GetGrid()->Grid().SetRowCol(1, CGVTGrid::colName);
    Settle();
    ASSERT_NO_FATAL_FAILURE(TypeKeys(QStringLiteral("Pump\n")));
    ASSERT_TRUE(doc->IsModified());
    QTabBar* bar = frame->GetTabGroups()->TabBarOf(0);
    ASSERT_TRUE(bar);
    const auto tabText = [&] {
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i).startsWith(doc->GetTitle().section(u' ', 0, 0)))
                return bar->tabText(i);
        return QString();
    };
    EXPECT_TRUE(tabText().endsWith(u'*')) << tabText().toStdString();
    ASSERT_NO_FATAL_FAILURE(CtrlS());
    ASSERT_FALSE(doc->IsModified());
    EXPECT_FALSE(tabText().endsWith(u'*')) << tabText().toStdString();
    frame->UpdateCommandUI();
    QTest::keyClick(frame->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(tabText().endsWith(u'*')) << tabText().toStdString();
}
