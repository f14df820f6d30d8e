// Key events: keys from the window back-end, the press and release of one key code fed to
// its five consumers (key-down list, key-hit queue, BIOS keyboard buffer, port
// 60h, ON KEY table), the process keys (Pause, Break, Alt+Enter), the BIOS shift flags and
// the host's lock keys.

#include "runtime/console/keyboard/keyboard_internal.h"
#include "runtime/platform/platform.h"

namespace {

// The producers take turns per event; a soft key's text is typed by nested events on the
// same thread, which must not wait for themselves.
thread_local int producer_depth = 0;
struct ProducerTurn {
  ProducerTurn() {
    if (producer_depth++ == 0) key_producer_enter();
  }
  ~ProducerTurn() {
    if (--producer_depth == 0) key_producer_leave();
  }
  ProducerTurn(const ProducerTurn &) = delete;
  ProducerTurn &operator=(const ProducerTurn &) = delete;
};

void state_toggle(KeyCode state) {
  if (key_is_down(state))
    key_down_remove(state);
  else
    key_down_add(state);
}

// Which BIOS column a keystroke takes: Alt before Ctrl before Shift.
int modifier_column() {
  if (alt_is_down()) return KF_ALT;
  if (ctrl_is_down()) return KF_CTRL;
  if (shift_is_down()) return KF_SHIFT;
  return KF_PLAIN;
}

void keystroke_from_code(int32_t code, int32_t scan) {
  if (code >= 256)
    bios_buffer_store(0, uint8_t(code >> 8));
  else
    bios_buffer_store(uint8_t(code), uint8_t(scan));
}

// The BIOS buffer and port 60h part of a press.
void press_to_bios(KeyCode k, bool insert_was_down, bool scroll_was_down) {
  if (k == KEY_ZERO || (k >= 1 && k < 256)) {
    const int32_t c = k == KEY_ZERO ? 0 : k;
    const int32_t *r = key_table.record[c];
    if (r[KF_SCAN] == 0) {
      bios_buffer_store(uint8_t(c), 0);
      return;
    }
    port60_queue(uint8_t(r[KF_SCAN]));
    const int32_t code = r[modifier_column()];
    if (code != 0) keystroke_from_code(code, r[KF_SCAN]);
    return;
  }
  if (k > 0 && k < 65536) {
    if (k == KEY_INSERT && !insert_was_down && !shift_is_down() && !ctrl_is_down() &&
        !alt_is_down())
      state_toggle(KEY_STATE_INSERT);
    const int32_t *r = key_table.record[256 + ((k >> 8) & 0xFF)];
    if (r[KF_PLAIN] == 0) {
      bios_buffer_store(0, uint8_t(k >> 8));
      return;
    }
    port60_queue(uint8_t(r[KF_SCAN]));
    const int32_t code = r[modifier_column()];
    if (code != 0) keystroke_from_code(code, r[KF_SCAN]);
    return;
  }
  if (const int32_t scan = modifier_scan(k)) {
    if (k == KEY_SCROLL_LOCK && !scroll_was_down && !ctrl_is_down()) state_toggle(KEY_STATE_SCROLL);
    port60_queue(uint8_t(scan));
  }
}

bool is_modifier(KeyCode k) {
  return k == KEY_LEFT_SHIFT || k == KEY_RIGHT_SHIFT || k == KEY_LEFT_CTRL || k == KEY_RIGHT_CTRL ||
         k == KEY_LEFT_ALT || k == KEY_RIGHT_ALT;
}

// A press that controls the process goes nowhere else, and neither does its release.
void consume(KeyCode k) {
  swallow_key(k);
  bios_shift_flags_update();
  rt_control.key_wake.store(1);
}

}  // namespace

int32_t modifier_scan(KeyCode k) {
  switch (k) {
    case KEY_LEFT_SHIFT: return 0x2A;
    case KEY_RIGHT_SHIFT: return 0x36;
    case KEY_LEFT_CTRL:
    case KEY_RIGHT_CTRL: return 0x1D;
    case KEY_LEFT_ALT:
    case KEY_RIGHT_ALT: return 0x38;
    case KEY_NUM_LOCK: return 0x45;
    case KEY_CAPS_LOCK: return 0x3A;
    case KEY_SCROLL_LOCK: return 0x46;
    default: return 0;
  }
}

void bios_shift_flags_update() {
  uint8_t f1 = 0, f2 = 0, f3 = 0x10;
  if (key_is_down(KEY_RIGHT_SHIFT)) f1 |= 0x01;
  if (key_is_down(KEY_LEFT_SHIFT)) f1 |= 0x02;
  if (ctrl_is_down()) f1 |= 0x04;
  if (alt_is_down()) f1 |= 0x08;
  if (key_is_down(KEY_STATE_SCROLL)) f1 |= 0x10;
  if (key_is_down(KEY_NUM_LOCK)) f1 |= 0x20;
  if (key_is_down(KEY_CAPS_LOCK)) f1 |= 0x40;
  if (key_is_down(KEY_STATE_INSERT)) f1 |= 0x80;
  if (key_is_down(KEY_LEFT_CTRL)) f2 |= 0x01;
  if (key_is_down(KEY_LEFT_ALT)) f2 |= 0x02;
  if (key_is_down(KEY_SYSREQ_MARK)) f2 |= 0x04;
  if (key_is_down(KEY_PAUSE)) f2 |= 0x08;
  if (key_is_down(KEY_SCROLL_LOCK)) f2 |= 0x10;
  if (key_is_down(KEY_INSERT)) f2 |= 0x80;
  if (key_is_down(KEY_RIGHT_CTRL)) f3 |= 0x01;
  if (key_is_down(KEY_RIGHT_ALT)) f3 |= 0x02;
  real_byte_store(BIOS_SHIFT_FLAGS, f1);
  real_byte_store(BIOS_SHIFT_FLAGS_2, f2);
  real_byte_store(BIOS_KEYBOARD_FLAGS_3, f3);
}

void key_press_event(KeyCode k) {
  ProducerTurn turn;
  if (k == 0) k = KEY_ZERO;
  const bool insert_was_down = k == KEY_INSERT && key_is_down(KEY_INSERT);
  const bool scroll_was_down = k == KEY_SCROLL_LOCK && key_is_down(KEY_SCROLL_LOCK);
  key_down_add(k);

  // Break: ends the program, or tells a program that polls for it.
  if (k == KEY_BREAK || (k == KEY_SCROLL_LOCK && ctrl_is_down())) {
    if (rt_control.exit_polled.load())
      rt_control.exit_request.fetch_or(EXIT_REQUEST_BREAK);
    else
      rt_control.exit_now.store(1);
    consume(k);
    return;
  }
  // Pause: the event check holds the program until the next key.
  if (k == KEY_PAUSE || (k == KEY_NUM_LOCK && ctrl_is_down())) {
    rt_control.paused.fetch_or(PAUSED_BY_KEY);
    rt_control.event_pending.store(1);
    consume(k);
    return;
  }
  if (rt_control.paused.load() & PAUSED_BY_KEY) {
    rt_control.paused.fetch_and(uint8_t(~PAUSED_BY_KEY));
    consume(k);
    return;
  }
  if (k == 13 && alt_is_down()) {
    display_fullscreen_toggle();
    consume(k);
    return;
  }
  if (!soft_key_typing && on_key_match(k)) {
    bios_shift_flags_update();
    rt_control.key_wake.store(1);
    return;
  }
  if (soft_key_type(k)) {
    rt_control.key_wake.store(1);
    return;
  }
  key_hit_push(k, 0);
  press_to_bios(k, insert_was_down, scroll_was_down);
  bios_shift_flags_update();
  rt_control.key_wake.store(1);
}

void key_release_event(KeyCode k) {
  ProducerTurn turn;
  if (k == 0) k = KEY_ZERO;
  // A modifier is let go early when the focus goes or a key event shows it up; its own
  // release, coming after, must not reach the program a second time.
  const bool released_already = is_modifier(k) && !key_is_down(k);
  key_down_remove(k);
  if (!swallow_take(k) && !released_already) {
    key_hit_push(-k, 0);
    if (k >= 1 && k < 256) {
      const int32_t *r = key_table.record[k];
      if (r[KF_PLAIN] != 0) port60_queue(uint8_t(r[KF_SCAN] + 128));
    } else if (k > 0 && k < 65536) {
      const int32_t *r = key_table.record[256 + ((k >> 8) & 0xFF)];
      if (r[KF_PLAIN] != 0) port60_queue(uint8_t(r[KF_SCAN] + 128));
    } else if (const int32_t scan = modifier_scan(k)) {
      port60_queue(uint8_t(scan + 128));
    }
  }
  // The flags follow the key-down list even when the release itself is swallowed.
  bios_shift_flags_update();
}

// ---- what every key event carries ------------------------------------------------------------

namespace {
// A key event carries the modifiers held when it happened. A modifier the key-down list
// holds but the event does not was let go unseen, or its press came alone from another
// program (XSendEvent): it is released now, so a press without its release cannot hold it
// for ever (a held Alt turns every Enter into the full-screen toggle).
void release_modifiers_not_in(int modifiers) {
  static const struct {
    int bit;
    KeyCode left, right;
  } pairs[] = {{KEY_MOD_SHIFT, KEY_LEFT_SHIFT, KEY_RIGHT_SHIFT},
               {KEY_MOD_CTRL, KEY_LEFT_CTRL, KEY_RIGHT_CTRL},
               {KEY_MOD_ALT, KEY_LEFT_ALT, KEY_RIGHT_ALT}};
  for (const auto &p : pairs) {
    if (modifiers & p.bit) continue;
    for (KeyCode k : {p.left, p.right})
      if (key_is_down(k)) key_release_event(k);
  }
}
}  // namespace

void keyboard_modifiers_seen(int modifiers) {
  ProducerTurn turn;
  release_modifiers_not_in(modifiers);
}

void key_character_release(KeyCode c) {
  ProducerTurn turn;
  key_release_event(key_down_same_key(c));
}

// ---- start-up and the host's lock keys -------------------------------------------------------

void keyboard_startup() {
  on_key_startup();
  port60_reset();
}

void keyboard_reset() {
  ProducerTurn turn;
  on_key_reset();
  key_down_clear();
  key_hit_clear();
  bios_buffer_clear();
  port60_reset();
  bios_shift_flags_update();
}

void keyboard_seed_from_host() {
  ProducerTurn turn;
  struct Seed {
    HostKey host;
    int bit;
    KeyCode code;
  };
  static const Seed seeds[] = {
      {HOST_KEY_SCROLL_LOCK, HOST_KEY_TOGGLED, KEY_STATE_SCROLL},
      {HOST_KEY_SCROLL_LOCK, HOST_KEY_HELD, KEY_SCROLL_LOCK},
      {HOST_KEY_LEFT_SHIFT, HOST_KEY_HELD, KEY_LEFT_SHIFT},
      {HOST_KEY_RIGHT_SHIFT, HOST_KEY_HELD, KEY_RIGHT_SHIFT},
      {HOST_KEY_LEFT_CTRL, HOST_KEY_HELD, KEY_LEFT_CTRL},
      {HOST_KEY_RIGHT_CTRL, HOST_KEY_HELD, KEY_RIGHT_CTRL},
      {HOST_KEY_LEFT_ALT, HOST_KEY_HELD, KEY_LEFT_ALT},
      {HOST_KEY_RIGHT_ALT, HOST_KEY_HELD, KEY_RIGHT_ALT},
      {HOST_KEY_CAPS_LOCK, HOST_KEY_TOGGLED, KEY_CAPS_LOCK},
      {HOST_KEY_NUM_LOCK, HOST_KEY_TOGGLED, KEY_NUM_LOCK},
  };
  for (const Seed &s : seeds)
    if (platform_host_key_state(s.host) & s.bit) key_down_add(s.code);
  bios_shift_flags_update();
  key_hit_clear();
  bios_buffer_clear();
}

// Keys released while another window has the focus never reach this one, so losing the
// focus releases every key held here: a modifier let go elsewhere must not stay down (an
// Alt kept down would turn every later Enter into the full-screen toggle). The lock
// states are not keys and stay as they are.
void keyboard_focus_lost() {
  KeyCode held[64];
  int32_t n;
  {
    ProducerTurn turn;
    n = key_down_snapshot(held, 64);
    for (int32_t i = 0; i < n; ++i) {
      const KeyCode k = held[i];
      if (k == KEY_NUM_LOCK || k == KEY_CAPS_LOCK || k == KEY_STATE_SCROLL || k == KEY_STATE_INSERT)
        continue;
      key_release_event(k);
    }
  }
}

// Back in focus: the modifiers held now and the lock states are the host's, whatever
// happened to them elsewhere, before the next key is read. A modifier found held was
// pressed where the program did not see it: the program is not told of its release either.
void keyboard_focus_gained() {
  struct Modifier {
    HostKey host;
    KeyCode code;
  };
  static const Modifier modifiers[] = {
      {HOST_KEY_LEFT_SHIFT, KEY_LEFT_SHIFT}, {HOST_KEY_RIGHT_SHIFT, KEY_RIGHT_SHIFT},
      {HOST_KEY_LEFT_CTRL, KEY_LEFT_CTRL},   {HOST_KEY_RIGHT_CTRL, KEY_RIGHT_CTRL},
      {HOST_KEY_LEFT_ALT, KEY_LEFT_ALT},     {HOST_KEY_RIGHT_ALT, KEY_RIGHT_ALT},
  };
  bool held[6];
  for (int i = 0; i < 6; ++i)
    held[i] = (platform_host_key_state(modifiers[i].host) & HOST_KEY_HELD) != 0;
  {
    ProducerTurn turn;
    for (int i = 0; i < 6; ++i) {
      if (held[i]) {
        if (!key_is_down(modifiers[i].code)) swallow_key(modifiers[i].code);
        key_down_add(modifiers[i].code);
      } else
        key_down_remove(modifiers[i].code);
    }
    bios_shift_flags_update();
  }
  lock_key_sync();
}

void lock_key_sync() {
  // Ask the host first (one question for the three locks): the producers' turn is held
  // only while events are fed.
  const int toggles = platform_host_lock_toggles();
  auto toggled = [toggles](HostKey key) { return (toggles & (1 << key)) != 0; };
  const bool scroll_on = toggled(HOST_KEY_SCROLL_LOCK);
  const struct {
    KeyCode code;
    bool on;
  } locks[] = {{KEY_CAPS_LOCK, toggled(HOST_KEY_CAPS_LOCK)},
               {KEY_NUM_LOCK, toggled(HOST_KEY_NUM_LOCK)}};
  ProducerTurn turn;
  if (scroll_on != bool(key_is_down(KEY_STATE_SCROLL))) {
    state_toggle(KEY_STATE_SCROLL);
    bios_shift_flags_update();
  }
  for (const auto &lock : locks) {
    if (lock.on == bool(key_is_down(lock.code))) continue;
    if (lock.on)
      key_press_event(lock.code);
    else
      key_release_event(lock.code);
  }
}
