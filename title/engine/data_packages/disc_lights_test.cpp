/*
 * Runs DiscLights_Draw and PackageManager_RegisterDebugSettings against a record, a renderer and a
 * settings table laid out by hand in guest memory. The fixture replaces the sound queue call and
 * three renderer methods with fakes, and the draw fake turns the records it is given into Quad
 * values. Tests set the record's bytes and colours, draw a frame, then check the quads, the call
 * order and the counters left behind. Counters carry over from one draw to the next, while the
 * quads are those of the latest draw.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/data_packages/disc_lights.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_sound.h"

namespace disc_lights_test {

constexpr uint32_t kLights = 0x500000;  // a DiscLights record
constexpr uint32_t kRenderer = 0x510000;
constexpr uint32_t kRendererVtable = 0x511000;
constexpr uint32_t kSlot38 = 0x512000, kSlot39 = 0x512010, kSlot43 = 0x512020;
constexpr uint32_t kQueue = 0x520000;

// One draw record as read at the time of the call: a 32-bit colour, four 16-bit numbers and four
// floats, 28 bytes in guest memory. Position is read as signed and size as unsigned.
struct Quad {
  uint32_t colour;
  int x, y, w, h;
  float u0, v0, u1, v1;
};

class DiscLightsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    // The brightness step per count, so a counter of 8 gives 1.0 and a counter of 4 gives 0.5.
    stf32(guest_data::FloatEighth, 0.125f);
    st32(guest_data::SoundQueueObject, kQueue);
    st32(kRenderer, kRendererVtable);
    // Vtable entries are 4 bytes wide, so slot 38 lies at byte 152.
    st32(kRendererVtable + 4 * 38, kSlot38);
    st32(kRendererVtable + 4 * 39, kSlot39);
    st32(kRendererVtable + 4 * 43, kSlot43);
    // Screen width and height, from which the position modes work out the right, bottom and
    // centred places.
    st32(kRenderer + 32, 640);
    st32(kRenderer + 36, 480);
    update_ = &fake(guest_addr::SoundQueue_CopyOutputCode, "UpdateDiscLights");
    begin_ = &fake(kSlot38, "Slot38").pops(4);
    state_ = &fake(kSlot39, "Slot39").pops(12);
    // The record is copied out during the call, because the caller may reuse its memory for the
    // next quad.
    draw_ = &fake(kSlot43, "Slot43").pops(4).does([this](GuestContext&, const FakeCall& k) {
      uint32_t r = k.args[0];
      quads_.push_back({ld32(r), static_cast<int16_t>(ld16(r + 4)),
                        static_cast<int16_t>(ld16(r + 6)), ld16(r + 8), ld16(r + 10), ldf32(r + 12),
                        ldf32(r + 16), ldf32(r + 20), ldf32(r + 24)});
    });
    // Enabled, mode 0, alpha 0xAA, size 0.
    put_words(kLights, {0x00AA0001u, 0});
  }
  // Each light has three floats, 12 bytes, in the order blue, green, red from offset 8; light 1
  // therefore starts at offset 20. The arguments follow that order, not the usual red first.
  void set_colour(uint32_t light, float b, float g, float r) {
    stf32(kLights + 8 + 12 * light, b);
    stf32(kLights + 12 + 12 * light, g);
    stf32(kLights + 16 + 12 * light, r);
  }
  // Draws one frame and keeps its quads alone. The expected 4 is the size of the stack arguments
  // the method pops, here the renderer pointer.
  void draw() {
    quads_.clear();
    EXPECT_EQ(call_this(DiscLights_Draw, kLights, kRenderer), 4);
  }

  std::vector<Quad> quads_;
  FakeGuestFunction* update_ = nullptr;
  FakeGuestFunction* begin_ = nullptr;
  FakeGuestFunction* state_ = nullptr;
  FakeGuestFunction* draw_ = nullptr;
};

TEST_F(DiscLightsTest, DisabledDrawsNothingAndKeepsTheCounters) {
  // Byte 0 is the enable switch. With it off even the sound queue call must be left out, and the
  // counter must stay at 8 instead of dropping to 7.
  st8(kLights, 0);
  st8(kLights + 4, 8);
  draw();
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld8(kLights + 4), 8u);
}

TEST_F(DiscLightsTest, FramesAndSquaresOfSizeZero) {
  put_words(kLights + 4, {0x01000408u});  // counters 8, 4, 0, 1
  set_colour(0, 255.0f, 128.0f, 0.0f);
  // Light 1 has counter 4, so its colour is halved: blue 50 (0x32), green 100 (0x64) and red 25
  // (0x19), which with the alpha makes 0xAA196432.
  set_colour(1, 100.0f, 200.0f, 50.0f);
  set_colour(2, 255.0f, 255.0f, 255.0f);
  // Light 3 has counter 1: blue 255 / 8 is 31.875 and is cut to 31 (0x1F), green gives 2 and red
  // 1.
  set_colour(3, 255.0f, 16.0f, 8.0f);
  draw();
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"UpdateDiscLights", "Slot38", "Slot39", "Slot43", "Slot43",
                                      "Slot43", "Slot43", "Slot43", "Slot43", "Slot43", "Slot43"}));
  EXPECT_EQ(update_->call(0).ecx, kQueue);
  EXPECT_EQ(begin_->call(0).ecx, kRenderer);
  EXPECT_EQ(begin_->call(0).args[0], 0u);
  EXPECT_EQ(state_->call(0).args[0], 0u);
  EXPECT_EQ(state_->call(0).args[1], 0u);
  EXPECT_EQ(state_->call(0).args[2], 0u);
  ASSERT_EQ(quads_.size(), 8u);
  // Light k: a 6-pixel grey frame at (4 + 10k, 4), then a 4-pixel square at (5 + 10k, 5) of
  // brightness counter / 8 times the light's colour.
  const uint32_t squares[4] = {0xAA0080FFu, 0xAA196432u, 0xAA000000u, 0xAA01021Fu};
  // Frame and square alternate, so light k owns quads 2k and 2k + 1. The order matters, as the
  // square is drawn over its frame.
  for (int k = 0; k < 4; ++k) {
    const Quad& f = quads_[2 * k];
    const Quad& s = quads_[2 * k + 1];
    EXPECT_EQ(f.colour, 0xAA808080u) << k;
    EXPECT_EQ(f.x, 4 + 10 * k);
    EXPECT_EQ(f.y, 4);
    EXPECT_EQ(f.w, 6);
    EXPECT_EQ(f.h, 6);
    EXPECT_EQ(s.colour, squares[k]) << k;
    EXPECT_EQ(s.x, 5 + 10 * k);
    EXPECT_EQ(s.y, 5);
    EXPECT_EQ(s.w, 4);
    EXPECT_EQ(s.h, 4);
    for (const Quad* q : {&f, &s}) {
      EXPECT_EQ(q->u0, 0.0f);
      EXPECT_EQ(q->v0, 0.0f);
      EXPECT_EQ(q->u1, 1.0f);
      EXPECT_EQ(q->v1, 1.0f);
    }
  }
  // Each counter above 0 went down by one.
  EXPECT_EQ(ld32(kLights + 4), 0x00000307u);
}

// Brightness comes from the counter before it is lowered: the first draw shows 8 / 8 and the
// second 7 / 8, where 223.125 becomes 223. The ninth draw finds 0, draws black and must leave the
// counter at 0 instead of wrapping it to 255.
TEST_F(DiscLightsTest, ALightSetToEightFadesOutOverEightFrames) {
  st8(kLights + 4, 8);
  set_colour(0, 255.0f, 0.0f, 0.0f);
  const uint32_t blue[9] = {255, 223, 191, 159, 127, 95, 63, 31, 0};  // 255 x n / 8, truncated
  for (uint32_t n = 0; n < 9; ++n) {
    draw();
    ASSERT_EQ(quads_.size(), 8u);
    EXPECT_EQ(quads_[1].colour & 0xFFu, blue[n]) << n;
  }
  EXPECT_EQ(ld8(kLights + 4), 0u);
}

// The brightness 3 x 0.1f stays on the x87 stack: 0.30000000447 at 53 bits, 0.30000001192 at
// 24. Times the blue 6.6666665f (0x40D55555) it is 1.9999999 at 53 bits, 2.0000000298 at 24
// (with the brightness rounded to a float first it would be 2 at both words); times the green
// 23.333332f (0x41BAAAAA), 6.99999989 at 24 bits before the product's rounding, 7 after it; red
// 255 gives 76 at both. Worked out with exact fractions, each x87 step rounded to 53 or 24 bits.
TEST_F(DiscLightsTest, BrightnessAndColourRoundAtThePrecisionControl) {
  // One eighth is exact in binary and would hide any rounding, so the step is swapped for 0.1f,
  // which is not.
  stf32(guest_data::FloatEighth, 0.1f);
  put_words(kLights + 8, {0x40D55555u, 0x41BAAAAAu, 0x437F0000u});
  const std::pair<uint32_t, uint32_t> cases[] = {{0x037F, 0xAA4C0601u}, {0x007F, 0xAA4C0702u}};
  for (const auto& [cw, colour] : cases) {
    // Every draw lowers the counter, so it is set back to 3 before each control word is tried.
    st8(kLights + 4, 3);
    c.g_fpu_cw = cw;
    draw();
    ASSERT_EQ(quads_.size(), 8u);
    EXPECT_EQ(quads_[1].colour, colour) << std::hex << cw;
  }
}

TEST_F(DiscLightsTest, PositionModesGoRoundTheScreen) {
  // Size 1: 10-pixel frames 14 apart, a 56-pixel row, on a 641 x 480 screen.
  st32(kRenderer + 32, 641);
  // Byte 3 is the size. Going from 0 to 1 widens the frame from 6 to 10 pixels, the square from 4
  // to 8 and the spacing from 10 to 14.
  st8(kLights + 3, 1);
  struct Place {
    int x, y;
  };
  // Clockwise from the top left corner. The right edge is 641 - 56 = 585 and the bottom 480 - 14 =
  // 466; the middles are half of those, and 292.5 is cut to 292, which the odd width is there to
  // show.
  const Place places[8] = {{4, 4},     {292, 4},   {585, 4}, {585, 233},
                           {585, 466}, {292, 466}, {4, 466}, {4, 233}};
  for (uint8_t mode = 0; mode < 8; ++mode) {
    st8(kLights + 1, mode);
    draw();
    ASSERT_EQ(quads_.size(), 8u);
    EXPECT_EQ(quads_[0].x, places[mode].x) << static_cast<int>(mode);
    EXPECT_EQ(quads_[0].y, places[mode].y) << static_cast<int>(mode);
    EXPECT_EQ(quads_[0].w, 10);
    // Quad 6 is the frame of light 3, three steps of 14 pixels to the right of light 0.
    EXPECT_EQ(quads_[6].x, places[mode].x + 42);
    EXPECT_EQ(quads_[7].w, 8);
  }
}

TEST_F(DiscLightsTest, WithoutASoundQueueTheLightsAreStillDrawn) {
  // A null queue pointer must skip just the update call, not the drawing.
  st32(guest_data::SoundQueueObject, 0);
  draw();
  EXPECT_EQ(update_->count(), 0u);
  EXPECT_EQ(quads_.size(), 8u);
}

TEST_F(DiscLightsTest, SettingsAreRegisteredUnderTheirOwnGroup) {
  constexpr uint32_t kTable = 0x530000, kGroups = 0x531000;
  st32(guest_data::NamedTableObject, kTable);
  st32(kTable + 20, kGroups);
  // The fakes return distinct numbers so that each can be followed: 0x11 from the find must come
  // back as the second argument of the group call, and the group number 2 must reach every
  // registration.
  auto& find = fake(guest_addr::NamedTable_Find, "Find").pops(8).returns(0x11);
  auto& group = fake(guest_addr::NamedTable_AddGroup, "AddGroup").pops(8).returns(2);
  uint32_t next_entry = 0x40;
  // Entries are numbered from 0x40 upwards, which ties each later reset or range call to the
  // registration before it.
  auto& reg = fake(guest_addr::NamedTable_Register, "Register")
                  .pops(16)
                  .does([&](GuestContext& g, const FakeCall&) { g.g_eax = next_entry++; });
  auto& reset = fake(guest_addr::NamedTable_ResetEntry, "Reset").pops(8);
  auto& range = fake(guest_addr::SettingsTable_SetEntryRangeInt, "Range").pops(20);
  EXPECT_EQ(call_this(PackageManager_RegisterDebugSettings, 0x12345678u), 0);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Find", "AddGroup", "Register", "Reset", "Register", "Range",
                                      "Register", "Range", "Register", "Range"}));
  EXPECT_EQ(find.call(0).ecx, kTable);
  EXPECT_EQ(find.call(0).args[0], guest_data::TextSettingsRootGroup);
  EXPECT_EQ(find.call(0).args[1], 1u);
  EXPECT_EQ(group.call(0).args[0], guest_data::TextDiscLightsGroup);
  EXPECT_EQ(group.call(0).args[1], 0x11u);
  // Group records are 48 bytes apart, so this reads the 16-bit field at offset 10 of group 2.
  EXPECT_EQ(ld16(kGroups + 2 * 48 + 10), 1u);
  const uint32_t names[4] = {guest_data::TextToolsMenu, guest_data::TextDiscLightsPosition,
                             guest_data::TextUnitSection, guest_data::TextDiscLightsAlpha};
  const uint32_t types[4] = {8, 1, 1, 1};
  // Offsets into the same record that the draw tests fill: enable, position mode, size, alpha.
  // Size is registered before alpha, so the order is not that of memory.
  const uint32_t offsets[4] = {0, 1, 3, 2};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(reg.call(i).ecx, kTable);
    EXPECT_EQ(reg.call(i).args[0], names[i]) << i;
    EXPECT_EQ(reg.call(i).args[1], 2u);
    EXPECT_EQ(reg.call(i).args[2], types[i]) << i;
    EXPECT_EQ(reg.call(i).args[3], guest_data::DiscLights + offsets[i]) << i;
  }
  EXPECT_EQ(reset.call(0).args[0], 0x40u);
  EXPECT_EQ(reset.call(0).args[1], 1u);
  // The first entry is reset and gets no range, so range call i belongs to entry 0x41 + i. The
  // position's last value, 7, matches the eight places on the screen.
  const uint32_t lasts[3] = {7, 7, 255};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(range.call(i).ecx, kTable);
    EXPECT_EQ(range.call(i).args[0], 0x41u + i);
    EXPECT_EQ(range.call(i).args[1], 0u);
    EXPECT_EQ(range.call(i).args[2], lasts[i]);
    EXPECT_EQ(range.call(i).args[3], 1u);
    EXPECT_EQ(range.call(i).args[4], 1u);
  }
}

}  // namespace disc_lights_test
