#include "runtime/input/mkb.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/core/env_switches.h"
#include "runtime/input/mkb_bindings.h"

// Every event and every poll reads and writes this record; the capture thread and the pollers
// meet on its atomics. The feed's taken presses, the motion sample and the cursor's bookkeeping
// belong to the poller.
struct MkbCapture {
  MkbConfig config;
  MkbHostOps ops;
  std::atomic<bool> thread_started{false};
  std::atomic<bool> thread_running{false};
  std::atomic<int> captured{1};
  std::atomic<long> dx{0}, dy{0};
  std::atomic<int> wheel[2] = {0, 0};
  std::atomic<uint32_t> buttons_held{0};
  std::atomic<uint32_t> buttons_pressed[2] = {0, 0};
  std::atomic<uint8_t> keys_held[256] = {};
  std::atomic<uint8_t> keys_pressed[2][256] = {};
  std::atomic<uint32_t> activity{0};
  std::atomic<uint32_t> packet{0};
  double sample_time = -1e18;
  long sample_dx = 0, sample_dy = 0;
  // What the last feed fill carried, taken when the title has read it.
  uint32_t feed_buttons = 0;
  int feed_wheel = 0;
  uint8_t feed_keys[256] = {};
  MkbCursor cursor;
};

namespace {

std::atomic<MkbCapture*> s_current{nullptr};
// In force without a capture (the key-cap prompts ask for them too).
const MkbBindings kDefaultBindings = mkb_bindings_defaults();

MkbCapture* current() { return s_current.load(std::memory_order_acquire); }

bool in_front(const MkbCapture& m) { return m.ops.in_front != nullptr && m.ops.in_front(); }

void cursor(const MkbCapture& m, int want) {
  if (m.ops.cursor_update != nullptr) m.ops.cursor_update(want);
}

double now_ms(const MkbCapture& m) { return m.ops.now_ms != nullptr ? m.ops.now_ms() : 0; }

bool key_on(const uint8_t* held, const uint8_t* pressed, int k) {
  return held[k] != 0 || pressed[k] != 0;
}

void prompts_use_keyboard(const MkbCapture& m) {
  if (pad_prompt_mode() != 1 && in_front(m)) pad_prompts_use_keyboard();
}

}  // namespace

// The bindings' reading lives in mkb_bindings.cpp, which the launcher builds in too; the
// environment and the program's path are the game program's.
MkbBindings mkb_bindings_from_switches() {
  MkbBindings bindings = mkb_bindings_defaults();
  const struct {
    EnvSwitch sw;
    const char* key;
  } overrides[] = {
      {EnvSwitch::kMkbSens, "sens"},        {EnvSwitch::kMkbDz, "dz"},
      {EnvSwitch::kMkbAcc, "acc"},          {EnvSwitch::kMkbFull, "full"},
      {EnvSwitch::kMkbInvertY, "invert_y"}, {EnvSwitch::kMkbSwapSticks, "swap_sticks"},
  };
  for (const auto& o : overrides) {
    const char* v = env_text(o.sw);
    if (v != nullptr && v[0] != '\0') mkb_setting(bindings, o.key, v);
  }
  const char* ini = env_text(EnvSwitch::kMkbIni);
  if (ini != nullptr && ini[0] != '\0') {
    mkb_bindings_load_file(bindings, ini);
    return bindings;
  }
  // mkb.ini in the program's folder, whatever the length of its path (the file calls take it in
  // its long form, in which "..\" is resolved first).
  const char* program = mkb_program_path();
  if (program == nullptr || program[0] == '\0') return bindings;
  const std::string path = std::string(program) + "\\..\\mkb.ini";
  mkb_bindings_load_file(bindings, path.c_str());
  return bindings;
}

MkbConfig mkb_config_from_switches() {
  MkbConfig config;
  config.enabled = env_flag(EnvSwitch::kMkb);
  config.bindings = mkb_bindings_from_switches();
  return config;
}

const MkbBindings& mkb_bindings() {
  const MkbCapture* m = current();
  return m != nullptr ? m->config.bindings : kDefaultBindings;
}

MkbCapture* mkb_capture_create(const MkbConfig& config, const MkbHostOps& ops) {
  auto* m = new MkbCapture;
  m->config = config;
  m->ops = ops;
  return m;
}

void mkb_capture_destroy(MkbCapture* capture) {
  if (capture == nullptr) return;
  MkbCapture* expected = capture;
  s_current.compare_exchange_strong(expected, nullptr);
  delete capture;
}

void mkb_capture_set_current(MkbCapture* capture) { s_current.store(capture, std::memory_order_release); }

MkbCapture* mkb_capture_current() { return current(); }

MkbCursor* mkb_cursor() {
  MkbCapture* m = current();
  return m != nullptr ? &m->cursor : nullptr;
}

int mkb_start() {
  MkbCapture* m = current();
  if (m == nullptr || !m->config.enabled) return 0;
  if (!m->thread_started.exchange(true)) {
    if (m->ops.start_thread != nullptr) m->ops.start_thread();
  }
  return 1;
}

bool mkb_capture_active() {
  MkbCapture* m = current();
  return mkb_start() == 1 && m->thread_running.load() && m->captured.load() != 0 && in_front(*m);
}

void mkb_set_thread_running(bool running) {
  if (MkbCapture* m = current()) m->thread_running.store(running);
}
bool mkb_thread_running() {
  MkbCapture* m = current();
  return m != nullptr && m->thread_running.load();
}
bool mkb_captured() {
  MkbCapture* m = current();
  return m != nullptr && m->captured.load() != 0;
}
uint32_t mkb_activity_count() {
  MkbCapture* m = current();
  return m != nullptr ? m->activity.load() : 0;
}

void mkb_prompts_use_keyboard() {
  if (MkbCapture* m = current()) prompts_use_keyboard(*m);
}

void mkb_on_mouse(long dx, long dy, bool relative, uint32_t flags, int16_t wheel_data) {
  MkbCapture* m = current();
  if (m == nullptr) return;
  if (relative) {
    m->dx.fetch_add(dx);
    m->dy.fetch_add(dy);
    if (std::labs(dx) + std::labs(dy) > 6) prompts_use_keyboard(*m);
  }
  if (flags & 0x555) prompts_use_keyboard(*m);
  if ((flags & 0x155) && in_front(*m)) m->activity.fetch_add(1);
  static const uint32_t kDown[5] = {0x1, 0x4, 0x10, 0x40, 0x100};
  static const uint32_t kUp[5] = {0x2, 0x8, 0x20, 0x80, 0x200};
  for (int i = 0; i < 5; ++i) {
    if (flags & kDown[i]) {
      m->buttons_held.fetch_or(1u << i);
      for (auto& p : m->buttons_pressed) p.fetch_or(1u << i);
    }
    if (flags & kUp[i]) m->buttons_held.fetch_and(~(1u << i));
  }
  if (flags & 0x400) {
    for (auto& w : m->wheel) w.fetch_add(wheel_data / 120);
  }
}

void mkb_on_key(uint32_t vk, bool down, bool keydown_plain) {
  MkbCapture* m = current();
  if (m == nullptr) return;
  if (down) {
    prompts_use_keyboard(*m);
    const bool was_held = vk < 256 && m->keys_held[vk].load() != 0;
    if (!was_held && in_front(*m)) {
      std::fprintf(stderr, "  [MKB] key %02X down\n", vk);
      m->activity.fetch_add(1);
    }
    if (vk == 0) return;
    if (vk < 256) {
      for (auto& p : m->keys_pressed) p[vk].store(1);
    }
    if (vk == 0x78 && keydown_plain && !was_held) {
      const bool was_captured = m->captured.load() != 0;
      m->captured.store(was_captured ? 0 : 1);
      std::fprintf(stderr, "  [MKB] %s\n", was_captured ? "released (F9)" : "captured");
    }
  }
  if (vk >= 1 && vk <= 255) m->keys_held[vk].store(down ? 1 : 0);
}

bool mkb_binding_active(int binding, uint32_t buttons, int wheel, const uint8_t* held,
                        const uint8_t* pressed) {
  const int* inputs = mkb_bindings().inputs[binding];
  for (int i = 0; i < kMkbInputsPerBinding && inputs[i] != 0; ++i) {
    const int c = inputs[i];
    if (c < 256) {
      bool on;
      if (c == 0x10) {
        on = key_on(held, pressed, 0xA0) || key_on(held, pressed, 0xA1);
      } else if (c == 0x11) {
        on = key_on(held, pressed, 0xA2) || key_on(held, pressed, 0xA3);
      } else if (c == 0x12) {
        on = key_on(held, pressed, 0xA4) || key_on(held, pressed, 0xA5);
      } else {
        on = key_on(held, pressed, c);
      }
      if (on) return true;
    } else if (c == kMkbWheelUp) {
      if (wheel > 0) return true;
    } else if (c == kMkbWheelDown) {
      if (wheel < 0) return true;
    } else if (buttons & (1u << ((c - 1) & 31))) {
      return true;
    }
  }
  return false;
}

void mkb_stick_curve(double x, double y, int* out_x, int* out_y) {
  const MkbSettings& s = mkb_bindings().settings;
  const double m = std::sqrt(x * x + y * y);
  if (m <= 0) {
    *out_x = 0;
    *out_y = 0;
    return;
  }
  double f = std::pow(std::min(m, 1.0), s.acc);
  f = (f * (1 - s.dz) + s.dz) * s.sens;
  f = std::min(f, 1.0);
  const auto axis = [](double v) {
    const double t = std::trunc(v);
    return static_cast<int>(std::clamp(t, -32768.0, 32767.0));
  };
  *out_x = axis(f * x / m * 32767);
  *out_y = axis(f * y / m * 32767);
}

bool mkb_fill_pad_state(int port, PadState* record) {
  return mkb_fill_pad_state_for(kMkbReport, port, record);
}

bool mkb_fill_pad_state_for(int reader, int port, PadState* record) {
  if (port != 0 || record == nullptr || mkb_start() != 1) return false;
  MkbCapture& m = *current();
  if (!m.thread_running.load()) return false;
  if (m.captured.load() == 0) {
    cursor(m, 0);
    return false;
  }
  if (!in_front(m)) {
    cursor(m, 0);
    m.dx.store(0);
    m.dy.store(0);
    return false;
  }
  cursor(m, 1);
  const double now = now_ms(m);
  if (now - m.sample_time >= 16) {
    m.sample_dx = m.dx.exchange(0);
    m.sample_dy = m.dy.exchange(0);
    m.sample_time = now;
  }
  const bool feed = reader == kMkbFeed;
  int wheel;
  uint32_t pressed;
  uint8_t held_keys[256], pressed_keys[256];
  for (int i = 0; i < 256; ++i) {
    held_keys[i] = m.keys_held[i].load();
    pressed_keys[i] = m.keys_pressed[reader][i].load();
  }
  if (feed) {
    wheel = m.wheel[reader].load();
    pressed = m.buttons_pressed[reader].load();
    m.feed_wheel = wheel;
    m.feed_buttons = pressed;
    std::memcpy(m.feed_keys, pressed_keys, sizeof m.feed_keys);
  } else {
    wheel = m.wheel[reader].exchange(0);
    pressed = m.buttons_pressed[reader].exchange(0);
  }
  const uint32_t buttons = pressed | m.buttons_held.load();
  const auto active = [&](int b) {
    return mkb_binding_active(b, buttons, wheel, held_keys, pressed_keys) ? 1 : 0;
  };
  uint8_t analog[8];
  for (int i = 0; i < 8; ++i) analog[i] = active(i) ? 255 : 0;
  static const uint16_t kDigital[8] = {0x10, 0x20, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08};
  uint16_t digital = 0;
  for (int i = 0; i < 8; ++i) {
    if (active(8 + i)) digital = static_cast<uint16_t>(digital | kDigital[i]);
  }
  int side = active(kMkbMoveRight) - active(kMkbMoveLeft);
  int forward = active(kMkbMoveForward) - active(kMkbMoveBack);
  int left_x = 0, left_y = 0, right_x = 0, right_y = 0;
  if (side != 0 && forward != 0) {
    side = static_cast<int>(side * 70.71);
    forward = static_cast<int>(forward * 70.71);
  } else {
    side *= 100;
    forward *= 100;
  }
  if (side != 0 || forward != 0) mkb_stick_curve(side / 100.0, forward / 100.0, &left_x, &left_y);
  const MkbSettings& s = mkb_bindings().settings;
  if (m.sample_dx != 0 || m.sample_dy != 0) {
    double y = -static_cast<double>(m.sample_dy) / s.full;
    if (s.invert_y) y = -y;
    mkb_stick_curve(static_cast<double>(m.sample_dx) / s.full, y, &right_x, &right_y);
  } else {
    right_x = (active(kMkbCameraRight) - active(kMkbCameraLeft)) * 32767;
    right_y = (active(kMkbCameraUp) - active(kMkbCameraDown)) * 32767;
  }
  if (!feed) {
    for (auto& k : m.keys_pressed[reader]) k.store(0);
  }
  bool added = digital != 0;
  record->buttons = static_cast<uint16_t>(record->buttons | digital);
  for (int i = 0; i < 8; ++i) {
    if (analog[i] != 0) {
      added = true;
      record->analog[i] = std::max(record->analog[i], analog[i]);
    }
  }
  int16_t* look_x = s.swap_sticks ? &record->thumb_lx : &record->thumb_rx;
  int16_t* look_y = s.swap_sticks ? &record->thumb_ly : &record->thumb_ry;
  int16_t* move_x = s.swap_sticks ? &record->thumb_rx : &record->thumb_lx;
  int16_t* move_y = s.swap_sticks ? &record->thumb_ry : &record->thumb_ly;
  if (right_x != 0 || right_y != 0) {
    added = true;
    *look_x = static_cast<int16_t>(right_x);
    *look_y = static_cast<int16_t>(right_y);
  }
  if (left_x != 0 || left_y != 0) {
    added = true;
    *move_x = static_cast<int16_t>(left_x);
    *move_y = static_cast<int16_t>(left_y);
  }
  if (!added) return false;
  record->packet = m.packet.fetch_add(1) + 1;
  return true;
}

bool mkb_feed_pending() {
  MkbCapture* m = current();
  if (m == nullptr) return false;
  if (m->feed_wheel != 0 || m->feed_buttons != 0) return true;
  for (uint8_t k : m->feed_keys) {
    if (k != 0) return true;
  }
  return false;
}

void mkb_feed_taken() {
  MkbCapture* m = current();
  if (m == nullptr) return;
  m->wheel[kMkbFeed].fetch_sub(m->feed_wheel);
  m->buttons_pressed[kMkbFeed].fetch_and(~m->feed_buttons);
  for (int i = 0; i < 256; ++i) {
    if (m->feed_keys[i] != 0) m->keys_pressed[kMkbFeed][i].store(0);
  }
  m->feed_wheel = 0;
  m->feed_buttons = 0;
  std::memset(m->feed_keys, 0, sizeof m->feed_keys);
}
