#pragma once
// Pictures of windows to look at: taken only when QUILLET_SCREENSHOT_DIR names a folder, in
// Chinese and, when the language file is built, in English, named name-zh.png / name-en.png
// ("-200" added at double scale).
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include <QApplication>
#include <QDir>
#include <QResource>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

class CScreenshots {
public:
    CScreenshots() : m_folder(qEnvironmentVariable("QUILLET_SCREENSHOT_DIR"))
    {
        if (m_folder.isEmpty())
            return;
        m_bEnglish = QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc")));
        if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2"))
            m_strScale = QStringLiteral("-200");
    }
    // False: no folder named, the test has nothing to do.
    bool Wanted() const { return !m_folder.isEmpty(); }

    // Runs take() once in each language, with the string tables switched to it.
    template <class Take> void EachLanguage(Take take)
    {
        for (int language : {2052, 1033}) {
            if (language == 1033 && !m_bEnglish)
                continue;
            g_SetStringLanguage(QStringLiteral("quillet"), language);
            m_strLang = language == 2052 ? QStringLiteral("zh") : QStringLiteral("en");
            take();
        }
    }

    // Shows the widget, lets it paint and saves its picture under the language's name.
    void Save(QWidget& w, const QString& name) const
    {
        w.show();
        QApplication::processEvents();
        const QString path = QDir(m_folder).filePath(QStringLiteral("%1-%2%3.png").arg(name, m_strLang, m_strScale));
        EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
    }
    void Save(QWidget& w, const char* name) const { Save(w, QString::fromLatin1(name)); }

private:
    QString m_folder, m_strScale, m_strLang;
    bool m_bEnglish = false;
};
