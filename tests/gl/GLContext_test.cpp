/*
 * Tests the layer that chooses a pixel format, starts and stops a GL context, swaps buffers, and
 * loads the GL and GLU libraries at run time. Most tests swap in a fake platform through
 * TFakeDevice, so that format lists and the outcome of each platform call can be set per case. The
 * TGLContextTest fixture runs the rest on a real display and a real context. TCustomOpenGL keeps a
 * format list of its own for accelerated and for generic formats, each with its own chosen index.
 * StartContext goes through format choice, pixel format, palette, context creation and making the
 * context current, and fails with its own message at each step.
 */
#include "gl/GLTestSupport.h"
// X11 after gtest (pulled in above): its macros clash with gtest's names.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "gl/GLE.h"
#include "gl/GLU.h"
#include "platform/SysUtils.h"
#include "platform/glx/GLXPlatform.h"

using namespace emberhall;
using namespace emberhall::test;

namespace {

// The index defaults to 1 because a format with index 0 counts as unnumbered, which StartContext
// refuses. The commas join the assignments into single statements.
TGLPixelFormat Format(int color, int depth, int stencil, int alpha, int accum, bool window, bool doubleBuffer,
                      int index = 1) {
  TGLPixelFormat f;
  f.ColorBits = color, f.DepthBits = depth, f.StencilBits = stencil, f.AlphaBits = alpha, f.AccumBits = accum;
  f.DrawTo = window ? dtWindow : dtBitmap;
  f.DoubleBuffer = doubleBuffer;
  f.FormatIndex = index;
  return f;
}

// A device whose formats, context creation and palette can be set up at will.
class TFakeGLPlatform : public IGLPlatform {
 public:
  std::vector<TPixelFormatDescriptor> formats;
  // Each of these switches makes the matching platform call fail when it is false.
  bool setPixelFormatWorks = true, paletteWorks = true, contextWorks = true, makeCurrentWorks = true;
  // contextsAlive counts contexts created minus contexts deleted. At 0, every context that was
  // made has been released.
  int swaps = 0, contextsAlive = 0;
  std::vector<TPaletteEntry> palette;
  unsigned long chosenVisual = 0;

  void LibraryLoaded(TLibraryHandle) override {}
  TGLDeviceContext GetScreenDC() override { return {}; }
  void ReleaseScreenDC(const TGLDeviceContext&) override {}
  std::vector<TPixelFormatDescriptor> DescribePixelFormats(const TGLDeviceContext&) override { return formats; }
  bool SetPixelFormat(const TGLDeviceContext&, const TPixelFormatDescriptor& f) override {
    chosenVisual = f.VisualID;
    return setPixelFormatWorks;
  }
  HPALETTE CreatePalette(const TGLDeviceContext&, const TPixelFormatDescriptor&,
                         const std::vector<TPaletteEntry>& entries) override {
    palette = entries;
    // `this` serves as a non-null handle. A null handle signals failure to the caller.
    return paletteWorks ? this : nullptr;
  }
  void DeletePalette(const TGLDeviceContext&, HPALETTE) override {}
  HGLRC CreateContext(const TGLDeviceContext&, const TPixelFormatDescriptor&) override {
    if (!contextWorks) return nullptr;
    ++contextsAlive;
    return this;
  }
  // Releasing (a null rc) always succeeds, so a start that fails to make its context current can
  // still let it go.
  bool MakeCurrent(const TGLDeviceContext&, HGLRC rc) override { return !rc || makeCurrentWorks; }
  void DeleteContext(const TGLDeviceContext&, HGLRC) override { --contextsAlive; }
  void LoadExtensions() override {}
  void ClearExtensions() override {}
  bool HasSwapInterval() const override { return hasSwapInterval; }
  void SetSwapInterval(const TGLDeviceContext&, int interval) override { events.push_back("interval " + std::to_string(interval)); }
  // The text mixes spaces, a quoted phrase and commas. The test expects three names, with the
  // quoted phrase kept whole.
  const char* ExtensionsString(const TGLDeviceContext&) override { return "WGL_EXT_a \"two words\",WGL_b"; }
  void SwapBuffers(const TGLDeviceContext&) override {
    ++swaps;
    events.push_back("swap");
  }
  bool hasSwapInterval = false;
  std::vector<std::string> events;
};

TPixelFormatDescriptor Descriptor(int color, int depth, bool generic, unsigned long visual, bool palette = false) {
  TPixelFormatDescriptor d;
  d.ColorBits = color, d.DepthBits = depth, d.DrawToWindow = true, d.DoubleBuffer = true;
  d.Generic = generic, d.VisualID = visual, d.NeedPalette = palette;
  // Every descriptor has 8 colour bits split 3-3-2, with red in bits 0–2, green in 3–5 and blue in
  // 6–7. The palette test reads its entries through this layout.
  d.RedBits = 3, d.GreenBits = 3, d.BlueBits = 2, d.RedShift = 0, d.GreenShift = 3, d.BlueShift = 6;
  return d;
}

struct TFakeDevice {
  TFakeGLPlatform platform;
  // The device installs the fake platform on construction and removes it on destruction, so the
  // platform is in force only for the device's lifetime.
  TFakeDevice() { SetGLPlatform(&platform); }
  ~TFakeDevice() { SetGLPlatform(nullptr); }
};

// Counts the entries of a directory. On /proc/self/fd and /proc/self/task this gives the open
// descriptors and threads.
int CountEntries(const char* dir) {
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) ++n, (void)e;
  return n;
}

}  // namespace

TEST(PixelFormats, ChoiceRule) {
  TGLPixelFormat req = DefaultPixelFormat();
  struct Case { std::vector<TGLPixelFormat> formats; int32_t chosen; };
  const Case cases[] = {
      // The first exact match wins even if a later one has more of everything else.
      {{Format(24, 24, 0, 0, 0, true, true), Format(32, 16, 8, 8, 64, true, true), Format(32, 16, 0, 0, 0, true, true)},
       1},
      // 24/24 double-buffered window (20480) beats 32/16 single-buffered (17408).
      {{Format(32, 16, 0, 0, 0, true, false), Format(24, 24, 0, 0, 0, true, true)}, 1},
      {{Format(24, 24, 0, 0, 0, true, true), Format(32, 16, 0, 0, 0, true, false)}, 0},
      // Equal scores: the earlier stays.
      {{Format(16, 16, 0, 0, 0, true, true), Format(16, 16, 0, 0, 0, true, true)}, 0},
      {{}, -1},
  };
  // FindFormatIn returns the position in the list. An empty list gives −1.
  for (const Case& c : cases) EXPECT_EQ(FindFormatIn(c.formats, req), c.chosen);
  // A requirement whose every weighed part is zero scores nothing: none is chosen.
  TGLPixelFormat nothing;
  nothing.DoubleBuffer = true;
  nothing.SupportGDI = true;
  nothing.DrawTo = dtWindow | dtBitmap;
  EXPECT_EQ(FindFormatIn({Format(32, 16, 0, 0, 0, false, false)}, nothing), -1);
}

TEST(PixelFormats, PaletteOfAColourIndexedFormat) {
  auto entries = PaletteEntriesOf(Descriptor(8, 16, false, 1));
  ASSERT_EQ(entries.size(), 256u);
  // Index 0 has every bit clear, so black. Index 255 has every bit set, so full red and blue.
  EXPECT_EQ(entries[0].Red + entries[0].Green + entries[0].Blue, 0);
  EXPECT_EQ(entries[255].Red, 255);
  EXPECT_EQ(entries[255].Blue, 255);
  EXPECT_EQ(entries[7].Red, 255);  // 3 red bits all set
  EXPECT_EQ(entries[7].Green, 0);
  // 0x40 puts 1 into the 2-bit blue field, whose maximum is 3, and 255 × 1/3 = 85. 0x08 puts 1
  // into the 3-bit green field, and 255 × 1/7 = 36.4, which becomes 36.
  EXPECT_EQ(entries[0x40].Blue, 85);  // blue 1 of 3
  EXPECT_EQ(entries[0x08].Green, 36);
}

TEST(CustomOpenGL, AllGenericDeviceUsesGenericFormats) {
  TFakeDevice device;
  device.platform.formats = {Descriptor(16, 16, true, 11), Descriptor(32, 16, true, 12)};
  TCustomOpenGL gl;
  // GetRenderer gives an empty string before any start.
  EXPECT_EQ(gl.GetRenderer(), "");  // nothing asked before a start
  EXPECT_FALSE(gl.HasAcceleratedFormats());
  EXPECT_TRUE(gl.IsGeneric());
  // Only generic formats exist here, so the generic list is used. The 32-bit format, visual 12,
  // wins over the 16-bit one.
  EXPECT_EQ(gl.ChooseVisual(), 12u);
  gl.StartContext({});
  EXPECT_TRUE(gl.Active);
  EXPECT_EQ(device.platform.chosenVisual, 12u);
  EXPECT_EQ(gl.WGLExtensions, (std::vector<std::string>{"WGL_EXT_a", "two words", "WGL_b"}));
  // No frame has been swapped yet, so the count is even and nothing is swapped.
  gl.SwapToEven({});
  EXPECT_EQ(device.platform.swaps, 0);
  gl.SwapFrame({});
  EXPECT_FALSE(gl.EvenSwapCount);
  // One SwapFrame made the count odd, so SwapToEven adds one more swap, for 2 in all.
  gl.SwapToEven({});
  EXPECT_EQ(device.platform.swaps, 2);
  EXPECT_TRUE(gl.EvenSwapCount);
  gl.StopContext();
  gl.StopContext();  // a second stop does nothing
  EXPECT_FALSE(gl.Active);
  // The format lists are dropped on stop and enumerated again at the next start.
  EXPECT_FALSE(gl.FormatsEnumerated);
  EXPECT_EQ(device.platform.contextsAlive, 0);
  EXPECT_EQ(gl.GenericFormatIndex, 1);  // the choice is kept for the next start
}

TEST(CustomOpenGL, SwapIntervalGoesOutBeforeEverySwapWhenResolved) {
  for (bool resolved : {true, false}) {
    TFakeDevice device;
    device.platform.formats = {Descriptor(32, 16, false, 5)};
    device.platform.hasSwapInterval = resolved;
    TCustomOpenGL gl;
    gl.StartContext({});
    gl.SwapFrame({});
    gl.SwapInterval = 0;
    gl.SwapFrame({});
    if (resolved) {
      // With swap-interval support, the interval goes out before each swap. The first is 1, the
      // value that is in force before SwapInterval is changed.
      EXPECT_EQ(device.platform.events, (std::vector<std::string>{"interval 1", "swap", "interval 0", "swap"}));
    } else {
      EXPECT_EQ(device.platform.events, (std::vector<std::string>{"swap", "swap"}));
    }
  }
}

TEST(CustomOpenGL, TheFiveStartErrors) {
  struct Case { std::vector<TPixelFormatDescriptor> formats; bool pixelFormat, palette, context; const char* message; };
  const Case cases[] = {
      {{}, true, true, true, "Create RC failed: FormatIndex is not selected!"},
      {{Descriptor(32, 16, false, 5)}, false, true, true, "Create RC failed: pixel format is not set!"},
      {{Descriptor(8, 16, false, 5, true)}, true, false, true, "Create RC failed: Palette is not created!"},
      {{Descriptor(32, 16, false, 5)}, true, true, false, "Create RC failed: Context is not created!"},
  };
  for (const Case& c : cases) {
    TFakeDevice device;
    device.platform.formats = c.formats;
    device.platform.setPixelFormatWorks = c.pixelFormat;
    device.platform.paletteWorks = c.palette;
    device.platform.contextWorks = c.context;
    TCustomOpenGL gl;
    try {
      // FAIL is reached only if the start did not throw. Its message names the error that was
      // expected.
      gl.StartContext({});
      FAIL() << c.message;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // After every one of these failures the context is inactive.
    EXPECT_FALSE(gl.Active);
  }
  // A palette format realises its 256 entries before the context is made.
  TFakeDevice device;
  device.platform.formats = {Descriptor(8, 16, false, 5, true)};
  TCustomOpenGL gl;
  gl.StartContext({});
  EXPECT_EQ(device.platform.palette.size(), 256u);
  EXPECT_NE(gl.Palette, nullptr);
  gl.StopContext();
  // StopContext also releases the palette.
  EXPECT_EQ(gl.Palette, nullptr);
  // The fifth: a format without a number (a requirement) cannot be set.
  TCustomOpenGL unnumbered;
  // The list is filled and marked as enumerated by hand. This keeps the start from reading the
  // device, so it has to use this format, whose index is 0.
  unnumbered.GenericFormats = {Format(32, 16, 0, 0, 0, true, true, 0)};
  unnumbered.FormatsEnumerated = true;
  unnumbered.GenericFormatIndex = 0;
  try {
    unnumbered.StartContext({});
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Create RC failed: Pixel Format is not choosed!");
  }
}

// Accelerated and generic formats in different orders: each list has its
// own choice, so the software renderer gets a format of its own list and the
// window the visual that goes with it, whichever list was asked first.
TEST(CustomOpenGL, EachFormatListKeepsItsOwnChoice) {
  for (const bool genericFirst : {true, false}) {
    TFakeDevice device;
    // Visual 1 is accelerated 16-bit, visual 2 is generic 32-bit and visual 3 is accelerated
    // 32-bit. The generic choice is visual 2 at index 0 of its list, and the accelerated choice is
    // visual 3 at index 1 of its list.
    device.platform.formats = {Descriptor(16, 16, false, 1), Descriptor(32, 16, true, 2), Descriptor(32, 16, false, 3)};
    TCustomOpenGL gl;
    gl.SetGeneric(genericFirst);
    EXPECT_EQ(gl.ChooseVisual(), genericFirst ? 2u : 3u);
    gl.SetGeneric(!genericFirst);
    EXPECT_EQ(gl.ChooseVisual(), genericFirst ? 3u : 2u);
    // The start uses the list picked by the last SetGeneric call, whichever list was chosen first.
    gl.StartContext({});
    EXPECT_EQ(device.platform.chosenVisual, genericFirst ? 3u : 2u);
    EXPECT_EQ(gl.AcceleratedFormatIndex, 1);
    EXPECT_EQ(gl.GenericFormatIndex, 0);
  }
  // A device without generic formats: the software choice keeps its own.
  TFakeDevice device;
  device.platform.formats = {Descriptor(32, 16, false, 7)};
  TCustomOpenGL gl;
  gl.SetGeneric(true);
  gl.StartContext({});
  // With no generic formats, the software choice falls back to the accelerated visual 7.
  EXPECT_EQ(device.platform.chosenVisual, 7u);
}

// A context that cannot be made current, or a start that fails after the
// context exists, leaves nothing alive, and the next start begins clean.
TEST(CustomOpenGL, AStartThatFailsLateReleasesTheContext) {
  TFakeDevice device;
  device.platform.formats = {Descriptor(32, 16, false, 5)};
  TCustomOpenGL gl;
  device.platform.makeCurrentWorks = false;
  try {
    gl.StartContext({});
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Create RC failed: Context is not made current!");
  }
  EXPECT_FALSE(gl.Active);
  EXPECT_EQ(device.platform.contextsAlive, 0);
  device.platform.makeCurrentWorks = true;
  TGLDisplayList* list = gl.DisplayLists.Add();
  // A display list whose build throws makes the start fail after the context already exists.
  list->OnBuild = [](TGLDisplayList*) { throw Exception("no lists today"); };
  EXPECT_THROW(gl.StartContext({}), Exception);
  EXPECT_FALSE(gl.Active);
  EXPECT_EQ(device.platform.contextsAlive, 0);
  // The failed start also dropped its format lists.
  EXPECT_FALSE(gl.FormatsEnumerated);
  list->OnBuild = nullptr;
  gl.StartContext({});
  EXPECT_TRUE(gl.Active);
  // The retry leaves exactly one context alive, so nothing from the failed starts remained.
  EXPECT_EQ(device.platform.contextsAlive, 1);
  gl.StopContext();
}

TEST(Loader, MessagesAndOneHandleAtATime) {
  try {
    LoadOpenGL("libNoSuchGL.so.7");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Error: Could not load OpenGL from libNoSuchGL.so.7");
  }
  // A failed load leaves no library handle and no entry points.
  EXPECT_EQ(OpenGLLibrary, nullptr);
  EXPECT_EQ(emberhall::glBegin, nullptr);
  try {
    LoadGLU("libNoSuchGLU.so");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Could not load GLU from libNoSuchGLU.so");
  }
  int before = OpenLibraryCount();
  LoadOpenGL(DefaultOpenGLLibrary);
  LoadOpenGL(DefaultOpenGLLibrary);  // the earlier load is freed first
  // Loading twice leaves only one more open library than before.
  EXPECT_EQ(OpenLibraryCount(), before + 1);
  EXPECT_NE(emberhall::glBegin, nullptr);
  EXPECT_NE(emberhall::glViewport, nullptr);
  EXPECT_NE(GLGetProcAddress, nullptr);
  LoadGLU(DefaultGLULibrary);
  EXPECT_NE(emberhall::gluLookAt, nullptr);
  EXPECT_EQ(emberhall::gluErrorUnicodeStringEXT, nullptr);  // a Windows-only name
  UnloadGLU();
  UnloadOpenGL();
  EXPECT_EQ(OpenLibraryCount(), before);
  EXPECT_EQ(emberhall::glBegin, nullptr);
  // With no library loaded, the extension query returns false.
  EXPECT_FALSE(ExtensionSupported("GL_ARB_multitexture"));  // no library: false, no crash
}

TEST(Loader, ProgramDoesNotLinkOpenGL) {
  // readelf -d prints the program's dynamic section. The NEEDED check shows the output really
  // lists dependencies, so the missing GL names mean GL is loaded only at run time.
  FILE* p = popen((std::string("readelf -d ") + EMBERHALL_PROGRAM).c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0);
  EXPECT_NE(out.find("NEEDED"), std::string::npos);
  EXPECT_EQ(out.find("libGL"), std::string::npos) << out;
  EXPECT_EQ(out.find("libGLU"), std::string::npos) << out;
  EXPECT_EQ(out.find("libOpenGL"), std::string::npos) << out;
}

using GLContext = TGLContextTest;

TEST_F(GLContext, StartsOnTheRealDisplay) {
  EXPECT_FALSE(OpenGL->Version.empty());
  EXPECT_FALSE(OpenGL->GetRenderer().empty());
  EXPECT_FALSE(OpenGL->GetVendor().empty());
  EXPECT_NE(std::find(OpenGL->Extensions.begin(), OpenGL->Extensions.end(), "GL_ARB_multitexture"),
            OpenGL->Extensions.end());
  EXPECT_FALSE(OpenGL->WGLExtensions.empty());
  // On this platform the window-system extension list holds GLX names.
  EXPECT_EQ(OpenGL->WGLExtensions[0].rfind("GLX_", 0), 0u);
  EXPECT_TRUE(ExtensionSupported("GL_ARB_multi"));  // a prefix counts
  EXPECT_FALSE(ExtensionSupported("GL_NO_SUCH_extension"));
  EXPECT_NE(emberhall::glActiveTextureARB, nullptr);
  // Every config serves the software renderer too, unless the environment
  // forced it for all of them.
  EXPECT_EQ(OpenGL->IsGeneric(), SoftwareForcedByUser());
  if (!SoftwareForcedByUser()) {
    EXPECT_FALSE(OpenGL->AcceleratedFormats.empty());
    EXPECT_GE(OpenGL->GenericFormats.size(), OpenGL->AcceleratedFormats.size());
  }

  emberhall::glClearColor(1, 0, 0, 1);
  emberhall::glClear(GL_COLOR_BUFFER_BIT);
  // The pixel read back is the red the buffer was cleared to.
  EXPECT_EQ(ReadPixel(10, 10), (std::vector<int>{255, 0, 0}));

  OpenGL->SetDepthTest(true);
  EXPECT_TRUE(emberhall::glIsEnabled(GL_DEPTH_TEST));
  OpenGL->SetDepthTest(false);
  EXPECT_FALSE(emberhall::glIsEnabled(GL_DEPTH_TEST));
  GLint hint = 0;
  OpenGL->SetPerspectiveCorrection(false);
  emberhall::glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &hint);
  // Turning perspective correction off sets the hint to GL_FASTEST.
  EXPECT_EQ(hint, GL_FASTEST);

  // A stopped context has no renderer to name.
  OpenGL->StopContext();
  EXPECT_EQ(OpenGL->GetRenderer(), "");
  EXPECT_EQ(OpenGL->GetVendor(), "");
  // The context is started again on the fixture's window, as it was when the test began.
  OpenGL->StartContext(DC);
  EXPECT_FALSE(OpenGL->GetRenderer().empty());
}

TEST_F(GLContext, SwapIntervalIsAppliedBeforeEverySwap) {
  // A negative value means the interval cannot be read, so the test is skipped.
  if (GLXGetSwapIntervalMESA() < 0) GTEST_SKIP() << "GLX_MESA_swap_control is not offered";
  // The sequence ends by going from 2 back to 0, to show that lowering the interval is applied
  // too. Each value takes effect at the next SwapFrame.
  for (uint8_t interval : {0, 1, 2, 0}) {
    OpenGL->SwapInterval = interval;
    OpenGL->SwapFrame(DC);
    EXPECT_EQ(GLXGetSwapIntervalMESA(), interval);
  }
}

TEST_F(GLContext, StartingAndStopping200TimesLeavesNothingBehind) {
  OpenGL->StopContext();
  // This first cycle stays outside the baseline taken below.
  OpenGL->StartContext(DC);  // the first cycle may set up the driver's lasting state
  OpenGL->StopContext();
  const int fds = CountEntries("/proc/self/fd");
  const int threads = CountEntries("/proc/self/task");
  const int libraries = OpenLibraryCount();
  for (int i = 0; i < 200; ++i) {
    OpenGL->StartContext(DC);
    emberhall::glClear(GL_COLOR_BUFFER_BIT);
    OpenGL->SwapFrame(DC);
    OpenGL->StopContext();
  }
  // After 200 cycles the descriptors, threads and open libraries are back to the counts taken
  // before them.
  EXPECT_EQ(CountEntries("/proc/self/fd"), fds);
  EXPECT_EQ(CountEntries("/proc/self/task"), threads);
  EXPECT_EQ(OpenLibraryCount(), libraries);
  // The context is left active, as the test found it.
  OpenGL->StartContext(DC);
}
