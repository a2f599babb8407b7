// The character-swap gate's moving parts: the message handler that swaps the controlled
// character to the rider kind and back, the rider step and the gate's per-frame method.
#include <atomic>
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/layouts.h"
#include "title/game/class_registry_b/flag_objects.h"
#include "title/game/class_registry_b/timed_mover.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_entities_8.h"

// The rider step's and frame step's switch bodies, by their offsets in their routines.
namespace GateBodies {
// The jump tables hold full addresses, so a body is recognised by its target minus the routine's
// entry. The first five offsets belong to LinkFlagObjectB_Update and the four modes to
// LinkFlagObjectB_FrameStep; compare each with its own routine's entry.
inline constexpr uint32_t kNotReady = 0x374;   // in the rider step
inline constexpr uint32_t kReady = 0x37D;
inline constexpr uint32_t kDisengage = 0x386;
inline constexpr uint32_t kModelOff = 0x53F;
inline constexpr uint32_t kNothing = 0x550;
inline constexpr uint32_t kMode0 = 0x364;      // in the frame step
inline constexpr uint32_t kMode1 = 0x400;
inline constexpr uint32_t kMode2 = 0x40C;
inline constexpr uint32_t kMode3 = 0x449;
inline constexpr uint32_t kMessageEnd = 0x330;  // the message handler's code ends at its tables
}  // namespace GateBodies

// The character and camera fields the gate's frame methods use.
namespace GateFrame {
inline constexpr uint32_t kKind = 1352;
inline constexpr uint32_t kByte1368 = 1368;
inline constexpr uint32_t kCarried = 4908;
inline constexpr uint32_t kFlags4968 = 4968;
inline constexpr uint32_t kGateHeight = 5008;
inline constexpr uint32_t kMotionRecord = 328;
inline constexpr uint32_t kModelFlags = 8;
inline constexpr uint32_t kCameraOwnerCamera = 1208;
inline constexpr uint32_t kCameraFlags = 904;
inline constexpr uint32_t kCameraType = 988;
inline constexpr uint32_t kCameraYaw = 564;
inline constexpr uint32_t kCameraPitch = 1012;
inline constexpr uint32_t kPadWords = 68;
inline constexpr uint32_t kEventRecordId = 12;
inline constexpr uint32_t kLinkedProgressA = 1072;
inline constexpr uint32_t kLinkedProgressB = 1076;
inline constexpr uint32_t kChildPosition = 4;
inline constexpr uint32_t kFollowCamera = 0x11;
inline constexpr uint32_t kRideCameraBit = 1u << 21;
}  // namespace GateFrame

namespace {

namespace F = GateFrame;
namespace G = GateBodies;
namespace L = LinkFlagObjectB;

constexpr uint32_t kMsgSwitchEnd = 0x16000004u;
constexpr uint32_t kMsgRide = 0x1600001Au;
constexpr uint32_t kMsgSwap = 0x1600001Bu;
constexpr uint32_t kRiderKind = 6;
constexpr uint32_t kHalfBits = 0x3F000000u;
constexpr uint32_t kGateTwoSeconds = 0x40000000u;
std::atomic<bool> gate_message_reported{false};

// The pointer is read afresh on each call. After CameraCreateByType call this again, as a value
// fetched earlier may be the former camera.
uint32_t frame_camera() { return ld32(ld32(guest_data::CameraOwnerPtr) + F::kCameraOwnerCamera); }
uint32_t frame_scene(uint32_t object) { return ld32(object + RegisteredObject::kSceneObject); }
uint32_t frame_record(uint32_t object) { return ld32(frame_scene(object) + F::kMotionRecord); }
// Bits 0 and 1 are changed together and the rest kept: 0x84 becomes 0x87 when set and 0x84 again
// when cleared.
void frame_mark_record(uint32_t record, bool set) {
  uint8_t b = ld8(record + F::kModelFlags);
  st8(record + F::kModelFlags, set ? (b | 2 | 1) : (b & ~2 & ~1));
}
uint32_t frame_pad_held() {
  uint32_t pads = ld32(guest_data::PadManagerObject);
  return ld32(pads + F::kPadWords + 4 * ld8(guest_data::ActivePadIndex));
}
uint32_t frame_count(GuestContext& c, GuestSite site, uint32_t n) {
  c.icall_this(site(n), guest_addr::GameProgress_GetByte86, guest_data::GameProgressRecord);
  return c.g_eax & 0xFF;
}
// The local starts at 0 so that a test which writes nothing reads as not set. Both the answer in
// AL and the written value must be non-zero.
bool frame_flag_set(GuestContext& c, GuestSite site, uint32_t n, uint32_t id) {
  GuestLocal f(c, 4, 4);
  st32(f.addr(), 0);
  c.icall_this(site(n), guest_addr::TestProgressFlag, guest_data::ProgressFlags, id, f.addr());
  return c.al() != 0 && ld32(f.addr()) != 0;
}

// The follow camera re-created around the swap: its two saved view vectors kept.
void gate_recreate_camera(GuestContext& c, GuestSite site, uint32_t self, bool switch_kind, uint32_t kind) {
  // The order matters: the vectors are read from the old camera, then the character is respawned
  // if asked, then the new camera is made and given the vectors. Reading them any later would take
  // them from a camera that no longer shows the old view.
  GuestLocal a(c, Vec4::kSize, 4), b(c, Vec4::kSize, 4);
  uint32_t camera = frame_camera();
  // Vectors are saved from a follow camera alone. Otherwise the two locals hold nothing useful,
  // and the same flag skips the restore below.
  bool saved = camera != 0 && ld32(camera + F::kCameraType) == F::kFollowCamera;
  if (saved) c.icall_this(site(10), guest_addr::Camera_GetSavedViewVectors, camera, a.addr(), b.addr());
  if (switch_kind) c.icall_cdecl(site(11), guest_addr::RespawnActiveCharacterAsKind, kind, 0u);
  c.icall_cdecl(site(12), guest_addr::CameraCreateByType, F::kFollowCamera, 2u, frame_scene(self), 0u, 0u);
  camera = frame_camera();
  // The type is checked again because the creation may not have left a follow camera in place.
  if (saved && camera != 0 && ld32(camera + F::kCameraType) == F::kFollowCamera)
    c.icall_this(site(13), guest_addr::Camera_SetViewVectors, camera, ld32(a + Vec4::kX), ld32(a + Vec4::kY), ld32(a + Vec4::kZ),
                 ld32(a + Vec4::kW), ld32(b + Vec4::kX), ld32(b + Vec4::kY), ld32(b + Vec4::kZ), ld32(b + Vec4::kW));
}

}  // namespace

// (record, parameter): EAX = 1 while the new kind's resources are still loading.
GUEST_FUNCTION(0x98C90, LinkFlagObjectB_OnMessage) {
  uint32_t self = c.g_ecx;
  uint32_t event = ld32(c.arg(0) + F::kEventRecordId);
  st32(self + L::kLastMessage, event);
  // The end of the switch is only noted here; the next update passes it to
  // LinkFlagObjectB_EndRide, which does the work and clears the bit.
  if (event == kMsgSwitchEnd) st32(self + L::kSwitchBits, ld32(self + L::kSwitchBits) | 1);
  st32(self + L::kWord592, 0);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t kind = ld32(character + F::kKind);
  // 0 is the answer for every message except a swap that is still waiting for resources.
  c.g_eax = 0;
  if (event == kMsgRide) {
    st8(self + L::kResourcesAsked, 0);
    // kItemSwitched keeps a repeated ride message from setting the model's mode twice. It is
    // cleared when the gate gets a new model.
    if (ld32(self + L::kItemSwitched) == 0) {
      c.icall_this(site(1), guest_addr::ModelItem_SetMode, ld32(self + L::kModel), 1u);
      st32(self + L::kItemSwitched, 1);
      // For these kinds the button is freed again after the press that set the latch.
      if (kind == 1 || kind == 7 || kind == 8) st8(self + L::kButtonLatch, 0);
    }
    gate_recreate_camera(c, site, self, false, 0);
    c.g_eax = 0;
  } else if (event == kMsgSwap) {
    // The two cases lie in the routine in the order leave-a-normal-kind, leave-the-rider-kind.
    int32_t which = -1;
    // The subtraction is unsigned, so kind 0 wraps to a huge number and fails the test. Kinds 1 to
    // 8 give indices 0 to 7 into the byte table.
    if (kind - 1 <= 7) {
      uint32_t index = ld8(guest_data::LinkFlagObjectB_OnMessage_CaseIndex + (kind - 1));
      which = routine_case_or_none(guest_data::LinkFlagObjectB_OnMessage_JumpTable, 3, site.entry, site.entry + G::kMessageEnd,
                                   index, 2, "LinkFlagObjectB_OnMessage", gate_message_reported);
    }
    // A kind without a case swaps nothing, and the handler returns before any resource is asked
    // for.
    if (which < 0) {
      c.ret(8);
      return;
    }
    uint32_t new_kind;
    if (which == 0) {
      // The kind is kept for the way back: a character of kind 7 stores 7 and becomes 6, and a
      // later swap reads 7 again. A message repeated while loading stores the same value, because
      // the character has not been respawned yet.
      st32(guest_data::SavedCharacterKind, kind);
      c.icall_this(site(2), guest_addr::SetProgressFlag, guest_data::ProgressFlags, 0x4400007Au);
      new_kind = kRiderKind;
    } else {
      new_kind = ld32(guest_data::SavedCharacterKind);
      st8(guest_data::RiderActive, 0);
      c.icall_this(site(3), guest_addr::SceneObject_FindAttachmentByKey, frame_scene(self), 0x02000104u);
    }
    // The resources are asked for once per swap. While they load the handler answers 1, and when
    // the message comes again this byte keeps it from acquiring them a second time.
    if (ld8(self + L::kResourcesAsked) == 0) {
      st8(self + L::kResourcesAsked, 1);
      c.icall_this(site(4), guest_addr::AcquireCharacterResources, guest_data::CharacterResourceHolder, new_kind);
    }
    c.icall_this(site(5), guest_addr::AreCharacterResourcesReady, guest_data::CharacterResourceHolder, new_kind);
    // The respawn must wait for this answer, since the new kind cannot be built before its
    // resources are ready.
    if (c.g_eax == 0) {
      c.g_eax = 1;
      c.ret(8);
      return;
    }
    // Cleared on success so that the next swap asks for its own resources.
    st8(self + L::kResourcesAsked, 0);
    gate_recreate_camera(c, site, self, true, new_kind);
    // ActiveCharacter is read again because the respawn above may have replaced the character; the
    // pointer fetched at the top is not to be used from here on.
    if (!(new_kind == 1 || new_kind == 7 || new_kind == 8)) c.vcall(site(6), ld32(guest_data::ActiveCharacter), 126, 0u);
    frame_mark_record(frame_record(ld32(guest_data::ActiveCharacter)), true);
    c.g_eax = 0;
  }
  c.ret(8);
}

// Runs while the character is in an open mode-0 gate's zone. It finishes a pending switch, then
// raises the rider, releases it, or handles the question and the button, in that order. Raising
// and releasing return early, so the later steps do not act on a character that is being moved.
GUEST_FUNCTION(0x98680, LinkFlagObjectB_Update) {
  uint32_t self = c.g_ecx;
  uint32_t ac = ld32(guest_data::ActiveCharacter);
  uint32_t kind = ld32(ac + F::kKind);
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  // The pointer is 0 for any other kind, so code that reads through it depends on the character
  // being the rider.
  uint32_t rider = kind == kRiderKind ? ac : 0;
  uint32_t flags = ld32(self + L::kFlags);
  uint32_t gate_scene = frame_scene(self);
  float zero = ldf32(guest_data::FloatZero);
  // The gate starts each update on offer, and the paths below clear the byte when it is not. The
  // frame step then uses the result for the question and the linked object.
  st8(self + L::kFlag, 1);
  // This must come before the test of RiderActive below, since the end of a switch may set it to 1
  // and so stop the raising in the same frame.
  c.icall_this(site(1), guest_addr::LinkFlagObjectB_EndRide, self);
  // Two gates raise the rider: one without flag 1 while RiderActive is 0, and one with flag 2. The
  // offset tells how far it still has to go, from -3.0 or -4.5 up to 0.
  bool carry = (kind == kRiderKind && (flags & 1) == 0 && ld8(guest_data::RiderActive) == 0) || (flags & 2);
  if (carry && ldf32(self + L::kRiderOffsetY) < zero) {
    uint32_t record = frame_record(ac);
    frame_mark_record(record, true);
    c.icall_this(site(2), guest_addr::CountdownTimer_TickRunning, self + L::kTimer);
    // The offset moves when the tick answers 0 in AL. Otherwise the rider is still placed below,
    // at an unchanged offset.
    if (c.al() == 0) {
      float rate = (flags & 2) ? ldf32(guest_data::FloatQuarter) : ldf32(guest_data::Float_2F7768);
      // The step is scaled by the frame rate, so the climb takes about the same time at different
      // rates.
      stf32(self + L::kRiderOffsetY, ldf32(self + L::kRiderOffsetY) + rate * ldf32(guest_data::BaseOverFrameRate));
    }
    {
      GuestLocal t(c, Vec4::kSize, 4);
      for (uint32_t i = 0; i < 4; ++i) {
        float v = ldf32(gate_scene + MoverScene::kPosition + 4 * i);
        if (i == 1) v = v + ldf32(guest_data::FloatOneAndHalf);
        stf32(t + 4 * i, v + ldf32(self + L::kRiderOffset + 4 * i));
      }
      // Takes off the overshoot of the last step. With the gate at y 10 and an offset of 0.1 the
      // sum is 11.6, and subtracting 0.1 puts the rider at exactly 11.5.
      if (ldf32(self + L::kRiderOffsetY) >= zero)
        stf32(t + Vec4::kY, ldf32(t + Vec4::kY) - ldf32(self + L::kRiderOffsetY));
      GuestVec4{frame_scene(ac) + MoverScene::kPosition}.copy_from(GuestVec4{t.addr()});
      st8(frame_scene(ac) + MoverScene::kTransformValid, 0);
      // The motion record gets the same point as the scene object, so that the two do not disagree
      // about where the rider is.
      c.vcall(site(3), record, 20, t.addr());
    }
    // The top is reached. As the offset is no longer negative, the raising branch is not entered
    // again until a new seating stores a negative one.
    if (!(ldf32(self + L::kRiderOffsetY) < zero)) {
      // A flag-2 gate sends the rider off with a jump, after its body has been put back on the
      // path. The other gate switches its model and marks the camera for the ride.
      if (flags & 2) {
        c.icall_this(site(4), guest_addr::CharacterD_ResetBodyToPath, ac);
        c.icall_this(site(5), guest_addr::CharacterDModelRecord_StartJump, record, kHalfBits);
        c.vcall(site(6), ac, 127, 0u);
      } else {
        c.vcall(site(7), ac, 127, 0u);
        if (ld32(self + L::kModel) != 0) c.icall_this(site(8), guest_addr::ModelItem_SetMode, ld32(self + L::kModel), 0u);
        uint32_t camera = frame_camera();
        st32(camera + F::kCameraFlags, ld32(camera + F::kCameraFlags) | F::kRideCameraBit);
      }
    }
    // While the rider is being raised the gate is not on offer, and the early return keeps the
    // button and the question out of reach.
    st8(self + L::kFlag, 0);
    c.ret(0);
    return;
  }
  // An active rider must not start another swap, so the button is blocked until the release below
  // frees it.
  if (ld8(guest_data::RiderActive)) st8(self + L::kButtonLatch, 1);
  if ((flags & 1) && kind == kRiderKind && (ld8(rider + F::kFlags4968) & 1) == 0) c.vcall(site(9), ac, 126, 0u);
  bool release = false;
  if (ld8(guest_data::RiderActive) && (flags & 1)) {
    // The countdown is ticked here only for an active rider at a flag-1 gate; the release follows
    // when the tick answers 0 in AL.
    c.icall_this(site(10), guest_addr::CountdownTimer_TickRunning, self + L::kTimer);
    release = c.al() == 0;
  }
  if (release) {
    if (ld32(ac + F::kKind) == kRiderKind) {
      c.icall_this(site(11), guest_addr::RegisteredObject_GetResourceChild, self, 0u);
      uint32_t child = c.g_eax;
      // The held bits are cleared even when the gate has no resource child. In that case the rider
      // is let go without a point to approach.
      frame_mark_record(frame_record(ac), false);
      if (child != 0) {
        GuestLocal p(c, Vec4::kSize, 4);
        // The child gives three words of position; the fourth is set to 0 so that the vector holds
        // no stale stack data.
        for (uint32_t i = 0; i < 3; ++i) st32(p + 4 * i, ld32(child + F::kChildPosition + 4 * i));
        st32(p + Vec4::kW, 0);
        // The approach takes the target point alone and removes it.
        c.icall_this(site(12), guest_addr::CharacterD_StartPointApproach, rider, p.addr());
      }
    }
    // Clearing RiderActive makes the release happen once. The latch is opened with it, and the
    // timer is restarted at 2.0 from the current clock, so no earlier time is counted.
    st8(guest_data::RiderActive, 0);
    st8(self + L::kFlag, 0);
    st8(self + L::kButtonLatch, 0);
    st32(self + L::kTimer + CountdownTimer::kRemaining, kGateTwoSeconds);
    st32(self + L::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    c.ret(0);
    return;
  }
  c.icall_this(site(13), guest_addr::CountdownTimer_TickRunning, self + L::kTimer);
  if (c.al() == 0) st8(self + L::kFlag, 0);
  // Kinds outside 1 to 8 cannot use the gate; 0 wraps in the unsigned subtraction and lands here
  // as well.
  if (kind - 1 > 7) {
    st8(self + L::kFlag, 0);
  } else {
    // Two tables in turn: the byte table turns the kind into a case number, and the jump table
    // turns that into an address. The body is then known by its offset from the routine's entry.
    uint32_t target = ld32(guest_data::LinkFlagObjectB_Update_JumpTable + 4 * ld8(guest_data::LinkFlagObjectB_Update_CaseIndex + (kind - 1)));
    uint32_t body = target - site.entry;
    if (body == G::kNotReady) st8(self + L::kReady, 0);
    else if (body == G::kReady) st8(self + L::kReady, 1);
    else if (body == G::kDisengage) st8(self + L::kFlag, 0);
    else {
      // A target that matches none of the known bodies is run by a jump to it. This method then
      // returns at once, so the rest is not done twice.
      c.ijump(target);
      return;
    }
  }
  // Flag 4 makes the gate depend on the kind: without kReady it is not on offer, and the return
  // skips the button as well.
  if ((flags & 4) && ld8(self + L::kReady) == 0) {
    st8(self + L::kFlag, 0);
    c.ret(0);
    return;
  }
  if (flags & 1) {
    c.icall_this(site(14), guest_addr::GameState_IsChildInState3, guest_data::GameState);
    // The screen is asked about its mode only when the game state has answered, since the second
    // call overwrites EAX and AL.
    bool in3 = c.g_eax != 0;
    if (in3) c.icall_this(site(15), guest_addr::ScreenObject_IsModeActive, screen);
    if (in3 && c.al() != 0) {
      GuestLocal o(c, 4, 4);
      st32(o.addr(), 0);
      c.icall_this(site(16), guest_addr::ScreenObject_UpdateMember396, screen, o.addr());
      uint32_t r = c.al();
      // 0 in AL means that the question has no answer yet. Until then the rider is put back 1.5
      // above the gate on each update, both in the carried object and in the scene object.
      if (r == 0) {
        GuestLocal p(c, Vec4::kSize, 4);
        GuestVec4{p.addr()}.copy_from(GuestVec4{gate_scene + MoverScene::kPosition});
        stf32(p + Vec4::kY, ldf32(p + Vec4::kY) + ldf32(guest_data::FloatOneAndHalf));
        c.vcall(site(17), ld32(rider + F::kCarried), 20, p.addr());
        c.icall_this(site(18), guest_addr::SceneObject_SetPosition, frame_scene(rider), p.addr());
      } else if (ld8(o.addr()) != 0) {
        if (flags & 0x8000) {
          c.icall_this(site(19), guest_addr::LinkFlagObjectB_RunResourceChild, self, 6u);
          st8(guest_data::RiderActive, 1);
          c.icall_this(site(20), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, 0x4100017Fu, 0x42000001u, 0u, 0u);
          // The linked object's routine takes no stack arguments.
          if (c.g_eax != 0) c.icall_this(site(21), guest_addr::GameObject_ReactivateChildrenByState, c.g_eax);
        } else {
          st8(guest_data::RiderActive, 1);
        }
      } else {
        // On a refusal the rider model, attached by LinkFlagObjectB_SetUpMode0 under the same id,
        // is marked with 0x10, the held bits are cleared and child 7 runs.
        c.icall_this(site(22), guest_addr::SceneObject_FindAttachmentByKey, gate_scene, 0x02000106u);
        if (c.g_eax != 0) st8(c.g_eax + FlagModelItem::kFlags, ld8(c.g_eax + FlagModelItem::kFlags) | 0x10);
        // Without a rider there is no motion record to clear.
        if (rider != 0) frame_mark_record(frame_record(rider), false);
        c.icall_this(site(23), guest_addr::LinkFlagObjectB_RunResourceChild, self, 7u);
      }
    }
  }
  // The pad word is a held state, so without the latch one long press would start the ride again
  // on each update.
  if ((frame_pad_held() & 0x1000) && ld8(self + L::kButtonLatch) == 0) {
    c.icall_this(site(24), guest_addr::GameState_IsChildInState3, guest_data::GameState);
    if (c.g_eax != 0) {
      uint32_t camera = frame_camera();
      // The camera keeps this bit until LinkFlagObjectB_EndRide clears it, after the switch-end
      // message.
      st32(camera + F::kCameraFlags, ld32(camera + F::kCameraFlags) | F::kRideCameraBit);
      st8(self + L::kButtonLatch, 1);
      c.vcall(site(25), ac, 126, 0u);
      if (kind - 1 <= 7) {
        uint32_t target =
            ld32(guest_data::LinkFlagObjectB_Update_JumpTable2 + 4 * ld8(guest_data::LinkFlagObjectB_Update_CaseIndex2 + (kind - 1)));
        uint32_t body = target - site.entry;
        if (body == G::kModelOff) {
          if (ld32(self + L::kModel) != 0) c.icall_this(site(26), guest_addr::ModelItem_SetMode, ld32(self + L::kModel), 0u);
        } else if (body != G::kNothing) {
          c.ijump(target);
          return;
        }
      }
    }
  }
  c.ret(0);
}

// The gate's work for one frame. It measures the character against the gate, refreshes the open
// state, keeps the character's gate height and the camera up to date, then either seats the rider
// or runs the mode's step inside the zone. The question and the linked object come last because
// they depend on the kFlag value left by that step.
GUEST_FUNCTION(0x992B0, LinkFlagObjectB_FrameStep) {
  uint32_t self = c.g_ecx;
  uint32_t ac = ld32(guest_data::ActiveCharacter);
  uint32_t kind = ld32(ac + F::kKind);
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  uint32_t g = frame_scene(self);
  uint32_t s = ld32(guest_data::ActiveCharacterSceneObject);
  uint32_t flags = ld32(self + L::kFlags);
  uint32_t gp = g + MoverScene::kPosition;
  float gy = ldf32(gp + Vec4::kY);
  // Without a character scene object both stay 0, which would read as standing on the gate, so
  // each use below tests s or takes a large distance instead.
  double d2 = 0.0, dy = 0.0;
  if (s != 0) {
    uint32_t sp = s + MoverScene::kPosition;
    double dx = c.fprec(static_cast<double>(ldf32(gp + Vec4::kX)) - ldf32(sp + Vec4::kX));
    double dz = c.fprec(static_cast<double>(ldf32(gp + Vec4::kZ)) - ldf32(sp + Vec4::kZ));
    // The distance is flat and squared, without y: 3 along x and 4 along z give 25. Limits
    // compared with it must be squares too. Each step goes through fprec to keep the rounding of
    // the x87 sums.
    d2 = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
    double sy = ldf32(sp + Vec4::kY);
    // The update places a rider 1.5 above the gate point plus the offset, and this takes the 1.5
    // off again. With the gate at 10 and an offset of -3 the rider is at 8.5, and dy is 7 - 7 = 0,
    // so it stays in the zone's height range during the climb.
    if (kind == kRiderKind) sy = c.fprec(sy - ldf32(guest_data::FloatOneAndHalf));
    dy = c.fprec(sy - c.fprec(static_cast<double>(gy) + ldf32(self + L::kRiderOffsetY)));
  }
  // The refresh comes before the mode's step, so a count that has just reached the limit changes
  // the gate's model and text in the same frame.
  c.icall_this(site(1), guest_addr::LinkFlagObjectB_RefreshGate, self);
  if (kind == kRiderKind && (flags & 1)) c.icall_this(site(2), guest_addr::CharacterD_PushFromPoint, ac, gp, 1u);
  // The raised gate height is an x87 sum, compared unrounded with the character's height.
  if (s != 0 && d2 < ldf32(guest_data::FloatHundred) &&
      c.fprec(static_cast<double>(gy) + ldf32(guest_data::FloatThree)) >
          static_cast<double>(ldf32(s + MoverScene::kPosition + Vec4::kY)) &&
      ac != 0) {
    // The character is near and not above the raised gate height, so it gets the zone bit and the
    // height to stand at. A gate with flag 1 and without 2 gives a raised height, the same sum as
    // in LinkFlagObjectB_SetUpMode0.
    st32(ac + F::kFlags4968, ld32(ac + F::kFlags4968) | 0x40);
    stf32(ac + F::kGateHeight, (flags & 3) == 1 ? gy + ldf32(guest_data::Float_2F1A40) : gy);
  } else if (ac != 0 && (flags & 1)) {
    // Away from a flag-1 gate the zone bit is cleared, but just when byte 1368 is set or the
    // character's test answers 0. Otherwise the bit stays as it was.
    bool clear = ld8(ac + F::kByte1368) != 0;
    if (!clear) {
      c.icall_this(site(3), guest_addr::Character_TestFlag1356Bit4Or1360Bit6, ac);
      clear = c.al() == 0;  // the test answers in AL alone
    }
    if (clear) st32(ac + F::kFlags4968, ld32(ac + F::kFlags4968) & ~0x40u);
  }
  uint32_t mode = ld32(self + L::kMode);
  if (mode == 0) {
    uint32_t camera = frame_camera();
    if (s != 0 && d2 < ldf32(guest_data::Float_2F0DA4)) {
      // The type test stops the camera from being made anew on each frame near the gate; the
      // branch for a distant character uses the opposite test for the way back.
      if ((flags & 1) == 0 && ld32(camera + F::kCameraType) != F::kFollowCamera) {
        c.icall_cdecl(site(4), guest_addr::CameraCreateByType, F::kFollowCamera, 2u, g, 0u, 0u);
        camera = frame_camera();
        // The angles are written if the creation gave a follow camera, since these fields are set
        // for that type. The yaw is the gate's own plus half a turn.
        if (ld32(camera + F::kCameraType) == F::kFollowCamera) {
          stf32(camera + F::kCameraYaw, ldf32(guest_data::FloatPi) + ldf32(g + MoverScene::kYaw));
          // The product is an x87 step (rounded with the x87's wide exponent), then stored.
          stf32(camera + F::kCameraPitch, static_cast<float>(c.fprec_mul(ldf32(guest_data::FloatQuarter),
                                                                          ldf32(g + MoverScene::kRotation))));
        }
      }
    } else if ((flags & 1) == 0 && ld32(camera + F::kCameraType) == F::kFollowCamera) {
      c.icall_cdecl(site(5), guest_addr::CameraCreateByType, 1u, 2u, s, kind, 0u);
    }
  }
  // LinkFlagObjectB_SetUpMode0 opens this case by clearing kNotSeated for a rider at a gate
  // without flag 1, and the seating closes it. In that frame the zone code below is skipped.
  bool seated_now = s != 0 && d2 < ldf32(guest_data::Float_2FD964) && ld8(self + L::kNotSeated) == 0 && mode == 0;
  if (seated_now) {
    st8(self + L::kFlag, 0);
    c.icall_this(site(6), guest_addr::LinkFlagObjectB_PlaceRider, self);
  } else {
    // With no character the distance becomes a large sentinel, so that the zone test fails instead
    // of passing with 0.
    double zone_d2 = s != 0 ? d2 : static_cast<double>(ldf32(guest_data::LargeDistanceSentinel));
    float r = ldf32(self + L::kZoneRadius);
    // The radius is squared to match the distance: 1.5 gives 2.25. All three limits are strict,
    // and a radius of 0 lets nothing in.
    bool inside = zone_d2 < c.fprec(static_cast<double>(r) * r) && dy > ldf32(guest_data::Float_314934) && dy < ldf32(guest_data::FloatHalf);
    if (inside) {
      // This unsigned test also catches 0xFFFFFFFF, the value of a gate without a record, and
      // keeps the table read below within its four entries.
      if (mode > 3) {
        st8(self + L::kFlag, 0);
      } else {
        uint32_t target = ld32(guest_data::LinkFlagObjectB_FrameStep_JumpTable + 4 * mode);
        uint32_t body = target - site.entry;
        if (body == G::kMode0) {
          uint32_t count = frame_count(c, site, 7);
          // The same rule as for an open mode-0 gate, but without flag 4. That flag is left to the
          // update, where the character's kind can still make the gate ready.
          if (count >= 8 || (flags & 9)) {
            c.icall_this(site(8), guest_addr::LinkFlagObjectB_Update, self);
            // The linked object is created once, 3 above the gate, on the first such frame. The
            // stored id prevents a second one. The height is passed as raw bits because the call
            // takes words.
            if ((flags & 1) == 0 && ld32(self + L::kLinkedId) == 0xFFFFFFFFu) {
              float y = gy + ldf32(guest_data::FloatThree);
              c.icall_cdecl(site(9), guest_addr::CreateLinkedObject41000176, ld32(self + RegisteredObject::kSerialId),
                            ld32(gp + Vec4::kX), std::bit_cast<uint32_t>(y), ld32(gp + Vec4::kZ), ld32(gp + Vec4::kW));
              st32(self + L::kLinkedId, c.g_eax);
            }
          } else {
            st8(self + L::kFlag, 0);
          }
        } else if (body == G::kMode1) {
          c.icall_this(site(10), guest_addr::LinkFlagObjectB_PollTimerButton, self);
        } else if (body == G::kMode2 || body == G::kMode3) {
          bool two = body == G::kMode2;
          // The test has to come right before the comparison, as gates of both modes share
          // GateCountFlag.
          c.icall_this(site(11), guest_addr::TestProgressFlag, guest_data::ProgressFlags, two ? 0x440000DBu : 0x440000D9u,
                       guest_data::GateCountFlag);
          uint32_t count = frame_count(c, site, 12);
          // In mode 3 a count of 24 with the flag set starts timer B; with 23 and flag 8 clear the
          // gate stays on offer and starts nothing.
          if ((count >= (two ? 40u : 24u) || (flags & 8)) && ld32(guest_data::GateCountFlag) != 0)
            c.icall_this(site(13), two ? guest_addr::LinkFlagObjectB_StartTimerA : guest_addr::LinkFlagObjectB_StartTimerB, self);
          else
            st8(self + L::kFlag, 1);
        } else {
          c.ijump(target);
          return;
        }
      }
      // The question belongs to gates with flag 1 and without 2. It is asked when the gate is on
      // offer and the button is free, and the message latch keeps it from being asked again on
      // each frame.
      if (ld8(self + L::kFlag) && !ld8(self + L::kButtonLatch) && (flags & 3) == 1 && ld8(self + L::kMessageLatch)) {
        // The second text is the default. A 0x8000 gate takes the first text instead when its
        // linked object exists, the object's first progress flag is set and the second is not.
        uint32_t text = ld32(self + L::kSecondText);
        if (flags & 0x8000) {
          c.icall_this(site(14), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, 0x4100017Fu, 0x42000001u, 0u, 0u);
          uint32_t linked = c.g_eax;
          if (linked != 0 && frame_flag_set(c, site, 15, ld32(linked + F::kLinkedProgressA)) &&
              !frame_flag_set(c, site, 16, ld32(linked + F::kLinkedProgressB)))
            text = ld32(self + L::kText);
        }
        c.icall_this(site(17), guest_addr::ScreenGroup_AskQuestion, screen, text, 0u);
        st8(self + L::kMessageLatch, 0);
        // The character is moved to the gate's point and held by the record bits while the
        // question is open; the update clears those bits on a refusal or at the release.
        c.icall_this(site(18), guest_addr::SceneObject_SetPosition, s, gp);
        frame_mark_record(frame_record(ac), true);
      }
      // Once the gate is off offer or the button is latched, the question may be asked again. The
      // screen member is reset in the same step, which happens once because the latch is then 1.
      if ((!ld8(self + L::kFlag) || ld8(self + L::kButtonLatch)) && !ld8(self + L::kMessageLatch)) {
        st8(self + L::kMessageLatch, 1);
        c.icall_this(site(19), guest_addr::ScreenObject_ResetMember508, screen);
      }
    } else if (ld8(self + L::kFlag)) {
      c.icall_this(site(20), guest_addr::ScreenGroup_IsCaptionShowing, screen);
      if (c.al() != 0) c.icall_this(site(21), guest_addr::ScreenObject_ResetMember508, screen);
      st8(self + L::kFlag, 0);
    }
  }
  // The linked object is told on each frame whether the gate is on offer. A latched button counts
  // as not on offer, whatever kFlag says.
  if ((flags & 1) == 0)
    c.icall_cdecl(site(22), guest_addr::CallObjectSlot480ById, ld32(self + L::kLinkedId),
                  ld8(self + L::kButtonLatch) ? 0u : static_cast<uint32_t>(ld8(self + L::kFlag)));
  c.g_eax = 2;
  c.ret(0);
}
