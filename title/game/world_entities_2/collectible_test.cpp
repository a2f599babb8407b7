/*
 * Runs the collectible item's routines against simulated guest memory, with the engine calls
 * replaced by fakes that record their arguments and order. Each test writes fields at fixed
 * offsets from an object, scene or record address, calls one routine and reads the registers,
 * fields and call log back. The offsets are plain numbers here, so a changed layout constant shows
 * up as a failure. The value returned by the call helpers is the number of argument bytes the
 * routine pops. The update tests share a second fixture that also fills the state jump table.
 */
#include <cmath>
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace collectible_test {

using placed_fixture::kNode;
using placed_fixture::kObj;
using placed_fixture::kScene;

// Scratch addresses set well apart, so that a whole 1088-byte item or a record at one of them does
// not run into the next.
constexpr uint32_t kBlock = 0x700000;
constexpr uint32_t kSegment = 0x600000;
constexpr uint32_t kCharScene = 0x610000;
constexpr uint32_t kMessage = 0x620000;
constexpr uint32_t kPair = 0x630000;
constexpr uint32_t kSwitch = 0x640000;
constexpr uint32_t kSwitchVt = 0x641000;
constexpr uint32_t kSwitchDesc = 0x642000;
constexpr uint32_t kUpdate = guest_addr::CollectibleItem_Update;

// Adds the float constants and the clock that the collectible reads. They are chosen for easy
// arithmetic: a speed factor of 0.5 turns a distance of 16 into a speed of 2.
class CollectibleTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    put_floats(guest_data::GameClock, {12.5f});
    put_floats(guest_data::Float_311A50, {0.5f});
    put_floats(guest_data::Float_311A4C, {0.01f});
    put_floats(guest_data::Float_2FCE70, {0.05f});
    put_floats(guest_data::FloatQuarter, {0.25f});
  }
};

// Each creator must leave its own vtable in the block, although all of them run the same
// constructor.
TEST_F(CollectibleTest, ConstructAndCreators) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
  fake(guest_addr::GameObject_Construct, "GameObject");
  // The word at the fs base heads the exception chain; finding it unchanged after each creator
  // shows that the unwind frame was unlinked.
  uint32_t fs_before = ld32(c.g_fs_base);
  const std::pair<void (*)(), uint32_t> creators[] = {
      {CollectibleItem_Create, guest_data::CollectibleItem_vtable},
      {CollectibleItemVariant1_CreateStub, guest_data::CollectibleItemVariant1_vtable},
      {CollectibleItemVariant2_CreateStub, guest_data::CollectibleItemVariant2_vtable},
      {CollectibleItemVariant3_CreateStub, guest_data::CollectibleItemVariant3_vtable}};
  for (const auto& [fn, vt] : creators) {
    // Clears the log so that call 0 below belongs to this creator and not to the one before.
    clear_calls();
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], 1088u);
    EXPECT_EQ(ld32(kBlock), vt);
    EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  }
  // The creators all get the same block, so these fields are those the last one constructed; they
  // come from the shared constructor.
  EXPECT_EQ(ld32(kBlock + 1020), 0xFFFFFFFFu);
  EXPECT_EQ(floats_at(kBlock + 1024, 2), (std::vector<float>{0.0f, 12.5f}));
  EXPECT_EQ(ldf32(kBlock + 1056), 3.0f);
  EXPECT_EQ(ld32(kBlock + 1084), 0xFFFFFFFFu);
  // With no memory the log may hold only the allocation: neither the constructor nor a vtable
  // write may touch address 0.
  alloc.returns(0);
  clear_calls();
  EXPECT_EQ(call_std(CollectibleItem_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"}));
}

// Covers both paths of the teardown: playing sounds are stopped with force first, silent ones only
// get the plain list stop, and the base destructor comes last.
TEST_F(CollectibleTest, DestructStopsTheSounds) {
  auto& active = fake(guest_addr::SoundList_IsAnyActive, "Active").returns(1);
  auto& stop_all = fake(guest_addr::Sound_StopList, "StopAll");
  // The fake must pop the one argument itself, as the real callee would, or the guest stack would
  // be off for the calls after it.
  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  EXPECT_EQ(call_this(CollectibleItem_Destruct, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Active", "StopAll", "Stop", "Base"}));
  EXPECT_EQ(active.call(0).ecx, kObj + 1072);
  EXPECT_EQ(stop_all.call(0).ecx, kObj + 1072);
  EXPECT_EQ(stop.call(0).args[0], 0u);
  EXPECT_EQ(ld32(kObj), guest_data::CollectibleItem_vtable);
  // With nothing playing, only the forced stop drops out of the order.
  active.returns(0);
  clear_calls();
  EXPECT_EQ(call_this(CollectibleItem_DestructStub, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Active", "Stop", "Base"}));
  // Both deleting destructors run the destructor: the sounds stopped, then the base.
  for (GuestFn fn : {CollectibleItem_DeletingDestructor, CollectibleItem_DeletingDestructorB}) {
    expect_deleting_dtor(fn, guest_addr::MemFree, kObj, [&](uint32_t self, uint32_t) {
      ASSERT_EQ(stop.count(), 1u);
      ASSERT_EQ(base.count(), 1u);
      EXPECT_EQ(base.call(0).ecx, self);
      EXPECT_EQ(ld32(self), guest_data::CollectibleItem_vtable);
    });
  }
}

TEST_F(CollectibleTest, SmallRoutines) {
  auto& late = slot(122, 4);
  // The states lie on both sides of each limit: 5 and 8 must not reach the slot, while 6, 7, 9 and
  // 12 must, which makes the four calls counted below.
  for (uint32_t s : {5u, 6u, 7u, 8u, 9u, 12u}) {
    st32(kObj + 956, s);
    EXPECT_EQ(call_this(CollectibleItem_FinishLateState, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  EXPECT_EQ(late.calls().size(), 4u);
  EXPECT_EQ(late.call(0).args[0], 1u);
  // A bit set beforehand shows that the mark is added and not stored over it: 1 | 2 = 3.
  st32(kMessage + 60, 1);
  st32(kObj + 956, 5);
  EXPECT_EQ(call_this(CollectibleItem_MarkRecordTestEarly, kObj, kMessage), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kMessage + 60), 3u);
  // 6 is the first state that answers 0, one above the 5 tested before.
  st32(kObj + 956, 6);
  EXPECT_EQ(call_this(CollectibleItem_MarkRecordTestEarly, kObj, kMessage), 4);
  EXPECT_EQ(c.al(), 0);
  st32(kObj + 956, 3);
  EXPECT_EQ(call_this(CollectibleItem_ForceState6, kObj, 0u), 4);
  EXPECT_EQ(ld32(kObj + 956), 6u);
  // A state beyond 6 has to stay, so the routine can't pull an ending item back.
  st32(kObj + 956, 9);
  EXPECT_EQ(call_this(CollectibleItem_ForceState6, kObj, 0u), 4);
  EXPECT_EQ(ld32(kObj + 956), 9u);
  auto& invoke = fake(guest_addr::GameObject_InvokeFirstAttachment, "Invoke").pops(8);
  fake(guest_addr::SoundList_IsAnyActive, "Active").returns(1);
  auto& stop_all = fake(guest_addr::Sound_StopList, "StopAll");
  EXPECT_EQ(call_this(CollectibleItem_Signal41, kObj), 0);
  EXPECT_EQ(call_this(CollectibleItem_Signal46, kObj), 0);
  EXPECT_EQ(call_this(CollectibleItem_Signal55, kObj), 0);
  EXPECT_EQ(invoke.call(0).args[0], 0x04000041u);
  EXPECT_EQ(invoke.call(1).args[0], 0x04000046u);
  EXPECT_EQ(invoke.call(2).args[0], 0x04000055u);
  EXPECT_EQ(invoke.call(2).args[1], 0u);
  // Three signals but two stops: the sounds are reported as playing each time, and the last signal
  // leaves them alone.
  EXPECT_EQ(stop_all.calls().size(), 2u);
  const std::pair<void (*)(), uint32_t> getters[] = {
      {CollectibleItem_GetDescriptor, guest_data::CollectibleItem_TypeDescriptor},
      {CollectibleGroup_GetDescriptorA, guest_data::CollectibleGroup_DescriptorA},
      {CollectibleGroup_GetDescriptorB, guest_data::CollectibleGroup_DescriptorB},
      {CollectibleGroup_GetDescriptorC, guest_data::CollectibleGroup_DescriptorC}};
  for (const auto& [fn, want] : getters) {
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(c.g_eax, want);
  }
}

// Sixteen units across and four up: h = 16, v = 0.5 x sqrt(16) = 2, t = 8.
TEST_F(CollectibleTest, LaunchOnAnArc) {
  // Two points of four floats each, start and end, one behind the other as the launch reads them.
  put_floats(kSegment, {0.0f, 0.0f, 0.0f, 1.0f, 16.0f, 4.0f, 0.0f, 1.0f});
  // A flag set beforehand, so that the 0x10001 checked below proves the launch adds its flags.
  st32(kObj + 952, 0x1);
  // State 4 is passed on purpose: with a segment the launch must store 0 instead.
  EXPECT_EQ(call_this(CollectibleItem_Launch, kObj, 0x10000u, 4u, 2.5f, kSegment), 16);
  EXPECT_EQ(c.g_ecx, kObj);
  EXPECT_EQ(ldf32(kObj + 564), 8.0f);
  EXPECT_EQ(ldf32(kObj + 704), 2.0f);
  // 0.01 x 8 x 8 = 0.64 is taken from the rise of 4, and the rest spread over 8 updates gives
  // 0.42.
  EXPECT_NEAR(ldf32(kObj + 708), (4.0 - 0.64) / 8.0, 1e-6);
  EXPECT_EQ(ldf32(kObj + 712), 0.0f);
  EXPECT_EQ(ld32(kObj + 716), 0u);
  // The scene object stands at the start point; the end point is reached only through the
  // velocity.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{0.2f, 0.2f, 0.2f, 0.0f}));
  EXPECT_EQ(ldf32(kObj + 612), 0.2f);
  EXPECT_EQ(ld32(kObj + 952), 0x10001u);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  EXPECT_EQ(ldf32(kObj + 1056), 2.5f);
}

// The difference d, the horizontal distance, its root, the speed and the flight time stay on the
// x87 stack: from (0.3, 1.1, -0.7, 1) to (7.9, 2.3, 4.1, 1) with K1 0.37 and K2 0.013, the flight
// time and the velocity x, y, z. Worked out with exact fractions from the arc's formulas, each step
// rounded to 53 or 24 bits, the stores to float; a float flight time gives velocity y 0x3D2F1BE9
// at 0x037F, d stored as floats 0x3D2F1BE6.
TEST_F(CollectibleTest, LaunchArcKeepsItsIntermediatesUnrounded) {
  put_floats(guest_data::Float_311A50, {0.37f});
  put_floats(guest_data::Float_311A4C, {0.013f});
  put_floats(kSegment, {0.3f, 1.1f, -0.7f, 1.0f, 7.9f, 2.3f, 4.1f, 1.0f});
  struct Case {
    uint16_t cw;
    // Expected results as raw float bits, since the cases differ only in the last places: y ends
    // in E5 or E9 and x in 0E or 0F, while the time and z agree.
    uint32_t t, vx, vy, vz;
  } cases[] = {{0x037F, 0x4101A64Au, 0x3F701B0Eu, 0x3D2F1BE5u, 0x3F17A54Cu},
               {0x007F, 0x4101A64Au, 0x3F701B0Fu, 0x3D2F1BE9u, 0x3F17A54Cu}};
  for (const Case& k : cases) {
    // The precision bits of the control word decide how each step is rounded: 0x037F selects the
    // widest setting, 0x007F selects 24 bits.
    c.g_fpu_cw = k.cw;
    call_this(CollectibleItem_Launch, kObj, 0u, 4u, 0.0f, kSegment);
    EXPECT_EQ(bits(ldf32(kObj + 564)), k.t) << k.cw;
    EXPECT_EQ(bits(ldf32(kObj + 704)), k.vx) << k.cw;
    EXPECT_EQ(bits(ldf32(kObj + 708)), k.vy) << k.cw;
    EXPECT_EQ(bits(ldf32(kObj + 712)), k.vz) << k.cw;
  }
}

TEST_F(CollectibleTest, LaunchWithoutSegmentOrDistance) {
  // A marker position: without a segment the launch must not touch the scene object, and the
  // caller's state 4 is kept.
  put_floats(kScene + 200, {9.0f, 9.0f, 9.0f, 9.0f});
  EXPECT_EQ(call_this(CollectibleItem_Launch, kObj, 1u, 4u, 0.0f, 0u), 16);
  EXPECT_EQ(ld32(kObj + 956), 4u);
  EXPECT_EQ(ld32(kObj + 952), 1u);
  EXPECT_EQ(ldf32(kScene + 200), 9.0f);
  // A straight-up segment: speed 0.035, no flight time, no finite velocity.
  put_floats(kSegment, {1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 5.0f, 1.0f, 1.0f});
  EXPECT_EQ(call_this(CollectibleItem_Launch, kObj, 0u, 4u, 0.0f, kSegment), 16);
  EXPECT_EQ(ldf32(kObj + 564), 0.0f);
  EXPECT_FALSE(std::isfinite(ldf32(kObj + 708)));
  EXPECT_EQ(ld32(kObj + 956), 0u);
}

TEST_F(CollectibleTest, SpawnersCreateAndLaunch) {
  // Twenty bytes are the five stack arguments of the factory call; the object pointer travels in
  // ecx.
  auto& factory = fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).returns(kBlock);
  st32(kBlock + 4, kScene);
  EXPECT_EQ(call_std(CollectibleItem_SpawnFixed, kSegment, 0x10000u, 2u, 4.0f, 0u), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(factory.call(0).args[0], 0x4100001Fu);
  EXPECT_EQ(factory.call(0).args[1], 0x42000001u);
  EXPECT_EQ(factory.call(0).args[2], kSegment);
  EXPECT_EQ(ld32(kBlock + 956), 2u);
  EXPECT_EQ(ldf32(kBlock + 1056), 4.0f);
  // The key stands fourth, between state and hover height, and has to arrive as the factory's
  // second argument.
  EXPECT_EQ(call_std(CollectibleItem_SpawnKeyed, kSegment, 1u, 4u, 0x4200004Fu, 0.0f, 0u), 0);
  EXPECT_EQ(factory.call(1).args[0], 0x41000036u);
  EXPECT_EQ(factory.call(1).args[1], 0x4200004Fu);
  EXPECT_EQ(ld32(kBlock + 956), 4u);
  // The factory hands out the same block again, so the 0x10000 of the first spawn is still there
  // and 1 is added to it.
  EXPECT_EQ(ld32(kBlock + 952), 0x10001u);
  // With no object the spawner returns 0; a launch on it would write to low addresses.
  factory.returns(0);
  EXPECT_EQ(call_std(CollectibleItem_SpawnKeyed, kSegment, 1u, 4u, 0x4200004Fu, 0.0f, 0u), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

// Adds what the state machine needs: the jump table, the two tail slots, a character to follow and
// a fake that keeps the last position set.
class CollectibleUpdateTest : public CollectibleTest {
 protected:
  void SetUp() override {
    CollectibleTest::SetUp();
    // One block offset per state, 0 to 9. States 1, 2 and 7 share the idle block; 3 is landed, 4
    // and 5 follow, 6 detaches, and 8 and 9 end. The values must equal the case labels in the
    // update.
    const uint32_t blocks[10] = {0x30, 0xCA, 0xCA, 0xE8, 0x168, 0x1AD, 0x232, 0xCA, 0x263, 0x271};
    for (uint32_t k = 0; k < 10; ++k) st32(guest_data::CollectibleItem_Update_JumpTable + 4 * k, kUpdate + blocks[k]);
    slot(123);
    slot(40);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kCharScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    // The position is read while the call runs, because the vector lies on the guest stack and its
    // space may be used again after the routine returns.
    position_ = &fake(guest_addr::SceneObject_SetPosition, "Position").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { at_ = floats_at(k.args[0], 4); });
  }
  // Puts the item into the state, clears the log and runs one update, so call counts and call 0
  // always refer to the latest update. Other fields carry over between calls.
  uint32_t update(uint32_t state) {
    st32(kObj + 956, state);
    clear_calls();
    call_this(CollectibleItem_Update, kObj);
    return c.g_eax;
  }
  FakeGuestFunction* position_ = nullptr;
  std::vector<float> at_;
};

TEST_F(CollectibleUpdateTest, FlightSteps) {
  auto& ease = fake(guest_addr::EaseFloatTowards, "Ease");
  auto& scale = fake(guest_addr::SceneObject_SetScale, "Scale").pops(4);
  auto& move = fake(guest_addr::SceneObject_Translate, "Move").pops(4);
  put_floats(kObj + 564, {2.0f});
  put_floats(kObj + 704, {1.0f, 0.5f, 0.0f, 0.0f});
  put_floats(kObj + 612, {0.2f});
  EXPECT_EQ(update(0), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ease", "Scale", "Move", "slot123", "slot40"}));
  EXPECT_EQ(ease.call(0).args[0], kObj + 612);
  // The raw bits of 1.0 and 30.0, the target and the divisor of the easing.
  EXPECT_EQ(ease.call(0).args[1], 0x3F800000u);
  EXPECT_EQ(ease.call(0).args[2], 0x41F00000u);
  EXPECT_EQ(scale.call(0).ecx, kScene);
  EXPECT_EQ(move.call(0).args[0], kObj + 704);
  EXPECT_EQ(ldf32(kObj + 564), 1.0f);
  // The move is checked by the address of the velocity, and the fall is taken off afterwards: 0.5
  // - 0.05 = 0.45.
  EXPECT_EQ(ldf32(kObj + 708), 0.45f);
  EXPECT_EQ(ld8(kObj + 604), 4);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  // With no flight time left the update changes to state 2 and makes no move, though the scale is
  // still eased.
  put_floats(kObj + 564, {0.0f});
  EXPECT_EQ(update(0), 2u);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(move.calls().size(), 0u);
}

TEST_F(CollectibleUpdateTest, LandingFollowingAndSinking) {
  st32(kObj + 952, 0x10000);
  put_floats(kObj + 1056, {1.1f});
  EXPECT_EQ(update(3), 2u);
  EXPECT_EQ(ld32(kObj + 956), 5u);
  // The character's height of 2 plus the hover height of 1.1; x, z and w are the character's own.
  EXPECT_EQ(at_, (std::vector<float>{1.0f, 3.1f, 3.0f, 1.0f}));
  EXPECT_EQ(floats_at(kObj + 1024, 2), (std::vector<float>{1.0f, 12.5f}));
  // Without the attach flag the same landed state goes to 2 and leaves the position alone.
  st32(kObj + 952, 0);
  EXPECT_EQ(update(3), 2u);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(position_->calls().size(), 0u);
  EXPECT_EQ(update(4), 2u);
  EXPECT_EQ(position_->calls().size(), 1u);
  // While the timer reports 0 the item follows but does not sink; only a nonzero answer lowers it
  // by a tenth.
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  EXPECT_EQ(update(5), 2u);
  EXPECT_EQ(ldf32(kObj + 1056), 1.1f);
  timer.returns(1);
  EXPECT_EQ(update(5), 2u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1056), 1.0f);
  EXPECT_EQ(ld32(kObj + 956), 5u);
  // Set to exactly 1.0, the last height that still counts as hovering: the next step to 0.9 is the
  // one that gives state 6.
  put_floats(kObj + 1056, {1.0f});
  EXPECT_EQ(update(5), 2u);
  EXPECT_EQ(ld32(kObj + 956), 6u);
}

TEST_F(CollectibleUpdateTest, DetachAndEnd) {
  slot(121);
  fake(guest_addr::GameObject_RemoveAttachment, "Remove");
  EXPECT_EQ(update(6), 2u);
  // The order matters: the placed slot is called while the attachment is still there, and the tail
  // slots still run.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot121", "Remove", "slot123", "slot40"}));
  EXPECT_EQ(ld32(kObj + 952), 0x20000u);
  EXPECT_EQ(ld32(kObj + 956), 7u);
  auto& late = slot(122, 4);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  // Cleared so that the flag found below must come from the end block and not from the detaching
  // before it.
  st32(kObj + 952, 0);
  EXPECT_EQ(update(8), 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot122", "Notify"}));
  EXPECT_EQ(late.call(0).args[0], 1u);
  EXPECT_EQ(notify.call(0).args[0], kObj);
  EXPECT_EQ(notify.call(0).args[1], 0x16000023u);
  EXPECT_EQ(ld32(kObj + 952), 0x20000u);
  EXPECT_EQ(update(9), 0xFFFFFFFFu);
  EXPECT_EQ(late.call(0).args[0], 0u);
  // 12 lies beyond the table, so only the tail slots may be called.
  EXPECT_EQ(update(12), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot123", "slot40"}));
  // The blocked byte outranks the state: the same state 8 now makes no call at all.
  st8(kObj + 1080, 1);
  EXPECT_EQ(update(8), 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(CollectibleTest, SetupFromTheRecord) {
  auto& hook = slot(41).returns(0);
  st32(kObj + 16, kNode);
  st32(kNode + 36, 0x10);
  put_floats(kNode + 60, {5.0f, 0.5f});
  // Set beforehand to show that a set-up unblocks the item.
  st8(kObj + 1080, 1);
  EXPECT_EQ(call_this(CollectibleItem_Setup, kObj), 0);
  // The slot answered 0, and the routine still returns 2: only 0xFFFFFFFF passes through.
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 952), 0x10u);
  EXPECT_EQ(floats_at(kObj + 1060, 2), (std::vector<float>{5.0f, 0.5f}));
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(ld8(kObj + 1080), 0);
  // The radius of 0 must leave the 5 from the first run in place, while the fraction is replaced;
  // both hold although the slot now refuses.
  put_floats(kNode + 60, {0.0f, 0.25f});
  hook.returns(0xFFFFFFFFu);
  EXPECT_EQ(call_this(CollectibleItem_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(floats_at(kObj + 1060, 2), (std::vector<float>{5.0f, 0.25f}));
  st32(kObj + 952, 0x20000);
  EXPECT_EQ(call_this(CollectibleItem_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Still two calls after three runs: the ended flag stops the last one before the slot.
  EXPECT_EQ(hook.calls().size(), 2u);
}

// Runs the three model set-ups one after another on one object, so the call numbers count through
// the whole test.
TEST_F(CollectibleTest, ModelSetUps) {
  auto& attach = fake(guest_addr::GameObject_AttachModelById, "Attach").pops(8).returns(1);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(guest_addr::Sound_GetCmd9Value, "Sound").returns(0x84);
  auto& ensure = fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
  // The unset mark, with no record attached yet, must lead to the default model.
  st32(kObj + 1084, 0xFFFFFFFF);
  EXPECT_EQ(call_this(CollectibleItem_SetupRecordModel, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(attach.call(0).args[0], 0x0400003Fu);
  EXPECT_EQ(attach.call(0).args[1], 0x01000062u);
  EXPECT_EQ(mask.call(0).args[1], 0x81u);
  EXPECT_EQ(ld32(kObj + 1068), 0x84u);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  // With a record, its model and progress flag replace the defaults, and bit 0 of its flags shows
  // up as 0x10 in the mode byte.
  st32(kObj + 16, kNode);
  put_words(kNode + 56, {0x44000005});
  put_words(kNode + 76, {0x04000077});
  st8(kNode + 36, 1);
  EXPECT_EQ(call_this(CollectibleItem_SetupRecordModel, kObj), 0);
  EXPECT_EQ(attach.call(1).args[0], 0x04000077u);
  EXPECT_EQ(ld32(kObj + 1020), 0x44000005u);
  EXPECT_EQ(ld8(kObj + 848), 0x10);
  EXPECT_EQ(call_this(CollectibleItem_SetupFixedModel, kObj), 0);
  EXPECT_EQ(attach.call(2).args[0], 0x04000045u);
  EXPECT_EQ(ensure.call(0).args[0], 4u);
  // Keyed: the table gives the model by the class-0x42 key.
  put_words(guest_data::CollectibleModelTable, {0x4200004E, 0x04000090, 0x4200004F, 0x04000091});
  st32(kObj + 12, kPair);
  put_words(kPair, {0x41000036, 0x4200004F});
  put_floats(kScene + 200, {0.0f, 1.0f});
  EXPECT_EQ(call_this(CollectibleItem_SetupKeyedModel, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(attach.call(3).args[0], 0x04000091u);
  EXPECT_EQ(attach.call(3).args[1], 0x0100000Du);
  EXPECT_EQ(ldf32(kScene + 204), 1.25f);
  // A key that no entry holds falls back to the keyed default; this run lifts the scene object
  // from 1.25 to 1.5.
  put_words(kPair, {0x41000036, 0x42000099});
  EXPECT_EQ(call_this(CollectibleItem_SetupKeyedModel, kObj), 0);
  EXPECT_EQ(attach.call(4).args[0], 0x04000054u);
  // A failed attachment must return before the lift, so the height is still 1.5 afterwards.
  attach.returns(0);
  EXPECT_EQ(call_this(CollectibleItem_SetupKeyedModel, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kScene + 204), 1.5f);
}

TEST_F(CollectibleTest, MessagesAndRelay) {
  constexpr uint32_t kMsg = guest_addr::CollectibleItem_OnMessage;
  // The entries follow the IDs from 0x16000020 up: the first and last set a state, and the middle
  // two share the relay block.
  put_words(guest_data::CollectibleItem_OnMessage_JumpTable, {kMsg + 0x19, kMsg + 0x37, kMsg + 0x37, kMsg + 0x28});
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  st32(kSwitch, kSwitchVt);
  st32(kSwitchVt, 0x650000);
  fake(0x650000, "Descriptor").returns(kSwitchDesc);
  // The child's descriptor is not the switch's own but points to it, so the test passes only if
  // the class chain is followed.
  st32(kSwitchDesc, guest_data::SwitchObject_TypeDescriptor);
  // Slot 2 alone holds a child; the other slots give 0 and must be skipped without a virtual call.
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 2 ? kSwitch : 0; });
  auto& off = fake(guest_addr::SwitchObject_TurnOff, "Off");
  auto& on = fake(guest_addr::SwitchObject_TurnOn, "On");
  struct Case {
    uint32_t id;
    uint32_t state;
  };
  // The last two IDs lie just outside the range on either side; the state 8 expected for them is
  // what the second case left.
  for (const Case& k : {Case{0x16000020, 4}, Case{0x16000023, 8}, Case{0x1600001F, 8}, Case{0x16000024, 8}}) {
    st32(kMessage + 12, k.id);
    EXPECT_EQ(call_this(CollectibleItem_OnMessage, kObj, kMessage, 0u), 8);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ld32(kObj + 956), k.state);
  }
  EXPECT_EQ(notify.calls().size(), 0u);
  st32(kMessage + 12, 0x16000021);
  EXPECT_EQ(call_this(CollectibleItem_OnMessage, kObj, kMessage, 0u), 8);
  EXPECT_EQ(notify.call(0).args[1], 0x16000021u);
  // The search goes on past the child in slot 2 through all eight slots.
  EXPECT_EQ(data.calls().size(), 8u);
  EXPECT_EQ(data.call(7).args[1], 0u);
  EXPECT_EQ(off.call(0).ecx, kSwitch);
  st32(kMessage + 12, 0x16000022);
  EXPECT_EQ(call_this(CollectibleItem_OnMessage, kObj, kMessage, 0u), 8);
  EXPECT_EQ(on.calls().size(), 1u);
  // A child of another class is left alone.
  st32(kSwitchDesc, 0);
  // The event is the one that turned the switch off before, so the unchanged count of one is due
  // to the class test alone.
  EXPECT_EQ(call_this(CollectibleItem_RelayEvent, kObj, 0x16000021u), 4);
  EXPECT_EQ(off.calls().size(), 1u);
}

}  // namespace collectible_test
