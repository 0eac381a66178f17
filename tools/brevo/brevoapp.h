#pragma once
// The power calculator as a program: its language, its resources and its one window.
#include "platform/core/wintypes.h"

class CBrevoApp {
public:
    // Registers the program's resources (string tables, module table, marks); once per process.
    static void InitResources();
    // The language the program shows: the environment's setting "Language" when it is set, else
    // the system's. Chinese, English and Russian have tables (Russian reads the English texts);
    // any other language reads English.
    static DWORD ChooseLanguage(DWORD stored, DWORD system);
    // The environment's stored language setting, 0 when there is none.
    static DWORD StoredLanguage();
    // Applies the language to the string tables and returns it.
    static DWORD ApplyLanguage();

    // Runs the window and returns when it closes.
    int InitInstance();
};
