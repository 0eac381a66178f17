#pragma once
// Resource table of a model description library: the generated source of each model defines
// g_modelResources, ended by an entry whose type is null. Texts are UTF-8 with a byte-order mark.

struct ModelResource {
    const char* type;  // "HARDWARE_CONFIG", "INSTRUCTION_DESCRIB", "MODULE_IDENTIFIER", "SPEC_MODULES"
    int id;            // 1000 .. 1003
    int language;      // 2052, 1033, 1049
    const char* data;
    unsigned long size;
};

extern const ModelResource g_modelResources[];
