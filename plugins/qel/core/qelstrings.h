#pragma once
// The temperature-module configuration's own numbered texts, in Chinese and English; the one
// shown follows the language the host applied (Chinese for Chinese, English for every other).
#include "platform/core/wintypes.h"
#include <QString>

namespace qel {
QString g_QelString(UINT id);
int g_QelLanguage();
}  // namespace qel
