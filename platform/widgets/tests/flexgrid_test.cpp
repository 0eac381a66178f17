#include "platform/widgets/flexgrid.h"
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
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
    EXPECT_EQ(view.columnWidth(1), 100);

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

TEST(FlexGridView, CursorSelectionAndLayoutFollowTheModel)
{
    CFlexGrid view;
    CFlexGridModel& g = view.Grid();
    g.SetRows(6);
    g.SetCols(5);
    view.show();
    ASSERT_TRUE(g.Select(2, 1, 4, 3));
    EXPECT_EQ(view.currentIndex(), g.index(2, 1));
    EXPECT_EQ(view.selectionModel()->selectedIndexes().size(), 9);

    // The user moving the cursor moves the model's; a fixed cell is refused.
    view.setCurrentIndex(g.index(3, 2));
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.Col(), 2);
    view.setCurrentIndex(g.index(0, 2));
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(view.currentIndex(), g.index(3, 2));

    g.SetColHidden(4, true);
    g.SetMergeCells(CFlexGridModel::MergeFixedOnly);
    g.SetMergeRow(0, true);
    g.SetRowTexts(0, "|x|x|y|z");
    g.SetMergeRow(0, true);
    QApplication::processEvents();
    EXPECT_TRUE(view.isColumnHidden(4));
    EXPECT_EQ(view.columnSpan(0, 1), 2);
}
