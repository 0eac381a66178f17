#pragma once
// Waiting for a module without freezing the window that waits.
#include <functional>

namespace qel {

// Runs work on a thread of its own while the calling thread's events (paint, timers, posted
// messages, but no user input) go on, and returns when it is done.
void g_RunKeepingPainted(const std::function<void()>& work);

}  // namespace qel
