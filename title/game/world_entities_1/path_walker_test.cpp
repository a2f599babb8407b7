/*
 * The tests run the path walker's guest routines on hand-built guest memory, with their callees
 * replaced by fakes that record arguments and call order. SetUp lays out a path asset of three
 * points and a Find fake that resolves a single key to it. The tests then cover creation, placing
 * and aiming at a point, setup in two modes, and the reaction to an interaction. Results are read
 * back as raw offsets from kEnt, kScene and the other blocks, so a change of layout must be
 * carried into these numbers.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace path_walker_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

constexpr uint32_t kBlock = 0x600000;
constexpr uint32_t kNode = 0x580000;
constexpr uint32_t kAsset = 0x590000;
constexpr uint32_t kPoints = 0x591000;
constexpr uint32_t kRec = 0x5A0000;
constexpr uint32_t kChar = 0x5B0000;
constexpr uint32_t kCharVt = 0x5B1000;
constexpr uint32_t kCharSlot122 = 0x5B2000;
constexpr uint32_t kCharScene = 0x5C0000;

// Each test starts with the path key already stored in the entity, so the point routines can be
// called without running Setup first.
class PathWalkerTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    st32(kAsset + 72, 3);
    // The asset holds its points as an offset relative to the field itself, not as an address:
    // 0x591000 - 0x59004C = 0xFB4 is stored, and adding the field's address gives kPoints again.
    st32(kAsset + 76, kPoints - (kAsset + 76));
    // Points are 40 bytes apart and point i is (10i + 1, 10i + 2, 10i + 3), so point 2 reads 21,
    // 22, 23 and a wrong index or stride shows up in the values.
    for (uint32_t i = 0; i < 3; ++i) put_floats(kPoints + 40 * i, {10.0f * i + 1, 10.0f * i + 2, 10.0f * i + 3});
    // Any other key yields 0, which is how the tests below produce a missing asset.
    find_ = &fake(guest_addr::AssetManager_Find, "Find").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 0x0D000005 ? kAsset : 0;
    });
    st32(kEnt + 1184, 0x0D000005);
  }
  FakeGuestFunction* find_ = nullptr;
};

TEST_F(PathWalkerTest, FactoryAndDescriptor) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  fake(guest_addr::GameObject_Construct, "Base");
  auto& member = fake(guest_addr::ObjectParamBlock_ctor, "Member");
  EXPECT_EQ(call_std(PathWalker322E60_Create), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc.call(0).args[0], 1304u);
  EXPECT_EQ(member.call(0).ecx, kBlock + 1036);
  EXPECT_EQ(ld32(kBlock), guest_data::PathWalker322E60_vtable);
  // With a failed allocation the factory must return 0 without running either constructor, so
  // MemAlloc is the whole log.
  alloc.returns(0);
  clear_calls();
  EXPECT_EQ(call_std(PathWalker322E60_New), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"MemAlloc"});
  EXPECT_EQ(call_this(PathWalker322E60_GetTypeDescriptor, 0u), 0);
  EXPECT_EQ(c.g_eax, guest_data::PathWalker322E60_TypeDescriptor);
}

TEST_F(PathWalkerTest, PointRoutines) {
  // The byte is set beforehand so that the later check for 0 proves that placing the object clears
  // it.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(PathWalker322E60_PlaceAtPoint, kEnt, 2u), 4);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{21.0f, 22.0f, 23.0f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kEnt + 1208), 3u);
  EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(call_this(PathWalker322E60_SetTargetPoint, kEnt, 1u), 4);
  EXPECT_EQ(ld32(kEnt + 1204), 1u);
  EXPECT_EQ(floats_at(kEnt + 1216, 4), (std::vector<float>{11.0f, 12.0f, 13.0f, 0.0f}));
  // Aiming at a point also resets the nearest distance to 1000, so the first distance measured to
  // the new point normally counts as an approach.
  EXPECT_EQ(ldf32(kEnt + 1280), 1000.0f);
  // A missing asset: the index is stored, the rest kept.
  st32(kEnt + 1184, 0x0D000009);
  // 5.0 differs from the reset value 1000, so finding it unchanged shows that the failed lookup
  // skipped the reset.
  stf32(kEnt + 1280, 5.0f);
  call_this(PathWalker322E60_SetTargetPoint, kEnt, 2u);
  EXPECT_EQ(ld32(kEnt + 1204), 2u);
  EXPECT_EQ(ldf32(kEnt + 1216), 11.0f);
  EXPECT_EQ(ldf32(kEnt + 1280), 5.0f);
  call_this(PathWalker322E60_PlaceAtPoint, kEnt, 0u);
  EXPECT_EQ(ldf32(kScene + 200), 21.0f);
}

TEST_F(PathWalkerTest, SetupReadsThePathAndMode) {
  st32(kEnt + 16, kNode);
  put_words(kNode + 36, {0x3});
  // The node supplies the path key and then the mode; mode 2 is the one whose third rotation
  // component is expected to become pi below.
  put_words(kNode + 52, {0x0D000005, 2});
  put_floats(kScene + 216, {0.5f, 0.25f, 0.0f, 0.0f});
  fake(guest_addr::PhasedObject_ResetBlock, "Reset");
  slot(41).returns(2);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  EXPECT_EQ(call_this(PathWalker322E60_Setup, kEnt), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld8(kScene + 128), 4u);
  EXPECT_EQ(ld32(kEnt + 1180), 2u);
  EXPECT_EQ(ld32(kEnt + 1188), 3u);
  EXPECT_EQ(ld32(kEnt + 1196), 1u);
  // The object is placed at point 0 and aimed at point 1, so it starts with a full segment ahead
  // of it.
  EXPECT_EQ(floats_at(kScene + 200, 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(ld32(kEnt + 1204), 1u);
  EXPECT_EQ(ldf32(kEnt + 1216), 11.0f);
  EXPECT_EQ(floats_at(kScene + 216, 3), (std::vector<float>{0.5f, 0.25f, 3.1415927f}));
  EXPECT_EQ(mask.call(0).args[1], 1u);
  EXPECT_EQ(flags.call(0).args[0], 1u);
}

TEST_F(PathWalkerTest, SetupSurfaceModeAndFailures) {
  st32(kEnt + 16, kNode);
  put_words(kNode + 52, {0x0D000005, 1});
  fake(guest_addr::PhasedObject_ResetBlock, "Reset");
  auto& s41 = slot(41).returns(2);
  auto& align = fake(guest_addr::PathWalker322E60_AlignToSurface, "Align").pops(4);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  call_this(PathWalker322E60_Setup, kEnt);
  // Mode 1 aligns to the surface with argument 1 during setup, whereas the per-frame surface step
  // passes 0.
  EXPECT_EQ(align.call(0).args[0], 1u);
  // A result of -1 from slot 41 is handed back as Setup's own result, and neither the mask nor the
  // flags are touched.
  s41.returns(0xFFFFFFFFu);
  clear_calls();
  EXPECT_EQ(call_this(PathWalker322E60_Setup, kEnt), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Reset", "slot41"}));
  EXPECT_EQ(ld32(kEnt + 1204), 1u);
  // Slot 41 still answers -1 here, so a result of 2 shows that Setup returned before asking it.
  st32(kEnt + 4, 0);
  clear_calls();
  EXPECT_EQ(call_this(PathWalker322E60_Setup, kEnt), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"Reset"});
}

TEST_F(PathWalkerTest, InteractionStrikesAFreeCharacter) {
  st32(kRec + 60, 1);
  EXPECT_EQ(call_this(PathWalker322E60_OnInteraction, kEnt, kRec), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kRec + 60), 3u);
  // With no active character set, the record's word still goes from 1 to 3 and the result is 1,
  // but nothing is called.
  EXPECT_TRUE(call_log().empty());
  st32(guest_data::ActiveCharacter, kChar);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  stf32(kCharScene + 220, 0.75f);
  st32(kChar, kCharVt);
  st32(kCharVt + 122 * 4, kCharSlot122);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  auto& test = fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(0);
  slot(32).returns(0x66);
  std::vector<uint32_t> words;
  auto& strike = fake(kCharSlot122, "Strike").pops(56).does([&](GuestContext&, const FakeCall& k) {
    // The first argument lies above the return address, hence esp + 4; 14 words of 4 bytes match
    // the 56 bytes popped.
    for (uint32_t i = 0; i < 14; ++i) words.push_back(ld32(k.esp + 4 + 4 * i));
  });
  call_this(PathWalker322E60_OnInteraction, kEnt, kRec);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Test", "Test", "slot32", "Strike"}));
  EXPECT_EQ(strike.call(0).ecx, kChar);
  // After the first three words come the walker's position (1, 2, 3, 1) and a vector (0, 0.75, 0,
  // 0) whose second component is read from the character's scene object. Then follow 10.0, slot
  // 32's result 0x66 and 0.
  EXPECT_EQ(words, (std::vector<uint32_t>{32, 4, 1, 0x3F800000u, 0x40000000u, 0x40400000u, 0x3F800000u, 0, 0x3F400000u, 0,
                                          0, 0x41200000u, 0x66, 0}));
  clear_calls();
  // A nonzero answer to the first flag test ends the matter: the second test and the strike do not
  // happen.
  test.returns(1);
  call_this(PathWalker322E60_OnInteraction, kEnt, kRec);
  EXPECT_EQ(call_log(), std::vector<std::string>{"Test"});
}

}  // namespace path_walker_test
