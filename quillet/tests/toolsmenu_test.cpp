// The Tools menu's tools that run inside the program, as the program registers them.
#include "quillet/tests/projectfixture.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include <gtest/gtest.h>

namespace {
struct ToolsProgram : quillettest::ProgramFixture {};
}  // namespace

TEST_F(ToolsProgram, TheGprsToolOpensOverTheMainWindowWithoutAProject)
{
    CScopedModalRunner runner([this](QDialog& d) {
        EXPECT_EQ(d.parentWidget(), frame);
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(frame->Router().Route(ID_GPRS_CONFIG));
    EXPECT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CGPConfig")});
    EXPECT_TRUE((*prompt)->Records().empty());
}
