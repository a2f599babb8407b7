/*
 * Checks how the in-game display is built, reset, drawn and torn down, with its base class and
 * member boxes replaced by fakes. The call log gives the order of those steps, and reads at fixed
 * offsets from the group show what each left in memory. The fixture supplies the console pointer
 * that construction links into the group, reached through the camera owner.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"

namespace screen_group_test {

constexpr uint32_t kGroup = 0x560000;
constexpr uint32_t kCameraOwner = 0x561000;
constexpr uint32_t kConsole = 0x562000;

class ScreenGroupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::CameraOwnerPtr, kCameraOwner);
    // Construction is expected to find the console through this field of the camera owner, so both
    // links have to exist before the constructor runs.
    st32(kCameraOwner + 1360, kConsole);
  }
};

TEST_F(ScreenGroupTest, ConstructBuildsMembersAndLinksTheConsole) {
  // The fake base leaves 0x1111 in the first word, so the vtable check below passes only if the
  // group's own vtable is written after the base constructor.
  auto& base = fake(guest_addr::ScreenItemB_Construct, "BaseConstruct").does(
      [](GuestContext& g, const FakeCall&) { st32(g.g_ecx, 0x1111); });
  // Offset 44 in the dialogue box is +440 in the group, one of the console links. Clearing it here
  // means the link must be made after the box is constructed.
  auto& dialogue = fake(guest_addr::DialogueBox_Construct, "DialogueConstruct").does(
      [](GuestContext& g, const FakeCall&) { st32(g.g_ecx + 44, 0); });
  auto& caption = fake(guest_addr::CaptionBox_Construct, "CaptionConstruct");
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x5A0000);
  auto& request = fake(guest_addr::AssetRefManager_Request, "Request").pops(8);
  st32(guest_data::ScreenGroupPackageId, 0x01000077);
  // The exception chain and the stack pointer are both recorded, because construction must leave
  // each as it found it.
  uint32_t fs0 = ld32(c.g_fs_base);
  uint32_t esp0 = c.g_esp;
  EXPECT_EQ(call_this(ScreenGroup_Construct, kGroup), 0);
  EXPECT_EQ(c.g_esp, esp0);
  EXPECT_EQ(c.g_eax, kGroup);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"BaseConstruct", "DialogueConstruct", "CaptionConstruct",
                                                  "Find", "Request"}));
  EXPECT_EQ(base.call(0).ecx, kGroup);
  EXPECT_EQ(dialogue.call(0).ecx, kGroup + 396);
  EXPECT_EQ(caption.call(0).ecx, kGroup + 508);
  EXPECT_EQ(find.call(0).args[0], 0x01000028u);
  EXPECT_EQ(request.call(0).ecx, guest_data::AssetRefManager);
  EXPECT_EQ(request.call(0).args[0], 0x01000077u);
  EXPECT_EQ(request.call(0).args[1], 1u);
  EXPECT_EQ(ld32(kGroup), guest_data::ScreenGroup_vtable);
  EXPECT_EQ(ld32(kGroup + 684), 0x5A0000u);
  // The console is linked in three places: +44 in each box, which is 396 + 44 = 440 and 508 + 44 =
  // 552, and +688 in the group itself.
  for (uint32_t off : {440u, 552u, 688u}) EXPECT_EQ(ld32(kGroup + off), kConsole) << off;
}

// Teardown runs opposite to construction: the caption box at +508, the dialogue box at +396, then
// the base. The group's vtable must also be back in place of the 0x1234 written beforehand.
TEST_F(ScreenGroupTest, DestructReleasesMembersInReverse) {
  auto& panel = fake(guest_addr::TextPanel_Destruct, "PanelDestruct");
  fake(guest_addr::ScreenItemB_Destruct, "BaseDestruct");
  st32(kGroup, 0x1234);
  EXPECT_EQ(call_this(ScreenGroup_Destruct, kGroup), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"PanelDestruct", "PanelDestruct", "BaseDestruct"}));
  EXPECT_EQ(panel.call(0).ecx, kGroup + 508);
  EXPECT_EQ(panel.call(1).ecx, kGroup + 396);
  EXPECT_EQ(ld32(kGroup), guest_data::ScreenGroup_vtable);
  expect_deleting_dtor(ScreenGroup_DeletingDestruct, guest_addr::MemFree, kGroup,
                       [this](uint32_t, uint32_t) { EXPECT_EQ(call_log().front(), "PanelDestruct"); });
}

TEST_F(ScreenGroupTest, ResetPutsTheDisplayBack) {
  fake(guest_addr::ObjectTableCursor_GetWord40, "CursorWord").returns(0x4242);
  auto& field76 = fake(guest_addr::SetField76, "SetField76").pops(4);
  fake(guest_addr::ScreenItemB_Activate, "BaseOpen").returns(0x77);
  // Filling the fields with a pattern makes a forgotten reset visible, since fresh memory could
  // already hold the expected zeros. It also shows which fields the reset leaves alone.
  for (uint32_t a = 340; a < 700; a += 4) st32(kGroup + a, 0xA5A5A5A5u);
  // The last spawned kind and the cursor's word become the stored pair at +592 and +596, the same
  // fields the step later replaces.
  st32(guest_data::LastSpawnedCharacterKind, 6);
  EXPECT_EQ(call_this(ScreenGroup_Reset, kGroup), 0);
  // The base activation runs last and its EAX is the result of the reset.
  EXPECT_EQ(c.g_eax, 0x77u);
  for (uint32_t a : {692u, 696u, 384u, 588u, 600u, 616u, 348u}) EXPECT_EQ(ld32(kGroup + a), 0u) << a;
  EXPECT_EQ(ldf32(kGroup + 568), 0.0f);
  EXPECT_EQ(ldf32(kGroup + 572), 1.0f);
  for (uint32_t a : {680u, 582u, 580u, 585u, 586u, 584u, 587u, 583u}) EXPECT_EQ(ld8(kGroup + a), 0u) << a;
  EXPECT_EQ(ld8(kGroup + 581), 1u);
  EXPECT_EQ(ld32(kGroup + 604), 2u);
  EXPECT_EQ(ld32(kGroup + 592), 6u);
  EXPECT_EQ(ld32(kGroup + 596), 0x4242u);
  EXPECT_EQ(ld32(kGroup + 356), guest_data::LinkedScreenItemMember_vtable);
  // This is the set that the step also falls back to when no table record matches the cursor.
  EXPECT_EQ(ld32(kGroup + 364), 0x61000004u);
  EXPECT_EQ(field76.call(0).ecx, kGroup);
  EXPECT_EQ(field76.call(0).args[0], guest_data::ScreenGroupAssetList);
  EXPECT_EQ(ld32(kGroup + 608), 0xA5A5A5A5u);  // the counter kind is not reset here
  EXPECT_EQ(ld32(kGroup + 620), 0xA5A5A5A5u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"CursorWord", "SetField76", "BaseOpen"}));
}

// The dialogue box is drawn before the caption box, and the children follow both. The single
// argument is passed to the children and removed by the function, hence 4 bytes.
TEST_F(ScreenGroupTest, DrawMembersThenChildren) {
  auto& d = fake(guest_addr::DialogueBox_Draw, "DialogueDraw");
  auto& cap = fake(guest_addr::CaptionBox_Draw, "CaptionDraw");
  auto& kids = fake(guest_addr::TaskNode_UpdateChildren, "Children").pops(4);
  EXPECT_EQ(call_this(ScreenGroup_DrawMembers, kGroup, 0x99u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"DialogueDraw", "CaptionDraw", "Children"}));
  EXPECT_EQ(d.call(0).ecx, kGroup + 396);
  EXPECT_EQ(cap.call(0).ecx, kGroup + 508);
  EXPECT_EQ(kids.call(0).ecx, kGroup);
  EXPECT_EQ(kids.call(0).args[0], 0x99u);
}

TEST_F(ScreenGroupTest, BaseForwarders) {
  // Each answers as its base: the close nothing, the refresh EAX, the sequences AL.
  enum Answer { kNone, kEax, kAl };
  struct Case {
    GuestFn fn;
    uint32_t target;
    Answer answer;
  };
  const Case cases[] = {{ScreenGroup_CloseBase, guest_addr::ScreenItemB_Release, kNone},
                        {ScreenGroup_RefreshBase, guest_addr::ScreenItemB_EnsureDrawTarget, kEax},
                        {ScreenGroup_UpdateSequences, guest_addr::ScreenOwner_UpdateAttached, kAl}};
  for (const Case& k : cases) {
    // The return value is taken from the target's own address, so it is tied to the routine that
    // was meant to be called.
    auto& f = fake(k.target, "Base").returns(k.target & 0xFFFF);
    EXPECT_EQ(call_this(k.fn, kGroup), 0);
    // Only the part of EAX that carries an answer is compared, and for the close no result is
    // checked at all.
    if (k.answer == kEax) {
      EXPECT_EQ(c.g_eax, k.target & 0xFFFF);
    } else if (k.answer == kAl) {
      EXPECT_EQ(c.al(), k.target & 0xFF);
    }
    ASSERT_EQ(f.count(), 1u);
    EXPECT_EQ(f.call(0).ecx, kGroup);
  }
}

}  // namespace screen_group_test
