/*
 * Builds the settings dialog's controls on FLTK widgets with a warm, dark look. Each control's
 * constructor has AddWidget put a widget in its parent's group, at the control's place scaled by
 * the desktop factor, and keeps it as the native handle. Without a parent group the control has no
 * widget and its setters only record state. Toolkit callbacks go back through the controls'
 * setters; the check box and track bar notify only when their value changes.
 */
#include "platform/fltk/FltkControls.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Tooltip.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>

#include "platform/DesktopScale.h"
#include "platform/fltk/FltkServices.h"

namespace emberhall {

namespace {

// Warm dark tones of a room lit by a fire, with ember orange for what is
// chosen or checked.
const Fl_Color kEmber = fl_rgb_color(232, 118, 38);
const Fl_Color kLink = fl_rgb_color(255, 178, 92);
// A free font slot that ApplyDialogLook binds to bold Liberation Sans (FLTK reads the leading B as
// bold).
const Fl_Font kBoldSans = FL_FREE_FONT;

// Null for a null control and for one whose parent had no group to hold a widget.
Fl_Widget* WidgetOf(const TControl* Control) {
  return Control && Control->Native() ? Control->Native()->Widget : nullptr;
}

// A group box: an engraved frame with the caption set into its top line.
class TGroupBoxWidget : public Fl_Group {
 public:
  // end() at once so the new group does not stay the current one and take in widgets created after
  // it.
  TGroupBoxWidget(int X, int Y, int W, int H) : Fl_Group(X, Y, W, H) { end(); }
  void draw() override {
    if (damage() & ~FL_DAMAGE_CHILD) {
      fl_color(parent() ? parent()->color() : color());
      fl_rectf(x(), y(), w(), h());
      const int half = labelsize() / 2;
      // The frame starts half a label height down, so its top line runs through the middle of the
      // caption.
      fl_draw_box(FL_ENGRAVED_FRAME, x(), y() + half, w(), h() - half, color());
      if (label() && *label()) {
        fl_font(labelfont(), labelsize());
        const int tw = static_cast<int>(fl_width(label())) + 4, inset = ScaleLength(6, DialogScale());
        fl_color(parent() ? parent()->color() : color());
        fl_rectf(x() + inset, y(), tw, labelsize() + 2);
        fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
        fl_draw(label(), x() + inset, y(), tw, labelsize() + 2, FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
      }
    }
    draw_children();
  }
};

// A label that answers clicks when it is a link.
class TLabelWidget : public Fl_Box {
 public:
  using Fl_Box::Fl_Box;
  bool Link = false;
  int handle(int Event) override {
    if (!Link) return Fl_Box::handle(Event);
    switch (Event) {
      case FL_ENTER:
        if (window()) window()->cursor(FL_CURSOR_HAND);
        return 1;
      case FL_LEAVE:
        if (window()) window()->cursor(FL_CURSOR_DEFAULT);
        return 1;
      // Taking the push is what brings the release to this widget; the callback fires only if the
      // pointer is still on the label.
      case FL_PUSH:
        return 1;
      case FL_RELEASE:
        if (Fl::event_inside(this)) do_callback();
        return 1;
      default:
        return Fl_Box::handle(Event);
    }
  }
  void draw() override {
    Fl_Box::draw();
    if (!Link || !label()) return;
    fl_font(labelfont(), labelsize());
    int tw = 0, th = 0;
    fl_measure(label(), tw, th, 0);
    fl_color(labelcolor());
    // The underline lies one pixel below the baseline of the text, centred vertically as Fl_Box
    // centres it.
    const int base = y() + (h() + th) / 2 - fl_descent() + 1;
    fl_line(x() + 2, base, x() + 2 + tw, base);
  }
};

// A box that owns the picture it shows.
class TImageWidget : public Fl_Box {
 public:
  using Fl_Box::Fl_Box;
  ~TImageWidget() override { delete Picture; }
  void SetPicture(Fl_Image* Value) {
    // The widget gets the new picture before the old one is freed, so it never points at a deleted
    // image.
    image(Value);
    delete Picture;
    Picture = Value;
    redraw();
  }

 private:
  Fl_Image* Picture = nullptr;
};

// A horizontal slider with tick marks under its track.
class TTrackBarWidget : public Fl_Slider {
 public:
  TTrackBarWidget(int X, int Y, int W, int H) : Fl_Slider(FL_HOR_NICE_SLIDER, X, Y, W, H, nullptr) {}
  int Frequency = 1;
  // A strip this high at the bottom holds the ticks; the slider is drawn and handled in the rest.
  const int TickStrip = ScaleLength(6, DialogScale());
  void draw() override {
    const int sh = h() - TickStrip;
    if (damage() & FL_DAMAGE_ALL) {
      fl_color(parent() ? parent()->color() : color());
      fl_rectf(x(), y() + sh, w(), TickStrip);
    }
    Fl_Slider::draw(x(), y(), w(), sh);
    DrawTicks(sh);
  }
  int handle(int Event) override {
    // The knob follows the pointer within the track only, not the tick strip.
    return Fl_Slider::handle(Event, x(), y(), w(), h() - TickStrip);
  }

 private:
  void DrawTicks(int SliderHeight) {
    // No ticks for a frequency of 0 or less, or for an empty range.
    if (Frequency <= 0 || maximum() <= minimum()) return;
    const int dx = Fl::box_dx(box()), W = w() - Fl::box_dw(box());
    // The knob's width as Fl_Slider sizes a nice slider.
    const int S = std::max(static_cast<int>(slider_size() * W + 0.5), (SliderHeight - Fl::box_dh(box())) / 2 + 5);
    fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
    const int lo = static_cast<int>(minimum()), hi = static_cast<int>(maximum());
    for (int p = lo; p <= hi; p += Frequency) {
      const double v = (p - minimum()) / (maximum() - minimum());
      // Ticks mark knob centres: with range 0..10, frequency 5 and W - S = 100, they fall S / 2,
      // 50 + S / 2 and 100 + S / 2 past the inner left edge.
      const int tx = x() + dx + static_cast<int>(v * (W - S) + 0.5) + S / 2;
      fl_line(tx, y() + SliderHeight + 1, tx, y() + SliderHeight + TickStrip - 2);
    }
  }
};

// Menu item texts are read for submenus ("/"), shortcuts ("&") and dividers
// ("_"); a list item shows exactly its text.
std::string MenuText(const std::string& Text) {
  std::string out;
  for (char c : Text) {
    // Example: "A/B & C" becomes "A\/B \& C", so the item shows as written.
    if (c == '/' || c == '&' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The toolkit breaks lines at "\n" alone and would show a "\r" as a
// control character; a leading "@" would be read as a symbol.
std::string LabelText(const std::string& Text) {
  std::string out;
  for (size_t i = 0; i < Text.size(); ++i) {
    // Example: "@x\r\ny" becomes "@@x\ny": the \r of each \r\n pair is dropped and each @ is
    // doubled, while a lone \r stays.
    if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') continue;
    if (Text[i] == '@') out += '@';
    out += Text[i];
  }
  return out;
}

void StyleWidget(Fl_Widget* W) {
  W->labelfont(kBoldSans);
  W->labelsize(DialogFontSize());
}

// Adds a new widget for the control to its parent's group, at the control's
// place on the window scaled to the desktop; null when the parent has none.
template <class TWidget, class... Args>
TWidget* AddWidget(const TControl* Control, Args... args) {
  // A parent that has no widget, or whose widget is not a group, cannot hold children, so no
  // widget is made.
  auto* group = dynamic_cast<Fl_Group*>(WidgetOf(Control->Parent()));
  if (!group) return nullptr;
  const TScaledBox b =
      ScaleBox(Control->ClientLeft(), Control->ClientTop(), Control->Width(), Control->Height(), DialogScale());
  Fl_Group* saved = Fl_Group::current();
  // With no current group the constructor adds the widget nowhere; it is then added to the
  // parent's group explicitly and the open group is restored.
  Fl_Group::current(nullptr);
  // Extra arguments follow the box; the controls pass nullptr as the label.
  auto* w = new TWidget(b.Left, b.Top, b.Width, b.Height, args...);
  Fl_Group::current(saved);
  group->add(w);
  StyleWidget(w);
  return w;
}

std::unique_ptr<TNativeControl> NativeOf(Fl_Widget* W) {
  // Without a widget there is no native handle, so WidgetOf yields null and the setters only store
  // values.
  if (!W) return nullptr;
  auto n = std::make_unique<TNativeControl>();
  n->Widget = W;
  return n;
}

}  // namespace

void ApplyDialogLook() {
  static bool applied = false;
  if (applied) return;
  applied = true;
  Fl::scheme("gtk+");
  Fl::set_font(kBoldSans, "BLiberation Sans");
  Fl::background(52, 40, 32);
  Fl::background2(70, 55, 44);
  Fl::foreground(240, 228, 210);
  Fl::set_color(FL_SELECTION_COLOR, 232, 118, 38);
  Fl_Tooltip::font(kBoldSans);
  Fl_Tooltip::size(DialogFontSize());
  Fl_Tooltip::color(fl_rgb_color(255, 236, 196));
  Fl_Tooltip::textcolor(FL_BLACK);
}

double DialogScale() { return DisplayScale(); }

int DialogFont() { return kBoldSans; }
int DialogFontSize() { return ScaleLength(12, DialogScale()); }

// ---- TControl ----

TControl::TControl(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight)
    : FParent(AParent), FLeft(ALeft), FTop(ATop), FWidth(AWidth), FHeight(AHeight) {
  // The child records itself with its parent when constructed, before its widget exists.
  if (FParent) FParent->FChildren.emplace_back(this);
}

TControl::TControl(std::unique_ptr<TNativeControl> ANative, int AWidth, int AHeight)
    : FNative(std::move(ANative)), FWidth(AWidth), FHeight(AHeight) {}

TControl::~TControl() = default;

void TControl::SetNative(std::unique_ptr<TNativeControl> ANative) { FNative = std::move(ANative); }

void TControl::SetCaption(const std::string& Value) {
  FCaption = Value;
  if (Fl_Widget* w = WidgetOf(this)) {
    // copy_label makes the widget keep its own copy of the converted text, so the temporary string
    // can go.
    w->copy_label(LabelText(Value).c_str());
    w->redraw();
    // FLTK draws a label placed outside a widget as part of its parent, so the parent repaints
    // too.
    if (w->parent()) w->parent()->redraw();
  }
}

void TControl::SetHint(const std::string& Value) {
  FHint = Value;
  if (Fl_Widget* w = WidgetOf(this)) w->copy_tooltip(Value.empty() ? nullptr : Value.c_str());
}

void TControl::SetEnabled(bool Value) {
  FEnabled = Value;
  if (Fl_Widget* w = WidgetOf(this)) Value ? w->activate() : w->deactivate();
}

void TControl::SetVisible(bool Value) {
  FVisible = Value;
  if (Fl_Widget* w = WidgetOf(this)) Value ? w->show() : w->hide();
}

std::unique_ptr<TPanel> WrapGroup(Fl_Group* Group, int Width, int Height) {
  // Lets a group made outside these controls, such as a window, act as the parent of controls.
  return std::make_unique<TPanel>(NativeOf(Group), Width, Height);
}

// ---- TPanel ----

TPanel::TPanel(std::unique_ptr<TNativeControl> ANative, int AWidth, int AHeight)
    : TControl(std::move(ANative), AWidth, AHeight) {}

TPanel::TPanel(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight, bool Framed)
    : TControl(AParent, ALeft, ATop, AWidth, AHeight) {
  Fl_Group* g = nullptr;
  if (Framed) {
    g = AddWidget<TGroupBoxWidget>(this);
  } else {
    // The plain group is closed at once so later widgets are not added to it by default; the group
    // box closes itself.
    g = AddWidget<Fl_Group>(this);
    if (g) g->end();
  }
  if (g) g->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
  SetNative(NativeOf(g));
}

void TPanel::SetColor(uint32_t RGB) {
  if (Fl_Widget* w = WidgetOf(this)) {
    w->box(FL_THIN_DOWN_BOX);
    // RGB holds red in bits 16 to 23 and blue in the low byte: 0x203040 gives red 0x20, green 0x30
    // and blue 0x40. The thin sunken box is set so the colour shows.
    w->color(fl_rgb_color(static_cast<uchar>(RGB >> 16), static_cast<uchar>(RGB >> 8), static_cast<uchar>(RGB)));
    w->redraw();
  }
}

// ---- TImage ----

TImage::TImage(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight)
    : TControl(AParent, ALeft, ATop, AWidth, AHeight) {
  auto* w = AddWidget<TImageWidget>(this, nullptr);
  if (w) {
    w->box(FL_THIN_DOWN_BOX);
    w->color(FL_BLACK);
  }
  SetNative(NativeOf(w));
}

void TImage::SetPicture(int Width, int Height, const std::vector<uint8_t>& RGB) {
  const size_t row = static_cast<size_t>(Width > 0 ? Width : 0) * 3;
  // A short buffer or a size of 0 or less leaves the picture as it was; rows are 3 bytes per pixel
  // without padding.
  if (Width <= 0 || Height <= 0 || RGB.size() < row * static_cast<size_t>(Height)) return;
  // Set before the widget check, so a control without a widget still reports a picture.
  FHasPicture = true;
  auto* w = dynamic_cast<TImageWidget*>(WidgetOf(this));
  if (!w) return;
  // Top row first for the toolkit.
  std::vector<uint8_t> top(RGB.size());
  for (int y = 0; y < Height; ++y)
    std::copy_n(RGB.data() + row * static_cast<size_t>(Height - 1 - y), row, top.data() + row * static_cast<size_t>(y));
  Fl_RGB_Image picture(top.data(), Width, Height, 3);
  const int inset = Fl::box_dw(w->box());
  // The stack image only borrows the buffer; copy() makes an owned image scaled to the widget's
  // inside, and the widget keeps it.
  w->SetPicture(picture.copy(w->w() - inset, w->h() - inset));
}

// ---- TLabel ----

TLabel::TLabel(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight, TAlignment Alignment)
    : TControl(AParent, ALeft, ATop, AWidth, AHeight) {
  auto* w = AddWidget<TLabelWidget>(this, nullptr);
  if (w) {
    // Centre maps to no horizontal flag, left-justify to left, and anything else to right.
    const Fl_Align side = Alignment == taCenter ? 0 : (Alignment == taLeftJustify ? FL_ALIGN_LEFT : FL_ALIGN_RIGHT);
    w->align(side | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    // Only a link calls back, because TLabelWidget fires the callback only in its link path.
    w->callback(
        [](Fl_Widget*, void* self) {
          auto* label = static_cast<TLabel*>(self);
          if (label->OnClick) label->OnClick(label);
        },
        this);
  }
  SetNative(NativeOf(w));
}

void TLabel::SetLink(bool Value) {
  if (auto* w = dynamic_cast<TLabelWidget*>(WidgetOf(this))) {
    w->Link = Value;
    w->labelcolor(Value ? kLink : FL_FOREGROUND_COLOR);
    w->redraw();
  }
}

// ---- TButton ----

TButton::TButton(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight)
    : TControl(AParent, ALeft, ATop, AWidth, AHeight) {
  auto* w = AddWidget<Fl_Button>(this, nullptr);
  if (w) {
    w->callback([](Fl_Widget*, void* self) { static_cast<TButton*>(self)->Click(); }, this);
  }
  SetNative(NativeOf(w));
}

void TButton::SetDefault(bool Value) {
  if (Fl_Widget* w = WidgetOf(this)) {
    static_cast<Fl_Button*>(w)->shortcut(Value ? FL_Enter : 0);
    w->labelcolor(Value ? kEmber : FL_FOREGROUND_COLOR);
  }
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight)
    : TControl(AParent, ALeft, ATop, AWidth, AHeight) {
  auto* w = AddWidget<Fl_Check_Button>(this, nullptr);
  if (w) {
    w->selection_color(kEmber);
    w->callback(
        [](Fl_Widget* widget, void* self) {
          // The click goes through SetChecked, so OnClick fires just as it does for the program's
          // changes.
          static_cast<TCheckBox*>(self)->SetChecked(static_cast<Fl_Button*>(widget)->value() != 0);
        },
        this);
  }
  SetNative(NativeOf(w));
}

void TCheckBox::SetChecked(bool Value) {
  if (auto* w = static_cast<Fl_Button*>(WidgetOf(this))) w->value(Value ? 1 : 0);
  // The widget is set even when the value is unchanged; OnClick fires only on a change, whether
  // from a click or from the program.
  if (Value == FChecked) return;
  FChecked = Value;
  if (OnClick) OnClick(this);
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight)
    : TControl(AParent, ALeft, ATop, AWidth, AHeight) {
  auto* w = AddWidget<Fl_Round_Button>(this, nullptr);
  if (w) {
    // The exclusion is kept here, for the user's clicks and the program's alike.
    w->type(FL_TOGGLE_BUTTON);
    w->selection_color(kEmber);
    w->callback([](Fl_Widget*, void* self) { static_cast<TRadioButton*>(self)->SetChecked(true); }, this);
  }
  SetNative(NativeOf(w));
}

void TRadioButton::SetState(bool Value) {
  FChecked = Value;
  if (auto* w = static_cast<Fl_Button*>(WidgetOf(this))) w->value(Value ? 1 : 0);
}

// ---- TComboBox ----

TComboBox::TComboBox(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight)
    : TControl(AParent, ALeft, ATop, AWidth, AHeight) {
  auto* w = AddWidget<Fl_Choice>(this, nullptr);
  if (w) {
    w->textfont(kBoldSans);
    w->textsize(DialogFontSize());
    w->down_box(FL_BORDER_BOX);
    w->callback(
        [](Fl_Widget* widget, void* self) {
          // The index comes straight from Fl_Choice::value(), which counts items in the order
          // SetItems added them.
          static_cast<TComboBox*>(self)->Choose(static_cast<Fl_Choice*>(widget)->value());
        },
        this);
  }
  SetNative(NativeOf(w));
}

void TComboBox::SetItems(const std::vector<std::string>& Items) {
  FItems = Items;
  // New items clear the selection; no item shows until SetItemIndex chooses one.
  FItemIndex = -1;
  if (auto* w = static_cast<Fl_Choice*>(WidgetOf(this))) {
    w->clear();
    for (const std::string& item : FItems) w->add(MenuText(item).c_str());
    w->value(static_cast<const Fl_Menu_Item*>(nullptr));
    w->redraw();
  }
}

void TComboBox::SetItemIndex(int Value) {
  // Any index outside the items, such as 5 with three items, becomes -1 and clears the widget's
  // choice.
  FItemIndex = Value >= 0 && Value < static_cast<int>(FItems.size()) ? Value : -1;
  if (auto* w = static_cast<Fl_Choice*>(WidgetOf(this))) {
    if (FItemIndex < 0) {
      w->value(static_cast<const Fl_Menu_Item*>(nullptr));
    } else {
      w->value(FItemIndex);
    }
    w->redraw();
  }
}

// ---- TTrackBar ----

TTrackBar::TTrackBar(TControl* AParent, int ALeft, int ATop, int AWidth, int AHeight)
    : TControl(AParent, ALeft, ATop, AWidth, AHeight) {
  auto* w = AddWidget<TTrackBarWidget>(this);
  if (w) {
    // Whole steps, bounds from the current range, and a knob 12 percent of the track wide.
    w->step(1);
    w->bounds(FMin, FMax);
    w->slider_size(0.12);
    w->selection_color(kEmber);
    w->color(FL_BACKGROUND2_COLOR);
    w->callback(
        [](Fl_Widget* widget, void* self) {
          // The toolkit's value is rounded to the nearest whole position before SetPosition clamps
          // it.
          static_cast<TTrackBar*>(self)->SetPosition(static_cast<int>(std::lround(static_cast<Fl_Slider*>(widget)->value())));
        },
        this);
  }
  SetNative(NativeOf(w));
}

void TTrackBar::SetRange(int AMin, int AMax) {
  FMin = AMin;
  // A maximum below the minimum is raised to it, so SetRange(5, 2) gives 5..5; the position is
  // then clamped again and OnChange fires if that moves it.
  FMax = std::max(AMin, AMax);
  if (auto* w = static_cast<Fl_Slider*>(WidgetOf(this))) w->bounds(FMin, FMax);
  SetPosition(FPosition);
}

void TTrackBar::SetPosition(int Value) {
  const int p = std::clamp(Value, FMin, FMax);
  if (auto* w = static_cast<Fl_Slider*>(WidgetOf(this))) w->value(p);
  // The widget always shows the clamped value; OnChange fires only when the position changes.
  if (p == FPosition) return;
  FPosition = p;
  if (OnChange) OnChange(this);
}

void TTrackBar::SetFrequency(int Value) {
  FFrequency = Value;
  if (auto* w = dynamic_cast<TTrackBarWidget*>(WidgetOf(this))) {
    w->Frequency = Value;
    w->redraw();
  }
}

}  // namespace emberhall
