/*
 * Halves frame limits down to a floor of 15 and spots software renderers by name.
 */
#include "app/PowerSaving.h"

#include <algorithm>

#include "platform/SysUtils.h"

namespace emberhall {

int32_t PowerSavingLimit(int32_t Limit) {
  if (Limit <= 15) return Limit;
  // Example: 60 becomes 30, and 20 becomes 15 rather than 10.
  return std::max<int32_t>(15, Limit / 2);
}

bool IsSoftwareRenderer(const std::string& Renderer) {
  const std::string name = LowerCase(Renderer);
  for (const char* software : {"llvmpipe", "softpipe", "gdi generic"})
    if (name.find(software) != std::string::npos) return true;
  return false;
}

}  // namespace emberhall
