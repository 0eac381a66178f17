#pragma once
// The chart's local variables in the windows of its inner ladders. The chart's list belongs to
// the chart document and is edited in the chart window's pane; an inner ladder's window shows a
// copy of it, read-only, so its operands are checked against the chart's variables and no edit
// can be lost in a window that does not store the list.
class CLDDoc;
class CLVTList;

// Puts a copy of the chart's list (null: none) into the ladder document and its pane.
void g_ShowChartLocals(CLDDoc& ladder, const CLVTList* chartList);
