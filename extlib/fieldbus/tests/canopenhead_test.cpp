#include "extlib/fieldbus/canopenhead.h"
#include <gtest/gtest.h>

TEST(CanopenHead, EachGenerationHasItsOwnBytesAndTheSlavesFollow)
{
    QByteArray stored;
    EXPECT_EQ(canopenhead::GetProtocol(stored, 2), 0);
    EXPECT_FALSE(canopenhead::IsConfigured(stored, 1));
    canopenhead::SetConfigured(stored, 2, true);
    ASSERT_EQ(stored.size(), canopenhead::kHeadSize);
    EXPECT_TRUE(canopenhead::IsConfigured(stored, 2));
    EXPECT_FALSE(canopenhead::IsConfigured(stored, 1));
    canopenhead::SetProtocol(stored, 1, 2);
    EXPECT_EQ(canopenhead::GetProtocol(stored, 1), 2);
    EXPECT_EQ(canopenhead::GetProtocol(stored, 2), 0);
    EXPECT_EQ(stored, QByteArray("\x02\x00\x00\x01", 4));
    stored += "slaves";
    canopenhead::ClearSlaves(stored);
    EXPECT_EQ(stored, QByteArray("\x02\x00\x00\x01", 4));
    // A short stored form reads as unset.
    EXPECT_FALSE(canopenhead::IsConfigured(QByteArray(1, 1), 1));
}
