// The cross reference through the main window: a ladder project whose table is regenerated from
// the table's own menu, sorted by a click on its header and located by a double click, which
// opens the ladder with the cursor on the element; the element usage window with the table of
// the element under its current cell. With QUILLET_SCREENSHOT_DIR set the pictures of both
// windows are written (xref-*.png, usage-*.png).
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/crossrefdata.h"
#include "platform/widgets/flexgrid.h"
#include "quillet/tests/projectfixture.h"
#include "tables/crossrefgrid.h"
#include "tables/crossrefviews.h"
#include "tables/usagefilterdlg.h"
#include "tables/usagegrid.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

namespace {

const QStringList kConveyor = {"LD X0", "OR Y0",      "ANI X1", "OUT Y0",      "LD Y0",   "AND X2", "CNT C0 K100",
                               "LD C0", "MOV K0 D10", "RST C0", "LD= D10 K50", "SET M10", "LD M10", "BMOV D100 D200 K4",
                               "END"};

void SendMouse(QWidget* w, QEvent::Type type, const QPoint& p, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Click(CFlexGrid* grid, int row, int col, bool twice)
{
    grid->SyncLayout();
    const QPoint p = grid->CellRect(row, col).center();
    ASSERT_FALSE(grid->CellRect(row, col).isEmpty()) << row << "," << col;
    SendMouse(grid->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton);
    SendMouse(grid->viewport(), QEvent::MouseButtonRelease, p, Qt::NoButton);
    if (twice)
        SendMouse(grid->viewport(), QEvent::MouseButtonDblClick, p, Qt::LeftButton);
}

struct CrossRefWindows : quillettest::ProjectFixture {
    CDocument* OpenRecord(int type)
    {
        CDocument* doc = app->OpenProjectFile(Record(type, emPOUNone).nID);
        if (doc) {
            frame->ActivateDocumentWindow(doc);
            QCoreApplication::processEvents();
        }
        return doc;
    }
    void SetUpProject()
    {
        ASSERT_TRUE(NewProjectIn(0));
        Write(Record(emFileLD, emPOUMain), kConveyor);
        frame->resize(1100, 720);
        frame->show();
    }
};

TEST_F(CrossRefWindows, TableSortsAndLocatesTheLadderElement)
{
    SetUpProject();
    ASSERT_TRUE(OpenRecord(emFileCrossRef));
    auto* view = qobject_cast<CCrossRefTblView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    CFlexGridModel& g = view->GetGrid()->Grid();
    // The table's own menu regenerates the cross reference from the program file.
    frame->Router().Route(ID_XREF_REGENERATE);
    ASSERT_GT(g.Rows(), 10);
    const CCrossRefData* xref = app->GetDataManageCenter()->GetCrossRefData();
    EXPECT_EQ(xref->GetEntryCount(QStringLiteral("MAIN.LD")), g.Rows() - 1);

    // A click on the element header sorts the entries themselves (C0 first, D200..D203 in order)
    // and the table shows the top of the sorted list, the whole column marked.
    ASSERT_GT(g.Rows() - 1, g.BottomRow()) << "more entries than the window shows";
    Click(view->GetGrid(), 0, CCrossRefGrid::emColElement, false);
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("C0"));
    EXPECT_EQ(g.TopRow(), 1);
    EXPECT_EQ(g.RowSel(), g.Rows() - 1);
    EXPECT_EQ(g.ColSel(), int(CCrossRefGrid::emColElement));
    EXPECT_EQ(xref->GetCrossRefArray().front().GetElemName(), QStringLiteral("C0"));
    int row = -1;
    for (int r = 1; r < g.Rows(); ++r)
        if (g.TextMatrix(r, 1) == QStringLiteral("D202"))
            row = r;
    ASSERT_GT(row, 0);
    EXPECT_EQ(g.TextMatrix(row, 3), QStringLiteral("BMOV"));
    const CCrossRefInfo entry = *view->Rules()->EntryAt(row);

    // A double click opens the ladder with the cursor on the element.
    g.SetTopRow(row);
    Click(view->GetGrid(), row, CCrossRefGrid::emColElement, true);
    QCoreApplication::processEvents();
    auto* ld = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(ld);
    const tagCoordinate cursor = ld->GetCursorModel().GetCursor();
    EXPECT_EQ(int(cursor.nRow), entry.m_nRow);
    EXPECT_EQ(int(cursor.nCol), entry.m_nCol);
    LDElemPtr at;
    ASSERT_TRUE(ld->GetLDDoc()->GetLDData()->GetElemByCoor(cursor, at));
    EXPECT_TRUE(at->GetWholeInstruction().startsWith(QStringLiteral("BMOV")));

    // Saving the ladder writes its entries anew (the table refills when it comes back).
    ld->GetLDDoc()->DoFileSave();
    CCrossRefData stored;
    ASSERT_TRUE(stored.OpenFile(app->GetFilePathByType(emFileCrossRef)));
    EXPECT_EQ(stored.GetEntryCount(QStringLiteral("MAIN.LD")), xref->GetEntryCount(QStringLiteral("MAIN.LD")));
}

TEST_F(CrossRefWindows, UsageWindowShowsTheElementsEntriesBelowTheMap)
{
    SetUpProject();
    app->RebuildCrossReference();
    ASSERT_TRUE(OpenRecord(emFileElemUsage));
    auto* usage = qobject_cast<CCRTUsageView*>(frame->GetActiveView());
    ASSERT_TRUE(usage);
    CCrossRefTblView* below = nullptr;
    for (CView* v : usage->GetDocument()->GetViews())
        if (auto* t = qobject_cast<CCrossRefTblView*>(v))
            below = t;
    ASSERT_TRUE(below);
    EXPECT_TRUE(below->Rules()->IsEmbedded());
    // The map opens on X0, which the ladder uses: its entry is listed below at once.
    ASSERT_EQ(below->GetGrid()->Grid().Rows(), 2);
    EXPECT_EQ(below->GetGrid()->Grid().TextMatrix(1, 1), QStringLiteral("X0"));
    // The D tab, then D10 through the find box: its two entries below.
    auto* tabs = usage->findChild<QTabBar*>();
    ASSERT_TRUE(tabs);
    tabs->setCurrentIndex(int(CUsageGrid::Kinds().indexOf(QStringLiteral("D"))));
    EXPECT_EQ(usage->GetGrid()->Grid().Rows(), 801);
    usage->FindEdit()->setText(QStringLiteral("10"));
    usage->OnFind();
    EXPECT_EQ(usage->Rules()->GetCellElem(), QStringLiteral("D10"));
    const CFlexGridModel& lower = below->GetGrid()->Grid();
    ASSERT_EQ(lower.Rows(), 3);
    EXPECT_EQ(lower.TextMatrix(1, 3), QStringLiteral("MOV"));
    EXPECT_EQ(lower.TextMatrix(2, 3), QStringLiteral("LD="));
    // Locate from the usage window opens the program at the first entry.
    frame->Router().Route(ID_XREF_LOCATE);
    QCoreApplication::processEvents();
    EXPECT_TRUE(qobject_cast<CLDView*>(frame->GetActiveView()));
}

// The right mouse button on a row of the table offers the table's menu, whose Locate opens the
// program at that row's entry, also after a sort has marked the whole column.
TEST_F(CrossRefWindows, ContextMenuLocatesTheRowUnderTheMouse)
{
    SetUpProject();
    app->RebuildCrossReference();
    ASSERT_TRUE(OpenRecord(emFileCrossRef));
    auto* view = qobject_cast<CCrossRefTblView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    CFlexGrid* grid = view->GetGrid();
    Click(grid, 0, CCrossRefGrid::emColElement, false);
    const int row = 3;
    ASSERT_NE(view->Rules()->EntryAt(row)->m_nRow, view->Rules()->EntryAt(1)->m_nRow);
    const CCrossRefInfo entry = *view->Rules()->EntryAt(row);
    grid->SyncLayout();
    const QPoint p = grid->CellRect(row, CCrossRefGrid::emColElement).center();
    QStringList offered;
    bool locateEnabled = false;
    // The menu runs its own loop: it is read and answered from inside it.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* locate = nullptr;
        for (QAction* a : menu->actions()) {
            offered << a->text();
            if (a->property("commandId").toUInt() == ID_XREF_LOCATE)
                locate = a;
        }
        locateEnabled = locate && locate->isEnabled();
        menu->close();
        if (locate)
            locate->trigger();
    });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), grid->viewport()->mapToGlobal(QPointF(p)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), grid->viewport()->mapToGlobal(QPointF(p)), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &release);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, p, grid->viewport()->mapToGlobal(p));
    QApplication::sendEvent(grid->viewport(), &menuEvent);
    QCoreApplication::processEvents();
    ASSERT_FALSE(offered.isEmpty()) << "the table's menu pops up";
    EXPECT_TRUE(offered.contains(QStringLiteral("元件定位(&L)"))) << offered.join(u'|').toStdString();
    EXPECT_TRUE(locateEnabled);
    auto* ld = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(ld) << "Locate opens the ladder";
    const tagCoordinate cursor = ld->GetCursorModel().GetCursor();
    EXPECT_EQ(int(cursor.nRow), entry.m_nRow);
    EXPECT_EQ(int(cursor.nCol), entry.m_nCol);
}

// A new filter (and a regenerate) rebuilds the map where the user was: the cell found before stays
// current and its entries stay listed below. Ranges the dialog refuses leave it open.
TEST_F(CrossRefWindows, UsageFilterKeepsTheCellFound)
{
    SetUpProject();
    app->RebuildCrossReference();
    ASSERT_TRUE(OpenRecord(emFileElemUsage));
    auto* usage = qobject_cast<CCRTUsageView*>(frame->GetActiveView());
    ASSERT_TRUE(usage);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    auto* tabs = usage->findChild<QTabBar*>();
    ASSERT_TRUE(tabs);
    tabs->setCurrentIndex(int(CUsageGrid::Kinds().indexOf(QStringLiteral("D"))));
    QLineEdit* find = usage->FindEdit();
    QTest::mouseClick(find, Qt::LeftButton);
    QTest::keyClicks(find, QStringLiteral("202"));
    QTest::keyClick(find, Qt::Key_Return);
    const CFlexGridModel& map = usage->GetGrid()->Grid();
    ASSERT_EQ(usage->Rules()->GetCellElem(), QStringLiteral("D202"));
    const int row = map.Row(), col = map.Col(), top = map.TopRow();
    ASSERT_GT(top, 1);

    frame->Router().Route(ID_USAGE_FILTER);
    CFilterDlg* dlg = usage->FilterDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    QLineEdit* d = dlg->RangeEdit(6);  // the dialog's seventh kind is D
    QDialogButtonBox* buttons = dlg->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    QPushButton* ok = qobject_cast<QPushButton*>(buttons->buttons().front());
    ASSERT_EQ(buttons->buttonRole(ok), QDialogButtonBox::AcceptRole);
    // Past the last D, reversed, letters: each refused with the limits, the dialog stays.
    for (const char* bad : {"0-8000", "300-100", "1a-20"}) {
        d->selectAll();
        QTest::keyClicks(d, QString::fromLatin1(bad));
        (*prompt)->Clear();
        QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_EQ((*prompt)->Records().size(), 1u) << bad;
        EXPECT_TRUE((*prompt)->Records()[0].text.contains(QStringLiteral("7999"))) << bad;
        EXPECT_TRUE(dlg->isVisible()) << bad;
    }
    d->selectAll();
    QTest::keyClicks(d, QStringLiteral("100-299"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(map.Row(), row);
    EXPECT_EQ(map.Col(), col);
    EXPECT_EQ(map.TopRow(), top);
    EXPECT_EQ(usage->Rules()->GetCellElem(), QStringLiteral("D202"));
    // D10 is outside the range now: no mark in its cell.
    EXPECT_TRUE(map.TextMatrix(2, 1).isEmpty());
    // Regenerate from the menu keeps the place too.
    frame->Router().Route(ID_XREF_REGENERATE);
    EXPECT_EQ(map.Row(), row);
    EXPECT_EQ(map.TopRow(), top);
    EXPECT_EQ(usage->Rules()->GetCellElem(), QStringLiteral("D202"));
}

// Pictures of the two windows in the language the settings choose, at the scale of the run.
struct CrossRefPictures : CrossRefWindows, ::testing::WithParamInterface<DWORD> {
    void SetUp() override
    {
        language = GetParam();
        CrossRefWindows::SetUp();
    }
    void Save(QWidget& w, const QString& name)
    {
        QString why;
        const QString folder = frametest::PictureFolder(int(GetParam()), why);
        if (folder.isEmpty())
            GTEST_SKIP() << why.toStdString();
        QString suffix = GetParam() == 2052 ? QStringLiteral("-zh") : QStringLiteral("-en");
        if (qEnvironmentVariable("QT_SCALE_FACTOR") == u"2")
            suffix += QStringLiteral("-200");
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QDir().mkpath(folder);
        EXPECT_TRUE(w.grab().save(folder + u'/' + name + suffix + QStringLiteral(".png")));
    }
};

TEST_P(CrossRefPictures, TableAndUsageWindows)
{
    SetUpProject();
    app->RebuildCrossReference();
    ASSERT_TRUE(OpenRecord(emFileCrossRef));
    auto* view = qobject_cast<CCrossRefTblView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    Click(view->GetGrid(), 0, CCrossRefGrid::emColElement, false);
    frame->GetActiveChild()->showMaximized();
    Save(*frame, QStringLiteral("xref-table"));

    ASSERT_TRUE(OpenRecord(emFileElemUsage));
    auto* usage = qobject_cast<CCRTUsageView*>(frame->GetActiveView());
    ASSERT_TRUE(usage);
    frame->GetActiveChild()->showMaximized();
    auto* tabs = usage->findChild<QTabBar*>();
    tabs->setCurrentIndex(int(CUsageGrid::Kinds().indexOf(QStringLiteral("D"))));
    usage->FindEdit()->setText(QStringLiteral("100"));
    usage->OnFind();
    Save(*frame, QStringLiteral("usage-map"));
    usage->FilterDialog()->show();
    Save(*usage->FilterDialog(), QStringLiteral("usage-filter"));
    usage->FilterDialog()->hide();
}

INSTANTIATE_TEST_SUITE_P(Languages, CrossRefPictures, ::testing::Values(DWORD(2052), DWORD(1033)));

}  // namespace
