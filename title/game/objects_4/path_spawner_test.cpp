/*
 * Tests the spawner's constructor, its two create entries and its update, with the factory, rider
 * and follower calls faked. Update is driven through the fields at 1076 (interval), 1100
 * (countdown) and 1098 (ride ended), and through the ten link slots at 1020. The call log then
 * shows which branch ran and in what order. The fixture starts with empty slots, a factory that
 * delivers a rider and an init that succeeds, and single tests change what they need.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_4.h"

namespace path_spawner_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
// The restart test places ten riders 0x1000 apart from here, the last at 0x529000, which still
// ends below kRec.
constexpr uint32_t kRider = 0x520000;
constexpr uint32_t kRec = 0x530000;

class PathSpawnerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {1, 2, 3, 4});
    // A zero slot counts as free, so by default the first slot leads to the factory.
    for (uint32_t i = 0; i < 10; ++i) st32(kObj + 1020 + 4 * i, 0);
    factory_ = &fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).returns(kRider);
    // The update reads the result from AL; 1 means the rider started and the scan stops.
    init_ = &fake(guest_addr::PathRider_Init, "Init").pops(4).returns(1);
    at_end_ = &fake(guest_addr::PathFollower_AtEnd, "AtEnd");
    restart_ = &fake(guest_addr::PathRider_Restart, "Restart");
  }
  FakeGuestFunction* factory_;
  FakeGuestFunction* init_;
  FakeGuestFunction* at_end_;
  FakeGuestFunction* restart_;
};

TEST_F(PathSpawnerTest, ConstructAndCreate) {
  fake(guest_addr::GameObject_Construct, "Ctor");
  // A non-zero pattern shows which fields the constructor really writes. The interval at 1076 must
  // still hold the pattern afterwards.
  for (uint32_t o = 1020; o < 1104; o += 4) st32(kObj + o, 0xAAAAAAAA);
  EXPECT_EQ(call_this(PathSpawner_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::LinkSetObject_vtable);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(ld32(kObj + 1020 + 4 * i), 0u);
  EXPECT_EQ(ld32(kObj + 1064), 0x02000000u);
  EXPECT_EQ(ld32(kObj + 1068), 0x02000000u);
  EXPECT_EQ(ld32(kObj + 1072), 0u);
  EXPECT_EQ(ld32(kObj + 1076), 0xAAAAAAAAu);
  EXPECT_EQ(ld32(kObj + 1088), 0u);
  EXPECT_EQ(ld32(kObj + 1092), 0u);
  EXPECT_EQ(ld8(kObj + 1098), 0u);
  EXPECT_EQ(ld8(kObj + 1099), 0u);
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  for (GuestFn fn : {PathSpawner_Create, PathSpawner_CreateStub}) {
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kObj);
  }
  // The countdown at 1100 is the last word, and 1100 + 4 = 1104.
  EXPECT_EQ(alloc.call(0).args[0], 1104u);
  alloc.returns(0);
  EXPECT_EQ(call_std(PathSpawner_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(PathSpawnerTest, CountsDownThenStartsARider) {
  st32(kObj + 1076, 3);
  // The first call takes the countdown from 2 to 1 and must reach no other function.
  st32(kObj + 1100, 2);
  st8(kObj + 1098, 0);
  EXPECT_EQ(call_this(PathSpawner_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1100), 1u);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 1100, 0);
  std::vector<float> at;
  // The position argument points to a local of the update that is gone once it returns, so the
  // floats are read while the fake runs.
  factory_->does([&](GuestContext&, const FakeCall& k) { at = floats_at(k.args[2], 4); });
  EXPECT_EQ(call_this(PathSpawner_Update, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Factory", "Init"}));
  EXPECT_EQ(factory_->call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(factory_->call(0).args[0], 0x4100014Fu);
  EXPECT_EQ(factory_->call(0).args[1], 0x42000001u);
  EXPECT_EQ(at, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(init_->call(0).ecx, kRider);
  EXPECT_EQ(init_->call(0).args[0], kObj + 1060);
  EXPECT_EQ(ld32(kObj + 1020), kRider);
  // The interval 3 is loaded and one is taken off in the same call.
  EXPECT_EQ(ld32(kObj + 1100), 2u);
}

TEST_F(PathSpawnerTest, RestartsTheFirstFinishedRider) {
  constexpr uint32_t kFollower = 0x540000;
  for (uint32_t i = 0; i < 10; ++i) st32(kObj + 1020 + 4 * i, kRider + 0x1000 * i);
  // Slot 0 has a rider without a follower, which must be skipped without asking whether it is at
  // its end.
  for (uint32_t i = 0; i < 10; ++i) st32(kRider + 0x1000 * i + 1020, i == 0 ? 0 : kFollower + 0x100 * i);
  // Followers from 0x540300 upwards report the end. Slots 1 and 2 say no, slot 3 says yes, and
  // slots 4 to 9 must not be asked.
  at_end_->does([](GuestContext& g, const FakeCall& k) { g.set_al(k.ecx >= kFollower + 0x300 ? 1 : 0); });
  st32(kObj + 1076, 0);
  st32(kObj + 1100, 0);
  EXPECT_EQ(call_this(PathSpawner_Update, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"AtEnd", "AtEnd", "AtEnd", "Restart"}));
  EXPECT_EQ(restart_->call(0).ecx, kRider + 0x3000);
  EXPECT_EQ(ld32(kObj + 1100), 0xFFFFFFFFu);  // interval 0: -1 after the action
  // None finished: no action.
  clear_calls();
  at_end_->does([](GuestContext& g, const FakeCall&) { g.set_al(0); });
  // The previous call left 0xFFFFFFFF here; without the reset this call would just count down and
  // the scan would not run.
  st32(kObj + 1100, 0);
  call_this(PathSpawner_Update, kObj);
  EXPECT_EQ(restart_->count(), 0u);
}

TEST_F(PathSpawnerTest, AnnouncesTheEndOfARide) {
  auto& create = fake(guest_addr::SmallRecord28_Create, "Record").pops(4).returns(kRec);
  auto& append = fake(guest_addr::PairArray_Append, "Append").pops(8);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "Notify").pops(12);
  fake(guest_addr::SmallRecord28_dtor, "Dtor");
  fake(guest_addr::MemFree, "Free");
  st8(kObj + 1098, 1);
  st32(kObj + 1088, 0x11);
  st32(kObj + 1092, 0x22);
  // A running countdown shows that the announcement does not wait for it: the listeners are told
  // and the count still drops to 4.
  st32(kObj + 1100, 5);
  EXPECT_EQ(call_this(PathSpawner_Update, kObj), 0);
  // The record must live through the notification, so destructor and free come last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Record", "Append", "Append", "Notify", "Dtor", "Free"}));
  EXPECT_EQ(create.call(0).args[0], 10u);
  EXPECT_EQ(append.call(0).args[0], 0x11u);
  EXPECT_EQ(append.call(0).args[1], 0x48000003u);
  EXPECT_EQ(append.call(1).args[0], 0x22u);
  EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify.call(0).args[0], kObj);
  EXPECT_EQ(notify.call(0).args[1], kRec);
  EXPECT_EQ(notify.call(0).args[2], 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kObj + 1098), 0u);
  EXPECT_EQ(ld32(kObj + 1100), 4u);
  clear_calls();
  // With no record there is nothing to append, send or free, yet the ended byte must still be
  // cleared.
  create.returns(0);
  st8(kObj + 1098, 1);
  call_this(PathSpawner_Update, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Record"}));
  EXPECT_EQ(ld8(kObj + 1098), 0u);
}

}  // namespace path_spawner_test
