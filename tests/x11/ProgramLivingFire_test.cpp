// The living fire as the built program shows it full screen: the firelight
// breathing on the walls, the logs and their embers under the flame, the
// sparks above it; each part switched off on the command line leaves its
// part of the picture still. With EMBERHALL_PICTURES set the pictures are
// written there for looking at.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "x11/ProgramFixture.h"
#include "x11/ScreenPicture.h"

using namespace emberhall;
using namespace emberhall::test;

namespace {

// The screen's regions, at 1280 x 1024.
constexpr TRect kLeftWall{60, 300, 200, 500};
constexpr TRect kHearth{560, 620, 720, 800};
constexpr TRect kUnderFlame{420, 740, 860, 860};  // where the logs lie
constexpr TRect kAboveTips{360, 150, 920, 480};   // where sparks rise, above the tallest tongues

double StandardDeviation(const std::vector<double>& V) {
  double mean = 0, sum = 0;
  for (double v : V) mean += v;
  mean /= static_cast<double>(V.size());
  for (double v : V) sum += (v - mean) * (v - mean);
  return std::sqrt(sum / static_cast<double>(V.size()));
}

// A spark's pixel: much brighter in green than the still wall behind it.
bool SparkAt(const TPicture& P, const TPicture& Still, int X, int Y) { return P.At(X, Y)[1] > Still.At(X, Y)[1] + 40; }

int SparkPixels(const TPicture& P, const TPicture& Still, TRect R) {
  int n = 0;
  for (int y = R.Y0; y < R.Y1; ++y)
    for (int x = R.X0; x < R.X1; ++x) n += SparkAt(P, Still, x, y);
  return n;
}

// Of B's spark pixels, those with one of A's in nearly the same column some
// rows lower (it rose) or higher (it sank); a spark born or gone between the
// pictures counts neither way.
void SparkMotion(const TPicture& A, const TPicture& B, const TPicture& Still, TRect R, int& Rose, int& Sank) {
  auto sparkOfA = [&](int X, int Y) {
    return X >= 0 && Y >= 0 && X < A.W && Y < A.H && SparkAt(A, Still, X, Y);
  };
  for (int y = R.Y0; y < R.Y1; ++y)
    for (int x = R.X0; x < R.X1; ++x) {
      if (!SparkAt(B, Still, x, y)) continue;
      bool below = false, above = false;
      for (int dy = 8; dy <= 80 && !(below && above); ++dy)
        for (int dx = -6; dx <= 6; ++dx) {
          below = below || sparkOfA(x + dx, y + dy);
          above = above || sparkOfA(x + dx, y - dy);
        }
      Rose += below && !above;
      Sank += above && !below;
    }
}

class LivingFireTest : public ProgramTest {
 protected:
  TPicture Screen() { return GrabWindow(probe, DefaultRootWindow(probe)); }
  // Starts /s with the options, waits for the flame to burn.
  void StartFire(std::vector<std::string> Options) {
    Options.insert(Options.begin(), "/s");
    Start(Options);
    ASSERT_TRUE(WaitFullScreen());
    for (int i = 0; i < 80; ++i) {
      if (CountAtLeast(Screen(), kHearth, 200, 120, 0) > 300) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  }
  void End() {
    Press(XK_space);
    EXPECT_EQ(WaitEnd(std::chrono::milliseconds(3000)), 0);
  }
  // The left wall's mean brightness every 100 ms for 3 s, and its mean colour.
  std::vector<double> WallOverTime(std::array<double, 3>& Colour) {
    std::vector<double> samples;
    Colour = {};
    for (int i = 0; i < 30; ++i) {
      const TPicture p = Screen();
      samples.push_back(Brightness(p, kLeftWall));
      const auto m = Mean(p, kLeftWall);
      for (int c = 0; c < 3; ++c) Colour[c] += m[c] / 30;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return samples;
  }
};

TEST_F(LivingFireTest, TheFirelightBreathesOnTheWallsInTheFlamesColour) {
  std::array<double, 3> still{}, red{}, yellow{};
  StartFire({"--no-firelight", "--flame-color", "yellow"});
  const double sdOff = StandardDeviation(WallOverTime(still));
  End();
  StartFire({"--flame-color", "yellow"});
  const std::vector<double> lit = WallOverTime(yellow);
  Save(Screen(), "living-fire-yellow");
  End();
  StartFire({"--flame-color", "red"});
  WallOverTime(red);
  Save(Screen(), "living-fire-red");
  End();
  const double sdOn = StandardDeviation(lit);
  EXPECT_LT(sdOff, 0.3) << "without firelight the wall's light is still";
  EXPECT_GT(sdOn, 1.0) << "the wall brightens and dims with the flame";
  EXPECT_GT(sdOn, 4 * sdOff);
  EXPECT_GT(yellow[1], red[1] + 5) << "a yellow flame lights the wall warmer than a red one";
}

TEST_F(LivingFireTest, LogsLieUnderTheFlameWithGlowingEmbers) {
  StartFire({"--no-sparks", "--no-firelight"});
  const TPicture a = Screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const TPicture b = Screen();
  End();
  Save(a, "living-fire-logs");
  StartFire({"--no-sparks", "--no-firelight", "--no-logs"});
  const TPicture bareA = Screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const TPicture bareB = Screen();
  End();
  Save(bareA, "living-fire-no-logs");
  // Wood: dull browns, red above green above blue; embers: bright orange.
  int wood = 0;
  for (int y = kUnderFlame.Y0; y < kUnderFlame.Y1; ++y)
    for (int x = kUnderFlame.X0; x < kUnderFlame.X1; ++x) {
      const uint8_t* p = a.At(x, y);
      wood += p[0] > p[1] + 10 && p[1] > p[2] && p[0] > 40 && p[0] < 200;
    }
  EXPECT_GT(wood, 3000) << "log-coloured pixels under the flame";
  EXPECT_GT(CountAtLeast(a, kUnderFlame, 200, 60, 0), 200) << "glowing embers";
  EXPECT_GT(CountDiffering(a, b, kUnderFlame), 200) << "the embers pulse";
  EXPECT_LT(CountDiffering(bareA, bareB, {kUnderFlame.X0, 870, kUnderFlame.X1, 940}), 50)
      << "without logs the hearth in front of the flame is still";
  EXPECT_GT(CountDiffering(a, bareA, kUnderFlame), 3000) << "the logs change the picture";
}

TEST_F(LivingFireTest, SparksRiseAboveTheFlameOnlyWhenOn) {
  // Without firelight the wall above the flame is still: what differs from
  // a picture without sparks is a spark.
  StartFire({"--no-firelight", "--no-logs", "--no-sparks"});
  const TPicture still = Screen();
  int offPixels = 0;
  for (int i = 0; i < 10; ++i) {
    offPixels += SparkPixels(Screen(), still, kAboveTips);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  End();
  StartFire({"--no-firelight", "--no-logs"});
  std::vector<TPicture> on;
  for (int i = 0; i < 30; ++i) {
    on.push_back(Screen());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  End();
  EXPECT_EQ(offPixels, 0) << "no sparks when off";
  int withSparks = 0, rose = 0, sank = 0, most = 0;
  for (size_t i = 0; i < on.size(); ++i) {
    const int n = SparkPixels(on[i], still, kAboveTips);
    withSparks += n > 0;
    most = std::max(most, n);
    if (i + 1 < on.size()) SparkMotion(on[i], on[i + 1], still, kAboveTips, rose, sank);
  }
  for (size_t i = 0; i < on.size(); i += 10) Save(on[i], "living-fire-sparks-" + std::to_string(i / 10));
  EXPECT_GE(withSparks, 8) << "sparks in at least a quarter of the pictures";
  EXPECT_GT(rose, 50) << "sparks seen in one picture and the next";
  EXPECT_GT(rose, 3 * sank) << "they move upwards from one picture to the next";
  EXPECT_LT(most, 1000) << "small and few";
}

// Everything but the flame sheet's box, hashed (FNV-1a over the RGB bytes,
// rows top first): with firelight off that part of the picture is still.
uint64_t HashAroundTheFlame(const TPicture& P) {
  constexpr TRect kSheet{395, 170, 885, 870};  // the flame sheet's box on the screen
  uint64_t hash = 0xcbf29ce484222325ull;
  for (int y = 0; y < P.H; ++y)
    for (int x = 0; x < P.W; ++x) {
      if (x >= kSheet.X0 && x < kSheet.X1 && y >= kSheet.Y0 && y < kSheet.Y1) continue;
      for (int c = 0; c < 3; ++c) hash = (hash ^ P.At(x, y)[c]) * 0x100000001b3ull;
    }
  return hash;
}

// With the three parts off, the picture is the one the program showed before
// they existed. The hash was taken from the program of commit 7d738eb (the
// last without them) on the test script's Xvfb with Mesa's llvmpipe: /s with
// nothing stored, read back as this test reads it.
TEST_F(LivingFireTest, WithEveryPartOffThePictureIsAsBeforeTheyExisted) {
  const char* driver = std::getenv("GALLIUM_DRIVER");
  if (driver && std::string(driver) != "llvmpipe") GTEST_SKIP() << "the hash is llvmpipe's picture";
  StartFire({"--no-firelight", "--no-logs", "--no-sparks"});
  const TPicture p = Screen();
  End();
  Save(p, "living-fire-all-off");
  EXPECT_EQ(HashAroundTheFlame(p), 0xbcad20e2dbb8c213ull) << "the picture around the flame changed";
}

}  // namespace
