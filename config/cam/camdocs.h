#pragma once
// The cam configuration: provides ICamEditors (the editors of the cam channels of the system
// block) to the application.
class CStrovikApp;

void g_RegisterCamEditors(CStrovikApp& app);
