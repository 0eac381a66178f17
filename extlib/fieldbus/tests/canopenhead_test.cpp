#include "extlib/fieldbus/canopenhead.h"
#include "extlib/fieldbus/canopenstore.h"
#include <gtest/gtest.h>

TEST(CanopenHead, EachGenerationHasItsOwnFlagsAndTheSlavesStay)
{
    QByteArray stored;
    EXPECT_EQ(canopenhead::GetProtocol(stored, 2), 0);
    EXPECT_FALSE(canopenhead::IsConfigured(stored, 1));
    canopenhead::SetConfigured(stored, 2, true);
    EXPECT_TRUE(canopenhead::IsConfigured(stored, 2));
    EXPECT_FALSE(canopenhead::IsConfigured(stored, 1));
    canopenhead::SetProtocol(stored, 1, 2);
    EXPECT_EQ(canopenhead::GetProtocol(stored, 1), 2);
    EXPECT_EQ(canopenhead::GetProtocol(stored, 2), 0);

    // The flags are edited in place: the network around them is kept until it is cleared.
    tagCanopenPart part;
    ASSERT_TRUE(part.Read(stored));
    tagCanSlave s;
    s.byNodeId = 2;
    part.network.m_slaves = {s};
    stored = part.Write();
    canopenhead::SetProtocol(stored, 2, 2);
    ASSERT_TRUE(part.Read(stored));
    EXPECT_EQ(part.network.m_slaves.size(), 1u);
    EXPECT_EQ(part.network.m_byProtocol, 2);
    canopenhead::ClearSlaves(stored);
    ASSERT_TRUE(part.Read(stored));
    EXPECT_TRUE(part.network.m_slaves.empty());
    EXPECT_TRUE(part.IsConfigured(2));

    // The earlier head reads as it was written; a form this version cannot read is left alone.
    EXPECT_TRUE(canopenhead::IsConfigured(QByteArray("\x02\x01", 2), 1));
    EXPECT_FALSE(canopenhead::IsConfigured(QByteArray(1, 1), 1));
    QByteArray damaged("QCAN\x09\x00", 6);
    canopenhead::SetConfigured(damaged, 2, true);
    EXPECT_EQ(damaged, QByteArray("QCAN\x09\x00", 6));
}
