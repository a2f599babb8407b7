/*
 * Calls shared routines of the world objects one at a time on hand-built guest memory and checks
 * the popped bytes, the result register, the changed words and the order of calls made. Callees
 * are replaced by named fakes that write to a call log, and some of them imitate a side effect or
 * supply data. A test loads fields, calls the routine through call_this and then reads memory and
 * the log, so clear_calls has to run between cases that compare the log.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/platform.h"

namespace shared_world_methods_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

// Scratch guest addresses at least 0x1000 apart. The largest offset used on them is +1360 (0x550)
// on kChar, so no object reaches into the next.
constexpr uint32_t kRec = 0x580000;
constexpr uint32_t kChar = 0x590000;
constexpr uint32_t kNode = 0x5A0000;
constexpr uint32_t kKeys = 0x5B0000;
constexpr uint32_t kItem = 0x5C0000;
constexpr uint32_t kItemVt = 0x5C1000;
constexpr uint32_t kItemSlot24 = 0x5C2000;
constexpr uint32_t kCountRec = 0x5D0000;
constexpr uint32_t kStream = 0x5E0000;

class SharedWorldMethodsTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    bits_ = &fake(guest_addr::SceneObject_SetGroupBits, "Join").pops(8);
    // The fake ORs its argument into +980, so a stored mask with bit 0 set is unchanged by an
    // argument of 1 (0xFFF | 1 stays 0xFFF), and 0 adds nothing.
    flags_ = &fake(guest_addr::GameObject_SetFlags, "Flags").pops(4).does([](GuestContext&, const FakeCall& k) {
      st32(k.ecx + 980, ld32(k.ecx + 980) | k.args[0]);
    });
  }
  FakeGuestFunction *bits_ = nullptr, *flags_ = nullptr;
};

// Word +980 starts as 0x12345678 and must end as exactly the mask, so each routine has to
// overwrite it and not merge into it. Bit 0x4000 of +952 marks group 2 as joined; the C00 case
// starts with it set, and so makes no Join call.
TEST_F(SharedWorldMethodsTest, SetupMethods) {
  struct Case {
    GuestFn fn;
    uint32_t flags_before, mask, flags_after;
    std::vector<std::string> calls;
    int flags_arg;
  };
  // In the first row 0x41 becomes 0x01, as bit 0x40 is dropped. F88 appears twice because bit
  // 0x100 makes it join as well: 0x140 ends as 0x4100, while 0x40 alone ends as 0. An argument of
  // -1 marks the rows without a Flags call.
  for (const Case& k : {Case{GameObject_SetupMask40FFF, 0x41, 0x40FFF, 0x01, {"Flags"}, 1},
                        Case{GameObject_SetupMask40700, 0x41, 0x40700, 0x801, {"Flags"}, 0},
                        Case{GameObject_SetupMaskF88, 0x40, 0xF88, 0x0, {"Flags"}, 0},
                        Case{GameObject_SetupMaskF88, 0x140, 0xF88, 0x4100, {"Join", "Flags"}, 0},
                        Case{GameObject_SetupMaskC11, 0x40, 0xC11, 0x4000, {"Flags", "Join"}, 0},
                        Case{GameObject_SetupMaskFFF, 0x40, 0xFFF, 0x4040, {"Join", "Flags"}, 1},
                        Case{GameObject_SetupMaskC00, 0x4040, 0xC00, 0x4040, {"Flags"}, 0},
                        Case{GameObject_SetupMask200, 0x40, 0x200, 0x4000, {"Join"}, -1},
                        Case{GameObject_SetupMask800, 0x40, 0x800, 0x4000, {"Join"}, -1}}) {
    clear_calls();
    st32(kEnt + 952, k.flags_before);
    st32(kEnt + 980, 0x12345678u);
    EXPECT_EQ(call_this(k.fn, kEnt), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kEnt + 980), k.mask);
    EXPECT_EQ(ld32(kEnt + 952), k.flags_after);
    EXPECT_EQ(call_log(), k.calls);
    if (k.flags_arg >= 0) {
      EXPECT_EQ(flags_->call(0).args[0], static_cast<uint32_t>(k.flags_arg));
    }
    if (bits_->count() == 1) {
      EXPECT_EQ(bits_->call(0).ecx, kScene);
      EXPECT_EQ(bits_->call(0).args[0], guest_data::AssetManager);
      EXPECT_EQ(bits_->call(0).args[1], 2u);
    }
  }
  EXPECT_EQ(ldf32(kEnt + 1188), 1.8f);
  EXPECT_EQ(ldf32(kEnt + 1192), 0.2f);
  EXPECT_EQ(ldf32(kEnt + 1196), 4.5f);
}

// Bit 0x4000 of +952 remembers the membership. The second join and the second leave find it
// already right and skip the engine call, hence a count of 1 after two calls.
TEST_F(SharedWorldMethodsTest, JoinAndLeaveGroup2) {
  auto& clear = fake(guest_addr::SceneObject_ClearGroupBits, "Leave").pops(8);
  st32(kEnt + 952, 0);
  call_this(GameObject_JoinGroup2, kEnt);
  call_this(GameObject_JoinGroup2, kEnt);
  EXPECT_EQ(bits_->count(), 1u);
  EXPECT_EQ(ld32(kEnt + 952), 0x4000u);
  call_this(GameObject_LeaveGroup2, kEnt);
  call_this(GameObject_LeaveGroup2, kEnt);
  EXPECT_EQ(clear.count(), 1u);
  EXPECT_EQ(clear.call(0).args[1], 2u);
  EXPECT_EQ(ld32(kEnt + 952), 0u);
  // With the pointer at +4 null, the join makes no engine call but still sets 0x4000.
  st32(kEnt + 4, 0);
  clear_calls();
  call_this(GameObject_JoinGroup2, kEnt);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kEnt + 952), 0x4000u);
}

// With 6 at +1352 of the character, its state is queried first: a true answer leaves the group if
// the mask has bit 2, and a false one joins if it does not. With 5 the query is skipped and the
// missing bit alone leads to a join.
TEST_F(SharedWorldMethodsTest, UpdateGroup2ForCharacter) {
  fake(guest_addr::SceneObject_ClearGroupBits, "Leave").pops(8);
  auto& state = fake(guest_addr::Character_IsInState17Or18, "State").returns(1);
  st32(guest_data::ActiveCharacter, kChar);
  struct Case {
    uint32_t kind, in_state, mask;
    std::vector<std::string> calls;
  };
  for (const Case& k : {Case{6, 1, 2, {"State", "Leave"}}, Case{6, 1, 0, {"State"}}, Case{6, 0, 0, {"State", "Join"}},
                        Case{5, 1, 0, {"Join"}}, Case{5, 1, 2, {}}}) {
    clear_calls();
    st32(kChar + 1352, k.kind);
    state.returns(k.in_state);
    st32(kScene + 248, k.mask);
    // Kept in step with the scene mask, because JoinGroup2 and LeaveGroup2 go by this bit when
    // they decide whether to call the engine.
    st32(kEnt + 952, k.mask == 2 ? 0x4000u : 0u);
    EXPECT_EQ(call_this(GameObject_UpdateGroup2ForCharacter, kEnt), 0);
    EXPECT_EQ(call_log(), k.calls);
  }
}

TEST_F(SharedWorldMethodsTest, StateAndFlagQueries) {
  // 0x100 has a zero low byte, so the check fails if the routine compares a byte and not the whole
  // word.
  st32(kEnt + 956, 0x100);
  call_this(GameObject_IsStateZero, kEnt, 0u);
  EXPECT_EQ(c.al(), 0u);
  st32(kEnt + 956, 0);
  EXPECT_EQ(call_this(GameObject_IsStateZero, kEnt, 0u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_this(GameObject_IsStateZeroIfFlag10000, kEnt, 0xFFFFu), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(call_this(GameObject_IsStateZeroIfFlag10000, kEnt, 0x10000u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_this(GameObject_MatchFlags10801, kEnt, 0x10801u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  call_this(GameObject_MatchFlags10801, kEnt, 0x801u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(SharedWorldMethodsTest, ActiveCharacterClear) {
  EXPECT_EQ(call_this(GameObject_ActiveCharacterClear303, kEnt, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  st32(guest_data::ActiveCharacter, kChar);
  // Returns the queried bits that are set in +1360. The masks 0x203 and 0x103 together cover
  // 0x303: bit 0x200 is seen by the first query and 0x100 by the second, while 0x400 lies outside
  // both and still gives 1.
  auto& test = fake(guest_addr::Character_TestFlags, "Test").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] & ld32(kChar + 1360);
  });
  for (uint32_t f : {0x0u, 0x1u, 0x2u, 0x100u, 0x200u, 0x400u}) {
    st32(kChar + 1360, f);
    call_this(GameObject_ActiveCharacterClear303, kEnt, 0u);
    EXPECT_EQ(c.g_eax, (f & 0x303) == 0 ? 1u : 0u);
  }
  EXPECT_EQ(test.call(0).args[0], 0x203u);
  EXPECT_EQ(test.call(1).args[0], 0x103u);
}

// A record is marked when the object's +956 is 0 and record +64 shares a bit with object +980;
// marking turns 1 at record +60 into 3. The first call fails on the state although the bits match,
// the third on 0x20 against 0x10.
TEST_F(SharedWorldMethodsTest, Interactions) {
  st32(kEnt + 956, 1);
  st32(kEnt + 980, 0x10);
  st32(kRec + 64, 0x10);
  st32(kRec + 60, 0x1);
  EXPECT_EQ(call_this(GameObject_MarkInteractionIfIdle, kEnt, kRec), 4);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kEnt + 956, 0);
  call_this(GameObject_MarkInteractionIfIdle, kEnt, kRec);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kRec + 60), 3u);
  st32(kRec + 64, 0x20);
  call_this(GameObject_MarkInteractionIfIdle, kEnt, kRec);
  EXPECT_EQ(c.g_eax, 0u);
  slot(122);
  slot(81);
  struct Case {
    uint32_t f;
    std::vector<std::string> calls;
  };
  // 0x2001 contains the bit that reaches slot 81 on its own, yet no slot is called. The result is
  // 1 with or without a call.
  for (const Case& k : {Case{0x10, {"slot122"}}, Case{0x1, {"slot81"}}, Case{0x2001, {}}, Case{0x4, {}}}) {
    clear_calls();
    st32(kRec + 64, k.f);
    EXPECT_EQ(call_this(GameObject_DispatchInteraction, kEnt, kRec), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(call_log(), k.calls);
  }
}

TEST_F(SharedWorldMethodsTest, ApplyPointRecordAndNodeWord) {
  slot(122);
  st32(kEnt + 952, 0);
  EXPECT_EQ(call_this(GameObject_ApplyPointRecord, kEnt, 0u, kRec), 8);
  EXPECT_EQ(call_log(), std::vector<std::string>{"slot122"});
  clear_calls();
  // Bit 0x40 switches from the slot call to changing the object in place: 5.0 less the node's 1.5
  // leaves 3.5 at +744, and node word +12 goes to +752. The null record that follows must not
  // subtract again.
  st32(kEnt + 952, 0x40);
  stf32(kEnt + 744, 5.0f);
  st32(kRec + 24, kNode);
  put_floats(kNode + 4, {1.5f});
  st32(kNode + 12, 0x77);
  call_this(GameObject_ApplyPointRecord, kEnt, 0u, kRec);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(kEnt + 744), 3.5f);
  EXPECT_EQ(ld32(kEnt + 752), 0x77u);
  call_this(GameObject_ApplyPointRecord, kEnt, 0u, 0u);
  EXPECT_EQ(ldf32(kEnt + 744), 3.5f);
  EXPECT_EQ(call_this(GameObject_GetNodeWord68, kEnt), 0);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kEnt + 16, kNode);
  st32(kNode + 68, 0x99);
  call_this(GameObject_GetNodeWord68, kEnt);
  EXPECT_EQ(c.g_eax, 0x99u);
}

TEST_F(SharedWorldMethodsTest, SerializeFlag1000) {
  fake(guest_addr::GetBitStream, "Get").returns(kStream);
  auto& ser = fake(guest_addr::BitStream_SerializeBits, "Ser").pops(8);
  // Without a node at +16 not even the stream getter runs. With one, the serializer receives the
  // address of the flag word, not its value.
  call_this(GameObject_SerializeFlag1000, kEnt);
  EXPECT_TRUE(call_log().empty());
  st32(kEnt + 16, kNode);
  call_this(GameObject_SerializeFlag1000, kEnt);
  EXPECT_EQ(ser.call(0).ecx, kStream);
  EXPECT_EQ(ser.call(0).args[0], 0x1000u);
  EXPECT_EQ(ser.call(0).args[1], kEnt + 952);
}

TEST_F(SharedWorldMethodsTest, VolumeFromTheLocalOrigin) {
  put_floats(guest_data::FloatTwo, {2.0f});
  auto& build = fake(guest_addr::SceneNode_BuildLocalMatrix, "Build").pops(4).does([](GuestContext&, const FakeCall& k) {
    // An identity matrix, as indices divisible by 5 form the diagonal, with the translation (10,
    // 2, -5) from byte 48 on. It comes back at +804 with y changed to 4 and x and z as they were.
    for (uint32_t i = 0; i < 16; ++i) stf32(k.args[0] + 4 * i, (i % 5 == 0) ? 1.0f : 0.0f);
    stf32(k.args[0] + 48, 10.0f);
    stf32(k.args[0] + 52, 2.0f);
    stf32(k.args[0] + 56, -5.0f);
  });
  st8(kEnt + 848, 0x05);
  st16(kEnt + 788, 0xFFFF);
  EXPECT_EQ(call_this(GameObject_SetVolumeFromLocalOrigin, kEnt), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(build.call(0).ecx, kScene);
  EXPECT_EQ(floats_at(kEnt + 804, 3), (std::vector<float>{10.0f, 4.0f, -5.0f}));
  EXPECT_EQ(floats_at(kEnt + 792, 3), (std::vector<float>{3.0f, 3.0f, 3.0f}));
  EXPECT_EQ(ld16(kEnt + 788), 0u);
  EXPECT_EQ(ld8(kEnt + 790), 1u);
  EXPECT_EQ(ld8(kEnt + 791), 0u);
  // 0x05 becomes 0x09: bit 0x04 is cleared, 0x08 is set and bit 0x01 must survive.
  EXPECT_EQ(ld8(kEnt + 848), 0x09u);
}

// Prepares an object whose report succeeds: a kind behind the pointer at +12, position and yaw in
// the scene object, and 0 from slot 124, which lets the routine go on to build its record.
class ReportValueTest : public SharedWorldMethodsTest {
 protected:
  void SetUp() override {
    SharedWorldMethodsTest::SetUp();
    st32(kEnt + 12, kKeys);
    st32(kKeys, 0x4100003B);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    stf32(kScene + 220, 0.75f);
    s124_ = &slot(124).returns(0);
    slot(127).returns_st0(0.5);
    slot(128).returns_st0(0.25);
    slot(129).returns_st0(0.125);
    refresh_ = &fake(guest_addr::TargetPoint_Refresh, "Refresh").returns(0);
    // Copies the 17 record words during the call, so the checks see what was handed over whatever
    // later happens to that memory.
    add_ = &fake(guest_addr::RecordPool_Add, "Add").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      rec_.clear();
      for (uint32_t i = 0; i < 17; ++i) rec_.push_back(ld32(k.args[0] + 4 * i));
      g.g_eax = 1;
    });
    // The routine branches through a table in guest memory, so the test fills its five words with
    // the routine's address plus each branch offset.
    for (uint32_t i = 0; i < 5; ++i)
      st32(guest_data::GameObject_ReportValue_JumpTable + 4 * i, guest_addr::GameObject_ReportValue + kOffsets[i]);
  }
  static constexpr uint32_t kOffsets[5] = {0x9D, 0xA4, 0xAB, 0xD0, 0x1E2};
  FakeGuestFunction *s124_ = nullptr, *refresh_ = nullptr, *add_ = nullptr;
  std::vector<uint32_t> rec_;
};

TEST_F(ReportValueTest, RecordForKind25) {
  st32(kEnt + 952, 0);
  EXPECT_EQ(call_this(GameObject_ReportValue, kEnt), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot124", "slot127", "slot128", "slot129", "Refresh", "Add"}));
  // An ASSERT, since with a shorter record the indexing below would run past the vector.
  ASSERT_EQ(rec_.size(), 17u);
  EXPECT_EQ(rec_[0], 0x3F800000u);
  EXPECT_EQ(rec_[8], 0x3F000000u);
  EXPECT_EQ(rec_[9], 0x3F000000u);
  EXPECT_EQ(rec_[10], 0x3E800000u);
  EXPECT_EQ(rec_[11], 0x3E000000u);
  EXPECT_EQ(rec_[12], 0x3F400000u);  // the scene yaw 0.75
  EXPECT_EQ(rec_[13], 0x40C90FDBu);
  EXPECT_EQ(rec_[15], 0u);
  EXPECT_EQ(rec_[16], 0x000C0019u);  // value 25, flags 0x0C
  EXPECT_EQ(add_->call(0).ecx, guest_data::RecordPool);
}

TEST_F(ReportValueTest, KindsThroughTheTablesAndOwnHeading) {
  struct Case {
    uint32_t kind;
    uint16_t value;
  };
  for (const Case& k : {Case{0x41000026, 30}, Case{0x41000027, 200}, Case{0x41000028, 500}, Case{0x41000029, 25},
                        Case{0x4100002A, 0}, Case{0x41000050, 0}}) {
    SCOPED_TRACE(k.kind);
    clear_calls();
    rec_.clear();
    st32(kKeys, k.kind);
    st32(kEnt + 952, 0x1C);
    // With 0x1C in +952 the words at +1172 and +1176 arrive unchanged as record words 12 and 13,
    // in place of the scene yaw and 2 pi.
    put_words(kEnt + 1168, {5, 0x11, 0x22});
    call_this(GameObject_ReportValue, kEnt);
    if (k.value == 0) {
      EXPECT_EQ(c.al(), 0u);
      EXPECT_TRUE(rec_.empty());
      continue;
    }
    EXPECT_EQ(rec_[12], 0x11u);
    EXPECT_EQ(rec_[13], 0x22u);
    EXPECT_EQ(rec_[16], 0x00180000u | k.value);  // flags 0x08 | 0x10, no 0x04
  }
}

TEST_F(ReportValueTest, IdLookupAndOptOuts) {
  auto& lookup = fake(guest_addr::PieceRowTotalFromId, "Lookup").pops(4).returns(0x12340000u);
  // Bit 0x2 sends the id at +1168 through the lookup and into word 15. A result with a nonzero low
  // half, such as 40, replaces the kind's 25.
  st32(kEnt + 952, 0x2);
  st32(kEnt + 1168, 0x55);
  call_this(GameObject_ReportValue, kEnt);
  EXPECT_EQ(lookup.call(0).args[0], 0x55u);
  EXPECT_EQ(rec_[15], 0x55u);
  EXPECT_EQ(rec_[16] & 0xFFFF, 25u);  // the lookup's low half is 0: the kind's value
  lookup.returns(40);
  call_this(GameObject_ReportValue, kEnt);
  EXPECT_EQ(rec_[16] & 0xFFFF, 40u);
  // Two early exits with different results: bit 0x80 returns 0 before any call, while a nonzero
  // answer from slot 124 returns 1 without adding a record.
  clear_calls();
  st32(kEnt + 952, 0x80);
  call_this(GameObject_ReportValue, kEnt);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(call_log().empty());
  st32(kEnt + 952, 0);
  s124_->returns(1);
  call_this(GameObject_ReportValue, kEnt);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"slot124"});
}

TEST_F(SharedWorldMethodsTest, SwapModelAndRecordProgress) {
  put_floats(guest_data::FloatOne, {1.0f});
  st32(guest_data::GameClock, 0x42C80000u);
  // The stored pointer lies 4 bytes past the value passed on, so 0x700004 is destroyed as
  // 0x700000. The later 0 must stay 0 and not turn into -4.
  st32(kScene + 316, 0x700004);
  auto& destroy = fake(guest_addr::SceneObject_DestroyAttachment, "Destroy").pops(4);
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  st32(kItem, kItemVt);
  st32(kItemVt + 24 * 4, kItemSlot24);
  fake(kItemSlot24, "Count").returns(kCountRec);
  auto& apply = fake(guest_addr::ModelItem_ApplyIfResolved, "Apply").pops(4);
  auto& progress = fake(guest_addr::SetProgressFlag, "Progress").pops(4);
  st32(kCountRec + 4, 30);
  st32(kEnt + 1164, 0x44000005);
  call_this(GameObject_SwapModelAndRecordProgress, kEnt);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Destroy", "Attach", "Count", "Apply", "Progress"}));
  EXPECT_EQ(destroy.call(0).args[0], 0x700000u);
  EXPECT_EQ(attach.call(0).args[0], 0x040001C8u);
  EXPECT_EQ(attach.call(0).args[1], 0x0100004Au);
  EXPECT_EQ(apply.call(0).args[0], 0u);
  EXPECT_EQ(progress.call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(ldf32(kEnt + 1200), 29.0f);
  EXPECT_EQ(ldf32(kItem + 248), 1.0f);
  EXPECT_EQ(ld32(kEnt + 956), 2u);
  EXPECT_EQ(ld8(kEnt + 1204), 1u);
  EXPECT_EQ(ld32(kEnt + 952) & 0x1000, 0x1000u);
  EXPECT_EQ(ldf32(kEnt + 936), 3.0f);
  EXPECT_EQ(ldf32(kEnt + 940), 100.0f);
  // 2^31 would be negative if read as signed. Less 1 it is 2147483647, which a float cannot hold,
  // so it rounds back to 2147483648. The zero at +1164 also has to suppress the progress call.
  st32(kCountRec + 4, 0x80000000u);
  st32(kScene + 316, 0);
  st32(kEnt + 1164, 0);
  stf32(guest_data::FloatTwoPow32, 0x1p32f);
  clear_calls();
  call_this(GameObject_SwapModelAndRecordProgress, kEnt);
  EXPECT_EQ(ldf32(kEnt + 1200), 2147483648.0f);
  EXPECT_EQ(destroy.call(0).args[0], 0u);
  EXPECT_EQ(progress.count(), 0u);
  // The count is read as unsigned, its 2^32 added under the precision control: 0x80000081
  // arrives as 2^31 + 256 at 0x007F and less 1.0 stays 0x4F000001 there; the exact 2^31 + 128
  // is a tie that the store rounds to 2^31, as at 0x037F.
  st32(kCountRec + 4, 0x80000081u);
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x4F000000u}, {0x007F, 0x4F000001u}}) {
    // Floats just above 2^31 are 256 apart and the count is 129 above it, so rounding to 24 bits
    // before the subtraction picks the upper neighbour.
    c.g_fpu_cw = cw;
    call_this(GameObject_SwapModelAndRecordProgress, kEnt);
    EXPECT_EQ(ld32(kEnt + 1200), want) << std::hex << cw;
  }
}

}  // namespace shared_world_methods_test
