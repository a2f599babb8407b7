/*
 * Checks the four-reference switch in two stages: the set-up that fills the object from its
 * record, and the update that turns character tests into one value. The base fixture links object,
 * scene and record; the update fixture writes the object's fields directly, so it does not depend
 * on the set-up having run. Fakes stand in for the guest calls and derive their answers from the
 * reference address, which lets a test choose by bit mask which references pass. Results are read
 * from the section byte, the package calls and the order of the call log.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_2/four_ref.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

namespace four_ref_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharScene = 0x541000;
constexpr uint32_t kData = 0x550000;
constexpr uint32_t kSection = 0x551000;
// The 0x100 spacing lets the fakes recover a reference's index from its address.
constexpr uint32_t kRefs = 0x560000;   // four references, 0x100 apart
constexpr uint32_t kRefVtable = 0x570000;
constexpr uint32_t kPoints = 0x580000;  // the point each reference answers, 0x10 apart
constexpr uint32_t kFn = 0x600000;

class FourRefTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 4, kScene);
    st32(kSelf + 16, kRecord);
    stf32(guest_data::FloatHalf, 0.5f);
  }
};

TEST_F(FourRefTest, InitMakesReferencesAndFindsTheNearestSection) {
  // Only the first and last IDs are real: both 0 and 0x0B000000 count as no asset, so two
  // references are created and the middle slots stay null.
  put_words(kRecord + 52, {0x0B000011, 0, 0x0B000000, 0x0B000044});
  put_words(kRecord + 68, {0x02000000, 0x02000001, 0x02000002, 0x02000003});
  st32(kRecord + 36, 0xE);
  struct Case { float radius_in, radius; uint32_t owner; uint32_t index; };
  // The sign of the radius is ignored, and a magnitude of 0.5 or less falls back to 4.0. The last
  // row has no owner, so no search is made and the index stays -1.
  const Case cases[] = {
      {-6.0f, 6.0f, kOwner, 3},
      {0.5f, 4.0f, kOwner, 5},   // not above the constant: 4.0
      {-0.25f, 4.0f, kOwner, 5},
      {2.0f, 2.0f, 0, 0xFFFFFFFF},
  };
  for (const Case& k : cases) {
    clear_calls();
    // Garbage over the object's ten own words, from the references to the flags, so that a field
    // left unwritten would show.
    guest_fill(kSelf + 1020, 0xAB, 40);
    stf32(kRecord + 84, k.radius_in);
    auto& ref = fake(guest_addr::AssetRefB_Create, "Ref").pops(8).does([](GuestContext& g, const FakeCall& q) {
      // Answers the ID plus 0x100, which ties each stored pointer to the ID it was made from.
      g.g_eax = q.args[0] + 0x100;
    });
    fake(guest_addr::RegisteredObject_GetResourceOwner, "Owner").returns(k.owner);
    auto& nearest = fake(guest_addr::SmallObject_FindNearestRegion, "Nearest").pops(8).returns(k.index);
    EXPECT_EQ(call_this(FourRefObject_InitFromRecord, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    std::vector<uint32_t> refs = {ld32(kSelf + 1020), ld32(kSelf + 1024), ld32(kSelf + 1028), ld32(kSelf + 1032)};
    EXPECT_EQ(refs, (std::vector<uint32_t>{0x0B000111, 0, 0, 0x0B000144}));
    EXPECT_EQ(ref.count(), 2u);
    EXPECT_EQ(ref.call(0).args[1], 0u);
    EXPECT_EQ(ld32(kSelf + 1036), k.index);
    EXPECT_EQ(ld32(kSelf + 1056), 0xEu);
    // Package IDs are copied as they are, 0x02000000 included; filtering is left to the update.
    EXPECT_EQ(ld32(kSelf + 1040), 0x02000000u);
    EXPECT_EQ(ld32(kSelf + 1052), 0x02000003u);
    ASSERT_EQ(nearest.count(), k.owner ? 1u : 0u);
    if (k.owner) {
      EXPECT_EQ(nearest.call(0).ecx, kOwner);
      // The search receives the address of the scene position, not its floats.
      EXPECT_EQ(nearest.call(0).args[0], kScene + 200);
      EXPECT_EQ(nearest.call(0).arg_f32(1), k.radius);
    }
  }
}

class FourRefUpdateTest : public FourRefTest {
 protected:
  void SetUp() override {
    FourRefTest::SetUp();
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 4, kCharScene);
    stf32(kCharScene + 204, 10.0f);
    for (uint32_t k = 0; k < 4; ++k) {
      st32(kSelf + 1020 + 4 * k, kRefs + 0x100 * k);
      put_object(kRefs + 0x100 * k, kRefVtable);
    }
    // Slot 1 of the vtable is the call that answers a reference's point.
    st32(kRefVtable + 4, kFn + 1);
    fake(kFn + 1, "Point").pops(8).does([](GuestContext& g, const FakeCall& q) {
      // Maps the 0x100 spacing of the references to the 0x10 spacing of the points: reference 2
      // gives 0x200 / 0x10 = 0x20.
      g.g_eax = kPoints + (q.ecx - kRefs) / 0x10;
    });
    // 0x02000000 is the no-ID value, so only slots 1 and 3 lead to a package call.
    put_words(kSelf + 1040, {0x02000000, 0x03000001, 0x02000000, 0x03000003});
    st32(kSelf + 1036, 9);
    fake(guest_addr::ResourceNode_GetData, "Data").returns(kData);
    section = &fake(guest_addr::Section_GetRecord68, "Section").pops(4).returns(kSection);
    set = &fake(guest_addr::PackageObject_SetState128ById, "Set").returns(1);
  }
  // Which references the character passes (bit k for reference k).
  void passes(uint32_t mask) {
    test = &fake(guest_addr::TestActiveCharacterAgainstRecord, "Test").does([mask](GuestContext& g, const FakeCall& q) {
      // The offset divided by 0x100 is the reference's index, which selects its bit in the mask.
      g.g_eax = (mask >> ((q.ecx - kRefs) / 0x100)) & 1;
    });
  }
  // test stays null until passes() has installed the fake, so a test calls passes() before it
  // reads the count.
  FakeGuestFunction *section, *set, *test = nullptr;
};

TEST_F(FourRefUpdateTest, TheFirstPassingReferenceFlipsTheValue) {
  struct Case { uint32_t mask; uint8_t inverted; uint32_t tests; uint32_t value; };
  // Without inversion the value starts at 1 and the first pass makes it 0; inverted, it starts at
  // 0 and becomes 1. The tests column shows the early stop: mask 0x6 ends after reference 1, so
  // reference 2 is not tried.
  const Case cases[] = {
      {0x0, 0, 4, 1}, {0x2, 0, 2, 0}, {0x6, 0, 2, 0},  // two passing do not cancel
      {0x0, 1, 4, 0}, {0x8, 1, 4, 1},
  };
  st32(kSelf + 1056, 2);
  for (const Case& k : cases) {
    clear_calls();
    st8(kRecord + 36, k.inverted);
    // In the inverted rows the section bit starts opposite to its expected end, so the update has
    // to change it both ways.
    st8(kSection + 4, k.mask == 0x0 ? 0x10 : 0x11);
    passes(k.mask);
    set->clear();
    EXPECT_EQ(call_this(FourRefObject_Update, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(test->count(), k.tests) << k.mask;
    EXPECT_EQ(section->call(0).ecx, kData);
    EXPECT_EQ(section->call(0).args[0], 9u);
    // A value of 1 leaves the off bit clear, 0 sets it.
    EXPECT_EQ(ld8(kSection + 4) & 1, k.value ? 0 : 1);
    ASSERT_EQ(set->count(), 2u);
    EXPECT_EQ(set->call(0).args[0], 0x03000001u);
    EXPECT_EQ(set->call(1).args[0], 0x03000003u);
    EXPECT_EQ(set->call(0).args[1], k.value);
  }
}

TEST_F(FourRefUpdateTest, HeightFiltersSkipReferences) {
  // Reference points at y 5, 10, 15, NaN; the character at 10.
  put_floats(kPoints + 4, {5.0f});
  // Each point is 0x10 bytes with y at offset 4, hence 0x14, 0x24 and 0x34 for references 1 to 3.
  put_floats(kPoints + 0x14, {10.0f});
  put_floats(kPoints + 0x24, {15.0f});
  put_floats(kPoints + 0x34, {std::nanf("")});
  struct Case { uint32_t flags; std::vector<uint32_t> tested; };
  // Equal heights are skipped by neither filter, and NaN compares false both ways, so references 1
  // and 3 are tested in every row.
  const Case cases[] = {
      {0x4, {1, 2, 3}},   // points below the character are skipped
      {0x8, {0, 1, 3}},   // points above are skipped
      {0xC, {1, 2, 3}},   // bit 2 decides alone
      {0x0, {0, 1, 2, 3}},
  };
  // No reference passes, so the loop is not cut short and the log lists every one that got through
  // the filter.
  passes(0);
  for (const Case& k : cases) {
    st32(kSelf + 1056, k.flags);
    test->clear();
    call_this(FourRefObject_Update, kSelf);
    std::vector<uint32_t> tested;
    for (const FakeCall& q : test->calls()) tested.push_back((q.ecx - kRefs) / 0x100);
    EXPECT_EQ(tested, k.tested) << k.flags;
  }
}

TEST_F(FourRefUpdateTest, NothingWithoutCharacterOrSectionAndPackageBit) {
  passes(1);
  st32(kSelf + 1056, 0);
  st32(guest_data::ActiveCharacter, 0);
  call_this(FourRefObject_Update, kSelf);
  // Without an active character the update returns before its first call.
  EXPECT_TRUE(call_log().empty());
  st32(guest_data::ActiveCharacter, kChar);
  section->returns(0);
  call_this(FourRefObject_Update, kSelf);
  // The section lookup is tried but finds nothing, and with the package bit clear no reference is
  // tested.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Data", "Section"}));
  // With the package bit the update runs without a section record.
  clear_calls();
  st32(kSelf + 1056, 2);
  // A null record skips both lookups and the inverted bit, so the value starts at 1.
  st32(kSelf + 16, 0);
  call_this(FourRefObject_Update, kSelf);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Test", "Set", "Set"}));
  // Reference 0 passes and flips the 1, so the packages receive 0.
  EXPECT_EQ(set->calls().back().args[1], 0u);
}

}  // namespace four_ref_test
