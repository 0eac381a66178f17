#pragma once
// The pictures of the wizard's windows: the body runs once per language (Chinese, then English)
// with a saver that writes qel-<name>-<language>[-200].png into QUILLET_SCREENSHOT_DIR.
#include "platform/core/strings.h"
#include <QApplication>
#include <QDir>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace qel {

using QelPictureSaver = std::function<void(QWidget& widget, const QString& name)>;

// False (and nothing runs) when no folder is set.
inline bool g_TakeQelPictures(const std::function<void(const QelPictureSaver& save)>& body)
{
    const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return false;
    QDir().mkpath(folder);
    const QString scale = qgetenv("QT_SCALE_FACTOR") == "2" ? QStringLiteral("-200") : QString();
    const int applied = g_GetStringLanguage();
    for (int language : {2052, 1033}) {
        g_SetStringTables(CStringTable(), CStringTable(), language);
        const QString suffix = (language == 1033 ? QStringLiteral("-en") : QStringLiteral("-zh")) + scale;
        body([&](QWidget& w, const QString& name) {
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
            EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/qel-") + name + suffix + QStringLiteral(".png")));
        });
    }
    g_SetStringTables(CStringTable(), CStringTable(), applied);
    return true;
}

}  // namespace qel
