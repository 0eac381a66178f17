/*
 * Tests the chart view from the inside out: first the model that turns keys and mouse positions
 * into a cursor and a selection, then the painter, then the widget that joins both to a document,
 * and last pictures for the eye. The model and painter tests work on a bare element map in drawing
 * units, with cells of 72 by 22 behind a margin of 5. The widget tests need the application
 * object, a document and a shown view, in that order, and events must be processed before
 * scrolling is checked. Zoom and cell size come from settings shared by the whole process, so
 * tests that change them put them back.
 */
#include "app/strovikapp.h"
#include "editors/sfc/sfcdocs.h"
#include "editors/sfc/sfcviewpainter.h"
#include "editors/sfc/tests/sfctestutil.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "resources/quillet_strings.h"
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <limits>
#include <memory>
#include <gtest/gtest.h>

namespace {

using sfctest::Elem;

// Files the element under its own key, which comes from the cell it was created with, so map
// position and coordinate cannot disagree.
void PutElem(CSFCElemMap& map, const SFCElemPtr& e)
{
    map.SetAt(e->GetItemKey(), e);
}

// S0 at (0,0), a transition at (1,0), S20 at (2,0), a block at (2,2).
struct ModelFixture {
    // Must stand before the model, which is initialised with it; members are built in the order of
    // declaration.
    CSFCElemMap map;
    CSFCViewModel model{map};
    ModelFixture()
    {
        PutElem(map, Elem(CSFCElemBase::emInitialStep, 0, 0, "S0"));
        PutElem(map, Elem(CSFCElemBase::emTransition, 1, 0));
        PutElem(map, Elem(CSFCElemBase::emStep, 2, 0, "S20"));
        PutElem(map, Elem(CSFCElemBase::emLadderBlock, 2, 2, "BLOCK"));
        // The coordinates expected in the tests rest on this size: cell (2,2) runs from 2 × 72 + 5
        // = 149 to 221 across and from 2 × 22 + 5 = 49 to 71 down.
        model.SetCellSize(72, 22);
        // Done after the elements are in, so S0 is found and the tests start with one element
        // selected.
        model.MoveCursorTo(tagCoordinate(0, 0));
    }
    // Centre of a cell in drawing units.
    std::pair<int, int> At(int row, int col) const { return {col * 72 + 5 + 36, row * 22 + 5 + 11}; }
};

}  // namespace

TEST(SFCViewModel, KeysAndMouseMoveTheCursorAndTheSelection)
{
    // What one input does and the state expected after it. The selection is a rectangle in drawing
    // units, while selected counts the elements in it, so an empty cell gives a full cell's
    // rectangle and a count of 0.
    struct Step {
        const char* what;
        std::function<void(ModelFixture&)> act;
        tagCoordinate cursor;
        tagSFCRect selection;
        int selected;
    };
    // The last argument is the height of the visible area, 230 here. With it Page Down takes the
    // cursor from row 0 to row 9, whose top is 9 × 22 + 5 = 203.
    const auto key = [](int k, int mods = 0) { return [k, mods](ModelFixture& f) { f.model.OnKey(k, mods, 22 * 10 + 10); }; };
    const auto down = [](int row, int col) {
        return [row, col](ModelFixture& f) {
            const auto [x, y] = f.At(row, col);
            f.model.OnLButtonDown(x, y);
        };
    };
    // A drag carries on from the state left by the click before it: the selection spreads from the
    // cursor's cell to the cell under the mouse, and the cursor stays put.
    const auto drag = [](int row, int col) {
        return [row, col](ModelFixture& f) {
            const auto [x, y] = f.At(row, col);
            f.model.OnDrag(x, y);
        };
    };
    // Played in order on one fixture.
    const Step steps[] = {
        {"start", [](ModelFixture&) {}, {0, 0}, {5, 5, 77, 27}, 1},
        {"down onto the transition", key(Qt::Key_Down), {1, 0}, {5, 27, 77, 49}, 1},
        {"right onto an empty cell", key(Qt::Key_Right), {1, 1}, {77, 27, 149, 49}, 0},
        {"end", key(Qt::Key_End), {1, 15}, {1085, 27, 1157, 49}, 0},
        {"right at the last column stays", key(Qt::Key_Right), {1, 15}, {1085, 27, 1157, 49}, 0},
        {"home", key(Qt::Key_Home), {1, 0}, {5, 27, 77, 49}, 1},
        {"ctrl+end: the last cell", key(Qt::Key_End, Qt::ControlModifier), {31, 15}, {1085, 687, 1157, 709}, 0},
        {"ctrl+home: the first cell", key(Qt::Key_Home, Qt::ControlModifier), {0, 0}, {5, 5, 77, 27}, 1},
        {"page down by ten cells", key(Qt::Key_PageDown), {9, 0}, {5, 203, 77, 225}, 0},
        {"page up", key(Qt::Key_PageUp), {0, 0}, {5, 5, 77, 27}, 1},
        {"click", down(2, 2), {2, 2}, {149, 49, 221, 71}, 1},
        {"drag up-left: the cursor stays", drag(0, 0), {2, 2}, {5, 5, 221, 71}, 4},
        {"left in a spread selection collapses it", key(Qt::Key_Left), {2, 1}, {77, 49, 149, 71}, 0},
        {"click far right of the grid: last column",
         [](ModelFixture& f) { f.model.OnLButtonDown(100000, 20); },
         {0, 15},
         {1085, 5, 1157, 27},
         0},
        {"click left of the margin: first column",
         [](ModelFixture& f) { f.model.OnLButtonDown(-3, 20); },
         {0, 0},
         {5, 5, 77, 27},
         1},
        {"up at the first row collapses onto itself", key(Qt::Key_Up), {0, 0}, {5, 5, 77, 27}, 1},
    };
    // Each row starts from the state the previous one left, so a step added or taken out changes
    // what those after it must expect. End, for example, goes to column 15 of the row reached two
    // steps earlier.
    ModelFixture f;
    for (const Step& s : steps) {
        s.act(f);
        EXPECT_EQ(f.model.GetCursor(), s.cursor) << s.what;
        EXPECT_EQ(f.model.GetSelectionRect(), s.selection) << s.what;
        EXPECT_EQ(f.model.GetSelectedCount(), s.selected) << s.what;
    }
}

TEST(SFCViewModel, DragEndAndRightClickKeepOrMoveTheCursor)
{
    ModelFixture f;
    auto [x0, y0] = f.At(0, 0);
    auto [x2, y2] = f.At(2, 2);
    f.model.OnLButtonDown(x0, y0);
    f.model.OnDrag(x2, y2);
    f.model.OnLButtonUp(x2, y2);
    // Releasing puts the cursor under the mouse without touching the selection.
    EXPECT_EQ(f.model.GetCursor(), tagCoordinate(2, 2));
    EXPECT_EQ(f.model.GetSelectedCount(), 4);
    // A right click inside the selection keeps it; outside it moves the cursor.
    auto [x1, y1] = f.At(1, 1);
    // The right click leaves the cursor for later, so that a command on the spread selection still
    // finds its four elements.
    f.model.OnRButtonDown(x1, y1);
    EXPECT_EQ(f.model.GetSelectedCount(), 4);
    // Now the cursor goes to the cell of that right click. The cell (1,1) is empty, so the
    // selection shrinks to it and counts no element.
    EXPECT_TRUE(f.model.SyncCursorToMouse());
    EXPECT_EQ(f.model.GetCursor(), tagCoordinate(1, 1));
    EXPECT_EQ(f.model.GetSelectedCount(), 0);
    auto [x5, y5] = f.At(5, 5);
    f.model.OnRButtonDown(x5, y5);
    // Outside the selection there is nothing to keep, and the cursor has moved without a call to
    // SyncCursorToMouse.
    EXPECT_EQ(f.model.GetCursor(), tagCoordinate(5, 5));
    // Enter asks for the element edit only on exactly one element.
    EXPECT_EQ(f.model.OnKey(Qt::Key_Return, 0, 200), CSFCViewModel::emKeyIgnored);
    // The cursor stood on the empty cell (5,5), where Enter was ignored; (2,0) holds S20, so the
    // same key now asks for the edit.
    f.model.MoveCursorTo(tagCoordinate(2, 0));
    EXPECT_EQ(f.model.OnKey(Qt::Key_Return, 0, 200), CSFCViewModel::emKeyEditElement);
    // The key is answered with a code for the caller to act on, as with Enter.
    EXPECT_EQ(f.model.OnKey(Qt::Key_Delete, 0, 200), CSFCViewModel::emKeyDelete);
}

TEST(SFCViewModel, CursorCommandEnableRules)
{
    using M = CSFCViewModel;
    struct Case {
        tagCoordinate at;
        M::EnumCursorCmd cmd;
        bool enabled;
    };
    // The rules are not symmetrical. Up, Left, Home and Top are off in the first cell, yet Down
    // and Bottom stay on in the last one, (31,15). Top is on at (0,3) although the row is already
    // 0, because the column is not.
    const Case cases[] = {
        {{0, 0}, M::emUp, false},      {{0, 0}, M::emLeft, false},  {{0, 0}, M::emHome, false}, {{0, 0}, M::emTop, false},
        {{0, 0}, M::emDown, true},     {{0, 0}, M::emRight, true},  {{0, 3}, M::emHome, true},  {{0, 3}, M::emTop, true},
        {{31, 15}, M::emBottom, true}, {{31, 15}, M::emDown, true}, {{4, 0}, M::emUp, true},
    };
    ModelFixture f;
    for (const Case& c : cases) {
        f.model.MoveCursorTo(c.at);
        EXPECT_EQ(f.model.CanCursorCmd(c.cmd), c.enabled) << c.at.nRow << "," << c.at.nCol << " cmd " << int(c.cmd);
    }
    // A cell outside the grid shown is refused and changes nothing.
    f.model.MoveCursorTo(tagCoordinate(2, 0));
    // The grid begins with 32 rows and 16 columns counted from 0, so row 32 and column 16 are the
    // first ones outside.
    EXPECT_FALSE(f.model.MoveCursorTo(tagCoordinate(32, 0)));
    EXPECT_FALSE(f.model.MoveCursorTo(tagCoordinate(0, 16)));
    EXPECT_EQ(f.model.GetCursor(), tagCoordinate(2, 0));
    // S20 is still selected: a refused move leaves the selection alone as well as the cursor.
    EXPECT_EQ(f.model.GetSelectedCount(), 1);
}

TEST(SFCViewModel, GridGrowsWithTheChartAndNeverShrinks)
{
    CSFCElemMap map;
    CSFCViewModel model(map);
    // The arguments are the last used row and column, and -1 stands for a chart without elements;
    // the grid then keeps its least size of 32 by 16.
    EXPECT_TRUE(model.GrowToChart(-1, -1));
    EXPECT_EQ(model.RowCount(), 32);
    EXPECT_EQ(model.ColCount(), 16);
    // Last row 40 means 41 rows in use, and one empty row follows, which makes 42; columns go the
    // same way, from 20 to 22.
    EXPECT_TRUE(model.GrowToChart(40, 20));
    EXPECT_EQ(model.RowCount(), 42);
    EXPECT_EQ(model.ColCount(), 22);
    EXPECT_TRUE(model.GrowToChart(3, 2));  // elements deleted
    EXPECT_EQ(model.RowCount(), 42);
    EXPECT_EQ(model.ColCount(), 22);
    // The grid's last row and column: no empty one after them.
    const long maxRows = long(CSFCElemBase::GetMaxRows()), maxCols = long(CSFCElemBase::GetMaxCols());
    // The last permitted index fills the grid exactly: maxRows - 1 gives maxRows rows, not one
    // more as in the smaller charts.
    EXPECT_TRUE(model.GrowToChart(maxRows - 1, maxCols - 1));
    EXPECT_EQ(model.RowCount(), maxRows);
    EXPECT_EQ(model.ColCount(), maxCols);
    // An index past the limit is refused with false.
    EXPECT_FALSE(model.GrowToChart(maxRows + 1, 0));
    // No cell size was set on this model, so 72 is its own default; the 10 is the margin of 5 on
    // both sides.
    EXPECT_EQ(model.ExtentWidth(), int(maxCols) * 72 + 10);
}

TEST(SFCViewModel, SelectionTellsOnlyTheChangedElementsAndTipsMarkEmptyLadders)
{
    ModelFixture f;
    auto [x2, y2] = f.At(2, 2);
    // No button press comes first, so the drag spreads from the cursor's cell, where the fixture
    // left it.
    f.model.OnDrag(x2, y2);  // from (0,0): four elements
    EXPECT_EQ(f.model.GetSelectedCount(), 4);
    // S0 was selected before, so of the four elements just three changed their state.
    EXPECT_EQ(f.model.GetLastChangeCount(), 3);
    f.model.SetSelectionRect(f.model.CellRect(tagCoordinate(2, 0)));
    // S20 stays selected while S0, the transition and the block drop out, which makes three
    // changes again.
    EXPECT_EQ(f.model.GetLastChangeCount(), 3);
    // An empty rectangle is answered with -1, which sets it apart from a valid one that holds no
    // element.
    EXPECT_EQ(f.model.SelectInRect(tagSFCRect{}), -1);

    auto [x0, y0] = f.At(0, 0);
    EXPECT_EQ(f.model.ToolTipText(x0, y0), QStringLiteral("S0*"));
    auto [x1, y1] = f.At(1, 1);
    EXPECT_EQ(f.model.ToolTipText(x1, y1), QString());
    // A ladder that holds an element drops the mark.
    CLDData* ladder = f.map.At(tagCoordinate(0, 0))->GetLDData();
    ASSERT_NE(ladder, nullptr);
    LDElemPtr contact = CLDData::CreateCorrespondElem(CLDElement::emOpenContact);
    // Goes straight into the ladder's own map without telling the model; the next tip is right
    // because the text is worked out when asked for.
    ladder->m_mapElems.Put(contact);
    EXPECT_EQ(f.model.ToolTipText(x0, y0), QStringLiteral("S0"));
}

TEST(SFCViewPainter, DrawsOnlyWhatMeetsTheRegionAndMarksActiveSteps)
{
    CSFCElemMap map;
    // Even rows hold steps and odd rows transitions, so row 10, marked active further down, is a
    // step.
    for (std::uint32_t r = 0; r < 1000; ++r)
        PutElem(map, Elem(r % 2 ? CSFCElemBase::emTransition : CSFCElemBase::emStep, r, 0, "S20"));
    QImage image(300, 200, QImage::Format_RGB32);
    QPainter p(&image);
    tagSFCPaintState s;
    // Set to match the 1000 rows of the map.
    s.rows = 1000;
    tagSFCPaintStyle style;
    // Rows 10 to 14 (one row of text overflow on the left is allowed for).
    const tagSFCRect area{0, 10 * 22 + 5, 300, 15 * 22 + 5};
    // Moves the area's top to the image's first line, since the painter draws at chart coordinates
    // and the image is just 200 high.
    p.translate(0, -area.top);
    EXPECT_EQ(g_DrawSFCChart(p, map, area, s, style), 5);
    // Active steps fill their box with the watch colour.
    std::set<std::uint32_t> active{CSFCElemBase::GetItemKeyByCoordinate(tagCoordinate(10, 0))};
    // The state holds a pointer to the set, so the set has to live until the last drawing with
    // this state.
    s.activeKeys = &active;
    g_DrawSFCChart(p, map, area, s, style);
    p.end();
    // Row 10 now starts at y 0 of the image. The point is 12 to the right of the cell's centre, 5
    // + 36, and 4 below the cell's top.
    EXPECT_EQ(image.pixelColor(5 + 36 + 12, 4), style.watch);
    // The protected notice draws no element.
    QImage other(50, 50, QImage::Format_RGB32);
    QPainter q(&other);
    s.isProtected = true;
    // The same map and area gave 5 above, so the 0 comes from the protected flag alone.
    EXPECT_EQ(g_DrawSFCChart(q, map, area, s, style), 0);
}

namespace {
struct ViewFixture {
    CStrovikApp app;
    CSFCDoc doc;
    // Owned by the fixture and deleted in its destructor's body, which runs before the members go,
    // so the view is gone while document and application still exist.
    CSFCView* view = new CSFCView;
    explicit ViewFixture(int zoomPercent = 100)
    {
        // Set on each construction, because the value is shared by the process and another test
        // may have left its own. It must be in place before OnInitialUpdate, for the view is
        // expected to start with it.
        CResourceCenter::Instance()->SetInt(QStringLiteral("nZoomScale"), zoomPercent);
        CSFCElemList list;
        // Fills rows 0 to 59 of column 0, steps on the even rows and transitions on the odd ones.
        for (std::uint32_t r = 0; r < 60; r += 2) {
            list.push_back(Elem(CSFCElemBase::emStep, r, 0, "S20"));
            list.push_back(Elem(CSFCElemBase::emTransition, r + 1, 0));
        }
        doc.PlaceElements(&list);
        view->SetDocument(&doc);
        // Small on purpose: cell (50,12) begins at 869 across and 1105 down, far outside 400 by
        // 300, so reaching it needs scrolling both ways.
        view->resize(400, 300);
        view->OnInitialUpdate();
        view->show();
        // Delivers the events that showing and resizing have queued, so the scroll range fits the
        // real size before a test uses it.
        QApplication::processEvents();
    }
    ~ViewFixture() { delete view; }
};
}  // namespace

TEST(SFCView, ZoomClampsAndIgnoresChangesBelowTheTolerance)
{
    ViewFixture f(125);
    EXPECT_FLOAT_EQ(f.view->GetZoomFactor(), 1.25f);
    // 100 drawing units are 125 pixels.
    std::int64_t x = 100, y = 100;
    // Converts both values in place: 100 × 1.25 = 125.
    f.view->LogicalToDevice(x, y, false, true);
    EXPECT_EQ(x, 125);
    EXPECT_EQ(y, 125);
    f.view->SetZoomFactor(0.1f);
    // The factor is held between 0.2 and 10: 0.1 is raised to the lower end, and 20 is cut to the
    // upper one.
    EXPECT_FLOAT_EQ(f.view->GetZoomFactor(), 0.2f);
    f.view->SetZoomFactor(20.0f);
    EXPECT_FLOAT_EQ(f.view->GetZoomFactor(), 10.0f);
    // Brings the factor back to what the stored setting of 125 says, so that applying the setting
    // finds no difference.
    f.view->SetZoomFactor(1.25f);
    EXPECT_FALSE(f.view->ApplyZoomSetting());  // unchanged setting: nothing happens
    CResourceCenter::Instance()->SetInt(QStringLiteral("nZoomScale"), 200);
    EXPECT_TRUE(f.view->ApplyZoomSetting());
    EXPECT_FLOAT_EQ(f.view->GetZoomFactor(), 2.0f);
    // The extent follows: (rows × 22 + 10) × zoom.
    EXPECT_EQ(f.view->GetTotalHeight(), std::int64_t((f.view->GetModel()->RowCount() * 22 + 10) * 2));
    CResourceCenter::Instance()->SetInt(QStringLiteral("nZoomScale"), 100);
}

TEST(SFCView, CursorMovesScrollTheCellIntoView)
{
    ViewFixture f;
    ASSERT_NE(f.view->GetModel(), nullptr);
    // The last element is on row 59, so 60 rows are in use and one empty row follows.
    EXPECT_EQ(f.view->GetModel()->RowCount(), 61);
    f.view->MoveCursorTo(tagCoordinate(50, 12));
    EXPECT_GT(f.view->GetScrollY(), 0);
    EXPECT_GT(f.view->GetScrollX(), 0);
    // Both rectangles are in drawing units and can be compared edge by edge; the cell must lie
    // wholly within the visible part.
    const tagSFCRect v = f.view->GetClientArea(), cell = f.view->GetModel()->CellRect(tagCoordinate(50, 12));
    EXPECT_LE(v.left, cell.left);
    EXPECT_GE(v.right, cell.right);
    EXPECT_LE(v.top, cell.top);
    EXPECT_GE(v.bottom, cell.bottom);
    // Back to the first cell: the left margin shows again, the top margin does not.
    f.view->MoveCursorTo(tagCoordinate(0, 0));
    EXPECT_EQ(f.view->GetScrollX(), 0);
    EXPECT_EQ(f.view->GetScrollY(), 5);
    // The status pane's position: one-based row and column.
    quillet_InitStringResources();
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    // The text is padded with blanks, which simplified() reduces, so the check does not depend on
    // the width of the padding.
    EXPECT_EQ(f.view->CursorPositionText().simplified(), QStringLiteral("行: 1, 列: 1"));
    f.view->MoveCursorTo(tagCoordinate(50, 12));
    EXPECT_EQ(f.view->CursorPositionText().simplified(), QStringLiteral("行: 51, 列: 13"));
    // Delete through the key clears the selected element as one undo step.
    f.view->MoveCursorTo(tagCoordinate(2, 0));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Sent directly to the view, so the test needs no keyboard focus.
    QApplication::sendEvent(f.view, &del);
    EXPECT_FALSE(f.doc.GetSFCMap()->At(tagCoordinate(2, 0)));
    // The cursor has not moved; the count falls to 0 because the cell under it is now empty, and
    // rises to 1 again after the undo.
    EXPECT_EQ(f.view->GetSelectedCount(), 0);
    f.doc.Undo();
    EXPECT_TRUE(f.doc.GetSFCMap()->At(tagCoordinate(2, 0)));
    EXPECT_EQ(f.view->GetSelectedCount(), 1);
}

// Cell sizes from a hand-edited settings file, however large, keep every cell of the largest
// chart within the drawing units the view works in: the last cell is reached by the keys, shown,
// and hit by a click, and so is the first again.
TEST(SFCView, HugeCellSizesFromTheSettingsKeepTheLargestChartInReach)
{
    const std::uint32_t lastRow = CSFCElemBase::GetMaxRows() - 1, lastCol = CSFCElemBase::GetMaxCols() - 1;
    // The largest int, 1 048 576 and the limit itself must all end at nMaxCellSize: the first two
    // are cut down, and the third passes unchanged.
    for (int side : {std::numeric_limits<int>::max(), 1 << 20, CSFCViewModel::nMaxCellSize}) {
        SCOPED_TRACE(side);
        CStrovikApp app;
        CResourceCenter::Instance()->SetInt(QStringLiteral("nZoomScale"), 100);
        // Stored before the view is made, so the view meets the size on its first update.
        CResourceCenter::Instance()->SetInt(QStringLiteral("SFCOneGridWidth"), side);
        CResourceCenter::Instance()->SetInt(QStringLiteral("SFCOneGridHeight"), side);
        CSFCDoc doc;
        // One element in each corner of the largest chart; the one in the last cell makes the grid
        // grow to its full size.
        CSFCElemList list{Elem(CSFCElemBase::emInitialStep, 0, 0, "S0"), Elem(CSFCElemBase::emStep, lastRow, lastCol, "S20")};
        doc.PlaceElements(&list);
        const std::unique_ptr<CSFCView> view = std::make_unique<CSFCView>();
        view->SetDocument(&doc);
        view->resize(400, 300);
        view->OnInitialUpdate();
        view->show();
        QApplication::processEvents();
        const CSFCViewModel* model = view->GetModel();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->CellWidth(), CSFCViewModel::nMaxCellSize);
        EXPECT_EQ(model->CellHeight(), CSFCViewModel::nMaxCellSize);
        ASSERT_EQ(model->RowCount(), int(lastRow) + 1);

        QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(model->GetCursor(), tagCoordinate(lastRow, lastCol));
        const tagSFCRect cell = model->CellRect(tagCoordinate(lastRow, lastCol));
        EXPECT_EQ(cell.bottom - cell.top, CSFCViewModel::nMaxCellSize);
        const tagSFCRect shown = view->GetClientArea();
        // Half the difference is added to the near edge, as the sum of two large edges could
        // overflow an int.
        const int midX = shown.left + (shown.right - shown.left) / 2, midY = shown.top + (shown.bottom - shown.top) / 2;
        EXPECT_TRUE(cell.Contains(midX, midY)) << midX << "," << midY;
        // The click is given in widget pixels, so hitting the last cell also shows that the way
        // back from pixels to drawing units holds at these sizes.
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, view->GetClientRect().center());
        EXPECT_EQ(model->GetCursor(), tagCoordinate(lastRow, lastCol));

        QTest::keyClick(view.get(), Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(model->GetCursor(), tagCoordinate(0, 0));
        // One pixel from the corner, where the margin may lie, still counts as the first cell.
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_EQ(model->GetCursor(), tagCoordinate(0, 0));
    }
    // The settings outlive this test, and others compute their coordinates from cells of 72 by 22.
    CResourceCenter::Instance()->SetInt(QStringLiteral("SFCOneGridWidth"), 72);
    CResourceCenter::Instance()->SetInt(QStringLiteral("SFCOneGridHeight"), 22);
}

TEST(SFCView, InsertRowWarnsOnceOnlyWhenTheChartIsFull)
{
    ViewFixture f;
    quillet_InitStringResources();
    // Takes the place of message boxes: prompts are recorded, and the test does not wait for an
    // answer.
    CScopedScriptedPrompt prompt;
    // A warning counts whether its record carries the string's number or its loaded text, which is
    // why the string resources are set up first.
    const auto warnings = [&] {
        return std::count_if(prompt->Records().begin(), prompt->Records().end(), [](const CScriptedPrompt::Record& r) {
            return r.id == 62818 || r.text == g_LoadString(62818);
        });
    };
    // The last row of the grid holds an element: one warning, whichever row the cursor is on.
    const std::uint32_t last = CSFCElemBase::GetMaxRows() - 1;
    CSFCElemList bottom{Elem(CSFCElemBase::emStep, last, 0, "S21")};
    f.doc.PlaceElements(&bottom);
    // The chart's content before the attempts. A refused insertion has to leave these bytes equal,
    // so no row may have been shifted halfway.
    const QByteArray full = f.doc.GetSFCData()->Snapshot();
    for (std::uint32_t row : {0u, last}) {
        // Drops the records of the previous pass, so that the count belongs to this cursor row
        // alone.
        prompt->Clear();
        f.view->MoveCursorTo(tagCoordinate(row, 0));
        f.view->RunCommand(ID_ROW_INSERT);
        EXPECT_EQ(warnings(), 1) << "cursor on row " << row;
        EXPECT_EQ(f.doc.GetSFCData()->Snapshot(), full);
    }
    // Below the last used row there is nothing to shift and nothing to say, down to the grid's end.
    f.doc.Undo();
    // The undo has taken S21 away again, so the last used row is 59. Row 60 is the first with
    // nothing at or below it, and the last row of the grid is the other end of that range.
    for (std::uint32_t row : {60u, last}) {
        prompt->Clear();
        f.view->MoveCursorTo(tagCoordinate(row, 0));
        f.view->RunCommand(ID_ROW_INSERT);
        EXPECT_EQ(warnings(), 0) << "cursor on row " << row;
    }
}

// ---- Pictures of the chart view (written when QUILLET_SCREENSHOT_DIR is set; run once more with
// QT_SCALE_FACTOR=2 for the pictures at 200 %).

namespace {
// Reads the texts from the source tree, in the file named after the language number, such as
// 2052.tsv. A failed load is reported, and the test goes on.
void UseSFCLanguage(int language)
{
    CStringTable table;
    const QString path = QDir::cleanPath(g_SourcePath(QStringLiteral("resources/strings/quillet/%1.tsv")).arg(language));
    EXPECT_TRUE(table.Load(path)) << path.toStdString();
    g_SetStringTables(table, table, language);
}

SFCElemPtr Transition(std::uint32_t row, std::uint32_t col, const QString& comment)
{
    SFCElemPtr t = Elem(CSFCElemBase::emTransition, row, col);
    t->SetComment(comment);
    return t;
}

// The four numbers say on which sides the line leaves its cell: 1, 1, 0, 1 joins up, down and
// right. A parallel of 1 makes it part of a parallel branch.
SFCElemPtr Line(std::uint32_t row, std::uint32_t col, int up, int down, int left, int right, int parallel = 0)
{
    return CSFCElemBase::CreateLine(tagCoordinate(row, col), up, down, left, right, parallel);
}

// A selective branch, a parallel branch, a jump back, a reset and a ladder block.
CSFCElemList PictureChart(bool chinese)
{
    const auto tr = [chinese](const char* zh, const char* en) { return QString::fromUtf8(chinese ? zh : en); };
    // Rows 3 and 7 open and close the selective branch, rows 10 and 12 the parallel one. Each is
    // built of three cells: in row 3 the first leads down and on to the right, the second passes
    // from left to right, and the third turns down into column 3.
    CSFCElemList l{
        Elem(CSFCElemBase::emInitialStep, 0, 1, "S0"),
        Elem(CSFCElemBase::emLadderBlock, 0, 4, "INIT"),
        Transition(1, 1, tr("X0 启动", "X0 start")),
        Elem(CSFCElemBase::emStep, 2, 1, "S20"),
        Line(3, 1, 1, 1, 0, 1),
        Line(3, 2, 0, 0, 1, 1),
        Line(3, 3, 0, 1, 1, 0),
        Transition(4, 1, tr("X1 手动", "X1 manual")),
        Transition(4, 3, tr("X2 自动", "X2 auto")),
        Elem(CSFCElemBase::emStep, 5, 1, "S21"),
        Elem(CSFCElemBase::emStep, 5, 3, "S22"),
        Transition(6, 1, QStringLiteral("X3")),
        Transition(6, 3, QStringLiteral("X4")),
        Line(7, 1, 1, 1, 0, 1),
        Line(7, 2, 0, 0, 1, 1),
        Line(7, 3, 1, 0, 1, 0),
        Elem(CSFCElemBase::emStep, 8, 1, "S23"),
        Transition(9, 1, tr("T0 延时到", "T0 elapsed")),
        Line(10, 1, 1, 1, 0, 1, 1),
        Line(10, 2, 0, 0, 1, 1, 1),
        Line(10, 3, 0, 1, 1, 0, 1),
        Elem(CSFCElemBase::emStep, 11, 1, "S24"),
        Elem(CSFCElemBase::emStep, 11, 3, "S25"),
        Line(12, 1, 1, 1, 0, 1, 1),
        Line(12, 2, 0, 0, 1, 1, 1),
        Line(12, 3, 1, 0, 1, 0, 1),
        Transition(13, 1, tr("X5 停止", "X5 stop")),
        Elem(CSFCElemBase::emJump, 14, 1, "S0"),
        Elem(CSFCElemBase::emReset, 14, 3, "S30"),
    };
    return l;
}
}  // namespace

// The parameter is the language number, so the same chart is drawn once for each language.
class SFCPictures : public ::testing::TestWithParam<int> {};

TEST_P(SFCPictures, ChartWithBranchesAndASelection)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("QUILLET_SCREENSHOT_DIR"));
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    const int language = GetParam();
    UseSFCLanguage(language);
    CStrovikApp app;
    CResourceCenter::Instance()->SetInt(QStringLiteral("nZoomScale"), 100);
    CSFCDoc doc;
    CSFCElemList chart = PictureChart(language == 2052);
    doc.PlaceElements(&chart);
    // The steps S20 and S21 have actions in their inner ladders.
    for (const char* step : {"S20", "S21"}) {
        for (const auto& [key, e] : *doc.GetSFCMap())
            if (e->GetSoftAddr() == QLatin1String(step)) {
                LDElemPtr contact = CLDData::CreateCorrespondElem(CLDElement::emOpenContact);
                contact->m_strText = QStringLiteral("X0");
                // The contact goes into the step's own ladder, so these two steps no longer count
                // as having an empty one.
                e->GetLDData()->m_mapElems.Put(contact);
            }
    }
    CSFCView view;
    view.SetDocument(&doc);
    view.resize(560, 400);
    view.OnInitialUpdate();
    // Comes before the selection is set, because moving the cursor reduces the selection to the
    // cursor's cell.
    view.MoveCursorTo(tagCoordinate(4, 1));
    const tagCoordinate far(6, 3);
    const tagSFCRect a = view.GetModel()->CellRect(tagCoordinate(4, 1)), b = view.GetModel()->CellRect(far);
    // Spans from the top left of cell (4,1) to the bottom right of (6,3), so the picture shows a
    // selection across both arms of the branch.
    view.SetSelectionRect({a.left, a.top, b.right, b.bottom});
    // Undoes whatever scrolling the cursor move caused, so the picture begins at the chart's
    // corner.
    view.ScrollToPosition(0, 0);
    view.show();
    QApplication::processEvents();
    // Language and scale go into the name, so the runs do not overwrite one another: English at
    // double scale ends in "-en-200".
    const QString suffix = (language == 1033 ? QStringLiteral("-en") : QStringLiteral("-zh")) +
                           (qgetenv("QT_SCALE_FACTOR") == "2" ? QStringLiteral("-200") : QString());
    QDir().mkpath(folder);
    EXPECT_TRUE(view.grab().save(folder + QStringLiteral("/sfc-chart") + suffix + QStringLiteral(".png")));
    // Takes the loaded texts out again, so that later tests do not inherit this language.
    g_SetStringTables({}, {});
}

INSTANTIATE_TEST_SUITE_P(Pictures, SFCPictures, ::testing::Values(2052, 1033));
