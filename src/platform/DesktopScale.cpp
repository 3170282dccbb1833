/*
 * Turns a desktop's scale hints (GDK_SCALE, QT_SCALE_FACTOR, Xft.dpi or a dpi number) into one
 * clamped factor and applies it to lengths and rectangles. ParseDecimal reads each text, Factor
 * divides and clamps it, and DesktopScale takes the first hint that reads.
 */
#include "platform/DesktopScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace emberhall {

std::optional<double> ParseDecimal(std::string_view Text) {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
  // Spaces and tabs are trimmed before the length check.
  if (Text.empty() || Text.size() > 12) return std::nullopt;
  double value = 0, unit = 1;
  bool digits = false, point = false;
  for (const char c : Text) {
    // A second point falls to the last branch and fails, as any sign does.
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (point) {
        unit /= 10;
        // For example, "1.25" gives 1, then adds 0.2 at unit 0.1, then 0.05 at unit 0.01.
        value += (c - '0') * unit;
      } else {
        value = value * 10 + (c - '0');
      }
    } else {
      return std::nullopt;
    }
  }
  // "." alone has no digits, and "0" or "0.00" give 0; all of these fail.
  if (!digits || value <= 0) return std::nullopt;
  return value;
}

namespace {

std::optional<double> Factor(const char* Text, double Unit) {
  if (!Text) return std::nullopt;
  const std::optional<double> value = ParseDecimal(Text);
  if (!value) return std::nullopt;
  // For example, an Xft.dpi of 144 gives 1.5, while 72 gives 0.75, which is raised to 1.0.
  return std::clamp(*value / Unit, kMinDesktopScale, kMaxDesktopScale);
}

// The first word of a resource value, as the font library reads Xft.dpi:
// whatever follows the number after a space or a carriage return is not
// part of it ("192 ! note", "192\r" from a resource file with CR LF).
std::string FirstWord(const char* Text) {
  const std::string_view text(Text);
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  // When no ending character is found, the rest of the text is taken.
  return std::string(text.substr(start, text.find_first_of(" \t\r\n", start) - start));
}

}  // namespace

double DesktopScale(const char* GdkScale, const char* QtScaleFactor, const char* XftDpi) {
  // A GDK_SCALE of "0" is passed over rather than taken as a factor.
  if (const auto f = Factor(GdkScale, 1.0)) return *f;
  if (const auto f = Factor(QtScaleFactor, 1.0)) return *f;
  if (XftDpi)
    if (const auto f = Factor(FirstWord(XftDpi).c_str(), 96.0)) return *f;
  return 1.0;
}

double ScaleOfDpi(unsigned Dpi) {
  if (Dpi == 0) return 1.0;
  // For example, 120 dpi gives 1.25.
  return std::clamp(Dpi / 96.0, kMinDesktopScale, kMaxDesktopScale);
}

double ScaleThatFits(double Scale, int ScreenWidth, int ScreenHeight, int Width, int Height) {
  // Unusable sizes return Scale as given, without applying the lower limit.
  if (ScreenWidth <= 0 || ScreenHeight <= 0 || Width <= 0 || Height <= 0) return Scale;
  // For example, scale 2 on a 1366x768 screen with a 500x400 window gives min(2.73, 1.92) = 1.92.
  const double fits = std::min(static_cast<double>(ScreenWidth) / Width, static_cast<double>(ScreenHeight) / Height);
  return std::max(kMinDesktopScale, std::min(Scale, fits));
}

int ScaleLength(int Value, double Scale) { return static_cast<int>(std::lround(Value * Scale)); }

TScaledBox ScaleBox(int Left, int Top, int Width, int Height, double Scale) {
  const int left = ScaleLength(Left, Scale), top = ScaleLength(Top, Scale);
  // For example, Left 10 and Width 5 at 1.5 give edges 15 and 23 (22.5 rounds up), so the width is
  // 8.
  return {left, top, ScaleLength(Left + Width, Scale) - left, ScaleLength(Top + Height, Scale) - top};
}

}  // namespace emberhall
