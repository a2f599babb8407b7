// The shared front-end controller: construction and destruction, its creators, the menu it opens,
// the shared-screen helpers, and its activation and release.
#include "title/game/object_core/front_end_controller.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/made_once.h"
#include "title/game/global_setup/menu_screen.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/ramp.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/engine_global_initialisers.h"

namespace {

namespace ControllerConst {
inline constexpr uint32_t kSound = 0x1B00002Cu;
inline constexpr uint32_t kOwnerFlags = 112;     // of the camera owner
inline constexpr uint32_t kOwnerWord120 = 120;
inline constexpr uint32_t kOwnerFlagShown = 0x2;
inline constexpr uint32_t kOwnerWord120Value = 0x80000000u;
// When this bit is set, FrontEndController_Release skips the hand-back to the return screen.
inline constexpr uint32_t kFlagNoReturn = 0x800;   // TaskNode +60
inline constexpr uint32_t kReturnWord = 352;       // of the screen the front end returns to
inline constexpr uint32_t kLeaveCommand = 3;
inline constexpr uint32_t kScreenHidden = 0x8;     // TaskNode +60 of the second screen
}  // namespace ControllerConst

// Deletes the object in a slot through its virtual deleting entry and then empties the slot, so a
// second release does nothing. The slot still holds the pointer while the delete call runs; it
// becomes 0 only afterwards.
void release_slot(GuestContext& c, uint32_t ret, uint32_t slot) {
  uint32_t p = ld32(slot);
  if (p != 0) {
    c.vcall(ret, p, FrontEndController::kSlotDelete, 1u);
    st32(slot, 0);
  }
}

}  // namespace

// EAX = this.
GUEST_FUNCTION(0x33E70, FrontEndController_Construct) {
  // Builds from the base outwards: the base constructor runs first, then the class's own vtable is
  // stored over whatever the base left there. The member node and the embedded menu are
  // constructed in place inside this block, so they share its lifetime and are not allocated
  // separately.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenObject_ctor, self);
  st32(self, guest_data::FrontEndController_vtable);
  c.icall_this(site(2), guest_addr::PromptTask_ctor, self + FrontEndController::kMemberNode);
  uint32_t menu = self + FrontEndController::kMemberMenu;
  c.icall_this(site(3), guest_addr::ScreenObject_ctor, menu);
  // The embedded menu is built in stages: the base constructor, the MenuScreen vtable with an
  // empty node list, the 364 block, and last the vtable it keeps. The final store has to stay
  // last, or an earlier stage's vtable would remain in force.
  st32(menu, guest_data::MenuScreen_vtable);
  st32(menu + MenuScreen::kFirstNode, 0);
  st32(menu + MenuScreen::kLastNode, 0);
  st32(menu + MenuScreen::kNodeCount, 0);
  st32(menu + MenuScreen::kWord360, 0);
  c.icall_this(site(4), guest_addr::Init364Block, menu);
  st32(menu, guest_data::MenuScreen2F4C10_vtable);
  st32(self + FrontEndController::kFlags, 0);
  // Must start at 0, because OpenMenu creates a menu only when this is 0 and Destruct deletes
  // whatever else it finds here.
  st32(self + FrontEndController::kOwnedMenu, 0);
  st32(self + FrontEndController::kMemberNodeWord500, 0);
  c.icall_this(site(5), guest_addr::SetField76, self, guest_data::FrontEndControllerAssetList);
  st32(self + FrontEndController::kState, 0);
  st32(self + FrontEndController::kPendingState, 0);
  c.g_eax = self;
  c.ret(0);
}

// Takes the parts down before the base: the owned menu, the embedded menu, the member node, then
// the controller's own base. Only the owned menu goes through the deleting entry, since it is a
// separate object; the embedded menu is destructed in place because its memory belongs to this
// block.
GUEST_FUNCTION(0x33FB0, FrontEndController_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::FrontEndController_vtable);
  uint32_t owned = ld32(self + FrontEndController::kOwnedMenu);
  if (owned != 0) {
    c.vcall(site(1), owned, FrontEndController::kSlotDelete, 1u);
    st32(self + FrontEndController::kOwnedMenu, 0);
  }
  c.icall_this(site(2), guest_addr::ScreenBase_Destruct, self + FrontEndController::kMemberMenu);
  // The member node gets no destructor call here; only its vtable is set back to the plain
  // TaskNode one.
  st32(self + FrontEndController::kMemberNode, guest_data::TaskNode_vtable);
  c.icall_this(site(3), guest_addr::ScreenBase_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x33F90, FrontEndController_DeletingDestructor) {
  deleting_dtor(c, site, FrontEndController_Destruct);
}

// Allocates and constructs a fresh controller on each call, unlike GetSharedScreenObject, which
// keeps one in a slot. A failed allocation skips the constructor and is answered as 0, so the
// caller has to test EAX.
GUEST_FUNCTION(0x34140, FrontEndController_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, FrontEndController::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) c.call_this(site(2), FrontEndController_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

// cdecl () -> the shared controller, made and kept in SharedControllerSlot on the first call (the
// slot stays 0 when the allocation fails, and the next call tries again).
GUEST_FUNCTION(0x34220, GetSharedScreenObject) {
  made_once(c, site, guest_data::SharedControllerSlot, FrontEndController::kSize,
            FrontEndController_Construct);
  c.ret(0);
}

// EAX = what the field reset answers: the owned menu made on first use, the pending state taken.
GUEST_FUNCTION(0x341A0, FrontEndController_OpenMenu) {
  uint32_t self = c.g_ecx;
  // A creator that answers 0 leaves the field at 0, so the next opening tries again; otherwise the
  // same menu is kept until Destruct deletes it.
  if (ld32(self + FrontEndController::kOwnedMenu) == 0) {
    c.icall_cdecl(site(1), guest_addr::MenuScreen2F4D98_Create);
    st32(self + FrontEndController::kOwnedMenu, c.g_eax);
  }
  // The pending state decides where Update resumes: Activate leaves 0 there, and the page-gone
  // block of Update leaves 6 when it closes the front end. The pending word itself is not cleared
  // here.
  st32(self + FrontEndController::kState, ld32(self + FrontEndController::kPendingState));
  // Field 112 is the word Update reads as its frame counter, which has to pass 10 before the first
  // fade may start.
  c.icall_this(site(2), guest_addr::ClearField112, self);
  c.ret(0);
}

// The shared controller goes to state 1; the menu enters as its flags say.
GUEST_FUNCTION(0x31A10, SharedScreen_SetState1) {
  uint32_t shared = ld32(guest_data::SharedControllerSlot);
  if (shared != 0) st32(shared + FrontEndController::kState, 1);
  // The jump is taken with or without a shared controller, and ECX is left as the caller set it,
  // so the cancel runs on the caller's object and not on the controller.
  c.ijump(guest_addr::MenuScreen_Cancel);
}

// With the slot back at 0, the next GetSharedScreenObject call makes a new controller instead of
// answering the deleted one.
GUEST_FUNCTION(0x31A40, SharedScreen_Release) {
  release_slot(c, site(1), guest_data::SharedControllerSlot);
  c.ret(0);
}

// Only sets a bit, which FrontEndController_Release reads later to skip the hand-back to the
// return screen. The other flag bits are kept, and without a shared controller nothing happens.
GUEST_FUNCTION(0x31A60, SharedScreen_MarkLeave) {
  uint32_t shared = ld32(guest_data::SharedControllerSlot);
  if (shared != 0) {
    st32(shared + FrontEndController::kFlags, ld32(shared + FrontEndController::kFlags) | FrontEndController::kFlagLeave);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x31F40, SecondScreen_Make) {
  c.icall_this(site(1), guest_addr::MenuHolder_Instantiate, guest_data::SecondScreenHolder);
  uint32_t screen = c.g_eax;
  // The slot takes the answer even when it is 0, so after a failed make it reads as empty and
  // SecondScreen_Release has nothing to delete. Only a screen that exists has its hidden bit
  // cleared.
  st32(guest_data::SecondScreenSlot, screen);
  if (screen != 0) {
    st32(screen + TaskNode::kFlags, ld32(screen + TaskNode::kFlags) & ~ControllerConst::kScreenHidden);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x31A80, SecondScreen_Release) {
  release_slot(c, site(1), guest_data::SecondScreenSlot);
  c.ret(0);
}

// The controller under the overlay, the camera owner's screen shown, the front-end sounds; then
// the ramp steps.
GUEST_FUNCTION(0x31E40, FrontEndController_Activate) {
  uint32_t self = c.g_ecx;
  // Makes the next OpenMenu start the state machine from state 0, whatever an earlier run left
  // pending.
  st32(self + FrontEndController::kPendingState, 0);
  c.icall_this(site(1), guest_addr::TaskNode_AttachToOwner, self, ld32(guest_data::OverlayObjectPtr));
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  st32(owner + ControllerConst::kOwnerFlags, ld32(owner + ControllerConst::kOwnerFlags) | ControllerConst::kOwnerFlagShown);
  st32(owner + ControllerConst::kOwnerWord120, ControllerConst::kOwnerWord120Value);
  c.icall_cdecl(site(2), guest_addr::Sound_PlayStream, ControllerConst::kSound, 1u, 1u, 1u, 0u);
  c.icall_cdecl(site(3), guest_addr::Sound_PostCmd9, ld32(guest_data::OptionsVolume));
  // The calls above may have changed ECX, so it is loaded again for the tail jump, which then runs
  // on the controller and returns straight to this routine's caller.
  c.g_ecx = self;
  c.ijump(guest_addr::TaskNode_BeginOpen);
}

// The front end hands back to the screen it returns to (unless told not to), clears the world's
// objects, and releases itself.
GUEST_FUNCTION(0x31EA0, FrontEndController_Release) {
  uint32_t self = c.g_ecx;
  // Either bit alone stops the hand-back: the no-return bit in the node's flags, or the leave bit
  // that SharedScreen_MarkLeave puts in the controller's own flags. The sound command and the
  // clearing of objects below happen in both cases.
  if ((ld32(self + TaskNode::kFlags) & ControllerConst::kFlagNoReturn) == 0 &&
      (ld32(self + FrontEndController::kFlags) & FrontEndController::kFlagLeave) == 0) {
    uint32_t screen = ld32(guest_data::FrontEndReturnScreen);
    // The return screen is given the game-start task before it is added under the root, so the
    // word is already in place when it becomes a child.
    st32(screen + ControllerConst::kReturnWord, ld32(guest_data::FrontEndGameStartTask));
    c.icall_this(site(1), guest_addr::TaskNode_AddChildResetting, guest_data::FrontEndRoot, screen, 1u);
  }
  c.icall_cdecl(site(2), guest_addr::Sound_PostCmd13, ControllerConst::kLeaveCommand, 0u);
  c.icall_this(site(3), guest_addr::AssetManager_DestroyAllObjects, guest_data::AssetManager);
  c.icall_this(site(4), guest_addr::AssetManager_SweepRemovedSceneObjects, guest_data::AssetManager);
  // The base release comes last, as a tail jump, because nothing here may use the controller after
  // it.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_Release);
}

namespace {

namespace DrawConst {
inline constexpr uint32_t kColourMember = 296;
inline constexpr uint32_t kDefaultColour = 0x80808080u;
inline constexpr uint32_t kFontPackage = 0x01000028u;
inline constexpr uint32_t kFont = 0x07000001u;
inline constexpr uint32_t kSequenceMode = 4;
inline constexpr uint32_t kRendererWidth = 10;   // u16
inline constexpr uint32_t kRendererHeight = 12;  // u16
inline constexpr int32_t kBoxWidth = 300;
inline constexpr int32_t kBoxHeight = 90;
inline constexpr int32_t kBoxPercent = 74;
inline constexpr uint32_t kText = 0x280005B9u;
inline constexpr uint32_t kTextX = 988;          // of the text-drawing object
inline constexpr uint32_t kTextY = 992;
inline constexpr uint32_t kTextWidth = 996;
inline constexpr uint32_t kTextHeight = 1000;
}  // namespace DrawConst

}  // namespace

// (text object): the "press a button" text in its box while waiting for a press, then the
// children.
GUEST_FUNCTION(0x320A0, FrontEndController_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t t = c.arg(0);
  // State 1 is the wait for a button press. Update enters it after the opening fade, and
  // SharedScreen_SetState1 can set it from outside; in the other states only the children are
  // handled.
  if (ld32(self + FrontEndController::kState) == 1) {
    uint32_t colour;
    {
      GuestLocal out(c, 4, 4);
      c.icall_this(site(1), guest_addr::TintRamp_ModulateColour, self + DrawConst::kColourMember, out.addr(),
                   DrawConst::kDefaultColour);
      // EAX holds the address of the result, which is read inside this block while the guest local
      // is still alive.
      colour = ld32(c.g_eax);
    }
    c.icall_this(site(2), guest_addr::TextRenderer_BeginPrint, t, DrawConst::kFontPackage, DrawConst::kFont, colour, 1.0f,
                 DrawConst::kSequenceMode);
    uint32_t renderer = ld32(guest_data::RendererObject);
    int32_t width = ld16(renderer + DrawConst::kRendererWidth);
    int32_t height = ld16(renderer + DrawConst::kRendererHeight);
    // Centres the box across the screen and puts its top edge at 74 percent of the height. On a
    // 640 by 480 renderer, x = 320 - 150 = 170 and y = 480 * 74 / 100 = 355, the fraction being
    // dropped.
    int32_t x = width / 2 - DrawConst::kBoxWidth / 2;
    int32_t y = height * DrawConst::kBoxPercent / 100;
    c.icall_this(site(3), guest_addr::ScreenObject_DrawFrame, t, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                 static_cast<uint32_t>(DrawConst::kBoxWidth), static_cast<uint32_t>(DrawConst::kBoxHeight), 0u, 0u,
                 DrawConst::kDefaultColour, 0u);
    // The text gets the same rectangle as the frame. Only x is narrowed to 16 bits and
    // sign-extended, so a renderer 200 wide, where x = 100 - 150 = -50, still stores -50.
    st32(t + DrawConst::kTextX, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(x))));
    st32(t + DrawConst::kTextY, static_cast<uint32_t>(y));
    st32(t + DrawConst::kTextWidth, static_cast<uint32_t>(DrawConst::kBoxWidth));
    st32(t + DrawConst::kTextHeight, static_cast<uint32_t>(DrawConst::kBoxHeight));
    c.icall_this(site(4), guest_addr::TextRenderer_PrintTextById, t, DrawConst::kText);
  }
  c.icall_this(site(5), guest_addr::TaskNode_UpdateChildren, self, t);
  c.ret(4);
}

namespace {

namespace Machine {
// The highest state looked up in the jump table; a larger value skips the switch, and the frame
// only advances the ramp.
inline constexpr uint32_t kLastState = 17;
// Used both for the camera owner and for the overlay object, each of which is taken to hold a ramp
// at this offset.
inline constexpr uint32_t kFadeRamp = 624;
inline constexpr float kFadeRate = 0.05f;
// The same 0.05 as kFadeRate, as raw bits for the place where the ramp is written word by word.
inline constexpr uint32_t kFadeRateBits = 0x3D4CCCCDu;
inline constexpr uint32_t kNodeState = 88;
inline constexpr uint32_t kMenuFlags = 416;
inline constexpr uint32_t kMenuChosen = 420;
inline constexpr uint32_t kFrameCounter = 112;
inline constexpr uint32_t kTimeWord = 136;          // of the front-end root
inline constexpr uint32_t kMemberAttached = 496;
inline constexpr uint32_t kAreaHeld = 0x20;
inline constexpr uint32_t kChildFlags = 0x10;
inline constexpr uint32_t kPortButtons = 68;        // of the pad manager, a word per port
inline constexpr uint32_t kPortBytes = 2924;
inline constexpr uint32_t kStartButton = 1u << 18;
inline constexpr uint32_t kPorts = 4;
inline constexpr uint32_t kProgress = 124;          // of the game-start task
inline constexpr uint32_t kProgressWord = 132;
inline constexpr uint32_t kSaveResult = 137912;     // of the front-end save
inline constexpr uint8_t kStateFlagSkip = 0x8;      // GameState flag byte +136
// One bit for each static record in ControllerRecordsBuilt, so that building one does not mark the
// other as built.
inline constexpr uint8_t kIdleBuilt = 0x1, kMenuBuilt = 0x2;
}  // namespace Machine

// Blocks of the state machine and of its four sub-switches, as offsets from the routine's entry.
namespace MachineBlock {
// The switch compares a jump table word minus the routine's entry with these values, so a word of
// entry + 0x70 selects kWaitPress. They must match the table in guest memory; a word that matches
// none of them is jumped to as guest code.
inline constexpr uint32_t kWaitFade = 0x1B, kWaitPress = 0x70, kMenuShown = 0x18E, kMainMenu = 0x1E6,
                          kPages = 0x362, kOpenPage = 0x481, kPageGone = 0x4CF, kPage4BGone = 0x558,
                          kPage4CGone = 0x587, kDisplay = 0x5B6, kBack = 0x63B, kSave = 0x686, kIdle = 0x724,
                          kIdleSound = 0x777, kToArea = 0x7D3, kAreaBack = 0x832, kNothing = 0x86E;
inline constexpr uint32_t kMainIdle = 0x20D, kMainNew = 0x29B, kMainSave = 0x2D8, kMainBack = 0x30E;
inline constexpr uint32_t kPage5F = 0x389, kPage4B = 0x3BE, kPage4C = 0x3F3, kPageDisplay = 0x427, kPageBack = 0x455;
inline constexpr uint32_t kCode8 = 0x5D8, kCode7 = 0x5F5, kCode1 = 0x601, kCodeBack = 0x60D;
inline constexpr uint32_t kSaveBack = 0x6A9, kSavePages = 0x6E0, kSaveFade = 0x702;
}  // namespace MachineBlock

}  // namespace

// The front end's per-frame state machine; every path ends in the ramp's advance.
GUEST_FUNCTION(0x33190, FrontEndController_Update) {
  uint32_t self = c.g_ecx;
  // Site numbers are handed out as calls run, not by their place in the source, so the first call
  // on any path takes number 1.
  uint32_t n = 0;
  auto next = [&]() { return site(++n); };
  uint32_t area = guest_data::FrontEndMenuArea;
  uint32_t member_menu = self + FrontEndController::kMemberMenu;
  uint32_t member_node = self + FrontEndController::kMemberNode;
  uint32_t time_word = guest_data::FrontEndRoot + Machine::kTimeWord;
  // Reads the camera owner again at each use, so a pointer that changes during the frame is
  // followed.
  auto camera_fade = [&]() { return ld32(guest_data::CameraOwnerPtr) + Machine::kFadeRamp; };
  auto fade_in = [&]() { c.icall_this(next(), guest_addr::Ramp_Set, camera_fade(), Machine::kFadeRate); };
  auto fade_out = [&]() { c.icall_this(next(), guest_addr::Ramp_SetDirected, camera_fade(), Machine::kFadeRate); };
  auto attach = [&](uint32_t screen) { c.icall_this(next(), guest_addr::TaskNode_AddChildAndList, self, screen, 0u); };
  auto ramp = [&](uint32_t node) { c.icall_this(next(), guest_addr::TaskNode_RequestClose, node, 0u); };
  auto set_state = [&](uint32_t s) { st32(self + FrontEndController::kState, s); };
  // Sets or clears only the held bit of the menu area and leaves its other flags as they were.
  auto area_flags = [&](bool held) {
    uint32_t f = ld32(area + TaskNode::kFlags);
    st32(area + TaskNode::kFlags, held ? (f | Machine::kAreaHeld) : (f & ~Machine::kAreaHeld));
  };
  // The answer is taken from AL alone; the upper bytes of EAX are ignored.
  auto is_up = [&](uint32_t node) {
    c.icall_this(next(), guest_addr::TaskNode_IsState4WithField92, node);
    return c.al() != 0;
  };
  // The blocks below act on a menu's chosen index only when this bit is set; until then they leave
  // the state alone and look again on the next frame.
  auto chosen = [&](uint32_t menu) {
    return (ld32(menu + Machine::kMenuFlags) & MenuScreen::kFlagBit1) != 0;
  };
  // A static record built on first use, taken by the member node, which then runs as a child.
  auto run_record = [&](uint32_t record, uint32_t data, uint32_t cleanup, uint8_t bit) {
    // The built bit is set before the constructor runs, and the clean-up is registered in the same
    // branch, so each record is constructed and registered once. Configuring the member node is
    // outside the branch and happens on every use.
    if ((ld8(guest_data::ControllerRecordsBuilt) & bit) == 0) {
      st8(guest_data::ControllerRecordsBuilt, ld8(guest_data::ControllerRecordsBuilt) | bit);
      c.icall_this(next(), guest_addr::PromptHolder_ctor, record, data);
      c.icall_cdecl(next(), guest_addr::Crt_atexit, cleanup);
    }
    c.icall_this(next(), guest_addr::PromptTask_Configure, member_node, record);
  };
  auto add_member_node = [&]() {
    st32(self + Machine::kMemberAttached, 1);
    c.icall_this(next(), guest_addr::TaskNode_AddChild, self, member_node, Machine::kChildFlags);
  };
  // The tables hold four-byte guest addresses; subtracting the entry gives an offset that can be
  // compared with MachineBlock. Callers check the index first, as no bound is tested here.
  auto sub_block = [&](uint32_t table, uint32_t index) { return ld32(table + 4 * index) - site.entry; };

  uint32_t state = ld32(self + FrontEndController::kState);
  if (state <= Machine::kLastState) {
    uint32_t target = ld32(guest_data::FrontEndController_Update_JumpTable + 4 * state);
    // The block is chosen by the table's contents and not by the state number, so the order of the
    // cases says nothing about which state runs them.
    switch (target - site.entry) {
      case MachineBlock::kWaitFade:
        // Both conditions are needed: at a count of 10 the block still waits, and at 11 it goes on
        // only if the menu area's node state is 3.
        if (lds32(self + Machine::kFrameCounter) > 10 && lds32(area + Machine::kNodeState) == 3) {
          fade_out();
          c.icall_cdecl(next(), guest_addr::Sound_PostCmd10, 1u);
          set_state(1);
          // Restarts the time that the wait for a press measures against its limit, so the limit
          // counts from the moment that state begins.
          stf32(time_word, 0.0f);
        }
        break;
      case MachineBlock::kWaitPress: {
        area_flags(false);
        // Past the limit, the wait gives up: the area is asked to close and the member node runs
        // the idle record. The node is configured before it is added as a child, so it already has
        // its record when it joins the tree.
        if (ldf32(time_word) > ldf32(guest_data::Float_2F4CD0)) {
          c.icall_this(next(), guest_addr::SmallObject_RequestClose, area, 0u);
          set_state(8);
          fade_in();
          run_record(guest_data::ControllerIdleRecord, guest_data::FrontEndTimeoutRecordData,
                     guest_addr::ExitRoutine_2825B0, Machine::kIdleBuilt);
          add_member_node();
        } else {
          uint32_t pad = ld32(guest_data::PadManagerObject);
          // Ports are tried from 0 upwards and the first one with the button down wins, as the
          // inner break ends the scan. Without a pad manager the loop does not run, and the wait
          // goes on until the time limit.
          for (uint32_t p = 0; pad != 0 && p < Machine::kPorts; ++p) {
            if ((ld32(pad + Machine::kPortButtons + 4 * p) & Machine::kStartButton) != 0) {
              // The old index has to be read before the new one is stored: the old pad's byte is
              // what the new port is given. If pad 0 was active and port 2 presses, the byte at
              // 2924 + 0 is passed for port 2.
              uint32_t old = ld32(guest_data::ActivePadIndex);
              c.icall_this(next(), guest_addr::PadManager_SetVibration, pad, p,
                           static_cast<uint32_t>(ld8(pad + Machine::kPortBytes + old)));
              st32(guest_data::ActivePadIndex, p);
              set_state(2);
              attach(member_menu);
              break;
            }
          }
        }
        break;
      }
      case MachineBlock::kMenuShown:
        // This block only keeps the fade and the area in step with the embedded menu's active
        // flag. It sets no state, so it repeats each frame until something else moves the
        // controller on.
        if ((ld32(member_menu + Machine::kMenuFlags) & MenuScreen::kFlagActive) != 0) {
          fade_out();
          area_flags(false);
        } else {
          area_flags(true);
          fade_in();
        }
        break;
      case MachineBlock::kMainMenu: {
        uint32_t menu = guest_data::MenuScreen447E90;
        uint32_t index = ld32(menu + Machine::kMenuChosen);
        // The unsigned test guards the four-entry lookup; an index above 3 leaves both the state
        // and the menu untouched.
        if (!chosen(menu) || index > 3) break;
        uint32_t block = sub_block(guest_data::FrontEndController_Update_MenuTable, index);
        if (block == MachineBlock::kMainIdle) {
          c.icall_this(next(), guest_addr::SmallObject_RequestClose, area, 0u);
          fade_in();
          run_record(guest_data::ControllerMenuRecord, guest_data::FrontEndChoiceRecordData,
                     guest_addr::ExitRoutine_2825A0, Machine::kMenuBuilt);
          set_state(9);
          add_member_node();
        } else if (block == MachineBlock::kMainNew) {
          uint32_t task = ld32(guest_data::FrontEndGameStartTask);
          c.icall_this(next(), guest_addr::GameProgress_Reset, task + Machine::kProgress);
          // Offset 132 lies eight bytes into the data that starts at 124, so this store must stay
          // after the reset, which could otherwise overwrite it.
          st32(task + Machine::kProgressWord, ld32(guest_data::ControllerProgressWord));
          c.vcall(next(), self, 4, 0u);
          set_state(10);
        } else if (block == MachineBlock::kMainSave) {
          area_flags(true);
          fade_in();
          c.icall_cdecl(next(), guest_addr::FrontEndSave_StartTaskA);
          set_state(3);
        } else if (block == MachineBlock::kMainBack) {
          set_state(2);
          // The hold on the embedded menu is released before it is attached again, and the menu
          // being left is closed only after its successor is in place.
          c.icall_this(next(), guest_addr::TaskNode_ReleaseHoldRecursive, member_menu, 1u);
          attach(member_menu);
          ramp(menu);
          c.icall_cdecl(next(), guest_addr::Sound_PostCmd10, 1u);
        } else {
          // An unlisted block is run as guest code by a tail jump. The return leaves at once, so
          // the ramp jump at the end of this routine is not reached from here.
          c.ijump(block + site.entry);
          return;
        }
        break;
      }
      case MachineBlock::kPages: {
        uint32_t menu = guest_data::MenuScreen448090;
        if (!chosen(menu)) break;
        uint32_t index = ld32(menu + Machine::kMenuChosen);
        // Unlike the main menu, an index above 4 still closes this menu below, but attaches no
        // page and leaves the state as it is.
        if (index <= 4) {
          uint32_t block = sub_block(guest_data::FrontEndController_Update_PageTable, index);
          if (block == MachineBlock::kPage5F) {
            // The singleton's slot is read after this call and not before, since the call may be
            // what fills it.
            c.icall_cdecl(next(), guest_addr::ScreenPage5F_Get);
            attach(ld32(guest_data::ScreenPage5FSingleton));
            set_state(7);
          } else if (block == MachineBlock::kPage4B) {
            c.icall_cdecl(next(), guest_addr::ScreenPage4B_Get);
            attach(ld32(guest_data::ScreenPage4BSingleton));
            set_state(11);
          } else if (block == MachineBlock::kPage4C) {
            c.icall_cdecl(next(), guest_addr::ScreenPage4C_Get);
            attach(ld32(guest_data::ScreenPage4CSingleton));
            set_state(12);
          } else if (block == MachineBlock::kPageDisplay) {
            attach(guest_data::MenuScreen447CD8);
            set_state(13);
          } else if (block == MachineBlock::kPageBack) {
            set_state(2);
            attach(member_menu);
          } else {
            c.ijump(block + site.entry);
            return;
          }
        }
        ramp(menu);
        break;
      }
      case MachineBlock::kOpenPage:
        area_flags(true);
        fade_in();
        c.icall_cdecl(next(), guest_addr::ScreenPage5F_Get);
        attach(ld32(guest_data::ScreenPage5FSingleton));
        set_state(7);
        break;
      case MachineBlock::kPageGone:
        // The page has no callback into the controller; its end is noticed by polling its
        // singleton slot, and nothing happens until that reads 0.
        if (ld32(guest_data::ScreenPage5FSingleton) == 0) {
          st32(ld32(guest_data::FrontEndSaveInstance) + Machine::kSaveResult, 0xFFFFFFFFu);
          if ((ld8(guest_data::GameStateFlags) & Machine::kStateFlagSkip) != 0) {
            // Left for the next OpenMenu, which copies it into the state so that the controller
            // resumes at 6; until then it stays in state 15.
            st32(self + FrontEndController::kPendingState, 6);
            uint32_t overlay = ld32(guest_data::OverlayObjectPtr);
            // A missing overlay has to give 0 and not 0 + 624, or the test below would pass and
            // the ramp would be written at a bogus address.
            uint32_t fade = overlay != 0 ? overlay + Machine::kFadeRamp : 0;
            if (fade != 0) {
              // Restarts the ramp from 0 at a rate of 0.05 with its count cleared, before the
              // controller is handed its address.
              st32(fade + Ramp::kValue, 0);
              st32(fade + Ramp::kRate, Machine::kFadeRateBits);
              st32(fade + Ramp::kCount, 0);
            }
            c.icall_this(next(), guest_addr::SetField80AndFlag100, self, fade);
            set_state(15);
          } else {
            set_state(5);
            attach(guest_data::MenuScreen448090);
          }
        }
        break;
      case MachineBlock::kPage4BGone:
      case MachineBlock::kPage4CGone: {
        // The two blocks differ only in the slot they poll; both go back to the pages menu in
        // state 5.
        uint32_t page = target - site.entry == MachineBlock::kPage4BGone ? guest_data::ScreenPage4BSingleton
                                                                         : guest_data::ScreenPage4CSingleton;
        if (ld32(page) == 0) {
          set_state(5);
          attach(guest_data::MenuScreen448090);
        }
        break;
      }
      case MachineBlock::kDisplay: {
        uint32_t menu = guest_data::MenuScreen447CD8;
        uint32_t index = ld32(menu + Machine::kMenuChosen);
        if (!chosen(menu) || index > 3) break;
        uint32_t block = sub_block(guest_data::FrontEndController_Update_DisplayTable, index);
        // Turns the chosen block into the code to store. A result of 0 means that the block is not
        // a display choice, and it is then tested as the way back or jumped to.
        uint32_t code = block == MachineBlock::kCode8 ? 8 : block == MachineBlock::kCode7 ? 7 : block == MachineBlock::kCode1 ? 1 : 0;
        if (code != 0) {
          // The code is stored before the next menu is attached, so it is already there when that
          // menu starts to run.
          st32(guest_data::DisplayCode, code);
          set_state(14);
          attach(guest_data::MenuScreen447B20);
          ramp(menu);
        } else if (block == MachineBlock::kCodeBack) {
          set_state(5);
          attach(guest_data::MenuScreen448090);
          ramp(menu);
        } else {
          c.ijump(block + site.entry);
          return;
        }
        break;
      }
      case MachineBlock::kBack: {
        uint32_t menu = guest_data::MenuScreen447B20;
        // Only choice 0 leads back to the embedded menu; any other choice leaves the state as it
        // is.
        if (chosen(menu) && ld32(menu + Machine::kMenuChosen) == 0) {
          set_state(2);
          attach(member_menu);
          ramp(menu);
        }
        break;
      }
      case MachineBlock::kSave: {
        c.icall_cdecl(next(), guest_addr::FrontEndSave_IsBusy);
        if (c.g_eax != 0) break;
        c.icall_cdecl(next(), guest_addr::FrontEndSave_GetResult);
        // Results 1 to 4 become table indices 0 to 3. A result of 0 wraps to 0xFFFFFFFF, so the
        // single unsigned test rejects it together with results above 4.
        uint32_t r = c.g_eax - 1;
        if (r > 3) break;
        uint32_t block = sub_block(guest_data::FrontEndController_Update_SaveTable, r);
        if (block == MachineBlock::kSaveBack) {
          set_state(2);
          c.icall_this(next(), guest_addr::TaskNode_ReleaseHoldRecursive, member_menu, 1u);
          attach(member_menu);
          c.icall_cdecl(next(), guest_addr::Sound_PostCmd10, 1u);
        } else if (block == MachineBlock::kSavePages) {
          attach(guest_data::MenuScreen448090);
          set_state(5);
        } else if (block == MachineBlock::kSaveFade) {
          // No state is set on this branch, so the same result is looked at again on the next
          // frame.
          fade_out();
        } else {
          c.ijump(block + site.entry);
          return;
        }
        break;
      }
      case MachineBlock::kIdle:
      case MachineBlock::kIdleSound:
        // Both blocks wait for the member node in the same way and differ only in the sound
        // command at the end. Until the node is up, its virtual entry 4 is called in each frame in
        // which it reports that it is not busy.
        if (is_up(member_node)) {
          set_state(16);
          stf32(time_word, 0.0f);
          if (target - site.entry == MachineBlock::kIdleSound) c.icall_cdecl(next(), guest_addr::Sound_PostCmd10, 1u);
        } else {
          c.icall_this(next(), guest_addr::TaskNode_IsBusy, member_node, 0u);
          if (c.g_eax == 0) c.vcall(next(), member_node, 4, 0u);
        }
        break;
      case MachineBlock::kToArea:
        fade_in();
        // An area that is already up needs no request; otherwise it is handed the camera owner's
        // ramp, which was set just above.
        if (!is_up(area)) c.icall_this(next(), guest_addr::SetField80AndFlag100, area, camera_fade());
        set_state(17);
        c.icall_cdecl(next(), guest_addr::Sound_PostCmd10, 1u);
        break;
      case MachineBlock::kAreaBack:
        // Closes the loop: once the area is up again it is put back under the controller, and
        // state 0 starts the cycle afresh.
        if (is_up(area)) {
          fade_out();
          c.icall_this(next(), guest_addr::TaskNode_AddChild, self, area, Machine::kChildFlags);
          set_state(0);
        }
        break;
      case MachineBlock::kNothing:
        break;
      default:
        c.ijump(target);
        return;
    }
  }
  // Reached by every block that breaks and by states above 17. The calls above may have changed
  // ECX, so the controller is loaded again for the tail jump.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_AdvanceRamp);
}
