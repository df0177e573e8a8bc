/*
 * Checks that no string ids clash and that texts are found by id.
 */
#include <gtest/gtest.h>

#include "resources/StringTable.h"

TEST(StringTable, EveryIdHasOneText)
{
    EXPECT_TRUE(resources::ClashingStringIds().empty());
    EXPECT_STREQ(resources::LoadString(2369), "Message");
    EXPECT_STREQ(resources::LoadString(1), "");
    EXPECT_FALSE(resources::HasString(0));
}
