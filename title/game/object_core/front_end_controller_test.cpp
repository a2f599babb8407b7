/*
 * Runs the front-end controller's routines on simulated guest memory, with the routines they call
 * replaced by recording fakes. A test seeds words at fixed guest addresses, makes the call, then
 * compares memory, EAX, and the order, ECX and arguments of the recorded calls. The first fixture
 * covers building, sharing, opening, drawing and releasing; the second adds the jump tables that
 * the per-frame update needs and steps it one state at a time. Field offsets are written as plain
 * numbers (944 is the state, 948 the pending state, 952 the flags), so a change to the layout
 * constants has to be repeated here by hand.
 */
#include "title/game/object_core/front_end_controller.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_screen_objects_2.h"

namespace front_end_controller_test {

// Guest addresses, not host pointers. The blocks must not overlap: the controller's 956 bytes
// (0x3BC) end at 0x5003BC, far below the menu at 0x510000.
constexpr uint32_t kCtl = 0x500000;
constexpr uint32_t kMenu = 0x510000;
constexpr uint32_t kMenuVtable = 0x511000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kScreen = 0x530000;

// Gives the tests a stand-alone menu whose virtual delete lands in a recorded fake. Any object
// whose first word is set to kMenuVtable shares that fake, which is how the tests count deletions
// of screens and of the controller itself.
class FrontEndControllerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kMenu, kMenuVtable);
    // Slot 28 is the delete slot; at 4 bytes a slot it lies at +112, so the word at 0x511070 holds
    // the fake's address.
    st32(kMenuVtable + 4 * 28, 0x7A0000);
    delete_ = &fake(0x7A0000, "DeleteMenu").pops(4);
  }
  FakeGuestFunction* delete_;
};

TEST_F(FrontEndControllerTest, ConstructBuildsMembers) {
  auto& screen = fake(guest_addr::ScreenObject_ctor, "ScreenCtor");
  auto& node = fake(guest_addr::PromptTask_ctor, "NodeCtor");
  auto& init = fake(guest_addr::Init364Block, "Init364");
  auto& set76 = fake(guest_addr::SetField76, "Set76").pops(4);
  // Non-zero values go into state, pending state and flags first, so the zero checks below prove
  // that the constructor writes them rather than finding memory already clear.
  put_words(kCtl + 944, {5, 6, 7});
  EXPECT_EQ(call_this(FrontEndController_Construct, kCtl), 0);
  EXPECT_EQ(c.g_eax, kCtl);
  // The controller's own screen base comes first, then the node, then the member menu's screen
  // base. ScreenCtor is therefore logged twice, and the second entry must carry the address of the
  // menu at +504.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ScreenCtor", "NodeCtor", "ScreenCtor", "Init364", "Set76"}));
  EXPECT_EQ(screen.call(1).ecx, kCtl + 504);
  EXPECT_EQ(node.call(0).ecx, kCtl + 352);
  EXPECT_EQ(init.call(0).ecx, kCtl + 504);
  EXPECT_EQ(set76.call(0).args[0], guest_data::FrontEndControllerAssetList);
  EXPECT_EQ(ld32(kCtl), guest_data::FrontEndController_vtable);
  EXPECT_EQ(ld32(kCtl + 504), guest_data::MenuScreen2F4C10_vtable);
  for (uint32_t off : {348u, 500u, 944u, 948u, 952u}) EXPECT_EQ(ld32(kCtl + off), 0u) << off;
  // With the allocator answering 0, creation has to answer 0 as well instead of constructing at
  // address zero. The size asked for is the whole controller, 956 bytes.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_std(FrontEndController_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.call(0).args[0], 956u);
}

// The first call makes the controller (956 bytes, constructed in place) and keeps it; later calls
// answer it without allocating. A failed allocation keeps nothing, and the next call tries again.
TEST_F(FrontEndControllerTest, SharedScreenObjectIsMadeOnceAndKept) {
  auto& screen = fake(guest_addr::ScreenObject_ctor, "ScreenCtor");
  fake(guest_addr::PromptTask_ctor, "NodeCtor");
  fake(guest_addr::Init364Block, "Init364");
  fake(guest_addr::SetField76, "Set76").pops(4);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  st32(guest_data::SharedControllerSlot, 0);
  EXPECT_EQ(call_std(GetSharedScreenObject), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(guest_data::SharedControllerSlot), 0u);
  EXPECT_EQ(screen.count(), 0u);
  alloc.returns(kCtl);
  // EAX is cleared before each call so that a value left by the previous one cannot satisfy the
  // check. The first pass allocates and fills the slot; the other two read it, so the total is two
  // allocations: one failed, one successful.
  for (int call = 0; call < 3; ++call) {
    c.g_eax = 0;
    EXPECT_EQ(call_std(GetSharedScreenObject), 0);
    EXPECT_EQ(c.g_eax, kCtl) << call;
  }
  ASSERT_EQ(alloc.count(), 2u);
  EXPECT_EQ(alloc.call(1).args[0], 956u);
  EXPECT_EQ(alloc.call(1).args[1], 0u);
  // The recorded return address is the routine's address plus 1, which ties the allocation to that
  // call site.
  EXPECT_EQ(alloc.call(1).ret, guest_addr::GetSharedScreenObject + 1);
  EXPECT_EQ(ld32(guest_data::SharedControllerSlot), kCtl);
  EXPECT_EQ(ld32(kCtl), guest_data::FrontEndController_vtable);
  EXPECT_EQ(screen.count(), 2u);  // one controller built: itself and its member menu
  EXPECT_EQ(screen.call(0).ecx, kCtl);
}

TEST_F(FrontEndControllerTest, DestructReleasesTheOwnedMenu) {
  auto& base = fake(guest_addr::ScreenBase_Destruct, "BaseDtor");
  expect_deleting_dtor(
      FrontEndController_DeletingDestructor, guest_addr::MemFree,
      [&] {
        // The owned menu is put back by the setup step, since destruction clears the pointer at
        // +348 and a further run on the same object would otherwise find nothing to delete.
        st32(kCtl + 348, kMenu);
        return kCtl;
      },
      [&](uint32_t self, uint32_t) {
        EXPECT_EQ(ld32(self + 348), 0u);
        // The node at +352 ends with the plain task-node table, while the controller still has its
        // own table at +0.
        EXPECT_EQ(ld32(self + 352), guest_data::TaskNode_vtable);
        EXPECT_EQ(ld32(self), guest_data::FrontEndController_vtable);
      });
  EXPECT_EQ(delete_->call(0).args[0], 1u);
  // Teardown runs against construction order: the member menu's base at +504 goes before the
  // controller's own base.
  EXPECT_EQ(base.call(0).ecx, kCtl + 504);
  EXPECT_EQ(base.call(1).ecx, kCtl);
}

TEST_F(FrontEndControllerTest, OpenMenuAndSharedHelpers) {
  auto& create = fake(guest_addr::MenuScreen2F4D98_Create, "CreateMenu").returns(kMenu);
  fake(guest_addr::ClearField112, "Clear112").returns(1);
  // Opening moves the pending state into the current one, so 6 at +948 must turn up at +944.
  st32(kCtl + 948, 6);
  call_this(FrontEndController_OpenMenu, kCtl);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kCtl + 348), kMenu);
  EXPECT_EQ(ld32(kCtl + 944), 6u);
  // The second open finds +348 already filled and creates nothing, which keeps the count at 1 and
  // the first menu from being lost.
  call_this(FrontEndController_OpenMenu, kCtl);
  EXPECT_EQ(create.count(), 1u);
  st32(guest_data::SharedControllerSlot, kCtl);
  auto& enter = fake(guest_addr::MenuScreen_Cancel, "Enter");
  // ECX is the menu here, yet the state that changes belongs to the controller in the shared slot;
  // the menu is only passed on to the faked cancel routine.
  call_this(SharedScreen_SetState1, kMenu);
  EXPECT_EQ(ld32(kCtl + 944), 1u);
  EXPECT_EQ(enter.call(0).ecx, kMenu);
  call_std(SharedScreen_MarkLeave);
  EXPECT_EQ(ld32(kCtl + 952), 1u);
  // Swapping in the fake table sends the controller's virtual delete to the recorder. The slot
  // must be zero afterwards, so the repeated release and mark-leave below find no controller and
  // do nothing.
  st32(kCtl, kMenuVtable);
  call_std(SharedScreen_Release);
  EXPECT_EQ(delete_->call(0).ecx, kCtl);
  EXPECT_EQ(ld32(guest_data::SharedControllerSlot), 0u);
  call_std(SharedScreen_Release);
  call_std(SharedScreen_MarkLeave);
  EXPECT_EQ(delete_->count(), 1u);
  auto& take = fake(guest_addr::MenuHolder_Instantiate, "Take").returns(kScreen);
  // Making the second screen clears bit 3 of the word at +60 and keeps the other bits: 0x0F
  // becomes 0x07.
  st32(kScreen + 60, 0x0F);
  call_std(SecondScreen_Make);
  EXPECT_EQ(take.call(0).ecx, guest_data::SecondScreenHolder);
  EXPECT_EQ(ld32(guest_data::SecondScreenSlot), kScreen);
  EXPECT_EQ(ld32(kScreen + 60), 0x07u);
  st32(kScreen, kMenuVtable);
  call_std(SecondScreen_Release);
  EXPECT_EQ(ld32(guest_data::SecondScreenSlot), 0u);
  EXPECT_EQ(delete_->count(), 2u);
}

TEST_F(FrontEndControllerTest, ActivateAndRelease) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(guest_data::OverlayObjectPtr, 0x540000);
  st32(guest_data::OptionsVolume, 77);
  auto& attach = fake(guest_addr::TaskNode_AttachToOwner, "Attach").pops(4);
  auto& sound = fake(guest_addr::Sound_PlayStream, "Sound");
  auto& volume = fake(guest_addr::Sound_PostCmd9, "Volume");
  auto& open = fake(guest_addr::TaskNode_BeginOpen, "Open").returns(1);
  // Activation has to consume the pending state: the 6 stored here must read 0 afterwards.
  st32(kCtl + 948, 6);
  call_this(FrontEndController_Activate, kCtl);
  EXPECT_EQ(ld32(kCtl + 948), 0u);
  EXPECT_EQ(attach.call(0).args[0], 0x540000u);
  EXPECT_EQ(ld32(kOwner + 112) & 2, 2u);
  EXPECT_EQ(ld32(kOwner + 120), 0x80000000u);
  EXPECT_EQ(std::vector<uint32_t>(sound.call(0).args, sound.call(0).args + 5),
            (std::vector<uint32_t>{0x1B00002C, 1, 1, 1, 0}));
  EXPECT_EQ(volume.call(0).args[0], 77u);
  EXPECT_EQ(open.call(0).ecx, kCtl);
  // With the leave flag clear, release hands the game-start task to the return screen at +352 and
  // adds that screen under the front-end root, before or after which the controller's own screen
  // release must also run.
  st32(guest_data::FrontEndReturnScreen, kScreen);
  st32(guest_data::FrontEndGameStartTask, 0x550000);
  auto& child = fake(guest_addr::TaskNode_AddChildResetting, "Child").pops(8);
  auto& post = fake(guest_addr::Sound_PostCmd13, "Post13");
  fake(guest_addr::AssetManager_DestroyAllObjects, "Destroy");
  fake(guest_addr::AssetManager_SweepRemovedSceneObjects, "Sweep");
  auto& release = fake(guest_addr::ScreenObject_Release, "Release");
  call_this(FrontEndController_Release, kCtl);
  EXPECT_EQ(ld32(kScreen + 352), 0x550000u);
  EXPECT_EQ(child.call(0).ecx, guest_data::FrontEndRoot);
  EXPECT_EQ(child.call(0).args[0], kScreen);
  EXPECT_EQ(child.call(0).args[1], 1u);
  EXPECT_EQ(post.call(0).args[0], 3u);
  EXPECT_EQ(release.call(0).ecx, kCtl);
  // Bit 0 of the flags skips the return screen but not the controller's own release, so the child
  // count stays at 1 while the release count rises to 2.
  st32(kCtl + 952, 1);
  call_this(FrontEndController_Release, kCtl);
  EXPECT_EQ(child.count(), 1u);
  EXPECT_EQ(release.count(), 2u);
}

}  // namespace front_end_controller_test

namespace front_end_controller_test {

TEST_F(FrontEndControllerTest, DrawShowsThePromptOnlyInStateOne) {
  constexpr uint32_t kText = 0x560000, kRenderer = 0x570000;
  st32(guest_data::RendererObject, kRenderer);
  st16(kRenderer + 10, 640);
  st16(kRenderer + 12, 481);
  // The fake writes its colour through the first argument and returns that pointer, as the caller
  // expects. The same 0x11223344 must then arrive as the third argument of the print call.
  auto& colour = fake(guest_addr::TintRamp_ModulateColour, "Colour").pops(8).does([](GuestContext& g, const FakeCall& k) {
    st32(k.args[0], 0x11223344u);
    g.g_eax = k.args[0];
  });
  auto& begin = fake(guest_addr::TextRenderer_BeginPrint, "Begin").pops(20);
  auto& frame = fake(guest_addr::ScreenObject_DrawFrame, "Frame").pops(32);
  auto& print = fake(guest_addr::TextRenderer_PrintTextById, "Print").pops(4);
  auto& children = fake(guest_addr::TaskNode_UpdateChildren, "Children").pops(4);
  st32(kCtl + 944, 1);
  EXPECT_EQ(call_this(FrontEndController_Draw, kCtl, kText), 4);
  EXPECT_EQ(colour.call(0).ecx, kCtl + 296);
  EXPECT_EQ(colour.call(0).args[1], 0x80808080u);
  EXPECT_EQ(std::vector<uint32_t>(begin.call(0).args, begin.call(0).args + 5),
            (std::vector<uint32_t>{0x01000028u, 0x07000001u, 0x11223344u, 0x3F800000u, 4}));
  // The 300-wide frame is centred: 170 + 150 is half of 640. The height uses integer division, 481
  // * 74 = 35594 and 35594 / 100 = 355, and the text renderer must receive the same rectangle at
  // +988.
  EXPECT_EQ(std::vector<uint32_t>(frame.call(0).args, frame.call(0).args + 8),
            (std::vector<uint32_t>{170, 355, 300, 90, 0, 0, 0x80808080u, 0}));  // 640/2-150, 481*74/100
  EXPECT_EQ(std::vector<uint32_t>({ld32(kText + 988), ld32(kText + 992), ld32(kText + 996), ld32(kText + 1000)}),
            (std::vector<uint32_t>{170, 355, 300, 90}));
  EXPECT_EQ(print.call(0).args[0], 0x280005B9u);
  EXPECT_EQ(children.call(0).args[0], kText);
  // In another state the prompt is left out, but the children are still updated; the log is
  // cleared so that only this second draw is compared.
  st32(kCtl + 944, 2);
  clear_calls();
  call_this(FrontEndController_Draw, kCtl, kText);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Children"}));
}

}  // namespace front_end_controller_test

namespace front_end_controller_test {

// Prepares guest memory for the update routine, which picks its code through tables of addresses
// inside itself. Without these entries a state would jump to whatever the table memory held.
class ControllerMachineTest : public FrontEndControllerTest {
 protected:
  void SetUp() override {
    FrontEndControllerTest::SetUp();
    const uint32_t e = guest_addr::FrontEndController_Update;
    const uint32_t blocks[18] = {0x1B,  0x70,  0x18E, 0x1E6, 0x362, 0x481, 0x4CF, 0x558, 0x587,
                                 0x5B6, 0x63B, 0x686, 0x724, 0x777, 0x7D3, 0x832, 0x86E, 0x86E};
    // The index is the state itself. State 9 starts at 0x5B6 and state 10 at 0x63B, and the
    // display table's targets, 0x5D8 to 0x60D, fall between them. States 16 and 17 share one
    // block.
    for (uint32_t s = 0; s < 18; ++s) st32(guest_data::FrontEndController_Update_JumpTable + 4 * s, e + blocks[s]);
    put_words(guest_data::FrontEndController_Update_MenuTable, {e + 0x20D, e + 0x29B, e + 0x2D8, e + 0x30E});
    put_words(guest_data::FrontEndController_Update_PageTable, {e + 0x389, e + 0x3BE, e + 0x3F3, e + 0x427, e + 0x455});
    put_words(guest_data::FrontEndController_Update_DisplayTable, {e + 0x5D8, e + 0x5F5, e + 0x601, e + 0x60D});
    st32(guest_data::CameraOwnerPtr, kOwner);
    advance_ = &fake(guest_addr::ScreenObject_AdvanceRamp, "Advance").returns(0);
    attach_ = &fake(guest_addr::TaskNode_AddChildAndList, "Attach").pops(8);
    ramp_ = &fake(guest_addr::TaskNode_RequestClose, "Ramp").pops(4);
    fake(guest_addr::Ramp_Set, "FadeIn").pops(4);
    fake(guest_addr::Ramp_SetDirected, "FadeOut").pops(4);
    fake(guest_addr::Sound_PostCmd10, "Cmd10");
  }
  // Runs a single update from the given state. Calls are cleared first, so counts and call indexes
  // in the tests refer to the latest run only, and the ramp must advance exactly once whatever the
  // state does.
  void run(uint32_t state) {
    st32(kCtl + 944, state);
    clear_calls();
    EXPECT_EQ(call_this(FrontEndController_Update, kCtl), 0);
    EXPECT_EQ(advance_->count(), 1u);
    EXPECT_EQ(advance_->call(0).ecx, kCtl);
  }
  FakeGuestFunction *advance_, *attach_, *ramp_;
};

TEST_F(ControllerMachineTest, WaitsForAPressOnAnyPort) {
  constexpr uint32_t kPad = 0x580000;
  st32(guest_data::PadManagerObject, kPad);
  stf32(guest_data::Float_2F4CD0, 30.0f);
  // 5.0 is under the 30.0 limit, so with no press the state stays at 1; only bit 5 of the area's
  // word at +60 is cleared, 0x21 to 0x01.
  stf32(guest_data::FrontEndRoot + 136, 5.0f);
  st32(guest_data::FrontEndMenuArea + 60, 0x21);
  auto& vib = fake(guest_addr::PadManager_SetVibration, "Vibration").pops(8);
  run(1);
  EXPECT_EQ(ld32(kCtl + 944), 1u);
  EXPECT_EQ(ld32(guest_data::FrontEndMenuArea + 60), 0x01u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Advance"}));
  // One word per port. Ports 2 and 3 both show the press and the lower one wins, so the active pad
  // changes from 1 to 2.
  put_words(kPad + 68, {0, 0, 0x40000, 0x40000});
  st32(guest_data::ActivePadIndex, 1);
  st8(kPad + 2924 + 1, 0x33);
  run(1);
  EXPECT_EQ(ld32(kCtl + 944), 2u);
  EXPECT_EQ(ld32(guest_data::ActivePadIndex), 2u);
  EXPECT_EQ(vib.call(0).args[0], 2u);
  EXPECT_EQ(vib.call(0).args[1], 0x33u);
  EXPECT_EQ(attach_->call(0).args[0], kCtl + 504);
  // Waiting too long: the idle record runs, built once.
  stf32(guest_data::FrontEndRoot + 136, 31.0f);
  auto& build = fake(guest_addr::PromptHolder_ctor, "BuildRecord").pops(4);
  fake(guest_addr::Crt_atexit, "Atexit");
  auto& take = fake(guest_addr::PromptTask_Configure, "Take").pops(4);
  fake(guest_addr::SmallObject_RequestClose, "Wake").pops(4);
  auto& child = fake(guest_addr::TaskNode_AddChild, "AddChild").pops(8);
  // The pad words still hold the press, yet the state becomes 8 and not 2: once the limit is
  // passed, the wait time decides.
  run(1);
  EXPECT_EQ(ld32(kCtl + 944), 8u);
  EXPECT_EQ(build.count(), 1u);
  EXPECT_EQ(build.call(0).ecx, guest_data::ControllerIdleRecord);
  EXPECT_EQ(take.call(0).ecx, kCtl + 352);
  EXPECT_EQ(child.call(0).args[0], kCtl + 352);
  EXPECT_EQ(child.call(0).args[1], 0x10u);
  EXPECT_EQ(ld32(kCtl + 496), 1u);
  run(1);
  EXPECT_EQ(build.count(), 0u);  // built once
  EXPECT_EQ(take.count(), 1u);
}

TEST_F(ControllerMachineTest, ChosenEntriesOfTheMenus) {
  const uint32_t main = guest_data::MenuScreen447E90;
  st32(guest_data::FrontEndGameStartTask, 0x590000);
  st32(guest_data::ControllerProgressWord, 0x12);
  auto& reset = fake(guest_addr::GameProgress_Reset, "Reset");
  st32(kCtl, kMenuVtable);
  st32(kMenuVtable + 16, 0x7B0100);
  fake(0x7B0100, "Slot4").pops(4);
  run(3);  // nothing chosen
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Advance"}));
  // The first word marks that an entry was chosen and the second is its index. Entry 1 resets the
  // progress block at +124 of the game-start task, then stores 0x12 at +132.
  put_words(main + 416, {0x2, 1});
  run(3);
  EXPECT_EQ(reset.call(0).ecx, 0x590000u + 124);
  EXPECT_EQ(ld32(0x590000 + 132), 0x12u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Reset", "Slot4", "Advance"}));
  EXPECT_EQ(ld32(kCtl + 944), 10u);
  // The pages menu with an index beyond its table only ramps.
  const uint32_t pages = guest_data::MenuScreen448090;
  // The page table has five entries, 0 to 4, so index 7 must be caught before the jump; the menu
  // is still asked to close and no screen is attached.
  put_words(pages + 416, {0x2, 7});
  run(4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ramp", "Advance"}));
  EXPECT_EQ(ramp_->call(0).ecx, pages);
  put_words(pages + 416, {0x2, 3});
  run(4);
  EXPECT_EQ(attach_->call(0).args[0], guest_data::MenuScreen447CD8);
  EXPECT_EQ(ld32(kCtl + 944), 13u);
  // The display menu sets the code.
  put_words(guest_data::MenuScreen447CD8 + 416, {0x2, 1});
  run(9);
  EXPECT_EQ(ld32(guest_data::DisplayCode), 7u);
  EXPECT_EQ(ld32(kCtl + 944), 14u);
  EXPECT_EQ(attach_->call(0).args[0], guest_data::MenuScreen447B20);
}

TEST_F(ControllerMachineTest, AreaAndIdleStates) {
  bool up = false;
  // The fake captures the flag by reference, so flipping it between runs changes the answer
  // without installing a new fake.
  fake(guest_addr::TaskNode_IsState4WithField92, "Up").does([&up](GuestContext& g, const FakeCall&) {
    g.g_eax = up ? 1 : 0;
  });
  auto& child = fake(guest_addr::TaskNode_AddChild, "AddChild").pops(8);
  run(15);
  EXPECT_EQ(ld32(kCtl + 944), 15u);
  up = true;
  run(15);
  EXPECT_EQ(ld32(kCtl + 944), 0u);
  EXPECT_EQ(child.call(0).args[0], guest_data::FrontEndMenuArea);
  stf32(guest_data::FrontEndRoot + 136, 9.0f);
  // Leaving state 12 also sets the wait time back to zero, so the 9.0 seeded above does not count
  // towards the next wait.
  run(12);
  EXPECT_EQ(ld32(kCtl + 944), 16u);
  EXPECT_EQ(ldf32(guest_data::FrontEndRoot + 136), 0.0f);
  up = false;
  auto& busy = fake(guest_addr::TaskNode_IsBusy, "Busy").pops(4).returns(0);
  st32(kCtl + 352, 0x5A0000);
  // The node's first word points to a table at 0x5A0000, and slot 4 lies at +16. State 13 makes
  // that virtual call here because the node reports that it is not busy.
  st32(0x5A0000 + 16, 0x7B0000);
  auto& hide = fake(0x7B0000, "NodeSlot4").pops(4);
  run(13);
  EXPECT_EQ(busy.call(0).ecx, kCtl + 352);
  EXPECT_EQ(hide.count(), 1u);
  // 18 is the first value past the 18-entry jump table (0 to 17), so no state code runs and only
  // the ramp advances.
  run(18);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Advance"}));
}

}  // namespace front_end_controller_test
