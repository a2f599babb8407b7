/*
 * Runs the character script commands and the kind conversions against fakes of the guest functions
 * they call. A test plants words such as ActiveCharacter or DisplayCode in guest memory, makes the
 * call, then checks the receiver and arguments the fakes recorded, the result in EAX and the
 * number of argument bytes removed. SetUp first fills the jump tables and a character vtable,
 * because the conversions branch through the former and the slot commands call through the latter.
 * PathTest adds a path record for the commands that take a path asset.
 */
#include "title/game/object_properties/character_commands.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_world_object_modes.h"

namespace character_commands_test {

namespace Sc = ScriptCharacter;
namespace Pa = PathAssetRecord;
using Log = std::vector<std::string>;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kCharVtable = 0x501000;
constexpr uint32_t kCompanion = 0x510000;
constexpr uint32_t kObj = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kMarker = 0x540000;
// The spacing of 16 keeps the slots at separate addresses: slot 120 is faked at 0x600780 and slot
// 126 at 0x6007E0.
constexpr uint32_t kSlotFakes = 0x600000;  // the fake of slot n at kSlotFakes + 16n

// The pointers to the player and the companion are left unset here, so a test starts in the state
// without either and sets them itself, often after checking that the command then does nothing.
class CharacterCommandsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The title's jump tables: entries in the order of the bodies.
    const uint32_t id_bodies[] = {0x7B3E0, 0x7B3E6, 0x7B3EC, 0x7B3F2,
                                  0x7B3F8, 0x7B3FE, 0x7B404, 0x7B40A};
    const uint32_t key_bodies[] = {0x7B693, 0x7B699, 0x7B69F, 0x7B6A5,
                                   0x7B6AB, 0x7B6B1, 0x7B6B7, 0x7B6BD};
    // Eight entries lead to six bodies: entries 5 and 6 share one, and so do entries 0 and 7.
    const uint32_t active_bodies[] = {0x7B5AC, 0x7B5B2, 0x7B5B8, 0x7B5BE,
                                      0x7B5C4, 0x7B5CA, 0x7B5CA, 0x7B5AC};
    for (uint32_t i = 0; i < 8; ++i) {
      st32(guest_data::CharacterIdFromKind_JumpTable + 4 * i, id_bodies[i]);
      st32(guest_data::CharacterKeyFromKind_JumpTable + 4 * i, key_bodies[i]);
      st32(guest_data::ActiveCharacter_GetCharacterId_JumpTable + 4 * i, active_bodies[i]);
    }
    // 150 slots reach past 140, the highest slot the tests use, so a call through the wrong slot
    // lands on a different address from the expected fake.
    for (uint32_t n = 0; n < 150; ++n) st32(kCharVtable + 4 * n, kSlotFakes + 16 * n);
    // Player and companion share one vtable, so a slot fake can tell them apart only by the
    // receiver in ECX.
    put_object(kChar, kCharVtable);
    put_object(kCompanion, kCharVtable);
  }
  // Calls a function that leaves its one argument on the stack, hence the expected 0 removed
  // bytes, and returns its EAX.
  uint32_t cdecl1(GuestFn fn, uint32_t x) {
    EXPECT_EQ(call_std(fn, x), 0);
    return c.g_eax;
  }
};

TEST_F(CharacterCommandsTest, KindConversions) {
  // The two conversions cover different ranges: IDs exist for 0..7 and keys for 1..8, and a value
  // outside the range comes back unchanged. So 8 stays 8 as an ID but becomes key 0x42000054,
  // while 0 becomes an ID but stays 0 as a key. The IDs also jump from 0x56000004 to 0x56000010
  // between 3 and 4, so they can't be computed by adding.
  const struct {
    uint32_t k, id, key;
  } cases[] = {
      {0, 0x56000001, 0},          {1, 0x56000002, 0x4200004D}, {2, 0x56000003, 0x4200004E},
      {3, 0x56000004, 0x4200004F}, {4, 0x56000010, 0x42000050}, {5, 0x56000011, 0x42000051},
      {6, 0x56000012, 0x42000052}, {7, 0x56000013, 0x42000053}, {8, 8, 0x42000054},
      {9, 9, 9},                   {0x56000003, 0x56000003, 0x56000003},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(cdecl1(CharacterIdFromKind, k.k), k.id) << k.k;
    EXPECT_EQ(cdecl1(CharacterKeyFromKind, k.k), k.key) << k.k;
  }
}

TEST_F(CharacterCommandsTest, ActiveCharacterId) {
  EXPECT_EQ(call_std(ActiveCharacter_GetCharacterId), 0);
  EXPECT_EQ(c.g_eax, 0u);
  st32(guest_data::ActiveCharacter, kChar);
  // The kind stored in the character is numbered differently from the argument of
  // CharacterIdFromKind: stored kind 3 gives 0x56000010 here, while CharacterIdFromKind turns 3
  // into 0x56000004. Kinds 0 and 9 give 0 instead of passing through.
  const struct {
    uint32_t kind, id;
  } cases[] = {{0, 0},          {1, 0x56000001}, {2, 0x56000002}, {3, 0x56000010},
               {4, 0x56000011}, {5, 0x56000004}, {6, 0x56000003}, {9, 0}};
  for (const auto& k : cases) {
    st32(kChar + Sc::kKind, k.kind);
    // A nonzero leftover in EAX makes sure that the 0 expected for kinds 0 and 9 is really written
    // by the function.
    c.g_eax = 0x1234;
    EXPECT_EQ(call_std(ActiveCharacter_GetCharacterId), 0);
    EXPECT_EQ(c.g_eax, k.id) << k.kind;
  }
}

// Follows the script's argument through both conversions: 1 becomes ID 0x56000002, the lookup
// turns that into kind 2, and the resource holder receives 2.
TEST_F(CharacterCommandsTest, ResourceCommandsResolveTheKind) {
  auto& kind_of = fake(guest_addr::KindFromCharacterId, "KindFromCharacterId")
                      .does([](GuestContext& g, const FakeCall& k) {
                        // IDs other than these two give kind 0, which the commands treat as not
                        // being a character.
                        g.g_eax = k.args[0] == 0x56000013 ? 8 : k.args[0] == 0x56000002 ? 2 : 0;
                      });
  auto& acquire = fake(guest_addr::AcquireCharacterResources, "Acquire").pops(4).returns(0x77);
  auto& release = fake(guest_addr::CharacterResourceHolder_Release, "Release");
  // 0x100 has a zero low byte, yet the command must answer 1 in AL: it tests the holder's whole
  // result word, not just AL.
  auto& ready = fake(guest_addr::AreCharacterResourcesReady, "Ready").returns(0x100);

  // Kind 0 with display code 8 resolves through the player's eighth variant.
  st32(guest_data::DisplayCode, 8);
  EXPECT_EQ(call_std(ScriptCmd_AcquireCharacterResources, 0u), 4);
  EXPECT_EQ(kind_of.call(0).args[0], 0x56000013u);
  ASSERT_EQ(acquire.count(), 1u);
  EXPECT_EQ(acquire.call(0).ecx, guest_data::CharacterResourceHolder);
  EXPECT_EQ(acquire.call(0).args[0], 8u);

  EXPECT_EQ(call_std(ScriptCmd_ReleaseCharacterResources, 1u), 4);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.call(0).ecx, guest_data::CharacterResourceHolder);
  EXPECT_EQ(release.call(0).args[0], 2u);  // one word the holder removes

  EXPECT_EQ(call_std(ScriptCmd_AreCharacterResourcesReady, 1u), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ready.call(0).ecx, guest_data::CharacterResourceHolder);
  EXPECT_EQ(ready.call(0).args[0], 2u);
  ready.returns(0);
  EXPECT_EQ(call_std(ScriptCmd_AreCharacterResourcesReady, 1u), 4);
  EXPECT_EQ(c.al(), 0);

  // Not a character: nothing.
  clear_calls();
  // 0x09000001 is no kind, so it reaches the lookup as it stands and comes back as kind 0. The log
  // then holds just the three lookups, and the holder is not called.
  EXPECT_EQ(call_std(ScriptCmd_AcquireCharacterResources, 0x09000001u), 4);
  EXPECT_EQ(call_std(ScriptCmd_ReleaseCharacterResources, 0x09000001u), 4);
  EXPECT_EQ(call_std(ScriptCmd_AreCharacterResourcesReady, 0x09000001u), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(call_log(), (Log{"KindFromCharacterId", "KindFromCharacterId", "KindFromCharacterId"}));
}

TEST_F(CharacterCommandsTest, DisplayCodeSelectsThePlayerVariant) {
  // Kind 0 ends the command right after the lookup, so the ID passed to the lookup can be checked
  // without a fake for the holder.
  auto& kind_of = fake(guest_addr::KindFromCharacterId, "KindFromCharacterId").returns(0);
  const struct {
    uint32_t code, id;
  } cases[] = {{7, 0x56000012}, {8, 0x56000013}, {0, 0x56000001}, {6, 0x56000001}};
  for (const auto& k : cases) {
    // Forgetting the earlier calls makes call(0) the lookup of this round.
    kind_of.clear();
    st32(guest_data::DisplayCode, k.code);
    EXPECT_EQ(call_std(ScriptCmd_ReleaseCharacterResources, 0u), 4);
    EXPECT_EQ(kind_of.call(0).args[0], k.id) << k.code;
  }
  // Other IDs are not changed by the code.
  kind_of.clear();
  st32(guest_data::DisplayCode, 7);
  EXPECT_EQ(call_std(ScriptCmd_ReleaseCharacterResources, 1u), 4);
  EXPECT_EQ(kind_of.call(0).args[0], 0x56000002u);
}

TEST_F(CharacterCommandsTest, RespawnNeedsAPlayerAndAKind) {
  // The fake answers 3 for an argument of 2, so the check below can tell the resolved kind from
  // the raw argument.
  fake(guest_addr::KindFromCharacterId, "KindFromCharacterId").returns(3);
  auto& respawn = fake(guest_addr::RespawnActiveCharacterAsKind, "Respawn");
  EXPECT_EQ(call_std(ScriptCmd_RespawnActiveCharacter, 2u, 0u), 8);
  // Without a player the command stops before the kind lookup, so even that call is missing from
  // the log.
  EXPECT_TRUE(call_log().empty());
  st32(guest_data::ActiveCharacter, kChar);
  EXPECT_EQ(call_std(ScriptCmd_RespawnActiveCharacter, 2u, 1u), 8);
  ASSERT_EQ(respawn.count(), 1u);
  EXPECT_EQ(respawn.call(0).args[0], 3u);
  EXPECT_EQ(respawn.call(0).args[1], 1u);
}

TEST_F(CharacterCommandsTest, SlotForwardersJumpWithTheirArgument) {
  // The slot fakes remove the 4 argument bytes themselves, because a forwarder jumps to the slot
  // and leaves the stack as its own caller set it up.
  auto& s120 = fake(kSlotFakes + 16 * 120, "slot120").pops(4).returns(0x120);
  auto& s126 = fake(kSlotFakes + 16 * 126, "slot126").pops(4);
  auto& s127 = fake(kSlotFakes + 16 * 127, "slot127").pops(4);

  EXPECT_EQ(call_this(ScriptCmd_SetSlot120Bit, kObj, 0x103u), 4);  // needs a vtable on kObj
  put_object(kObj, kCharVtable);
  s120.clear();
  // Only bit 0 of the argument gets through: 0x103 and 0xFF arrive as 1, 0x102 as 0.
  for (uint32_t b : {0x103u, 0x102u, 0xFFu}) {
    EXPECT_EQ(call_this(ScriptCmd_SetSlot120Bit, kObj, b), 4);
    EXPECT_EQ(s120.calls().back().ecx, kObj);
    EXPECT_EQ(s120.calls().back().args[0], b & 1);
    // The slot sees the return address of the command's caller, which holds for a jump; a call
    // would have pushed an address of its own.
    EXPECT_EQ(s120.calls().back().ret, kTestReturn);
  }

  s120.clear();
  // With no object to forward to, the commands must remove the argument themselves, since no slot
  // method runs to do it.
  EXPECT_EQ(call_std(ScriptCmd_ActiveCharacterSlot120, 5u), 4);
  EXPECT_EQ(call_std(ScriptCmd_CompanionSlot120, 5u), 4);
  EXPECT_EQ(call_std(ScriptCmd_ActiveCharacterSlot126Or127, 1u), 4);
  EXPECT_EQ(s120.count() + s126.count() + s127.count(), 0u);

  st32(guest_data::ActiveCharacter, kChar);
  st32(guest_data::CurrentThirteenModeObject, kCompanion);
  EXPECT_EQ(call_std(ScriptCmd_ActiveCharacterSlot120, 5u), 4);
  EXPECT_EQ(call_std(ScriptCmd_CompanionSlot120, 6u), 4);
  ASSERT_EQ(s120.count(), 2u);
  EXPECT_EQ(s120.call(0).ecx, kChar);
  EXPECT_EQ(s120.call(0).args[0], 5u);
  EXPECT_EQ(s120.call(1).ecx, kCompanion);
  EXPECT_EQ(s120.call(1).args[0], 6u);

  // 7 and 0 must produce one call on each of the two slots, and both slots receive the constant 1
  // rather than the script's argument.
  EXPECT_EQ(call_std(ScriptCmd_ActiveCharacterSlot126Or127, 7u), 4);
  EXPECT_EQ(call_std(ScriptCmd_ActiveCharacterSlot126Or127, 0u), 4);
  ASSERT_EQ(s126.count(), 1u);
  ASSERT_EQ(s127.count(), 1u);
  EXPECT_EQ(s126.call(0).args[0], 1u);
  EXPECT_EQ(s127.call(0).args[0], 1u);
  EXPECT_EQ(s127.call(0).ecx, kChar);
}

TEST_F(CharacterCommandsTest, State74AndCameraType1) {
  auto& state = fake(guest_addr::Character_SetState74Mode, "SetState74Mode").pops(4);
  auto& camera = fake(guest_addr::CameraCreateByType, "CameraCreateByType");
  EXPECT_EQ(call_std(ScriptCmd_ActiveCharacterState74On), 0);
  EXPECT_EQ(state.count(), 0u);
  st32(guest_data::ActiveCharacter, kChar);
  st32(guest_data::ActiveCharacterSceneObject, 0x580000);
  EXPECT_EQ(call_std(ScriptCmd_ActiveCharacterState74On), 0);
  EXPECT_EQ(state.call(0).ecx, kChar);
  EXPECT_EQ(state.call(0).args[0], 1u);
  EXPECT_EQ(call_std(ScriptCmd_CreateCameraType1), 0);
  // The third argument is the player's scene object, read from its own global and not through the
  // character.
  const uint32_t expected[] = {1, 1, 0x580000, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(camera.call(0).args[i], expected[i]);
}

TEST_F(CharacterCommandsTest, ConditionMask) {
  st32(guest_data::ActiveCharacter, kChar);
  auto& flag = fake(guest_addr::Character_TestFlag1356Bit4Or1360Bit6, "TestFlag");
  auto& find = fake(guest_addr::AssetManager_FindObjectByKeys, "FindObjectByKeys").pops(16);
  auto& s140 = fake(kSlotFakes + 16 * 140, "slot140").pops(4);
  // Each condition has its own bit: 0x1 for the flag test, 0x2 for the marker's word, 0x4 for
  // state 63 and 0x8 for slot 140. The word counts at 5, 251 and 256 but not at 0, 252 or 255, and
  // without a marker the bit stays clear. Slot 140 is judged by its low byte, so 0xFF00 counts as
  // false. The third case, word 5 with state 63, gives 0x2 + 0x4 = 0x6.
  const struct {
    uint32_t flag, marker, word, state, s140, mask;
  } cases[] = {
      {0, 0, 0, 0, 0, 0},           {1, 0, 0, 0, 0, 0x1},        {0, kMarker, 5, 63, 0, 0x6},
      {0, kMarker, 0, 0, 0, 0},     {0, kMarker, 252, 0, 0, 0},  {0, kMarker, 255, 0, 0, 0},
      {0, kMarker, 256, 0, 0, 0x2}, {0, kMarker, 251, 0, 0, 0x2}, {0, 0, 0, 62, 0xFF00, 0},
      {0x100, 0, 0, 0, 1, 0x8},  // the flag test's AL is 0 (bits above it do not count)
      {0x101, 0, 0, 0, 0, 0x1},
  };
  // All inputs are rewritten in each round, so no condition carries over from the case before.
  for (const auto& k : cases) {
    flag.returns(k.flag);
    find.returns(k.marker);
    st32(kMarker + 1020, k.word);
    st32(kChar + Sc::kState, k.state);
    s140.returns(k.s140);
    EXPECT_EQ(call_std(ScriptCmd_GetActiveCharacterConditions), 0);
    EXPECT_EQ(c.g_eax, k.mask) << k.flag << " " << k.word << " " << k.state << " " << k.s140;
  }
  const FakeCall& f = find.call(0);
  EXPECT_EQ(f.ecx, guest_data::AssetManager);
  EXPECT_EQ(f.args[0], 0x41000167u);
  EXPECT_EQ(f.args[1], 0x42000001u);
  EXPECT_EQ(s140.call(0).args[0], 1u);
}

// Adds a path record whose count and array can be broken independently of each other.
class PathTest : public CharacterCommandsTest {
 protected:
  // A path asset with `count` elements, element i at (10i + 1, 10i + 2, 10i + 3).
  void put_path(int32_t count, bool with_array = true) {
    // The count is signed: -3 is stored as 0xFFFFFFFD and must read back as negative.
    st32(kRecord + Pa::kCount, static_cast<uint32_t>(count));
    uint32_t array = kRecord + 0x100;
    // The offset counts from the address of the field itself: 0x100 - 76 = 180 here.
    st32(kRecord + Pa::kElements, with_array ? array - (kRecord + Pa::kElements) : 0);
    // Three elements are written whatever the count says, so a path that is too short can be
    // refused only because of its count.
    for (uint32_t i = 0; i < 3; ++i) {
      put_floats(array + Pa::kElementSize * i, {10.0f * i + 1, 10.0f * i + 2, 10.0f * i + 3});
    }
  }
};

TEST_F(PathTest, CameraOnTheFirstTwoPoints) {
  auto& find = fake(guest_addr::AssetManager_Find, "AssetManager_Find").pops(4).returns(kRecord);
  auto& camera = fake(guest_addr::CameraCreateByTypeAt, "CameraCreateByTypeAt");
  put_path(3);
  EXPECT_EQ(call_std(ScriptCmd_CreatePathCamera, 0x0C000001u), 4);
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find.call(0).args[0], 0x0C000001u);
  ASSERT_EQ(camera.count(), 1u);
  // The camera gets the addresses of elements 0 and 1 inside the record, 40 bytes apart, not
  // copies of the points.
  const uint32_t expected[] = {5, 0, kRecord + 0x100, kRecord + 0x100 + 40, 0, 0, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(camera.call(0).args[i], expected[i]) << i;

  camera.clear();
  // Four reasons to create no camera: one point, a negative count, no array and no asset. Read as
  // unsigned, -3 would be 4294967293 and pass a test for two points.
  put_path(1);
  EXPECT_EQ(call_std(ScriptCmd_CreatePathCamera, 1u), 4);
  put_path(-3);
  EXPECT_EQ(call_std(ScriptCmd_CreatePathCamera, 1u), 4);
  put_path(3, false);
  EXPECT_EQ(call_std(ScriptCmd_CreatePathCamera, 1u), 4);
  find.returns(0);
  EXPECT_EQ(call_std(ScriptCmd_CreatePathCamera, 1u), 4);
  EXPECT_EQ(camera.count(), 0u);
}

TEST_F(PathTest, CompanionFollowsOrStops) {
  fake(guest_addr::AssetManager_Find, "AssetManager_Find").pops(4).returns(kRecord);
  // The vectors are passed by address, so the fake copies them while the call is still running.
  std::vector<float> p0, p1;
  auto& follow = fake(guest_addr::ThirteenModeObject_EnterMode9WithVectors, "Follow")
                     .pops(8)
                     .does([&](GuestContext&, const FakeCall& k) {
                       p0 = floats_at(k.args[0], 4);
                       p1 = floats_at(k.args[1], 4);
                     });
  auto& stop = fake(guest_addr::ThirteenModeObject_LeaveMode9, "Stop");
  put_path(2);
  EXPECT_EQ(call_std(ScriptCmd_SendCompanionAlongPath, 9u), 4);  // no companion
  // Argument 0 asks the companion to stop instead of naming a path, and it too needs a companion.
  EXPECT_EQ(call_std(ScriptCmd_SendCompanionAlongPath, 0u), 4);
  EXPECT_EQ(follow.count() + stop.count(), 0u);

  st32(guest_data::CurrentThirteenModeObject, kCompanion);
  EXPECT_EQ(call_std(ScriptCmd_SendCompanionAlongPath, 9u), 4);
  ASSERT_EQ(follow.count(), 1u);
  EXPECT_EQ(follow.call(0).ecx, kCompanion);
  // The points are widened to four floats, with 0 expected as the fourth.
  EXPECT_EQ(p0, (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(p1, (std::vector<float>{11, 12, 13, 0}));
  EXPECT_EQ(call_std(ScriptCmd_SendCompanionAlongPath, 0u), 4);
  ASSERT_EQ(stop.count(), 1u);
  EXPECT_EQ(stop.call(0).ecx, kCompanion);

  // One point is not enough for a start and an end, so the count stays at the one call made above.
  put_path(1);
  EXPECT_EQ(call_std(ScriptCmd_SendCompanionAlongPath, 9u), 4);
  EXPECT_EQ(follow.count(), 1u);
}

}  // namespace character_commands_test
