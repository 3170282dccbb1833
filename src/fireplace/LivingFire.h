// What makes the fire alive beyond its flame: the light it casts, which
// follows the flame's present heat, and the sparks that leave it. Both are
// stepped with the flame and allocate nothing in a frame.
#pragma once

#include <array>
#include <cstdint>

#include "fireplace/FlameClasses.h"
#include "gl/GLTypes.h"

namespace emberhall {

// The fire light's strength: the mean heat of the rows just above the
// flame's source, smoothed over about 80 ms, as a factor of the light's base
// colour from 0.75 (a sinking flame) to 1.15 (a flare).
class TFireGlow {
 public:
  static constexpr float kMinFactor = 0.75f, kMaxFactor = 1.15f;
  static constexpr float kSmoothing = 0.08f;  // seconds
  // The factor of a mean heat (0..1024): the flame's usual range (about
  // 435..595 with the default settings) spans the factors.
  static float FactorOfHeat(float Heat);
  // The light's base colour for a flame colour (0 red, 1 orange, 2 yellow);
  // the scene's light is turned from its own colour by the ratio to orange.
  static TGLColor BaseColor(int32_t FlameColorIndex);
  // The mean heat of the rows just above the source, in the active columns.
  static float SourceHeat(const TFlame2D& Flame);

  // Follows the flame over DeltaTime seconds; the first call takes its heat as it is.
  void Follow(const TFlame2D& Flame, float DeltaTime);
  // Follows a heat directly (what Follow does with the flame's).
  void FollowHeat(float Heat, float DeltaTime);
  float Heat() const { return FHeat < 0 ? 0.0f : FHeat; }
  float Factor() const { return FactorOfHeat(Heat()); }
  // The light's colour now: the base colour times the factor (alpha 1).
  TGLColor Color(int32_t FlameColorIndex) const;
  void Reset() { FHeat = -1; }

 private:
  float FHeat = -1;
};

// Sparks that now and then leave a hot cell of the flame's source, rise with
// a little drift and turbulence, cool from yellow-white to dark red and fade
// within one to two seconds; at most kMaxSparks at a time. In the firebox's
// world units (the flame sheet spans x -56..56 from the hearth at y -100).
class TSparks {
 public:
  static constexpr int kMaxSparks = 32;
  static constexpr float kMaxStep = 0.1f;       // seconds a call steps at most
  static constexpr float kBirthsPerSecond = 4.0f;
  static constexpr int32_t kHotHeat = 700;      // a source cell this hot may throw one

  struct TSpark {
    float X, Y, Z, VX, VY, Age, Life;
  };

  // The generator is the flame's kind (the same congruence) with a state of
  // its own, so that sparks leave the flame's own sequence alone.
  explicit TSparks(uint32_t Seed = 0) : FSeed(Seed) {}
  void Update(const TFlame2D& Flame, float DeltaTime);
  void Clear() { FCount = 0; }
  int Count() const { return FCount; }
  const TSpark& operator[](int I) const { return FSparks[static_cast<size_t>(I)]; }
  // A spark's colour at a point of its life (0 born .. 1 gone), alpha fading.
  static TGLColor ColorAt(float LifePart);
  // Draws them as small additive squares facing the camera (which looks
  // along -Z), with the scene's matrices; every switch it changes is put back
  // (the vertex and colour array pointers are left at its arrays).
  void Draw() const;

 private:
  float Uniform();  // 0..1
  void Birth(const TFlame2D& Flame);
  uint32_t FSeed;
  std::array<TSpark, kMaxSparks> FSparks{};
  // What a frame sends: two triangles and their colours per spark.
  mutable std::array<float, kMaxSparks * 6 * 3> FVertices{};
  mutable std::array<float, kMaxSparks * 6 * 4> FColours{};
  int FCount = 0;
  float FBirthClock = 0;
};

class TMainScene;
class TMainLight;
class TMainVisualObject;
class TSceneMeshList;
class TGLMaterial;

// The three optional parts of the living fire in one scene: the fire light
// ("FireLight") taking the flame's heat and colour, the logs ("Logs", shown
// with the firebox's own "LogMeshes" item) whose "Embers" glow with the same
// heat, and the sparks. A part that is off gives the light and the embers
// their described colours back, hides the logs or draws no sparks. The scene's objects are found once, by name, when
// the scene is attached; a description without them simply lacks the part.
class TLivingFire {
 public:
  void Attach(TMainScene& Scene);
  void Detach();

  void SetFirelight(bool On);
  void SetLogs(bool On);
  void SetSparks(bool On);
  bool Firelight() const { return FFirelight; }
  bool Logs() const { return FLogs; }
  bool SparksOn() const { return FSparksOn; }
  // The logs of firebox Index go with it.
  void SelectFireplace(int32_t Index);
  void SetFlameColor(int32_t Index) { FFlameColor = Index; }

  // Once a frame, after the flame's step: follows its heat and moves the sparks.
  void Step(const TFlame2D& Flame, float DeltaTime);
  // Before each picture's scene: the light's and the embers' colours now.
  void ApplyColors();
  // After each picture's scene.
  void DrawSparks() const;

  const TFireGlow& Glow() const { return FGlow; }
  const TSparks& Sparks() const { return FSparks; }

 private:
  TMainLight* FLight = nullptr;
  TGLColor FLightBase{};            // the description's diffuse colour
  TMainVisualObject* FLogsObject = nullptr;
  TSceneMeshList* FLogMeshes = nullptr;
  TGLMaterial* FEmbers = nullptr;
  TGLColor FEmbersBase{};           // the description's emission
  TFireGlow FGlow;
  TSparks FSparks;
  int32_t FFlameColor = 1;
  bool FFirelight = true, FLogs = true, FSparksOn = true;
};

}  // namespace emberhall
