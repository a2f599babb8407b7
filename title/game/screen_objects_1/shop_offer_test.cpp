/*
 * These tests check the offer mask and the entry lookup with the package and ID table calls faked.
 * The fixture's bound_ and count_ steer the fakes, and put_need writes the requirement word of one
 * record in the fake table. Each test then compares the returned value, or the stored mask, with a
 * result worked out by hand.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace shop_offer_test {

constexpr uint32_t kRecords = 0x560000;
constexpr uint32_t kResource = 0x561000;

class ShopOfferTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The lambdas read bound_ and count_ when they are called, so a test can change either between
    // two computations.
    bind_ = &fake(guest_addr::PackageEntryRef_BindByKey, "Bind").pops(8).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = bound_ ? 1 : 0; });
    fake(guest_addr::PackageEntryRef_GetItem, "GetItem").pops(4).returns(kRecords);
    fake(guest_addr::PackageEntryRef_GetItemWord, "Count").pops(4).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = count_;
    });
  }
  // Records are 32 bytes long with the requirement word at +24, so record 1's word lies at
  // kRecords + 56.
  void put_need(uint32_t i, uint32_t word) { st32(kRecords + 32 * i + 24, word); }
  uint32_t compute() {
    EXPECT_EQ(call_std(ShopOffer_ComputeMask), 0);
    return c.g_eax;
  }
  bool bound_ = true;
  uint32_t count_ = 0;
  FakeGuestFunction* bind_ = nullptr;
};

TEST_F(ShopOfferTest, MaskOfAvailableItems) {
  st32(guest_data::ProgressDerivedBits, 0x06);
  count_ = 5;
  put_need(0, 0);            // always
  put_need(1, 0x02);         // met
  put_need(2, 0x0A);         // bit 3 missing
  put_need(3, 0xE0000006);   // the top three bits are not requirements
  put_need(4, 0x01);         // missing
  // Records 0, 1 and 3 qualify, which gives 1 + 2 + 8 = 0x0B.
  EXPECT_EQ(compute(), 0x0Bu);
  EXPECT_EQ(bind_->call(0).args[0], 0x01000050u);
  EXPECT_EQ(bind_->call(0).args[1], 0x14000020u);
  bound_ = false;
  EXPECT_EQ(compute(), 0u);
}

TEST_F(ShopOfferTest, MoreThan32RecordsFold) {
  count_ = 34;
  // With no progress bits set, a need of 0x1 shuts every record out. Only the two records cleared
  // below can then contribute.
  for (uint32_t i = 0; i < 34; ++i) put_need(i, 0x1);
  put_need(32, 0);  // record 32 lands on bit 0
  put_need(33, 0);  // and 33 on bit 1
  st32(guest_data::ProgressDerivedBits, 0);
  EXPECT_EQ(compute(), 0x3u);
}

TEST_F(ShopOfferTest, StoreAndCompare) {
  count_ = 2;
  put_need(0, 0);
  put_need(1, 0x4);
  st32(guest_data::ProgressDerivedBits, 0x4);
  EXPECT_EQ(call_std(ShopOffer_StoreMask, 0u), 4);
  EXPECT_EQ(ld32(guest_data::StoredShopOfferMask), 0x3u);
  EXPECT_EQ(call_std(ShopOffer_HasChanged), 0);
  EXPECT_EQ(c.al(), 0u);
  // Without bit 2, record 1 drops out. The fresh mask is 0x1 against the stored 0x3, so the change
  // is reported.
  st32(guest_data::ProgressDerivedBits, 0);
  call_std(ShopOffer_HasChanged);
  EXPECT_EQ(c.al(), 1u);
  // Another progress object.
  EXPECT_EQ(call_std(ShopOffer_StoreMask, 0x570000u), 4);
  EXPECT_EQ(ld32(0x570000 + 8604), 0x1u);
  // Storing into another object leaves the global mask as it was.
  EXPECT_EQ(ld32(guest_data::StoredShopOfferMask), 0x3u);
}

TEST_F(ShopOfferTest, ResourceEntryLookup) {
  auto& find = fake(guest_addr::IdTable_Find, "Find").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 0x0A000002 ? 2 : 0xFFFFFFFFu;
  });
  st32(kResource + 144, 0x100);  // the array at +144 + 0x100
  EXPECT_EQ(call_this(ResourceObj_FindEntry140, kResource, 0x0A000002u), 4);
  // The fake finds index 2, and two entries of 20 bytes make the 40.
  EXPECT_EQ(c.g_eax, kResource + 144 + 0x100 + 40);
  EXPECT_EQ(find.call(0).args[1], kResource + 140);
  EXPECT_EQ(find.call(0).args[2], 20u);
  call_this(ResourceObj_FindEntry140, kResource, 0x0A000009u);
  EXPECT_EQ(c.g_eax, 0u);
  // An offset of 0 means that there is no entry array, so even an ID that is found yields 0.
  st32(kResource + 144, 0);
  call_this(ResourceObj_FindEntry140, kResource, 0x0A000002u);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace shop_offer_test
