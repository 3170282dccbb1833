// Arbitrary bytes as a desktop's scale setting (an environment variable or
// the Xft.dpi resource): read as a number or passed over, and the factor is
// always within its limits. Built as a libFuzzer target with
// EMBERHALL_FUZZ_MAIN; the tests replay the corpus through the same function.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/DesktopScale.h"

namespace emberhall {

// False only when a result breaks the rules above.
bool ReadScaleBytes(const uint8_t* Data, size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const std::optional<double> value = ParseDecimal(text);
  if (value && !(std::isfinite(*value) && *value > 0)) return false;
  // A NUL ends the text as it would in the environment.
  for (const char* asDpi : {text.c_str(), static_cast<const char*>(nullptr)}) {
    const double f = DesktopScale(asDpi ? nullptr : text.c_str(), nullptr, asDpi);
    if (!(f >= kMinDesktopScale && f <= kMaxDesktopScale)) return false;
    const TScaledBox b = ScaleBox(608, 443, 322, 242, f);
    if (b.Width < 322 || b.Height < 242 || b.Left < 608) return false;
  }
  return true;
}

}  // namespace emberhall

#ifdef EMBERHALL_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (!emberhall::ReadScaleBytes(Data, Size)) __builtin_trap();
  return 0;
}
#endif
