// The prompt task: formats its holder's text, has the camera owner show it on the 640 x 480
// overlay, holds the front-end screen while it runs and drives the shared fade.
#include "title/game/global_setup/prompt_task.h"

#include "runtime/core/guest.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/global_setup/front_end_root.h"
#include "title/game/global_setup/front_end_screen.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/task_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

namespace {

uint32_t prompt_front_end_screen() {
  return ld32(guest_data::FrontEndRoot + FrontEndRoot::kScreen);
}

}  // namespace

// EAX = this.
GUEST_FUNCTION(0x129C0, PromptTask_ctor) {
  uint32_t self = c.g_ecx;
  task_node_store_links(self);
  c.icall_this(site(1), guest_addr::TaskNode_InitFields, self);
  for (uint32_t off :
       {PromptTask::kPadCheck, PromptTask::kData, PromptTask::kCameraOwner, PromptTask::kEnded,
        PromptTask::kCleared, PromptTask::kCountdown, PromptTask::kState}) {
    st32(self + off, 0);
  }
  st32(self + TaskNode::kVtable, guest_data::PromptTask_vtable);
  c.g_eax = self;
  c.ret(0);
}

// (holder): the fields cleared, then the holder's data pointer.
GUEST_FUNCTION(0x11480, PromptTask_Configure) {
  uint32_t self = c.g_ecx;
  uint32_t holder = c.arg(0);
  for (uint32_t off :
       {PromptTask::kData, PromptTask::kPadCheck, PromptTask::kCameraOwner, PromptTask::kEnded,
        PromptTask::kCleared, PromptTask::kCountdown, PromptTask::kState}) {
    st32(self + off, 0);
  }
  st32(self + PromptTask::kData, ld32(holder + PromptHolder::kData));
  c.ret(4);
}

// Holds the front-end screen, marks the prompt running and counts it; EAX = 1 from the tail call.
GUEST_FUNCTION(0x120A0, PromptTask_Begin) {
  uint32_t self = c.g_ecx;
  st32(self + PromptTask::kCameraOwner, ld32(guest_data::CameraOwnerPtr));
  st32(self + PromptTask::kEnded, 0);
  c.icall_this(site(1), guest_addr::TaskNode_AddHoldRecursive, prompt_front_end_screen(), 1u);
  st32(self + TaskNode::kFlags, ld32(self + TaskNode::kFlags) | TaskNode::kFlagRunning);
  st32(self + PromptTask::kCleared, 0);
  st32(guest_data::RunningPromptCount, ld32(guest_data::RunningPromptCount) + 1);
  c.g_ecx = self;
  c.ijump(guest_addr::ClearField112);
}

// (ignored word): the fade step, the text formatted and shown, the shared fade down.
GUEST_FUNCTION(0x120F0, PromptTask_Show) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_BeginOpen, self);
  st32(self + PromptTask::kCountdown, 1);
  st32(self + PromptTask::kState, static_cast<uint32_t>(PromptTask::kStateShowing));
  c.icall_cdecl(site(2), guest_addr::Crt_sprintf, guest_data::PromptTextBuffer,
                guest_data::TextStringFormat, ld32(self + PromptTask::kData));
  c.vcall(site(3), ld32(self + PromptTask::kCameraOwner), PromptTask::kOwnerShowTextSlot,
          guest_data::PromptTextBuffer, 0u, 0u, PromptTask::kOverlayWidth,
          PromptTask::kOverlayHeight);
  shared_fade_set(0.0f, -0.1f, 0);
  c.ret(4);
}

// One step of states 1 (countdown), 2 (the camera owner's step, the pad check and the owner's
// completion) and 3 (countdown, then the running bit and the count cleared once); EAX = 0 from
// the tail call.
GUEST_FUNCTION(0x122C0, PromptTask_Step) {
  uint32_t self = c.g_ecx;
  int32_t state = lds32(self + PromptTask::kState);
  if (state == PromptTask::kStateShowing) {
    uint32_t countdown = ld32(self + PromptTask::kCountdown);
    if (countdown != 0) {
      st32(self + PromptTask::kCountdown, countdown - 1);
    } else {
      st32(self + PromptTask::kState, static_cast<uint32_t>(PromptTask::kStateWaiting));
    }
  } else if (state == PromptTask::kStateWaiting) {
    uint32_t owner = ld32(self + PromptTask::kCameraOwner);
    c.vcall(site(1), owner, PromptTask::kOwnerStepSlot);
    if (ld32(self + PromptTask::kPadCheck) != 0) {
      for (uint32_t port = 0; port < PromptTask::kPorts; ++port) {
        uint32_t pads = ld32(guest_data::TitlePadManagerPointer);
        if ((ld32(pads + PadManagerBase::kHeld + 4 * port) & PromptTask::kPressMask) != 0) {
          c.vcall(site(2), ld32(self + PromptTask::kCameraOwner), PromptTask::kOwnerPressSlot);
          st32(self + PromptTask::kState, static_cast<uint32_t>(PromptTask::kStateClosing));
        }
      }
    }
    if (ld8(ld32(self + PromptTask::kCameraOwner) + PromptTask::kOwnerDoneByte) != 0) {
      st32(self + PromptTask::kCountdown, 1);
      st32(self + PromptTask::kState, static_cast<uint32_t>(PromptTask::kStateClosing));
    }
  } else if (state == PromptTask::kStateClosing) {
    uint32_t countdown = ld32(self + PromptTask::kCountdown);
    if (countdown != 0) {
      st32(self + PromptTask::kCountdown, countdown - 1);
    } else if (ld32(self + PromptTask::kCleared) == 0) {
      st32(self + TaskNode::kFlags, ld32(self + TaskNode::kFlags) & ~TaskNode::kFlagRunning);
      st32(guest_data::RunningPromptCount, ld32(guest_data::RunningPromptCount) - 1);
      st32(self + PromptTask::kCleared, ld32(self + PromptTask::kCleared) + 1);
    }
  }
  c.g_ecx = self;
  c.ijump(guest_addr::RegisteredObject_DefaultFalse);
}

// Once: the shared fade up and the front-end screen's hold released; the pad check off always.
GUEST_FUNCTION(0x12160, PromptTask_End) {
  uint32_t self = c.g_ecx;
  if (ld32(self + PromptTask::kEnded) == 0) {
    st32(self + PromptTask::kEnded, 1);
    shared_fade_set(1.0f, 0.1f, 0);
    c.icall_this(site(1), guest_addr::TaskNode_ReleaseHoldRecursive, prompt_front_end_screen(), 1u);
  }
  st32(self + PromptTask::kPadCheck, 0);
  c.ret(0);
}
