#pragma once
// The words of a system block problem for the user: why it was not saved or not read, the part
// named (string table texts, in the applied language).
#include "extlib/gorlen/sysblockinfo.h"
#include <QString>

QString g_SysBlockPartName(int part, int index);
QString g_SysBlockProblemText(const tagSysBlockProblem& problem);
