/*
 * Matches a surface's buffer to its output in one of two ways: an integer buffer scale, or a
 * fractional scale shown through a viewport. Attach creates the viewport and the fractional-scale
 * object only when both globals exist. Preferred then stores the scale in 120ths, resets the
 * buffer scale to 1 and runs Changed. From then on SetInteger only records the integer. PixelsOf
 * gives the buffer size and Show sets the viewport to the logical size.
 */
#include "platform/wayland/WaylandScale.h"

#include <wayland-client.h>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

namespace emberhall {

int TSurfaceScale::Pixels(int Logical, int Scale120) {
  const long long scaled = static_cast<long long>(Logical) * Scale120;
  // For example, 101 at 150 (1.25x) gives 15150; adding 60 makes 15210, and dividing by 120 gives
  // 126. Negative lengths round the same way, so -101 gives -126.
  return static_cast<int>(scaled >= 0 ? (scaled + 60) / 120 : -((-scaled + 60) / 120));
}

TSurfaceScale::~TSurfaceScale() {
  if (FFractional) wp_fractional_scale_v1_destroy(FFractional);
  if (FViewport) wp_viewport_destroy(FViewport);
}

void TSurfaceScale::Attach(wl_surface* Surface, wp_viewporter* Viewporter, wp_fractional_scale_manager_v1* Manager,
                           std::function<void()> Changed) {
  FSurface = Surface;
  FChanged = std::move(Changed);
  // The surface and the callback are kept even without the protocols, so SetInteger can still set
  // the buffer scale.
  if (!Surface || !Viewporter || !Manager) return;
  static const wp_fractional_scale_v1_listener listener = {Preferred};
  FViewport = wp_viewporter_get_viewport(Viewporter, Surface);
  FFractional = wp_fractional_scale_manager_v1_get_fractional_scale(Manager, Surface);
  wp_fractional_scale_v1_add_listener(FFractional, &listener, this);
}

void TSurfaceScale::Preferred(void* Data, wp_fractional_scale_v1*, unsigned Scale120) {
  auto* self = static_cast<TSurfaceScale*>(Data);
  // A zero scale is ignored, and a scale equal to the current one does not run Changed again.
  if (Scale120 == 0 || static_cast<int>(Scale120) == self->FScale120) return;
  self->FScale120 = static_cast<int>(Scale120);
  wl_surface_set_buffer_scale(self->FSurface, 1);  // the viewport does the scaling now
  if (self->FChanged) self->FChanged();
}

bool TSurfaceScale::SetInteger(int Scale) {
  // The scale is recorded even when a fractional one rules, so Integer() still reports it; the
  // buffer scale set by Preferred is left as it is.
  if (Scale < 1 || Scale == FInteger) return false;
  FInteger = Scale;
  if (Fractional() || !FSurface) return false;
  wl_surface_set_buffer_scale(FSurface, Scale);
  return true;
}

void TSurfaceScale::Show(int LogicalWidth, int LogicalHeight) {
  // A viewport destination is set only for a fractional scale and a positive size.
  if (Fractional() && FViewport && LogicalWidth > 0 && LogicalHeight > 0)
    wp_viewport_set_destination(FViewport, LogicalWidth, LogicalHeight);
}

}  // namespace emberhall
