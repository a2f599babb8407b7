/*
 * Runs the timed-object routines on objects laid out by hand in guest memory, with the base
 * constructor, the allocator and the record update replaced by fakes. The tests call a routine,
 * then compare the registers, the popped stack bytes and the memory it wrote. Offsets are mostly
 * written as plain numbers, so a changed constant in the header shows up as a failure here. The
 * getters are checked from tables that pair a function with its expected address or word.
 */
#include "title/game/object_core/timed_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace timed_object_test {

constexpr uint32_t kObj = 0x500000;

class TimedObjectTest : public GuestTest {};

TEST_F(TimedObjectTest, ConstructStampsBothTimersAndClearsItsWords) {
  // The fill starts one word before the first field written and ends one word past the 1176-byte
  // object, so a stray store on either side, or in a gap, changes the pattern.
  for (uint32_t off = 1016; off < 1180; off += 4) st32(kObj + off, 0xA5A5A5A5u);
  stf32(guest_data::GameClock, 33.25f);
  auto& base = fake(guest_addr::GameObject_Construct, "GameObjectCtor");
  // The result of call_this is the number of argument bytes the routine popped; 0 here, as the
  // constructor takes nothing on the stack.
  EXPECT_EQ(call_this(TimedObject_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::TimedObject_vtable);
  // Four floats in a row are both timers: remaining, last clock, remaining, last clock. A zero
  // word reads back as 0.0.
  EXPECT_EQ(floats_at(kObj + 1040, 4), (std::vector<float>{0.0f, 33.25f, 0.0f, 33.25f}));
  EXPECT_EQ(ld16(kObj + 1020), 0u);
  EXPECT_EQ(ld8(kObj + 1022), 1u);
  // Proves that the flag at 1022 is stored as one byte and does not spill into its neighbour.
  EXPECT_EQ(ld8(kObj + 1023), 0xA5u);
  EXPECT_EQ(lds32(kObj + 1092), -1);
  // The range spans the eight words from 1060 and the four from 1096; 1092 lies between them and
  // holds -1, so it is left out.
  for (uint32_t off = 1060; off <= 1108; off += 4) {
    if (off != 1092) { EXPECT_EQ(ld32(kObj + off), 0u) << off; }
  }
  for (uint32_t off = 1144; off <= 1172; off += 4) EXPECT_EQ(ld32(kObj + off), 0u) << off;
  // Words the constructor must leave alone: those next to the fields it sets, the ends of the gap
  // between 1112 and 1140, and the first word past the object.
  for (uint32_t off : {1016u, 1024u, 1036u, 1056u, 1112u, 1140u, 1176u}) {
    EXPECT_EQ(ld32(kObj + off), 0xA5A5A5A5u) << off;
  }
}

TEST_F(TimedObjectTest, CreatorsAllocateAndStoreTheSubclassTable) {
  struct Case {
    GuestFn creator, stub;
    uint32_t vtable;
  } cases[] = {{TimedObject_Create2F3D08, TimedObject_Create2F3D08_Stub, guest_data::TimedObject2F3D08_vtable},
               {TimedObject_Create2F3EF8, TimedObject_Create2F3EF8_Stub, guest_data::TimedObject2F3EF8_vtable},
               {TimedObject_Create2F40E8, TimedObject_Create2F40E8_Stub, guest_data::TimedObject2F40E8_vtable}};
  fake(guest_addr::GameObject_Construct, "GameObjectCtor");
  for (const Case& k : cases) {
    // The forwarder must behave exactly like its creator, so both go through the same checks.
    for (GuestFn fn : {k.creator, k.stub}) {
      clear_calls();
      // First round: the allocation fails. The base constructor's fake is logged as well, so a log
      // holding MemAlloc alone shows that nothing was constructed at address 0.
      auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
      EXPECT_EQ(call_std(fn), 0);
      EXPECT_EQ(c.g_eax, 0u);
      EXPECT_EQ(alloc.call(0).args[0], 1176u);
      EXPECT_EQ(alloc.call(0).args[1], 0u);
      EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
      alloc.returns(kObj);
      // The vtable word is wiped so that a table left by the previous function cannot satisfy the
      // check.
      st32(kObj, 0);
      call_std(fn);
      EXPECT_EQ(c.g_eax, kObj);
      EXPECT_EQ(ld32(kObj), k.vtable);
      // The creator does not write this word itself, so -1 here shows that the constructor ran.
      EXPECT_EQ(lds32(kObj + 1092), -1);
    }
  }
}

TEST_F(TimedObjectTest, GettersAnswerTheirAddressesAndWords) {
  struct Case {
    GuestFn fn;
    uint32_t want;
  } descs[] = {
      {GetTypeDescriptor31440, guest_data::TypeDescriptor3137F0}, {GetTypeDescriptor31450, guest_data::TypeDescriptor2F379C},
      {GetTypeDescriptor314A0, guest_data::TypeDescriptor2F37AC}, {GetTypeDescriptor314F0, guest_data::TypeDescriptor2F37BC},
      {GetTypeDescriptor31690, guest_data::TypeDescriptor2F37CC}, {GetTypeDescriptor316A0, guest_data::TypeDescriptor2F37DC},
      {GetTypeDescriptor316B0, guest_data::TypeDescriptor2F37EC}, {GetTypeDescriptor31880, guest_data::TypeDescriptor2F42D4},
      {GetTypeDescriptor31F00, guest_data::TypeDescriptor2F448C}, {GetTypeDescriptor32790, guest_data::TypeDescriptor2F447C},
      {GetTypeDescriptor32930, guest_data::TypeDescriptor2F43FC}, {GetTypeDescriptor32980, guest_data::TypeDescriptor2F440C},
      {GetTypeDescriptor329D0, guest_data::TypeDescriptor2F449C}, {GetTypeDescriptor32A10, guest_data::TypeDescriptor2F43EC},
      {GetTypeDescriptor32CC0, guest_data::TypeDescriptor2F441C}, {GetTypeDescriptor32CD0, guest_data::TypeDescriptor33628C},
      {GetTypeDescriptor32CE0, guest_data::TypeDescriptor2F444C}, {GetTypeDescriptor33AA0, guest_data::TypeDescriptor2F446C},
      {GetTypeDescriptor33E00, guest_data::TypeDescriptor2F442C}, {GetTypeDescriptor33E20, guest_data::TypeDescriptor2F443C},
      {GetTypeDescriptor33F30, guest_data::TypeDescriptor2F445C},
      {GetStaticAddress31850, guest_data::StaticRecord348750}, {GetStaticAddress31970, guest_data::StaticRecord348E6C},
      {GetStaticAddress34340, guest_data::StaticRecord4486F4},
  };
  for (const Case& k : descs) {
    // Cleared so that the answer of the previous getter cannot pass for this one's.
    c.g_eax = 0;
    EXPECT_EQ(call_this(k.fn, kObj), 0);  // reached through virtual slots, the object in ECX
    EXPECT_EQ(c.g_eax, k.want);
  }
  struct Word {
    GuestFn fn;
    uint32_t at;
  } words[] = {{GetStaticWord31840, guest_data::StaticWord34874C}, {GetStaticWord31960, guest_data::StaticWord348E68},
               {GetStaticWord34320, guest_data::StaticWord348E88}, {GetStaticWord34330, guest_data::StaticWord348E8C}};
  uint32_t v = 0x1000;
  for (const Word& k : words) {
    // The words receive different values, 0x1001 to 0x1004, so a getter that reads a neighbour's
    // word fails.
    st32(k.at, ++v);
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, v);
  }
}

TEST_F(TimedObjectTest, QueryRecordIsMarkedAfterTheUpdate) {
  constexpr uint32_t kA = 0x510000, kB = 0x510010;
  // The fake writes 0 and 7 into the two marked words. They can read 1 afterwards only if the
  // marks are stored after the update has returned.
  auto& update = fake(guest_addr::Update43cd6c, "Update").pops(8).does([](GuestContext& g, const FakeCall&) {
    st32(guest_data::ObjectTableCursor + 36, 0);
    st32(guest_data::ObjectTableCursor + 52, 7);
    g.g_eax = guest_data::ObjectTableCursor;
  });
  EXPECT_EQ(call_this(QueryRecord_UpdateAndMark, kObj, kA, kB), 8);
  EXPECT_EQ(c.g_eax, guest_data::ObjectTableCursor);
  EXPECT_EQ(update.call(0).ecx, kObj);
  EXPECT_EQ(update.call(0).args[0], kA);
  EXPECT_EQ(update.call(0).args[1], kB);
  EXPECT_EQ(ld32(guest_data::ObjectTableCursor + 36), 1u);
  EXPECT_EQ(ld32(guest_data::ObjectTableCursor + 52), 1u);
}

TEST_F(TimedObjectTest, StateObjectMethods) {
  struct Case {
    // The cases cover both accepted states with the exact flags, extra flag bits, either bit
    // missing, and states 0, 2 and 5, which must be refused.
    uint32_t flags, state;
    uint8_t match;
  } cases[] = {{0x10800, 4, 1}, {0x10800, 1, 1}, {0xFFFFFFFF, 4, 1}, {0x800, 4, 0},
               {0x10000, 1, 0}, {0x10800, 2, 0}, {0x10800, 0, 0},     {0x10800, 5, 0}};
  for (const Case& k : cases) {
    st32(kObj + 956, k.state);
    EXPECT_EQ(call_this(StateObject_MatchesFlags, kObj, k.flags), 4);
    EXPECT_EQ(c.al(), k.match) << k.flags << "/" << k.state;
  }
  // Pairs of state before and after: a first step, the step into the last state, the last state
  // held, and a value above it left as it is. The argument 9 has no effect.
  for (auto [from, to] : {std::pair<uint32_t, uint32_t>{0, 1}, {5, 6}, {6, 6}, {0xFFFFFFFF, 0xFFFFFFFF}}) {
    st32(kObj + 956, from);
    EXPECT_EQ(call_this(StateObject_AdvanceState, kObj, 9u), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(ld32(kObj + 956), to);
  }
}

}  // namespace timed_object_test
