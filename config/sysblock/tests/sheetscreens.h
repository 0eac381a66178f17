#pragma once
// The pictures of the system block's dialogs: taken only when QUILLET_SCREENSHOT_DIR names a
// folder, in the language of the test's parameter (2052 or 1033).
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "resources/quillet_strings.h"
#include <QDir>
#include <QResource>
#include <QString>

namespace sheetscreens {
// The folder, with the strings switched to the language; empty with why set when the picture
// cannot be taken here.
inline QString Prepare(int language, QString& why)
{
    const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        why = QStringLiteral("QUILLET_SCREENSHOT_DIR not set");
        return {};
    }
    quillet_InitStringResources();
    if (language == 1033 && !QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc")))) {
        why = QStringLiteral("languages.rcc not built");
        return {};
    }
    g_SetStringLanguage(QStringLiteral("quillet"), language);
    QDir().mkpath(folder);
    return folder;
}

// "-zh" or "-en", and "-200" at double scale.
inline QString Suffix(int language)
{
    return QStringLiteral("-%1%2").arg(language == 2052 ? "zh" : "en", qgetenv("QT_SCALE_FACTOR") == "2" ? "-200" : "");
}
}  // namespace sheetscreens
