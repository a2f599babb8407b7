/*
 * Runs GameObject_SetFlags and GameObject_LeaveFlaggedList on one object while fakes stand in for
 * the list routines. The fake push links nothing, so a listed state comes from link and head words
 * written by hand, or from the answer given by the fake Contains. What is checked is which calls
 * are made, with which list and link, and what happens to the flag word at +980.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_object_interface.h"

namespace flagged_list_test {

using namespace object_interface_support;

class FlaggedListTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    push_ = &fake(guest_addr::List_PushBackItem, "Push").pops(8);
    contains_ = &fake(guest_addr::List_Contains, "Contains").pops(4).returns(0);
    remove_ = &fake(guest_addr::List_Remove, "Remove").pops(4);
  }
  FakeGuestFunction *push_, *contains_, *remove_;
};

TEST_F(FlaggedListTest, FirstMarkingEnlists) {
  st32(kObj + 980, 0x100);
  // A zero mask still enlists, since the choice rests on the links and the list head, not on the
  // mask.
  EXPECT_EQ(call_this(GameObject_SetFlags, kObj, 0u), 4);
  ASSERT_EQ(push_->calls().size(), 1u);
  EXPECT_EQ(push_->call(0).ecx, guest_data::FlaggedObjectList);
  EXPECT_EQ(push_->call(0).args[0], kObj + 920);
  EXPECT_EQ(push_->call(0).args[1], kObj);
  EXPECT_EQ(ld32(kObj + 980), 0x100u);
}

TEST_F(FlaggedListTest, ListedObjectsAreNotEnlistedAgain) {
  struct Case {
    // Each case satisfies just one of the three listed conditions. The last is a sole member,
    // whose links are both zero and which only the list head reveals.
    uint32_t prev, next, head;
  } cases[] = {{0x600000, 0, 0}, {0, 0x600000, 0}, {0, 0, kObj + 920}};
  for (const Case& k : cases) {
    st32(kObj + 920, k.prev);
    st32(kObj + 924, k.next);
    st32(guest_data::FlaggedObjectList, k.head);
    st32(kObj + 980, 0x1);
    EXPECT_EQ(call_this(GameObject_SetFlags, kObj, 0x3Fu), 4);
    EXPECT_EQ(ld32(kObj + 980), 0x3Fu);
  }
  EXPECT_TRUE(push_->calls().empty());
}

TEST_F(FlaggedListTest, LeaveOnlyWhenListed) {
  st32(kObj + 980, 0x5);
  EXPECT_EQ(call_this(GameObject_LeaveFlaggedList, kObj), 0);
  EXPECT_EQ(contains_->call(0).ecx, guest_data::FlaggedObjectList);
  EXPECT_EQ(contains_->call(0).args[0], kObj + 920);
  EXPECT_TRUE(remove_->calls().empty());
  // The same object now counts as listed, so this second call makes the first Remove.
  contains_->returns(1);
  EXPECT_EQ(call_this(GameObject_LeaveFlaggedList, kObj), 0);
  EXPECT_EQ(remove_->call(0).ecx, guest_data::FlaggedObjectList);
  EXPECT_EQ(remove_->call(0).args[0], kObj + 920);
  EXPECT_EQ(ld32(kObj + 980), 0x5u);
}

}  // namespace flagged_list_test
