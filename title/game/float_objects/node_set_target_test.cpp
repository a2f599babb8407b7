/*
 * Checks how the charge slot picks its target and how the per-frame step moves and clips the aim
 * point, by running both guest routines against faked engine calls. The first fixture lays out a
 * character, eight objects and a linked list in guest memory; the fakes read their answers from
 * those objects, so a test sets up a case by writing words and then calls the routine. The second
 * fixture builds on it with a pose, a rotation and a cast whose hit fraction the test chooses.
 * Slot fields are written and read by raw offset: +56 state, +228 reach, +1508 target ID, +1512
 * aim point, +1528 hold value. The ID outlives a call, so tests that select again clear it first
 * where the held object would otherwise be kept.
 */
#include <bit>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"
#include "title/symbols/game_objects_7.h"

namespace node_set_target_test {

constexpr uint32_t kSlot = 0x500000;
constexpr uint32_t kChar = 0x510000;
constexpr uint32_t kScene = 0x511000;
constexpr uint32_t kObjs = 0x520000;   // object i at +0x1000 i: +0x200 point, +0x300 match, +0x304 class
constexpr uint32_t kVt = 0x540000;
constexpr uint32_t kNodes = 0x550000;  // list node i at +16 i
constexpr uint32_t kMatchFn = 0x5E0000;
constexpr uint32_t kClassFn = 0x5E1000;
constexpr uint32_t kDerived = 0x560000;  // a descriptor whose base is the deferred class
constexpr uint32_t kOther = 0x560010;

// The fixture fills in objects 1 to 8; index 0 stands for no object in list().
uint32_t obj(uint32_t i) { return kObjs + 0x1000 * i; }

class NodeSetTargetTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 4, kScene);
    put_floats(guest_data::FloatHundred, {100.0f});
    // Keeping a held object needs a facing value above 0.5, picking a new one needs more than 0.7.
    put_floats(guest_data::Float_2F7758, {0.5f});
    put_floats(guest_data::FloatHalf, {0.7f});
    put_floats(guest_data::Float_2F0790, {1.0f});
    // Several constants hold other values than their names suggest, so expected results have to be
    // worked out from the numbers set here: hold = 1 + 4 x 0.5 = 3.
    put_floats(guest_data::FloatTen, {4.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::NormaliseMinLength_2F03A0, {1e-4f});
    put_floats(kSlot + 228, {0.5f});
    // The first word of a descriptor points to its base, which makes kDerived a class derived from
    // the deferred one.
    st32(kDerived, guest_data::InteractiveNpc_TypeDescriptorA_Record);
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
      put4(k.args[1], 0.0f, 0.0f, 0.0f, 1.0f);
      g.g_eax = 1;
    });
    // Forward is -z, so objects at negative z are in front of the character and those at positive
    // z behind.
    fake(guest_addr::ActiveCharacter_GetForwardAxis, "Forward").pops(4).does([](GuestContext&, const FakeCall& k) {
      put4(k.args[0], 0.0f, 0.0f, -1.0f, 0.0f);
    });
    // IDs outside 1 to 8 find nothing, which gives the tests a stale ID such as 99.
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] >= 1 && k.args[0] <= 8 ? obj(k.args[0]) : 0;
    });
    fake(guest_addr::Object_GetTargetPoint, "Point").pops(12).does([](GuestContext&, const FakeCall& k) {
      guest_copy(k.args[0], k.args[1] + 0x200, 16);
    });
    fake(guest_addr::GetActiveCharacterKindMask, "Mask").returns(0x1000);
    match_ = &fake(kMatchFn, "Match").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = ld32(g.g_ecx + 0x300);
      EXPECT_EQ(k.args[0], 0x1000u | (1u << 16) | (1u << 3));  // the kind bit with 0x10008
    });
    fake(kClassFn, "Class").does([](GuestContext& g, const FakeCall&) { g.g_eax = ld32(g.g_ecx + 0x304); });
    rand_ = &fake(guest_addr::Random_Float, "Rand").returns_st0(0.5);
    st32(kVt, kClassFn);
    // Virtual slots are four bytes wide, so slot 45 lies at +180; slot 0 answers the class query.
    st32(kVt + 4 * 45, kMatchFn);
    for (uint32_t i = 1; i <= 8; ++i) {
      st32(obj(i), kVt);
      st32(obj(i) + 8, i);
      st32(obj(i) + 0x300, 1);
      st32(obj(i) + 0x304, kOther);
    }
  }
  static void put4(uint32_t a, float x, float y, float z, float w) {
    stf32(a, x);
    stf32(a + 4, y);
    stf32(a + 8, z);
    stf32(a + 12, w);
  }
  // w is 1 as in the attachment point, so differences between the two have w = 0.
  void place(uint32_t i, float x, float y, float z) { put4(obj(i) + 0x200, x, y, z, 1.0f); }
  // ID 0 makes a node without an object, which the walk has to step over. The last node's next
  // word is 0.
  void list(std::vector<uint32_t> ids) {
    st32(guest_data::FlaggedObjectList, ids.empty() ? 0 : kNodes);
    for (uint32_t k = 0; k < ids.size(); ++k) {
      st32(kNodes + 16 * k + 4, k + 1 < ids.size() ? kNodes + 16 * (k + 1) : 0);
      st32(kNodes + 16 * k + 8, ids[k] == 0 ? 0 : obj(ids[k]));
    }
  }
  uint32_t select() {
    // call_this gives the argument bytes the routine pops, 0 here; the selected ID is in EAX.
    EXPECT_EQ(call_this(NodeSetChargeSlot_SelectTarget, kSlot), 0);
    return c.g_eax;
  }
  FakeGuestFunction* query_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* match_ = nullptr;
  FakeGuestFunction* rand_ = nullptr;
};

TEST_F(NodeSetTargetTest, KeepsTheTrackedObjectWhileNearAndInFront) {
  st32(kSlot + 1508, 1);
  // D = (0, 0, -6, 0): squared length 36 is under 100 and the facing value is 1, so the aim point
  // is half way, at z = -3. The hold value of 9 must survive, with no random draw.
  place(1, 0.0f, 0.0f, -6.0f);
  put_floats(kSlot + 1528, {9.0f});
  EXPECT_EQ(select(), 1u);
  EXPECT_EQ(floats_at(kSlot + 1512, 4), (std::vector<float>{0.0f, 0.0f, -3.0f, 1.0f}));
  EXPECT_EQ(lds32(kSlot + 56), 2);
  EXPECT_EQ(floats_at(kSlot + 1528, 1)[0], 9.0f);
  EXPECT_EQ(match_->count(), 1u);
  EXPECT_EQ(rand_->count(), 0u);
  EXPECT_EQ(query_->calls()[0].args[2], 1u);
}

// The squared distance is compared with the range unrounded: (0.3, 0.9, -9.9) gives
// 98.909992411... at 0x037F, below the range 0x42C5D1EB (98.91f, the float it rounds to), so the
// object is kept; at 0x007F the sum is that float and the object is lost. Worked out with exact
// fractions.
TEST_F(NodeSetTargetTest, RangeTestReadsTheUnroundedSquare) {
  st32(guest_data::FloatHundred, 0x42C5D1EBu);
  // With an empty list a lost object cannot be picked again, so the returned ID shows the range
  // test alone.
  list({});
  struct Case {
    uint16_t cw;
    uint32_t id;
  } cases[] = {{0x037F, 1u}, {0x007F, 0u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(kSlot + 1508, 1);
    place(1, 0.3f, 0.9f, -9.9f);
    EXPECT_EQ(select(), k.id) << k.cw;
  }
}

TEST_F(NodeSetTargetTest, LostObjectWithEmptyListLeavesTheRest) {
  st32(kSlot + 1508, 1);
  place(1, 0.0f, 0.0f, 6.0f);  // behind
  st32(kSlot + 56, 1);
  // Five floats cover the aim point and the hold value right behind it at +1528.
  put_floats(kSlot + 1512, {7.0f, 7.0f, 7.0f, 7.0f, 8.0f});
  list({});
  EXPECT_EQ(select(), 0u);
  EXPECT_EQ(ld32(kSlot + 1508), 0u);
  EXPECT_EQ(lds32(kSlot + 56), 1);
  EXPECT_EQ(floats_at(kSlot + 1512, 5), (std::vector<float>{7.0f, 7.0f, 7.0f, 7.0f, 8.0f}));
}

TEST_F(NodeSetTargetTest, NearerObjectBehindBlocksAFartherOneAfterIt) {
  place(1, 0.0f, 0.0f, 2.0f);   // near, behind
  place(2, 0.0f, 0.0f, -5.0f);  // farther, in front
  // Object 1 lowers the best squared distance to 4 and then fails the facing test, so object 2 at
  // 25 is not considered. In the other order object 2 is chosen before that happens.
  list({1, 2});
  EXPECT_EQ(select(), 0u);
  list({2, 1});
  EXPECT_EQ(select(), 2u);
}

TEST_F(NodeSetTargetTest, NearestOrdinaryObjectWinsAndDrawsPerChoice) {
  place(1, 0.0f, 0.0f, -8.0f);
  place(2, 0.0f, 0.0f, -4.0f);
  // Squared distances 64 and then 16: both objects are chosen in turn, hence two draws. In the
  // reverse order 64 is not below 16 and one draw is left.
  list({0, 1, 2});
  EXPECT_EQ(select(), 2u);
  EXPECT_EQ(rand_->count(), 2u);
  EXPECT_EQ(floats_at(kSlot + 1528, 1)[0], 3.0f);  // 1 + 4 x 0.5
  EXPECT_EQ(floats_at(kSlot + 1512, 4), (std::vector<float>{0.0f, 0.0f, -2.0f, 1.0f}));
  rand_->clear();
  st32(kSlot + 1508, 0);
  list({2, 1});
  EXPECT_EQ(select(), 2u);
  EXPECT_EQ(rand_->count(), 1u);
}

TEST_F(NodeSetTargetTest, DeferredClassOnlyWhenNothingElseQualifies) {
  place(1, 0.0f, 0.0f, -8.0f);
  place(2, 0.0f, 0.0f, -4.0f);
  place(3, 0.0f, 0.0f, -50.0f);  // out of range
  st32(obj(1) + 0x304, kDerived);
  st32(obj(2) + 0x304, guest_data::InteractiveNpc_TypeDescriptorA_Record);
  // Both objects are of the deferred class, one through its base. The draw is made once, after the
  // walk, for the nearer of them.
  list({1, 2});
  EXPECT_EQ(select(), 2u);
  EXPECT_EQ(lds32(kSlot + 56), 2);
  EXPECT_EQ(rand_->count(), 1u);
  EXPECT_EQ(floats_at(kSlot + 1512, 4), (std::vector<float>{0.0f, 0.0f, -2.0f, 1.0f}));
  // An ordinary object is preferred; a farther one listed after the deferred one is not even tested
  // (the deferred one lowered the best distance), a nearer one is.
  place(4, 0.0f, 0.0f, -9.0f);
  st32(kSlot + 1508, 0);
  list({2, 4});
  EXPECT_EQ(select(), 2u);
  // Squared distance 9 is now below the 16 that the deferred object left as the best.
  place(4, 0.0f, 0.0f, -3.0f);
  st32(kSlot + 1508, 0);
  list({2, 4});
  EXPECT_EQ(select(), 4u);
  // Not matching the kind query, out of range or outside the pick cone counts as nothing.
  st32(obj(4) + 0x300, 0);
  st32(kSlot + 1508, 0);
  list({4, 3});
  EXPECT_EQ(select(), 0u);
}

TEST_F(NodeSetTargetTest, FailedQueryChangesNothing) {
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  st32(kSlot + 1508, 1);
  EXPECT_EQ(select(), 0u);
  EXPECT_EQ(ld32(kSlot + 1508), 1u);
}

// The tracking step.
class NodeSetTrackTest : public NodeSetTargetTest {
 protected:
  void SetUp() override {
    NodeSetTargetTest::SetUp();
    pose_ = &fake(guest_addr::GetActiveCharacterPointPose, "Pose").pops(8).does([](GuestContext& g, const FakeCall& k) {
      // The pose point is (1, 0, 0, 1), which keeps it apart from the attachment point at the
      // origin.
      put4(k.args[0], 1.0f, 0.0f, 0.0f, 1.0f);
      put4(k.args[1], 0.0f, 0.0f, 0.0f, 0.0f);
      g.g_eax = 1;
    });
    // Rotation by nothing: the vector as given, w kept.
    fake(guest_addr::RotateVector, "Rotate").does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, k.args[1 + i]);
      g.g_eax = k.args[0];
    });
    cast_ = &fake(guest_addr::World_CastSegment, "Cast").returns_st0(0.0).does([this](GuestContext&, const FakeCall& k) {
      // The ninth argument is the address for the fraction: it lies past the return address (4
      // bytes) and eight words (32 bytes).
      stf32(ld32(k.esp + 4 + 32), fraction_);
      origin_ = {std::bit_cast<float>(k.args[0]), std::bit_cast<float>(k.args[1]), std::bit_cast<float>(k.args[2])};
    });
    linked_ = &fake(guest_addr::InvokeLinked324Slot75, "Linked").does([this](GuestContext& g, const FakeCall& k) {
      // The clearance is read from +32 of the record.
      stf32(k.args[0] + 32, 1.0f);
      g.g_eax = linked_answer_;
    });
    uint32_t base = guest_addr::NodeSetChargeSlot_TrackTarget;
    // The bodies for states 0 to 3: fixed, search, check and idle. The offsets have to equal those
    // the routine compares with, or it would jump to the address instead.
    put_words(guest_data::NodeSetChargeSlot_TrackTarget_JumpTable, {base + 0xD4, base + 0x141, base + 0x258, base + 0x6EF});
    put_floats(guest_data::FloatThree, {2.0f});
    put_floats(guest_data::FloatOneAndHalf, {1.0f});
    put_floats(guest_data::Float_2F0AF0, {0.8f});
    put_floats(guest_data::Float_30ADDC, {400.0f});
    put_floats(guest_data::Float_306484, {1.0f});
    put_floats(guest_data::Float_2F3018, {0.9f});
    put_floats(guest_data::Float_2FE094, {2.0f});
  }
  void track(int32_t state) {
    st32(kSlot + 56, static_cast<uint32_t>(state));
    // A nonzero low byte beforehand, so that AL = 0 afterwards must come from the routine.
    c.g_eax = 0x1234;
    EXPECT_EQ(call_this(NodeSetChargeSlot_TrackTarget, kSlot), 0);
    EXPECT_EQ(c.al(), 0);
  }
  // 1 is not below the limit of 0.9, so nothing is clipped unless a test lowers it.
  float fraction_ = 1.0f;
  uint32_t linked_answer_ = 1;
  std::vector<float> origin_;
  FakeGuestFunction* pose_ = nullptr;
  FakeGuestFunction* cast_ = nullptr;
  FakeGuestFunction* linked_ = nullptr;
};

TEST_F(NodeSetTrackTest, FixedPointWithAndWithoutClip) {
  track(0);
  // The anchor B = F + (0, 0, 0.5, 0) = (1, 0, 0.5, 1).
  EXPECT_EQ(origin_, (std::vector<float>{1.0f, 0.0f, 0.5f}));
  EXPECT_EQ(floats_at(kSlot + 1512, 4), (std::vector<float>{0.0f, 0.0f, -10.5f, 0.0f}));
  EXPECT_EQ(ld32(kSlot + 28), 0u);
  fraction_ = 0.5f;
  // ID 99 finds no object, so the clip skips the clearance test and still clears the ID.
  st32(kSlot + 1508, 99);
  track(0);
  EXPECT_EQ(ld32(kSlot + 28), 1u);
  // B + 0.5 (P - B): P - B = (-1, 0, -11, -1).
  EXPECT_EQ(floats_at(kSlot + 1512, 4), (std::vector<float>{0.5f, 0.0f, -5.0f, 0.5f}));
  EXPECT_EQ(ld32(kSlot + 1508), 0u);
  EXPECT_EQ(floats_at(kSlot + 1528, 1)[0], 6.0f);  // 4 x (1 + 0.5)
  EXPECT_EQ(lds32(kSlot + 56), 0);
}

TEST_F(NodeSetTrackTest, SearchStatePromotesOnReach) {
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);  // nothing selected
  // 0.9 is above the limit of 0.8 and moves the slot to state 2; the 0.5 used further down is not.
  put_floats(kSlot + 228, {0.9f});
  track(1);
  EXPECT_EQ(lds32(kSlot + 56), 2);
  // x = 2 x (0.9 x 0.5) - 1 = -0.1; point = B + (x, 0, -10.5, 0).
  std::vector<float> p = floats_at(kSlot + 1512, 4);
  EXPECT_FLOAT_EQ(p[0], 1.0f + (2.0f * (0.9f * 0.5f) - 1.0f));
  EXPECT_EQ(p[2], -10.0f);
  EXPECT_EQ(floats_at(kSlot + 1528, 1)[0], 3.0f);  // 1 + 4 x 0.5
  put_floats(kSlot + 228, {0.5f});
  track(1);
  EXPECT_EQ(lds32(kSlot + 56), 1);
}

TEST_F(NodeSetTrackTest, CheckStateFallsBack) {
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);  // selection keeps +1508
  // With no object: far, near and behind points return to state 1; one in range in front stays.
  struct Row { float z; int32_t want; };
  // Measured from the anchor at z = 0.5: 30.5 squared is 930.25, above 400; 0.5 squared is 0.25,
  // below 1; z = 5 is in range but behind; z = -5 gives 30.25 in front and passes.
  const Row rows[] = {{-30.0f, 1}, {0.0f, 1}, {5.0f, 1}, {-5.0f, 2}};
  for (const auto& r : rows) {
    put_floats(kSlot + 1512, {1.0f, 0.0f, r.z, 1.0f});
    track(2);
    EXPECT_EQ(lds32(kSlot + 56), r.want) << r.z;
  }
  // A held object near the anchor is kept (the near test needs no object).
  st32(kSlot + 1508, 3);
  place(3, 1.0f, 0.0f, 0.0f);
  track(2);
  EXPECT_EQ(lds32(kSlot + 56), 2);
}

TEST_F(NodeSetTrackTest, IdleStateAndMissingFrameTouchNothing) {
  put_floats(kSlot + 1512, {3.0f, 3.0f, 3.0f, 3.0f});
  // A fraction of 0 would clip if the cast were reached, so an untouched aim point shows an early
  // exit.
  fraction_ = 0.0f;
  track(3);
  EXPECT_EQ(cast_->count(), 0u);
  EXPECT_EQ(floats_at(kSlot + 1512, 1)[0], 3.0f);
  fake(guest_addr::GetActiveCharacterPointPose, "Pose").pops(8).returns(0);
  track(0);
  EXPECT_EQ(floats_at(kSlot + 1512, 1)[0], 3.0f);
  st32(guest_data::ActiveCharacter, 0);
  track(0);
  EXPECT_EQ(floats_at(kSlot + 1512, 1)[0], 3.0f);
}

TEST_F(NodeSetTrackTest, OtherStatesOnlyClipAndForeignBodiesAreJumpedTo) {
  // -1 and 7 both fall outside the table, so no state body runs but the cast does.
  track(-1);
  EXPECT_EQ(cast_->count(), 1u);
  track(7);
  EXPECT_EQ(cast_->count(), 2u);
  auto& foreign = fake(0x5E9000, "Foreign");
  st32(guest_data::NodeSetChargeSlot_TrackTarget_JumpTable + 4, 0x5E9000);
  st32(kSlot + 56, 1);
  EXPECT_EQ(call_this(NodeSetChargeSlot_TrackTarget, kSlot), 0);
  EXPECT_EQ(foreign.count(), 1u);
  // The count stays at 2: a jump to a foreign body leaves out the clip.
  EXPECT_EQ(cast_->count(), 2u);
}

TEST_F(NodeSetTrackTest, ClipWithAnObjectNeedsTheClearance) {
  st32(kSlot + 1508, 3);
  place(3, 1.0f, 0.0f, -9.5f);
  put_floats(kSlot + 1512, {1.0f, 0.0f, -9.5f, 1.0f});  // R = (0, 0, -10, 0), L = 10
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  fraction_ = 0.5f;
  linked_answer_ = 0;
  // State 4 has no body, so the aim point set above reaches the clip unchanged.
  track(4);
  EXPECT_EQ(ld32(kSlot + 28), 0u);
  linked_answer_ = 1;
  fraction_ = 0.85f;  // 2 x 1 < 0.15 x 10 fails
  track(4);
  EXPECT_EQ(ld32(kSlot + 28), 0u);
  fraction_ = 0.5f;   // 2 < 5
  track(4);
  EXPECT_EQ(ld32(kSlot + 28), 1u);
  // Half of R from the anchor: 0.5 - 5 = -4.5.
  EXPECT_EQ(floats_at(kSlot + 1512, 4), (std::vector<float>{1.0f, 0.0f, -4.5f, 1.0f}));
  EXPECT_EQ(ld32(kSlot + 1508), 0u);
  EXPECT_EQ(linked_->calls()[0].args[1], ld32(obj(3) + 4));
}

}  // namespace node_set_target_test
