// The main form as controller of the fireplace: the embedded scene built by
// its start handler on a real context of the test Xvfb, the stored settings
// applied and stored, the frame-rate text, the wide-screen texture scaling,
// the clock colour, the crackle, and what a start that fails leaves.
#include "fireplace/FSettings.h"

#include <cmath>
#include <filesystem>
#include <new>
#include <cstdlib>

#include "fireplace/FlameClasses.h"
#include "fireplace/GLClock.h"
#include "gl/GLTestSupport.h"
#include "gl/OGL.h"
#include "platform/SysUtils.h"
#include "platform/glx/GLXPlatform.h"
#include "gl/GLLights.h"
#include "scene/SceneFonts.h"
#include "scene/SceneLights.h"
#include "scene/SceneMeshes.h"
#include "scene/SceneTextures.h"
#include "scene/SceneVisuals.h"
#include "platform/posix/OptionsStore.h"
#include "support/FakeClockLocale.h"
#include "support/TestSupport.h"

// After the test headers: its macros clash with their names.
#include <X11/Xlib.h>

using namespace emberhall;
using namespace emberhall::test;

// Counts the allocations through operator new of this thread, so that a
// test can see whether a frame allocates. AddressSanitizer keeps operator new
// for itself: there the count is not taken.
namespace {
thread_local long newCount = 0;
}  // namespace
#ifndef __SANITIZE_ADDRESS__
void* operator new(std::size_t Size) {
  ++newCount;
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
#endif

namespace {

// Each test gets a form whose GL context is already running on a 64×64 test window, with
// FormCreate run once. The scene itself is built only when a test calls Start, which runs the
// start handler.
class Controller : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    // A skip here leaves form null. TearDown checks for that and then does nothing.
    if (!display || !*display || !GLXDisplay()) GTEST_SKIP() << "needs the test script's Xvfb";
    form = new TFormSettings(&app);
    host = form->GLScreenSaver;
    TCustomAppOpenGL& gl = *host->Context;
    // The visual is chosen before the window exists, because the window has to be made with the
    // visual that the context's pixel format goes with. Zero means that no format was found.
    const unsigned long visual = gl.ChooseVisual();
    ASSERT_NE(visual, 0u);
    DC = {GLXDisplay(), DefaultScreen(GLXDisplay()), CreateTestWindow(visual, 64, 64)};
    gl.StartContext(DC);
    ASSERT_TRUE(gl.Active);
    // FormCreate runs after the context is active. Tests that start several times call
    // GLScreenSaverStop and then FormCreate again, so each case begins from a fresh form.
    form->FormCreate(form);
  }
  void TearDown() override {
    if (!form) return;
    // Teardown runs from the inside out. The OpenGL side stops only if its context is still
    // active, then the saver stops, then the context, and the window goes last because the context
    // draws into it.
    if (host->Context->Active) form->GLScreenSaverStopOpenGL(host);
    form->GLScreenSaverStop(host);
    host->Context->StopContext();
    if (DC.Drawable) DestroyTestWindow(DC.Drawable);
  }
  // Writes the per-user settings file that the start handler reads. An empty string leaves every
  // value missing, so the defaults apply.
  void Store(const std::string& Settings) {
    WriteFile(config.UserRoot() + "/Software/Korvell Software/Emberhall 1.ini", Settings);
  }
  // The mode is set before the start handler runs, because the handler reads it. The preview and
  // dialog modes treat the stored and run options differently.
  void Start(TScreenSaverMode Mode = smFullScreen) {
    host->Mode = Mode;
    form->GLScreenSaverStart(host);
  }
  // The index is zero-based, and the mesh names are one-based: Mesh(2) looks up "Meshes/Kamin3".
  // The result is null when the path is missing or holds another class.
  TSceneMesh* Mesh(int Index) { return dynamic_cast<TSceneMesh*>(form->Scene->FindByPath("Meshes/Kamin" + IntToStr(Index + 1))); }
  int PlayCount() const {
    int n = 0;
    // rfind at position 0 is a prefix test. Only entries beginning with "Play " are counted;
    // "Stop" entries are not.
    for (const std::string& s : services.Sounds) n += s.rfind("Play ", 0) == 0;
    return n;
  }

  TFakeServices services;
  TScopedConfig config;
  TApplication app;
  TFormSettings* form = nullptr;  // owned by app
  TGLScreenSaver* host = nullptr;
  TGLDeviceContext DC;
};

TEST_F(Controller, StartBuildsTheSceneWithItsFontAndAnEmptyHiddenFrameRateText) {
  Start();
  // The start shows the busy cursor and then restores it, so exactly one true and one false are
  // recorded.
  EXPECT_EQ(services.BusyCursor, (std::vector<bool>{true, false}));
  ASSERT_NE(form->Scene, nullptr);
  EXPECT_EQ(form->Scene->FindByName("Font"), form->SceneFont);
  EXPECT_EQ(form->Scene->FindByName("FPS"), form->FPSText);
  EXPECT_EQ(form->SceneFont->ProcessOptions, 0);
  EXPECT_EQ(form->FPSText->ProcessOptions, poRender);
  EXPECT_EQ(form->FPSText->Font, form->SceneFont);
  EXPECT_EQ(form->SceneTextures, form->Scene->FindByName("Textures"));
  EXPECT_EQ(form->Clock(), form->Scene->FindByName("GLClock"));
  // Invisible and empty until the first once-a-second report.
  EXPECT_FALSE(form->FPSText->Visible);
  EXPECT_EQ(form->FPSText->Text, "");
  form->GLScreenSaverStartOpenGL(host);
  form->GLScreenSaverResizeViewport(640, 480);
  // For a 640×480 viewport the text sits 16 from the left, and its Y of 448 is 480 − 32.
  EXPECT_EQ(form->FPSText->X, 16);
  EXPECT_EQ(form->FPSText->Y, 448);
  EXPECT_EQ(form->Scene->Width, 640);
  EXPECT_EQ(form->Scene->Height, 480);
  // A frame alone never fills the text. Only GLScreenSaverFPSChanged does that.
  form->GLScreenSaverRender(0.04f, false);
  EXPECT_EQ(form->FPSText->Text, "");
  // The rate is set on the host directly, as the host would set it before reporting the change.
  host->FrameRate = 37;
  form->GLScreenSaverFPSChanged(host);
  EXPECT_EQ(form->FPSText->Text, "37 fps");
}

TEST_F(Controller, AFrameAllocatesNothing) {
#ifdef __SANITIZE_ADDRESS__
  // GTEST_SKIP returns from the test body, so nothing below runs under AddressSanitizer.
  GTEST_SKIP() << "operator new belongs to AddressSanitizer here";
#endif
  // The frame-rate text and the clock are both on, so their per-frame paths are part of the
  // measured frames.
  Store("FPS=-1\nClockMode=1\n");
  Start();
  // A clock that stands still: a new minute may allocate its digits' texts.
  TFakeClockLocale still;
  still.Set(9, 41);
  form->Clock()->Locale = &still;
  form->GLScreenSaverStartOpenGL(host);
  form->GLScreenSaverResizeViewport(64, 64);
  // The rate text is set before the count starts, so building it does not fall inside the measured
  // frames.
  host->FrameRate = 12345;
  form->GLScreenSaverFPSChanged(host);
  // The first frames load the firebox's and the logs' models and send the
  // textures; the first sparks (after about a quarter second) make the
  // driver build the drawing code for their kind of draw.
  for (int i = 0; i < 40; ++i) form->GLScreenSaverRender(0.02f, false);
  // The 40 frames of 0.02 s (0.8 s in all) must have produced sparks, so the measured frames
  // include drawing them.
  ASSERT_GT(form->Living.Sparks().Count(), 0);
  // The count is never reset. Only the difference from this moment is checked.
  const long before = newCount;
  for (int i = 0; i < 20; ++i) form->GLScreenSaverRender(0.02f, false);
  EXPECT_EQ(newCount - before, 0);
  // The count sees an allocation.
  const std::string longText(100, 'x');
  // A 100-character string needs a heap block, which raises the difference from 0 to 1, so 100 + 1
  // = 101. This shows the replaced operator new is really counting.
  EXPECT_EQ(longText.size() + static_cast<size_t>(newCount - before), 101u);
}

// A frame drawn once per monitor: the first picture burns the flame, sends
// its texture and animates the scene; the later ones show the same moment.
TEST_F(Controller, OnlyTheFirstPictureOfAFrameAdvancesFlameAndScene) {
  Store("ClockMode=1\n");
  Start();
  form->GLScreenSaverStartOpenGL(host);
  form->GLScreenSaverResizeViewport(64, 64);
  // Three frames first, so the flame and clock are running before the pictures are compared.
  for (int i = 0; i < 3; ++i) form->GLScreenSaverRender(0.02f, false);
  ASSERT_NE(form->Clock(), nullptr);
  const struct {
    int Picture;
    bool Advances;
  } cases[] = {{0, true}, {1, false}, {2, false}, {0, true}, {1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Picture);
    host->FramePicture = c.Picture;
    // Copies are taken before each render. The flame counts as advanced if either the heat or the
    // time accumulator changed, since a step may only gather time without burning.
    const std::vector<int32_t> heat = form->Flame->Heat;
    const float accumulated = form->Flame->TimeAccumulator, blink = form->Clock()->BlinkTime;
    // The same time for every picture, as if a host gave it to all of them.
    form->GLScreenSaverRender(0.05f, false);
    EXPECT_EQ(form->Flame->Heat != heat || form->Flame->TimeAccumulator != accumulated, c.Advances) << "the flame";
    EXPECT_EQ(form->Clock()->BlinkTime != blink, c.Advances) << "the clock's blink";
  }
  // FramePicture is set back to 0 so that TearDown works with the first-picture state.
  host->FramePicture = 0;
}

// Reads the switches in force when the scene starts drawing.
class TStateProbe : public TMainObject {
 public:
  void Render() override {
    DepthTest = emberhall::glIsEnabled(GL_DEPTH_TEST);
    CullFace = emberhall::glIsEnabled(GL_CULL_FACE);
    Lighting = emberhall::glIsEnabled(GL_LIGHTING);
  }
  bool DepthTest = true, CullFace = false, Lighting = false;
};

TEST_F(Controller, TheSceneIsDrawnWithoutDepthTestWithCullingAndLight) {
  Start();
  form->GLScreenSaverStartOpenGL(host);
  form->GLScreenSaverResizeViewport(64, 64);
  TStateProbe probe;
  std::vector<TMainObject*>& drawn = form->Scene->RenderList->Items;
  // The probe goes first in the render list, so it reads the switches before any scene object
  // changes them.
  drawn.insert(drawn.begin(), &probe);
  for (const bool first : {true, false}) {  // the first picture of a frame, and a later one
    host->FramePicture = first ? 0 : 1;
    // Before each frame the switches are set to the opposite of the expected state. The render
    // must then set them itself on every picture, including the later pictures that do not
    // advance.
    emberhall::glEnable(GL_DEPTH_TEST);
    emberhall::glDisable(GL_CULL_FACE);
    emberhall::glDisable(GL_LIGHTING);
    form->GLScreenSaverRender(0.02f, false);
    EXPECT_FALSE(probe.DepthTest) << first;
    EXPECT_TRUE(probe.CullFace) << first;
    EXPECT_TRUE(probe.Lighting) << first;
  }
  host->FramePicture = 0;
  // The list holds a raw pointer to a stack object, so the probe is taken out before it goes out
  // of scope.
  drawn.erase(drawn.begin());
}

TEST_F(Controller, StoredSettingsTakeEffectAndAreStoredAgain) {
  struct TCase {
    std::string Stored;
    TScreenSaverMode Mode;
    bool FPS;
    int32_t ClockMode, FlameWidth, Decay, FlameColor, Fireplace;
    TTextureColorBit ColorBit;
    bool MipMap, Sound;
  } cases[] = {
      // A first run: the defaults.
      {"", smFullScreen, false, 0, 200, 2, 0, 0, cb32Bit, false, true},
      {"FPS=-1\nClockMode=2\nTexture ColorBit=16bit\nMipMap=-1\nFlameWidth=150\nFlameDecay=4\n"
       "FlameColorIndex=2\nFireplaceIndex=1\nCrackleSound=0\n",
       smFullScreen, true, 2, 150, 4, 2, 1, cb16Bit, true, false},
      // The small preview shows neither frame rate nor clock, whatever is stored.
      {"FPS=-1\nClockMode=1\nFireplaceIndex=2\n", smPreview, false, 0, 200, 2, 0, 2, cb32Bit, false, true},
      {"FPS=-1\nClockMode=1\n", smConfigure, true, 1, 200, 2, 0, 0, cb32Bit, false, true},
  };
  const std::string file = config.UserRoot() + "/Software/Korvell Software/Emberhall 1.ini";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored);
    form->GLScreenSaverStop(host);
    form->FormCreate(form);
    // Without this, a case with no stored colour would keep the colour left over from the previous
    // case.
    form->FlameColorIndex = 0;  // the default of a missing value is the current one: as in a new form
    Store(c.Stored);
    Start(c.Mode);
    EXPECT_EQ(form->FPSText->Visible, c.FPS);
    EXPECT_EQ(form->Clock()->ClockMode, c.ClockMode);
    // The clock is visible exactly when its mode is above 0, so mode 0 hides it.
    EXPECT_EQ(form->Clock()->Visible, c.ClockMode > 0);
    EXPECT_EQ(form->Flame->FlameWidth, c.FlameWidth);
    EXPECT_EQ(form->Flame->Decay, c.Decay);
    EXPECT_EQ(form->FlameColorIndex, c.FlameColor);
    EXPECT_EQ(form->FireplaceIndex, c.Fireplace);
    // The "Fireplace" object draws the mesh chosen by FireplaceIndex. For example, index 1 gives
    // Meshes/Kamin2.
    EXPECT_EQ(dynamic_cast<TMainVisualObject*>(form->Scene->FindByName("Fireplace"))->Visual, Mesh(c.Fireplace));
    EXPECT_EQ(form->SceneTextures->ColorBit, c.ColorBit);
    EXPECT_EQ(form->SceneTextures->MipMap, c.MipMap);
    EXPECT_EQ(form->CrackleSound, c.Sound);
    // The dialog modes are filled, the others not.
    EXPECT_EQ(form->DialogReady, c.Mode == smConfigure);

    // The values in force are written back and read through the host's own key path. Booleans are
    // stored as "-1" and "0". In the preview case, the forced-off frame rate and clock are what
    // get stored.
    host->SaveOptions();
    TOptionsKey key(TStoreRoot::CurrentUser, host->KeyPath(), true);
    EXPECT_EQ(key.ReadString("FPS"), c.FPS ? "-1" : "0");
    EXPECT_EQ(key.ReadString("Texture ColorBit"), c.ColorBit == cb16Bit ? "16bit" : "32bit");
    EXPECT_EQ(key.ReadString("MipMap"), c.MipMap ? "-1" : "0");
    EXPECT_EQ(key.ReadString("ClockMode"), IntToStr(c.ClockMode));
    EXPECT_EQ(key.ReadString("FlameWidth"), IntToStr(c.FlameWidth));
    EXPECT_EQ(key.ReadString("FlameDecay"), IntToStr(c.Decay));
    EXPECT_EQ(key.ReadString("FlameColorIndex"), IntToStr(c.FlameColor));
    EXPECT_EQ(key.ReadString("FireplaceIndex"), IntToStr(c.Fireplace));
    EXPECT_EQ(key.ReadString("CrackleSound"), c.Sound ? "-1" : "0");
    std::filesystem::remove(file);
  }
}

TEST_F(Controller, TheRunsOptionsOverrideTheStoredSettingsOutsideTheDialog) {
  struct TCase {
    const char* Name;
    TScreenSaverMode Mode;
    std::string Stored;
    TRunOptions Run;
    bool FPS;
    int32_t ClockMode, FlameWidth, Decay, FlameColor, Fireplace;
    bool Sound;
  };
  TRunOptions all;
  all.ShowFPS = true;
  all.ClockMode = 2;
  all.FireplaceIndex = 2;
  all.FlameColorIndex = 1;
  all.FlameWidthPercent = 75;
  all.FlameDecay = 5;
  TRunOptions loud, styleAndQuiet, clockAndFPS;
  loud.CrackleSound = true;
  styleAndQuiet.FireplaceIndex = 1;
  styleAndQuiet.CrackleSound = false;
  clockAndFPS.ClockMode = 1;
  clockAndFPS.ShowFPS = true;
  clockAndFPS.FireplaceIndex = 2;
  const TCase cases[] = {
      {"a daemon's hack is silent by default", smDaemonWindow, "", {}, false, 0, 200, 2, 0, 0, false},
      {"--sound asks for the crackle", smDaemonWindow, "", loud, false, 0, 200, 2, 0, 0, true},
      {"every override", smDaemonWindow, "ClockMode=0\nFireplaceIndex=0\nFlameWidth=120\n", all, true, 2, 170, 5, 1,
       2, false},
      {"full screen keeps the stored sound", smFullScreen, "", {}, false, 0, 200, 2, 0, 0, true},
      {"full screen takes the overrides", smFullScreen, "", styleAndQuiet, false, 0, 200, 2, 0, 1, false},
      {"the dialog shows what is stored", smConfigure, "FireplaceIndex=0\n", all, false, 0, 200, 2, 0, 0, true},
      {"the small preview still shows no clock", smPreview, "", clockAndFPS, false, 0, 200, 2, 0, 2, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    form->GLScreenSaverStop(host);
    form->FormCreate(form);
    form->FlameColorIndex = 0;
    Store(c.Stored);
    // The run options are set only for the start and cleared right after it, so they cannot leak
    // into later cases or tests.
    RunOptions() = c.Run;
    Start(c.Mode);
    RunOptions() = {};
    EXPECT_EQ(form->FPSText->Visible, c.FPS);
    EXPECT_EQ(form->Clock()->ClockMode, c.ClockMode);
    EXPECT_EQ(form->Flame->FlameWidth, c.FlameWidth);
    EXPECT_EQ(form->Flame->Decay, c.Decay);
    EXPECT_EQ(form->FlameColorIndex, c.FlameColor);
    // The cases use only colour indices 0 and 1, so green is 120 for index 1 and 80 otherwise.
    EXPECT_EQ(form->Clock()->Color, PackRGBA(255, c.FlameColor == 1 ? 120 : 80, 0, 255)) << "the clock follows";
    EXPECT_EQ(form->FireplaceIndex, c.Fireplace);
    EXPECT_EQ(dynamic_cast<TMainVisualObject*>(form->Scene->FindByName("Fireplace"))->Visual, Mesh(c.Fireplace));
    EXPECT_EQ(form->CrackleSound, c.Sound);
  }
}

TEST_F(Controller, ClockColourFollowsTheFlameColour) {
  Store("FlameColorIndex=2\n");
  Start();
  // Every run, not only the dialog: the stored yellow flame gives an amber clock.
  EXPECT_EQ(form->Clock()->Color, PackRGBA(255, 160, 0, 255));
  struct TCase {
    int32_t Index;
    uint8_t Green;  // 0: the colour stays as it was
  } cases[] = {{0, 80}, {1, 120}, {2, 160}, {4, 120}, {3, 80}, {-1, 0}, {-5, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Index);
    // This sentinel colour shows whether SetClockColor wrote anything at all.
    form->Clock()->Color = PackRGBA(1, 2, 3, 4);
    form->SetClockColor(c.Index);
    EXPECT_EQ(form->Clock()->Color, c.Green ? PackRGBA(255, c.Green, 0, 255) : PackRGBA(1, 2, 3, 4));
  }
}

TEST_F(Controller, WideScaleRescalesOpaqueTextureWidthOnceAndRestoresIt) {
  Start();
  struct TSnapshot {
    std::vector<TGLTextureCoord> Opaque, Transparent;
    std::vector<TGLVector> Vertices;
  };
  // Snapshots each of the three meshes: the unit-0 texture coordinates of the opaque and
  // transparent groups, and all vertex positions. EnsureLoaded makes sure the geometry is there
  // before it is read.
  auto take = [&] {
    std::vector<TSnapshot> all;
    for (int i = 0; i < 3; ++i) {
      TSceneMesh* mesh = Mesh(i);
      mesh->EnsureLoaded();
      TSnapshot s;
      for (auto [groups, out] : {std::pair{&mesh->OpaqueGroups, &s.Opaque}, {&mesh->TransparentGroups, &s.Transparent}})
        for (TMeshGroup* g : groups->Items) {
          const TGLTextureCoordDArray& t = g->Primitive->GetTextureCoords(0);
          out->insert(out->end(), t.Items(), t.Items() + t.Count);
          s.Vertices.insert(s.Vertices.end(), g->Primitive->Vertices.Items(),
                            g->Primitive->Vertices.Items() + g->Primitive->Vertices.Count);
        }
      all.push_back(s);
    }
    return all;
  };
  const std::vector<TSnapshot> before = take();
  const float wide = 16.0f / 9.0f;
  for (int i = 0; i < 2; ++i) form->SetWideScale(wide);  // checked twice: scaled once
  EXPECT_EQ(form->WideScale, wide);
  const std::vector<TSnapshot> scaled = take();
  form->SetWideScale(1.0f);
  const std::vector<TSnapshot> restored = take();
  for (int m = 0; m < 3; ++m) {
    SCOPED_TRACE(m);
    ASSERT_FALSE(before[m].Opaque.empty());
    ASSERT_FALSE(before[m].Transparent.empty());
    for (size_t k = 0; k < before[m].Opaque.size(); ++k) {
      const TGLTextureCoord b = before[m].Opaque[k];
      // The tolerance is relative with a floor: 1e-5 × max(1, |value|). For example, S = 3 scaled
      // by 16/9 gives 5.33 and a tolerance of about 5.3e-5, while any value below 1 gets 1e-5.
      EXPECT_NEAR(scaled[m].Opaque[k].S, b.S * wide, 1e-5f * std::max(1.0f, std::fabs(b.S * wide)));
      EXPECT_EQ(scaled[m].Opaque[k].T, b.T);
      // Going back to scale 1 returns S only within rounding, hence EXPECT_NEAR here. T is
      // compared exactly.
      EXPECT_NEAR(restored[m].Opaque[k].S, b.S, 1e-5f * std::max(1.0f, std::fabs(b.S)));
      EXPECT_EQ(restored[m].Opaque[k].T, b.T);
    }
    // The flame sheet and every vertex position stay as they were.
    EXPECT_EQ(scaled[m].Transparent, before[m].Transparent);
    EXPECT_EQ(scaled[m].Vertices, before[m].Vertices);
    EXPECT_EQ(restored[m].Vertices, before[m].Vertices);
  }
  // A stored wide screen scales the textures as the box did, in every run.
  for (const bool wideScreen : {true, true, false}) {
    host->Viewport->WideScreen = wideScreen;
    form->GLScreenSaverLoadOptions(host);
    EXPECT_EQ(form->WideScale, wideScreen ? wide : 1.0f);
  }
  const std::vector<TSnapshot> reloaded = take();
  for (int m = 0; m < 3; ++m)
    for (size_t k = 0; k < before[m].Opaque.size(); ++k)
      EXPECT_NEAR(reloaded[m].Opaque[k].S, before[m].Opaque[k].S, 1e-5f * std::max(1.0f, std::fabs(before[m].Opaque[k].S)));
}

TEST_F(Controller, CrackleFollowsTheSettingAtEveryContextStart) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    form->GLScreenSaverStop(host);
    form->FormCreate(form);
    // The sound log is cleared after the stop and create, so it holds only this case's calls.
    services.Sounds.clear();
    Store(on ? "" : "CrackleSound=0\n");
    Start();
    for (int i = 0; i < 3; ++i) {
      form->GLScreenSaverStartOpenGL(host);
      form->GLScreenSaverStopOpenGL(host);
    }
    // With the crackle on, each of the three OpenGL starts plays once. With it off, none does.
    EXPECT_EQ(PlayCount(), on ? 3 : 0);
    if (on) {
      EXPECT_EQ(services.Sounds[1], "Play resource fireplace_wav looping");  // after its Stop
    }
    // The sound is stopped with each context and when the form closes.
    const size_t before = services.Sounds.size();
    bool canClose = true;
    // Closing is always allowed here. It adds exactly one "Stop" to the log, whether or not the
    // crackle was on.
    form->FormCloseQuery(form, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(services.Sounds.size(), before + 1);
    EXPECT_EQ(services.Sounds.back(), "Stop");
  }
}

TEST_F(Controller, AStartThatFailsRestoresThePointerAndNamesTheCause) {
  struct TCase {
    std::string Stored, Message;
  } cases[] = {
      {"FlameWidth=x\n", "FlameWidth=x in "},
      {"FireplaceIndex=3\n", "List index out of bounds (3)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored);
    // The cursor log is cleared for each case, so every start must show and restore the cursor
    // itself.
    services.BusyCursor.clear();
    Store(c.Stored);
    try {
      Start();
      ADD_FAILURE() << "the start went on";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
    // The start threw, yet the busy cursor was still restored.
    EXPECT_EQ(services.BusyCursor, (std::vector<bool>{true, false}));
  }
}

// A description that lacks an object the controller needs, or holds it
// under another class, is refused with the object's name.
TEST_F(Controller, RequiredSceneObjectsAreNamedWhenMissingOrOfAnotherClass) {
  // Registering the classes lets CreateObjectByType build these objects from their class names.
  RegisterSceneClasses();
  RegisterClockClass();
  const std::pair<const char*, const char*> required[] = {
      {"Textures", "TSceneTextureList"}, {"Fireplace", "TMainVisualObject"}, {"Meshes", "TSceneMeshList"},
      {"GLClock", "TGLClock"}};
  for (const auto& [name, className] : required) {
    for (const bool wrongClass : {false, true}) {
      SCOPED_TRACE(std::string(name) + (wrongClass ? " of another class" : " missing"));
      TMainScene scene;
      scene.SourceName = "test.gsc";
      for (const auto& [n, c] : required) {
        // Every required object except the one under test is added. In the wrong-class case, that
        // one is added as a TMainLight under its expected name.
        if (n != std::string(name)) scene.AddItem(CreateObjectByType(c, n));
        else if (wrongClass) scene.AddItem(CreateObjectByType("TMainLight", n));
      }
      // For example: "scene description test.gsc has no TGLClock named GLClock".
      const std::string expected = std::string("scene description test.gsc has no ") + className + " named " + name;
      try {
        form->FindSceneObjects(scene);
        ADD_FAILURE() << "accepted";
      } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), expected);
      }
      // A refused scene leaves no clock behind, even when its GLClock was present and another
      // object was missing.
      EXPECT_EQ(form->Clock(), nullptr);  // nothing kept
    }
  }
  TMainScene whole;
  for (const auto& [n, c] : required) whole.AddItem(CreateObjectByType(c, n));
  form->FindSceneObjects(whole);
  EXPECT_EQ(form->Clock(), whole.FindByName("GLClock"));
}

}  // namespace

// Firelight, logs and sparks: stored per user (on when missing), overridden
// by the run's options outside the dialog, stored again; off, each leaves
// its part of the scene as the description has it.
TEST_F(Controller, TheLivingFiresPartsAreStoredOverriddenAndLeaveTheSceneAloneWhenOff) {
  struct TCase {
    const char* Name;
    std::string Stored;
    TRunOptions Run;
    bool Firelight, Logs, Sparks;
  };
  TRunOptions none, noLight, allOn;
  none.Firelight = none.Logs = none.Sparks = false;
  noLight.Firelight = false;
  allOn.Firelight = allOn.Logs = allOn.Sparks = true;
  const TCase cases[] = {
      {"a first run: all on", "", {}, true, true, true},
      {"stored off", "Firelight=0\nLogs=0\nSparks=0\n", {}, false, false, false},
      {"the run switches them off", "", none, false, false, false},
      {"the run switches one off", "", noLight, false, true, true},
      {"the run switches stored ones on", "Firelight=0\nLogs=0\nSparks=0\n", allOn, true, true, true},
  };
  const std::string file = config.UserRoot() + "/Software/Korvell Software/Emberhall 1.ini";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    form->GLScreenSaverStop(host);
    form->FormCreate(form);
    // FireplaceIndex=2 is appended to every case, so the logs mesh checked below is always the
    // same.
    Store(c.Stored + "FireplaceIndex=2\n");
    RunOptions() = c.Run;
    Start(smFullScreen);
    RunOptions() = {};
    EXPECT_EQ(form->Living.Firelight(), c.Firelight);
    EXPECT_EQ(form->Living.Logs(), c.Logs);
    EXPECT_EQ(form->Living.SparksOn(), c.Sparks);
    auto* logs = dynamic_cast<TMainVisualObject*>(form->Scene->FindByName("Logs"));
    ASSERT_NE(logs, nullptr);
    EXPECT_EQ(logs->Visible, c.Logs);
    EXPECT_EQ(logs->Visual, form->Scene->FindByPath("LogMeshes/Logs3")) << "the logs of the cylindrical firebox";
    auto* light = dynamic_cast<TMainLight*>(form->Scene->FindByName("FireLight"));
    ASSERT_TRUE(light && light->GLLight);
    // Firelight and sparks need frames to act. Forty frames of 0.02 s give 0.8 s.
    for (int i = 0; i < 40; ++i) form->GLScreenSaverRender(0.02f, false);
    // This is the light's diffuse colour as the scene description gives it.
    const TGLColor described{1.0f, 0.62f, 0.28f, 1.0f};
    if (c.Firelight)
      EXPECT_NE(light->GLLight->Diffuse, described) << "the flame's heat scales the light";
    else
      EXPECT_EQ(light->GLLight->Diffuse, described) << "the description's own light";
    // When sparks are off, none appear after the same 0.8 s.
    EXPECT_EQ(form->Living.Sparks().Count() > 0, c.Sparks);
    host->SaveOptions();
    TOptionsKey key(TStoreRoot::CurrentUser, host->KeyPath(), true);
    EXPECT_EQ(key.ReadString("Firelight"), c.Firelight ? "-1" : "0");
    EXPECT_EQ(key.ReadString("Logs"), c.Logs ? "-1" : "0");
    EXPECT_EQ(key.ReadString("Sparks"), c.Sparks ? "-1" : "0");
    std::filesystem::remove(file);
  }
}
