/*
 * Reads the Xft.dpi entry from the resource string the server holds by parsing it into a temporary
 * Xrm database. DesktopScale gets that entry with the GDK_SCALE and QT_SCALE_FACTOR environment
 * values and picks the factor.
 */
#include "platform/x11/X11Scale.h"

#include <X11/Xresource.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/DesktopScale.h"

namespace emberhall {

namespace {

// The Xft.dpi value as text; empty without a resource database or the entry.
std::string XftDpi(Display* D) {
  const char* resources = D ? XResourceManagerString(D) : nullptr;
  if (!resources) return {};
  XrmInitialize();
  XrmDatabase db = XrmGetStringDatabase(resources);
  if (!db) return {};
  char* type = nullptr;
  XrmValue value{};
  std::string text;
  if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
    text.assign(value.addr, strnlen(value.addr, value.size));
  XrmDestroyDatabase(db);
  return text;
}

}  // namespace

double X11ScaleFactor(Display* D) {
  const std::string dpi = XftDpi(D);
  // An empty dpi text is passed as null, the same as a missing entry.
  return DesktopScale(std::getenv("GDK_SCALE"), std::getenv("QT_SCALE_FACTOR"), dpi.empty() ? nullptr : dpi.c_str());
}

}  // namespace emberhall
