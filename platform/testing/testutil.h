#pragma once
// Small helpers shared by the test programs.
#include <QString>
#include <functional>

namespace testutil {
// Processes posted events until pred() is true or the timeout elapses; returns pred().
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000);
}

#include <ostream>
// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
