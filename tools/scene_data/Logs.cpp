#include "Logs.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "Random.h"
#include "Textures.h"

namespace scenedata {

namespace {

// The flame sheet stands on the hearth between z = -78 (its sides) and -66
// (its middle), 112 wide; the camera looks down on the hearth from
// (0, -24, 130). A log lying across in front of the sheet hides its straight
// bottom edge and leaves the tongues above free.

const double kPi = std::acos(-1.0);

TVec3 operator+(const TVec3& A, const TVec3& B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
TVec3 operator-(const TVec3& A, const TVec3& B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
TVec3 operator*(const TVec3& A, double F) { return {A.X * F, A.Y * F, A.Z * F}; }
double Dot(const TVec3& A, const TVec3& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
TVec3 Cross(const TVec3& A, const TVec3& B) {
  return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
TVec3 Unit(const TVec3& A) { return A * (1 / std::sqrt(Dot(A, A))); }

// An object built in world coordinates and stored in model ones.
class TBuilder {
 public:
  TBuilder(const std::string& Name, const std::string& Material) {
    FObject.Name = Name;
    FObject.Material = Material;
  }
  int Vertex(const TVec3& World, double U, double V) {
    FWorld.push_back(World);
    FObject.Vertices.push_back(ModelOf(World.X, World.Y, World.Z));
    FObject.UVs.push_back({U, V});
    return static_cast<int>(FWorld.size()) - 1;
  }
  // A triangle turned so that its front faces along Outward (back faces are
  // culled).
  void Face(int A, int B, int C, const TVec3& Outward) {
    const TVec3 n = Cross(FWorld[B] - FWorld[A], FWorld[C] - FWorld[A]);
    if (Dot(n, Outward) < 0) std::swap(B, C);
    FObject.Faces.push_back({A, B, C});
    FObject.UVFaces.push_back({A, B, C});
  }
  const TVec3& At(int Index) const { return FWorld[Index]; }
  TModelObject Take() { return std::move(FObject); }

 private:
  TModelObject FObject;
  std::vector<TVec3> FWorld;
};

struct TLog {
  TVec3 A, B;  // the ends of its axis
  double Radius;
  uint64_t Seed;
};

TLog OnHearth(double X0, double Z0, double X1, double Z1, double Radius, uint64_t Seed) {
  return {{X0, kHearthLevel + Radius, Z0}, {X1, kHearthLevel + Radius, Z1}, Radius, Seed};
}

struct TCoal {
  double X, Z, Size;
};

struct TBed {
  double X, Z, HalfWidth, HalfDepth, Height;
};

struct TArrangement {
  const char* File;
  const char* Firebox;
  TBed Bed;
  std::vector<TLog> Logs;  // from the back to the front
  std::vector<TCoal> Coals;
};

constexpr int kAround = 16, kAlong = 4;
constexpr double kBarkTile = 64;  // world units of log per repeat of the bark picture

// The log's surface: a slightly knobbly, slightly tapering cylinder. T runs
// 0..1 from A to B, Angle from the underside round.
struct TLogShape {
  explicit TLogShape(const TLog& L) : Log(L) {
    Axis = L.B - L.A;
    Length = std::sqrt(Dot(Axis, Axis));
    Along = Axis * (1 / Length);
    Up = Unit(TVec3{0, 1, 0} - Along * Along.Y);
    Side = Cross(Along, Up);
  }
  double RadiusAt(double T, int Step) const {
    const double around = double(Step % kAround) / kAround;
    const double knobs = TileNoise(Log.Seed, around * 5, T * 3, 5, 64) - 0.5;
    return Log.Radius * (1 + 0.09 * knobs) * (1 - 0.07 * T);
  }
  TVec3 Centre(double T) const { return Log.A + Axis * T; }
  TVec3 Point(double T, int Step) const {
    const double angle = 2 * kPi * Step / kAround;
    return Centre(T) + (Up * -std::cos(angle) + Side * std::sin(angle)) * RadiusAt(T, Step);
  }
  const TLog& Log;
  TVec3 Axis, Along, Up, Side;
  double Length;
};

TModelObject BarkObject(const TLog& L, const std::string& Name) {
  const TLogShape shape(L);
  TRandom r(L.Seed * 7 + 1);
  const double u0 = r.Uniform(), v0 = r.Uniform();
  TBuilder b(Name, "Bark");
  for (int j = 0; j <= kAlong; ++j) {
    const double t = double(j) / kAlong;
    for (int i = 0; i <= kAround; ++i)
      b.Vertex(shape.Point(t, i), u0 + double(i) / kAround, v0 + t * shape.Length / kBarkTile);
  }
  const int row = kAround + 1;
  for (int j = 0; j < kAlong; ++j)
    for (int i = 0; i < kAround; ++i) {
      const int a = j * row + i, c = a + row;
      const TVec3 out = b.At(a) - shape.Centre(double(j) / kAlong);
      b.Face(a, a + 1, c + 1, out);
      b.Face(a, c + 1, c, out);
    }
  return b.Take();
}

// Both sawn ends: flat discs with the end-grain picture, each turned its own
// way.
TModelObject EndsObject(const TLog& L, const std::string& Name) {
  const TLogShape shape(L);
  TRandom r(L.Seed * 7 + 2);
  TBuilder b(Name, "LogEnd");
  for (int end = 0; end < 2; ++end) {
    const double t = end;
    const TVec3 out = end == 0 ? shape.Along * -1 : shape.Along;
    const double turn = r.Range(0, 2 * kPi), cu = 0.5 + r.Range(-0.02, 0.02), cv = 0.5 + r.Range(-0.02, 0.02);
    const int centre = b.Vertex(shape.Centre(t), cu, cv);
    for (int i = 0; i < kAround; ++i) {
      const double angle = 2 * kPi * i / kAround + turn, reach = 0.47 * shape.RadiusAt(t, i) / L.Radius;
      b.Vertex(shape.Point(t, i), cu + reach * std::cos(angle), cv + reach * std::sin(angle));
    }
    for (int i = 0; i < kAround; ++i) b.Face(centre, centre + 1 + i, centre + 1 + (i + 1) % kAround, out);
  }
  return b.Take();
}

// A low, irregular mound of embers: rings round a middle, its rim a little
// above the hearth.
TModelObject BedObject(const TBed& B, uint64_t Seed) {
  constexpr int rings = 5, steps = 28;
  TBuilder b("EmberBed", "Embers");
  const TVec3 up{0, 1, 0};
  // The embers picture is the whole bed, its rim where the mound's rim is
  // before the rim's wobble.
  auto uv = [&B](double X, double Z) {
    return std::array<double, 2>{0.5 + kEmberBedRim * (X - B.X) / B.HalfWidth, 0.5 + kEmberBedRim * (Z - B.Z) / B.HalfDepth};
  };
  const auto c = uv(B.X, B.Z);
  b.Vertex({B.X, kHearthLevel + 0.3 + B.Height, B.Z}, c[0], c[1]);
  for (int k = 1; k <= rings; ++k) {
    const double rho = double(k) / rings;
    for (int i = 0; i < steps; ++i) {
      const double angle = 2 * kPi * i / steps;
      const double rim = 1 + 0.5 * (TileNoise(Seed, double(i) / steps * 7, 0.5, 7) - 0.5);
      const double x = B.X + B.HalfWidth * rho * rim * std::cos(angle);
      const double z = B.Z + B.HalfDepth * rho * rim * std::sin(angle);
      const double lumps = 0.6 + 0.8 * TileNoise(Seed + 1, (x + 200) / 7, (z + 200) / 7, 64);
      const double y = kHearthLevel + 0.3 + B.Height * (1 - rho * rho) * lumps;
      const auto t = uv(x, z);
      b.Vertex({x, y, z}, t[0], t[1]);
    }
  }
  auto at = [](int K, int I) { return K == 0 ? 0 : 1 + (K - 1) * steps + (I % steps); };
  for (int i = 0; i < steps; ++i) b.Face(0, at(1, i), at(1, i + 1), up);
  for (int k = 1; k < rings; ++k)
    for (int i = 0; i < steps; ++i) {
      b.Face(at(k, i), at(k + 1, i), at(k + 1, i + 1), up);
      b.Face(at(k, i), at(k + 1, i + 1), at(k, i + 1), up);
    }
  return b.Take();
}

// Lumps of coal: each a low, rounded heap of a few faces.
TModelObject CoalsObject(const std::vector<TCoal>& List, uint64_t Seed) {
  constexpr int steps = 7;
  TBuilder b("Coals", "Embers");
  TRandom r(Seed);
  for (const TCoal& coal : List) {
    const double height = coal.Size * r.Range(0.55, 0.8);
    const TVec3 middle{coal.X, kHearthLevel + 0.3 * height, coal.Z};
    // Each coal shows a patch from the hot middle of the embers picture.
    const double turn = r.Range(0, 2 * kPi), pu = 0.5 + 0.1 * std::cos(turn), pv = 0.5 + 0.1 * std::sin(turn);
    auto uv = [&](double X, double Z) { return std::array<double, 2>{pu + (X - coal.X) / 90, pv + (Z - coal.Z) / 90}; };
    const int first = b.Vertex({coal.X + r.Range(-0.2, 0.2) * coal.Size, kHearthLevel + height, coal.Z}, pu, pv);
    for (int i = 0; i < steps; ++i) {
      const double angle = 2 * kPi * (i + r.Range(-0.25, 0.25)) / steps, reach = coal.Size * r.Range(0.8, 1.2);
      const double x = coal.X + reach * std::cos(angle), z = coal.Z + 0.8 * reach * std::sin(angle);
      const double xm = coal.X + 0.75 * reach * std::cos(angle), zm = coal.Z + 0.6 * reach * std::sin(angle);
      const auto t = uv(x, z), tm = uv(xm, zm);
      b.Vertex({x, kHearthLevel + 0.1, z}, t[0], t[1]);
      b.Vertex({xm, kHearthLevel + 0.6 * height, zm}, tm[0], tm[1]);
    }
    auto base = [&](int I) { return first + 1 + 2 * (I % steps); };
    for (int i = 0; i < steps; ++i) {
      const int b0 = base(i), b1 = base(i + 1), m0 = b0 + 1, m1 = b1 + 1;
      const TVec3 side = (b.At(b0) + b.At(m1)) * 0.5 - middle;
      b.Face(b0, b1, m1, side);
      b.Face(b0, m1, m0, side);
      b.Face(m0, m1, first, (b.At(m0) + b.At(m1) + b.At(first)) * (1.0 / 3) - middle);
    }
  }
  return b.Take();
}

std::vector<TModelMaterial> Materials() {
  // The wood faces the camera, away from the fire's light: a little light of
  // its own (the room's, the glow around it) keeps the bark and the end
  // grain readable.
  TModelMaterial bark;
  bark.Name = "Bark";
  bark.Ambient = 255;
  bark.Diffuse = 230;
  bark.Specular = 30;
  bark.SpecularLevel = 100;
  bark.Glossiness = 10;
  bark.SelfIllum = TLevels(104, 72, 50);
  bark.DiffuseMap = "bark.jpg";
  TModelMaterial end = bark;
  end.Name = "LogEnd";
  end.SelfIllum = TLevels(124, 92, 66);
  end.DiffuseMap = "logend.jpg";
  return {EmberMaterial(), bark, end};
}

TModel Build(const TArrangement& A, uint64_t Seed) {
  TModel model;
  model.FileName = A.File;
  model.ShownIn = A.Firebox;
  model.Materials = Materials();
  model.Objects.push_back(BedObject(A.Bed, Seed));
  for (size_t i = 0; i < A.Logs.size(); ++i) {
    const std::string name = "Log" + std::to_string(i + 1);
    model.Objects.push_back(BarkObject(A.Logs[i], name));
    model.Objects.push_back(EndsObject(A.Logs[i], name + "Ends"));
  }
  if (!A.Coals.empty()) model.Objects.push_back(CoalsObject(A.Coals, Seed + 1));
  return model;
}

}  // namespace

TModelMaterial EmberMaterial() {
  TModelMaterial embers;
  embers.Name = "Embers";
  embers.Ambient = embers.Diffuse = TLevels(40, 30, 25);
  embers.Specular = 0;
  embers.SpecularLevel = 100;
  embers.SelfIllum = TLevels(230, 89, 20);
  embers.DiffuseMap = "embers.jpg";
  return embers;
}

std::vector<TModel> LogModels() {
  const TArrangement arrangements[] = {
      // Vee: a log across, two in front meeting toward the middle like the
      // firebox's walls, their inner ends toward the camera.
      {"logs01.3dm",
       "kamin01.3dm",
       {0, -42, 50, 20, 3},
       {OnHearth(-57, -60, 56, -57, 8.5, 11), OnHearth(-50, -52, -10, -26, 7.5, 12),
        OnHearth(50, -54, 11, -27, 7, 13)},
       {{-2, -16, 3.2}, {-22, -15, 2.4}, {17, -16, 2.8}}},
      // Rectangular: two logs across, the front one shorter, and one beside it
      // pointing at the camera; that one before the front log, whose end
      // stands in front of its back end.
      {"logs02.3dm",
       "kamin02.3dm",
       {0, -41, 52, 21, 3},
       {OnHearth(-58, -61, 57, -59, 9, 21), OnHearth(34, -56, 46, -22, 7.5, 23),
        OnHearth(-50, -38, 24, -43, 8, 22)},
       {{-18, -20, 3}, {6, -23, 2.5}, {-36, -22, 2.2}}},
      // Cylindrical: a log across and two spread from its middle toward the
      // round walls, their outer ends toward the camera.
      {"logs03.3dm",
       "kamin03.3dm",
       {0, -42, 50, 20, 3},
       {OnHearth(-56, -60, 55, -61, 8.5, 31), OnHearth(-12, -50, -46, -24, 7.5, 32),
        OnHearth(13, -50, 45, -23, 7, 33)},
       {{0, -24, 3.4}, {-8, -17, 2.3}, {10, -16, 2.6}}},
  };
  std::vector<TModel> models;
  uint64_t seed = 800;
  for (const TArrangement& a : arrangements) models.push_back(Build(a, seed += 10));
  return models;
}

}  // namespace scenedata
