#include "fireplace/LivingFire.h"

#include <algorithm>
#include <cmath>

#include "gl/GLLights.h"
#include "gl/OGL.h"
#include "scene/SceneLights.h"
#include "scene/SceneMaterials.h"
#include "scene/SceneMeshes.h"
#include "scene/SceneVisuals.h"

namespace emberhall {

// ---- TFireGlow ----

namespace {

// The flame's usual mean heat just above its source, and the heats that give
// the weakest and the strongest light.
constexpr float kLowHeat = 435.0f, kHighHeat = 595.0f;
// Rows counted from the source upwards.
constexpr int32_t kFirstRow = 2, kRows = 10;

}  // namespace

float TFireGlow::FactorOfHeat(float Heat) {
  const float part = std::clamp((Heat - kLowHeat) / (kHighHeat - kLowHeat), 0.0f, 1.0f);
  return kMinFactor + (kMaxFactor - kMinFactor) * part;
}

TGLColor TFireGlow::BaseColor(int32_t FlameColorIndex) {
  switch (FlameColorIndex) {
    case 0: return {1.0f, 0.46f, 0.20f, 1.0f};   // red: a deeper glow
    case 2: return {1.0f, 0.78f, 0.42f, 1.0f};   // yellow: a paler, warmer light
    default: return {1.0f, 0.62f, 0.28f, 1.0f};  // orange: the scene's own colour
  }
}

float TFireGlow::SourceHeat(const TFlame2D& Flame) {
  const int32_t left = Flame.ActiveLeft(), right = Flame.ActiveRight();
  const int32_t top = std::max(0, Flame.Height - kFirstRow - kRows), bottom = std::max(0, Flame.Height - kFirstRow);
  if (right <= left || bottom <= top) return 0.0f;
  int64_t sum = 0;
  for (int32_t r = top; r < bottom; ++r) {
    const int32_t* row = Flame.Row(r);
    for (int32_t c = left; c < right; ++c) sum += row[c];
  }
  return static_cast<float>(sum) / static_cast<float>((bottom - top) * (right - left));
}

void TFireGlow::Follow(const TFlame2D& Flame, float DeltaTime) { FollowHeat(SourceHeat(Flame), DeltaTime); }

void TFireGlow::FollowHeat(float Heat, float DeltaTime) {
  if (FHeat < 0) {
    FHeat = Heat;
    return;
  }
  const float weight = 1.0f - std::exp(-std::max(DeltaTime, 0.0f) / kSmoothing);
  FHeat += (Heat - FHeat) * weight;
}

TGLColor TFireGlow::Color(int32_t FlameColorIndex) const {
  const TGLColor base = BaseColor(FlameColorIndex);
  const float f = Factor();
  return {base.Red * f, base.Green * f, base.Blue * f, 1.0f};
}

// ---- TSparks ----

namespace {

constexpr float kHearth = -100.0f;
constexpr float kSheetLeft = -56.0f, kSheetWidth = 112.0f;
constexpr float kRiseFrom = 40.0f;  // above the hearth: over the logs and embers
constexpr float kHalfSize = 0.8f;

}  // namespace

float TSparks::Uniform() {
  FSeed = FSeed * 134775813u + 1u;
  return static_cast<float>(FSeed >> 8) / 16777216.0f;
}

void TSparks::Birth(const TFlame2D& Flame) {
  const int32_t left = Flame.ActiveLeft(), right = Flame.ActiveRight();
  if (right - left < 3 || FCount >= kMaxSparks || Flame.Width <= 0) return;
  // A few tries for a hot cell: a low fire throws fewer.
  for (int attempt = 0; attempt < 6; ++attempt) {
    const int32_t column = left + 1 + static_cast<int32_t>(Uniform() * static_cast<float>(right - left - 2));
    if (Flame.SourceLine[static_cast<size_t>(std::min(column, right - 1))] < kHotHeat) continue;
    const float u = (static_cast<float>(column) + 0.5f) / static_cast<float>(Flame.Width);
    TSpark& s = FSparks[static_cast<size_t>(FCount++)];
    s.X = kSheetLeft + kSheetWidth * u;
    s.Y = kHearth + kRiseFrom + 15.0f * Uniform();
    s.Z = -78.0f + 12.0f * std::sin(3.14159265f * u) + 3.0f;  // just before the bowed sheet
    s.VX = (Uniform() - 0.5f) * 16.0f;
    s.VY = 50.0f + 40.0f * Uniform();
    s.Age = 0.0f;
    s.Life = 1.0f + Uniform();
    return;
  }
}

void TSparks::Update(const TFlame2D& Flame, float DeltaTime) {
  // A long pause steps as one short one: nothing bursts after it.
  const float dt = std::clamp(DeltaTime, 0.0f, kMaxStep);
  for (int i = 0; i < FCount;) {
    TSpark& s = FSparks[static_cast<size_t>(i)];
    s.Age += dt;
    if (s.Age >= s.Life) {
      s = FSparks[static_cast<size_t>(--FCount)];
      continue;
    }
    s.VX += (Uniform() - 0.5f) * 90.0f * dt;  // turbulence
    s.VX *= 1.0f - std::min(1.0f, 1.5f * dt);
    s.VY *= 1.0f - std::min(1.0f, 0.3f * dt);
    s.X += s.VX * dt;
    s.Y += s.VY * dt;
    ++i;
  }
  FBirthClock += dt * kBirthsPerSecond;
  while (FBirthClock >= 1.0f) {
    FBirthClock -= 1.0f;
    Birth(Flame);
  }
}

TGLColor TSparks::ColorAt(float LifePart) {
  const float t = std::clamp(LifePart, 0.0f, 1.0f);
  const float alpha = 1.0f - t * t;
  if (t < 0.5f) {  // yellow-white to orange
    const float k = t / 0.5f;
    return {1.0f, 0.95f - 0.40f * k, 0.70f - 0.55f * k, alpha};
  }
  const float k = (t - 0.5f) / 0.5f;  // orange to dark red
  return {1.0f - 0.45f * k, 0.55f - 0.47f * k, 0.15f - 0.13f * k, alpha};
}

void TSparks::Draw() const {
  if (FCount == 0) return;
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_FOG);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);  // light adds to what lies behind
  glBegin(GL_QUADS);
  for (int i = 0; i < FCount; ++i) {
    const TSpark& s = FSparks[static_cast<size_t>(i)];
    const TGLColor c = ColorAt(s.Age / s.Life);
    glColor4f(c.Red, c.Green, c.Blue, c.Alpha);
    glVertex3f(s.X - kHalfSize, s.Y - kHalfSize, s.Z);
    glVertex3f(s.X + kHalfSize, s.Y - kHalfSize, s.Z);
    glVertex3f(s.X + kHalfSize, s.Y + kHalfSize, s.Z);
    glVertex3f(s.X - kHalfSize, s.Y + kHalfSize, s.Z);
  }
  glEnd();
  glPopAttrib();
}

}  // namespace emberhall

// ---- TLivingFire ----

namespace emberhall {

namespace {

// The ember glow pulses more than the light: coals flare visibly.
TGLColor EmberColor(const TGLColor& Base, int32_t FlameColor, float Factor) {
  const TGLColor tint = TFireGlow::BaseColor(FlameColor);
  const TGLColor orange = TFireGlow::BaseColor(1);
  const float pulse = 0.55f + 1.5f * (Factor - TFireGlow::kMinFactor);
  auto channel = [&](float b, float t, float o) { return std::min(1.0f, b * pulse * (o > 0 ? t / o : 1.0f)); };
  return {channel(Base.Red, tint.Red, orange.Red), channel(Base.Green, tint.Green, orange.Green),
          channel(Base.Blue, tint.Blue, orange.Blue), Base.Alpha};
}

}  // namespace

void TLivingFire::Attach(TMainScene& Scene) {
  Detach();
  FLight = dynamic_cast<TMainLight*>(Scene.FindByName("FireLight"));
  if (FLight && FLight->GLLight) FLightBase = FLight->GLLight->Diffuse;
  FLogsObject = dynamic_cast<TMainVisualObject*>(Scene.FindByName("Logs"));
  FLogMeshes = dynamic_cast<TSceneMeshList*>(Scene.FindByName("LogMeshes"));
  if (auto* materials = dynamic_cast<TResource*>(Scene.FindByName("Materials")))
    if (auto* embers = dynamic_cast<TSceneMaterial*>(materials->FindByName("Embers")))
      if (embers->GroupCount() > 0) FEmbers = embers->GetGroup(0)->GLMaterial;
  if (FEmbers) FEmbersBase = FEmbers->Emission;
  FGlow.Reset();
  FSparks.Clear();
  SetFirelight(FFirelight);
  SetLogs(FLogs);
}

void TLivingFire::Detach() {
  FLight = nullptr;
  FLogsObject = nullptr;
  FLogMeshes = nullptr;
  FEmbers = nullptr;
}

void TLivingFire::SetFirelight(bool On) {
  FFirelight = On;
  if (!On && FLight && FLight->GLLight) FLight->GLLight->SetDiffuse(FLightBase);
}

void TLivingFire::SetLogs(bool On) {
  FLogs = On;
  if (FLogsObject) FLogsObject->SetVisible(On);
  if (!On && FEmbers) FEmbers->SetEmission(FEmbersBase);
}

void TLivingFire::SetSparks(bool On) {
  FSparksOn = On;
  if (!On) FSparks.Clear();
}

void TLivingFire::SelectFireplace(int32_t Index) {
  if (FLogsObject && FLogMeshes && Index >= 0 && Index < FLogMeshes->GetCount())
    FLogsObject->Visual = FLogMeshes->GetItem(Index);
}

void TLivingFire::Step(const TFlame2D& Flame, float DeltaTime) {
  if (FFirelight || FLogs) FGlow.Follow(Flame, DeltaTime);
  if (FSparksOn) FSparks.Update(Flame, DeltaTime);
}

void TLivingFire::ApplyColors() {
  if (FFirelight && FLight && FLight->GLLight) FLight->GLLight->SetDiffuse(FGlow.Color(FFlameColor));
  if (FLogs && FEmbers) FEmbers->SetEmission(EmberColor(FEmbersBase, FFlameColor, FGlow.Factor()));
}

void TLivingFire::DrawSparks() const {
  if (FSparksOn) FSparks.Draw();
}

}  // namespace emberhall
