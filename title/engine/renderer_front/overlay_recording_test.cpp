/*
 * Calls the console's overlay recording functions on guest memory and checks the command bytes
 * they hand to the block list. The fixture replaces the append with a fake that keeps a copy of
 * each command, and the tests read fields back from those copies by byte offset. Recorded commands
 * pile up within a test, so the loops clear the list before each case and look at index 0.
 */
#include <cstring>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/memory.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"

namespace overlay_recording_test {

constexpr uint32_t kConsole = 0x500000;
constexpr uint32_t kRecord = 0x540000;

struct Appended {
  uint32_t size;
  std::vector<uint8_t> bytes;
};

class OverlayRecordingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The console's block list takes (source, size).
    append_ = &fake(guest_addr::BlockList_Append, "BlockList_Append")
                   .pops(8)
                   .does([this](GuestContext&, const FakeCall& k) {
                     EXPECT_EQ(k.ecx, kConsole);
                     // The bytes are copied during the call because the recorder builds its
                     // command in a stack local that is gone once it returns.
                     appended_.push_back(
                         {k.args[1], std::vector<uint8_t>(guest_ptr(k.args[0]),
                                                          guest_ptr(k.args[0]) + k.args[1])});
                   });
    // Both origins carry bits above the low 16, which the recorder must drop: x counts as 100 and
    // y as 20.
    put_words(kConsole + TextConsole::kViewRect, {0x70000 + 100, 0xFFFF0000u + 20, 640, 480});
  }
  // Offsets count from the command's type word, so a sprite field at n is read at n + 4. A missing
  // command throws, but the offset itself isn't checked against the command's size.
  uint32_t word(size_t cmd, uint32_t at) const {
    uint32_t v;
    std::memcpy(&v, appended_.at(cmd).bytes.data() + at, 4);
    return v;
  }
  uint16_t half(size_t cmd, uint32_t at) const {
    uint16_t v;
    std::memcpy(&v, appended_.at(cmd).bytes.data() + at, 2);
    return v;
  }
  float real(size_t cmd, uint32_t at) const {
    float v;
    std::memcpy(&v, appended_.at(cmd).bytes.data() + at, 4);
    return v;
  }
  // An OverlaySprite at kRecord (with the rotated fields after it).
  void put_sprite(uint32_t colour, uint16_t x, uint16_t y, float angle = 0,
                  float texture_angle = 0) {
    st32(kRecord, colour);
    st16(kRecord + 4, x);
    st16(kRecord + 6, y);
    st16(kRecord + 8, 32);
    st16(kRecord + 10, 16);
    put_floats(kRecord + 12, {0.25f, 0.5f, 0.75f, 1.0f, angle, texture_angle});
  }
  FakeGuestFunction* append_ = nullptr;
  std::vector<Appended> appended_;
};

TEST_F(OverlayRecordingTest, SetTextureStoresTheTextureAndRecordsItsFlags) {
  struct Case {
    uint32_t texture, filter, wrap, flags;
  };
  // Only bit 0 of each argument counts: filter 0 with wrap 3 gives 0 | 1 << 1 = 2, and 2 with 2
  // gives 0.
  for (Case k : {Case{0x7E0000, 1, 0, 1}, Case{0x7E0000, 0, 3, 2}, Case{0, 0xFF, 0xFF, 3},
                 Case{5, 2, 2, 0}}) {
    appended_.clear();
    // A nonzero seed proves that texture 0 is stored too, rather than skipped.
    st32(kConsole + TextConsole::kCurrentTexture, 0x1234);
    EXPECT_EQ(call_this(Console_OverlaySetTexture, kConsole, k.texture, k.filter, k.wrap), 12);
    EXPECT_EQ(ld32(kConsole + TextConsole::kCurrentTexture), k.texture);
    ASSERT_EQ(appended_.size(), 1u);
    EXPECT_EQ(appended_[0].size, 16u);
    EXPECT_EQ(word(0, 0), 1u);
    EXPECT_EQ(word(0, 4), k.texture);
    EXPECT_EQ(appended_[0].bytes[8] & 3, k.flags);
  }
}

TEST_F(OverlayRecordingTest, ClipAndBlendCommands) {
  EXPECT_EQ(call_this(Console_OverlaySetClip, kConsole, 10u, 0xFFFFFFF0u, 0x10050u, 30u), 16);
  // The mode is recorded as a full word with no range check.
  EXPECT_EQ(call_this(Console_OverlaySetBlend, kConsole, 0xFFFFFFFEu), 4);
  ASSERT_EQ(appended_.size(), 2u);
  EXPECT_EQ(appended_[0].size, 12u);
  EXPECT_EQ(word(0, 0), 2u);
  EXPECT_EQ(half(0, 4), 110);                       // 10 + the view's x (100)
  EXPECT_EQ(half(0, 6), static_cast<uint16_t>(4));  // -16 + 20
  EXPECT_EQ(half(0, 8), 0x50);                      // width's low 16 bits, no origin
  EXPECT_EQ(half(0, 10), 30);
  EXPECT_EQ(appended_[1].size, 8u);
  EXPECT_EQ(word(1, 0), 3u);
  EXPECT_EQ(word(1, 4), 0xFFFFFFFEu);
}

TEST_F(OverlayRecordingTest, SpritesClampAlphaAndMoveByTheOriginWith16BitWrap) {
  struct Case {
    uint32_t colour, want;
  };
  // Alpha above, at and just below the limit of 128: 0xC8 (200) drops to 0x80, the other two stay.
  for (Case k :
       {Case{0xC8112233, 0x80112233}, Case{0x80AABBCC, 0x80AABBCC}, Case{0x7F010203, 0x7F010203}}) {
    appended_.clear();
    put_sprite(k.colour, 32700, 5);
    EXPECT_EQ(call_this(Console_OverlaySprite, kConsole, kRecord), 4);
    ASSERT_EQ(appended_.size(), 1u);
    EXPECT_EQ(appended_[0].size, 32u);
    EXPECT_EQ(word(0, 0), 4u);
    EXPECT_EQ(word(0, 4), k.want);
    // 32800 - 65536 = -32736 when read as signed.
    EXPECT_EQ(static_cast<int16_t>(half(0, 8)), -32736);  // 32700 + 100 wraps
    EXPECT_EQ(half(0, 10), 25);
    EXPECT_EQ(half(0, 12), 32);
    EXPECT_EQ(half(0, 14), 16);
    EXPECT_EQ(real(0, 16), 0.25f);
    EXPECT_EQ(real(0, 28), 1.0f);
  }
}

TEST_F(OverlayRecordingTest, RotatedSpritesNegateOnlyTheTextureAngle) {
  for (float texture_angle : {0.5f, 0.0f, -1.25f}) {
    appended_.clear();
    put_sprite(0xFF000000, 1, 2, 0.5f, texture_angle);
    EXPECT_EQ(call_this(Console_OverlayRotatedSprite, kConsole, kRecord), 4);
    EXPECT_EQ(appended_[0].size, 40u);
    EXPECT_EQ(word(0, 0), 5u);
    EXPECT_EQ(word(0, 4), 0x80000000u);
    EXPECT_EQ(real(0, 32), 0.5f);
    const float stored = real(0, 36);
    EXPECT_EQ(stored, 0.0f - texture_angle);
    // Subtracting from 0.0f gives +0 where a plain negation would give -0. The equality above
    // can't tell them apart, hence the sign bit check.
    EXPECT_FALSE(std::signbit(stored) && texture_angle == 0.0f) << "0 stays positive zero";
  }
}

TEST_F(OverlayRecordingTest, QuadsAreCopiedUnchanged) {
  std::vector<uint8_t> corners(64);
  // The 64 values are all different (0xF0 to 0xFF, then 0x00 to 0x2F), so a shifted or swapped
  // byte shows.
  for (uint32_t i = 0; i < 64; ++i) corners[i] = static_cast<uint8_t>(0xF0 + i);
  std::memcpy(guest_ptr(kRecord), corners.data(), 64);
  EXPECT_EQ(call_this(Console_OverlayQuad, kConsole, kRecord), 4);
  ASSERT_EQ(appended_.size(), 1u);
  // Must stop the test on a wrong size, since the range below starts 4 bytes in.
  ASSERT_EQ(appended_[0].size, 68u);
  EXPECT_EQ(word(0, 0), 6u);
  EXPECT_EQ(std::vector<uint8_t>(appended_[0].bytes.begin() + 4, appended_[0].bytes.end()),
            corners);
}

}  // namespace overlay_recording_test
