// The logs and embers that lie on the hearth, one arrangement for each
// firebox.
#pragma once

#include <vector>

#include "Models.h"

namespace scenedata {

// logs01.3dm, logs02.3dm, logs03.3dm for the Vee, Rectangular and
// Cylindrical fireboxes. Each holds, in drawing order (the scene draws them
// without a depth test): the bed of embers, the logs from the back to the
// front (each its bark, then its sawn ends), and the coals in front of them.
std::vector<TModel> LogModels();

// The glowing coals' material "Embers": dark under the lights, its glow the
// emission (which the program follows with the flame's heat).
TModelMaterial EmberMaterial();

}  // namespace scenedata
