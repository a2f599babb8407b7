/*
 * Checks how a rolling body answers a list of contact samples: the bounce, friction and roll it
 * takes from them, the spin brake, and the way its gathered displacement reaches its position. The
 * fixture lays out the body, its function table and the contact list in guest memory, with faked
 * slots that record their calls. A test adds samples, sets velocity and flags, runs
 * RollingBody_ResolveContacts and reads fields back by byte offset. State carries over between
 * calls inside one test, so a repeated resolve starts from what the last one left unless the test
 * rewrites it.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace rolling_body_contacts_test {

constexpr uint32_t kBody = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kContacts = 0x520000;
constexpr uint32_t kSamples = 0x521000;
constexpr uint32_t kSlot8 = 0x120000;
constexpr uint32_t kSlot18 = 0x120010;
constexpr uint32_t kArgs = 0x530000;

using V = std::vector<float>;

class RollingContactsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::NormaliseMinLength, 0.0001f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.0001f);
    stf32(guest_data::Float_2F0A98, 0.5f);
    stf32(guest_data::Float_33AB68, 0.9f);
    stf32(guest_data::Float_318B88, 0.5f);
    stf32(guest_data::Float_319060, 1.1f);
    stf32(guest_data::Float_315094, 0.5f);
    stf32(guest_data::Float_2FCE58, 1.0f);
    stf32(guest_data::FloatTwenty, 20.0f);
    stf32(guest_data::FloatThreeTenths, 0.3f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::Float_2FABC0, 0.5f);
    st32(kBody, kVtable);
    put_vtable(kVtable, {0, 0, 0, 0, 0, 0, 0, 0, kSlot8, 0, 0, 0, 0, 0, 0, 0, 0, 0, kSlot18});
    // The contact slot takes one argument, the address of a sample, and pops its 4 bytes itself;
    // the ground slot pops nothing.
    slot8_ = &fake(kSlot8, "contact").pops(4);
    slot18_ = &fake(kSlot18, "ground");
    // Three vectors of four floats, at offsets 12, 28 and 44. The sevens of the second appear in
    // no expected position, so adding it by mistake would show; the 1 in the third does appear, as
    // z = 30 + 1 = 31.
    put_floats(kBody + 12, {1, 0, 0, 0, 7, 7, 7, 7, 0, 0, 1, 0});  // displacement, accumulators
    put_floats(kBody + 72, {0, 0.5f, 0, 0});                        // acceleration
    put_floats(kBody + 88, {10, 20, 30, 0});                        // position
    // Differs from the position, so that a write to the previous position would show.
    put_floats(kBody + 104, {3, 3, 3, 3});                          // previous position
    put_floats(kBody + 184, {0, 0, 0, 1});                          // spin
    put_floats(kBody + 228, {0.5f});                                // radius
    put_floats(kBody + 240, {1.5f, 0.1f, 0.25f});                   // bounce, friction, roll
    // Only the pointer to the samples is set. No count is written, so the empty-list test relies
    // on that word reading as zero in fresh guest memory.
    st32(kContacts + 12, kSamples);
  }
  // Sample i: body point above the surface point by `up`, with a weight and flags.
  void sample(uint32_t i, V up, float weight, uint8_t flags = 0) {
    // Samples lie 68 bytes apart. The surface point is put at the origin, so `up` is the whole
    // difference between the two points.
    uint32_t s = kSamples + 68 * i;
    put_floats(s + 16, {up[0], up[1], up[2], 0});
    put_floats(s + 32, {0, 0, 0, 0});
    stf32(s + 56, weight);
    st8(s + 63, flags);
    // The count becomes i + 1, so samples must be added in rising order: adding sample 0 after
    // sample 1 would cut the list back to one.
    st32(kContacts + 16, i + 1);
  }
  // The result is the number of argument bytes the function pops, 4 for its one pointer.
  int resolve() { return call_this(RollingBody_ResolveContacts, kBody, kContacts); }
  FakeGuestFunction* slot8_ = nullptr;
  FakeGuestFunction* slot18_ = nullptr;
};

TEST_F(RollingContactsTest, EmptyListMovesOnlyByTheDisplacement) {
  st8(kBody + 340, 0x6);  // neither held nor scaled here
  st8(kBody + 346, 1);
  // With no samples this velocity must not move the body: x goes from 10 to 11 by the displacement
  // alone, and y and z stay.
  put_floats(kBody + 120, {5, 5, 5, 0});
  EXPECT_EQ(resolve(), 4);
  EXPECT_EQ(floats_at(kBody + 88, 4), (V{11, 20, 30, 0}));
  EXPECT_EQ(floats_at(kBody + 12, 4), (V{0, 0, 0, 0}));
  // Only the first vector is used up. The other two keep their values, whereas a resolve with
  // samples clears all twelve floats.
  EXPECT_EQ(floats_at(kBody + 28, 8), (V{7, 7, 7, 7, 0, 0, 1, 0}));
  EXPECT_EQ(floats_at(kBody + 120, 4), (V{5, 5, 5, 0}));
  EXPECT_EQ(ldf32(kBody + 76), 0.5f);
  EXPECT_EQ(ld8(kBody + 346), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(RollingContactsTest, RestingBodySeparates) {
  sample(0, {0, 2, 0}, 0.5f);
  put_floats(kBody + 120, {2, 0, 0, 0});
  resolve();
  ASSERT_EQ(slot8_->count(), 1u);
  EXPECT_EQ(slot8_->call(0).args[0], kSamples);
  EXPECT_EQ(slot18_->count(), 0u);
  EXPECT_EQ(floats_at(kBody + 120, 4), (V{2, 0, 0, 0}));
  EXPECT_EQ(ldf32(kBody + 76), 0.49f);                        // sum.y > 0: one step down
  EXPECT_EQ(floats_at(kBody + 88, 4), (V{11, 20, 31, 0}));    // - v + v + displacement + third
  EXPECT_EQ(floats_at(kBody + 12, 12), V(12, 0.0f));
  EXPECT_EQ(floats_at(kBody + 104, 4), (V{3, 3, 3, 3}));
}

TEST_F(RollingContactsTest, FallingBodyBouncesAndRolls) {
  sample(0, {0, 2, 0}, 0.5f);
  // The fall of -1 in y is what separates this case from the resting one, which has the same
  // sample and the same slide of 2 in x but no bounce.
  put_floats(kBody + 120, {2, -1, 0, 0});
  resolve();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"contact", "ground"}));
  EXPECT_EQ(ld8(kBody + 346), 1u);
  // The point difference (0, 2, 0) is stored as a normal of length one.
  EXPECT_EQ(floats_at(kBody + 136, 4), (V{0, 1, 0, 0}));
  // Bounce: v.y = -1 - 1.5 x (-1); friction: x += -2 x 0.1 x 1.
  EXPECT_EQ(floats_at(kBody + 120, 4), (V{1.8f, 0.5f, 0, 0}));
  // Rolling about -z: (0, 0, -0.25, 1) normalised.
  V q = floats_at(kBody + 184, 4);
  EXPECT_EQ(q[0], 0.0f);
  EXPECT_EQ(q[1], 0.0f);
  EXPECT_FLOAT_EQ(q[2], -0.25f / std::sqrt(1.0625f));
  EXPECT_FLOAT_EQ(q[3], 1.0f / std::sqrt(1.0625f));
  EXPECT_EQ(ldf32(kBody + 76), 0.49f);
  V p = floats_at(kBody + 88, 4);  // 10 - 2 + 1.8 + 1, 20 + 1 + 0.5, 30 + 1
  EXPECT_FLOAT_EQ(p[0], 10.8f);
  EXPECT_FLOAT_EQ(p[1], 21.5f);
  EXPECT_FLOAT_EQ(p[2], 31.0f);
}

TEST_F(RollingContactsTest, SoftBodyIsPushedOutByTheDeepestSample) {
  // 1.05 lies under the 1.1 put in Float_319060. A plain bounce would give -1 + 1.05 = 0.05, so
  // the 1.0 expected below can only come from the push.
  stf32(kBody + 240, 1.05f);  // below the smallest bouncing factor
  sample(0, {0, 2, 0}, 0.5f);
  sample(1, {0, 3, 0}, 2.0f);
  sample(2, {0, 1, 0}, 2.0f);  // a tie keeps the earlier sample
  put_floats(kBody + 120, {0, -1, 0, 0});
  resolve();
  EXPECT_EQ(slot8_->call(0).args[0], kSamples + 68);
  EXPECT_EQ(ldf32(kBody + 124), 1.0f);  // -1 + max(1, 2)
}

TEST_F(RollingContactsTest, IgnoredSamplesLeaveNoNormal) {
  sample(0, {0, 2, 0}, 0.5f, 0x8);
  // The larger weight does not win here: the slot still gets sample 0, so flagged samples take no
  // part in the choice of the deepest.
  sample(1, {0, -2, 0}, 0.75f, 0x8);
  put_floats(kBody + 120, {1, 0, 0, 0});
  resolve();
  EXPECT_EQ(slot8_->call(0).args[0], kSamples);
  EXPECT_EQ(ld8(kBody + 346), 0u);
  EXPECT_EQ(ldf32(kBody + 76), 0.51f);  // test value 0: one step up
  clear_calls();
  put_floats(kBody + 120, {1, -1, 0, 0});  // falling: a response along a zero normal
  resolve();
  // The contact is still recorded for a falling body, although the ground slot is not called.
  EXPECT_EQ(ld8(kBody + 346), 1u);
  EXPECT_EQ(slot18_->count(), 0u);
}

TEST_F(RollingContactsTest, SpinBrake) {
  sample(0, {0, 2, 0}, 0.5f);
  // With this factor at zero the expected spins hold the effect of the brake alone, with no twist
  // term about the lever.
  stf32(guest_data::Float_2FABC0, 0.0f);
  struct Case {
    float brake;
    V spin;
  };
  // The brake of 2 turns w from 0.8 into 1.6, so the length to divide by is sqrt(0.36 + 2.56),
  // about 1.709.
  float l = std::sqrt(0.36f + 1.6f * 1.6f);
  const Case cases[] = {
      {2.0f, {0, 0.6f / l, 0, 1.6f / l}},  // level ground: w x 2, then normalised
      {25.0f, {0, 0, 0, 1}},                // stops the spin
  };
  for (const Case& t : cases) {
    put_floats(kBody + 120, {0, -1, 0, 0});  // straight down on a spin about y: no sliding
    put_floats(kBody + 184, {0, 0.6f, 0, 0.8f});
    stf32(kBody + 220, t.brake);
    // One resolve uses up this pending byte but keeps the brake value at 220, so each case has to
    // set it again.
    st8(kBody + 344, 1);
    resolve();
    V q = floats_at(kBody + 184, 4);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(q[i], t.spin[i]) << t.brake << " " << i;
    EXPECT_EQ(ld8(kBody + 344), 0u);
    EXPECT_EQ(ldf32(kBody + 220), t.brake);
  }
  // Without a pending brake the spin is kept.
  put_floats(kBody + 184, {0, 0.6f, 0, 0.8f});
  resolve();
  EXPECT_EQ(floats_at(kBody + 184, 4), (V{0, 0.6f, 0, 0.8f}));
}

TEST_F(RollingContactsTest, DisplacementFlags) {
  sample(0, {0, 2, 0}, 0.5f);
  put_floats(kBody + 120, {2, 0, 0, 0});
  st8(kBody + 340, 0x2);  // scaled by 0.5
  resolve();
  EXPECT_EQ(floats_at(kBody + 88, 4), (V{10.5f, 20, 31, 0}));
  // The first resolve cleared all three vectors; they are filled again so that the held case has
  // something to drop.
  put_floats(kBody + 12, {1, 0, 0, 0, 7, 7, 7, 7, 0, 0, 1, 0});
  st8(kBody + 340, 0x4);  // held: cleared without being applied
  resolve();
  EXPECT_EQ(floats_at(kBody + 88, 4), (V{10.5f, 20, 31, 0}));
  EXPECT_EQ(floats_at(kBody + 12, 12), V(12, 0.0f));
}

TEST_F(RollingContactsTest, RollOnContactRollsRubsAndUntwists) {
  uint32_t sliding = kArgs, lever = kArgs + 16, normal = kArgs + 32;
  put_floats(sliding, {0, 0, 2, 0});
  put_floats(lever, {0, -1, 0, 0});
  put_floats(normal, {0.6f, -0.8f, 0, 0});
  put_floats(kBody + 120, {0, 0, 0, 0});
  // The roll factor of 0.5 halves the axis (-2, 0, 0) to (-1, 0, 0), which joins w = 1 before the
  // normalisation.
  stf32(kBody + 248, 0.5f);
  stf32(kBody + 244, 0.25f);
  EXPECT_EQ(call_this(RollingBody_RollOnContact, kBody, sliding, lever, normal), 12);
  V q = floats_at(kBody + 184, 4);  // axis lever x sliding = (-2, 0, 0): (-1, 0, 0, 1) normalised
  EXPECT_FLOAT_EQ(q[0], -1.0f / std::sqrt(2.0f));
  EXPECT_EQ(q[1], 0.0f);
  EXPECT_EQ(q[2], 0.0f);
  EXPECT_FLOAT_EQ(q[3], 1.0f / std::sqrt(2.0f));
  EXPECT_EQ(floats_at(kBody + 120, 4), (V{0, 0, 0.4f, 0}));  // 2 x 0.25 x |-0.8|
  // No sliding: the spin is kept but for the twist about the lever, 0.5 x (u . q) x lever.
  put_floats(sliding, {0, 0, 0, 0});
  put_floats(kBody + 184, {0, 0.6f, 0, 0.8f});
  // A lever of length 2 tells its two uses apart: the dot product takes the unit direction (0, -1,
  // 0), the correction the full lever. The result keeps length 0.8, so no normalisation follows
  // this step.
  put_floats(lever, {0, -2, 0, 0});
  call_this(RollingBody_RollOnContact, kBody, sliding, lever, normal);
  // e = (0, -1, 0) . (0, 0.6, 0) = -0.6, k = -0.3: y = 0.6 - (-2)(-0.3).
  EXPECT_EQ(floats_at(kBody + 184, 4), (V{0, 0, 0, 0.8f}));
}

}  // namespace rolling_body_contacts_test
