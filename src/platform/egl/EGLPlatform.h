// The EGL backend of the OpenGL context, for Wayland surfaces: EGL configs
// as pixel formats, a desktop OpenGL (compatibility) context, swaps and the
// swap interval. libEGL is loaded at run time, as libGL is.
//
// The device context: Display = the wl_display, Drawable = the surface's
// wl_egl_window. A window's EGL surface is made when its format is set and
// released with the context made on it. Other windows of the same picture
// (one per output) get theirs when a context is first made current on them.
//
// How a config becomes a pixel format: colour bits = EGL_BUFFER_SIZE; red,
// green, blue, alpha, depth and stencil bits = their EGL sizes; draw to
// window / bitmap = EGL_WINDOW_BIT / EGL_PIXMAP_BIT; window surfaces are
// double-buffered; generic = EGL_SLOW_CONFIG. Only opaque configs that
// render desktop OpenGL with colour channels of at most 8 bits are listed:
// Mesa lists 10-bit and alpha configs first, which the choice rule would
// take for the 32 colour bits it asks for, and an alpha channel would let
// the compositor blend the picture with what lies behind it. The 8-bit RGB
// config then scores best. The format number is the config's 1-based place
// among those listed. The swap interval is always 0.
#pragma once

#include <memory>

#include "platform/GLPlatform.h"

namespace emberhall {

class TEGLPlatform : public IGLPlatform {
 public:
  TEGLPlatform();
  ~TEGLPlatform() override;
  TEGLPlatform(const TEGLPlatform&) = delete;
  TEGLPlatform& operator=(const TEGLPlatform&) = delete;

  // Loads libEGL and initialises it on the Wayland display (the screen's
  // device context from now on). False, saying why on stderr, when it cannot.
  bool Open(void* WaylandDisplay);
  // Drops the EGL surface made on a wl_egl_window, before the window goes.
  void ForgetWindow(uintptr_t Drawable);

  void LibraryLoaded(TLibraryHandle Library) override;
  TGLDeviceContext GetScreenDC() override;
  void ReleaseScreenDC(const TGLDeviceContext&) override {}
  std::vector<TPixelFormatDescriptor> DescribePixelFormats(const TGLDeviceContext& DC) override;
  bool SetPixelFormat(const TGLDeviceContext& DC, const TPixelFormatDescriptor& Format) override;
  HPALETTE CreatePalette(const TGLDeviceContext&, const TPixelFormatDescriptor&,
                         const std::vector<TPaletteEntry>&) override {
    return nullptr;  // EGL has no colour-indexed window formats
  }
  void DeletePalette(const TGLDeviceContext&, HPALETTE) override {}
  HGLRC CreateContext(const TGLDeviceContext& DC, const TPixelFormatDescriptor& Format) override;
  bool MakeCurrent(const TGLDeviceContext& DC, HGLRC RC) override;
  void DeleteContext(const TGLDeviceContext& DC, HGLRC RC) override;
  void LoadExtensions() override {}
  void ClearExtensions() override {}
  bool HasSwapInterval() const override;
  void SetSwapInterval(const TGLDeviceContext& DC, int Interval) override;
  const char* ExtensionsString(const TGLDeviceContext& DC) override;
  void SwapBuffers(const TGLDeviceContext& DC) override;

 private:
  struct TState;
  std::unique_ptr<TState> F;
};

}  // namespace emberhall
