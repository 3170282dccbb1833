// The compositor's outputs as they come and go, fed the events a compositor
// sends: only complete outputs count, a removal is seen, scales divide.
#include "platform/wayland/WaylandOutputs.h"

#include <gtest/gtest.h>

using namespace emberhall;

namespace {

TEST(WaylandOutputs, OutputsComeAndGo) {
  TWaylandOutputs outputs;
  const uint32_t start = outputs.Generation();
  outputs.Add(7);
  outputs.SetGeometry(7, 0, 0);
  EXPECT_TRUE(outputs.Complete().empty()) << "no mode yet";
  outputs.Done(7);
  EXPECT_TRUE(outputs.Complete().empty()) << "done without a mode";
  outputs.SetMode(7, 1920, 1080);
  outputs.SetName(7, "HEADLESS-1");
  outputs.Done(7);
  ASSERT_EQ(outputs.Complete().size(), 1u);
  EXPECT_EQ(outputs.Complete()[0].Name, "HEADLESS-1");
  const uint32_t one = outputs.Generation();
  EXPECT_GT(one, start);

  // A second output to the right at scale 2: half its pixels in the layout.
  outputs.Add(9);
  outputs.SetGeometry(9, 1920, 0);
  outputs.SetMode(9, 2560, 1440);
  outputs.SetScale(9, 2);
  EXPECT_EQ(outputs.Rects().size(), 1u) << "not counted before its done";
  outputs.Done(9);
  EXPECT_EQ(outputs.Rects(), (std::vector<TMonitorRect>{{0, 0, 1920, 1080}, {1920, 0, 1280, 720}}));
  EXPECT_GT(outputs.Generation(), one);

  // The first goes: the layout starts at the second now.
  const uint32_t two = outputs.Generation();
  EXPECT_TRUE(outputs.Remove(7));
  EXPECT_FALSE(outputs.Remove(7));
  EXPECT_GT(outputs.Generation(), two);
  EXPECT_EQ(outputs.Rects(), (std::vector<TMonitorRect>{{0, 0, 1280, 720}}));
  outputs.SetScale(9, 0);  // nonsense from a compositor: taken as 1
  outputs.Done(9);
  EXPECT_EQ(outputs.Complete()[0].Scale, 1);
  // An output that never completed leaves without a trace.
  outputs.Add(11);
  const uint32_t before = outputs.Generation();
  EXPECT_TRUE(outputs.Remove(11));
  EXPECT_EQ(outputs.Generation(), before);
}

}  // namespace
