#pragma once
// Where the file dialogs open, for every program of the suite. Every file dialog goes through
// g_PromptFileDialog (g_PromptOpenFile and g_PromptSaveFile do): an initial path without a folder
// (a file name or nothing) goes into the folder of the user's last choice in a file dialog (of
// this program or another of the suite; opening a project makes its folder that one), else the
// documents folder, else the home folder; a folder that is gone gives way to its nearest
// existing parent. The folder of every chosen file is remembered for the next dialog.
#include "platform/core/prompt.h"

QString g_PromptFileDialog(CFileDialogRequest request);
// Where a file dialog with this initial path opens (a folder, or a folder and the file name).
QString g_FileDialogStart(const QString& initialPath);
// The folder the next file dialog starts in (kept in the settings store); empty when none is.
void g_RememberFileFolder(const QString& folder);
QString g_RememberedFileFolder();
