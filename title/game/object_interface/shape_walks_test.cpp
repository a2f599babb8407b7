/*
 * Runs three object routines against faked guest functions and checks which of these are called,
 * in what order and with which arguments: the shape test of one object against others, the
 * two-pass visit of attachment points, and the contact test with the active character.
 * ShapeWalksTest lays out the object, a vtable and a group list in guest memory, and ContactTest
 * adds the fakes for the contact route. A test sets a fake's answer before the call and reads its
 * recorded calls afterwards. call_this gives the argument bytes popped, which is why a 4 or 8 is
 * expected beside the answer in AL.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/engine_vector_maths.h"

namespace shape_walks_test {

using namespace object_interface_support;

constexpr uint32_t kVt = 0x5F0000;
constexpr uint32_t kSlot32 = 0x5F1000, kShape = 0x5F1100, kResolve = 0x5F1200, kTouched = 0x5F1300;
constexpr uint32_t kHeads = 0x5A0000;
constexpr uint32_t kNodes = 0x5A1000;  // group nodes, 16 bytes apart
constexpr uint32_t kOthers = 0x5B0000;  // other objects, 0x1000 apart, their scenes +0x800
constexpr uint32_t kChar = 0x5C0000;
constexpr uint32_t kSettings = 0x5D0000;

// An object and its scene object share one 0x1000 block: object 2 is at 0x5B2000 and its scene
// object at 0x5B2800, so subtracting 0x800 leads back from scene to object.
uint32_t other(uint32_t i) { return kOthers + 0x1000 * i; }
uint32_t other_scene(uint32_t i) { return other(i) + 0x800; }

class ShapeWalksTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // Slot n is the word at kVt + 4 * n, so slot 75 lies at kVt + 300. Slots left at zero have no
    // fake behind them.
    std::vector<uint32_t> slots(128, 0);
    slots[32] = kSlot32;
    slots[75] = kShape;
    slots[76] = kResolve;
    slots[121] = kTouched;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVt + 4 * i, slots[i]);
    put_object(kObj, kVt);
    // The character shares the object's vtable, so a call through its slot 121 lands on kTouched
    // as well.
    put_object(kChar, kVt);
    st32(guest_data::SettingsBlockPointer, kSettings);
    // The pops value is the argument bytes the callee removes: 4 for Shape's one argument, 8 for
    // Resolve's two. By default there is a shape and Resolve answers 0.
    shape_ = &fake(kShape, "Shape").pops(4).returns(1);
    resolve_ = &fake(kResolve, "Resolve").pops(8).returns(0);
  }
  // Group 0 holds the scene objects in this order.
  void put_group(std::vector<uint32_t> scenes) {
    // Word +136 of the asset manager leads to the list heads, the first of which belongs to group
    // 0. An empty vector leaves that head zero.
    st32(guest_data::AssetManager + 136, kHeads);
    st32(kHeads, scenes.empty() ? 0 : kNodes);
    for (uint32_t i = 0; i < scenes.size(); ++i) {
      uint32_t node = kNodes + 16 * i;
      // The last link is zero and ends the walk. With two scenes, node 0 links to kNodes + 16 and
      // node 1 to 0.
      st32(node + 4, i + 1 < scenes.size() ? node + 16 : 0);
      st32(node + 8, scenes[i]);
    }
  }
  // The scene objects handed to Resolve, in call order. It reads through resolve_, so a test that
  // fakes Resolve again has to assign the new fake to that pointer.
  std::vector<uint32_t> tested() {
    std::vector<uint32_t> v;
    for (const FakeCall& k : resolve_->calls()) v.push_back(k.args[1]);
    return v;
  }
  FakeGuestFunction *shape_, *resolve_;
};

TEST_F(ShapeWalksTest, GroupWalkSkipsSelfTheCharacterAndEmptyNodes) {
  st32(guest_data::ActiveCharacterSceneObject, other_scene(2));
  put_group({other_scene(1), kScene, 0, other_scene(2), other_scene(3)});
  // Object 1's answer, 0x100, is nonzero as a word but zero in AL; object 3, the last node,
  // answers 1.
  resolve_ = &fake(kResolve, "Resolve").pops(8).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[1] == other_scene(3) ? 1 : 0x100;
  });
  EXPECT_EQ(call_this(GameObject_ShapeTestOthers, kObj, 0u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(tested(), (std::vector<uint32_t>{other_scene(1), other_scene(3)}));
  // The argument Shape received is handed on to Resolve, with the walking object as its this.
  EXPECT_EQ(resolve_->call(0).args[0], shape_->call(0).args[0]);
  EXPECT_EQ(resolve_->call(0).ecx, kObj);
}

TEST_F(ShapeWalksTest, NoShapeNoWalk) {
  // The group holds a valid candidate, so an empty Resolve record shows that the missing shape
  // alone stops the routine.
  shape_->returns(0);
  put_group({other_scene(1)});
  EXPECT_EQ(call_this(GameObject_ShapeTestOthers, kObj, 0u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(resolve_->calls().empty());
}

TEST_F(ShapeWalksTest, KeyFilterSkipsOtherKeyPairs) {
  constexpr uint32_t kKeys = 0x5E0000;
  put_words(kKeys, {0x41000010, 0x42000015});         // own pair, and object 1's
  put_words(kKeys + 8, {0x41000010, 0x42000014});     // object 2: another pair
  put_words(kKeys + 16, {0x41000010, 0});             // object 3: no full pair
  // Word +12 points to an object's key pair. Object 1 points to the very record the tested object
  // uses, so their pairs match.
  st32(kObj + 12, kKeys);
  st32(other(1) + 12, kKeys);
  st32(other(2) + 12, kKeys + 8);
  st32(other(3) + 12, kKeys + 16);
  // No key record at all. Like object 3 with its half pair, this object is still tested: a full
  // pair that differs is what filters an object out.
  st32(other(4) + 12, 0);
  // Leads from a scene object back to its object by undoing the +0x800 of other_scene.
  auto& owner = fake(guest_addr::SceneObject_GetLink324, "Owner").does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx - 0x800; });
  put_group({other_scene(1), other_scene(2), other_scene(3), other_scene(4)});
  EXPECT_EQ(call_this(GameObject_ShapeTestOthers, kObj, 4u), 4);
  EXPECT_EQ(tested(), (std::vector<uint32_t>{other_scene(1), other_scene(3), other_scene(4)}));
  EXPECT_EQ(owner.calls().size(), 4u);
  // Without bit 2 no filter.
  resolve_->clear();
  // The record was cleared, so the four tested objects all belong to this walk, and object 2 is
  // among them again.
  EXPECT_EQ(call_this(GameObject_ShapeTestOthers, kObj, 0u), 4);
  EXPECT_EQ(tested().size(), 4u);
}

TEST_F(ShapeWalksTest, ChainWalk) {
  // Members 1, self, 2 (no scene object), 3 = the active character's scene.
  st32(guest_data::ActiveCharacterSceneObject, other_scene(3));
  st32(other(1) + 4, other_scene(1));
  st32(other(2) + 4, 0);
  st32(other(3) + 4, other_scene(3));
  std::vector<uint32_t> chain = {other(1), kObj, other(2), other(3)};
  auto& first = fake(guest_addr::ListNode_FirstPayload, "First").pops(4).returns(other(1));
  // Takes the address of a member's link, payload + 884, and gives the next payload. The last
  // member's link gives 0, which ends the walk.
  auto& next = fake(guest_addr::ListNode_NextPayload, "Next").pops(4).does(
      [chain](GuestContext& g, const FakeCall& k) {
        g.g_eax = 0;
        for (size_t i = 0; i + 1 < chain.size(); ++i) {
          if (k.args[0] == chain[i] + 884) g.g_eax = chain[i + 1];
        }
      });
  // Unlinked: nothing.
  EXPECT_EQ(call_this(GameObject_ShapeTestOthers, kObj, 2u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(first.calls().empty());
  st32(kObj + 884, other(1) + 884);
  resolve_->returns(1);
  // 6 combines bit 1, the chain walk, with bit 2, the key filter. The filter drops no member here.
  EXPECT_EQ(call_this(GameObject_ShapeTestOthers, kObj, 6u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(first.call(0).args[0], kObj + 884);
  // Next is asked once after each of the four members, including self and the one without a scene
  // object. Resolve's 1 for object 1 does not end the walk early.
  EXPECT_EQ(next.calls().size(), 4u);
  // The character's object is tested here.
  EXPECT_EQ(tested(), (std::vector<uint32_t>{other_scene(1), other_scene(3)}));
}

TEST_F(ShapeWalksTest, VisitAttachmentPointsTwoPasses) {
  int left = 0;
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
      [&](GuestContext& g, const FakeCall& k) {
        // A previous result of 0 starts a pass with two points. The post-decrement then yields
        // 0x71, 0x70 and finally 0.
        if (k.args[3] == 0) left = 2;
        g.g_eax = left-- > 0 ? 0x70 + left : 0;
      });
  constexpr uint32_t kCam = 0x5E0000;
  st32(guest_data::CameraOwnerPtr, kCam);
  auto& visit = fake(guest_addr::Volume_InspectByKind, "Visit").pops(8);
  EXPECT_EQ(call_this(GameObject_VisitAttachmentPoints, kObj, 0x10000041u, 9u), 8);
  // Two passes of three queries each: two points and the closing 0. The closing answers are not
  // visited, which leaves four visits.
  ASSERT_EQ(query.calls().size(), 6u);
  EXPECT_EQ(visit.calls().size(), 4u);
  // The first query of a pass carries its flag, 0x20 and then 0x10. Follow-up queries carry 0 and
  // the previous result instead.
  uint32_t expected_flags[] = {0x20, 0, 0, 0x10, 0, 0};
  uint32_t expected_prev[] = {0, 0x71, 0x70, 0, 0x71, 0x70};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(query.call(i).args[0], 0x10000041u);
    EXPECT_EQ(query.call(i).args[2], expected_flags[i]) << i;
    EXPECT_EQ(query.call(i).args[3], expected_prev[i]) << i;
  }
  // Visit gets the same buffer that Query was given as its second argument.
  EXPECT_EQ(visit.call(0).args[0], query.call(0).args[1]);
  EXPECT_EQ(visit.call(0).args[1], 9u);
  // Without a scene object at +4 nothing is queried, so the count stays at six.
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(GameObject_VisitAttachmentPoints, kObj, 0x10000041u, 9u), 8);
  EXPECT_EQ(query.calls().size(), 6u);
}

class ContactTest : public ShapeWalksTest {
 protected:
  void SetUp() override {
    ShapeWalksTest::SetUp();
    touches_ = &fake(guest_addr::Object_TouchesActiveCharacter, "Touches").returns(0);
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
    sphere_ = &fake(guest_addr::ActiveCharacter_TouchesSphere, "Sphere").returns(0);
    cylinder_ = &fake(guest_addr::ActiveCharacter_TouchesCylinder, "Cylinder").returns(0);
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0x55);
    slot32_ = &fake(kSlot32, "Slot32").pops(4).returns(0x3210);
    told_ = &fake(kTouched, "Told").pops(20);
    stf32(guest_data::FloatZero, 0.0f);
  }
  // Calls the contact routine, checks that both arguments are popped and gives AL. A shape of 0
  // stands for no shape record.
  uint8_t test(uint32_t kind, uint32_t shape) {
    EXPECT_EQ(call_this(GameObject_TestActiveCharacterAtPoint, kObj, kind, shape), 8);
    return c.al();
  }
  FakeGuestFunction *touches_, *flags_, *sphere_, *cylinder_, *query_, *slot32_, *told_;
};

TEST_F(ContactTest, BroadcastHitTellsTheCharacter) {
  st32(guest_data::ActiveCharacter, kChar);
  touches_->returns(1);
  EXPECT_EQ(test(7, 0), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "Touches", "Query", "Slot32", "Told"}));
  EXPECT_EQ(flags_->call(0).args[0], 0x203u);
  EXPECT_EQ(touches_->call(0).args[0], kScene);
  EXPECT_EQ(query_->call(0).args[0], 0x1000002Fu);
  EXPECT_EQ(query_->call(0).args[2], 0x10u);
  EXPECT_EQ(slot32_->call(0).args[0], 1u);
  // The character is told five things: the kind, whether the attachment point was found, 1, the
  // pointer Touches got as its second argument, and slot 32's answer.
  const FakeCall& t = told_->call(0);
  EXPECT_EQ(t.ecx, kChar);
  EXPECT_EQ(t.args[0], 7u);
  EXPECT_EQ(t.args[1], 1u);
  EXPECT_EQ(t.args[2], 1u);
  EXPECT_EQ(t.args[3], touches_->call(0).args[1]);
  EXPECT_EQ(t.args[4], 0x3210u);
  // The point is missing: hit 0.
  query_->returns(0);
  // The missing point changes what the character is told, not the answer, which stays 1.
  EXPECT_EQ(test(7, 0), 1u);
  EXPECT_EQ(told_->call(1).args[1], 0u);
}

TEST_F(ContactTest, SettingsSilenceTheCharacter) {
  st32(guest_data::ActiveCharacter, kChar);
  // A nonzero byte at +308 drops the telling together with Query and Slot32, which prepare it. The
  // hit itself is still answered with 1.
  st8(kSettings + 308, 1);
  touches_->returns(1);
  EXPECT_EQ(test(7, 0), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "Touches"}));
}

TEST_F(ContactTest, WithoutCharacterOrShapeTheBroadcastDecides) {
  // No active character is set, so the flags are not asked and Touches' 0 is the answer.
  EXPECT_EQ(test(7, 0), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Touches"}));
}

TEST_F(ContactTest, ForcedFlagsAnswerOneWithoutTelling) {
  st32(guest_data::ActiveCharacter, kChar);
  // 0x200 is one of the bits in the 0x203 the routine asks for. With it set, the cylinder's 0 does
  // not count and Touches is not called.
  flags_->returns(0x200);
  constexpr uint32_t kRec = 0x5E0000;
  put_floats(kRec, {1, 2, 3, 4});
  put_words(kRec + 16, {5});
  stf32(kRec + 20, 2.0f);
  EXPECT_EQ(test(7, kRec), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "Cylinder"}));
  EXPECT_EQ(cylinder_->call(0).args[0], kRec);
  EXPECT_EQ(test(7, 0), 1u);
}

TEST_F(ContactTest, ShapeAndPointTests) {
  st32(guest_data::ActiveCharacter, kChar);
  constexpr uint32_t kRec = 0x5E0000;
  put_floats(kRec, {1, 2, 3, 4});
  put_words(kRec + 16, {5});
  stf32(kRec + 20, -1.0f);  // below the zero: a point test with a copy of 20 bytes
  std::vector<uint32_t> copied;
  sphere_ = &fake(guest_addr::ActiveCharacter_TouchesSphere, "Sphere").does([&](GuestContext& g, const FakeCall& k) {
    // The words are read during the call, through the pointer the fake received. Six are read, but
    // the comparison stops at the five that make up the 20-byte copy.
    for (uint32_t i = 0; i < 6; ++i) copied.push_back(ld32(k.args[0] + 4 * i));
    g.g_eax = 1;
  });
  EXPECT_EQ(test(9, kRec), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "Touches", "Sphere", "Slot32", "Told"}));
  EXPECT_NE(sphere_->call(0).args[0], kRec);
  ASSERT_GE(copied.size(), 5u);
  EXPECT_EQ(std::vector<uint32_t>(copied.begin(), copied.begin() + 5),
            (std::vector<uint32_t>{bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f), 5u}));
  EXPECT_EQ(told_->call(0).args[0], 9u);
  // This route asks for no attachment point, so the character is told 0 in its place.
  EXPECT_EQ(told_->call(0).args[1], 0u);
  // A shape test that misses: 0.
  stf32(kRec + 20, 0.0f);
  // 0.0 is not below the zero constant, so the cylinder test runs, on the caller's record itself
  // and not on a copy. Its miss adds no second telling.
  EXPECT_EQ(test(9, kRec), 0u);
  EXPECT_EQ(cylinder_->call(0).args[0], kRec);
  EXPECT_EQ(told_->calls().size(), 1u);
}

}  // namespace shape_walks_test
