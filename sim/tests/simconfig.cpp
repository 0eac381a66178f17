// Controllers in this test program check their programs against the model descriptions of the
// built configuration folder, as nxsim does beside its program.
#include "platform/core/paths.h"
#include "platform/testing/testpaths.h"

namespace {
const bool g_configFolderSet = [] {
    g_SetProgramFolder(g_TestBinDir());
    return true;
}();
}
