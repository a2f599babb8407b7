/*
 * Checks the destruction of owned objects, the two hit reactions and the methods that jump
 * straight on to other code. The destroy and base destructor fakes note which object they were
 * given and which vtable it had at that moment, so order and state can be checked after the call.
 * The hit tests are tables: each row sets the hit's kind word and the object's state, then names
 * the slot and strength expected.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_5/family_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_5.h"

namespace family_owned_test {

using namespace family_fixture;

constexpr uint32_t kEffect = 0x560000;
constexpr uint32_t kMarker = 0x570000;
constexpr uint32_t kHit = 0x580000;

class FamilyOwnedTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    // The log holds only names, so the object addresses are kept here; without them marker and
    // effect could not be told apart.
    destroy_ = &fake(guest_addr::RegisteredObject_Destroy, "Destroy").does([this](GuestContext& g, const FakeCall&) {
      destroyed_.push_back(g.g_ecx);
    });
    base_ = &fake(guest_addr::AnimatedGameObjectBase_Destruct, "BaseDtor").does([this](GuestContext& g, const FakeCall&) {
      // Read during the call, because this shows the state the base destructor starts from.
      vtable_at_base_ = ld32(g.g_ecx);
    });
  }
  FakeGuestFunction* destroy_;
  FakeGuestFunction* base_;
  std::vector<uint32_t> destroyed_;
  uint32_t vtable_at_base_ = 0;
};

TEST_F(FamilyOwnedTest, EntityE1DestroysMarkerThenEffectThenRunsTheBase) {
  st32(kSelf + EntityE1::kMarkerObject, kMarker);
  st32(kSelf + TimedAnimatedObjectB::kEffectObject, kEffect);
  EXPECT_EQ(call_this(EntityE1_Destruct, kSelf), 0);
  // Derived before base: the marker belongs to EntityE1 and goes first, the effect belongs to the
  // part beneath it.
  EXPECT_EQ(destroyed_, (std::vector<uint32_t>{kMarker, kEffect}));
  // Cleared pointers keep a destroyed object from being reached again through its owner.
  EXPECT_EQ(ld32(kSelf + EntityE1::kMarkerObject), 0u);
  EXPECT_EQ(ld32(kSelf + TimedAnimatedObjectB::kEffectObject), 0u);
  EXPECT_EQ(base_->count(), 1u);
  // Each destructor stores its own class's vtable on entry, so by the time the base runs
  // EntityE1's has already been replaced.
  EXPECT_EQ(vtable_at_base_, guest_data::AnimatedChildHolder_vtable);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Destroy", "Destroy", "BaseDtor"}));
}

// Nothing is stored in the effect field, so the test relies on untouched guest memory reading 0.
TEST_F(FamilyOwnedTest, EmptyOwnedPointersMakeNoDestroyCall) {
  EXPECT_EQ(call_this(TimedAnimatedObjectB_Destruct, kSelf), 0);
  EXPECT_EQ(destroy_->count(), 0u);
  EXPECT_EQ(base_->count(), 1u);
}

TEST_F(FamilyOwnedTest, DeletingDestructorFreesOnBitZero) {
  expect_deleting_dtor(EntityE1_DeletingDestruct, guest_addr::MemFree, [] { return kSelf; },
                       [&](uint32_t, uint32_t) { EXPECT_EQ(vtable_at_base_, guest_data::AnimatedChildHolder_vtable); });
}

TEST_F(FamilyOwnedTest, DescriptorIsTheFamilysSecond) {
  // An unusable vtable address: the getter would fail if it went through the object.
  st32(kSelf, 0xDEAD);
  EXPECT_EQ(call_this(EntityFamilyE_GetDescriptor2, kSelf), 0);
  EXPECT_EQ(c.g_eax, guest_data::EntityFamilyE_TypeDescriptor2);
}

// One row of a hit table: the kind word, the object's word at +952, the running animation and the
// reaction expected.
struct HitCase {
  uint32_t kind, bits952, anim;
  int slot;        // 0 none, 79, 153
  float strength;  // for 153
};


// The mask 0x8FF covers bits 0 to 7 and bit 11. Kind 0x10 is inside it and is also a touch bit, so
// bit 15 of +952 decides between slot 79 and strength 2.0; kind 0x100 falls outside and gives 0.5.
TEST_F(FamilyOwnedTest, ReactToHitAPicksSlot79OrStrength) {
  const HitCase cases[] = {
      {0, 0, 0x09000073u, 0, 0},           // no kind while a no-react animation runs
      {0x1000, 0, 0, 153, 0.5f},           // outside 0x8FF: light
      {0x10, 0x8000, 0, 79, 0},            // touch with the held reaction: slot 79
      {0x10, 0, 0, 153, 2.0f},             // touch without: hard
      {0x80, 0x8000, 0, 153, 2.0f},        // no touch bit: hard
      {0x100, 0x8000, 0, 153, 0.5f},       // bit 8 lies outside 0x8FF: light
      {0x10, 0, 0x09000028u, 0, 0},        // hard, but the animation forbids it
  };
  for (const HitCase& k : cases) {
    // Both slots are set up again for each row, since the counts below are meant per row.
    auto& s79 = slot(79);
    auto& s153 = slot(153, 12);
    st32(kHit + 64, k.kind);
    st32(kSelf + EntityFamilyE::kObjectBits, k.bits952);
    st32(kSelf + EntityFamilyE::kCurrentAnimation, k.anim);
    // A nonzero value beforehand, so the 0 expected afterwards must come from the method, also
    // where no slot is called.
    c.g_eax = 7;
    EXPECT_EQ(call_this(EntityFamilyE_ReactToHitA, kSelf, kHit), 4);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(s79.count(), k.slot == 79 ? 1u : 0u) << k.kind;
    ASSERT_EQ(s153.count(), k.slot == 153 ? 1u : 0u) << k.kind;
    if (k.slot == 153) {
      EXPECT_EQ(s153.call(0).arg_f32(0), k.strength) << k.kind;
      EXPECT_EQ(s153.call(0).args[1], 0u);
      EXPECT_EQ(s153.call(0).args[2], 0u);
    }
  }
}

// The first row sets the held-reaction bit, which would send variant A to slot 79; B ignores it
// and stays silent. Kind 0x800 is bit 11, inside the mask but no touch bit, hence 2.0.
TEST_F(FamilyOwnedTest, ReactToHitBNeverReactsToTouch) {
  const HitCase cases[] = {
      {0x10, 0x8000, 0, 0, 0},
      {0x01, 0, 0, 0, 0},
      {0x800, 0, 0, 153, 2.0f},
      {0x1000, 0, 0, 153, 0.5f},
  };
  for (const HitCase& k : cases) {
    auto& s79 = slot(79);
    auto& s153 = slot(153, 12);
    st32(kHit + 64, k.kind);
    st32(kSelf + EntityFamilyE::kObjectBits, k.bits952);
    EXPECT_EQ(call_this(EntityFamilyE_ReactToHitB, kSelf, kHit), 4);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(s79.count(), 0u);
    ASSERT_EQ(s153.count(), k.slot == 153 ? 1u : 0u) << k.kind;
    if (k.slot == 153) {
      EXPECT_EQ(s153.call(0).arg_f32(0), k.strength);
    }
  }
}

TEST_F(FamilyOwnedTest, ForwardersJumpWithTheCallersFrame) {
  auto& s182 = slot(182, 8).returns(0x55);
  // The 8 bytes are removed by slot 182 itself. The forwarder must not pop anything, or the
  // caller's stack would be off by its two arguments.
  EXPECT_EQ(call_this(EntityFamilyE_ForwardToSlot182, kSelf, 11u, 22u), 8);
  ASSERT_EQ(s182.count(), 1u);
  EXPECT_EQ(s182.call(0).ecx, kSelf);
  EXPECT_EQ(s182.call(0).ret, GuestTest::kTestReturn);
  EXPECT_EQ(s182.call(0).args[0], 11u);
  EXPECT_EQ(c.g_eax, 0x55u);
  auto& rel = fake(guest_addr::GameObject_ReleaseControllerTarget, "Release").returns(3);
  EXPECT_EQ(call_this(EntityFamilyE_ReleaseControllerTarget, kSelf), 0);
  ASSERT_EQ(rel.count(), 1u);
  EXPECT_EQ(rel.call(0).ecx, kSelf);
  // The original return address again shows a jump: the release function returns directly to the
  // test.
  EXPECT_EQ(rel.call(0).ret, GuestTest::kTestReturn);
}

}  // namespace family_owned_test
