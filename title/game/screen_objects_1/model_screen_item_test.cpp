/*
 * Runs the model screen item and its listener on guest memory at fixed addresses, with the
 * engine's functions replaced by fakes that record their arguments. Fields are addressed by plain
 * offsets instead of the header's constants, so a constant changed in the header alone makes these
 * tests fail. Calls go through helpers whose result is the number of argument bytes the callee
 * popped. The tests follow an item from construction through reset, play and variant choice to
 * destruction, and check the link by which the listener writes into its owner.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"

namespace model_screen_item_test {

// The addresses lie 0x1000 bytes apart, more than the 1000 bytes of an item, so the objects can't
// overlap.
constexpr uint32_t kItem = 0x560000;
constexpr uint32_t kListener = 0x561000;
constexpr uint32_t kResource = 0x562000;
constexpr uint32_t kTarget = 0x563000;

class ModelScreenItemTest : public GuestTest {};

TEST_F(ModelScreenItemTest, ConstructWithAndWithoutListener) {
  fake(guest_addr::ScreenItemA_Construct, "BaseConstruct");
  auto& params = fake(guest_addr::ObjectParamBlock_ctor, "Params");
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kListener);
  auto& engine = fake(guest_addr::EngineObject_Construct, "EngineConstruct");
  // The owner word starts out nonzero, so the zero found below must have been written by the
  // constructor.
  st32(kListener + 8, 0x55);
  EXPECT_EQ(call_this(ModelScreenItem_Construct, kItem), 0);
  EXPECT_EQ(c.g_eax, kItem);
  EXPECT_EQ(ld32(kItem), guest_data::ModelScreenItem_vtable);
  EXPECT_EQ(params.call(0).ecx, kItem + 856);
  EXPECT_EQ(alloc.call(0).args[0], 12u);
  EXPECT_EQ(engine.call(0).ecx, kListener);
  EXPECT_EQ(ld32(kListener), guest_data::ModelScreenListener_vtable);
  EXPECT_EQ(ld32(kListener + 8), 0u);
  EXPECT_EQ(ld32(kItem + 816), kListener);
  EXPECT_EQ(ld32(kItem + 848), 0xFFFFFFFFu);
  // When the listener can't be allocated, construction still completes and stores 0 as the
  // listener. The engine constructor's count stays at the 1 of the first run.
  alloc.returns(0);
  EXPECT_EQ(call_this(ModelScreenItem_Construct, kItem), 0);
  EXPECT_EQ(ld32(kItem + 816), 0u);
  EXPECT_EQ(engine.count(), 1u);
  // Create: 1000 bytes, 0 on failure.
  alloc.clear();
  // The records were cleared, so call 0 is Create's own request and not the constructor's 12
  // bytes. On a null block Create skips the constructor and passes the 0 back.
  EXPECT_EQ(call_std(ModelScreenItem_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.call(0).args[0], 1000u);
}

TEST_F(ModelScreenItemTest, ResetLinksTheListener) {
  // Reset ends in a jump to this function, so the 1 it returns is what Reset's caller sees.
  fake(guest_addr::ClearField112, "Clear112").returns(1);
  // The pattern fills the words 820 to 852, which lets the checks tell the fields that Reset
  // clears from those it leaves alone.
  for (uint32_t a = 820; a < 856; a += 4) st32(kItem + a, 0xA5A5A5A5u);
  st32(kItem + 816, kListener);
  EXPECT_EQ(call_this(ModelScreenItem_Reset, kItem), 0);
  EXPECT_EQ(c.g_eax, 1u);
  for (uint32_t a : {820u, 824u, 828u, 832u, 840u, 852u}) EXPECT_EQ(ld32(kItem + a), 0u) << a;
  // The last event and the last variant survive a reset, so variant choice still avoids the index
  // used before it.
  EXPECT_EQ(ld32(kItem + 836), 0xA5A5A5A5u);
  EXPECT_EQ(ld32(kItem + 848), 0xA5A5A5A5u);
  EXPECT_EQ(ld32(kItem + 632), 0x01000010u);
  EXPECT_EQ(ld32(kItem + 640), 0x08000001u);
  EXPECT_EQ(ld32(kListener + 8), kItem);
  // Without the null check in Reset, the owner would be written to address 8, the owner offset
  // from 0.
  st32(kItem + 816, 0);
  EXPECT_EQ(call_this(ModelScreenItem_Reset, kItem), 0);  // no listener: no link
}

TEST_F(ModelScreenItemTest, PlaysAlternateTheSlots) {
  // The callee pops its three stack arguments, 12 bytes; the resource itself travels in ecx.
  auto& select = fake(guest_addr::ResourceObj_SelectEntry140, "Select").pops(12);
  st32(kItem + 820, kResource);
  st32(kItem + 832, 0x0A000001);
  // The resource points 4 bytes into its target object. PlayEntry takes the 4 off again before
  // adding 96, so the slot's address lands at kTarget + 96.
  st32(kResource + 284, kTarget + 4);
  EXPECT_EQ(call_this(ModelScreenItem_PlayEntry, kItem, 0x0A000002u, 1.5f, 7u, 9u), 16);
  EXPECT_EQ(c.al(), 1u);
  // The resource receives the old entry, the new entry and the fourth argument. The third
  // argument, 7, isn't passed on but kept at 852.
  EXPECT_EQ((std::vector<uint32_t>{select.call(0).args[0], select.call(0).args[1], select.call(0).args[2]}),
            (std::vector<uint32_t>{0x0A000001, 0x0A000002, 9}));
  // The slot flag was 0, meaning A is current, so the first play flips it and writes slot B.
  EXPECT_EQ(ldf32(kItem + 828), 1.5f);
  EXPECT_EQ(ld32(kTarget + 96), kItem + 828);
  EXPECT_EQ(call_this(ModelScreenItem_GetCurrentValue, kItem), 0);
  EXPECT_EQ(c.fpop(), 1.5);
  // The second play flips back to slot A and moves the target's pointer with it. The value in slot
  // B isn't overwritten by this.
  call_this(ModelScreenItem_PlayEntry, kItem, 0x0A000003u, 2.5f, 8u, 0u);
  EXPECT_EQ(ldf32(kItem + 824), 2.5f);
  EXPECT_EQ(ld32(kTarget + 96), kItem + 824);
  EXPECT_EQ(ld32(kItem + 832), 0x0A000003u);
  EXPECT_EQ(ld32(kItem + 852), 8u);
  call_this(ModelScreenItem_GetCurrentValue, kItem);
  EXPECT_EQ(c.fpop(), 2.5);
  // A target pointer of 4 (an object at 0) is not written through.
  st32(kResource + 284, 4);
  st32(100, 0x1234);
  call_this(ModelScreenItem_PlayEntry, kItem, 0x0A000004u, 3.5f, 0u, 0u);
  EXPECT_EQ(ld32(100), 0x1234u);
  // Without a resource: refused, the parameter still kept.
  st32(kItem + 820, 0);
  // The refusal comes after the parameter is stored but before the resource is called, so the
  // count below stays at the three earlier plays. All 16 argument bytes are popped on this path
  // too.
  EXPECT_EQ(call_this(ModelScreenItem_PlayEntry, kItem, 0x0A000005u, 4.5f, 11u, 0u), 16);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kItem + 852), 11u);
  EXPECT_EQ(select.count(), 3u);
}

TEST_F(ModelScreenItemTest, PickVariantAvoidsTheLastOne) {
  // The first value gives 12 % 10 = 2 discarded draws. The rest are taken modulo 4: 5 gives 1, 7
  // gives 3, each 3 stays 3 and the second 5 gives 1. The final 4 must remain unread.
  std::vector<uint32_t> values = {12, 5, 7, 3, 3, 3, 5, 4};  // first: tries = 2
  size_t next = 0;
  fake(guest_addr::Random_Int, "Random").does([&](GuestContext& g, const FakeCall&) {
    EXPECT_EQ(g.g_ecx, guest_data::GameRandomSeed);
    // The checked access throws if the function draws more often than the list allows, so an
    // endless loop can't hang the test.
    g.g_eax = values.at(next++);
  });
  st32(kItem + 848, 3);
  EXPECT_EQ(call_this(ModelScreenItem_PickVariant, kItem, 4u), 4);
  // Draws 1 and 2 (1 and 3) are discarded; draws 3 to 5 repeat the last index 3; draw 6 (1) ends it.
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kItem + 848), 1u);
  // One value went to the number of tries and six to the draws.
  EXPECT_EQ(next, 7u);
}

TEST_F(ModelScreenItemTest, PickVariantWithOneVariantEnds) {
  uint32_t calls = 0;
  fake(guest_addr::Random_Int, "Random").does([&](GuestContext& g, const FakeCall&) {
    // 3 % 10 discards three draws, and 99 % 1 is 0 each time. The fourth draw ends the loop
    // although it repeats the last index, which makes five calls with the one for the tries.
    g.g_eax = ++calls == 1 ? 3 : 99;  // tries = 3
  });
  st32(kItem + 848, 0);
  EXPECT_EQ(call_this(ModelScreenItem_PickVariant, kItem, 1u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(calls, 5u);
  calls = 0;
  // A count of 0 takes the draw as 0 without the modulus, which would otherwise divide by zero.
  call_this(ModelScreenItem_PickVariant, kItem, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(calls, 5u);
}

TEST_F(ModelScreenItemTest, ListenerNotifiesItsOwner) {
  st32(0x570000 + 12, 0x0B000042);
  // With no owner linked the notification is dropped, so the 7 planted in the event field must
  // survive.
  st32(kListener + 8, 0);
  st32(kItem + 836, 7);
  EXPECT_EQ(call_this(ModelScreenListener_OnNotify, kListener, 0x570000u, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kItem + 836), 7u);
  st32(kListener + 8, kItem);
  call_this(ModelScreenListener_OnNotify, kListener, 0x570000u, 0u);
  EXPECT_EQ(ld32(kItem + 836), 0x0B000042u);
}

TEST_F(ModelScreenItemTest, Destructors) {
  auto& base = fake(guest_addr::ScreenItemA_Destruct, "BaseDestruct");
  auto& engine = fake(guest_addr::EngineObject_Destruct, "EngineDestruct");
  // The vtable word is cleared first, so the check shows that the destructor stores it again
  // before jumping to the base.
  st32(kItem, 0);
  EXPECT_EQ(call_this(ModelScreenItem_Destruct, kItem), 0);
  EXPECT_EQ(ld32(kItem), guest_data::ModelScreenItem_vtable);
  EXPECT_EQ(base.count(), 1u);
  expect_deleting_dtor(ModelScreenItem_DeletingDestruct, guest_addr::MemFree, kItem, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::ModelScreenItem_vtable);
    ASSERT_EQ(base.count(), 1u);
    EXPECT_EQ(base.call(0).ecx, self);
  });
  // The owner is set so that its clearing shows; a listener past its destructor no longer refers
  // to the item.
  st32(kListener + 8, kItem);
  EXPECT_EQ(call_this(ModelScreenListener_Destruct, kListener), 0);
  EXPECT_EQ(ld32(kListener), guest_data::ModelScreenListener_vtable);
  EXPECT_EQ(ld32(kListener + 8), 0u);
  EXPECT_EQ(engine.call(0).ecx, kListener);
  expect_deleting_dtor(ModelScreenListener_DeletingDestruct, guest_addr::MemFree, kListener, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::ModelScreenListener_vtable);
    ASSERT_EQ(engine.count(), 1u);
    EXPECT_EQ(engine.call(0).ecx, self);
  });
}

}  // namespace model_screen_item_test
