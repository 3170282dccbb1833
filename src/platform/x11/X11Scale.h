// The scale factor an X desktop asks for: GDK_SCALE or QT_SCALE_FACTOR from
// the environment, else the Xft.dpi resource of the server's resource
// database (what xrdb loads), 96 dpi being 1.0.
#pragma once

#include <X11/Xlib.h>

namespace emberhall {

double X11ScaleFactor(Display* D);

}  // namespace emberhall
