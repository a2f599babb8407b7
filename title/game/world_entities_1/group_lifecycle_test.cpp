#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_world_entities_1.h"

namespace group_lifecycle_test {

// Offsets used on the group below: +1020 list A, +1120 list B, +1220 the owned object, +1224 the
// start of the configuration, +1280 the template bits, +1284 the selected index, +1288 the active
// count and +1292 the state word.
constexpr uint32_t kGroup = 0x600000;
constexpr uint32_t kGroupScene = 0x601000;
constexpr uint32_t kRec = 0x610000;
// Serves only as a recognisable pointer value: set-up stores it and the update passes it on, but
// nothing is read from this address.
constexpr uint32_t kZone = 0x620000;
constexpr uint32_t kArea = 0x630000;
constexpr uint32_t kPlaces = 0x640000;
constexpr uint32_t kPlacesTable = 0x641000;
constexpr uint32_t kChar = 0x650000;
constexpr uint32_t kCharVt = 0x651000;
constexpr uint32_t kCharSlot140 = 0x652000;
// The 0x1000 spacing keeps members apart, as the highest member offset touched here is 1239.
uint32_t member(uint32_t i) { return 0x700000 + 0x1000 * i; }

class GroupLifecycleTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatTen, {10.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatTwoPi, {6.2831855f});
    put_floats(guest_data::FrameRateF, {20.0f});
    // Set-up refuses a group whose scene object (+4) or record (+16) is zero, so both are filled
    // in for all tests.
    st32(kGroup + 4, kGroupScene);
    st32(kGroup + 16, kRec);
    // Bit 0 of the template bits, which makes spawning use the key 0x42000030 instead of
    // 0x4200002F.
    put_words(kRec + 36, {0x1});
    // In order: the id of the point list, the id of the area list, then the record id and the word
    // that goes with it.
    put_words(kRec + 52, {0x0D000001, 0x0D000002, 0x0D000003, 0x44});
    // Range 12 and speed 30; with the frame rate of 20 the speed is stored as 1.5.
    put_floats(kRec + 68, {12.0f, 30.0f});
    put_words(kRec + 76, {2, 0, 0x800});
    st32(kPlaces + 72, 3);
    // The table offset is relative to the address of its own field, hence the subtraction of
    // kPlaces + 76 and not of kPlaces.
    st32(kPlaces + 76, kPlacesTable - (kPlaces + 76));
    // Thirty entries of 40 bytes, five more than a group can hold, so the limit can be tested. The
    // fourth float is not copied by spawning, which writes 0 there.
    for (uint32_t i = 0; i < 30; ++i) put_floats(kPlacesTable + 40 * i, {float(i), 1.0f, 2.0f, 9.0f});
    put_floats(kArea + 0, {5.0f, 6.0f, 7.0f, 0.0f, 3.0f});
    // Replaces the 3.0 just written at +16. The word is copied without conversion, so a plain
    // integer pattern must arrive unchanged.
    st32(kArea + 16, 0x99);
    // Word 12 of entry 1, which set-up halves to 4.0.
    put_floats(kArea + 40 + 12, {8.0f});
  }
  // Installs the fakes for spawning and sets the length of the point list. The lookup knows just
  // the point list and the area list and answers 0 for other ids.
  void spawn_fakes(uint32_t places_count) {
    st32(kPlaces + 72, places_count);
    fake(guest_addr::GameObject_ProcessNodeWord144, "Node").pops(4);
    lookup_ = &fake(guest_addr::LookupIdOrNone, "Lookup").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 0x0D000001 ? kPlaces : (k.args[0] == 0x0D000002 ? kArea : 0);
    });
    // The count already includes the running call, hence the minus 1: the first object is
    // member(0). Members are therefore numbered by factory call, not by place.
    factory_ = &fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = member(static_cast<uint32_t>(factory_->count()) - 1);
    });
    // Fails for the one object equal to fail_member_; its default of 0 matches no member, so
    // initialisation then succeeds throughout.
    init_ = &fake(guest_addr::WorldEntity_InitFromGroup, "Init").pops(12).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.ecx == fail_member_ ? 0 : 1;
    });
  }
  FakeGuestFunction *lookup_ = nullptr, *factory_ = nullptr, *init_ = nullptr;
  uint32_t fail_member_ = 0;
};

TEST_F(GroupLifecycleTest, ConstructAndCreate) {
  put_words(kGroup + 1020, {1, 2, 3});
  // These three words are the last two entries of list B and the owned pointer after them, so a
  // fill that stops short would show.
  put_words(kGroup + 1212, {7, 7, 7});
  auto& base = fake(guest_addr::GameObject_Construct, "Base");
  EXPECT_EQ(call_this(EntityGroup_Construct, kGroup), 0);
  EXPECT_EQ(c.g_eax, kGroup);
  EXPECT_EQ(base.call(0).ecx, kGroup);
  EXPECT_EQ(ld32(kGroup), guest_data::EntityGroup_vtable);
  // Lists A and B lie back to back, 25 words each, so one loop over 50 words covers both.
  for (uint32_t i = 0; i < 50; ++i) EXPECT_EQ(ld32(kGroup + 1020 + 4 * i), 0u);
  EXPECT_EQ(ld32(kGroup + 1220), 0u);
  EXPECT_EQ(ld32(kGroup + 1284), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kGroup + 1292), 0u);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kGroup);
  EXPECT_EQ(call_std(EntityGroup_CreateThunk), 0);
  EXPECT_EQ(c.g_eax, kGroup);
  EXPECT_EQ(alloc.call(0).args[0], 1296u);
  alloc.returns(0);
  clear_calls();
  EXPECT_EQ(call_std(EntityGroup_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // The log holds the allocation alone, which proves that the base constructor was not reached.
  EXPECT_EQ(call_log(), std::vector<std::string>{"MemAlloc"});
}

TEST_F(GroupLifecycleTest, SetupCopiesTheConfigurationAndSpawns) {
  spawn_fakes(3);
  auto& refb = fake(guest_addr::AssetRefB_Create, "RefB").returns(kZone);
  // Entries are 40 bytes apart, so index 1 leads to the 8.0 written at kArea + 52.
  auto& entry = fake(guest_addr::ListAsset_GetEntry, "Entry").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = kArea + 40 * k.args[0];
  });
  EXPECT_EQ(call_this(EntityGroup_Setup, kGroup), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kGroup + 1224), 0x0D000001u);
  EXPECT_EQ(ld32(kGroup + 1228), 0x0D000002u);
  EXPECT_EQ(ld32(kGroup + 1232), 0x0D000003u);
  EXPECT_EQ(ld32(kGroup + 1236), 0x44u);
  EXPECT_EQ(ldf32(kGroup + 1256), 12.0f);
  EXPECT_EQ(ldf32(kGroup + 1260), 1.5f);
  EXPECT_EQ(ld32(kGroup + 1288), 2u);
  EXPECT_EQ(ld32(kGroup + 1276), 0x800u);
  EXPECT_EQ(ld32(kGroup + 1280), 1u);
  EXPECT_EQ(refb.call(0).args[0], 0x0D000003u);
  EXPECT_EQ(refb.call(0).args[1], 0x44u);
  EXPECT_EQ(ld32(kGroup + 1220), kZone);
  EXPECT_EQ(entry.call(0).ecx, kArea);
  EXPECT_EQ(floats_at(kGroup + 1240, 3), (std::vector<float>{5.0f, 6.0f, 7.0f}));
  EXPECT_EQ(ld32(kGroup + 1252), 0u);
  EXPECT_EQ(ldf32(kGroup + 1264), 0.0f);  // entry 0 word +12 is 0.0
  EXPECT_EQ(ldf32(kGroup + 1268), 4.0f);
  EXPECT_EQ(ld32(kGroup + 1272), 0x99u);
  // Three places give three members although the active count is 2: the count limits who roams,
  // not who is made.
  EXPECT_EQ(factory_->count(), 3u);
  EXPECT_EQ(factory_->call(0).args[1], 0x42000030u);  // bit 0 of +1280
}

TEST_F(GroupLifecycleTest, SetupDefaultsAndRefusals) {
  spawn_fakes(0);
  put_floats(kRec + 68, {0.0f, 0.0f});
  fake(guest_addr::AssetRefB_Create, "RefB").returns(kZone);
  fake(guest_addr::ListAsset_GetEntry, "Entry").pops(4).returns(kArea);
  call_this(EntityGroup_Setup, kGroup);
  EXPECT_EQ(ldf32(kGroup + 1256), 30.0f);
  EXPECT_EQ(ldf32(kGroup + 1260), 0.5f);  // 10 / 20
  clear_calls();
  st32(kGroup + 1292, 0x80000000u);
  // A marker value: if it survives, the refusal came before any field was copied from the record.
  st32(kGroup + 1224, 0x5555);
  EXPECT_EQ(call_this(EntityGroup_Setup, kGroup), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kGroup + 1224), 0x5555u);
}

TEST_F(GroupLifecycleTest, SpawnFillsBothListsUpToTheActiveCount) {
  spawn_fakes(30);
  st32(kGroup + 1288, 2);
  st32(kGroup + 1280, 0);
  st32(kGroup + 1292, 1u << 1);  // place 1 lost for good
  // Skipping place 1 shifts the numbering: place 0 gets member(0), place 2 member(1), place 3
  // member(2) and place 4 member(3).
  fail_member_ = member(2);      // the member of place 3 fails to initialise
  st32(kGroup + 1224, 0x0D000001);
  EXPECT_EQ(call_this(EntityGroup_SpawnMembers, kGroup), 0);
  // Thirty points are cut to 25, less the one lost place. The failed member still counts, as the
  // factory had made it.
  EXPECT_EQ(factory_->count(), 24u);
  EXPECT_EQ(factory_->call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(factory_->call(0).args[0], 0x41000160u);
  EXPECT_EQ(factory_->call(0).args[1], 0x4200002Fu);
  EXPECT_EQ(init_->call(0).args[0], kGroup + 1224);
  EXPECT_EQ(init_->call(0).args[1], 2u);
  EXPECT_EQ(init_->call(1).args[1], 1u);
  // Both roaming slots are taken by places 0 and 2, so the third call already passes 0.
  EXPECT_EQ(init_->call(2).args[1], 0u);
  EXPECT_EQ(ld32(kGroup + 1020), member(0));
  EXPECT_EQ(ld32(kGroup + 1120), member(0));
  EXPECT_EQ(ld32(kGroup + 1024), 0u);
  EXPECT_EQ(ld32(kGroup + 1028), member(1));
  EXPECT_EQ(ld32(kGroup + 1128), member(1));
  EXPECT_EQ(ld32(kGroup + 1032), 0u);
  EXPECT_EQ(ld8(member(2) + 1239), 1u);
  EXPECT_EQ(ld32(kGroup + 1036), member(3));
  // Place 4 is in list A but not in list B: its member was made to wait.
  EXPECT_EQ(ld32(kGroup + 1136), 0u);
  EXPECT_EQ(ld32(kGroup + 1020 + 4 * 24), member(23));
}

TEST_F(GroupLifecycleTest, ActivateTheFirstWaitingMember) {
  put_floats(guest_data::FloatTwoPi, {6.2831855f});
  st32(kGroup + 1020 + 4 * 2, member(2));
  // State 4 is not idle, so place 2 must be passed over although it comes first.
  st32(member(2) + 956, 4);
  st32(kGroup + 1020 + 4 * 5, member(5));
  st8(member(5) + 1237, 1);
  fake(guest_addr::Random_Float, "Random").returns_st0(0.25);
  EXPECT_EQ(call_this(EntityGroup_ActivateIdleMember, kGroup), 0);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(ld32(kGroup + 1120 + 4 * 5), member(5));
  EXPECT_EQ(ld8(member(5) + 1237), 0u);
  EXPECT_EQ(ld8(member(5) + 1236), 1u);
  // A quarter of two pi, from the faked random value 0.25.
  EXPECT_EQ(ldf32(member(5) + 692), 1.5707964f);
  st32(member(5) + 956, 4);
  EXPECT_EQ(call_this(EntityGroup_ActivateIdleMember, kGroup), 0);
  // With both members in state 4 nobody is idle, and the result is the list length, 25.
  EXPECT_EQ(c.g_eax, 25u);
}

TEST_F(GroupLifecycleTest, PruneDropsDeadMembersAndRefillsOneFrameLater) {
  fake(guest_addr::Random_Float, "Random").returns_st0(0.0);
  st32(kGroup + 1288, 2);
  st32(kGroup + 1284, 0);
  for (uint32_t i : {0u, 1u}) {
    st32(kGroup + 1020 + 4 * i, member(i));
    st32(kGroup + 1120 + 4 * i, member(i));
    st32(member(i) + 956, 4);
  }
  st32(kGroup + 1020 + 4 * 7, member(7));  // waiting
  // Member 0 is at once dead, selected and counted in list B, so one call has to clear all three
  // traces.
  st32(member(0) + 956, 12);
  EXPECT_EQ(call_this(EntityGroup_PruneMembers, kGroup), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kGroup + 1284), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kGroup + 1292), 1u);
  EXPECT_EQ(ld32(kGroup + 1020), 0u);
  EXPECT_EQ(ld32(kGroup + 1120), 0u);
  EXPECT_EQ(ld32(kGroup + 1120 + 4 * 7), 0u);  // counted two this frame: no refill yet
  // Now list B holds one member against an active count of 2, so the waiting member of place 7 is
  // brought in.
  EXPECT_EQ(call_this(EntityGroup_PruneMembers, kGroup), 0);
  EXPECT_EQ(ld32(kGroup + 1120 + 4 * 7), member(7));
}

TEST_F(GroupLifecycleTest, PruneClearsASelectionThatWasDropped) {
  st32(kGroup + 1020 + 4 * 3, member(3));
  st32(member(3) + 956, 6);
  st32(kGroup + 1284, 3);
  // While the member's own flag is set the group must keep its index; clearing the flag below must
  // release it.
  st8(member(3) + 1237, 1);
  call_this(EntityGroup_PruneMembers, kGroup);
  EXPECT_EQ(ld32(kGroup + 1284), 3u);
  st8(member(3) + 1237, 0);
  call_this(EntityGroup_PruneMembers, kGroup);
  EXPECT_EQ(ld32(kGroup + 1284), 0xFFFFFFFFu);
}

// Both lists are empty, so pruning finds no living member and the update sets the finished bit
// before any character test.
TEST_F(GroupLifecycleTest, UpdateEndsTheGroupWhenNoMemberLives) {
  EXPECT_EQ(call_this(EntityGroup_Update, kGroup), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kGroup + 1292), 0x80000000u);
}

TEST_F(GroupLifecycleTest, UpdateSelectsWhileTheCharacterStandsFreeInTheZone) {
  st32(kGroup + 1020, member(0));
  // A living member in state 4 gets the update past pruning. The active count stays 0, so no
  // refill is tried and no random fake is needed.
  st32(member(0) + 956, 4);
  st32(kGroup + 1220, kZone);
  st32(kGroup + 1284, 0xFFFFFFFFu);
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar, kCharVt);
  st32(kCharVt + 140 * 4, kCharSlot140);
  auto& flags = fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
  auto& zone = fake(guest_addr::TestActiveCharacterAgainstRecord, "Zone").returns(1);
  auto& s140 = fake(kCharSlot140, "slot140").pops(4).returns(0);
  auto& sel = fake(guest_addr::EntityGroup_SelectNearestMember, "Select");
  EXPECT_EQ(call_this(EntityGroup_Update, kGroup), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "Zone", "slot140", "Select"}));
  EXPECT_EQ(flags.call(0).args[0], 0x203u);
  EXPECT_EQ(zone.call(0).ecx, kZone);
  EXPECT_EQ(s140.call(0).args[0], 0u);
  EXPECT_EQ(sel.call(0).ecx, kGroup);
  clear_calls();
  s140.returns(1);
  call_this(EntityGroup_Update, kGroup);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "Zone", "slot140"}));
  clear_calls();
  // A non-zero flag result ends the search before the zone is tested.
  flags.returns(0x200);
  call_this(EntityGroup_Update, kGroup);
  EXPECT_EQ(call_log(), std::vector<std::string>{"Flags"});
  clear_calls();
  // With place 0 selected and its member still flagged, pruning keeps the index and the whole
  // search is skipped.
  st32(kGroup + 1284, 0);
  st8(member(0) + 1237, 1);
  call_this(EntityGroup_Update, kGroup);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace group_lifecycle_test
