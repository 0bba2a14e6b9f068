// Under node there is no process to fork, so a death test cannot run: each
// is skipped, saying why. Included before every unit test built for node.
#pragma once

#include <gtest/gtest.h>

#undef EXPECT_DEATH
#undef ASSERT_DEATH
#undef EXPECT_EXIT
#undef ASSERT_EXIT
#define APPGEN_NO_DEATH_TEST GTEST_SKIP() << "a death test: node has no process to fork"
#define EXPECT_DEATH(...) APPGEN_NO_DEATH_TEST
#define ASSERT_DEATH(...) APPGEN_NO_DEATH_TEST
#define EXPECT_EXIT(...) APPGEN_NO_DEATH_TEST
#define ASSERT_EXIT(...) APPGEN_NO_DEATH_TEST
