/*
 * Drives EGL for OpenGL on Wayland through function pointers resolved from libEGL at run time, and
 * turns EGL configs into the framework's pixel formats. Open must succeed first: every other
 * method checks the stored display and fails or does nothing until it is set. SetPixelFormat
 * records one config for the whole backend and makes the window's surface. MakeCurrent makes
 * surfaces for further windows with that config when they first need one, and DeleteContext
 * destroys every surface and forgets the config. Surfaces are listed by wl_egl_window pointer,
 * with at most one entry per window.
 */
#include "platform/egl/EGLPlatform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <utility>

namespace emberhall {

namespace {

// The EGL functions the backend uses, from libEGL's exports.
struct TEGLFunctions {
  PFNEGLGETPROCADDRESSPROC GetProcAddress = nullptr;
  PFNEGLGETPLATFORMDISPLAYPROC GetPlatformDisplay = nullptr;
  PFNEGLGETDISPLAYPROC GetDisplay = nullptr;
  PFNEGLINITIALIZEPROC Initialize = nullptr;
  PFNEGLTERMINATEPROC Terminate = nullptr;
  PFNEGLBINDAPIPROC BindAPI = nullptr;
  PFNEGLGETCONFIGSPROC GetConfigs = nullptr;
  PFNEGLGETCONFIGATTRIBPROC GetConfigAttrib = nullptr;
  PFNEGLCREATEWINDOWSURFACEPROC CreateWindowSurface = nullptr;
  PFNEGLDESTROYSURFACEPROC DestroySurface = nullptr;
  PFNEGLCREATECONTEXTPROC CreateContext = nullptr;
  PFNEGLDESTROYCONTEXTPROC DestroyContext = nullptr;
  PFNEGLMAKECURRENTPROC MakeCurrent = nullptr;
  PFNEGLSWAPBUFFERSPROC SwapBuffers = nullptr;
  PFNEGLSWAPINTERVALPROC SwapInterval = nullptr;
  PFNEGLQUERYSTRINGPROC QueryString = nullptr;
  PFNEGLGETERRORPROC GetError = nullptr;
  PFNEGLGETCURRENTSURFACEPROC GetCurrentSurface = nullptr;

  // Only eglGetProcAddress, eglSwapInterval, eglGetError and eglGetCurrentSurface may be missing,
  // and either display getter will do; callers test those optional pointers before using them.
  bool Complete() const {
    return Initialize && Terminate && BindAPI && GetConfigs && GetConfigAttrib && CreateWindowSurface &&
           DestroySurface && CreateContext && DestroyContext && MakeCurrent && SwapBuffers && QueryString &&
           (GetPlatformDisplay || GetDisplay);
  }
};

}  // namespace

struct TEGLPlatform::TState {
  TLibraryHandle Library = nullptr;
  TEGLFunctions E;
  void* WaylandDisplay = nullptr;
  EGLDisplay Display = EGL_NO_DISPLAY;
  // The EGL surface of each window that has its format set, or that a
  // context was made current on.
  std::vector<std::pair<uintptr_t, EGLSurface>> Surfaces;
  // The config of the last format set: windows of the same picture (one per
  // output) get their surfaces with it when a context is first made current
  // on them.
  EGLConfig Config = nullptr;

  // The value starts at 0, so an attribute the query does not write reads as 0, which the filters
  // in DescribePixelFormats treat as absent.
  EGLint Attrib(EGLConfig Config, EGLint Name) const {
    EGLint value = 0;
    E.GetConfigAttrib(Display, Config, Name, &value);
    return value;
  }
  EGLSurface SurfaceOf(uintptr_t Drawable) const {
    for (const auto& [window, surface] : Surfaces)
      if (window == Drawable) return surface;
    return EGL_NO_SURFACE;
  }
  // Uses the shared Config, so SetPixelFormat must have set it; only a surface EGL actually made
  // is recorded.
  EGLSurface MakeSurface(uintptr_t Drawable) {
    EGLSurface surface = E.CreateWindowSurface(Display, Config, static_cast<EGLNativeWindowType>(Drawable), nullptr);
    if (surface != EGL_NO_SURFACE) Surfaces.emplace_back(Drawable, surface);
    return surface;
  }
  // Returns right after erasing, because the iterator is then invalid and a window has at most one
  // entry.
  void DropSurface(uintptr_t Drawable) {
    for (auto it = Surfaces.begin(); it != Surfaces.end(); ++it) {
      if (it->first != Drawable) continue;
      E.DestroySurface(Display, it->second);
      Surfaces.erase(it);
      return;
    }
  }
};

TEGLPlatform::TEGLPlatform() : F(std::make_unique<TState>()) {}

TEGLPlatform::~TEGLPlatform() {
  // The display is not terminated and the library stays loaded: terminating
  // unloads Mesa's driver, which keeps a little memory to the end, and the
  // leak check could then no longer tell whose it is (tests/lsan.supp names
  // the driver). The process ends soon after this anyway.
  if (F->Display != EGL_NO_DISPLAY) {
    // Unbinding first means the surfaces are destroyed at once rather than outliving a current
    // context; contexts are left to DeleteContext.
    F->E.MakeCurrent(F->Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    for (const auto& entry : F->Surfaces) F->E.DestroySurface(F->Display, entry.second);
  }
}

bool TEGLPlatform::Open(void* WaylandDisplay) {
  // After a success, later calls keep the first display, even for a different WaylandDisplay
  // argument.
  if (F->Display != EGL_NO_DISPLAY) return true;
  // After a failed Open the library stays loaded, and a retry resolves the symbols again from the
  // same handle.
  if (!F->Library) F->Library = LoadLibrary("libEGL.so.1");
  if (!F->Library) {
    std::fprintf(stderr, "emberhall: libEGL.so.1 cannot be loaded; OpenGL needs it on Wayland\n");
    return false;
  }
  TEGLFunctions& e = F->E;
  ResolveSymbol(F->Library, e.GetProcAddress, "eglGetProcAddress");
  ResolveSymbol(F->Library, e.GetPlatformDisplay, "eglGetPlatformDisplay");
  ResolveSymbol(F->Library, e.GetDisplay, "eglGetDisplay");
  ResolveSymbol(F->Library, e.Initialize, "eglInitialize");
  ResolveSymbol(F->Library, e.Terminate, "eglTerminate");
  ResolveSymbol(F->Library, e.BindAPI, "eglBindAPI");
  ResolveSymbol(F->Library, e.GetConfigs, "eglGetConfigs");
  ResolveSymbol(F->Library, e.GetCurrentSurface, "eglGetCurrentSurface");
  ResolveSymbol(F->Library, e.GetConfigAttrib, "eglGetConfigAttrib");
  ResolveSymbol(F->Library, e.CreateWindowSurface, "eglCreateWindowSurface");
  ResolveSymbol(F->Library, e.DestroySurface, "eglDestroySurface");
  ResolveSymbol(F->Library, e.CreateContext, "eglCreateContext");
  ResolveSymbol(F->Library, e.DestroyContext, "eglDestroyContext");
  ResolveSymbol(F->Library, e.MakeCurrent, "eglMakeCurrent");
  ResolveSymbol(F->Library, e.SwapBuffers, "eglSwapBuffers");
  ResolveSymbol(F->Library, e.SwapInterval, "eglSwapInterval");
  ResolveSymbol(F->Library, e.QueryString, "eglQueryString");
  ResolveSymbol(F->Library, e.GetError, "eglGetError");
  if (!e.Complete()) {
    std::fprintf(stderr, "emberhall: libEGL.so.1 lacks functions OpenGL needs on Wayland\n");
    return false;
  }
  // The platform entry point names Wayland explicitly; the older eglGetDisplay leaves the kind of
  // native display to the implementation.
  EGLDisplay display = e.GetPlatformDisplay
                           ? e.GetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, WaylandDisplay, nullptr)
                           : e.GetDisplay(static_cast<EGLNativeDisplayType>(WaylandDisplay));
  EGLint major = 0, minor = 0;
  // The EGL error code is printed, or 0 when eglGetError was not found.
  if (display == EGL_NO_DISPLAY || !e.Initialize(display, &major, &minor)) {
    std::fprintf(stderr, "emberhall: EGL does not start on this Wayland display (error 0x%x)\n",
                 e.GetError ? static_cast<unsigned>(e.GetError()) : 0u);
    return false;
  }
  // EGL binds OpenGL ES by default, so desktop OpenGL must be bound for the contexts made here;
  // failure undoes Initialize.
  if (!e.BindAPI(EGL_OPENGL_API)) {
    std::fprintf(stderr, "emberhall: EGL offers no desktop OpenGL here\n");
    e.Terminate(display);
    return false;
  }
  // Stored only once every step succeeded, so a display other than EGL_NO_DISPLAY means a usable
  // backend.
  F->WaylandDisplay = WaylandDisplay;
  F->Display = display;
  return true;
}

void TEGLPlatform::LibraryLoaded(TLibraryHandle) {}

// Drawable 0 means no window: SetPixelFormat refuses this context and MakeCurrent finds or makes
// no surface for it.
TGLDeviceContext TEGLPlatform::GetScreenDC() { return {F->WaylandDisplay, 0, 0}; }

std::vector<TPixelFormatDescriptor> TEGLPlatform::DescribePixelFormats(const TGLDeviceContext&) {
  std::vector<TPixelFormatDescriptor> formats;
  if (F->Display == EGL_NO_DISPLAY) return formats;
  EGLint count = 0;
  // The first call only counts the configs; the second fills them and may report fewer, hence the
  // resize.
  if (!F->E.GetConfigs(F->Display, nullptr, 0, &count) || count <= 0) return formats;
  std::vector<EGLConfig> configs(static_cast<size_t>(count));
  if (!F->E.GetConfigs(F->Display, configs.data(), count, &count)) return formats;
  configs.resize(static_cast<size_t>(count));
  for (EGLConfig c : configs) {
    // A config that cannot render desktop OpenGL, or whose colour buffer is not RGB, is left out.
    if (!(F->Attrib(c, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT)) continue;
    if (F->Attrib(c, EGL_COLOR_BUFFER_TYPE) != EGL_RGB_BUFFER) continue;
    TPixelFormatDescriptor f;
    f.Config = c;
    f.VisualID = static_cast<unsigned long>(F->Attrib(c, EGL_NATIVE_VISUAL_ID));
    f.ColorBits = F->Attrib(c, EGL_BUFFER_SIZE);
    f.RedBits = F->Attrib(c, EGL_RED_SIZE);
    f.GreenBits = F->Attrib(c, EGL_GREEN_SIZE);
    f.BlueBits = F->Attrib(c, EGL_BLUE_SIZE);
    f.AlphaBits = F->Attrib(c, EGL_ALPHA_SIZE);
    // Example: a 10/10/10/2 config fails on red and alpha and an 8/8/8/8 one on alpha, while an
    // 8/8/8/0 config with a 24-bit buffer is kept.
    if (f.RedBits > 8 || f.GreenBits > 8 || f.BlueBits > 8 || f.AlphaBits > 0) continue;
    f.DepthBits = F->Attrib(c, EGL_DEPTH_SIZE);
    f.StencilBits = F->Attrib(c, EGL_STENCIL_SIZE);
    const EGLint surfaces = F->Attrib(c, EGL_SURFACE_TYPE);
    f.DrawToWindow = surfaces & EGL_WINDOW_BIT;
    f.DrawToBitmap = surfaces & EGL_PIXMAP_BIT;
    // No double-buffer attribute is read: every config with window surfaces is described as
    // double-buffered.
    f.DoubleBuffer = f.DrawToWindow;
    f.Generic = F->Attrib(c, EGL_CONFIG_CAVEAT) == EGL_SLOW_CONFIG;
    formats.push_back(f);
  }
  return formats;
}

bool TEGLPlatform::SetPixelFormat(const TGLDeviceContext& DC, const TPixelFormatDescriptor& Format) {
  // Fails for the screen's context and for a format without an EGL config.
  if (F->Display == EGL_NO_DISPLAY || !DC.Drawable || !Format.Config) return false;
  // The window's earlier surface is destroyed first, so it keeps one entry and the new config
  // takes effect.
  F->DropSurface(DC.Drawable);
  // This config is the one MakeCurrent uses for windows that have no surface yet.
  F->Config = static_cast<EGLConfig>(Format.Config);
  return F->MakeSurface(DC.Drawable) != EGL_NO_SURFACE;
}

void TEGLPlatform::ForgetWindow(uintptr_t Drawable) {
  if (F->Display == EGL_NO_DISPLAY) return;
  const EGLSurface surface = F->SurfaceOf(Drawable);
  if (surface == EGL_NO_SURFACE) return;
  // The window goes first: a context still bound to its surface lets go.
  if (F->E.GetCurrentSurface && F->E.GetCurrentSurface(EGL_DRAW) == surface)
    F->E.MakeCurrent(F->Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  F->DropSurface(Drawable);
}

HGLRC TEGLPlatform::CreateContext(const TGLDeviceContext&, const TPixelFormatDescriptor& Format) {
  if (F->Display == EGL_NO_DISPLAY) return nullptr;
  // No shared context and no attributes, so EGL uses its defaults for the config; the device
  // context is not used.
  EGLContext context =
      F->E.CreateContext(F->Display, static_cast<EGLConfig>(Format.Config), EGL_NO_CONTEXT, nullptr);
  return context == EGL_NO_CONTEXT ? nullptr : context;
}

bool TEGLPlatform::MakeCurrent(const TGLDeviceContext& DC, HGLRC RC) {
  if (F->Display == EGL_NO_DISPLAY) return false;
  // A null context releases whatever is current, on any window.
  if (!RC) return F->E.MakeCurrent(F->Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  EGLSurface surface = F->SurfaceOf(DC.Drawable);
  // Further windows of the same picture get their surfaces here; after DeleteContext the config is
  // null and this fails instead.
  if (surface == EGL_NO_SURFACE && DC.Drawable && F->Config) surface = F->MakeSurface(DC.Drawable);
  return surface != EGL_NO_SURFACE && F->E.MakeCurrent(F->Display, surface, surface, static_cast<EGLContext>(RC));
}

void TEGLPlatform::DeleteContext(const TGLDeviceContext&, HGLRC RC) {
  if (F->Display == EGL_NO_DISPLAY) return;
  if (RC) F->E.DestroyContext(F->Display, static_cast<EGLContext>(RC));
  // The surfaces were made for this context's format: the next start sets it again.
  for (const auto& entry : F->Surfaces) F->E.DestroySurface(F->Display, entry.second);
  F->Surfaces.clear();
  // With the config null, MakeCurrent makes no surface for any window until SetPixelFormat runs
  // again.
  F->Config = nullptr;
}

bool TEGLPlatform::HasSwapInterval() const { return F->E.SwapInterval != nullptr; }

// Always 0: a surface the compositor does not show (another workspace, an
// output switched off) would otherwise block the loop in its swap. Frames
// are paced by the application's own pacer.
void TEGLPlatform::SetSwapInterval(const TGLDeviceContext&, int) {
  if (F->E.SwapInterval && F->Display != EGL_NO_DISPLAY) F->E.SwapInterval(F->Display, 0);
}

const char* TEGLPlatform::ExtensionsString(const TGLDeviceContext&) {
  // EGL's own extensions for the display, not OpenGL's; null before Open.
  return F->Display != EGL_NO_DISPLAY ? F->E.QueryString(F->Display, EGL_EXTENSIONS) : nullptr;
}

void TEGLPlatform::SwapBuffers(const TGLDeviceContext& DC) {
  // No display check is needed: surfaces exist only after Open, and a window without one is not
  // swapped.
  const EGLSurface surface = F->SurfaceOf(DC.Drawable);
  if (surface != EGL_NO_SURFACE) F->E.SwapBuffers(F->Display, surface);
}

}  // namespace emberhall
