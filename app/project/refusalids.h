#pragma once
// The boxes of commands refused, or left partly done, because a file or a folder of the project
// could not be written or was no longer where the project had it.
#include "platform/core/wintypes.h"

enum : UINT {
    // A rename (the name, the new name) or a change of properties (the name) in the tree taken
    // back because the project file could not be written (the file, the cause).
    IDS_RENAME_NOT_RECORDED = 63830,
    IDS_PROPERTIES_NOT_RECORDED = 63831,
    // A Save As from a project whose folder has gone to a place not known (the new project, the
    // old folder, the files not copied).
    IDS_SAVE_AS_FOLDER_GONE = 63832,
    // A compile not started because the project's folder, or its Release folder, cannot be
    // written (the folder, the cause).
    IDS_COMPILE_FOLDER_NOT_WRITABLE = 63833,
};
