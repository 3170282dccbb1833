#include "Textures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Random.h"

namespace scenedata {

using emberhall::TBitmap;

namespace {

struct TRGB {
  double R, G, B;
};

TBitmap Blank(int Columns = kPictureSize) {
  TBitmap b;
  b.Width = Columns;
  b.Height = kPictureSize;
  b.Pixels.assign(static_cast<size_t>(Columns) * kPictureSize * 3, 0);
  return b;
}

void Put(TBitmap& B, int X, int Y, TRGB C) {
  uint8_t* p = B.Row(Y) + X * 3;
  p[0] = static_cast<uint8_t>(std::clamp(C.B, 0.0, 255.0));
  p[1] = static_cast<uint8_t>(std::clamp(C.G, 0.0, 255.0));
  p[2] = static_cast<uint8_t>(std::clamp(C.R, 0.0, 255.0));
}

TRGB Scale(TRGB C, double F) { return {C.R * F, C.G * F, C.B * F}; }
TRGB Mix(TRGB A, TRGB B, double T) { return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T}; }
double Smooth(double E0, double E1, double X) {
  const double t = std::clamp((X - E0) / (E1 - E0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Soot: darkest at the top of the picture (the top of the wall), in blotches.
double Soot(uint64_t Seed, double U, double V, double Strength) {
  const double height = 1 - V;  // V counts from the top row
  const double blotch = TileFractal(Seed, U, V, 3, 4);
  const double amount = Strength * Smooth(0.35, 1.0, height + 0.35 * (blotch - 0.5));
  return 1 - std::clamp(amount, 0.0, 0.85);
}

struct TBrickWall {
  uint64_t Seed;
  int Courses, PerRow;
  double Shift;      // fraction of a brick by which each course moves against the one below
  double Mortar;     // joint width in pixels
  std::array<TRGB, 3> Clays;
  TRGB MortarColor;
  double SootStrength;
};

TBitmap Bricks(const TBrickWall& W, int Columns) {
  TBitmap b = Blank(Columns);
  const double courseH = double(kPictureSize) / W.Courses, brickW = double(kPictureSize) / W.PerRow;
  for (int y = 0; y < kPictureSize; ++y) {
    for (int x = 0; x < Columns; ++x) {
      const double u = (x + 0.5) / kPictureSize, v = (y + 0.5) / kPictureSize;
      const int course = static_cast<int>((y + 0.5) / courseH);
      const double shifted = x + 0.5 + W.Shift * brickW * course;
      const int brick = static_cast<int>(std::floor(shifted / brickW));
      const int id = ((brick % W.PerRow) + W.PerRow) % W.PerRow;  // wraps: the picture tiles across
      const double bx = shifted - std::floor(shifted / brickW) * brickW, by = (y + 0.5) - course * courseH;
      // Distance to the nearest joint, with a little wobble so edges are not ruled.
      const double wobble = 0.8 * (TileNoise(W.Seed + 11, u * 64, v * 64, 64) - 0.5);
      const double edge = std::min({bx, brickW - bx, by, courseH - by}) + wobble;
      const double inBrick = Smooth(W.Mortar * 0.5, W.Mortar * 0.5 + 1.2, edge);
      TRandom pick(W.Seed ^ (static_cast<uint64_t>(course) * 131 + static_cast<uint64_t>(id)) * 0x9E37ull);
      const TRGB clay = Mix(W.Clays[pick.Below(3)], W.Clays[pick.Below(3)], pick.Uniform());
      const double tone = 0.82 + 0.3 * pick.Uniform();
      const double grain = 0.78 + 0.4 * TileFractal(W.Seed + 3, u, v, 16, 4);
      const double bevel = 0.75 + 0.25 * Smooth(W.Mortar * 0.5, W.Mortar * 0.5 + 4, edge);
      const TRGB brickColor = Scale(clay, tone * grain * bevel);
      const double sand = 0.8 + 0.35 * TileNoise(W.Seed + 5, u * 128, v * 128, 128);
      const TRGB joint = Scale(W.MortarColor, sand * (0.85 + 0.15 * Smooth(0, W.Mortar, edge)));
      Put(b, x, y, Scale(Mix(joint, brickColor, inBrick), Soot(W.Seed + 17, u, v, W.SootStrength)));
    }
  }
  return b;
}

// Worley cells on a torus: the nearest and second nearest centres (of
// stones, or of coals).
template <int Grid>
struct TCellField {
  std::array<std::array<double, 2>, Grid * Grid> Centres;
  std::array<double, Grid * Grid> Radius;  // how far each stone reaches from its centre
  explicit TCellField(uint64_t Seed) {
    TRandom r(Seed);
    for (int j = 0; j < Grid; ++j)
      for (int i = 0; i < Grid; ++i) Centres[j * Grid + i] = {(i + r.Range(0.2, 0.8)) / Grid, (j + r.Range(0.2, 0.8)) / Grid};
    for (int k = 0; k < Grid * Grid; ++k) {
      double f1, f2;
      int id;
      Nearest(Centres[k][0], Centres[k][1], f1, f2, id);
      Radius[k] = 0.8 * f2;  // f1 is the stone itself
    }
  }
  void Nearest(double U, double V, double& F1, double& F2, int& Id) const {
    F1 = F2 = 1e9;
    Id = 0;
    const int ci = static_cast<int>(U * Grid), cj = static_cast<int>(V * Grid);
    for (int dj = -2; dj <= 2; ++dj)
      for (int di = -2; di <= 2; ++di) {
        const int i = ci + di, j = cj + dj;
        const int wi = ((i % Grid) + Grid) % Grid, wj = ((j % Grid) + Grid) % Grid;
        const auto& c = Centres[wj * Grid + wi];
        const double cx = c[0] + std::floor(double(i) / Grid), cy = c[1] + std::floor(double(j) / Grid);
        // A little wider than tall, as laid stones and settled coals are.
        const double d = std::hypot((U - cx) * 0.85, V - cy);
        if (d < F1) {
          F2 = F1;
          F1 = d;
          Id = wj * Grid + wi;
        } else if (d < F2) {
          F2 = d;
        }
      }
  }
};

// Worley cells on a torus of CountX x CountY cells, with distances measured
// in cells: cells stretched along one axis of the picture.
struct TCells {
  TCells(uint64_t Seed, int CX, int CY) : CountX(CX), CountY(CY) {
    TRandom r(Seed);
    for (int j = 0; j < CY; ++j)
      for (int i = 0; i < CX; ++i) Centres.push_back({i + r.Range(0.15, 0.85), j + r.Range(0.15, 0.85)});
  }
  // The nearest and second nearest centres' distances, and the nearest's number.
  void Nearest(double U, double V, double& F1, double& F2, int& Id) const {
    const double x = U * CountX, y = V * CountY;
    const int ci = static_cast<int>(std::floor(x)), cj = static_cast<int>(std::floor(y));
    F1 = F2 = 1e9;
    Id = 0;
    for (int dj = -2; dj <= 2; ++dj)
      for (int di = -2; di <= 2; ++di) {
        const int i = ci + di, j = cj + dj;
        const int wi = ((i % CountX) + CountX) % CountX, wj = ((j % CountY) + CountY) % CountY;
        const auto& c = Centres[static_cast<size_t>(wj * CountX + wi)];
        const double d = std::hypot(x - (c[0] + (i - wi)), y - (c[1] + (j - wj)));
        if (d < F1) {
          F2 = F1;
          F1 = d;
          Id = wj * CountX + wi;
        } else if (d < F2) {
          F2 = d;
        }
      }
  }
  int CountX, CountY;
  std::vector<std::array<double, 2>> Centres;
};

}  // namespace

TBitmap RedBricks(int Columns) {
  return Bricks({101, 10, 4, 0.5, 4.0, {TRGB{150, 58, 38}, TRGB{128, 46, 32}, TRGB{170, 82, 52}}, TRGB{150, 140, 124},
                 0.9},
                Columns);
}

TBitmap BuffBricks(int Columns) {
  return Bricks({202, 8, 3, 1.0 / 3, 3.0, {TRGB{196, 160, 110}, TRGB{176, 134, 88}, TRGB{210, 182, 140}},
                 TRGB{96, 90, 84}, 1.0},
                Columns);
}

TBitmap Stones(int Columns) {
  TBitmap b = Blank(Columns);
  const TCellField<5> field(303);
  const std::array<TRGB, 5> rock = {TRGB{128, 124, 118}, TRGB{150, 138, 116}, TRGB{104, 100, 98},
                                    TRGB{160, 150, 132}, TRGB{120, 104, 88}};
  // A stone is a dome round its centre, cut where it meets its neighbour;
  // mortar fills the rest. r: 0 at the centre, 1 at the dome's rim.
  auto ratio = [&](double u, double v, int& id) {
    double f1, f2;
    field.Nearest(u, v, f1, f2, id);
    const double rim = f1 / field.Radius[id];
    const double joint = 1 - (f2 - f1) * kPictureSize / 12.0;  // rounding off toward the neighbour
    return std::max(rim, joint);
  };
  // Where mortar shows: outside the dome's rim, and a joint of about three
  // pixels where two stones meet.
  auto stoneCover = [&](double u, double v) {
    double f1, f2;
    int id;
    field.Nearest(u, v, f1, f2, id);
    return Smooth(1.0, 0.93, f1 / field.Radius[id]) * Smooth(2.0, 4.0, (f2 - f1) * kPictureSize);
  };
  auto height = [&](double u, double v, int& id) {
    const double r = std::min(ratio(u, v, id), 1.0);
    return std::sqrt(std::max(0.0, 1 - r * r));
  };
  for (int y = 0; y < kPictureSize; ++y) {
    for (int x = 0; x < Columns; ++x) {
      const double u = std::fmod((x + 0.5) / kPictureSize, 1.0), v = (y + 0.5) / kPictureSize;
      int id = 0, idx = 0, idy = 0;
      const double h = height(u, v, id);
      const double hx = height(std::fmod(u + 1.0 / kPictureSize, 1.0), v, idx);
      const double hy = height(u, std::fmod(v + 1.0 / kPictureSize, 1.0), idy);
      // Light from the upper left on the rounded surface.
      const double nx = (h - hx) * 14, ny = (h - hy) * 14;
      const double light = std::clamp(0.72 + 0.5 * (nx * 0.6 + ny * 0.8) / std::sqrt(1 + nx * nx + ny * ny), 0.3, 1.2);
      TRandom pick(9001 + static_cast<uint64_t>(id) * 77);
      const TRGB stone = Scale(rock[pick.Below(5)], (0.8 + 0.3 * pick.Uniform()) *
                                                        (0.8 + 0.35 * TileFractal(404, u, v, 16, 4)));
      const TRGB mortar = Scale(TRGB{92, 86, 78}, 0.8 + 0.3 * TileNoise(405, u * 128, v * 128, 128));
      const double inStone = stoneCover(u, v);
      Put(b, x, y, Scale(Mix(mortar, Scale(stone, light), inStone), Soot(406, u, v, 0.8)));
    }
  }
  return b;
}

TBitmap DarkFlame() {
  TBitmap b = Blank();
  for (int y = 0; y < kPictureSize; ++y)
    for (int x = 0; x < kPictureSize; ++x) Put(b, x, y, {6, 2, 1});
  return b;
}

TBitmap Bark(int Columns) {
  TBitmap b = Blank(Columns);
  // Ridges a twentieth of the way round and half the picture long, wavering.
  const TCells plates(501, 20, 2);
  const TRGB greyBrown{116, 94, 74}, warm{124, 86, 58}, fissure{22, 16, 12}, charred{28, 24, 21}, sheen{84, 70, 60};
  for (int y = 0; y < kPictureSize; ++y) {
    for (int x = 0; x < Columns; ++x) {
      const double u = (x + 0.5) / kPictureSize, v = (y + 0.5) / kPictureSize;
      const double wu = u + 0.035 * (TileFractal(502, u, v, 3, 6, 3) - 0.5);
      const double wv = v + 0.2 * (TileFractal(503, u, v, 6, 3, 2) - 0.5);
      double f1, f2;
      int id;
      plates.Nearest(wu, wv, f1, f2, id);
      // Fissures of changing width between the ridges.
      const double gap = f2 - f1 + 0.1 * (TileFractal(504, u, v, 40, 10, 2) - 0.5);
      const double width = 0.08 + 0.14 * TileNoise(509, u * 10, v * 4, 10, 4);
      const double inFissure = 1 - Smooth(width * 0.5, width, gap);
      const double height = Smooth(width * 0.5, width + 0.5, gap);  // the ridges are rounded
      TRandom pick(505 + static_cast<uint64_t>(id) * 13);
      const TRGB own = Mix(greyBrown, warm, pick.Uniform());
      const double fibre = 0.8 + 0.4 * TileFractal(506, u, v, 96, 6, 2);
      TRGB c = Scale(own, (0.8 + 0.3 * pick.Uniform()) * fibre * (0.55 + 0.45 * height));
      c = Mix(c, fissure, inFissure);
      // Charred patches: black, with a grey sheen on the ridges' crowns.
      const double burnt = Smooth(0.55, 0.62, TileFractal(507, u, v, 3, 2, 4));
      const TRGB coal = Mix(charred, sheen, 0.6 * height * TileNoise(508, u * 64, v * 16, 64, 16));
      Put(b, x, y, Mix(c, coal, 0.95 * burnt));
    }
  }
  return b;
}

TBitmap LogEnd() {
  TBitmap b = Blank();
  const double pi = std::acos(-1.0);
  TRandom r(601);
  std::array<double, 5> cracks;  // angles of radial cracks
  std::array<double, 5> reach;   // how far in from the bark each one runs
  for (size_t k = 0; k < cracks.size(); ++k) {
    cracks[k] = r.Range(-pi, pi);
    reach[k] = r.Range(0.25, 0.7);
  }
  const TRGB early{222, 186, 136}, late{166, 118, 74}, bark{62, 46, 34}, char_{30, 24, 20}, crackColor{44, 28, 18};
  for (int y = 0; y < kPictureSize; ++y) {
    for (int x = 0; x < kPictureSize; ++x) {
      const double px = (x + 0.5) / kPictureSize - 0.5, py = (y + 0.5) / kPictureSize - 0.5;
      const double angle = std::atan2(py, px);
      const double a01 = (angle + pi) / (2 * pi);
      // 0 at the pith, 1 where the bark begins; the rings are not quite round.
      const double wobble = 0.05 * (TileNoise(602, a01 * 8, 0.5, 8) - 0.5);
      const double radius = std::hypot(px, py) / 0.45 + wobble;
      const double ringAt = radius * 13 + 0.5 * TileNoise(603, a01 * 12, radius * 3, 12, 64);
      const double ring = ringAt - std::floor(ringAt);
      const double latewood = Smooth(0.62, 0.82, ring) * (1 - Smooth(0.9, 1.0, ring));
      const double grain = 0.88 + 0.22 * TileFractal(604, (x + 0.5) / kPictureSize, (y + 0.5) / kPictureSize, 32, 3);
      TRGB c = Scale(Mix(early, late, latewood), grain);
      // The heartwood is a shade darker than the sapwood.
      c = Scale(c, 0.86 + 0.14 * Smooth(0.45, 0.75, radius));
      c = Mix(c, late, 1 - Smooth(0.02, 0.06, radius));  // the pith
      for (size_t k = 0; k < cracks.size(); ++k) {
        double d = std::fabs(angle - cracks[k]);
        d = std::min(d, 2 * pi - d);
        // A crack opens from nothing at its inner end to its widest at the bark.
        const double width = 0.014 * Smooth(1 - reach[k], 1.0, radius);
        if (width > 1e-4) c = Mix(c, crackColor, 1 - Smooth(width * 0.4, width, d * radius * 0.45));
      }
      // Scorched toward the bark, in blotches.
      const double scorch = Smooth(0.6, 1.0, radius + 0.25 * (TileFractal(605, a01, radius, 6, 3) - 0.5));
      c = Mix(c, char_, 0.8 * scorch);
      const double inBark = Smooth(0.97, 1.02, radius);
      const TRGB barkColor = Scale(bark, 0.7 + 0.5 * TileNoise(606, a01 * 48, radius * 8, 48, 64));
      Put(b, x, y, Mix(c, barkColor, inBark));
    }
  }
  return b;
}

TBitmap Embers() {
  TBitmap b = Blank();
  // The bed is about three times as wide as it is deep: features are three
  // times as many across as down, to come out round on the hearth.
  const TCells checks(702, 42, 14);  // the crust's cracks, as charcoal splits
  const TRGB hot{255, 232, 192}, glow{220, 150, 96}, crust{36, 31, 28}, ash{96, 90, 84};
  auto lumps = [](double U, double V) { return TileFractal(701, U, V, 18, 6, 4); };
  for (int y = 0; y < kPictureSize; ++y) {
    for (int x = 0; x < kPictureSize; ++x) {
      const double u = (x + 0.5) / kPictureSize, v = (y + 0.5) / kPictureSize;
      // 0 in the bed's middle, 1 at its rim (kEmberBedRim from the middle),
      // the rim ragged.
      const double rim = std::hypot(u - 0.5, v - 0.5) / kEmberBedRim + 0.35 * (TileFractal(709, u, v, 6, 2, 3) - 0.5);
      // Heaped coals, lit from above: brighter where they turn up to the top.
      const double h = lumps(u, v);
      const double slope = (lumps(u, v - 1.0 / kPictureSize) - h) * kPictureSize;
      const double shade = std::clamp(0.85 + 0.08 * slope, 0.6, 1.15);
      // How hot: patchy, hottest in the middle and down in the hollows.
      const double heat = std::clamp(TileFractal(703, u, v, 9, 3, 3) - 0.2 + 0.65 * (1 - Smooth(0.4, 1.1, rim)) +
                                         0.5 * Smooth(0.5, 0.3, h),
                                     0.0, 1.0);
      TRGB c = Mix(crust, ash, Smooth(0.5, 0.8, TileFractal(706, u, v, 48, 16, 3)) * Smooth(0.7, 0.3, heat));
      // Burnt through where hot: the glow itself, mottled.
      const double mottle = 0.75 + 0.25 * TileFractal(707, u, v, 72, 24, 3);
      c = Mix(c, Scale(Mix(glow, hot, Smooth(0.6, 0.95, heat)), mottle), Smooth(0.5, 0.7, heat));
      // Cracks in the crust glow wherever the coals are warm at all.
      double g1, g2;
      int cell;
      const double wu = u + 0.006 * (TileFractal(704, u, v, 18, 6, 2) - 0.5), wv = v + 0.015 * (TileFractal(705, u, v, 18, 6, 2) - 0.5);
      checks.Nearest(wu, wv, g1, g2, cell);
      const double width = 0.03 + 0.12 * TileNoise(710, u * 30, v * 10, 30, 10);
      const double crack = (1 - Smooth(width * 0.4, width, g2 - g1)) * Smooth(0.1, 0.45, heat) *
                           Smooth(0.35, 0.55, TileFractal(711, u, v, 12, 4, 2));
      c = Mix(Scale(c, shade), Mix(glow, hot, heat), crack);
      // Beyond the rim, cold ash fading into the hearth.
      Put(b, x, y, Mix(c, Scale(ash, 0.45 * shade), Smooth(0.85, 1.15, rim)));
    }
  }
  return b;
}

}  // namespace scenedata
