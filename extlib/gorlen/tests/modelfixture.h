#pragma once
// The queryers of an installed model library of the build, released at the end of the scope.
#include "extlib/queryer/queryer.h"
#include "platform/core/paths.h"
#include "platform/testing/testpaths.h"

struct ModelQueryers {
    IHardwareQueryer* hw = nullptr;
    IInstructionQueryer* ins = nullptr;
    explicit ModelQueryers(const char* model)
    {
        // Model libraries load only from the installation's configuration folder.
        g_SetProgramFolder(g_TestBinDir());
        IQueryerCreater creater;
        creater.CreateGCMQueryer(g_fGetConfigPath() + u'/' + QString::fromLatin1(model) + QStringLiteral(".so"), hw, ins);
    }
    ~ModelQueryers()
    {
        g_SetProgramFolder(QString());
        if (hw)
            hw->Release();
        if (ins)
            ins->Release();
    }
};
