// The dots per inch that Windows draws a window at, for the dialog's and
// the frame-rate text's scale. The per-monitor functions are looked up in
// user32.dll, so that systems without them still run (at the system's DPI).
#pragma once

#include "platform/Messages.h"

namespace emberhall {

// The process draws at each monitor's own DPI (not stretched by the
// system), as the program's manifest declares; for a program without one.
// Before the first window; later calls do nothing.
void UsePerMonitorDpi();

// The DPI of the primary screen.
unsigned SystemDpi();
// The DPI of the window's monitor; the system's for 0 or when unknown.
unsigned WindowDpi(HWND Wnd);

// The outer size of a window with the given client size, style and
// extended style at a DPI (the frame's metrics of that DPI where the system
// has them).
void OuterSize(int ClientWidth, int ClientHeight, uint32_t Style, uint32_t ExStyle, unsigned Dpi, int& Width,
               int& Height);

}  // namespace emberhall
