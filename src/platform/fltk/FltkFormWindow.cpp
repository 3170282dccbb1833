/*
 * Builds and drives a form's dialog window on FLTK, and also works without a display: no FLTK
 * window is made, each method that needs one returns early, and the client panel wraps a null
 * group. The constructor sizes the window at the dialog scale and wraps it as the client panel.
 * For a big enough panel it adds a black preview frame and a separate child Fl_Window inside that
 * frame. Show waits briefly for the child's X window so PanelWindow can return it, and ShowModal
 * centres the window over another form and pumps events until it hides.
 */
#include "platform/fltk/FltkFormWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "platform/DesktopScale.h"
#include "platform/fltk/FltkControls.h"
#include "platform/fltk/FltkServices.h"

namespace emberhall {

TFltkFormWindow::TFltkFormWindow(const std::string& Title, int Width, int Height, int PanelX, int PanelY,
                                 int PanelWidth, int PanelHeight) {
  if (DisplayAvailable()) {
    ApplyDialogLook();
    FWindow = new Fl_Double_Window(ScaleLength(Width, DialogScale()), ScaleLength(Height, DialogScale()));
    FWindow->copy_label(Title.c_str());
    FWindow->labelfont(DialogFont());
    FWindow->end();
    // This callback replaces the window's own hiding on close, so closing does nothing unless
    // OnCloseRequest acts.
    FWindow->callback(
        [](Fl_Widget*, void* self) {
          auto* form = static_cast<TFltkFormWindow*>(self);
          if (form->OnCloseRequest) form->OnCloseRequest();
        },
        this);
  }
  // This runs without a window too, so Client() always has a panel; it gets the unscaled size.
  FClient = WrapGroup(FWindow, Width, Height);
  // A side of 2 or less leaves nothing inside a one-pixel frame, so the default zeros make no
  // preview.
  if (PanelWidth <= 2 || PanelHeight <= 2) return;
  FPreview = new TPanel(FClient.get(), PanelX, PanelY, PanelWidth, PanelHeight, false);
  FPreview->SetColor(0x000000);
  if (!FWindow) return;
  // The child window sits inside the panel's frame, one pixel at 96 dpi.
  const TScaledBox panel = ScaleBox(PanelX, PanelY, PanelWidth, PanelHeight, Scale());
  const int frame = ScaleLength(1, Scale());
  Fl_Group* saved = Fl_Group::current();
  // Clearing the current group keeps the child from joining whatever group is open; it is added to
  // FWindow explicitly below.
  Fl_Group::current(nullptr);
  // The child is offset by one frame and is two frames smaller in each direction, so the panel's
  // border stays visible around it.
  FPanel = new Fl_Window(panel.Left + frame, panel.Top + frame, panel.Width - 2 * frame, panel.Height - 2 * frame);
  FPanel->color(FL_BLACK);
  FPanel->end();
  Fl_Group::current(saved);
  FWindow->add(FPanel);
}

TFltkFormWindow::~TFltkFormWindow() {
  delete FWindow;  // deletes every widget with it; the controls go after
}

void TFltkFormWindow::SetCaption(const std::string& Caption) {
  if (FWindow) FWindow->copy_label(Caption.c_str());
}

bool TFltkFormWindow::Show() {
  if (!FWindow) return false;
  FWindow->show();
  Fl::flush();
  // The panel's X window exists once FLTK has mapped it.
  for (int i = 0; i < 100 && FPanel && !PanelWindow(); ++i) Fl::wait(0.01);
  return true;
}

void TFltkFormWindow::Hide() {
  if (FWindow) FWindow->hide();
}

bool TFltkFormWindow::Shown() const { return FWindow && FWindow->shown() && FWindow->visible(); }

void TFltkFormWindow::Move(int Left, int Top) {
  if (FWindow) FWindow->position(Left, Top);
}

void TFltkFormWindow::SetEnabled(bool Enabled) {
  if (!FWindow) return;
  Enabled ? FWindow->activate() : FWindow->deactivate();
}

void TFltkFormWindow::GetBounds(int& Left, int& Top, int& Width, int& Height) const {
  Left = FWindow ? FWindow->x() : 0;
  Top = FWindow ? FWindow->y() : 0;
  // Without a window, the position is 0,0 and the size is the client panel's.
  Width = FWindow ? FWindow->w() : FClient->Width();
  Height = FWindow ? FWindow->h() : FClient->Height();
}

double TFltkFormWindow::Scale() const { return FWindow ? DialogScale() : 1.0; }

void TFltkFormWindow::ShowModal(const TFormWindow* Over, const std::function<void()>& Pump) {
  if (!FWindow) return;
  if (Over) {
    int l = 0, t = 0, w = 0, h = 0;
    Over->GetBounds(l, t, w, h);
    // For example, a 400-wide dialog over a form at x 100 and 800 wide goes to 100 + (800 - 400) /
    // 2 = 300.
    Move(l + (w - FWindow->w()) / 2, t + (h - FWindow->h()) / 2);
  }
  FWindow->set_modal();
  // This returns only once the window is hidden, so Pump must let FLTK handle events or the loop
  // never ends.
  Show();
  while (FWindow->shown()) Pump();
}

unsigned long TFltkFormWindow::WindowHandle() const {
  return FWindow && FWindow->shown() ? static_cast<unsigned long>(fl_xid(FWindow)) : 0;
}

HWND TFltkFormWindow::PanelWindow() const {
  return FPanel && FPanel->shown() ? static_cast<HWND>(fl_xid(FPanel)) : 0;
}

std::unique_ptr<TFormWindow> CreateFormWindow(const std::string& Title, int Width, int Height) {
  return std::make_unique<TFltkFormWindow>(Title, Width, Height);
}

std::unique_ptr<TFormWindow> CreateFormWindow(const std::string& Title, int Width, int Height, int PanelX,
                                              int PanelY, int PanelWidth, int PanelHeight) {
  return std::make_unique<TFltkFormWindow>(Title, Width, Height, PanelX, PanelY, PanelWidth, PanelHeight);
}

std::unique_ptr<IMessageSource> CreateToolkitMessageSource() { return std::make_unique<TFltkMessageSource>(); }

}  // namespace emberhall
