/*
 * Drives Character_ScreenOverlayStep against fixed guest addresses, with fakes standing in for the
 * allocator, constructor, resource binding, attachment, refresh and colour-factor calls. A test
 * seeds the character's two overlay pointers at +3336 and +3340 and the target colour at +3344, or
 * queues blocks for the allocator. It then calls run with a phase and variant, and reads back
 * guest memory and the call log. Raw offsets are used instead of the layout constants, so a
 * shifted layout makes the expectations fail.
 */
#include "title/game/character_base/character_object.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"

namespace screen_overlay_test {

// The addresses are spaced so that no object overlaps the next; an overlay is 728 bytes and the
// two lie 0x1000 apart.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kFirst = 0x510000;
constexpr uint32_t kSecond = 0x511000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kRefresh = 0x530000;  // overlay slot 21 (a fake)
constexpr uint32_t kCameraOwner = 0x540000;
constexpr uint32_t kSource = 0x550000;

class ScreenOverlayTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Refresh is a virtual call, so an overlay needs this table in its first word before a step
    // may run on it.
    st32(kVtable + 4 * 21, kRefresh);
    st32(guest_data::CameraOwnerPtr, kCameraOwner);
    // With these values a step raises the opacity by 0.5 x 0.01 = 0.005.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatHundredth, 0.01f);  // opacity rate
    stf32(guest_data::FloatTenth, 0.1f);       // colour easing
    stf32(guest_data::FloatHalf, 0.5f);        // opacity limit
    stf32(guest_data::PanCentreSectorStart, 0.25f);
    // Hands out the queued addresses in order; an empty queue returns 0, which the code under test
    // takes as a failed allocation.
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = next_.empty() ? 0 : next_.front();
      if (!next_.empty()) next_.erase(next_.begin());
    });
    ctor_ = &fake(guest_addr::ScreenObjectA_ctor, "Ctor").does([this](GuestContext& g, const FakeCall& k) {
      // The head of the guest exception chain holds the handler at +4 and the state at +8. They
      // are sampled here because the state is 0 just around the constructor call and -1 after it.
      handler_ = ld32(ld32(g.g_fs_base) + 4);
      state_ = static_cast<int32_t>(ld32(ld32(g.g_fs_base) + 8));
      st32(k.ecx, kVtable);
      // Flag 0x1 must survive creation: 0x1 with made (0x08) and hidden (0x40) gives 0x49. The
      // 0x55 at +92 makes the later clearing to 0 visible.
      st32(k.ecx + 60, 0x1);
      st32(k.ecx + 92, 0x55);
      g.g_eax = k.ecx;
    });
    bind_ = &fake(guest_addr::ScreenObject_BindResource, "Bind").pops(12);
    attach_ = &fake(guest_addr::TaskNode_AttachToOwner, "Attach").pops(4);
    refresh_ = &fake(kRefresh, "Refresh");
    factor_ = &fake(guest_addr::TintRamp_GetFactor, "Factor").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      // The step reads the current colour through this call, not from +312, so a test sets it in
      // these arrays. The receiver is the colour block at +296, which tells the overlays apart.
      const float* c = k.ecx == kFirst + 296 ? first_colour_ : second_colour_;
      g.fpush(c[k.args[0] & 3]);
    });
  }
  uint32_t run(uint32_t phase, uint32_t variant, uint32_t source = 0) {
    // Counts and log entries therefore belong to the latest run alone.
    clear_calls();
    uint32_t fs = ld32(c.g_fs_base);
    // Starting from 0 proves that the 1 in AL was written by the function. The other checks hold
    // for any phase: three arguments popped (12 bytes) and the exception chain back at its former
    // head.
    c.g_eax = 0;
    EXPECT_EQ(call_this(Character_ScreenOverlayStep, kChar, phase, variant, source), 12);
    EXPECT_EQ(c.g_eax & 0xFF, 1u);
    EXPECT_EQ(ld32(c.g_fs_base), fs);
    return 0;
  }
  // Two overlays already made and shown.
  void existing(uint32_t flags = 0x19) {
    // Flags 0x19 are 0x1, made (0x08) and shown (0x10); a hidden overlay has 0x40 in place of
    // 0x10, giving 0x49.
    st32(kChar + 3336, kFirst);
    st32(kChar + 3340, kSecond);
    for (uint32_t o : {kFirst, kSecond}) {
      st32(o, kVtable);
      st32(o + 60, flags);
    }
  }
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* ctor_ = nullptr;
  FakeGuestFunction* bind_ = nullptr;
  FakeGuestFunction* attach_ = nullptr;
  FakeGuestFunction* refresh_ = nullptr;
  FakeGuestFunction* factor_ = nullptr;
  std::vector<uint32_t> next_;
  uint32_t handler_ = 0;
  // Starts at 7 so that a recorded 0 must come from the constructor call.
  int32_t state_ = 7;
  float first_colour_[4] = {};
  float second_colour_[4] = {};
};

TEST_F(ScreenOverlayTest, SetUpOfTwoCreatesBothOverlays) {
  next_ = {kFirst, kSecond};
  run(0, 1);
  EXPECT_EQ((std::vector<std::string>{"MemAlloc", "Ctor", "Bind", "Attach", "Refresh", "MemAlloc", "Ctor", "Bind",
                                      "Attach", "Refresh"}),
            call_log());
  EXPECT_EQ(alloc_->call(0).args[0], 728u);
  EXPECT_EQ(alloc_->call(0).args[1], 0u);
  EXPECT_EQ(handler_, guest_addr::Character_ScreenOverlayStep_Unwind);
  EXPECT_EQ(state_, 0);
  const uint32_t ids[2] = {0x06000026, 0x0600000F};
  for (uint32_t i = 0; i < 2; ++i) {
    uint32_t o = i == 0 ? kFirst : kSecond;
    EXPECT_EQ(bind_->call(i).ecx, o);
    EXPECT_EQ(bind_->call(i).args[0], 0x01000088u);
    EXPECT_EQ(bind_->call(i).args[1], ids[i]);
    EXPECT_EQ(bind_->call(i).args[2], 0u);
    EXPECT_EQ(attach_->call(i).ecx, o);
    EXPECT_EQ(attach_->call(i).args[0], kCameraOwner);
    EXPECT_EQ(refresh_->call(i).ecx, o);
    EXPECT_EQ(ld32(o + 60), 0x49u);
    EXPECT_EQ(ld32(o + 92), 0u);
    EXPECT_EQ(floats_at(o + 296, 3), (std::vector<float>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(floats_at(o + 312, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.0f}));
  }
  EXPECT_EQ(ld32(kChar + 3336), kFirst);
  EXPECT_EQ(ld32(kChar + 3340), kSecond);
  EXPECT_EQ(floats_at(kChar + 3344, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.0f}));
}

TEST_F(ScreenOverlayTest, SetUpOfOneBindsTheSingleKeyAndLeavesTheSecondSlot) {
  // The spare second block would let a wrong second creation succeed and show up in the count.
  next_ = {kFirst, kSecond};
  st32(kChar + 3340, 0);
  run(0, 0);
  ASSERT_EQ(alloc_->count(), 1u);
  EXPECT_EQ(bind_->call(0).args[0], 0x01000040u);
  EXPECT_EQ(bind_->call(0).args[1], 0x06000026u);
  EXPECT_EQ(ld32(kChar + 3340), 0u);
}

TEST_F(ScreenOverlayTest, LaterSetUpKeepsTheOverlaysAndResetsTheirOpacity) {
  existing();
  put_floats(kChar + 3344, {0.2f, 0.4f, 0.6f, 0.8f});
  // Eight floats from +296 cover the block at +296 to +304 and the colour at +312 to +324. Set-up
  // may zero the alpha 0.7 but must keep the red, green and blue.
  for (uint32_t o : {kFirst, kSecond}) put_floats(o + 296, {0.3f, 5.0f, 6.0f, 0.0f, 0.1f, 0.2f, 0.3f, 0.7f});
  run(0, 1);
  EXPECT_EQ(alloc_->count(), 0u);
  EXPECT_TRUE(call_log().empty());
  for (uint32_t o : {kFirst, kSecond}) {
    EXPECT_EQ(floats_at(o + 296, 3), (std::vector<float>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(floats_at(o + 312, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
    EXPECT_EQ(ld32(o + 60), 0x19u);
  }
  EXPECT_EQ(floats_at(kChar + 3344, 4), (std::vector<float>{0.2f, 0.4f, 0.6f, 0.8f}));
}

TEST_F(ScreenOverlayTest, SetUpCreatesTheSecondOverlayBesideAnOldFirst) {
  // An existing first overlay skips its own creation without ending the set-up, so the one queued
  // block goes to the second.
  st32(kChar + 3336, kFirst);
  st32(kFirst, kVtable);
  next_ = {kSecond};
  run(0, 1);
  ASSERT_EQ(alloc_->count(), 1u);
  EXPECT_EQ(bind_->call(0).ecx, kSecond);
  EXPECT_EQ(bind_->call(0).args[1], 0x0600000Fu);
  EXPECT_EQ(ld32(kChar + 3340), kSecond);
}

TEST_F(ScreenOverlayTest, FailedAllocationCreatesNothingFurther) {
  next_ = {};
  run(0, 1);
  // One allocation even for the two-overlay variant: a failed first overlay ends the set-up before
  // the second is tried.
  EXPECT_EQ((std::vector<std::string>{"MemAlloc"}), call_log());
  EXPECT_EQ(ld32(kChar + 3336), 0u);
  EXPECT_EQ(ld32(kChar + 3340), 0u);
  run(1, 1, kSource);
  run(2, 1);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ScreenOverlayTest, StepFadesInAndEasesTheFirstTowardsTheTarget) {
  existing(0x49);
  put_floats(kChar + 3344, {1.0f, 0.0f, 1.0f, 0.5f});
  const float c1[4] = {0.2f, 0.4f, 0.6f, 0.1f};
  const float c2[4] = {0.3f, 0.3f, 0.3f, 0.45f};
  std::copy(c1, c1 + 4, first_colour_);
  std::copy(c2, c2 + 4, second_colour_);
  stf32(kSource + 12, 2.0f);
  run(1, 1, kSource);
  ASSERT_EQ(factor_->count(), 8u);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(factor_->call(i).ecx, (i < 4 ? kFirst : kSecond) + 296);
    EXPECT_EQ(factor_->call(i).args[0], i % 4);
  }
  EXPECT_EQ((std::vector<std::string>{"Refresh", "Factor", "Factor", "Factor", "Factor", "Refresh", "Factor",
                                      "Factor", "Factor", "Factor"}),
            call_log());
  const float target[4] = {1.0f, 0.0f, 1.0f, 0.5f};
  float n[4];
  // Red goes 0.2 + (1.0 - 0.2) x 0.1 = 0.28. Alpha is eased first, 0.1 to 0.14, and then raised by
  // 0.005 to 0.145; the second overlay gets the raise without easing.
  for (int i = 0; i < 4; ++i) n[i] = c1[i] + (target[i] - c1[i]) * 0.1f;
  EXPECT_EQ(floats_at(kFirst + 312, 4), (std::vector<float>{n[0], n[1], n[2], n[3] + 0.5f * 0.01f}));
  EXPECT_EQ(floats_at(kSecond + 312, 4), (std::vector<float>{0.3f, 0.3f, 0.3f, 0.45f + 0.5f * 0.01f}));
  for (uint32_t o : {kFirst, kSecond}) {
    EXPECT_EQ(ld32(o + 60), 0x19u);
    EXPECT_EQ(floats_at(o + 204, 2), (std::vector<float>{640.0f, 480.0f}));
    EXPECT_EQ(ld32(o + 224), 3u);
    EXPECT_EQ(floats_at(o + 296, 3), (std::vector<float>{1.0f, 0.0f, 0.0f}));
  }
  EXPECT_EQ(floats_at(kFirst + 216, 2), (std::vector<float>{0.5f, 0.5f}));  // 2.0 x 0.25
  EXPECT_EQ(floats_at(kSecond + 216, 2), (std::vector<float>{0.0f, 0.0f}));
}

TEST_F(ScreenOverlayTest, OpacityIsHeldAtTheCapFromTheLimitOn) {
  stf32(guest_data::BaseOverFrameRate, 1.0f);
  stf32(guest_data::FloatHundredth, 0.25f);
  stf32(guest_data::FloatHalf, 0.75f);  // a limit apart from the cap
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The raise is 0.25 here. From 0.49 the sum 0.74 is under the limit 0.75 and stays, though above
  // the cap; from 0.5 the sum reaches 0.75 and drops to the cap 0.5.
  const struct { float current; float want; } cases[] = {
      {0.125f, 0.375f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.5f}, {0.49f, 0.74f},
  };
  existing();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.current);
    stf32(kChar + 3344 + 12, k.current);  // the target alpha equals the current: no easing
    first_colour_[3] = k.current;
    second_colour_[3] = k.current;
    run(1, 1);
    EXPECT_FLOAT_EQ(ldf32(kFirst + 324), k.want);
    EXPECT_FLOAT_EQ(ldf32(kSecond + 324), k.want);
  }
  // A NaN fails the comparison with the limit, so it is stored as it is instead of the cap.
  second_colour_[3] = nan;
  run(1, 1);
  EXPECT_TRUE(std::isnan(ldf32(kSecond + 324)));
}

TEST_F(ScreenOverlayTest, NullSourceGivesZeroOffsets) {
  existing();
  put_floats(kFirst + 216, {9.0f, 9.0f});
  run(1, 1, 0);
  EXPECT_EQ(floats_at(kFirst + 216, 2), (std::vector<float>{0.0f, 0.0f}));
  // One overlay: the source is not read either.
  put_floats(kFirst + 216, {9.0f, 9.0f});
  // Were the source read, the offsets would be 2.0 x 0.25 = 0.5.
  stf32(kSource + 12, 2.0f);
  run(1, 0, kSource);
  EXPECT_EQ(floats_at(kFirst + 216, 2), (std::vector<float>{0.0f, 0.0f}));
}

TEST_F(ScreenOverlayTest, OneOverlayNeverTouchesTheSecond) {
  existing(0x19);
  // The second pointer is set, so the variant alone must keep the step and the hide away from it;
  // the odd flag value reveals any bit changed.
  st32(kSecond + 60, 0x12345);
  for (uint32_t phase : {1u, 2u}) {
    run(phase, 0);
    EXPECT_EQ(ld32(kSecond + 60), 0x12345u);
    EXPECT_EQ(ldf32(kSecond + 204), 0.0f);
  }
  EXPECT_EQ(ld32(kFirst + 60), 0x49u);
}

TEST_F(ScreenOverlayTest, HideClearsShownAndSetsHiddenOnBoth) {
  existing(0x19);
  run(2, 1);
  // Hiding is pure flag work, 0x19 to 0x49, with no refresh call.
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kFirst + 60), 0x49u);
  EXPECT_EQ(ld32(kSecond + 60), 0x49u);
}

TEST_F(ScreenOverlayTest, OtherPhasesChangeNothing) {
  existing(0x19);
  // An unknown phase falls through all branches, yet still unlinks the exception frame and returns
  // 1, as run checks.
  for (uint32_t phase : {3u, 0xFFFFFFFFu}) {
    run(phase, 1, kSource);
    EXPECT_TRUE(call_log().empty());
    EXPECT_EQ(ld32(kFirst + 60), 0x19u);
    EXPECT_EQ(ld32(kSecond + 60), 0x19u);
  }
}

}  // namespace screen_overlay_test
