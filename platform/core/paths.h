#pragma once
// Folder and file-name helpers. Names that come from files, plug-ins or the controller and
// become paths must be bare names and stay inside their folder.
#include <QString>

// Folder of the running program (build/bin in a build tree).
QString g_GetProgramFolder();
// Configuration folder: model libraries, FaultCode.cfg, gvt/, xml/, pictures.
QString g_fGetConfigPath();
QString g_GetPluginPath();
// Overrides the program folder (tests that install a configuration folder of their own).
void g_SetProgramFolder(const QString& folder);

// Joins a folder and a relative part given with either separator ("\\POUS" → folder/POUS).
QString g_JoinPath(const QString& folder, const QString& relative);
// Converts a path text with backslashes into this system's form.
QString g_NativeSeparators(const QString& path);
// A name without separators, "..", ".", NUL or a drive prefix.
bool g_IsBareName(const QString& name);
// True when path (after resolving . and .., and symbolic links where it exists) lies inside folder.
bool g_IsPathInside(const QString& path, const QString& folder);
// folder/name when name is bare and the result lies inside folder; empty otherwise.
QString g_ResolveInside(const QString& folder, const QString& name);
// The entry of folder whose name equals name ignoring case; empty when none.
QString g_FindFileNoCase(const QString& folder, const QString& name);
