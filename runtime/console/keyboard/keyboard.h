// Keyboard events and the key buffers: key codes, the keyboard table, the code-page map,
// INKEY$, the key-hit queue, the keyboard port and ON KEY.
#pragma once
#include <atomic>
#include <cstdint>

#include "runtime/base/base.h"
#include "runtime/platform/platform.h"
#include "runtime/values/values.h"

// A key code: 1-255 a code page 437 character as typed, scan x 256 an extended key,
// 100000 and up modifier, lock and special keys, 200011-200013 internal states. Releases
// are the negated code in the key-hit queue. The window thread (and the main-loop thread
// for the lock keys) produces key events; the program thread consumes them.
using KeyCode = int32_t;
constexpr KeyCode KEY_PAUSE = HOST_KEY_PAUSE;  // 100019
constexpr KeyCode KEY_NUM_LOCK = 100300;       // down while Num Lock is on
constexpr KeyCode KEY_CAPS_LOCK = 100301;      // down while Caps Lock is on
constexpr KeyCode KEY_SCROLL_LOCK = 100302;    // the Scroll Lock key itself
constexpr KeyCode KEY_RIGHT_SHIFT = 100303, KEY_LEFT_SHIFT = 100304;
constexpr KeyCode KEY_RIGHT_CTRL = 100305, KEY_LEFT_CTRL = 100306;
constexpr KeyCode KEY_RIGHT_ALT = 100307, KEY_LEFT_ALT = 100308;
constexpr KeyCode KEY_SYSREQ_MARK = 100317;
constexpr KeyCode KEY_BREAK = HOST_KEY_BREAK;  // 100318
constexpr KeyCode KEY_STATE_SCROLL = 200011;   // Scroll Lock on (a state, never queued)
constexpr KeyCode KEY_STATE_INSERT = 200012;   // Insert mode on
constexpr KeyCode KEY_ZERO = 200013;           // stands for key code 0
constexpr KeyCode KEY_INSERT = 0x5200, KEY_DELETE = 0x5300;

// The keyboard table: records 0-255 by character, 256 + code / 256 for extended keys, 512-527
// the numeric keypad. Fields: own key, scan, BIOS code plain / Shift / Ctrl / Alt, then the
// keypad's Num Lock variants. A BIOS code of 256 or more is (0, code / 256); 0 = none.
constexpr int KEY_TABLE_RECORDS = 528;
enum KeyField {
  KF_KEY = 0,
  KF_SCAN,
  KF_PLAIN,
  KF_SHIFT,
  KF_CTRL,
  KF_ALT,
  KF_NUM,
  KF_NUM_SHIFT,
  KF_NUM_CTRL,
  KF_NUM_ALT
};
struct KeyTable {
  int32_t record[KEY_TABLE_RECORDS][10];
};
extern const KeyTable key_table;

void keyboard_startup();         // ON KEY presets, the key line's label source, port 60h
void keyboard_seed_from_host();  // host locks and held modifiers, empty buffers
// Forgets every key held, queued or swallowed and every ON KEY, user key and soft-key
// setting: the state start-up begins from (tests start each case from it).
void keyboard_reset();
void lock_key_sync();
// Window thread: the window lost the keyboard focus (every key held is released) or
// gained it (held modifiers and lock states are taken from the host).
void keyboard_focus_lost();
void keyboard_focus_gained();  // main-loop thread: follow the host's lock lights
// Alt+Enter, on the window thread: asks the presenter to enter full screen, or to leave
// it; returns at once (the display pipeline carries it out).
void display_fullscreen_toggle();
void key_press_event(KeyCode k);
void key_release_event(KeyCode k);
// Modifier bits a key event carries (the window back-end maps the window system's onto these).
constexpr int KEY_MOD_SHIFT = 1, KEY_MOD_CTRL = 2, KEY_MOD_ALT = 4;

// Calls the program's event routine (set by rt_set_event_routine) with a handler number
// and its argument; nothing when the program has none.
void program_event_call(int32_t handler, int64_t argument);

// The modifiers a key event other than a modifier's own carries (KEY_MOD_* bits): one the
// runtime holds down but the event does not was let go unseen, and is released now.
void keyboard_modifiers_seen(int modifiers);
// The release of the key that typed character c, whatever character the modifiers make of
// that key now (Shift let go before the letter).
void key_character_release(KeyCode c);

int32_t key_is_down(KeyCode k);
void bios_shift_flags_update();
BasicString *rt_inkey();  // INKEY$
// The function-key line's label of ON KEY slot n (runtime_hooks.soft_key_text): a temporary
// string, or null when the slot has no text.
BasicString *soft_key_label(int32_t slot);
int32_t rt_keyhit();  // next key-hit event, 0 when none
int32_t rt_keydown(int32_t code);
int32_t scancode_read();  // INP(&H60)

// ON KEY, KEY(n), KEY n, KEY LIST.
void rt_on_key(int32_t slot, int32_t handler, int64_t argument);
void rt_key_switch(int32_t slot, int32_t action);  // slot 0 = all; 1 ON, 2 OFF, 3 STOP
void rt_key_define(int32_t key, BasicString *text);
void rt_key_list();
