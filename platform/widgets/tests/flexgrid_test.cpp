#include "platform/widgets/flexgrid.h"
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {
void Press(QWidget* w, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}
}

// The view shows the model and routes its editors through the model's protocol.
TEST(FlexGridView, EditorsFollowTheModelProtocol)
{
    CFlexGrid view;
    CFlexGridModel& g = view.Grid();
    g.SetRows(3);
    g.SetCols(3);
    g.SetColumnTitles("|A|B");
    g.SetColComboList(2, QString::fromUtf8("高|低"));
    g.SetEditable(CFlexGridModel::EditKbdMouse);
    g.SetColWidth(1, 1500);
    g.SetColHidden(2, false);
    view.resize(400, 200);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.CellRect(1, 1).width(), 100);

    bool refuse = true;
    g.Events.ValidateEdit = [&](int, int, bool& cancel) { cancel = refuse; };

    // A combo column edits through a drop-down of the list.
    ASSERT_TRUE(g.EditCell(1, 2));
    auto* combo = qobject_cast<QComboBox*>(view.EditorWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    combo->setCurrentIndex(1);
    EXPECT_EQ(g.EditText(), QString::fromUtf8("低"));
    // Return with a refused validation keeps the editor open; accepted, the editor closes.
    Press(combo, Qt::Key_Return);
    EXPECT_TRUE(g.IsEditing());
    EXPECT_NE(view.EditorWidget(), nullptr);
    refuse = false;
    Press(combo, Qt::Key_Return);
    EXPECT_FALSE(g.IsEditing());
    EXPECT_EQ(g.TextMatrix(1, 2), QString::fromUtf8("低"));
    QApplication::processEvents();

    // A plain column edits through a line edit; Escape keeps the cell.
    ASSERT_TRUE(g.EditCell(2, 1));
    auto* line = qobject_cast<QLineEdit*>(view.EditorWidget());
    ASSERT_NE(line, nullptr);
    line->setText("typed");
    Press(line, Qt::Key_Escape);
    EXPECT_FALSE(g.IsEditing());
    EXPECT_EQ(g.TextMatrix(2, 1), "");
    QApplication::processEvents();

    // Committing from the model (the frame's Return before save) closes the widget.
    ASSERT_TRUE(g.EditCell(2, 1));
    g.SetEditText("done");
    ASSERT_TRUE(g.CommitEdit());
    EXPECT_EQ(view.EditorWidget(), nullptr);
    EXPECT_EQ(g.TextMatrix(2, 1), "done");
    QApplication::processEvents();

    // Typing on the grid opens the editor with the typed character, unless BeforeEdit refuses.
    g.Events.BeforeEdit = [](int, int col, bool& cancel) { cancel = col == 2; };
    ASSERT_TRUE(g.SetRowCol(1, 1));
    Press(&view, Qt::Key_Q, "q");
    ASSERT_TRUE(g.IsEditing());
    line = qobject_cast<QLineEdit*>(view.EditorWidget());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "q");
    Press(line, Qt::Key_Return);
    EXPECT_EQ(g.TextMatrix(1, 1), "q");
    QApplication::processEvents();
    ASSERT_TRUE(g.SetRowCol(1, 2));
    Press(&view, Qt::Key_Q, "q");
    EXPECT_FALSE(g.IsEditing());
    EXPECT_EQ(view.EditorWidget(), nullptr);
}

TEST(FlexGridView, FixedRowsAndColumnsStayInPlaceWhileTheDataScroll)
{
    CFlexGrid view;
    CFlexGridModel& g = view.Grid();
    g.SetRows(10001);
    g.SetColumnTitles("|A|B");
    g.SetCols(30);
    g.SetTextMatrix(500, 0, " 500 ");
    g.SetTextMatrix(500, 1, "row 500");
    view.resize(400, 300);
    view.show();
    view.SyncLayout();
    const int rowH = view.DefaultRowHeight();
    EXPECT_EQ(view.CellRect(0, 1).top(), 0);
    EXPECT_EQ(view.CellRect(1, 1).top(), rowH);

    // Scrolling by the scroll bar moves the data rows under the header; row 0 and column 0 stay.
    view.verticalScrollBar()->setValue(499);
    EXPECT_EQ(g.TopRow(), 500);
    EXPECT_EQ(view.CellRect(0, 1).top(), 0);
    EXPECT_EQ(view.CellRect(500, 1).top(), rowH);
    EXPECT_FALSE(view.CellRect(1, 1).isValid());
    const QRect header = view.CellRect(500, 0);
    EXPECT_EQ(header.left(), 0);
    view.horizontalScrollBar()->setValue(10);
    EXPECT_EQ(g.LeftCol(), 11);
    EXPECT_EQ(view.CellRect(500, 0).left(), 0);
    EXPECT_FALSE(view.CellRect(500, 1).isValid());
    int row = -1, col = -1;
    ASSERT_TRUE(view.CellAt(QPoint(5, 2), row, col));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);

    // Moving the cursor below the screen scrolls it into view.
    view.horizontalScrollBar()->setValue(0);
    ASSERT_TRUE(g.SetRowCol(9000, 1));
    EXPECT_LE(g.TopRow(), 9000);
    EXPECT_GE(g.BottomRow(), 9000);
    EXPECT_TRUE(view.CellRect(9000, 1).isValid());
}

// A grid that asks for its texts has a row for each of millions of entries: the scroll bar
// reaches the last one and it is painted, with the fixed part's edges drawn all the way down.
TEST(FlexGridView, TheLastOfMillionsOfRowsIsReachedAndShown)
{
    constexpr int kEntries = 2600000;
    CFlexGrid view;
    CFlexGridModel& g = view.Grid();
    g.SetTextSource([](int row, int col) { return row == 0 ? QStringLiteral("head") : QStringLiteral("%1/%2").arg(row).arg(col); });
    g.SetCols(3);
    ASSERT_TRUE(g.SetRows(kEntries + 1));
    view.resize(400, 300);
    view.show();
    view.SyncLayout();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    EXPECT_EQ(g.BottomRow(), kEntries);
    const QRect last = view.CellRect(kEntries, 1);
    ASSERT_TRUE(last.isValid());
    EXPECT_LE(last.bottom(), view.viewport()->height());
    const QImage shot = view.viewport()->grab().toImage();
    // The fixed part is the header row and the first column: their last pixels are its edges.
    const QRect corner = view.CellRect(0, 0);
    ASSERT_TRUE(corner.isValid());
    const QColor dark = view.palette().color(QPalette::Dark);
    for (int y = 0; y < shot.height(); y += 7)
        ASSERT_EQ(shot.pixelColor(corner.right(), y).rgb(), dark.rgb()) << y;
    for (int x = 0; x < shot.width(); x += 7)
        ASSERT_EQ(shot.pixelColor(x, corner.bottom()).rgb(), dark.rgb()) << x;
    // Nothing but the painted texts tells the last entry is there: its cell is not blank.
    const QImage cell = shot.copy(last.adjusted(2, 2, -2, -2));
    bool inked = false;
    for (int y = 0; y < cell.height() && !inked; ++y)
        for (int x = 0; x < cell.width() && !inked; ++x)
            inked = cell.pixelColor(x, y) != cell.pixelColor(0, 0);
    EXPECT_TRUE(inked);
}

TEST(FlexGridView, CursorSelectionAndColumnResizing)
{
    CFlexGrid view;
    CFlexGridModel& g = view.Grid();
    g.SetRows(6);
    g.SetCols(5);
    g.SetColWidth(1, 1500);
    g.SetAllowUserResizing(3);
    view.resize(500, 300);
    view.show();
    view.SyncLayout();
    EXPECT_EQ(view.CellRect(1, 1).width(), 100);

    // A click moves the cursor, shift-click extends the selection; the row header selects a row.
    auto click = [&](int row, int col, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPoint p = view.CellRect(row, col).center();
        QMouseEvent press(QEvent::MouseButtonPress, p, view.viewport()->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, mods);
        QApplication::sendEvent(view.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, view.viewport()->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, mods);
        QApplication::sendEvent(view.viewport(), &release);
    };
    click(2, 1);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Col(), 1);
    click(4, 3, Qt::ShiftModifier);
    int r1, c1, r2, c2;
    ASSERT_TRUE(g.GetSelection(r1, c1, r2, c2));
    EXPECT_EQ(QRect(QPoint(c1, r1), QPoint(c2, r2)), QRect(QPoint(1, 2), QPoint(3, 4)));
    click(3, 0);
    ASSERT_TRUE(g.GetSelection(r1, c1, r2, c2));
    EXPECT_EQ(QRect(QPoint(c1, r1), QPoint(c2, r2)), QRect(QPoint(1, 3), QPoint(4, 3)));
    Press(&view, Qt::Key_Down);
    EXPECT_EQ(g.Row(), 4);

    // Dragging a column edge in the header row resizes it and reports the column.
    int resized = -1;
    QObject::connect(&view, &CFlexGrid::ColumnResized, [&](int c) { resized = c; });
    const QRect h = view.CellRect(0, 1);
    const QPoint from(h.right() + 1, h.center().y()), to(h.right() + 41, h.center().y());
    QMouseEvent press(QEvent::MouseButtonPress, from, view.viewport()->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
    QMouseEvent move(QEvent::MouseMove, to, view.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, view.viewport()->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &release);
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(g.ColWidth(1), 140 * CFlexGridModel::kTwipsPerPixel);

    g.SetColHidden(4, true);
    view.SyncLayout();
    EXPECT_FALSE(view.CellRect(1, 4).isValid());
}

// Enter ends an edit and goes on to the grid's owner, which moves to the next cell; a grid the
// user types into keeps Enter from the dialog around it, also after a choice from a drop-down.
TEST(FlexGridView, EnterMovesOnAndStaysInsideTheDialog)
{
    QDialog dialog;
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* view = new CFlexGrid(&dialog);
    view->setGeometry(0, 30, 400, 200);
    CFlexGridModel& g = view->Grid();
    g.SetRows(4);
    g.SetCols(3);
    g.SetColComboList(2, QStringLiteral("RTU|ASCII"));
    g.SetEditable(CFlexGridModel::EditKbdMouse);
    dialog.show();
    QApplication::processEvents();
    QList<int> keys;
    g.Events.KeyDown = [&](int& key, int) {
        keys << key;
        if (key == Qt::Key_Return && g.Col() == 1) {
            g.SetRowCol(g.Row(), 2);
            key = 0;
        }
    };

    // Typed text and Enter: the owner sees the Enter after the edit and moves on.
    ASSERT_TRUE(g.SetRowCol(1, 1));
    view->setFocus();
    Press(view, Qt::Key_A, "a");
    ASSERT_TRUE(view->EditorWidget());
    Press(view->EditorWidget(), Qt::Key_Return);
    EXPECT_EQ(g.TextMatrix(1, 1), "a");
    EXPECT_EQ(keys, (QList<int>{Qt::Key_A, Qt::Key_Return}));
    EXPECT_EQ(g.Col(), 2);

    // A choice from the drop-down, then Enter: the grid moves down, the dialog stays open.
    ASSERT_TRUE(g.EditCell(1, 2));
    auto* combo = qobject_cast<QComboBox*>(view->EditorWidget());
    ASSERT_TRUE(combo);
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    QApplication::processEvents();
    EXPECT_FALSE(g.IsEditing());
    EXPECT_EQ(g.TextMatrix(1, 2), "ASCII");
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : view;
    Press(focus, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(g.Row(), 2);

    // A grid nobody types into leaves Enter to the dialog.
    g.SetEditable(CFlexGridModel::EditNone);
    Press(view, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

// Check boxes toggle as a user ticks them: a click, a double click (one tick), Space on the box,
// Space over a block of selected rows; a grid that takes no edits, or a refusing owner, keeps them.
TEST(FlexGridView, CheckBoxesTickByMouseAndSpace)
{
    CFlexGrid view;
    CFlexGridModel& g = view.Grid();
    g.SetRows(5);
    g.SetCols(3);
    g.SetFixedCols(0);
    g.SetColumnTitles(QStringLiteral("Pick|Name|Kind"));
    for (int r = 1; r < 5; ++r) {
        g.SetCellChecked(r, 0, CFlexGridModel::Unchecked);
        g.SetTextMatrix(r, 1, QStringLiteral("SBR_%1").arg(r));
    }
    g.SetEditable(CFlexGridModel::EditKbdMouse);
    int edits = 0;
    g.Events.AfterEdit = [&](int, int) { ++edits; };
    view.resize(400, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.SyncLayout();
    // The check column opens in view at the left edge.
    ASSERT_TRUE(view.CellRect(1, 0).isValid());
    EXPECT_EQ(view.CellRect(1, 0).left(), 0);

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.CellRect(1, 0).center());
    EXPECT_EQ(g.CellChecked(1, 0), CFlexGridModel::Checked);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.CellRect(2, 0).center());
    EXPECT_EQ(g.CellChecked(2, 0), CFlexGridModel::Checked);
    EXPECT_FALSE(g.IsEditing());
    // A double click as the window system gives it: press, release, press, double click,
    // release, all within the double-click time: one tick.
    const QPoint p = view.CellRect(2, 0).center();
    const ulong t0 = ulong(QTest::lastMouseTimestamp) + 10000;
    const std::pair<QEvent::Type, ulong> sequence[] = {{QEvent::MouseButtonPress, t0},
                                                      {QEvent::MouseButtonRelease, t0 + 50},
                                                      {QEvent::MouseButtonPress, t0 + 120},
                                                      {QEvent::MouseButtonDblClick, t0 + 120},
                                                      {QEvent::MouseButtonRelease, t0 + 170}};
    for (const auto& [type, time] : sequence) {
        QMouseEvent e(type, p, view.viewport()->mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        e.setTimestamp(time);
        QApplication::sendEvent(view.viewport(), &e);
    }
    EXPECT_EQ(g.CellChecked(2, 0), CFlexGridModel::Unchecked);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(g.CellChecked(2, 0), CFlexGridModel::Checked);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.CellRect(1, 0).center());
    EXPECT_EQ(g.CellChecked(1, 0), CFlexGridModel::Unchecked);
    EXPECT_EQ(edits, 5);

    // Space on the box; shift+Down selects rows 3 and 4, Space gives both the new state.
    ASSERT_TRUE(g.SetRowCol(3, 0));
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(g.CellChecked(3, 0), CFlexGridModel::Checked);
    EXPECT_FALSE(g.IsEditing());
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(g.CellChecked(3, 0), CFlexGridModel::Unchecked);
    EXPECT_EQ(g.CellChecked(4, 0), CFlexGridModel::Unchecked);
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(g.CellChecked(3, 0), CFlexGridModel::Checked);
    EXPECT_EQ(g.CellChecked(4, 0), CFlexGridModel::Checked);
    // A click on a text cell ticks nothing.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.CellRect(2, 1).center());
    EXPECT_EQ(g.CellChecked(2, 0), CFlexGridModel::Checked);

    // Refused by the owner, or in a grid that takes no edits, the box keeps its state.
    g.Events.BeforeEdit = [](int, int, bool& cancel) { cancel = true; };
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.CellRect(2, 0).center());
    EXPECT_EQ(g.CellChecked(2, 0), CFlexGridModel::Checked);
    g.Events.BeforeEdit = nullptr;
    g.SetEditable(CFlexGridModel::EditNone);
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(g.CellChecked(2, 0), CFlexGridModel::Checked);
}

// A hidden last column (a table's check results) is never where the view scrolls to: selecting
// whole rows or everything keeps the headers and the cells on screen.
TEST(FlexGridView, AHiddenLastColumnNeverScrollsTheOthersAway)
{
    CFlexGrid view;
    CFlexGridModel& g = view.Grid();
    g.SetRows(6);
    g.SetColumnTitles(QStringLiteral("|Name|Address|Comment|Check"));
    g.SetColWidth(4, 0);
    g.SetColHidden(4, true);
    g.SetExtendLastCol(true);
    g.SetEditable(CFlexGridModel::EditKbdMouse);
    view.resize(500, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.SyncLayout();

    // The row header selects the row up to the hidden column.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.CellRect(3, 0).center());
    QApplication::processEvents();
    EXPECT_EQ(g.ColSel(), 4);
    EXPECT_EQ(g.LeftCol(), 1);
    EXPECT_TRUE(view.CellRect(0, 1).isValid());
    EXPECT_TRUE(view.CellRect(3, 3).isValid());
    // Everything selected: the same.
    g.Select(1, 1, g.Rows() - 1, g.Cols() - 1);
    QApplication::processEvents();
    EXPECT_EQ(g.LeftCol(), 1);
    EXPECT_TRUE(view.CellRect(0, 1).isValid());
    // A left column set beyond what any scroll position shows comes back.
    g.SetLeftCol(4);
    view.SyncLayout();
    EXPECT_EQ(g.LeftCol(), 1);
    EXPECT_TRUE(view.CellRect(1, 1).isValid());
}

// Columns laid out for short titles grow to take longer ones whole; a wide column and a column
// of default width are left as they are, and a combo-list column grows to its drop-down.
TEST(FlexGridView, ColumnsWidenToTheirTextsAndNeverNarrow)
{
    CFlexGrid view;
    CFlexGridModel& g = view.Grid();
    g.SetRows(2);
    g.SetCols(4);
    g.SetColumnTitles(QStringLiteral("Element Address|A|Display Type|B"));
    g.SetColWidth(0, 300);
    g.SetColWidth(1, 3000);
    g.SetColWidth(2, 300);
    view.resize(600, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.WidenColumnsToTitles();
    const QFontMetrics fm = view.fontMetrics();
    EXPECT_GE(view.CellRect(0, 0).width(), fm.horizontalAdvance(QStringLiteral("Element Address")) + 6);
    EXPECT_EQ(g.ColWidth(1), 3000);
    EXPECT_EQ(g.ColWidth(3), -1);
    const int titleWidth = g.ColWidth(2);
    const QStringList forms{QStringLiteral("Signed Decimal"), QStringLiteral("Unsigned Decimal")};
    g.SetColComboList(2, forms.join(u'|'));
    view.WidenColumnToFit(2, forms, true);
    EXPECT_GT(g.ColWidth(2), titleWidth);
    view.WidenColumnToFit(2, {QStringLiteral("x")}, true);
    EXPECT_GT(g.ColWidth(2), titleWidth);

    g.SetEditable(CFlexGridModel::EditKbdMouse);
    g.EditCell(1, 2);
    auto* combo = qobject_cast<QComboBox*>(view.EditorWidget());
    ASSERT_TRUE(combo);
    EXPECT_GE(combo->width(), combo->sizeHint().width());
}
