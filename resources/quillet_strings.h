#pragma once
// The environment's own (Chinese) string table is compiled into the program. A static library's
// resources are registered only when something references them, so the program calls this once
// at start-up, before the first g_SetStringLanguage("quillet", ...).
void quillet_InitStringResources();
