/*
 * Passes whenever platform/all.h compiles and the test program links and starts.
 */
#include <gtest/gtest.h>

#include "platform/all.h"

TEST(PlatformStubs, LinkAndRun) { SUCCEED(); }
