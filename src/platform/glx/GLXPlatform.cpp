/*
 * Loads the GLX entry points from the OpenGL library and implements the GL platform interface on
 * X11: device contexts, pixel formats from framebuffer configs, colormaps as palettes, contexts,
 * swap control and buffer swaps. LibraryLoaded must run first; it fills the function table from
 * the library's exports and keeps the driver's proc resolver, which LoadExtensions later uses for
 * the swap-interval functions. Every screen device context comes from one display connection that
 * GLXDisplay opens on first use and keeps for the process. Calls that may raise X errors run under
 * a TX11ErrorTrap and fail when its Sync does.
 */
#include "platform/glx/GLXPlatform.h"

// This makes the GLX headers declare the extension functions, so decltype(&::name) has a type for
// each entry.
#define GLX_GLXEXT_PROTOTYPES 1
#include <GL/glx.h>
#include <GL/glxext.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "platform/GLLibrary.h"
#include "platform/x11/X11ErrorTrap.h"

namespace emberhall {

namespace {

// The GLX functions, from the OpenGL library's exports (GLX_ENTRY) and, per
// context, through the driver's lookup (GLXE_ENTRY).
struct TGLXFunctions {
#define GLX_ENTRY(name) decltype(&::name) name = nullptr;
// type_identity_t lets a function pointer type stand before the field name, which a plain
// declaration cannot.
#define GLX_ENTRY_TYPED(name, type) std::type_identity_t<type> name = nullptr;
#define GLXE_ENTRY GLX_ENTRY
#define GLXE_ENTRY_TYPED GLX_ENTRY_TYPED
#include "platform/glx/GLXEntryPoints.inc"
};

// Opened once and left to the end of the process: closing it would make the
// driver unload its renderer while contexts may still refer to it.
Display* sharedDisplay = nullptr;

class TGLXPlatform : public IGLPlatform {
 public:
  void LibraryLoaded(TLibraryHandle Library) override {
    // Resetting every pointer first means a new or null library leaves no stale entry points
    // behind.
    F = TGLXFunctions();
    FResolve = FindGLProcResolver(Library);
    if (!Library) return;
#define GLX_ENTRY(name) ResolveSymbol(Library, F.name, #name);
#include "platform/glx/GLXEntryPoints.inc"
  }

  TGLDeviceContext GetScreenDC() override {
    Display* d = GLXDisplay();
    // The drawable is 0, so this context is for queries only; a null display makes each later call
    // on it return early.
    return {d, d ? DefaultScreen(d) : 0, 0};
  }

  // Nothing is released because the shared display stays open.
  void ReleaseScreenDC(const TGLDeviceContext&) override {}

  std::vector<TPixelFormatDescriptor> DescribePixelFormats(const TGLDeviceContext& DC) override {
    std::vector<TPixelFormatDescriptor> formats;
    auto* d = static_cast<Display*>(DC.Display);
    if (!d || !F.glXGetFBConfigs || !F.glXGetFBConfigAttrib) return formats;
    int count = 0;
    GLXFBConfig* configs = F.glXGetFBConfigs(d, DC.Screen, &count);
    if (!configs) return formats;
    // When software rendering is forced, Describe marks every config Generic.
    const bool forced = SoftwareForcedByUser();
    for (int i = 0; i < count; ++i) formats.push_back(Describe(d, configs[i], forced));
    XFree(configs);
    // Otherwise each hardware format is appended again as a Generic copy after all the originals;
    // 3 configs with 1 slow give 3 + 2 = 5 entries.
    if (!forced) {
      for (int i = 0; i < count; ++i) {
        if (formats[static_cast<size_t>(i)].Generic) continue;
        TPixelFormatDescriptor software = formats[static_cast<size_t>(i)];
        software.Generic = true;
        formats.push_back(software);
      }
    }
    return formats;
  }

  bool SetPixelFormat(const TGLDeviceContext& DC, const TPixelFormatDescriptor& Format) override {
    auto* d = static_cast<Display*>(DC.Display);
    // An X window's format is fixed by its visual, so this only checks that the visual matches and
    // changes nothing.
    if (!d || !DC.Drawable || !Format.VisualID) return false;
    XWindowAttributes attributes{};
    TX11ErrorTrap trap(d);
    // The window may have vanished with its parent, and the trap's Sync turns that error into
    // false.
    if (!XGetWindowAttributes(d, DC.Drawable, &attributes) || !trap.Sync()) return false;
    return attributes.visual && XVisualIDFromVisual(attributes.visual) == Format.VisualID;
  }

  HPALETTE CreatePalette(const TGLDeviceContext& DC, const TPixelFormatDescriptor& Format,
                         const std::vector<TPaletteEntry>& Entries) override {
    auto* d = static_cast<Display*>(DC.Display);
    if (!d || !F.glXGetVisualFromFBConfig) return nullptr;
    XVisualInfo* info = F.glXGetVisualFromFBConfig(d, static_cast<GLXFBConfig>(Format.Config));
    if (!info) return nullptr;
    TX11ErrorTrap trap(d);
    // AllocAll makes every cell writable, so XStoreColors can set the cells by index.
    Colormap map = XCreateColormap(d, DC.Drawable, info->visual, AllocAll);
    // Entries beyond the visual's colormap size are dropped: 300 entries on a 256-cell map store
    // 256.
    const size_t usable = std::min(Entries.size(), static_cast<size_t>(info->colormap_size));
    XFree(info);
    std::vector<XColor> colors(usable);
    for (size_t i = 0; i < usable; ++i) {
      colors[i].pixel = i;
      // Multiplying by 257 stretches an 8-bit value to X's 16-bit range: 255 becomes 65535.
      colors[i].red = static_cast<unsigned short>(Entries[i].Red * 257);
      colors[i].green = static_cast<unsigned short>(Entries[i].Green * 257);
      colors[i].blue = static_cast<unsigned short>(Entries[i].Blue * 257);
      colors[i].flags = DoRed | DoGreen | DoBlue;
    }
    if (!colors.empty()) XStoreColors(d, map, colors.data(), static_cast<int>(colors.size()));
    XSetWindowColormap(d, DC.Drawable, map);
    if (!trap.Sync()) return nullptr;
    // The Colormap ID travels inside the pointer-sized HPALETTE, and DeletePalette converts it
    // back.
    return reinterpret_cast<HPALETTE>(static_cast<uintptr_t>(map));
  }

  void DeletePalette(const TGLDeviceContext& DC, HPALETTE Palette) override {
    if (DC.Display && Palette)
      XFreeColormap(static_cast<Display*>(DC.Display), static_cast<Colormap>(reinterpret_cast<uintptr_t>(Palette)));
  }

  HGLRC CreateContext(const TGLDeviceContext& DC, const TPixelFormatDescriptor& Format) override {
    auto* d = static_cast<Display*>(DC.Display);
    if (!d || !F.glXCreateNewContext) return nullptr;
    TX11ErrorTrap trap(d);
    GLXContext rc = F.glXCreateNewContext(d, static_cast<GLXFBConfig>(Format.Config),
                                          Format.NeedPalette ? GLX_COLOR_INDEX_TYPE : GLX_RGBA_TYPE, nullptr, True);
    // A context created despite an X error is destroyed, so the caller sees only null.
    if (!trap.Sync() && rc) {
      F.glXDestroyContext(d, rc);
      rc = nullptr;
    }
    return rc;
  }

  bool MakeCurrent(const TGLDeviceContext& DC, HGLRC RC) override {
    auto* d = static_cast<Display*>(DC.Display);
    if (!d || !F.glXMakeCurrent) return false;
    TX11ErrorTrap trap(d);
    // A null RC is made current with no drawable, which releases the current context.
    bool ok = F.glXMakeCurrent(d, RC ? DC.Drawable : None, static_cast<GLXContext>(RC));
    return trap.Sync() && ok;
  }

  void DeleteContext(const TGLDeviceContext& DC, HGLRC RC) override {
    if (DC.Display && RC && F.glXDestroyContext)
      F.glXDestroyContext(static_cast<Display*>(DC.Display), static_cast<GLXContext>(RC));
  }

  void LoadExtensions() override {
    ClearExtensions();
    Display* d = GLXDisplay();
    // The names come from the shared display's default screen, not from any device context.
    const char* names = d && F.glXQueryExtensionsString ? F.glXQueryExtensionsString(d, DefaultScreen(d)) : nullptr;
    // glXGetProcAddressARB answers for names a driver does not implement,
    // so only the advertised swap-control extensions are resolved.
    auto offered = [names](const char* ext) { return names && std::strstr(names, ext); };
    if (offered("GLX_EXT_swap_control")) Resolve(F.glXSwapIntervalEXT, "glXSwapIntervalEXT");
    if (offered("GLX_MESA_swap_control")) {
      Resolve(F.glXSwapIntervalMESA, "glXSwapIntervalMESA");
      Resolve(F.glXGetSwapIntervalMESA, "glXGetSwapIntervalMESA");
    }
    if (offered("GLX_SGI_swap_control")) Resolve(F.glXSwapIntervalSGI, "glXSwapIntervalSGI");
  }

  void ClearExtensions() override {
    F.glXSwapIntervalEXT = nullptr;
    F.glXSwapIntervalMESA = nullptr;
    F.glXGetSwapIntervalMESA = nullptr;
    F.glXSwapIntervalSGI = nullptr;
  }

  bool HasSwapInterval() const override {
    return F.glXSwapIntervalEXT || F.glXSwapIntervalMESA || F.glXSwapIntervalSGI;
  }

  void SetSwapInterval(const TGLDeviceContext& DC, int Interval) override {
    auto* d = static_cast<Display*>(DC.Display);
    // EXT is tried first because it targets a given drawable and needs a display and drawable;
    // otherwise the MESA form is used.
    if (F.glXSwapIntervalEXT && d && DC.Drawable) {
      F.glXSwapIntervalEXT(d, DC.Drawable, Interval);
    } else if (F.glXSwapIntervalMESA) {
      F.glXSwapIntervalMESA(static_cast<unsigned>(Interval));
    } else if (F.glXSwapIntervalSGI && Interval > 0) {
      F.glXSwapIntervalSGI(Interval);  // the SGI form cannot switch the interval off
    }
  }

  const char* ExtensionsString(const TGLDeviceContext& DC) override {
    auto* d = static_cast<Display*>(DC.Display);
    return d && F.glXQueryExtensionsString ? F.glXQueryExtensionsString(d, DC.Screen) : nullptr;
  }

  void SwapBuffers(const TGLDeviceContext& DC) override {
    if (DC.Display && DC.Drawable && F.glXSwapBuffers) F.glXSwapBuffers(static_cast<Display*>(DC.Display), DC.Drawable);
  }

  // The current swap interval as the MESA extension reports it, or -1 (tests).
  int GetSwapIntervalMESA() const { return F.glXGetSwapIntervalMESA ? F.glXGetSwapIntervalMESA() : -1; }

 private:
  template <class T>
  void Resolve(T& pointer, const char* name) {
    // Without a resolver, every extension pointer stays null.
    pointer = FResolve ? reinterpret_cast<T>(FResolve(name)) : nullptr;
  }

  int Attrib(Display* d, GLXFBConfig c, int attribute) {
    // A failed query leaves 0, so a missing attribute reads as 0.
    int value = 0;
    F.glXGetFBConfigAttrib(d, c, attribute, &value);
    return value;
  }

  TPixelFormatDescriptor Describe(Display* d, GLXFBConfig c, bool software) {
    TPixelFormatDescriptor f;
    f.Config = c;
    f.VisualID = static_cast<unsigned long>(Attrib(d, c, GLX_VISUAL_ID));
    f.ColorBits = Attrib(d, c, GLX_BUFFER_SIZE);
    f.RedBits = Attrib(d, c, GLX_RED_SIZE);
    f.GreenBits = Attrib(d, c, GLX_GREEN_SIZE);
    f.BlueBits = Attrib(d, c, GLX_BLUE_SIZE);
    f.AlphaBits = Attrib(d, c, GLX_ALPHA_SIZE);
    f.DepthBits = Attrib(d, c, GLX_DEPTH_SIZE);
    f.StencilBits = Attrib(d, c, GLX_STENCIL_SIZE);
    // This adds the four accumulation channels, so 16 bits each gives 64.
    f.AccumBits = Attrib(d, c, GLX_ACCUM_RED_SIZE) + Attrib(d, c, GLX_ACCUM_GREEN_SIZE) +
                  Attrib(d, c, GLX_ACCUM_BLUE_SIZE) + Attrib(d, c, GLX_ACCUM_ALPHA_SIZE);
    const int drawable = Attrib(d, c, GLX_DRAWABLE_TYPE);
    f.DrawToWindow = drawable & GLX_WINDOW_BIT;
    f.DrawToBitmap = drawable & GLX_PIXMAP_BIT;
    f.DoubleBuffer = Attrib(d, c, GLX_DOUBLEBUFFER) != 0;
    f.SupportGDI = false;
    // Configs with the slow caveat count as software, and so does every config when software is
    // forced.
    f.Generic = software || Attrib(d, c, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG;
    const int visualType = Attrib(d, c, GLX_X_VISUAL_TYPE);
    f.NeedPalette = visualType == GLX_PSEUDO_COLOR || visualType == GLX_GRAY_SCALE;
    // A visual ID of 0 means the config has no X visual, so its shifts stay at their defaults.
    if (f.VisualID && F.glXGetVisualFromFBConfig) {
      if (XVisualInfo* info = F.glXGetVisualFromFBConfig(d, c)) {
        // Each shift is the mask's lowest set bit: a red mask of 0xFF0000 gives 16.
        f.RedShift = info->red_mask ? std::countr_zero(info->red_mask) : 0;
        f.GreenShift = info->green_mask ? std::countr_zero(info->green_mask) : 0;
        f.BlueShift = info->blue_mask ? std::countr_zero(info->blue_mask) : 0;
        XFree(info);
      }
    }
    return f;
  }

  TGLXFunctions F;
  TGLProcResolver FResolve = nullptr;
};

// This is the single GLX instance, current unless SetGLPlatform installs another.
TGLXPlatform glxPlatform;
IGLPlatform* currentPlatform = &glxPlatform;

}  // namespace

namespace {

// A foreign window (a preview's parent) can vanish at any moment, and with it
// our child and its drawable: errors about vanished windows are expected and
// ignored. Any other error is reported; none ends the program.
int OnXError(Display* d, XErrorEvent* e) {
  // Returning 0 from the handler lets the program go on, whereas Xlib's default handler exits.
  if (e->error_code == BadWindow || e->error_code == BadDrawable) return 0;
  char text[256] = {};
  XGetErrorText(d, e->error_code, text, sizeof text);
  std::fprintf(stderr, "Emberhall: X error %s (request %d.%d)\n", text, e->request_code, e->minor_code);
  return 0;
}

}  // namespace

Display* GLXDisplay() {
  if (!sharedDisplay) {
    const char* name = std::getenv("DISPLAY");
    // Without DISPLAY no connection is tried; a failed open leaves the pointer null, so the next
    // call tries again.
    if (name && *name) sharedDisplay = XOpenDisplay(nullptr);
    // The handler is installed when the connection opens and applies process-wide, not just to
    // this connection.
    if (sharedDisplay) XSetErrorHandler(OnXError);
  }
  return sharedDisplay;
}

IGLPlatform& GLPlatform() { return *currentPlatform; }

// A null argument restores the GLX platform, so GLPlatform never dereferences null.
void SetGLPlatform(IGLPlatform* Platform) { currentPlatform = Platform ? Platform : &glxPlatform; }

// This reads through the GLX instance even when another platform is current.
int GLXGetSwapIntervalMESA() { return glxPlatform.GetSwapIntervalMESA(); }

}  // namespace emberhall
