/*
 * Checks the behaviour-state machine and the small accessors on one character laid out by raw
 * offsets in scratch guest memory. The fixture gives it a virtual table whose notification slot
 * leads to a fake, and that fake copies the state words during each call, so the tests can tell
 * what was already stored when a notification ran. A test can also have the fake start a second
 * change from inside an enter. The functions that switch through guest tables need those tables
 * filled in by the test first.
 */
#include "title/game/character_base/character_object.h"

#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace behaviour_state_test {

constexpr uint32_t kChar = 0x500000;     // a CharacterObject (scratch memory)
constexpr uint32_t kVtable = 0x520000;   // its virtual table
constexpr uint32_t kNotify = 0x530000;   // slot 123: the behaviour notification (a fake)

// One notification as seen from inside the call; the state words may change again before the test
// looks at them.
struct Notice {
  uint32_t mode;
  uint32_t param;
  uint32_t state_then;      // +2028 during the call
  uint32_t requested_then;  // +2036 during the call
};

class BehaviourStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    std::vector<uint32_t> slots(BehaviourState::kNotifySlot + 1, 0);
    for (size_t i = 0; i < slots.size(); ++i) st32(kVtable + 4 * static_cast<uint32_t>(i), 0);
    st32(kVtable + 4 * BehaviourState::kNotifySlot, kNotify);
    put_object(kChar, kVtable);
    // The notice is pushed before a nested change starts, so the list keeps call order: the outer
    // enter comes ahead of the inner leave.
    notify_ = &fake(kNotify, "Notify").pops(8).does([this](GuestContext&, const FakeCall& k) {
      notices_.push_back({k.args[0], k.args[1], ld32(kChar + 2028), ld32(kChar + 2036)});
      if (nested_state_ != 0 && k.args[0] == 1) {
        uint32_t s = nested_state_;
        // Cleared before the call because the inner change sends its own enter through this fake,
        // which would otherwise start another change without end.
        nested_state_ = 0;
        EXPECT_EQ(call_this(Character_SetBehaviourState, kChar, s, 0u, 0u), 12);
      }
    });
  }
  // The eight entries start at +2040 and the index word follows them directly, at 2040 + 4 * 8 =
  // 2072.
  void history(std::initializer_list<uint32_t> entries, uint32_t index) {
    uint32_t i = 0;
    for (uint32_t e : entries) st32(kChar + 2040 + 4 * i++, e);
    st32(kChar + 2072, index);
  }
  // Plants 3.0 in the entry value first: 10.0 afterwards means the change ran to its end, 3.0 that
  // it returned early. Returns the history index.
  uint32_t set_state(uint32_t state, uint32_t flags, uint32_t param) {
    stf32(kChar + 1820, 3.0f);
    EXPECT_EQ(call_this(Character_SetBehaviourState, kChar, state, flags, param), 12);
    return ld32(kChar + 2072);
  }
  FakeGuestFunction* notify_ = nullptr;
  std::vector<Notice> notices_;
  uint32_t nested_state_ = 0;
};

TEST_F(BehaviourStateTest, ChangeLeavesThenEntersAndRecordsTheState) {
  st32(kChar + 2028, 5);
  history({1, 1, 1, 1, 1, 1, 1, 5}, 7);
  EXPECT_EQ(set_state(9, 0, 0x77), 0u);  // the index wraps from 7 to 0
  ASSERT_EQ(notices_.size(), 2u);
  EXPECT_EQ(notices_[0].mode, 2u);
  EXPECT_EQ(notices_[0].param, 0x77u);
  EXPECT_EQ(notices_[0].state_then, 5u);      // the old state during the leave
  EXPECT_EQ(notices_[0].requested_then, 9u);  // the new one already requested
  EXPECT_EQ(notices_[1].mode, 1u);
  EXPECT_EQ(notices_[1].param, 0x77u);
  EXPECT_EQ(notices_[1].state_then, 9u);
  EXPECT_EQ(notify_->call(0).ecx, kChar);
  // The recorded return address is the function's address plus the call site's number: 1 for the
  // leave, 2 for the enter.
  EXPECT_EQ(notify_->call(0).ret, guest_addr::Character_SetBehaviourState + 1);
  EXPECT_EQ(notify_->call(1).ret, guest_addr::Character_SetBehaviourState + 2);
  EXPECT_EQ(ld32(kChar + 2028), 9u);
  EXPECT_EQ(ld32(kChar + 2036), 9u);
  EXPECT_EQ(ld32(kChar + 2040), 9u);
  // Entry 7, at 2040 + 4 * 7, still holds the state that was left; a change writes only the entry
  // it advances to.
  EXPECT_EQ(ld32(kChar + 2068), 5u);
  EXPECT_EQ(ldf32(kChar + 1820), 10.0f);
}

// Flags: bit 0 forces re-entry, bit 2 skips the leave; the other bits, and the upper bytes, are
// ignored.
TEST_F(BehaviourStateTest, FlagsTable) {
  struct Case {
    uint32_t current, state, flags;
    bool changes;
    std::vector<uint32_t> modes;
  };
  const Case cases[] = {
      {4, 4, 0, false, {}},
      {4, 4, 1, true, {2, 1}},
      {4, 6, 4, true, {1}},
      {4, 4, 5, true, {1}},
      {4, 4, 0x100, false, {}},     // only the low byte is read
      {4, 4, 0x0A, false, {}},      // bits 1 and 3 mean nothing
      {4, 6, 0xFFFFFF00u, true, {2, 1}},
  };
  for (const Case& k : cases) {
    notices_.clear();
    st32(kChar + 2028, k.current);
    // With the index at 3, a change must write entry 4, which lies at 2040 + 16; the 1 there shows
    // when nothing was written.
    history({1, 1, 1, 1, 1, 1, 1, 1}, 3);
    uint32_t index = set_state(k.state, k.flags, 0);
    std::vector<uint32_t> modes;
    for (const Notice& n : notices_) modes.push_back(n.mode);
    EXPECT_EQ(modes, k.modes) << "flags " << k.flags;
    // The request is stored ahead of the same-state test, so it is expected even in the cases that
    // change nothing.
    EXPECT_EQ(ld32(kChar + 2036), k.state);
    if (k.changes) {
      EXPECT_EQ(index, 4u);
      EXPECT_EQ(ld32(kChar + 2040 + 16), k.state);
      EXPECT_EQ(ldf32(kChar + 1820), 10.0f);
    } else {
      EXPECT_EQ(index, 3u);
      EXPECT_EQ(ld32(kChar + 2040 + 16), 1u);
      EXPECT_EQ(ldf32(kChar + 1820), 3.0f);
    }
  }
}

// The outer change stores 12 and enters it; that enter starts the inner change, which leaves 12,
// enters 20 and records 20 in entry 1. Back in the outer change, the index moves on to 2 and the
// current state, now 20, is recorded again, so 12 never reaches the history.
TEST_F(BehaviourStateTest, NestedChangeInTheEnterIsRecordedTwice) {
  st32(kChar + 2028, 1);
  history({1, 1, 1, 1, 1, 1, 1, 1}, 0);
  nested_state_ = 20;
  EXPECT_EQ(set_state(12, 0, 0), 2u);
  EXPECT_EQ(ld32(kChar + 2028), 20u);
  EXPECT_EQ(ld32(kChar + 2036), 20u);
  EXPECT_EQ(ld32(kChar + 2044), 20u);  // the inner change
  EXPECT_EQ(ld32(kChar + 2048), 20u);  // the outer one records what +2028 holds after it
  EXPECT_EQ(ldf32(kChar + 1820), 10.0f);
  ASSERT_EQ(notices_.size(), 4u);  // leave 1, enter 12, leave 12, enter 20
  // The third notice is the inner leave, sent while the state is still 12.
  EXPECT_EQ(notices_[2].state_then, 12u);
}

TEST_F(BehaviourStateTest, HistoryResetAndReads) {
  history({9, 9, 9, 9, 9, 9, 9, 9}, 5);
  c.g_eax = 0;
  EXPECT_EQ(call_this(Character_ResetStateHistory, kChar), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kChar + 2072), 0u);
  // After a reset n = 8 also reads entry 0, so nine reads over eight entries all give the default
  // state 1.
  for (uint32_t n = 0; n <= 8; ++n) {
    EXPECT_EQ(call_this(Character_GetStateHistory, kChar, n), 4);
    EXPECT_EQ(c.g_eax, 1u);
  }
  // Newest at index 2: n counts back through the ring; 8 and beyond read the newest again, a
  // negative n reads the newest.
  history({30, 31, 32, 33, 34, 35, 36, 37}, 2);
  // The entry is (index - n + 8) & 7: n = 3 gives (2 - 3 + 8) & 7 = 7, which holds 37, and n = 8
  // gives 2 again, which holds 32. Both 9 and 0x7FFFFFFF are clamped to 8 first.
  const struct { int32_t n; uint32_t want; } reads[] = {
      {0, 32}, {1, 31}, {2, 30}, {3, 37}, {7, 33}, {8, 32}, {9, 32}, {-1, 32}, {-100, 32},
      {0x7FFFFFFF, 32}};
  for (const auto& r : reads) {
    call_this(Character_GetStateHistory, kChar, static_cast<uint32_t>(r.n));
    EXPECT_EQ(c.g_eax, r.want) << r.n;
  }
}

TEST_F(BehaviourStateTest, StateTests) {
  const struct { uint32_t state; uint8_t in17or18, not61; } cases[] = {
      {17, 1, 1}, {18, 1, 1}, {16, 0, 1}, {19, 0, 1}, {61, 0, 0}, {0, 0, 1}};
  for (const auto& k : cases) {
    st32(kChar + 2028, k.state);
    // AL starts as 0x77, neither 0 nor 1, so a function that failed to set it would be noticed.
    c.g_eax = 0xFFFFFF77u;
    EXPECT_EQ(call_this(Character_IsInState17Or18, kChar), 0);
    EXPECT_EQ(c.al(), k.in17or18) << k.state;
    EXPECT_EQ(call_this(Character_IsNotInState61, kChar), 0);
    EXPECT_EQ(c.al(), k.not61) << k.state;
  }
}

TEST_F(BehaviourStateTest, Kind4OrStatesIn48To54) {
  // The title's tables: case bytes 0,0,1,0,0,0,0; body 0 answers 1, body 1 answers 0.
  const uint8_t index[] = {0, 0, 1, 0, 0, 0, 0};
  // The function reads these tables from guest memory at run time. Case byte 1 sits at index 2, so
  // state 50 is the one state in the range that answers 0.
  for (uint32_t i = 0; i < 7; ++i) st8(guest_data::Character_IsKind4OrStateIn48To54_CaseIndex + i, index[i]);
  st32(guest_data::Character_IsKind4OrStateIn48To54_JumpTable,
       guest_addr::Character_IsKind4OrStateIn48To54_EntryC1917);
  st32(guest_data::Character_IsKind4OrStateIn48To54_JumpTable + 4,
       guest_addr::Character_IsKind4OrStateIn48To54_EntryC1919);
  // Kind 4 answers 1 before the state is looked at, even for state 50. State 47 gives index 47 -
  // 48, which wraps to a huge unsigned value and fails the same range check as state 55.
  const struct { uint32_t kind, state; uint8_t want; } cases[] = {
      {4, 0, 1}, {4, 50, 1}, {1, 48, 1}, {1, 49, 1}, {1, 50, 0}, {1, 51, 1}, {1, 54, 1},
      {1, 47, 0}, {1, 55, 0}, {3, 0, 0}, {8, 50, 0}};
  for (const auto& k : cases) {
    st32(kChar + 1352, k.kind);
    st32(kChar + 2028, k.state);
    c.g_eax = 0xFFFFFF77u;
    EXPECT_EQ(call_this(Character_IsKind4OrStateIn48To54, kChar), 0);
    EXPECT_EQ(c.al(), k.want) << k.kind << " " << k.state;
  }
}

TEST_F(BehaviourStateTest, StateTable34To77) {
  uint32_t jt = guest_data::Character_TestStateTable34To77_JumpTable;
  st32(jt, guest_addr::Character_TestStateTable34To77_EntryC2BD3);
  st32(jt + 4, guest_addr::Character_TestStateTable34To77_EntryC2BD8);
  // Case byte 1 selects the body that answers 0; only the two ends of the range are then switched
  // to 1, which pins both limits.
  for (uint32_t i = 0; i < 44; ++i) st8(guest_data::Character_TestStateTable34To77_CaseIndex + i, 1);
  st8(guest_data::Character_TestStateTable34To77_CaseIndex + 0, 0);   // state 34
  st8(guest_data::Character_TestStateTable34To77_CaseIndex + 43, 0);  // state 77
  // The last row sets the low 16 bits except the tested one in each word, 0x2000 and 0x200, so
  // neither shortcut applies and state 1 falls outside the table.
  const struct { uint32_t progress, flags, state; uint8_t want; } cases[] = {
      {0, 0, 34, 1}, {0, 0, 77, 1}, {0, 0, 35, 0}, {0, 0, 33, 0}, {0, 0, 78, 0},
      {0x2000, 0, 1, 1}, {0, 0x200, 1, 1}, {0xDFFF, 0xFDFF, 1, 0}};
  for (const auto& k : cases) {
    st32(guest_data::ProgressDerivedBits, k.progress);
    st32(kChar + 1360, k.flags);
    st32(kChar + 2028, k.state);
    c.g_eax = 0xFFFFFF77u;
    // The argument is never read, but its 4 bytes must still be popped.
    EXPECT_EQ(call_this(Character_TestStateTable34To77, kChar, 0xABCDu), 4);
    EXPECT_EQ(c.al(), k.want) << k.state;
  }
}

TEST_F(BehaviourStateTest, ActiveCharacterKindMask) {
  uint32_t jt = guest_data::GetActiveCharacterKindMask_JumpTable;
  st32(jt, guest_addr::GetActiveCharacterKindMask_EntryC164F);       // kind 2
  st32(jt + 4, guest_addr::GetActiveCharacterKindMask_EntryC1655);   // kind 3
  st32(jt + 8, guest_addr::GetActiveCharacterKindMask_EntryC165B);   // kind 4
  st32(jt + 12, guest_addr::GetActiveCharacterKindMask_EntryC1655);  // kind 5
  st32(jt + 16, guest_addr::GetActiveCharacterKindMask_EntryC164F);  // kind 6
  st32(guest_data::ActiveCharacter, 0);
  c.g_eax = 0x1234;
  EXPECT_EQ(call_std(GetActiveCharacterKindMask), 0);
  EXPECT_EQ(c.g_eax, 0u);
  st32(guest_data::ActiveCharacter, kChar);
  // Kinds 0 and 1 wrap below the first kind and 7 and 8 lie past the fifth entry, so these take
  // the default 0x1000. Kind 4 gets the same value, but through the table.
  const struct { uint32_t kind, want; } cases[] = {
      {1, 0x1000}, {2, 0x2000}, {3, 0x4000}, {4, 0x1000}, {5, 0x4000}, {6, 0x2000}, {7, 0x1000},
      {0, 0x1000}, {8, 0x1000}};
  for (const auto& k : cases) {
    st32(kChar + 1352, k.kind);
    EXPECT_EQ(call_std(GetActiveCharacterKindMask), 0);
    EXPECT_EQ(c.g_eax, k.want) << k.kind;
  }
}

TEST_F(BehaviourStateTest, FlagAccessors) {
  st32(kChar + 1360, 0x248);
  // The result is the masked bits themselves, not 0 or 1: 0x248 & 0x208 = 0x208.
  EXPECT_EQ(call_this(Character_TestFlags, kChar, 0x208u), 4);
  EXPECT_EQ(c.g_eax, 0x208u);

  st32(kChar + 1356, 0x401);
  EXPECT_EQ(call_this(Character_SetFlag1356Bit5, kChar, 0x100u), 4);  // low byte 0: clear
  EXPECT_EQ(c.g_eax, 0x401u);
  // Any nonzero low byte counts as on, so 2 sets bit 0x20 and 0x401 becomes 0x421.
  call_this(Character_SetFlag1356Bit5, kChar, 2u);
  EXPECT_EQ(c.g_eax, 0x421u);
  EXPECT_EQ(ld32(kChar + 1356), 0x421u);

  c.g_eax = 0;
  // The low byte of 0x300 is 0, so bit 0x400 is cleared and 0x421 becomes 0x021.
  EXPECT_EQ(call_this(Character_SetFlag1356Bit10, kChar, 0x300u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kChar + 1356), 0x021u);
  call_this(Character_SetFlag1356Bit10, kChar, 1u);
  EXPECT_EQ(ld32(kChar + 1356), 0x421u);

  // The third row has neighbouring bits set but neither 0x10 in the first word nor 0x40 in the
  // second, so it must answer 0.
  const struct { uint32_t control, behaviour; uint8_t want; } tests[] = {
      {0x10, 0, 1}, {0, 0x40, 1}, {0xEF, 0xFFBF, 0}, {0x10, 0x40, 1}};
  for (const auto& k : tests) {
    st32(kChar + 1356, k.control);
    st32(kChar + 1360, k.behaviour);
    c.g_eax = 0xFFFFFF77u;
    EXPECT_EQ(call_this(Character_TestFlag1356Bit4Or1360Bit6, kChar), 0);
    EXPECT_EQ(c.al(), k.want);
  }
}

TEST_F(BehaviourStateTest, FieldSetters) {
  EXPECT_EQ(call_this(Character_SetWord1820, kChar, 0x7FC00001u), 4);
  EXPECT_EQ(ld32(kChar + 1820), 0x7FC00001u);  // a plain word copy

  st32(kChar + 1716, 5);
  EXPECT_EQ(call_this(Character_SetWord1720, kChar, 9u, 0u), 8);
  EXPECT_EQ(ld32(kChar + 1720), 9u);
  EXPECT_EQ(ld32(kChar + 1716), 5u);
  // A nonzero second argument copies the value to +1716 as well; the call before, with 0, left the
  // old 5 there.
  call_this(Character_SetWord1720, kChar, 11u, 1u);
  EXPECT_EQ(ld32(kChar + 1716), 11u);

  st32(kChar + 1968, 3);
  st32(kChar + 1980, 4);
  c.g_eax = 7;
  // The argument 99 is popped but has no effect on the stored values.
  EXPECT_EQ(call_this(Character_ResetFloats1968, kChar, 99u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kChar + 1968), 0u);
  EXPECT_EQ(ld32(kChar + 1980), 0u);
  EXPECT_EQ(ldf32(kChar + 1972), 40.0f);
}

TEST_F(BehaviourStateTest, TableFloat) {
  stf32(kChar + 1848, 1.5f);
  stf32(kChar + 1852, 2.5f);
  stf32(kChar + 1856, 3.5f);
  stf32(kChar + 1860, 4.5f);
  // Only 1 to 3 choose their own slot, so n = 2 reads 1848 + 4 * 2 = 1856, while 4 and 0xFFFFFFFF
  // fall back to the first.
  const struct { uint32_t n; double want; } cases[] = {
      {0, 1.5}, {1, 2.5}, {2, 3.5}, {3, 4.5}, {4, 1.5}, {0xFFFFFFFFu, 1.5}};
  for (const auto& k : cases) {
    EXPECT_EQ(call_this(Character_GetTableFloat1848, kChar, k.n), 4);
    // Each call leaves one value on the x87 stack, which has to be popped before the next.
    EXPECT_EQ(c.fpop(), k.want) << k.n;
  }
}

TEST_F(BehaviourStateTest, KeepMinimum) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A comparison with NaN is false, so without a reset a NaN value does not replace the minimum,
  // and a NaN minimum is not replaced by 0.5. Reset 0x100 has bit 0 clear and keeps 1.0; reset 3
  // has it set and stores 2.0.
  const struct { float keep, value; uint32_t reset; float want_keep; } cases[] = {
      {1.0f, 0.5f, 0, 0.5f}, {1.0f, 2.0f, 0, 1.0f}, {1.0f, 1.0f, 0, 1.0f},
      {1.0f, 2.0f, 1, 2.0f}, {1.0f, 2.0f, 0x100, 1.0f},  // only bit 0 of the low byte
      {1.0f, 2.0f, 3, 2.0f}, {1.0f, nan, 0, 1.0f}, {nan, 0.5f, 0, nan}};
  for (const auto& k : cases) {
    stf32(kChar + 1836, k.keep);
    EXPECT_EQ(call_this(Character_SetFloat1840KeepMin1836, kChar, k.value, k.reset), 8);
    double st0 = c.fpop();
    float last = ldf32(kChar + 1840);
    float keep = ldf32(kChar + 1836);
    // NaN does not compare equal to itself, so these cases need isnan instead of EXPECT_EQ.
    if (std::isnan(k.value)) {
      EXPECT_TRUE(std::isnan(st0));
      EXPECT_TRUE(std::isnan(last));
    } else {
      EXPECT_EQ(st0, k.value);
      EXPECT_EQ(last, k.value);
    }
    if (std::isnan(k.want_keep)) EXPECT_TRUE(std::isnan(keep));
    else EXPECT_EQ(keep, k.want_keep) << k.value << " " << k.reset;
  }
}

TEST_F(BehaviourStateTest, ClassDescriptor) {
  c.g_eax = 0;
  EXPECT_EQ(call_this(Character_GetClassDescriptor, kChar), 0);
  EXPECT_EQ(c.g_eax, guest_data::CharacterClassDescriptor);
}

TEST_F(BehaviourStateTest, ParamBlockCreate) {
  constexpr uint32_t kBlock = 0x540000;
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  uint32_t handler = 0;
  uint32_t fs_during = 0;
  auto& ctor = fake(guest_addr::ObjectParamBlockEx_Construct, "Construct")
                   .does([&](GuestContext& g, const FakeCall&) {
                     // The word at the FS base heads the exception chain, and the second word of a
                     // record is its handler. Both are read inside the constructor because the
                     // frame is linked only while the function runs.
                     fs_during = ld32(g.g_fs_base);
                     handler = ld32(fs_during + 4);
                     // Stands in for the table pointer a constructor writes; the character's own
                     // must be stored afterwards to replace it.
                     st32(kBlock, 0x1111);
                   });
  uint32_t fs_before = ld32(c.g_fs_base);
  EXPECT_EQ(call_this(CharacterParamBlock_Create, 0u), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  ASSERT_EQ(alloc.count(), 1u);
  EXPECT_EQ(alloc.call(0).args[0], 308u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  ASSERT_EQ(ctor.count(), 1u);
  EXPECT_EQ(ctor.call(0).ecx, kBlock);
  EXPECT_EQ(handler, guest_addr::SmallClassCreate_Unwind);
  EXPECT_EQ(ld32(kBlock), guest_data::CharacterParamBlock_vtable);
  EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  EXPECT_EQ((std::vector<std::string>{"MemAlloc", "Construct"}), call_log());

  // A failed allocation returns 0 and skips the constructor, whose count stays at 1, and the
  // exception frame must still be unlinked.
  alloc.returns(0);
  EXPECT_EQ(call_this(CharacterParamBlock_Create, 0u), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.count(), 1u);
  EXPECT_EQ(ld32(c.g_fs_base), fs_before);
}

}  // namespace behaviour_state_test
