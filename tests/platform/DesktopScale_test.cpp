// The desktop's scale factor as read from its settings, and a layout at that
// scale: unchanged at 1.0, exactly doubled at 2.0, still touching between.
#include "platform/DesktopScale.h"

#include <gtest/gtest.h>

#include <vector>

#include "fireplace/DialogLayout.h"
#include "support/TestSupport.h"

namespace emberhall {
bool ReadScaleBytes(const uint8_t* Data, size_t Size);  // fuzz/ScaleTextTarget.cpp
namespace {

TEST(DesktopScale, ReadFromTheDesktopsSettingsInOrder) {
  struct Case { const char *gdk, *qt, *dpi; double scale; };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, 1.0},
      {nullptr, nullptr, "96", 1.0},
      {nullptr, nullptr, "192", 2.0},
      {nullptr, nullptr, " 144 ", 1.5},
      {nullptr, nullptr, "120.0", 1.25},
      {nullptr, nullptr, "72", 1.0},       // never smaller than designed
      {nullptr, nullptr, "9600", 4.0},     // nor beyond any desktop's
      {"2", nullptr, "96", 2.0},           // GDK_SCALE first
      {nullptr, "1.5", "192", 1.5},        // then QT_SCALE_FACTOR
      {"", "2", "96", 2.0},                // an empty variable is passed over
      {"two", nullptr, "192", 2.0},        // and so is one that is no number
      {nullptr, nullptr, "1e3", 1.0},
      {nullptr, nullptr, "-192", 1.0},
      {nullptr, nullptr, "0", 1.0},
      {nullptr, nullptr, "nan", 1.0},
      {nullptr, nullptr, "1.9.2", 1.0},
      {nullptr, nullptr, "192 ! a note", 2.0},  // the first word, as the font library reads it
      {nullptr, nullptr, "192\r", 2.0},
      {"2 x", nullptr, "96", 1.0},              // an environment variable is read whole
      {nullptr, nullptr, "9999999999999", 1.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(DesktopScale(c.gdk, c.qt, c.dpi), c.scale)
        << (c.gdk ? c.gdk : "-") << " " << (c.qt ? c.qt : "-") << " " << (c.dpi ? c.dpi : "-");
  EXPECT_DOUBLE_EQ(ScaleOfDpi(96), 1.0);
  EXPECT_DOUBLE_EQ(ScaleOfDpi(192), 2.0);
  EXPECT_DOUBLE_EQ(ScaleOfDpi(0), 1.0);
  // A 640 x 480 dialog stays on the screen: the scale comes down to fit, not below 1.
  struct Fit { double scale; int w, h; double fits; };
  for (const Fit f : {Fit{2, 1280, 1024, 2}, Fit{3, 1280, 1024, 2}, Fit{4, 3840, 2160, 4}, Fit{2, 800, 600, 1.25},
                      Fit{2, 640, 400, 1}, Fit{2, 0, 0, 2}})
    EXPECT_DOUBLE_EQ(ScaleThatFits(f.scale, f.w, f.h, 640, 480), f.fits) << f.scale << " " << f.w << "x" << f.h;
}

TEST(DesktopScale, TheDialogLayoutAtOneIsTodaysAndAtTwoIsDoubled) {
  namespace l = layout;
  const l::TBox boxes[] = {l::Preview, l::GroupGraphic, l::CheckBoxPowerSaving, l::GroupLivingFire, l::ButtonCancel,
                           l::TrackBarFlameDecay, l::LabelDecayMax, {0, 0, l::ClientWidth, l::ClientHeight}};
  for (const l::TBox& b : boxes) {
    const TScaledBox one = ScaleBox(b.Left, b.Top, b.Width, b.Height, 1.0);
    EXPECT_EQ(std::vector<int>({one.Left, one.Top, one.Width, one.Height}),
              std::vector<int>({b.Left, b.Top, b.Width, b.Height}));
    const TScaledBox two = ScaleBox(b.Left, b.Top, b.Width, b.Height, 2.0);
    EXPECT_EQ(std::vector<int>({two.Left, two.Top, two.Width, two.Height}),
              std::vector<int>({2 * b.Left, 2 * b.Top, 2 * b.Width, 2 * b.Height}));
  }
  // At a fractional scale neighbours still touch: edges are rounded, not sizes.
  for (const double s : {1.25, 1.5, 1.75, 3.0}) {
    const TScaledBox left = ScaleBox(8, 306, 157, 133, s), right = ScaleBox(165, 306, 8, 133, s);
    EXPECT_EQ(left.Left + left.Width, right.Left) << s;
  }
}

TEST(DesktopScale, EveryScaleSettingOfTheFuzzCorpusIsReadOrPassedOver) {
  const auto inputs = test::ReadFolderFiles(EMBERHALL_FUZZ_CORPUS "/scale");
  for (const test::TFolderFile& f : inputs) EXPECT_TRUE(ReadScaleBytes(f.Bytes.data(), f.Bytes.size())) << f.Path;
  EXPECT_GE(inputs.size(), 10u);
}

}  // namespace
}  // namespace emberhall
