/*
 * Runs the dispatcher, constructor, destructors, descriptor getters and state marker of the
 * companion object on guest memory, with fake guest functions in place of what they call. SetUp
 * writes the jump table first, because the dispatcher reads its stub address from guest memory on
 * each call. The tests then set the mode word or flag byte, make the call, and check the this
 * pointer, the order of calls, the fields written and the number of argument bytes released.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/engine_core.h"

namespace mode_dispatch_test {

constexpr uint32_t kObj = 0x500000;

// Kept apart from the dispatcher's own list, so two entries swapped there would show up as the
// wrong handler running.
const uint32_t kHandlers[13] = {
    guest_addr::ThirteenModeObject_Mode0,  guest_addr::ThirteenModeObject_Mode1,
    guest_addr::ThirteenModeObject_Mode2,  guest_addr::ThirteenModeObject_Mode3,
    guest_addr::ThirteenModeObject_Mode4,  guest_addr::ThirteenModeObject_Mode5,
    guest_addr::ThirteenModeObject_Mode6,  guest_addr::ThirteenModeObject_Mode7,
    guest_addr::ThirteenModeObject_Mode8,  guest_addr::ThirteenModeObject_Mode9,
    guest_addr::ThirteenModeObject_Mode10, guest_addr::ThirteenModeObject_Mode11,
    guest_addr::ThirteenModeObject_Mode12,
};

class ModeDispatchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The title's table: entry k names stub k at the dispatcher + 0x12 + 5 k.
    for (uint32_t k = 0; k < 13; ++k) {
      st32(guest_data::ThirteenModeObject_SetMode_JumpTable + 4 * k, stub(k));
    }
  }
  // Written out in numbers, not with the class constants, so a change to either constant is
  // noticed. Stub 9, for example, lies at the dispatcher + 0x12 + 45 = + 0x3F.
  static uint32_t stub(uint32_t k) { return guest_addr::ThirteenModeObject_SetMode + 0x12 + 5 * k; }
};

TEST_F(ModeDispatchTest, EveryModeRunsItsHandlerWithThisAndTheArgument) {
  std::vector<FakeGuestFunction*> handlers;
  // Each fake pops 4 because the dispatcher jumps to the handler and leaves the argument for it to
  // remove.
  for (uint32_t k = 0; k < 13; ++k) handlers.push_back(&fake(kHandlers[k], "mode").pops(4));
  for (uint32_t mode = 0; mode < 13; ++mode) {
    for (uint32_t arg : {0u, 1u}) {
      // Without this reset the counts of the previous argument would still be there and the checks
      // for exactly one call would fail.
      clear_calls();
      st32(kObj + ThirteenModeObject::kMode, mode);
      EXPECT_EQ(call_this(ThirteenModeObject_SetMode, kObj, arg), 4) << mode;
      // One entry in the whole log shows that no second handler ran, whichever handler it was.
      ASSERT_EQ(call_log().size(), 1u) << mode;
      ASSERT_EQ(handlers[mode]->count(), 1u) << mode;
      EXPECT_EQ(handlers[mode]->call(0).ecx, kObj);
      EXPECT_EQ(handlers[mode]->call(0).args[0], arg);
      EXPECT_EQ(ld32(kObj + ThirteenModeObject::kMode), mode);  // the mode word is not written
    }
  }
}

// The mode indexes the table and the table word selects the handler, so a dispatcher that went
// straight from mode to handler would fail here. Entry 2 is the word at byte 8.
TEST_F(ModeDispatchTest, TheTableDecidesWhichStubAModeTakes) {
  // A table whose entry 2 names the stub of mode 9.
  st32(guest_data::ThirteenModeObject_SetMode_JumpTable + 8, stub(9));
  auto& nine = fake(guest_addr::ThirteenModeObject_Mode9, "mode9").pops(4);
  auto& two = fake(guest_addr::ThirteenModeObject_Mode2, "mode2").pops(4);
  st32(kObj + ThirteenModeObject::kMode, 2);
  EXPECT_EQ(call_this(ThirteenModeObject_SetMode, kObj, 1u), 4u);
  EXPECT_EQ(nine.count(), 1u);
  EXPECT_EQ(two.count(), 0u);
}

TEST_F(ModeDispatchTest, ModesOutsideTheTableDoNothing) {
  for (uint32_t k = 0; k < 13; ++k) fake(kHandlers[k], "handler").pops(4);
  // 13 is the first mode past the table. The other two are negative when read as signed, so they
  // get through a signed comparison and are stopped only by an unsigned one.
  for (uint32_t mode : {13u, 0xFFFFFFFFu, 0x80000000u}) {
    st32(kObj + ThirteenModeObject::kMode, mode);
    EXPECT_EQ(call_this(ThirteenModeObject_SetMode, kObj, 0u), 4u);
    EXPECT_TRUE(call_log().empty()) << mode;
  }
}

TEST_F(ModeDispatchTest, ConstructBuildsBaseVtableAndMembersInOrder) {
  auto& base = fake(guest_addr::GameObject_Construct, "base").returns(kObj);
  auto& params = fake(guest_addr::ObjectParamBlock_ctor, "params");
  auto& state = fake(guest_addr::ObjectStateBlock_Init, "state");
  auto& query = fake(guest_addr::InterfaceMemberA_Construct, "query");
  // A marker value that the constructor has to leave in place, since the mode is set up elsewhere.
  st32(kObj + ThirteenModeObject::kMode, 0x77);
  EXPECT_EQ(call_this(ThirteenModeObject_Construct, kObj), 0u);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"base", "params", "state", "query"}));
  EXPECT_EQ(base.call(0).ecx, kObj);
  // The three member offsets are plain numbers here, which ties the class constants to the layout
  // in guest memory.
  EXPECT_EQ(params.call(0).ecx, kObj + 1020);
  EXPECT_EQ(state.call(0).ecx, kObj + 1164);
  EXPECT_EQ(query.call(0).ecx, kObj + 1264);
  EXPECT_EQ(ld32(kObj), guest_data::ThirteenModeObject_vtable);
  EXPECT_EQ(ld32(kObj + ThirteenModeObject::kMode), 0x77u);  // the derived part is left alone
}

// The base destructor is reached by a jump with the same this pointer, and the vtable word must
// already be the class's own by then.
TEST_F(ModeDispatchTest, DestructStoresVtableAndContinuesInBase) {
  auto& base = fake(guest_addr::GameObject_Destruct, "base");
  EXPECT_EQ(call_this(ThirteenModeObject_Destruct, kObj), 0u);
  ASSERT_EQ(base.count(), 1u);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::ThirteenModeObject_vtable);
}

TEST_F(ModeDispatchTest, DeletingDestructFreesOnBitZero) {
  fake(guest_addr::GameObject_Destruct, "base");
  expect_deleting_dtor(ThirteenModeObject_DeletingDestruct, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) {
                         EXPECT_EQ(ld32(self), guest_data::ThirteenModeObject_vtable);
                       });
}

TEST_F(ModeDispatchTest, DescriptorGetters) {
  EXPECT_EQ(call_this(GetClassDescriptorA, kObj), 0u);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor_314C68);
  EXPECT_EQ(call_this(GetClassDescriptorB, kObj), 0u);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor_314C78);
}

TEST_F(ModeDispatchTest, MarkState28OnlyWithTheTakenBit) {
  struct Case { uint8_t flags; uint32_t expect; };
  // 0x04 alone is enough to mark the state, and 0xFB, which has all the other bits, is not. So the
  // test is on that single bit and not on the byte being non-zero.
  for (Case k : {Case{0x04, 28u}, Case{0xFF, 28u}, Case{0xFB, 5u}, Case{0x00, 5u}}) {
    st8(kObj + 952, k.flags);
    // 5 stands for an earlier state, which must survive when the bit is clear.
    st32(kObj + 956, 5);
    EXPECT_EQ(call_this(ThirteenModeObject_MarkState28IfFlagged, kObj), 0u);
    EXPECT_EQ(ld32(kObj + 956), k.expect) << int(k.flags);
  }
}

// A mode's handler not there: the argument is still removed.
TEST_F(ModeDispatchTest, AnUnresolvedHandlerStillRemovesTheArgument) {
  // With no function at the handler's address, the 4 that the dispatcher gives to the jump is what
  // removes the argument.
  map(kHandlers[3], nullptr);
  st32(kObj + ThirteenModeObject::kMode, 3);
  EXPECT_EQ(call_this(ThirteenModeObject_SetMode, kObj, 1u), 4);
}

}  // namespace mode_dispatch_test
