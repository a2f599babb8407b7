/*
 * Drives the pad manager's guest functions on an object in scratch guest memory and checks what
 * they leave there. Pad input is a host-side Pad that is written out as a platform state record,
 * then decoded directly or fetched by a poll through faked USB routines; results are read back
 * from the object's per-slot arrays. Rumble runs the other way: requests and countdowns change the
 * object, and a fake set-state routine captures each send. The fakes read fixture members at call
 * time, so a test changes those members between polls to plug, unplug or move a pad. Construction
 * has to come before modes, handles or countdowns are set, because the constructor clears them.
 */
#include "title/engine/core/pad_manager.h"

#include <cmath>
#include <cstddef>
#include <map>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "runtime/core/usb_pad_feed.h"
#include "title/platform/usb_pad.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/platform.h"

namespace pad_manager_test {

// The two areas lie 0x10000 bytes apart, so neither the 0xCC4-byte object nor the 0x2000-byte
// snapshot of a later test reaches the state record.
constexpr uint32_t kPm = 0x500000;     // a PadManager
constexpr uint32_t kState = 0x510000;  // a PadStateRecord for the decode

// A pad state as the decode reads it.
struct Pad {
  // The defaults describe a pad at rest: no buttons, no pressure, centred sticks. Tests set only
  // the inputs they are about.
  uint16_t buttons = 0;
  uint8_t a = 0, b = 0, x = 0, y = 0, black = 0, white = 0, lt = 0, rt = 0;
  int16_t lx = 0, ly = 0, rx = 0, ry = 0;
};

// One send that reached the set-state routine, as the record was at the call.
struct Sent {
  // The values are copied out during the call because a port has a single record that its next
  // send overwrites. motor66 carries strength B and motor68 strength A, each times 256.
  uint32_t handle;
  uint32_t record;
  uint32_t status;
  uint16_t motor66;
  uint16_t motor68;
};

// Common fixture for decode, poll, construction and action tests. Its float constants are mostly
// powers of two, so many expected results are exact floats and can be compared without a
// tolerance.
class PadManagerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    usb_pad_feed_reset();
    // A pressure byte is halved when it is stored, so 31 becomes 15.5. The trigger threshold below
    // is compared with the raw byte, not the halved one: 101 counts as pressed although it is
    // stored as 50.5.
    stf32(guest_data::PadPressureScale, 0.5f);
    stf32(guest_data::PadTriggerThreshold, 100.0f);
    // With this scale a raw axis of 16384 becomes 0.5 and 8192 becomes 0.25, which is exactly the
    // dead zone D.
    stf32(guest_data::PadStickScale, 1.0f / 32768.0f);
    stf32(guest_data::PadStickClampHigh, 1.0f);
    stf32(guest_data::PadStickClampLow, -1.0f);
    stf32(guest_data::PadDeadZone, 0.25f);
    stf32(guest_data::PadDeadZoneRescale, 2.0f);
    // The radial test compares squared lengths, so this is D squared: 0.25 x 0.25 = 0.0625. If the
    // two disagreed, the output length would not start from 0 at the edge of the dead zone.
    stf32(guest_data::PadRadialThreshold, 0.0625f);
    stf32(guest_data::FloatOne, 1.0f);
    // The lower bound N mirrors D, and the y scale is the x rescale negated, so stick up comes out
    // negative in the record.
    stf32(guest_data::PadAxisLowerBound, -0.25f);
    stf32(guest_data::PadAxisScaleY, -2.0f);
    stf32(guest_data::PadPlainScaleX, 0.5f);
    stf32(guest_data::PadPlainScaleY, -0.5f);
  }
  void TearDown() override {
    usb_pad_feed_reset();
    GuestTest::TearDown();
  }

  // Lays the pad out in the platform's format. The decode offsets count from the buttons, four
  // bytes into the record, hence the second base address. The casts keep the two's complement bits
  // of the axes: -13108 is stored as 0xCCCC.
  static void put_pad(uint32_t rec, uint32_t packet, const Pad& p) {
    st32(rec + PadStateRecord::kPacket, packet);
    uint32_t s = rec + PadStateRecord::kButtons;
    st16(s + PadStateRecord::kDecodeButtons, p.buttons);
    st8(s + PadStateRecord::kDecodeA, p.a);
    st8(s + PadStateRecord::kDecodeB, p.b);
    st8(s + PadStateRecord::kDecodeX, p.x);
    st8(s + PadStateRecord::kDecodeY, p.y);
    st8(s + PadStateRecord::kDecodeBlack, p.black);
    st8(s + PadStateRecord::kDecodeWhite, p.white);
    st8(s + PadStateRecord::kDecodeLeftTrigger, p.lt);
    st8(s + PadStateRecord::kDecodeRightTrigger, p.rt);
    st16(s + PadStateRecord::kDecodeLeftX, static_cast<uint16_t>(p.lx));
    st16(s + PadStateRecord::kDecodeLeftY, static_cast<uint16_t>(p.ly));
    st16(s + PadStateRecord::kDecodeRightX, static_cast<uint16_t>(p.rx));
    st16(s + PadStateRecord::kDecodeRightY, static_cast<uint16_t>(p.ry));
  }
  // Passes the address of the buttons, not of the record, so the decode never sees the packet
  // number. The result is the number of argument bytes the callee popped, 8 for port and address.
  int decode(uint32_t port, const Pad& p) {
    put_pad(kState, 0, p);
    return call_this(PadManager_DecodeState, kPm, port, kState + PadStateRecord::kButtons);
  }
  // Runs the real constructor, then marks the end of the call log so that later checks see only
  // the calls made after it.
  void construct() {
    call_this(PadManager_ctor, kPm);
    call_log_mark_ = call_log().size();
  }

  // Fits the per-slot and the per-port arrays alike, because both step by four bytes: kHeld with a
  // slot, kHandle with a port.
  static uint32_t word(uint32_t field, uint32_t s) { return ld32(kPm + field + 4 * s); }
  static float analog(uint32_t p, uint32_t off) {
    return ldf32(kPm + PadManagerBase::kAnalog + PadManagerBase::kAnalogStride * p + off);
  }
  // The mode bytes of a slot sit side by side, left then right, so slot 3 uses 0x28A and 0x28B.
  // Call this after construct(), which sets them back to 0, the radial mode.
  static void set_modes(uint32_t p, uint8_t left, uint8_t right) {
    st8(kPm + PadManagerBase::kLeftMode + PadManagerBase::kModeStride * p, left);
    st8(kPm + PadManagerBase::kRightMode + PadManagerBase::kModeStride * p, right);
  }

  // Fakes for the USB routines: a device mask, the handle each port's open gives, and per handle
  // the packet and state that get state hands out.
  void fake_usb() {
    // Bit p of the answer stands for port p, so a mask of 0b100 reports a pad in port 2 alone. The
    // mask is read when the poll asks, not when the fake is installed.
    fake(guest_addr::Usb_PadDeviceQuery, "query")
        .pops(4)
        .does([this](GuestContext& g, const FakeCall&) { g.g_eax = mask_; });
    // The second argument is the port. A 0 in open_gives_ makes the open fail, and the range check
    // keeps an unexpected port from reading past the four entries.
    fake(guest_addr::Usb_PadOpen, "open").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[1] < 4 ? open_gives_[k.args[1]] : 0;
    });
    // The fake is kept because a test wants to count the closes and see which handle was passed.
    close_ = &fake(guest_addr::Usb_PadClose, "close").pops(4);
    fake(guest_addr::Usb_PadGetState, "get state")
        .pops(8)
        .does([this](GuestContext&, const FakeCall& k) {
          // A handle without an entry leaves the caller's buffer as it was, so a test that checks
          // decoded input has to fill states_ under the handle the open gives.
          auto it = states_.find(k.args[0]);
          if (it != states_.end()) put_pad(k.args[1], it->second.first, it->second.second);
        });
    fake_set_state();
  }
  // Kept apart from the other fakes because the rumble tests install this one alone. It never
  // writes to the record, so the status stays at the 0 the send stored and the next send is not
  // held back as pending.
  void fake_set_state() {
    fake(guest_addr::Usb_PadSetState, "set state")
        .pops(8)
        .does([this](GuestContext&, const FakeCall& k) {
          sent_.push_back(
              {k.args[0], k.args[1], ld32(k.args[1]), ld16(k.args[1] + 66), ld16(k.args[1] + 68)});
        });
  }
  // The poll takes no stack arguments, so nothing is popped.
  void poll() { EXPECT_EQ(call_this(PadManager_Poll, kPm), 0); }

  CallRecord<std::string> log_since_construct() const { return call_log().from(call_log_mark_); }

  uint32_t mask_ = 0;
  uint32_t open_gives_[4] = {0xA0, 0xA1, 0xA2, 0xA3};
  // Keyed by handle, not port; the pair is the packet number and the pad contents.
  std::map<uint32_t, std::pair<uint32_t, Pad>> states_;
  std::vector<Sent> sent_;
  // Null until fake_usb() has run.
  FakeGuestFunction* close_ = nullptr;
  size_t call_log_mark_ = 0;
};

// --- decode -------------------------------------------------------------------------------------

struct BitCase {
  const char* name;
  Pad pad;
  // The whole expected word, compared for equality, so a bit that should not be set fails the case
  // as well.
  uint32_t held;
};

// Builds a pad from the resting defaults in one expression so it can sit inside a table. The
// setter is a plain function pointer, so the lambdas passed in cannot capture.
Pad with(void (*set)(Pad&)) {
  Pad p;
  set(p);
  return p;
}

TEST_F(PadManagerTest, DecodeSetsTheHeldBits) {
  // The limits are strict, and the table tries the values on both sides: 13107 and 13108 for an
  // axis, 30 and 31 for a button, 100 and 101 for a trigger. An axis at its limit or a pressure at
  // 30 sets nothing.
  const BitCase cases[] = {
      {"nothing", Pad{}, 0},
      {"d-pad", with([](Pad& p) { p.buttons = 0x000F; }), 0xF},
      {"d-pad up", with([](Pad& p) { p.buttons = PadStateRecord::kButtonUp; }), PadHeldBits::kUp},
      {"d-pad right", with([](Pad& p) { p.buttons = PadStateRecord::kButtonRight; }),
       PadHeldBits::kRight},
      {"left stick click", with([](Pad& p) { p.buttons = PadStateRecord::kButtonLeftThumb; }),
       PadHeldBits::kLeftThumb},
      {"right stick click", with([](Pad& p) { p.buttons = PadStateRecord::kButtonRightThumb; }),
       PadHeldBits::kRightThumb},
      {"start", with([](Pad& p) { p.buttons = PadStateRecord::kButtonStart; }),
       PadHeldBits::kStart},
      {"back", with([](Pad& p) { p.buttons = PadStateRecord::kButtonBack; }), PadHeldBits::kBack},
      {"unknown buttons", with([](Pad& p) { p.buttons = 0xFF00; }), 0},
      {"left up 13108", with([](Pad& p) { p.ly = 13108; }), PadHeldBits::kLeftStickUp},
      {"left up 13107", with([](Pad& p) { p.ly = 13107; }), 0},
      {"left down -13108", with([](Pad& p) { p.ly = -13108; }), PadHeldBits::kLeftStickDown},
      {"left down -13107", with([](Pad& p) { p.ly = -13107; }), 0},
      {"left left", with([](Pad& p) { p.lx = -13108; }), PadHeldBits::kLeftStickLeft},
      {"left right", with([](Pad& p) { p.lx = 13108; }), PadHeldBits::kLeftStickRight},
      {"left x 13107", with([](Pad& p) { p.lx = 13107; }), 0},
      {"right up", with([](Pad& p) { p.ry = 13108; }), PadHeldBits::kRightStickUp},
      {"right down", with([](Pad& p) { p.ry = -13108; }), PadHeldBits::kRightStickDown},
      {"right left", with([](Pad& p) { p.rx = -13108; }), PadHeldBits::kRightStickLeft},
      {"right right", with([](Pad& p) { p.rx = 32767; }), PadHeldBits::kRightStickRight},
      {"right x -13107", with([](Pad& p) { p.rx = -13107; }), 0},
      {"A 31", with([](Pad& p) { p.a = 31; }), PadHeldBits::kA},
      {"A 30", with([](Pad& p) { p.a = 30; }), 0},
      {"B 31", with([](Pad& p) { p.b = 31; }), PadHeldBits::kB},
      {"X 255", with([](Pad& p) { p.x = 255; }), PadHeldBits::kX},
      {"Y 31", with([](Pad& p) { p.y = 31; }), PadHeldBits::kY},
      {"Y 30", with([](Pad& p) { p.y = 30; }), 0},
      {"black 31", with([](Pad& p) { p.black = 31; }), PadHeldBits::kBlack},
      {"white 31", with([](Pad& p) { p.white = 31; }), PadHeldBits::kWhite},
      {"white 30", with([](Pad& p) { p.white = 30; }), 0},
      {"left trigger above", with([](Pad& p) { p.lt = 101; }), PadHeldBits::kLeftTrigger},
      {"left trigger at", with([](Pad& p) { p.lt = 100; }), 0},
      {"right trigger above", with([](Pad& p) { p.rt = 101; }), PadHeldBits::kRightTrigger},
      {"right trigger at", with([](Pad& p) { p.rt = 100; }), 0},
      {"everything", with([](Pad& p) {
         // With every input on, the word is not all ones, because a stick cannot point both ways.
         // Axes at -32768 give down and left: 0x20 + 0x40 for the left stick, 0x200 + 0x400 for
         // the right. With the d-pad's 0xF and all twelve bits from 0x1000 up, that makes
         // 0xFFF66F.
         p.buttons = 0xFFFF;
         p.a = p.b = p.x = p.y = p.black = p.white = p.lt = p.rt = 255;
         p.lx = p.ly = p.rx = p.ry = -32768;
       }),
       0x00FFF66F},
  };
  construct();
  for (const BitCase& k : cases) {
    // The decode saves the held word as the previous one, so this lets each case start from no
    // buttons held.
    st32(kPm + PadManagerBase::kHeld + 4 * 1, 0);
    EXPECT_EQ(decode(1, k.pad), 8) << k.name;
    EXPECT_EQ(word(PadManagerBase::kHeld, 1), k.held) << k.name;
  }
}

// Slot 2 starts filled with a non-zero pattern, so a float the decode fails to write shows up as a
// leftover instead of passing as 0.
TEST_F(PadManagerTest, DecodeStoresPressuresAndClearsTheRecord) {
  construct();
  for (uint32_t i = 0; i < PadAnalogRecord::kSize; i += 4)
    st32(kPm + PadManagerBase::kAnalog + PadManagerBase::kAnalogStride * 2 + i, 0x7F7F7F7F);
  Pad p;
  // 31 is over the limit and is stored as 15.5, while 30 is not and is stored as 0. The triggers
  // differ: 10 is stored as 5.0 even though it sets no held bit.
  p.a = 31;
  p.b = 30;
  p.x = 255;
  p.y = 0;
  p.black = 200;
  p.white = 31;
  p.lt = 10;  // below the threshold: stored, not pressed
  p.rt = 0;
  decode(2, p);
  EXPECT_EQ(analog(2, PadAnalogRecord::kA), 15.5f);
  EXPECT_EQ(analog(2, PadAnalogRecord::kB), 0.0f) << "30 is not pressed";
  EXPECT_EQ(analog(2, PadAnalogRecord::kX), 127.5f);
  EXPECT_EQ(analog(2, PadAnalogRecord::kY), 0.0f);
  EXPECT_EQ(analog(2, PadAnalogRecord::kBlack), 100.0f);
  EXPECT_EQ(analog(2, PadAnalogRecord::kWhite), 15.5f);
  EXPECT_EQ(analog(2, PadAnalogRecord::kLeftTrigger), 5.0f);
  EXPECT_EQ(analog(2, PadAnalogRecord::kRightTrigger), 0.0f);
  // These sixteen bytes lie between the stick axes and the pressures and carry no input, yet they
  // are cleared too. The 128 is the offset of slot 2, two records of 64 bytes.
  for (uint32_t off = 16; off < 32; off += 4)
    EXPECT_EQ(ld32(kPm + PadManagerBase::kAnalog + 128 + off), 0u) << off;
  // Sticks at rest in the radial dead zone.
  for (uint32_t off = 0; off < 16; off += 4) EXPECT_EQ(analog(2, off), 0.0f) << off;
  EXPECT_EQ(word(PadManagerBase::kHeld, 2),
            PadHeldBits::kA | PadHeldBits::kX | PadHeldBits::kBlack | PadHeldBits::kWhite);
  // The neighbouring records are not touched.
  EXPECT_EQ(ld32(kPm + PadManagerBase::kAnalog + PadManagerBase::kAnalogStride * 1), 0u);
  EXPECT_EQ(ld32(kPm + PadManagerBase::kAnalog + PadManagerBase::kAnalogStride * 3), 0u);
}

// The edges come from comparing two consecutive held words. A and B give 0xA000, then B and X give
// 0xC000: pressed is 0xC000 without 0xA000 = 0x4000 (X), and released is 0xA000 without 0xC000 =
// 0x2000 (A). B stays held and appears in neither.
TEST_F(PadManagerTest, DecodeReportsPressedAndReleasedAgainstThePreviousWord) {
  construct();
  Pad first;
  first.a = 200;
  first.b = 200;
  decode(0, first);
  EXPECT_EQ(word(PadManagerBase::kPressed, 0), PadHeldBits::kA | PadHeldBits::kB);
  EXPECT_EQ(word(PadManagerBase::kReleased, 0), 0u);
  Pad second;
  second.b = 200;
  second.x = 200;
  decode(0, second);
  EXPECT_EQ(word(PadManagerBase::kPrevious, 0), PadHeldBits::kA | PadHeldBits::kB);
  EXPECT_EQ(word(PadManagerBase::kHeld, 0), PadHeldBits::kB | PadHeldBits::kX);
  EXPECT_EQ(word(PadManagerBase::kPressed, 0), PadHeldBits::kX);
  EXPECT_EQ(word(PadManagerBase::kReleased, 0), PadHeldBits::kA);
}

// Only the low byte of the port argument counts, so 0x104 means 4 and is ignored, while 0x103
// means 3 and is decoded. The arguments are popped in both cases.
TEST_F(PadManagerTest, DecodeTakesTheLowByteOfThePortAndIgnoresPortsFromFour) {
  construct();
  Pad p;
  p.a = 255;
  for (uint32_t port : {4u, 7u, 0xFFu, 0x104u}) {
    EXPECT_EQ(decode(port, p), 8) << port;
    // All eight slots are checked, since slots 4 to 7 exist in the arrays and a port of 4 or 7
    // would otherwise land in one of them.
    for (uint32_t s = 0; s < PadManagerBase::kSlots; ++s)
      EXPECT_EQ(word(PadManagerBase::kHeld, s), 0u) << port;
  }
  decode(0x103, p);
  EXPECT_EQ(word(PadManagerBase::kHeld, 3), PadHeldBits::kA);
}

// One raw position with the output expected from it. The wanted y is in the record's sense, where
// up is negative, so a positive raw y usually has a negative want_y.
struct StickCase {
  const char* name;
  uint8_t mode;
  int16_t x, y;
  float want_x, want_y;
  float tolerance;  // 0: exact
};

TEST_F(PadManagerTest, DecodeProcessesTheSticksByMode) {
  // Per axis, 16384 scales to 0.5 and gives (0.5 - 0.25) x 2 = 0.5, with y negated. The
  // full-deflection case reaches about 1.5, beyond the clamp of 1.0, which shows that the clamp
  // acts on the scaled axis before the mode is applied and not on the result.
  const StickCase cases[] = {
      // Per axis: (v - D) K above D, 0 down to N, (v + D) K below; y with Ky.
      {"per axis outside", PadManagerBase::kStickPerAxis, 16384, 16384, 0.5f, -0.5f, 0},
      {"per axis negative", PadManagerBase::kStickPerAxis, -16384, -16384, -0.5f, 0.5f, 0},
      {"per axis at D", PadManagerBase::kStickPerAxis, 8192, 8192, 0.0f, 0.0f, 0},
      {"per axis at N", PadManagerBase::kStickPerAxis, -8192, -8192, 0.0f, 0.0f, 0},
      {"per axis full", PadManagerBase::kStickPerAxis, 32767, -32768, 1.49993896484375f, 1.5f, 0},
      // Plain scaling.
      {"plain", PadManagerBase::kStickPlain, 16384, 16384, 0.25f, -0.25f, 0},
      {"plain edge", PadManagerBase::kStickPlain, -32768, 4096, -0.5f, -0.0625f, 0},
      // Radial: (0, 0) while x^2 + y^2 <= Q; else length (r - D) K, at most M, the stick's
      // direction with y negated.
      {"radial inside", 0, 4096, 4096, 0.0f, 0.0f, 0},
      {"radial at Q", 0, 8192, 0, 0.0f, 0.0f, 0},
      {"radial right", 0, 16384, 0, 0.5f, 0.0f, 0},
      {"radial up", 0, 0, 16384, 0.0f, -0.5f, 1e-7f},
      {"radial left", 0, -16384, 0, -0.5f, 0.0f, 1e-7f},
      {"radial slanted", 0, -12288, 16384, -0.45f, -0.6f, 1e-6f},
      {"radial limited", 0, 32767, 32767, 0.70710677f, -0.70710677f, 1e-6f},
      {"radial for other modes", 3, 16384, 0, 0.5f, 0.0f, 0},
      {"radial for mode 255", 255, 16384, 0, 0.5f, 0.0f, 0},
  };
  construct();
  for (const StickCase& k : cases) {
    set_modes(1, k.mode, k.mode);
    Pad p;
    // Both sticks get the same position and mode, so one expected pair checks the left and the
    // right path.
    p.lx = p.rx = k.x;
    p.ly = p.ry = k.y;
    decode(1, p);
    for (uint32_t off : {PadAnalogRecord::kLeftX, PadAnalogRecord::kRightX}) {
      float got_x = analog(1, off);
      float got_y = analog(1, off + 4);
      // A stick pushed straight right has an angle of 0, whose cosine and sine are exact. The
      // other moving radial cases go through rounded trigonometry and need the tolerance.
      if (k.tolerance == 0) {
        EXPECT_EQ(got_x, k.want_x) << k.name;
        EXPECT_EQ(got_y, k.want_y) << k.name;
      } else {
        EXPECT_NEAR(got_x, k.want_x, k.tolerance) << k.name;
        EXPECT_NEAR(got_y, k.want_y, k.tolerance) << k.name;
      }
    }
  }
}

TEST_F(PadManagerTest, RadialOutputHasTheRescaledLength) {
  construct();
  // r = 0.625: length (0.625 - 0.25) x 2 = 0.75.
  Pad p;
  // These scale to -0.375 and 0.5, a 3-4-5 triangle, so the length is 0.625 without rounding. The
  // constructor left the mode at 0, which selects the radial path.
  p.lx = -12288;
  p.ly = 16384;
  decode(0, p);
  float x = analog(0, PadAnalogRecord::kLeftX);
  float y = analog(0, PadAnalogRecord::kLeftY);
  EXPECT_NEAR(std::sqrt(x * x + y * y), 0.75f, 1e-6f);
  EXPECT_LT(x, 0.0f);
  EXPECT_LT(y, 0.0f) << "up on the stick is negative in the record";
}

// The radial stick bit for bit: the angle from FPATAN (never rounded), the root and the rescaled
// length stay on the x87 stack for FCOS, FSIN and the two products. Worked out with exact
// fractions (the angle, cosine and sine to the nearest double, each step rounded to 24 or 53 bits,
// the outputs to floats); an angle and a root stored as floats would give 0xBF4867EB / 0xBEDCF7B6
// for (-20000, 11026) and 0x3CAF05CA for the x of (664, -17313) at 0x007F, and a root stored as a
// float 0xBEDCF7B4 for y of (-20000, 11026) at 0x037F.
TEST_F(PadManagerTest, RadialStickBitExactAtBothControlWords) {
  struct Case {
    // Bits 8 and 9 of the x87 control word set the precision of arithmetic results: 0 in 0x007F,
    // which is single precision, and 3 in 0x037F. That is why the same stick position may end one
    // unit apart, as in 0xBEDCF7B4 against 0xBEDCF7B5.
    uint16_t cw;
    int16_t x, y;
    // Expected floats as bit patterns, because a decimal tolerance would hide the last-bit
    // differences this test exists for.
    uint32_t want_x, want_y;
  } cases[] = {
      {0x007F, -20000, 11026, 0xBF4867ECu, 0xBEDCF7B4u},
      {0x037F, -20000, 11026, 0xBF4867ECu, 0xBEDCF7B5u},
      {0x007F, 664, -17313, 0x3CAF05D8u, 0x3F0E9C13u},
      {0x037F, 664, -17313, 0x3CAF05D7u, 0x3F0E9C13u},
  };
  construct();
  for (const Case& k : cases) {
    // Has to be set before the decode, which computes under whatever control word the guest
    // context holds at that moment.
    c.g_fpu_cw = k.cw;
    Pad p;
    p.lx = k.x;
    p.ly = k.y;
    decode(0, p);
    EXPECT_EQ(bits(analog(0, PadAnalogRecord::kLeftX)), k.want_x) << std::hex << k.cw << " " << std::dec << k.x;
    EXPECT_EQ(bits(analog(0, PadAnalogRecord::kLeftY)), k.want_y) << std::hex << k.cw << " " << std::dec << k.x;
  }
}

TEST_F(PadManagerTest, EachStickFollowsItsOwnModeByte) {
  construct();
  // Slot 3 gets a different mode per stick but the same position, so swapped mode bytes would swap
  // the results. Plain turns 0.5 into 0.25; per axis turns y = -0.5 into (-0.5 + 0.25) x -2 = 0.5.
  set_modes(3, PadManagerBase::kStickPlain, PadManagerBase::kStickPerAxis);
  Pad p;
  p.lx = p.rx = 16384;
  p.ly = p.ry = -16384;
  decode(3, p);
  EXPECT_EQ(analog(3, PadAnalogRecord::kLeftX), 0.25f);
  EXPECT_EQ(analog(3, PadAnalogRecord::kLeftY), 0.25f);
  EXPECT_EQ(analog(3, PadAnalogRecord::kRightX), 0.5f);
  EXPECT_EQ(analog(3, PadAnalogRecord::kRightY), 0.5f);
}

TEST_F(PadManagerTest, AxesAreClampedAfterScaling) {
  // Uneven clamp limits, and plain scales of 1, make the clamped values visible in the output.
  // 32767 scales to almost 1 and is cut to 0.75, -32768 is cut from -1 to -0.5, and the right
  // stick lies within the limits and passes unchanged.
  stf32(guest_data::PadStickClampHigh, 0.75f);
  stf32(guest_data::PadStickClampLow, -0.5f);
  stf32(guest_data::PadPlainScaleX, 1.0f);
  stf32(guest_data::PadPlainScaleY, 1.0f);
  construct();
  set_modes(0, PadManagerBase::kStickPlain, PadManagerBase::kStickPlain);
  Pad p;
  p.lx = 32767;
  p.ly = -32768;
  p.rx = 16384;
  p.ry = -8192;
  decode(0, p);
  EXPECT_EQ(analog(0, PadAnalogRecord::kLeftX), 0.75f);
  EXPECT_EQ(analog(0, PadAnalogRecord::kLeftY), -0.5f);
  EXPECT_EQ(analog(0, PadAnalogRecord::kRightX), 0.5f);
  EXPECT_EQ(analog(0, PadAnalogRecord::kRightY), -0.25f);
  // The direction bits come from the raw axes.
  EXPECT_EQ(word(PadManagerBase::kHeld, 0), PadHeldBits::kLeftStickRight |
                                                PadHeldBits::kLeftStickDown |
                                                PadHeldBits::kRightStickRight);
}

// --- poll ---------------------------------------------------------------------------------------

TEST_F(PadManagerTest, PadPluggedIntoAPortIsOpenedAndDecodedAtOnce) {
  fake_usb();
  construct();
  // Bit 2 alone, so the pad appears in port 2 and the open is expected to give 0xA2.
  mask_ = 0b100;
  Pad p;
  p.a = 200;
  // The constructor leaves the last packet number unset, so it may happen to match the first
  // packet. A port that has just been opened must therefore be decoded without looking at that
  // number.
  states_[0xA2] = {0, p};  // the packet equals the stored one: decoded all the same
  poll();
  EXPECT_EQ(log_since_construct(), (std::vector<std::string>{"query", "open", "get state"}));
  EXPECT_EQ(word(PadManager::kHandle, 2), 0xA2u);
  EXPECT_EQ(ld8(kPm + PadManagerBase::kPresent + 2), 1);
  EXPECT_EQ(word(PadManagerBase::kHeld, 2), PadHeldBits::kA);
  // The buttons already down when the pad appears count as newly pressed in that same poll.
  EXPECT_EQ(word(PadManagerBase::kPressed, 2), PadHeldBits::kA);
  EXPECT_EQ(analog(2, PadAnalogRecord::kA), 100.0f);
  EXPECT_EQ(ld32(guest_data::PadPort0Handle), 0u) << "only port 0's handle is copied";
  for (uint32_t port : {0u, 1u, 3u})
    EXPECT_EQ(ld8(kPm + PadManagerBase::kPresent + port), 0) << port;
}

TEST_F(PadManagerTest, PollPassesTheLibraryItsArguments) {
  // Ports 0 and 3 are reported, with a gap between them, so the port passed to the open must come
  // from the bit position and not from a running count.
  auto& query = fake(guest_addr::Usb_PadDeviceQuery, "query").pops(4).returns(0b1001);
  auto& open =
      fake(guest_addr::Usb_PadOpen, "open").pops(16).does([](GuestContext& g, const FakeCall& k) {
        g.g_eax = 0xB0 + k.args[1];
      });
  auto& get = fake(guest_addr::Usb_PadGetState, "get state").pops(8);
  construct();
  // The guest stack pointer must be the same after the poll. It would drift if a call's popped
  // bytes did not match the arguments pushed for it.
  uint32_t esp = c.g_esp;
  poll();
  EXPECT_EQ(c.g_esp, esp);
  ASSERT_EQ(query.count(), 1u);
  EXPECT_EQ(query.call(0).args[0], guest_data::PadDeviceType);
  ASSERT_EQ(open.count(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(open.call(i).args[0], guest_data::PadDeviceType);
    EXPECT_EQ(open.call(i).args[1], i == 0 ? 0u : 3u);
    EXPECT_EQ(open.call(i).args[2], 0u);
    EXPECT_EQ(open.call(i).args[3], 0u);
  }
  ASSERT_EQ(get.count(), 2u);
  EXPECT_EQ(get.call(0).args[0], 0xB0u);
  EXPECT_EQ(get.call(1).args[0], 0xB3u);
  // One buffer on the guest stack for both ports.
  EXPECT_EQ(get.call(0).args[1], get.call(1).args[1]);
  // The guest stack grows downwards, so an address below the caller's stack pointer lies in the
  // poll's own frame. Its contents are only good during the poll.
  EXPECT_LT(get.call(0).args[1], esp);
  EXPECT_EQ(ld32(guest_data::PadPort0Handle), 0xB0u);
}

// When the packet number has not moved, the poll still copies held to previous and clears the
// edges. Without that, a pad held still would report its buttons as pressed again on every frame.
TEST_F(PadManagerTest, UnchangedPacketKeepsTheHeldWordForOneMoreFrame) {
  fake_usb();
  construct();
  mask_ = 0b1;
  Pad p;
  p.a = 200;
  // 16384 is beyond the 13107 limit, so this adds a direction bit to the held word besides the
  // button.
  p.lx = 16384;
  states_[0xA0] = {7, p};
  const uint32_t held = PadHeldBits::kA | PadHeldBits::kLeftStickRight;
  poll();
  EXPECT_EQ(word(PadManagerBase::kPressed, 0), held);
  EXPECT_EQ(word(PadManager::kLastPacket, 0), 7u);
  float x = analog(0, PadAnalogRecord::kLeftX);

  // Same packet, other contents: not decoded.
  states_[0xA0] = {7, Pad{}};
  poll();
  EXPECT_EQ(word(PadManagerBase::kHeld, 0), held);
  EXPECT_EQ(word(PadManagerBase::kPrevious, 0), held);
  EXPECT_EQ(word(PadManagerBase::kPressed, 0), 0u) << "pressed for exactly one frame";
  EXPECT_EQ(word(PadManagerBase::kReleased, 0), 0u);
  EXPECT_EQ(analog(0, PadAnalogRecord::kLeftX), x);
  EXPECT_EQ(analog(0, PadAnalogRecord::kA), 100.0f);

  // A new packet is decoded.
  states_[0xA0] = {8, Pad{}};
  poll();
  EXPECT_EQ(word(PadManagerBase::kHeld, 0), 0u);
  EXPECT_EQ(word(PadManagerBase::kReleased, 0), held);
  EXPECT_EQ(word(PadManager::kLastPacket, 0), 8u);
  EXPECT_EQ(analog(0, PadAnalogRecord::kA), 0.0f);
}

TEST_F(PadManagerTest, UnpluggedPortIsClosedAndItsWordsCleared) {
  fake_usb();
  construct();
  // Each poll uses a new packet number so that it is really decoded. The sequence ends with B held
  // and pressed, which gives the unplug non-zero words to clear.
  mask_ = 0b10;
  Pad p;
  p.b = 255;
  states_[0xA1] = {1, p};
  poll();
  states_[0xA1] = {2, Pad{}};
  poll();  // held 0, released B
  states_[0xA1] = {3, p};
  poll();  // held B, pressed B, previous 0
  mask_ = 0;
  poll();
  ASSERT_EQ(close_->count(), 1u);
  EXPECT_EQ(close_->call(0).args[0], 0xA1u);
  EXPECT_EQ(word(PadManager::kHandle, 1), 0u);
  EXPECT_EQ(ld8(kPm + PadManagerBase::kPresent + 1), 0);
  // The released word is cleared as well, so unplugging does not report B as released. Code that
  // waits for a release has to look at the present byte.
  for (uint32_t f : {PadManagerBase::kHeld, PadManagerBase::kPrevious, PadManagerBase::kPressed,
                     PadManagerBase::kReleased})
    EXPECT_EQ(word(f, 1), 0u) << f;
  EXPECT_EQ(analog(1, PadAnalogRecord::kB), 127.5f) << "the analog record keeps its last values";
  // The last two calls show that no state is fetched in the poll that closes the port.
  EXPECT_EQ(log_since_construct().last(2), (std::vector<std::string>{"query", "close"}));
}

// The present byte follows the device query, not the open, so it can be 1 while the handle is 0.
// The poll fetches no state without a handle and tries the open again on each following poll.
TEST_F(PadManagerTest, FailedOpenMarksThePortPresentAndRetries) {
  fake_usb();
  construct();
  open_gives_[1] = 0;
  mask_ = 0b10;
  poll();
  EXPECT_EQ(ld8(kPm + PadManagerBase::kPresent + 1), 1);
  EXPECT_EQ(word(PadManager::kHandle, 1), 0u);
  poll();
  EXPECT_EQ(log_since_construct(), (std::vector<std::string>{"query", "open", "query", "open"}));
  open_gives_[1] = 0xC1;
  poll();
  EXPECT_EQ(word(PadManager::kHandle, 1), 0xC1u);
}

TEST_F(PadManagerTest, PollTicksTheRumbleOfEveryPortWithOrWithoutAPad) {
  fake_usb();
  construct();
  // All eight slots get running countdowns although only four ports are polled, so the untouched
  // values 5 and 3 in slots 4 to 7 mark where the loop stops.
  for (uint32_t s = 0; s < PadManagerBase::kSlots; ++s) {
    st32(kPm + PadManagerBase::kRumbleCountA + 4 * s, 5);
    st32(kPm + PadManagerBase::kRumbleCountB + 4 * s, 3);
  }
  poll();
  for (uint32_t s = 0; s < PadManagerBase::kSlots; ++s) {
    EXPECT_EQ(word(PadManagerBase::kRumbleCountA, s), s < 4 ? 4u : 5u) << s;
    EXPECT_EQ(word(PadManagerBase::kRumbleCountB, s), s < 4 ? 2u : 3u) << s;
  }
}

// The real USB stand-ins, fed from the host side.
TEST_F(PadManagerTest, PollsAndRumblesPadsFromTheFeed) {
  construct();
  UsbPadGamepad pad{};
  pad.analog[0] = 200;  // A
  pad.left_y = 20000;
  usb_pad_feed_set(1, 1, pad);
  poll();
  EXPECT_EQ(word(PadManagerBase::kHeld, 1), PadHeldBits::kA | PadHeldBits::kLeftStickUp);
  EXPECT_NE(word(PadManager::kHandle, 1), 0u);

  // The constructor leaves rumble disabled, and nothing would be sent without this byte.
  st8(kPm + PadManagerBase::kRumbleEnabled + 1, 1);
  // The request is sent at once. With a duration of 2 the first poll only counts down to 1 and
  // sends nothing; the second reaches 0 and sends both motors off, which makes two sends in all.
  EXPECT_EQ(call_this(PadManager_RequestRumble, kPm, 1u, 0x80u, 2u), 12);
  UsbPadRumble r = usb_pad_rumble_get(1);
  EXPECT_EQ(r.left, 0x8000);
  EXPECT_EQ(r.right, 0x8000);
  EXPECT_EQ(r.sends, 1u);
  poll();
  EXPECT_EQ(usb_pad_rumble_get(1).sends, 1u);
  poll();
  r = usb_pad_rumble_get(1);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.sends, 2u);

  // Clearing the feed unplugs the pad. Plugging one in again has to open a new handle and start
  // from an empty held word, without edges carried over from the old pad.
  usb_pad_feed_clear(1);
  poll();
  EXPECT_EQ(word(PadManager::kHandle, 1), 0u);
  EXPECT_EQ(ld8(kPm + PadManagerBase::kPresent + 1), 0);
  usb_pad_feed_set(1, 2, UsbPadGamepad{});
  poll();
  EXPECT_NE(word(PadManager::kHandle, 1), 0u);
  EXPECT_EQ(word(PadManagerBase::kHeld, 1), 0u);
  EXPECT_EQ(word(PadManagerBase::kReleased, 1), 0u);
}

// --- rumble -------------------------------------------------------------------------------------

class PadRumbleTest : public PadManagerTest {
 protected:
  void SetUp() override {
    PadManagerTest::SetUp();
    fake_set_state();
    arm();
  }
  // A constructed manager with open handles 0x70 + p and rumble enabled on the four ports.
  void arm() {
    // Building the object again resets countdowns, strengths and feedback records, so arm() also
    // serves to restart from a known state in the middle of a test.
    construct();
    for (uint32_t p = 0; p < PadManagerBase::kPorts; ++p) {
      st32(kPm + PadManager::kHandle + 4 * p, 0x70 + p);
      st8(kPm + PadManagerBase::kRumbleEnabled + p, 1);
    }
    sent_.clear();
  }
  // The records are 70 bytes apart and not padded, so port 1's starts at 0xBF2 and is not aligned
  // to four bytes.
  static uint32_t feedback(uint32_t p) {
    return kPm + PadManager::kFeedback + PadFeedbackRecord::kSize * p;
  }
  void update(uint32_t port) { EXPECT_EQ(call_this(PadManager_UpdateRumble, kPm, port), 4); }
};

// A new request keeps the larger countdown but always replaces the strength. 50 polls at 128
// followed by 10 polls at 255 therefore means 255 for the full 50 polls.
TEST_F(PadRumbleTest, LongerRequestKeepsItsCountdownAndTakesTheNewStrength) {
  EXPECT_EQ(call_this(PadManager_RequestRumble, kPm, 1u, 128u, 50u), 12);
  EXPECT_EQ(call_this(PadManager_RequestRumble, kPm, 1u, 255u, 10u), 12);
  EXPECT_EQ(word(PadManagerBase::kRumbleCountA, 1), 50u);
  EXPECT_EQ(word(PadManagerBase::kRumbleCountB, 1), 50u);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[0].motor66, 0x8000);
  EXPECT_EQ(sent_[0].motor68, 0x8000);
  EXPECT_EQ(sent_[1].motor66, 0xFF00);
  EXPECT_EQ(sent_[1].motor68, 0xFF00);
  // After 49 updates the countdown is 1 and the motors still run. Only the update that reaches 0
  // clears the strengths and sends, so the set-state routine is not called on every poll.
  for (int i = 0; i < 49; ++i) update(1);
  EXPECT_EQ(sent_.size(), 2u);
  EXPECT_EQ(ld8(kPm + PadManagerBase::kMotorA + 1), 255);
  update(1);
  ASSERT_EQ(sent_.size(), 3u);
  EXPECT_EQ(sent_[2].motor66, 0);
  EXPECT_EQ(sent_[2].motor68, 0);
  EXPECT_EQ(ld8(kPm + PadManagerBase::kMotorA + 1), 0);
  EXPECT_EQ(ld8(kPm + PadManagerBase::kMotorB + 1), 0);
  update(1);
  EXPECT_EQ(sent_.size(), 3u) << "an idle port sends nothing";
  EXPECT_EQ(word(PadManagerBase::kRumbleCountA, 1), 0u);
}

// Port 0x102 selects slot 2 and strength 0x1234 is cut to 0x34, which goes out as 0x3400.
TEST_F(PadRumbleTest, RequestUsesTheLowByteOfStrengthAndPort) {
  call_this(PadManager_RequestRumble, kPm, 0x102u, 0x1234u, 7u);
  EXPECT_EQ(word(PadManagerBase::kRumbleCountA, 2), 7u);
  EXPECT_EQ(ld8(kPm + PadManagerBase::kMotorA + 2), 0x34);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].handle, 0x72u);
  EXPECT_EQ(sent_[0].motor68, 0x3400);
}

TEST_F(PadRumbleTest, DurationZeroOnAnIdlePortSendsMotorsOff) {
  st8(kPm + PadManagerBase::kMotorA + 0,
      0x55);  // left over: replaced by 0 since the countdown is 0
  // The countdown decides over the strength: with a duration of 0 the requested 200 is dropped and
  // zeros are sent at once.
  call_this(PadManager_RequestRumble, kPm, 0u, 200u, 0u);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].motor66, 0);
  EXPECT_EQ(sent_[0].motor68, 0);
}

TEST_F(PadRumbleTest, SendWritesTheRecordAndHandsItOver) {
  uint32_t rec = feedback(3);
  // 5 is neither 0 nor the pending value, so it does not block the send, and the 0 seen later
  // proves that the status was rewritten. The 0xEE fill shows that the bytes between status and
  // motors are left alone.
  st32(rec + PadFeedbackRecord::kStatus, 5);
  for (uint32_t i = 4; i < 66; ++i) st8(rec + i, 0xEE);
  st8(kPm + PadManagerBase::kMotorA + 3, 0x12);
  st8(kPm + PadManagerBase::kMotorB + 3, 0x34);
  EXPECT_EQ(call_this(PadManager_SendRumble, kPm, 3u), 4);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].handle, 0x73u);
  EXPECT_EQ(sent_[0].record, rec);
  EXPECT_EQ(sent_[0].status, 0u);
  EXPECT_EQ(sent_[0].motor66, 0x3400) << "strength B";
  EXPECT_EQ(sent_[0].motor68, 0x1200) << "strength A";
  for (uint32_t i = 4; i < 66; ++i) EXPECT_EQ(ld8(rec + i), 0xEE) << i;
}

// One condition that must hold a send back. The function breaks just that condition on a freshly
// armed manager, so no other cause can explain the missing send.
struct SkipCase {
  const char* why;
  void (*arrange)(uint32_t pm);
};

TEST_F(PadRumbleTest, NothingIsSentWhileOffPendingOrClosed) {
  const SkipCase cases[] = {
      {"rumble not enabled", [](uint32_t pm) { st8(pm + PadManagerBase::kRumbleEnabled + 2, 0); }},
      {"request pending",
       [](uint32_t pm) {
         st32(
             pm + PadManager::kFeedback + PadFeedbackRecord::kSize * 2 + PadFeedbackRecord::kStatus,
             PadFeedbackRecord::kPending);
       }},
      {"no handle", [](uint32_t pm) { st32(pm + PadManager::kHandle + 8, 0); }},
  };
  // Arming again undoes the previous case's change; otherwise the conditions would pile up.
  for (const SkipCase& k : cases) {
    arm();
    k.arrange(kPm);
    call_this(PadManager_RequestRumble, kPm, 2u, 0x90u, 4u);
    EXPECT_TRUE(sent_.empty()) << k.why;
    // The countdowns and strengths still changed.
    EXPECT_EQ(word(PadManagerBase::kRumbleCountA, 2), 4u) << k.why;
    // The request is recorded in the object even when it cannot be handed to the library, so the
    // countdown runs as usual.
    EXPECT_EQ(ld8(kPm + PadManagerBase::kMotorB + 2), 0x90) << k.why;
  }
}

TEST_F(PadRumbleTest, ACountdownRunningOutWhilePendingLeavesTheMotorsAsTheyWere) {
  call_this(PadManager_RequestRumble, kPm, 0u, 0xC0u, 1u);
  ASSERT_EQ(sent_.size(), 1u);
  // Marks the record as still in flight. While that lasts, the send leaves the record untouched,
  // so it keeps 0xC000 although the strength byte in the object is already 0.
  st32(feedback(0) + PadFeedbackRecord::kStatus, PadFeedbackRecord::kPending);
  update(0);
  EXPECT_EQ(sent_.size(), 1u);
  EXPECT_EQ(ld8(kPm + PadManagerBase::kMotorA), 0);
  EXPECT_EQ(ld16(feedback(0) + PadFeedbackRecord::kMotorA), 0xC000) << "not rewritten";
}

// Stopping does not wait for the countdown: 30 polls are left, yet both motors go off with a
// second send straight away.
TEST_F(PadRumbleTest, StopClearsBothCountdownsAndSends) {
  call_this(PadManager_RequestRumble, kPm, 1u, 0x40u, 30u);
  EXPECT_EQ(call_this(PadManager_StopRumble, kPm, 1u), 4);
  EXPECT_EQ(word(PadManagerBase::kRumbleCountA, 1), 0u);
  EXPECT_EQ(word(PadManagerBase::kRumbleCountB, 1), 0u);
  EXPECT_EQ(ld8(kPm + PadManagerBase::kMotorA + 1), 0);
  EXPECT_EQ(ld8(kPm + PadManagerBase::kMotorB + 1), 0);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[1].motor66, 0);
  EXPECT_EQ(sent_[1].motor68, 0);
}

TEST_F(PadRumbleTest, EachCountdownClearsItsOwnStrength) {
  // The countdowns start one apart. The first update leaves 1 and 2 and sends nothing; the second
  // ends A and sends 0 with B still at 0x2200; the third ends B. A send happens whenever either
  // one runs out.
  st32(kPm + PadManagerBase::kRumbleCountA + 0, 2);
  st32(kPm + PadManagerBase::kRumbleCountB + 0, 3);
  st8(kPm + PadManagerBase::kMotorA, 0x11);
  st8(kPm + PadManagerBase::kMotorB, 0x22);
  update(0);
  EXPECT_TRUE(sent_.empty());
  update(0);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].motor68, 0) << "A ran out";
  EXPECT_EQ(sent_[0].motor66, 0x2200);
  update(0);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[1].motor66, 0);
  // The counter is unsigned, so counting down past 0 would wrap round to a huge value and keep the
  // motor running.
  EXPECT_EQ(word(PadManagerBase::kRumbleCountA, 0), 0u) << "a countdown at 0 stays there";
}

TEST_F(PadRumbleTest, PortsFromFourAreNeverSent) {
  // Enabling slot 4 rules out the enable byte as the reason for not sending. The handle array has
  // four entries, and a fifth would be read from kLastPacket, so the port limit has to stop it.
  st8(kPm + PadManagerBase::kRumbleEnabled + 4, 1);
  call_this(PadManager_RequestRumble, kPm, 5u, 0x60u, 9u);
  EXPECT_EQ(word(PadManagerBase::kRumbleCountA, 5), 9u) << "slot 5 exists in the slot arrays";
  EXPECT_EQ(ld8(kPm + PadManagerBase::kMotorA + 5), 0x60);
  EXPECT_EQ(call_this(PadManager_SendRumble, kPm, 4u), 4);
  EXPECT_TRUE(sent_.empty());
}

// The title does not check the port; beyond the eight slots a request would write past the slot
// arrays, so nothing happens.
TEST_F(PadRumbleTest, PortsBeyondTheSlotsChangeNothing) {
  // The snapshot reaches well past the object. Slot 8 of countdown A would be at 0xB1C + 32 =
  // 0xB3C, which is slot 0 of countdown B, so a stray write could hit another field as easily as
  // foreign memory.
  std::vector<uint8_t> before(0x2000);
  for (uint32_t i = 0; i < before.size(); ++i) before[i] = ld8(kPm + i);
  for (uint32_t port : {8u, 9u, 0xFFu, 0x1FFu}) {
    EXPECT_EQ(call_this(PadManager_RequestRumble, kPm, port, 0xFFu, 100u), 12) << port;
    EXPECT_EQ(call_this(PadManager_StopRumble, kPm, port), 4) << port;
    EXPECT_EQ(call_this(PadManager_UpdateRumble, kPm, port), 4) << port;
  }
  for (uint32_t i = 0; i < before.size(); ++i) ASSERT_EQ(ld8(kPm + i), before[i]) << i;
  EXPECT_TRUE(sent_.empty());
}

// --- construction, destruction and the singleton -------------------------------------------------

TEST_F(PadManagerTest, BaseConstructorClearsEverySlotButTheActionMaps) {
  // A non-zero fill tells fields the constructor clears from those it leaves alone.
  for (uint32_t i = 0; i < PadManager::kSize; ++i) st8(kPm + i, 0xAB);
  // Zeroed first so that the object address found in eax afterwards must come from the
  // constructor.
  c.g_eax = 0;
  EXPECT_EQ(call_this(PadManagerBase_ctor, kPm), 0);
  EXPECT_EQ(c.g_eax, kPm);
  EXPECT_EQ(ld32(kPm), guest_data::PadManagerBase_vtable);
  for (uint32_t s = 0; s < PadManagerBase::kSlots; ++s) {
    for (uint32_t f :
         {PadManagerBase::kHeld, PadManagerBase::kPrevious, PadManagerBase::kPressed,
          PadManagerBase::kReleased, PadManagerBase::kAction, PadManagerBase::kActionPrevious,
          PadManagerBase::kActionSet, PadManagerBase::kActionReleased,
          PadManagerBase::kRumbleCountA, PadManagerBase::kRumbleCountB}) {
      EXPECT_EQ(word(f, s), 0u) << f << " slot " << s;
    }
    for (uint32_t i = 0; i < PadAnalogRecord::kSize; ++i)
      EXPECT_EQ(ld8(kPm + PadManagerBase::kAnalog + PadManagerBase::kAnalogStride * s + i), 0);
    for (uint32_t f : {PadManagerBase::kLeftMode + 2 * s, PadManagerBase::kRightMode + 2 * s,
                       PadManagerBase::kActionCount + s, PadManagerBase::kMotorA + s,
                       PadManagerBase::kMotorB + s, PadManagerBase::kRumbleEnabled + s,
                       PadManagerBase::kPresent + s}) {
      EXPECT_EQ(ld8(kPm + f), 0) << f;
    }
  }
  // The maps keep their old bytes. The entry counts are 0, so none of those entries is used until
  // someone fills the map and sets a count.
  for (uint32_t i = 0; i < 8 * PadManagerBase::kActionMapStride; ++i)
    ASSERT_EQ(ld8(kPm + PadManagerBase::kActionMap + i), 0xAB) << i;
  // The base constructor stops at its own size; the rest belongs to the derived constructor.
  for (uint32_t i = PadManagerBase::kSize; i < PadManager::kSize; ++i)
    ASSERT_EQ(ld8(kPm + i), 0xAB) << i;
}

TEST_F(PadManagerTest, ConstructorSetsUpTheFourPorts) {
  // Four bytes more than the object are filled, as a guard word that shows any write past its end.
  for (uint32_t i = 0; i < PadManager::kSize + 4; ++i) st8(kPm + i, 0xAB);
  c.g_eax = 0;
  EXPECT_EQ(call_this(PadManager_ctor, kPm), 0);
  EXPECT_EQ(c.g_eax, kPm);
  EXPECT_EQ(ld32(kPm), guest_data::PadManager_vtable);
  for (uint32_t p = 0; p < PadManagerBase::kPorts; ++p) {
    EXPECT_EQ(word(PadManager::kHandle, p), 0u);
    // The pointers run downwards by four per port, so port 2 gets the base minus 8.
    EXPECT_EQ(word(PadManager::kPortData, p), guest_data::PadPortDataBase - 4 * p);
    EXPECT_EQ(word(PadManager::kLastPacket, p), 0xABABABABu) << "not initialised";
  }
  // A zero status also means not pending, so the first send on each port is not held back. The
  // four records take 280 bytes and end exactly at the object's size.
  for (uint32_t i = 0; i < 4 * PadFeedbackRecord::kSize; ++i)
    ASSERT_EQ(ld8(kPm + PadManager::kFeedback + i), 0) << i;
  EXPECT_EQ(ld32(kPm + PadManager::kSize), 0xABABABABu) << "nothing past the object";
}

TEST_F(PadManagerTest, DestructorsRestoreTheirVtables) {
  // A marker that is neither vtable, so the check sees that the destructor really stored one.
  st32(kPm, 0x1234);
  EXPECT_EQ(call_this(PadManager_dtor, kPm), 0);
  EXPECT_EQ(ld32(kPm), guest_data::PadManagerBase_vtable) << "continues in the base destructor";
  st32(kPm, 0x1234);
  EXPECT_EQ(call_this(PadManagerBase_dtor, kPm), 0);
  EXPECT_EQ(ld32(kPm), guest_data::PadManagerBase_vtable);
}

TEST_F(PadManagerTest, DeletingDestructorsFreeOnlyWithBit0) {
  auto& close = fake(guest_addr::Usb_PadClose, "close").pops(4);
  // Builds a fresh object each time, with a handle that looks open, so that a destructor that
  // closed it would be noticed by the close fake.
  auto place = [&] {
    call_this(PadManager_ctor, kPm);
    st32(kPm + PadManager::kHandle, 0x99);
    return kPm;
  };
  for (GuestFn fn : {PadManager_DeletingDtor, PadManagerBase_DeletingDtor}) {
    expect_deleting_dtor(fn, guest_addr::MemFree, place, [&](uint32_t, uint32_t) {
      EXPECT_EQ(ld32(kPm), guest_data::PadManagerBase_vtable);
    });
  }
  EXPECT_EQ(close.count(), 0u) << "open handles are not closed";
}

TEST_F(PadManagerTest, SetObjectPublishesAndAnswersTrue) {
  EXPECT_EQ(call_std(PadManager_SetObject, kPm), 0) << "caller pops";
  EXPECT_EQ(ld32(guest_data::PadManagerObject), kPm);
  EXPECT_EQ(c.al(), 1);  // a true in AL
}

TEST_F(PadManagerTest, CreateBuildsAndPublishesTheManager) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kPm);
  // Only the low byte of the answer counts as the boolean; the bits above it are set to show that
  // they do not matter.
  auto& yes = fake(guest_addr::ReturnTrue, "ReturnTrue").returns(0x12345601);
  c.g_ecx = 0x777;  // the application, ignored
  EXPECT_EQ(call_std(PadManager_Create), 0);
  ASSERT_EQ(alloc.count(), 1u);
  EXPECT_EQ(alloc.call(0).args[0], PadManager::kSize);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kPm), guest_data::PadManager_vtable);
  EXPECT_EQ(ld32(guest_data::PadManagerObject), kPm);
  ASSERT_EQ(yes.count(), 1u);
  EXPECT_EQ(yes.call(0).ecx, kPm);
  EXPECT_EQ(c.al(), 1);
}

// The title answers true with a null manager; the first frame would then poll address 0.
TEST_F(PadManagerTest, CreateAnswersFalseWhenTheAllocationFails) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  auto& yes = fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  // A stale pointer, to prove that a failed creation stores null over it instead of leaving it in
  // place.
  st32(guest_data::PadManagerObject, 0xDEAD);
  // The low byte starts non-zero, so the false answer must be written and cannot be left over.
  c.g_eax = 0xFF;
  call_std(PadManager_Create);
  EXPECT_EQ(ld32(guest_data::PadManagerObject), 0u);
  EXPECT_EQ(yes.count(), 0u);
  EXPECT_EQ(c.al(), 0);
}

TEST_F(PadManagerTest, DestroyDeletesThroughSlot0AndKeepsThePointer) {
  constexpr uint32_t kVtable = 0x520000;
  // Stands in for slot 0 of the object's vtable. Destroy must reach it through the table, with the
  // object in ecx and the argument 1, whose bit 0 asks for the memory to be freed.
  auto& del = fake(0x530000, "delete").pops(4);
  put_vtable(kVtable, {0x530000});
  put_object(kPm, kVtable);
  st32(guest_data::PadManagerObject, kPm);
  EXPECT_EQ(call_std(PadManager_Destroy), 0);
  ASSERT_EQ(del.count(), 1u);
  EXPECT_EQ(del.call(0).ecx, kPm);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(ld32(guest_data::PadManagerObject), kPm);

  // With no manager published nothing is deleted, so the count stays at 1.
  st32(guest_data::PadManagerObject, 0);
  call_std(PadManager_Destroy);
  EXPECT_EQ(del.count(), 1u);
}

// --- actions ------------------------------------------------------------------------------------

TEST_F(PadManagerTest, ActionsFollowTheMapOfEveryPresentSlot) {
  // The constructor does not fill the maps but sets their counts to 0, so each slot used here
  // needs its own count and entries.
  construct();
  auto set_actions = [](uint32_t s, uint32_t v) {
    for (uint32_t f : {PadManagerBase::kAction, PadManagerBase::kActionPrevious,
                       PadManagerBase::kActionSet, PadManagerBase::kActionReleased})
      st32(kPm + f + 4 * s, v);
  };
  // Slot 0: present, no map: its action words become 0.
  st8(kPm + PadManagerBase::kPresent + 0, 1);
  set_actions(0, 0x55);
  // Slot 2: not present: kept.
  set_actions(2, 0x66);
  // Slot 2 has an entry count but no present byte, which shows that presence alone decides whether
  // its words are updated.
  st8(kPm + PadManagerBase::kActionCount + 2, 1);
  // Slot 5: present with three entries.
  st8(kPm + PadManagerBase::kPresent + 5, 1);
  st8(kPm + PadManagerBase::kActionCount + 5, 3);
  uint32_t map = kPm + PadManagerBase::kActionMap + PadManagerBase::kActionMapStride * 5;
  // Entries are pairs of mask and bits. Held 0b0110 meets the masks 0b0010 and 0b0100, giving
  // 0x100 + 0x400 = 0x500, and misses 0b1000. The fourth mask would match too and add 0x800, but
  // the count of 3 ends the search before it.
  put_words(map,
            {0b0010, 0x100, 0b1000, 0x200, 0b0100, 0x400, 0b0110, 0x800});  // the 4th is unused
  st32(kPm + PadManagerBase::kHeld + 4 * 5, 0b0110);
  // The old actions become the previous word. From 0x300 to 0x500 the newly set part is 0x400 and
  // the released part 0x200, while 0x100 is in both and appears in neither.
  st32(kPm + PadManagerBase::kAction + 4 * 5, 0x300);
  EXPECT_EQ(call_this(PadManagerBase_UpdateActions, kPm), 0);
  for (uint32_t f : {PadManagerBase::kAction, PadManagerBase::kActionPrevious,
                     PadManagerBase::kActionSet, PadManagerBase::kActionReleased}) {
    EXPECT_EQ(word(f, 0), 0u) << f;
    EXPECT_EQ(word(f, 2), 0x66u) << f;
  }
  EXPECT_EQ(word(PadManagerBase::kAction, 5), 0x500u);
  EXPECT_EQ(word(PadManagerBase::kActionPrevious, 5), 0x300u);
  EXPECT_EQ(word(PadManagerBase::kActionSet, 5), 0x400u);
  EXPECT_EQ(word(PadManagerBase::kActionReleased, 5), 0x200u);
}

}  // namespace pad_manager_test
