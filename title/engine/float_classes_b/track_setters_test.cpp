/*
 * Runs the constructors, destructors and setters of the two track classes on tracks laid out at
 * fixed guest addresses, then reads the fields back by raw byte offset. The offsets are written as
 * numbers, so a shift in the layout constants shows up as a failure. Fakes take the place of the
 * guest functions that the code calls, and their records give the arguments and the order of
 * calls. The number that call_this returns is the count of argument bytes the callee pops, 4 for
 * each stack argument.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace track_setters_test {

// The blocks lie 64 KiB apart, so the 144 bytes of a track cannot run into the package, the entry
// or the sequence definition.
constexpr uint32_t kTrack = 0x500000;
constexpr uint32_t kPackage = 0x510000;
constexpr uint32_t kEntry = 0x520000;
constexpr uint32_t kDef = 0x530000;
constexpr uint32_t kId = 0x03000042;

class TrackCtorTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatMinusOne, -1.0f);
    // Fills the track with a marker byte, so that a field the constructor skips, or writes too
    // narrowly, does not pass for a zero.
    for (uint32_t i = 0; i < 144; ++i) st8(kTrack + i, 0x51);
    // The fake base constructor writes no field: whatever differs from the marker afterwards was
    // stored by the constructor under test.
    base_ = &fake(guest_addr::PoseLayer_ctor, "AnimTrack_ctor").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.ecx;
    });
  }
  FakeGuestFunction* base_ = nullptr;
};

TEST_F(TrackCtorTest, BlendTrack) {
  EXPECT_EQ(call_this(BlendTrack_ctor, kTrack, kPackage, kId), 8);
  EXPECT_EQ(c.g_eax, kTrack);
  ASSERT_EQ(base_->count(), 1u);
  EXPECT_EQ(base_->call(0).ecx, kTrack);
  EXPECT_EQ(base_->call(0).args[0], kId);
  struct Word {
    uint32_t offset;
    uint32_t width;
    uint32_t value;
  };
  // Each row is offset, width and expected value. Narrow fields are read at their own width, so
  // the four bytes at 116 to 119 are told apart: one timed key, keys not owned, no frame keys,
  // direction 1. 0xBF800000 at 104 is -1.0f, the previous phase of a track that has not yet run.
  const Word words[] = {
      {0, 4, guest_data::BlendTrack_vtable}, {12, 4, kPackage}, {16, 4, kId}, {20, 4, 0xFFFFFFFFu},
      {24, 4, 0x51515151u},  // the base's entry word is the base constructor's
      {64, 4, kPackage}, {68, 4, kId}, {72, 4, 0xFFFFFFFFu}, {76, 4, 0}, {80, 4, 0xFFFFFFFFu}, {84, 4, 0},
      {88, 2, 0}, {90, 2, 0}, {92, 4, kTrack + 64}, {96, 4, kTrack + 100}, {100, 4, 0}, {104, 4, 0xBF800000u},
      {108, 2, 0}, {110, 2, 0}, {112, 2, 0}, {114, 2, 0}, {116, 1, 1}, {117, 1, 0}, {118, 1, 0}, {119, 1, 1},
      {120, 4, 0}, {124, 4, 0},
  };
  for (const Word& w : words) {
    uint32_t got = w.width == 1 ? ld8(kTrack + w.offset) : w.width == 2 ? ld16(kTrack + w.offset) : ld32(kTrack + w.offset);
    EXPECT_EQ(got, w.value) << "+" << w.offset;
  }
}

// The blend constructor runs first and puts package and ID in both references; the sequenced one
// then takes them out of the inline key alone.
TEST_F(TrackCtorTest, SequencedTrack) {
  EXPECT_EQ(call_this(SequencedTrack_ctor, kTrack, kPackage, kId), 8);
  EXPECT_EQ(c.g_eax, kTrack);
  EXPECT_EQ(ld32(kTrack), guest_data::SequencedTrack_vtable);
  EXPECT_EQ(ld32(kTrack + 12), kPackage);  // the sequence reference keeps package and ID
  EXPECT_EQ(ld32(kTrack + 16), kId);
  EXPECT_EQ(ld32(kTrack + 40), 0u);
  EXPECT_EQ(ld32(kTrack + 64), 0u);  // the inline key names no clip
  EXPECT_EQ(ld32(kTrack + 68), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kTrack + 72), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kTrack + 80), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kTrack + 84), 0u);
  // One 32-bit read covers the first and last frame, 16 bits each.
  EXPECT_EQ(ld32(kTrack + 88), 0u);
  EXPECT_EQ(ld32(kTrack + 92), kTrack + 64);
  EXPECT_EQ(ld32(kTrack + 128), 0u);
  EXPECT_EQ(ld32(kTrack + 132), 0xBF800000u);
  EXPECT_EQ(ld32(kTrack + 136), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kTrack + 140), 0u);
}

class TrackDtorTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    stop_ = &fake(guest_addr::SoundList_Stop, "SoundList_Stop").pops(4);
    release_ = &fake(guest_addr::RateNode_Release, "RateNode_Release");
    // Points at the inline key, as after construction. The pointer is not null, so only the
    // ownership byte decides whether the destructor calls MemFree.
    st32(kTrack + BlendTrack::kKeys, kTrack + 64);
  }
  FakeGuestFunction* stop_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
};

TEST_F(TrackDtorTest, BlendTrackFreesAnOwnedKeyArrayThenStopsItsSounds) {
  uint32_t keys = heap_.alloc(3 * 28);
  st32(kTrack + BlendTrack::kKeys, keys);
  st8(kTrack + BlendTrack::kKeysOwned, 1);
  EXPECT_EQ(call_this(BlendTrack_dtor, kTrack), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemFree", "SoundList_Stop"}));
  EXPECT_FALSE(heap_.live(keys));
  EXPECT_EQ(ld32(kTrack + BlendTrack::kKeys), keys);
  EXPECT_EQ(stop_->call(0).ecx, kTrack + 120);
  EXPECT_EQ(stop_->call(0).args[0], 0u);
  // The destructor makes no call to a base destructor; it ends by storing the base's vtable.
  EXPECT_EQ(ld32(kTrack), guest_data::PoseLayer_vtable);
}

TEST_F(TrackDtorTest, TheInlineKeyIsNotFreed) {
  call_this(BlendTrack_dtor, kTrack);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SoundList_Stop"}));
}

// MemFree is absent from the log because the keys are not owned. The node pointer survives
// destruction, so it is cleared by hand before the second run, which takes the path without a
// node.
TEST_F(TrackDtorTest, SequencedTrackReleasesItsNodeFirst) {
  st32(kTrack + SequencedTrack::kRateNode, 0x540000);
  EXPECT_EQ(call_this(SequencedTrack_dtor, kTrack), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"RateNode_Release", "SoundList_Stop"}));
  EXPECT_EQ(release_->call(0).args[0], 0x540000u);
  EXPECT_EQ(ld32(kTrack + SequencedTrack::kRateNode), 0x540000u);
  EXPECT_EQ(ld32(kTrack), guest_data::PoseLayer_vtable);
  st32(kTrack + SequencedTrack::kRateNode, 0);
  call_this(SequencedTrack_dtor, kTrack);
  EXPECT_EQ(release_->count(), 1u);
}

// No fakes are needed: the functions tested on this fixture only load and store.
class TrackSetterTest : public GuestTest {};

TEST_F(TrackSetterTest, PhaseAndPositionSetBothValues) {
  EXPECT_EQ(call_this(BlendTrack_SetPhase, kTrack, std::bit_cast<uint32_t>(0.25f)), 4);
  EXPECT_EQ(ldf32(kTrack + 40), 0.25f);
  EXPECT_EQ(ldf32(kTrack + 104), 0.25f);
  EXPECT_EQ(call_this(SequencedTrack_SetPosition, kTrack, std::bit_cast<uint32_t>(0.75f)), 4);
  EXPECT_EQ(ldf32(kTrack + 128), 0.75f);
  EXPECT_EQ(ldf32(kTrack + 132), 0.75f);
}

TEST_F(TrackSetterTest, SpeedChangesDirectionOnASignChange) {
  struct Case {
    float before;
    float speed;
    bool change;
    uint8_t direction;
  };
  const float nan = std::nanf("");
  // Direction 7 is a marker no setter stores, so it shows that the byte was left alone. NaN counts
  // as below zero: from 0 it is a change to 0xFF (-1), from -1 it is none. -0 and 0 have the same
  // sign here.
  const Case cases[] = {
      {2.0f, 3.0f, false, 7}, {2.0f, -1.0f, true, 0xFF}, {2.0f, 0.0f, true, 0},
      {0.0f, nan, true, 0xFF}, {-1.0f, nan, false, 7},   {-0.0f, 0.0f, false, 7},
  };
  for (auto fn : {BlendTrack_SetSpeed, SequencedTrack_SetSpeed}) {
    for (const Case& k : cases) {
      stf32(kTrack + 44, k.before);
      stf32(kTrack + 40, 0.5f);
      stf32(kTrack + 104, 0.125f);
      stf32(kTrack + 128, 0.75f);
      stf32(kTrack + 132, 0.375f);
      st8(kTrack + 119, 7);
      EXPECT_EQ(call_this(fn, kTrack, std::bit_cast<uint32_t>(k.speed)), 4);
      // Compared as bits, since a NaN never equals itself as a float.
      EXPECT_EQ(ld32(kTrack + 44), std::bit_cast<uint32_t>(k.speed));
      EXPECT_EQ(ld8(kTrack + 119), k.direction) << k.before << " " << k.speed;
      EXPECT_EQ(ldf32(kTrack + 104), k.change ? 0.5f : 0.125f);
      bool sequenced = fn == SequencedTrack_SetSpeed;
      // Both setters move the previous phase up to the phase on a change; only the sequenced one
      // does the same for the position.
      EXPECT_EQ(ldf32(kTrack + 132), sequenced && k.change ? 0.75f : 0.375f);
    }
  }
}

class PositionFromTimeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The unsigned load adds this to a count whose top bit is set, after loading it as signed.
    stf32(guest_data::FloatTwoPow32, 4294967296.0f);
    get_ = &fake(guest_addr::PackageRef_Get124, "Get124").returns(kEntry);
    st32(kEntry + 12, kDef);
    stf32(kDef + SequenceDef::kFrameRate, 30.0f);
    st32(kDef + SequenceDef::kFrameCount, 120);
    // Both positions start away from zero, so that a missing reset is seen.
    stf32(kTrack + 128, 0.9f);
    stf32(kTrack + 132, 0.9f);
  }
  float from_frame(float frame) {
    EXPECT_EQ(call_this(SequencedTrack_SetPositionFromFrame, kTrack, std::bit_cast<uint32_t>(frame)), 4);
    EXPECT_EQ(ld32(kTrack + 128), ld32(kTrack + 132));
    return ldf32(kTrack + 128);
  }
  FakeGuestFunction* get_ = nullptr;
};

TEST_F(PositionFromTimeTest, SecondsAndFrames) {
  // 2 s x 30 fps = 60 frames, and 60 / 120 = 0.5.
  EXPECT_EQ(call_this(SequencedTrack_SetPositionFromSeconds, kTrack, std::bit_cast<uint32_t>(2.0f), 0u), 8);
  EXPECT_EQ(ldf32(kTrack + 128), 0.5f);
  EXPECT_EQ(ldf32(kTrack + 132), 0.5f);
  ASSERT_EQ(get_->count(), 1u);
  EXPECT_EQ(get_->call(0).ecx, kTrack + 12);
  EXPECT_EQ(from_frame(30.0f), 0.25f);
  // A count with the top bit set counts as unsigned: 2^31 frames.
  st32(kDef + SequenceDef::kFrameCount, 0x80000000u);
  // 2^30 / 2^31; a signed count would give -0.5.
  EXPECT_EQ(from_frame(1073741824.0f), 0.5f);
  // No frames: the division's infinity is stored as it comes.
  st32(kDef + SequenceDef::kFrameCount, 0);
  EXPECT_TRUE(std::isinf(from_frame(3.0f)));
}

TEST_F(PositionFromTimeTest, TheProductIsRoundedBeforeTheDivision) {
  // 0.1 s at 30 fps: the product 3.0000000447 rounds to 3.0f; 3 / 120 = 0.025.
  stf32(kDef + SequenceDef::kFrameRate, 30.0f);
  call_this(SequencedTrack_SetPositionFromSeconds, kTrack, std::bit_cast<uint32_t>(0.1f), 0u);
  EXPECT_EQ(ldf32(kTrack + 128), 0.025f);
}

// The definition can be missing in two ways: no entry is found, or the entry's object word is 0.
// The positions are cleared before the lookup, so both end at 0 and not at the old 0.9.
TEST_F(PositionFromTimeTest, WithoutASequenceBothPositionsAreZero) {
  get_->returns(0);
  call_this(SequencedTrack_SetPositionFromSeconds, kTrack, std::bit_cast<uint32_t>(2.0f), 0u);
  EXPECT_EQ(ldf32(kTrack + 128), 0.0f);
  EXPECT_EQ(ldf32(kTrack + 132), 0.0f);
  get_->returns(kEntry);
  st32(kEntry + 12, 0);
  stf32(kTrack + 128, 0.9f);
  EXPECT_EQ(from_frame(30.0f), 0.0f);
}

TEST_F(PositionFromTimeTest, TheQuotientIsRoundedTwiceAtDoublePrecision) {
  // 12084842 / 1546859315 lies just above the midpoint between two floats (worked out with exact
  // rationals apart): rounded to 53 bits it lands on the midpoint, and the store rounds it to
  // even, 0x3C000002 (a single rounding would give 0x3C000003).
  st32(kDef + SequenceDef::kFrameCount, 1546859315u);
  // Bits 8 and 9 of the x87 control word set the precision: 0x027F selects 53 bits, 0x007F 24
  // bits.
  c.g_fpu_cw = 0x027F;
  EXPECT_EQ(bits(from_frame(12084842.0f)), 0x3C000002u);
  // At 24-bit precision with a count of at most 24 bits the quotient is the float quotient:
  // 7 / 3 = 0x40155555.
  c.g_fpu_cw = 0x007F;
  st32(kDef + SequenceDef::kFrameCount, 3);
  EXPECT_EQ(bits(from_frame(7.0f)), 0x40155555u);
  // At 24-bit precision a 31-bit count is rounded once, from the exact quotient.
  st32(kDef + SequenceDef::kFrameCount, 1546859315u);
  EXPECT_EQ(bits(from_frame(12084842.0f)), 0x3C000003u);
}

// The track address serves as a key here, whose first word is its package. While that is 0 the
// argument comes back; once set, the package's word at 36 wins over it.
TEST_F(TrackSetterTest, KeyRootIsThePackagesRootOrTheFallback) {
  EXPECT_EQ(call_this(TrackKey_GetRoot, kTrack, 0x777000u), 4);
  EXPECT_EQ(c.g_eax, 0x777000u);
  st32(kTrack, kPackage);
  st32(kPackage + 36, 0x888000);
  call_this(TrackKey_GetRoot, kTrack, 0x777000u);
  EXPECT_EQ(c.g_eax, 0x888000u);
}

}  // namespace track_setters_test
