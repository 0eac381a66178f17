#pragma once
// Shared set-up of the pane tests: the environment's Chinese string table.
#include "platform/core/strings.h"
#include <QDir>
#include <gtest/gtest.h>
#include "platform/testing/testpaths.h"

namespace panetest {

inline void LoadChineseStrings()
{
    CStringTable zh;
    const QString path = QDir::cleanPath(g_SourcePath(QStringLiteral("resources/strings/quillet/2052.tsv")));
    ASSERT_TRUE(zh.Load(path)) << path.toStdString();
    g_SetStringTables(zh, zh, 2052);
}

}  // namespace panetest
