#include "platform/wayland/WaylandScale.h"

#include <gtest/gtest.h>

using namespace emberhall;

// A fractional scale gives the buffer the logical size times scale/120,
// rounded half away from zero; without one the integer scale counts.
TEST(WaylandScale, BuffersHaveTheLogicalSizeTimesTheScale) {
  const struct {
    int Logical, Scale120, Pixels;
  } table[] = {{1280, 120, 1280}, {1280, 180, 1920}, {853, 180, 1280}, {1707, 90, 1280},
               {100, 150, 125},    {1, 90, 1},       {0, 240, 0},      {-3, 180, -5}};
  for (const auto& row : table)
    EXPECT_EQ(TSurfaceScale::Pixels(row.Logical, row.Scale120), row.Pixels) << row.Logical << " at " << row.Scale120;

  TSurfaceScale unattached;  // no compositor offers fractional scales to it
  EXPECT_FALSE(unattached.Fractional());
  EXPECT_FALSE(unattached.SetInteger(2)) << "no surface: nothing to resize";
  EXPECT_EQ(unattached.PixelsOf(640), 1280);
  EXPECT_FALSE(unattached.SetInteger(0));
  EXPECT_EQ(unattached.Integer(), 2);
}
