// The front-end panel's draw routine, the idle timer's step and the wait for pending asset
// references before a task requests its own.
#include "title/game/global_setup/panel_draw.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/global_setup/front_end_root.h"
#include "title/game/global_setup/front_end_screen.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/prompt_task.h"
#include "title/game/global_setup/task_methods.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

// (target object): the panel's box laid out on the target with its text, icon and two ring
// effects around the box's centre; EAX = the build's result.
GUEST_FUNCTION(0x12C20, ScreenPanel_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  c.icall_this(site(1), guest_addr::ScreenObjectA_Draw, self, target);
  uint32_t result = c.g_eax;
  {
    GuestLocal table(c, 16, 4);
    GuestLocal rect(c, 16, 4);
    {  // the local table of the four sequence records
      const uint32_t sequences[] = {
          guest_data::ScreenPanel_Sequence0, guest_data::ScreenPanel_Sequence1,
          guest_data::ScreenPanel_Sequence2, guest_data::ScreenPanel_Sequence3};
      for (uint32_t i = 0; i < 4; ++i) st32(table + 4 * i, sequences[i]);
    }
    c.icall_this(site(2), guest_addr::Rect_FromScreenPercent, rect.addr(), 50u, 80u, 40u, 20u);
    c.icall_this(site(3), guest_addr::ScreenObject_FillRect, target, rect.addr(),
                 ScreenPanelDraw::kFillColour);
    c.icall_this(site(4), guest_addr::TextRenderer_BeginPrint, target, 0x01000028u, 0x07000001u,
                 0x80808080u, 1.0f, 4u);
    int32_t x = lds32(rect + ViewRect::kX), y = lds32(rect + ViewRect::kY),
            w = lds32(rect + ViewRect::kWidth), h = lds32(rect + ViewRect::kHeight);
    st32(target + Rect16Object::kX,
         static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(x))));
    st32(target + Rect16Object::kY,
         static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(y))));
    st32(target + Rect16Object::kWidth, static_cast<uint32_t>(w) & 0xFFFF);
    st32(target + Rect16Object::kHeight, static_cast<uint32_t>(h) & 0xFFFF);
    c.icall_this(site(5), guest_addr::TextRenderer_PrintTextById, target, ScreenPanelDraw::kTextId);
    uint32_t pick = (ld32(self + TaskNode::kFrameCounter) >> 4) & 3;
    c.icall_this(site(6), guest_addr::TextRenderer_PrintBlockAlt, target, ld32(table + 4 * pick));
    double frames = static_cast<double>(lds32(self + TaskNode::kFrameCounter));
    float f = static_cast<float>(frames);
    c.icall_cdecl(site(7), guest_addr::CommonPackage_FindEntry28, ScreenPanelDraw::kIconEntry);
    c.vcall(site(8), target, ScreenPanelDraw::kDrawEntrySlot, c.g_eax, 0u, 0u);
    uint32_t cx = static_cast<uint32_t>(x + (w >> 1));
    uint32_t cy = static_cast<uint32_t>(y + (h >> 1));
    c.fpush(static_cast<double>(f));
    c.st(0) = c.fprec_add(c.st(0), static_cast<double>(ldf32(guest_data::Float_2EEC6C)));
    float f6c = static_cast<float>(c.fpop());
    c.icall_cdecl(site(9), guest_addr::DrawRingArcGradient, cx, cy, 20.0f, 40.0f, f, f6c, 0u, 0u,
                  ScreenPanelDraw::kLargeColourA, ScreenPanelDraw::kLargeColourB, 64.0f, target);
    c.fpush(static_cast<double>(f));
    c.st(0) = c.fprec_add(c.st(0), static_cast<double>(ldf32(guest_data::Float_2EEC68)));
    float f68 = static_cast<float>(c.fpop());
    c.icall_cdecl(site(10), guest_addr::DrawRingArc, cx, cy, 20.0f, 40.0f, f6c, f68,
                  ScreenPanelDraw::kSmallColourA, ScreenPanelDraw::kSmallColourB, 2.0f, target);
  }
  c.g_eax = result;
  c.ret(4);
}

// The stamp cleared on a button; restarted from the game clock while the front end or the game
// is idle (unless bit 0 of +120 forbids it); EAX = 0 from the tail call.
GUEST_FUNCTION(0x123C0, IdleTimer_Step) {
  uint32_t self = c.g_ecx;
  uint32_t pads = ld32(guest_data::PadManagerObject);
  for (uint32_t port = 0; port < IdleTimer::kPorts; ++port) {
    if ((ld32(pads + PadManagerBase::kHeld + 4 * port) & IdleTimer::kPressMask) != 0) {
      stf32(self + IdleTimer::kStamp, 0.0f);
    }
  }
  uint32_t screen = ld32(guest_data::FrontEndRoot + FrontEndRoot::kScreen);
  bool restart = false;
  if (lds32(screen + TaskNode::kState) == TaskNode::kStateFinished &&
      lds32(screen + FrontEndScreen::kState) >= 7) {
    restart = true;
  } else if (lds32(self + TaskNode::kFrameCounter) - lds32(self + IdleTimer::kLastChange) <
             IdleTimer::kRecentFrames) {
    restart = true;
  } else if (lds32(guest_data::GameStateTaskState) == TaskNode::kStateInitial &&
             ld32(guest_data::GameState + TaskNode::kState2) != 0) {
    restart = true;
  } else {
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if (character != 0) {
      c.icall_this(site(1), guest_addr::Character_TestFlag1356Bit4Or1360Bit6, character);
      restart = c.al() == 0;
    }
  }
  if (restart && (ld8(self + IdleTimer::kOptions) & 1) == 0) {
    st32(self + IdleTimer::kStamp, ld32(guest_data::FramePeriod));
  }
  c.g_ecx = self;
  c.ijump(guest_addr::RegisteredObject_DefaultFalse);
}

// Waits while the asset manager has references not ready, then one more call, then requests the
// task's asset. EAX = 0 while waiting, else the request's answer.
GUEST_FUNCTION(0x11440, TaskNode_WaitAssetsThenRequest) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AssetRefManager_CountNotReady, guest_data::AssetRefManager);
  if (c.g_eax != 0) {
    st32(self + AssetWait::kCountdown, 1);
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  uint32_t countdown = ld32(self + AssetWait::kCountdown);
  if (countdown == 0) {
    c.g_ecx = self;
    c.ijump(guest_addr::TaskNode_AssetsReady);
    return;
  }
  st32(self + AssetWait::kCountdown, countdown - 1);
  c.g_eax = 0;
  c.ret(0);
}
