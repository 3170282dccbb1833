/*
 * Builds the Win32 side of a dialog's control tree. Each control's constructor creates a child
 * window in its nearest form or unframed panel, tags that window with a property pointing back to
 * the control, and keeps it in a TNativeControl. A null window leaves Native() null, and every
 * setter then only updates the control's own fields. Container window procedures pass WM_COMMAND,
 * WM_HSCROLL, colour, owner-draw and cursor messages to HandleControlMessage. It finds the control
 * through the property and runs its handler through Fire. Positions are 96-dpi units scaled by the
 * form's Scale, and ScaleFormControls re-places the whole tree when the scale changes.
 */
#include "platform/win32/Win32Controls.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <utility>

#include "platform/DesktopScale.h"
#include "platform/Forms.h"
#include "platform/win32/Win32Text.h"
#include "platform/win32/Win32.h"
#include <commctrl.h>

namespace emberhall {

namespace {

// Warm dark tones of a room lit by a fire, as the dialog looks elsewhere.
constexpr COLORREF kBackground = RGB(52, 40, 32);
// The fill of edit and list fields (WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX), darker text areas on the
// base background.
constexpr COLORREF kBackground2 = RGB(70, 55, 44);
constexpr COLORREF kForeground = RGB(240, 228, 210);
// Text colour of labels marked as links.
constexpr COLORREF kLink = RGB(255, 178, 92);
constexpr COLORREF kTipBackground = RGB(255, 236, 196);

// Window class registered by RegisterControlClasses for unframed panels, drawn by PanelProc.
const wchar_t* const kPanelClass = L"EmberhallPanel";
// A combo box's window reaches this far below the closed box for its list
// (at 96 dpi).
constexpr int kComboListHeight = 160;
// Longer tooltips wrap at this width (at 96 dpi).
constexpr int kTipWidth = 400;
// Window properties: the control of a native window, a form's tooltip
// window and its default button.
const wchar_t* const kControlProp = L"EmberhallControl";
// kTipsProp and kDefaultProp sit on the root window, so each form has at most one tooltip window
// and one default button.
const wchar_t* const kTipsProp = L"EmberhallTips";
const wchar_t* const kDefaultProp = L"EmberhallDefault";

// Control ids: unique per process, above IDOK/IDCANCEL, within a WORD.
int NextControlId() {
  // Counts 1000, 1001 and so on up to 0xEFFF, then starts at 1000 again; ids can repeat once that
  // many controls have been made.
  static int next = 1000;
  if (next >= 0xF000) next = 1000;
  return next++;
}

::HWND Win(HWND Wnd) { return reinterpret_cast<::HWND>(Wnd); }
// The program's HWND and the Win32 ::HWND carry the same value; these two only cast between them.
HWND Handle(::HWND Wnd) { return reinterpret_cast<HWND>(Wnd); }

::HWND WindowOf(const TControl* Control) {
  // Null when the control is null, has no native part, or has no window.
  return Control && Control->Native() ? Win(Control->Native()->Window) : nullptr;
}

TNativeControl::TKind KindOf(const TControl* Control) {
  // A null control or one without a native part counts as nkForm, so kind checks against other
  // kinds reject it before Native() is dereferenced.
  return Control && Control->Native() ? Control->Native()->Kind : TNativeControl::nkForm;
}

// The dialog's font at a scale: one per size, kept for the process.
HFONT DialogFont(bool Underline, double Scale) {
  // Keyed by pixel size and underline, so scales that round to the same size share a font; the
  // fonts are never deleted.
  static std::map<std::pair<int, bool>, HFONT> fonts;
  const int size = ScaleLength(DialogFontSize(), Scale);
  HFONT& font = fonts[{size, Underline}];
  if (!font) {
    // A negative height asks GDI for that character height in pixels rather than cell height.
    font = CreateFontW(-size, 0, 0, 0, FW_BOLD, FALSE, Underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
  }
  return font;
}

// The scale of the form a control is on (1.0 off any form).
double ScaleOf(const TControl* Control) {
  const TControl* root = Control;
  while (root && root->Parent()) root = root->Parent();
  // Only a root that is a form gives its Scale; a tree under a bare or windowless root uses 1.0.
  return root && root->Native() && root->Native()->Kind == TNativeControl::nkForm ? root->Native()->Scale : 1.0;
}

// Any colour but kBackground2 yields the kBackground brush; both brushes are made once and kept
// for the process.
HBRUSH SharedBrush(COLORREF Color) {
  static HBRUSH background = CreateSolidBrush(kBackground);
  static HBRUSH background2 = CreateSolidBrush(kBackground2);
  return Color == kBackground2 ? background2 : background;
}

// The control and the offset of its container: the nearest ancestor with a
// window of its own that holds child windows (a form or an unframed panel).
const TControl* ContainerOf(const TControl* Parent) {
  // Group boxes are passed through because their children are created in the window that holds the
  // box; a missing native part, or any other kind, gives null.
  for (const TControl* c = Parent; c; c = c->Parent()) {
    if (!c->Native()) return nullptr;
    const auto kind = c->Native()->Kind;
    if (kind == TNativeControl::nkForm || kind == TNativeControl::nkPanel) return c;
    if (kind != TNativeControl::nkGroupBox) return nullptr;
  }
  return nullptr;
}

bool EffectiveEnabled(const TControl* Control) {
  for (const TControl* c = Control; c; c = c->Parent())
    if (!c->Enabled()) return false;
  return true;
}

bool EffectiveVisible(const TControl* Control) {
  for (const TControl* c = Control; c; c = c->Parent())
    if (!c->Visible()) return false;
  return true;
}

// Where a control's window goes on its container's window at a scale.
TScaledBox PlaceOf(const TControl* Self, const TControl* Container, double Scale) {
  // Both boxes are scaled on their own before subtracting, so the rounding matches that of the
  // container's own placement.
  const TScaledBox box = ScaleBox(Self->ClientLeft(), Self->ClientTop(), Self->Width(), Self->Height(), Scale);
  return {box.Left - ScaleLength(Container->ClientLeft(), Scale), box.Top - ScaleLength(Container->ClientTop(), Scale),
          box.Width, box.Height};
}

// The window shows Windows' own state of a control and its descendants:
// greyed when it or a parent is disabled, hidden when it or a parent is.
void ApplyState(const TControl* Control) {
  ::HWND w = WindowOf(Control);
  // A form's window is left alone: only its descendants are enabled, disabled, shown or hidden
  // here.
  if (w && KindOf(Control) != TNativeControl::nkForm) {
    EnableWindow(w, EffectiveEnabled(Control) ? TRUE : FALSE);
    // SW_SHOWNA shows without activating, so a control becoming visible does not take activation
    // from the dialog.
    ShowWindow(w, EffectiveVisible(Control) ? SW_SHOWNA : SW_HIDE);
  }
  // Recursion carries a panel's state to all it holds, as EffectiveEnabled and EffectiveVisible
  // read up the parent chain.
  for (const auto& child : Control->Children()) ApplyState(child.get());
}

// A button-class caption shows "&" literally (it would mark a mnemonic).
std::wstring ButtonText(const std::string& Text) {
  // Doubles each ampersand, so "A&B" becomes "A&&B" and shows as written.
  std::wstring out;
  for (wchar_t c : WideOf(Text)) {
    if (c == L'&') out += L'&';
    out += c;
  }
  return out;
}

// One line of text that fits is centred vertically, as the other
// platforms draw labels; longer text wraps from the top. Measured with the
// label's own font against its own width.
void UpdateLabelStyle(::HWND Wnd, const std::wstring& Text) {
  // Text with a newline always wraps; single-line text is measured as well.
  bool oneLine = Text.find(L'\n') == std::wstring::npos;
  if (oneLine) {
    SIZE size{};
    RECT client{};
    GetClientRect(Wnd, &client);
    // If no DC is obtained, the size stays 0 wide and the text counts as fitting.
    if (HDC dc = GetDC(Wnd)) {
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Wnd, WM_GETFONT, 0, 0)));
      GetTextExtentPoint32W(dc, Text.c_str(), static_cast<int>(Text.size()), &size);
      SelectObject(dc, old);
      ReleaseDC(Wnd, dc);
    }
    // Example: a label 100 pixels wide with text measuring 120 loses SS_CENTERIMAGE and wraps from
    // the top.
    oneLine = size.cx <= client.right - client.left;
  }
  LONG_PTR style = GetWindowLongPtrW(Wnd, GWL_STYLE);
  const LONG_PTR wanted = oneLine ? (style | SS_CENTERIMAGE) : (style & ~static_cast<LONG_PTR>(SS_CENTERIMAGE));
  // The style is written only when it changes.
  if (wanted != style) SetWindowLongPtrW(Wnd, GWL_STYLE, wanted);
}

// The tooltip window of a form, made at the first hint.
::HWND TooltipOf(::HWND Root) {
  // Created once per root window and then found through kTipsProp.
  if (auto tips = static_cast<::HWND>(GetPropW(Root, kTipsProp))) return tips;
  ::HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Root, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (!tips) return nullptr;
  // Font, colours and wrap width follow the form's scale at creation; ScaleFormControls updates
  // them later.
  const double scale = ScaleOf(ControlOfWindow(Handle(Root)));
  SendMessageW(tips, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont(false, scale)), FALSE);
  SendMessageW(tips, TTM_SETTIPBKCOLOR, kTipBackground, 0);
  SendMessageW(tips, TTM_SETTIPTEXTCOLOR, RGB(0, 0, 0), 0);
  SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, ScaleLength(kTipWidth, scale));
  SetPropW(Root, kTipsProp, tips);
  return tips;
}

// TTF_IDISHWND makes uId the control's own window, and TTF_SUBCLASS lets the tooltip watch that
// window's mouse messages itself.
TOOLINFOW ToolInfo(::HWND Control, wchar_t* Text) {
  TOOLINFOW info{};
  // The size that version 5 of the common controls accepts as well.
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  // Tools are keyed by parent and window, so SetHint and ~TNativeControl build the same key to
  // delete one.
  info.hwnd = GetParent(Control);
  info.uId = reinterpret_cast<UINT_PTR>(Control);
  info.lpszText = Text;
  return info;
}

// Themed check boxes, radio buttons and group boxes (common controls 6,
// when a manifest asks for them) draw their text in the theme's colour,
// which the dialog's dark background would swallow; these keep the classic
// look that honours the dialog's colours.
void UseClassicLook(::HWND Wnd) {
  using TSetWindowTheme = HRESULT(WINAPI*)(::HWND, LPCWSTR, LPCWSTR);
  // SetWindowTheme is looked up once; without the library or the function, the controls keep the
  // theme they have.
  static const TSetWindowTheme setTheme = [] {
    HMODULE theme = LoadLibraryW(L"uxtheme.dll");
    return theme ? reinterpret_cast<TSetWindowTheme>(reinterpret_cast<void (*)()>(GetProcAddress(theme, "SetWindowTheme")))
                 : nullptr;
  }();
  // Empty strings for both the application name and the class list turn visual styles off for this
  // window.
  if (setTheme) setTheme(Wnd, L"", L"");
}

// Creates the native window of Self in its container, at the form's scale
// (ExtraHeight more pixels at 96 dpi below it); null when the parent has no
// window (no display, or the parent's creation failed).
::HWND CreateControlWindow(TControl* Self, TNativeControl::TKind Kind, const wchar_t* ClassName, DWORD Style,
                           DWORD ExStyle = 0, int ExtraHeight = 0) {
  // No container, or a failed class registration, means no window; the control then lives without
  // one.
  const TControl* container = ContainerOf(Self->Parent());
  ::HWND parent = WindowOf(container);
  if (!parent || !RegisterControlClasses()) return nullptr;
  // A radio button joins the group of the radio buttons of the same parent
  // created just before it; every other control starts a group, so that
  // Windows' radio logic and arrow keys stay within one TControl parent.
  ::HWND last = GetWindow(parent, GW_CHILD);
  // Each window is moved to the bottom of the z order when created, so the last child is the one
  // created most recently.
  if (last) last = GetWindow(last, GW_HWNDLAST);
  const TControl* lastControl = ControlOfWindow(Handle(last));
  const bool joinsGroup = Kind == TNativeControl::nkRadioButton && lastControl &&
                          KindOf(lastControl) == TNativeControl::nkRadioButton &&
                          lastControl->Parent() == Self->Parent();
  // Controls that start hidden or disabled, or sit under a parent that is, get the matching style
  // from the start.
  Style |= WS_CHILD | (joinsGroup ? 0 : WS_GROUP);
  if (EffectiveVisible(Self)) Style |= WS_VISIBLE;
  if (!EffectiveEnabled(Self)) Style |= WS_DISABLED;
  const double scale = ScaleOf(Self);
  const TScaledBox place = PlaceOf(Self, container, scale);
  ::HWND w = CreateWindowExW(ExStyle, ClassName, L"", Style, place.Left, place.Top, place.Width,
                             place.Height + ScaleLength(ExtraHeight, scale), parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())), GetModuleHandleW(nullptr),
                             nullptr);
  if (!w) return nullptr;
  // Lets ControlOfWindow find this control from its window; ~TNativeControl removes the property.
  SetPropW(w, kControlProp, Self);
  SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont(false, scale)), FALSE);
  if (Kind == TNativeControl::nkCheckBox || Kind == TNativeControl::nkRadioButton ||
      Kind == TNativeControl::nkGroupBox)
    UseClassicLook(w);
  // Tab order is creation order.
  SetWindowPos(w, reinterpret_cast<::HWND>(static_cast<uintptr_t>(1)) /* HWND_BOTTOM */, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return w;
}

// The closed combo box as high as its place: the field as high as that less
// the box's borders (6 pixels at 96 dpi), corrected by what the box then
// lacks where its borders differ.
void FitComboField(::HWND Wnd, int Height) {
  // Example: Height 24 starts the field at 18; if the box then comes out 26 high, the field
  // becomes 16 for a second round. There are at most two rounds, and none once the field is 2 or
  // less.
  int field = Height - 6;
  for (int round = 0; round < 2 && field > 2; ++round) {
    SendMessageW(Wnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    RECT r{};
    GetWindowRect(Wnd, &r);
    if (r.bottom - r.top == Height) return;
    field += Height - (r.bottom - r.top);
  }
}

// Places a control's window and those of its descendants at the form's
// present scale, with its font.
void PlaceAgain(const TControl* Control, double Scale) {
  ::HWND w = WindowOf(Control);
  const TControl* container = ContainerOf(Control->Parent());
  if (w && container && KindOf(Control) != TNativeControl::nkForm) {
    const TNativeControl::TKind kind = KindOf(Control);
    const TScaledBox place = PlaceOf(Control, container, Scale);
    // Combo boxes keep the room for their dropped list below, as at creation.
    const int extra = kind == TNativeControl::nkComboBox ? ScaleLength(kComboListHeight, Scale) : 0;
    SetWindowPos(w, nullptr, place.Left, place.Top, place.Width, place.Height + extra, SWP_NOZORDER | SWP_NOACTIVATE);
    // Labels marked as links keep their underlined font at the new scale.
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont(Control->Native()->Link, Scale)), FALSE);
    if (kind == TNativeControl::nkComboBox) FitComboField(w, place.Height);
    // A wider or narrower label may now fit, or stop fitting, on one line.
    if (kind == TNativeControl::nkLabel) UpdateLabelStyle(w, WideOf(Control->Caption()));
  }
  for (const auto& child : Control->Children()) PlaceAgain(child.get(), Scale);
}

std::unique_ptr<TNativeControl> NativeOf(TNativeControl::TKind Kind, ::HWND Wnd) {
  // A failed creation gives a null native part, which every setter checks for.
  if (!Wnd) return nullptr;
  return std::make_unique<TNativeControl>(Kind, Handle(Wnd));
}

// Runs an event handler of a control from a window procedure.
template <class F>
void Fire(TObject* Sender, F&& Handler) {
  // Every exception is caught here; none reaches the window procedure that called in.
  try {
    Handler();
  } catch (...) {
    if (Application) {
      Application->HandleException(Sender);
    } else {
      std::fprintf(stderr, "Exception in a dialog control's event handler\n");
    }
  }
}

void DrawPicture(const DRAWITEMSTRUCT& Item, const TNativeControl& Native) {
  // A black fill and a one-pixel sunken edge frame the picture; the picture goes inside the frame.
  RECT r = Item.rcItem;
  FillRect(Item.hDC, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // Nothing is drawn inside a box too small for the frame, or before SetPicture has stored pixels.
  if (!Native.Pixels.empty() && r.right - r.left > 2 && r.bottom - r.top > 2) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = Native.PictureWidth;
    // A positive height is the bottom-up row order that SetPicture stores.
    info.bmiHeader.biHeight = Native.PictureHeight;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // HALFTONE smooths scaling, and it needs the brush origin reset after it is set.
    SetStretchBltMode(Item.hDC, HALFTONE);
    SetBrushOrgEx(Item.hDC, 0, 0, nullptr);
    StretchDIBits(Item.hDC, r.left + 1, r.top + 1, r.right - r.left - 2, r.bottom - r.top - 2, 0, 0,
                  Native.PictureWidth, Native.PictureHeight, Native.Pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  }
  DrawEdge(Item.hDC, &r, BDR_SUNKENOUTER, BF_RECT);
}

// An unframed panel: its colour (and a thin sunken frame once coloured);
// the notifications of the controls inside go the same way as a form's.
LRESULT CALLBACK PanelProc(::HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  LRESULT result = 0;
  // Controls inside a panel send their notifications to the panel, so they are routed the same way
  // as a form's.
  if (HandleControlMessage(Handle(Wnd), Msg, WParam, static_cast<emberhall::LPARAM>(LParam), result)) return result;
  if (Msg == WM_ERASEBKGND) {
    const TControl* self = ControlOfWindow(Handle(Wnd));
    const TNativeControl* native = self ? self->Native() : nullptr;
    RECT r;
    GetClientRect(Wnd, &r);
    auto dc = reinterpret_cast<HDC>(WParam);
    // A panel with no colour of its own takes the dialog background.
    HBRUSH brush = native && native->Brush ? reinterpret_cast<HBRUSH>(native->Brush) : SharedBrush(kBackground);
    FillRect(dc, &r, brush);
    if (native && native->HasColor) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    // Returning 1 tells Windows the background is erased.
    return 1;
  }
  return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

}  // namespace

// ---- the dialog's look and routing ----

int DialogFontSize() { return 12; }

uint32_t DialogBackground() { return 0x342820; }

bool RegisterControlClasses() {
  // Registration runs once per process; a class already registered still counts as success.
  static const bool registered = [] {
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PanelProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kPanelClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

TControl* ControlOfWindow(HWND Window) {
  ::HWND w = Win(Window);
  return w ? static_cast<TControl*>(GetPropW(w, kControlProp)) : nullptr;
}

std::unique_ptr<TPanel> WrapFormWindow(HWND Window, int Width, int Height, double Scale) {
  // A null Window gives a panel with no native part, whose children also get no windows.
  auto panel = std::make_unique<TPanel>(NativeOf(TNativeControl::nkForm, Win(Window)), Width, Height);
  if (Window) {
    panel->Native()->Scale = Scale;
    SetPropW(Win(Window), kControlProp, panel.get());
  }
  return panel;
}

void ScaleFormControls(TPanel& Client, double Scale) {
  ::HWND root = WindowOf(&Client);
  if (!root) return;
  // The scale is stored before re-placing, since ScaleOf reads it from the root.
  Client.Native()->Scale = Scale;
  PlaceAgain(&Client, Scale);
  if (auto tips = static_cast<::HWND>(GetPropW(root, kTipsProp))) {
    SendMessageW(tips, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont(false, Scale)), FALSE);
    SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, ScaleLength(kTipWidth, Scale));
  }
  // RDW_ALLCHILDREN repaints every child at its new size and font as well.
  RedrawWindow(root, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

bool HandleControlMessage(HWND Container, uint32_t Msg, WPARAM WParam, LPARAM LParam, LRESULT& Result) {
  switch (Msg) {
    case WM_COMMAND: {
      // For WM_COMMAND from a control, LParam is that control's window.
      TControl* control = ControlOfWindow(static_cast<HWND>(LParam));
      if (!control || !control->Native()) return false;
      const WORD code = HIWORD(WParam);
      ::HWND w = Win(control->Native()->Window);
      switch (control->Native()->Kind) {
        case TNativeControl::nkButton:
          // Each handler updates the control from the window's own state, so the state and OnClick
          // follow what the user did.
          if (code == BN_CLICKED) Fire(control, [&] { static_cast<TButton*>(control)->Click(); });
          break;
        case TNativeControl::nkCheckBox:
          // The box has toggled itself; the state follows it, then OnClick.
          if (code == BN_CLICKED) {
            const bool checked = SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED;
            Fire(control, [&] { static_cast<TCheckBox*>(control)->SetChecked(checked); });
          }
          break;
        case TNativeControl::nkRadioButton:
          if (code == BN_CLICKED) Fire(control, [&] { static_cast<TRadioButton*>(control)->SetChecked(true); });
          break;
        case TNativeControl::nkComboBox:
          if (code == CBN_SELCHANGE) {
            const int index = static_cast<int>(SendMessageW(w, CB_GETCURSEL, 0, 0));
            Fire(control, [&] { static_cast<TComboBox*>(control)->Choose(index); });
          }
          break;
        case TNativeControl::nkLabel:
          if (code == STN_CLICKED && control->Native()->Link) {
            auto* label = static_cast<TLabel*>(control);
            Fire(control, [&] {
              if (label->OnClick) label->OnClick(label);
            });
          }
          break;
        default:
          return false;
      }
      // Handled notifications return 0; the default case leaves other kinds to the caller.
      Result = 0;
      return true;
    }
    case WM_HSCROLL: {
      TControl* control = ControlOfWindow(static_cast<HWND>(LParam));
      // A null control is nkForm to KindOf, so the check returns before Native() is used.
      if (KindOf(control) != TNativeControl::nkTrackBar || !control->Native()) return false;
      const int position = static_cast<int>(SendMessageW(Win(control->Native()->Window), TBM_GETPOS, 0, 0));
      Fire(control, [&] { static_cast<TTrackBar*>(control)->SetPosition(position); });
      Result = 0;
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT: {
      const TControl* control = ControlOfWindow(static_cast<HWND>(LParam));
      if (!control) return false;
      auto dc = reinterpret_cast<HDC>(WParam);
      // Edit and list fields get the lighter fill; other controls get the base background.
      const bool field = Msg == WM_CTLCOLORLISTBOX || Msg == WM_CTLCOLOREDIT;
      const bool link = control->Native() && control->Native()->Link;
      SetTextColor(dc, link ? kLink : kForeground);
      SetBkColor(dc, field ? kBackground2 : kBackground);
      // The brush returned paints the control's background, and SetBkColor covers the area behind
      // its text.
      Result = reinterpret_cast<LRESULT>(SharedBrush(field ? kBackground2 : kBackground));
      return true;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(LParam);
      const TControl* control = item ? ControlOfWindow(Handle(item->hwndItem)) : nullptr;
      if (KindOf(control) != TNativeControl::nkImage || !control->Native()) return false;
      DrawPicture(*item, *control->Native());
      // TRUE tells Windows the item was drawn.
      Result = TRUE;
      return true;
    }
    case WM_SETCURSOR: {
      // Here WParam is the window under the cursor; a non-link label or other control keeps the
      // default cursor.
      const TControl* control = ControlOfWindow(static_cast<HWND>(WParam));
      if (KindOf(control) != TNativeControl::nkLabel || !control->Native()->Link) return false;
      SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
      Result = TRUE;
      return true;
    }
    default:
      break;
  }
  (void)Container;
  return false;
}

bool PressDialogButton(HWND Root, const void* KeyMsg) {
  ::HWND root = Win(Root);
  ::HWND focus = GetFocus();
  TControl* target = nullptr;
  if (focus && IsChild(root, focus)) {
    // A focused control that claims Enter keeps it, and no button is pressed.
    const LRESULT code = SendMessageW(focus, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<::LPARAM>(KeyMsg));
    if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return false;
    TControl* focused = ControlOfWindow(Handle(focus));
    if (KindOf(focused) == TNativeControl::nkButton) target = focused;
  }
  // With no focused button, the form's default button from SetDefault is used.
  if (!target) target = ControlOfWindow(Handle(static_cast<::HWND>(GetPropW(root, kDefaultProp))));
  ::HWND w = WindowOf(target);
  // A disabled or hidden target is not pressed; false lets the caller handle the key itself.
  if (!w || KindOf(target) != TNativeControl::nkButton || !IsWindowEnabled(w) || !IsWindowVisible(w)) return false;
  Fire(target, [&] { static_cast<TButton*>(target)->Click(); });
  return true;
}

TNativeControl::~TNativeControl() {
  // The brush from TPanel::SetColor belongs to this native part.
  if (Brush) DeleteObject(reinterpret_cast<HBRUSH>(Brush));
  ::HWND w = Win(Window);
  if (!w || !IsWindow(w)) return;
  // The property goes first, so no message from here on finds the control through this window.
  RemovePropW(w, kControlProp);
  // A form's window is left standing; only its property is removed.
  if (Kind == nkForm) return;
  ::HWND root = GetAncestor(w, GA_ROOT);
  if (auto tips = static_cast<::HWND>(root ? GetPropW(root, kTipsProp) : nullptr)) {
    TOOLINFOW info = ToolInfo(w, nullptr);
    SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<::LPARAM>(&info));
  }
  // A destroyed default button stops being the form's default.
  if (root && GetPropW(root, kDefaultProp) == w) RemovePropW(root, kDefaultProp);
  DestroyWindow(w);
}

// ---- TControl ----

TControl::TControl(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight)
    : FParent(AParent), FLeft(ALeft), FTop(ATop), FWidth(AWidth), FHeight(AHeight) {
  // The new control joins its parent's children, which PlaceAgain, ApplyState and the effective
  // checks walk.
  if (FParent) FParent->FChildren.emplace_back(this);
}

TControl::TControl(std::unique_ptr<TNativeControl> ANative, int AWidth, int AHeight)
    : FNative(std::move(ANative)), FWidth(AWidth), FHeight(AHeight) {}

TControl::~TControl() = default;

void TControl::SetNative(std::unique_ptr<TNativeControl> ANative) { FNative = std::move(ANative); }

void TControl::SetCaption(const std::string& Value) {
  // The caption is kept even without a window, so PlaceAgain can use it later.
  FCaption = Value;
  ::HWND w = WindowOf(this);
  if (!w) return;
  switch (FNative->Kind) {
    case TNativeControl::nkLabel: {
      const std::wstring text = WideOf(Value);
      // The style is chosen before the text is set, so the label is not drawn first with the old
      // alignment.
      UpdateLabelStyle(w, text);
      SetWindowTextW(w, text.c_str());
      InvalidateRect(w, nullptr, TRUE);
      break;
    }
    case TNativeControl::nkGroupBox: {
      SetWindowTextW(w, ButtonText(Value).c_str());
      // The box leaves its inside to its parent: a shorter caption must not
      // leave the old one's end behind.
      RECT r;
      GetWindowRect(w, &r);
      MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
      RedrawWindow(GetParent(w), &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      break;
    }
    case TNativeControl::nkButton:
    case TNativeControl::nkCheckBox:
    case TNativeControl::nkRadioButton:
      SetWindowTextW(w, ButtonText(Value).c_str());
      break;
    case TNativeControl::nkForm:
    case TNativeControl::nkPanel:
      SetWindowTextW(w, WideOf(Value).c_str());
      break;
    default:
      break;  // combo boxes, trackbars and pictures show no caption
  }
}

void TControl::SetHint(const std::string& Value) {
  FHint = Value;
  ::HWND w = WindowOf(this);
  // Forms have no tooltip of their own; their hint is only stored.
  if (!w || FNative->Kind == TNativeControl::nkForm) return;
  ::HWND tips = TooltipOf(GetAncestor(w, GA_ROOT));
  if (!tips) return;
  std::wstring text = WideOf(Value);
  TOOLINFOW info = ToolInfo(w, text.data());
  // Deleting first makes a repeated call replace the old hint; an empty hint just removes it.
  SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<::LPARAM>(&info));
  if (!text.empty()) SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<::LPARAM>(&info));
}

void TControl::SetEnabled(bool Value) {
  // ApplyState applies the change to the whole subtree, since children read their state up through
  // this control.
  FEnabled = Value;
  ApplyState(this);
}

void TControl::SetVisible(bool Value) {
  FVisible = Value;
  ApplyState(this);
}

// ---- TPanel ----

TPanel::TPanel(std::unique_ptr<TNativeControl> ANative, int AWidth, int AHeight)
    : TControl(std::move(ANative), AWidth, AHeight) {}

TPanel::TPanel(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight, bool Framed)
    : TControl(AParent, ALeft, ATop, AWidth, AHeight) {
  // Framed panels are group boxes, unframed ones are windows of kPanelClass that hold their own
  // children.
  if (Framed) {
    // Transparent, so that the form (which clips its children) paints the
    // inside that a group box leaves to it.
    SetNative(NativeOf(TNativeControl::nkGroupBox,
                       CreateControlWindow(this, TNativeControl::nkGroupBox, L"BUTTON", BS_GROUPBOX, WS_EX_TRANSPARENT)));
  } else {
    // WS_EX_CONTROLPARENT lets dialog navigation go into the panel's children.
    SetNative(NativeOf(TNativeControl::nkPanel,
                       CreateControlWindow(this, TNativeControl::nkPanel, kPanelClass,
                                           WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT)));
  }
}

void TPanel::SetColor(uint32_t RGBValue) {
  TNativeControl* native = Native();
  // Only unframed panels paint their own colour; others ignore the call.
  if (!native || native->Kind != TNativeControl::nkPanel) return;
  if (native->Brush) DeleteObject(reinterpret_cast<HBRUSH>(native->Brush));
  native->Color = RGBValue & 0xFFFFFF;
  native->HasColor = true;
  // The value is 0xRRGGBB; for example 0xFF8000 gives RGB(255, 128, 0).
  native->Brush = reinterpret_cast<uintptr_t>(
      CreateSolidBrush(RGB((RGBValue >> 16) & 0xFF, (RGBValue >> 8) & 0xFF, RGBValue & 0xFF)));
  InvalidateRect(Win(native->Window), nullptr, TRUE);
}

// ---- TImage ----

TImage::TImage(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight)
    : TControl(AParent, ALeft, ATop, AWidth, AHeight) {
  SetNative(NativeOf(TNativeControl::nkImage,
                     CreateControlWindow(this, TNativeControl::nkImage, L"STATIC", SS_OWNERDRAW)));
}

void TImage::SetPicture(int Width, int Height, const std::vector<uint8_t>& RGBRows) {
  // Example: width 5 gives 15 bytes per source row, padded to a stride of 16 below.
  const size_t row = static_cast<size_t>(Width > 0 ? Width : 0) * 3;
  // Non-positive sizes and too few bytes leave the previous picture in place.
  if (Width <= 0 || Height <= 0 || RGBRows.size() < row * static_cast<size_t>(Height)) return;
  FHasPicture = true;
  TNativeControl* native = Native();
  if (!native) return;
  // Bottom row first already, as a DIB wants it; BGR, rows padded to 4 bytes.
  const size_t stride = (row + 3) & ~static_cast<size_t>(3);
  native->Pixels.assign(stride * static_cast<size_t>(Height), 0);
  for (int y = 0; y < Height; ++y) {
    const uint8_t* src = RGBRows.data() + row * static_cast<size_t>(y);
    uint8_t* dst = native->Pixels.data() + stride * static_cast<size_t>(y);
    for (int x = 0; x < Width; ++x) {
      // Red and blue swap places for the DIB's BGR order.
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  native->PictureWidth = Width;
  native->PictureHeight = Height;
  // FALSE skips erasing, since DrawPicture fills the whole box itself.
  InvalidateRect(Win(native->Window), nullptr, FALSE);
}

// ---- TLabel ----

TLabel::TLabel(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight, TAlignment Alignment)
    : TControl(AParent, ALeft, ATop, AWidth, AHeight) {
  // SS_NOPREFIX shows an ampersand as written.
  const DWORD align = Alignment == taCenter ? SS_CENTER : (Alignment == taRightJustify ? SS_RIGHT : SS_LEFT);
  SetNative(NativeOf(TNativeControl::nkLabel,
                     CreateControlWindow(this, TNativeControl::nkLabel, L"STATIC", align | SS_NOPREFIX)));
}

void TLabel::SetLink(bool Value) {
  TNativeControl* native = Native();
  if (!native) return;
  native->Link = Value;
  ::HWND w = Win(native->Window);
  // Only a link takes clicks (SS_NOTIFY); other labels let them through.
  LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  style = Value ? (style | SS_NOTIFY) : (style & ~static_cast<LONG_PTR>(SS_NOTIFY));
  SetWindowLongPtrW(w, GWL_STYLE, style);
  // The underlined dialog font marks a link.
  SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont(Value, ScaleOf(this))), TRUE);
  InvalidateRect(w, nullptr, TRUE);
}

// ---- TButton ----

TButton::TButton(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight)
    : TControl(AParent, ALeft, ATop, AWidth, AHeight) {
  SetNative(NativeOf(TNativeControl::nkButton,
                     CreateControlWindow(this, TNativeControl::nkButton, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP)));
}

void TButton::SetDefault(bool Value) {
  ::HWND w = WindowOf(this);
  if (!w) return;
  // Only one button per root stays marked default: setting a new one turns the old one back into a
  // plain push button.
  SendMessageW(w, BM_SETSTYLE, Value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  ::HWND root = GetAncestor(w, GA_ROOT);
  if (Value) {
    if (auto old = static_cast<::HWND>(GetPropW(root, kDefaultProp)); old && old != w)
      SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SetPropW(root, kDefaultProp, w);
  } else if (GetPropW(root, kDefaultProp) == w) {
    // Turning off a button that is not the default leaves the current default alone.
    RemovePropW(root, kDefaultProp);
  }
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight)
    : TControl(AParent, ALeft, ATop, AWidth, AHeight) {
  SetNative(NativeOf(TNativeControl::nkCheckBox, CreateControlWindow(this, TNativeControl::nkCheckBox, L"BUTTON",
                                                                     BS_AUTOCHECKBOX | WS_TABSTOP)));
}

void TCheckBox::SetChecked(bool Value) {
  // The window follows the value even when it is unchanged; OnClick fires only on a change.
  if (::HWND w = WindowOf(this)) SendMessageW(w, BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0);
  if (Value == FChecked) return;
  FChecked = Value;
  if (OnClick) OnClick(this);
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight)
    : TControl(AParent, ALeft, ATop, AWidth, AHeight) {
  SetNative(NativeOf(TNativeControl::nkRadioButton, CreateControlWindow(this, TNativeControl::nkRadioButton, L"BUTTON",
                                                                        BS_AUTORADIOBUTTON | WS_TABSTOP)));
}

void TRadioButton::SetState(bool Value) {
  FChecked = Value;
  // Sets the state without firing any event, unlike SetChecked.
  if (::HWND w = WindowOf(this)) SendMessageW(w, BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ---- TComboBox ----

TComboBox::TComboBox(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight)
    : TControl(AParent, ALeft, ATop, AWidth, AHeight) {
  // The window's height includes the dropped-down list.
  ::HWND w = CreateControlWindow(this, TNativeControl::nkComboBox, L"COMBOBOX",
                                 CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, kComboListHeight);
  // The field is fitted to the place's own height, without the list's extra room.
  if (w) FitComboField(w, PlaceOf(this, ContainerOf(AParent), ScaleOf(this)).Height);
  SetNative(NativeOf(TNativeControl::nkComboBox, w));
}

void TComboBox::SetItems(const std::vector<std::string>& Items) {
  FItems = Items;
  // New items start with nothing selected, in the field and in the window.
  FItemIndex = -1;
  if (::HWND w = WindowOf(this)) {
    SendMessageW(w, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : FItems) {
      const std::wstring text = WideOf(item);
      SendMessageW(w, CB_ADDSTRING, 0, reinterpret_cast<::LPARAM>(text.c_str()));
    }
    SendMessageW(w, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
}

void TComboBox::SetItemIndex(int Value) {
  // An out-of-range value, such as 5 with 3 items, clears the selection to -1.
  FItemIndex = Value >= 0 && Value < static_cast<int>(FItems.size()) ? Value : -1;
  if (::HWND w = WindowOf(this)) SendMessageW(w, CB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
}

// ---- TTrackBar ----

TTrackBar::TTrackBar(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight)
    : TControl(AParent, ALeft, ATop, AWidth, AHeight) {
  ::HWND w = CreateControlWindow(this, TNativeControl::nkTrackBar, TRACKBAR_CLASSW,
                                 TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS | WS_TABSTOP);
  if (w) {
    // The window starts from the range, tick frequency and position the fields already hold.
    SendMessageW(w, TBM_SETRANGEMIN, FALSE, FMin);
    SendMessageW(w, TBM_SETRANGEMAX, FALSE, FMax);
    SendMessageW(w, TBM_SETLINESIZE, 0, 1);
    SendMessageW(w, TBM_SETTICFREQ, static_cast<WPARAM>(FFrequency), 0);
    SendMessageW(w, TBM_SETPOS, TRUE, FPosition);
  }
  SetNative(NativeOf(TNativeControl::nkTrackBar, w));
}

void TTrackBar::SetRange(int AMin, int AMax) {
  FMin = AMin;
  // A maximum below the minimum collapses the range: (10, 5) gives 10 to 10.
  FMax = std::max(AMin, AMax);
  if (::HWND w = WindowOf(this)) {
    SendMessageW(w, TBM_SETRANGEMIN, FALSE, FMin);
    SendMessageW(w, TBM_SETRANGEMAX, TRUE, FMax);
    // The ticks follow the range.
    if (FFrequency > 0) SendMessageW(w, TBM_SETTICFREQ, static_cast<WPARAM>(FFrequency), 0);
  }
  // Clamps the position to the new range and fires OnChange if that moves it.
  SetPosition(FPosition);
}

void TTrackBar::SetPosition(int Value) {
  // The window is set even when the clamped value is unchanged; OnChange fires only when FPosition
  // changes.
  const int p = std::clamp(Value, FMin, FMax);
  if (::HWND w = WindowOf(this)) SendMessageW(w, TBM_SETPOS, TRUE, p);
  if (p == FPosition) return;
  FPosition = p;
  if (OnChange) OnChange(this);
}

void TTrackBar::SetFrequency(int Value) {
  FFrequency = Value;
  ::HWND w = WindowOf(this);
  if (!w) return;
  LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  // Zero or less hides the ticks; a positive value shows one every Value steps.
  style = Value > 0 ? (style & ~static_cast<LONG_PTR>(TBS_NOTICKS)) : (style | TBS_NOTICKS);
  SetWindowLongPtrW(w, GWL_STYLE, style);
  SendMessageW(w, TBM_CLEARTICS, FALSE, 0);
  if (Value > 0) SendMessageW(w, TBM_SETTICFREQ, static_cast<WPARAM>(Value), 0);
  InvalidateRect(w, nullptr, TRUE);
}

}  // namespace emberhall
