/*
 * Checks the pad sources against a fake host, with no real device or clock involved. Each fixture
 * test changes the global fake g, calls the public functions and compares the result, or the calls
 * the fake recorded. The fixture resets the fake and builds a new current record before each test
 * and destroys it afterwards. The last two tests run outside the fixture: one reads the keyboard
 * switch, the other needs no record to be current.
 */
#include "runtime/input/pad_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/testing/test_env.h"

namespace {

// A fake XInput with controllers in some slots, and one fake Sony pad.
struct FakeHost {
  bool connected[4] = {};
  HostGamepad pad[4] = {};
  // Differs from the Sony pad's packet 9, so a test can tell from the packet which device
  // answered.
  uint32_t packet = 5;
  // Calls that really reached each slot, which shows when the 500 ms rest suppressed one.
  int get_calls[4] = {};
  std::vector<std::vector<int>> sets;  // slot, left, right
  bool sony = false;
  HostGamepad sony_pad = {};
  std::vector<std::vector<int>> sony_sets;
  // Moved by hand; time stands still unless a test adds to it.
  uint64_t now = 10000;
};
// Global because the PadHostOps entries are plain function pointers, so the lambdas behind them
// cannot capture anything.
FakeHost g;

PadHostOps fake_ops() {
  PadHostOps ops;
  ops.xinput_get = [](uint32_t slot, HostPadState* out) -> uint32_t {
    ++g.get_calls[slot];
    if (!g.connected[slot]) return kPadNotConnected;
    out->packet = g.packet;
    out->pad = g.pad[slot];
    return 0;
  };
  ops.xinput_set = [](uint32_t slot, uint16_t l, uint16_t r) -> uint32_t {
    g.sets.push_back({static_cast<int>(slot), l, r});
    return 0;
  };
  ops.sony_get = [](int n, HostPadState* out) -> int {
    // Just the first Sony pad exists. Its index n (0) differs from the slot returned (2), so
    // mixing the two up would show in the rumble test.
    if (!g.sony || n != 0) return -1;
    out->packet = 9;
    out->pad = g.sony_pad;
    return 2;  // the pad sits in Sony slot 2
  };
  ops.sony_rumble = [](int slot, uint16_t l, uint16_t r) { g.sony_sets.push_back({slot, l, r}); };
  ops.tick_ms = [] { return g.now; };
  return ops;
}

class PadStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake is reset first so that the new sources start against an empty host and a clock at
    // 10000.
    g = FakeHost{};
    recreate();
  }
  void TearDown() override {
    // This also leaves no record current, which NothingAnswersWithoutSources asserts.
    pad_sources_destroy(sources_);
    sources_ = nullptr;
  }
  // New sources with these settings and the fake services in place of the test's current ones.
  void recreate(const PadSourcesConfig& config = PadSourcesConfig{}) {
    // Does nothing the first time, when sources_ is still null. A new record also starts with no
    // keys held, no slot at rest and the prompt mode undecided.
    pad_sources_destroy(sources_);
    sources_ = pad_sources_create(config, fake_ops());
    pad_sources_set_current(sources_);
  }

  PadSources* sources_ = nullptr;
};

// One controller in slot 2 takes port 0, and the Sony pad follows on port 1 as index 1 - 1 = 0.
TEST_F(PadStateTest, XInputFirstThenSony) {
  g.connected[2] = true;
  g.pad[2].buttons = 0x1000 | 0x0100 | 0x0010 | 0x0001;  // A, left shoulder, start, up
  g.pad[2].left_trigger = 77;
  g.pad[2].lx = -1234;
  g.sony = true;
  g.sony_pad.buttons = 0x8000;
  PadState s{};
  ASSERT_EQ(pad_get_state(0, &s), 0u);
  EXPECT_EQ(s.packet, 5u);
  // 0x1111 & 0xFF is 0x11: start and up stay digital, while A and the left shoulder appear as
  // analog[0] and analog[4].
  EXPECT_EQ(s.buttons, 0x11);
  EXPECT_EQ(s.analog[0], 255);
  EXPECT_EQ(s.analog[4], 255);
  EXPECT_EQ(s.analog[6], 77);
  EXPECT_EQ(s.thumb_lx, -1234);
  ASSERT_EQ(pad_get_state(1, &s), 0u);
  EXPECT_EQ(s.analog[3], 255);
  EXPECT_EQ(pad_get_state(2, &s), kPadNotConnected);
  EXPECT_EQ(pad_get_state(3, &s), kPadNotConnected);
  EXPECT_EQ(pad_get_state(4, &s), kPadNotConnected);
  EXPECT_EQ(pad_get_state(0, nullptr), kPadNotConnected);
  // Rumble goes to the device serving the port.
  EXPECT_EQ(pad_set_rumble(0, 0x8000, 0x100), 0u);
  // Works because the reads above noted Sony slot 2 for port 1. Port 2 finds no device: its read
  // noted no Sony pad, and just one XInput slot is connected.
  EXPECT_EQ(pad_set_rumble(1, 0x4000, 0x200), 0u);
  EXPECT_EQ(pad_set_rumble(2, 1, 1), kPadNotConnected);
  ASSERT_EQ(g.sets.size(), 1u);
  EXPECT_EQ(g.sets[0], (std::vector<int>{2, 0x8000, 0x100}));
  ASSERT_EQ(g.sony_sets.size(), 1u);
  EXPECT_EQ(g.sony_sets[0], (std::vector<int>{2, 0x4000, 0x200}));
}

TEST_F(PadStateTest, UnpluggedSlotRestsFor500Ms) {
  g.connected[0] = true;
  g.sony = true;
  PadState s{};
  ASSERT_EQ(pad_get_state(0, &s), 0u);
  EXPECT_EQ(s.packet, 5u);
  g.connected[0] = false;
  // The slot was connected at its last poll, so it is asked again at once, fails, and starts its
  // rest at tick 10000.
  ASSERT_EQ(pad_get_state(0, &s), 0u);  // falls to the Sony pad
  EXPECT_EQ(s.packet, 9u);
  const int asked = g.get_calls[0];
  // 10499 is the last tick of the rest; one more makes 500 ms and the slot is asked again.
  g.now += 499;
  pad_get_state(0, &s);
  EXPECT_EQ(g.get_calls[0], asked);
  g.now += 1;
  pad_get_state(0, &s);
  EXPECT_EQ(g.get_calls[0], asked + 1);
  EXPECT_TRUE(pad_host_present(0));
  g.sony = false;
  EXPECT_FALSE(pad_host_present(0));
}

TEST_F(PadStateTest, KeyboardSourceOnPortZero) {
  PadSourcesConfig keyboard;
  keyboard.keyboard = true;
  // The settings are copied at creation, so turning the keyboard on takes a new record.
  recreate(keyboard);
  keyboard_set_key('Z', true);
  keyboard_set_key('X', true);
  keyboard_set_key('W', true);
  keyboard_set_key('D', true);
  keyboard_set_key(0x0D, true);
  // Past the 256-entry table.
  keyboard_set_key(300, true);  // ignored
  PadState s{};
  ASSERT_EQ(pad_get_state(0, &s), 0u);
  EXPECT_EQ(s.analog[0], 255);
  EXPECT_EQ(s.analog[1], 255);
  EXPECT_EQ(s.analog[2], 0);
  EXPECT_EQ(s.thumb_lx, 32767);
  EXPECT_EQ(s.thumb_ly, 32767);
  EXPECT_EQ(s.buttons, 0x10);
  const uint32_t first = s.packet;
  ASSERT_EQ(pad_get_state(0, &s), 0u);
  // No key changed between the two reads, yet the keyboard source numbers each one anew.
  EXPECT_NE(s.packet, first);
  EXPECT_EQ(pad_get_state(1, &s), kPadNotConnected);
  // Merged into a controller's state.
  g.connected[1] = true;
  g.pad[1].lx = 500;
  g.pad[1].ly = 600;
  // Slot 1 failed at tick 10000 in the reads above, so without this step the new controller would
  // not be seen.
  g.now += 500;  // the slot is asked again
  keyboard_set_key('W', false);
  ASSERT_EQ(pad_get_state(0, &s), 0u);
  // D replaces the controller's 500 on the X axis; with W released, the controller's 600 comes
  // through on Y.
  EXPECT_EQ(s.thumb_lx, 32767);
  EXPECT_EQ(s.thumb_ly, 600);
  EXPECT_EQ(s.analog[0], 255);
  keyboard_clear_keys();
  EXPECT_FALSE(keyboard_key_down('Z'));
}

TEST_F(PadStateTest, PromptModeFollowsActivity) {
  // This asks the slots directly and starts no rest, so the controller plugged in next is seen at
  // the same tick.
  EXPECT_TRUE(xinput_none_connected());  // nothing answers: keyboard prompts
  g.connected[0] = true;
  g.pad[0].right_trigger = 30;
  PadState s{};
  pad_get_state(0, &s);
  // A trigger at 30 is under the edge of 40, so the keyboard prompts stay.
  EXPECT_EQ(pad_prompt_mode(), 1);
  g.pad[0].right_trigger = 41;
  pad_get_state(0, &s);
  EXPECT_EQ(pad_prompt_mode(), 0);
  EXPECT_FALSE(xinput_none_connected());
  pad_prompts_use_keyboard();
  EXPECT_TRUE(xinput_none_connected());
}

// What counts as activity: a button, a trigger above 40, a stick axis beyond 12,000 either way.
TEST_F(PadStateTest, ActivityStartsAboveTheEdges) {
  g.connected[0] = true;
  const struct {
    const char* what;
    void (*set)(HostGamepad&);
    bool active;
  } cases[] = {
      {"LT 40", [](HostGamepad& p) { p.left_trigger = 40; }, false},
      {"LT 41", [](HostGamepad& p) { p.left_trigger = 41; }, true},
      {"RT 40", [](HostGamepad& p) { p.right_trigger = 40; }, false},
      {"LX -12000", [](HostGamepad& p) { p.lx = -12000; }, false},
      {"LX -12001", [](HostGamepad& p) { p.lx = -12001; }, true},
      {"LY 12000", [](HostGamepad& p) { p.ly = 12000; }, false},
      {"LY 12001", [](HostGamepad& p) { p.ly = 12001; }, true},
      {"RX 12000", [](HostGamepad& p) { p.rx = 12000; }, false},
      {"RX -12001", [](HostGamepad& p) { p.rx = -12001; }, true},
      {"RY -12000", [](HostGamepad& p) { p.ry = -12000; }, false},
      {"RY -12001", [](HostGamepad& p) { p.ry = -12001; }, true},
      {"a button", [](HostGamepad& p) { p.buttons = 0x1000; }, true},
  };
  for (const auto& k : cases) {
    g.pad[0] = HostGamepad{};
    k.set(g.pad[0]);
    // Back to keyboard prompts before each case, so a mode of 0 can only come from this case's
    // read.
    pad_prompts_use_keyboard();
    PadState s{};
    pad_get_state(0, &s);
    EXPECT_EQ(pad_prompt_mode(), k.active ? 0 : 1) << k.what;
  }
}

TEST_F(PadStateTest, WindowMessageHelpers) {
  const struct {
    uint32_t msg;
    uintptr_t wparam;
    int button, down;
  } cases[] = {{0x0201, 0, 1, 1},       {0x0202, 0, 1, 0},        {0x0204, 0, 2, 1},
               {0x0208, 0, 4, 0},       {0x020B, 1u << 16, 5, 1}, {0x020C, 2u << 16, 6, 0},
               {0x020B, 3u << 16, 0, 1}};
  for (const auto& c : cases) {
    // A value the function never writes, so a missing write would show. The wparam 3 case expects
    // button 0 but down 1: the extra-button message is recognised even when its button is not.
    int down = -1;
    EXPECT_EQ(mouse_button_from_message(c.msg, c.wparam, &down), c.button) << c.msg;
    EXPECT_EQ(down, c.down) << c.msg;
  }
  // Not a mouse button message, and a null down pointer is allowed.
  EXPECT_EQ(mouse_button_from_message(0x0100, 0, nullptr), 0);
  EXPECT_EQ(keyboard_vk_left_right(0x10, 0x36 << 16), 0xA1);
  EXPECT_EQ(keyboard_vk_left_right(0x10, 0x2A << 16), 0xA0);
  EXPECT_EQ(keyboard_vk_left_right(0x11, 1 << 24), 0xA3);
  EXPECT_EQ(keyboard_vk_left_right(0x12, 0), 0xA4);
  EXPECT_EQ(keyboard_vk_left_right('A', 0), 0);
}

}  // namespace

namespace {

// The keyboard switch is read once, into the settings the sources are created with.
TEST(PadSourcesSettings, TheKeyboardSwitch) {
  const struct {
    const char* value;
    bool keyboard;
  } cases[] = {{nullptr, false}, {"1", true}, {"yes", true}, {"0", false}, {"0x1", false}};
  // "0x1" reads as off although "yes" reads as on, so the value is not parsed as a hexadecimal
  // number.
  for (const auto& c : cases) {
    test_setenv("RECOMP_KEYBOARD", c.value);
    EXPECT_EQ(pad_sources_config_from_switches().keyboard, c.keyboard)
        << (c.value != nullptr ? c.value : "unset");
  }
  // Unset again so the value does not carry over into other tests in the process.
  test_setenv("RECOMP_KEYBOARD", nullptr);
}

// Without sources no pad answers, keys are dropped and keyboard prompts are wanted.
TEST(PadSourcesSettings, NothingAnswersWithoutSources) {
  // Holds only if earlier tests destroyed their records, as the fixture's TearDown does.
  ASSERT_EQ(pad_sources_current(), nullptr);
  PadState s{};
  EXPECT_EQ(pad_get_state(0, &s), kPadNotConnected);
  EXPECT_EQ(pad_set_rumble(0, 1, 1), kPadNotConnected);
  EXPECT_FALSE(pad_host_present(0));
  keyboard_set_key('Z', true);
  EXPECT_FALSE(keyboard_key_down('Z'));
  EXPECT_EQ(pad_prompt_mode(), -1);
  EXPECT_TRUE(xinput_none_connected());
  EXPECT_EQ(kbsrc_get_state(&s), 0);
}

}  // namespace
