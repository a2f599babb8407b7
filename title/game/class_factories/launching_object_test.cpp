/*
 * Runs the launching object's routines and the burst-state set-up against hand-made guest memory,
 * with fakes in place of the engine calls they make. A base fixture lays out the object, its
 * scene, its node and the shared constants, and a derived one adds the fakes and record values
 * that the full set-up needs. Each test writes the input fields, calls one routine, then checks
 * the returned stack adjustment, EAX, the order of calls and the fields left in memory. Raw
 * offsets are used instead of the layout names, so a changed layout constant shows up as a
 * failure.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace launching_object_test {

// Guest addresses, spaced so that the fields written through one do not overlap another. The last
// offset used in the object is +1044, and slot 83 of its table lies at +332, well short of the
// item's table 0x800 further on.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kItemVtable = 0x540800;
constexpr uint32_t kSlot83 = 0x541000;
constexpr uint32_t kItemSlot6 = 0x541010;
constexpr uint32_t kChar = 0x550000;

class LaunchingObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObj, kVtable);
    // Table entries are 4 bytes wide, so slot 83 is at +332. Setup makes a virtual call through
    // it, and the derived fixture puts a fake at the address stored here.
    st32(kVtable + 4 * 83, kSlot83);
    put_object(kItem, kItemVtable);
    st32(kItemVtable + 4 * 6, kItemSlot6);
    // The scene pointer is at +4 and the resource node at +16; Setup refuses to run if either is
    // zero.
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    // Setup uses this constant twice, as the base of the model rate and as the factor that scales
    // the record's cooldown.
    stf32(guest_data::Float_2F0790, 30.0f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTen, 10.0f);
    random_int_ = &fake(guest_addr::Random_Int, "RandomInt").returns(189);  // 89 of 100
    // The number given to pops is the count of argument bytes the callee removes. The object
    // travels in ECX and is not counted, so one argument makes 4.
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  }
  FakeGuestFunction* random_int_;
  FakeGuestFunction* anim_;
  FakeGuestFunction* entry_;
};

class LauncherSetupTest : public LaunchingObjectTest {
 protected:
  void SetUp() override {
    LaunchingObjectTest::SetUp();
    new_item_ = &fake(guest_addr::NewObject396, "NewItem").returns(kItem);
    // NewItem and Find have no pops because they are cdecl calls, whose caller removes the
    // arguments.
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x560000);
    init_ = &fake(kItemSlot6, "ItemInit").pops(8).returns(1);
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    slot_ = &fake(guest_addr::AnimatedModel_SetChannelPruning, "SetSlot").pops(12);
    random_ = &fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
    rate_ = &fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    block_ = &fake(kSlot83, "Slot83").pops(4);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    shrink_ = &fake(guest_addr::GameObject_ShrinkScale, "Shrink");
    // Both record values lie inside their ranges, so a test that leaves them alone sees them pass
    // through without clamping.
    stf32(kNode + 52, 0.5f);
    st32(kNode + 56, 7);
  }
  FakeGuestFunction *new_item_, *find_, *init_, *attach_, *slot_, *random_, *rate_, *block_, *mask_, *flags_, *shrink_;
};

TEST_F(LauncherSetupTest, BuildsTheModelItemAndReadsTheRecord) {
  // Both fields start with stale non-zero values, so the zeros checked below can only come from
  // Setup.
  st32(kObj + 1020, 0x55);
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(call_this(LaunchingObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The log fixes the order: the item is initialised before it is attached, and the random draw
  // for the model value comes after the Entry call.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"NewItem", "Find", "ItemInit", "Attach", "SetSlot", "SetSlot", "SetSlot",
                                                  "Random", "Rate", "Slot83", "Mask", "Flags", "Anim", "Entry",
                                                  "RandomInt", "Shrink"}));
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(find_->call(0).args[0], 0x01000157u);
  EXPECT_EQ(init_->call(0).ecx, kItem);
  EXPECT_EQ(init_->call(0).args[0], 0x560000u);
  EXPECT_EQ(init_->call(0).args[1], 0x0300003Eu);
  // Setup stores this animation itself. The later idle request goes to a fake that leaves the
  // field alone, so the direct store is still visible.
  EXPECT_EQ(ld32(kScene + 376), 0x0900002Au);
  EXPECT_EQ(attach_->call(0).ecx, kScene);
  EXPECT_EQ(attach_->call(0).args[0], kItem);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(slot_->call(i).ecx, kItem);
    EXPECT_EQ(slot_->call(i).args[0], i);
    EXPECT_EQ(slot_->call(i).args[1], 6u);
    EXPECT_EQ(slot_->call(i).args[2], 1u);
  }
  EXPECT_EQ(rate_->call(0).arg_f32(0), 32.5f);  // 30 + 5 x 0.5
  EXPECT_EQ(block_->call(0).args[0], kObj + 1044);
  EXPECT_EQ(mask_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_->call(0).args[1], 1u);
  EXPECT_EQ(flags_->call(0).args[0], 63u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000002u);
  EXPECT_EQ(entry_->call(0).args[0], kObj + 1024);
  EXPECT_EQ(entry_->call(0).args[1], 0u);
  EXPECT_EQ(ldf32(kObj + 1024), 0.0f);  // 89 < 90
  EXPECT_EQ(ld8(kItem + 124), 19);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // The record's 0.5 times the constant 30.
  EXPECT_EQ(ldf32(kObj + 1032), 15.0f);
  EXPECT_EQ(ldf32(kObj + 1036), 15.0f);
  EXPECT_EQ(ld32(kObj + 1040), 7u);
}

TEST_F(LauncherSetupTest, ModelRateKeepsTheProductOnTheX87Stack) {
  // K + 5 × r with the product kept; the rate handed over is stored as a float. Expected bits from
  // exact fractions, each step rounded to 53 or 24 bits, the store to a float.
  stf32(guest_data::Float_2F0790, 0x1.a350fep+4f);
  stf32(guest_data::FloatFive, 0x1.e8afdp+2f);
  random_->returns_st0(0x1.7cd8ep-1f);
  // Control word 0x037F selects the x87's widest precision and 0x007F the 24-bit one. With 24 bits
  // the product is already rounded before the addition, which moves the final float by one unit in
  // the last place, from ...AF to ...AE.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x41FF18AF}, {0x007F, 0x41FF18AE}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(LaunchingObject_Setup, kObj), 0);
    // Both passes add to the same fake's record, so the latest call is the one to compare.
    EXPECT_EQ(rate_->call(rate_->count() - 1).args[0], want) << std::hex << cw;
  }
}

TEST_F(LauncherSetupTest, RecordValuesAreBroughtIntoRange) {
  struct Case {
    float cooldown;
    int32_t hits;
    float reload;
    uint32_t left;
  };
  // The cases lie on and beyond both ends: -1 is raised to 0, 12 is cut to 10 and scaled to 300,
  // while 9.5 only scales to 285. For hits, 25 is cut to 20, -3 is raised to 0, and 19 and 20 are
  // kept.
  for (const Case& k : {Case{-1.0f, 25, 0.0f, 20}, Case{0.0f, -3, 0.0f, 0}, Case{12.0f, 19, 300.0f, 19},
                        Case{10.0f, 20, 300.0f, 20}, Case{9.5f, 0, 285.0f, 0}}) {
    stf32(kNode + 52, k.cooldown);
    st32(kNode + 56, static_cast<uint32_t>(k.hits));
    EXPECT_EQ(call_this(LaunchingObject_Setup, kObj), 0);
    EXPECT_EQ(ldf32(kObj + 1032), k.reload) << k.cooldown;
    EXPECT_EQ(ld32(kObj + 1040), k.left) << k.hits;
  }
  // A signed remainder would be -1, which is below 90 and would give 0.0; the unsigned 95 gives
  // 1.0.
  random_int_->returns(0xFFFFFFFFu);  // 4294967295 mod 100 = 95: unsigned
  EXPECT_EQ(call_this(LaunchingObject_Setup, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1024), 1.0f);
}

TEST_F(LauncherSetupTest, MissingPiecesStopTheSetup) {
  new_item_->returns(0);
  EXPECT_EQ(call_this(LaunchingObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"NewItem"}));
  // One pointer is cleared at a time and put back at the end of the pass, so each refusal has a
  // single cause. The 9 written at +1020 shows that the word is cleared even when Setup refuses.
  for (uint32_t field : {4u, 16u}) {
    clear_calls();
    uint32_t keep = ld32(kObj + field);
    st32(kObj + field, 0);
    st32(kObj + 1020, 9);
    EXPECT_EQ(call_this(LaunchingObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_TRUE(call_log().empty());
    EXPECT_EQ(ld32(kObj + 1020), 0u);
    st32(kObj + field, keep);
  }
}

TEST_F(LaunchingObjectTest, MatchQueryByAnimationAndBits) {
  struct Case {
    uint32_t anim, q;
    uint8_t answer;
  };
  // One case for each accepted bit (0x1, 0x4, 0x8, 0x100), one for a bit outside the mask, one
  // where bit 20 overrides an accepted bit, and one with an accepted bit while the scene is at the
  // finishing animation.
  for (const Case& k : {Case{0x09000002, 0x8, 1}, Case{0x09000002, 0x2, 0}, Case{0x09000002, 0x100001, 0},
                        Case{0x09000002, 0x100, 1}, Case{0x09000002, 0x1, 1}, Case{0x09000002, 0x4, 1},
                        Case{0x09000073, 0x8, 0}}) {
    st32(kScene + 376, k.anim);
    EXPECT_EQ(call_this(LaunchingObject_MatchQuery, kObj, k.q), 4);
    EXPECT_EQ(c.al(), k.answer) << std::hex << k.q;
  }
}

TEST_F(LaunchingObjectTest, HitsCountDownToTheFinishingAnimation) {
  constexpr uint32_t kHitRecord = 0x570000;
  // One hit left: the first counted hit must still give the hit animation and bring the count to
  // exactly 0.
  st32(kObj + 1040, 1);
  st8(kHitRecord + 64, 0);
  EXPECT_EQ(call_this(LaunchingObject_TakeHit, kObj, kHitRecord), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Anim"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x09000028u);
  EXPECT_EQ(ld32(kObj + 1040), 0u);

  st8(kHitRecord + 64, 4);  // uncounted: the hit animation even at 0
  EXPECT_EQ(call_this(LaunchingObject_TakeHit, kObj, kHitRecord), 4);
  EXPECT_EQ(anim_->call(1).args[0], 0x09000028u);
  EXPECT_EQ(ld32(kObj + 1040), 0u);

  clear_calls();
  // 0xFB sets all bits except 0x4, which shows that no other flag keeps a hit from being counted.
  st8(kHitRecord + 64, 0xFB);
  random_int_->returns(49);
  EXPECT_EQ(call_this(LaunchingObject_TakeHit, kObj, kHitRecord), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Anim", "Entry", "RandomInt"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x09000073u);
  EXPECT_EQ(entry_->call(0).args[0], kObj + 1024);
  EXPECT_EQ(ldf32(kObj + 1024), 0.0f);
  // 150 leaves 50, the first draw that gives 1.0, while 49 above is the last that gives 0.0. The
  // count is already 0, so this hit takes the finishing branch again and the count does not wrap
  // below zero.
  random_int_->returns(150);
  EXPECT_EQ(call_this(LaunchingObject_TakeHit, kObj, kHitRecord), 4);
  EXPECT_EQ(ldf32(kObj + 1024), 1.0f);
  EXPECT_EQ(ld32(kObj + 1040), 0u);
}

TEST_F(LaunchingObjectTest, ReactsOnlyToTheActiveCharacter) {
  st32(kObj + 588, 0x16000001);
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(call_this(LaunchingObject_ReactToActiveCharacter, kObj, 5u), 4);
  EXPECT_TRUE(call_log().empty());
  st32(guest_data::ActiveCharacter, kChar);
  // The active character's serial ID is 6, so the call with 5 must change nothing and the calls
  // with 6 further down must react.
  st32(kChar + 8, 6);
  EXPECT_EQ(call_this(LaunchingObject_ReactToActiveCharacter, kObj, 5u), 4);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);
  // 79 and 80 sit on either side of the limit between the two reactions. The event ID is set again
  // in each pass, so its clearing is proved for both.
  for (uint32_t draw : {79u, 80u}) {
    clear_calls();
    random_int_->returns(draw);
    st32(kObj + 588, 0x16000001);
    EXPECT_EQ(call_this(LaunchingObject_ReactToActiveCharacter, kObj, 6u), 4);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"RandomInt", "Anim"}));
    EXPECT_EQ(anim_->call(0).args[0], draw < 80 ? 0x09000091u : 0x09000113u);
    EXPECT_EQ(ld32(kObj + 588), 0u);
  }
}

TEST_F(LaunchingObjectTest, ResetStateAndCreateModel) {
  auto& create = fake(guest_addr::CreateModelForObject, "Create").pops(4);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  st32(kObj + 1020, 3);
  EXPECT_EQ(call_this(Object_ResetStateAndCreateModel, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Mask", "Flags"}));
  EXPECT_EQ(create.call(0).ecx, kScene);
  EXPECT_EQ(create.call(0).args[0], kNode);
  // This set-up passes group mask 3 and object flags 1, where the launching object's own passes 1
  // and 63.
  EXPECT_EQ(mask.call(0).args[1], 3u);
  EXPECT_EQ(flags.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1020), 0u);

  clear_calls();
  // The state is made non-zero again so that its clearing can be seen when the node is missing and
  // no call is made.
  st32(kObj + 1020, 3);
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(Object_ResetStateAndCreateModel, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kObj + 1020), 0u);
}

}  // namespace launching_object_test
