/*
 * Looks up the per-monitor DPI functions of user32.dll at run time and falls back on older calls
 * where they are absent. UsePerMonitorDpi sets the process's awareness once, SystemDpi and
 * WindowDpi read a DPI with 96 as the last resort, and OuterSize turns a client size into a window
 * size with the frame metrics of a given DPI where the system offers them.
 */
#include "platform/win32/Win32Dpi.h"

#include "platform/win32/Win32.h"

namespace emberhall {

namespace {

// Null when user32 is not loaded or lacks the export; the pass through void (*)() converts the
// FARPROC between function pointer types.
template <class TFunction>
TFunction User32Proc(const char* Name) {
  HMODULE user = GetModuleHandleW(L"user32.dll");
  return user ? reinterpret_cast<TFunction>(reinterpret_cast<void (*)()>(::GetProcAddress(user, Name))) : nullptr;
}

}  // namespace

void UsePerMonitorDpi() {
  // A function-local static, so the lambda runs once per process.
  static const bool done = [] {
    using TSetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    using TSetAware = BOOL(WINAPI*)();
    // Refused (harmlessly) when the manifest already chose.
    if (auto set = User32Proc<TSetContext>("SetProcessDpiAwarenessContext")) {
      if (set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) || GetLastError() == ERROR_ACCESS_DENIED) return true;
    }
    if (auto set = User32Proc<TSetAware>("SetProcessDPIAware")) set();
    return true;
  }();
  (void)done;
}

unsigned SystemDpi() {
  using TDpiForSystem = UINT(WINAPI*)();
  static const auto forSystem = User32Proc<TDpiForSystem>("GetDpiForSystem");
  if (forSystem) return forSystem();
  int dpi = 0;
  if (HDC dc = GetDC(nullptr)) {
    dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
  }
  // When no screen DC is had or it reports no DPI, 96 is taken.
  return dpi > 0 ? static_cast<unsigned>(dpi) : 96;
}

unsigned WindowDpi(HWND Wnd) {
  using TDpiForWindow = UINT(WINAPI*)(::HWND);
  static const auto forWindow = User32Proc<TDpiForWindow>("GetDpiForWindow");
  const unsigned dpi = Wnd && forWindow ? forWindow(reinterpret_cast<::HWND>(Wnd)) : 0;
  // A null Wnd, an absent GetDpiForWindow or its answer of 0 all fall back on the system's DPI.
  return dpi ? dpi : SystemDpi();
}

void OuterSize(int ClientWidth, int ClientHeight, uint32_t Style, uint32_t ExStyle, unsigned Dpi, int& Width,
               int& Height) {
  using TAdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = User32Proc<TAdjustForDpi>("AdjustWindowRectExForDpi");
  // Negative client sizes count as 0.
  RECT r{0, 0, ClientWidth > 0 ? ClientWidth : 0, ClientHeight > 0 ? ClientHeight : 0};
  // The DPI-blind call, with the system's metrics, serves when the ForDpi one is missing or fails.
  if (!adjustForDpi || !adjustForDpi(&r, Style, FALSE, ExStyle, Dpi)) AdjustWindowRectEx(&r, Style, FALSE, ExStyle);
  Width = r.right - r.left;
  Height = r.bottom - r.top;
}

}  // namespace emberhall
