/*
 * Runs the aiming routines on guest memory laid out by hand, with the guest functions they call
 * replaced by fakes that log each call. The shared fakes answer elevation 0.5, yaw 2.0 and a plain
 * linear blend, so the expected angles can be worked out on paper. Tests write fields at raw
 * offsets from the block addresses below, and call_this gives back the number of argument bytes
 * the routine popped. Angles come back on the x87 stack, so a test takes each one off with fpop
 * before it goes on.
 */
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"

namespace aiming_routines_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kItem = 0x540000;
constexpr uint32_t kHead = 0x550000;
constexpr uint32_t kHeadVtable = 0x560000;
constexpr uint32_t kHeadGetter = 0x561000;
constexpr uint32_t kDerivedDesc = 0x562000;

class AimingRoutinesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    // AngleLerp stand-in: current + (target - current) * factor.
    lerp_ = &fake(guest_addr::AngleLerp, "Lerp").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(k.arg_f32(0) + (k.arg_f32(1) - k.arg_f32(0)) * k.arg_f32(2)));
    });
    // pops(4) makes the fake clear its own argument, as a callee-cleaned member call must; the
    // cdecl AngleLerp fake has none because its caller cleans up.
    elev_ = &fake(guest_addr::GameObject_ElevationToPoint, "Elevation").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      // The vector is copied during the call because it may be a guest stack local that is
      // released before the routine returns.
      seen_ = {ldf32(k.args[0]), ldf32(k.args[0] + 4), ldf32(k.args[0] + 8), ldf32(k.args[0] + 12)};
      g.fpush(0.5);
    });
    yaw_ = &fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).does([](GuestContext& g, const FakeCall&) {
      g.fpush(2.0);
    });
  }
  FakeGuestFunction* lerp_;
  FakeGuestFunction* elev_;
  FakeGuestFunction* yaw_;
  std::vector<float> seen_;
};

TEST_F(AimingRoutinesTest, SetTargetPointOnlyLeavesTheModeBits) {
  // A marker byte outside the fields being set; it has to read the same after the call.
  st8(kObj + 560, 0x5A);
  EXPECT_EQ(call_this(GameObject_SetTargetPointOnly, kObj, 1.0f, 2.0f, 3.0f, 4.0f), 16);
  EXPECT_EQ(c.g_eax, kObj + 740);
  // The pointer at +736 refers to the object's own copy at +740, not to the caller's arguments.
  EXPECT_EQ(ld32(kObj + 736), kObj + 740);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld8(kObj + 560), 0x5Au);
}

TEST_F(AimingRoutinesTest, PitchYawTowardsTarget) {
  st32(kObj + 4, kScene);
  // Rotation x and y are the angles to turn; 7 and 9 in z and w mark what has to stay untouched.
  put_floats(kScene + 216, {0.1f, 1.0f, 7.0f, 9.0f});
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(GameObject_PitchYawTowardsTarget, kObj, 0.5f), 4);
  EXPECT_EQ(c.fpop(), 2.0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Elevation", "Yaw", "Lerp", "Lerp"}));
  EXPECT_EQ(elev_->call(0).args[0], kObj + 740);
  EXPECT_EQ(yaw_->call(0).args[0], kObj + 740);
  EXPECT_EQ(elev_->call(0).ecx, kObj);
  EXPECT_EQ(lerp_->call(0).arg_f32(0), 0.1f);
  EXPECT_EQ(lerp_->call(0).arg_f32(1), 0.5f);
  EXPECT_EQ(lerp_->call(1).arg_f32(0), 1.0f);
  EXPECT_EQ(lerp_->call(1).arg_f32(1), 2.0f);
  // With rate 0.5 pitch goes from 0.1 to 0.3 and yaw from 1.0 to 1.5. The pitch is spelled as the
  // fake computes it, so exact float equality holds.
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.1f + (0.5f - 0.1f) * 0.5f, 1.5f, 7.0f, 9.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);

  // Factor 0 keeps the angles and still answers the yaw to the target.
  EXPECT_EQ(call_this(GameObject_PitchYawTowardsTarget, kObj, 0.0f), 4);
  EXPECT_EQ(c.fpop(), 2.0);
  EXPECT_EQ(ldf32(kScene + 220), 1.5f);

  clear_calls();
  st32(kObj + 4, 0);
  // Negative zero compares equal to 0.0, so the sign bit is what shows that the answer was loaded
  // from the guest constant.
  stf32(guest_data::FloatZero, -0.0f);
  EXPECT_EQ(call_this(GameObject_PitchYawTowardsTarget, kObj, 0.5f), 4);
  EXPECT_TRUE(std::signbit(c.fpop()));
  EXPECT_TRUE(call_log().empty());
}

TEST_F(AimingRoutinesTest, AimModelTurnsTheFirstAttachment) {
  st32(guest_data::ActiveCharacterSceneObject, kChar);
  put_floats(kChar + 200, {5.0f, 6.0f, 7.0f, 1.0f});
  st32(kObj + 4, kScene);
  // The list head points at the node inside the item, 4 bytes past its start, and the routine
  // subtracts that 4 again.
  st32(kScene + 316, kItem + 4);
  put_floats(kItem + 216, {0.3f, 1.0f, 0.7f, 0.9f});
  st8(kItem + 126, 1);
  // The scene object has a rotation at the same offset as the item; the eights show that it is not
  // the one turned.
  put_floats(kScene + 216, {8.0f, 8.0f, 8.0f, 8.0f});
  // The routine takes a vector from the guest stack, so the stack pointer is compared after the
  // full path and after the early exits.
  uint32_t esp = c.g_esp;
  EXPECT_EQ(call_this(GameObject_AimModelAtActiveCharacter, kObj, 0.25f), 4);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(c.fpop(), 2.0);
  EXPECT_EQ(seen_, (std::vector<float>{5.0f, 6.0f, 7.0f, 1.0f}));
  EXPECT_EQ(elev_->call(0).args[0], yaw_->call(0).args[0]);
  EXPECT_NE(elev_->call(0).args[0], kChar + 200);  // a copy, not the character's own vector
  // At rate 0.25 pitch goes from 0.3 to 0.35 and yaw from 1.0 to 1.25, while z and w keep their
  // values.
  EXPECT_EQ(floats_at(kItem + 216, 4),
            (std::vector<float>{0.3f + (0.5f - 0.3f) * 0.25f, 1.0f + (2.0f - 1.0f) * 0.25f, 0.7f, 0.9f}));
  EXPECT_EQ(ld8(kItem + 126), 0u);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{8.0f, 8.0f, 8.0f, 8.0f}));

  // No attachment, the item at 0, or no scene object: the constant and nothing written.
  for (uint32_t node : {0u, 4u}) {
    clear_calls();
    st32(kScene + 316, node);
    stf32(guest_data::FloatZero, 0.0f);
    EXPECT_EQ(call_this(GameObject_AimModelAtActiveCharacter, kObj, 0.25f), 4);
    EXPECT_EQ(c.fpop(), 0.0);
    EXPECT_TRUE(call_log().empty());
    EXPECT_EQ(c.g_esp, esp);
  }
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(GameObject_AimModelAtActiveCharacter, kObj, 0.25f), 4);
  EXPECT_EQ(c.fpop(), 0.0);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(AimingRoutinesTest, NotifyGroupHeadOnlyForModelSpawners) {
  auto& first = fake(guest_addr::ListNode_FirstPayload, "First").pops(4);
  auto& count = fake(guest_addr::ModelSpawner_MemberGone, "Count").pops(8);
  auto& getter = fake(kHeadGetter, "Descriptor");
  // The type getter sits in slot 0, the slot the routine calls on the head.
  put_vtable(kHeadVtable, {kHeadGetter});
  put_object(kHead, kHeadVtable);
  st32(guest_data::ModelSpawner_TypeDescriptor, 0);
  // A descriptor's first word links to its parent class, 0 at the root, so this one describes a
  // class derived from the model spawner.
  st32(kDerivedDesc, guest_data::ModelSpawner_TypeDescriptor);
  struct Case {
    uint32_t head, desc;
    bool counts;
  };
  // In order: no head, the spawner class itself, a class derived from it, an unrelated class, and
  // the object being the head of its own group.
  for (const Case& k : {Case{0, 0, false}, Case{kHead, guest_data::ModelSpawner_TypeDescriptor, true},
                        Case{kHead, kDerivedDesc, true}, Case{kHead, guest_data::PathWalker_TypeDescriptor, false},
                        Case{kObj, guest_data::ModelSpawner_TypeDescriptor, true}}) {
    clear_calls();
    st32(guest_data::PathWalker_TypeDescriptor, 0);
    first.returns(k.head);
    getter.returns(k.desc);
    if (k.head == kObj) put_object(kObj, kHeadVtable);
    EXPECT_EQ(call_this(GameObject_NotifyGroupHead, kObj, 1u), 4);
    EXPECT_EQ(first.call(0).args[0], kObj + 884);
    // An assertion that ends the test here keeps count.call(0) from being read when no call was
    // logged.
    ASSERT_EQ(count.count(), k.counts ? 1u : 0u);
    if (k.counts) {
      EXPECT_EQ(count.call(0).ecx, k.head);
      EXPECT_EQ(count.call(0).args[0], kObj);
      EXPECT_EQ(count.call(0).args[1], 1u);
    }
  }
}

TEST_F(AimingRoutinesTest, ActiveCharacterNearTest) {
  stf32(guest_data::FloatTen, 10.0f);
  st32(kObj + 4, kScene);
  double distance = 0;
  auto& dist = fake(guest_addr::DistanceSquaredFromActiveCharacter, "Distance").does([&](GuestContext& g, const FakeCall&) {
    g.fpush(distance);
  });
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double d;
    uint8_t al;
  };
  // The limit applies to the squared distance and is inclusive, so 10.0 is near, which is about
  // 3.16 units. NaN also answers 1, because AL becomes 0 just when the comparison reports greater.
  for (const Case& k : {Case{10.0, 1}, Case{9.5, 1}, Case{10.5, 0}, Case{1.0e30, 0}, Case{kNaN, 1}}) {
    distance = k.d;
    // Starting from all ones means an AL the routine failed to write would read 0xFF and match
    // neither answer.
    c.g_eax = 0xFFFFFFFF;
    EXPECT_EQ(call_this(GameObject_IsActiveCharacterNear, kObj, 0x99u), 4);
    EXPECT_EQ(c.al(), k.al) << k.d;
  }
  EXPECT_EQ(dist.call(0).args[0], kScene + 200);
  EXPECT_EQ(dist.call(0).arg_f32(1), 0.0f);
}

}  // namespace aiming_routines_test
