/*
 * Runs the mover's guest functions on hand-laid guest memory: an object at kObj, its vtable, a
 * scene object reached through kObj + 4 and the start position at kObj + 672. Each test writes raw
 * fields by offset, calls one function, then compares memory, EAX and the popped argument bytes
 * that call_this or call_std returns. Callees outside the tested function are replaced by fakes,
 * and where their order matters it is read back from call_log(). The word at kObj + 956 carries
 * the state through most tests: 0x01 open, 0x02 closed, 0x10 opening, 0x20 closing.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/platform.h"

namespace sliding_mover_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kData = 0x540000;
constexpr uint32_t kSlot32 = 0x550000;
constexpr uint32_t kSlot37 = 0x551000;
constexpr uint32_t kSlot125 = 0x552000;
constexpr uint32_t kBlock = 0x560000;

class SlidingMoverTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::GameClock, 3.0f);
    put_object(kObj, kVtable);
    put_vtable(kVtable, {});
    st32(kVtable + 4 * 32, kSlot32);
    st32(kVtable + 4 * 37, kSlot37);
    st32(kVtable + 4 * 125, kSlot125);
    st32(kObj + 4, kScene);
    // The start position that placement adds its offset to; the y of 2.0 returns in the scene
    // checks of the InitFromResource test.
    put_floats(kObj + 672, {1.0f, 2.0f, 3.0f, 1.0f});
  }
};

TEST_F(SlidingMoverTest, ConstructorAndFactory) {
  fake(guest_addr::SegmentObject_Construct, "Base");
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  // Nines fill the fields first, so a zero found afterwards was written by the constructor and was
  // not simply there already.
  put_words(kBlock + 1032, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  EXPECT_EQ(call_std(WorldEntity3301F8_CreateStub), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  // 1076 is 1032 + 11 x 4, so the eleven words checked below reach exactly to the end of the
  // block.
  EXPECT_EQ(alloc.calls()[0].args[0], 1076u);
  EXPECT_EQ(ld32(kBlock), guest_data::WorldEntity3301F8_vtable);
  EXPECT_EQ(ld32(kBlock + 956), 2u);
  // The last value equals the 3.0 that SetUp stored in GameClock; the others do not depend on the
  // fixture.
  EXPECT_EQ(floats_at(kBlock + 1032, 11),
            (std::vector<float>{0, 0, 0, 0, 0.01f, 0, 2.0f, -2.0f, 0, 0, 3.0f}));
}

TEST_F(SlidingMoverTest, PlaceAtOffsetAddsToTheStartPosition) {
  put_floats(kScene + 216, {0, 0, 0, 0});
  put_floats(kObj + 1032, {0.5f, -2.0f, 0.25f, 0.0f});
  EXPECT_EQ(call_this(WorldEntity3301F8_PlaceAtOffset, kObj, kObj + 1032), 4);
  // Component by component: 1 + 0.5, 2 - 2, 3 + 0.25 and 1 + 0, so w takes part in the sum as
  // well.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.5f, 0.0f, 3.25f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

TEST_F(SlidingMoverTest, InitFromResourceSetsTheTravelPerAxis) {
  put_floats(kScene + 216, {0, 0, 0, 0});
  stf32(guest_data::FloatTwoPi, 6.0f);
  stf32(guest_data::Float_2F619C, 0.5f);
  // flags goes into the resource node and state into the object before the call; the remaining
  // members are what the call must leave behind.
  struct Case { uint32_t flags; uint32_t state; float y, z, travel; uint32_t flags_after; };
  // Bits 0x1 and 0x2 move along y by plus and minus the distance, 0x4 and 0x8 along z by minus and
  // plus.
  const Case cases[] = {
      // (only the axis's component is written)
      {0x1, 0, 0.0f, 7.0f, 3.0f, 0x1},     // closed: the zero constant
      {0x1, 1, 3.0f, 7.0f, 3.0f, 0x1},     // open: at the travel
      {0x100, 1, -3.0f, 7.0f, -3.0f, 0x102},  // low byte 0: treated as 0x2
      {0x4, 1, 7.0f, -3.0f, -3.0f, 0x4},
      {0x8, 1, 7.0f, 3.0f, 3.0f, 0x8},
      {0x11, 1, 7.0f, 7.0f, 9.0f, 0x11},   // no initial offset
  };
  for (const Case& k : cases) {
    st32(kObj + 16, kNode);
    put_words(kNode + 36, {k.flags});
    put_floats(kNode + 52, {3.0f});
    put_words(kNode + 56, {2, 0});
    st32(kObj + 956, k.state);
    // The 7s and the 9 below are markers: where a row expects one of them, the function must not
    // have written that field.
    put_floats(kObj + 1036, {7.0f, 7.0f});
    stf32(kObj + 1060, 9.0f);
    EXPECT_EQ(call_this(WorldEntity3301F8_InitFromResource, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kObj + 952), k.flags_after);
    EXPECT_EQ(floats_at(kObj + 1036, 2), (std::vector<float>{k.y, k.z}));
    EXPECT_EQ(ldf32(kObj + 1060), k.travel);
    EXPECT_EQ(ldf32(kObj + 1052), 6.0f);  // 2 x 6 x 0.5
    // The object is placed in every row, even when no offset was chosen: the last row keeps the
    // marker 7, so the scene's y becomes 2 + 7 = 9.
    EXPECT_EQ(ldf32(kScene + 204), 2.0f + ldf32(kObj + 1036));
  }
}

TEST_F(SlidingMoverTest, RestartTakesTheLinkedStateAndContinuesInSlot125) {
  auto& child = fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).returns(kData);
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(kData);
  fake(guest_addr::Object_SaveModelTransform, "Save");
  fake(guest_addr::GameObject_SnapshotTransform, "Snap");
  auto& s37 = fake(kSlot37, "Slot37").pops(8);
  auto& s125 = fake(kSlot125, "Slot125").returns(0x125);
  // The linked word 0x21 must replace the object's 0x10 entirely, including its movement bit 0x20,
  // which this path does not strip.
  st32(kData + 956, 0x21);
  st32(kObj + 956, 0x10);
  EXPECT_EQ(call_this(WorldEntity3301F8_Restart, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x125u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Child", "Data", "Save", "Snap", "Slot37", "Slot125"}));
  EXPECT_EQ(ld32(kObj + 956), 0x21u);
  EXPECT_EQ(data.calls()[0].args[1], 1u);
  EXPECT_EQ(s37.calls()[0].args[0], 0u);
  EXPECT_EQ(s125.calls()[0].ecx, kObj);

  // The linked data not loaded: the position read through Float_Identity, then slot 32.
  auto& ident = fake(guest_addr::Float_Identity, "Ident").does([](GuestContext& g, const FakeCall& k) {
    float f;
    uint32_t b = k.args[0];
    std::memcpy(&f, &b, 4);
    g.fpush(f);
  });
  fake(kSlot32, "Slot32");
  data.returns(0);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f});
  st32(kObj + 956, 0x31);
  clear_calls();
  // Each of the three results must be popped again, or the FPU stack would creep with every
  // restart.
  uint32_t top = c.g_fpu_top;
  call_this(WorldEntity3301F8_Restart, kObj);
  EXPECT_EQ(c.g_fpu_top, top);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Child", "Data", "Ident", "Ident", "Ident",
                                                  "Slot32", "Save", "Snap", "Slot37", "Slot125"}));
  // The coordinates are read from last to first: z = 3.0 in the first call, x = 1.0 in the third.
  EXPECT_EQ(ident.calls()[0].args[0], bits(3.0f));
  EXPECT_EQ(ident.calls()[2].args[0], bits(1.0f));
  // Without linked data the movement bits are dropped: 0x31 loses 0x10 and 0x20 and keeps the end
  // bit 0x01.
  EXPECT_EQ(ld32(kObj + 956), 0x01u);

  // No child: only the state bits; neither end bit: closed.
  child.returns(0);
  // Dropping 0x10 leaves no end bit at all, so the closed bit 0x02 is put in.
  st32(kObj + 956, 0x10);
  clear_calls();
  call_this(WorldEntity3301F8_Restart, kObj);
  EXPECT_EQ(ld32(kObj + 956), 0x02u);
  // Without a scene object the restart answers -1 before it calls anything.
  st32(kObj + 4, 0);
  clear_calls();
  call_this(WorldEntity3301F8_Restart, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(SlidingMoverTest, UpdateTurnsRequestsIntoMovements) {
  put_floats(kScene + 216, {0, 0, 0, 0});
  // The fakes capture these by reference, so each row can change whether a step arrives without
  // installing the fakes again.
  bool open_arrives = false, close_arrives = false;
  fake(guest_addr::WorldEntity3301F8_StepOpen, "Open").does(
      [&](GuestContext& g, const FakeCall&) { g.set_al(open_arrives ? 1 : 0); });
  fake(guest_addr::WorldEntity3301F8_StepClose, "Close").does(
      [&](GuestContext& g, const FakeCall&) { g.set_al(close_arrives ? 1 : 0); });
  struct Case { uint32_t state, request; bool open_arr, close_arr; uint32_t after; };
  // Request 1 opens and 2 closes; 3 starts closing even from the closed state, so 0x02 becomes
  // 0x20. The step runs in the same call, which is why a row whose step arrives goes straight to
  // its end state.
  const Case cases[] = {
      {0x02, 1, false, false, 0x10}, {0x02, 1, true, false, 0x01}, {0x02, 3, false, false, 0x20},
      {0x02, 3, false, true, 0x02},  {0x01, 1, false, false, 0x01}, {0x10, 2, false, false, 0x20},
      {0x20, 0, false, true, 0x02},  {0x01, 2, false, false, 0x20}};
  for (const Case& k : cases) {
    st32(kObj + 956, k.state);
    st32(kObj + 1064, k.request);
    open_arrives = k.open_arr;
    close_arrives = k.close_arr;
    clear_calls();
    EXPECT_EQ(call_this(WorldEntity3301F8_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kObj + 956), k.after) << k.state << " " << k.request;
    // A request lasts for one update, even when it changes nothing, as with request 1 on an open
    // mover.
    EXPECT_EQ(ld32(kObj + 1064), 0u);
  }
}

}  // namespace sliding_mover_test
