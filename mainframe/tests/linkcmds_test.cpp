// Link commands of the frame: disconnect is refused while monitoring; without the link settings
// dialog the command says so and still stores the frame's link.
#include "frametestutil.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/framesettings.h"
#include "platform/widgets/modalrunner.h"
#include <QDialog>

using namespace frametest;

TEST_F(FrameFixture, DisconnectAndLinkSettingsWithoutTheDialog)
{
    StartApp();
    frame->m_nMonitoring = 1;
    ASSERT_TRUE(frame->Router().Route(33092));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{62849});
    frame->m_nMonitoring = 0;
    (*prompt)->Clear();
    ASSERT_TRUE(frame->Router().Route(33092));
    EXPECT_TRUE((*prompt)->Ids().empty()) << "the result goes to the output pane";
    CResourceCenter* store = CResourceCenter::Instance();
    store->Remove(QStringLiteral("CommPortDevice"));
    ASSERT_TRUE(frame->Router().Route(32892));
    ASSERT_EQ((*prompt)->Records().size(), 1u);
    EXPECT_TRUE(store->GetBinary(QStringLiteral("CommunicaterConfig")).size() == 36);
    EXPECT_EQ(store->GetInt(QStringLiteral("PlcConnMode"), -1), int(frame->GetInterface()));
    // On the serial link the dial command asks for the number; cancelled, nothing more happens.
    (*prompt)->Clear();
    {
        CScopedModalRunner runner([](QDialog&) { return int(QDialog::Rejected); });
        ASSERT_TRUE(frame->Router().Route(33088));
        EXPECT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CDialDlg")});
    }
    EXPECT_TRUE((*prompt)->Records().empty());
    CCommunicater::Destroy();
}
