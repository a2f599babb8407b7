/*
 * Checks how a group creates its members from a point list, gives up on failed ones, refuses to
 * start once finished, and selects the nearest member on update. The fixture replaces the factory,
 * asset and link calls with fakes that hand out predictable member addresses and record the points
 * used. Tests fill the list, call one group routine, then compare slots, flag words and eax.
 * Points, the creation counter and group memory persist within a test and must be reset before a
 * second spawn is judged.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_world_entities_8.h"

namespace spawn_group_test {

constexpr uint32_t kGroup = 0x600000;
constexpr uint32_t kList = 0x610000;
constexpr uint32_t kNode = 0x620000;
constexpr uint32_t kVt = 0x630000;
constexpr uint32_t kMembers = 0x700000;  // member k at kMembers + 0x2000 k, scene at + 0x1000

class SpawnGroupTest : public GuestTest {
 protected:
  FakeGuestFunction* factory_ = nullptr;
  FakeGuestFunction* ref_ = nullptr;
  FakeGuestFunction* link_ = nullptr;
  std::vector<std::vector<float>> points_;
  uint32_t made_ = 0;
  void SetUp() override {
    GuestTest::SetUp();
    fake(guest_addr::ObjectParamBlock_ctor, "ParamBlock");
    fake(guest_addr::GameObject_ProcessNodeWord144, "Word144").pops(4);
    fake(guest_addr::LookupIdOrNone, "Lookup").returns(kList);
    factory_ = &fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).does([this](GuestContext& g, const FakeCall& k) {
      // The point is copied during the call, because the argument is only an address and its
      // contents may change afterwards.
      points_.push_back(floats_at(k.args[2], 4));
      // Addresses follow creation order, not point order: the third object made is at 0x704000
      // whichever point it came from.
      g.g_eax = kMembers + 0x2000 * made_++;
    });
    ref_ = &fake(guest_addr::AssetRefB_Create, "AssetRefB").returns(0x680000);
    link_ = &fake(guest_addr::GameObject_CreateLinkedObject, "Linked").pops(8).returns(2);
    fake(guest_addr::GameObject_CopyParamColour, "CopyNode").pops(12);
    st32(kList + 76, 4);
  }
  void list(int n) {
    st32(kList + 72, static_cast<uint32_t>(n));
    // Points lie 40 bytes apart from +80, and x holds the point's own index, so a recorded
    // position tells which point was used.
    for (int i = 0; i < n; ++i) put_floats(kList + 80 + 40 * i, {float(i), 1, 2});
  }
  uint32_t member(int k) { return kMembers + 0x2000 * k; }
};

TEST_F(SpawnGroupTest, AtMostFiveMembersSkippingGoneOnes) {
  list(7);
  // Of seven points only the first five are used. Arguments 5 and 6 go to the asset reference and
  // 7 to the linked object; the four arguments make 16 popped bytes.
  EXPECT_EQ(call_this(SpawnGroupObject_SpawnMembers, kGroup, 0x0B000001u, 5u, 6u, 7u), 16);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(points_.size(), 5u);
  EXPECT_EQ(points_[4], (std::vector<float>{4, 1, 2, 0}));
  EXPECT_EQ(factory_->call(0).args[0], 0x41000050u);
  EXPECT_EQ(ref_->call(0).args[0], 5u);
  EXPECT_EQ(ref_->call(0).args[1], 6u);
  EXPECT_EQ(link_->call(0).args[0], 7u);
  EXPECT_EQ(ld32(member(0) + 1224), 0x680000u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ld32(kGroup + 1020 + 4 * i), member(i));
  // Restored gone bits 0x0005: only points 1, 3 and 4.
  points_.clear();
  made_ = 0;
  // The five slots, the recorded points and the counter are cleared, so what is found afterwards
  // comes from the second spawn alone.
  guest_fill(kGroup + 1020, 0, 20);
  st16(kGroup + 1044, 0x5);
  list(5);
  call_this(SpawnGroupObject_SpawnMembers, kGroup, 0u, 0u, 0u, 0u);
  ASSERT_EQ(points_.size(), 3u);
  EXPECT_EQ(points_[0][0], 1.0f);
  EXPECT_EQ(ld32(kGroup + 1020), 0u);
  // Slots follow the point index: the first object made belongs to point 1 and sits in slot 1,
  // while slot 0 stays empty for the gone point.
  EXPECT_EQ(ld32(kGroup + 1024), member(0));
}

TEST_F(SpawnGroupTest, FailedMembersAreAbandoned) {
  list(3);
  // Without an asset reference the slot stays empty, the object already made is marked 0x200, and
  // no linked object is requested.
  ref_->returns(0);
  call_this(SpawnGroupObject_SpawnMembers, kGroup, 0u, 0u, 0u, 0u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ld32(kGroup + 1020 + 4 * i), 0u);
    EXPECT_EQ(ld32(member(i) + 1220), 0x200u);
  }
  EXPECT_TRUE(link_->calls().empty());
  // Replaces the lookup so that it finds no list; spawning then answers 0xFFFFFFFF.
  fake(guest_addr::LookupIdOrNone, "Lookup").returns(0);
  call_this(SpawnGroupObject_SpawnMembers, kGroup, 0u, 0u, 0u, 0u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(SpawnGroupTest, SetUpPassesTheNodeWords) {
  put_object(kGroup, kVt);
  st32(kVt + 4 * 37, 0x631000);
  auto& start = fake(0x631000, "Slot37").pops(8);
  list(1);
  st32(kGroup + 4, 0x640000);
  st32(kGroup + 16, kNode);
  // The first word at +68 becomes the asset argument and the fourth the link argument.
  put_words(kNode + 68, {0x11, 0x22, 0, 0x33});
  EXPECT_EQ(call_this(SpawnGroupObject_SetUp, kGroup), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ref_->call(0).args[0], 0x11u);
  EXPECT_EQ(link_->call(0).args[0], 0x33u);
  EXPECT_EQ(start.calls().size(), 1u);
  // Bit 0x800 is the finished mark that the group's update sets. With it present, set-up answers
  // 0xFFFFFFFF and slot 37 is not called again.
  st16(kGroup + 1044, 0x800);
  call_this(SpawnGroupObject_SetUp, kGroup);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(start.calls().size(), 1u);
}

TEST_F(SpawnGroupTest, UpdateSelectsTheNearestMember) {
  auto& update = fake(guest_addr::SpawnGroupObject_UpdateMembers, "UpdateMembers").returns(0);
  // The limit is compared with squared distances. The slots give 400, 9, empty, 9 and 25, so slot
  // 1 wins its tie with slot 3 by coming first.
  stf32(guest_data::LargeDistanceSentinel, 100.0f);
  constexpr uint32_t kChar = 0x650000;
  st32(guest_data::ActiveCharacterSceneObject, kChar);
  put_floats(kChar + 200, {0, 0, 0, 1});
  float xs[5] = {20, 3, 0, 3, 5};  // slot 2 empty; slots 1 and 3 tie
  for (int i = 0; i < 5; ++i) {
    if (i == 2) continue;
    st32(kGroup + 1020 + 4 * i, member(i));
    st32(member(i) + 4, member(i) + 0x1000);
    put_floats(member(i) + 0x1000 + 200, {xs[i], 0, 0, 1});
  }
  // No selection is written before each update, so the index read afterwards is that update's own
  // choice.
  st32(kGroup + 1040, 0xFFFFFFFF);
  EXPECT_EQ(call_this(SpawnGroupObject_Update, kGroup), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kGroup + 1040), 1u);
  // The chosen member gets 0x100, and the mark stays set; that is why later updates move on to
  // slot 3, then 4, and finally select none.
  EXPECT_EQ(ld32(member(1) + 1220), 0x100u);
  EXPECT_EQ(ld32(kGroup + 956), 1u);
  // The selected one is skipped next time; slot 0 lies beyond the sentinel (400 > 100).
  st32(kGroup + 1040, 0xFFFFFFFF);
  call_this(SpawnGroupObject_Update, kGroup);
  EXPECT_EQ(ld32(kGroup + 1040), 3u);
  st32(kGroup + 1040, 0xFFFFFFFF);
  call_this(SpawnGroupObject_Update, kGroup);
  EXPECT_EQ(ld32(kGroup + 1040), 4u);
  st32(kGroup + 1040, 0xFFFFFFFF);
  call_this(SpawnGroupObject_Update, kGroup);
  EXPECT_EQ(ld32(kGroup + 1040), 0xFFFFFFFFu);
  // No member left: finished.
  update.returns(1);
  call_this(SpawnGroupObject_Update, kGroup);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld16(kGroup + 1044) & 0x800, 0x800);
}

}  // namespace spawn_group_test
