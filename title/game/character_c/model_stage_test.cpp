/*
 * Tests the choice of the model stage and the collection walk, with the engine calls faked. The
 * stage tests set energy, progress bits and the old stage, then check the stored stage and the
 * entry sent. The collection tests build a list of objects in guest memory, which the fake search
 * hands out one after another, while the other fakes read and write the owner's record and note
 * the effect's arguments. Destroying is faked without taking anything off the list, so the walk
 * can go on past a collected object.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace model_stage_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kScreen = 0x530000;

class ModelStageTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    // The attach head points 4 bytes into the item, so the stage code has to arrive back at kItem.
    st32(kScene + 316, kItem + 4);
    mark_ = &fake(guest_addr::MarkMember260Dirty, "Mark").pops(8);
  }
  FakeGuestFunction* mark_;
};

// Both sides of each band edge are covered: 64 and 65, 96 and 97, 128 and 129. A negative energy
// lands in stage 0.
TEST_F(ModelStageTest, EnergyBandsPickTheStageAndSendTheEntryOnAChange) {
  struct Case {
    int32_t energy;
    uint32_t derived;
    uint32_t before;
    uint32_t after;
    uint32_t entry;  // 0: none sent
  };
  // In the case with 0xFB, every bit of the low byte but 4 is set, so stage 0 stays barred and the
  // old stage 1 is kept. The last two cases already have the right stage, so no entry is sent.
  const Case cases[] = {
      {160, 0, 50, 3, 0x0D000004}, {129, 0, 2, 3, 0x0D000004}, {128, 0, 3, 2, 0x0D000005},
      {97, 0, 1, 2, 0x0D000005},   {96, 0, 2, 1, 0x0D000006},  {65, 0, 0, 1, 0x0D000006},
      {64, 4, 1, 0, 0x0D000007},   {-5, 4, 1, 0, 0x0D000007},  {64, 0xFB, 1, 1, 0},
      {64, 4, 0, 0, 0},            {100, 0, 2, 2, 0},
  };
  for (const Case& k : cases) {
    // Drops the calls of the previous case; otherwise the checks for one call or none would count
    // those too.
    clear_calls();
    st32(kChar + 5004, static_cast<uint32_t>(k.energy));
    st32(kChar + 5000, k.before);
    st32(guest_data::ProgressDerivedBits, k.derived);
    EXPECT_EQ(call_this(CharacterC_UpdateModelStage, kChar), 0);
    EXPECT_EQ(ld32(kChar + 5000), k.after) << k.energy;
    if (k.entry == 0) {
      EXPECT_TRUE(mark_->calls().empty()) << k.energy;
    } else {
      ASSERT_EQ(mark_->calls().size(), 1u) << k.energy;
      EXPECT_EQ(mark_->calls()[0].args[0], kItem);
      EXPECT_EQ(mark_->calls()[0].args[1], k.entry);
    }
  }
}

// Energy 160 would pick stage 3, so the untouched 50 shows that the missing item ends the call
// before anything is stored.
TEST_F(ModelStageTest, WithoutAModelItemNothingChanges) {
  st32(kScene + 316, 0);
  st32(kChar + 5004, 160);
  st32(kChar + 5000, 50);
  call_this(CharacterC_UpdateModelStage, kChar);
  EXPECT_EQ(ld32(kChar + 5000), 50u);
  EXPECT_TRUE(call_log().empty());
}

// The collection walk over a list of fake registered objects.
class CollectTest : public GuestTest {
 protected:
  struct Obj {
    uint32_t addr;
    std::vector<float> pos;
    uint32_t node;   // 0: none
    uint32_t owner;  // 0: none
  };
  void SetUp() override {
    GuestTest::SetUp();
    // Compared with a squared distance, so this is a radius of 10 around the character at x = 10.
    stf32(guest_data::Float_315CC4, 100.0f);
    stf32(guest_data::FloatZero, 0.0f);
    st32(kChar + 4, kScene);
    put_floats(kScene + 200, {10, 0, 0, 1});
    put_floats(kChar + 4864, {1, 0, 0, 1});
    st32(guest_data::GameStateInGameScreen, kScreen);
    fake(guest_addr::AssetManager_FindObjectByKeys, "Find").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, guest_data::AssetManager);
      EXPECT_EQ(k.args[0], 0x410000E3u);
      EXPECT_EQ(k.args[1], 0x42000001u);
      EXPECT_EQ(k.args[3], 0u);
      uint32_t next = 0;
      // A cursor of 0 starts the list. Otherwise the object after the cursor is returned, and the
      // last one yields 0, which ends the walk.
      if (k.args[2] == 0) {
        next = objs_.empty() ? 0 : objs_[0].addr;
      } else {
        for (size_t i = 0; i + 1 < objs_.size(); ++i) {
          if (objs_[i].addr == k.args[2]) next = objs_[i + 1].addr;
        }
      }
      g.g_eax = next;
    });
    // Finds the owner through the object's node, so a test gives an object no owner by storing 0
    // at the node's +168.
    fake(guest_addr::RegisteredObject_GetResourceOwner, "Owner").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = ld32(ld32(k.ecx + 16) + 168);
    });
    fake(guest_addr::SmallObject_GetRecordWord0, "GetRecord").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = ld32(k.ecx + 900);
    });
    fake(guest_addr::SmallObject_SetRecordWord0, "SetRecord").pops(4).does([](GuestContext&, const FakeCall& k) {
      st32(k.ecx + 900, k.args[0]);
    });
    create_ = &fake(guest_addr::CreateTypedObject, "Create");
    create_->does([this](GuestContext&, const FakeCall& k) {
      std::vector<uint32_t> words;
      // Skips the return address at esp and reads the twelve argument words: the two keys, then
      // ten floats kept as raw bits.
      for (uint32_t i = 0; i < 12; ++i) words.push_back(ld32(k.esp + 4 + 4 * i));
      created_.push_back(words);
    });
    screen_ = &fake(guest_addr::ScreenGroup_AddTimeBonus, "Screen").pops(8);
    destroy_ = &fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  }
  // Registers an object with its scene block 0x1000 above it, so test addresses must lie further
  // apart than that. The three node words get value + 1, + 2 and + 3, which lets a check tell
  // which one was read: for 100 the record gets 103 and the time bonus 102.
  void add(uint32_t addr, std::vector<float> pos, uint32_t node, uint32_t owner, uint32_t value) {
    uint32_t scene = addr + 0x1000;
    st32(addr + 4, scene);
    for (int i = 0; i < 4; ++i) stf32(scene + 200 + 4 * i, pos[i]);
    st32(addr + 16, node);
    if (node != 0) {
      st32(node + 52, value + 1);
      st32(node + 56, value + 2);
      st32(node + 60, value + 3);
      st32(node + 168, owner);
    }
    objs_.push_back({addr, pos, node, owner});
  }
  std::vector<Obj> objs_;
  std::vector<std::vector<uint32_t>> created_;
  FakeGuestFunction* create_;
  FakeGuestFunction* screen_;
  FakeGuestFunction* destroy_;
};

TEST_F(CollectTest, NoObjectsNoWork) {
  EXPECT_EQ(call_this(CharacterC_CollectNearbyObjects, kChar), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find"}));
}

TEST_F(CollectTest, KeptDotProductDecidesAtBothControlWords) {
  // An object a hair ahead of the character along the vector: the kept products and sums of the
  // dot product come out above zero with 53-bit steps (collected) but not with 24-bit steps.
  // Worked out in python, each x87 step rounded to 53 or to 24 bits.
  put_floats(kScene + 200, {0, 0, 0, 0});
  put_floats(kChar + 4864, {0x1.2621e2p-1f, -0x1.64b4d0p-1f, -0x1.a64458p-2f, -0x1.069498p-3f});
  add(0x600000, {0x1.ef95c6p-3f, 0x1.c8f42ap-2f, -0x1.7e22ccp-4f, -0x1.0a5f38p+0f}, 0x700000, 0, 100);
  struct Case {
    uint16_t cw;
    size_t collected;
  };
  for (const Case& k : {Case{0x037F, 1}, Case{0x007F, 0}}) {
    c.g_fpu_cw = k.cw;
    // The object stays in the list after the first round, so the count has to start from zero for
    // the second control word.
    destroy_->clear();
    call_this(CharacterC_CollectNearbyObjects, kChar);
    EXPECT_EQ(destroy_->calls().size(), k.collected) << std::hex << k.cw;
  }
}

// With the vector (1, 0, 0, 1), the first object gives a squared distance of 25 and a dot product
// of 5. The one with w = -3 has distance 0 and a dot product of 4 from w alone. The one at x = 15
// is near enough too, but its dot product is -5.
TEST_F(CollectTest, CollectsObjectsInsideTheRadiusThatPointAlongTheVector) {
  constexpr uint32_t kOwnerA = 0x580000;
  add(0x600000, {5, 0, 0, 1}, 0x700000, kOwnerA, 100);    // inside, ahead: collected with the effect
  add(0x610000, {20, 0, 0, 1}, 0x710000, kOwnerA, 200);   // squared distance exactly 100: left
  add(0x620000, {15, 0, 0, 1}, 0x720000, kOwnerA, 300);   // inside but behind: left
  add(0x630000, {5, 0, 0, 1}, 0, 0, 0);                   // no resource node: left
  add(0x640000, {10, 0, 0, -3}, 0x740000, kOwnerA, 100);  // ahead only by w; owner already holds 103
  add(0x650000, {6, 0, 0, 1}, 0x750000, 0, 500);          // no owner: recorded and destroyed
  EXPECT_EQ(call_this(CharacterC_CollectNearbyObjects, kChar), 0);

  ASSERT_EQ(destroy_->calls().size(), 3u);
  EXPECT_EQ(destroy_->calls()[0].ecx, 0x600000u);
  EXPECT_EQ(destroy_->calls()[1].ecx, 0x640000u);
  EXPECT_EQ(destroy_->calls()[2].ecx, 0x650000u);
  // The walk overwrites this field at each collected object; the last was built from 500, and it
  // counts although it has no owner.
  EXPECT_EQ(ld32(kChar + 5008), 501u);  // the last collected node's +52
  EXPECT_EQ(ld32(kOwnerA + 900), 103u);

  // Three objects are destroyed but just one effect appears: the second finds 103 already in the
  // owner's record, and the third has no owner.
  ASSERT_EQ(created_.size(), 1u);
  const std::vector<uint32_t> want = {0x01000012u, 0x040000ECu, bits(5.0f), 0, 0, bits(1.0f), 0, 0, 0, 0,
                                      0, bits(1.0f)};
  EXPECT_EQ(created_[0], want);
  ASSERT_EQ(screen_->calls().size(), 1u);
  EXPECT_EQ(screen_->calls()[0].ecx, kScreen);
  EXPECT_EQ(screen_->calls()[0].args[0], 102u);
  EXPECT_EQ(screen_->calls()[0].args[1], 0u);
}

// The log holds no Screen entry, while the record, the effect and the destruction go on as usual.
// The closing Find is the search that returns 0 and ends the walk.
TEST_F(CollectTest, WithoutTheScreenObjectTheEffectStillSpawns) {
  st32(guest_data::GameStateInGameScreen, 0);
  add(0x600000, {5, 0, 0, 1}, 0x700000, 0x580000, 100);
  call_this(CharacterC_CollectNearbyObjects, kChar);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Owner", "GetRecord", "SetRecord", "Create", "Destroy",
                                                  "Find"}));
}

}  // namespace model_stage_test
