#pragma once
// Small helpers shared by the test programs.
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;

namespace testutil {
// Processes posted events until pred() is true or the timeout elapses; returns pred().
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000);
// Shows the dialog and presses Return and Enter in each of its edits, boxes, check boxes and
// lists that can take the focus, one after the other, as the user would, then on the dialog. The object names (or
// class names) of those after which the dialog was no longer open; empty when it stayed open.
QStringList EnterClosesFrom(QDialog& dialog);
}

#include <ostream>
// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
