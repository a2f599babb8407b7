/*
 * Turns whatever the host offers into one gamepad state per port. A read enters at
 * pad_get_state_for, which asks pad_host_state for the device serving the port, converts its
 * record to PadState and, on port 0, merges in the window keys and the mouse-and-keyboard capture.
 * That same search records which device answered, and pad_set_rumble relies on those notes instead
 * of searching again, so a port has to be read before its rumble can reach a device. The functions
 * share one current PadSources record, which must be created and then made current; the public
 * ones check for it before they reach the helpers that dereference it.
 */
#include "runtime/input/pad_state.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/env_switches.h"

namespace {

// What the last poll of one XInput slot found. A slot that failed is left alone for 500 ms, and
// pad_set_rumble counts the connected flags to find the slot behind a port.
struct XinputSlot {
  bool connected = false;
  // Tells a slot that was never polled from one that failed at tick 0, so the first poll goes
  // through even while the tick count is below 500.
  bool asked = false;
  uint64_t last_attempt = 0;
};

}  // namespace

// Who touches what: ops and config are set at creation; the slots and the port maps belong to
// whoever polls the pads (the controller thread or the title's pad feed, one at a time, as before);
// the prompt mode, the key table and the keyboard packet are atomics (the window thread writes the
// keys, the pollers and the renderer read).
struct PadSources {
  PadHostOps ops;
  PadSourcesConfig config;
  XinputSlot slots[4];
  // Sony slot serving each port, or -1 when an XInput pad or nothing serves it. Written by
  // pad_host_state and read by pad_set_rumble.
  int port_sony[4] = {-1, -1, -1, -1};
  // Last source logged for each port, coded as in note_source. It starts at -2, which matches no
  // real source, so the first result is logged even when it is "no pad" (-1).
  int port_source[4] = {-2, -2, -2, -2};
  std::atomic<int> prompt_mode{-1};
  // Indexed by virtual-key code; nonzero means the key is held.
  std::atomic<uint8_t> keys[256] = {};
  std::atomic<uint32_t> kb_packet{0};
};

namespace {

// The current record: set at start-up (or by a test), read by every source's caller.
std::atomic<PadSources*> s_current{nullptr};

// There must be a current record: the pointer is dereferenced unchecked. The acquire load pairs
// with the release store in pad_sources_set_current, so a reader sees the record fully built.
PadSources& src() { return *s_current.load(std::memory_order_acquire); }

uint64_t now_ms() {
  PadHostOps& ops = pad_host_ops();
  return ops.tick_ms != nullptr ? ops.tick_ms() : 0;
}

// Polls one slot and turns any failure code into kPadNotConnected. A connected slot is asked on
// every call; one that failed is skipped until 500 ms have passed. For a failure at tick 10000, a
// call at 10499 returns at once and one at 10500 asks again.
uint32_t xinput_poll_slot(uint32_t slot, HostPadState* out) {
  PadHostOps& ops = pad_host_ops();
  XinputSlot& s = src().slots[slot];
  const uint64_t now = now_ms();
  if (s.asked && !s.connected && now - s.last_attempt <= 499) return kPadNotConnected;
  s.asked = true;
  s.last_attempt = now;
  const uint32_t r = ops.xinput_get != nullptr ? ops.xinput_get(slot, out) : kPadNotConnected;
  s.connected = r == 0;
  return r == 0 ? 0 : kPadNotConnected;
}

// Logs a port's source when it changes, not on every poll. The code is -1 for no pad, 0-3 for an
// XInput slot and 100 plus the slot for a Sony pad, so 102 is Sony pad 2.
void note_source(uint32_t port, int source) {
  int& noted = src().port_source[port];
  if (noted == source) return;
  noted = source;
  if (source < 0) {
    std::fprintf(stderr, "  [input] port %lu: no pad\n", static_cast<unsigned long>(port));
  } else if (source < 100) {
    std::fprintf(stderr, "  [input] port %lu: XInput slot %d\n", static_cast<unsigned long>(port),
                 source);
  } else {
    std::fprintf(stderr, "  [input] port %lu: Sony pad %d\n", static_cast<unsigned long>(port),
                 source - 100);
  }
}

// Gives the port the port-th answering XInput slot, counting from 0, and falls back to the Sony
// pads after those. With slots 1 and 3 connected, port 0 gets slot 1, port 1 gets slot 3 and port
// 2 gets the first Sony pad. Ports therefore shift when a controller comes or goes.
uint32_t pad_host_state(uint32_t port, HostPadState* out) {
  uint32_t answering = 0;
  for (uint32_t slot = 0; slot < 4; ++slot) {
    if (xinput_poll_slot(slot, out) != 0) continue;
    if (answering == port) {
      src().port_sony[port] = -1;
      note_source(port, static_cast<int>(slot));
      return 0;
    }
    ++answering;
  }
  PadHostOps& ops = pad_host_ops();
  // The loop returns as soon as the count reaches the port on an answering slot, so answering is
  // at most port here and the difference cannot go below 0.
  const int sony =
      ops.sony_get != nullptr ? ops.sony_get(static_cast<int>(port - answering), out) : -1;
  src().port_sony[port] = sony;
  note_source(port, sony >= 0 ? 100 + sony : -1);
  return sony >= 0 ? 0 : kPadNotConnected;
}

// Thresholds keep a resting stick or a lightly touched trigger from switching the prompts.
// std::abs works on int here, so a stick value of -32768 becomes 32768 without overflow.
bool is_activity(const HostGamepad& g) {
  return g.buttons != 0 || g.left_trigger > 40 || g.right_trigger > 40 || std::abs(g.lx) > 12000 ||
         std::abs(g.ly) > 12000 || std::abs(g.rx) > 12000 || std::abs(g.ry) > 12000;
}

bool mkb_on() {
  PadHostOps& ops = pad_host_ops();
  return ops.mkb_enabled != nullptr && ops.mkb_enabled();
}

void mkb_add(int reader, uint32_t port, PadState* record) {
  PadHostOps& ops = pad_host_ops();
  if (ops.mkb_fill != nullptr) ops.mkb_fill(reader, static_cast<int>(port), record);
}

// The built-in map of the window keyboard source: digital bits 0-7, analog buttons, stick axes.
enum KbTarget { kDigital, kAnalog, kAxis };
// One host key, or two, driving one control. Keys are virtual-key codes, and a key2 of 0 means
// there is no second key.
struct KbEntry {
  const char* label;
  uint8_t key, key2;
  KbTarget target;
  int code;       // digital: bit mask; analog: button index; axis: 0 LX, 1 LY, 2 RX, 3 RY
  int direction;  // axes: +1 or -1
  const char* description;
};
const KbEntry kKeyboardMap[24] = {
    {"Up arrow", 0x26, 0, kDigital, 0x01, 0, "D-pad up"},
    {"Down arrow", 0x28, 0, kDigital, 0x02, 0, "D-pad down"},
    {"Left arrow", 0x25, 0, kDigital, 0x04, 0, "D-pad left"},
    {"Right arrow", 0x27, 0, kDigital, 0x08, 0, "D-pad right"},
    {"Enter", 0x0D, 0, kDigital, 0x10, 0, "START"},
    {"Backspace", 0x08, 0, kDigital, 0x20, 0, "BACK"},
    {"Shift", 0x10, 0, kDigital, 0x40, 0, "Left stick click"},
    {"Ctrl", 0x11, 0, kDigital, 0x80, 0, "Right stick click"},
    {"Z", 0x5A, 0, kAnalog, 0, 0, "A"},
    {"X", 0x58, 0, kAnalog, 1, 0, "B"},
    {"C", 0x43, 0, kAnalog, 2, 0, "X"},
    {"V", 0x56, 0, kAnalog, 3, 0, "Y"},
    {"Q", 0x51, 0, kAnalog, 5, 0, "White"},
    {"E", 0x45, 0, kAnalog, 4, 0, "Black"},
    {"1", 0x31, 0, kAnalog, 6, 0, "Left trigger"},
    {"3", 0x33, 0, kAnalog, 7, 0, "Right trigger"},
    {"W or keypad 8", 0x57, 0x68, kAxis, 1, +1, "Left stick up"},
    {"S or keypad 2", 0x53, 0x62, kAxis, 1, -1, "Left stick down"},
    {"A or keypad 4", 0x41, 0x64, kAxis, 0, -1, "Left stick left"},
    {"D or keypad 6", 0x44, 0x66, kAxis, 0, +1, "Left stick right"},
    {"I", 0x49, 0, kAxis, 3, +1, "Right stick up"},
    {"K", 0x4B, 0, kAxis, 3, -1, "Right stick down"},
    {"J", 0x4A, 0, kAxis, 2, -1, "Right stick left"},
    {"L", 0x4C, 0, kAxis, 2, +1, "Right stick right"},
};

// Flattens a map entry to one of 24 slots: 0-7 digital bits, 8-15 analog buttons, 16-23 stick
// directions. kbsrc_get_state depends on this numbering when it rebuilds the state. "D" (axis 0,
// direction +1) gives slot 19. An entry that fits nowhere gives -1 and is skipped.
int kb_slot(const KbEntry& e) {
  switch (e.target) {
    case kDigital:
      for (int i = 0; i < 8; ++i) {
        if (e.code == (1 << i)) return i;
      }
      return -1;
    case kAnalog:
      return 8 + e.code;
    case kAxis: {
      // left X -, left X +, left Y +, left Y -, right X -, right X +, right Y +, right Y -
      static const int kAxisSlots[4][2] = {{18, 19}, {17, 16}, {22, 23}, {21, 20}};
      if (e.code < 0 || e.code > 3) return -1;
      return kAxisSlots[e.code][e.direction > 0 ? 1 : 0];
    }
  }
  return -1;
}

}  // namespace

PadSourcesConfig pad_sources_config_from_switches() {
  PadSourcesConfig c;
  c.keyboard = env_flag(EnvSwitch::kKeyboard);
  return c;
}

// The caller owns the record and must pass it to pad_sources_set_current before the other
// functions use it.
PadSources* pad_sources_create(const PadSourcesConfig& config, const PadHostOps& ops) {
  auto* p = new PadSources;
  p->config = config;
  p->ops = ops;
  return p;
}

void pad_sources_destroy(PadSources* sources) {
  if (sources == nullptr) return;
  // The current pointer is cleared only if it still names this record, so destroying an older
  // record leaves a newer current one in place. Clearing comes before the delete so that later
  // callers find no record; no thread may still be working with it at that point.
  PadSources* expected = sources;
  s_current.compare_exchange_strong(expected, nullptr);
  delete sources;
}

void pad_sources_set_current(PadSources* sources) {
  s_current.store(sources, std::memory_order_release);
}

PadSources* pad_sources_current() { return s_current.load(std::memory_order_acquire); }

PadHostOps& pad_host_ops() { return src().ops; }

int pad_prompt_mode() {
  const PadSources* p = pad_sources_current();
  return p != nullptr ? p->prompt_mode.load() : -1;
}

void pad_prompts_use_controller() {
  PadSources* p = pad_sources_current();
  if (p != nullptr && p->prompt_mode.load() != 0) p->prompt_mode.exchange(0);
}

void pad_prompts_use_keyboard() {
  PadSources* p = pad_sources_current();
  if (p != nullptr && p->prompt_mode.load() != 1) p->prompt_mode.exchange(1);
}

// Decides an undecided mode once; later calls just return it. The slots are asked directly rather
// than through xinput_poll_slot, so their rest times and connected flags stay untouched.
bool xinput_none_connected() {
  PadSources* p = pad_sources_current();
  if (p == nullptr) return true;  // nothing answers without sources
  std::atomic<int>& s_prompt_mode = p->prompt_mode;
  if (s_prompt_mode.load() == -1) {
    PadHostOps& ops = p->ops;
    bool any = false;
    for (uint32_t slot = 0; slot < 4 && ops.xinput_get != nullptr; ++slot) {
      HostPadState st{};
      if (ops.xinput_get(slot, &st) == 0) any = true;
    }
    int expected = -1;
    // Stores the answer only if the mode is still undecided, so a choice another thread made
    // during the slot calls is kept.
    s_prompt_mode.compare_exchange_strong(expected, any ? 0 : 1);
  }
  return s_prompt_mode.load() == 1;
}

void keyboard_set_key(uint32_t vk, bool down) {
  PadSources* p = pad_sources_current();
  if (p != nullptr && vk < 256) p->keys[vk].store(down ? 1 : 0);
}

void keyboard_clear_keys() {
  PadSources* p = pad_sources_current();
  if (p == nullptr) return;
  for (auto& k : p->keys) k.store(0);
}

bool keyboard_key_down(uint32_t vk) {
  const PadSources* p = pad_sources_current();
  return p != nullptr && vk < 256 && p->keys[vk].load() != 0;
}

// Builds a state from the held keys. When the source is off it returns 0 and leaves out untouched,
// so callers clear the record themselves.
int kbsrc_get_state(PadState* out) {
  PadSources* p = pad_sources_current();
  if (p == nullptr || !p->config.keyboard) return 0;
  uint8_t keys[256];
  // Works on a copy, so a key that changes during the call cannot count both as held and as
  // released.
  for (int i = 0; i < 256; ++i) keys[i] = p->keys[i].load();
  int slots[24][4];
  int counts[24] = {};
  for (const KbEntry& e : kKeyboardMap) {
    const int slot = kb_slot(e);
    if (slot < 0) continue;
    for (uint8_t key : {e.key, e.key2}) {
      // A control has room for four keys; the bound keeps a larger map from writing past the row.
      if (key != 0 && counts[slot] < 4) slots[slot][counts[slot]++] = key;
    }
  }
  bool active[24] = {};
  for (int s = 0; s < 24; ++s) {
    for (int i = 0; i < counts[s]; ++i) active[s] = active[s] || keys[slots[s][i]] != 0;
  }
  std::memset(out, 0, sizeof *out);
  for (int i = 0; i < 8; ++i) {
    if (active[i]) out->buttons = static_cast<uint16_t>(out->buttons | (1u << i));
    if (active[8 + i]) out->analog[i] = 255;
  }
  // The bools subtract as ints, so opposite keys held together cancel to 0. Full deflection is
  // 32767 either way, which fits int16_t on both sides.
  out->thumb_lx = static_cast<int16_t>((active[19] - active[18]) * 32767);
  out->thumb_ly = static_cast<int16_t>((active[16] - active[17]) * 32767);
  out->thumb_rx = static_cast<int16_t>((active[23] - active[22]) * 32767);
  out->thumb_ry = static_cast<int16_t>((active[20] - active[21]) * 32767);
  // Each successful call takes a new number, even when no key has changed.
  out->packet = p->kb_packet.fetch_add(1) + 1;
  return 1;
}

uint32_t pad_get_state(uint32_t port, PadState* out) { return pad_get_state_for(0, port, out); }

uint32_t pad_get_state_for(int reader, uint32_t port, PadState* out) {
  if (port > 3 || out == nullptr || pad_sources_current() == nullptr) return kPadNotConnected;
  HostPadState host{};
  if (pad_host_state(port, &host) != 0) {
    if (port != 0) return kPadNotConnected;
    // Cleared first because the keyboard source may leave the record alone and the capture is
    // handed this same record to add to.
    std::memset(out, 0, sizeof *out);
    const int keyboard = kbsrc_get_state(out);
    mkb_add(reader, port, out);
    if (keyboard != 0) return 0;
    return mkb_on() ? 0 : kPadNotConnected;
  }
  // Judged on the controller's own data before keys are merged in, so a key press cannot switch
  // the prompts to controller.
  if (is_activity(host.pad)) pad_prompts_use_controller();
  const HostGamepad& g = host.pad;
  std::memset(out, 0, sizeof *out);
  out->packet = host.packet;
  // The low eight XInput bits (d-pad, start, back, stick clicks) already sit where PadState wants
  // them. The face and shoulder buttons are digital in XInput and become 0 or 255 below.
  out->buttons = static_cast<uint16_t>(g.buttons & 0xFF);
  out->analog[0] = (g.buttons & 0x1000) ? 255 : 0;
  out->analog[1] = (g.buttons & 0x2000) ? 255 : 0;
  out->analog[2] = (g.buttons & 0x4000) ? 255 : 0;
  out->analog[3] = (g.buttons & 0x8000) ? 255 : 0;
  out->analog[4] = (g.buttons & 0x0100) ? 255 : 0;
  out->analog[5] = (g.buttons & 0x0200) ? 255 : 0;
  out->analog[6] = g.left_trigger;
  out->analog[7] = g.right_trigger;
  out->thumb_lx = g.lx;
  out->thumb_ly = g.ly;
  out->thumb_rx = g.rx;
  out->thumb_ry = g.ry;
  if (port == 0) {
    PadState k{};
    if (kbsrc_get_state(&k) != 0) {
      out->buttons = static_cast<uint16_t>(out->buttons | k.buttons);
      for (int i = 0; i < 8; ++i) out->analog[i] = std::max(out->analog[i], k.analog[i]);
      // A held key overrides the stick on its axis; an axis with no key, or with cancelling keys,
      // keeps the controller's value.
      if (k.thumb_lx != 0) out->thumb_lx = k.thumb_lx;
      if (k.thumb_ly != 0) out->thumb_ly = k.thumb_ly;
      if (k.thumb_rx != 0) out->thumb_rx = k.thumb_rx;
      if (k.thumb_ry != 0) out->thumb_ry = k.thumb_ry;
      // The controller's packet number would stand still when only a key changed, so the
      // keyboard's fresh number replaces it.
      out->packet = k.packet;
    }
    mkb_add(reader, port, out);
  }
  return 0;
}

// Finds the device from what the last reads recorded, without polling. A Sony port answers 0 even
// when there is no rumble service.
uint32_t pad_set_rumble(uint32_t port, uint16_t left, uint16_t right) {
  PadSources* p = pad_sources_current();
  if (port > 3 || p == nullptr) return kPadNotConnected;
  PadHostOps& ops = p->ops;
  if (p->port_sony[port] >= 0) {
    if (ops.sony_rumble != nullptr) ops.sony_rumble(p->port_sony[port], left, right);
    return 0;
  }
  uint32_t n = 0;
  for (uint32_t slot = 0; slot < 4; ++slot) {
    if (!p->slots[slot].connected) continue;
    // Counts connected slots the way pad_host_state does: with slots 1 and 3 connected, port 1
    // passes over slot 1 and lands on slot 3.
    if (n++ == port) {
      return ops.xinput_set != nullptr ? ops.xinput_set(slot, left, right) : kPadNotConnected;
    }
  }
  return kPadNotConnected;
}

// Does a real poll, so it also updates the slot and port records and belongs on the polling side.
bool pad_host_present(uint32_t port) {
  if (port > 3 || pad_sources_current() == nullptr) return false;
  HostPadState host{};
  return pad_host_state(port, &host) == 0;
}

int mouse_button_from_message(uint32_t message, uintptr_t wparam, int* down) {
  int button = 0;
  int is_down = 0;
  switch (message) {
    case 0x0201:
      is_down = 1;
      [[fallthrough]];  // WM_LBUTTONDOWN
    case 0x0202:
      button = 1;
      break;  // WM_LBUTTONUP
    case 0x0204:
      is_down = 1;
      [[fallthrough]];  // WM_RBUTTONDOWN
    case 0x0205:
      button = 2;
      break;
    case 0x0207:
      is_down = 1;
      [[fallthrough]];  // WM_MBUTTONDOWN
    case 0x0208:
      button = 4;
      break;
    case 0x020B:
      is_down = 1;
      [[fallthrough]];  // WM_XBUTTONDOWN
    case 0x020C: {
      // The high word of wparam names the extra button: 1 gives code 5, 2 gives code 6, and
      // anything else gives 0 while down is still written. Messages that are not button messages
      // return earlier and leave down untouched.
      const unsigned which = (wparam >> 16) & 0xFFFF;
      button = which == 1 ? 5 : which == 2 ? 6 : 0;
      break;
    }
    default:
      return 0;
  }
  if (down != nullptr) *down = is_down;
  return button;
}

int keyboard_vk_left_right(uint32_t vk, intptr_t lparam) {
  // Bits 16-23 of lparam hold the scan code and bit 24 the extended-key flag. Right Shift is told
  // by its scan code 0x36, because it does not set the flag; right Ctrl and right Alt do.
  const unsigned scan = (static_cast<uintptr_t>(lparam) >> 16) & 0xFF;
  const bool extended = (static_cast<uintptr_t>(lparam) >> 24) & 1;
  switch (vk) {
    case 0x10:
      return scan == 0x36 ? 0xA1 : 0xA0;
    case 0x11:
      return extended ? 0xA3 : 0xA2;
    case 0x12:
      return extended ? 0xA5 : 0xA4;
    default:
      return 0;
  }
}
