/*
 * Checks the tuning table and the animation choice against a small table built in guest memory.
 * The faked package calls hand out that table's count and records, and the object starts with
 * known values, so a field that should be left alone can be told from one that was written.
 */
#include <vector>

#include "title/game/world_entities_5/family_fixture.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_world_entities_5.h"

namespace family_tuning_test {

using namespace family_fixture;

constexpr uint32_t kPackage = 0x600000;
constexpr uint32_t kTable = 0x610000;  // count, then 20-byte records

// The object has key 7 and starts with 1, 2 and 3 in its three float fields and 0x55 as its set.
class FamilyTuningTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    // The reference is a stack local that is gone once the function returns, so its words are
    // captured while the bind call runs.
    bind_ = &fake(guest_addr::PackageEntryRef_Bind, "Bind").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      ref_vtable_ = ld32(k.ecx);
      ref_word8_ = ld32(k.ecx + 8);
      g.g_eax = bound_;
    });
    fake(guest_addr::PackageEntryRef_GetItemWord, "Count").pops(4).does([](GuestContext& g, const FakeCall&) {
      g.g_eax = ld32(kTable);
    });
    fake(guest_addr::PackageEntryRef_GetItem, "Item").pops(4).returns(kTable + 4);
    st32(kSelf + EntityFamilyE::kTuningKey, 7);
    put_floats(kSelf + EntityFamilyE::kRadius, {1.0f});
    put_floats(kSelf + EntityFamilyE::kTuning1332, {2.0f});
    put_floats(kSelf + EntityFamilyE::kMotion1408, {3.0f});
    st32(kSelf + EntityFamilyE::kTuningSet, 0x55);
  }
  // Each record needs five words. Word w of record i goes to kTable + 4 + 20 * i + 4 * w, so word
  // 1 of record 2 is at offset 48.
  void records(std::vector<std::vector<uint32_t>> recs) {
    st32(kTable, static_cast<uint32_t>(recs.size()));
    for (size_t i = 0; i < recs.size(); ++i)
      for (size_t w = 0; w < 5; ++w) st32(kTable + 4 + 20 * static_cast<uint32_t>(i) + 4 * static_cast<uint32_t>(w), recs[i][w]);
  }
  // The answer of the bind call; a test sets it to zero to act as a missing entry.
  uint32_t bound_ = 0x620000;
  uint32_t ref_vtable_ = 0, ref_word8_ = 0;
  FakeGuestFunction* bind_;
};

// Three records have key 7. The first sets 10, 11, 12 and 0x99, the third changes just the second
// float to 31, and the fifth changes just the first float to 50, which leaves 50, 31, 12 and 0x99.
TEST_F(FamilyTuningTest, LaterMatchingRecordsWinWhereTheySetAValue) {
  records({{7, bits(10.0f), bits(11.0f), bits(12.0f), 0x99},
           {8, bits(20.0f), bits(21.0f), bits(22.0f), 0x88},
           {7, bits(0.0f), bits(31.0f), bits(0.0f), 0xFFFFFFFF},
           {9, bits(40.0f), bits(41.0f), bits(42.0f), 0x77},
           {7, bits(50.0f), bits(0.0f), bits(0.0f), 0xFFFFFFFF}});  // fifth record still read
  EXPECT_EQ(call_this(EntityFamilyE_ApplyTuningTable, kSelf, kPackage), 4);
  EXPECT_EQ(bind_->call(0).args[0], kPackage);
  EXPECT_EQ(bind_->call(0).args[1], 0x14000006u);
  EXPECT_EQ(ref_vtable_, guest_data::PackageEntryRef_vtable);
  EXPECT_EQ(ref_word8_, 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kSelf + EntityFamilyE::kMotion1408), 50.0f);
  EXPECT_EQ(ldf32(kSelf + EntityFamilyE::kTuning1332), 31.0f);
  EXPECT_EQ(ldf32(kSelf + EntityFamilyE::kRadius), 12.0f);
  EXPECT_EQ(ld32(kSelf + EntityFamilyE::kTuningSet), 0x99u);
}

TEST_F(FamilyTuningTest, NoMatchOrNoEntryChangesNothing) {
  // The second record matches the key but holds only the values that mean no change.
  records({{8, bits(20.0f), bits(21.0f), bits(22.0f), 0x88}, {7, bits(0.0f), bits(0.0f), bits(0.0f), 0xFFFFFFFF}});
  call_this(EntityFamilyE_ApplyTuningTable, kSelf, kPackage);
  bound_ = 0;
  records({{7, bits(10.0f), bits(11.0f), bits(12.0f), 0x99}});
  EXPECT_EQ(call_this(EntityFamilyE_ApplyTuningTable, kSelf, kPackage), 4);
  // The two fields are adjacent in the object, so one read covers both.
  EXPECT_EQ(floats_at(kSelf + EntityFamilyE::kRadius, 2), (std::vector<float>{1.0f, 2.0f}));
  EXPECT_EQ(ldf32(kSelf + EntityFamilyE::kMotion1408), 3.0f);
  EXPECT_EQ(ld32(kSelf + EntityFamilyE::kTuningSet), 0x55u);
}

TEST_F(FamilyTuningTest, ChooseAnimationByModelFlag) {
  st32(kSelf + EntityFamilyE::kAnimation1304, 0x09000001);
  EXPECT_EQ(call_this(EntityFamilyE_ChooseAnimation1304, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kSelf + EntityFamilyE::kAnimation1304), 0x09000001u);
  // Guest words are little-endian, so 0x10 in the second byte is bit 12 of the 16-bit flags.
  st8(kSelf + EntityFamilyE::kModelFlags + 1, 0x10);
  call_this(EntityFamilyE_ChooseAnimation1304, kSelf);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kSelf + EntityFamilyE::kAnimation1304), 0x0900013Bu);
}

}  // namespace family_tuning_test
