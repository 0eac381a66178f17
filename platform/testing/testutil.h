#pragma once
// Small helpers shared by the test programs.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QPushButton;
class QWidget;

namespace testutil {
// Processes posted events until pred() is true or the timeout elapses; returns pred(). A limit of
// five seconds or more is raised to three minutes: it only ends a hang, and the wait ends as soon
// as pred() holds. A shorter limit stays as given, for waits on what should not happen.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 30000);
// Shows the dialog and presses Return and Enter in each of its edits, boxes, check boxes and
// lists that can take the focus, one after the other, as the user would, then on the dialog. The object names (or
// class names) of those after which the dialog was no longer open; empty when it stayed open.
QStringList EnterClosesFrom(QDialog& dialog);

// Runs fn on this thread while another thread watches the FIFOs: whenever a reader holds one of
// them, a writer opens it, looks whether the reader's descriptor is a blocking one (a read that
// waits for a writer: a hang) and closes again, so that such a reader sees the end and fn ends.
// True when fn never held one of the FIFOs for a blocking read; a reader that only opened one
// without blocking to look at what it is passes. Paths that are no FIFO are left alone.
bool NeverWaitsOnFifo(const std::function<void()>& fn, const QStringList& fifos);

// A double-click at a point of the widget as the window system delivers it, through its window:
// press, release, a press the application makes a double click, release. (QTest::mouseDClick on
// the widget sends the events to the widget itself, past what the application does with them.)
void DoubleClick(QWidget* widget, QPoint at);

// The push button of the window whose text is text (as shown, with its mnemonic), or nullptr.
QPushButton* ButtonNamed(QWidget* window, const QString& text);

// The ways text reaches an edit other than typed keys: pasted from the clipboard, committed by an
// input method, dropped from another window.
enum class TextWay { Paste, InputMethod, Drop };
inline constexpr TextWay kTextWays[] = {TextWay::Paste, TextWay::InputMethod, TextWay::Drop};
const char* TextWayName(TextWay way);
// Brings text into the widget (a line or text edit) at its caret that way.
void BringText(QWidget* edit, const QString& text, TextWay way);
}

#include <ostream>
// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
