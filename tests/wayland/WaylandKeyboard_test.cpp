// Keys of a Wayland seat through the user's keymap, as the compositor sends
// it: the messages the screensaver's logic reads.
#include "platform/wayland/WaylandKeyboard.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <string>

using namespace emberhall;

namespace {

// The keymap text a compositor would send for this layout, and the mask of Alt in it.
std::string KeymapText(const char* Layout, uint32_t& AltMask) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names{"evdev", "pc105", Layout, "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  std::string text;
  if (keymap) {
    char* s = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    text = s ? s : "";
    free(s);
    AltMask = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_ALT);
    xkb_keymap_unref(keymap);
  }
  xkb_context_unref(context);
  return text;
}

// evdev key codes (linux/input-event-codes.h)
constexpr uint32_t KEY_ESC = 1, KEY_2 = 3, KEY_Y = 21, KEY_A = 30, KEY_LEFTALT = 56, KEY_F4 = 62, KEY_SYSRQ = 99,
                   KEY_FN_UNKNOWN = 0x1d0;

TEST(WaylandKeyboard, KeysMeanWhatTheUsersLayoutSays) {
  TWaylandKeyboard keyboard;
  TMsg m{};
  EXPECT_FALSE(keyboard.Translate(KEY_A, true, m)) << "no keymap yet";
  EXPECT_FALSE(keyboard.SetKeymap("not a keymap"));
  uint32_t alt = 0;
  const std::string us = KeymapText("us", alt), de = KeymapText("de", alt);
  ASSERT_FALSE(us.empty()) << "xkb-data is missing";
  ASSERT_TRUE(keyboard.SetKeymap(us));
  struct Case {
    const char* Name;
    uint32_t Key;
    bool Pressed;
    uint32_t Modifiers;
    uint32_t Message;
    WPARAM VirtualKey;
  } cases[] = {
      {"a letter", KEY_A, true, 0, WM_KEYDOWN, 'A'},
      {"its release", KEY_A, false, 0, WM_KEYUP, 'A'},
      {"Escape", KEY_ESC, true, 0, WM_KEYDOWN, VK_ESCAPE},
      {"Print Screen", KEY_SYSRQ, false, 0, WM_KEYUP, VK_SNAPSHOT},
      {"a shifted digit is the digit's key", KEY_2, true, 1u /* Shift */, WM_KEYDOWN, '2'},
      {"Alt itself", KEY_LEFTALT, true, 0, WM_SYSKEYDOWN, VK_MENU},
      {"Alt+F4", KEY_F4, true, alt, WM_SYSKEYDOWN, VK_F1 + 3},
  };
  for (const Case& c : cases) {
    keyboard.SetModifiers(c.Modifiers, 0, 0, 0);
    m = {};
    ASSERT_TRUE(keyboard.Translate(c.Key, c.Pressed, m)) << c.Name;
    EXPECT_EQ(m.message, c.Message) << c.Name;
    EXPECT_EQ(m.wParam, c.VirtualKey) << c.Name;
    EXPECT_EQ(static_cast<uint32_t>(m.lParam) >> 30, c.Pressed ? 0u : 3u) << c.Name;
  }
  keyboard.SetModifiers(0, 0, 0, 0);
  EXPECT_FALSE(keyboard.Translate(KEY_FN_UNKNOWN, true, m)) << "a key without a symbol";
  // The same key code in another layout: German keyboards have Z where US ones have Y.
  ASSERT_TRUE(keyboard.SetKeymap(de));
  ASSERT_TRUE(keyboard.Translate(KEY_Y, true, m));
  EXPECT_EQ(m.wParam, 'Z');
}

}  // namespace
