/*
 * Runs the object-tree constructors and destructors on a fixed guest address and checks the words
 * they leave there. Memory is usually filled with a pattern first, so a word that was never
 * written, or one written past the object's end, shows up. Routines from other modules are
 * replaced by fakes that record ECX, arguments and return address, while the object tree's own
 * constructors run for real inside one another. The field-initialising fake shares a serial
 * counter in guest memory with the tests.
 */
#include "title/game/global_setup/object_tree.h"

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"

namespace object_tree_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kSerialCounter = guest_data::TaskNodeSerialCounter;  // the serial counter the fake uses

class ObjectTreeTest : public GuestTest {
 protected:
  // TaskNode_InitFields as the game state's code does it: state words, flag word 6, the next
  // serial number.
  FakeGuestFunction& fake_init_fields() {
    // The flag word is stored whole, not ORed, and the serial is overwritten. A screen constructor
    // must therefore set its own flag and serial after this call, or both would be lost.
    return fake(guest_addr::TaskNode_InitFields, "InitFields")
        .does([](GuestContext& g, const FakeCall&) {
          st32(g.g_ecx + TaskNode::kState, 4);
          st32(g.g_ecx + TaskNode::kState2, 4);
          st32(g.g_ecx + TaskNode::kFlags, 6);
          uint32_t serial = ld32(kSerialCounter);
          st32(g.g_ecx + TaskNode::kSerial, serial);
          st32(kSerialCounter, serial + 1);
        });
  }
  // Writes whole words, so a size that is not a multiple of 4 is rounded up. The pattern is
  // neither 0 nor a value the constructors store.
  void fill(uint32_t addr, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) st32(addr + i, 0xA5A5A5A5u);
  }
};

// Checks three groups of four words: the link holds the object's address and the next three hold
// 0. For the group at +24 the zero words are +28, +32 and +36.
void expect_task_links(uint32_t self) {
  const uint32_t self_links[] = {8, 24, 40};
  for (uint32_t off : self_links) {
    EXPECT_EQ(ld32(self + off), self) << off;
    for (uint32_t k = 4; k <= 12; k += 4) EXPECT_EQ(ld32(self + off + k), 0u) << off + k;
  }
  // The tail holds the address of the first link field, not of the object itself.
  EXPECT_EQ(ld32(self + 56), self + 8);
}

TEST_F(ObjectTreeTest, TaskNodeCtorStoresTheLinksThenInitialisesTheFields) {
  fill(kObj, 128);
  auto& init = fake_init_fields();
  EXPECT_EQ(call_this(TaskNode_ctor, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::TaskNode_vtable);
  expect_task_links(kObj);
  ASSERT_EQ(init.calls().size(), 1u);
  EXPECT_EQ(init.calls()[0].ecx, kObj);
  // The recorded return address is the constructor's entry plus 1, which is how site(1) identifies
  // the call.
  EXPECT_EQ(init.calls()[0].ret, guest_addr::TaskNode_ctor + 1);
}

struct ScreenWord {
  uint32_t offset;
  uint32_t value;
};

TEST_F(ObjectTreeTest, ScreenObjectCtorBuildsTheScreenBase) {
  fill(kObj, 360);
  // Starting at 41 lets the test tell the two serial writes apart: the fake hands out 41 and moves
  // the counter to 42, then the screen step stores -1.
  st32(kSerialCounter, 41);
  auto& init = fake_init_fields();
  EXPECT_EQ(call_this(ScreenObject_ctor, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  ASSERT_EQ(init.calls().size(), 1u);
  EXPECT_EQ(ld32(kObj), guest_data::ScreenObject_vtable);
  expect_task_links(kObj);
  // The serial is replaced although the counter advanced; the flag word is 6 | 0x10.
  EXPECT_EQ(lds32(kObj + TaskNode::kSerial), -1);
  EXPECT_EQ(ld32(kSerialCounter), 42u);
  EXPECT_EQ(ld32(kObj + TaskNode::kFlags), 0x16u);

  // The expected floats are compared as bit patterns: 1.0, 1280.0 and 960.0.
  const uint32_t one = 0x3F800000u;
  const uint32_t w1280 = 0x44A00000u;
  const uint32_t h960 = 0x44700000u;
  const ScreenWord words[] = {
      {120, kObj},  {136, kObj + 120}, {152, kObj}, {184, 0x80000000u}, {216, w1280}, {220, h960},
      {264, w1280}, {268, h960},       {312, one},  {316, one},         {320, one},   {344, one},
  };
  for (const ScreenWord& k : words) EXPECT_EQ(ld32(kObj + k.offset), k.value) << k.offset;
  // Every other word from +124 to +340 is 0.
  for (uint32_t off = 124; off < 348; off += 4) {
    // The table doubles as the list of exceptions: +216 is skipped here because it was checked
    // above, while +224 must be 0.
    bool listed = false;
    for (const ScreenWord& k : words) listed = listed || k.offset == off;
    if (!listed) {
      EXPECT_EQ(ld32(kObj + off), 0u) << off;
    }
  }
  // The object ends at 348, so this first word behind it must keep the fill pattern.
  EXPECT_EQ(ld32(kObj + 348), 0xA5A5A5A5u);
}

TEST_F(ObjectTreeTest, ScreenObjectInitFieldsOrsTheScreenFlag) {
  fill(kObj, 360);
  // Bits at both ends of the word show that the old flags survive: 0x80000001 with 0x10 added
  // gives 0x80000011.
  st32(kObj + TaskNode::kFlags, 0x80000001u);
  EXPECT_EQ(call_this(ScreenObject_InitFields, kObj), 0);
  EXPECT_EQ(ld32(kObj + TaskNode::kFlags), 0x80000011u);
  EXPECT_EQ(lds32(kObj + TaskNode::kSerial), -1);
  EXPECT_EQ(ld32(kObj + 184), 0x80000000u);
  EXPECT_EQ(ldf32(kObj + 344), 1.0f);
  for (uint32_t off : {156u, 160u, 164u, 168u, 172u, 176u, 188u, 292u, 328u}) {
    EXPECT_EQ(ld32(kObj + off), 0u) << off;
  }
  EXPECT_EQ(ld32(kObj + 180), 0xA5A5A5A5u);  // left to the constructor
}

TEST_F(ObjectTreeTest, ScreenObjectACtorEmbedsTheParameterBlock) {
  fill(kObj, 740);
  fake_init_fields();
  auto& model = fake(guest_addr::ScreenObject_InitModelBlock, "InitModelBlock")
                    .does([](GuestContext& g, const FakeCall&) {
                      // The vtable is already the derived one when the model block is set up.
                      EXPECT_EQ(ld32(g.g_ecx), guest_data::ScreenObjectA_vtable);
                    });
  EXPECT_EQ(call_this(ScreenObjectA_ctor, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  // Only faked routines appear in the log. The screen base and parameter block constructors run
  // for real, so their effects are checked through memory instead.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"InitFields", "InitModelBlock"}));
  ASSERT_EQ(model.calls().size(), 1u);
  EXPECT_EQ(model.calls()[0].ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::ScreenObjectA_vtable);
  // Block offsets count from +444, so the block's word +132 is the object's word +576.
  EXPECT_EQ(ld32(kObj + 444), guest_data::ObjectParamBlock_vtable);
  EXPECT_EQ(ld32(kObj + 444 + 132), 1u);
  for (uint32_t off : {696u, 700u, 704u, 708u, 724u}) EXPECT_EQ(ld32(kObj + off), 0u) << off;
  for (uint32_t off : {712u, 716u, 720u}) EXPECT_EQ(ldf32(kObj + off), 1.0f) << off;
  EXPECT_EQ(ld32(kObj + 728), 0xA5A5A5A5u);
}

TEST_F(ObjectTreeTest, ObjectParamBlockCtorLeavesItsDefaults) {
  fill(kObj, 152);
  EXPECT_EQ(call_this(ObjectParamBlock_ctor, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::ObjectParamBlock_vtable);
  for (uint32_t off = 4; off <= 96; off += 4) EXPECT_EQ(ld32(kObj + off), 0u) << off;
  // As bit patterns, 0x3F000000 is 0.5, 0x3F800000 is 1.0 and 0x3DA3D70A is 0.08.
  const ScreenWord words[] = {
      {100, 0x3F000000u}, {104, 0x3F000000u}, {108, 0x3F000000u}, {112, 0x3F800000u},
      {116, 0x3F000000u}, {120, 0x3DA3D70Au}, {124, 0},           {128, 0},
      {132, 1},           {136, 0},           {140, 0},
  };
  for (const ScreenWord& k : words) EXPECT_EQ(ld32(kObj + k.offset), k.value) << k.offset;
  EXPECT_EQ(ld32(kObj + 144), 0xA5A5A5A5u);
}

TEST_F(ObjectTreeTest, ObjectParamBlockResetTailRestoresTheLastWords) {
  // The four words start one before the reset range: +128 must keep its 9, while +132 to +140
  // change. The nonzero EAX shows that the answer 0 is really stored.
  put_words(kObj + 128, {9, 9, 9, 9});
  c.g_eax = 0xDEAD;
  EXPECT_EQ(call_this(ObjectParamBlock_ResetTail, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 128), 9u);
  EXPECT_EQ(ld32(kObj + 132), 1u);
  EXPECT_EQ(ld32(kObj + 136), 0u);
  EXPECT_EQ(ld32(kObj + 140), 0u);
}

// The deleting destructors free only when bit 0 of the flags is set and answer this.
TEST_F(ObjectTreeTest, DeletingDtorsFreeOnlyOnBitZero) {
  struct Dtor {
    GuestFn fn;
    uint32_t entry;
    bool base_destruct;  // ends in the screen-object base destructor
    uint32_t vtable;     // what the vtable word holds afterwards (0: left to the base destructor)
  };
  const Dtor dtors[] = {
      {TaskNode_DeletingDtor, guest_addr::TaskNode_DeletingDtor, false,
       guest_data::TaskNode_vtable},
      {ScreenObject_DeletingDtor, guest_addr::ScreenObject_DeletingDtor, true, 0},
      {ScreenObjectA_DeletingDtor, guest_addr::ScreenObjectA_DeletingDtor, true,
       guest_data::ScreenObjectA_vtable},
  };
  auto& base = fake(guest_addr::ScreenBase_Destruct, "ScreenBase_Destruct");
  for (const Dtor& d : dtors) {
    SCOPED_TRACE(d.entry);
    // Puts a junk value in the vtable word, so the check below passes only if the destructor
    // stored the vtable itself.
    auto place = [&] {
      st32(kObj, 0x12345678);
      c.g_eax = 0;
      return kObj;
    };
    // The order matters as well as the calls: the base destructor must come before MemFree, which
    // may run only when bit 0 is set.
    expect_deleting_dtor(d.fn, guest_addr::MemFree, place, [&](uint32_t, uint32_t flags) {
      std::vector<std::string> expected;
      if (d.base_destruct) expected.push_back("ScreenBase_Destruct");
      if ((flags & 1) != 0) expected.push_back("MemFree");
      EXPECT_EQ(call_log(), expected);
      if (d.base_destruct) {
        EXPECT_EQ(base.calls()[0].ecx, kObj);
      }
      if (d.vtable != 0) {
        EXPECT_EQ(ld32(kObj), d.vtable);
      }
    });
  }
}

TEST_F(ObjectTreeTest, DestructorForwardersAreTailCalls) {
  auto& base = fake(guest_addr::ScreenBase_Destruct, "ScreenBase_Destruct");
  for (GuestFn fn : {ScreenObject_dtorForward, ScreenObjectA_dtor}) {
    base.clear();
    st32(kObj, 0);
    EXPECT_EQ(call_this(fn, kObj), 0);
    ASSERT_EQ(base.calls().size(), 1u);
    // A tail jump pushes no new return address, so the base destructor sees the test's own. An
    // ordinary call would show a call site here.
    EXPECT_EQ(base.calls()[0].ret, kTestReturn);
    EXPECT_EQ(base.calls()[0].ecx, kObj);
  }
  // The word was zeroed before each run and ScreenObjectA_dtor ran last, so this vtable is its
  // store.
  EXPECT_EQ(ld32(kObj), guest_data::ScreenObjectA_vtable);
}

TEST_F(ObjectTreeTest, ForwardMember192AnswersItsFirstArgument) {
  // The fake answers 0x999, so an EAX of 0x11 proves that the first argument replaces the
  // placement routine's answer. It pops 12 bytes, the three forwarded words.
  auto& placement =
      fake(guest_addr::ScreenLayout_GetPlacementMatrix, "Placement").pops(12).returns(0x999);
  EXPECT_EQ(call_this(ScreenObject_ForwardMember192, kObj, 0x11u, 0x22u, 0x33u), 12);
  EXPECT_EQ(c.g_eax, 0x11u);
  ASSERT_EQ(placement.calls().size(), 1u);
  const FakeCall& k = placement.calls()[0];
  EXPECT_EQ(k.ecx, kObj + 192);
  EXPECT_EQ(k.args[0], 0x11u);
  EXPECT_EQ(k.args[1], 0x22u);
  EXPECT_EQ(k.args[2], 0x33u);
  EXPECT_EQ(k.ret, guest_addr::ScreenObject_ForwardMember192 + 1);
}

}  // namespace object_tree_test
