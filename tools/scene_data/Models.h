// The firebox, logs and clock models, written in the 3DM text format.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace scenedata {

struct TVec3 {
  double X = 0, Y = 0, Z = 0;
};

// A colour as levels 0..255; a single number is a grey.
struct TLevels {
  TLevels(double Grey = 0) : R(Grey), G(Grey), B(Grey) {}
  TLevels(double AR, double AG, double AB) : R(AR), G(AG), B(AB) {}
  double R, G, B;
};

struct TModelMaterial {
  std::string Name;
  TLevels Ambient = 150, Diffuse = 200, Specular = 229.5;
  double SpecularLevel = 0, Glossiness = 10, Opacity = 100;
  TLevels SelfIllum = 0;  // the light the surface gives off itself
  std::string DiffuseMap, OpacityMap;  // "" is written "undefined"
};

struct TModelObject {
  std::string Name, Material;
  std::vector<TVec3> Vertices;                // model coordinates (Z up)
  std::vector<std::array<int, 3>> Faces;      // 0-based here, written 1-based
  std::vector<std::array<double, 2>> UVs;
  std::vector<std::array<int, 3>> UVFaces;    // 0-based
  std::array<TVec3, 4> Transform{TVec3{1, 0, 0}, TVec3{0, 1, 0}, TVec3{0, 0, 1}, TVec3{0, 0, 0}};
};

struct TModel {
  std::string FileName;
  std::vector<TModelMaterial> Materials;
  std::vector<TModelObject> Objects;
  std::string ShownIn;  // previews draw the model inside this one ("": alone)
};

// The hearth's height in world units (the floor of every firebox).
constexpr double kHearthLevel = -100;

// World (Y up, Z toward the camera) to model (Z up) coordinates: the scene
// turns model (x, y, z) into (x, z, -y).
inline TVec3 ModelOf(double X, double Y, double Z) { return {X, -Z, Y}; }

// The three fireboxes (Vee, Rectangular, Cylindrical), the logs for each of
// them in the same order, and the clock square.
std::vector<TModel> MakeModels();
std::string ModelText(const TModel& Model);
// World coordinates (Y up, Z toward the camera) of a vertex as the scene
// shows it: the object transform, then the turn from Z up to Y up.
TVec3 WorldOf(const TModelObject& Object, const TVec3& V);

}  // namespace scenedata
