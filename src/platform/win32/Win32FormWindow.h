// The dialog window of a form on Win32: a top-level window of a fixed client
// size holding native controls and, for the main form, a framed preview
// panel with a child window of its own that the OpenGL window is placed into.
// Sizes and places are given at 96 dpi and shown at the DPI of the window's
// monitor, followed when that changes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/FormWindow.h"

struct tagMSG;

namespace emberhall {

class TWin32FormWindow : public TFormWindow {
 public:
  // Without a panel size no preview panel is made.
  TWin32FormWindow(const std::string& Title, int Width, int Height, int PanelX = 0, int PanelY = 0,
                   int PanelWidth = 0, int PanelHeight = 0);
  ~TWin32FormWindow() override;
  TWin32FormWindow(const TWin32FormWindow&) = delete;
  TWin32FormWindow& operator=(const TWin32FormWindow&) = delete;

  TPanel* Client() override { return FClient.get(); }
  TPanel* PreviewPanel() override { return FPreview; }
  void SetCaption(const std::string& Caption) override;
  bool Show() override;
  void Hide() override;
  bool Shown() const override;
  void Move(int Left, int Top) override;
  void SetEnabled(bool Enabled) override;
  // The window's outer place on the screen and its client size in pixels.
  void GetBounds(int& Left, int& Top, int& Width, int& Height) const override;
  void ShowModal(const TFormWindow* Over, const std::function<void()>& Pump) override;
  // The form's own window (0 when it could not be made).
  HWND WindowHandle() const { return FWindow; }
  // The preview's child window once the form has been shown; 0 before.
  HWND PanelWindow() const override;
  // The DPI of the window's monitor over 96; 1.0 without a window.
  double Scale() const override { return FScale; }

  // From the window procedure: the close box, Alt+F4 or Escape.
  void CloseRequested();
  // From the window procedure: keeps the focused control across (de)activation.
  bool Activated(bool Active);
  // From the window procedure: the window moved to a monitor of another DPI;
  // Suggested is the system's new place for it (a RECT), or null.
  void DpiChanged(unsigned Dpi, const void* Suggested);

 private:
  void ReleaseModalOwner();
  // The window's outer size for a client area (at 96 dpi) at the present scale.
  void OuterSize(int ClientWidth, int ClientHeight, int& Width, int& Height) const;
  // The preview's child window inside the panel's frame, at the present scale.
  void PlacePanelWindow();

  HWND FWindow = 0;
  HWND FPanelWindow = 0;  // child of the preview panel's window
  HWND FModalOwner = 0;   // the window ShowModal disabled, until hidden
  HWND FSavedFocus = 0;
  bool FEverShown = false;
  double FScale = 1.0;
  int FPanelX = 0, FPanelY = 0, FPanelWidth = 0, FPanelHeight = 0;  // at 96 dpi
  std::unique_ptr<TPanel> FClient;
  TPanel* FPreview = nullptr;  // owned by FClient
};

// For the thread's message loop, before TranslateMessage/DispatchMessage:
// the keyboard navigation of the form windows (Tab, arrows within a radio
// group, Enter for the default button, Escape to close). True when the
// message was handled (and dispatched) here.
bool Win32DialogMessage(::tagMSG& Msg);

}  // namespace emberhall
