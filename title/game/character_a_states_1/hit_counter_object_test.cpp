/*
 * Checks the three hit-counter functions: taking a hit, building the model and serialising the
 * counter. SetUp places the character in state 14 inside the object's cylinder with a limit of 3,
 * so a plain hit() counts, and each test then changes only the fields it is about. The fakes log
 * their calls, which lets a test compare the whole sequence, and the one for RecordPool_Add also
 * copies each ring record as it arrives. Those copies live in vectors that clear_calls does not
 * empty, so tests that need a fresh list clear them by hand.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_1/hit_counter_object.h"
#include "title/game/object_core/character_distance.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_4.h"

namespace hit_counter_object_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharScene = 0x540000;
constexpr uint32_t kVtable = 0x550000;
constexpr uint32_t kSlot83 = 0x560000;
constexpr uint32_t kFirstItem = 0x570000;
constexpr uint32_t kTypeRecord = 0x571000;
constexpr uint32_t kNewItem = 0x572000;
constexpr uint32_t kStream = 0x573000;

namespace HO = HitCounterObject;
namespace HN = HitCounterNode;
namespace PR = PoolRecord;
using Floats = std::vector<float>;
using Log = std::vector<std::string>;

class HitCounterTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatHundredth, 0.01f);
    st32(kObj, kVtable);
    st32(kVtable + 4 * 83, kSlot83);
    st32(kObj + HO::kSceneObject, kScene);
    st32(kObj + HO::kResourceNode, kNode);
    put_floats(kScene + CharacterAScene::kPosition, {10.0f, 0.0f, 20.0f, 1.0f});
    // Fills two neighbouring words, the spawn class at 52 and the spawn type at 56.
    put_words(kNode + HN::kSpawnClass, {0x01000040u, 0x04000077u});
    stf32(kNode + HN::kReach, 2.0f);
    stf32(kNode + HN::kHalfHeight, 1.0f);
    st32(kNode + HN::kSecondModel, 0x02000123u);
    st32(kNode + HN::kRingCount, 5);
    st32(kNode + HN::kHitLimit, 3);
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + CharacterAState::kSceneObject, kCharScene);
    st32(kChar + CharacterAState::kBehaviourState, 14);
    // Inside the cylinder: d = (1, 0.5, 1), |d.y| < 1 and 1 + 1 < 4.
    put_floats(kCharScene + CharacterAScene::kPosition, {11.0f, 0.5f, 21.0f, 1.0f});
    stf32(kCharScene + CharacterAScene::kYaw, 0.75f);

    first_ = &fake(guest_addr::SceneObject_GetFirstAttachment, "First").returns(kFirstItem);
    destroy_ = &fake(guest_addr::SceneObject_DestroyAttachment, "Destroy").pops(4);
    indexed_ = &fake(guest_addr::ResourceNode_GetIndexedRecord, "Indexed").returns(0x580000);
    type_ = &fake(guest_addr::ResourceNode_FindTypeRecord, "Type").returns(kTypeRecord);
    item_ = &fake(guest_addr::CreateItemForTypedRecord, "Item").returns(kNewItem);
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    spawn_ = &fake(guest_addr::CreateTypedObject, "Spawn").returns(0);
    // The init writes its defaults, so the test sees which ones the caller overwrites.
    init_ = &fake(guest_addr::PoolRecord_Init, "Init").does([](GuestContext& g, const FakeCall&) {
      uint32_t r = g.g_ecx;
      // These values differ from the ones TakeHit writes, so a field it failed to set would show
      // up in RingRecordContents.
      stf32(r + PR::kFloat32, 1.0f);
      stf32(r + PR::kFloat36, 7.0f);
      stf32(r + PR::kFloat40, 1.0f);
      stf32(r + PR::kFloat44, 0.25f);
      stf32(r + PR::kAngle, 7.0f);
      stf32(r + PR::kAngleRange, 7.0f);
      st32(r + PR::kWord56, 7);
      st32(r + PR::kWord60, 7);
      st16(r + PR::kHalf64, 7);
      st16(r + PR::kFlags, 7);
    });
    // The record is a local of the handler, so its contents have to be copied while the call is
    // running; afterwards only the address is of use.
    add_ = &fake(guest_addr::RecordPool_Add, "Add").pops(4).does([this](GuestContext&,
                                                                         const FakeCall& k) {
      records_.push_back(k.args[0]);
      pos_.push_back(floats_at(k.args[0] + PR::kPosition, 4));
      // Six floats in a row: the four parameters from kFloat32 on, then the angle and the angle
      // range.
      params_.push_back(floats_at(k.args[0] + PR::kFloat32, 6));
      words_.push_back({ld32(k.args[0] + PR::kWord56), ld32(k.args[0] + PR::kWord60),
                        ld16(k.args[0] + PR::kHalf64), ld16(k.args[0] + PR::kFlags)});
    });
    model_ = &fake(guest_addr::CreateModelForObject, "Model").pops(4).returns(0x590000);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    slot83_ = &fake(kSlot83, "Slot83").pops(4);
    stream_ = &fake(guest_addr::GetBitStream, "Stream").returns(kStream);
    bits_ = &fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  }
  // TakeHit has no stack arguments, so it must pop 0 bytes.
  void hit() { EXPECT_EQ(call_this(HitCounterObject_TakeHit, kObj), 0); }
  FakeGuestFunction *first_, *destroy_, *indexed_, *type_, *item_, *attach_, *spawn_, *init_,
      *add_, *model_, *mask_, *slot83_, *stream_, *bits_;
  std::vector<uint32_t> records_;
  std::vector<Floats> pos_, params_;
  std::vector<std::vector<uint32_t>> words_;
};

TEST_F(HitCounterTest, HitsUpToTheLimitSwapTheModelAndSpawn) {
  hit();
  hit();
  // Below the limit a hit leaves the model alone and adds just its ring record.
  EXPECT_EQ(call_log(), (Log{"Init", "Add", "Init", "Add"}));
  EXPECT_EQ(ld32(kObj + HO::kHits), 2u);
  clear_calls();
  hit();
  // The order matters: the old model is removed before the new one is attached, and the ring
  // record is added last, after the spawn.
  EXPECT_EQ(call_log(),
            (Log{"First", "Destroy", "Indexed", "Type", "Item", "Attach", "Spawn", "Init", "Add"}));
  EXPECT_EQ(first_->call(0).ecx, kScene);
  EXPECT_EQ(destroy_->call(0).ecx, kScene);
  EXPECT_EQ(destroy_->call(0).args[0], kFirstItem);
  EXPECT_EQ(indexed_->call(0).ecx, kNode);
  EXPECT_EQ(type_->call(0).ecx, kNode);
  EXPECT_EQ(item_->call(0).args[0], kTypeRecord);
  EXPECT_EQ(item_->call(0).args[1], 0x02000123u);
  EXPECT_EQ(attach_->call(0).ecx, kScene);
  EXPECT_EQ(attach_->call(0).args[0], kNewItem);
  const FakeCall& s = spawn_->call(0);
  EXPECT_EQ(s.args[0], 0x01000040u);
  EXPECT_EQ(s.args[1], 0x04000077u);
  // The spawn position is the character's (11, 0.5, 21), not the object's (10, 0, 20).
  EXPECT_EQ((Floats{s.arg_f32(2), s.arg_f32(3), s.arg_f32(4), s.arg_f32(5)}),
            (Floats{11.0f, 0.5f, 21.0f, 1.0f}));
  clear_calls();
  hit();
  hit();
  EXPECT_TRUE(call_log().empty());
  // Hits four and five are counted although they cause no calls.
  EXPECT_EQ(ld32(kObj + HO::kHits), 5u);
  // The list covers the whole test: one record for each of the first three hits and none for the
  // last two.
  ASSERT_EQ(records_.size(), 3u);
}

TEST_F(HitCounterTest, RingRecordContents) {
  st32(kObj + HO::kHits, 0x1234);  // only the low byte counts: 0x34 hits so far
  // Capped to 255, which is still far above the 53 hits (0x35) reached here, so the hit gives a
  // plain ring record.
  st32(kNode + HN::kHitLimit, 300);
  hit();
  EXPECT_EQ(ld32(kObj + HO::kHits), 0x35u);
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(add_->call(0).ecx, guest_data::RecordPool);
  EXPECT_EQ(init_->call(0).ecx, records_[0]);
  EXPECT_EQ(pos_[0], (Floats{11.0f, 0.5f, 21.0f, 1.0f}));
  // 0.75 is the yaw of the character's scene object, and the last value is a full turn in radians.
  EXPECT_EQ(params_[0], (Floats{0.0f, 0.9f, 3.0f, 1.5f, 0.75f, 6.2831855f}));
  // In order: word 56, word 60, the ring count from the node and the flags.
  EXPECT_EQ(words_[0], (std::vector<uint32_t>{0, 0, 5, 2}));
}

TEST_F(HitCounterTest, LimitsAreSignedMinimums) {
  struct Case {
    int32_t limit, rings;
    uint32_t hits_before;
    bool swap, record;
    uint32_t ring_field;
  };
  const Case cases[] = {
      {300, 100, 254, true, true, 64},   // limit 255, ring count 64
      {300, 100, 255, false, false, 0},  // beyond 255: counted, nothing else
      {3, -2, 0, false, true, 0xFFFE},   // a negative ring count passes unchanged
      {-1, 5, 0, false, true, 5},        // a negative limit compares unsigned: every hit records
  };
  // Each case starts from cleared lists, because the checks below read the first record.
  for (const Case& k : cases) {
    clear_calls();
    records_.clear();
    words_.clear();
    st32(kNode + HN::kHitLimit, static_cast<uint32_t>(k.limit));
    st32(kNode + HN::kRingCount, static_cast<uint32_t>(k.rings));
    st32(kObj + HO::kHits, k.hits_before);
    hit();
    // The stored value is one more than the masked start and is not masked again, so 255 becomes
    // 256 here.
    EXPECT_EQ(ld32(kObj + HO::kHits), (k.hits_before & 0xFF) + 1) << k.limit;
    EXPECT_EQ(spawn_->count(), k.swap ? 1u : 0u) << k.limit;
    // An ASSERT rather than an EXPECT, so that a missing record stops the test before words_[0] is
    // read.
    ASSERT_EQ(records_.size(), k.record ? 1u : 0u) << k.limit;
    if (k.record) {
      EXPECT_EQ(words_[0][2], k.ring_field) << k.limit;
    }
  }
  // 255 hits wrap to 0 on the next call's normalisation, so counting restarts.
  clear_calls();
  st32(kNode + HN::kHitLimit, 3);
  // 256 is what the field holds after the hit that follows 255. It is masked to 0 and then raised
  // to 1, which is below the limit of 3 and gives an ordinary ring record.
  st32(kObj + HO::kHits, 0x100);
  hit();
  EXPECT_EQ(ld32(kObj + HO::kHits), 1u);
  EXPECT_EQ(call_log(), (Log{"Init", "Add"}));
}

// Tries the edges of the cylinder around the object at (10, 0, 20) with a reach of 2. Both
// comparisons are strict, so a point exactly on the border does not count.
TEST_F(HitCounterTest, CylinderAndStateGates) {
  struct Case {
    float x, y, z, half;
    uint32_t state;
    bool counted;
  };
  const Case cases[] = {
      {10.0f, 1.0f, 20.0f, 1.0f, 14, false},   // |d.y| equal to the half height
      {10.0f, -0.99f, 20.0f, 1.0f, 14, true},
      {12.0f, 0.0f, 20.0f, 1.0f, 14, false},   // d.x^2 + d.z^2 equal to r^2
      {11.9f, 0.0f, 20.0f, 1.0f, 14, true},
      {10.0f, 0.4f, 20.0f, 0.0f, 14, true},    // a half height below 0.01 acts as 0.5
      {10.0f, 0.5f, 20.0f, 0.0f, 14, false},
      {10.0f, 0.5f, 20.0f, 0.005f, 14, false},
      {10.0f, 0.0f, 20.0f, 1.0f, 13, false},   // any other state never counts
  };
  for (const Case& k : cases) {
    records_.clear();
    // The low byte is 0, so a rejected hit leaves 0 and a counted one leaves 1. Either way the
    // 0x200 must be gone, which proves that masking comes before the gates.
    st32(kObj + HO::kHits, 0x200);
    put_floats(kCharScene + CharacterAScene::kPosition, {k.x, k.y, k.z, 1.0f});
    stf32(kNode + HN::kHalfHeight, k.half);
    st32(kChar + CharacterAState::kBehaviourState, k.state);
    hit();
    EXPECT_EQ(ld32(kObj + HO::kHits), k.counted ? 1u : 0u) << k.x << " " << k.y;
    EXPECT_EQ(records_.size(), k.counted ? 1u : 0u) << k.x << " " << k.y;
  }
  // NaN distances are not inside.
  put_floats(kCharScene + CharacterAScene::kPosition, {10.0f, std::nanf(""), 20.0f, 1.0f});
  stf32(kNode + HN::kHalfHeight, 1.0f);
  // The last case left state 13 behind, which would reject the hit before the distance was looked
  // at.
  st32(kChar + CharacterAState::kBehaviourState, 14);
  hit();
  EXPECT_EQ(ld32(kObj + HO::kHits), 0u);
}

TEST_F(HitCounterTest, NoNodeOrNoCharacterOnlyNormalises) {
  // Both starting values carry upper bits, 0x301 and 0x402, so the 1 and 2 expected below show
  // masking without an added hit.
  st32(kObj + HO::kHits, 0x301);
  st32(kObj + HO::kResourceNode, 0);
  hit();
  EXPECT_EQ(ld32(kObj + HO::kHits), 1u);
  st32(kObj + HO::kHits, 0x402);
  // The node is put back so that the missing character is the only reason for the early return.
  st32(kObj + HO::kResourceNode, kNode);
  st32(guest_data::ActiveCharacter, 0);
  hit();
  EXPECT_EQ(ld32(kObj + HO::kHits), 2u);
  EXPECT_TRUE(call_log().empty());
}

// Covers the ways in which no second model is attached at the limit. In each case the object is
// still spawned and the ring record still added, so these do not depend on the model.
TEST_F(HitCounterTest, MissingSecondModelLeavesTheObjectBare) {
  struct Case {
    uint32_t id, indexed;
    Log log;
  };
  // The first two IDs name no model, so not even the record check is made. The third names one,
  // but the node has no indexed record, which stops before the type lookup.
  const Case cases[] = {
      {0x02000000u, 0x580000, {"First", "Destroy", "Spawn", "Init", "Add"}},
      {0x0, 0x580000, {"First", "Destroy", "Spawn", "Init", "Add"}},
      {0x02000123u, 0, {"First", "Destroy", "Indexed", "Spawn", "Init", "Add"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    // Two hits out of three, so the next one reaches the limit in each case.
    st32(kObj + HO::kHits, 2);
    st32(kNode + HN::kSecondModel, k.id);
    indexed_->returns(k.indexed);
    hit();
    EXPECT_EQ(call_log(), k.log) << k.id;
  }
  // No current model and a failed item: nothing destroyed, nothing attached.
  clear_calls();
  st32(kObj + HO::kHits, 2);
  st32(kNode + HN::kSecondModel, 0x02000123u);
  // A bare 1 is enough, since the handler only tests this result against zero.
  indexed_->returns(1);
  first_->returns(0);
  item_->returns(0);
  hit();
  // Destroy is missing because there was no first attachment, and Attach because no item was made;
  // the lookups between them still run.
  EXPECT_EQ(call_log(), (Log{"First", "Indexed", "Type", "Item", "Spawn", "Init", "Add"}));
}

TEST_F(HitCounterTest, SetUpModelByCounter) {
  // Also shows that the comparison ignores the upper bits: taken whole, 0x102 would be above the
  // limit and select the second model.
  st32(kObj + HO::kHits, 0x102);  // low byte 2, below the limit 3
  EXPECT_EQ(call_this(HitCounterObject_SetUpModel, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"Model", "Mask", "Slot83"}));
  EXPECT_EQ(model_->call(0).ecx, kScene);
  EXPECT_EQ(model_->call(0).args[0], kNode);
  EXPECT_EQ(mask_->call(0).ecx, kScene);
  EXPECT_EQ(mask_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_->call(0).args[1], 3u);
  EXPECT_EQ(slot83_->call(0).ecx, kObj);
  EXPECT_EQ(slot83_->call(0).args[0], kObj + HO::kMember1024);
  clear_calls();
  // A counter equal to the limit already selects the second model, matching the hit on which
  // TakeHit swaps it.
  st32(kObj + HO::kHits, 3);
  EXPECT_EQ(call_this(HitCounterObject_SetUpModel, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // Nothing is destroyed on this path, unlike the swap in TakeHit.
  EXPECT_EQ(call_log(), (Log{"Indexed", "Type", "Item", "Attach", "Slot83"}));
  EXPECT_EQ(attach_->call(0).args[0], kNewItem);
}

TEST_F(HitCounterTest, SetUpModelWithoutSceneOrNode) {
  // Both fields are restored before one is cleared, so each pass tests a single missing pointer.
  for (uint32_t field : {HO::kSceneObject, HO::kResourceNode}) {
    st32(kObj + HO::kSceneObject, kScene);
    st32(kObj + HO::kResourceNode, kNode);
    st32(kObj + field, 0);
    EXPECT_EQ(call_this(HitCounterObject_SetUpModel, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  }
  // Checked once after the loop; the log would hold calls from either pass.
  EXPECT_TRUE(call_log().empty());
}

TEST_F(HitCounterTest, SerializeHitsAsAByte) {
  EXPECT_EQ(call_this(HitCounterObject_SerializeHits, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Stream", "Bits"}));
  EXPECT_EQ(bits_->call(0).ecx, kStream);
  EXPECT_EQ(bits_->call(0).args[0], 0xFFu);
  // The stream receives the address of the counter, not its value.
  EXPECT_EQ(bits_->call(0).args[1], kObj + HO::kHits);
}

}  // namespace hit_counter_object_test
