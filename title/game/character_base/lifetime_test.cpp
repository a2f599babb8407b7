/*
 * Runs the character's constructor, destructor and small helpers on a block of guest memory at a
 * fixed address, with the routines they call replaced by fakes. The fakes record receiver,
 * arguments and order, so a test can check both what was stored and when each call was made. Field
 * offsets are written as plain numbers rather than taken from CharacterObject, so a constant that
 * shifts in the header makes these tests fail.
 */
#include "title/game/character_base/character_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace lifetime_test {

constexpr uint32_t kChar = 0x500000;

class LifetimeTest : public GuestTest {};

TEST_F(LifetimeTest, ConstructBuildsTheBaseAndMembers) {
  // Both values can only be caught while the constructor runs, because its exception frame is
  // unlinked before it returns. The fakes read that frame through the fs base: handler at +4,
  // state at +8.
  uint32_t handler = 0;
  int32_t state_during_members = 7;
  fake(guest_addr::GameObject_Construct, "GameObject").does([&](GuestContext& g, const FakeCall&) {
    uint32_t frame = ld32(g.g_fs_base);
    handler = ld32(frame + 4);
    // Stands in for the base class writing its own vtable; the later vtable check passes only if
    // the character's store comes after this call.
    st32(kChar, 0x1234);
  });
  fake(guest_addr::ObjectParamBlockEx_Construct, "ParamBlock");
  fake(guest_addr::ObjectStateBlock_Init, "StateBlock").does([&](GuestContext& g, const FakeCall&) {
    // Starts at 7, so the expected 0 shows that the state was set before the state block was
    // initialised.
    state_during_members = static_cast<int32_t>(ld32(ld32(g.g_fs_base) + 8));
  });
  fake(guest_addr::InterfaceMemberA_Construct, "MemberA");
  fake(guest_addr::LinkedNodeSet_Construct, "NodeSet");
  // Thirteen words, 1528 to 1576, get a nonzero pattern so that zeros must come from the
  // constructor. The word at 1580 guards the end of the range.
  for (uint32_t off = 1528; off < 1580; off += 4) st32(kChar + off, 0xAAAAAAAAu);
  st32(kChar + 1580, 0xBB);
  uint32_t fs_before = ld32(c.g_fs_base);
  EXPECT_EQ(call_this(Character_Construct, kChar), 0);
  EXPECT_EQ(c.g_eax, kChar);
  EXPECT_EQ(ld32(kChar), guest_data::CharacterObject_vtable);
  EXPECT_EQ(ld32(kChar + 1020), guest_data::CharacterParamBlock_vtable);
  for (uint32_t off = 1528; off < 1580; off += 4) EXPECT_EQ(ld32(kChar + off), 0u) << off;
  EXPECT_EQ(ld32(kChar + 1580), 0xBBu);
  EXPECT_EQ(handler, guest_addr::Character_Construct_Unwind);
  EXPECT_EQ(state_during_members, 0);
  EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  EXPECT_EQ((std::vector<std::string>{"GameObject", "ParamBlock", "StateBlock", "MemberA", "NodeSet"}), call_log());
}

TEST_F(LifetimeTest, MemberAddresses) {
  auto& param = fake(guest_addr::ObjectParamBlockEx_Construct, "ParamBlock");
  auto& state = fake(guest_addr::ObjectStateBlock_Init, "StateBlock");
  auto& member = fake(guest_addr::InterfaceMemberA_Construct, "MemberA");
  auto& nodes = fake(guest_addr::LinkedNodeSet_Construct, "NodeSet");
  fake(guest_addr::GameObject_Construct, "GameObject");
  call_this(Character_Construct, kChar);
  EXPECT_EQ(param.call(0).ecx, kChar + 1020);
  EXPECT_EQ(state.call(0).ecx, kChar + 1328);
  EXPECT_EQ(member.call(0).ecx, kChar + 3364);
  EXPECT_EQ(nodes.call(0).ecx, kChar + 3396);
}

TEST_F(LifetimeTest, DestructAndFree) {
  // The sound stop takes one stack argument and pops it itself, hence 4 bytes.
  auto& sounds = fake(guest_addr::SoundList_Stop, "Sounds").pops(4);
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  EXPECT_EQ(call_this(Character_Destruct, kChar), 0);
  EXPECT_EQ(sounds.call(0).ecx, kChar + 3728);
  EXPECT_EQ(sounds.call(0).args[0], 0u);
  EXPECT_EQ(base.call(0).ecx, kChar);
  EXPECT_EQ((std::vector<std::string>{"Sounds", "Base"}), call_log());
  expect_deleting_dtor(Character_DestructAndFree, guest_addr::MemFree, kChar, [&](uint32_t self, uint32_t) {
    // The direct call above already filled entry 0, so the newest entry is the one to compare.
    EXPECT_EQ(sounds.call(sounds.count() - 1).ecx, self + 3728);
    EXPECT_EQ(base.call(base.count() - 1).ecx, self);
  });
}

TEST_F(LifetimeTest, SmallHelpers) {
  c.g_eax = 0;
  EXPECT_EQ(call_this(Character_GetTypeDescriptor, kChar), 0);
  EXPECT_EQ(c.g_eax, guest_data::CharacterObject_TypeDescriptor);
  st32(kChar + 1536, 5);
  EXPECT_EQ(call_this(Character_ClearWord1536, kChar), 0);
  EXPECT_EQ(ld32(kChar + 1536), 0u);
  // The first argument lands at the higher offset, 2024, and the second at 2020.
  EXPECT_EQ(call_this(Character_SetQueryMasks, kChar, 3u, 0x40u), 8);
  EXPECT_EQ(ld32(kChar + 2024), 3u);
  EXPECT_EQ(ld32(kChar + 2020), 0x40u);

  constexpr uint32_t kObject = 0x510000;
  constexpr uint32_t kMember = 0x520000;
  // A stale 9 in EAX shows that the null-object path really writes 0.
  c.g_eax = 9;
  EXPECT_EQ(call_std(InstallActiveCharacterForwarder, 0u), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // The member word at 260 is still zero here, so nothing is installed and 0 comes back.
  call_std(InstallActiveCharacterForwarder, kObject);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kObject + 260, kMember);
  call_std(InstallActiveCharacterForwarder, kObject);
  EXPECT_EQ(c.g_eax, kMember);
  EXPECT_EQ(ld32(kMember + 8), guest_addr::ThirteenModeBlockCallback);
}

}  // namespace lifetime_test
