/*
 * Checks which proxy pairs and scene queries the body and group routines pass on, with the swept
 * collision itself replaced by recording fakes. Bodies and groups are laid out by hand in guest
 * memory, and their vtable slots hold addresses at which fakes are registered, so a virtual call
 * lands in the fake for that slot. The pair tests read the recorded calls back as proxy addresses.
 * The scene-step tests let a query fake write an item count into the query record, since the
 * collision call depends on it.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/float_routines/contact.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/engine/scene_base/contact_query.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"

namespace pair_tests_test {

// The two tables lie 0x100 bytes apart; 27 slots of 4 bytes take 0x6C, so filling one does not
// reach the other.
constexpr uint32_t kBodyVt = 0x560000;
constexpr uint32_t kGroupVt = 0x560100;
constexpr uint32_t kFns = 0x570000;
constexpr uint32_t kRec = 0x5A0000;
constexpr uint32_t kManager = 0x5B0000;

// Gives each slot number its own fake address, 16 bytes apart: fn(22) is 0x570160. Numbers past
// the 27 filled slots stay free for functions that differ between the two vtables.
uint32_t fn(uint32_t slot) { return kFns + 0x10 * slot; }

// A free function, so that the captureless lambda of a fake can call it to write floats into guest
// memory.
void put_floats_at(uint32_t a, std::initializer_list<float> v) {
  uint32_t i = 0;
  for (float f : v) stf32(a + 4 * i++, f);
}

class PairTestsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    st32(guest_data::ActiveAssetManager, kManager);
    for (uint32_t s = 0; s < 27; ++s) {
      // Both vtables get the same address for a slot, so one fake on fn(s) answers for bodies and
      // groups alike; a test tells them apart by the recorded ECX.
      st32(kBodyVt + 4 * s, fn(s));
      st32(kGroupVt + 4 * s, fn(s));
    }
    // Written after the loop so that these entries stand: the type query is the one slot where the
    // two vtables differ, and it is how a routine can recognise a group.
    st32(kBodyVt + 4 * WorldBody::kSlotGetType, fn(30));
    st32(kGroupVt + 4 * WorldBody::kSlotGetType, fn(31));
    fake(fn(30), "BodyType").returns(guest_data::OrientedBody_TypeDescriptor);
    fake(fn(31), "GroupType").returns(guest_data::BodyGroup_TypeDescriptor);
    // Answers with the proxy word stored in the object itself, so each body returns its own proxy
    // and one without a proxy can be built by leaving that word unset.
    fake(fn(22), "GetProxy").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = ld32(k.ecx + RigidBodyExtra::kProxy);
    });
    pair_ = &fake(guest_addr::SweptProxy_CollidePair, "CollidePair").pops(4);
  }
  // A body at `at` with a proxy sphere (0 radius = no proxy).
  uint32_t body(uint32_t at, float x, float r, bool is_active = true) {
    // The proxy goes 0x800 bytes into the body's own address range, so tests name it as body +
    // 0x800 and must keep bodies further apart than that; they use steps of at least 0x1000.
    put_object(at, kBodyVt);
    st8(at + WorldBody::kActive, is_active ? 1 : 0);
    if (r > 0.0f) {
      uint32_t proxy = at + 0x800;
      st32(at + RigidBodyExtra::kProxy, proxy);
      put_floats(proxy + SweptProxy::kCentre, {x, 0.0f, 0.0f, 0.0f});
      stf32(proxy + SweptProxy::kRadius, r);
    }
    return at;
  }
  uint32_t group(uint32_t at, float x, float r, std::initializer_list<uint32_t> members) {
    put_object(at, kGroupVt);
    st8(at + WorldBody::kActive, 1);
    // Five floats in a row: the centre's four and then the radius, which therefore sits 16 bytes
    // after kSphereCentre.
    put_floats(at + BodyGroupFields::kSphereCentre, {x, 0.0f, 0.0f, 0.0f, r});
    uint32_t arr = at + 0x400;
    uint32_t i = 0;
    // Zero entries are stored and counted like any other, which lets tests put an empty place
    // among the members.
    for (uint32_t m : members) st32(arr + 4 * i++, m);
    // The array header is made exactly full: i is both capacity and count, with a growth step of 4
    // between them and the entries' address last.
    put_words(at + BodyGroupFields::kMembers, {i, 4, i, arr});
    return at;
  }
  // Turns the recorded collision calls into (ECX, first argument) pairs in call order, so a
  // comparison checks the number of calls, their order and which proxy took which role.
  std::vector<std::pair<uint32_t, uint32_t>> pairs() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t i = 0; i < pair_->count(); ++i) out.push_back({pair_->call(i).ecx, pair_->call(i).args[0]});
    return out;
  }
  // Points at the fake set up in SetUp. Its record grows over a whole test, so a test with several
  // phases clears it between them.
  FakeGuestFunction* pair_;
};

// The group's sphere is tried first, then its members one by one; each member that overlaps is
// collided as ECX with the body's proxy as the argument.
TEST_F(PairTestsTest, GroupAgainstBodyTestsOverlappingMembers) {
  uint32_t b = body(0x500000, 0.0f, 1.0f);
  uint32_t m1 = body(0x510000, 1.5f, 1.0f);
  uint32_t m2 = body(0x511000, 0.0f, 0.0f);  // no proxy
  uint32_t m3 = body(0x512000, 2.0f, 1.0f);  // touching exactly
  uint32_t g = group(0x520000, 1.0f, 2.0f, {m1, 0, m2, m3});
  // The result of call_this is the number of argument bytes the callee popped. The spheres here
  // are 1 apart with radii 2 and 1, so the members get tested: m1 gives 2.25 < 4 and is collided,
  // m3 gives 4 < 4 and is not.
  EXPECT_EQ(call_this(BodyGroup_CollideBody, g, b), 4);
  EXPECT_EQ(pairs(), (std::vector<std::pair<uint32_t, uint32_t>>{{m1 + 0x800, b + 0x800}}));
  // Both inactive: nothing.
  pair_->clear();
  st8(g + WorldBody::kActive, 0);
  st8(b + WorldBody::kActive, 0);
  call_this(BodyGroup_CollideBody, g, b);
  EXPECT_EQ(pair_->count(), 0u);
  // Group sphere out of reach: nothing.
  st8(b + WorldBody::kActive, 1);
  stf32(g + BodyGroupFields::kSphereCentre, 10.0f);
  call_this(BodyGroup_CollideBody, g, b);
  EXPECT_EQ(pair_->count(), 0u);
}

// The roles are turned round here compared with a group against a body: the second group's member
// is ECX and the first group's member is the argument.
TEST_F(PairTestsTest, GroupAgainstGroup) {
  uint32_t a1 = body(0x510000, 0.0f, 1.0f);
  uint32_t b1 = body(0x530000, 1.0f, 1.0f);
  uint32_t ga = group(0x520000, 0.0f, 1.0f, {0, a1});
  uint32_t gb = group(0x540000, 1.0f, 1.0f, {b1});
  EXPECT_EQ(call_this(BodyGroup_CollideGroup, ga, gb), 4);
  EXPECT_EQ(pairs(), (std::vector<std::pair<uint32_t, uint32_t>>{{b1 + 0x800, a1 + 0x800}}));
  pair_->clear();
  // The members still overlap at 0 and 1, so it is the group spheres, 2 apart with radii 1 and 1,
  // that must stop the test.
  stf32(gb + BodyGroupFields::kSphereCentre, 2.0f);  // touching: no test
  call_this(BodyGroup_CollideGroup, ga, gb);
  EXPECT_EQ(pair_->count(), 0u);
}

// One active side is enough: a group at rest against an active body and an active group against
// a body at rest are collided like two active ones; only two at rest are passed over. The same
// holds for two groups.
TEST_F(PairTestsTest, OneActiveSideIsEnough) {
  struct Case {
    bool first_active, second_active, pair;
  };
  const Case cases[] = {
      {true, false, true}, {false, true, true}, {true, true, true}, {false, false, false}};
  using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.first_active << k.second_active);
    uint32_t b = body(0x500000, 0.0f, 1.0f, k.second_active);
    // The member stays active in every case, so the last case shows that the group's own flag
    // decides and not its member's.
    uint32_t m = body(0x510000, 1.5f, 1.0f);
    uint32_t g = group(0x520000, 1.0f, 2.0f, {m});
    st8(g + WorldBody::kActive, k.first_active ? 1 : 0);
    // Group against body; then group against group, the first group's member m against the
    // second group's member b.
    uint32_t gb = group(0x540000, 0.0f, 1.0f, {b});
    // Must follow group(), which marks each group it builds as active.
    st8(gb + WorldBody::kActive, k.second_active ? 1 : 0);
    const struct {
      GuestFn fn;
      uint32_t other;
      Pairs want;
    } calls[] = {{BodyGroup_CollideBody, b, {{m + 0x800, b + 0x800}}},
                 {BodyGroup_CollideGroup, gb, {{b + 0x800, m + 0x800}}}};
    for (const auto& call : calls) {
      pair_->clear();
      EXPECT_EQ(call_this(call.fn, g, call.other), 4);
      EXPECT_EQ(pairs(), k.pair ? call.want : Pairs{});
    }
  }
}

// The offset's squared length and the summed radii's square are compared as the x87 holds them.
// Radii 1 and 2^-24 a distance 1 apart: at 24 bits the sum rounds to 1 and the spheres only
// touch, at 53 bits they overlap by 2^-23. At 2^70 apart with radii 2^70 and 2^69 both squares
// pass the float range, where floats would compare two infinities.
TEST_F(PairTestsTest, MemberSpheresCompareTheUnroundedSquares) {
  // Bits 8 and 9 of the control word set the x87 precision: 0x007F has both clear for 24 bits,
  // 0x037F has both set for the widest setting.
  struct Case {
    uint32_t cw;
    float member_r, body_x, body_r, group_x;
    bool pair;
  };
  const Case cases[] = {
      {0x007F, 1.0f, 1.0f, 0x1p-24f, 0.0f, false},
      {0x037F, 1.0f, 1.0f, 0x1p-24f, 0.0f, true},
      {0x007F, 0x1p70f, 0x1p70f, 0x1p69f, 0x1p70f, true},
      {0x037F, 0x1p70f, 0x1p70f, 0x1p69f, 0x1p70f, true},
  };
  for (const Case& k : cases) {
    uint32_t m = body(0x510000, 0.0f, k.member_r);
    uint32_t b = body(0x500000, k.body_x, k.body_r);
    // The group's sphere must pass so that the member test decides. In the large cases the group
    // is centred on the body, a distance of 0, while the member is 2^70 away: 2^140 against 2.25 x
    // 2^140, both beyond a float.
    uint32_t g = group(0x520000, k.group_x, 4.0f, {m});
    pair_->clear();
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(BodyGroup_CollideBody, g, b), 4);
    EXPECT_EQ(pair_->count(), k.pair ? 1u : 0u) << std::hex << k.cw << " " << k.body_x;
  }
}

// Side 0 means there is nothing to test against yet: the participant writes its data into the
// record and answers 1 in EAX.
TEST_F(PairTestsTest, FirstParticipantEntersItself) {
  uint32_t owner = 0x5C0000;
  uint32_t t = body(0x500000, 0.0f, 1.0f);
  st32(t + WorldBody::kSceneObject, owner);
  st16(t + BodyGroups::kGroup, 3);
  st16(t + BodyGroups::kWord62, 9);
  stf32(t + RigidBody::kMass, 2.5f);
  put_floats(t + RigidBody::kVelocity, {1.0f, 2.0f, 3.0f, 4.0f});
  auto& fill = fake(guest_addr::ContactSource_StoreSide, "FillProxy").pops(4);
  st8(kRec + ContactRecord::kSide, 0);
  EXPECT_EQ(call_this(OrientedBody_AddToPair, t, kRec), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kRec + BodyPairFields::kOwner), owner);
  // The record keeps the address of the owner's matrix, not a copy of its values.
  EXPECT_EQ(ld32(kRec + BodyPairFields::kOwnerMatrix), owner + SceneNode::kWorld);
  EXPECT_EQ(ld16(kRec + BodyPairFields::kGroup), 3u);
  EXPECT_EQ(ld16(kRec + BodyPairFields::kWord62), 9u);
  EXPECT_EQ(ldf32(kRec + ContactRecord::kWeight), 2.5f);
  EXPECT_EQ(floats_at(kRec + ContactRecord::kSideVelocity, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  ASSERT_EQ(fill.count(), 1u);
  EXPECT_EQ(fill.call(0).ecx, t + 0x800);
  EXPECT_EQ(fill.call(0).args[0], kRec);
  // A group enters with zero weight, velocity and shape count, and always answers 1.
  uint32_t g = group(0x520000, 0.0f, 1.0f, {});
  st32(g + WorldBody::kSceneObject, owner);
  // Starts from a nonzero count to show that it gets cleared. The write is four bytes long while
  // the count is one byte, so the side is stored after it and is 0 whatever the write covered.
  put_words(kRec + ContactRecord::kShapeCount, {0xFFFFFFFFu});
  st8(kRec + ContactRecord::kSide, 0);
  call_this(BodyGroup_AddToPair, g, kRec);
  EXPECT_EQ(c.g_eax, 1u);
  // Compared as a raw word, so the weight must be +0.0; -0.0 would read as 0x80000000.
  EXPECT_EQ(ld32(kRec + ContactRecord::kWeight), 0u);
  EXPECT_EQ(floats_at(kRec + ContactRecord::kSideVelocity, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld8(kRec + ContactRecord::kShapeCount), 0u);
  // No proxy: an oriented body does not enter.
  uint32_t bare = body(0x501000, 0.0f, 0.0f);
  // A marker value: a body that answers 0 must leave the record's owner as it was.
  put_words(kRec + BodyPairFields::kOwner, {0x77});
  call_this(OrientedBody_AddToPair, bare, kRec);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kRec + BodyPairFields::kOwner), 0x77u);
}

// On side 1 the first body is reached through the record's owner, and the collision runs at once;
// EAX is then 0, since the second participant does not enter the record.
TEST_F(PairTestsTest, SecondParticipantIsTestedAgainstTheFirst) {
  uint32_t owner = 0x5C0000;
  uint32_t first = body(0x500000, 0.0f, 1.0f);
  uint32_t second = body(0x510000, 1.0f, 1.0f);
  st32(owner + CollisionOwner::kBody, first);
  st32(kRec + BodyPairFields::kOwner, owner);
  st8(kRec + ContactRecord::kSide, 1);
  struct Case {
    uint16_t a, b;
    bool tested;
  } cases[] = {{3, 5, false}, {3, 3, true}, {0, 5, true}, {5, 0, true}};
  // Two group numbers keep a pair apart when both are nonzero and differ, as 3 and 5 do; a 0 on
  // either side lets the pair through.
  for (const Case& k : cases) {
    pair_->clear();
    st16(kRec + BodyPairFields::kGroup, k.a);
    st16(second + BodyGroups::kGroup, k.b);
    EXPECT_EQ(call_this(OrientedBody_AddToPair, second, kRec), 4);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(pair_->count(), k.tested ? 1u : 0u) << k.a << "/" << k.b;
  }
  // These calls come from the last case, 5 against 0. The second participant's proxy is ECX and
  // the first's is the argument.
  EXPECT_EQ(pairs()[0], (std::make_pair(second + 0x800, first + 0x800)));
  // Both inactive: no search.
  st16(kRec + BodyPairFields::kGroup, 0);
  st8(first + WorldBody::kActive, 0);
  st8(second + WorldBody::kActive, 0);
  pair_->clear();
  call_this(OrientedBody_AddToPair, second, kRec);
  EXPECT_EQ(pair_->count(), 0u);
  // A group first: the group tests the body.
  uint32_t g = group(0x520000, 0.0f, 5.0f, {});
  st32(owner + CollisionOwner::kBody, g);
  // Replaces the group routine by a fake, so that this step checks the hand-over and not the
  // member tests. The second body is still inactive; the new group is active.
  auto& collide_body = fake(guest_addr::BodyGroup_CollideBody, "CollideBody").pops(4);
  call_this(OrientedBody_AddToPair, second, kRec);
  EXPECT_EQ(c.g_eax, 0u);
  ASSERT_EQ(collide_body.count(), 1u);
  EXPECT_EQ(collide_body.call(0).ecx, g);
  EXPECT_EQ(collide_body.call(0).args[0], second);
  // No first body: the second enters as participant 1.
  st32(owner + CollisionOwner::kBody, 0);
  fake(guest_addr::ContactSource_StoreSide, "FillProxy").pops(4);
  call_this(OrientedBody_AddToPair, second, kRec);
  EXPECT_EQ(c.g_eax, 1u);
}

// Fixes the order of the step: prepare, initialise and fill the query record, gather from the
// asset manager, then collide the proxy with what was gathered.
TEST_F(PairTestsTest, BodySceneStepCollectsAroundTheBody) {
  uint32_t t = body(0x500000, 0.0f, 1.0f);
  uint32_t owner = 0x5C0000;
  st32(t + WorldBody::kSceneObject, owner);
  fake(fn(25), "Prepare").pops(4);
  fake(guest_addr::ContactQuery_Init, "PoolInit");
  auto& fill = fake(fn(23), "FillQuery").pops(8);
  fake(guest_addr::AssetManager_VolumeQueryPackage, "AtPoint").pops(4);
  auto& copy = fake(guest_addr::AssetManager_VolumeQueryObjects, "Copy").pops(8).does([](GuestContext&,
                                                                                        const FakeCall& k) {
    // Without a nonzero count the step would not reach CollideScene. The fake stands in for a
    // query that found two items.
    st32(k.args[0] + ContactQuery::kInstanceCount, 2);
  });
  auto& scene = fake(guest_addr::SweptProxy_CollideScene, "CollideScene").pops(8);
  EXPECT_EQ(call_this(OrientedBody_StepAgainstScene, t, 0.25f), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Prepare", "PoolInit", "FillQuery", "AtPoint", "Copy",
                                                  "CollideScene"}));
  // The query record's address is not known beforehand, so it is taken from the fill call and must
  // turn up again as CollideScene's first argument.
  uint32_t q = fill.call(0).args[0];
  EXPECT_EQ(fill.call(0).args[1], 2u);
  EXPECT_EQ(copy.call(0).ecx, kManager);
  EXPECT_EQ(copy.call(0).args[1], owner);
  EXPECT_EQ(scene.call(0).ecx, t + 0x800);
  EXPECT_EQ(scene.call(0).args[0], q);
  EXPECT_EQ(scene.call(0).arg_f32(1), 0.25f);
}

// A body with a placement has its query answered by the object found under its id in the package,
// through that object's slot 11.
TEST_F(PairTestsTest, PlacedBodyAsksItsPlacedObject) {
  uint32_t t = body(0x500000, 0.0f, 1.0f);
  uint32_t placement = 0x5D0000, package = 0x5D1000, root = 0x5D2000, object = 0x5D3000;
  st32(t + WorldBody::kPlacement, placement);
  st32(placement + BodyPlacement::kPackage, package);
  st32(placement + BodyPlacement::kId, 0x2000005);
  for (uint32_t i = 0; i < 16; ++i) stf32(placement + BodyPlacement::kMatrix + 4 * i, static_cast<float>(i));
  st32(package + PackageFile::kDataPackage, root);
  // The entries word holds an offset counted from its own address, so the entries begin at root +
  // kEntries + 0x100.
  st32(root + PackageModels::kEntries, 0x100);
  st32(root + PackageModels::kEntries + 0x100 + PackageModels::kEntrySize * 2 + PackageModels::kEntryObject, object);
  put_object(object, kBodyVt);
  fake(fn(25), "Prepare").pops(4);
  fake(guest_addr::ContactQuery_Init, "PoolInit");
  fake(fn(23), "FillQuery").pops(8);
  // The result 2 is an entry index and matches the entry written above at kEntrySize * 2.
  auto& find = fake(guest_addr::IdTable_Find, "Find").returns(2);
  auto& query = fake(fn(11), "ObjectQuery").pops(16);
  auto& scene = fake(guest_addr::SweptProxy_CollideScene, "CollideScene").pops(8);
  call_this(OrientedBody_StepAgainstScene, t, 0.25f);
  EXPECT_EQ(find.call(0).args[0], 0x2000005u);
  EXPECT_EQ(find.call(0).args[1], root + PackageModels::kTable);
  EXPECT_EQ(find.call(0).args[2], 20u);
  ASSERT_EQ(query.count(), 1u);
  EXPECT_EQ(query.call(0).ecx, object);
  uint32_t q = query.call(0).args[0];
  EXPECT_EQ((std::vector<uint32_t>{query.call(0).args[1], query.call(0).args[2], query.call(0).args[3]}),
            (std::vector<uint32_t>{0, 1, 0}));
  EXPECT_EQ(scene.count(), 0u);  // the query record holds no items
  (void)q;
  // Not found: nothing asked.
  find.returns(0xFFFFFFFFu);
  query.clear();
  call_this(OrientedBody_StepAgainstScene, t, 0.25f);
  EXPECT_EQ(query.count(), 0u);
}

// Empty, inactive and excluded members are passed over before Prepare. A member without a proxy is
// still prepared but not collided, hence two Prepare calls and one CollideScene call.
TEST_F(PairTestsTest, GroupSceneStepFitsTheSphereAndRunsTakingPartMembers) {
  uint32_t m1 = body(0x510000, 0.0f, 1.0f);
  uint32_t m2 = body(0x511000, 0.0f, 1.0f, false);  // inactive
  uint32_t m3 = body(0x512000, 0.0f, 1.0f);
  st8(m3 + WorldBody::kFlags, WorldBody::kExcluded);
  uint32_t m4 = body(0x513000, 0.0f, 0.0f);  // no proxy
  uint32_t g = group(0x520000, 0.0f, 1.0f, {m1, 0, m2, m3, m4});
  auto& prepare = fake(fn(25), "Prepare").pops(4);
  fake(guest_addr::ContactQuery_Init, "PoolInit");
  fake(guest_addr::BodyGroup_FitBoundingSphere, "Fit").pops(8).does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(k.args[1], 2u);
    // Writes the fitted sphere into the query record; the step must copy these five floats into
    // the group's own sphere.
    put_floats_at(k.args[0] + ContactQuery::kCentre, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
  });
  fake(guest_addr::AssetManager_VolumeQueryPackage, "AtPoint").pops(4).does([](GuestContext&, const FakeCall& k) {
    // One found item is enough for the step to go on to the members' collisions.
    st32(k.args[0] + ContactQuery::kInstanceCount, 1);
  });
  fake(guest_addr::AssetManager_VolumeQueryObjects, "Copy").pops(8);
  auto& scene = fake(guest_addr::SweptProxy_CollideScene, "CollideScene").pops(8);
  call_this(BodyGroup_StepAgainstScene, g, 0.5f);
  ASSERT_EQ(prepare.count(), 2u);
  EXPECT_EQ(prepare.call(0).ecx, m1);
  EXPECT_EQ(prepare.call(1).ecx, m4);
  EXPECT_EQ(floats_at(g + BodyGroupFields::kSphereCentre, 5), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f, 5.0f}));
  ASSERT_EQ(scene.count(), 1u);
  EXPECT_EQ(scene.call(0).ecx, m1 + 0x800);
}

}  // namespace pair_tests_test
