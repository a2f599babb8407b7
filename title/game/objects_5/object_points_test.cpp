/*
 * Runs five guest routines of placed objects against small records written by hand into guest
 * memory, with their callees replaced by fakes. The fixture lays out one object, its scene object
 * and resource, and an active character, which the tests share and adjust. Each test scripts what
 * the fakes answer, calls a routine, then checks the bytes it popped, EAX or AL, and the recorded
 * arguments. The fakes must be registered before the routine runs, and data that a routine keeps
 * on the guest stack is copied out while the fake is being called.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_5.h"

namespace object_points_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRes = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharScene = 0x540000;
constexpr uint32_t kObjVt = 0x5E0000;
constexpr uint32_t kCharVt = 0x5E1000;
// The two slot addresses hold no data: they are stored in the vtables and registered as fakes, so
// a virtual call through the right slot lands there.
constexpr uint32_t kSlot32 = 0x5E2000;
constexpr uint32_t kSlot121 = 0x5E3000;
constexpr uint32_t kNew = 0x560000;

class ObjectPointsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Offsets are plain numbers here and not the layout constants, so a constant that changes by
    // mistake makes a test fail.
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRes);
    put_floats(kScene + 200, {1.5f, 2.5f, -3.0f, 1.0f});
    st32(kScene + 220, 0x3FC90FDBu);  // yaw
    st32(kRes + 60, 0x50000007);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    // All distances in the ahead tests are measured from this place, x = 10 and z = 5.
    put_floats(kCharScene + 200, {10.0f, 0.0f, 5.0f, 1.0f});
    put_floats(kCharScene + 216, {0.25f, 0.5f, 0.75f, 1.0f});
    st32(guest_data::FloatZero, 0);
  }
  // The owner test answers `owner`; the rotation matrix is the identity with row 2 = forward.
  void character_faces(float fx, float fz, uint32_t owner = 1) {
    // The owner test is cdecl and pops nothing; the matrix builder takes its output in ECX and
    // pops its two stack words. The vector transform is not faked: it gets (0, 0, 1, 0), so its
    // result is row 2, the words at +32 and +40 set below.
    fake(guest_addr::TestOwnerClassState, "Owner").returns(owner);
    fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8).does([fx, fz](GuestContext& g, const FakeCall&) {
      for (uint32_t i = 0; i < 16; ++i) stf32(g.g_ecx + 4 * i, 0.0f);
      stf32(g.g_ecx + 0, 1.0f);
      stf32(g.g_ecx + 20, 1.0f);
      stf32(g.g_ecx + 32, fx);
      stf32(g.g_ecx + 40, fz);
      stf32(g.g_ecx + 60, 1.0f);
    });
  }
  // Returns the bytes the routine popped, 16 for four words; the answer itself is left in AL. The
  // y of 99 must have no effect.
  int ahead(float x, float z) { return call_this(GameObject_IsPointAheadOfCharacter, kObj, x, 99.0f, z, 1.0f); }
};

TEST_F(ObjectPointsTest, PointAheadOnTheGroundPlane) {
  // A NaN makes d unordered, and d > threshold is then false. Turning the comparison round to !(d
  // <= threshold) would answer 1.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float fx, fz, x, z;
    uint8_t want;
  } cases[] = {
      {0.0f, 1.0f, 0.0f, 7.0f, 1},    // d = 2: ahead
      {0.0f, 1.0f, 0.0f, 3.0f, 0},    // d = -2: behind
      {0.0f, 1.0f, 50.0f, 5.0f, 0},   // abeam: d = 0 equals the threshold
      {1.0f, 0.0f, 10.5f, -40.0f, 1}, // facing +x: d = x - 10
      {1.0f, 0.0f, 9.0f, 40.0f, 0},
      {-1.0f, 0.0f, 9.0f, 5.0f, 1},   // facing -x: d = -(x - 10) = 1
      {0.6f, 0.8f, 11.0f, 4.0f, 0},   // 0.6 - 0.8 < 0
      {0.6f, 0.8f, 11.0f, 6.0f, 1},   // 0.6 + 0.8
      {0.0f, 1.0f, 0.0f, nan, 0},     // unordered
  };
  for (const Case& k : cases) {
    character_faces(k.fx, k.fz);
    c.g_eax = 0xABCDEF00u;
    EXPECT_EQ(ahead(k.x, k.z), 16);
    EXPECT_EQ(c.al(), k.want) << k.fx << " " << k.fz << " " << k.x << " " << k.z;
  }
}

TEST_F(ObjectPointsTest, PointAheadTestsTheSumAsTheX87HoldsIt) {
  // Facing (0.6, 0.8): d = 0.6 (x - 10) + 0.8 (z - 5) with every step kept. For these points d is
  // a little above 0 with 53-bit steps and 0 or below with 24-bit steps; a product rounded to a
  // float turns the first (the z product) or the second (the x product) behind as well (exact
  // fractions, each step rounded).
  character_faces(0.6f, 0.8f);
  // In the first point the products nearly cancel: 0.6 * 2.97387 is about 1.78432 and 0.8 *
  // -2.23040 about -1.78432, so rounding alone decides the sign.
  struct Case {
    float x, z;
    uint16_t cw;
    uint8_t want;
  };
  // Each point runs twice and only the control word differs: 0x037F selects the widest x87
  // precision, 0x007F single precision.
  for (const Case& k : {Case{0x1.9f29fp+3f, 0x1.62823p+1f, 0x037F, 1}, Case{0x1.9f29fp+3f, 0x1.62823p+1f, 0x007F, 0},
                        Case{0x1.5ba06cp+3f, 0x1.168f5ep+2f, 0x037F, 1}, Case{0x1.5ba06cp+3f, 0x1.168f5ep+2f, 0x007F, 0}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(ahead(k.x, k.z), 16);
    EXPECT_EQ(c.al(), k.want) << std::hex << k.cw << " " << k.x;
  }
}

TEST_F(ObjectPointsTest, PointAheadCallsAndThreshold) {
  character_faces(0.0f, 1.0f);
  // EAX is nonzero while AL is zero, so a routine testing the whole register would take the wrong
  // branch.
  auto& owner = fake(guest_addr::TestOwnerClassState, "Owner").returns(0x100);  // AL = 0
  auto& matrix = fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8);
  // With a passing owner test this point would give d = -100 - 5 = -105 and the answer 0, so the 1
  // can come only from the skipped comparison.
  EXPECT_EQ(ahead(0.0f, -100.0f), 16);
  EXPECT_EQ(c.al(), 1);  // owner test failed: ahead without looking
  ASSERT_EQ(owner.count(), 1u);
  EXPECT_EQ(owner.call(0).args[0], kRes);
  EXPECT_EQ(matrix.count(), 0u);

  // The rotation is copied to the stack before the calls; mode 4.
  character_faces(0.0f, 1.0f);
  std::vector<float> rot;
  auto& m2 = fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8).does([&](GuestContext& g, const FakeCall& k) {
    rot = floats_at(k.args[0], 4);
    for (uint32_t i = 0; i < 16; ++i) stf32(g.g_ecx + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  });
  // A threshold of 3: d = 2 is no longer ahead.
  put_floats(guest_data::FloatZero, {3.0f});
  EXPECT_EQ(ahead(0.0f, 7.0f), 16);
  EXPECT_EQ(c.al(), 0);
  ASSERT_EQ(m2.count(), 1u);
  EXPECT_EQ(m2.call(0).args[1], 4u);
  EXPECT_EQ(rot, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  // The return address is the routine's address plus the call site number, which ties the call to
  // site 2.
  EXPECT_EQ(m2.call(0).ret, guest_addr::GameObject_IsPointAheadOfCharacter + 2);
}

TEST_F(ObjectPointsTest, SpawnLinkedTimer) {
  std::vector<float> pos;
  // Five stack words make 20 bytes; the factory itself travels in ECX.
  auto& create = fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(kNew).does(
      [&](GuestContext&, const FakeCall& k) { pos = floats_at(k.args[2], 4); });
  auto& attach = fake(guest_addr::StretchSegment_AttachToOwner, "Attach").pops(4);
  auto& link = fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Link").pops(4);
  EXPECT_EQ(call_this(TrackerObject_SpawnLinkedTimer, kObj), 0);
  EXPECT_EQ(c.g_eax, kNew);
  ASSERT_EQ(create.count(), 1u);
  EXPECT_EQ(create.call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(create.call(0).args[0], 0x41000072u);
  EXPECT_EQ(create.call(0).args[1], 0x42000040u);
  EXPECT_EQ(create.call(0).args[3], 0u);
  EXPECT_EQ(create.call(0).args[4], 0u);
  EXPECT_EQ(pos, (std::vector<float>{1.5f, 2.5f, -3.0f, 1.0f}));
  ASSERT_EQ(attach.count(), 1u);
  EXPECT_EQ(attach.call(0).ecx, kNew);
  EXPECT_EQ(attach.call(0).args[0], kObj);
  ASSERT_EQ(link.count(), 1u);
  // The list call takes the addresses of the nodes inside the two objects, not of the objects.
  EXPECT_EQ(link.call(0).ecx, kObj + 1208);
  EXPECT_EQ(link.call(0).args[0], kNew + 1044);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Attach", "Link"}));
}

TEST_F(ObjectPointsTest, SpawnLinkedTimerWithoutObject) {
  fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(0);
  fake(guest_addr::StretchSegment_AttachToOwner, "Attach").pops(4);
  fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Link").pops(4);
  EXPECT_EQ(call_this(TrackerObject_SpawnLinkedTimer, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create"}));
}

TEST_F(ObjectPointsTest, RandomKindAtSelf) {
  auto& choice = fake(guest_addr::RandomDirectionAndIdChoice, "Choice").returns(0x77);
  EXPECT_EQ(call_this(GameObject_RandomKindAtSelf, kObj), 0);
  EXPECT_EQ(c.al(), 0x77u);
  ASSERT_EQ(choice.count(), 1u);
  const FakeCall& k = choice.call(0);
  EXPECT_EQ(k.arg_f32(0), 1.5f);
  EXPECT_EQ(k.arg_f32(1), 2.5f);
  EXPECT_EQ(k.arg_f32(2), -3.0f);
  EXPECT_EQ(k.arg_f32(3), 1.0f);
  EXPECT_EQ(k.args[4], 0x50000007u);
  EXPECT_EQ(k.args[5], 1u);
  EXPECT_EQ(k.args[6], 0x3FC90FDBu);

  st32(kObj + 16, 0);
  choice.clear();
  // A leftover value in EAX shows that the routine writes the 0 itself when there is no resource.
  c.g_eax = 5;
  EXPECT_EQ(call_this(GameObject_RandomKindAtSelf, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(choice.count(), 0u);
}

TEST_F(ObjectPointsTest, LinkedPointsDoubled) {
  constexpr uint32_t kRec = 0x570000;
  // The third float, at +40, must stay 7 in both runs, since only the first two are doubled.
  put_floats(kRec + 32, {1.5f, -2.25f, 7.0f});
  // Only AL counts as the answer, so this value means not filled and the record must stay as it
  // was.
  auto& shape = fake(guest_addr::GameObject_GetShape, "Shape").pops(4).returns(0xFFFFFF00u);  // AL = 0
  EXPECT_EQ(call_this(GameObject_UpdateLinkedPointsDoubled, kObj, kRec), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(floats_at(kRec + 32, 3), (std::vector<float>{1.5f, -2.25f, 7.0f}));
  ASSERT_EQ(shape.count(), 1u);
  EXPECT_EQ(shape.call(0).ecx, kObj);
  EXPECT_EQ(shape.call(0).args[0], kRec);

  shape.returns(0x01u);
  EXPECT_EQ(call_this(GameObject_UpdateLinkedPointsDoubled, kObj, kRec), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(floats_at(kRec + 32, 3), (std::vector<float>{3.0f, -4.5f, 7.0f}));
}

TEST_F(ObjectPointsTest, ReportToCharacter) {
  put_vtable(kObjVt, {});
  st32(kObj, kObjVt);
  // Vtable entries are four bytes wide, so slot 32 lies at +128 and slot 121 at +484.
  st32(kObjVt + 4 * 32, kSlot32);
  st32(kChar, kCharVt);
  st32(kCharVt + 4 * 121, kSlot121);
  // The stack pointer inside the value call shows what was pushed before it: the return address is
  // at +0 and the earlier word at +4.
  uint32_t esp_at_value = 0;
  auto& value = fake(kSlot32, "Value").returns(0x1234).does(
      [&](GuestContext&, const FakeCall& k) { esp_at_value = k.esp; });
  std::vector<float> pos;
  // Six words are popped; the fourth points to the report record, whose position starts at +24.
  auto& report = fake(kSlot121, "Report").pops(24).returns(9).does(
      [&](GuestContext&, const FakeCall& k) { pos = floats_at(k.args[3] + 24, 4); });
  EXPECT_EQ(call_this(GameObject_ReportToCharacter, kObj), 0);
  EXPECT_EQ(c.g_eax, 9u);
  ASSERT_EQ(value.count(), 1u);
  EXPECT_EQ(value.call(0).ecx, kObj);
  EXPECT_EQ(ld32(esp_at_value + 4), 0u);  // the closing 0.0 is already pushed
  ASSERT_EQ(report.count(), 1u);
  const FakeCall& k = report.call(0);
  EXPECT_EQ(k.ecx, kChar);
  EXPECT_EQ(k.args[0], 0x20u);
  EXPECT_EQ(k.args[1], 0u);
  EXPECT_EQ(k.args[2], 1u);
  EXPECT_EQ(k.args[4], 0x1234u);
  EXPECT_EQ(k.args[5], 0u);
  // The sixth argument lies 24 bytes above the stack pointer, past the return address and five
  // words, which must be the very slot pushed before the value call.
  EXPECT_EQ(k.esp + 24, esp_at_value + 4);  // the same 0.0 ends the list
  EXPECT_EQ(pos, (std::vector<float>{1.5f, 2.5f, -3.0f, 1.0f}));
}

}  // namespace object_points_test
