/*
 * Runs a group of game-object methods on a small hand-built guest memory image and checks their
 * results, stack cleanup and memory writes. The fixture links an object to its scene object,
 * resource node and owner and puts an active character near it, while the functions the methods
 * call out to are replaced by fakes that record arguments and give scripted answers. Tests change
 * a field or a fake's answer between calls, so later expectations in a test rest on state left by
 * earlier ones. The number a call is compared with is the count of argument bytes the callee took
 * off the stack.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_world_entities_2.h"

namespace shared_object_tests_test {

// These are guest addresses, not host pointers. They are spaced so that the field offsets used
// below, such as kObj + 1048, stay inside their own block.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRes = 0x520000;
constexpr uint32_t kOwner = 0x521000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharScene = 0x531000;
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kItem = 0x550000;
constexpr uint32_t kKeys = 0x560000;
constexpr uint32_t kVt = 0x5E0000;
constexpr uint32_t kCharVt = 0x5E1000;

class SharedObjectTest : public GuestTest {
 protected:
  // Builds the pointer chain the methods follow: object +4 to the scene object, object +16 to the
  // resource node, node +168 to the owner. Positions sit at scene +200, so with x, y, z of (1, 10,
  // 2) and (4, 12, 6) the differences are 3, 2 and 4. The defaults make the reach test succeed,
  // and a test then breaks one condition at a time.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRes);
    st32(kRes + 168, kOwner);
    put_floats(kScene + 200, {1.0f, 10.0f, 2.0f, 1.0f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kCharScene + 200, {4.0f, 12.0f, 6.0f, 1.0f});
    put_floats(guest_data::FloatFive, {5.0f});
    owner_ = &fake(guest_addr::TestOwnerClassState, "Owner").returns(1);
    flags_ = &fake(guest_addr::Character_TestFlags, "CharFlags").pops(4).returns(0);
    record_ = &fake(guest_addr::TestActiveCharacterAgainstRecord, "Record").returns(0x100);
  }
  // Kept so that a test can alter a fake's answer or read its recorded calls after SetUp has
  // installed it.
  FakeGuestFunction* owner_ = nullptr;
  FakeGuestFunction* flags_ = nullptr;
  FakeGuestFunction* record_ = nullptr;
};

TEST_F(SharedObjectTest, Stubs) {
  // The seed has a zero low byte, so an AL of 1 can only come from the method. The second seed
  // shows the opposite: IgnoreArgument leaves EAX as it was.
  c.g_eax = 0xABCDEF00u;
  EXPECT_EQ(call_this(ReturnTrue, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  c.g_eax = 0x12345678u;
  EXPECT_EQ(call_std(IgnoreArgument, 5u), 4);
  EXPECT_EQ(c.g_eax, 0x12345678u);
}

TEST_F(SharedObjectTest, ReachTests) {
  // dy = 2 < 5, no record: in reach.
  EXPECT_EQ(call_this(Object_CharacterInReachUnlessBusy, kObj), 0);
  EXPECT_EQ(c.al(), 1);
  // Two separate flag queries are made on the character, 0x103 first and then 0x10; both must
  // answer zero to get past the busy test.
  EXPECT_EQ(flags_->call(0).args[0], 0x103u);
  EXPECT_EQ(flags_->call(1).args[0], 0x10u);
  EXPECT_EQ(owner_->call(0).args[0], kRes);
  // With a record: its answer, by a tail call on it.
  st32(kObj + 1032, kRecord);
  EXPECT_EQ(call_this(Object_CharacterInReachUnlessBusy, kObj), 0);
  // The fake answers 0x100, whose low byte is 0, so AL is 0 although EAX as a whole is not.
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(record_->call(0).ecx, kRecord);
  // The callee sees the test's own return address, which proves a jump with the stack untouched
  // and not a nested call.
  EXPECT_EQ(record_->call(0).ret, kTestReturn);
  st32(kObj + 1032, 0);
  // Busy, out of the band (exactly 5), or the owner test failing: 0.
  flags_->returns(0x100);
  // The flag answer 0x100 counts as busy even though its low byte is 0, so the method must look
  // beyond AL here.
  EXPECT_EQ(call_this(Object_CharacterInReachUnlessBusy, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(call_this(Object_CharacterInReach, kObj), 0);  // no flag test here
  EXPECT_EQ(c.al(), 1);
  // Raises the character to 15 against the object's 10: the difference equals the limit 5, and the
  // comparison is strict.
  put_floats(kCharScene + 204, {15.0f});
  EXPECT_EQ(call_this(Object_CharacterInReach, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  put_floats(kCharScene + 204, {12.0f});
  owner_->returns(0);
  EXPECT_EQ(call_this(Object_CharacterInReach, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  // No active character: the flag tests are skipped.
  owner_->returns(1);
  st32(guest_data::ActiveCharacter, 0);
  // The recorder still holds the calls made above, so the check is that the count does not grow,
  // not that it is zero.
  size_t n = flags_->count();
  EXPECT_EQ(call_this(Object_CharacterInReachUnlessBusy, kObj), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(flags_->count(), n);
}

TEST_F(SharedObjectTest, WithinRadius) {
  // dx = -3, dz = -4: 25.
  EXPECT_EQ(call_this(Object_CharacterWithinRadius, kObj, 25.5f), 4);
  // The argument is compared with the squared distance as it stands, without being squared itself.
  // Height is left out: adding dy² = 4 would give 29 and fail against 25.5.
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(call_this(Object_CharacterWithinRadius, kObj, 25.0f), 4);
  // Equality is outside, since 25 is not below 25.
  EXPECT_EQ(c.al(), 0);
  owner_->returns(0);
  EXPECT_EQ(call_this(Object_CharacterWithinRadius, kObj, 100.0f), 4);
  EXPECT_EQ(c.al(), 0);
}

TEST_F(SharedObjectTest, WithinRadiusComparesTheSumAsTheX87HoldsIt) {
  // dx = 2 - 2^-22, dz = 2^-10 - 2^-34: dx² + dz² = 4 - 2^-44 (+2^-68) with 53-bit steps, below
  // the radius 4; with 24-bit steps dx² = 4 - 2^-20, dz² = 2^-20 - 2^-43 and their sum rounds up
  // to 4, which is not below it (worked out with exact fractions, each step rounded).
  put_floats(kScene + 200, {3.0f, 10.0f, 0x1.fffffep-11f, 1.0f});
  put_floats(kCharScene + 200, {0x1.000004p+0f, 12.0f, 0.0f, 1.0f});
  struct Case {
    uint16_t cw;
    uint8_t within;
  };
  // Bits 8 and 9 of the x87 control word choose the precision: 0x007F has them clear, for 24-bit
  // significands, and 0x037F has both set, for the widest. The same inputs must therefore give
  // opposite answers.
  for (const Case& k : {Case{0x037F, 1}, Case{0x007F, 0}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(Object_CharacterWithinRadius, kObj, 4.0f), 4);
    EXPECT_EQ(c.al(), k.within) << std::hex << k.cw;
  }
}

TEST_F(SharedObjectTest, SpawnAtFirstAttachment) {
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  auto& dirty = fake(guest_addr::MarkMember260Dirty, "Dirty").pops(8);
  // Bit 0 is the one that gates the spawn; bit 1 is set as well to show that it survives.
  st8(kObj + 560, 0x03);
  EXPECT_EQ(call_this(Object_SpawnAtFirstAttachment, kObj), 0);
  EXPECT_EQ(spawn.count(), 0u);  // no attachment
  // Without an attachment the gate bit stays set, so a later call can still do the spawn.
  EXPECT_EQ(ld8(kObj + 560), 0x03u);
  // The scene object's link points 4 bytes into the item, and the method has to step back by 4
  // before passing it on, which is why kItem itself is expected below.
  st32(kScene + 316, kItem + 4);
  EXPECT_EQ(call_this(Object_SpawnAtFirstAttachment, kObj), 0);
  EXPECT_EQ(spawn.call(0).args[0], 0x04000069u);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  EXPECT_EQ(dirty.call(0).args[0], kItem);
  EXPECT_EQ(dirty.call(0).args[1], 0x0D000002u);
  // 0x03 becomes 0x02: the spawn uses up bit 0, so the third call adds no spawn and the count
  // stays at 1.
  EXPECT_EQ(ld8(kObj + 560), 0x02u);
  EXPECT_EQ(call_this(Object_SpawnAtFirstAttachment, kObj), 0);
  EXPECT_EQ(spawn.count(), 1u);
}

TEST_F(SharedObjectTest, KeyedInstanceIndexAndBits) {
  constexpr uint32_t kTable = kOwner + 240;
  fake(guest_addr::SmallObject_GetMember240, "Table").returns(kTable);
  st32(kObj + 12, kKeys);
  put_words(kKeys, {0x41000001, 0x42000002});
  // Matching nodes at indices 2, 5, 7, 9: node 5 is null, node 9 is ours.
  std::vector<uint32_t> order = {2, 5, 7, 9, 0xFFFFFFFFu};
  // Acts as an iterator: 0xFFFFFFFF as the third argument asks for the first match, any other
  // value for the match after it. The search loop has no bound, so the value passed in must be one
  // that order contains. Capturing by reference lets the test swap the list later.
  auto& next = fake(guest_addr::NodeTable_FindNextByKeys, "Next").pops(12).does([&](GuestContext& g, const FakeCall& k) {
    uint32_t after = k.args[2];
    size_t at = 0;
    if (after != 0xFFFFFFFFu) {
      while (order[at] != after) ++at;
      ++at;
    }
    g.g_eax = order[at];
  });
  // Index 5 gives null, 9 gives the object's own resource node, and the rest give distinct other
  // nodes, such as 0x5F0002 for index 2.
  fake(guest_addr::NodeTable_Get, "Get").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 5 ? 0 : (k.args[0] == 9 ? kRes : 0x5F0000 + k.args[0]);
  });
  EXPECT_EQ(call_this(Object_GetKeyedInstanceIndex, kObj), 0);
  // The index counts live matches ahead of the object's own node: 2 and 7 count, the null at 5
  // does not, giving 2. Counting the null would give 3.
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(next.call(0).ecx, kTable);
  EXPECT_EQ(next.call(0).args[0], 0x41000001u);
  EXPECT_EQ(next.call(0).args[1], 0x42000002u);
  // Bit 2 clear: enabled; set: -1.
  auto& setflags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  // The owner's word 0x3 has bits 0 and 1 set, so bit 2, the one for this instance index, is
  // clear.
  st32(kOwner + 420, 0x3);
  st32(kObj + 952, 0x41);
  EXPECT_EQ(call_this(Object_EnableIfInstanceBitClear, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(setflags.call(0).args[0], 0x800u);
  // 0x41 turns into 0x801: 0x1 is kept, 0x40 is dropped and 0x800 is added. GameObject_SetFlags is
  // a fake here, so the method itself writes this word.
  EXPECT_EQ(ld32(kObj + 952), 0x801u);
  auto& start = fake(guest_addr::PlacedEntity_VanishOnce, "Start");
  EXPECT_EQ(call_this(Object_SetInstanceBitAndStart, kObj), 0);
  // The instance index 2 selects 1 << 2, and 0x3 | 0x4 is 0x7. The neighbours' bits must survive
  // because instances share the owner's word.
  EXPECT_EQ(ld32(kOwner + 420), 0x7u);
  EXPECT_EQ(start.call(0).ecx, kObj);
  EXPECT_EQ(call_this(Object_EnableIfInstanceBitClear, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Not found: 0.
  order = {0xFFFFFFFFu};
  EXPECT_EQ(call_this(Object_GetKeyedInstanceIndex, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(SharedObjectTest, Filters) {
  // Bit 11 is 0x800. The record keeps it set through the whole table, so the record filter's
  // refusals there come from the animation alone.
  st32(kRecord + 64, 0x800);
  // With bit 0 of mode clear, the word filter accepts any of the words tried; with it set, bit 11
  // decides, so 0x7FF is refused though its lower bits are all set. Animation 0x09000073 makes the
  // record filter refuse in either mode, while the word filter ignores it.
  struct Case {
    uint8_t mode;
    uint32_t word, anim;
    uint8_t by_word, by_record;
  } cases[] = {
      {0x0, 0, 0, 1, 1},
      {0x1, 0x800, 0, 1, 1},
      {0x1, 0x7FF, 0, 0, 1},
      {0x1, 0x800, 0x09000073, 1, 0},
      {0x0, 0, 0x09000073, 1, 0},
  };
  for (const Case& k : cases) {
    st8(kObj + 560, k.mode);
    st32(kObj + 964, k.anim);
    EXPECT_EQ(call_this(Object_FilterByWordBit11, kObj, k.word), 4);
    EXPECT_EQ(c.al(), k.by_word);
    EXPECT_EQ(call_this(Object_FilterByRecordBit11, kObj, kRecord), 4);
    EXPECT_EQ(c.al(), k.by_record);
  }
  // Now the record's bit is the sole reason to refuse: the mode bit is set and the animation is
  // not 0x09000073.
  st32(kRecord + 64, 0);
  st8(kObj + 560, 1);
  st32(kObj + 964, 0);
  EXPECT_EQ(call_this(Object_FilterByRecordBit11, kObj, kRecord), 4);
  EXPECT_EQ(c.al(), 0);
}

TEST_F(SharedObjectTest, MethodBodies) {
  put_words(kRecord + 12, {0x16000005, 0, 0x99});
  // Seeded with 7, and EAX with 5 below, so that the zeros expected afterwards must have been
  // written by the method.
  st32(kObj + 592, 7);
  c.g_eax = 5;
  EXPECT_EQ(call_this(Object_ReceiveEventRecord, kObj, kRecord, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000005u);
  EXPECT_EQ(ld32(kObj + 592), 0u);
  EXPECT_EQ(ld32(kObj + 1048), 0x99u);

  auto& anim = fake(guest_addr::RequestAnimationEx, "Anim").pops(12);
  EXPECT_EQ(call_this(Object_RestartFixedAnimation, kObj), 0);
  EXPECT_EQ(anim.call(0).args[0], 0x09000129u);
  EXPECT_EQ(anim.call(0).args[1], bits(1.0f));
  EXPECT_EQ(anim.call(0).args[2], 1u);

  fake(guest_addr::GameObject_SetupMask800, "Activate").returns(2);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  EXPECT_EQ(call_this(Object_ActivateFlagged, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 944), 2u);
  EXPECT_EQ(flags.call(0).args[0], 0u);
  EXPECT_EQ(ld32(kObj + 980), 0x800u);

  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& leave = fake(guest_addr::GameObject_LeaveFlaggedList, "Leave");
  // The argument picks the animation's second value: 0x8 gives 1.0 here and 0x7 gives 2.0 below.
  // The recorder is shared with the restart above, so these requests are calls 1 and 2.
  EXPECT_EQ(call_this(Object_Deactivate, kObj, 0x8u), 4);
  EXPECT_EQ(anim.call(1).args[0], 0x09000073u);
  EXPECT_EQ(anim.call(1).args[1], bits(1.0f));
  EXPECT_EQ(mask.call(0).args[1], 0u);
  EXPECT_EQ(leave.call(0).ecx, kObj);
  EXPECT_EQ(call_this(Object_Deactivate, kObj, 0x7u), 4);
  EXPECT_EQ(anim.call(2).args[1], bits(2.0f));
}

TEST_F(SharedObjectTest, NotifyActiveCharacter) {
  // Virtual calls go through guest tables of 4-byte entries, so slot 32 of the object and slot 122
  // of the character are pointed at two fake addresses.
  st32(kVt + 4 * 32, 0x5E2000);
  st32(kChar, kCharVt);
  st32(kCharVt + 4 * 122, 0x5E3000);
  fake(0x5E2000, "Value").returns(0x66);
  std::vector<uint32_t> words;
  // The callee takes 14 words by value, 56 bytes. They are copied during the call, starting past
  // the return address at esp, because that stack space is reused afterwards.
  fake(0x5E3000, "Strike").pops(56).does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 14; ++i) words.push_back(ld32(k.esp + 4 + 4 * i));
  });
  auto& anim = fake(guest_addr::RequestAnimationEx, "Anim").pops(12);
  // Before +560 and +964 are set, the method answers 1 and does not reach the character.
  EXPECT_EQ(call_this(Object_NotifyActiveCharacter, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_TRUE(words.empty());
  st8(kObj + 560, 1);
  st32(kObj + 964, 0x09000011);
  EXPECT_EQ(call_this(Object_NotifyActiveCharacter, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  // After three leading words come the object's position (1, 10, 2, 1) and the offset from object
  // to character: 4 - 1 = 3, 12 - 10 = 2, 6 - 2 = 4, with w = 0. The 0x66 is the answer of the
  // object's slot 32.
  EXPECT_EQ(words, (std::vector<uint32_t>{0x20, 0, 1, bits(1.0f), bits(10.0f), bits(2.0f), bits(1.0f), bits(3.0f),
                                          bits(2.0f), bits(4.0f), bits(0.0f), bits(10.0f), 0x66, 0}));
  EXPECT_EQ(anim.call(0).args[0], 0x090000E0u);
  // Checks that the 56 bytes of by-value arguments and the method's own argument have both been
  // removed.
  EXPECT_EQ(c.g_esp, kStackTop);
}

}  // namespace shared_object_tests_test
