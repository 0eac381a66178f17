#pragma once
// Registers the program editors' document and view classes (CLDDoc/CLDView, CILDoc/CILView,
// CDBDoc/CDBView) with the application's class registry, so that the templates create them.
void g_RegisterLDEditorClasses();

class CStrovikApp;
// What the program editors provide to the application: the cross reference of a program they
// wrote (ILDCrossRefWriter, IILCrossRefBuilder) and the cursor placed where another window opens
// a program (IProgramPositioner: the cross-reference table, the output pane, the step search).
void g_RegisterLDEditorServices(CStrovikApp& app);
