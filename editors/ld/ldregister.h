#pragma once
// Registers the program editors' document and view classes (CLDDoc/CLDView, CILDoc/CILView,
// CDBDoc/CDBView) with the application's class registry, so that the templates create them.
void g_RegisterLDEditorClasses();
