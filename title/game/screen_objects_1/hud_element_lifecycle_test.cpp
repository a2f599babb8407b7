/*
 * Checks construction, destruction and creation of the element with the base class, reset and
 * memory calls replaced by fakes. The fakes record their calls in a shared log, which lets the
 * tests compare order as well as arguments. The base constructor and reset fakes are installed for
 * every test; the others are added where needed.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"

namespace hud_element_lifecycle_test {

constexpr uint32_t kEl = 0x560000;

class HudElementLifecycleTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Writes a dummy word over the vtable slot, so a constructor that set its own table before the
    // base call would be caught.
    base_ = &fake(guest_addr::ScreenItemA_Construct, "BaseConstruct").does(
        [](GuestContext& g, const FakeCall&) { st32(g.g_ecx, 0x1111); });
    // The expectations inside the fake run at the moment of the call, proving the fields are ready
    // before the reset and not just by the end.
    reset_ = &fake(guest_addr::HudElement_Reset, "Reset").pops(4).does([](GuestContext& g, const FakeCall&) {
      // The reset sees the fresh buffer fields and the class's table.
      EXPECT_EQ(ld32(g.g_ecx), guest_data::HudElement_vtable);
      EXPECT_EQ(ld32(g.g_ecx + 896), 0u);
      EXPECT_EQ(ld32(g.g_ecx + 904), 0xFFFFFFFFu);
    });
  }
  FakeGuestFunction* base_ = nullptr;
  FakeGuestFunction* reset_ = nullptr;
};

TEST_F(HudElementLifecycleTest, ConstructSetsBufferAndResetsUnbound) {
  // Fills the four buffer words at 896 to 908 with junk so that zeros already in memory cannot
  // pass for initialisation.
  for (uint32_t a = 896; a < 912; a += 4) st32(kEl + a, 0x5A5A5A5A);
  EXPECT_EQ(call_this(HudElement_Construct, kEl), 0);
  EXPECT_EQ(c.g_eax, kEl);
  EXPECT_EQ(ld32(kEl), guest_data::HudElement_vtable);
  EXPECT_EQ(ld32(kEl + 896), 0u);
  EXPECT_EQ(ld32(kEl + 900), 0u);
  EXPECT_EQ(ld32(kEl + 904), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kEl + 908), 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"BaseConstruct", "Reset"}));
  EXPECT_EQ(reset_->call(0).args[0] & 0xFF, 0u);
}

TEST_F(HudElementLifecycleTest, DestructFreesTheBuffer) {
  auto& free_ = fake(guest_addr::MemFree, "MemFree");
  fake(guest_addr::ScreenItemA_Destruct, "BaseDestruct");
  // The words are entries, count, selected and next open; the last one, 3, must survive
  // destruction.
  put_words(kEl + 896, {0x570000, 4, 2, 3});
  EXPECT_EQ(call_this(HudElement_Destruct, kEl), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemFree", "BaseDestruct"}));
  EXPECT_EQ(free_.call(0).args[0], 0x570000u);
  EXPECT_EQ(ld32(kEl), guest_data::HudElement_vtable);
  EXPECT_EQ(ld32(kEl + 896), 0u);
  EXPECT_EQ(ld32(kEl + 900), 0u);
  EXPECT_EQ(ld32(kEl + 904), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kEl + 908), 3u);
  // Without a buffer nothing is freed and the counts stay.
  clear_calls();
  put_words(kEl + 896, {0, 4, 2, 3});
  call_this(HudElement_Destruct, kEl);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"BaseDestruct"}));
  EXPECT_EQ(ld32(kEl + 900), 4u);
  EXPECT_EQ(ld32(kEl + 904), 2u);
}

TEST_F(HudElementLifecycleTest, DeletingDestruct) {
  fake(guest_addr::ScreenItemA_Destruct, "BaseDestruct");
  // The base destructor has to be logged ahead of any free of the element itself.
  expect_deleting_dtor(HudElement_DeletingDestruct, guest_addr::MemFree, kEl,
                       [this](uint32_t, uint32_t) { EXPECT_EQ(call_log().front(), "BaseDestruct"); });
}

TEST_F(HudElementLifecycleTest, CreateAllocatesAndConstructs) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kEl);
  EXPECT_EQ(call_std(HudElement_Create), 0);
  EXPECT_EQ(c.g_eax, kEl);
  EXPECT_EQ(alloc.call(0).args[0], 912u);
  EXPECT_EQ(base_->call(0).ecx, kEl);
  // A failed allocation must leave MemAlloc as the only logged call and return 0.
  alloc.returns(0);
  clear_calls();
  EXPECT_EQ(call_std(HudElement_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
}

}  // namespace hud_element_lifecycle_test
