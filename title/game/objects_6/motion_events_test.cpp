/*
 * Drives the animated family's event reactions and motion steps against a guest object and scene
 * in simulated memory, with the title routines and virtual slots they call replaced by fakes. Each
 * test writes fields at raw offsets, calls one method, then checks the fields left behind, the
 * arguments passed and, where order matters, the call log. The base fixture builds the jump and
 * case tables that the event method reads. The pursuit and pool fixtures derive from it and add
 * their own fakes, whose answers a test may change between calls.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_6/anim_object_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_4.h"

namespace motion_events_test {

using objects6_fixture::kObj;
using objects6_fixture::kScene;
using objects6_fixture::put_floats_at;

// Guest address of the event record; the event method reads only its ID, at +12.
constexpr uint32_t kRecord = 0x560000;

class MotionEventsTest : public objects6_fixture::AnimObjectTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first, since the lines below write guest memory and register
    // fakes.
    AnimObjectTest::SetUp();
    // Five reactions in routine order; the byte table maps the IDs 1..5 to them (the rest to
    // "nothing").
    for (uint32_t k = 0; k < 5; ++k)
      st32(guest_data::GameObjectP_OnEvent_JumpTable + 4 * k, guest_addr::GameObjectP_OnEvent + 0x20 * (k + 1));
    // The bound is inclusive because the method accepts indexes 0 to 46, which makes 47 table
    // bytes.
    for (uint32_t i = 0; i <= 46; ++i) st8(guest_data::GameObjectP_OnEvent_CaseIndex + i, 4);
    // Overwrites the first four entries, so it must follow the fill: 0x16000001 gives rank 0
    // (random timer) and 0x16000004 gives rank 3 (reset).
    for (uint8_t i = 0; i < 4; ++i) st8(guest_data::GameObjectP_OnEvent_CaseIndex + i, i);
    broadcast_ = &fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  }
  // Sends one event and returns EAX. The word at +592 starts as 0x55 so that its clearing shows;
  // the ID and that word are stored before the range check, so both checks hold for unknown IDs
  // and for the indirect jump too.
  uint32_t event(uint32_t id) {
    st32(kRecord + 12, id);
    st32(kObj + 592, 0x55);
    EXPECT_EQ(call_this(GameObjectP_OnEvent, kObj, kRecord, 0u), 8);
    EXPECT_EQ(ld32(kObj + 588), id);
    EXPECT_EQ(ld32(kObj + 592), 0u);
    return c.g_eax;
  }
  FakeGuestFunction* broadcast_;
};

// The index is the ID minus 0x16000001, unsigned. 0x16000000 wraps to 0xFFFFFFFF and 0x16000030
// gives 47, so a single comparison with 46 rejects both ends.
TEST_F(MotionEventsTest, OutOfRangeOnlyStores) {
  EXPECT_EQ(event(0x16000000), 0u);
  EXPECT_EQ(event(0x16000030), 0u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(guest_data::RandomSeed), 0u);
}

// The count at +968 goes 2, 1, 0 over two events, each storing 10.0. Only the third event draws:
// seed 0 steps to 0x3C6EF35F, and the value is that seed shifted right by one, 0x1E3779AF, times
// the scale.
TEST_F(MotionEventsTest, RandomTimerRepeatsThenRestarts) {
  st32(kObj + 968, 2);
  event(0x16000001);
  EXPECT_EQ(ld32(kObj + 968), 1u);
  EXPECT_EQ(ldf32(kObj + 1452), 10.0f);
  event(0x16000001);
  event(0x16000001);  // at zero: one draw, one repeat with the range 0
  EXPECT_EQ(ld32(guest_data::RandomSeed), 0x3C6EF35Fu);
  EXPECT_EQ(ldf32(kObj + 1452), static_cast<float>(static_cast<double>(0x1E3779AF) * 4.656613e-10f));
  EXPECT_EQ(ld32(kObj + 968), 1u);
}

// One event makes three draws in a fixed order: value, repeat count, accent. Here s2 is
// 1196435762, so the count is 2 + 1 = 3, and s3 is 3519870697, whose remainder 7 just reaches the
// limit and sets bit 0x20.
TEST_F(MotionEventsTest, RandomTimerRangeAndAccent) {
  st32(kObj + 976, 5);
  st32(kObj + 1280, 2);
  event(0x16000001);
  uint32_t s1 = 0x3C6EF35Fu;
  uint32_t s2 = s1 * 1664525u + 1013904223u;
  uint32_t s3 = s2 * 1664525u + 1013904223u;
  EXPECT_EQ(ld32(guest_data::RandomSeed), s3);
  EXPECT_EQ(ld32(kObj + 968), s2 % 5 + 1);
  EXPECT_EQ(ld16(kObj + 1348) & 0x20, s3 % 10 >= 7 ? 0x20 : 0);
}

TEST_F(MotionEventsTest, BroadcastsAndReset) {
  event(0x16000002);
  event(0x16000003);
  ASSERT_EQ(broadcast_->count(), 2u);
  EXPECT_EQ(broadcast_->call(0).ecx, kScene);
  EXPECT_EQ(broadcast_->call(0).args[0], 0x020000BAu);
  EXPECT_EQ(broadcast_->call(0).args[1], 0u);
  EXPECT_EQ(broadcast_->call(1).args[1], 1u);
  // The reset compares raw bits with those of 1.0, so 1.5 stays as it is.
  put_floats(kObj + 1452, {1.0f});
  event(0x16000004);
  EXPECT_EQ(ld32(kObj + 1452), 0u);
  put_floats(kObj + 1452, {1.5f});
  event(0x16000004);
  EXPECT_EQ(ldf32(kObj + 1452), 1.5f);
  event(0x1600002F);  // nothing
  EXPECT_EQ(broadcast_->count(), 2u);
}

// ID 0x16000010 has index 15, which maps to table word 4. Since 0x5E0000 lies outside the routine
// it gets no rank, and the method jumps there and returns without zeroing EAX, so the target's
// 0x99 survives.
TEST_F(MotionEventsTest, TableWordOutsideTheRoutineJumps) {
  auto& elsewhere = fake(0x5E0000, "Elsewhere").pops(8).returns(0x99);
  st32(guest_data::GameObjectP_OnEvent_JumpTable + 4 * 4, 0x5E0000);
  event(0x16000010);
  EXPECT_EQ(elsewhere.count(), 1u);
  EXPECT_EQ(c.g_eax, 0x99u);
}

// Covers the gate on the remembered event, then both ways to go on. A non-zero delay at +1220
// starts the timer at +1224 and skips slot 177; a zero delay makes slot 177 decide.
TEST_F(MotionEventsTest, ReactEvent17) {
  put_floats(guest_data::GameClock, {12.0f});
  auto& q177 = slot(177, 8).returns(1);
  auto& s150 = slot(150, 4);
  auto& s128 = slot(128, 4);
  EXPECT_EQ(call_this(GameObjectP_ReactEvent17, kObj, 0x44u, 0u), 8);
  EXPECT_TRUE(call_log().empty());  // another event
  st32(kObj + 588, 0x16000017);
  put_floats(kObj + 1220, {0.5f});
  call_this(GameObjectP_ReactEvent17, kObj, 0x44u, 0u);
  EXPECT_EQ(floats_at(kObj + 1224, 2), (std::vector<float>{0.5f, 12.0f}));
  EXPECT_EQ(call_log(), std::vector<std::string>{"slot128"});
  EXPECT_EQ(s128.call(0).arg_f32(0), 10.0f);
  put_floats(kObj + 1220, {0.0f});
  // Bit 4 of +560 selects slot 150 in place of slot 128.
  st8(kObj + 560, 0x10);
  clear_calls();
  call_this(GameObjectP_ReactEvent17, kObj, 0x44u, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot177", "slot150"}));
  EXPECT_EQ(q177.call(0).args[0], 0x44u);
  EXPECT_EQ(q177.call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(s150.call(0).args[0], 0u);
  // Only answers below 2 let the reaction continue, so 2 is the first that stops it.
  q177.returns(2);
  clear_calls();
  call_this(GameObjectP_ReactEvent17, kObj, 0x44u, 0u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"slot177"});
}

// The order in the log matters: steps A and C turn before they react to the event, while step B
// calls its slot before turning.
TEST_F(MotionEventsTest, RootMotionSteps) {
  fake(guest_addr::GameObject_ApplyModelDeltaFull, "Turn").pops(4);
  fake(guest_addr::GameObject_MoveLocalAndSnap, "Move");
  slot(139, 4);
  slot(144, 4);
  slot(128, 4);
  auto& s170 = slot(170, 4);
  st32(kObj + 588, 0x16000001);
  call_this(GameObjectP_RootMotionStepA, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Turn", "slot139", "Move"}));
  EXPECT_EQ(ld32(kObj + 588), 0u);
  st32(kObj + 588, 0x16000001);
  clear_calls();
  call_this(GameObjectP_RootMotionStepB, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot144", "Turn", "Move"}));
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);
  // A non-zero target pointer takes precedence, so slot 170 runs although the step event is still
  // pending.
  st32(kObj + 736, kObj + 740);
  clear_calls();
  call_this(GameObjectP_RootMotionStepB, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot170", "Turn", "Move"}));
  EXPECT_EQ(s170.call(0).args[0], kObj + 740);
  clear_calls();
  // Step B left the event in place, so step C finds it here without a new store, then consumes it;
  // the second call below therefore only turns and moves.
  call_this(GameObjectP_RootMotionStepC, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Turn", "slot128", "Move"}));
  EXPECT_EQ(ld8(kObj + 560) & 1, 1);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  clear_calls();
  call_this(GameObjectP_RootMotionStepC, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Turn", "Move"}));
}

// Only code 1 acts: 0xF without bit 2 is 0xB, and the other options survive.
TEST_F(MotionEventsTest, ClearHoldFlag) {
  st32(kObj + 1280, 0xF);
  EXPECT_EQ(call_this(GameObjectP_ClearHoldFlag, kObj, 2u, 0u), 8);
  EXPECT_EQ(ld32(kObj + 1280), 0xFu);
  EXPECT_EQ(call_this(GameObjectP_ClearHoldFlag, kObj, 1u, 0u), 8);
  EXPECT_EQ(ld32(kObj + 1280), 0xBu);
}

// Prepares a pursuit that is under way: the pursuit bit is set, slot 184 answers no and no target
// pointer is written, so a test changes just the condition it examines.
class PursuitTest : public MotionEventsTest {
 protected:
  void SetUp() override {
    MotionEventsTest::SetUp();
    put_floats(guest_data::Float_2F0AA4, {0.25f});
    slot(33, 4);
    s128_ = &slot(128, 4);
    s184_ = &slot(184, 16).returns(0);
    slot(131);
    fake(guest_addr::GameObject_YawFromTarget, "Yaw").returns_st0(0.75);
    fake(guest_addr::GameObject_MoveLocalAndSnap, "Move");
    dist_ = &fake(guest_addr::GameObject_DistanceTo, "Dist").pops(4).returns_st0(0.1);
    st8(kObj + 560, 0x20);
    // Starts the world-valid byte at 1 so that its clearing after the new yaw is visible.
    st8(kScene + 126, 1);
  }
  FakeGuestFunction *s128_, *s184_, *dist_;
};

// The goal slot is asked even so, but the turn factor keeps its value because the bit is tested
// before the subtraction.
TEST_F(PursuitTest, EndsAtOnceWithoutThePursuitBit) {
  st8(kObj + 560, 0);
  put_floats(kObj + 1440, {1.0f});
  call_this(GameObjectP_UpdatePursuit, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "slot128"}));
  EXPECT_EQ(ldf32(kObj + 1440), 1.0f);
}

// With no target pointer the distance is never asked, and one step ends in slot 128. The turn
// factor drops from 0.1 to about -0.15; the second call leaves it there, since only values above
// zero are reduced.
TEST_F(PursuitTest, TurnsMovesAndEndsWithoutTarget) {
  put_floats(kObj + 1440, {0.1f});
  call_this(GameObjectP_UpdatePursuit, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "Yaw", "Move", "slot128"}));
  EXPECT_EQ(ldf32(kScene + 220), 0.75f);
  EXPECT_EQ(ld8(kScene + 126), 0);
  EXPECT_EQ(ldf32(kObj + 1440), static_cast<float>(0.1f - 0.25));  // may end below zero
  call_this(GameObjectP_UpdatePursuit, kObj);
  EXPECT_EQ(ldf32(kObj + 1440), static_cast<float>(0.1f - 0.25));
}

TEST_F(PursuitTest, TargetAtTheLimitKeepsGoing) {
  st32(kObj + 736, kObj + 740);
  put_floats(guest_data::FloatTenth, {0.1f});
  // The limit is a float widened to double, so the fake must return the same widened 0.1f to be
  // exactly equal. The plain double 0.1 is slightly smaller and would end the pursuit.
  dist_->returns_st0(static_cast<double>(0.1f));
  call_this(GameObjectP_UpdatePursuit, kObj);
  EXPECT_EQ(s128_->count(), 0u);
  EXPECT_EQ(dist_->call(0).args[0], kObj + 740);
  dist_->returns_st0(0.05);
  call_this(GameObjectP_UpdatePursuit, kObj);
  EXPECT_EQ(s128_->count(), 1u);
}

// Bit 9 of +952 enables the question. A non-zero answer calls slot 131 and returns before the yaw,
// the move and slot 128.
TEST_F(PursuitTest, AsksSlot184First) {
  st32(kObj + 952, 0x200);
  s184_->returns(1);
  call_this(GameObjectP_UpdatePursuit, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "slot184", "slot131"}));
}

TEST_F(MotionEventsTest, SpawnAtPointTagsTheSpawned) {
  put_words(kObj + 8, {0x1234});
  st32(kObj + 856, 0x01000041);
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  std::vector<uint32_t> rec;
  auto& create = fake(guest_addr::Projectile_SpawnFromRecordHalfSpeed, "Create").returns(0x5D0000).does(
      [&](GuestContext&, const FakeCall& k) {
        // Copies the 13 words during the call, because the record is a guest stack local that is
        // released when the method returns.
        for (uint32_t i = 0; i < 13; ++i) rec.push_back(ld32(k.args[0] + 4 * i));
      });
  // With no attachment found nothing is spawned, yet the method still pops its argument.
  EXPECT_EQ(call_this(GameObjectP_SpawnAtPoint, kObj, 0x77u), 4);
  EXPECT_EQ(create.count(), 0u);
  EXPECT_EQ(query.call(0).ecx, kScene);
  EXPECT_EQ(query.call(0).args[0], 0x1000000Du);
  EXPECT_EQ(query.call(0).args[2], 0u);
  EXPECT_EQ(query.call(0).args[3], 0u);
  query.returns(1).does([](GuestContext&, const FakeCall& k) { put_floats_at(k.args[1], {1.0f, 2.0f, 3.0f, 4.0f}); });
  EXPECT_EQ(call_this(GameObjectP_SpawnAtPoint, kObj, 0x77u), 4);
  ASSERT_EQ(rec.size(), 13u);
  EXPECT_EQ(rec[0], kScene);
  EXPECT_EQ(rec[1], bits(1.0f));
  EXPECT_EQ(rec[4], bits(4.0f));
  EXPECT_EQ(rec[5], 0x77u);
  EXPECT_EQ(rec[10], bits(60.0f));
  EXPECT_EQ(rec[11], 0x01000041u);
  EXPECT_EQ(rec[12], 0x020000B6u);
  // The spawned object's word at +1044 receives the serial ID from +8 of the spawner.
  EXPECT_EQ(ld32(0x5D0000 + 1044), 0x1234u);
}

// Sets up the path where the action ID at +1204 is all ones, so no dispatch happens and the record
// comes from the volume. The fakes fill the volume and capture the finished record.
class PoolTest : public MotionEventsTest {
 protected:
  void SetUp() override {
    MotionEventsTest::SetUp();
    put_floats(guest_data::FloatThreeTenths, {0.3f});
    put_floats(kScene + 220, {1.25f});
    st16(kObj + 1340, 0x4321);
    st32(kObj + 1204, 0xFFFFFFFFu);
    // Writes the two sizes, 2.0 at +32 and 6.0 at +36. The flags and kind are read from the
    // fixture at call time, so a test can change them between emits.
    volume_ = &slot(75, 4).returns(1).does([this](GuestContext&, const FakeCall& k) {
      put_floats_at(k.args[0] + 32, {2.0f, 6.0f});
      st8(k.args[0] + 44, flags_);
      st8(k.args[0] + 47, kind_);
    });
    fake(guest_addr::GameObject_GetPointPosition, "Point").pops(4).does([](GuestContext&, const FakeCall& k) {
      put_floats_at(k.args[0], {1.0f, 2.0f, 3.0f, 1.0f});
    });
    add_ = &fake(guest_addr::RecordPool_Add, "Add").pops(4).returns(1).does([this](GuestContext&, const FakeCall& k) {
      pool_ = floats_at(k.args[0], 16);
      // Reads the 16-bit pool value and the 16-bit flags after it as one word, so comparing with
      // 0x4321 also proves the flags are zero.
      half_ = ld32(k.args[0] + 64);
    });
  }
  // Returns AL, and checks on each call that bit 7 of +609 is set, whether or not a record was
  // added.
  uint32_t emit() {
    EXPECT_EQ(call_this(GameObjectP_EmitPoolRecord, kObj), 0);
    EXPECT_EQ(ld8(kObj + 609) & 0x80, 0x80);
    return c.al();
  }
  FakeGuestFunction *volume_, *add_;
  uint8_t flags_ = 0, kind_ = 0;
  std::vector<float> pool_;
  uint32_t half_ = 0;
};

// Size 2.0 gives 0.6, 2.0 and 1.0 in words 9 to 11, that is three tenths, the whole and half of
// it.
TEST_F(PoolTest, PoolRecordFromTheVolumeSize) {
  EXPECT_EQ(emit(), 1u);
  EXPECT_EQ(add_->call(0).ecx, guest_data::RecordPool);
  EXPECT_EQ(pool_[0], 1.0f);
  EXPECT_EQ(pool_[8], 0.0f);
  EXPECT_EQ(pool_[9], static_cast<float>(2.0 * 0.3f));
  EXPECT_EQ(pool_[10], 2.0f);
  EXPECT_EQ(pool_[11], 1.0f);
  EXPECT_EQ(pool_[12], 1.25f);
  EXPECT_EQ(bits(pool_[13]), 0x40C90FDBu);
  EXPECT_EQ(pool_[14], 0.0f);
  EXPECT_EQ(half_, 0x4321u);
}

// Bit 18 of the options multiplies the first size by four, 2 to 8, without looking at the kind.
// For kind 3 the segment radius 5 applies, unless either low flag bit selects the second size, 6.
TEST_F(PoolTest, RadiusChoices) {
  st32(kObj + 1280, 1u << 18);
  emit();
  EXPECT_EQ(pool_[10], 8.0f);
  st32(kObj + 1280, 0);
  kind_ = 3;
  auto& segment = fake(guest_addr::Volume_GetSegment, "Segment").pops(4).does([](GuestContext&, const FakeCall& k) {
    put_floats_at(k.args[0] + 32, {5.0f});
  });
  emit();
  EXPECT_EQ(pool_[10], 5.0f);
  flags_ = 2;
  emit();
  EXPECT_EQ(pool_[10], 6.0f);
  // The segment is fetched before the flags are tested, so it is asked even when the second size
  // wins.
  EXPECT_EQ(segment.count(), 2u);
}

// A dispatch that succeeds ends the method before the pool. If it answers 0 the record is added
// instead, and 0x52100000 goes straight to the pool, which is why the dispatch count stays at 2.
TEST_F(PoolTest, ActionFirstAndSuppression) {
  auto& dispatch = fake(guest_addr::DispatchClass52Id, "Dispatch").pops(20).returns(1);
  st32(kObj + 1204, 0x52100003);
  put_floats(kScene + 200, {7.0f, 8.0f, 9.0f, 1.0f});
  EXPECT_EQ(emit(), 1u);
  EXPECT_EQ(add_->count(), 0u);
  EXPECT_EQ(dispatch.call(0).args[0], 0x52100003u);
  EXPECT_EQ(dispatch.call(0).arg_f32(1), 7.0f);
  dispatch.returns(0);
  EXPECT_EQ(emit(), 1u);
  EXPECT_EQ(add_->count(), 1u);
  st32(kObj + 1204, 0x52100000);
  emit();
  EXPECT_EQ(dispatch.count(), 2u);
  // Bit 19 of the options suppresses the record before the volume slot is asked, hence the empty
  // log.
  st32(kObj + 1280, 1u << 19);
  clear_calls();
  EXPECT_EQ(emit(), 0u);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 1280, 0);
  volume_->returns(0);
  EXPECT_EQ(emit(), 0u);
  EXPECT_EQ(add_->count(), 0u);
}

}  // namespace motion_events_test
