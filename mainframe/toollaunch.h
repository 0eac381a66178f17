#pragma once
// The separate programs the Tools menu starts: which file, with which arguments, and how a
// missing or failed start is told.
#include "platform/core/wintypes.h"

#include <QString>
#include <QStringList>
#include <functional>

struct tagToolLaunch {
    QString program;  // absolute path; empty for a command that starts no program
    QStringList arguments;
};

// The sampling monitor and the axis path monitor get the interface language ("0" Chinese, "1"
// otherwise), are told to take the environment's link from the settings store and are given
// this process's id, with which they end, and the controller model of the open project (none
// without one); the power-supply calculator gets nothing.
tagToolLaunch g_ToolLaunch(UINT id, const QString& programFolder, bool chinese, const QString& model = QString());

// Starts the program without a shell. A missing file says 62800 with its path, a start that
// fails says so; both return false.
using ToolStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
bool g_StartTool(const tagToolLaunch& launch, const ToolStarter& start);
