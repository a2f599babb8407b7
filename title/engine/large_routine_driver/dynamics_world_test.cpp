/*
 * Exercises the dynamics world's guest routines for stepping, constraint solving, record appending
 * and body removal against a world laid out by hand at fixed guest addresses. The fixture fills in
 * the virtual table, jump tables and list pointers the routines read, and puts recording fakes
 * behind the calls they make. Each test writes bodies or records with the helpers, sets the list
 * counts and flags it needs, calls one or more routines, then checks the recorded calls and the
 * memory left behind. Much of what is checked is order: which pass, list or record comes first.
 */
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/float_routines/constraint.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_large_float_pair.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_vector_maths.h"

namespace dynamics_world_test {

// The arrays lie 0x1000 bytes apart, so each record list has room for 64 records of 64 bytes
// before it would run into its neighbour.
constexpr uint32_t kWorld = 0x500000;
constexpr uint32_t kBodyArray = 0x501000;
constexpr uint32_t kKept = 0x502000;
constexpr uint32_t kStep = 0x503000;
constexpr uint32_t kManager = 0x504000;
constexpr uint32_t kBodyVt = 0x560000;
constexpr uint32_t kFns = 0x570000;
constexpr uint32_t kBodies[4] = {0x510000, 0x511000, 0x512000, 0x513000};

// Slots are spaced 16 bytes apart so that each one has its own address to fake; slot 17, for
// example, is at 0x570110.
uint32_t body_fn(uint32_t slot) { return kFns + 0x10 * slot; }
uint32_t fbits(float f) { return std::bit_cast<uint32_t>(f); }

class DynamicsWorldTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    stf32(guest_data::FloatHalf, 0.5f);
    // The table must reach slot 26, the contact resolver, which is the highest slot used here.
    for (uint32_t s = 0; s < 27; ++s) st32(kBodyVt + 4 * s, body_fn(s));
    st32(guest_data::ActiveAssetManager, kManager);
    // Entries stand in kind order, 0 to 3, because the record's kind word selects the case; a kind
    // of 4 or more has no entry.
    put_words(guest_data::DynamicsWorld_SolveConstraints_JumpTable,
              {guest_addr::DynamicsWorld_SolveConstraints_Entry2491F5,
               guest_addr::DynamicsWorld_SolveConstraints_Entry2491FC,
               guest_addr::DynamicsWorld_SolveConstraints_Entry249203,
               guest_addr::DynamicsWorld_SolveConstraints_Entry249214});
    put_words(guest_data::DynamicsWorld_SolveConstraints_StepJumpTable,
              {guest_addr::DynamicsWorld_SolveConstraints_Entry249245,
               guest_addr::DynamicsWorld_SolveConstraints_Entry24924C,
               guest_addr::DynamicsWorld_SolveConstraints_Entry249253,
               guest_addr::DynamicsWorld_SolveConstraints_Entry249264});
    // Removal tables: the case bodies inside the routine, in the order of their fields.
    uint32_t b = guest_addr::DynamicsWorld_RemoveBodyRecords;
    // Kinds 0 to 2 share one case for the first body, since all of them keep it at kBodyA. Kind 3
    // needs its own because its bodies are at +0 and +4.
    for (uint32_t t : {guest_data::DynamicsWorld_RemoveBodyRecords_FirstJumpTable,
                       guest_data::DynamicsWorld_RemoveBodyRecords_StepFirstJumpTable}) {
      put_words(t, {b + 0x20, b + 0x20, b + 0x20, b + 0x30});
    }
    // For the second body, kinds 0 and 1 share the kBodyB case and kind 3 has the +4 case. Kind 2
    // goes to a separate target because it has no second body to compare.
    for (uint32_t t : {guest_data::DynamicsWorld_RemoveBodyRecords_SecondJumpTable,
                       guest_data::DynamicsWorld_RemoveBodyRecords_StepSecondJumpTable}) {
      put_words(t, {b + 0x40, b + 0x40, b + 0x60, b + 0x50});
    }
    st32(kWorld + DynamicsWorld::kBodies + PtrArray::kEntries, kBodyArray);
    st32(kWorld + DynamicsWorld::kRecords + PtrArray::kEntries, kKept);
    st32(kWorld + DynamicsWorld::kStepRecords + PtrArray::kEntries, kStep);
    st32(kWorld + DynamicsWorld::kPasses, 1);
    stf32(kWorld + DynamicsWorld::kMaxStep, 0.1f);
    rng_ = &fake(guest_addr::Random_Int, "Random_Int");
    k0_ = &fake(guest_addr::Constraint_SolveKind0, "Kind0");
    k1_ = &fake(guest_addr::Constraint_SolveAngularLimit, "Kind1");
    k3_ = &fake(guest_addr::Constraint_SolveContact, "Kind3").pops(4);
    collide_ = &fake(guest_addr::AssetManager_CollideObjects, "Collide");
  }
  // Replaces the whole body list and its count. The active and post-step bytes are not touched, so
  // a test that steps bodies must set them itself.
  void set_bodies(std::initializer_list<uint32_t> bodies) {
    uint32_t i = 0;
    for (uint32_t body : bodies) {
      put_object(body, kBodyVt);
      st32(kBodyArray + 4 * i++, body);
    }
    st32(kWorld + DynamicsWorld::kBodies + PtrArray::kCount, i);
  }
  // Writes one record in place but leaves the list's count alone; the caller must set the count or
  // the routines will not see the record. p0 and p1 matter for kind 3, a and b for the other
  // kinds.
  void put_record(uint32_t list, uint32_t i, uint32_t kind, uint32_t a, uint32_t b, uint32_t p0 = 0,
                  uint32_t p1 = 0) {
    uint32_t r = list + ConstraintRecord::kSize * i;
    st32(r + ConstraintKind::kPairFirst, p0);
    st32(r + ConstraintKind::kPairSecond, p1);
    st32(r + ConstraintRecord::kBodyA, a);
    st32(r + ConstraintRecord::kBodyB, b);
    st32(r + ConstraintRecord::kKind, kind);
  }
  FakeGuestFunction *rng_, *k0_, *k1_, *k3_, *collide_;
};

TEST_F(DynamicsWorldTest, StepHalvesUntilTheSubStepFitsAndRunsThePassesInOrder) {
  set_bodies({kBodies[0], kBodies[1], kBodies[2], kBodies[3]});
  for (uint32_t b : kBodies) {
    st8(b + WorldBody::kActive, 1);
    st8(b + WorldBody::kPostStep, 1);
  }
  st8(kBodies[1] + WorldBody::kActive, 0);                  // inactive: no pass
  st8(kBodies[2] + WorldBody::kFlags, WorldBody::kExcluded);  // excluded: no pass
  st8(kBodies[3] + WorldBody::kPostStep, 0);                // misses only the last pass
  auto& s17 = fake(body_fn(17), "S17").pops(4);
  auto& s19 = fake(body_fn(19), "S19");
  auto& s18 = fake(body_fn(18), "S18").pops(4);
  auto& s20 = fake(body_fn(20), "S20");
  // 0.25 > 0.1: 0.125, 0.0625 -> four sub-steps of 0.0625.
  EXPECT_EQ(call_this(DynamicsWorld_Step, kWorld, 0.25f), 4);
  // Bodies 0 and 3 take part in each of the four sub-steps, giving 2 x 4 = 8 calls. Slot 20
  // reaches only body 0, giving 4.
  EXPECT_EQ(s17.count(), 8u);
  EXPECT_EQ(s18.count(), 8u);
  EXPECT_EQ(s19.count(), 8u);
  EXPECT_EQ(s20.count(), 4u);
  EXPECT_EQ(collide_->count(), 4u);
  EXPECT_EQ(collide_->call(0).ecx, kManager);
  EXPECT_EQ(s17.call(0).ecx, kBodies[0]);
  EXPECT_EQ(s17.call(1).ecx, kBodies[3]);
  EXPECT_EQ(s17.call(0).arg_f32(0), 0.0625f);
  EXPECT_EQ(s18.call(0).arg_f32(0), 0.0625f);
  EXPECT_EQ(s20.call(0).ecx, kBodies[0]);
  // One sub-step's worth of calls: each pass finishes over all eligible bodies before the next
  // starts, and slot 19 runs before slot 18 despite the numbering. Collision comes after those
  // three and before the post-step call.
  std::vector<std::string> one = {"S17", "S17", "S19", "S19", "S18", "S18", "Collide", "S20"};
  std::vector<std::string> log = call_log().first(8);
  EXPECT_EQ(log, one);
  EXPECT_EQ(ld32(guest_data::DynamicsWorld_SolveParity), 0u);  // toggled four times
  EXPECT_EQ(rng_->count(), 0u);                                  // both lists empty
}

TEST_F(DynamicsWorldTest, StepCountsForDifferentFrameTimes) {
  set_bodies({kBodies[0]});
  st8(kBodies[0] + WorldBody::kActive, 1);
  auto& s17 = fake(body_fn(17), "S17").pops(4);
  fake(body_fn(18), "S18").pops(4);
  struct Case {
    float dt;
    uint32_t calls;
    // The step is halved only while it is greater than the maximum, so 0.1 stays whole, 0.2 is
    // halved once, and 0.3 goes through 0.15 to 0.075 in four sub-steps. Halving is exact in
    // binary floating point, so the steps can be compared for equality. A NaN compares false and
    // gives a single step.
    float step;
  } cases[] = {{0.1f, 1, 0.1f}, {0.05f, 1, 0.05f}, {0.2f, 2, 0.1f}, {0.3f, 4, 0.075f},
               {std::numeric_limits<float>::quiet_NaN(), 1, 0.0f}};
  for (const Case& k : cases) {
    s17.clear();
    call_this(DynamicsWorld_Step, kWorld, k.dt);
    ASSERT_EQ(s17.count(), k.calls) << k.dt;
    if (!std::isnan(k.dt)) {
      EXPECT_EQ(s17.call(0).arg_f32(0), k.step) << k.dt;
    }
  }
  // A NaN maximum: one sub-step with dt itself.
  stf32(kWorld + DynamicsWorld::kMaxStep, std::numeric_limits<float>::quiet_NaN());
  s17.clear();
  call_this(DynamicsWorld_Step, kWorld, 5.0f);
  ASSERT_EQ(s17.count(), 1u);
  EXPECT_EQ(s17.call(0).arg_f32(0), 5.0f);
}

TEST_F(DynamicsWorldTest, SolverHandsEveryRecordToItsKindsHandler) {
  auto& s26 = fake(body_fn(26), "Resolve").pops(8);
  // The kind-2 record is dispatched through this body's virtual table, so the body needs one even
  // though it is not in the body list.
  put_object(kBodies[0], kBodyVt);
  put_record(kKept, 0, 1, kBodies[0], kBodies[1]);
  put_record(kKept, 1, 7, kBodies[0], kBodies[1]);  // skipped
  put_record(kKept, 2, 0, kBodies[0], kBodies[1]);
  put_record(kStep, 0, 3, 0, 0, kBodies[0], kBodies[1]);
  // The 5 sits in the second body's place but is not a body address; only kBodyA is used to find
  // the handler.
  put_record(kStep, 1, 2, kBodies[0], 5);
  st32(kWorld + DynamicsWorld::kRecords + PtrArray::kCount, 3);
  st32(kWorld + DynamicsWorld::kStepRecords + PtrArray::kCount, 2);
  st32(kWorld + DynamicsWorld::kPasses, 2);
  st32(guest_data::DynamicsWorld_SolveParity, 1);
  EXPECT_EQ(call_this(DynamicsWorld_SolveConstraints, kWorld, 0.25f), 4);
  // The random draws happen once per non-empty list, ahead of the passes rather than in each one.
  // Both passes then run the kept list before the sub-step list, and the kind-7 record leaves no
  // trace.
  std::vector<std::string> want = {"Random_Int", "Random_Int", "Kind1", "Kind0", "Kind3", "Resolve",
                                   "Kind1", "Kind0", "Kind3", "Resolve"};
  EXPECT_EQ(call_log(), want);
  EXPECT_EQ(rng_->call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(k1_->call(0).ecx, kKept);
  EXPECT_EQ(k0_->call(0).ecx, kKept + 2 * ConstraintRecord::kSize);
  EXPECT_EQ(k3_->call(0).ecx, kStep);
  EXPECT_EQ(k3_->call(0).arg_f32(0), 0.25f);
  EXPECT_EQ(s26.call(0).ecx, kBodies[0]);
  EXPECT_EQ(s26.call(0).args[0], kStep + ConstraintRecord::kSize);
  EXPECT_EQ(s26.call(0).arg_f32(1), 0.25f);
  EXPECT_EQ(ld32(guest_data::DynamicsWorld_SolveParity), 0u);
  // The sub-step list is emptied only after the last pass, as both passes handled its records; the
  // kept list holds its three.
  EXPECT_EQ(ld32(kWorld + DynamicsWorld::kStepRecords + PtrArray::kCount), 0u);
  EXPECT_EQ(ld32(kWorld + DynamicsWorld::kRecords + PtrArray::kCount), 3u);
}

TEST_F(DynamicsWorldTest, SolverWithoutPassesStillDrawsTogglesAndEmpties) {
  put_record(kKept, 0, 0, kBodies[0], kBodies[1]);
  st32(kWorld + DynamicsWorld::kRecords + PtrArray::kCount, 1);
  st32(kWorld + DynamicsWorld::kPasses, 0);
  st32(kWorld + DynamicsWorld::kStepRecords + PtrArray::kCount, 0);
  call_this(DynamicsWorld_SolveConstraints, kWorld, 0.25f);
  EXPECT_EQ(rng_->count(), 1u);  // only the kept list is non-empty
  EXPECT_EQ(k0_->count(), 0u);
  // The parity flips once per call, not once per pass, so it goes from 0 to 1 even with no passes.
  EXPECT_EQ(ld32(guest_data::DynamicsWorld_SolveParity), 1u);
}

TEST_F(DynamicsWorldTest, AppendGrowsByTheStepAndCopiesTheRecord) {
  uint32_t list = kWorld + DynamicsWorld::kStepRecords;
  st32(list + PtrArray::kCapacity, 0);
  st32(list + PtrArray::kGrowBy, 16);
  st32(list + PtrArray::kEntries, 0);
  uint32_t src = 0x520000;
  for (uint32_t i = 0; i < 16; ++i) st32(src + 4 * i, 0x100 + i);
  // The 8 is the size of the two stack arguments popped by the callee. The routine's own result,
  // the index of the first new record, is in EAX.
  EXPECT_EQ(call_this(ConstraintList_Append, list, src, 1u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  ASSERT_EQ(realloc_->count(), 1u);
  // Capacity goes from 0 to 16 records, and 16 x 64 bytes is 1024.
  EXPECT_EQ(realloc_->call(0).args[1], 1024u);
  EXPECT_EQ(ld32(list + PtrArray::kCapacity), 16u);
  uint32_t arr = ld32(list + PtrArray::kEntries);
  EXPECT_EQ(heap_.size(arr), 1024u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ld32(arr + 4 * i), 0x100 + i);
  // The second record fits the existing capacity, so it gets index 1 without another reallocation.
  call_this(ConstraintList_Append, list, src, 1u);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(realloc_->count(), 1u);
  EXPECT_EQ(ld32(list + PtrArray::kCount), 2u);
  // Many at once: 2 + 40 needs 48 with a step of 16.
  call_this(ConstraintList_Append, list, src, 40u);
  EXPECT_EQ(ld32(list + PtrArray::kCapacity), 48u);
  // Only one source record was filled in, yet the last of the 40 new ones starts with its first
  // word: the count repeats a single record instead of reading an array of them.
  EXPECT_EQ(ld32(ld32(list + PtrArray::kEntries) + ConstraintRecord::kSize * 41), 0x100u);
  EXPECT_EQ(ld32(list + PtrArray::kCount), 42u);
  // Appending nothing still returns the current count as the index and changes neither count nor
  // contents.
  call_this(ConstraintList_Append, list, src, 0u);
  EXPECT_EQ(c.g_eax, 42u);
  EXPECT_EQ(ld32(list + PtrArray::kCount), 42u);
}

// Adding a growth step of 0 could never reach the needed capacity, so the routine must take the
// required count, 3, directly.
TEST_F(DynamicsWorldTest, AppendWithAZeroGrowthStepTakesTheCountAndStops) {
  uint32_t list = kWorld + DynamicsWorld::kStepRecords;
  st32(list + PtrArray::kCapacity, 0);
  st32(list + PtrArray::kGrowBy, 0);
  st32(list + PtrArray::kEntries, 0);
  call_this(ConstraintList_Append, list, 0x520000u, 3u);
  EXPECT_EQ(ld32(list + PtrArray::kCapacity), 3u);
  EXPECT_EQ(ld32(list + PtrArray::kCount), 3u);
}

TEST_F(DynamicsWorldTest, RemoveBodyDropsTheFirstOfEachPlaceAndEveryRecordNamingIt) {
  uint32_t a = kBodies[0], b = kBodies[1], x = kBodies[2];
  // Body b is listed twice to show that one call removes only its first entry and closes the gap
  // in order, leaving a, b, x.
  set_bodies({a, b, b, x});
  put_record(kKept, 0, 0, a, b);      // second body: removed
  put_record(kKept, 1, 2, a, b);      // kind 2 keeps a shape index at +36: stays
  put_record(kKept, 2, 1, b, a);      // first body: removed
  put_record(kKept, 3, 7, b, b);      // unknown kind: stays
  put_record(kKept, 4, 3, 0, 0, a, b);  // kind 3 second body: removed
  st32(kWorld + DynamicsWorld::kRecords + PtrArray::kCount, 5);
  put_record(kStep, 0, 2, b, 0);  // first body of a kind-2 record: removed
  put_record(kStep, 1, 3, b, b, x, a);  // kind 3 reads +0/+4 only: stays
  st32(kWorld + DynamicsWorld::kStepRecords + PtrArray::kCount, 2);
  EXPECT_EQ(call_this(DynamicsWorld_RemoveBody, kWorld, b), 4);
  EXPECT_EQ(ld32(kWorld + DynamicsWorld::kBodies + PtrArray::kCount), 3u);
  EXPECT_EQ(ld32(kBodyArray), a);
  EXPECT_EQ(ld32(kBodyArray + 4), b);
  EXPECT_EQ(ld32(kBodyArray + 8), x);
  // The survivors move down and keep their order, so the kind-2 record is now at index 0 and the
  // kind-7 record at index 1.
  ASSERT_EQ(ld32(kWorld + DynamicsWorld::kRecords + PtrArray::kCount), 2u);
  EXPECT_EQ(ld32(kKept + ConstraintRecord::kKind), 2u);
  EXPECT_EQ(ld32(kKept + ConstraintRecord::kSize + ConstraintRecord::kKind), 7u);
  ASSERT_EQ(ld32(kWorld + DynamicsWorld::kStepRecords + PtrArray::kCount), 1u);
  EXPECT_EQ(ld32(kStep + ConstraintRecord::kKind), 3u);
  // A body not in the list: its records still go.
  put_record(kKept, 2, 0, x, a);
  st32(kWorld + DynamicsWorld::kRecords + PtrArray::kCount, 3);
  // No record names this address, so all three remain.
  call_this(DynamicsWorld_RemoveBody, kWorld, 0x5F0000u);
  EXPECT_EQ(ld32(kWorld + DynamicsWorld::kRecords + PtrArray::kCount), 3u);
  // Called directly, the routine clears both lists: the kept record just added names x as its
  // first body, and the kind-3 sub-step record names it at +0.
  call_this(DynamicsWorld_RemoveBodyRecords, kWorld, x);
  EXPECT_EQ(ld32(kWorld + DynamicsWorld::kRecords + PtrArray::kCount), 2u);
  EXPECT_EQ(ld32(kWorld + DynamicsWorld::kStepRecords + PtrArray::kCount), 0u);
}

}  // namespace dynamics_world_test
