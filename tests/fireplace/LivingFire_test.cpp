/*
 * Tests the fire's light and sparks. TFireGlow turns flame heat into a light factor, smooths the
 * heat over time and colours the light by flame colour. TSparks throws sparks from hot source
 * cells of a TFlame2D, then moves, ages and colours them by age, and a fixed seed repeats a run
 * exactly.
 */
#include "fireplace/LivingFire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace emberhall;

TEST(FireGlow, HeatBecomesALightFactorSmoothedOverEightyMilliseconds) {
  const struct {
    float Heat, Factor;
  } table[] = {{0, 0.75f}, {435, 0.75f}, {515, 0.95f}, {595, 1.15f}, {1024, 1.15f}};
  for (const auto& row : table) EXPECT_NEAR(TFireGlow::FactorOfHeat(row.Heat), row.Factor, 1e-4) << row.Heat;

  TFireGlow glow;
  glow.FollowHeat(500, 0.016f);
  EXPECT_FLOAT_EQ(glow.Heat(), 500) << "the first heat is taken as it is";
  glow.FollowHeat(1000, 0.0f);
  EXPECT_FLOAT_EQ(glow.Heat(), 500) << "no time, no change";
  // A step of 0.08 s is one time constant, so the heat covers 1 - e^-1, about 63% of the step to
  // 1000, which gives about 816.
  glow.FollowHeat(1000, 0.08f);
  EXPECT_NEAR(glow.Heat(), 500 + 500 * (1 - std::exp(-1.0f)), 0.5f) << "one time constant";
  // 60 more steps of 16 ms add about 0.96 s, twelve time constants, which brings the heat within 1
  // of 1000.
  for (int i = 0; i < 60; ++i) glow.FollowHeat(1000, 0.016f);
  EXPECT_NEAR(glow.Heat(), 1000, 1.0f);
  const float nan = std::nanf("");
  glow.FollowHeat(nan, 0.016f);
  glow.FollowHeat(500, nan);
  EXPECT_NEAR(glow.Heat(), 1000, 1.0f) << "neither a NaN heat nor a NaN time moves it";
}

TEST(FireGlow, TheLightsHueFollowsTheFlameColour) {
  const TGLColor red = TFireGlow::BaseColor(0), orange = TFireGlow::BaseColor(1), yellow = TFireGlow::BaseColor(2);
  EXPECT_EQ(orange, (TGLColor{1.0f, 0.62f, 0.28f, 1.0f})) << "orange is the scene's own light";
  EXPECT_LT(red.Green, orange.Green);
  EXPECT_LT(orange.Green, yellow.Green);
  EXPECT_LT(red.Blue, yellow.Blue);
  TFireGlow glow;
  // Heat 595 gives the top factor of 1.15, which scales the colour channels while alpha stays 1.
  glow.FollowHeat(595, 0.016f);
  const TGLColor flare = glow.Color(2);
  EXPECT_NEAR(flare.Green, yellow.Green * 1.15f, 1e-4);
  EXPECT_FLOAT_EQ(flare.Alpha, 1.0f);
}

namespace {

// A flame whose whole source line is at Heat.
void SetSource(TFlame2D& Flame, int32_t Heat) { std::fill(Flame.SourceLine.begin(), Flame.SourceLine.end(), Heat); }

}  // namespace

TEST(Sparks, AreBornFromHotSourceCellsRiseCoolAndFade) {
  TFlame2D flame;
  SetSource(flame, 0);
  TSparks sparks(7);
  // 120 steps at 60 Hz make two seconds over a cold source.
  for (int i = 0; i < 120; ++i) sparks.Update(flame, 1.0f / 60);
  EXPECT_EQ(sparks.Count(), 0) << "a cold source throws none";

  SetSource(flame, TFlame2D::MaxHeat);
  // One second at full heat; a spark is born within ±56 of the centre and lives 1 to 2 seconds.
  for (int i = 0; i < 60; ++i) sparks.Update(flame, 1.0f / 60);
  ASSERT_GE(sparks.Count(), 2);
  EXPECT_LE(sparks.Count(), 6) << "about four a second";
  const TSparks::TSpark first = sparks[0];
  EXPECT_GE(first.X, -56.0f);
  EXPECT_LE(first.X, 56.0f);
  EXPECT_GE(first.Life, 1.0f);
  EXPECT_LE(first.Life, 2.0f);
  sparks.Update(flame, 0.05f);
  EXPECT_GT(sparks[0].Y, first.Y) << "it rises";

  SetSource(flame, 0);
  // About 2.17 s with no new sparks is longer than the longest life of 2 seconds.
  for (int i = 0; i < 130; ++i) sparks.Update(flame, 1.0f / 60);
  EXPECT_EQ(sparks.Count(), 0) << "every spark is gone within two seconds";

  // The argument is the share of its life a spark has used, from 0 at birth to 1 at the end.
  const TGLColor born = TSparks::ColorAt(0), old = TSparks::ColorAt(0.9f);
  EXPECT_GT(born.Green, 0.9f) << "yellow-white";
  EXPECT_GT(born.Blue, 0.5f);
  EXPECT_LT(old.Green, 0.2f) << "dark red";
  EXPECT_LT(old.Alpha, born.Alpha);
  EXPECT_FLOAT_EQ(TSparks::ColorAt(1).Alpha, 0.0f);
}

TEST(Sparks, AFixedSeedGivesTheSameSparksAndAPauseBurstsNothing) {
  TFlame2D flame;
  SetSource(flame, TFlame2D::MaxHeat);
  TSparks a(42), b(42);
  for (int i = 0; i < 90; ++i) {
    a.Update(flame, 1.0f / 60);
    b.Update(flame, 1.0f / 60);
  }
  ASSERT_EQ(a.Count(), b.Count());
  for (int i = 0; i < a.Count(); ++i) EXPECT_EQ(a[i].X, b[i].X);

  const int before = a.Count();
  // A NaN step must leave every position finite.
  a.Update(flame, std::nanf(""));  // no time at all
  for (int i = 0; i < a.Count(); ++i) EXPECT_TRUE(std::isfinite(a[i].Y));
  // The step is clamped to 0.1 s, so at most one extra spark can be born.
  a.Update(flame, 5.0f);  // a long pause counts as 0.1 s
  EXPECT_LE(a.Count(), before + 1);
  for (int i = 0; i < 90; ++i) a.Update(flame, 1.0f / 60);
  EXPECT_LE(a.Count(), TSparks::kMaxSparks);
}
