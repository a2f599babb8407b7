/*
 * Tests the flyer's creators, destructors and small methods by running them on fixed guest
 * addresses, with their engine calls faked and logged. Objects are plain words written at the
 * offsets under test, and virtual calls land in fakes because the tests write the vtable slots
 * themselves. The offsets are spelled out as numbers instead of taken from the header, so a
 * changed constant there shows up as a failure.
 */
#include "title/game/gameplay_helpers/flyer_group.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace flyer_group_test {

using L = std::vector<std::string>;
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOwnedA = 0x520000;
constexpr uint32_t kOwnedB = 0x521000;
constexpr uint32_t kOwnedVt = 0x522000;
constexpr uint32_t kRider = 0x530000;
constexpr uint32_t kCharacter = 0x540000;
constexpr uint32_t kCharVt = 0x541000;
constexpr uint32_t kCharScene = 0x550000;

class FlyerGroupTest : public GuestTest {};

// Runs the four creators through the same checks. The plain and B variants differ in the vtable
// expected at the end.
TEST_F(FlyerGroupTest, CreatorsBuildTheFlyer) {
  for (bool b : {false, true}) {
    for (auto fn : b ? std::vector<void (*)()>{PathFlyerB_Create, PathFlyerB_CreateEntry}
                     : std::vector<void (*)()>{PathFlyer_Create, PathFlyer_CreateEntry}) {
      auto& alloc = fake(guest_addr::MemAlloc, "alloc").returns(kSelf);
      uint32_t handler = 0;
      fake(guest_addr::GameObject_Construct, "base").does([&](GuestContext& g, const FakeCall&) {
        // Read while the base constructor is running, since the frame exists just for the length
        // of the creator. The word at the FS base points to the newest exception record, and the
        // handler is its second word.
        handler = ld32(ld32(g.g_fs_base) + 4);
      });
      auto& params = fake(guest_addr::ObjectParamBlock_ctor, "params");
      uint32_t fs0 = ld32(c.g_fs_base);
      clear_calls();
      EXPECT_EQ(call_std(fn), 0);
      EXPECT_EQ(c.g_eax, kSelf);
      EXPECT_EQ(call_log(), (L{"alloc", "base", "params"}));
      EXPECT_EQ(alloc.call(0).args[0], 1220u);
      EXPECT_EQ(handler, guest_addr::PathFlyer_Create_Unwind);
      EXPECT_EQ(params.call(0).ecx, kSelf + 1032);
      EXPECT_EQ(ld32(kSelf), b ? guest_data::PathFlyerB_vtable : guest_data::PathFlyer_vtable);
      EXPECT_EQ(ld32(kSelf + 1020), 0u);
      EXPECT_EQ(ldf32(kSelf + 1192), 0.2f);
      EXPECT_EQ(ldf32(kSelf + 1200), 0.2f);
      EXPECT_EQ(ldf32(kSelf + 1196), 1.0f);
      EXPECT_EQ(ld32(kSelf + 1204), 0x7F7FFFFFu);
      // The head of the exception chain must be back at its earlier value, which shows that the
      // creator unlinked its frame.
      EXPECT_EQ(ld32(c.g_fs_base), fs0);
    }
  }
  // With no memory the creator must answer 0 and leave the constructor alone. The B creator is
  // used because it has one more write, the vtable, to skip.
  fake(guest_addr::MemAlloc, "alloc").returns(0);
  auto& base = fake(guest_addr::GameObject_Construct, "base");
  EXPECT_EQ(call_std(PathFlyerB_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(base.calls().empty());
}

TEST_F(FlyerGroupTest, DestructorReleasesMembersAndTheRider) {
  st32(kOwnedA, kOwnedVt);
  st32(kOwnedB, kOwnedVt);
  // Both owned objects share one vtable whose slot 0 leads to the fake, so the two deletions are
  // told apart by ECX.
  st32(kOwnedVt, 0x7E0000);
  auto& del = fake(0x7E0000, "delete").pops(4);
  st32(kSelf + 1020, kOwnedA);
  st32(kSelf + 1024, kOwnedB);
  st32(kSelf + 1028, kRider);
  uint32_t rider_state_at_base = 0;
  auto& base = fake(guest_addr::GameObject_Destruct, "base").does([&](GuestContext&, const FakeCall&) {
    // Sampled inside the base destructor: the value 2 proves that the rider was told before the
    // base ran, which a check after the return could not show.
    rider_state_at_base = ld32(kRider + 956);
  });
  EXPECT_EQ(call_this(PathFlyerB_Destruct, kSelf), 0);
  // Started as a B flyer's destructor, yet the path flyer's table is what remains, because the B
  // version forwards to the shared one.
  EXPECT_EQ(ld32(kSelf), guest_data::PathFlyer_vtable);
  EXPECT_EQ(call_log(), (L{"delete", "delete", "base"}));
  EXPECT_EQ(del.call(0).ecx, kOwnedA);
  EXPECT_EQ(del.call(1).ecx, kOwnedB);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(rider_state_at_base, 2u);
  EXPECT_EQ(ld32(kSelf + 1020), 0u);
  EXPECT_EQ(ld32(kSelf + 1024), 0u);
  EXPECT_EQ(ld32(kSelf + 1028), 0u);
  EXPECT_EQ(base.call(0).ecx, kSelf);
  // The deleting destructors run the destructor: the flyer's table stored, the base destructor
  // called (the members and the rider are gone already).
  auto place = [] {
    // Puts back just the vtable. The owned pointers and the rider were cleared by the run above,
    // so these passes go straight to the base destructor.
    st32(kSelf, guest_data::PathFlyerB_vtable);
    return kSelf;
  };
  auto destructed = [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::PathFlyer_vtable);
    ASSERT_EQ(base.count(), 1u);
    EXPECT_EQ(base.call(0).ecx, self);
  };
  expect_deleting_dtor(PathFlyer_DeletingDestructor, guest_addr::MemFree, place, destructed);
  expect_deleting_dtor(PathFlyerB_DeletingDestructor, guest_addr::MemFree, place, destructed);
}

TEST_F(FlyerGroupTest, SmallAnswers) {
  struct Case {
    uint32_t state;
    uint8_t active;
  };
  // Covers both sides of the limit at 2. The value 0xFFFFFFFF would count as active if the state
  // were compared as a signed number.
  for (Case k : {Case{0, 1}, Case{1, 1}, Case{2, 0}, Case{3, 0}, Case{0xFFFFFFFFu, 0}}) {
    SCOPED_TRACE(k.state);
    st32(kSelf + 956, k.state);
    EXPECT_EQ(call_this(PathFlyer_IsActive, kSelf, 0u), 4);
    EXPECT_EQ(c.al(), k.active);
    st32(kSelf + 980, 0x11);
    EXPECT_EQ(call_this(PathFlyer_MatchesQuery, kSelf, 0x10u), 4);
    EXPECT_EQ(c.al(), k.active);
    // Shares bit 4 with the object's mask 0x11 but also carries bit 20, so the answer is 0 even in
    // an active state. The next query, 0x20, shares no bit at all.
    EXPECT_EQ(call_this(PathFlyer_MatchesQuery, kSelf, 0x100010u), 4);
    EXPECT_EQ(c.al(), 0);
    EXPECT_EQ(call_this(PathFlyer_MatchesQuery, kSelf, 0x20u), 4);
    EXPECT_EQ(c.al(), 0);
  }
  // Must stay in the same order as the function table below, as the two are compared by index.
  const uint32_t descriptors[] = {guest_data::FlyerGroup_TypeDescriptor1, guest_data::FlyerGroup_TypeDescriptor2,
                                  guest_data::FlyerGroup_TypeDescriptor3, guest_data::FlyerGroup_TypeDescriptor4,
                                  guest_data::FlyerGroup_TypeDescriptor5};
  void (*fns[])() = {FlyerGroup_GetTypeDescriptor1, FlyerGroup_GetTypeDescriptor2, FlyerGroup_GetTypeDescriptor3,
                     FlyerGroup_GetTypeDescriptor4, FlyerGroup_GetTypeDescriptor5};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(call_this(fns[i], kSelf), 0);
    EXPECT_EQ(c.g_eax, descriptors[i]);
  }
  EXPECT_EQ(call_std(ReturnTwo), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The scene object pointer is the sole input here: 0 gives 0xFFFFFFFF, and a nonzero value gives
  // 2.
  st32(kSelf + 4, 0);
  EXPECT_EQ(call_this(SetupRequireSceneObject, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kSelf + 4, kScene);
  EXPECT_EQ(call_this(SetupRequireSceneObject, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(FlyerGroupTest, DoneFlagIsSerialisedWithAModelSet) {
  fake(guest_addr::GetBitStream, "stream").returns(0x660000);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "bits").pops(8);
  // The model set word at +16 has not been written yet, so this first call must not reach the bit
  // stream.
  EXPECT_EQ(call_this(PathFlyer_SerializeDoneFlag, kSelf), 0);
  EXPECT_TRUE(bits.calls().empty());
  // Any nonzero value would do, as the pointer is tested and not followed.
  st32(kSelf + 16, 0x9000);
  EXPECT_EQ(call_this(PathFlyer_SerializeDoneFlag, kSelf), 0);
  ASSERT_EQ(bits.calls().size(), 1u);
  EXPECT_EQ(bits.call(0).ecx, 0x660000u);
  // 0x20000 is bit 17, the done flag. The second argument is the address of the whole flag word,
  // not a copy of its value.
  EXPECT_EQ(bits.call(0).args[0], 0x20000u);
  EXPECT_EQ(bits.call(0).args[1], kSelf + 952);
}

TEST_F(FlyerGroupTest, ContactIsPassedToTheCharacter) {
  st32(kSelf, kVtable);
  st32(kSelf + 4, kScene);
  // Slots are four bytes each, so slot 32 sits at byte 128 of the object's table and slot 121 at
  // byte 484 of the character's.
  st32(kVtable + 4 * 32, 0x7E1000);
  fake(0x7E1000, "slot32").pops(4).returns(0x55);
  st32(guest_data::ActiveCharacter, kCharacter);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  st32(kCharacter, kCharVt);
  st32(kCharVt + 4 * 121, 0x7E2000);
  std::vector<float> delta;
  auto& hit = fake(0x7E2000, "hit").pops(20).does([&](GuestContext&, const FakeCall& k) {
    // The contact record is a local of the function under test, so its delta at +20 has to be read
    // during the call.
    delta = floats_at(k.args[3] + 20, 4);
  });
  put_floats(kCharScene + 200, {5, 6, 7, 8});
  put_floats(kScene + 200, {1, 1, 1, 1});
  EXPECT_EQ(call_this(Object_NotifyActiveCharacterContact, kSelf, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  // Character minus object, word by word: 5 - 1 = 4 up to 8 - 1 = 7. The reversed order would give
  // negative numbers.
  EXPECT_EQ(delta, (std::vector<float>{4, 5, 6, 7}));
  EXPECT_EQ(hit.call(0).ecx, kCharacter);
  EXPECT_EQ(hit.call(0).args[0], 0x20u);
  EXPECT_EQ(hit.call(0).args[2], 2u);
  // The answer of the object's own slot 32 comes through as the last argument.
  EXPECT_EQ(hit.call(0).args[4], 0x55u);
  // With no character neither virtual call is made, but the return value and the popped argument
  // stay the same.
  st32(guest_data::ActiveCharacter, 0);
  clear_calls();
  EXPECT_EQ(call_this(Object_NotifyActiveCharacterContact, kSelf, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace flyer_group_test
