#include "runtime/input/mkb.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/env_switches.h"
#include "runtime/input/mkb_bindings.h"

namespace {

std::atomic<int> s_enabled{-1};
std::atomic<bool> s_thread_started{false};
std::atomic<bool> s_thread_running{false};
std::atomic<int> s_captured{1};
std::atomic<long> s_dx{0}, s_dy{0};
std::atomic<int> s_wheel[2];
std::atomic<uint32_t> s_buttons_held{0};
std::atomic<uint32_t> s_buttons_pressed[2];
std::atomic<uint8_t> s_keys_held[256];
std::atomic<uint8_t> s_keys_pressed[2][256];
std::atomic<uint32_t> s_activity{0};
std::atomic<uint32_t> s_packet{0};
double s_sample_time = -1e18;
long s_sample_dx = 0, s_sample_dy = 0;
// What the last feed fill carried, taken when the title has read it.
uint32_t s_feed_buttons = 0;
int s_feed_wheel = 0;
uint8_t s_feed_keys[256];

bool in_front() {
  MkbHostOps& ops = mkb_host_ops();
  return ops.in_front != nullptr && ops.in_front();
}

void cursor(int want) {
  MkbHostOps& ops = mkb_host_ops();
  if (ops.cursor_update != nullptr) ops.cursor_update(want);
}

double now_ms() {
  MkbHostOps& ops = mkb_host_ops();
  return ops.now_ms != nullptr ? ops.now_ms() : 0;
}

bool key_on(const uint8_t* held, const uint8_t* pressed, int k) {
  return held[k] != 0 || pressed[k] != 0;
}

}  // namespace

MkbHostOps& mkb_host_ops() {
  static MkbHostOps ops;
  return ops;
}

int mkb_start() {
  int e = s_enabled.load();
  if (e < 0) {
    const int decided = env_flag(EnvSwitch::kMkb) ? 1 : 0;
    int expected = -1;
    s_enabled.compare_exchange_strong(expected, decided);
    e = s_enabled.load();
    if (e == 1) {
      mkb_bindings_ensure();
      if (!s_thread_started.exchange(true)) {
        MkbHostOps& ops = mkb_host_ops();
        if (ops.start_thread != nullptr) ops.start_thread();
      }
    }
  }
  return e;
}

bool mkb_capture_active() {
  return mkb_start() == 1 && s_thread_running.load() && s_captured.load() != 0 && in_front();
}

void mkb_set_thread_running(bool running) { s_thread_running.store(running); }
bool mkb_thread_running() { return s_thread_running.load(); }
bool mkb_captured() { return s_captured.load() != 0; }
uint32_t mkb_activity_count() { return s_activity.load(); }

void mkb_prompts_use_keyboard() {
  if (pad_prompt_mode() != 1 && in_front()) pad_prompts_use_keyboard();
}

void mkb_on_mouse(long dx, long dy, bool relative, uint32_t flags, int16_t wheel_data) {
  if (relative) {
    s_dx.fetch_add(dx);
    s_dy.fetch_add(dy);
    if (std::labs(dx) + std::labs(dy) > 6) mkb_prompts_use_keyboard();
  }
  if (flags & 0x555) mkb_prompts_use_keyboard();
  if ((flags & 0x155) && in_front()) s_activity.fetch_add(1);
  static const uint32_t kDown[5] = {0x1, 0x4, 0x10, 0x40, 0x100};
  static const uint32_t kUp[5] = {0x2, 0x8, 0x20, 0x80, 0x200};
  for (int i = 0; i < 5; ++i) {
    if (flags & kDown[i]) {
      s_buttons_held.fetch_or(1u << i);
      for (auto& p : s_buttons_pressed) p.fetch_or(1u << i);
    }
    if (flags & kUp[i]) s_buttons_held.fetch_and(~(1u << i));
  }
  if (flags & 0x400) {
    for (auto& w : s_wheel) w.fetch_add(wheel_data / 120);
  }
}

void mkb_on_key(uint32_t vk, bool down, bool keydown_plain) {
  if (down) {
    mkb_prompts_use_keyboard();
    const bool was_held = vk < 256 && s_keys_held[vk].load() != 0;
    if (!was_held && in_front()) {
      std::fprintf(stderr, "  [MKB] key %02X down\n", vk);
      s_activity.fetch_add(1);
    }
    if (vk == 0) return;
    if (vk < 256) {
      for (auto& p : s_keys_pressed) p[vk].store(1);
    }
    if (vk == 0x78 && keydown_plain && !was_held) {
      const bool was_captured = s_captured.load() != 0;
      s_captured.store(was_captured ? 0 : 1);
      std::fprintf(stderr, "  [MKB] %s\n", was_captured ? "released (F9)" : "captured");
    }
  }
  if (vk >= 1 && vk <= 255) s_keys_held[vk].store(down ? 1 : 0);
}

bool mkb_binding_active(int binding, uint32_t buttons, int wheel, const uint8_t* held,
                        const uint8_t* pressed) {
  const int* inputs = mkb_binding_inputs()[binding];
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
  const MkbSettings& s = mkb_settings();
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
  if (port != 0 || record == nullptr || mkb_start() != 1 || !s_thread_running.load()) return false;
  if (s_captured.load() == 0) {
    cursor(0);
    return false;
  }
  if (!in_front()) {
    cursor(0);
    s_dx.store(0);
    s_dy.store(0);
    return false;
  }
  cursor(1);
  const double now = now_ms();
  if (now - s_sample_time >= 16) {
    s_sample_dx = s_dx.exchange(0);
    s_sample_dy = s_dy.exchange(0);
    s_sample_time = now;
  }
  const bool feed = reader == kMkbFeed;
  int wheel;
  uint32_t pressed;
  uint8_t held_keys[256], pressed_keys[256];
  for (int i = 0; i < 256; ++i) {
    held_keys[i] = s_keys_held[i].load();
    pressed_keys[i] = s_keys_pressed[reader][i].load();
  }
  if (feed) {
    wheel = s_wheel[reader].load();
    pressed = s_buttons_pressed[reader].load();
    s_feed_wheel = wheel;
    s_feed_buttons = pressed;
    std::memcpy(s_feed_keys, pressed_keys, sizeof s_feed_keys);
  } else {
    wheel = s_wheel[reader].exchange(0);
    pressed = s_buttons_pressed[reader].exchange(0);
  }
  const uint32_t buttons = pressed | s_buttons_held.load();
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
  const MkbSettings& s = mkb_settings();
  if (s_sample_dx != 0 || s_sample_dy != 0) {
    double y = -static_cast<double>(s_sample_dy) / s.full;
    if (s.invert_y) y = -y;
    mkb_stick_curve(static_cast<double>(s_sample_dx) / s.full, y, &right_x, &right_y);
  } else {
    right_x = (active(kMkbCameraRight) - active(kMkbCameraLeft)) * 32767;
    right_y = (active(kMkbCameraUp) - active(kMkbCameraDown)) * 32767;
  }
  if (!feed) {
    for (auto& k : s_keys_pressed[reader]) k.store(0);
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
  record->packet = s_packet.fetch_add(1) + 1;
  return true;
}

bool mkb_feed_pending() {
  if (s_feed_wheel != 0 || s_feed_buttons != 0) return true;
  for (uint8_t k : s_feed_keys) {
    if (k != 0) return true;
  }
  return false;
}

void mkb_feed_taken() {
  s_wheel[kMkbFeed].fetch_sub(s_feed_wheel);
  s_buttons_pressed[kMkbFeed].fetch_and(~s_feed_buttons);
  for (int i = 0; i < 256; ++i) {
    if (s_feed_keys[i] != 0) s_keys_pressed[kMkbFeed][i].store(0);
  }
  s_feed_wheel = 0;
  s_feed_buttons = 0;
  std::memset(s_feed_keys, 0, sizeof s_feed_keys);
}

void mkb_reset() {
  s_enabled.store(-1);
  s_thread_started.store(false);
  s_thread_running.store(false);
  s_captured.store(1);
  s_dx.store(0);
  s_dy.store(0);
  for (int r = 0; r < 2; ++r) {
    s_wheel[r].store(0);
    s_buttons_pressed[r].store(0);
    for (auto& k : s_keys_pressed[r]) k.store(0);
  }
  s_buttons_held.store(0);
  for (auto& k : s_keys_held) k.store(0);
  s_activity.store(0);
  s_packet.store(0);
  s_sample_time = -1e18;
  s_sample_dx = s_sample_dy = 0;
  mkb_feed_taken();
}
