#pragma once
// Keys as a user types them into the environment's windows: a key click sent to a widget, a
// character, and a ladder line typed into the ladder's entry box; the point of a ladder's cell
// that a user clicks.
#include "editors/ld/lddoc.h"
#include "editors/ld/ldgrid.h"
#include "editors/ld/ldinputbox.h"
#include "editors/ld/ldview.h"
#include "editors/sfc/sfcview.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace quillettest {

inline void KeyClick(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &release);
}

inline void KeyChar(QWidget* w, QChar c)
{
    KeyClick(w, c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode()), QString(c));
}

inline void KeyText(QWidget* w, const QString& text)
{
    for (QChar c : text)
        KeyChar(w, c);
}

// Keys as a user types them: each goes to the widget that has the focus at that moment ("\n" is
// Enter, "\t" is Tab), with pauseMs between them (0: nothing in between).
inline void TypeAtFocus(const QString& keys, int pauseMs = 0)
{
    for (QChar c : keys) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target) << "no widget has the focus";
        if (c == u'\n')
            KeyClick(target, Qt::Key_Return);
        else if (c == u'\t')
            KeyClick(target, Qt::Key_Tab);
        else
            KeyChar(target, c);
        if (pauseMs > 0)
            QTest::qWait(pauseMs);
    }
}

// A line typed into the ladder: the first letter on the grid opens the entry box, the rest goes
// into it, Enter writes it (a first Enter takes a suggestion when the list is open and its first
// entry is not the word typed).
inline void TypeLadderLine(CLDView* view, const QString& line)
{
    KeyChar(view, line[0]);
    CLDManualInputDlg* box = view->GetInputBox();
    ASSERT_TRUE(box->IsOpen()) << line.toStdString();
    KeyText(box->Edit(), line.mid(1));
    if (box->SuggestionList()->isVisible())
        KeyClick(box->Edit(), Qt::Key_Return);
    if (box->IsOpen())
        KeyClick(box->Edit(), Qt::Key_Return);
    ASSERT_FALSE(box->IsOpen()) << line.toStdString() << " was refused";
}

// The point of a chart's view at the middle of a cell.
inline QPoint ChartCellPoint(CSFCView* view, const tagCoordinate& cell)
{
    const tagSFCRect r = view->GetModel()->CellRect(cell);
    std::int64_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    view->LogicalToDevice(x, y);
    return {int(x), int(y)};
}

// The point of the view at the middle of a cell.
inline QPoint CellPoint(CLDView* view, std::uint32_t row, std::uint32_t col)
{
    const CLDEditEngine& engine = view->GetLDDoc()->GetEngine();
    std::int64_t x = CLDGrid(engine).Margin() + std::int64_t(col) * CLDGrid::CellWidth() + CLDGrid::CellWidth() / 2;
    std::int64_t y = engine.GetRowTop(row) + CLDGrid::CellHeight() / 2;
    view->LogicalToDevice(x, y);
    return {int(x), int(y)};
}

}  // namespace quillettest
