/*
 * Runs the two state-2 overrides and the aiming and creation methods against fake guest functions,
 * then checks call order, registers and memory. EntriesTest writes its own jump tables, sets a
 * mode and a flag word, and compares the log of fake calls with the expected sequence. AimTest
 * fakes the attachment query and the yaw, and copies the placement record while the receiver is
 * being called. Floats in that record are compared by their bits, so a change in rounding shows up
 * as a failure.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "title/game/world_entities_5/family_fixture.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_5.h"

namespace family_entries_test {

using namespace family_fixture;

constexpr uint32_t kTarget = 0x600000;
constexpr uint32_t kCreated = 0x610000;

// Prepares the object and tables for both overrides; the tests then differ only in mode, flags and
// whether a model is present.
class EntriesTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    slot(33, 4);
    // The 2 returned here is what the first test later finds in EAX, so the entry has to carry
    // this result past the hooks that follow.
    fake(guest_addr::GameObjectP_EnterState2, "Enter").returns(2);
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    for (uint32_t n : {40u, 122u, 123u, 124u, 125u, 173u}) slot(n);
    slot(175).returns(1);
    // These offsets have to match the case constants in family_entries.cpp, otherwise an override
    // would take its ijump arm. Repeated over eight modes they select slots 122, 123, 125, 124 and
    // then the same again.
    const uint32_t a[4] = {0x87, 0x93, 0x9F, 0xAB};
    for (uint32_t i = 0; i < 8; ++i)
      st32(guest_data::EntityFamilyE_EnterState2A_JumpTable + 4 * i, guest_addr::EntityFamilyE_EnterState2A + a[i % 4]);
    const uint32_t b[4] = {0x86, 0x92, 0x9E, 0xA8};
    for (uint32_t i = 0; i < 4; ++i)
      st32(guest_data::EntityFamilyE_EnterState2B_JumpTable + 4 * i, guest_addr::EntityFamilyE_EnterState2B + b[i]);
    // Spreads the twelve modes over the four arms: mode 6 gives index 2, offset 0x9E and so slot
    // 124.
    for (uint32_t i = 0; i < 12; ++i) st8(guest_data::EntityFamilyE_EnterState2B_CaseIndex + i, i % 4);
    st32(kSelf + 736, kSelf + 740);
    // A nonzero start value, so the tests can tell a cleared word from one the entry left alone.
    st32(kSelf + 588, 0x16000001);
  }
  // Clears the log first, so that each expected sequence belongs to one call. The expected 0 means
  // the override removes no stack arguments.
  std::vector<std::string> entry(GuestFn fn, uint32_t mode, uint16_t flags) {
    clear_calls();
    st32(kSelf + 1500, mode);
    st16(kSelf + 1346, flags);
    EXPECT_EQ(call_this(fn, kSelf), 0);
    return call_log();
  }
};

TEST_F(EntriesTest, EntryAModesAndMask) {
  using V = std::vector<std::string>;
  EXPECT_EQ(entry(EntityFamilyE_EnterState2A, 0, 0), (V{"slot33", "Enter", "slot175", "slot173", "Axes", "slot122", "slot40"}));
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kSelf + 588), 0u);
  // Mode 2 selects offset 0x9F, slot 125, and flag 0x0200 is in A's mask, so slots 175 and 173
  // drop out of the log.
  EXPECT_EQ(entry(EntityFamilyE_EnterState2A, 2, 0x0200), (V{"slot33", "Enter", "Axes", "slot125", "slot40"}));
  // Mode 7 is the last one read from the table. Flag 0x0800 is outside A's mask, so the start
  // hooks run here.
  EXPECT_EQ(entry(EntityFamilyE_EnterState2A, 7, 0x0800), (V{"slot33", "Enter", "slot175", "slot173", "Axes", "slot124", "slot40"}));
  EXPECT_EQ(entry(EntityFamilyE_EnterState2A, 0xFFFFFFFF, 0x0200), (V{"slot33", "Enter", "Axes", "slot124", "slot40"}));
}

TEST_F(EntriesTest, EntryBModesAndMask) {
  using V = std::vector<std::string>;
  EXPECT_EQ(entry(EntityFamilyE_EnterState2B, 1, 0x0800), (V{"slot33", "Enter", "Axes", "slot123", "slot40"}));
  EXPECT_EQ(entry(EntityFamilyE_EnterState2B, 6, 0), (V{"slot33", "Enter", "slot175", "slot173", "Axes", "slot124", "slot40"}));
  // Mode 3 reaches the arm without a hook, and the next case fails the range check. Slot 40
  // follows in both, which shows that the rest of the entry still runs.
  EXPECT_EQ(entry(EntityFamilyE_EnterState2B, 3, 0x0200), (V{"slot33", "Enter", "Axes", "slot40"}));
  EXPECT_EQ(entry(EntityFamilyE_EnterState2B, 0xFFFFFFFF, 0x0200), (V{"slot33", "Enter", "Axes", "slot40"}));
}

// Without a model the entry stops after the start hooks: no camera axes, no mode hook, -1 in EAX
// and the word at +588 unchanged.
TEST_F(EntriesTest, StartHooksRunEvenWithoutAModel) {
  no_model();
  EXPECT_EQ(entry(EntityFamilyE_EnterState2B, 0, 0), (std::vector<std::string>{"slot33", "Enter", "slot175", "slot173"}));
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kSelf + 588), 0x16000001u);
}

// Fakes what the aiming code calls; found_ decides whether the attachment point exists, and
// record_ keeps the last record handed to slot 187.
class AimTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      // The second stack argument is the address of the point record, and its first four floats
      // are the position that becomes the origin.
      put_floats(k.args[1], {1.0f, 2.0f, 3.0f, 1.0f});
      g.g_eax = found_;
    });
    fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.25);
    // The words are read inside the fake because the record is a local of the calling method and
    // is gone once that returns.
    s187_ = &slot(187, 4).does([this](GuestContext& g, const FakeCall& k) {
      record_.clear();
      for (uint32_t i = 0; i < 11; ++i) record_.push_back(ld32(k.args[0] + 4 * i));
      g.g_eax = 0x99;
    });
    // Four floats from +216 place 0.7 at +224 and 0.8 at +228, the two words the record takes
    // over.
    put_floats(kScene + 216, {0.5f, 0.6f, 0.7f, 0.8f});
  }
  uint32_t found_ = 1;
  std::vector<uint32_t> record_;
  FakeGuestFunction *query_, *s187_;
};

TEST_F(AimTest, RecordAimsFromTheAttachmentPoint) {
  put_floats(kTarget, {1.0f, 6.0f, 3.0f, 1.0f});  // straight above: pitch pi/4
  EXPECT_EQ(call_this(EntityFamilyE_AimPlacementAtPoint, kSelf, kTarget), 4);
  EXPECT_EQ(c.g_eax, 0x99u);
  EXPECT_EQ(query_->call(0).args[0], 0x1000000Du);
  EXPECT_EQ(query_->call(0).args[2], 0u);
  ASSERT_EQ(record_.size(), 11u);
  // Word layout of the record: 0 scene, 1 to 4 origin, 5 target, 6 pitch, 7 yaw, 8 and 9 rotation,
  // 10 distance.
  EXPECT_EQ(record_[0], kScene);
  EXPECT_EQ(record_[1], bits(1.0f));
  EXPECT_EQ(record_[2], bits(2.0f));
  EXPECT_EQ(record_[5], kTarget);
  EXPECT_EQ(record_[6], bits(std::numbers::pi_v<float> / 4));
  EXPECT_EQ(record_[7], bits(0.25f));
  EXPECT_EQ(record_[8], bits(0.7f));
  EXPECT_EQ(record_[9], bits(0.8f));
  EXPECT_EQ(record_[10], bits(60.0f));
}

TEST_F(AimTest, TargetAtThePointGivesZeroPitchAndWFlattens) {
  // All differences are 0, so the pitch is the arctangent of 0 over 0, which FPATAN defines as 0.
  put_floats(kTarget, {1.0f, 2.0f, 3.0f, 1.0f});
  call_this(EntityFamilyE_AimPlacementAtPoint, kSelf, kTarget);
  EXPECT_EQ(record_[6], bits(0.0f));
  put_floats(kTarget, {1.0f, 6.0f, 3.0f, 4.0f});  // dy = -4, dw = -3: d = 5
  call_this(EntityFamilyE_AimPlacementAtPoint, kSelf, kTarget);
  EXPECT_EQ(record_[6], bits(static_cast<float>(std::atan2(4.0, 5.0))));
}

// The four differences, the sum of their squares, its root and the height difference stay on the
// x87 stack; the pitch is FPATAN's result stored as a float. Expected bits from a model with exact
// fractions, each x87 step rounded to 53 or 24 bits as the control word says, the angle from the
// C library's atan2 and rounded to f32.
TEST_F(AimTest, PitchFromTheKeptDistance) {
  query_->does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[1], {-0x1.3ca8bcp+0f, -0x1.f7681cp-1f, 0x1.38b8f6p+1f, 0x1.ca5e5ep+0f});
    g.g_eax = 1;
  });
  put_floats(kTarget, {0x1.0eef02p+3f, -0x1.cf7e52p+4f, -0x1.c85196p+3f, 0x1.4be568p+1f});
  // The control words differ only in bits 8 and 9, the precision field. The two expected pitches
  // lie one float step apart, which a comparison with a tolerance would miss.
  for (const auto& [cw, want] : {std::pair<uint16_t, float>{0x037F, -0x1.607db0p-1f}, {0x007F, -0x1.607daep-1f}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    call_this(EntityFamilyE_AimPlacementAtPoint, kSelf, kTarget);
    ASSERT_EQ(record_.size(), 11u);
    EXPECT_EQ(record_[6], bits(want));
  }
}

// Both aiming methods return 0 and still remove their argument when the query finds nothing.
TEST_F(AimTest, NoPointNoCall) {
  found_ = 0;
  EXPECT_EQ(call_this(EntityFamilyE_AimPlacementAtPoint, kSelf, kTarget), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(s187_->count(), 0u);
  EXPECT_EQ(call_this(EntityFamilyE_CreateLinkedObjectAtPoint, kSelf, kTarget), 4);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(AimTest, LinkedObjectsGetTheCreatorsSerial) {
  st32(kSelf + 8, 0x1234);
  std::vector<uint32_t> rec;
  auto& create = fake(guest_addr::CreateObject410000f2At, "Create").does([&](GuestContext& g, const FakeCall& k) {
    rec.clear();
    for (uint32_t i = 0; i < 11; ++i) rec.push_back(ld32(k.args[0] + 4 * i));
    g.g_eax = kCreated;
  });
  EXPECT_EQ(call_this(EntityFamilyE_CreateLinkedObject, kSelf, 0x620000u), 4);
  EXPECT_EQ(create.call(0).args[0], 0x620000u);
  EXPECT_EQ(c.g_eax, kCreated);
  EXPECT_EQ(ld32(kCreated + 1116), 0x1234u);
  // Reset so that the second creation path has to write the serial itself.
  st32(kCreated + 1116, 0);
  put_floats(kTarget, {1.0f, 6.0f, 3.0f, 1.0f});
  EXPECT_EQ(call_this(EntityFamilyE_CreateLinkedObjectAtPoint, kSelf, kTarget), 4);
  EXPECT_EQ(c.g_eax, kCreated);
  EXPECT_EQ(ld32(kCreated + 1116), 0x1234u);
  EXPECT_EQ(rec[6], bits(std::numbers::pi_v<float> / 4));
  EXPECT_EQ(rec[10], bits(60.0f));
  // A failed creation must come back as 0; the link store is skipped in that case.
  create.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  EXPECT_EQ(call_this(EntityFamilyE_CreateLinkedObject, kSelf, 0x620000u), 4);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace family_entries_test
