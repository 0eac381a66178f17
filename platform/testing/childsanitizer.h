#pragma once
// Sanitizer findings of a fuzz target's child processes (a reader that runs a system library in
// a forked child, docs/architecture.md "Fuzz targets"). A child's report would otherwise only
// pass through the shared error stream while the child's refusal looks like any damaged input:
// here every child forked after Start() writes its report into a folder of the run, and at exit
// the target's own process names each one, by the frames of its stack: a known fault of a system
// library by name and count (README, "What the system does not do"), any other with its report
// and exit status 1, so that the run fails.
namespace childsan {
// The folder is QUILLET_CHILD_REPORTS when set (kept), else a temporary one (removed at exit
// unless it holds a finding that is not known).
void Start();
// Child reports written since the last call.
int TakeNew();
// The folder, to keep an input that made a child report beside it.
const char* Folder();
}  // namespace childsan
