#pragma once
// Shared set-up of the power calculator's tests: the program's resources and language, and the
// queryer over a table.
#include "extlib/queryer/brevoqueryer.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/strings.h"
#include "tools/brevo/brevoapp.h"
#include "tools/brevo/brevodlg.h"

#include <gtest/gtest.h>
#include <memory>

namespace brevotest {

struct Release {
    void operator()(IBrevoQueryer* q) const { q->Release(); }
};
using QueryerPtr = std::unique_ptr<IBrevoQueryer, Release>;

inline QueryerPtr MakeQueryer(const QString& text)
{
    IQueryerCreater creater;
    return QueryerPtr(creater.CreateBrevoQueryer(text));
}

// The program's texts in a language (2052, 1033 or 1049).
inline void UseLanguage(int language)
{
    CBrevoApp::InitResources();
    g_SetStringLanguage(QStringLiteral("brevo"), language, 2052);
}

// The module table the program carries.
inline QString RealTable()
{
    CBrevoApp::InitResources();
    return g_BrevoTableText();
}

}  // namespace brevotest
