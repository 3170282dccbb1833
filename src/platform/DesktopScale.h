// The factor a desktop asks programs to draw their controls and texts at
// (1.0 at 96 dots per inch, 2.0 at 192), and a dialog layout multiplied by it.
#pragma once

#include <optional>
#include <string_view>

namespace emberhall {

// Smaller factors would shrink the dialog below the size its texts were
// laid out for; larger ones are no desktop's.
constexpr double kMinDesktopScale = 1.0;
constexpr double kMaxDesktopScale = 4.0;

// A plain decimal number ("2", "1.25", " 192 "); nullopt for anything else,
// and for zero, a sign, an exponent, or more than 12 characters.
std::optional<double> ParseDecimal(std::string_view Text);

// What the desktop says, in this order: GDK_SCALE, QT_SCALE_FACTOR, the
// Xft.dpi resource divided by 96 (its first word, as the font library reads
// it). A missing or unreadable value is passed over; without any the factor
// is 1.0. Kept within the limits above.
double DesktopScale(const char* GdkScale, const char* QtScaleFactor, const char* XftDpi);

// The same factor from Windows' dots per inch (96 = 1.0).
double ScaleOfDpi(unsigned Dpi);

// The scale lowered, when needed, so that a window of Width x Height at 1.0
// still fits on a screen of ScreenWidth x ScreenHeight (never below 1.0).
double ScaleThatFits(double Scale, int ScreenWidth, int ScreenHeight, int Width, int Height);

// A rectangle of a layout at a scale. Its edges are rounded, not its size,
// so that rectangles that touch at 1.0 still touch; at 1.0 nothing changes.
struct TScaledBox {
  int Left, Top, Width, Height;
};
TScaledBox ScaleBox(int Left, int Top, int Width, int Height, double Scale);
// A length or coordinate at a scale, rounded to the nearest pixel.
int ScaleLength(int Value, double Scale);

}  // namespace emberhall
