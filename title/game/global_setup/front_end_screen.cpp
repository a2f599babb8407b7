// The front-end screen: shows one target task, then a child panel, waits for a button and fades
// the picture through the shared fade ramp. Beside it, the fade start that the camera owner's
// overlay uses.
#include "title/game/global_setup/front_end_screen.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/task_holder.h"
#include "title/game/global_setup/task_methods.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace {

// The screen's resting values: flags bit 0 set and bit 1 clear, no target or child, state 0, the
// panel's package and typed ID.
void front_end_screen_reset(uint32_t self) {
  st32(self + FrontEndScreen::kFlags,
       (ld32(self + FrontEndScreen::kFlags) & ~FrontEndScreen::kFlagWaitButton) |
           FrontEndScreen::kFlagConstructed);
  st32(self + FrontEndScreen::kChild, 0);
  st32(self + FrontEndScreen::kTarget, 0);
  st32(self + FrontEndScreen::kState, 0);
  st32(self + FrontEndScreen::kCountdown, 0);
  st32(self + FrontEndScreen::kPackage, FrontEndScreen::kPanelPackage);
  st32(self + FrontEndScreen::kPanelId, FrontEndScreen::kPanelTypedId);
}

}  // namespace

// EAX = this.
GUEST_FUNCTION(0x12B10, FrontEndScreen_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenObject_ctor, self);
  st32(self + TaskNode::kVtable, guest_data::FrontEndScreen_vtable);
  st32(self + FrontEndScreen::kTarget, 0);
  st32(self + FrontEndScreen::kChild, 0);
  st32(self + FrontEndScreen::kState, 0);
  st32(self + FrontEndScreen::kCountdown, 0);
  st32(self + FrontEndScreen::kFlags,
       (ld32(self + FrontEndScreen::kFlags) & ~FrontEndScreen::kFlagWaitButton) |
           FrontEndScreen::kFlagConstructed);
  st32(self + FrontEndScreen::kPackage, FrontEndScreen::kPanelPackage);
  st32(self + FrontEndScreen::kPanelId, FrontEndScreen::kPanelTypedId);
  c.g_eax = self;
  c.ret(0);
}

// The child destroyed (slot 28 with 1) and forgotten, then the screen-object base destructor.
// The guest keeps an exception frame whose handler no document gives; no exception reaches it.
GUEST_FUNCTION(0x12BA0, FrontEndScreen_dtor) {
  uint32_t self = c.g_ecx;
  st32(self + TaskNode::kVtable, guest_data::FrontEndScreen_vtable);
  uint32_t child = ld32(self + FrontEndScreen::kChild);
  if (child != 0) {
    c.vcall(site(1), child, FrontEndScreen::kChildDeleteSlot, 1u);
    st32(self + FrontEndScreen::kChild, 0);
  }
  c.icall_this(site(2), guest_addr::ScreenBase_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x12B80, FrontEndScreen_DeletingDtor) {
  deleting_dtor(c, site, FrontEndScreen_dtor);
}

// The shared fade from full with a rising rate, state 1; EAX = 1 from the tail call.
GUEST_FUNCTION(0x11950, FrontEndScreen_Begin) {
  uint32_t self = c.g_ecx;
  shared_fade_set(1.0f, 0.05f, 0);
  st32(self + FrontEndScreen::kState, 1);
  c.g_ecx = self;
  c.ijump(guest_addr::ClearField112);
}

// EAX = the child panel: the existing one, or the one the panel record's holder makes (not
// stored here).
// The guest keeps an exception frame whose handler no document gives; no exception reaches it.
GUEST_FUNCTION(0x11980, FrontEndScreen_GetPanel) {
  uint32_t self = c.g_ecx;
  uint32_t child = ld32(self + FrontEndScreen::kChild);
  if (child != 0) {
    c.g_eax = child;
    c.ret(0);
    return;
  }
  uint32_t panel = 0;
  {
    GuestLocal record(c, PanelHolder::kSize, 4);
    st32(record + TaskHolder::kVtable, guest_data::PanelHolder_vtable);
    st32(record + TaskHolder::kSerial, static_cast<uint32_t>(TaskHolder::kNoSerial));
    st32(record + TaskHolder::kInstance, 0);
    st32(record + TaskHolder::kInstanceRef, 0);
    st32(record + TaskHolder::kDescriptor, guest_data::FrontEndPanel_ClassDescriptor);
    st32(record + PanelHolder::kPackage, self + FrontEndScreen::kPackage);
    st32(record + PanelHolder::kId, self + FrontEndScreen::kPanelId);
    stf32(record + PanelHolder::kLayoutWidth, 640.0f);
    stf32(record + PanelHolder::kLayoutHeight, 480.0f);
    st32(record + PanelHolder::kData, 0);
    st32(record + PanelHolder::kWord40, 0);
    st32(record + PanelHolder::kFlags, FrontEndPanelRecord::kFlags);
    st32(record + PanelHolder::kWord48, FrontEndPanelRecord::kStyle);
    st32(record + PanelHolder::kWord52, guest_data::OverlayObjectPtrB);
    st32(record + PanelHolder::kA, 0);
    st32(record + PanelHolder::kB, 0);
    c.icall_this(site(1), guest_addr::TaskHolder_GetOrCreate, record.addr());
    panel = c.g_eax;
  }
  c.g_eax = panel;
  c.ret(0);
}

// The overlay package acquired, the panel made and added as a child; EAX from the layout reset.
GUEST_FUNCTION(0x11A30, FrontEndScreen_Init) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AssetRefManager_AcquirePackage, guest_data::AssetRefManager,
               FrontEndScreen::kOverlayPackage);
  c.call_this(site(2), FrontEndScreen_GetPanel, self);
  uint32_t panel = c.g_eax;
  st32(self + FrontEndScreen::kChild, panel);
  if (panel != 0) {
    c.icall_this(site(3), guest_addr::TaskNode_AddChild, self, panel,
                 FrontEndScreen::kAddChildFlags);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_ResetLayout);
}

// One step of the state the title's table selects; then (for every body but the trap) the ramp
// step, whose result is the answer.
GUEST_FUNCTION(0x11C00, FrontEndScreen_Step) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + FrontEndScreen::kState);
  if (state - 1 >= FrontEndScreen::kStateCount) {
    title_precondition_stop("FrontEndScreen_Step: state outside 1..9", site.entry);
  }
  uint32_t entry = ld32(guest_data::FrontEndScreen_Step_JumpTable + 4 * (state - 1));
  uint32_t target = ld32(self + FrontEndScreen::kTarget);
  switch (entry) {
    case FrontEndScreenStepCase::kShowTarget:
      st32(self + FrontEndScreen::kState, 4);
      c.icall_this(site(1), guest_addr::TaskNode_AddChildNotifying, guest_data::FrontEndRoot,
                   target, 0u);
      target = ld32(self + FrontEndScreen::kTarget);
      st32(target + TaskNode::kFlags,
           ld32(target + TaskNode::kFlags) | FrontEndScreen::kTargetShownFlag);
      break;
    case FrontEndScreenStepCase::kWaitTarget:
      c.vcall(site(2), target, FrontEndScreen::kTargetReadySlot);
      if (c.g_eax != 0) {
        c.icall_this(site(3), guest_addr::TaskNode_IsBusy, self, 1u);
        if (c.g_eax == 0) st32(self + FrontEndScreen::kState, 5);
      }
      break;
    case FrontEndScreenStepCase::kToState6:
      st32(self + FrontEndScreen::kState, 6);
      break;
    case FrontEndScreenStepCase::kChooseWait:
      if ((ld32(self + FrontEndScreen::kFlags) & FrontEndScreen::kFlagWaitButton) != 0) {
        st32(self + FrontEndScreen::kState, 7);
        st32(self + FrontEndScreen::kCountdown,
             static_cast<uint32_t>(FrontEndScreen::kButtonWaitFrames));
      } else {
        st32(self + FrontEndScreen::kState, 8);
      }
      break;
    case FrontEndScreenStepCase::kWaitButton: {
      c.icall_cdecl(site(4), guest_addr::Input_TakeNewlyPressed, FrontEndScreen::kConfirmButton,
                    1u);
      bool skip = ld32(guest_data::FrontEndScreen_SkipButtonWait) != 0;
      if (c.g_eax != 0 || lds32(self + FrontEndScreen::kCountdown) < 0) {
        if (!skip) c.icall_cdecl(site(5), guest_addr::Sound_Start, FrontEndScreen::kConfirmSound);
        st32(self + FrontEndScreen::kState, 8);
      } else if (skip) {
        st32(self + FrontEndScreen::kState, 8);
      }
      break;
    }
    case FrontEndScreenStepCase::kFadeUp: {
      // With no overlay object the guest would start a ramp at guest 624; the start is skipped
      // and the screen is told the null ramp as the guest tells it.
      uint32_t ramp = shared_fade_ramp();
      if (ramp != 0) c.icall_this(site(6), guest_addr::Ramp_Set, ramp, 0.05f);
      c.icall_this(site(7), guest_addr::SetField80AndFlag100, self, ramp);
      st32(self + FrontEndScreen::kState, 9);
      break;
    }
    case FrontEndScreenStepCase::kNothing:
      break;
    case FrontEndScreenStepCase::kTrap:
      title_precondition_stop("FrontEndScreen_Step: the table's trap case", site.entry);
    default:
      c.ijump(entry);  // not one of the routine's case bodies: the indirect path decides
      return;
  }
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_AdvanceRamp);
}

// (target object): the children drawn, then the prompt's box laid out on the target, with the
// highlight sequences of the showing state or the pulsing box of the button wait. EAX = 0 from
// the children's update.
GUEST_FUNCTION(0x11AC0, FrontEndScreen_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  c.icall_this(site(1), guest_addr::TaskNode_UpdateChildren, self, target);
  uint32_t result = c.g_eax;
  {
    GuestLocal block(c, 40, 4);
    GuestLocal rect(c, 16, 4);
    c.icall_this(site(2), guest_addr::Rect_FromScreenPercent, rect.addr(), 50u, 82u, 40u, 10u);
    c.icall_this(site(3), guest_addr::TextRenderer_BeginPrint, target, 0x01000028u, 0x07000001u,
                 0x80808080u, 1.0f, 4u);
    c.fpush(static_cast<double>(ldf32(guest_data::FrontEndScreen_PulsePhase)));
    c.st(0) = c.fprec_add(c.st(0), static_cast<double>(ldf32(guest_data::Float_2EE920)));
    stf32(guest_data::FrontEndScreen_PulsePhase, static_cast<float>(c.fpop()));
    auto widen_signed = [](uint32_t word) {
      return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(word & 0xFFFF)));
    };
    st32(target + Rect16Object::kX, widen_signed(ld32(rect + ViewRect::kX)));
    st32(target + Rect16Object::kY, widen_signed(ld32(rect + ViewRect::kY)));
    st32(target + Rect16Object::kWidth, ld32(rect + ViewRect::kWidth) & 0xFFFF);
    st32(target + Rect16Object::kHeight, ld32(rect + ViewRect::kHeight) & 0xFFFF);
    if ((ld32(self + FrontEndScreen::kFlags) & FrontEndScreen::kFlagWaitButton) != 0) {
      int32_t state = lds32(self + FrontEndScreen::kState);
      if (state == 4) {
        c.icall_this(site(4), guest_addr::TextRenderer_PrintBlockAlt, target,
                     guest_data::FrontEndScreen_PromptSequenceA);
        uint32_t pick = (ld32(self + TaskNode::kFrameCounter) >> 4) & 3;
        c.icall_this(site(5), guest_addr::TextRenderer_PrintBlockAlt, target,
                     ld32(guest_data::FrontEndScreen_HighlightSequences + 4 * pick));
      } else if (state == 7) {
        // alpha = K918 x (K91C + K91C x sin(phase)), truncated by the runtime's conversion.
        c.fpush(static_cast<double>(ldf32(guest_data::FrontEndScreen_PulsePhase)));
        x87_op_fsin(c);
        double half = ldf32(guest_data::FloatHalf);
        c.st(0) = c.fprec_mul(c.st(0), half);
        c.st(0) = c.fprec_add(c.st(0), half);
        c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::AlphaScale)));
        c.icall(site(6), guest_addr::Crt_ftol);
        uint32_t colour = c.g_eax * 0x1000000u + 0x808080u;
        c.icall_cdecl(site(7), guest_addr::PictureQuad_BuildGlow, block.addr(), rect.addr(),
                      colour);
        c.icall_this(site(8), guest_addr::SpriteQuad_Draw, block.addr(), target);
        c.icall_this(site(9), guest_addr::TextRenderer_PrintBlockAlt, target,
                     guest_data::FrontEndScreen_PromptSequenceB);
      }
    }
  }
  c.g_eax = result;
  c.ret(4);
}

// The shared fade down unless the target is the shared screen object, the sound commands, the
// target's finish, the screen back to its resting values; EAX from the release tail call.
GUEST_FUNCTION(0x11D90, FrontEndScreen_Finish) {
  uint32_t self = c.g_ecx;
  c.icall(site(1), guest_addr::GetSharedScreenObject);
  if (ld32(self + FrontEndScreen::kTarget) != c.g_eax) {
    ramp_turn_down(ld32(guest_data::OverlayObjectPtr) + SharedFade::kRamp, 0.05f);
  }
  c.icall_cdecl(site(2), guest_addr::Sound_PostCmd10, 10u);
  c.icall_cdecl(site(3), guest_addr::Sound_PostCmd12, 10u);
  c.vcall(site(4), ld32(self + FrontEndScreen::kTarget), FrontEndScreen::kTargetFinishSlot);
  front_end_screen_reset(self);
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_Release);
}

// The camera owner's level to 255, the shared fade from full downward, and this task attached to
// the owner's overlay object.
GUEST_FUNCTION(0x11A70, Fade_StartDownWithCameraOwner) {
  uint32_t self = c.g_ecx;
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  st32(owner + CameraOwnerFade::kLevel, 255);
  shared_fade_set(1.0f, -0.05f, 0);
  c.icall_this(site(1), guest_addr::TaskNode_AttachToOwner, self,
               ld32(ld32(guest_data::CameraOwnerPtr) + CameraOwnerFade::kOverlay));
  c.ret(0);
}
