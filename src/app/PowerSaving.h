// The pace that saves power: on battery, or while a software renderer draws,
// the frame limit is halved, but not below 15 frames a second (a limit
// already below 15 stays, and 0, no limit, stays as the user chose it).
#pragma once

#include <cstdint>
#include <string>

namespace emberhall {

int32_t PowerSavingLimit(int32_t Limit);
// Mesa's llvmpipe and softpipe, and Windows' "GDI Generic".
bool IsSoftwareRenderer(const std::string& Renderer);

}  // namespace emberhall
