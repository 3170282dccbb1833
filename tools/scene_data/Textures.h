// The wall, flame, log and ember pictures, 256 x 256, drawn from code.
#pragma once

#include "platform/PictureFiles.h"

namespace scenedata {

constexpr int kPictureSize = 256;

// Each picture repeats across: rendered Columns wide (more than 256 only to
// check that), column 256 is column 0 again.

// Red bricks in running bond, four to a row, ten courses, sooted at the top.
emberhall::TBitmap RedBricks(int Columns = kPictureSize);
// Buff firebricks, three to a row, eight courses, in a third bond.
emberhall::TBitmap BuffBricks(int Columns = kPictureSize);
// Rounded natural stones set in mortar.
emberhall::TBitmap Stones(int Columns = kPictureSize);
// The flame texture's picture before the first frame replaces it.
emberhall::TBitmap DarkFlame();

// Bark for a log's side, u round the log and v along it: furrows along v,
// here and there charred. Repeats both ways.
emberhall::TBitmap Bark(int Columns = kPictureSize);
// A log's sawn end, the pith at (0.5, 0.5): growth rings, a few cracks, the
// bark's edge 0.45 from the pith, charred toward it.
emberhall::TBitmap LogEnd();
// The bed of embers seen from above, its middle at (0.5, 0.5) and its rim
// kEmberBedRim from there: coals and ash as bright as they glow (the light
// comes from the material's emission, which the picture only shades),
// hottest in the middle, dull ash at the rim and beyond.
constexpr double kEmberBedRim = 0.38;
emberhall::TBitmap Embers();

}  // namespace scenedata
