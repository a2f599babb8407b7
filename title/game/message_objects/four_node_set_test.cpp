/*
 * Runs the guest functions of the four-node-set object in simulated guest memory, with the
 * functions they call replaced by fakes that record ECX, stack arguments and order. A shared
 * fixture lays out the object, its scene, a model item and a listener entry at fixed addresses.
 * Each test presets fields, calls one function or a few in turn, then checks registers, memory and
 * recorded calls. The tests go from construction and allocation through messages and updates to
 * the node sets, the rounding of their direction vector, and the set-up.
 */
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_state_object.h"

namespace four_node_set_test {

using Log = std::vector<std::string>;

// The addresses are arbitrary but spaced so the blocks cannot overlap: the object needs 6960 bytes
// and the next block begins 0x20000 bytes later. Tests that add more objects must keep clear of
// these ranges.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kItem = 0x521000;
constexpr uint32_t kEntry = 0x522000;

class FourNodeSetTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 4, kScene);
    // The scene's word points 4 bytes into the item, so the flag byte that the tests watch at
    // kItem + 16 lies 12 bytes past the stored pointer.
    st32(kScene + 316, kItem + 4);
    st32(kSelf + 568, kEntry);
    // The code under test reads its float constants from guest memory, so they have to be put
    // there before a call.
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::NormaliseMinLength, {0.001f});
    // The fake drops 4 bytes of stack, one argument, as the callee cleans up in this calling
    // convention. The pointer is kept so tests can count animation requests.
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
  }
  // Eight linked slots of the node-set class, all standing at `pos`: slot i's data is
  // 0x570000 + 0x100 i, its slot-3 object 0x580000 + 0x1000 i.
  void link_eight(std::initializer_list<float> pos) {
    constexpr uint32_t kDesc = 0x560000;
    st32(kDesc, guest_data::TypeDescriptor332A80);
    // The slot index arrives as the first argument, and the second fake undoes the mapping from
    // the data address. Slot 2 gives data 0x570200, then (0x200 / 0x100) = 2 and object 0x582000.
    fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = 0x570000 + 0x100 * k.args[0];
    });
    fake(guest_addr::GetSlotResourceData, "Slot3").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = 0x580000 + 0x1000 * ((k.ecx - 0x570000) / 0x100);
    });
    for (uint32_t i = 0; i < 8; ++i) {
      uint32_t o = 0x580000 + 0x1000 * i;
      put_object(o, 0x590000);
      st32(o + 4, o + 0x800);
      put_floats(o + 0x800 + 200, pos);
    }
    // The eight objects share one method table, whose slot 0 answers a descriptor with
    // TypeDescriptor332A80 as its first word. That is what makes them pass as the node-set class.
    st32(0x590000, 0x5A0000);
    fake(0x5A0000, "Descriptor").returns(kDesc);
  }
  FakeGuestFunction* anim_ = nullptr;
};

TEST_F(FourNodeSetTest, ConstructCreateAndDestroy) {
  auto& records = fake(guest_addr::LinkedNodeSet_Construct, "Record");
  fake(guest_addr::GameObject_Construct, "Base");
  fake(guest_addr::ObjectParamBlock_ctor, "Block");
  // A nonzero value is planted in the sound list so that the zero found later must have been
  // written by the constructor.
  st32(kSelf + 6952, 9);
  EXPECT_EQ(call_this(FourNodeSetObject_Construct, kSelf), 0);
  EXPECT_EQ(c.g_eax, kSelf);
  EXPECT_EQ(call_log(), (Log{"Base", "Record", "Record", "Record", "Record", "Block"}));
  // Record 3 starts at 1024 + 3 * 1444 = 5356 and ends at 6800, exactly where the pending
  // animation begins, so the record size and count cannot change alone.
  EXPECT_EQ(records.call(3).ecx, kSelf + 1024 + 3 * 1444);
  EXPECT_EQ(ld32(kSelf), guest_data::FourNodeSetObject_vtable);
  EXPECT_EQ(ld32(kSelf + 6952), 0u);
  clear_calls();
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
  EXPECT_EQ(icall_std(guest_addr::FourNodeSetObject_New), 0);
  EXPECT_EQ(c.g_eax, 0x580000u);
  EXPECT_EQ(call_this(FourNodeSetObject_GetClassDescriptor, kSelf), 0);
  EXPECT_EQ(c.g_eax, guest_data::FourNodeSetObject_ClassDescriptor);
  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  auto& gone = fake(guest_addr::Object_StopSoundList332, "RecordDtor");
  fake(guest_addr::GameObject_Destruct, "Dtor");
  expect_deleting_dtor(FourNodeSetObject_DeletingDestructor, guest_addr::MemFree, kSelf, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(stop.calls().back().ecx, self + 6952);
    EXPECT_EQ(gone.calls().back().ecx, self + 1024);  // last first: record 0 is the last
  });
}

// The factory entry: 6960 bytes with flags 0 from MemAlloc, the constructor on the new block (it
// stores the class's table there), the block as the answer; a failed allocation answers 0 and
// constructs nothing.
TEST_F(FourNodeSetTest, NewAllocatesTheObjectAndConstructsIt) {
  constexpr uint32_t kBlock = 0x5C0000;
  fake(guest_addr::LinkedNodeSet_Construct, "Record");
  auto& base = fake(guest_addr::GameObject_Construct, "Base");
  fake(guest_addr::ObjectParamBlock_ctor, "Block");
  for (uint32_t block : {kBlock, 0u}) {
    SCOPED_TRACE(block);
    clear_calls();
    // The marker in the block's first word tells the two cases apart: a construction replaces it
    // with the class's table, and a failed allocation must leave it as it was.
    st32(kBlock, 0x0BADF00Du);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(block);
    c.g_eax = 0x12345678u;
    EXPECT_EQ(icall_std(guest_addr::FourNodeSetObject_New), 0);
    EXPECT_EQ(c.g_eax, block);
    ASSERT_EQ(alloc.calls().size(), 1u);
    EXPECT_EQ(alloc.call(0).args[0], 6960u);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    // The recorded return address is Create's address plus 1, which shows that the allocation is
    // made inside Create although the test enters through New.
    EXPECT_EQ(alloc.call(0).ret, guest_addr::FourNodeSetObject_Create + 1);
    if (block != 0) {
      EXPECT_EQ(call_log(), (Log{"MemAlloc", "Base", "Record", "Record", "Record", "Record", "Block"}));
      EXPECT_EQ(base.call(0).ecx, kBlock);
      EXPECT_EQ(ld32(kBlock), guest_data::FourNodeSetObject_vtable);
    } else {
      EXPECT_EQ(call_log(), (Log{"MemAlloc"})) << "no constructor without a block";
      EXPECT_EQ(ld32(kBlock), 0x0BADF00Du);
    }
  }
}

TEST_F(FourNodeSetTest, MessagesDriveTheAnimationState) {
  const uint32_t b = guest_addr::FourNodeSetObject_OnMessage;
  const uint32_t bodies[7] = {b + 0x18, b + 0x43, b + 0x95, b + 0xBA, b + 0xD5, b + 0xE4, b + 0x137};
  // The handler finds its case bodies through a table in guest memory, so the test has to fill it.
  // Seven entries serve messages 0 to 6, and message 7 lies outside them and must change nothing.
  for (uint32_t i = 0; i < 7; ++i) st32(guest_data::FourNodeSetObject_OnMessage_JumpTable + 4 * i, bodies[i]);
  struct Case { uint32_t message, current; uint32_t request; uint32_t state; uint8_t repeat; uint8_t item; };
  // State starts at 9 and the repeat byte at 7, so these values in the expected columns mean "not
  // touched". Message 1 sets the repeat byte to 1 in both rows, but requests 0x090001FB and enters
  // state 3 only when 0x090001FC is not already playing.
  const Case cases[] = {
      {0, 5, 0x090000E3, 9, 7, 0xF0},          {0, 0x090001E7, 0, 9, 7, 0xF0},
      {1, 5, 0x090001FB, 3, 1, 0xF0},          {1, 0x090001FC, 0, 9, 1, 0xF0},
      {2, 0x090001E7, 0x090001F9, 4, 7, 0xF0}, {3, 0x090001E7, 0x090001E7, 9, 7, 0xF0},
      {4, 0x090001E7, 0, 1, 7, 0xF0},          {5, 5, 0x090000F1, 2, 0, 0xF3},
      {6, 5, 0, 0, 0, 0xF0},                   {7, 5, 0, 9, 7, 0xF0},
  };
  for (const Case& k : cases) {
    anim_->clear();
    st32(kSelf + 964, k.current);
    st32(kSelf + 1020, 9);
    st8(kSelf + 6948, 7);
    st8(kItem + 16, k.message == 6 ? 0xF3 : 0xF0);
    // The word at 588 is made nonzero to show that an animation request also clears it.
    st32(kSelf + 588, 5);
    EXPECT_EQ(call_this(FourNodeSetObject_OnMessage, kSelf, k.message, 0u), 8);
    EXPECT_EQ(anim_->count(), k.request ? 1u : 0u) << k.message;
    if (k.request != 0) {
      EXPECT_EQ(anim_->call(0).args[0], k.request);
      EXPECT_EQ(ld32(kSelf + 588), 0u);
    }
    EXPECT_EQ(ld32(kSelf + 1020), k.state) << k.message;
    EXPECT_EQ(ld8(kSelf + 6948), k.repeat) << k.message;
    EXPECT_EQ(ld8(kItem + 16), k.item) << k.message;
  }
}

TEST_F(FourNodeSetTest, UpdateWalksTheChain) {
  fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
  // The fake writes 7.0 through the query's output pointer; the check of MarkerPoint after the
  // loop proves that Update passes that global as the destination.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[1], 7.0f);
    g.g_eax = 1;
  });
  // With no linked data, no object can be counted, so these cases exercise the animation chain
  // without starting node sets.
  fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(0);
  fake(guest_addr::LinkedNodeSet_Stop, "Stop");
  fake(guest_addr::SoundList_IsAnyActive, "Active").returns(0);
  auto& step = fake(guest_addr::LinkedNodeSet_Step, "Step");
  auto& key = fake(guest_addr::ListenerRegistry_NotifyKey, "Key").pops(16);
  struct Case { uint32_t state; uint32_t current; uint8_t repeat; uint32_t request; uint32_t state_after; uint8_t repeat_after; };
  // In state 3 the chain runs 0x090001FB, FC, FD. A set repeat byte is used up at each step: at FC
  // it holds the animation for another pass without a request, at FD it leads back to FB. Without
  // it, FD goes to 0x090000F1 and state 1.
  const Case cases[] = {
      {3, 0x090001FB, 1, 0x090001FC, 3, 0}, {3, 0x090001FC, 1, 0, 3, 0},          {3, 0x090001FC, 0, 0x090001FD, 3, 0},
      {3, 0x090001FD, 1, 0x090001FB, 3, 0}, {3, 0x090001FD, 0, 0x090000F1, 1, 0}, {4, 0x090001F9, 0, 0x090001F8, 4, 0},
      {4, 5, 0, 0, 4, 0},                   {1, 0x090001F8, 0, 0x090001FA, 1, 0}, {2, 5, 0, 0x090000F1, 2, 0},
  };
  for (const Case& k : cases) {
    anim_->clear();
    put_words(kSelf + 1020, {k.state});
    st32(kSelf + 964, k.current);
    st8(kSelf + 6948, k.repeat);
    st32(kSelf + 588, 0x16000004);
    st32(kSelf + 6800, 0xFFFFFFFF);
    EXPECT_EQ(call_this(FourNodeSetObject_Update, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(anim_->count(), k.request ? 1u : 0u) << k.state << " " << std::hex << k.current;
    if (k.request != 0) {
      EXPECT_EQ(anim_->call(0).args[0], k.request);
    }
    EXPECT_EQ(ld32(kSelf + 1020), k.state_after);
    EXPECT_EQ(ld8(kSelf + 6948), k.repeat_after);
  }
  EXPECT_EQ(ldf32(guest_data::MarkerPoint), 7.0f);
  // State 0: the event stays; the end of 0x090001E7 announces message 8 and answers -1.
  st32(kSelf + 1020, 0);
  st32(kSelf + 588, 0x16000004);
  EXPECT_EQ(call_this(FourNodeSetObject_Update, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 588), 0x16000004u);
  // The event word still holds 0x16000004 from the state 0 check. With 0x090001E7 playing in state
  // 2, Update answers -1 and must not step the node sets.
  step.clear();
  st32(kSelf + 1020, 2);
  st32(kSelf + 964, 0x090001E7);
  EXPECT_EQ(call_this(FourNodeSetObject_Update, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(step.count(), 0u);
  EXPECT_EQ((std::vector<uint32_t>(key.call(0).args, key.call(0).args + 4)),
            (std::vector<uint32_t>{kEntry, 0x41000155, 0x42000001, 8}));
  // A pending animation is requested once.
  anim_->clear();
  st32(kSelf + 1020, 0);
  st32(kSelf + 6800, 0x09000123);
  EXPECT_EQ(call_this(FourNodeSetObject_Update, kSelf), 0);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000123u);
  EXPECT_EQ(ld32(kSelf + 6800), 0xFFFFFFFFu);
}

TEST_F(FourNodeSetTest, NodeSetsRunWithExactlyFourCounted) {
  // With the marker at the origin, the offset (3, 0, 4) has length 5, so the x direction is 3 / 5
  // = 0.6.
  link_eight({3.0f, 0.0f, 4.0f, 0.0f});
  put_floats(guest_data::MarkerPoint, {0.0f, 0.0f, 0.0f, 0.0f});
  std::vector<uint32_t> started;
  std::vector<float> dirs;
  fake(guest_addr::LinkedNodeSet_Start, "Start").pops(12).does([&](GuestContext&, const FakeCall& k) {
    started.push_back(k.ecx);
    dirs.push_back(ldf32(k.args[2]));
  });
  auto& stop = fake(guest_addr::LinkedNodeSet_Stop, "Stop");
  fake(guest_addr::SoundList_IsAnyActive, "Active").returns(0);
  auto& sound = fake(guest_addr::SoundQueue_StartOnList, "Sound").pops(20);
  for (uint32_t i = 0; i < 8; ++i) st32(0x580000 + 0x1000 * i + 956, i < 4 ? 1 : 0);
  EXPECT_EQ(call_this(FourNodeSetObject_UpdateNodeSets, kSelf), 0);
  // Four counted objects give eight starts, the last of them on record 3.
  ASSERT_EQ(started.size(), 8u);
  EXPECT_EQ(started[7], kSelf + 1024 + 3 * 1444);
  EXPECT_EQ(dirs[0], 0.6f);
  EXPECT_EQ(ldf32(kSelf + 1024 + 168), 1.0f);
  EXPECT_EQ(sound.call(0).args[0], 0x1AF005E9u);
  EXPECT_EQ(stop.count(), 0u);
  // Five counted: all four stop.
  st32(0x584000 + 956, 1);
  EXPECT_EQ(call_this(FourNodeSetObject_UpdateNodeSets, kSelf), 0);
  // Counting slot 4 as well makes five, and the number of starts stays at eight: the rule is
  // exactly four, not at least four.
  EXPECT_EQ(stop.count(), 4u);
  EXPECT_EQ(started.size(), 8u);
}

TEST_F(FourNodeSetTest, DirectionFromTheKeptLength) {
  // d = p - marker (stored floats) normalised by 1 / √(((d.y² + d.z²) + d.w²) + d.x²) with the
  // sum, root and factor kept; each component is stored. Expected bits from exact fractions, each
  // x87 step rounded to 53 or 24 bits, the stores to floats.
  link_eight({0x1.260a76p+2f, -0x1.cdeb24p+1f, 0x1.60f822p+1f, 0x1.b5abe8p+1f});
  for (uint32_t i = 0; i < 8; ++i) st32(0x580000 + 0x1000 * i + 956, i < 4 ? 1 : 0);
  put_floats(guest_data::MarkerPoint, {0x1.4719e4p-2f, 0x1.9a6f64p-2f, -0x1.c2143p-4f, 0x1.b27dbep-1f});
  std::vector<uint32_t> dir;
  fake(guest_addr::LinkedNodeSet_Start, "Start").pops(12).does([&](GuestContext&, const FakeCall& k) {
    // The vector is copied during the call, and only for the first start, because the pointer
    // leads to guest memory that may be reused afterwards.
    if (dir.empty()) dir = words_at(k.args[2], 4);
  });
  fake(guest_addr::SoundList_IsAnyActive, "Active").returns(0);
  fake(guest_addr::SoundQueue_StartOnList, "Sound").pops(20);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> v;
  };
  // Bits 8 and 9 of the control word select the x87 precision, and 0x007F has them clear for 24
  // bits. The results differ in the last bit of x, z and w but agree in y, so the intermediate
  // rounding has to be reproduced.
  for (const Case& k : {Case{0x037F, {0x3F1C0D02, 0xBF125CDF, 0x3ED15826, 0x3EBBADBB}},
                        Case{0x007F, {0x3F1C0D01, 0xBF125CDF, 0x3ED15825, 0x3EBBADBA}}}) {
    // Without this the capture above would keep the first case's vector, since it fills only an
    // empty one.
    dir.clear();
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(FourNodeSetObject_UpdateNodeSets, kSelf), 0);
    EXPECT_EQ(dir, k.v) << std::hex << k.cw;
  }
}

TEST_F(FourNodeSetTest, SetUpTunesTheModelAndRegistersTheKeys) {
  // SetUp makes two virtual calls, so the object gets a table with fakes in slots 83 and 37. Slot
  // 37 hands back the listener entry whose keys are checked below.
  put_object(kSelf, 0x510000);
  st32(0x510000 + 4 * 83, 0x600000);
  st32(0x510000 + 4 * 37, 0x601000);
  fake(0x600000, "Slot83").pops(4);
  fake(0x601000, "Slot37").pops(8).returns(kEntry);
  fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  fake(guest_addr::AnimatedModel_SetChannelPruning, "Channel").pops(12);
  fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& group = fake(guest_addr::SetUpItemGroup47, "Group").pops(4);
  // All bits are set beforehand, so 0xFC afterwards shows that just the two lowest were cleared.
  st8(kItem + 16, 0xFF);
  put_words(kSelf + 6800, {5});
  st8(kSelf + 6948, 1);
  EXPECT_EQ(call_this(FourNodeSetObject_SetUp, kSelf), 0);
  EXPECT_EQ(ldf32(kItem + 232), 2.5f);
  EXPECT_EQ(ld8(kItem + 124), 19u);
  EXPECT_EQ(ld8(kItem + 16), 0xFCu);
  EXPECT_EQ(ld32(kScene + 92), kSelf + 6808);
  EXPECT_EQ(flags.call(0).args[0], 0x3Fu);
  EXPECT_EQ(ld32(kEntry + 16), 0x41000183u);
  EXPECT_EQ(ld32(kEntry + 20), 0x42000001u);
  EXPECT_EQ(ld32(kSelf + 6800), 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kSelf + 6948), 0u);
  ASSERT_EQ(group.count(), 4u);
  EXPECT_EQ(group.call(2).ecx, kSelf + 1024 + 2 * 1444);
  EXPECT_EQ(group.call(2).args[0], kSelf);
  // The sounds stop only when one plays.
  fake(guest_addr::SoundList_IsAnyActive, "Active").returns(0x100);
  auto& stop = fake(guest_addr::Sound_StopList, "Stop");
  EXPECT_EQ(call_this(FourNodeSetObject_StopSounds, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The answer 0x100 has a zero low byte. Nothing may be stopped then, because the result is a
  // byte in AL and the upper bits of EAX carry no meaning.
  EXPECT_EQ(stop.count(), 0u);
  fake(guest_addr::SoundList_IsAnyActive, "Active").returns(1);
  EXPECT_EQ(call_this(FourNodeSetObject_StopSounds, kSelf), 0);
  EXPECT_EQ(stop.call(0).ecx, kSelf + 6952);
}

}  // namespace four_node_set_test
