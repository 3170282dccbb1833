/*
 * Manages the life of the OpenGL rendering context. It loads the GL and GLU libraries, splits the
 * device's pixel formats into accelerated and generic lists, and chooses one format per list. It
 * then creates the context on a device context, makes it current and later releases it.
 * StartContext runs these steps in that order; StopContext and the destructor undo them in
 * reverse. Which list is used depends on the Generic flag, which IsGeneric also sets once
 * enumeration finds no accelerated format. The object lists are told when a context appears and
 * are emptied before it goes.
 */
#include "gl/GLContext.h"

#include "gl/GLE.h"
#include "gl/GLU.h"
#include "platform/FloatingPoint.h"
#include "platform/SysUtils.h"

namespace emberhall {

namespace {

// Scores how close actual comes to required on a 0..weight scale by dividing the smaller by the
// larger. For example, required 32, actual 24, weight 4096 gives 24*4096/32 = 3072. A requirement
// of 0 adds nothing, and the 64-bit product keeps large weights from overflowing.
int32_t Closeness(int32_t required, int32_t actual, int32_t weight) {
  if (required == 0) return 0;
  if (required >= actual) return static_cast<int32_t>(static_cast<int64_t>(actual) * weight / required);
  return static_cast<int32_t>(static_cast<int64_t>(required) * weight / actual);
}

// A requirement of 0 accepts any bit count.
bool BitsMatch(int32_t required, int32_t actual) { return required == 0 || required == actual; }

// A null text gives an empty list, and empty pieces are dropped.
std::vector<std::string> SplitNames(const char* text) {
  if (!text) return {};
  std::vector<std::string> names;
  for (std::string& n : SplitListText(text))
    if (!n.empty()) names.push_back(std::move(n));
  return names;
}

}  // namespace

TGLPixelFormat DefaultPixelFormat() {
  TGLPixelFormat f;
  f.ColorBits = 32;
  f.DepthBits = 16;
  f.DrawTo = dtWindow;
  f.DoubleBuffer = true;
  return f;
}

TGLPixelFormat PixelFormatOf(const TPixelFormatDescriptor& D, int32_t FormatIndex) {
  TGLPixelFormat f;
  f.ColorBits = D.ColorBits;
  f.DepthBits = D.DepthBits;
  f.StencilBits = D.StencilBits;
  f.AlphaBits = D.AlphaBits;
  f.AccumBits = D.AccumBits;
  f.DrawTo = static_cast<uint8_t>((D.DrawToWindow ? dtWindow : 0) | (D.DrawToBitmap ? dtBitmap : 0));
  f.DoubleBuffer = D.DoubleBuffer;
  f.SupportGDI = D.SupportGDI;
  f.FormatIndex = FormatIndex;
  f.Descriptor = D;
  return f;
}

int32_t FindFormatIn(const std::vector<TGLPixelFormat>& Formats, const TGLPixelFormat& R) {
  // A candidate must score above 0 to be kept, and only a strictly higher score replaces it, so
  // the earlier format wins ties.
  int32_t best = -1, bestScore = 0;
  for (size_t i = 0; i < Formats.size(); ++i) {
    const TGLPixelFormat& F = Formats[i];
    // The format must offer every drawing target the requirement asks for; extra targets do not
    // matter.
    const bool drawTo = (R.DrawTo & F.DrawTo) == R.DrawTo;
    const bool doubleBuffer = R.DoubleBuffer == F.DoubleBuffer;
    const bool gdi = R.SupportGDI == F.SupportGDI;
    if (BitsMatch(R.ColorBits, F.ColorBits) && BitsMatch(R.DepthBits, F.DepthBits) &&
        BitsMatch(R.StencilBits, F.StencilBits) && BitsMatch(R.AlphaBits, F.AlphaBits) &&
        BitsMatch(R.AccumBits, F.AccumBits) && drawTo && doubleBuffer && gdi)
      return static_cast<int32_t>(i);
    // Colour outweighs depth, then stencil, then alpha, and accumulation only breaks ties. Each
    // matching flag adds 5120. For example, requiring 32 colour and 16 depth bits against a
    // 24-colour, 16-depth format with all flags matching gives 3072 + 3072 + 3*5120 = 21504.
    const int32_t score = Closeness(R.ColorBits, F.ColorBits, 4096) + Closeness(R.DepthBits, F.DepthBits, 3072) +
                          Closeness(R.StencilBits, F.StencilBits, 2048) + Closeness(R.AlphaBits, F.AlphaBits, 1024) +
                          Closeness(R.AccumBits, F.AccumBits, 1) + 5120 * (drawTo + doubleBuffer + gdi);
    if (score > bestScore) {
      bestScore = score;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

std::vector<TPaletteEntry> PaletteEntriesOf(const TPixelFormatDescriptor& D) {
  // At most 8 colour bits are used, so the palette has 1 to 256 entries.
  const int32_t bits = D.ColorBits < 0 ? 0 : (D.ColorBits > 8 ? 8 : D.ColorBits);
  auto component = [](uint32_t i, int32_t shift, int32_t bitCount) -> uint8_t {
    // For example, RedBits 3 gives mask 7, and index bits 5 become 5*255/7 = 182, so a channel's
    // top value maps to 255. A channel with zero bits is 0.
    const uint8_t mask = static_cast<uint8_t>((1u << bitCount) - 1u);
    if (mask == 0) return 0;
    return static_cast<uint8_t>(static_cast<uint8_t>((i >> shift) & mask) * 255 / mask);
  };
  std::vector<TPaletteEntry> entries(static_cast<size_t>(1) << bits);
  for (uint32_t i = 0; i < entries.size(); ++i)
    entries[i] = {component(i, D.RedShift, D.RedBits), component(i, D.GreenShift, D.GreenBits),
                  component(i, D.BlueShift, D.BlueBits), 0};
  return entries;
}

// ---- TCustomOpenGL ----

TCustomOpenGL::TCustomOpenGL() {
  Lights.SetCapacity(16);
  Materials.SetCapacity(1000);
  Primitives.SetCapacity(100000);
  Textures.SetCapacity(1000);
  Viewports.SetCapacity(16);
  DisplayLists.SetCapacity(1000);
}

// The context is stopped while the libraries it came from are still loaded.
TCustomOpenGL::~TCustomOpenGL() {
  StopContext();
  UnloadLibraries();
}

void TCustomOpenGL::LoadLibraries() {
  if (LibrariesLoaded) return;
  BeforeLoadLibraries();
  LoadOpenGL(DefaultOpenGLLibrary);
  // If GLU fails to load, OpenGL is unloaded again and the error is rethrown, so LibrariesLoaded
  // is only set when both are loaded.
  try {
    LoadGLU(DefaultGLULibrary);
  } catch (...) {
    UnloadOpenGL();
    throw;
  }
  GLPlatform().LibraryLoaded(OpenGLLibrary);
  LibrariesLoaded = true;
}

void TCustomOpenGL::UnloadLibraries() {
  if (!LibrariesLoaded) return;
  // The platform is told the library is gone before it is unloaded.
  GLPlatform().LibraryLoaded(nullptr);
  UnloadOpenGL();
  UnloadGLU();
  LibrariesLoaded = false;
}

// The generic list, when the software renderer is chosen or nothing else
// exists. A device without generic formats keeps drawing with its own: a
// stored software choice must not stop every start.
bool TCustomOpenGL::UsesGenericFormats() {
  // Calling IsGeneric here may set Generic as a side effect.
  return AcceleratedFormats.empty() || (IsGeneric() && !GenericFormats.empty());
}

std::vector<TGLPixelFormat>& TCustomOpenGL::FormatsInUse() {
  return UsesGenericFormats() ? GenericFormats : AcceleratedFormats;
}

void TCustomOpenGL::EnumerateFormats(const TGLDeviceContext& DC) {
  if (FormatsEnumerated) return;
  // FPU exceptions are masked here, as they are before context creation, release and each swap.
  MaskFPUExceptions();
  AcceleratedFormats.clear();
  GenericFormats.clear();
  std::vector<TPixelFormatDescriptor> all = GLPlatform().DescribePixelFormats(DC);
  for (size_t i = 0; i < all.size(); ++i) {
    // Formats are numbered from 1 in the device's own order across both lists, which leaves
    // FormatIndex 0 free to mean no format.
    TGLPixelFormat f = PixelFormatOf(all[i], static_cast<int32_t>(i + 1));
    (all[i].Generic ? GenericFormats : AcceleratedFormats).push_back(f);
  }
  // An empty description leaves the flag false, so the next call asks the device again.
  FormatsEnumerated = !all.empty();
}

void TCustomOpenGL::EnsureFormats() {
  if (FormatsEnumerated) return;
  LoadLibraries();
  // Formats are enumerated on the screen's DC, which is released straight after.
  TGLDeviceContext screen = GLPlatform().GetScreenDC();
  EnumerateFormats(screen);
  GLPlatform().ReleaseScreenDC(screen);
}

bool TCustomOpenGL::HasAcceleratedFormats() {
  EnsureFormats();
  return !AcceleratedFormats.empty();
}

bool TCustomOpenGL::IsGeneric() {
  // Generic is set to true once enumeration has found no accelerated format. A SetGeneric(false)
  // is undone at the next call while that still holds.
  if (FormatsEnumerated && !Generic && AcceleratedFormats.empty()) Generic = true;
  return Generic;
}

int32_t TCustomOpenGL::FormatCount() {
  EnsureFormats();
  return static_cast<int32_t>(FormatsInUse().size());
}

TGLPixelFormat TCustomOpenGL::GetFormat(int32_t Index) {
  EnsureFormats();
  std::vector<TGLPixelFormat>& formats = FormatsInUse();
  // Index is a position in the list in use, not a FormatIndex.
  if (Index < 0 || Index >= static_cast<int32_t>(formats.size()))
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return formats[static_cast<size_t>(Index)];
}

int32_t TCustomOpenGL::SelectedFormatIndex() {
  return UsesGenericFormats() ? GenericFormatIndex : AcceleratedFormatIndex;
}

int32_t TCustomOpenGL::FindFormat(const TGLPixelFormat& Requirement) {
  return FindFormatIn(FormatsInUse(), Requirement);
}

// Each list gets its own choice: a position of one list means another format,
// or none, in the other.
void TCustomOpenGL::ChooseFormats() {
  // Only an unset (-1) position is searched, so an earlier choice survives re-enumeration. An
  // empty list gives -1 again and is searched on the next call.
  if (AcceleratedFormatIndex == -1) AcceleratedFormatIndex = FindFormatIn(AcceleratedFormats, DefaultPixelFormat());
  if (GenericFormatIndex == -1) GenericFormatIndex = FindFormatIn(GenericFormats, DefaultPixelFormat());
}

unsigned long TCustomOpenGL::ChooseVisual() {
  EnsureFormats();
  ChooseFormats();
  const int32_t index = SelectedFormatIndex();
  // The index stays -1 when the list in use is empty.
  if (index < 0 || index >= static_cast<int32_t>(FormatsInUse().size())) return 0;
  return FormatsInUse()[static_cast<size_t>(index)].Descriptor.VisualID;
}

void TCustomOpenGL::StartContext(const TGLDeviceContext& DC) {
  LoadLibraries();
  EnumerateFormats(DC);
  ChooseFormats();
  CreateRenderingContext(DC);
  try {
    // Either a null glGetString or a null result gives an empty Version.
    Version = glGetString && glGetString(GL_VERSION) ? reinterpret_cast<const char*>(glGetString(GL_VERSION)) : "";
    // Renderer and Vendor are emptied here and read lazily from the new context by GetRenderer and
    // GetVendor.
    Renderer.clear();
    Vendor.clear();
    Extensions = SplitNames(glGetString ? reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)) : nullptr);
    WGLExtensions = SplitNames(GLPlatform().ExtensionsString(DC));
    // Display lists are built only once the context is current.
    DisplayLists.BuildAll();
  } catch (...) {
    // A start that fails half-way leaves nothing behind for the next one.
    DisplayLists.DeleteAll();
    ReleaseRenderingContext();
    ClearExtensions();
    GLPlatform().ClearExtensions();
    ForgetFormats();
    throw;
  }
  // Active is set only after every step has succeeded, and StopContext does nothing while it is
  // false.
  Active = true;
}

void TCustomOpenGL::CreateRenderingContext(const TGLDeviceContext& DC) {
  IGLPlatform& platform = GLPlatform();
  const int32_t I = SelectedFormatIndex();
  // FormatCount and GetFormat use the same list that SelectedFormatIndex picked from.
  if (I < 0 || I >= FormatCount()) throw Exception("Create RC failed: FormatIndex is not selected!");
  const TGLPixelFormat F = GetFormat(I);
  if (F.FormatIndex == 0) throw Exception("Create RC failed: Pixel Format is not choosed!");
  MaskFPUExceptions();
  if (!platform.SetPixelFormat(DC, F.Descriptor)) throw Exception("Create RC failed: pixel format is not set!");
  // A colour-indexed format gets its palette before the context is created.
  if (F.Descriptor.NeedPalette) {
    Palette = platform.CreatePalette(DC, F.Descriptor, PaletteEntriesOf(F.Descriptor));
    if (!Palette) throw Exception("Create RC failed: Palette is not created!");
  }
  RenderingContext = platform.CreateContext(DC, F.Descriptor);
  if (!RenderingContext) {
    // A failed context takes its palette with it, leaving no handle behind for the next try.
    if (Palette) platform.DeletePalette(DC, Palette);
    Palette = nullptr;
    throw Exception("Create RC failed: Context is not created!");
  }
  // The DC is stored before MakeCurrent so that ReleaseRenderingContext deletes the context on the
  // same DC if MakeCurrent fails.
  FContextDC = DC;
  if (!platform.MakeCurrent(DC, RenderingContext)) {
    ReleaseRenderingContext();
    throw Exception("Create RC failed: Context is not made current!");
  }
  ContextCreated();
}

void TCustomOpenGL::ContextCreated() {
  // Extension entry points are loaded first, then each object list is told in turn.
  LoadExtensions();
  GLPlatform().LoadExtensions();
  Lights.ContextCreated();
  Materials.ContextCreated();
  DisplayLists.ContextCreated();
  Primitives.ContextCreated();
  Textures.ContextCreated();
  Viewports.ContextCreated();
}

void TCustomOpenGL::ReleaseRenderingContext() {
  MaskFPUExceptions();
  if (RenderingContext) {
    // Textures are deleted while the context is still current, before it is detached and deleted.
    Textures.DeleteAll();
    GLPlatform().MakeCurrent(FContextDC, nullptr);
    GLPlatform().DeleteContext(FContextDC, RenderingContext);
    RenderingContext = nullptr;
  }
  // The palette is freed even when no context was made.
  if (Palette) GLPlatform().DeletePalette(FContextDC, Palette);
  Palette = nullptr;
}

void TCustomOpenGL::StopContext() {
  if (!Active) return;
  // Display lists are deleted first, while the context still exists.
  DisplayLists.DeleteAll();
  ReleaseRenderingContext();
  ClearExtensions();
  GLPlatform().ClearExtensions();
  // Formats are forgotten so that the next start enumerates them on its own DC; the chosen
  // positions stay.
  ForgetFormats();
  // The renderer's texts belong to the context just released.
  Renderer.clear();
  Vendor.clear();
  Active = false;
}

void TCustomOpenGL::ForgetFormats() {
  AcceleratedFormats.clear();
  GenericFormats.clear();
  FormatsEnumerated = false;
}

void TCustomOpenGL::SwapFrame(const TGLDeviceContext& DC) {
  MaskFPUExceptions();
  // Pending commands are flushed before the swap.
  glFlush();
  // The interval is applied on every swap the platform supports it for, so a change to
  // SwapInterval takes effect at the next frame.
  if (GLPlatform().HasSwapInterval()) GLPlatform().SetSwapInterval(DC, SwapInterval);
  GLPlatform().SwapBuffers(DC);
  // The flag flips on each swap: it is true after an even number of swaps, counting from zero.
  EvenSwapCount = !EvenSwapCount;
}

bool TCustomOpenGL::MakeCurrentOn(const TGLDeviceContext& DC) {
  return RenderingContext && GLPlatform().MakeCurrent(DC, RenderingContext);
}

void TCustomOpenGL::SwapToEven(const TGLDeviceContext& DC) {
  // After an odd number of swaps one more is made; for example, after 3 swaps the 4th brings the
  // count back to even.
  if (!EvenSwapCount) SwapFrame(DC);
}

void TCustomOpenGL::SetCullFace(bool Value) { Value ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE); }
void TCustomOpenGL::SetDepthTest(bool Value) { Value ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST); }
void TCustomOpenGL::SetLighting(bool Value) { Value ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING); }
void TCustomOpenGL::SetPerspectiveCorrection(bool Value) {
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, Value ? GL_NICEST : GL_FASTEST);
}

const std::string& TCustomOpenGL::GetRenderer() {
  // The text is read while Active, and a null answer is stored as empty and asked for again on the
  // next call.
  if (Renderer.empty() && Active && glGetString) {
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    Renderer = text ? text : "";
  }
  return Renderer;
}

const std::string& TCustomOpenGL::GetVendor() {
  // This works as GetRenderer does, for GL_VENDOR.
  if (Vendor.empty() && Active && glGetString) {
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    Vendor = text ? text : "";
  }
  return Vendor;
}

}  // namespace emberhall
