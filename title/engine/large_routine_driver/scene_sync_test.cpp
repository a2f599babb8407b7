#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/engine/large_routine_driver/sphere_fit_cases_test.h"
#include "title/engine/scene_base/contact_query.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace scene_sync_test {

constexpr uint32_t kBody = 0x500000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kDisplay = 0x520000;
constexpr uint32_t kProxy = 0x530000;
constexpr uint32_t kRec = 0x540000;
constexpr uint32_t kBodyVt = 0x560000;
constexpr uint32_t kFns = 0x570000;

class SceneSyncTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    for (uint32_t s = 0; s < 27; ++s) st32(kBodyVt + 4 * s, kFns + 0x10 * s);
    put_object(kBody, kBodyVt);
    st32(kBody + WorldBody::kSceneObject, kOwner);
    put_floats(kBody + RigidBody::kPosition, {1.0f, 2.0f, 3.0f, 0.5f});
    put_floats(kBody + RigidBody::kOrientation, {0.0f, 0.6f, 0.0f, 0.8f});
    st8(kOwner + SceneNode::kWorldValid, 1);
    st8(kDisplay + SceneNode::kWorldValid, 1);
    // The owner's frame: a translation by (10, 0, 0) with the identity rotation.
    put_floats(kOwner + SceneNode::kPosition, {10.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f});
    fake(guest_addr::BuildRotationMatrix, "BuildRotation").pops(8).does([](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(k.args[1], 0u);
      for (uint32_t i = 0; i < 16; ++i) stf32(k.ecx + 4 * i, (i % 5) == 0 ? 1.0f : 0.0f);
    });
    fake(guest_addr::Matrix4_InverseRigid, "Inverse").pops(4).does([](GuestContext& g, const FakeCall& k) {
      guest_copy(k.args[0], k.ecx, 64);
      for (uint32_t i = 12; i < 15; ++i) stf32(k.args[0] + 4 * i, -ldf32(k.ecx + 4 * i));
      g.g_eax = k.args[0];
    });
  }
};

TEST_F(SceneSyncTest, WithoutDisplayObjectTheOwnerTakesThePose) {
  EXPECT_EQ(call_this(RigidBody_SyncSceneObject, kBody), 0);
  EXPECT_EQ(floats_at(kOwner + SceneNode::kPosition, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.5f}));
  EXPECT_EQ(ld8(kOwner + SceneNode::kWorldValid), 0u);
  EXPECT_EQ(floats_at(kOwner + SceneNode::kRotation, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  call_this(OrientedBody_SyncSceneObject, kBody);
  EXPECT_EQ(floats_at(kOwner + SceneNode::kRotation, 4), (std::vector<float>{0.0f, 0.6f, 0.0f, 0.8f}));
  // No owner: nothing, even with a display object.
  st32(kBody + WorldBody::kSceneObject, 0);
  st32(kBody + RigidBodyExtra::kDisplay, kDisplay);
  call_this(OrientedBody_SyncSceneObject, kBody);
  EXPECT_EQ(ld8(kDisplay + SceneNode::kWorldValid), 1u);
}

TEST_F(SceneSyncTest, DisplayObjectGetsThePoseInTheOwnersFrame) {
  st32(kBody + RigidBodyExtra::kDisplay, kDisplay);
  call_this(RigidBody_SyncSceneObject, kBody);
  EXPECT_EQ(floats_at(kDisplay + SceneNode::kPosition, 4), (std::vector<float>{-9.0f, 2.0f, 3.0f, 0.0f}));
  EXPECT_EQ(floats_at(kDisplay + SceneNode::kRotation, 4), (std::vector<float>{-0.0f, -0.0f, -0.0f, 1.0f}));
  EXPECT_EQ(ld8(kDisplay + SceneNode::kWorldValid), 0u);
  EXPECT_EQ(ld8(kOwner + SceneNode::kWorldValid), 1u);  // the owner is not written
  call_this(OrientedBody_SyncSceneObject, kBody);
  EXPECT_EQ(floats_at(kDisplay + SceneNode::kRotation, 4), (std::vector<float>{0.0f, 0.6f, 0.0f, 0.8f}));
}

// The display object's rotation c x q: each component's products and sums stay on the x87 stack
// until it is stored. Worked out with exact fractions: at 0x037F the w component keeps a bit that
// float products lose; with both quaternions scaled by 2^-72 the products fall below the float
// range, and float steps round each one to a denormal before the sum (at both words).
TEST_F(SceneSyncTest, DisplayRotationIsOneChainPerComponent) {
  st32(kBody + RigidBodyExtra::kDisplay, kDisplay);
  struct Case {
    uint32_t cw;
    float scale;
    std::vector<uint32_t> rotation;
  };
  const Case cases[] = {
      {0x007F, 1.0f, {0x3E0240B7, 0x3EECD9E8, 0xBF602753, 0x3D5E00CC}},
      {0x037F, 1.0f, {0x3E0240B7, 0x3EECD9E8, 0xBF602753, 0x3D5E00D1}},
      {0x007F, 0x1p-72f, {0x00000004, 0x0000000F, 0x8000001C, 0x00000002}},
      {0x037F, 0x1p-72f, {0x00000004, 0x0000000F, 0x8000001C, 0x00000002}},
  };
  for (const Case& k : cases) {
    const float s = k.scale;
    put_floats(kOwner + SceneNode::kRotation, {0.31f * s, -0.47f * s, 0.52f * s, 0.64f * s});
    put_floats(kBody + RigidBody::kOrientation, {0.27f * s, 0.61f * s, -0.33f * s, 0.67f * s});
    c.g_fpu_cw = k.cw;
    call_this(OrientedBody_SyncSceneObject, kBody);
    EXPECT_EQ(words_at(kDisplay + SceneNode::kRotation, 4), k.rotation)
        << std::hex << k.cw << " " << s;
  }
}

class SweptSphereTest : public SceneSyncTest {
 protected:
  void SetUp() override {
    SceneSyncTest::SetUp();
    fake(kFns + 0x10 * 22, "GetProxy").does([this](GuestContext& g, const FakeCall&) { g.g_eax = proxy_; });
    // One sample at the proxy's displacement field, radius 0.
    farthest_ = &fake(guest_addr::SweptProxy_FarthestSample, "Farthest").pops(12).does([](GuestContext&,
                                                                                        const FakeCall& k) {
      double sq = 0.0;  // in double, so that a far sample does not overflow the fake's own sums
      float v[4];
      for (uint32_t i = 0; i < 4; ++i) {
        v[i] = ldf32(k.ecx + SweptProxy::kDisplacement + 4 * i) - ldf32(k.args[0] + 4 * i);
        sq += static_cast<double>(v[i]) * v[i];
      }
      const float dist = static_cast<float>(std::sqrt(sq));
      if (dist > ldf32(k.args[1])) {
        stf32(k.args[1], dist);
        for (uint32_t i = 0; i < 4; ++i) stf32(k.args[2] + 4 * i, v[i]);
      }
    });
    put_floats(kProxy, {0.0f, 0.0f, 0.0f, 0.0f});
    stf32(kProxy + SweptProxy::kRadius, 7.0f);
    put_floats(kProxy + SweptProxy::kDisplacement, {4.0f, 0.0f, 0.0f, 0.0f});
  }
  uint32_t proxy_ = kProxy;
  FakeGuestFunction* farthest_;
};

TEST_F(SweptSphereTest, NoSubStepsGivesTheProxySphere) {
  put_floats(kProxy, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(call_this(RigidBody_FitSweptSphere, kBody, kRec, 2u), 8);
  EXPECT_EQ(floats_at(kRec + ContactQuery::kCentre, 5), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f, 7.0f}));
  EXPECT_EQ(farthest_->count(), 0u);
}

TEST_F(SweptSphereTest, CentreMovesTowardsTheFarthestSample) {
  st32(kProxy + SweptProxy::kSubSteps, 3);
  // From 0: reach 4, step 2 -> centre 2 reach 2 kept; step 1 -> centre 3 reach 1 kept.
  call_this(RigidBody_FitSweptSphere, kBody, kRec, 2u);
  EXPECT_EQ(floats_at(kRec + ContactQuery::kCentre, 5), (std::vector<float>{3.0f, 0.0f, 0.0f, 0.0f, 1.0f}));
  call_this(RigidBody_FitSweptSphere, kBody, kRec, 0u);
  EXPECT_EQ(floats_at(kRec + ContactQuery::kCentre, 5), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f, 4.0f}));
  // No proxy: the record stays.
  proxy_ = 0;
  put_floats(kRec + ContactQuery::kCentre, {9.0f});
  call_this(RigidBody_FitSweptSphere, kBody, kRec, 2u);
  EXPECT_EQ(ldf32(kRec + ContactQuery::kCentre), 9.0f);
}

// The offset's squared length and length stay on the x87 stack, and each move of the centre is
// one chain before its store; the same steps as the group's fit (sphere_fit_cases_test.h).
TEST_F(SweptSphereTest, FitKeepsTheLengthAndTheMove) {
  st32(kProxy + SweptProxy::kSubSteps, 3);
  stf32(kProxy + SweptProxy::kRadius, 0.0f);
  for (const SphereFitStep& k : kSphereFitSteps) {
    c.g_fpu_cw = k.cw;
    put_floats(kProxy, {k.start, 0.0f, 0.0f, 0.0f});
    put_floats(kProxy + SweptProxy::kDisplacement, {k.x, k.y, 0.0f, 0.0f});
    call_this(RigidBody_FitSweptSphere, kBody, kRec, 1u);
    EXPECT_EQ(words_at(kRec + ContactQuery::kCentre, 4),
              (std::vector<uint32_t>{bits(k.moved_x), bits(k.moved_y), 0, 0}))
        << std::hex << k.cw << " " << k.x;
  }
}

}  // namespace scene_sync_test
