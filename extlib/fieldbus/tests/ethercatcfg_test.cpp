#include "extlib/fieldbus/ethercatcfg.h"
#include <gtest/gtest.h>

namespace {

TEST(EtherCATRecord, RoundTripAndMalformedForms)
{
    tagEtherCATCfg cfg;
    cfg.master = QByteArray("master");
    cfg.slaves = {{"S1", QByteArray(3, 'x')}};
    tagEtherCATAxis a;
    a.nNumber = 7;
    a.strName = "Z";
    cfg.axes = {a};
    cfg.groups = {tagEtherCATAxisGroup()};
    const QByteArray stored = cfg.Write();
    tagEtherCATCfg back;
    ASSERT_TRUE(back.Read(stored));
    EXPECT_EQ(back, cfg);
    EXPECT_EQ(back.groups[0].fMaxJerk, 500.0f);
    EXPECT_FALSE(back.Read(stored.left(stored.size() - 3)));
    EXPECT_TRUE(back.slaves.empty());
    QByteArray many = stored;
    many[4 + 2 + 4 + 6] = char(65);   // slave count above 64
    EXPECT_FALSE(back.Read(many));
    EXPECT_TRUE(back.Read(QByteArray()));
}

}  // namespace
