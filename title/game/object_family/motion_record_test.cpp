/*
 * Runs the motion record's routines against simulated guest memory and checks the words they leave
 * there, the functions they call and the order of those calls. Fakes take the place of called
 * guest functions, log their names and give answers the tests choose. The routines share the
 * record's fields: Step saves the old position at +76 and moves the scene object's position at
 * +200, and the sweep and the bounce work on the path between the two. The push-out leaves a
 * displacement at +108, which the sweep and the contact response add to the position. Some tests
 * repeat a case under two x87 control words and compare exact results.
 */
#include <string>
#include <vector>

#include "title/engine/scene_base/segment_query.h"
#include "title/game/object_family/family_test_support.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace motion_record_test {

using namespace family_test;

// Base of the fixtures further down, whose SetUp calls this one first and then adds its own guest
// data. The frame factor of 0.5 used in the worked numbers is in place after this SetUp; a test
// that needs another factor overwrites it.
class MotionRecordTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_family_constants();
    put_family_object();
  }
  std::vector<float> vec_at(uint32_t a) { return floats_at(a, 4); }
};

// --- construction and the step ------------------------------------------------------------------

TEST_F(MotionRecordTest, ConstructorWritesTheFamilyDefaults) {
  // The 0xCD fill makes a field the constructor skips differ from one it clears, so each zero
  // checked below must have been written.
  guest_fill(kRecord, 0xCD, FamilyMotionRecord::kSize);
  auto& base = fake(guest_addr::MotionBody_ctor, "Base").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
  // The number compared with call_this is the size of the stack arguments, four bytes each: 0
  // here, 4 for one argument and 12 for three.
  EXPECT_EQ(call_this(FamilyMotionRecord_Construct, kRecord), 0);
  EXPECT_EQ(c.g_eax, kRecord);
  EXPECT_EQ(base.call(0).ecx, kRecord);
  EXPECT_EQ(ld32(kRecord), guest_data::FamilyMotionRecord_vtable);
  for (uint32_t off : {144u, 148u, 152u, 156u, 176u, 180u, 188u, 192u, 204u, 124u}) EXPECT_EQ(ld32(kRecord + off), 0u) << off;
  EXPECT_EQ(ld16(kRecord + 142), 0u);
  EXPECT_EQ(ld16(kRecord + 10), 0u);
  // These are the f32 bits of 0.45 and 0.9. The later tests overwrite +128 as the gravity and +132
  // as the damping.
  EXPECT_EQ(ld32(kRecord + 128), 0x3EE66666u);
  EXPECT_EQ(ld32(kRecord + 132), 0x3F666666u);
  EXPECT_EQ(ld32(kRecord + 160), 0xCDCDCDCDu);  // the rotation accumulator is the base's
}

TEST_F(MotionRecordTest, FrozenStepChangesNothing) {
  // Bit 4 of the flags at +8 freezes the record: Step still answers 1 in al, but neither moves the
  // object nor calls out.
  st16(kRecord + 8, 4);
  put_floats(kScene + 200, {1, 2, 3, 4});
  put_floats(kRecord + 232, {5, 5, 5, 5});
  // A marker in the saved position: a frozen step must not refresh it either.
  st32(kRecord + 76, 0x12345678);
  EXPECT_EQ(call_this(FamilyMotionRecord_Step, kRecord), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(vec_at(kScene + 200), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ld32(kRecord + 76), 0x12345678u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(MotionRecordTest, StepMovesByVelocityAndHandsOverTheAccumulators) {
  std::vector<float> moved, turned;
  // The vector is copied during the call, because the accumulators in the record are zero again by
  // the time Step returns.
  auto& translate = fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does([&](GuestContext&, const FakeCall& k) {
    moved = floats_at(k.args[0], 4);
  });
  auto& turn = fake(guest_addr::SceneObject_AddVector216, "Turn").pops(4).does([&](GuestContext&, const FakeCall& k) {
    turned = floats_at(k.args[0], 4);
  });
  st16(kRecord + 8, 1);  // no gravity: the vertical accumulator restarts
  put_floats(kScene + 200, {1, 1, 1, 1});
  put_floats(kScene + 216, {0.25f, 0.5f, 0, 0});
  st8(kScene + 126, 1);
  put_floats(kRecord + 232, {2, 4, 6, 8});
  put_floats(kRecord + 124, {3});
  // The 9 is the vertical accumulator, which the no-gravity flag throws away. The other components
  // are kept and get the extras at +176 added, 1 + 1 = 2.
  put_floats(kRecord + 144, {1, 9, 1, 1});
  put_floats(kRecord + 160, {0.5f, 0, 0, 0});
  put_floats(kRecord + 176, {1, 1, 1, 1});
  put_floats(kRecord + 192, {0, 0.25f, 0, 0});
  put_floats(kRecord + 224, {7, 7});
  // The contact state of this step must turn up at +142 afterwards, where the next step reads it
  // as the state before.
  st16(kRecord + 10, 1);
  EXPECT_EQ(call_this(FamilyMotionRecord_Step, kRecord), 0);
  // The position and the vector at +216 are saved before the move, so +76 holds the 1s and not the
  // moved values. The sweep and the bounce take +76 as the start of their path.
  EXPECT_EQ(vec_at(kRecord + 76), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(vec_at(kRecord + 92), (std::vector<float>{0.25f, 0.5f, 0, 0}));
  EXPECT_EQ(vec_at(kScene + 200), (std::vector<float>{2, 3, 4, 5}));  // + velocity x 0.5
  EXPECT_EQ(ld8(kScene + 126), 0);
  EXPECT_EQ(translate.call(0).ecx, kScene);
  // +148 restarts: 0 + 0.5 x (2 x 3) = 3, plus the extra 1.
  EXPECT_EQ(moved, (std::vector<float>{2, 4, 2, 2}));
  EXPECT_EQ(turn.call(0).ecx, kScene);
  // The turn is the sum of the accumulator at +160 and the extra at +192: 0.5 + 0 and 0 + 0.25.
  EXPECT_EQ(turned, (std::vector<float>{0.5f, 0.25f, 0, 0}));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Translate", "Turn"}));
  // Four vectors, sixteen words in all, are emptied once handed over. A leftover would be applied
  // again on the next step.
  for (uint32_t off = 144; off <= 204; off += 4) EXPECT_EQ(ld32(kRecord + off), 0u) << off;
  // The impact and the cosine last for one frame only, so Step clears them before new collisions
  // are recorded.
  EXPECT_EQ(ld32(kRecord + 224), 0u);
  EXPECT_EQ(ld32(kRecord + 228), 0u);
  EXPECT_EQ(ld16(kRecord + 142), 1u);
  EXPECT_EQ(ldf32(kRecord + 124), 3.0f);  // no gravity
}

// One row for VerticalRules. The flags go to +8, contact to +10 and before to +142; contact 0 with
// before 1 means the object has just left a surface.
struct VerticalCase {
  const char* what;
  uint16_t flags, contact, before;
  float speed;
  float speed_after, moved_y;  // the vertical speed after the step, and +148 handed over
};

// Gravity takes 2.0 x 0.5 = 1 off the speed in a step. Flag 1 switches it off, and flag 2 applies
// it even during contact. The capped rows stop at 120 either way, so 200 - 1 = 199 becomes 120 and
// the accumulator 7 + 120 = 127.
TEST_F(MotionRecordTest, VerticalRules) {
  // F = 0.5, gravity 2.0, vertical scale 2.0, accumulator +148 = 7 at entry.
  const VerticalCase cases[] = {
      {"no gravity", 1, 0, 0, 4, 4, 4},                 // 0 + 0.5 x 2 x 4
      {"contact, falling", 0, 1, 0, -1, -6, 1},         // 7 + 0.5 x 2 x -6
      {"contact, rising", 0, 1, 0, 3, 3, 3},            // 0 + 3
      {"always gravity", 2, 1, 0, 4, 3, 10},            // 4 - 1 = 3; 7 + 3
      {"leaving contact", 0, 0, 1, -2, -1, -1},         // 0, then -1; 0 + -1
      {"free fall", 0, 0, 0, -2, -3, 4},                // -3; 7 - 3
      {"capped above", 0, 0, 0, 200, 120, 127},
      {"capped below", 0, 0, 0, -200, -120, -113},
  };
  std::vector<float> moved;
  fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does([&](GuestContext&, const FakeCall& k) {
    moved = floats_at(k.args[0], 4);
  });
  fake(guest_addr::SceneObject_AddVector216, "Turn").pops(4);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Step changes the speed, the state at +142 and the accumulator, so each row has to write its
    // inputs again and cannot rely on the row before.
    st16(kRecord + 8, k.flags);
    st16(kRecord + 10, k.contact);
    st16(kRecord + 142, k.before);
    stf32(kRecord + 124, k.speed);
    stf32(kRecord + 128, 2.0f);
    stf32(kRecord + 148, 7.0f);
    EXPECT_EQ(call_this(FamilyMotionRecord_Step, kRecord), 0);
    EXPECT_EQ(ldf32(kRecord + 124), k.speed_after);
    EXPECT_EQ(moved[1], k.moved_y);
  }
}

TEST_F(MotionRecordTest, StepPositionAtBothPrecisions) {
  fake(guest_addr::SceneObject_Translate, "Translate").pops(4);
  fake(guest_addr::SceneObject_AddVector216, "Turn").pops(4);
  const float frame = 1.0f / 30.0f, velocity = 0.3f, start = 1.1f;
  // A factor of 0.5 multiplies without rounding and would hide a difference in precision; 1/30
  // does not.
  stf32(guest_data::BaseOverFrameRate, frame);
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    st16(kRecord + 8, 1);
    put_floats(kScene + 200, {start, 0, 0, 0});
    put_floats(kRecord + 232, {velocity, 0, 0, 0});
    EXPECT_EQ(call_this(FamilyMotionRecord_Step, kRecord), 0);
    // The product goes into the sum without being stored as f32 in between. The cast to double
    // matters: two 24-bit significands give at most 48 bits, so the product is exact until
    // x87_rounded cuts it to the precision under test.
    float want = static_cast<float>(x87_rounded(cw, x87_rounded(cw, static_cast<double>(velocity) * frame) + start));
    EXPECT_EQ(bits(ldf32(kScene + 200)), bits(want));
    if (cw == 0x007Fu) {
      float single = velocity * frame;  // 24-bit precision is float arithmetic
      EXPECT_EQ(bits(ldf32(kScene + 200)), bits(single + start));
    }
  }
}

// Contact before and none now: the speed -2 is reset to 0 and gravity makes it -1, and 0.5 x 2 x
// -1 = -1 is handed over. The 5s in x, z and the fourth component must go too, not just the
// vertical one.
TEST_F(MotionRecordTest, LeavingContactClearsTheWholeAccumulator) {
  std::vector<float> moved;
  fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does([&](GuestContext&, const FakeCall& k) {
    moved = floats_at(k.args[0], 4);
  });
  fake(guest_addr::SceneObject_AddVector216, "Turn").pops(4);
  st16(kRecord + 142, 1);
  stf32(kRecord + 124, -2.0f);
  stf32(kRecord + 128, 2.0f);
  put_floats(kRecord + 144, {5, 5, 5, 5});
  EXPECT_EQ(call_this(FamilyMotionRecord_Step, kRecord), 0);
  EXPECT_EQ(moved, (std::vector<float>{0, -1, 0, 0}));
}

// --- volume and velocity setters ----------------------------------------------------------------

TEST_F(MotionRecordTest, SegmentVolume) {
  put_floats(0x620000, {1, 2, 3, 4});
  put_floats(0x620010, {5, 6, 7, 8});
  EXPECT_EQ(call_this(MotionRecord_SetSegmentVolume, kRecord, 0.75f, 0x620000u, 0x620010u), 12);
  EXPECT_EQ(vec_at(kRecord + 12), (std::vector<float>{1, 2, 3, 4}));
  // A segment keeps its second point at +28 and its radius at +44, with kind 1 at +72. A sphere
  // uses the same +28 for its radius, so the kind has to be read before the fields.
  EXPECT_EQ(vec_at(kRecord + 28), (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(ldf32(kRecord + 44), 0.75f);
  EXPECT_EQ(ld32(kRecord + 72), 1u);
}

// The argument 0.75 is the radius of a fallback sphere at the origin. It is used when the query
// answers 0 and also when it finds a kind other than 1 or 3, as the row with kind 2 shows.
TEST_F(MotionRecordTest, VolumeFromAttachmentByKind) {
  struct Case {
    uint32_t answer;
    uint8_t kind;
    std::vector<float> centre;
    float radius;
    uint32_t volume_kind;
  };
  const Case cases[] = {
      {0, 1, {0, 0, 0, 0}, 0.75f, 0},
      {1, 2, {0, 0, 0, 0}, 0.75f, 0},
      {1, 1, {1, 2, 3, 4}, 9, 0},
      {1, 3, {10, 11, 12, 13}, 14, 1},
  };
  for (const auto& k : cases) {
    // The trace number is unique for each row: 1, 12, 11 and 13.
    SCOPED_TRACE(static_cast<int>(k.kind) + 10 * static_cast<int>(k.answer));
    // The 64 bytes run from +12 up to and including the kind word at +72, so nothing from the
    // previous row can satisfy a check.
    guest_fill(kRecord + 12, 0xCD, 64);
    auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([&](GuestContext& g, const FakeCall& q) {
      // The kind is written even when the answer is 0. The first row has kind 1 and still expects
      // the fallback, so the answer must be tested before the kind.
      st8(q.args[1] + 47, k.kind);
      g.g_eax = k.answer;
    });
    auto& sphere = fake(guest_addr::Volume_GetSphere, "Sphere").pops(4).does([](GuestContext&, const FakeCall& q) {
      for (int i = 0; i < 5; ++i) stf32(q.args[0] + 4 * i, static_cast<float>(i == 4 ? 9 : i + 1));
    });
    auto& segment = fake(guest_addr::Volume_GetSegment, "Segment").pops(4).does([](GuestContext&, const FakeCall& q) {
      for (int i = 0; i < 9; ++i) stf32(q.args[0] + 4 * i, static_cast<float>(10 + i));
    });
    EXPECT_EQ(call_this(MotionRecord_SetVolumeFromAttachment, kRecord, 0.75f), 4);
    EXPECT_EQ(query.call(0).ecx, kScene);
    EXPECT_EQ(query.call(0).args[0], 0x10000002u);
    EXPECT_EQ(query.call(0).args[2], 4u);
    EXPECT_EQ(query.call(0).args[3], 0u);
    EXPECT_EQ(vec_at(kRecord + 12), k.centre);
    // For the segment row this word is the first component of the second point, 14; its radius is
    // the 18 checked at +44.
    EXPECT_EQ(ldf32(kRecord + 28), k.radius);
    EXPECT_EQ(ld32(kRecord + 72), k.volume_kind);
    if (k.volume_kind == 1) {
      EXPECT_EQ(ldf32(kRecord + 44), 18.0f);
      EXPECT_EQ(segment.call(0).ecx, query.call(0).args[1]);
    }
    if (k.answer == 1 && k.kind == 1) {
      EXPECT_EQ(sphere.call(0).ecx, query.call(0).args[1]);
    }
  }
}

TEST_F(MotionRecordTest, VelocityFromVectorOnTheRecordAndThroughTheObject) {
  put_floats(0x620000, {1, 3, 5, 7});
  EXPECT_EQ(call_this(MotionRecord_SetFromVector, kRecord, 0x620000u), 4);
  // The y component is taken out of the velocity and kept as the vertical speed. Step adds the
  // velocity to the position and moves by the vertical speed separately, so a y left here would
  // count twice.
  EXPECT_EQ(vec_at(kRecord + 232), (std::vector<float>{1, 0, 5, 7}));
  EXPECT_EQ(ldf32(kRecord + 124), 1.5f);  // 3 x 0.5
  // Cleared so that the values below must come from the second call, which starts from the object
  // and has to find its way to the same record.
  guest_fill(kRecord + 124, 0, 4);
  guest_fill(kRecord + 232, 0, 16);
  EXPECT_EQ(call_this(Character_SetMotionFromVector, kObject, 0x620000u), 4);
  EXPECT_EQ(vec_at(kRecord + 232), (std::vector<float>{1, 0, 5, 7}));
  EXPECT_EQ(ldf32(kRecord + 124), 1.5f);
}

// --- creation, restart and the contact response -------------------------------------------------

TEST_F(MotionRecordTest, CreateAllocatesAndConstructs) {
  // With no memory, creation returns null and the log shows that the base constructor was never
  // reached.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  fake(guest_addr::MotionBody_ctor, "Base").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
  EXPECT_EQ(call_std(FamilyMotionRecord_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
  alloc.returns(kRecord);
  EXPECT_EQ(call_std(FamilyMotionRecord_Create), 0);
  EXPECT_EQ(c.g_eax, kRecord);
  // 248 bytes reach exactly to the end of the velocity vector, 232 + 16.
  EXPECT_EQ(alloc.call(1).args[0], 248u);
  EXPECT_EQ(ld32(kRecord), guest_data::FamilyMotionRecord_vtable);
}

TEST_F(MotionRecordTest, RestartClearsTheImpactAndSavesThePosition) {
  // An answer of 0 makes Restart take the fallback sphere, whose radius is the 0.5 found at +28.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  st16(kRecord + 10, 3);
  // These 24 bytes cover the impact normal, the impact and the cosine, which must all be zero
  // after a restart.
  guest_fill(kRecord + 208, 0x11, 24);
  put_floats(kScene + 200, {4, 5, 6, 7});
  EXPECT_EQ(call_this(FamilyMotionRecord_Restart, kRecord), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld16(kRecord + 10), 0u);
  EXPECT_EQ(query.calls().size(), 1u);
  EXPECT_EQ(ldf32(kRecord + 28), 0.5f);
  for (uint32_t off = 208; off <= 228; off += 4) EXPECT_EQ(ld32(kRecord + off), 0u) << off;
  // Saving the current position makes the next path start here and not at a place from before the
  // restart.
  EXPECT_EQ(vec_at(kRecord + 76), (std::vector<float>{4, 5, 6, 7}));
}

// Supplies a contact list with the pointer to its contacts at +12; the number of contacts is at
// +16. The displacement at +108 is set by each test, as if a push-out had just left it there.
class ContactResponseTest : public MotionRecordTest {
 protected:
  static constexpr uint32_t kList = 0x630000, kContacts = 0x631000;
  void SetUp() override {
    MotionRecordTest::SetUp();
    put_floats(kScene + 200, {10, 10, 10, 1});
    st32(kList + 12, kContacts);
    stf32(kRecord + 132, 0.5f);  // damping
  }
  FakeGuestFunction& reflect_to(std::vector<float> r) {
    // The result is captured by value because the fake runs after reflect_to has returned. It is
    // the same whatever vector comes in, so a test can choose how long the reflection is.
    return fake(guest_addr::Vector_ReflectAboutNormal, "Reflect").does([r](GuestContext& g, const FakeCall& k) {
      for (int i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, r[i]);
      g.g_eax = k.args[0];
    });
  }
};

// The push points the same way as the velocity, so this is no impact: the position takes the
// displacement, 10 + 1 = 11, and nothing is reflected or recorded. The y velocity is dropped all
// the same.
TEST_F(ContactResponseTest, AlongTheMotionOnlyMoves) {
  put_floats(kRecord + 108, {1, 0, 0, 0});
  put_floats(kRecord + 232, {2, 9, 0, 0});
  EXPECT_EQ(call_this(FamilyMotionRecord_RespondToContacts, kRecord, kList), 4);
  EXPECT_EQ(vec_at(kScene + 200), (std::vector<float>{11, 10, 10, 1}));
  EXPECT_EQ(vec_at(kRecord + 232), (std::vector<float>{2, 0, 0, 0}));
  EXPECT_EQ(ld32(kRecord + 228), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ContactResponseTest, ImpactBouncesWithTheSmallestFactor) {
  put_floats(kRecord + 108, {-1, 0, 0, 0});
  put_floats(kRecord + 232, {2, 0, 0, 0});
  auto& reflect = reflect_to({-2, 0, 0, 0});
  EXPECT_EQ(call_this(FamilyMotionRecord_RespondToContacts, kRecord, kList), 4);
  EXPECT_EQ(reflect.call(0).args[1], kRecord + 108);
  EXPECT_EQ(floats_at(reflect.call(0).args[2], 4), (std::vector<float>{2, 0, 0, 0}));
  // c = -1: f = 0 < 0.2 gives 0.35.
  EXPECT_FLOAT_EQ(ldf32(kRecord + 232), -0.7f);
  // The cosine is stored with its sign turned, and the impact is that 1.0 times the speed 2. The
  // damping of 0.5 is not applied, since the contact state at +10 is zero.
  EXPECT_EQ(ldf32(kRecord + 228), 1.0f);
  EXPECT_EQ(ldf32(kRecord + 224), 2.0f);
  EXPECT_EQ(vec_at(kRecord + 208), (std::vector<float>{-1, 0, 0, 0}));
  EXPECT_EQ(ld32(kRecord + 236), 0u);
}

// At speed 0.5 the impact and its normal are still recorded, but the velocity is left as it was
// and the reflection is not called.
TEST_F(ContactResponseTest, SlowImpactKeepsTheDirection) {
  put_floats(kRecord + 108, {0, 0, -1, 0});
  put_floats(kRecord + 232, {0, 0, 0.5f, 0});
  EXPECT_EQ(call_this(FamilyMotionRecord_RespondToContacts, kRecord, kList), 4);
  EXPECT_EQ(vec_at(kRecord + 232), (std::vector<float>{0, 0, 0.5f, 0}));
  EXPECT_EQ(ldf32(kRecord + 224), 0.5f);
  EXPECT_EQ(vec_at(kRecord + 208), (std::vector<float>{0, 0, -1, 0}));
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ContactResponseTest, ContactDampsAndTheSpeedLimitHolds) {
  put_floats(kRecord + 108, {-1, 0, 0, 0});
  put_floats(kRecord + 232, {2, 0, 0, 0});
  st16(kRecord + 10, 1);
  // The reflection is ten times as long as the incoming velocity, so even after the factor and the
  // damping it exceeds the limit, which is measured against the speed before the impact.
  reflect_to({-20, 0, 0, 0});
  EXPECT_EQ(call_this(FamilyMotionRecord_RespondToContacts, kRecord, kList), 4);
  // -20 x 0.35 = -7, damped -3.5; 3.5 > 2 x 1.5: the unit vector x 2 x 0.5.
  EXPECT_EQ(vec_at(kRecord + 232), (std::vector<float>{-1, 0, 0, 0}));
}

TEST_F(ContactResponseTest, StoppingSurfaceStopsAndSoundsOnce) {
  put_floats(kRecord + 108, {-1, 0, 0, 0});
  put_floats(kRecord + 232, {2, 0, 0, 3});
  stf32(kRecord + 124, 4.0f);
  st16(kRecord + 8, 0x2000);
  st32(kList + 16, 2);
  auto& surface = fake(guest_addr::CollisionContact_GetSurfaceFlags, "Surface").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == kContacts ? 0x40u : 0x80u;
  });
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound");
  EXPECT_EQ(call_this(FamilyMotionRecord_RespondToContacts, kRecord, kList), 4);
  // Both contacts are asked for their flags, and the second address shows that contacts lie 68
  // bytes apart. The count is checked before the second response adds to it.
  EXPECT_EQ(surface.calls().size(), 2u);
  EXPECT_EQ(surface.call(1).args[0], kContacts + 68);
  EXPECT_EQ(sound.call(0).args[0], 0x1AF00034u);
  EXPECT_EQ(sound.call(0).args[1], kScene);
  // 0x6001 is the 0x2000 set above plus 0x4000 and 1; the 1 is the flag that turns gravity off in
  // Step.
  EXPECT_EQ(ld16(kRecord + 8), 0x6001u);
  // A stop leaves the displacement unused: the position stays at 10, where a plain response would
  // have given 9.
  EXPECT_EQ(vec_at(kScene + 200), (std::vector<float>{10, 10, 10, 1}));
  EXPECT_EQ(vec_at(kRecord + 232), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld32(kRecord + 124), 0u);
  EXPECT_EQ(ld32(kRecord + 224), 0u);
  EXPECT_EQ(call_this(FamilyMotionRecord_RespondToContacts, kRecord, kList), 4);
  EXPECT_EQ(sound.calls().size(), 1u);
}

// --- the sweep, the push-out and the bounce -----------------------------------------------------

class SweepTest : public MotionRecordTest {
 protected:
  FakeGuestFunction* gather_ = nullptr;
  // The point of each bounds call, in order, which gives the number of stops and their places
  // along the path.
  std::vector<std::vector<float>> stops_;
  void SetUp() override {
    MotionRecordTest::SetUp();
    // Each of the fourteen slots gets its own address, so a fake at 0x640000 + 0x100 x 12 is
    // reached only through slot 12 of the record's table.
    put_vtable(kRecordVt, std::initializer_list<uint32_t>{});
    for (uint32_t s = 0; s < 14; ++s) st32(kRecordVt + 4 * s, 0x640000 + 0x100 * s);
    fake(guest_addr::ContactQuery_Init, "Init");
    fake(guest_addr::BuildRotationMatrix, "Rotation").pops(8);
    fake(guest_addr::ContactQuery_ComputeBounds, "Bounds").pops(8).does([&](GuestContext&, const FakeCall& k) {
      stops_.push_back(floats_at(k.args[0] + 48, 4));
    });
    fake(guest_addr::AssetManager_VolumeQueryPackage, "Package").pops(4);
    fake(guest_addr::AssetManager_VolumeQueryObjects, "Objects").pops(8);
    fake(guest_addr::ContactQuery_ProcessInstances, "Process");
    gather_ = &fake(0x640000 + 0x100 * 12, "Gather").pops(4);
    // The 3 in the fourth word is there to show that the sweep clears it before adding the
    // displacement to the position.
    fake(0x640000 + 0x100 * 11, "PushOut").pops(8).does([](GuestContext&, const FakeCall&) {
      put_floats_static(kRecord + 108, {0, 0.5f, 0, 3});
    });
    fake(0x640000 + 0x100 * 13, "Resolve").pops(4);
    stf32(kRecord + 28, 1.0f);  // sphere radius
  }
  // Static because the push-out fake captures nothing and so has no fixture object to call a
  // member on.
  static void put_floats_static(uint32_t a, std::initializer_list<float> v) {
    uint32_t i = 0;
    for (float f : v) stf32(a + 4 * i++, f);
  }
};

// Flag 2, which forces gravity in Step, also switches the sweep off. This path returns before the
// contact state is cleared, so the 5 survives, unlike in the next test.
TEST_F(SweepTest, OffDoesNothing) {
  st16(kRecord + 8, 2);
  st16(kRecord + 10, 5);
  EXPECT_EQ(call_this(FamilyMotionRecord_CollideAlongMove, kRecord), 0);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld16(kRecord + 10), 5u);
}

TEST_F(SweepTest, NoMovementNoStop) {
  put_floats(kScene + 200, {1, 2, 3, 1});
  put_floats(kRecord + 76, {1, 2, 3, 1});
  st16(kRecord + 10, 5);
  EXPECT_EQ(call_this(FamilyMotionRecord_CollideAlongMove, kRecord), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Init"}));
  EXPECT_EQ(ld16(kRecord + 10), 0u);
}

TEST_F(SweepTest, OneStopAtTheEndPlusTheDisplacement) {
  put_floats(kRecord + 76, {0, 0, 0, 1});
  put_floats(kScene + 200, {1.5f, 0, 0, 1});
  st16(kRecord + 140, 0x77);
  EXPECT_EQ(call_this(FamilyMotionRecord_CollideAlongMove, kRecord), 0);
  EXPECT_EQ(stops_.size(), 1u);
  // dir = (1, 0, 0, 0): the fourth component 0 x 1.
  EXPECT_EQ(stops_[0][0], 1.5f);
  EXPECT_EQ(stops_[0][3], 1.0f);
  EXPECT_EQ(gather_->call(0).ecx, kRecord);
  uint32_t query = gather_->call(0).args[0];
  EXPECT_EQ(ld32(query + 316), 0x77u);
  EXPECT_EQ(ld32(query + 320), 2u);
  EXPECT_EQ(ld32(query + 244), kRecord + 12);
  EXPECT_EQ(ld8(query + 324), 1);
  // p = (1.5, 0, 0, 1) plus D with its fourth word cleared after the push-out.
  EXPECT_EQ(vec_at(kScene + 200), (std::vector<float>{1.5f, 0.5f, 0, 1}));
  // Bounds come before the two volume queries, and the contacts are gathered before the push-out
  // and the resolve step. A change in this order fails here.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Init", "Rotation", "Bounds", "Package", "Objects", "Process", "Gather",
                                                  "PushOut", "Resolve"}));
}

// The move, its length and its direction's scale stay on the x87 stack, the direction is stored,
// and the stop is the start plus the kept product of the direction and the length. Expected bits
// from a model of the steps with exact fractions, each step rounded to 53 or 24 bits as the
// control word says and the direction and the stop rounded to f32.
TEST_F(SweepTest, StopKeepsTheLengthOnTheX87Stack) {
  // The precisions part only in z, ending in 10e and 110, and both differ from the 108 of the end
  // point. The stop is therefore recomputed from start, direction and length and not copied from
  // the object's position.
  const std::pair<uint16_t, std::vector<float>> cases[] = {
      {0x037F, {-0x1.fe772ep+0f, -0x1.41e43cp+1f, -0x1.f7510ep-4f, 1.0f}},
      {0x007F, {-0x1.fe772ep+0f, -0x1.41e43cp+1f, -0x1.f75110p-4f, 1.0f}},
  };
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    stops_.clear();
    put_floats(kRecord + 76, {-0x1.52010ap+1f, -0x1.09297cp+1f, 0x1.ec3024p-2f, 0});
    put_floats(kScene + 200, {-0x1.fe772ep+0f, -0x1.41e43cp+1f, -0x1.f75108p-4f, 0});
    EXPECT_EQ(call_this(FamilyMotionRecord_CollideAlongMove, kRecord), 0);
    ASSERT_EQ(stops_.size(), 1u);
    EXPECT_EQ(stops_[0], want);
  }
}

TEST_F(SweepTest, SubStepsAndTheLengthLimit) {
  // Replaces the push-out of the fixture with one that adds no displacement, so the stops and the
  // end position are those of the move alone.
  fake(0x640000 + 0x100 * 11, "PushOut").pops(8);
  // Byte +9 is the high half of the flag word at +8. With this bit the move of 1.5 is cut into
  // steps of half the radius; without it there is a single stop at the end.
  st8(kRecord + 9, 0x08);
  put_floats(kRecord + 76, {0, 0, 0, 0});
  put_floats(kScene + 200, {1.5f, 0, 0, 0});
  EXPECT_EQ(call_this(FamilyMotionRecord_CollideAlongMove, kRecord), 0);
  ASSERT_EQ(stops_.size(), 3u);  // r x 0.5 = 0.5 at a time
  EXPECT_EQ(stops_[0][0], 0.5f);
  EXPECT_EQ(stops_[1][0], 1.0f);
  EXPECT_EQ(stops_[2][0], 1.5f);
  stops_.clear();
  st8(kRecord + 9, 0);
  put_floats(kRecord + 76, {0, 0, 0, 0});
  put_floats(kScene + 200, {0, 0, 5, 0});
  EXPECT_EQ(call_this(FamilyMotionRecord_CollideAlongMove, kRecord), 0);
  ASSERT_EQ(stops_.size(), 1u);
  EXPECT_EQ(stops_[0][2], 2.0f);  // a long move is swept for 2.0 only
  EXPECT_EQ(vec_at(kScene + 200), (std::vector<float>{0, 0, 2, 0}));
}

// Sets up a query with one contact record whose two points are at +16 and +32. The offset between
// them, compared with the sphere radius of 1.0, decides how deep the contact is.
class PushOutTest : public MotionRecordTest {
 protected:
  static constexpr uint32_t kQuery = 0x630000, kContacts = 0x631000, kTable = 0x632000;
  void SetUp() override {
    MotionRecordTest::SetUp();
    st32(kQuery + 12, kContacts);
    st32(kQuery + 244, kRecord + 12);
    stf32(kRecord + 28, 1.0f);
    put_floats(kContacts + 16, {0, 0, 0, 0});
    st32(kContacts + 48, kTable);
    st16(kContacts + 60, 2);
  }
};

// Either a last argument of 0 with a contact present or a contact count of 0 is enough to leave
// the displacement alone and make no calls.
TEST_F(PushOutTest, NothingToDo) {
  put_floats(kContacts + 32, {0.5f, 0, 0, 0});
  st32(kQuery + 16, 1);
  EXPECT_EQ(call_this(FamilyMotionRecord_PushOutOfContacts, kRecord, kQuery, 0u), 8);
  st32(kQuery + 16, 0);
  EXPECT_EQ(call_this(FamilyMotionRecord_PushOutOfContacts, kRecord, kQuery, 2u), 8);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(vec_at(kRecord + 108), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(PushOutTest, PushesOutAndRaisesTheSurfaceFlags) {
  fake(guest_addr::CollisionContact_GetSurfaceFlags, "Surface").returns(0x40);
  // The contact holds index 2 and entries are 10 bytes long, so the byte read is at 30, one entry
  // past the index.
  st8(kTable + 10 * 3, 0x10);  // entry index 2 + 1
  // The offset is 0.5 long and the radius 1.0, which leaves a depth of 0.5 to push out.
  put_floats(kContacts + 32, {0.3f, 0.4f, 0, 0});
  st32(kQuery + 16, 1);
  EXPECT_EQ(call_this(FamilyMotionRecord_PushOutOfContacts, kRecord, kQuery, 1u), 8);
  // B = (0.3, 0.4), length 0.5, depth 0.5: D = -(0.6, 0.8) x 0.5.
  auto d = vec_at(kRecord + 108);
  EXPECT_FLOAT_EQ(d[0], -0.3f);
  EXPECT_FLOAT_EQ(d[1], -0.4f);
  EXPECT_EQ(ld8(kRecord + 10), 0x60);
}

TEST_F(PushOutTest, FlatContactPushesAlongYOnlyAndFarContactsAreSkipped) {
  fake(guest_addr::CollisionContact_GetSurfaceFlags, "Surface").returns(0);
  put_floats(kContacts + 32, {0.3f, 0.4f, 0, 0});
  st8(kContacts + 63, 2);
  // This belongs to the second contact, 68 bytes on. At a distance of 3 it is beyond the radius,
  // and its surface flags are not even asked for: the log holds one call.
  put_floats(kContacts + 68 + 32, {3, 0, 0, 0});  // 3 away: skipped
  st32(kQuery + 16, 2);
  EXPECT_EQ(call_this(FamilyMotionRecord_PushOutOfContacts, kRecord, kQuery, 1u), 8);
  auto d = vec_at(kRecord + 108);
  EXPECT_EQ(d[0], 0.0f);
  EXPECT_FLOAT_EQ(d[1], -0.4f);
  EXPECT_EQ(call_log().size(), 1u);
  EXPECT_EQ(ld8(kRecord + 10), 0);
}

// The displaced point, the offset to the contact, its length, the depth and the normalised push
// all stay on the x87 stack until D is stored. Expected bits from a model of the steps with exact
// fractions, each step rounded to 53 or 24 bits as the control word says and D rounded to f32.
TEST_F(PushOutTest, PushKeepsItsStepsOnTheX87Stack) {
  fake(guest_addr::CollisionContact_GetSurfaceFlags, "Surface").returns(0);
  const std::pair<uint16_t, std::vector<uint32_t>> cases[] = {
      {0x037F, {0x3B2AD5C6u, 0x3EDC6D05u, 0xBFA15DECu, 0xBF0D93AEu}},
      {0x007F, {0x3B2AD600u, 0x3EDC6D06u, 0xBFA15DECu, 0xBF0D93AEu}},
  };
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    stf32(kRecord + 28, 0x1.6a0c7cp+0f);
    put_floats(kContacts + 16, {0x1.ff184ep-4f, 0x1.172062p-1f, 0x1.dbdf12p-2f, 0});
    put_floats(kContacts + 32, {-0x1.063adep-1f, 0x1.c1f29ap-2f, 0x1.62099ap-2f, 0});
    // The push is added to a displacement already there, so it has to be reset for each case; the
    // fourth word comes out unchanged. In x, about -0.4376 + 0.4402 nearly cancels, which
    // magnifies the rounding and makes the two expected words differ visibly.
    put_floats(kRecord + 108, {-0x1.c0163cp-2f, 0x1.f706b6p-5f, -0x1.e64452p-2f, -0x1.1b275cp-1f});
    st32(kQuery + 16, 1);
    EXPECT_EQ(call_this(FamilyMotionRecord_PushOutOfContacts, kRecord, kQuery, 1u), 8);
    EXPECT_EQ(words_at(kRecord + 108, 4), want);
  }
}

class BounceTest : public MotionRecordTest {
 protected:
  float hit_t_ = 0.5f;
  uint8_t hit_ = 1;
  // Three corners of four floats each. They lie in the plane x = 0, so the fixture's move along x
  // meets the triangle head on.
  std::vector<float> corners_ = {0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1};
  void SetUp() override {
    MotionRecordTest::SetUp();
    fake(guest_addr::Segment_Set, "Set").pops(24);
    fake(guest_addr::AssetManager_SegmentQueryPackage, "Package").pops(8);
    // The fake reads the hit fields when it is called, so a test can change them between two
    // bounces.
    fake(guest_addr::AssetManager_SegmentQueryObjects, "Objects").pops(4).does([&](GuestContext&, const FakeCall& k) {
      st8(k.args[0] + SegmentQuery::kResult, hit_);
      stf32(k.args[0] + SegmentQuery::kLimit, hit_t_);
    });
    fake(guest_addr::EntryRef_GetTriangle, "Triangle").pops(8).does([&](GuestContext& g, const FakeCall& k) {
      for (int i = 0; i < 12; ++i) stf32(k.args[0] + 4 * i, corners_[i]);
      g.set_al(1);
    });
    fake(guest_addr::Vector_ReflectAboutNormal, "Reflect").does([](GuestContext& g, const FakeCall& k) {
      for (int i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, -ldf32(k.args[2] + 4 * i));
      g.g_eax = k.args[0];
    });
    put_floats(kRecord + 76, {0, 0, 0, 0});
    put_floats(kScene + 200, {2, 0, 0, 0});
    put_floats(kRecord + 232, {4, 0, 0, 0});
  }
};

TEST_F(BounceTest, NoHitOrALateHitChangesNothing) {
  hit_ = 0;
  st32(kRecord + 228, 0x55);
  EXPECT_EQ(call_this(FamilyMotionRecord_BounceAlongMove, kRecord), 0);
  hit_ = 1;
  // A hit at 1.0, the very end of the move, counts as no hit; the cosine marker 0x55 and the
  // position must survive it.
  hit_t_ = 1.0f;
  EXPECT_EQ(call_this(FamilyMotionRecord_BounceAlongMove, kRecord), 0);
  EXPECT_EQ(ld32(kRecord + 228), 0x55u);
  EXPECT_EQ(vec_at(kScene + 200), (std::vector<float>{2, 0, 0, 0}));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Set", "Package", "Objects", "Set", "Package", "Objects"}));
}

TEST_F(BounceTest, HitMovesBackAndBouncesAboutTheReversedNormal) {
  EXPECT_EQ(call_this(FamilyMotionRecord_BounceAlongMove, kRecord), 0);
  // back to 0 + (2 x 0.5) x 0.9
  EXPECT_FLOAT_EQ(ldf32(kScene + 200), 0.9f);
  // e1 = (0, 1, 0), e2 = (0, 0, 1): n = (1, 0, 0), along the move: reversed.
  EXPECT_EQ(ldf32(kRecord + 228), 1.0f);
  EXPECT_EQ(vec_at(kRecord + 208), (std::vector<float>{-1, 0, 0, 0}));
  EXPECT_EQ(ldf32(kRecord + 224), 4.0f);  // 1 x speed 4
  // c' = -1: f = 0 < 0.5 gives 0.5; the fake's reflection is -V.
  EXPECT_EQ(vec_at(kRecord + 232), (std::vector<float>{-2, 0, 0, 0}));
  // The y component of the reflection goes back to the vertical speed. The fake may turn 0 into -0
  // there, which a float comparison accepts and a comparison of bits would not.
  EXPECT_EQ(ldf32(kRecord + 124), 0.0f);
}

TEST_F(BounceTest, DegenerateTriangleAndSlowMotion) {
  corners_ = std::vector<float>(12, 0.0f);
  put_floats(kRecord + 232, {0.05f, 0, 0, 0});
  // This hit is too weak to replace the stored impact, and the normal at +208 stays zero with it.
  // The velocity keeps its value at a speed of 0.05.
  stf32(kRecord + 224, 10.0f);  // a larger impact this frame stays
  EXPECT_EQ(call_this(FamilyMotionRecord_BounceAlongMove, kRecord), 0);
  EXPECT_EQ(ldf32(kRecord + 232), 0.05f);  // no reflection at this speed
  EXPECT_EQ(ldf32(kRecord + 224), 10.0f);
  EXPECT_EQ(ldf32(kRecord + 228), -1.0f);  // the normal (1, 0, 0) faced along the move
  EXPECT_EQ(ld32(kRecord + 208), 0u);
}

// The move is stored, δ t and its back-off stay on the x87 stack until the position is stored; the
// cross product, the normal, the move's direction, the cosine and the speed are kept, the cosine
// and the impact stored. Expected bits from a model of the steps with exact fractions, each x87
// step rounded to 53 or 24 bits as the control word says and each store to f32, the fake's
// reflection -V in f32.
TEST_F(BounceTest, HitKeepsItsStepsOnTheX87Stack) {
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> position, impact_and_cosine, normal, motion;
  };
  const Case cases[] = {
      {0x037F, {0xBF22BD3Bu, 0xBFAF45DFu, 0x3E42A993u, 0x3FA5C91Du}, {0x3F1C03E8u, 0x3E183372u},
       {0xBF1579DCu, 0x3F2856B3u, 0xBEF3C324u, 0x00000000u}, {0xBFD6AE36u, 0xBF6FBEA7u, 0x00000000u, 0xBE741A8Eu, 0x3E1CEC80u}},
      {0x007F, {0xBF22BD3Cu, 0xBFAF45DFu, 0x3E42A990u, 0x3FA5C91Du}, {0x3F1C03ECu, 0x3E183375u},
       {0xBF1579DBu, 0x3F2856B4u, 0xBEF3C323u, 0x00000000u}, {0xBFD6AE36u, 0xBF6FBEA7u, 0x00000000u, 0xBE741A8Eu, 0x3E1CEC80u}},
  };
  hit_t_ = 0x1.a3d70ap-1f;
  corners_ = {-0x1.0a3d70p-3f, 0x1.51eb86p-1f,  0x1.b5c290p+0f,  1, 0x1.428f5cp+0f, 0x1.a3d70ap-2f,
              -0x1.5c28f6p-2f, 1,               0x1.1eb852p-4f, -0x1.51eb86p+0f, -0x1.451eb8p+0f, 1};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kRecord + 76, {0x1.51eb86p+0f, 0x1.ae147ap-3f, -0x1.c28f5cp-1f, 1});
    put_floats(kScene + 200, {-0x1.547ae2p+0f, -0x1.ee147ap+0f, 0x1.23d70ap-1f, 0x1.666666p+0f});
    stf32(kRecord + 124, 0x1.f851ecp+0f);
    put_floats(kRecord + 232, {0x1.19999ap+0f, 0, 0x1.1eb852p-2f, -0x1.70a3d8p-3f});
    // A bounce does not lower a larger impact already stored, so the one from the previous case
    // has to be cleared.
    stf32(kRecord + 224, 0);
    EXPECT_EQ(call_this(FamilyMotionRecord_BounceAlongMove, kRecord), 0);
    EXPECT_EQ(words_at(kScene + 200, 4), k.position);
    // The cosine is about 0.1486 and the impact 0.609, which makes the speed 4.10. That speed
    // counts the vertical 1.97 as 3.94, doubled by the vertical scale.
    EXPECT_EQ(words_at(kRecord + 224, 2), k.impact_and_cosine);
    EXPECT_EQ(words_at(kRecord + 208, 4), k.normal);
    std::vector<uint32_t> motion = words_at(kRecord + 232, 4);
    // The vertical speed goes in front of the four velocity words, so the order is vertical, x, y,
    // z and fourth. The factor here is 1 - 0.1486 = 0.8514, above the 0.5 limit, and turns 1.1
    // into about -0.9365. These words agree at both precisions, although the position and the
    // normal do not.
    motion.insert(motion.begin(), ld32(kRecord + 124));
    EXPECT_EQ(motion, k.motion);
  }
}

}  // namespace motion_record_test
