/*
 * Translates xkbcommon key symbols into the Windows virtual-key codes and key messages that the
 * rest of the program works with. VirtualKeyOf handles the contiguous ranges (letters, digits,
 * function keys, keypad digits) by arithmetic and every other key through a fixed lookup table.
 * KeyMessage calls it and fills a TMsg only when a virtual key exists.
 */
#include "platform/xkb/KeySyms.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <map>

namespace emberhall {

WPARAM VirtualKeyOf(uint32_t KeySym) {
  // Both cases land on the uppercase letter code: XKB_KEY_q gives 'A' + 16 = 'Q', and so does
  // XKB_KEY_Q.
  if (KeySym >= XKB_KEY_a && KeySym <= XKB_KEY_z) return 'A' + (KeySym - XKB_KEY_a);
  if (KeySym >= XKB_KEY_A && KeySym <= XKB_KEY_Z) return 'A' + (KeySym - XKB_KEY_A);
  if (KeySym >= XKB_KEY_0 && KeySym <= XKB_KEY_9) return '0' + (KeySym - XKB_KEY_0);
  // The code relies on F1 through F24 being consecutive both as keysyms and as virtual keys, so F5
  // becomes VK_F1 + 4.
  if (KeySym >= XKB_KEY_F1 && KeySym <= XKB_KEY_F24) return VK_F1 + (KeySym - XKB_KEY_F1);
  if (KeySym >= XKB_KEY_KP_0 && KeySym <= XKB_KEY_KP_9) return 0x60 + (KeySym - XKB_KEY_KP_0);
  // Built once, on the first call that gets past the ranges above; any keysym found neither in the
  // ranges nor here, such as an accented letter, yields 0.
  static const std::map<uint32_t, WPARAM> keys = {
      {XKB_KEY_BackSpace, VK_BACK},  {XKB_KEY_Tab, VK_TAB},          {XKB_KEY_Return, VK_RETURN},   {XKB_KEY_KP_Enter, VK_RETURN},
      {XKB_KEY_Shift_L, VK_SHIFT},   {XKB_KEY_Shift_R, VK_SHIFT},    {XKB_KEY_Control_L, VK_CONTROL}, {XKB_KEY_Control_R, VK_CONTROL},
      {XKB_KEY_Alt_L, VK_MENU},      {XKB_KEY_Alt_R, VK_MENU},       {XKB_KEY_Meta_L, VK_MENU},     {XKB_KEY_Pause, 0x13},
      {XKB_KEY_Caps_Lock, 0x14},     {XKB_KEY_Escape, VK_ESCAPE},    {XKB_KEY_space, VK_SPACE},     {XKB_KEY_Prior, 0x21},
      {XKB_KEY_Next, 0x22},          {XKB_KEY_End, 0x23},            {XKB_KEY_Home, 0x24},          {XKB_KEY_Left, 0x25},
      {XKB_KEY_Up, 0x26},            {XKB_KEY_Right, 0x27},          {XKB_KEY_Down, 0x28},          {XKB_KEY_Print, VK_SNAPSHOT},
      {XKB_KEY_Insert, 0x2D},        {XKB_KEY_Delete, 0x2E},         {XKB_KEY_Super_L, 0x5B},       {XKB_KEY_Super_R, 0x5C},
      {XKB_KEY_Menu, 0x5D},          {XKB_KEY_KP_Multiply, 0x6A},    {XKB_KEY_KP_Add, 0x6B},        {XKB_KEY_KP_Subtract, 0x6D},
      {XKB_KEY_KP_Decimal, 0x6E},    {XKB_KEY_KP_Divide, 0x6F},      {XKB_KEY_Num_Lock, 0x90},      {XKB_KEY_Scroll_Lock, 0x91},
      {XKB_KEY_semicolon, 0xBA},     {XKB_KEY_equal, 0xBB},          {XKB_KEY_comma, 0xBC},         {XKB_KEY_minus, 0xBD},
      {XKB_KEY_period, 0xBE},        {XKB_KEY_slash, 0xBF},          {XKB_KEY_grave, 0xC0},         {XKB_KEY_bracketleft, 0xDB},
      {XKB_KEY_backslash, 0xDC},     {XKB_KEY_bracketright, 0xDD},   {XKB_KEY_apostrophe, 0xDE},
  };
  auto it = keys.find(KeySym);
  return it == keys.end() ? 0 : it->second;
}

bool KeyMessage(uint32_t KeySym, bool Down, bool Alt, uint32_t KeyCode, TMsg& Message) {
  const WPARAM vk = VirtualKeyOf(KeySym);
  if (!vk) return false;
  // Alt_L, Alt_R and Meta_L all map to VK_MENU, so pressing Alt on its own already produces the
  // WM_SYSKEY* pair.
  const bool sys = Alt || vk == VK_MENU;
  Message.message = sys ? (Down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (Down ? WM_KEYDOWN : WM_KEYUP);
  Message.wParam = vk;
  // Example: a release with KeyCode 0x126 keeps only the low byte 0x26 and gives 0xC0260001; the
  // matching press gives 0x00260001.
  Message.lParam = static_cast<LPARAM>(1u | (KeyCode & 0xFF) << 16 | (Down ? 0u : 0xC0000000u));
  return true;
}

}  // namespace emberhall
