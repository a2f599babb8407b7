// The cloth collider: contact spheres, rig contacts, its fixed step and its frame update under a
// moving anchor. The anchor transforms use no rotation, so every expected value is exact.
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/cloth.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/engine/scene_base/contact_query.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace cloth_collider_test {

constexpr uint32_t kCloth = 0x510000;
constexpr uint32_t kVtable = 0x511000;
constexpr uint32_t kParticles = 0x520000;
constexpr uint32_t kContacts = 0x521000;
constexpr uint32_t kSpheres = 0x522000;
constexpr uint32_t kIndices = 0x523000;
constexpr uint32_t kHits = 0x524000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kItem = 0x531000;
constexpr uint32_t kRig = 0x540000;
constexpr uint32_t kSlotWrite = 0x600110;

uint32_t particle(uint32_t i) { return kParticles + 64 * i; }
uint32_t contact(uint32_t i) { return kContacts + 44 * i; }

class ClothColliderTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::NormaliseMinLength, 1e-6f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.01f);
    stf32(guest_data::ClothStickMotionSq, 1e-6f);
    stf32(guest_data::BaseOverFrameRate, 1.0f / 60.0f);
    put_words(kCloth + Cloth::kParticles, {kParticles});
    st32(kCloth + Cloth::kParticleCount, 2);
    st8(kCloth + Cloth::kBuilt, 1);
    st32(kCloth + Cloth::kOwner, kOwner);
    stf32(kCloth + Cloth::kStepsPerSecond, 60.0f);
    stf32(kCloth + Cloth::kGravity, 0.01f);
    st32(kCloth + ClothCollider::kAnchorKey, 0x0E000009);
    put_words(kCloth + ClothCollider::kContacts, {kContacts, 2, kSpheres, kIndices});
    stf32(kCloth + ClothCollider::kContactRadius, 0.5f);
    put_words(kIndices, {0, 1});
    put_floats(particle(0), {0, 0, 0, 0, 0, 0, 0, 0});
    put_floats(particle(1), {1, 0, 0, 0, 1, 0, 0, 0});
    st32(kOwner + ClothOwner::kAttachments, kItem + 4);
    st32(kItem + ClothOwnerItem::kRig, kRig);
    st32(kRig + ModelRig::kLayerRefs, 0x777);
    // The anchor sits at (10, 0, 0) without rotation.
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query")
                  .pops(16)
                  .returns(1)
                  .does([this](GuestContext&, const FakeCall& k) {
                    put_floats(k.args[1], {anchor_x_, 0, 0, 1, 0, 0, 0, 1});
                  });
  }
  float anchor_x_ = 10.0f;
  FakeGuestFunction* query_ = nullptr;
};

TEST_F(ClothColliderTest, ContactSpheres) {
  const uint32_t query = 0x550000;
  st32(query + ContactQuery::kShapes, kSpheres);
  put_words(kIndices, {1, 0});
  EXPECT_EQ(call_this(ClothCollider_FillContactSpheres, kCloth, query), 4);
  EXPECT_EQ(floats_at(kSpheres, 5), (std::vector<float>{1, 0, 0, 0, 0.5f}));
  EXPECT_EQ(floats_at(kSpheres + 64, 5), (std::vector<float>{0, 0, 0, 0, 0.5f}));
  EXPECT_EQ(ld32(kSpheres + 60), 0u);
}

// Two hits on contact 0 (the deeper kept, its normal normalised), none on contact 1; the contact
// moves into the anchor's frame and pushes particle 0 out of its plane.
TEST_F(ClothColliderTest, RigContacts) {
  fake(guest_addr::ContactQuery_Init, "Init");
  auto& bounds = fake(guest_addr::ContactQuery_ComputeBounds, "Bounds").pops(8);
  auto& parts = fake(guest_addr::ModelInstance_QueryShapes, "QueryParts")
                    .pops(12)
                    .does([](GuestContext&, const FakeCall& k) {
                      st32(k.args[1] + ContactQuery::kContacts, kHits);
                      st32(k.args[1] + ContactQuery::kContactCount, 3);
                    });
  fake(guest_addr::ContactQuery_ProcessInstances, "Process");
  // Hits {normal, point, depth, sphere}: contact 0 twice (depth 0.1 then 0.3), contact 0 again
  // with an equal depth (kept out).
  auto put_hit = [](uint32_t h, std::vector<float> normal, std::vector<float> point, float depth) {
    for (uint32_t l = 0; l < 4; ++l) stf32(kHits + 68 * h + 4 * l, normal[l]);
    for (uint32_t l = 0; l < 4; ++l) stf32(kHits + 68 * h + 32 + 4 * l, point[l]);
    stf32(kHits + 68 * h + 56, depth);
    st8(kHits + 68 * h + 62, 0x80);  // sphere 0 (bit 7 is not part of the index)
  };
  put_hit(0, {1, 0, 0, 5}, {0, 0, 0, 1}, 0.1f);
  put_hit(1, {0, 2, 0, 5}, {10, 0.25f, 0, 1}, 0.3f);
  put_hit(2, {0, 0, 1, 0}, {0, 0, 0, 1}, 0.3f);
  st8(contact(1) + ClothContact::kValid, 1);
  stf32(particle(0) + ClothParticle::kPrevious, 1.0f);  // moving along the plane: no sticking
  c.g_eax = 0;
  EXPECT_EQ(call_this(ClothCollider_UpdateContacts, kCloth), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(query_->call(0).ecx, kOwner);
  EXPECT_EQ(query_->call(0).args[0], 0x0E000009u);
  EXPECT_EQ(bounds.call(0).args[1], 4u);
  EXPECT_EQ(parts.call(0).ecx, kRig);
  EXPECT_EQ(parts.call(0).args[0], kOwner + ClothOwner::kMatrix);
  EXPECT_EQ(ld8(contact(0) + ClothContact::kValid), 1u);
  EXPECT_EQ(ld8(contact(1) + ClothContact::kValid), 0u);
  EXPECT_EQ(ldf32(contact(0) + ClothContact::kDepth), 0.3f);
  // Anchor-local: the point (10, 0.25, 0) less the anchor (10, 0, 0); the normal (0, 1, 0).
  EXPECT_EQ(floats_at(contact(0), 8), (std::vector<float>{0, 0.25f, 0, 0, 0, 1, 0, 0}));
  // Particle 0 at y = 0 is pushed to 0.25 + 0.5 (the radius); friction 0 keeps it there.
  EXPECT_EQ(floats_at(particle(0), 4), (std::vector<float>{0, 0.75f, 0, 0}));
  EXPECT_EQ(floats_at(particle(1), 4), (std::vector<float>{1, 0, 0, 0}));
}

TEST_F(ClothColliderTest, StepUsesItsOwnLimitLinksAndContacts) {
  auto& integrate = fake(guest_addr::ClothParticle_Integrate, "Integrate");
  auto& limit = fake(guest_addr::ClothLimitLink_Relax, "LimitRelax");
  auto& collide = fake(guest_addr::ClothParticle_CollideShape, "Collide").pops(8);
  put_words(kCloth + Cloth::kLimitLinks, {1, 16, 5, 0x560000});  // the base array is not used
  put_words(kCloth + ClothCollider::kLimitCount, {2, 0x570000});
  st32(kCloth + Cloth::kIterations, 2);
  st32(kCloth + Cloth::kShapeCount, 1);
  st32(kCloth + Cloth::kShapes, 0x580000);
  put_words(kIndices, {1, 0});
  st32(particle(1) + ClothParticle::kFlags, 1);  // contact 1's pinned test reads particle 1
  EXPECT_EQ(call_this(ClothCollider_Step, kCloth), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(integrate.count(), 2u);
  ASSERT_EQ(limit.count(), 4u);
  EXPECT_EQ(limit.call(1).ecx, 0x570000u + 32);
  ASSERT_EQ(collide.count(), 2u);  // contact 0 in both iterations, pushing particle 1
  EXPECT_EQ(collide.call(0).ecx, particle(1));
  EXPECT_EQ(collide.call(0).args[0], 0x580000u);
  EXPECT_EQ(floats_at(particle(0) + 32, 4), (std::vector<float>{0, -0.01f, 0, 0}));
}

// Wind on the collider: the random factor and the products stay on the x87 stack until each
// force lane is stored (the same draws as the cloth's step): at 53 bits x and z end one float
// nearer zero than at 24.
TEST_F(ClothColliderTest, WindForcesStayOnTheX87Stack) {
  fake(guest_addr::ClothParticle_Integrate, "Integrate");
  stf32(guest_data::RandomFloatScale, 1.0f / 2147483648.0f);
  stf32(guest_data::Float_2F0AA4, 0.2f);
  st8(kCloth + Cloth::kWindOn, 1);
  stf32(kCloth + Cloth::kWindJitter, 0.25f);
  put_floats(kCloth + Cloth::kWindLocal, {0.3f, 0, 1.2f, 0});
  const struct {
    uint16_t cw;
    uint32_t want[2][4];
  } cases[] = {
      {0x007F, {{0xBD3BA22Cu, 0xBC23D70Au, 0xBE3BA22Cu, 0x80000000u}, {0x3D6B9E8Du, 0xBC23D70Au, 0x3E6B9E8Du, 0}}},
      {0x037F, {{0xBD3BA22Bu, 0xBC23D70Au, 0xBE3BA22Bu, 0x80000000u}, {0x3D6B9E8Cu, 0xBC23D70Au, 0x3E6B9E8Cu, 0}}},
  };
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(kCloth + Cloth::kWindStrength, 0.75f);
    st32(guest_data::RandomSeed, 12345);
    call_this(ClothCollider_Step, kCloth);
    for (uint32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(words_at(particle(i) + 32, 4),
                (std::vector<uint32_t>{k.want[i][0], k.want[i][1], k.want[i][2], k.want[i][3]}))
          << std::hex << k.cw << " " << i;
    }
  }
}

// The accumulator's product stays on the x87 stack for the sum, as in the cloth's own update:
// 0.1 + (1/30) x 60 leaves 0x3DCCCCE0 after two steps at 53 bits, 0x3DCCCCC0 at 24.
TEST_F(ClothColliderTest, UpdateKeepsTheAccumulatorsProduct) {
  fake(guest_addr::ClothParticle_Integrate, "Integrate");
  put_object(kCloth, kVtable);
  fake(kSlotWrite, "WriteVertices").pops(8);
  fake(guest_addr::Object_FindRecord72, "FindRecord72").pops(8).returns(0x590000);
  fake(guest_addr::ModelRig_FindPartRecords, "FindPartRecords").pops(12).returns(0x5A0000);
  stf32(guest_data::BaseOverFrameRate, 1.0f / 30.0f);
  const struct {
    uint16_t cw;
    uint32_t left;
  } cases[] = {{0x007F, 0x3DCCCCC0u}, {0x037F, 0x3DCCCCE0u}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(kCloth + Cloth::kTime, 0.1f);
    call_this(ClothCollider_Update, kCloth);
    EXPECT_EQ(ld32(kCloth + Cloth::kTime), k.left) << std::hex << k.cw;
  }
}

// The first two anchor answers only settle; then the free particles follow the anchor's motion
// (the anchor moved by +2 in x: the particles move by -2 in its frame); a pinned one stays. The
// hand-off gives the anchor node's part and first record to the vertex write-back.
TEST_F(ClothColliderTest, UpdateFollowsTheAnchor) {
  fake(guest_addr::ClothParticle_Integrate, "Integrate");
  for (uint32_t i = 0; i < 18; ++i) st32(kVtable + 4 * i, 0);
  st32(kVtable + 4 * 17, kSlotWrite);
  put_object(kCloth, kVtable);
  auto& write = fake(kSlotWrite, "WriteVertices").pops(8);
  auto& record = fake(guest_addr::Object_FindRecord72, "FindRecord72").pops(8).returns(0x590000);
  auto& parts = fake(guest_addr::ModelRig_FindPartRecords, "FindPartRecords")
                    .pops(12)
                    .returns(0x5A0000)
                    .does([](GuestContext&, const FakeCall& k) { st32(k.args[1], 0x5B0000); });
  st16(0x590000 + RigNode::kIndex, 7);
  st32(kCloth + Cloth::kAnchorSettle, 2);
  st32(particle(1) + ClothParticle::kFlags, 1);
  for (float x : {10.0f, 10.0f, 12.0f}) {
    anchor_x_ = x;
    c.g_eax = 0;
    EXPECT_EQ(call_this(ClothCollider_Update, kCloth), 0);
    EXPECT_EQ(c.al(), 1u);
  }
  EXPECT_EQ(ld32(kCloth + Cloth::kAnchorSettle), 0u);
  EXPECT_EQ(floats_at(particle(0), 8), (std::vector<float>{-2, 0, 0, 0, -2, 0, 0, 0}));
  EXPECT_EQ(floats_at(particle(1), 4), (std::vector<float>{1, 0, 0, 0}));
  EXPECT_EQ(floats_at(kCloth + ClothCollider::kLastPosition, 4), (std::vector<float>{12, 0, 0, 1}));
  EXPECT_EQ(record.call(0).ecx, kRig);
  EXPECT_EQ(record.call(0).args[0], 0x0E000009u);
  EXPECT_EQ(parts.call(0).args[0], 7u);
  EXPECT_EQ(parts.call(0).args[2], 1u);
  EXPECT_EQ(write.call(2).args[0], 0x5A0000u);
  EXPECT_EQ(write.call(2).args[1], 0x5B0000u);
  // No node record: 0.
  record.returns(0);
  call_this(ClothCollider_Update, kCloth);
  EXPECT_EQ(c.al(), 0u);
}

}  // namespace cloth_collider_test
