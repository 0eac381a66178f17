/*
 * Overwrites the ladder document's own variable list with the chart's, or empties it, and
 * refreshes the protected pane that displays it.
 */
#include "editors/sfc/sfclocal.h"
#include "app/lvtpane.h"
#include "editors/ld/lddoc.h"
#include "extlib/gorlen/lvtlist.h"

void g_ShowChartLocals(CLDDoc& ladder, const CLVTList* chartList)
{
    CLVTList* copy = ladder.GetLVTList();
    if (!copy)
        return;
    *copy = chartList ? *chartList : CLVTList();
    if (ILVTPane* pane = ladder.GetLVTView()) {
        pane->SetLVTList(copy);
        pane->SetProtected(TRUE);
        pane->FillGrid();
    }
}
