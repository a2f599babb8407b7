/*
 * Runs the guest functions of one projectile entity class against objects laid out by hand in
 * guest memory, and checks the fields they write and the calls they make. Functions outside the
 * class are replaced by fakes that record their arguments and add their names to a shared call
 * log, so a test can check the order of effects as well as the effects. The word at object offset
 * 956 holds the state that several tests set up or read back, and the word at 1044 holds the flags
 * that choose between branches. Between passes a test calls clear_calls, because the log and the
 * recorded calls otherwise pile up.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_6.h"

namespace projectile_test {

// Blocks lie at least 0x1000 bytes apart, while the largest field offset used here is 1352, so a
// write to one object cannot spill into the next.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kOrder = 0x530000;
constexpr uint32_t kSource = 0x540000;
constexpr uint32_t kItem = 0x550000;
constexpr uint32_t kRec = 0x560000;
constexpr uint32_t kChar = 0x570000;
constexpr uint32_t kCharVtable = 0x571000;
constexpr uint32_t kMotion = 0x580000;
constexpr uint32_t kTold = 0x590000;
constexpr uint32_t kToldVtable = 0x591000;
constexpr uint32_t kSlot32 = 0x5A0000;
constexpr uint32_t kSlot48 = 0x5A1000;
constexpr uint32_t kSlot83 = 0x5A2000;
constexpr uint32_t kSlot121 = 0x5A3000;
constexpr uint32_t kCharSlot121 = 0x5A4000;
constexpr uint32_t kToldSlot50 = 0x5A5000;
// A marker stored at the guest's fs base, where the head of the exception chain lives. A function
// that links a frame has to put this value back before it returns.
constexpr uint32_t kFsFrame = 0x4800;

class ProjectileTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(c.g_fs_base, kFsFrame);
    put_object(kObj, kVtable);
    put_vtable(kVtable, {});
    // A slot number times 4 is its byte offset in the vtable, so slot 121 sits at offset 484.
    // These entries are written after put_vtable so that they stay in place.
    const std::pair<uint32_t, uint32_t> slots[] = {
        {32, kSlot32}, {48, kSlot48}, {83, kSlot83}, {121, kSlot121}};
    for (auto [slot, at] : slots) st32(kVtable + 4 * slot, at);
    put_object(kChar, kCharVtable);
    put_vtable(kCharVtable, {});
    st32(kCharVtable + 4 * 121, kCharSlot121);
    put_object(kTold, kToldVtable);
    put_vtable(kToldVtable, {});
    st32(kToldVtable + 4 * 50, kToldSlot50);
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {1, 2, 3, 4});
  }
  // These members are built before SetUp runs, so the three fakes exist in every test. Ended
  // stands for virtual slot 121, the last call that Finish makes.
  FakeGuestFunction& ended_ = fake(kSlot121, "Ended");
  FakeGuestFunction& typed_ = fake(guest_addr::CreateTypedObject, "Typed");
  FakeGuestFunction& destroy_ = fake(guest_addr::SceneObject_DestroyAttachment, "Destroy").pops(4);
};

TEST_F(ProjectileTest, CreatorAndFieldDefaults) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  fake(guest_addr::GameObject_Construct, "Base");
  auto& params = fake(guest_addr::ObjectParamBlock_ctor, "Params");
  // The call helpers return the number of argument bytes the function popped: 0 here, 4 for a
  // method with one stack argument, 8 for one with two.
  EXPECT_EQ(call_std(WorldEntity330BE8_CreateJump), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::WorldEntity330BE8_vtable);
  EXPECT_EQ(params.calls()[0].ecx, kObj + 1072);
  EXPECT_EQ(ld32(c.g_fs_base), kFsFrame);

  // Fills the twelve words from 1020 to 1064 with a nonzero pattern, so a zero found afterwards
  // was written by ResetFields and a surviving 9 marks a field it leaves alone.
  put_words(kObj + 1020, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  st32(kObj + 956, 7);
  EXPECT_EQ(call_this(WorldEntity330BE8_ResetFields, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  EXPECT_EQ(ldf32(kObj + 1024), 3.0f);
  EXPECT_EQ(ldf32(kObj + 1032), 0.0f);
  EXPECT_EQ(ldf32(kObj + 1036), 0.4f);
  EXPECT_EQ(ld32(kObj + 1044), 0u);
  EXPECT_EQ(ld32(kObj + 1048), 32u);
  EXPECT_EQ(ld32(kObj + 1064), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 1068), 0xFFFFFFFFu);
  // Offset 1028 still holds the pattern, so a reset does not clear this field.
  EXPECT_EQ(ld32(kObj + 1028), 9u);
}

TEST_F(ProjectileTest, Queries) {
  // Each row gives the flags, the state and the expected flying answer. Flags 0x200 in state 2
  // give 1, but in state 1 give 0, while the plain flag test gives 1 for both. The 0x600 row shows
  // that a neighbouring bit does not disturb the result.
  const uint32_t cases[][3] = {{0x200, 2, 1}, {0x200, 1, 0}, {0x000, 2, 0}, {0x600, 2, 1}};
  for (auto& k : cases) {
    st32(kObj + 1044, k[0]);
    st32(kObj + 956, k[1]);
    EXPECT_EQ(call_this(WorldEntity330BE8_TestFlag200, kObj, 0u), 4);
    EXPECT_EQ(c.al(), (k[0] >> 9) & 1u);
    EXPECT_EQ(call_this(WorldEntity330BE8_IsFlyingWithFlag200, kObj, 0u), 4);
    EXPECT_EQ(c.al(), k[2]);
  }
  // Bit 0 is set beforehand to show that marking adds bit 1 and keeps the rest: 0x1 becomes 0x3.
  st32(kRec + 60, 0x1);
  st32(kObj + 956, 2);
  EXPECT_EQ(call_this(WorldEntity330BE8_MarkRecord, kObj, kRec), 4);
  EXPECT_EQ(ld32(kRec + 60), 0x3u);
  EXPECT_EQ(c.al(), 1u);
}

TEST_F(ProjectileTest, AttachModelSetsStateOne) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  auto& s83 = fake(kSlot83, "Axes").pops(4);
  // Each row pairs the flags with the number of calls expected: 0x200 adds one call to the plain
  // case, and 0x20000 leaves just the attach.
  const uint32_t cases[][2] = {{0x0, 2}, {0x200, 3}, {0x20000, 1}};
  for (auto& k : cases) {
    st32(kObj + 1044, k[0]);
    st32(kObj + 956, 0);
    clear_calls();
    EXPECT_EQ(call_this(WorldEntity330BE8_AttachModel, kObj, 0x01000005u, 0x02000006u), 8);
    EXPECT_EQ(call_log().size(), k[1]);
    EXPECT_EQ(ld32(kObj + 956), 1u);
    if (k[1] == 3) {  // the model flags and the axes
      EXPECT_EQ(flags.calls()[0].args[0], 0x3Fu);
      EXPECT_EQ(s83.calls()[0].args[0], kObj + 1072);
    }
  }
  // The two ids change places on the way: the method's second argument becomes the first one of
  // the attach call. Since the loop clears the calls, this looks at its last pass.
  EXPECT_EQ(attach.calls()[0].args[0], 0x02000006u);
  EXPECT_EQ(attach.calls()[0].args[1], 0x01000005u);
  EXPECT_EQ(attach.calls()[0].args[4], 1u);
  // When the attach yields null, the state must stay 0, so state 1 means that a model is really
  // there.
  attach.returns(0);
  st32(kObj + 956, 0);
  call_this(WorldEntity330BE8_AttachModel, kObj, 1u, 2u);
  EXPECT_EQ(ld32(kObj + 956), 0u);
}

TEST_F(ProjectileTest, AttachItemNeedsALoadedRecord) {
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRec);
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").returns(kItem);
  auto& join = fake(guest_addr::SceneObject_Attach, "Join").pops(4);
  auto& mode = fake(guest_addr::ModelItem_SetMode, "Mode").pops(4);
  // The word at record offset 36 decides whether an item is created, so it is nonzero for the
  // first call and zero for the second.
  st32(kRec + 36, 1);
  EXPECT_EQ(call_this(WorldEntity330BE8_AttachItem, kObj, 0x77u, 0x88u), 8);
  EXPECT_EQ(ld32(kObj + 1060), kItem);
  EXPECT_EQ(find.calls()[0].args[0], 0x77u);
  EXPECT_EQ(create.calls()[0].args[1], 0x88u);
  EXPECT_EQ(join.calls()[0].ecx, kScene);
  EXPECT_EQ(mode.calls()[0].args[0], 1u);
  EXPECT_EQ(ld8(kItem + 124), 0x13u);
  st32(kRec + 36, 0);
  clear_calls();
  call_this(WorldEntity330BE8_AttachItem, kObj, 0x77u, 0x88u);
  // The field still held kItem from the first call, so reading 0 shows that a failed attach clears
  // it and leaves no stale pointer.
  EXPECT_EQ(ld32(kObj + 1060), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find"}));
}

TEST_F(ProjectileTest, FinishSpawnsOnlyWhenAskedTo) {
  put_floats(guest_data::DefaultOrientation, {0.5f, 0.25f, 0.125f, 1.0f});
  // Fills 1052 and 1056 with the two ids handed to the typed object, and 1060 with the attached
  // item that Finish destroys.
  put_words(kObj + 1052, {0x01000009, 0x0400000A, kItem});
  st32(kObj + 1044, 0);
  EXPECT_EQ(call_this(WorldEntity330BE8_Finish, kObj, 0xFFFFFF00u), 4);  // only the low byte counts
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Destroy", "Ended"}));
  EXPECT_EQ(destroy_.calls()[0].args[0], kItem);
  EXPECT_EQ(ld32(kObj + 1060), 0u);
  // Each value packs two inputs: the flags above bit 8 and the argument in the low byte. 0x800
  // means flags 0x8 with argument 0, and 1 means flags 0 with argument 1, so either one alone has
  // to cause the spawn. Destroy is absent from the log because the item field is already 0.
  for (uint32_t flags_force : {0x8u << 8, 1u}) {
    st32(kObj + 1044, flags_force >> 8);
    clear_calls();
    EXPECT_EQ(call_this(WorldEntity330BE8_Finish, kObj, flags_force & 0xFFu), 4);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Typed", "Ended"}));
    const FakeCall& k = typed_.calls()[0];
    EXPECT_EQ(k.args[0], 0x01000009u);
    EXPECT_EQ(k.args[1], 0x0400000Au);
    // Arguments 2 to 5 are the scene position 1, 2, 3, 4 from SetUp, and the orientation follows
    // from argument 6.
    EXPECT_EQ(k.args[2], bits(1.0f));
    EXPECT_EQ(k.args[5], bits(4.0f));
    EXPECT_EQ(k.args[6], bits(0.5f));
  }
}

TEST_F(ProjectileTest, TouchEndsWhenSlot48Agrees) {
  auto& s48 = fake(kSlot48, "Touch").pops(4).returns(0);
  EXPECT_EQ(call_this(WorldEntity330BE8_OnTouch, kObj, 0x42u), 4);
  // The result is 1 whether or not the projectile ends, so callers cannot tell the two cases apart
  // by it.
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(s48.calls()[0].args[0], 0x42u);
  EXPECT_TRUE(ended_.calls().empty());
  s48.returns(1);
  call_this(WorldEntity330BE8_OnTouch, kObj, 0x42u);
  EXPECT_EQ(typed_.calls().size(), 1u);  // Finish(1) spawns
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(ProjectileTest, HitOnTheCharacterPassesDamageAndTellsTheNotifiedObject) {
  auto& shake = fake(guest_addr::CameraShakeAndRumbleAt, "Shake");
  auto& flags = fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
  auto& progress = fake(guest_addr::SetProgressFlag, "Progress").pops(4);
  auto& s32 = fake(kSlot32, "Slot32").pops(4).returns(0x3232);
  // The block behind argument 3 is read while the call runs, when it holds what the character
  // would see. Its position starts at offset 20, so offset 32 is the fourth component.
  auto& hit = fake(kCharSlot121, "Hit").pops(20).does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ldf32(k.args[3] + 20), 1.0f);
    EXPECT_EQ(ldf32(k.args[3] + 32), 4.0f);
  });
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kTold);
  auto& told = fake(kToldSlot50, "Told").pops(4);
  st32(guest_data::ActiveCharacter, kChar);
  st32(kObj + 1048, 12);
  st32(kObj + 1020, 0x99);
  st32(kObj + 1044, 0x40);
  EXPECT_EQ(call_this(WorldEntity330BE8_OnHitCharacter, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  // The order matters: the projectile has already spawned its object and ended before the
  // character is hit, and the notified object is told last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Shake", "Typed", "Ended", "Flags", "Slot32",
                                                  "Hit", "Find", "Told"}));
  EXPECT_EQ(shake.calls()[0].args[4], bits(30.0f));
  EXPECT_EQ(shake.calls()[0].args[5], bits(0.5f));
  EXPECT_EQ(shake.calls()[0].args[6], 1u);
  EXPECT_EQ(flags.calls()[0].args[0], 0x10u);
  EXPECT_EQ(s32.calls()[0].args[0], 0u);
  const FakeCall& k = hit.calls()[0];
  EXPECT_EQ(k.ecx, kChar);
  // The damage 12 comes from object offset 1048, and the last argument is whatever slot 32
  // returned.
  EXPECT_EQ((std::vector<uint32_t>{k.args[0], k.args[1], k.args[2], k.args[4]}),
            (std::vector<uint32_t>{12, 2, 1, 0x3232}));
  EXPECT_EQ(find.calls()[0].args[0], 0x99u);
  // The notified object gets the same block as the character, but from 4 bytes earlier.
  EXPECT_EQ(told.calls()[0].args[0], k.args[3] - 4);

  // The character flag with flag 0x40: the progress flag instead of the hit.
  flags.returns(0x10);
  clear_calls();
  call_this(WorldEntity330BE8_OnHitCharacter, kObj, 0u);
  EXPECT_EQ(progress.calls()[0].ecx, guest_data::ProgressFlags);
  EXPECT_EQ(progress.calls()[0].args[0], 0x44000179u);
  EXPECT_TRUE(hit.calls().empty());
  // Character state 2 skips that test.
  st32(kChar + 1352, 2);
  clear_calls();
  call_this(WorldEntity330BE8_OnHitCharacter, kObj, 0u);
  EXPECT_TRUE(flags.calls().empty());
  EXPECT_EQ(hit.calls().size(), 1u);
}

TEST_F(ProjectileTest, ComeToRestStopsTheMotion) {
  auto& set = fake(guest_addr::MotionRecord_SetFromVector, "Set").pops(4).does(
      [this](GuestContext&, const FakeCall& k) {
        EXPECT_EQ(floats_at(k.args[0], 4), (std::vector<float>{0, 0, 0, 0}));
      });
  st32(kScene + 328, kMotion);
  st8(kMotion + 8, 0x1);
  // The scene field points 4 bytes into the item, so the byte checked at kItem + 16 is 12 bytes
  // past that pointer.
  st32(kScene + 316, kItem + 4);
  st8(kItem + 16, 0x3);
  for (uint32_t flags : {0x0u, 0x200u}) {
    st32(kObj + 1044, flags);
    EXPECT_EQ(call_this(WorldEntity330BE8_ComeToRest, kObj), 0);
    EXPECT_EQ(c.g_eax, flags);
    // Bit 2 is added to the motion byte and bit 0 is kept, so 0x1 becomes 0x5, and a second pass
    // changes nothing more. The item byte instead loses bit 0, from 0x3 to 0x2.
    EXPECT_EQ(ld8(kMotion + 8), 0x5u);
    EXPECT_EQ(set.calls().back().ecx, kMotion);
    EXPECT_EQ(ld8(kItem + 16), 0x2u);
    EXPECT_EQ(ld32(kObj + 956), 3u);
    EXPECT_EQ(ldf32(kObj + 1024), flags ? 0.0f : 50.0f);
  }
}

TEST_F(ProjectileTest, SpawnConfiguresTheFactoryObject) {
  auto& factory = fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).returns(kObj);
  auto& target = fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
  fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(0);
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0);
  stf32(guest_data::Float_315CBC, 0.3f);
  st32(kOrder, kSource);
  put_floats(kSource + 216, {0.1f, 0.2f, 0.3f, 0.4f});
  // These words fill the order from offset 4 to 84. 0x41200000 is 10.0f, 0x40000000 is 2.0f and
  // 0x3F000000 is 0.5f.
  put_words(kOrder + 4, {1, 2, 3, 4, 0x41200000, 11, 12, 13, 14, 0x01000001, 0x02000002, 0x01000003,
                        0x04000004, 0x55, 0x66, 0xABCD1234, 0x40000000, 0x3F000000, 0x77, 0x88,
                        0x99});
  // Puts in the defaults a constructed object would hold, since the faked factory returns kObj
  // without constructing it. 0x3ECCCCCD is 0.4f.
  put_words(kObj + 1036, {0x3ECCCCCD});
  put_words(kObj + 1064, {0xFFFFFFFF, 0xFFFFFFFF});
  EXPECT_EQ(0, call_std(SpawnConfiguredEntity, kOrder, 0x0u));
  const FakeCall& f = factory.calls()[0];
  EXPECT_EQ(f.ecx, guest_data::ObjectFactory);
  EXPECT_EQ(f.args[0], 0x4100010Au);
  EXPECT_EQ(f.args[1], 0x41000001u);
  EXPECT_EQ(f.args[2], kOrder + 4);
  EXPECT_EQ(f.args[4], 0u);
  EXPECT_EQ(target.calls()[0].args[0], 11u);
  EXPECT_EQ(target.calls()[0].args[3], 14u);
  EXPECT_EQ(ld32(kObj + 1028), 0x41200000u);
  EXPECT_EQ(ld32(kObj + 1044), 0u);
  EXPECT_EQ(ld32(kObj + 1052), 0x01000003u);
  EXPECT_EQ(ld32(kObj + 1056), 0x04000004u);
  EXPECT_EQ(ldf32(kObj + 1036), 0.4f);   // default speed kept
  EXPECT_EQ(ldf32(kObj + 1040), 0.3f);   // the title's spin rate
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(ld32(kObj + 1064), 0xFFFFFFFFu);

  // With these mask bits the optional order fields replace the defaults. The word 0xABCD1234
  // arrives as 0x1234, so only its low 16 bits are taken.
  EXPECT_EQ(0, call_std(SpawnConfiguredEntity, kOrder, 0x3882u));
  EXPECT_EQ(ld32(kObj + 1048), 0x1234u);
  EXPECT_EQ(ldf32(kObj + 1036), 2.0f);
  EXPECT_EQ(ldf32(kObj + 1040), 0.5f);
  EXPECT_EQ(ld32(kObj + 1020), 0x77u);
  EXPECT_EQ(ld32(kObj + 1064), 0x88u);
  EXPECT_EQ(ld32(kObj + 1068), 0x99u);
  // The speed goes back to its default first. 0x100 shares no bit with 0x3882, yet either mask
  // takes the speed from the order.
  stf32(kObj + 1036, 0.4f);
  EXPECT_EQ(0, call_std(SpawnConfiguredEntity, kOrder, 0x100u));
  EXPECT_EQ(ldf32(kObj + 1036), 2.0f);

  // When the factory yields null the function stops there, before any setup call.
  factory.returns(0);
  clear_calls();
  EXPECT_EQ(0, call_std(SpawnConfiguredEntity, kOrder, 0x3882u));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Factory"}));
}

}  // namespace projectile_test
