// The settings dialog of the main form: its controls, filling them from the
// live objects, and the handlers that change those objects at once.
#include <algorithm>
#include <string>
#include <vector>

#include "ProjectPages.h"
#include "app/ExecutePro.h"
#include "fireplace/DialogLayout.h"
#include "fireplace/FAbout.h"
#include "fireplace/FSettings.h"
#include "fireplace/FlameClasses.h"
#include "fireplace/GLClock.h"
#include "platform/Controls.h"
#include "platform/SysUtils.h"
#include "scene/SceneFonts.h"
#include "scene/SceneTextures.h"

namespace emberhall {

namespace {

const char* const kDepthHint = "Set 16 bits for speedup";
const char* const kResolutionHint = "Set 640x480 for speedup";
const char* const kDesktopHint = "Set Color Depth and Resolution from Desktop";
const char* const kAccelerationHint = "Enable If Screen Saver runs without Acceleration";
const char* const kPowerSavingHint =
    "Halves the frame rate (not below 15) on battery and when software renders the picture";
const char* const kFirelightHint = "The fire's light flickers on the walls with the flame";
const char* const kLogsHint = "Logs with glowing embers lie under the flame";
const char* const kSparksHint = "Now and then a spark rises from the fire";

const std::vector<std::string> kFireplaceItems = {"Vee type", "Rectangular type", "Cylindrical type"};
const std::vector<std::string> kFlameColorItems = {"Red Color", "Orange Color", "Yellow Color"};

// Bounds of a control relative to its parent, from its place on the client area.
template <class TControlClass, class... Args>
TControlClass* Place(TControl* Parent, const layout::TBox& Box, Args... args) {
  // Layout boxes are in client-area coordinates, and each parent's client origin is subtracted to
  // get bounds relative to that parent. For example, a group whose client area starts at (338, 4)
  // places LabelDepth's (348, 22) at (10, 18). Any extra arguments go to the control's constructor
  // after the four bounds.
  return new TControlClass(Parent, Box.Left - Parent->ClientLeft(), Box.Top - Parent->ClientTop(), Box.Width,
                           Box.Height, args...);
}

TPanel* Group(TControl* Parent, const layout::TBox& Box, const std::string& Caption) {
  // A group is a captioned panel that later controls use as their parent, so their boxes are
  // converted against the group's client origin rather than the form's.
  TPanel* group = Place<TPanel>(Parent, Box, true);
  group->SetCaption(Caption);
  return group;
}

TLabel* Label(TControl* Parent, const layout::TBox& Box, const std::string& Caption,
              TLabel::TAlignment Alignment = TLabel::taLeftJustify) {
  // The alignment goes to TLabel's constructor, and the caption is set afterwards. Labels created
  // with an empty caption are filled in by FillFlameControls.
  TLabel* label = Place<TLabel>(Parent, Box, Alignment);
  label->SetCaption(Caption);
  return label;
}

// Runs at the end of a scope, also when it is left by an exception.
template <class F>
struct TFinally {
  // The callable is stored by value, and the destructor calls it once when the object leaves its
  // scope, whether by return or by exception.
  F Run;
  ~TFinally() { Run(); }
};
// This guide lets TFinally{lambda} deduce F from the lambda, which is how FillDialog uses it.
template <class F>
TFinally(F) -> TFinally<F>;

}  // namespace

// ---- the controls ----

void TFormSettings::CreateControls() {
  // Controls go onto the form window's client panel. The preview panel comes from the window; it
  // is not created here.
  TPanel* client = FWindow->Client();
  PanelPreview = FWindow->PreviewPanel();
  // All check boxes share one handler and all buttons share another. CheckBoxClick and ButtonClick
  // tell senders apart by comparing them with the member pointers, so each member must hold the
  // pointer these helpers return.
  const TNotifyEvent checkBoxClick = [this](TObject* s) { CheckBoxClick(s); };
  const TNotifyEvent buttonClick = [this](TObject* s) { ButtonClick(s); };
  // A null Hint leaves the box without a tooltip. Every box uses the shared click handler.
  auto checkBox = [&](TControl* Parent, const layout::TBox& Box, const char* Caption, const char* Hint) {
    auto* box = Place<TCheckBox>(Parent, Box);
    box->SetCaption(Caption);
    if (Hint) box->SetHint(Hint);
    box->OnClick = checkBoxClick;
    return box;
  };
  auto button = [&](const layout::TBox& Box, const char* Caption) {
    auto* b = Place<TButton>(client, Box);
    b->SetCaption(Caption);
    b->OnClick = buttonClick;
    return b;
  };

  TPanel* graphic = Group(client, layout::GroupGraphic, "  Graphic options");
  Label(graphic, layout::LabelDepth, "Color Depth");
  // The mode combo boxes start empty. FillModeLists fills them from the display when the dialog is
  // filled.
  ComboBoxDepth = Place<TComboBox>(graphic, layout::ComboBoxDepth);
  ComboBoxDepth->SetHint(kDepthHint);
  ComboBoxDepth->OnChange = [this](TObject* s) { ComboBoxDepthChange(s); };
  Label(graphic, layout::LabelResolution, "Screen Size");
  ComboBoxResolution = Place<TComboBox>(graphic, layout::ComboBoxResolution);
  ComboBoxResolution->SetHint(kResolutionHint);
  ComboBoxResolution->OnChange = [this](TObject* s) { ComboBoxResolutionChange(s); };
  CheckBoxDesktop = checkBox(graphic, layout::CheckBoxDesktop, "Desktop Resolution", kDesktopHint);
  CheckBoxWaitSync = checkBox(graphic, layout::CheckBoxWaitSync, "Wait Sync", kDesktopHint);
  CheckBoxTrueTexturers = checkBox(graphic, layout::CheckBoxTrueTexturers, "True Color Textures", kAccelerationHint);
  CheckBoxSoftware = checkBox(graphic, layout::CheckBoxSoftware, "Software Rendering", kAccelerationHint);
  CheckBoxWideScreen = checkBox(graphic, layout::CheckBoxWideScreen, "WideScreen (16:9)", kAccelerationHint);
  CheckBoxFPS = checkBox(graphic, layout::CheckBoxFPS, "Display FPS", kAccelerationHint);

  TPanel* system = Group(client, layout::GroupSystem, "  System options");
  CheckBoxMouseMove = checkBox(system, layout::CheckBoxMouseMove, "Exit on Mouse Move", kAccelerationHint);
  CheckBoxRunAsProg = checkBox(system, layout::CheckBoxRunAsProg, "Run As Program", kAccelerationHint);
  CheckBoxPowerSaving = checkBox(system, layout::CheckBoxPowerSaving, "Save Power", kPowerSavingHint);

  CreateClockAndSoundControls(client);
  CreateFlameControls(client);

  TPanel* living = Group(client, layout::GroupLivingFire, "  Living fire");
  CheckBoxFirelight = checkBox(living, layout::CheckBoxFirelight, "Firelight", kFirelightHint);
  CheckBoxLogs = checkBox(living, layout::CheckBoxLogs, "Logs", kLogsHint);
  CheckBoxSparks = checkBox(living, layout::CheckBoxSparks, "Sparks", kSparksHint);

  ButtonPreview = button(layout::ButtonPreview, "Preview");
  ButtonAbout = button(layout::ButtonAbout, "About");
  ButtonHelp = button(layout::ButtonHelp, "Help");
  ButtonFeedBack = button(layout::ButtonFeedBack, "Newslatter");
  // The newsletter button is shown only when the page text has at least one character.
  ButtonFeedBack->SetVisible(*ProjectNewsletterPage != '\0');
  ButtonOk = button(layout::ButtonOk, "OK");
  ButtonOk->SetDefault(true);
  ButtonCancel = button(layout::ButtonCancel, "Cancel");
  // FormShow centres the form, but only in the dialog modes.
  OnShow = [this](TObject* s) { FormShow(s); };
}

void TFormSettings::CreateClockAndSoundControls(TControl* Client) {
  TPanel* clock = Group(Client, layout::GroupClock, "  Clock Options");
  const TNotifyEvent clockClick = [this](TObject* s) { RadioButtonClockClick(s); };
  // Tag carries the clock mode, 0 for none, 1 for 24-hour and 2 for 12-hour. RadioButtonClockClick
  // passes it to the clock, and FillDialog checks the button whose mode matches.
  auto radio = [&](const layout::TBox& Box, const char* Caption, int Tag) {
    auto* r = Place<TRadioButton>(clock, Box);
    r->SetCaption(Caption);
    r->Tag = Tag;
    r->OnClick = clockClick;
    return r;
  };
  RadioButtonClockNone = radio(layout::RadioButtonClockNone, "None", 0);
  RadioButton24Hour = radio(layout::RadioButton24Hour, "24-Hour", 1);
  RadioButton12Hour = radio(layout::RadioButton12Hour, "12-Hour", 2);

  TPanel* sound = Group(Client, layout::GroupSound, "  Sound options");
  // The sound box has its own handler instead of CheckBoxClick, because toggling it also starts or
  // stops playback.
  CheckBoxSound = Place<TCheckBox>(sound, layout::CheckBoxSound);
  CheckBoxSound->SetCaption("Enable Sound");
  CheckBoxSound->OnClick = [this](TObject* s) { CheckBoxSoundClick(s); };
}

void TFormSettings::CreateFlameControls(TControl* Client) {
  TPanel* firebox = Group(Client, layout::GroupFirebox, "  Firebox Style");
  ComboBoxFireplace = Place<TComboBox>(firebox, layout::ComboBoxFireplace);
  // The items are set here and again in FillFlameControls. The item's position in the list is the
  // index that SelectFireplace receives.
  ComboBoxFireplace->SetItems(kFireplaceItems);
  ComboBoxFireplace->OnChange = [this](TObject* s) { ComboBoxFireplaceChange(s); };

  TPanel* color = Group(Client, layout::GroupFlameColor, "  Flame Color");
  ComboBoxFlameColor = Place<TComboBox>(color, layout::ComboBoxFlameColor);
  ComboBoxFlameColor->SetItems(kFlameColorItems);
  ComboBoxFlameColor->OnChange = [this](TObject* s) { ComboBoxFlameColorChange(s); };

  TPanel* width = Group(Client, layout::GroupFlameWidth, "  Flame Width");
  TrackBarFlameWidth = Place<TTrackBar>(width, layout::TrackBarFlameWidth);
  // The position is a percentage with ticks every 5. FlameWidthAt maps it to flame cells: position
  // 75 gives (75 - 50) * 100 / 50 + 120 = 170.
  TrackBarFlameWidth->SetRange(50, 100);
  TrackBarFlameWidth->SetFrequency(5);
  TrackBarFlameWidth->OnChange = [this](TObject* s) { TrackBarFlameWidthChange(s); };
  Label(width, layout::LabelWidthMin, "50%");
  LabelFlameWidth = Label(width, layout::LabelFlameWidth, "", TLabel::taCenter);
  Label(width, layout::LabelWidthMax, "100%", TLabel::taRightJustify);

  TPanel* decay = Group(Client, layout::GroupFlameDecay, "  Flame Decay");
  TrackBarFlameDecay = Place<TTrackBar>(decay, layout::TrackBarFlameDecay);
  // The decay bar's position is used directly as Flame->Decay, from 1 to 5.
  TrackBarFlameDecay->SetRange(1, 5);
  TrackBarFlameDecay->SetFrequency(1);
  TrackBarFlameDecay->OnChange = [this](TObject* s) { TrackBarFlameDecayChange(s); };
  Label(decay, layout::LabelDecayMin, "1");
  LabelFlameDecay = Label(decay, layout::LabelFlameDecay, "", TLabel::taCenter);
  Label(decay, layout::LabelDecayMax, "5", TLabel::taRightJustify);
}

// ---- filling ----

void TFormSettings::SetFormEnabled(bool Value) {
  // Both the form object and its toolkit window are switched, so the controls stop taking input
  // while the dialog is being filled.
  Enabled = Value;
  FWindow->SetEnabled(Value);
}

void TFormSettings::FillDialog() {
  // While DialogReady is false, the change handlers that check it return at once. SetItems and
  // SetChecked calls that fire OnChange or OnClick during filling therefore do not write back into
  // the display, the scene or the flame. TFinally restores both the flag and the enabled state
  // even if a step throws.
  DialogReady = false;
  SetFormEnabled(false);
  TFinally ready{[this] {
    DialogReady = true;
    SetFormEnabled(true);
  }};
  FillModeLists();
  CheckBoxDesktop->SetChecked(GLDisplay->DesktopOnly);
  // With no texture list the box stays unchecked. CheckBoxClick then ignores clicks on it.
  CheckBoxTrueTexturers->SetChecked(SceneTextures && SceneTextures->ColorBit == cb32Bit);
  FWindow->SetCaption(GLScreenSaver->Title + " v" + GLScreenSaver->VersionText());
  TCustomAppOpenGL& context = *GLScreenSaver->Context;
  // Any nonzero swap interval shows as checked. A click writes back exactly 1 or 0.
  CheckBoxWaitSync->SetChecked(context.SwapInterval != 0);
  // Software rendering can be toggled only when the context reports accelerated formats to switch
  // between.
  CheckBoxSoftware->SetEnabled(context.HasAcceleratedFormats());
  CheckBoxSoftware->SetChecked(context.IsGeneric());
  CheckBoxMouseMove->SetChecked(GLScreenSaver->MouseMoveExit);
  CheckBoxRunAsProg->SetChecked(GLScreenSaver->RunAsProgram);
  CheckBoxWideScreen->SetChecked(GLScreenSaver->Viewport->WideScreen);
  // The depth and size lists are disabled while the desktop's mode is used.
  ComboBoxDepth->SetEnabled(!CheckBoxDesktop->Checked());
  ComboBoxResolution->SetEnabled(!CheckBoxDesktop->Checked());
  ComboBoxFireplace->SetEnabled(true);
  ComboBoxFlameColor->SetEnabled(true);
  const TGLClock* clock = Clock();
  // Without a clock the mode counts as 0, so "None" is checked.
  const int32_t clockMode = clock ? clock->ClockMode : 0;
  RadioButtonClockNone->SetChecked(clockMode == 0);
  RadioButton24Hour->SetChecked(clockMode == 1);
  RadioButton12Hour->SetChecked(clockMode == 2);
  CheckBoxFPS->SetChecked(FPSText && FPSText->Visible);
  // This step may change the flame or the selected styles, so it runs under the same guard as the
  // rest.
  FillFlameControls();
  CheckBoxSound->SetChecked(CrackleSound);
  CheckBoxPowerSaving->SetChecked(GLScreenSaver->PowerSaving);
  CheckBoxFirelight->SetChecked(Living.Firelight());
  CheckBoxLogs->SetChecked(Living.Logs());
  CheckBoxSparks->SetChecked(Living.SparksOn());
}

// One vector is reused for both lists. The selections come from the display's current indices, so
// they follow its full-screen mode.
void TFormSettings::FillModeLists() {
  std::vector<std::string> items;
  GLDisplay->FillDepthList(items);
  ComboBoxDepth->SetItems(items);
  items.clear();
  GLDisplay->FillSizeList(items);
  ComboBoxResolution->SetItems(items);
  ComboBoxDepth->SetItemIndex(GLDisplay->DepthIndex());
  ComboBoxResolution->SetItemIndex(GLDisplay->SizeIndex());
}

// A stored value outside what a control offers shows as the nearest value
// it offers, and that value is put into effect, so OK stores what is shown.
void TFormSettings::FillFlameControls() {
  ComboBoxFireplace->SetItems(kFireplaceItems);
  const int32_t last = static_cast<int32_t>(kFireplaceItems.size()) - 1;
  // An out-of-range stored index is pulled to the nearest item and applied through
  // SelectFireplace, which also updates FireplaceIndex. For example, 7 becomes 2 and -1 becomes 0.
  const int32_t fireplace = std::clamp<int32_t>(FireplaceIndex, 0, last);
  if (fireplace != FireplaceIndex) SelectFireplace(fireplace);
  ComboBoxFireplace->SetItemIndex(fireplace);

  ComboBoxFlameColor->SetItems(kFlameColorItems);
  const int32_t color = std::clamp<int32_t>(FlameColorIndex, 0, static_cast<int32_t>(kFlameColorItems.size()) - 1);
  if (color != FlameColorIndex) SelectFlameColor(color);
  ComboBoxFlameColor->SetItemIndex(color);
  // FlameColorIndex is read after the clamp, because SelectFlameColor has already updated it.
  SetClockColor(FlameColorIndex);

  // WidthPosition inverts FlameWidthAt: a width of 170 gives (170 - 120) * 50 / 100 + 50 = 75. A
  // width of 300 asks for position 140. If the bar holds a different position, the flame is given
  // the width of the position shown, such as FlameWidthAt(100) = 220.
  const int widthPosition = WidthPosition(Flame->FlameWidth);
  TrackBarFlameWidth->SetPosition(widthPosition);
  if (TrackBarFlameWidth->Position() != widthPosition) Flame->SetFlameWidth(FlameWidthAt(TrackBarFlameWidth->Position()));
  TrackBarFlameDecay->SetPosition(Flame->Decay);
  // Decay is handled the same way: if the bar does not hold the stored value, the flame takes the
  // bar's value.
  if (TrackBarFlameDecay->Position() != Flame->Decay) Flame->Decay = TrackBarFlameDecay->Position();
  LabelFlameWidth->SetCaption(IntToStr(TrackBarFlameWidth->Position()) + "%");
  LabelFlameDecay->SetCaption(IntToStr(TrackBarFlameDecay->Position()));
}

void TFormSettings::FormShow(TObject*) {
  // Only the dialog modes centre the form. Other runs leave its placement to the host.
  if (GLScreenSaver->Mode == smNone || GLScreenSaver->Mode == smConfigure) GLScreenSaver->CenterMainForm();
}

// ---- change handlers ----

void TFormSettings::ComboBoxDepthChange(TObject*) {
  if (!DialogReady) return;
  // The size list depends on the chosen depth, so it is refilled and reselected from the display
  // after the depth text is applied.
  GLDisplay->GetFullScreenMode().SetDepthText(ComboBoxDepth->Text());
  std::vector<std::string> sizes;
  GLDisplay->FillSizeList(sizes);
  ComboBoxResolution->SetItems(sizes);
  ComboBoxResolution->SetItemIndex(GLDisplay->SizeIndex());
}

void TFormSettings::ComboBoxResolutionChange(TObject*) {
  if (!DialogReady) return;
  GLDisplay->GetFullScreenMode().SetSizeText(ComboBoxResolution->Text());
}

void TFormSettings::CheckBoxClick(TObject* Sender) {
  if (!DialogReady) return;
  // Only check boxes are given this handler, which makes the downcast hold.
  auto* box = static_cast<TCheckBox*>(Sender);
  const bool checked = box->Checked();
  TCustomAppOpenGL& context = *GLScreenSaver->Context;
  if (box == CheckBoxDesktop) {
    GLDisplay->DesktopOnly = checked;
    ComboBoxDepth->SetEnabled(!checked);
    ComboBoxResolution->SetEnabled(!checked);
    // The desktop's depth may differ from the chosen one: the sizes follow the depth shown.
    FillModeLists();
  } else if (box == CheckBoxWaitSync) {
    context.SwapInterval = checked ? 1 : 0;
  } else if (box == CheckBoxTrueTexturers) {
    // Without a texture list, the click has no effect.
    if (!SceneTextures) return;
    SceneTextures->ColorBit = checked ? cb32Bit : cb16Bit;
    // Applying new texture settings re-creates the flame's texture. That is why the render step
    // sets its alpha cut again on every frame.
    SceneTextures->UpdateTextureSettings();
  } else if (box == CheckBoxSoftware) {
    context.SetGeneric(checked);
  } else if (box == CheckBoxRunAsProg) {
    GLScreenSaver->RunAsProgram = checked;
  } else if (box == CheckBoxMouseMove) {
    GLScreenSaver->MouseMoveExit = checked;
  } else if (box == CheckBoxFPS) {
    if (FPSText) FPSText->SetVisible(checked);
  } else if (box == CheckBoxWideScreen) {
    // SetWideScale divides by the current WideScale before multiplying, so toggling restores the
    // coordinates. For example, S = 0.5 becomes 0.5 * 16 / 9 ≈ 0.889, and unchecking returns it to
    // 0.5.
    SetWideScale(checked ? kWideScreenScale : 1.0f);
    // What the preview shows is what OK stores.
    GLScreenSaver->Viewport->WideScreen = checked;
  } else if (box == CheckBoxPowerSaving) {
    GLScreenSaver->PowerSaving = checked;
  } else if (box == CheckBoxFirelight) {
    Living.SetFirelight(checked);
  } else if (box == CheckBoxLogs) {
    Living.SetLogs(checked);
  } else if (box == CheckBoxSparks) {
    Living.SetSparks(checked);
  }
}

void TFormSettings::RadioButtonClockClick(TObject* Sender) {
  // The radio's Tag is the clock mode given to the clock.
  if (TGLClock* clock = Clock()) clock->SetClockMode(static_cast<TRadioButton*>(Sender)->Tag);
}

void TFormSettings::ComboBoxFireplaceChange(TObject*) {
  if (!DialogReady) return;
  // SelectFireplace swaps the fireplace's mesh, records the index, and tells the living fire about
  // the new firebox.
  SelectFireplace(ComboBoxFireplace->ItemIndex());
}

void TFormSettings::ComboBoxFlameColorChange(TObject*) {
  if (!DialogReady) return;
  SelectFlameColor(ComboBoxFlameColor->ItemIndex());
  // The clock's digits take the red-orange shade for index % 3.
  SetClockColor(ComboBoxFlameColor->ItemIndex());
}

void TFormSettings::TrackBarFlameWidthChange(TObject*) {
  if (!DialogReady) return;
  // The flame is given the cell width of the new position, and the label shows the percentage.
  Flame->SetFlameWidth(FlameWidthAt(TrackBarFlameWidth->Position()));
  LabelFlameWidth->SetCaption(IntToStr(TrackBarFlameWidth->Position()) + "%");
}

void TFormSettings::TrackBarFlameDecayChange(TObject*) {
  if (!DialogReady) return;
  Flame->Decay = TrackBarFlameDecay->Position();
  LabelFlameDecay->SetCaption(IntToStr(TrackBarFlameDecay->Position()));
}

void TFormSettings::CheckBoxSoundClick(TObject*) {
  if (!DialogReady) return;
  CrackleSound = CheckBoxSound->Checked();
  // PlayCrackle also needs the sound object, so re-checking the box plays only while the sound
  // exists.
  if (CrackleSound) {
    PlayCrackle();
  } else {
    StopCrackle();
  }
}

// ---- buttons ----

void TFormSettings::ButtonClick(TObject* Sender) {
  if (Sender == ButtonPreview) {
    // The preview button switches the display to full screen.
    GLDisplay->SetFullScreen(true);
  } else if (Sender == ButtonAbout) {
    ShowAboutBox();
  } else if (Sender == ButtonHelp) {
    GLScreenSaver->ShowHelp();
  } else if (Sender == ButtonOk) {
    // Every control has already been applied to the live objects. The host's save calls
    // GLScreenSaverSaveOptions to write them, and then the form closes.
    GLScreenSaver->SaveOptions();
    Close();
  } else if (Sender == ButtonCancel) {
    // Cancel closes without saving, so the stored options keep their earlier values.
    Close();
  } else if (Sender == ButtonFeedBack) {
    OpenWebPage(ProjectNewsletterPage);
  }
}

void TFormSettings::ShowAboutBox() {
  // The about box is modal and lives on the stack with the form window as its owner. Its picture
  // is captured from the host's current rendering.
  TAboutBox box(FWindow.get(), GLScreenSaver->Title);
  box.WebPage = ProjectWebPage;
  box.SetPicture(CapturePreview(*GLScreenSaver));
  box.ShowAbout(GLScreenSaver->VersionText(), AboutComments(*GLScreenSaver->Context));
}

}  // namespace emberhall
