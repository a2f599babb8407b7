/*
 * Tests a spinning path mover, the creators and deleting destructor of some animated objects, and
 * a launcher's event handler. They work on hand-filled guest memory and fake guest functions:
 * SetUp puts a scene, a motion record and a path record at fixed addresses, a test changes single
 * words at byte offsets from them and runs one function, and the outcome is read from eax, from
 * memory and from the logged calls. Memory and fakes are shared within a test, so a later step
 * sees what an earlier one left unless it is rewritten or cleared.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace movers_test {

using placed_fixture::kObj;
using placed_fixture::kScene;

constexpr uint32_t kMotion = 0x600000;
constexpr uint32_t kPath = 0x610000;
constexpr uint32_t kChar = 0x620000;
constexpr uint32_t kCharVt = 0x621000;
constexpr uint32_t kCharHit = 0x622000;
constexpr uint32_t kBlock = 0x700000;
constexpr uint32_t kMover = 0x630000;
constexpr uint32_t kRecord = 0x640000;

class MoversTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    // The clock stands at 12.5, which is why the second float of each timer pair below is expected
    // to be 12.5.
    put_floats(guest_data::GameClock, {12.5f});
    put_floats(guest_data::FloatTenThousandth, {0.0001f});
    put_floats(guest_data::Float_315CB4, {0.25f});
    st32(kScene + 328, kMotion);
    st32(kObj + 1084, kPath);
    // Path point (4, 4, 4, 1) minus position (1, 2, 3, 1) gives (3, 2, 1, 0), three different
    // values, so that swapped axes or a reversed sign show up.
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kPath + 12, {4.0f, 4.0f, 4.0f, 1.0f});
    put_floats(kObj + 1068, {0.0f, 1.0f, 0.0f, 0.0f});
    // Finish returns 2, the same value as a plain moving step, so eax cannot tell the two apart;
    // the tests look at the call log or change this value.
    finish_ = &fake(guest_addr::Entity326540_Finish, "Finish").returns(2);
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
    // pops gives the argument bytes the fake takes off the guest stack, 8 for two words.
    fake(guest_addr::PathRecordD_Advance, "Advance").pops(8);
    fake(guest_addr::SceneObject_SetVector216, "Rotate").pops(4);
    fake(guest_addr::MotionRecord_GetVector232, "Get232").pops(4);
    emit_ = &fake(guest_addr::Entity326540_PlaceEmitterPoints, "Emit").pops(8);
    // The vector is copied while the call runs, because the argument is just an address and the
    // memory behind it may be reused afterwards.
    velocity_ = &fake(guest_addr::MotionRecord_SetFromVector, "Velocity").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { d_ = floats_at(k.args[0], 4); });
  }
  uint32_t update() {
    call_this(SpinningPathMover_Update, kObj);
    return c.g_eax;
  }
  FakeGuestFunction* finish_ = nullptr;
  FakeGuestFunction* timer_ = nullptr;
  FakeGuestFunction* emit_ = nullptr;
  FakeGuestFunction* velocity_ = nullptr;
  std::vector<float> d_;
};

TEST_F(MoversTest, UpdateTurnsAndSteersTowardsThePathPoint) {
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Timer", "Advance", "Rotate", "Get232", "Emit", "Velocity"}));
  EXPECT_EQ(timer_->call(0).ecx, kObj + 1020);
  // The second component of the vector at 1068 started at 1.0 and has grown by the 0.25 from
  // SetUp.
  EXPECT_EQ(ldf32(kObj + 1072), 1.25f);
  EXPECT_EQ(emit_->call(0).args[0], 0x3F19999Au);  // 0.6
  EXPECT_EQ(d_, (std::vector<float>{3.0f, 2.0f, 1.0f, 0.0f}));
  // The arrival bit set: the same step, then the finish.
  st8(kPath + 62, 1);
  EXPECT_EQ(update(), 2u);
  // The log still holds the calls of the first step, so just its last entry is checked.
  EXPECT_EQ(call_log().back(), "Finish");
}

// A missing motion record, and the values 1 and 4 at offset 956, end the update at once with -1,
// -1 and 2; the log is still empty after these three.
TEST_F(MoversTest, UpdateEndings) {
  st32(kScene + 328, 0);
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  st32(kScene + 328, kMotion);
  st32(kObj + 956, 1);
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  st32(kObj + 956, 4);
  EXPECT_EQ(update(), 2u);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 956, 0);
  // From here a 7 in eax means that the update ended through Finish, and a 2 that it went on
  // moving.
  finish_->returns(7);
  st32(kObj + 1084, 0);
  EXPECT_EQ(update(), 7u);
  st32(kObj + 1084, kPath);
  put_floats(kMotion + 228, {0.0001f});  // equal: keeps moving
  clear_calls();
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(finish_->calls().size(), 0u);
  // 0.001 lies above the 0.0001 limit and finishes, while the equal value before did not, so the
  // compare is strict.
  put_floats(kMotion + 228, {0.001f});
  EXPECT_EQ(update(), 7u);
  // Back to 0, so that the timer's nonzero result is the one reason left to finish.
  put_floats(kMotion + 228, {0.0f});
  timer_->returns(1);
  EXPECT_EQ(update(), 7u);
  EXPECT_EQ(finish_->calls().size(), 2u);
}

TEST_F(MoversTest, StrikeFinishesAndHitsTheCharacter) {
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar, kCharVt);
  // A vtable entry is 4 bytes wide, so slot 121 lies 484 bytes into the table.
  st32(kCharVt + 121 * 4, kCharHit);
  auto& hit = fake(kCharHit, "Hit").pops(24);
  slot(32).returns(0x55);
  // call_this returns the argument bytes the function pops; Strike takes one word, hence 4.
  EXPECT_EQ(call_this(SpinningPathMover_Strike, kObj, 0x777u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Finish", "slot32", "Hit"}));
  EXPECT_EQ(std::vector<uint32_t>(hit.call(0).args, hit.call(0).args + 6),
            (std::vector<uint32_t>{32u, 0u, 1u, 0x777u, 0x55u, 0u}));
}

TEST_F(MoversTest, CreatorsAndConstructor) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
  fake(guest_addr::GameObject_Construct, "GameObject");
  fake(guest_addr::AnimatedGameObjectBase_Construct, "Base");
  // The five words start nonzero, so the zeros read back below must have been written during
  // creation.
  put_words(kBlock + 1068, {1, 2, 3, 4, 5});
  EXPECT_EQ(call_std(SpinningPathMover_CreateStub), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  // The size is the offset of the last cleared word plus its 4 bytes: 1084 + 4 = 1088.
  EXPECT_EQ(alloc.call(0).args[0], 1088u);
  EXPECT_EQ(ld32(kBlock), guest_data::Entity326540_vtable);
  EXPECT_EQ(floats_at(kBlock + 1020, 2), (std::vector<float>{0.0f, 12.5f}));
  for (uint32_t off = 1068; off <= 1084; off += 4) EXPECT_EQ(ld32(kBlock + off), 0u);
  EXPECT_EQ(call_std(PresetAnimObject_CreateStub), 0);
  EXPECT_EQ(alloc.call(1).args[0], 1504u);
  EXPECT_EQ(ld32(kBlock), guest_data::PresetAnimObject_vtable);
  EXPECT_EQ(ld32(kBlock + 852), 0x0300002Eu);
  EXPECT_EQ(ld32(kBlock + 856), 0x0100006Cu);
  // Alloc hands out the same block each time, so a leftover 9 here proves that the next creator
  // clears the word itself.
  st32(kBlock + 1504, 9);
  EXPECT_EQ(call_std(OwnerAnimObject_CreateStub), 0);
  EXPECT_EQ(alloc.call(2).args[0], 1520u);
  EXPECT_EQ(ld32(kBlock), guest_data::OwnerAnimObject_vtable);
  EXPECT_EQ(ld32(kBlock + 1504), 0u);
  EXPECT_EQ(floats_at(kBlock + 1508, 2), (std::vector<float>{0.0f, 12.5f}));
  EXPECT_EQ(call_std(TimerAnimObject_CreateStub), 0);
  EXPECT_EQ(alloc.call(3).args[0], 1516u);
  EXPECT_EQ(ld32(kBlock), guest_data::TimerAnimObject_vtable);
  EXPECT_EQ(floats_at(kBlock + 1504, 2), (std::vector<float>{0.0f, 12.5f}));
  // Without memory the creator returns 0 and runs no constructor.
  alloc.returns(0);
  clear_calls();
  EXPECT_EQ(call_std(TimerAnimObject_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"}));
  const std::pair<void (*)(), uint32_t> getters[] = {{AnimGroup_GetDescriptorA, guest_data::AnimGroup_DescriptorA},
                                                     {AnimGroup_GetDescriptorB, guest_data::AnimGroup_DescriptorB},
                                                     {AnimGroup_GetDescriptorC, guest_data::AnimGroup_DescriptorC}};
  for (const auto& [fn, want] : getters) {
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(c.g_eax, want);
  }
  auto& dtor = fake(guest_addr::AnimatedChildHolder_DestructJump, "Destruct");
  expect_deleting_dtor(OwnerAnimObject_DeletingDestructor, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) {
                         // back() on an empty list is undefined, so the assertion leaves the
                         // lambda first.
                         ASSERT_FALSE(dtor.calls().empty());
                         EXPECT_EQ(dtor.calls().back().ecx, self);
                       });
}

TEST_F(MoversTest, LauncherEvents) {
  put_floats(kRecord, {5.0f, 6.0f, 7.0f, 1.0f});
  auto& factory = fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).returns(kMover);
  auto& launch = fake(guest_addr::Entity326540_Setup, "Launch").pops(20);
  auto& insert = fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Insert").pops(4);
  auto& broadcast = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  st32(kObj + 588, 0x1600001A);
  EXPECT_EQ(call_this(MoverLauncher_OnEvent, kObj, kRecord), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Factory", "Launch", "Insert", "Broadcast"}));
  EXPECT_EQ(factory.call(0).args[0], 0x41000075u);
  EXPECT_EQ(factory.call(0).args[1], 0x41000001u);
  EXPECT_EQ(launch.call(0).ecx, kMover);
  // The position travels by value as float words: 0x40A00000 is 5.0, 0x40E00000 is 7.0 and
  // 0x3F800000 is 1.0. The record's y of 6 arrives as 7, one higher.
  EXPECT_EQ(std::vector<uint32_t>(launch.call(0).args, launch.call(0).args + 5),
            (std::vector<uint32_t>{kObj, 0x40A00000u, 0x40E00000u, 0x40E00000u, 0x3F800000u}));
  // The list node sits 884 bytes into both objects, and the insert gets node addresses, not object
  // addresses.
  EXPECT_EQ(insert.call(0).ecx, kObj + 884);
  EXPECT_EQ(insert.call(0).args[0], kMover + 884);
  EXPECT_EQ(broadcast.call(0).args[0], 0x020000BAu);
  EXPECT_EQ(broadcast.call(0).args[1], 0u);
  EXPECT_EQ(ldf32(kRecord + 4), 6.0f);  // the record itself is not raised
  // With no mover, launching and linking are skipped but the broadcast still goes out. The event
  // word set above still counts, as the handler leaves it in place.
  factory.returns(0);
  clear_calls();
  EXPECT_EQ(call_this(MoverLauncher_OnEvent, kObj, kRecord), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Factory", "Broadcast"}));
  st32(kObj + 588, 0x1600001B);
  EXPECT_EQ(call_this(MoverLauncher_OnEvent, kObj, kRecord), 4);
  EXPECT_EQ(broadcast.calls().back().args[1], 1u);
}

TEST_F(MoversTest, LauncherReachEvent) {
  put_floats(kObj + 1220, {0.5f});
  st32(kObj + 588, 0x16000017);
  auto& mode = slot(128, 4);
  auto& reach = slot(177, 8).returns(1);
  EXPECT_EQ(call_this(MoverLauncher_OnEvent, kObj, kRecord), 4);
  // With 0.5 at 1220 the handler stores that value and the clock as a pair and does not consult
  // slot 177.
  EXPECT_EQ(floats_at(kObj + 1224, 2), (std::vector<float>{0.5f, 12.5f}));
  EXPECT_EQ(mode.calls().size(), 1u);
  EXPECT_EQ(reach.calls().size(), 0u);
  put_floats(kObj + 1220, {0.0f});
  // With 0 at 1220, slot 177 is asked and its result decides: these four results add two calls of
  // slot 128 to the earlier one, hence the total of 3.
  for (uint32_t r : {0u, 1u, 2u, 0xFFFFFFFFu}) {
    reach.returns(r);
    EXPECT_EQ(call_this(MoverLauncher_OnEvent, kObj, kRecord), 4);
  }
  EXPECT_EQ(reach.call(0).args[0], kRecord);
  EXPECT_EQ(reach.call(0).args[1], 0x3F800000u);
  EXPECT_EQ(mode.calls().size(), 3u);
}

}  // namespace movers_test
