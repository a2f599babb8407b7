// The front-end root's start (its three owned tasks made on first use), the timed screen's
// image, countdown and overlay binding, and the storage check screen that queries the save
// device and waits for an acknowledging press.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/front_end_root.h"
#include "title/game/global_setup/front_end_screen.h"
#include "title/game/global_setup/game_application.h"
#include "title/game/global_setup/game_start_task.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/ramp.h"
#include "title/game/global_setup/task_sequence.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

namespace front_end_start {
constexpr uint32_t kScreenSize = 376;
constexpr uint32_t kIntroSize = 152;
// TimedScreen
constexpr uint32_t kImage = 652;
constexpr uint32_t kHold = 728;
constexpr uint32_t kImageDefault = 0x06000083;
constexpr uint32_t kImageSlot2 = 0x06000158;
// StorageCheckScreen
constexpr uint32_t kStep = 348;
constexpr uint32_t kPadPresent = 352;
constexpr uint32_t kProblem = 356;
constexpr uint32_t kPresses = 360;
constexpr uint32_t kEndSlot = 4;
constexpr uint32_t kResultNone = 7;
constexpr uint32_t kResultSecond = 6;
constexpr uint32_t kConfirmButton = 0x2000;
constexpr uint32_t kTextNoPad = 0x2800022A;
constexpr uint32_t kTextProblemSecond = 0x280006D2;
constexpr uint32_t kTextProblem = 0x22010005;
constexpr uint32_t kTextPress = 0x2203001F;
// TimedScreen_Finish
constexpr uint32_t kFinishHold = 500;
constexpr uint32_t kFinishSound = 0x1AE00001;
constexpr float kFadeRate = 0.05f;
}  // namespace front_end_start

}  // namespace

// Makes the owned tasks that do not exist yet, asks for the default text item, names the root's
// asset list and raises the overlay fade; EAX = 1 from the tail call.
GUEST_FUNCTION(0x13A00, FrontEndRoot_Start) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::FrontEndRoot_Start_Unwind);
  struct Owned {
    uint32_t field, size, ctor;
  };
  const Owned owned[] = {
      {FrontEndRoot::kScreen, front_end_start::kScreenSize, guest_addr::FrontEndScreen_ctor},
      {FrontEndRoot::kGameStart, GameStartTask::kSize, guest_addr::GameStartTask_ctor},
      {FrontEndRoot::kIntro, front_end_start::kIntroSize, guest_addr::TaskSequence_ctor},
  };
  for (uint32_t i = 0; i < 3; ++i) {
    if (ld32(self + owned[i].field) != 0) continue;
    c.icall_cdecl(site(1 + 2 * i), guest_addr::MemAlloc, owned[i].size, 0u);
    uint32_t object = c.g_eax;
    if (object != 0) {
      guest_eh_set_state(eh, static_cast<int32_t>(i));
      c.icall_this(site(2 + 2 * i), owned[i].ctor, object);
      object = c.g_eax;
      if (i == 2) {
        st32(object, guest_data::IntroSequence_vtable);
        st32(object + TaskSequence::kTable, guest_data::OwnedObjectArray);
        st32(object + TaskSequence::kCount, IntroSequence::kSteps);
        st32(object + IntroSequence::kPause, IntroSequence::kPauseFrames);
      }
      guest_eh_set_state(eh, -1);
    }
    st32(self + owned[i].field, object);
  }
  guest_eh_unlink(c, eh);
  c.icall_this(site(7), guest_addr::IdContainer_AcquireDefaultItem, guest_data::TextIdContainer);
  c.icall_this(site(8), guest_addr::SetField76, self, guest_data::FrontEndRootAssetList);
  shared_fade_set(1.0f, 0.05f, 0);
  c.g_ecx = self;
  c.ijump(guest_addr::ClearField112);
}

// The image by the application's text slot; EAX = 1 from the tail call.
GUEST_FUNCTION(0x12E40, TimedScreen_SelectImage) {
  uint32_t self = c.g_ecx;
  st32(self + front_end_start::kImage, front_end_start::kImageDefault);
  if (ld8(guest_data::GameApplicationInstance + GameApplication::kTextSlot) == 2) {
    st32(self + front_end_start::kImage, front_end_start::kImageSlot2);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::ClearField112);
}

// The hold counted down; at 0 the screen and its children are no longer busy; then the screen
// object's step.
GUEST_FUNCTION(0x12F70, TimedScreen_CountDown) {
  uint32_t self = c.g_ecx;
  int32_t hold = lds32(self + front_end_start::kHold);
  if (hold > 0) {
    st32(self + front_end_start::kHold, static_cast<uint32_t>(hold - 1));
    if (hold - 1 == 0) {
      st32(self + TaskNode::kFlags, ld32(self + TaskNode::kFlags) & ~TaskNode::kFlagRunning);
      c.icall_this(site(1), guest_addr::TaskNode_SetChildFlags, self, 0u, TaskNode::kFlagRunning);
    }
  }
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_Update);
}

// The fade-out started: the camera owner's level full, the overlay fade falling, the screen off its
// owner and busy with its children for 500 frames, and the closing sound requested.
GUEST_FUNCTION(0x12E70, TimedScreen_Finish) {
  uint32_t self = c.g_ecx;
  st32(ld32(guest_data::CameraOwnerPtr) + CameraOwnerFade::kLevel, 255);
  shared_fade_set(1.0f, -front_end_start::kFadeRate, 0);
  c.icall_this(site(1), guest_addr::ScreenObject_EnsureDrawTarget, self);
  st32(self + TaskNode::kFlags, ld32(self + TaskNode::kFlags) | TaskNode::kFlagRunning);
  c.icall_this(site(2), guest_addr::TaskNode_SetChildFlags, self, TaskNode::kFlagRunning, 0u);
  st32(self + front_end_start::kHold, front_end_start::kFinishHold);
  c.icall_cdecl(site(3), guest_addr::Sound_RequestBank, front_end_start::kFinishSound);
  c.ret(0);
}

// Once the overlay fade is up the screen asks to close; until then the fade rises (the count
// restarts unless it was already rising) and the screen follows it. EAX from the callee.
GUEST_FUNCTION(0x12EE0, TimedScreen_StepFade) {
  uint32_t self = c.g_ecx;
  uint32_t fade = shared_fade_ramp();
  c.icall_this(site(1), guest_addr::Ramp_IsAbove, fade);
  if (c.g_eax != 0) {
    c.icall_this(site(2), guest_addr::TaskNode_RequestClose, self, 0u);
    c.ret(0);
    return;
  }
  // Without an overlay object there is no fade to raise: the guest would write its rate and
  // count into the low page, so the two stores are skipped (as the fade-up's start is).
  if (fade != 0) ramp_turn_up(fade, front_end_start::kFadeRate);
  c.icall_this(site(3), guest_addr::SetField80AndFlag100, self, shared_fade_ramp());
  c.ret(0);
}

// Attached to the overlay object, then the ramp step.
GUEST_FUNCTION(0x13570, Task_BindOverlayAndStepRamp) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_AttachToOwner, self,
               ld32(guest_data::OverlayObjectPtr));
  c.g_ecx = self;
  c.ijump(guest_addr::TaskNode_BeginOpen);
}

// EAX = this.
GUEST_FUNCTION(0x132A0, StorageCheckScreen_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenObject_ctor, self);
  st32(self, guest_data::StorageCheckScreen_vtable);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x132D0, StorageCheckScreen_ResetLayout) {
  c.ijump(guest_addr::ScreenObject_ResetLayout);
}

// The screen busy with its children, following the overlay fade, and its query steps reset to
// "start a query"; EAX = 1.
GUEST_FUNCTION(0x132E0, StorageCheckScreen_Begin) {
  uint32_t self = c.g_ecx;
  st32(self + TaskNode::kFlags,
       (ld32(self + TaskNode::kFlags) & ~TaskNode::kFlagScreen) | TaskNode::kFlagRunning);
  st32(self + ScreenObject::kDrawTarget, ld32(guest_data::OverlayObjectPtr));
  c.icall_this(site(1), guest_addr::TaskNode_SetChildFlags, self, TaskNode::kFlagRunning, 0u);
  c.icall_this(site(2), guest_addr::TaskNode_SetRamp, self, shared_fade_ramp(), 1u, 1u);
  st32(self + front_end_start::kStep, 1);
  st32(self + front_end_start::kPadPresent, 0);
  st32(self + front_end_start::kProblem, 0);
  st32(self + front_end_start::kPresses, 0);
  c.icall_this(site(3), guest_addr::ClearField112, self);
  c.g_eax = 1;
  c.ret(0);
}

// The endless loop of a step outside 1..4.
GUEST_FUNCTION(0x13487, StorageCheckScreen_BadStep) {
  title_precondition_stop("StorageCheckScreen_Update: step outside 1..4", site.entry);
}

// The pad's presence refreshed, then the steps: start a query, wait for its result, finish,
// done; an acknowledging press is counted after each while a problem is shown. EAX from the
// ramp step's tail call.
//
// The title branches through its table at StorageCheckScreen_Update_JumpTable; no document gives
// the four behaviours' addresses, so they are chosen here by the step, in the table's order.
GUEST_FUNCTION(0x13360, StorageCheckScreen_Update) {
  uint32_t self = c.g_ecx;
  c.icall(site(1), guest_addr::Input_IsActivePadPresent);
  st32(self + front_end_start::kPadPresent, c.g_eax);
  bool again;
  do {
    again = false;
    uint32_t step = ld32(self + front_end_start::kStep);
    switch (step) {
      case 1:
        st32(self + front_end_start::kPresses, 0);
        st32(self + front_end_start::kStep, 2);
        c.icall_this(site(2), guest_addr::FrontEndSave_StartTaskC,
                     ld32(guest_data::FrontEndSaveInstance));
        again = true;
        break;
      case 2: {
        c.icall_this(site(3), guest_addr::FrontEndSave_IsBusy,
                     ld32(guest_data::FrontEndSaveInstance));
        if (c.g_eax != 0) break;
        again = true;
        c.icall_this(site(4), guest_addr::FrontEndSave_GetResult,
                     ld32(guest_data::FrontEndSaveInstance));
        uint32_t r = c.g_eax;
        uint32_t problem =
            r == front_end_start::kResultNone ? 0 : (r == front_end_start::kResultSecond ? 2 : 1);
        st32(self + front_end_start::kProblem, problem);
        bool restart = ld32(self + front_end_start::kPadPresent) == 0 ||
                       (ld32(self + front_end_start::kPresses) == 0 && problem != 0);
        st32(self + front_end_start::kStep, restart ? 1 : 3);
        break;
      }
      case 3:
        st32(self + TaskNode::kFlags, ld32(self + TaskNode::kFlags) & ~TaskNode::kFlagRunning);
        c.icall_this(site(5), guest_addr::TaskNode_SetChildFlags, self, 0u, TaskNode::kFlagRunning);
        c.vcall(site(6), self, front_end_start::kEndSlot, 0u);
        st32(self + front_end_start::kStep, 4);
        break;
      case 4:
        break;
      default:
        c.g_ecx = self;
        StorageCheckScreen_BadStep();
        return;
    }
    if (ld32(self + front_end_start::kProblem) != 0 &&
        ld32(self + front_end_start::kPadPresent) != 0) {
      c.icall_cdecl(site(7), guest_addr::Input_TakeNewlyPressed, front_end_start::kConfirmButton,
                    1u);
      if (c.g_eax != 0) {
        st32(self + front_end_start::kPresses, ld32(self + front_end_start::kPresses) + 1);
      }
    }
  } while (again);
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_AdvanceRamp);
}

// (target): the box inside the renderer's rectangle and the texts of the pad and problem state;
// EAX from the children's update.
GUEST_FUNCTION(0x134A0, StorageCheckScreen_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  c.icall_this(site(1), guest_addr::TextRenderer_BeginPrint, target, 0x01000028u, 0x07000001u,
               0x80808080u, 1.0f, 4u);
  {
    GuestLocal rect(c, 16, 4);
    c.icall_this(site(2), guest_addr::CopyVector56, ld32(guest_data::RendererObject), rect.addr());
    c.icall_this(site(3), guest_addr::Object_SetRect16, target, ld32(rect + ViewRect::kX) + 20,
                 ld32(rect + ViewRect::kY) + 10, ld32(rect + ViewRect::kWidth) - 40,
                 ld32(rect + ViewRect::kHeight) - 20);
  }
  uint32_t problem = ld32(self + front_end_start::kProblem);
  if (ld32(self + front_end_start::kPadPresent) == 0) {
    c.icall_this(site(4), guest_addr::TextRenderer_PrintTextById, target,
                 front_end_start::kTextNoPad);
  } else if (problem != 0) {
    c.icall_this(
        site(5), guest_addr::TextRenderer_PrintTextById, target,
        problem == 2 ? front_end_start::kTextProblemSecond : front_end_start::kTextProblem);
    c.icall_this(site(6), guest_addr::TextRenderer_PrintTextById, target,
                 front_end_start::kTextPress);
  }
  c.icall_this(site(7), guest_addr::TaskNode_UpdateChildren, self, target);
  c.ret(4);
}
