/*
 * Runs SweptProxy_CollideScene against hand-laid guest memory, with the routines it calls replaced
 * by fakes. A fake contact query notes the pose, centre and first shape's kind it is handed, then
 * writes the scripted contacts for that call; a fake append copies out the records the routine
 * posts. The tests set up a proxy, a body and three shapes, call collide(), and check the number
 * and position of the poses, the choice of contacts, and the points and directions in the records.
 * Some cases repeat at two x87 control words and compare bit patterns, because the precision of
 * intermediates changes the last digits.
 */
#include <bit>
#include <functional>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/float_routines/constraint.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/engine/large_routine_driver/shapes.h"
#include "title/engine/large_routine_driver/sweep_fraction_cases.h"
#include "title/engine/scene_base/contact_query.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace collide_scene_test {

// Guest addresses of the objects under test, spaced so that they cannot overlap: three 64-byte
// shapes end at 0x5200C0, well below the depths at 0x521000.
constexpr uint32_t kP = 0x500000;
constexpr uint32_t kBody = 0x510000;
constexpr uint32_t kShapes = 0x520000;
constexpr uint32_t kDepths = 0x521000;
constexpr uint32_t kQ = 0x530000;
constexpr uint32_t kContacts = 0x540000;
constexpr uint32_t kSurfaces = 0x548000;
constexpr uint32_t kWorld = 0x550000;
constexpr uint32_t kBodyVt = 0x560000;
constexpr uint32_t kFns = 0x570000;

// One scripted contact, lying wholly on the y axis: x and z of the normal and of both points are
// 0. add_contact turns it into a guest contact entry.
struct SceneHit {
  uint32_t shape;
  float depth;
  float ay;  // point A (0, ay, 0); point B (0, by, 0)
  float by;
  float ny;
  // Shares a byte with the shape index in the guest entry, so the index has to stay below 0x80.
  uint8_t flags = 0;  // bit 7: reversed normal
  uint16_t surface = 0;
};

// What one append call was given, copied during the call so that the checks don't depend on the
// record's memory afterwards. The eight floats are the contact point (0 to 3) and the push-out
// direction (4 to 7).
struct Posted {
  std::vector<float> floats;
  uint32_t body, shape, kind;
};

class CollideSceneTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::ContactCandidate_EmptyDepth, -1.0f);
    stf32(guest_data::SceneContact_ReflectLimit, 0.0f);
    stf32(guest_data::SceneContact_SegmentEndCos, -0.01f);
    // Gives each of the 27 virtual slots its own address, 0x10 apart, so a call through slot 8
    // lands at kFns + 0x80, where a fake is installed below.
    for (uint32_t s = 0; s < 27; ++s) st32(kBodyVt + 4 * s, kFns + 0x10 * s);
    put_object(kBody, kBodyVt);
    st32(kBody + WorldBody::kWorld, kWorld);
    put_floats(kBody + RigidBody::kOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
    st32(kP + SweptProxy::kShapes, kShapes);
    st32(kP + SweptProxy::kDepths, kDepths);
    st32(kP + SweptProxy::kContactLimit, 8);
    stf32(kP + SweptProxy::kRadius, 2.0f);
    st32(kQ + ContactQuery::kContacts, kContacts);
    // Three shapes of kind 0, 64 bytes apart, each centred on the origin with size 1 in its fifth
    // float. Tests that need another form overwrite the first one.
    for (uint32_t i = 0; i < 3; ++i) put_floats(kShapes + 64 * i, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f});
    st32(kP + SweptProxy::kShapeCount, 3);
    // Writes an identity matrix whatever the quaternion (elements 0, 5, 10 and 15 are 1), so the
    // poses the query sees differ only by their translation.
    fake(guest_addr::QuatToMatrix, "QuatToMatrix")
        .pops(4)
        .does([](GuestContext&, const FakeCall& k) {
          for (uint32_t i = 0; i < 16; ++i) stf32(k.ecx + 4 * i, (i % 5) == 0 ? 1.0f : 0.0f);
        });
    // Returns the identity rotation. The pointer is kept so that tests can count the calls or swap
    // in another behaviour.
    angles_ = &fake(guest_addr::QuatFromAxisAngleB, "FromAxisAngle")
                   .pops(4)
                   .does([](GuestContext&, const FakeCall& k) {
                     put_floats_at(k.ecx, {0.0f, 0.0f, 0.0f, 1.0f});
                   });
    fake(guest_addr::Shape_DispatchByKind, "Dispatch").pops(4);
    // Reads the size where each layout holds it: at +32 for kind 1, whose record has two vectors
    // first, and at +16 otherwise.
    fake(guest_addr::Shape_GetSize, "Size").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(
          static_cast<double>(ldf32(k.ecx + (ld32(k.ecx + ShapeRecord::kKind) == 1 ? 32u : 16u))));
    });
    fake(guest_addr::Shape_GetOrigin, "Origin")
        .pops(4)
        .does([](GuestContext& g, const FakeCall& k) {
          guest_copy(k.args[0], k.ecx, 16);
          g.g_eax = k.args[0];
        });
    // Records its input before adding contacts, so the recorded state is what the routine
    // prepared. The float offset 48 is the matrix's fourth row, the translation.
    query_ = &fake(guest_addr::ContactQuery_ProcessInstances, "Query")
                  .does([this](GuestContext&, const FakeCall&) {
                    poses_.push_back(floats_at(kQ + ContactQuery::kPlacement + 48, 4));
                    centres_.push_back(floats_at(kQ + ContactQuery::kCentre, 5));
                    kinds_.push_back(ld32(kShapes + ShapeRecord::kKind));
                    // The script index comes from the number of recorded poses, so clearing poses_
                    // also rewinds the script. A test that calls collide() again and wants the
                    // same contacts must clear it first; calls past the script's end add nothing.
                    size_t call = poses_.size() - 1;
                    if (call < script_.size()) {
                      for (const SceneHit& h : script_[call]) add_contact(h);
                    }
                  });
    slot8_ = &fake(kFns + 0x10 * 8, "SceneContact").pops(4);
    fake(guest_addr::ConstraintList_Append, "Append")
        .pops(8)
        .does([this](GuestContext&, const FakeCall& k) {
          // Records must go to the world's per-step list, the one that the constraint driver
          // empties after solving.
          EXPECT_EQ(k.ecx, kWorld + DynamicsWorld::kStepRecords);
          posted_.push_back({floats_at(k.args[0], 8), ld32(k.args[0] + 32), ld32(k.args[0] + 36),
                             ld32(k.args[0] + 60)});
        });
  }
  // Static, so that the rotation fake can call it from a lambda that captures nothing.
  static void put_floats_at(uint32_t a, std::initializer_list<float> v) {
    uint32_t i = 0;
    for (float f : v) stf32(a + 4 * i++, f);
  }
  // Appends at the query's current count and then raises it, so several hits in one script entry
  // fill consecutive entries. Each entry starts with the normal, then point A at +16 and point B
  // at +32.
  void add_contact(const SceneHit& h) {
    uint32_t n = ld32(kQ + ContactQuery::kContactCount);
    uint32_t e = kContacts + SceneContact::kSize * n;
    put_floats(e, {0.0f, h.ny, 0.0f, 0.0f, 0.0f, h.ay, 0.0f, 0.0f, 0.0f, h.by, 0.0f, 0.0f});
    st32(e + SceneContact::kSurfaces, kSurfaces);
    stf32(e + SceneContact::kDepth, h.depth);
    st16(e + SceneContact::kSurface, h.surface);
    st8(e + SceneContact::kShape, static_cast<uint8_t>(h.shape | h.flags));
    st32(kQ + ContactQuery::kContactCount, n + 1);
  }
  int collide() { return call_this(SweptProxy_CollideScene, kP, kQ, 0.25f); }
  std::vector<std::vector<SceneHit>> script_;
  std::vector<std::vector<float>> poses_, centres_;
  std::vector<uint32_t> kinds_;
  std::vector<Posted> posted_;
  FakeGuestFunction *angles_, *query_, *slot8_;
};

TEST_F(CollideSceneTest, EndPoseOfAPlainBody) {
  st32(kP + SweptProxy::kBody, kBody);
  put_floats(kBody + RigidBody::kPosition, {1.0f, 2.0f, 3.0f, 0.0f});
  put_floats(kP, {4.0f, 5.0f, 6.0f, 7.0f});
  put_floats(kDepths, {9.0f});
  // A stale count from an earlier query. Nothing may be posted from it, so the routine has to
  // clear it before the query runs.
  st32(kQ + ContactQuery::kContactCount, 5);
  EXPECT_EQ(collide(), 8);
  ASSERT_EQ(query_->count(), 1u);
  EXPECT_EQ(poses_[0], (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  // With no sub-steps the centre is the proxy's own first vector, unrelated to the body's
  // position; the fifth float is the radius.
  EXPECT_EQ(centres_[0], (std::vector<float>{4.0f, 5.0f, 6.0f, 7.0f, 2.0f}));
  EXPECT_EQ(ld8(kQ + ContactQuery::kShapeCount), 3u);
  EXPECT_EQ(ld32(kQ + ContactQuery::kShapes), kShapes);
  EXPECT_EQ(ldf32(kDepths), 9.0f);  // no contact: the depths stay
  EXPECT_TRUE(posted_.empty());
}

TEST_F(CollideSceneTest, RotatingSweepTestsEveryPoseAndSkipsShapesInContact) {
  st32(kP + SweptProxy::kOriented, kBody);
  // Two sub-steps give three poses. Pose k lies back along the displacement by the fraction (2 -
  // k) / 3, so with x = 10 and a displacement of 3 the poses are at 8, 9 and 10, ending at the
  // body's position.
  st32(kP + SweptProxy::kSubSteps, 2);
  put_floats(kBody + RigidBody::kPosition, {10.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kP + SweptProxy::kDisplacement, {3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 3.0f});
  script_ = {{{0, 0.25f, 1.0f, 0.0f, 1.0f}}};
  collide();
  ASSERT_EQ(query_->count(), 3u);
  EXPECT_EQ(poses_[0][0], 8.0f);
  EXPECT_EQ(poses_[1][0], 9.0f);
  EXPECT_EQ(poses_[2][0], 10.0f);
  ASSERT_EQ(angles_->count(), 3u);
  // Shape 0 touches at the first pose, so its kind reads 10 during the later queries, which takes
  // it out of them. The change is temporary, hence the check that the kind is 0 again afterwards.
  EXPECT_EQ(kinds_, (std::vector<uint32_t>{0, 10, 10}));
  EXPECT_EQ(ld32(kShapes + ShapeRecord::kKind), 0u);  // restored
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].body, kBody);
  EXPECT_EQ(posted_[0].kind, 2u);
  EXPECT_EQ(slot8_->count(), 1u);
  EXPECT_EQ(slot8_->call(0).args[0], kContacts);
}

// The pose's orientation q x dq with each component's terms in the order of q's components
// (w, x, y, z), each product and sum an x87 step until the component is stored. Worked out with
// exact fractions: at 0x007F the other order ends y and z one unit off; at 0x037F the kept
// products and sums end every component away from what float steps give.
TEST_F(CollideSceneTest, PoseOrientationSumsItsTermsInTheWrittenOrder) {
  st32(kP + SweptProxy::kOriented, kBody);
  st32(kP + SweptProxy::kSubSteps, 1);
  put_words(kBody + RigidBody::kOrientation, {0x3F3A05BDu, 0x3EC8E7CFu, 0xBEF49E38u, 0xBE887FDAu});
  // Supplies a fixed dq as raw words, so the product under test doesn't depend on how a rotation
  // is computed from an angle.
  angles_->does([this](GuestContext&, const FakeCall& k) {
    put_words(k.ecx, {0xBF2A7977u, 0x3F0B3B72u, 0x3D857F9Bu, 0x3F0EE048u});
  });
  std::vector<uint32_t> q;
  // Replaces the fixture's fake to capture the quaternion passed in, which is the product being
  // checked, while still producing the identity matrix.
  fake(guest_addr::QuatToMatrix, "QuatToMatrix")
      .pops(4)
      .does([&q](GuestContext&, const FakeCall& k) {
        for (uint32_t i = 0; i < 4; ++i) q.push_back(ld32(k.args[0] + 4 * i));
        for (uint32_t i = 0; i < 16; ++i) stf32(k.ecx + 4 * i, (i % 5) == 0 ? 1.0f : 0.0f);
      });
  // The control word's precision field (bits 8 and 9) is 0 in 0x007F, which rounds each step to 24
  // bits, and 3 in 0x037F, which keeps wider intermediates. The expected components differ by one
  // unit between the two.
  for (const auto& [cw, product] :
       {std::pair{0x007Fu,
                  std::vector<uint32_t>{0x3F5E56A1u, 0x3EB08830u, 0x3EBEB602u, 0x3E1C7E47u}},
        std::pair{0x037Fu,
                  std::vector<uint32_t>{0x3F5E56A2u, 0x3EB0882Fu, 0x3EBEB601u, 0x3E1C7E48u}}}) {
    q.clear();
    c.g_fpu_cw = cw;
    collide();
    ASSERT_EQ(q.size(), 8u);  // two poses
    EXPECT_EQ(std::vector<uint32_t>(q.begin(), q.begin() + 4), product) << std::hex << cw;
    // The second pose has the same product although its fraction is 0, because the fake returns
    // the same dq for both.
    EXPECT_EQ(std::vector<uint32_t>(q.begin() + 4, q.end()), product) << std::hex << cw;
  }
}

TEST_F(CollideSceneTest, PlainSweepStopsAtTheFirstTouchingPose) {
  st32(kP + SweptProxy::kBody, kBody);
  st32(kP + SweptProxy::kSubSteps, 4);
  put_floats(kBody + RigidBody::kPosition, {10.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kP + SweptProxy::kOffset, {0.0f, 1.0f, 0.0f, 0.0f});
  put_floats(kP + SweptProxy::kDisplacement, {5.0f, 0.0f, 0.0f, 0.0f});
  // No contact at the first pose and one at the second. Without an oriented body the sweep ends
  // there, so two of the five possible poses are queried.
  script_ = {{}, {{1, 0.25f, 1.0f, 0.0f, 1.0f}}};
  collide();
  ASSERT_EQ(query_->count(), 2u);
  EXPECT_EQ(poses_[1], (std::vector<float>{7.0f, 0.0f, 0.0f, 1.0f}));  // u = 3/5
  // During a sweep the centre is the pose's position plus the proxy's offset: (7, 0, 0) + (0, 1,
  // 0).
  EXPECT_EQ(centres_[1], (std::vector<float>{7.0f, 1.0f, 0.0f, 0.0f, 2.0f}));
  EXPECT_EQ(slot8_->count(), 0u);  // no oriented body
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].body, kBody);
  EXPECT_EQ(posted_[0].shape, 1u);
}

// The poses of the sweep fraction's cases (sweep_fraction_cases.h), n being the pose count: a
// plain body's first pose, an oriented body's angles, the last pose's being -0 at both words.
TEST_F(CollideSceneTest, PosesAtEachPrecision) {
  namespace cases = sweep_fraction_cases;
  st32(kP + SweptProxy::kBody, kBody);
  for (const cases::Plain& k : cases::kPlain) {
    st32(kP + SweptProxy::kSubSteps, k.n);
    put_floats(kBody + RigidBody::kPosition, {k.position, 0.0f, 0.0f, 0.0f});
    put_floats(kP + SweptProxy::kDisplacement, {k.d, 0.0f, 0.0f, 0.0f});
    for (const auto& [cw, x] : {std::pair{0x037Fu, k.wide}, std::pair{0x007Fu, k.single}}) {
      poses_.clear();
      c.g_fpu_cw = cw;
      EXPECT_EQ(collide(), 8);
      ASSERT_FALSE(poses_.empty());
      EXPECT_EQ(bits(poses_[0][0]), x) << k.position << " " << std::hex << cw;
    }
  }
  st32(kP + SweptProxy::kOriented, kBody);
  st32(kP + SweptProxy::kSubSteps, cases::kAngleSteps);
  put_floats(kP + SweptProxy::kRotation, {0.0f, 1.0f, 0.0f, cases::kAngle});
  std::vector<uint32_t> angles;
  angles_->does([&](GuestContext&, const FakeCall& k) {
    // Takes the angle from the w of the axis-angle argument at call time, as raw bits, so that -0
    // and +0 stay distinct.
    angles.push_back(ld32(k.args[0] + Vec4::kW));
    put_floats_at(k.ecx, {0.0f, 0.0f, 0.0f, 1.0f});
  });
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    angles.clear();
    c.g_fpu_cw = cw;
    collide();
    std::vector<uint32_t> want = cw == 0x037F ? cases::kAnglesWide : cases::kAnglesSingle;
    // The last pose's fraction is 0, which leaves a negative zero. A float comparison would accept
    // +0 here; comparing the words doesn't.
    want.push_back(0x80000000);
    EXPECT_EQ(angles, want) << std::hex << cw;
  }
}

TEST_F(CollideSceneTest, DeepestShapesGiveRecordsFromTheShallowest) {
  st32(kP + SweptProxy::kOriented, kBody);
  // Shape 0 is hit twice, and its larger depth, 0.5, is the one kept. Shape 1 touches at depth 0
  // and gets no record. Records come out by rising depth, shape 0 (0.5) before shape 2 (0.8),
  // while the slot 8 call receives the deepest contact of all.
  script_ = {{{0, 0.3f, 1.0f, 0.0f, 1.0f},
              {1, 0.0f, 1.0f, 0.0f, 1.0f},
              {2, 0.8f, 3.0f, 1.0f, 1.0f},
              {0, 0.5f, 2.0f, 1.0f, 1.0f}}};
  collide();
  EXPECT_EQ(floats_at(kDepths, 3), (std::vector<float>{0.5f, 0.0f, 0.8f}));
  ASSERT_EQ(slot8_->count(), 1u);
  EXPECT_EQ(slot8_->call(0).args[0], kContacts + 2 * SceneContact::kSize);  // shape 2's contact
  ASSERT_EQ(posted_.size(), 2u);
  EXPECT_EQ(posted_[0].shape, 0u);
  EXPECT_EQ(posted_[1].shape, 2u);
  // Shape 0: its last contact's point A (0, 2) less (1 - 0.5) along (0, 1).
  EXPECT_EQ(posted_[0].floats,
            (std::vector<float>{0.0f, 1.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}));
  // Shape 2 has size 1 and depth 0.8, so its point A at y = 3 moves back by 1 - 0.8 = 0.2 to 2.8.
  EXPECT_EQ(posted_[1].floats,
            (std::vector<float>{0.0f, 2.8f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}));
  // A limit of 0 keeps nothing.
  posted_.clear();
  slot8_->clear();
  // Rewinds the script, so the same contacts arrive again and only the limit differs.
  poses_.clear();
  st32(kP + SweptProxy::kContactLimit, 0);
  collide();
  EXPECT_TRUE(posted_.empty());
  EXPECT_EQ(slot8_->count(), 0u);
}

TEST_F(CollideSceneTest, DirectionsReflectOffSurfacesUnlessFlagged) {
  st32(kP + SweptProxy::kOriented, kBody);
  struct Case {
    float ny;
    uint8_t flags;
    uint8_t surface_flag;
    float dir;
  } cases[] = {{1.0f, 0, 0, 1.0f},       // A - B points against n: reflected
               {1.0f, 0, 1, -1.0f},      // the surface forbids it
               {-1.0f, 0x80, 0, 1.0f}};  // reversed normal, the same surface
  for (const Case& k : cases) {
    posted_.clear();
    poses_.clear();
    st8(kSurfaces + SceneContact::kSurfaceFlag, k.surface_flag);
    script_ = {{{0, 0.5f, 0.0f, 1.0f, k.ny, k.flags}}};
    st32(kQ + ContactQuery::kContactCount, 0);
    collide();
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(posted_[0].floats[5], k.dir) << k.ny << " " << int(k.surface_flag);
  }
}

TEST_F(CollideSceneTest, SegmentContactsStartFromTheNearEnd) {
  st32(kP + SweptProxy::kOriented, kBody);
  // A segment from (0, 0, 0) with extent (0, 2, 0) and size 0.5, the size being the ninth float.
  put_floats(kShapes, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.5f});
  st32(kShapes + ShapeRecord::kKind, ShapeRecord::kKindSegment);
  struct Case {
    float ay, by;
    float point;
  } cases[] = {{1.0f, 0.0f, -0.3f}, {0.0f, 1.0f, 2.3f}};
  for (const Case& k : cases) {
    posted_.clear();
    poses_.clear();
    script_ = {{{0, 0.2f, k.ay, k.by, 1.0f, 0, 0}}};
    // Switches reflection off. Otherwise the second case's (0, -1) would be turned to (0, 1) by
    // the normal and both cases would use the same end.
    st8(kSurfaces + SceneContact::kSurfaceFlag, 1);
    collide();
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_FLOAT_EQ(posted_[0].floats[1], k.point) << k.ay;
  }
}

// The push-out direction of a contact (its difference, length, dot product and reflection), the
// accumulator's length and the point's chain stay on the x87 stack until they are stored; so do a
// segment's unit extent and the end point formed from it. Worked out apart, one contact of depth
// 0.9 from (-0.75, -1.25) to (2, 1.75) against the normal (0.6, -0.8) on a sphere of size 1.5:
// the normal (0x1.cb32a8p-1, 0x1.c4e854p-2) and the point's x 0x1.763d9ap0 at 53 bits. From
// (0, 0) to (2^70, 0) the difference squares beyond the float range at both words and the normal
// is (1, 0). A segment from (0, 0x1.5p-18) along (0, -4.75), size 0.5, touched along (0, 1) at
// depth 0.2: its end point less 0.3 is -0x1.43331ep2 at 53 bits.
TEST_F(CollideSceneTest, DirectionsAndPointsStayOnTheX87Stack) {
  st32(kP + SweptProxy::kOriented, kBody);
  st32(kP + SweptProxy::kShapeCount, 1);
  struct Hit {
    float ax, ay, bx, by, nx, ny, depth;
  };
  const struct {
    uint16_t cw;
    bool segment;
    Hit h;
    float px, py, nx, ny;
  } cases[] = {
      {0x007F, false, {2, 1.75f, -0.75f, -1.25f, 0.6f, -0.8f, 0.9f}, 0x1.763d98p0f, 0x1.7c105ap0f, 0x1.cb32aap-1f, 0x1.c4e852p-2f},
      {0x037F, false, {2, 1.75f, -0.75f, -1.25f, 0.6f, -0.8f, 0.9f}, 0x1.763d9ap0f, 0x1.7c105ap0f, 0x1.cb32a8p-1f, 0x1.c4e854p-2f},
      {0x007F, false, {0x1p70f, 0, 0, 0, 0, 1, 0.5f}, 0x1p70f, 0, 1, 0},
      {0x037F, false, {0x1p70f, 0, 0, 0, 0, 1, 0.5f}, 0x1p70f, 0, 1, 0},
      {0x007F, true, {0, 1, 0, 0, 0, 0, 0.2f}, 0, -0x1.4333200p2f, 0, 1},
      {0x037F, true, {0, 1, 0, 0, 0, 0, 0.2f}, 0, -0x1.43331ep2f, 0, 1},
  };
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // Both branches write the vectors, the size and the kind, so a case doesn't depend on which
    // form the previous one left behind.
    if (k.segment) {
      put_floats(kShapes, {0.0f, 0x1.5p-18f, 0.0f, 0.0f, 0.0f, -4.75f, 0.0f, 0.0f, 0.5f});
      st32(kShapes + ShapeRecord::kKind, ShapeRecord::kKindSegment);
    } else {
      put_floats(kShapes, {0.0f, 0.0f, 0.0f, 0.0f, 1.5f});
      st32(kShapes + ShapeRecord::kKind, 0);
    }
    // Writes the contact directly instead of through the script, because SceneHit has no x
    // components. The count is set to 1 rather than raised, so each pass has exactly this contact.
    fake(guest_addr::ContactQuery_ProcessInstances, "Query").does([&](GuestContext&, const FakeCall&) {
      const Hit& h = k.h;
      put_floats(kContacts, {h.nx, h.ny, 0, 0, h.ax, h.ay, 0, 0, h.bx, h.by, 0, 0});
      st32(kContacts + SceneContact::kSurfaces, kSurfaces);
      stf32(kContacts + SceneContact::kDepth, h.depth);
      st16(kContacts + SceneContact::kSurface, 0);
      st8(kContacts + SceneContact::kShape, 0);
      st32(kQ + ContactQuery::kContactCount, 1);
    });
    posted_.clear();
    collide();
    ASSERT_EQ(posted_.size(), 1u) << std::hex << k.cw;
    // Compared as bit patterns, since the two precisions differ only in the last places of the
    // results.
    std::vector<uint32_t> got;
    for (float f : posted_[0].floats) got.push_back(bits(f));
    EXPECT_EQ(got, (std::vector<uint32_t>{bits(k.px), bits(k.py), 0, 0, bits(k.nx), bits(k.ny), 0, 0}))
        << std::hex << k.cw << " " << k.h.ax;
  }
}

}  // namespace collide_scene_test
