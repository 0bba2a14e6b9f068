// Under node there is no process to fork, so a death test cannot run: each
// is skipped, saying why. Included before every unit test built for node.
#pragma once

#include <gtest/gtest.h>

#undef EXPECT_DEATH
#undef ASSERT_DEATH
#define EXPECT_DEATH(statement, matcher) GTEST_SKIP() << "death test: node has no process to fork"
#define ASSERT_DEATH(statement, matcher) GTEST_SKIP() << "death test: node has no process to fork"
