#include "fireplace/LivingFire.h"

#include <algorithm>
#include <cmath>
#include <iterator>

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
  if (!std::isfinite(Heat)) return;
  if (FHeat < 0) {
    FHeat = Heat;
    return;
  }
  const float dt = DeltaTime > 0 ? std::min(DeltaTime, 10 * kSmoothing) : 0.0f;  // NaN counts as no time
  const float weight = 1.0f - std::exp(-dt / kSmoothing);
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
  // A long pause steps as one short one: nothing bursts after it (and NaN as none).
  const float dt = DeltaTime > 0 ? std::min(DeltaTime, kMaxStep) : 0.0f;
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
  // The state is saved by hand: glPushAttrib allocates in some drivers, and
  // a frame allocates nothing.
  const GLenum switched[] = {GL_LIGHTING, GL_TEXTURE_2D, GL_CULL_FACE, GL_ALPHA_TEST, GL_DEPTH_TEST, GL_FOG};
  GLboolean was[std::size(switched)];
  for (size_t i = 0; i < std::size(switched); ++i) {
    was[i] = glIsEnabled(switched[i]);
    glDisable(switched[i]);
  }
  const GLboolean blend = glIsEnabled(GL_BLEND);
  GLint source = GL_ONE, destination = GL_ZERO;
  glGetIntegerv(GL_BLEND_SRC, &source);
  glGetIntegerv(GL_BLEND_DST, &destination);
  GLfloat colour[4] = {1, 1, 1, 1};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  // The meshes leave their normal and texture arrays on: no array but these
  // two may be read for the sparks' vertices.
  const GLboolean vertexArray = glIsEnabled(GL_VERTEX_ARRAY), colourArray = glIsEnabled(GL_COLOR_ARRAY);
  const GLboolean normalArray = glIsEnabled(GL_NORMAL_ARRAY), texCoordArray = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
  for (int i = 0; i < FCount; ++i) {
    const TSpark& s = FSparks[static_cast<size_t>(i)];
    const TGLColor c = ColorAt(s.Age / s.Life);
    // Two triangles: quads are split into them by drivers that lack them, at a cost.
    const float k0 = -kHalfSize, k1 = kHalfSize;
    const float corners[6][2] = {{k0, k0}, {k1, k0}, {k1, k1}, {k0, k0}, {k1, k1}, {k0, k1}};
    for (int k = 0; k < 6; ++k) {
      float* v = &FVertices[static_cast<size_t>((i * 6 + k) * 3)];
      v[0] = s.X + corners[k][0], v[1] = s.Y + corners[k][1], v[2] = s.Z;
      float* rgba = &FColours[static_cast<size_t>((i * 6 + k) * 4)];
      rgba[0] = c.Red, rgba[1] = c.Green, rgba[2] = c.Blue, rgba[3] = c.Alpha;
    }
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);  // light adds to what lies behind
  // Arrays, as the meshes are drawn: begin/end allocates in some drivers.
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, FVertices.data());
  glColorPointer(4, GL_FLOAT, 0, FColours.data());
  glDrawArrays(GL_TRIANGLES, 0, FCount * 6);
  if (!colourArray) glDisableClientState(GL_COLOR_ARRAY);
  if (!vertexArray) glDisableClientState(GL_VERTEX_ARRAY);
  if (normalArray) glEnableClientState(GL_NORMAL_ARRAY);
  if (texCoordArray) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glColor4fv(colour);
  glBlendFunc(static_cast<GLenum>(source), static_cast<GLenum>(destination));
  if (!blend) glDisable(GL_BLEND);
  for (size_t i = 0; i < std::size(switched); ++i)
    if (was[i]) glEnable(switched[i]);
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
  if (FFirelight && FLight && FLight->GLLight) {
    // The description's colour, turned toward the flame's hue and scaled by its heat.
    const TGLColor hue = TFireGlow::BaseColor(FFlameColor), orange = TFireGlow::BaseColor(1);
    const float f = FGlow.Factor();
    FLight->GLLight->SetDiffuse({FLightBase.Red * f * hue.Red / orange.Red, FLightBase.Green * f * hue.Green / orange.Green,
                                 FLightBase.Blue * f * hue.Blue / orange.Blue, FLightBase.Alpha});
  }
  if (FLogs && FEmbers) FEmbers->SetEmission(EmberColor(FEmbersBase, FFlameColor, FGlow.Factor()));
}

void TLivingFire::DrawSparks() const {
  if (FSparksOn) FSparks.Draw();
}

}  // namespace emberhall
