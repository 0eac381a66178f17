/*
 * Maps the first of the system's UI languages, or the system locale when it lists none, to a
 * numeric id.
 */
#include "platform/core/uilanguage.h"
#include <QLocale>
#include <QStringList>

DWORD g_UserDefaultUILanguage()
{
    const QLocale sys = QLocale::system();
    // Settled before the switch, which has no case for C and would give it 1033.
    if (sys.language() == QLocale::C)
        return 2052;
    const QStringList ui = sys.uiLanguages();
    const QLocale l = ui.isEmpty() ? sys : QLocale(ui.first());
    switch (l.language()) {
    case QLocale::Chinese: return l.territory() == QLocale::Taiwan || l.territory() == QLocale::HongKong ? 1028 : 2052;
    case QLocale::English: return 1033;
    case QLocale::Russian: return 1049;
    case QLocale::German: return 1031;
    case QLocale::French: return 1036;
    case QLocale::Japanese: return 1041;
    case QLocale::Korean: return 1042;
    default: return 1033;
    }
}
