#include "config/sysblock/sysblockdocs.h"
#include "app/strovikapp.h"
#include "config/sysblock/sysblockdlg.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"

void g_RegisterSysBlockClasses()
{
    g_RegisterClass<CModListDoc>("CModListDoc");
    g_RegisterClass<CModListView>("CModListView");
}

int CSysBlockEditorService::EditSystemBlock(CDataManageCenter& dc, int page, bool editable)
{
    tagSysBlockInfo* record = dc.GetSysBlockInfoPtr();
    if (!record)
        return IDCANCEL;
    CSystemBlockDlg sheet(g_LoadString(62187), tagSysBlockCaps::From(dc), record, page, editable);
    return g_RunModal(sheet) == IDOK ? IDOK : IDCANCEL;
}

void g_RegisterSysBlock(CStrovikApp& app)
{
    app.Services().Provide<ISystemBlockEditor>(std::make_unique<CSysBlockEditorService>());
}
