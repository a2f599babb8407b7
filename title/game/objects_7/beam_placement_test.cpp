/*
 * Checks how one beam is placed, how the hit spark is spawned and how a segment is tested against
 * the active character's sphere. The placement tests follow the end point, start plus offset, into
 * the strip, into an existing end effect or into the words of a new spawn. The segment tests fake
 * the sphere, the intersection and the angle difference, which leaves the choice among the
 * returned points to be tested. A hit is reported in AL and overwrites the caller's offset in
 * place.
 */
#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_scene_setters.h"

namespace beam_placement_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kEnd = 0x530000;
constexpr uint32_t kEndScene = 0x531000;
constexpr uint32_t kAttached = 0x540000;
constexpr uint32_t kS = 0x550000;
constexpr uint32_t kO = 0x550100;
constexpr uint32_t kChar = 0x560000;
constexpr uint32_t kCharScene = 0x561000;
constexpr uint32_t kLinked = 0x562000;
constexpr uint32_t kLinkedVt = 0x563000;

class BeamPlacementTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kS, {1.0f, 2.0f, 3.0f, 1.0f});
    // The offset's fourth component is 0, so the end point keeps the start's 1: (1.5, 2, -1, 1).
    put_floats(kO, {0.5f, 0.0f, -4.0f, 0.0f});
    st32(kObj + 4, kScene);
    st32(kObj + 1300, 0xFFFFFFFFu);
    st32(kObj + 1304, 0x04000055u);
    // PlaceBeam passes the address of a local that it releases before returning, so the position
    // has to be read inside the fake.
    setpos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { pos_ = floats_at(k.args[0], 4); });
    spawn_ = &fake(guest_addr::SpawnAtPosition, "SpawnAtPosition").returns(0x5A0000).does(
        [this](GuestContext&, const FakeCall& k) { words_ = std::vector<uint32_t>(k.args, k.args + 8); });
    typed_ = &fake(guest_addr::CreateTypedObject, "CreateTypedObject").returns(0x5B0000).does(
        [this](GuestContext& g, const FakeCall& k) {
          // A spawn takes twelve words: type, variant, four of the point, four of the orientation,
          // 0.0 and 1.0. The first eight come from args; the rest are read from the stack, where
          // word k is at ESP + 4 + 4 * k, so words 8 to 11 are at +36 to +48.
          words_ = std::vector<uint32_t>(k.args, k.args + 8);
          tail_ = {ld32(k.esp + 36), ld32(k.esp + 40), ld32(k.esp + 44), ld32(k.esp + 48)};
          (void)g;
        });
  }
  FakeGuestFunction *setpos_ = nullptr, *spawn_ = nullptr, *typed_ = nullptr;
  std::vector<float> pos_;
  std::vector<uint32_t> words_, tail_;
};

TEST_F(BeamPlacementTest, PlacesTheStripAndMovesTheEndEffect) {
  st32(kObj + 1220 + 4 * 3, kItem);
  st32(kObj + 1020, kEnd);
  st32(kEnd + 4, kEndScene);
  EXPECT_EQ(call_this(BeamEmitter_PlaceBeam, kObj, kS, kO, 3u), 12);
  EXPECT_EQ(floats_at(kItem + 32, 8), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f, 1.5f, 2.0f, -1.0f, 1.0f}));
  EXPECT_EQ(ld8(kObj + 1263), 1u);
  EXPECT_EQ(setpos_->call(0).ecx, kEndScene);
  EXPECT_EQ(pos_, (std::vector<float>{1.5f, 2.0f, -1.0f, 1.0f}));
  // An existing end effect is moved through its scene object. A spawn in this log would mean that
  // the stored effect was replaced on each placement.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetPosition"}));
}

TEST_F(BeamPlacementTest, BlinkHidesTheStripButTheEndEffectFollows) {
  st32(kObj + 1220, kItem);
  // A non-zero value at +1056 leaves the strip and its drawn flag untouched, but the end effect
  // part of the routine does not look at it.
  st8(kObj + 1056, 2);
  st32(kObj + 1020, kEnd);
  st32(kEnd + 4, kEndScene);
  call_this(BeamEmitter_PlaceBeam, kObj, kS, kO, 0u);
  EXPECT_EQ(floats_at(kItem + 32, 1), (std::vector<float>{0.0f}));
  EXPECT_EQ(ld8(kObj + 1260), 0u);
  EXPECT_EQ(setpos_->calls().size(), 1u);
  // An end effect without a scene object stays where it is.
  st32(kEnd + 4, 0);
  call_this(BeamEmitter_PlaceBeam, kObj, kS, kO, 0u);
  EXPECT_EQ(call_log().size(), 1u);
}

TEST_F(BeamPlacementTest, NoVariantMeansNoEndEffect) {
  // Both values mean that there is no variant. The type ID is valid here, so the variant alone
  // stops the spawn.
  for (uint32_t v : {0xFFFFFFFFu, 0x04000000u}) {
    st32(kObj + 1304, v);
    st32(kObj + 1300, 0x01000001u);
    call_this(BeamEmitter_PlaceBeam, kObj, kS, kO, 0u);
    EXPECT_TRUE(call_log().empty());
    EXPECT_EQ(ld32(kObj + 1020), 0u);
  }
}

TEST_F(BeamPlacementTest, SpawnsTheEndEffectFromTheAttachmentOrTheType) {
  // The list head points 4 bytes into the attached item, so the routine takes 4 off before it
  // reads the type ID at +28.
  st32(kScene + 316, kAttached + 4);
  st32(kAttached + 28, 0x01000099u);
  call_this(BeamEmitter_PlaceBeam, kObj, kS, kO, 0u);
  EXPECT_EQ(ld32(kObj + 1020), 0x5A0000u);
  // The type is the attached item's, while +1300 still holds -1: an attachment is tried before the
  // emitter's own type ID.
  EXPECT_EQ(words_, (std::vector<uint32_t>{0x01000099u, 0x04000055u, bits(1.5f), bits(2.0f), bits(-1.0f), bits(1.0f),
                                           0, 0}));
  // No attachment, a type ID: the typed creation, its failure stored and retried.
  st32(kObj + 1020, 0);
  st32(kScene + 316, 0);
  st32(kObj + 1300, 0x01000007u);
  // A failed creation stores 0 at +1020, which reads as having no end effect, so the next
  // placement tries again.
  typed_->returns(0);
  call_this(BeamEmitter_PlaceBeam, kObj, kS, kO, 0u);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(words_[0], 0x01000007u);
  EXPECT_EQ(tail_, (std::vector<uint32_t>{0, bits(1.0f), 0, bits(1.0f)}));
  call_this(BeamEmitter_PlaceBeam, kObj, kS, kO, 0u);
  EXPECT_EQ(typed_->calls().size(), 2u);
  // Neither: nothing is made.
  st32(kObj + 1300, 0xFFFFFFFFu);
  call_this(BeamEmitter_PlaceBeam, kObj, kS, kO, 0u);
  EXPECT_EQ(typed_->calls().size(), 2u);
}

TEST_F(BeamPlacementTest, SpawnHitSparkAndItsSecondEntry) {
  EXPECT_EQ(call_std(Beam_SpawnHitSpark, kS), 4);
  EXPECT_EQ(c.g_eax, 0x5B0000u);
  EXPECT_EQ(words_, (std::vector<uint32_t>{0x01000040u, 0x04000068u, bits(1.0f), bits(2.0f), bits(3.0f), bits(1.0f),
                                           0, 0}));
  EXPECT_EQ(tail_, (std::vector<uint32_t>{0, bits(1.0f), 0, bits(1.0f)}));
  // The second entry: the orientation block reserved at ESP, 0.0 and 1.0 above it, then the
  // return address and the position.
  words_.clear();
  // The frame is built downwards: position, return address, 1.0, 0.0 and 16 bytes for the
  // orientation, which the entry fills. It pushes six more words, so 24 + 24 = 48 bytes are
  // dropped after the spawn, and the return then takes the address and the 4-byte argument, which
  // brings ESP back to esp0.
  uint32_t esp0 = c.g_esp;
  c.push(kS);
  c.push(0x7777);  // return address
  c.push(bits(1.0f));
  c.push(0);
  c.g_esp -= 16;
  Beam_SpawnHitSparkEntry2();
  EXPECT_EQ(c.g_esp, esp0);
  EXPECT_EQ(c.g_eax, 0x5B0000u);
  EXPECT_EQ(words_[0], 0x01000040u);
  EXPECT_EQ(words_[4], bits(3.0f));
  EXPECT_EQ(tail_, (std::vector<uint32_t>{0, bits(1.0f), 0, bits(1.0f)}));
}

class SegmentHitTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalfPi, 1.5707964f);
    // The routine goes from the active character through +4 and +324 to the linked object, then
    // asks its vtable slot 75 to fill in the sphere.
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 4, kCharScene);
    st32(kCharScene + 324, kLinked);
    st32(kLinked, kLinkedVt);
    st32(kLinkedVt + 4 * 75, 0x600000);
    fill_ = &fake(0x600000, "Sphere").pops(4).returns(1).does([](GuestContext&, const FakeCall& k) {
      put_floats_at(k.args[0], {0.0f, 0.0f, -10.0f, 1.0f});
      stf32(k.args[0] + 32, 2.0f);
    });
    angle_ = &fake(guest_addr::AngleDifference, "AngleDifference").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(std::bit_cast<float>(k.args[1])) - std::bit_cast<float>(k.args[0]));
    });
    put_floats(kS, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kO, {0.0f, 0.0f, -20.0f, 0.0f});
  }
  static void put_floats_at(uint32_t a, std::initializer_list<float> v) {
    for (float f : v) {
      stf32(a, f);
      a += 4;
    }
  }
  // Points are written 16 bytes apart and counted in EAX. The routine's buffer holds two, so a
  // test must not answer with more.
  void answer_points(std::vector<std::vector<float>> pts) {
    fake(guest_addr::Ray_IntersectSphere, "Intersect").does([pts](GuestContext& g, const FakeCall& k) {
      uint32_t out = k.args[2];
      for (const auto& p : pts)
        for (float f : p) {
          stf32(out, f);
          out += 4;
        }
      g.g_eax = static_cast<uint32_t>(pts.size());
    });
  }
  FakeGuestFunction *fill_ = nullptr, *angle_ = nullptr;
};

TEST_F(SegmentHitTest, NearestPointInTheConeReplacesTheOffset) {
  answer_points({{0.0f, 0.0f, -12.0f, 1.0f}, {0.0f, 0.0f, -8.0f, 1.0f}});
  std::vector<float> ray, sphere;
  auto& inner = fake(guest_addr::Ray_IntersectSphere, "IntersectRecords");
  inner.does([&](GuestContext& g, const FakeCall& k) {
    ray = floats_at(k.args[0], 8);
    sphere = floats_at(k.args[1], 5);
    uint32_t out = k.args[2];
    // The farther point comes first. From the offset's length of 20 the best distance drops to 12
    // and then to 8; a routine that stopped at its first hit would leave -12 in the offset.
    for (float f : {0.0f, 0.0f, -12.0f, 1.0f, 0.0f, 0.0f, -8.0f, 1.0f}) {
      stf32(out, f);
      out += 4;
    }
    g.g_eax = 2;
  });
  c.g_eax = 0xFFFFFF00u;
  EXPECT_EQ(call_std(Segment_HitActiveCharacter, kS, kO), 8);
  EXPECT_EQ(c.al(), 1u);
  // The fourth component is 1 - 1 = 0, so the result is still an offset: added to the start it
  // gives a point again.
  EXPECT_EQ(floats_at(kO, 4), (std::vector<float>{0.0f, 0.0f, -8.0f, 0.0f}));
  EXPECT_EQ(ray, (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -20.0f, 0.0f}));
  EXPECT_EQ(sphere, (std::vector<float>{0.0f, 0.0f, -10.0f, 1.0f, 2.0f}));
  EXPECT_EQ(angle_->calls().size(), 2u);
  // The heading of the offset (0, 0, -20) is pi.
  EXPECT_FLOAT_EQ(std::bit_cast<float>(angle_->call(0).args[0]), static_cast<float>(std::numbers::pi));
}

TEST_F(SegmentHitTest, MissesAndRejections) {
  // No sphere from the linked object.
  fill_->returns(0);
  EXPECT_EQ(call_std(Segment_HitActiveCharacter, kS, kO), 8);
  EXPECT_EQ(c.al(), 0u);
  fill_->returns(1);
  // No intersection.
  answer_points({});
  call_std(Segment_HitActiveCharacter, kS, kO);
  EXPECT_EQ(c.al(), 0u);
  // A point behind the start: outside the cone (exactly a half turn off).
  answer_points({{0.0f, 0.0f, 5.0f, 1.0f}});
  // The point's heading is 0 and the offset's is pi, and their difference exceeds the half-width
  // of pi / 2.
  call_std(Segment_HitActiveCharacter, kS, kO);
  EXPECT_EQ(c.al(), 0u);
  // A point exactly at the current best distance does not replace it.
  answer_points({{0.0f, 0.0f, -20.0f, 1.0f}});
  call_std(Segment_HitActiveCharacter, kS, kO);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(floats_at(kO, 4), (std::vector<float>{0.0f, 0.0f, -20.0f, 0.0f}));
  // A zero offset: the best distance starts at the zero constant, nothing is nearer.
  put_floats(kO, {0.0f, 0.0f, 0.0f, 0.0f});
  answer_points({{0.0f, 0.0f, -1.0f, 1.0f}});
  call_std(Segment_HitActiveCharacter, kS, kO);
  EXPECT_EQ(c.al(), 0u);
  // No active character: no hit.
  st32(guest_data::ActiveCharacter, 0);
  call_std(Segment_HitActiveCharacter, kS, kO);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(SegmentHitTest, NearerPointComparesTheKeptLengths) {
  // Δ = P - S stored; the lengths |D| and |Δ| (sums of squares and roots) are kept for d < best.
  // |Δ|² lies below |D|² by less than a float step: nearer at 53 bits (the offset becomes Δ), the
  // same length at 24 bits (nothing replaced). Worked out with exact fractions, each x87 step
  // (square roots included) rounded to 53 or 24 bits, Δ's store to floats.
  put_floats(kS, {-1.0f, 2.0f, -2.0f, 1.0f});
  answer_points({{0x1.0530c4p-1f, -0x1.2b2ap-7f, -0x1.267714p+3f, 1.0f}});
  struct Case {
    uint16_t cw;
    uint8_t found;
    std::vector<uint32_t> offset;
  };
  // The two expected offsets differ only in x, where 0x3FC14C31 is three float steps below
  // 0x3FC14C34. That small gain in length is lost at 24 bits, so rounding the kept lengths to
  // floats would turn the first case into a miss.
  for (const Case& k : {Case{0x037F, 1, {0x3FC14C31, 0xC0009595, 0xC0E67714, 0}},
                        Case{0x007F, 0, {0x3FC14C34, 0xC0009595, 0xC0E67714, 0}}}) {
    c.g_fpu_cw = k.cw;
    // Written again for each case, because the hit in the first one replaces it.
    put_floats(kO, {0x1.829868p+0f, -0x1.012b2ap+1f, -0x1.ccee28p+2f, 0.0f});
    EXPECT_EQ(call_std(Segment_HitActiveCharacter, kS, kO), 8);
    EXPECT_EQ(c.al(), k.found) << std::hex << k.cw;
    EXPECT_EQ(words_at(kO, 4), k.offset) << std::hex << k.cw;
  }
}

TEST_F(SegmentHitTest, ConeHalfWidthIsExclusive) {
  // The fake angle difference answers the difference of its arguments; a point at exactly the
  // half-width from the heading is rejected.
  angle_->does([](GuestContext& g, const FakeCall&) { g.fpush(1.5707964f); });
  // The fake's answer is the same float as the stored half-width, so the strict comparison fails
  // at equality.
  answer_points({{0.0f, 0.0f, -8.0f, 1.0f}});
  call_std(Segment_HitActiveCharacter, kS, kO);
  EXPECT_EQ(c.al(), 0u);
  // A negative difference counts by its magnitude: 1.5 is below 1.5707964, and the point at
  // distance 8 is nearer than the offset's 20.
  angle_->does([](GuestContext& g, const FakeCall&) { g.fpush(-1.5f); });
  call_std(Segment_HitActiveCharacter, kS, kO);
  EXPECT_EQ(c.al(), 1u);
}

}  // namespace beam_placement_test
