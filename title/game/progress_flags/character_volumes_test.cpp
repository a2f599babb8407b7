/*
 * Tests the contact-volume fetch and the three touch tests against volumes written straight into
 * guest memory. Pointers in the fixture decide whether the character's volume comes from its
 * attachments, from its slot 75 or from neither, and a list supplies the object's volumes. The
 * fakes write these volumes where the code under test asked for them, so the real field offsets
 * are exercised. The sphere and cylinder tests do their own arithmetic, and their cases sit on or
 * near the limit where a touch turns into a miss.
 */
#include "title/game/progress_flags/character_volumes.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_8.h"

namespace character_volumes_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kCharScene = 0x510000;
constexpr uint32_t kCharVtable = 0x520000;
constexpr uint32_t kSlot75 = 0x700000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kHit = 0x540000;
constexpr uint32_t kP = 0x550000;

// A readable form of the guest volume; write() puts its fields at their guest offsets, with r as
// the radius at +32 and cr as the capsule radius at +36.
struct Volume {
  float x, y, z, r, cr;
  uint16_t mask;
  uint8_t kind;
};

class CharacterVolumesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar, kCharVtable);
    st32(kChar + 4, kCharScene);
    // Slot 75 lies at byte offset 75 x 4 = 300.
    st32(kCharVtable + 300, kSlot75);
    // Far above the squared distances of most cases, so the bound stays out of the way until a
    // test lowers it.
    stf32(guest_data::LargeDistanceSentinel, 1000.0f);
    slot75_ = &fake(kSlot75, "slot 75").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      if (slot_volume_) write(k.args[0], *slot_volume_);
      g.set_al(slot_volume_ ? 1 : 0);
    });
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "QueryAttachments").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      // One fake serves both scenes and tells them apart by ecx: the character's scene has at most
      // one volume, any other scene walks the object's list.
      if (g.g_ecx == kCharScene) {
        if (attached_) write(k.args[1], *attached_);
        g.g_eax = attached_ ? 1 : 0;
        return;
      }
      uint32_t n = k.args[3];  // the continuation: the index of the next volume + 1
      if (n < object_volumes_.size()) {
        write(k.args[1], object_volumes_[n]);
        g.g_eax = n + 1;
      } else {
        g.g_eax = 0;
      }
    });
    shape_ = &fake(guest_addr::ShapePair_Test, "ShapePair_Test").does([this](GuestContext& g, const FakeCall& k) {
      // The object's volume is the first shape argument, so this list shows which volumes got past
      // the mask rule, and in what order.
      masks_tested_.push_back(ld16(k.args[0] + 44));
      g.set_al(shape_answer_);
    });
    put_floats(kScene + 200, {7, 8, 9, 1});
  }
  void write(uint32_t at, const Volume& v) {
    put_floats(at, {v.x, v.y, v.z, 1});
    stf32(at + 32, v.r);
    stf32(at + 36, v.cr);
    st16(at + 44, v.mask);
    st8(at + 47, v.kind);
  }
  // A null pointer means that this source has no volume; with both null the fetch fails.
  const Volume* attached_ = nullptr;
  const Volume* slot_volume_ = nullptr;
  std::vector<Volume> object_volumes_;
  std::vector<uint32_t> masks_tested_;
  uint8_t shape_answer_ = 0;
  FakeGuestFunction *slot75_, *query_, *shape_;
};

TEST_F(CharacterVolumesTest, ContactVolumeFromAttachmentsElseSlot75) {
  constexpr uint32_t kOut = 0x560000;
  // The two volumes differ in x, so the first float at the output tells which source filled it.
  const Volume a{1, 2, 3, 0.5f, 0, 0, 1};
  const Volume b{4, 5, 6, 0.25f, 0, 0, 3};
  attached_ = &a;
  EXPECT_EQ(call_std(ActiveCharacter_GetContactVolume, kOut), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ldf32(kOut), 1.0f);
  EXPECT_EQ(query_->call(0).ecx, kCharScene);
  EXPECT_EQ(std::vector<uint32_t>(query_->call(0).args, query_->call(0).args + 4),
            (std::vector<uint32_t>{0x1000004Fu, kOut, 16u, 0u}));
  // An answer from the attachments must keep the slot from being called.
  EXPECT_EQ(slot75_->count(), 0u);
  attached_ = nullptr;
  slot_volume_ = &b;
  EXPECT_EQ(call_std(ActiveCharacter_GetContactVolume, kOut), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ldf32(kOut), 4.0f);
  EXPECT_EQ(slot75_->call(0).ecx, kChar);
  slot_volume_ = nullptr;
  EXPECT_EQ(call_std(ActiveCharacter_GetContactVolume, kOut), 0);
  EXPECT_EQ(c.al(), 0u);
  // Without an active character the fetch fails before it makes a call.
  st32(guest_data::ActiveCharacter, 0);
  clear_calls();
  EXPECT_EQ(call_std(ActiveCharacter_GetContactVolume, kOut), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(CharacterVolumesTest, ObjectVolumesPassTheMaskRuleInBothPasses) {
  const Volume v{0, 0, 0, 1, 0, 0, 1};
  attached_ = &v;
  // Against caller mask 0x2, mask 0x0 passes as a wildcard, 0x4 shares no bit, and 0x3 shares bit
  // 1. Two volumes are thus tested in each pass, four in all.
  object_volumes_ = {{0, 0, 0, 1, 0, 0x0, 1}, {0, 0, 0, 1, 0, 0x4, 1}, {0, 0, 0, 1, 0, 0x3, 1}};
  st32(kHit + 56, 0x2);
  st32(kHit + 68, 0x99);
  EXPECT_EQ(call_std(Object_TouchesActiveCharacter, kScene, kHit), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(masks_tested_, (std::vector<uint32_t>{0x0, 0x3, 0x0, 0x3}));
  // The position is written although no shape touched, since passing the mask is enough.
  EXPECT_EQ(floats_at(kHit + 24, 4), (std::vector<float>{7, 8, 9, 1}));
  // The first query of each pass: the caller's flags, then 16; the next ones the caller's flags.
  std::vector<uint32_t> flags;
  for (const FakeCall& k : query_->calls()) {
    if (k.ecx == kScene) flags.push_back(k.args[2]);
  }
  // Three volumes take four queries a pass, the last one finding nothing; the filter above leaves
  // out the query for the character's volume.
  EXPECT_EQ(flags, (std::vector<uint32_t>{0x99, 0x99, 0x99, 0x99, 16, 0x99, 0x99, 0x99}));
  shape_answer_ = 1;
  EXPECT_EQ(call_std(Object_TouchesActiveCharacter, kScene, kHit), 0);
  EXPECT_EQ(c.al(), 1u);
}

TEST_F(CharacterVolumesTest, ObjectTestRefusesTheCharacterItselfAndAnEmptyObject) {
  const Volume v{0, 0, 0, 1, 0, 0, 1};
  attached_ = &v;
  EXPECT_EQ(call_std(Object_TouchesActiveCharacter, kCharScene, kHit), 0);
  EXPECT_EQ(c.al(), 0u);
  // The refusal comes before the volume fetch, so the log is empty.
  EXPECT_TRUE(call_log().empty());
  // A fill pattern makes an unwanted write visible: with no object volumes the position must still
  // read 0xEE bytes.
  guest_fill(kHit, 0xEE, 72);
  st32(kHit + 56, 0);
  EXPECT_EQ(call_std(Object_TouchesActiveCharacter, kScene, kHit), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kHit + 24), 0xEEEEEEEEu);
}

TEST_F(CharacterVolumesTest, SphereTouchesUpToTheSummedRadius) {
  const Volume v{1, 2, 3, 1.5f, 0, 0, 1};
  attached_ = &v;
  struct Case {
    float x, y, z, r;
    uint8_t want;
  };
  // The first two cases sit at and just past the reach 1.5 + 0.5 = 2 along z. The other two are
  // offset by 3 and 4, a distance of 5, against reaches of 5 and 4.9.
  const Case cases[] = {{1, 2, 5, 0.5f, 1}, {1, 2, 5.01f, 0.5f, 0}, {4, 6, 3, 3.5f, 1}, {4, 6, 3, 3.4f, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.z);
    // The fourth float is padding, which puts the radius at +16.
    put_floats(kP, {k.x, k.y, k.z, 0, k.r});
    EXPECT_EQ(call_std(ActiveCharacter_TouchesSphere, kP), 0);
    EXPECT_EQ(c.al(), k.want);
  }
  attached_ = nullptr;
  EXPECT_EQ(call_std(ActiveCharacter_TouchesSphere, kP), 0);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(CharacterVolumesTest, CylinderHitFillsTheRecord) {
  const Volume capsule{0, 0, 0, 1, 0.5f, 0, 3};
  attached_ = &capsule;
  // Vertical reach 1 + 2 x 0.5 = 2 (strict); horizontal r = 1 + 1.
  put_floats(kP, {1, 1.5f, 0.5f, 9, 1, 1});  // q = 1 + (0.25 + 2.25) within r = 2
  guest_fill(kHit, 0xEE, 72);
  EXPECT_EQ(call_std(ActiveCharacter_TouchesCylinder, kP, kHit), 0);
  EXPECT_EQ(c.al(), 1u);
  // The fourth value is the summed radius 1 + 1, stored right behind the contact vector.
  EXPECT_EQ(floats_at(kHit + 8, 4), (std::vector<float>{1, 1.5f, 0.5f, 2}));
  EXPECT_EQ(ld32(kHit + 56), 0u);
  EXPECT_EQ(floats_at(kHit + 24, 4), (std::vector<float>{1, 1.5f, 0.5f, 9}));
  // |d.y| equal to the reach misses; a sphere volume reaches by its radius only.
  put_floats(kP, {0, 2, 0, 0, 1, 1});
  EXPECT_EQ(call_std(ActiveCharacter_TouchesCylinder, kP, kHit), 0);
  EXPECT_EQ(c.al(), 0u);
  const Volume sphere{0, 0, 0, 1, 0.5f, 0, 1};
  attached_ = &sphere;
  // The reach is 1 + 1 = 2, so 1.9 passes the height test, and 3.61 is within 4.
  put_floats(kP, {0, 1.9f, 0, 0, 1, 1});
  EXPECT_EQ(call_std(ActiveCharacter_TouchesCylinder, kP, kHit), 0);
  EXPECT_EQ(c.al(), 1u);
  put_floats(kP, {0, 2.0f, 0, 0, 1, 1});
  EXPECT_EQ(call_std(ActiveCharacter_TouchesCylinder, kP, kHit), 0);
  EXPECT_EQ(c.al(), 0u);
  // Beyond the reach bound.
  stf32(guest_data::LargeDistanceSentinel, 0.5f);
  // The squared distance 1 is within the reach of 4 but not below the lowered bound of 0.5.
  put_floats(kP, {0, 0, 1, 0, 1, 1});
  EXPECT_EQ(call_std(ActiveCharacter_TouchesCylinder, kP, kHit), 0);
  EXPECT_EQ(c.al(), 0u);
}

// Both touch tests compare the unrounded squared distance with the squared reach, and neither
// stores the offset before its squares: an offset of the floats (0.6, 0, 0.8) at a reach of
// 0.5 + 0.5 is 1 + 13421773 x 2^-48 at 53 bits (beyond) and exactly 1 at 24 bits (touching); a
// volume at x = -1001 and a shape at 2^-25 are 1001 + 2^-25 apart, no float, beyond the reach
// 1 + 1000 at 53 bits and, rounded to 24 bits (or stored), exactly at it. Worked out with exact
// fractions.
TEST_F(CharacterVolumesTest, TouchTestsSeeTheUnroundedDistance) {
  // The far cases have squared distances near 1001 x 1001 = 1002001, so the bound must be raised
  // above that for the cylinder test to be decided by its reach.
  stf32(guest_data::LargeDistanceSentinel, 2000000.0f);
  const Volume near{0, 0, 0, 0.5f, 0, 0, 1};
  const Volume far{-1001.0f, 0, 0, 1.0f, 0, 0, 1};
  struct Case {
    const Volume* volume;
    float x, z, radius;
    uint16_t cw;
    uint8_t touches;
  } cases[] = {{&near, 0.6f, 0.8f, 0.5f, 0x037F, 0}, {&near, 0.6f, 0.8f, 0.5f, 0x007F, 1},
               {&far, 0x1p-25f, 0.0f, 1000.0f, 0x037F, 0}, {&far, 0x1p-25f, 0.0f, 1000.0f, 0x007F, 1}};
  for (const Case& k : cases) {
    // Set for each case: 0x007F selects 24-bit rounding, which turns both misses into touches.
    c.g_fpu_cw = k.cw;
    attached_ = k.volume;
    // One record serves both tests, as sphere and cylinder keep centre and radius at the same
    // offsets. The last float is the half-height, which the sphere test does not read, and with no
    // height offset it cannot cause a miss.
    put_floats(kP, {k.x, 0, k.z, 0, k.radius, 1.0f});
    EXPECT_EQ(call_std(ActiveCharacter_TouchesSphere, kP), 0);
    EXPECT_EQ(c.al(), k.touches) << std::hex << k.cw << " " << k.x;
    EXPECT_EQ(call_std(ActiveCharacter_TouchesCylinder, kP, kHit), 0);
    EXPECT_EQ(c.al(), k.touches) << std::hex << k.cw << " " << k.x;
  }
}

}  // namespace character_volumes_test
