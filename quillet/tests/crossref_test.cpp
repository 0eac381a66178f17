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
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>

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

    // A click on the element header sorts the entries themselves (C0 first, D200..D203 in order).
    Click(view->GetGrid(), 0, CCrossRefGrid::emColElement, false);
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("C0"));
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
