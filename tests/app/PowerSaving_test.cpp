/*
 * Checks that the power-saving frame limit is half the given limit, rounded down (61 gives 30),
 * but not below 15 unless the limit is already lower (10 stays 10), and that renderer names mark
 * software renderers.
 */
#include "app/PowerSaving.h"

#include <gtest/gtest.h>

using namespace emberhall;

TEST(PowerSaving, TheLimitIsHalvedButNotBelowFifteen) {
  const struct {
    int32_t Limit, Saving;
  } table[] = {{60, 30}, {61, 30}, {30, 15}, {25, 15}, {16, 15}, {15, 15}, {10, 10}, {1, 1}, {0, 0}, {1000, 500}};
  for (const auto& row : table) EXPECT_EQ(PowerSavingLimit(row.Limit), row.Saving) << row.Limit;
}

TEST(PowerSaving, SoftwareRenderersAreKnownByName) {
  const struct {
    const char* Renderer;
    bool Software;
  } table[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
               {"softpipe", true},
               {"GDI Generic", true},
               {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
               {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
               {"", false}};
  for (const auto& row : table) EXPECT_EQ(IsSoftwareRenderer(row.Renderer), row.Software) << row.Renderer;
}
