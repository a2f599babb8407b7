/*
 * Drives the message handlers, mode methods, set-up and per-frame update of the group objects, the
 * directed mover and keyed small object C on hand-laid guest memory. The fixture plants a common
 * object with its table and scene object, and each test adds its own globals and replaces the
 * called functions with fakes. Most tests walk a table of cases on that same object, so they
 * rewrite the fields a case depends on before each call. Checks cover the stored words, EAX where
 * it is defined, the popped byte count and the order of calls. One test compares raw float bits
 * under two FPU precision settings.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_state_object.h"

namespace group_objects_test {

// The planted structures lie at least 0x1000 bytes apart, so the offsets used below, up to 1520,
// never run from one into the next.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOut = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kNew = 0x540000;
constexpr uint32_t kVtable = 0x550000;
constexpr uint32_t kChar = 0x560000;
constexpr uint32_t kCharVtable = 0x561000;

// Every test starts with different numbers in the default and marker points, so a copied vector
// shows which source it came from. The object has its table at offset 0, its scene object at 4 and
// the serial id 0x99 at 8, which the owner check in the spawn test looks for.
class GroupObjectsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(guest_data::MarkerPoint, {5.0f, 6.0f, 7.0f, 1.0f});
    stf32(guest_data::GameClock, 42.0f);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 8, 0x99);
  }
};

TEST_F(GroupObjectsTest, ReceiveSwitchesTheModes) {
  // Mode 0 is follow and mode 1 marker; message 1 asks for marker and 2 for follow. Only the step
  // from marker to follow reloads the timer. Message 3 and mode 5 show that unknown values change
  // nothing.
  struct Case {
    uint32_t mode, message, want_mode;
    bool timer;
  } cases[] = {{0, 1, 1, false}, {1, 1, 1, false}, {1, 2, 0, true}, {0, 2, 0, false}, {1, 3, 1, false}, {5, 1, 5, false}};
  for (const Case& k : cases) {
    st32(kObj + 1520, k.mode);
    // The timer is zeroed for each case, so the pair 10.0 and 42.0 can only come from a reload in
    // that same case.
    put_floats(kObj + 1224, {0.0f, 0.0f});
    EXPECT_EQ(call_this(AnimatedGroupObject_Receive, kObj, k.message, 0u), 8);
    EXPECT_EQ(ld32(kObj + 1520), k.want_mode);
    EXPECT_EQ(floats_at(kObj + 1224, 2),
              k.timer ? (std::vector<float>{10.0f, 42.0f}) : (std::vector<float>{0.0f, 0.0f}));
  }
}

TEST_F(GroupObjectsTest, TargetPointByMode) {
  constexpr uint32_t kCharScene = 0x570000;
  put_floats(kCharScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  // The second row has no character scene object and falls back to the default point. The third
  // sets one and must ignore it. In the last, mode 5 answers the default although a scene object
  // exists, and the mode becomes 0.
  struct Case {
    uint32_t mode, scene;
    std::vector<float> want;
    uint32_t mode_after;
  } cases[] = {{0, kCharScene, {1.0f, 2.0f, 3.0f, 4.0f}, 0},
               {0, 0, {0.0f, 0.0f, 0.0f, 1.0f}, 0},
               {1, kCharScene, {5.0f, 6.0f, 7.0f, 1.0f}, 1},
               {5, kCharScene, {0.0f, 0.0f, 0.0f, 1.0f}, 0}};
  for (const Case& k : cases) {
    st32(guest_data::ActiveCharacterSceneObject, k.scene);
    st32(kObj + 1520, k.mode);
    EXPECT_EQ(call_this(AnimatedGroupObject_GetTargetPoint, kObj, kOut), 4);
    // The output pointer itself is the answer, so a caller can use the result directly.
    EXPECT_EQ(c.g_eax, kOut);
    EXPECT_EQ(floats_at(kOut, 4), k.want);
    EXPECT_EQ(ld32(kObj + 1520), k.mode_after);
  }
}

TEST_F(GroupObjectsTest, SpawnByModePicksTheTemplateAndMarksTheOwner) {
  constexpr uint32_t kSpawnScene = 0x580000;
  put_floats(kSpawnScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
  st32(kRecord, kSpawnScene);
  std::vector<float> rot;
  // The rotation argument points to guest stack space that is given back when the method returns,
  // so the fake copies the four floats while the call is still running.
  auto& create = fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(kNew).does(
      [&](GuestContext&, const FakeCall& k) { rot = floats_at(k.args[3], 4); });
  for (uint32_t mode : {0u, 1u}) {
    st32(kObj + 1520, mode);
    // The owner word is cleared in each pass, so 0x99 must have been written by that pass.
    st32(kNew + 1116, 0);
    EXPECT_EQ(call_this(AnimatedGroupObject_SpawnByMode, kObj, kRecord), 4);
    const FakeCall& k = create.calls().back();
    EXPECT_EQ(k.ecx, guest_data::ObjectFactory);
    EXPECT_EQ(k.args[0], 0x410000F2u);
    EXPECT_EQ(k.args[1], mode == 0 ? 0x42000060u : 0x42000079u);
    // The position is passed as a pointer into the record, 4 bytes in, while the fifth argument is
    // the record itself.
    EXPECT_EQ(k.args[2], kRecord + 4);
    EXPECT_EQ(k.args[4], kRecord);
    EXPECT_EQ(rot, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(ld32(kNew + 1116), 0x99u);
  }
  create.returns(0);
  st32(kNew + 1116, 0);
  call_this(AnimatedGroupObject_SpawnByMode, kObj, kRecord);
  EXPECT_EQ(ld32(kNew + 1116), 0u);  // no object: nobody is marked
  st32(kObj + 1520, 2);
  call_this(AnimatedGroupObject_SpawnByMode, kObj, kRecord);
  // Two spawns in the loop and one where the factory answered 0 make three calls; mode 2 adds
  // none.
  EXPECT_EQ(create.calls().size(), 3u);
}

TEST_F(GroupObjectsTest, BareSetupScalesCallsSlot37AndAttachesTheItem) {
  // The slot pops its two zero arguments, 8 bytes.
  auto& slot = fake(0x600000, "Slot37").pops(8);
  st32(kVtable + 4 * 37, 0x600000);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRecord);
  auto& item = fake(guest_addr::CreateItemForTypedRecord, "CreateItem").returns(0x590000);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  EXPECT_EQ(call_this(BareGroupObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The order matters: the mask is set first, the slot runs before the lookup, and the item is
  // attached only after both lookups have succeeded.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetGroupMask", "Slot37", "Find", "CreateItem", "Attach"}));
  EXPECT_EQ(mask.call(0).ecx, kScene);
  EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.call(0).args[1], 1u);
  EXPECT_EQ(floats_at(kObj + 1036, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.0f}));
  EXPECT_EQ(find.call(0).args[0], 0x01000167u);
  EXPECT_EQ(item.call(0).args[0], kRecord);
  EXPECT_EQ(item.call(0).args[1], 0x0200029Eu);
  EXPECT_EQ(attach.call(0).ecx, kScene);
  EXPECT_EQ(attach.call(0).args[0], 0x590000u);
  EXPECT_EQ(slot.call(0).args[0], 0u);
  // The failures are planted from the back: first the item, then the record. With the record
  // missing first, the item step would never be reached.
  item.returns(0);
  call_this(BareGroupObject_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  find.returns(0);
  call_this(BareGroupObject_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The slot ran in all three calls, so a failed lookup does not suppress it.
  EXPECT_EQ(slot.calls().size(), 3u);
}

TEST_F(GroupObjectsTest, BareUpdateGrowsMovesAndEndsPastTheLimit) {
  // The guest constants are replaced by numbers that are exact in binary, 0.25 among them for the
  // y step, so the sums can be compared for equality.
  put_floats(guest_data::BareGroupObjectGrowthRates, {1.0f, 2.0f, 4.0f, 0.0f});
  stf32(guest_data::BaseOverFrameRate, 0.5f);
  stf32(guest_data::Float_30039C, 3.0f);
  stf32(guest_data::FloatThreeTenths, 0.25f);
  stf32(guest_data::Float_2F7758, 2.0f);
  stf32(guest_data::FloatTen, 4.0f);
  // With speed 2.0 and frame time 0.5 the factor is 1, so each update moves the position by
  // exactly this velocity.
  put_floats(kObj + 1020, {1.0f, 0.0f, -2.0f, 0.0f});
  put_floats(kObj + 1036, {1.0f, 1.0f, 1.0f, 0.0f});
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  // The transform mark is set beforehand, so the later zero proves that the update clears it.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(BareGroupObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // One step of half the rate each: 1 + 0.5, 1 + 1 and 1 + 2. The z of 3 is below the limit of 4,
  // hence the answer 2.
  EXPECT_EQ(floats_at(kObj + 1036, 4), (std::vector<float>{1.5f, 2.0f, 3.0f, 0.0f}));
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{1.5f, 2.0f, 3.0f, 0.0f}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 0.0f, -2.0f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  stf32(kObj + 1036, 2.75f);  // passes 3: clamped to 9, y steps
  call_this(BareGroupObject_Update, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);  // z = 5 > 4, after this frame's move
  // x reaches 2.75 + 0.5 = 3.25, passes 3 and is set to 9; y goes 2 + 1 and then takes the extra
  // 0.25; z goes 3 + 2.
  EXPECT_EQ(floats_at(kObj + 1036, 3), (std::vector<float>{9.0f, 3.25f, 5.0f}));
  EXPECT_EQ(floats_at(kScene + 200, 3), (std::vector<float>{2.0f, 0.0f, -4.0f}));
}

TEST_F(GroupObjectsTest, BareUpdateKeepsTheProductsOnTheStack) {
  // rate x frame time, and velocity x (speed x frame time), stay on the x87 stack until each sum is
  // stored. Expected bits from a separate model with exact fractions, each x87 step rounded to 53 or
  // 24 bits and each store to a float.
  put_floats(guest_data::BareGroupObjectGrowthRates, {0x1.5b0daep-2f, 0x1.7b5dcp-1f, 0x1.36ac2cp-2f, 0x1.4fd946p-2f});
  stf32(guest_data::BaseOverFrameRate, 0x1.5c15p-6f);
  // This limit and the one for z are set far out of reach, so neither the clamp nor the ending
  // disturbs the bit comparison.
  stf32(guest_data::Float_30039C, 100.0f);
  stf32(guest_data::Float_2F7758, 0x1.5058a2p+0f);
  stf32(guest_data::FloatTen, 100.0f);
  put_floats(kObj + 1020, {-0x1.4e4f9ep+1f, 0x1.ecede6p+0f, -0x1.071efep+1f, 0x1.da908ep+0f});
  struct Case {
    // The control words differ in precision bits 8 and 9: both set in 0x037F, both clear in
    // 0x007F, which selects 24-bit steps. The second scale word shows the effect, ending in a7 for
    // the first and a8 for the second.
    uint16_t cw;
    std::vector<uint32_t> scale, position;
  };
  for (const Case& k : {Case{0x037F, {0x3ddbc6e6, 0x3e3bbca7, 0x3e4ddef0, 0x3d6988e9},
                             {0x3d186f42, 0x3e637c83, 0x3a9b79a6, 0x3ddf2317}},
                        Case{0x007F, {0x3ddbc6e6, 0x3e3bbca8, 0x3e4ddef0, 0x3d6988ea},
                             {0x3d186f42, 0x3e637c83, 0x3a9b79a0, 0x3ddf2316}}}) {
    c.g_fpu_cw = k.cw;
    // Scale and position are updated in place, so both are planted again for each control word;
    // otherwise the second pass would start from the first one's results.
    put_floats(kObj + 1036, {0x1.9a0f9ap-4f, 0x1.573c26p-3f, 0x1.8e8a84p-3f, 0x1.99fcf6p-5f});
    put_floats(kScene + 200, {0x1.c30c38p-4f, 0x1.58e634p-3f, 0x1.dfc458p-5f, 0x1.d4a866p-5f});
    EXPECT_EQ(call_this(BareGroupObject_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    // Raw words are compared, not floats, so that a difference of a single last bit is reported as
    // such.
    EXPECT_EQ(words_at(kObj + 1036, 4), k.scale) << std::hex << k.cw;
    EXPECT_EQ(words_at(kScene + 200, 4), k.position) << std::hex << k.cw;
  }
}

TEST_F(GroupObjectsTest, BareHitCharacterStrikesAndTellsTheGroup) {
  // The answer 0x4321 must come back as the fifth argument of the hit, which shows that the slot's
  // result was kept across the code in between.
  fake(0x600000, "Slot32").returns(0x4321);
  st32(kVtable + 4 * 32, 0x600000);
  // Six argument words are popped by the callee, 24 bytes.
  auto& hit = fake(0x601000, "Slot121").pops(24);
  st32(kChar, kCharVtable);
  st32(kCharVtable + 4 * 121, 0x601000);
  st32(guest_data::ActiveCharacter, kChar);
  auto& group = fake(guest_addr::ListenerRegistry_NotifyGroup, "NotifyGroup").pops(8);
  EXPECT_EQ(call_this(BareGroupObject_HitCharacter, kObj, 0x77u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(hit.call(0).ecx, kChar);
  EXPECT_EQ(std::vector<uint32_t>(hit.call(0).args, hit.call(0).args + 6),
            (std::vector<uint32_t>{0x20, 0, 1, 0x77, 0x4321, 0}));
  EXPECT_EQ(group.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(group.call(0).args[0], kObj);
  // The group is told with message 1, and the object itself is passed as the sender.
  EXPECT_EQ(group.call(0).args[1], 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot32", "Slot121", "NotifyGroup"}));
}

TEST_F(GroupObjectsTest, DirectedMoverMessages) {
  uint32_t state_seen = 0;
  // The fake reads the mover's state through its first argument at the moment of the call, which
  // is the only way to see whether the state was stored before or after the announcement.
  auto& notify = fake(guest_addr::ListenerRegistry_NotifySlot, "Notify").pops(12).does(
      [&](GuestContext&, const FakeCall& k) { state_seen = ld32(k.args[0] + 1020); });
  // The states are 0 home, 1 extending, 2 extended and 3 retracting. Message 0x10 works from 0 and
  // 3, 0x20 from 1 and 2; other pairs, and the unknown message 0x40, must leave the state and
  // distance alone and stay silent even with the announce bit set.
  struct Case {
    uint32_t state, message, flags, want_state;
    bool announced, reset_distance;
  } cases[] = {{0, 0x10, 1, 1, true, false},  {3, 0x10, 0, 1, false, false}, {2, 0x10, 1, 2, false, false},
               {1, 0x20, 1, 3, true, true},   {2, 0x20, 0, 3, false, true},  {0, 0x20, 1, 0, false, false},
               {3, 0x20, 1, 3, false, false}, {1, 0x40, 1, 1, false, false}};
  for (const Case& k : cases) {
    // Calls pile up over the cases, so each case checks the increase and not the total.
    size_t before = notify.calls().size();
    st32(kObj + 1020, k.state);
    // The extra 0x100 lies outside the byte the handler reads, so it must not cause an
    // announcement when bit 0 is clear.
    st32(kObj + 1040, k.flags | 0x100);
    // The travel and the current distance start out different, so a reset to 6.25 can be told from
    // an untouched 1.0.
    stf32(kObj + 1048, 6.25f);
    stf32(kObj + 1052, 1.0f);
    EXPECT_EQ(call_this(DirectedMoverObject_Receive, kObj, k.message, 0u), 8);
    EXPECT_EQ(ld32(kObj + 1020), k.want_state);
    EXPECT_FLOAT_EQ(ldf32(kObj + 1052), k.reset_distance ? 6.25f : 1.0f);
    EXPECT_EQ(notify.calls().size(), before + (k.announced ? 1 : 0));
    if (k.announced) {
      EXPECT_EQ(notify.calls().back().args[1], k.message);
      EXPECT_EQ(notify.calls().back().args[2], 0u);
      EXPECT_EQ(state_seen, k.want_state);  // stored before the announcement
    }
  }
}

TEST_F(GroupObjectsTest, KeyedCDeactivateReleasesThenRunsTheBaseStep) {
  auto& release = fake(guest_addr::PackageSet_Release, "Release");
  auto& base = fake(guest_addr::ResetGameStateMember132, "Base");
  EXPECT_EQ(call_this(KeyedSmallObjectC_Deactivate, kObj), 0);
  EXPECT_EQ(base.call(0).ret, kTestReturn);  // continues in the base step
  EXPECT_EQ(release.call(0).ecx, kObj);
  EXPECT_EQ(base.call(0).ecx, kObj);
  // The release has to come first, since the base step is entered by a jump and nothing of this
  // method runs after it.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Release", "Base"}));
}

TEST_F(GroupObjectsTest, KeyedCPlaceCharacterLoadsByTheHighestFlag) {
  auto& load = fake(guest_addr::SmallObject_LoadNodesByKeys, "Load").pops(12);
  auto& apply = fake(guest_addr::ApplyToObjectsInIdList, "Apply").pops(8);
  auto& place = fake(guest_addr::SmallObject_PlaceCharacterAtNode, "Place").pops(8);
  // Flags 3 and 7 check that the highest bit wins, and 0x104 that only the low byte counts. Counts
  // 0 and 3 lie just outside the accepted range, and flags 8 has none of the three bits that ask
  // for a load.
  struct Case {
    int32_t count;
    uint32_t flags;
    int32_t budget;  // -1: no load
  } cases[] = {{1, 1, 1}, {2, 3, 2}, {1, 7, 3}, {2, 0x104, 3}, {0, 7, -1}, {3, 7, -1}, {1, 0, -1}, {1, 8, -1}};
  for (const Case& k : cases) {
    size_t before = load.calls().size();
    EXPECT_EQ(call_this(KeyedSmallObjectC_PlaceCharacter, kObj, static_cast<uint32_t>(k.count), k.flags, kOut), 12);
    if (k.budget < 0) {
      EXPECT_EQ(load.calls().size(), before);
    } else {
      ASSERT_EQ(load.calls().size(), before + 1);
      EXPECT_EQ(load.calls().back().ecx, kObj);
      EXPECT_EQ(load.calls().back().args[0], 0x41000007u);
      EXPECT_EQ(load.calls().back().args[1], 0x42000001u);
      EXPECT_EQ(load.calls().back().args[2], static_cast<uint32_t>(k.budget));
    }
    // Checked in every case, with or without a load, because the restore and the placement do not
    // depend on it.
    EXPECT_EQ(apply.calls().back().args[0], guest_data::KeyedSmallObjectC_RestoreIdList);
    EXPECT_EQ(apply.calls().back().args[1], 0u);
    EXPECT_EQ(place.calls().back().ecx, kObj);
    EXPECT_EQ(place.calls().back().args[0], 0x4A000022u);
    EXPECT_EQ(place.calls().back().args[1], kOut);
  }
}

}  // namespace group_objects_test
