/*
 * Checks the guarded start of the object approach and the approach itself against faked guest
 * functions, with a character, partner and camera laid out in guest memory. One fixture fakes the
 * guard's callees, so that its decisions and the order of its writes show. The other runs the real
 * begin function, and the angle that reaches the camera configuration tells which side was picked.
 * Field offsets are plain numbers here, so a change of layout has to be repeated in these tests.
 */
#include "title/game/character_base/character_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_base/float_words.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

namespace object_approach_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kPoint = 0x510000;
constexpr uint32_t kPartner = 0x520000;

// Fixture for the guard alone: its three callees are faked, and the case table is filled so that
// within states 1 to 22 the parity decides between the body and the refusal.
class ObjectApproachTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::CurrentThirteenModeObject, 0x530000);
    put_floats(kPoint, {1.0f, 2.0f, 3.0f, 1.0f});
    st32(kPartner + 8, 0x77);
    // States 1..22: even states are permitted (entry 1 of the table), odd ones are not.
    st32(guest_data::Character_TryBeginObjectApproach_JumpTable, guest_addr::Character_TryBeginObjectApproach_EntryC649A);
    st32(guest_data::Character_TryBeginObjectApproach_JumpTable + 4, guest_addr::Character_TryBeginObjectApproachBody);
    // i stands for state - 1, so state 2 writes entry 1 at byte 1 and state 3 writes entry 0 at
    // byte 2.
    for (uint32_t i = 0; i < 22; ++i) st8(guest_data::Character_TryBeginObjectApproach_CaseIndex + i, (i + 1) % 2 == 0 ? 1 : 0);
    // The upper 24 bits are set in both answers, so a caller that tested the whole of eax instead
    // of AL would take the refusal for a yes.
    motion_ = &fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = free_ ? 0xFFFFFF01u : 0xFFFFFF00u;
    });
    begin_ = &fake(guest_addr::Character_BeginObjectApproach, "Begin").pops(16).does([this](GuestContext& g, const FakeCall&) {
      // The queued state is sampled during the call because the caller overwrites it afterwards;
      // the final 77 alone could not show the order.
      queued_at_begin_ = ld32(kChar + 2032);
      g.g_eax = 1;
    });
    set_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  }
  uint32_t run(uint32_t state) {
    st32(kChar + 2028, state);
    clear_calls();
    EXPECT_EQ(call_this(Character_TryBeginObjectApproach, kChar, kPoint, kPartner), 8);
    return c.g_eax & 0xFF;
  }
  bool free_ = true;
  uint32_t queued_at_begin_ = 0;
  FakeGuestFunction* motion_ = nullptr;
  FakeGuestFunction* begin_ = nullptr;
  FakeGuestFunction* set_ = nullptr;
};

TEST_F(ObjectApproachTest, PermittedStateStartsTheApproach) {
  st32(kChar + 1356, 0x1);
  st32(kChar + 2032, 5);
  EXPECT_EQ(run(2), 1u);
  EXPECT_EQ((std::vector<std::string>{"Motion", "Begin", "SetState"}), call_log());
  EXPECT_EQ(motion_->call(0).args[0], 0u);
  EXPECT_EQ(floats_at(kChar + 2308, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(ld32(kChar + 2008), 0x77u);
  EXPECT_EQ(ld32(kChar + 1356), 0x11u);
  EXPECT_EQ(begin_->call(0).ecx, kChar);
  EXPECT_EQ(begin_->call(0).args[0], kPoint);
  EXPECT_EQ(begin_->call(0).arg_f32(1), 1.5f);
  EXPECT_EQ(begin_->call(0).args[2], kPartner);
  EXPECT_EQ(begin_->call(0).args[3], 3u);
  EXPECT_EQ(queued_at_begin_, 5u);
  EXPECT_EQ(ld32(kChar + 2032), 77u);
  EXPECT_EQ(set_->call(0).ecx, kChar);
  EXPECT_EQ(set_->call(0).args[0], 61u);
  EXPECT_EQ(set_->call(0).args[1], 0u);
  EXPECT_EQ(set_->call(0).args[2], 0u);
}

TEST_F(ObjectApproachTest, RefusedCasesWriteNothing) {
  // asks_motion tells how far the guard gets: state 15 and a missing mode object stop it before
  // the motion test, the other refusals come after it. State 0 wraps to 0xFFFFFFFF and 0xFFFFFFFF
  // becomes 0xFFFFFFFE, both beyond the 22 table entries.
  const struct { uint32_t state; bool free; bool thirteen; bool asks_motion; } cases[] = {
      {0, true, true, true},    {23, true, true, true},  {3, true, true, true},  {15, true, true, false},
      {2, false, true, true},   {2, true, false, false}, {22, true, true, true}, {0xFFFFFFFF, true, true, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.state);
    if (k.state == 22) continue;  // permitted, below
    free_ = k.free;
    st32(guest_data::CurrentThirteenModeObject, k.thirteen ? 0x530000 : 0);
    st32(kChar + 1356, 0);
    st32(kChar + 2008, 0);
    st32(kChar + 2032, 0);
    EXPECT_EQ(run(k.state), 0u);
    EXPECT_EQ(motion_->count() != 0, k.asks_motion);
    EXPECT_EQ(begin_->count() + set_->count(), 0u);
    begin_->clear();
    set_->clear();
    motion_->clear();
    EXPECT_EQ(ld32(kChar + 1356), 0u);
    EXPECT_EQ(ld32(kChar + 2008), 0u);
    EXPECT_EQ(ld32(kChar + 2032), 0u);
  }
  free_ = true;
  st32(guest_data::CurrentThirteenModeObject, 0x530000);
  EXPECT_EQ(run(22), 1u);
}

constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot142 = 0x550000;
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kCamera = 0x570000;
constexpr uint32_t kScene = 0x580000;
constexpr uint32_t kPartnerScene = 0x590000;

// Fixture for the begin function with a complete camera chain: an owner, its current camera of
// type 12, and a scene object for the partner. The thresholds are read from guest memory, so they
// have to be set here.
class BeginApproachTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar, kVtable);
    st32(kVtable + 4 * 142, kSlot142);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    st32(kCamera + 988, 12);
    put_floats(kCamera + 644, {5.0f, 1.0f, 0.0f, 1.0f});
    st32(guest_data::ActiveCharacterSceneObject, kScene);
    st32(kPartner + 4, kPartnerScene);
    st32(kPartner + 8, 0x66);
    put_floats(kPartnerScene + 200, {4.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kPoint, {0.0f, 0.0f, 0.0f, 1.0f});
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2FABC0, 0.1f);
    create_ = &fake(guest_addr::CameraCreateByType, "Create");
    fake(kSlot142, "Slot142").pops(16).does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[i], values_[i]);
    });
    // Angle 0 leaves a vector as it is; any other angle here is a half turn.
    rotate_ = &fake(guest_addr::RotateVectorAboutY, "Rotate").does([this](GuestContext& g, const FakeCall& k) {
      // A half turn about y negates x and z and keeps y, which puts the two candidates on opposite
      // sides of the midpoint.
      bool turn = k.arg_f32(5) != 0.0f;
      put_floats(k.args[0], {turn ? -k.arg_f32(1) : k.arg_f32(1), k.arg_f32(2), turn ? -k.arg_f32(3) : k.arg_f32(3),
                             k.arg_f32(4)});
      g.g_eax = k.args[0];
    });
    free_ = &fake(guest_addr::Character_FindScenePointForPosition, "Free").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      // The number of recorded calls picks the fraction, so the first probe gets fractions_[0]. A
      // third call without a reset would read beyond the array, so run() has to empty the lists.
      mids_.push_back(floats_at(k.args[0], 4));
      offsets_.push_back(floats_at(k.args[1], 4));
      g.fpush(fractions_[mids_.size() - 1]);
    });
    configure_ = &fake(guest_addr::CameraType12_Configure, "Configure").pops(40);
  }
  // Returns the angle handed to the camera configuration, or -1 when that was not called exactly
  // once. No angle used in these tests is negative, so -1 cannot be mistaken for one.
  float run() {
    clear_calls();
    mids_.clear();
    offsets_.clear();
    configure_->clear();
    c.g_eax = 0;
    EXPECT_EQ(call_this(Character_BeginObjectApproach, kChar, kPoint, 1.0f, kPartner, 3u), 16);
    EXPECT_EQ(c.g_eax & 0xFF, 1u);
    return configure_->count() == 1 ? configure_->call(0).arg_f32(5) : -1.0f;
  }
  float values_[4] = {1.0f, 2.0f, 0.0f, 3.0f};  // lookRaise, distance, angleA, angleB
  // In probing order, not by angle: the first belongs to the candidate nearer to the camera, or to
  // A on a tie.
  double fractions_[2] = {0.5, 0.5};
  std::vector<std::vector<float>> mids_;
  std::vector<std::vector<float>> offsets_;
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* rotate_ = nullptr;
  FakeGuestFunction* free_ = nullptr;
  FakeGuestFunction* configure_ = nullptr;
};

TEST_F(BeginApproachTest, RecordsTheApproachAndFramesFromTheNearerSide) {
  // P = (0, 1, 0, 1), O = (4, 1, 0, 1), M = (2, 1, 0, 1), w = (1, 0, 0, 0) x distance 2:
  // CA = M - w = (0, 1, 0, 1) (angle 0), CB = M + w = (4, 1, 0, 1); the camera at x 5 is nearer CB.
  st32(kChar + 1356, 0x1);
  put_floats(kPoint, {0.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(run(), 3.0f);
  EXPECT_EQ(floats_at(kChar + 2308, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(ld32(kChar + 2008), 0x66u);
  EXPECT_EQ(ld32(kChar + 1356), 0x11u);
  EXPECT_EQ(ld32(kChar + 2032), 3u);
  EXPECT_EQ(ldf32(kChar + 1752), 1.0f);
  EXPECT_EQ(create_->call(0).args[0], 12u);
  EXPECT_EQ(create_->call(0).args[1], 2u);
  EXPECT_EQ(create_->call(0).args[2], kScene);
  EXPECT_EQ(create_->call(0).args[3], 0u);
  EXPECT_EQ(create_->call(0).args[4], 0u);
  EXPECT_EQ(rotate_->call(0).arg_f32(1), 2.0f);  // w = the unit direction x distance 2
  EXPECT_EQ(rotate_->call(0).arg_f32(5), 0.0f);
  EXPECT_EQ(rotate_->call(1).arg_f32(5), 3.0f);
  ASSERT_EQ(mids_.size(), 2u);
  EXPECT_EQ(mids_[0], (std::vector<float>{2.0f, 1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(offsets_[0], (std::vector<float>{2.0f, 0.0f, 0.0f, 0.0f}));   // CB first
  EXPECT_EQ(offsets_[1], (std::vector<float>{-2.0f, 0.0f, 0.0f, 0.0f}));  // then CA
  const FakeCall& k = configure_->call(0);
  EXPECT_EQ(k.ecx, kCamera);
  EXPECT_EQ(k.args[0], kScene);
  EXPECT_EQ(k.args[1], kPartnerScene);
  EXPECT_EQ(k.arg_f32(2), 1.0f);
  EXPECT_EQ(k.arg_f32(3), 1.0f);
  EXPECT_EQ(k.arg_f32(4), 2.0f);
  EXPECT_EQ(k.arg_f32(6), 0.0f);
  EXPECT_EQ(k.arg_f32(7), 0.0f);  // the point by value follows (the record keeps eight words)
}

TEST_F(BeginApproachTest, TheMidpointAndTheOffsetKeepTheirX87Steps) {
  // A slanted pair: the raised heights, the difference d, the length and the unit direction stay
  // on the x87 stack; the midpoint is stored, and the offset w = v x distance reaches the rotation
  // as its float arguments. Rounding the heights, d, the length or v changes the bits at 53 bits.
  // Expected bits from a python model of the steps (exact fractions, one rounding per x87 step to 53
  // or 24 bits, 24 bits at each store).
  values_[0] = 1.3f;
  values_[1] = 2.7f;
  // With these heights the raised ends are about 1.25 and 1.27, so the y difference is only about
  // 0.02 and leading digits cancel. Rounding shows most clearly there: 0x3CC79D35 against
  // 0x3CC79D01 in the expected offset.
  put_floats(kPoint, {0.67f, -0.05f, 0.28f, 1.0f});
  put_floats(kPartnerScene + 200, {2.45f, 0.27f, 1.6f, 1.0f});
  struct Case {
    uint32_t cw;
    std::vector<uint32_t> mid, w;
  };
  // The first control word selects the wider x87 precision, the second 24 bits. Both cases use the
  // same inputs, and the midpoint's x already differs in its last bit.
  for (const Case& k : {Case{0x037F, {0x3FC7AE15, 0x3FA147AE, 0x3F70A3D7, 0x3F800000}, {0x400ACB34, 0x3CC79D35, 0x3FCDD9F7, 0}},
                        Case{0x007F, {0x3FC7AE14, 0x3FA147AE, 0x3F70A3D8, 0x3F800000}, {0x400ACB33, 0x3CC79D01, 0x3FCDD9F6, 0}}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    rotate_->clear();
    run();
    ASSERT_EQ(mids_.size(), 2u);
    std::vector<uint32_t> w;
    for (int i = 1; i <= 4; ++i) w.push_back(bits(rotate_->call(0).arg_f32(i)));
    EXPECT_EQ(float_words(mids_[0]), k.mid);
    EXPECT_EQ(w, k.w);
  }
}

TEST_F(BeginApproachTest, SwitchesOnlyWhenTheOtherSideIsClearlyFreer) {
  // The camera is nearer to B, so first is B's fraction and 3 its angle. 0.9 - 0.2 = 0.7 exceeds
  // the margin of 0.1 and switches to A; 0.55 - 0.5 = 0.05 does not.
  const struct { double first; double second; float want; } cases[] = {
      {0.2, 0.9, 0.0f}, {0.5, 0.55, 3.0f}, {0.9, 0.2, 3.0f}, {0.5, 0.5, 3.0f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.first);
    fractions_[0] = k.first;
    fractions_[1] = k.second;
    EXPECT_EQ(run(), k.want);
  }
  // Equally near: CA stays first.
  put_floats(kCamera + 644, {2.0f, 1.0f, 0.0f, 1.0f});
  fractions_[0] = 0.2;
  fractions_[1] = 0.9;
  // A is probed first this time, with 0.2, so the freer second side is B: the same fractions as in
  // the first case now give 3 instead of 0.
  EXPECT_EQ(run(), 3.0f);
  EXPECT_EQ(offsets_[0], (std::vector<float>{-2.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(BeginApproachTest, EqualAnglesSkipTheGeometry) {
  // 0.005 lies under the 0.01 threshold while still differing from angle A, so the result 0 shows
  // that A is used rather than B.
  values_[3] = 0.005f;
  EXPECT_EQ(run(), 0.0f);
  EXPECT_EQ(rotate_->count(), 0u);
  EXPECT_EQ(free_->count(), 0u);
}

TEST_F(BeginApproachTest, WithoutAFramingCameraOnlyTheApproachIsRecorded) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    // Runs again for each variant to put back the camera type and links that the previous one
    // changed.
    SetUp();
    if (variant == 0) st32(kCamera + 988, 11);
    if (variant == 1) st32(kOwner + 1208, 0);
    if (variant == 2) st32(guest_data::CameraOwnerPtr, 0);
    // The -1 means the configuration was not called, and the log below shows that slot 142 was not
    // asked either.
    EXPECT_EQ(run(), -1.0f);
    EXPECT_EQ((std::vector<std::string>{"Create"}), call_log());
    EXPECT_EQ(ld32(kChar + 2008), 0x66u);
    EXPECT_EQ(ld32(kChar + 2032), 3u);
    EXPECT_EQ(ld32(kChar + 1356), 0x10u);
  }
}

}  // namespace object_approach_test
