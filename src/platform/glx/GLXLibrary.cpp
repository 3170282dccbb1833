#include "platform/GLLibrary.h"

#include <strings.h>

#include <cstdlib>

#include "platform/glx/GLXPlatform.h"

namespace emberhall {

const char* const DefaultOpenGLLibrary = "libGL.so.1";
const char* const FallbackOpenGLLibrary = "libGL.so";
const char* const DefaultGLULibrary = "libGLU.so.1";

namespace {

TGLProc (*glXGetProcAddressARB)(const unsigned char* Name) = nullptr;

TGLProc ResolveThroughGLX(const char* Name) {
  return glXGetProcAddressARB ? glXGetProcAddressARB(reinterpret_cast<const unsigned char*>(Name)) : nullptr;
}

}  // namespace

TGLProcResolver FindGLProcResolver(TLibraryHandle Library) {
  glXGetProcAddressARB = nullptr;
  if (Library) ResolveSymbol(Library, glXGetProcAddressARB, "glXGetProcAddressARB");
  return glXGetProcAddressARB ? &ResolveThroughGLX : nullptr;
}

bool SoftwareForcedByUser() {
  // The values Mesa itself reads as "yes".
  static const bool forced = [] {
    const char* v = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (!v) return false;
    for (const char* yes : {"1", "true", "y", "yes"})
      if (strcasecmp(v, yes) == 0) return true;
    return false;
  }();
  return forced;
}

// Mesa reads this when a library or connection starts.
void SelectSoftwareRenderer(bool Software) {
  // What the user's environment said is read before it is changed here, and
  // stays in force.
  const bool forced = SoftwareForcedByUser();
  if (Software || forced) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  } else {
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
  }
}

}  // namespace emberhall
