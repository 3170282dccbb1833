/*
 * Makes the top-level windows that host the dialog forms, through a window class whose procedure
 * first hands messages to the control routing and then turns close, Escape, activation and DPI
 * changes into calls on the TWin32FormWindow kept in the window's user data. Each form takes its
 * scale from its monitor's DPI and sizes its frame so the client area holds the 96-dpi layout at
 * that scale, optionally with a black child window inside a framed panel. The set of form windows
 * lets Win32DialogMessage apply dialog keyboard navigation to those windows alone. ShowModal
 * disables the owner and pumps until the form is hidden; Hide, the modal exit and the destructor
 * re-enable it.
 */
#include "platform/win32/Win32FormWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "platform/DesktopScale.h"
#include "platform/Forms.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dpi.h"
#include "platform/win32/Win32Text.h"
#include "platform/win32/Win32.h"

namespace emberhall {

namespace {

const wchar_t* const kFormClass = L"EmberhallForm";
const wchar_t* const kPreviewClass = L"EmberhallPreview";
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// WS_EX_CONTROLPARENT lets the dialog navigation step into child containers such as panels.
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;

::HWND Win(HWND Wnd) { return reinterpret_cast<::HWND>(Wnd); }
HWND Handle(::HWND Wnd) { return reinterpret_cast<HWND>(Wnd); }

// The form windows of the thread, for the keyboard navigation.
std::set<::HWND>& FormWindows() {
  // Filled by the constructor, emptied by the destructor, read by Win32DialogMessage.
  static std::set<::HWND> windows;
  return windows;
}

TWin32FormWindow* FormOf(::HWND Wnd) {
  // Null before WM_NCCREATE stores the pointer and after the destructor clears it, so each use
  // checks for null.
  return reinterpret_cast<TWin32FormWindow*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
}

LRESULT CALLBACK FormProc(::HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(LParam);
    // The constructor passes this as the creation parameter, so messages sent while
    // CreateWindowExW runs already reach the form.
    SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  LRESULT result = 0;
  // Control notifications come first; the cases below see only what the routing did not take.
  if (HandleControlMessage(Handle(Wnd), Msg, WParam, LParam, result)) return result;
  TWin32FormWindow* form = FormOf(Wnd);
  switch (Msg) {
    case WM_CLOSE:
      if (form) form->CloseRequested();
      // Not passed to DefWindowProc, so the window is not destroyed here; what happens is up to
      // OnCloseRequest.
      return 0;
    case WM_COMMAND:
      // Escape, through the dialog navigation.
      if (LOWORD(WParam) == IDCANCEL && LParam == 0) {
        if (form) form->CloseRequested();
        return 0;
      }
      break;
    case WM_ACTIVATE:
      // Taken only when a focus was set, so DefWindowProc does not move the focus afterwards.
      if (form && form->Activated(LOWORD(WParam) != WA_INACTIVE)) return 0;
      break;
    case WM_DPICHANGED:
      // LOWORD(WParam) is the new horizontal DPI and LParam the system's suggested window
      // rectangle.
      if (form) form->DpiChanged(LOWORD(WParam), reinterpret_cast<const RECT*>(LParam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

// The window's client area exactly as large as asked: the frame's metrics
// of the new DPI may differ from those the outer size was reckoned with.
void FitClientArea(::HWND Wnd, int Width, int Height) {
  RECT client{}, outer{};
  GetClientRect(Wnd, &client);
  GetWindowRect(Wnd, &outer);
  if (client.right == Width && client.bottom == Height) return;
  // The outer size grows by what the client area lacks: outer 820 wide with client 800 and 804
  // wanted gives 824.
  SetWindowPos(Wnd, nullptr, 0, 0, outer.right - outer.left + Width - client.right,
               outer.bottom - outer.top + Height - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool RegisterFormClasses() {
  // Registered once per process; a class already registered counts as success.
  static const bool registered = [] {
    if (!RegisterControlClasses()) return false;
    const uint32_t bg = DialogBackground();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = FormProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
    // The 0xRRGGBB value split into RGB components.
    wc.hbrBackground = CreateSolidBrush(RGB((bg >> 16) & 0xFF, (bg >> 8) & 0xFF, bg & 0xFF));
    wc.lpszClassName = kFormClass;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    WNDCLASSEXW preview{};
    preview.cbSize = sizeof(preview);
    preview.lpfnWndProc = DefWindowProcW;
    preview.hInstance = wc.hInstance;
    preview.hCursor = wc.hCursor;
    // The preview window's class paints a black background and passes every message to
    // DefWindowProcW.
    preview.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    preview.lpszClassName = kPreviewClass;
    return RegisterClassExW(&preview) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

// Hands the application's exception handling what an event handler threw
// (it must not unwind through the system's message dispatch).
template <class F>
void Fire(F&& Handler) {
  try {
    Handler();
  } catch (...) {
    if (Application) {
      Application->HandleException(Application);
    } else {
      std::fprintf(stderr, "Exception in a form window's event handler\n");
    }
  }
}

// A message source with nothing of its own: the thread's one message queue
// is pumped by the window system, which gives the form windows their
// keyboard navigation through Win32DialogMessage.
class TWin32ToolkitSource : public IMessageSource {
 public:
  // Always false, so a loop over this source gets no message from it.
  bool GetMessage(TMsg&) override { return false; }
  void DispatchMessage(const TMsg&) override {}
};

}  // namespace

TWin32FormWindow::TWin32FormWindow(const std::string& Title, int Width, int Height, int PanelX, int PanelY,
                                   int PanelWidth, int PanelHeight)
    : FPanelX(PanelX), FPanelY(PanelY), FPanelWidth(PanelWidth), FPanelHeight(PanelHeight) {
  // Without the classes no window is made, yet the client panel is still wrapped below.
  if (RegisterFormClasses()) {
    UsePerMonitorDpi();
    // Made at the primary screen's DPI; the monitor it opens on may have another.
    FScale = ScaleOfDpi(SystemDpi());
    int width = 0, height = 0;
    // The member OuterSize, which scales the 96-dpi client size by FScale.
    OuterSize(Width, Height, width, height);
    ::HWND w = CreateWindowExW(kFormExStyle, kFormClass, WideOf(Title).c_str(), kFormStyle, CW_USEDEFAULT,
                               CW_USEDEFAULT, width, height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (w) {
      FWindow = Handle(w);
      FormWindows().insert(w);
      // CW_USEDEFAULT may put the window on a monitor of another DPI; the frame is then reckoned
      // and set again at that scale.
      const double scale = ScaleOfDpi(WindowDpi(FWindow));
      if (scale != FScale) {
        FScale = scale;
        OuterSize(Width, Height, width, height);
        SetWindowPos(w, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // Corrects any leftover difference between the frame metrics used and those the window
      // really got.
      FitClientArea(w, ScaleLength(std::max(Width, 0), FScale), ScaleLength(std::max(Height, 0), FScale));
    } else {
      FScale = 1.0;
    }
  }
  FClient = WrapFormWindow(FWindow, Width, Height, FScale);
  // A panel of 2 pixels or less has no room inside its one-pixel frame, so no preview is made.
  if (PanelWidth <= 2 || PanelHeight <= 2) return;
  FPreview = new TPanel(FClient.get(), PanelX, PanelY, PanelWidth, PanelHeight, false);
  FPreview->SetColor(0x000000);
  // Without the panel's native window the preview window has no parent.
  if (!FPreview->Native()) return;
  FPanelWindow = Handle(CreateWindowExW(0, kPreviewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                        0, 0, 0, 0, Win(FPreview->Native()->Window), nullptr,
                                        GetModuleHandleW(nullptr), nullptr));
  // Created at size 0; PlacePanelWindow gives it its place inside the frame.
  PlacePanelWindow();
}

void TWin32FormWindow::OuterSize(int ClientWidth, int ClientHeight, int& Width, int& Height) const {
  // The DPI handed on is FScale × 96 rounded, e.g. 1.25 gives 120.
  emberhall::OuterSize(ScaleLength(std::max(ClientWidth, 0), FScale), ScaleLength(std::max(ClientHeight, 0), FScale),
                       kFormStyle, kFormExStyle, static_cast<unsigned>(std::lround(FScale * 96)), Width, Height);
}

void TWin32FormWindow::PlacePanelWindow() {
  if (!FPanelWindow) return;
  // Inside the panel's frame: one pixel at 96 dpi.
  const TScaledBox panel = ScaleBox(FPanelX, FPanelY, FPanelWidth, FPanelHeight, FScale);
  const int frame = ScaleLength(1, FScale);
  // Relative to the panel's own window, its parent: at scale 1 a 200×100 panel gets a 198×98
  // window at (1,1).
  SetWindowPos(Win(FPanelWindow), nullptr, frame, frame, panel.Width - 2 * frame, panel.Height - 2 * frame,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32FormWindow::DpiChanged(unsigned Dpi, const void* Suggested) {
  ::HWND w = Win(FWindow);
  if (!w) return;
  FScale = ScaleOfDpi(Dpi);
  // Controls and the preview window are placed at the new scale before the form's own window is
  // resized.
  ScaleFormControls(*FClient, FScale);
  PlacePanelWindow();
  // Where the system suggests, at the size of the client area at the new scale.
  RECT r{};
  if (Suggested) {
    // Only the suggested left and top are used; the size comes from the client layout at the new
    // scale.
    r = *static_cast<const RECT*>(Suggested);
  } else {
    GetWindowRect(w, &r);
  }
  int width = 0, height = 0;
  OuterSize(FClient->Width(), FClient->Height(), width, height);
  SetWindowPos(w, nullptr, r.left, r.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  FitClientArea(w, ScaleLength(FClient->Width(), FScale), ScaleLength(FClient->Height(), FScale));
}

TWin32FormWindow::~TWin32FormWindow() {
  // The owner is enabled again before this window goes, so it is not left disabled.
  ReleaseModalOwner();
  if (::HWND w = Win(FWindow)) {
    FormWindows().erase(w);
    // Cleared so that messages sent while DestroyWindow runs find no form to call.
    SetWindowLongPtrW(w, GWLP_USERDATA, 0);
    // Destroys every control's window with it; the controls go after.
    DestroyWindow(w);
  }
}

void TWin32FormWindow::SetCaption(const std::string& Caption) {
  if (FWindow) SetWindowTextW(Win(FWindow), WideOf(Caption).c_str());
}

bool TWin32FormWindow::Show() {
  ::HWND w = Win(FWindow);
  if (!w) return false;
  ShowWindow(w, SW_SHOW);
  SetForegroundWindow(w);
  UpdateWindow(w);
  // From now on PanelWindow hands out the preview window.
  FEverShown = true;
  return true;
}

void TWin32FormWindow::Hide() {
  if (!FWindow) return;
  // The owner first, so that it and not some other window becomes active.
  ReleaseModalOwner();
  ShowWindow(Win(FWindow), SW_HIDE);
}

bool TWin32FormWindow::Shown() const { return FWindow && IsWindowVisible(Win(FWindow)); }

void TWin32FormWindow::Move(int Left, int Top) {
  ::HWND w = Win(FWindow);
  if (!w) return;
  // Kept on the work area of the monitor it goes to: a place reckoned from
  // the client size alone would leave the frame's edge off a screen that
  // the dialog nearly fills.
  RECT r{};
  GetWindowRect(w, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  // The current outer size at the asked place, to choose the monitor by.
  const RECT wanted{Left, Top, Left + width, Top + height};
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST), &info)) {
    // The right limit is applied first, so a window wider than the work area keeps its left edge
    // on it: width 2000 in 0..1920 gives max(0, −80) = 0.
    Left = std::max(static_cast<int>(info.rcWork.left), std::min(Left, static_cast<int>(info.rcWork.right) - width));
    Top = std::max(static_cast<int>(info.rcWork.top), std::min(Top, static_cast<int>(info.rcWork.bottom) - height));
  }
  SetWindowPos(w, nullptr, Left, Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32FormWindow::SetEnabled(bool Enabled) {
  if (!FWindow) return;
  // The controls show it greyed; each keeps its own state for later.
  FClient->SetEnabled(Enabled);
  ::HWND w = Win(FWindow);
  EnableWindow(w, Enabled ? TRUE : FALSE);
  // A disabled control loses the focus; the keyboard gets a control back.
  if (Enabled && GetActiveWindow() == w) {
    ::HWND focus = GetFocus();
    // Focus on the form itself or outside its children is put back on a control through Activated.
    if (!focus || focus == w || !IsChild(w, focus)) Activated(true);
  }
}

void TWin32FormWindow::GetBounds(int& Left, int& Top, int& Width, int& Height) const {
  // Without a window the place is 0,0 and the size the client panel's unscaled one; with one, the
  // client rectangle in device pixels.
  RECT r{0, 0, 0, 0};
  if (FWindow) GetWindowRect(Win(FWindow), &r);
  Left = r.left;
  Top = r.top;
  RECT client{0, 0, FClient->Width(), FClient->Height()};
  if (FWindow) GetClientRect(Win(FWindow), &client);
  Width = client.right - client.left;
  Height = client.bottom - client.top;
}

void TWin32FormWindow::ShowModal(const TFormWindow* Over, const std::function<void()>& Pump) {
  ::HWND w = Win(FWindow);
  if (!w) return;
  // An Over that is not a Win32 form gives no owner: the form is shown unowned and nothing is
  // disabled.
  const auto* over = dynamic_cast<const TWin32FormWindow*>(Over);
  ::HWND owner = over ? Win(over->FWindow) : nullptr;
  if (owner) {
    // Centred over the owner, kept on its monitor's work area.
    RECT ro, rw;
    GetWindowRect(owner, &ro);
    GetWindowRect(w, &rw);
    const int width = rw.right - rw.left, height = rw.bottom - rw.top;
    int left = ro.left + ((ro.right - ro.left) - width) / 2;
    int top = ro.top + ((ro.bottom - ro.top) - height) / 2;
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &info)) {
      left = std::max(static_cast<int>(info.rcWork.left), std::min(left, static_cast<int>(info.rcWork.right) - width));
      top = std::max(static_cast<int>(info.rcWork.top), std::min(top, static_cast<int>(info.rcWork.bottom) - height));
    }
    // Move clamps once more, to the monitor of the target rectangle.
    Move(left, top);
    // Owned: it stays above the owner.
    SetWindowLongPtrW(w, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    // An owner already disabled is not recorded, so this form never enables it when it closes.
    if (IsWindowEnabled(owner)) {
      EnableWindow(owner, FALSE);
      FModalOwner = Handle(owner);
    }
  }
  // Re-enables the owner when ShowModal is left, also when Pump throws.
  struct TRelease {
    TWin32FormWindow* Self;
    ~TRelease() { Self->ReleaseModalOwner(); }
  } release{this};
  Show();
  while (Shown()) Pump();
}

void TWin32FormWindow::ReleaseModalOwner() {
  if (!FModalOwner) return;
  EnableWindow(Win(FModalOwner), TRUE);
  FModalOwner = 0;
}

// 0 until the form has been shown once, though the window exists from construction.
HWND TWin32FormWindow::PanelWindow() const { return FEverShown ? FPanelWindow : 0; }

void TWin32FormWindow::CloseRequested() {
  // Through Fire, so an exception of the handler stops before the window procedure.
  Fire([this] {
    if (OnCloseRequest) OnCloseRequest();
  });
}

bool TWin32FormWindow::Activated(bool Active) {
  ::HWND w = Win(FWindow);
  if (!Active) {
    ::HWND focus = GetFocus();
    // A focus is saved only when it lies on one of the form's children.
    FSavedFocus = focus && IsChild(w, focus) ? Handle(focus) : 0;
    return false;
  }
  ::HWND focus = Win(FSavedFocus);
  // A saved focus that is gone, foreign, disabled or hidden gives way to the first tab stop.
  if (!focus || !IsWindow(focus) || !IsChild(w, focus) || !IsWindowEnabled(focus) || !IsWindowVisible(focus))
    focus = GetNextDlgTabItem(w, nullptr, FALSE);
  // False leaves the activation to DefWindowProc.
  if (!focus) return false;
  SetFocus(focus);
  return true;
}

bool Win32DialogMessage(::tagMSG& Msg) {
  // Only keyboard messages with a target window are candidates.
  if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST || !Msg.hwnd) return false;
  ::HWND root = GetAncestor(Msg.hwnd, GA_ROOT);
  // Windows whose top-level ancestor is not a form window are left to the normal dispatch.
  if (!root || !FormWindows().count(root)) return false;
  // Keys of a foreign child (the OpenGL preview) are that window's own.
  if (Msg.hwnd != root && !ControlOfWindow(Handle(Msg.hwnd))) return false;
  // Enter goes to PressDialogButton first; when it declines, IsDialogMessageW handles it like any
  // other key.
  if (Msg.message == WM_KEYDOWN && Msg.wParam == VK_RETURN && PressDialogButton(Handle(root), &Msg)) return true;
  return IsDialogMessageW(root, &Msg) != FALSE;
}

std::unique_ptr<TFormWindow> CreateFormWindow(const std::string& Title, int Width, int Height) {
  return std::make_unique<TWin32FormWindow>(Title, Width, Height);
}

std::unique_ptr<TFormWindow> CreateFormWindow(const std::string& Title, int Width, int Height, int PanelX,
                                              int PanelY, int PanelWidth, int PanelHeight) {
  return std::make_unique<TWin32FormWindow>(Title, Width, Height, PanelX, PanelY, PanelWidth, PanelHeight);
}

std::unique_ptr<IMessageSource> CreateToolkitMessageSource() { return std::make_unique<TWin32ToolkitSource>(); }

}  // namespace emberhall
