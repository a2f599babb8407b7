/*
 * Checks the tinted owner's constructor and destructors, and the point trigger that is built on
 * top of it, with engine calls replaced by recording fakes. The trigger tests place a position
 * near or away from a marker point and pass a displacement; when the trigger applies, listeners
 * are notified, the position is moved in place and a spark is spawned at the new spot. The
 * combined entry point asks the base hit test first and tries the marker only if that refuses.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_state_object.h"

namespace tinted_owner_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kP = 0x510000;
constexpr uint32_t kD = 0x520000;

class TintedOwnerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The marker's y of 100 is far from the heights the tests use, so a distance that took y into
    // account would fail them.
    put_floats(guest_data::MarkerPoint, {10.0f, 100.0f, 20.0f, 1.0f});
    // This is the squared radius, so the trigger reaches 2 units in the x and z plane.
    stf32(guest_data::FloatFour, 4.0f);
    // The object's listener entry, which must come back as the first argument of the notification.
    st32(kObj + 568, 0x777);
    put_floats(kD, {1.0f, 2.0f, 3.0f, 4.0f});
  }
};

TEST_F(TintedOwnerTest, ConstructStoresTheDefaults) {
  // Filling the fields with a pattern shows which words the constructor writes: zeros must have
  // been stored, and 1064 must still hold the pattern because it is left alone.
  for (uint32_t off = 1020; off < 1124; off += 4) st32(kObj + off, 0xA5A5A5A5u);
  stf32(guest_data::GameClock, 6.0f);
  auto& base = fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  EXPECT_EQ(call_this(TintedOwnerObject_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::TintedOwnerObject_vtable);
  for (uint32_t off = 1020; off <= 1052; off += 4) EXPECT_EQ(ld32(kObj + off), 0u) << off;
  EXPECT_EQ(ld32(kObj + 1056), 0x0100000Du);
  EXPECT_EQ(ld32(kObj + 1060), 0x060000CDu);
  EXPECT_EQ(ld32(kObj + 1064), 0xA5A5A5A5u);
  EXPECT_EQ(ld32(kObj + 1080), 0u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1084), 30.0f);
  EXPECT_EQ(ld32(kObj + 1088), 0u);
  EXPECT_EQ(ld32(kObj + 1092), 0xFF00FFFFu);
  EXPECT_EQ(ld32(kObj + 1096), 0x50007F40u);
  // The last two of these four are the timer: 3.0 remaining and the clock value 6.0 it was stamped
  // with.
  EXPECT_EQ(floats_at(kObj + 1100, 4), (std::vector<float>{0.4f, 20.0f, 3.0f, 6.0f}));
  EXPECT_EQ(ld32(kObj + 1116), 0u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1120), 50.0f);
  EXPECT_EQ(call_this(TintedOwnerObject_GetType, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::TintedOwnerObject_TypeDescriptor);
}

TEST_F(TintedOwnerTest, PointTriggerCreate) {
  // A failed allocation must give 0 without running the constructor on it.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  auto& base = fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  call_std(PointTriggerObject_CreateStub);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.call(0).args[0], 1124u);
  EXPECT_TRUE(base.calls().empty());
  alloc.returns(kObj);
  call_std(PointTriggerObject_Create);
  EXPECT_EQ(c.g_eax, kObj);
  // The trigger's table has to replace the one the tinted owner's constructor stored, while the
  // other defaults, such as the word at 1096, remain.
  EXPECT_EQ(ld32(kObj), guest_data::PointTriggerObject_vtable);
  EXPECT_EQ(ld32(kObj + 1096), 0x50007F40u);
}

TEST_F(TintedOwnerTest, NearTheMarkerTheDisplacementIsAppliedAndTheListenersTold) {
  // Squared distances are 1 + 1 = 2, 4, 2.25 and NaN. The limit is exclusive, so exactly 4 does
  // not apply, and neither does a NaN.
  struct Case {
    float x, z;
    bool applies;
  } cases[] = {{11.0f, 21.0f, true}, {12.0f, 20.0f, false}, {10.0f, 18.5f, true}, {std::nanf(""), 20.0f, false}};
  for (const Case& k : cases) {
    auto& notify = fake(guest_addr::ListenerRegistry_NotifyKey, "NotifyKey").pops(16);
    std::vector<float> spawned_at;
    // The position is read while the spark is being spawned, which proves that the move came first
    // and not merely that it happened by the end.
    auto& spark = fake(guest_addr::Beam_SpawnHitSpark, "Spark").pops(4).does(
        [&](GuestContext&, const FakeCall& f) { spawned_at = floats_at(f.args[0], 4); });
    put_floats(kP, {k.x, 50.0f, k.z, 1.0f});
    EXPECT_EQ(call_this(PointTriggerObject_TryApplyNearMarker, kObj, kP, kD), 8);
    EXPECT_EQ(c.al(), k.applies ? 1u : 0u) << k.x << " " << k.z;
    if (k.applies) {
      EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
      EXPECT_EQ(std::vector<uint32_t>(notify.call(0).args, notify.call(0).args + 4),
                (std::vector<uint32_t>{0x777, 0x41000155u, 0x42000001u, 0x40}));
      // All four components are added, so w goes from 1 to 5 as well.
      std::vector<float> moved = {k.x + 1.0f, 52.0f, k.z + 3.0f, 5.0f};
      EXPECT_EQ(floats_at(kP, 4), moved);
      EXPECT_EQ(spawned_at, moved);
    } else {
      EXPECT_TRUE(notify.calls().empty());
      EXPECT_TRUE(spark.calls().empty());
      EXPECT_FLOAT_EQ(ldf32(kP + 4), 50.0f);
    }
  }
}

TEST_F(TintedOwnerTest, MarkerTestComparesTheKeptSquaredDistance) {
  // dz² + dx² stays on the x87 stack for the compare: just under 4 with 53-bit steps (the trigger
  // applies), rounded to 4 with 24-bit ones (it does not). Worked out with exact fractions, each x87
  // step rounded to 53 or 24 bits.
  fake(guest_addr::ListenerRegistry_NotifyKey, "NotifyKey").pops(16);
  fake(guest_addr::Beam_SpawnHitSpark, "Spark").pops(4);
  struct Case {
    uint16_t cw;
    uint8_t applies;
  };
  for (const Case& k : {Case{0x037F, 1}, Case{0x007F, 0}}) {
    c.g_fpu_cw = k.cw;
    // The point lies about 0.766 and 1.848 from the marker, with squares near 0.586 and 3.414, so
    // the sum falls right at the limit of 4.
    put_floats(kP, {0x1.5880acp+3f, 50.0f, 0x1.5d8fd8p+4f, 1.0f});
    EXPECT_EQ(call_this(PointTriggerObject_TryApplyNearMarker, kObj, kP, kD), 8);
    EXPECT_EQ(c.al(), k.applies) << std::hex << k.cw;
  }
}

TEST_F(TintedOwnerTest, TryApplyAsksTheBaseFirst) {
  auto& base = fake(guest_addr::BeamEmitter_HitActiveCharacter, "Base").pops(8).does(
      [](GuestContext& g, const FakeCall&) { g.set_al(1); });
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyKey, "NotifyKey").pops(16);
  fake(guest_addr::Beam_SpawnHitSpark, "Spark").pops(4);
  // The position sits on the marker itself, so an empty notification log shows that the base's yes
  // kept the marker test from running.
  put_floats(kP, {10.0f, 0.0f, 20.0f, 1.0f});
  EXPECT_EQ(call_this(PointTriggerObject_TryApply, kObj, kP, kD), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(base.call(0).args[0], kP);
  EXPECT_EQ(base.call(0).args[1], kD);
  EXPECT_TRUE(notify.calls().empty());
  base.does([](GuestContext& g, const FakeCall&) { g.set_al(0); });
  call_this(PointTriggerObject_TryApply, kObj, kP, kD);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(notify.calls().size(), 1u);
  // The previous call moved the position by the displacement, so it is set afresh, now 90 units
  // away in x, where both tests refuse.
  put_floats(kP, {100.0f, 0.0f, 20.0f, 1.0f});
  call_this(PointTriggerObject_TryApply, kObj, kP, kD);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(TintedOwnerTest, DeletingDestructorsRunTheTintedOwnerDestructor) {
  auto& d = fake(guest_addr::TravellingBeam_Destruct, "Destruct");
  // One destructor names the shared destructor directly and the other gets there through the
  // trigger's own jump; both must pass the object on unchanged.
  for (GuestFn fn : {TintedOwnerObject_DeletingDestructor, PointTriggerObject_DeletingDestructor}) {
    expect_deleting_dtor(fn, guest_addr::MemFree, kObj,
                         [&](uint32_t self, uint32_t) { EXPECT_EQ(d.calls().back().ecx, self); });
  }
}

}  // namespace tinted_owner_test
