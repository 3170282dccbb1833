// How a surface's picture matches its output's pixels: by an integer buffer
// scale (wl_output's scale), or, where the compositor offers fractional
// scales and viewports, by the scale it prefers for the surface (in 120ths)
// with the buffer shown at the surface's logical size through a viewport.
#pragma once

#include <functional>

struct wl_surface;
struct wp_viewporter;
struct wp_viewport;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;

namespace emberhall {

class TSurfaceScale {
 public:
  // The pixels of a logical length at a scale in 120ths, rounded half away
  // from zero as the fractional-scale protocol asks.
  static int Pixels(int Logical, int Scale120);

  TSurfaceScale() = default;
  ~TSurfaceScale();
  TSurfaceScale(const TSurfaceScale&) = delete;
  TSurfaceScale& operator=(const TSurfaceScale&) = delete;

  // Asks for the surface's preferred fractional scale when the compositor
  // offers both protocols; Changed runs when it arrives or changes.
  void Attach(wl_surface* Surface, wp_viewporter* Viewporter, wp_fractional_scale_manager_v1* Manager,
              std::function<void()> Changed);
  // The integer scale of the outputs the surface is on; used until a
  // fractional one is known. True when the buffer's size must change.
  bool SetInteger(int Scale);
  int Integer() const { return FInteger; }
  bool Fractional() const { return FScale120 > 0; }
  // The buffer's size for a logical length.
  int PixelsOf(int Logical) const { return Fractional() ? Pixels(Logical, FScale120) : Logical * FInteger; }
  // After the buffer's size changed: the viewport shows it at the logical size.
  void Show(int LogicalWidth, int LogicalHeight);

 private:
  static void Preferred(void* Data, wp_fractional_scale_v1*, unsigned Scale120);
  wl_surface* FSurface = nullptr;
  wp_viewport* FViewport = nullptr;
  wp_fractional_scale_v1* FFractional = nullptr;
  std::function<void()> FChanged;
  int FInteger = 1;
  int FScale120 = 0;
};

}  // namespace emberhall
