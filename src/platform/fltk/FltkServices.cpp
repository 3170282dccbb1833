#include "platform/fltk/FltkServices.h"

#include <FL/Fl.H>
#include <FL/Fl_Help_Dialog.H>
#include <FL/fl_ask.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/DesktopScale.h"
#include "platform/x11/X11Monitors.h"
#include "platform/x11/X11Scale.h"

namespace emberhall {

namespace {

// Whether the display answers (-1: not asked yet), and its desktop's scale.
int displayKnown = -1;
double displayScale = 1.0;

void AskDisplay() {
  if (displayKnown >= 0) return;
  const char* name = std::getenv("DISPLAY");
  Display* d = (name && *name) ? XOpenDisplay(nullptr) : nullptr;
  displayKnown = d != nullptr;
  if (!d) return;
  // Read here, on this short connection: the toolkit's own is opened only
  // when a dialog shows.
  // A dialog of 640 x 480 at 96 dpi stays within the smallest monitor (or
  // the screen) at the scale, wherever it is placed.
  int width = DisplayWidth(d, DefaultScreen(d)), height = DisplayHeight(d, DefaultScreen(d));
  for (const TMonitorRect& m : X11Monitors(d, DefaultRootWindow(d))) {
    width = std::min(width, m.Width);
    height = std::min(height, m.Height);
  }
  displayScale = ScaleThatFits(X11ScaleFactor(d), width, height, 640, 480);
  XCloseDisplay(d);
}

}  // namespace

bool DisplayAvailable() {
  AskDisplay();
  return displayKnown == 1;
}

double DisplayScale() {
  AskDisplay();
  return displayScale;
}

void TFltkMessageBoxes::Show(const std::string& Text, const std::string& Caption, TMessageIcon Icon) {
  const char* mode = std::getenv("EMBERHALL_MESSAGES");
  bool toStderr = (mode && std::strcmp(mode, "stderr") == 0) || !DisplayAvailable();
  if (toStderr) {
    std::fprintf(stderr, "%s: %s\n", Caption.c_str(), Text.c_str());
    return;
  }
  fl_message_title(Caption.c_str());
  if (Icon == TMessageIcon::Information) {
    fl_message("%s", Text.c_str());
  } else {
    fl_alert("%s", Text.c_str());
  }
}

bool TFltkMessageSource::GetMessage(TMsg&) {
  if (fl_display) Fl::check();
  return false;
}

int TFltkMessageSource::FileDescriptor() const { return fl_display ? ConnectionNumber(fl_display) : -1; }

TFltkHelpViewer::~TFltkHelpViewer() {
  if (FSourceAdded && Application) Application->RemoveMessageSource(&FSource);
  delete FDialog;
}

void TFltkHelpViewer::ShowContents(const std::string& FileName) {
  if (!DisplayAvailable()) {
    std::fprintf(stderr, "Help: %s\n", FileName.c_str());
    return;
  }
  if (access(FileName.c_str(), R_OK) != 0) {
    TFltkMessageBoxes().Show("Cannot open the help file " + FileName, "Help", TMessageIcon::Error);
    return;
  }
  if (!FDialog) FDialog = new Fl_Help_Dialog();
  FDialog->load(FileName.c_str());
  FDialog->show();
  if (!FSourceAdded && Application) {
    Application->AddMessageSource(&FSource);
    FSourceAdded = true;
  }
}

}  // namespace emberhall
