// Character A's per-frame routine: input, the behaviour step, movement, the object query, the
// ground tilt, the mode sub-object's step, the model target, two progress countdowns and the
// camera feed.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_a/character_a.h"
#include "title/game/character_a/frame_update.h"
#include "title/game/object_core/game_object.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace F = CharacterAFrame;

inline constexpr uint32_t kFrameTrackMode = 3;
inline constexpr uint32_t kFrameAnglesMode = 4;
// Both dispatches call this same slot; they differ in which case block the jump table names.
inline constexpr uint32_t kFrameModeStepSlot = 7;
inline constexpr uint32_t kFrameModeCount = 8;
inline constexpr int32_t kFrameNoAttachment = -1;
// Returned when the attachment list is empty, in contrast to the 2 that marks a completed frame.
inline constexpr uint32_t kFrameResult = 2;
inline constexpr uint32_t kFrameStateLocked = 15;
inline constexpr uint32_t kFrameStatePaused = 2;
inline constexpr uint32_t kFrameAttachNone = 4;  // an attachment-list head of 4 names no item
inline constexpr float kSpeedTarget = 0.2f;
inline constexpr float kFeedCap = 0.2f;

// Six class-0x06 keys, in the order they are always handled.
inline constexpr uint32_t kCountdownKeys[6] = {0x0600009D, 0x060000A0, 0x060000CB,
                                               0x060000C9, 0x060000CC, 0x060000CA};
inline constexpr uint32_t kKeyPackage = 0x01000004;
// The entries countdown 1 and countdown 2 add for the keys (alternating by key).
inline constexpr uint32_t kCountdown1Entries[2] = {0x0600009F, 0x060000A2};
// Paired by position with the countdown 1 entries: key 0x0600009D gets 0x0600009F from countdown 1
// and 0x0600009E from countdown 2.
inline constexpr uint32_t kCountdown2Entries[2] = {0x0600009E, 0x060000A1};
inline constexpr uint32_t kCountdownSound = 0x1AF0061F;
inline constexpr uint32_t kCompanionType = 0x01000040;
inline constexpr uint32_t kCompanionRecord = 0x040001E9;
inline constexpr uint32_t kCompanionPoint = 0x1000003A;
inline constexpr uint32_t kFrameObjectRemove = 0x20;

// The mode sub-objects the two dispatches reach, by the offset of each case block from the
// routine's entry; the fifth block of each calls nothing.
struct FrameModeCase {
  // Byte distance of the case block from the routine's entry, so a table word is compared after
  // subtracting the entry address.
  uint32_t block;
  // Offset of the sub-object inside the character; it is embedded, so adding this to self gives
  // the object to call.
  uint32_t member;
};
inline constexpr FrameModeCase kDispatchA[] = {{0x127, CharacterA::kModeDefault},
                                               {0x143, CharacterA::kMode2},
                                               {0x15F, CharacterA::kMode4},
                                               {0x17B, CharacterA::kModeLarge}};
inline constexpr uint32_t kDispatchANone = 0xA20;
inline constexpr FrameModeCase kDispatchB[] = {{0x40E, CharacterA::kModeDefault},
                                               {0x41F, CharacterA::kMode2},
                                               {0x427, CharacterA::kMode4},
                                               {0x438, CharacterA::kModeLarge}};
inline constexpr uint32_t kDispatchBNone = 0x443;

void frame_or32(uint32_t addr, uint32_t bits) { st32(addr, ld32(addr) | bits); }
void frame_and32(uint32_t addr, uint32_t mask) { st32(addr, ld32(addr) & mask); }

// Runs the mode step the table word names; false for a word that names no block here.
bool frame_mode_dispatch(GuestContext& c, uint32_t ret, uint32_t self, uint32_t entry,
                         uint32_t target, const FrameModeCase (&cases)[4], uint32_t none) {
  // Unsigned subtraction: a word below the entry wraps to a huge offset and matches no block. A
  // target of entry + 0x143 in the first dispatch gives 0x143 and selects kMode2.
  uint32_t offset = target - entry;
  // The empty block counts as handled, so the caller carries on instead of jumping.
  if (offset == none) return true;
  for (const FrameModeCase& k : cases) {
    if (offset == k.block) {
      c.vcall(ret, self + k.member, kFrameModeStepSlot);
      return true;
    }
  }
  return false;
}

void frame_remove_keys(GuestContext& c, uint32_t ret, uint32_t self) {
  for (uint32_t key : kCountdownKeys) {
    // The six calls share one return site, as the caller passes a single site for the whole run.
    c.icall_this(ret, guest_addr::KeyedArray16_RemoveKey, self + CharacterA::kKeyedArray, key);
  }
}

void frame_add_keys(GuestContext& c, uint32_t ret, uint32_t self, const uint32_t (&entries)[2]) {
  // Even positions take entries[0] and odd ones entries[1], so the order of kCountdownKeys decides
  // which entry a key receives.
  for (uint32_t i = 0; i < 6; ++i) {
    c.icall_this(ret, guest_addr::KeyedArray16_AddUnique, self + CharacterA::kKeyedArray,
                 kCountdownKeys[i], kKeyPackage, entries[i % 2]);
  }
}

}  // namespace

// The camera's fed vector: the four floats at the argument. Pops 4.
GUEST_FUNCTION(0xDCB70, Camera_SetVector820) {
  GuestVec4{c.g_ecx + F::kCameraFedVector}.copy_from(GuestVec4{c.arg(0)});
  c.ret(4);
}

// Runs one frame for the character in ecx. There are four ways out: the reduced frame, the
// mode-only path, an empty attachment list, and the full path down to the camera feed. The scene
// object and its model are used without a zero test, so both must exist beforehand.
GUEST_FUNCTION(0xE1020, CharacterA_FrameUpdate) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterA::kSceneObject);
  c.icall_this(site(1), guest_addr::Character_CommonFrameStep, self);
  // Tested after the common step, so a flag changed by that step takes effect in this same frame.
  // No result is set on this way out; eax stays as the reduced update left it.
  if ((ld32(self + CharacterA::kBehaviourFlags) & F::kReducedFrame) != 0) {
    c.icall_this(site(2), guest_addr::CharacterA_ReducedFrameUpdate, self);
    c.ret(0);
    return;
  }
  c.icall_this(site(3), guest_addr::CharacterA_UpdateSurfaceProbe, self);
  GuestVec4{self + F::kOrientationNow}.copy_from(GuestVec4{scene + SceneNode::kRotation});
  c.icall(site(4), guest_addr::ActivePadIsIdle);
  // Counts frames in a row for which the idle test answers nonzero; one zero answer restarts the
  // count.
  if (c.al() != 0) {
    st32(self + F::kAnalogFrames, ld32(self + F::kAnalogFrames) + 1);
  } else {
    st32(self + F::kAnalogFrames, 0);
  }
  {
    GuestLocal code(c, 4, 4);
    c.icall_this(site(5), guest_addr::AssetManager_LocatePoint, guest_data::AssetManager,
                 code.addr(), scene + SceneNode::kPosition);
    // The code is read through the pointer in eax, not from the local directly, so this must run
    // before another call replaces eax and while the local is still alive.
    st16(scene + SceneObject::kLocationCode, ld16(c.g_eax));
  }
  c.vcall(site(6), self, 136);
  c.icall_this(site(7), guest_addr::Character_UpdateActionMasks, self);
  c.icall_this(site(8), guest_addr::Character_RecordInputSample, self);
  frame_and32(self + F::kStateBlockFlags, ~1u);
  c.icall_this(site(9), guest_addr::Character_TestFlags, self, F::kModeOnly);
  // Loading the model does not touch eax, so the test below still sees the answer of
  // Character_TestFlags.
  uint32_t model = ld32(scene + SceneObject::kLinkB);
  if (c.g_eax != 0) {
    // Mode-only path.
    st8(model + CharacterA::kModelFlags8, ld8(model + CharacterA::kModelFlags8) | 0x01);
    st8(model + CharacterA::kModelFlags8, ld8(model + CharacterA::kModelFlags8) | 0x02);
    st8(model + F::kModelFlags9, ld8(model + F::kModelFlags9) & ~0x04);
    stf32(model + F::kModelFloat124, 0.0f);
    c.vcall(site(10), self, CharacterA::kSlotDispatch, 0u, 0u);
    uint32_t m = ld32(guest_data::GameProgressRecord + GameProgressRecord::kMode);
    // Mode 0 wraps to 0xFFFFFFFF and fails this test, as does a mode above 8. Modes 1 to 8 use
    // table words 0 to 7, so mode 8 reads byte offset 28.
    if (m - 1u <= kFrameModeCount - 1u) {
      uint32_t target = ld32(guest_data::CharacterA_FrameUpdate_JumpTableA + 4 * (m - 1u));
      if (!frame_mode_dispatch(c, site(11), self, site.entry, target, kDispatchA,
                               kDispatchANone)) {
        // A word naming none of the known blocks is still followed as a guest address. Control
        // leaves for good, so no result is set and no return is made here.
        c.ijump(target);
        return;
      }
    }
    c.g_eax = kFrameResult;
    c.ret(0);
    return;
  }
  // Taken a second time because several calls have run since the first copy; the mode-only path
  // above keeps the earlier one.
  GuestVec4{self + F::kOrientationNow}.copy_from(GuestVec4{scene + SceneNode::kRotation});
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  // The first attachment is found by subtracting 4 from the head, so a head of 4 would give
  // address 0 and has to be turned away together with 0.
  if (head == 0 || head == kFrameAttachNone) {
    c.g_eax = static_cast<uint32_t>(kFrameNoAttachment);
    c.ret(0);
    return;
  }
  uint32_t first = head - 4;
  // The position is zeroed and the world flag cleared before the motion query reads this
  // attachment.
  guest_fill32(first + SceneNode::kPosition, 0, 4);
  st8(first + SceneNode::kWorldValid, 0);
  {
    GuestLocal out(c, 32, 4);
    GuestLocal angles(c, 16, 4);
    GuestLocal v(c, 16, 4);
    // The 32 bytes hold two vectors: the first becomes the local velocity, the second goes to
    // Transform_GetAngles to be turned into a rotation step.
    c.icall_this(site(12), guest_addr::AnimatedModel_QueryMotion, first, out.addr(), kFrameTrackMode,
                 kFrameTrackMode);
    GuestVec4{self + F::kLocalVelocity}.copy_from(GuestVec4{out.addr()});
    // The rotation is read before the next call, so the sums below build on the values held at
    // this point.
    float r0 = ldf32(scene + SceneNode::kRotation + Vec4::kX);
    float r1 = ldf32(scene + SceneNode::kRotation + Vec4::kY);
    float r2 = ldf32(scene + SceneNode::kRotation + Vec4::kZ);
    float r3 = ldf32(scene + SceneNode::kRotation + Vec4::kW);
    c.icall_this(site(13), guest_addr::Transform_GetAngles, out.addr() + 16, angles.addr(),
                 kFrameAnglesMode);
    GuestVec4 a{angles.addr()};
    // The addition is done in double, rounded by fprec to the guest's precision setting and then
    // narrowed to float; adding plain floats could differ in the last bit.
    stf32(v.addr() + Vec4::kX, static_cast<float>(c.fprec(double(r0) + double(a.get(0)))));
    stf32(v.addr() + Vec4::kY, static_cast<float>(c.fprec(double(r1) + double(a.get(1)))));
    stf32(v.addr() + Vec4::kZ, static_cast<float>(c.fprec(double(r2) + double(a.get(2)))));
    stf32(v.addr() + Vec4::kW, static_cast<float>(c.fprec(double(r3) + double(a.get(3)))));
    c.icall_this(site(14), guest_addr::SceneObject_SetVector216, scene, v.addr());
  }
  st32(self + F::kAccumB + Vec4::kW, 0);
  st32(self + F::kAccumB + Vec4::kZ, 0);
  st32(self + F::kAccumB + Vec4::kY, 0);
  st32(self + F::kAccumB + Vec4::kX, 0);
  // The opposite of the mode-only path, which sets these two bits, so the model leaves that
  // condition on the first full frame.
  st8(model + CharacterA::kModelFlags8, ld8(model + CharacterA::kModelFlags8) & ~0x01);
  st8(model + CharacterA::kModelFlags8, ld8(model + CharacterA::kModelFlags8) & ~0x02);
  st8(model + F::kModelFlags9, ld8(model + F::kModelFlags9) & ~0x02);
  c.icall_this(site(15), guest_addr::Character_SetModelFlag, self, 0u, 0u);
  // Clearing comes first, so a bit present in both masks would end up set.
  st32(self + CharacterA::kControlFlags,
       (ld32(self + CharacterA::kControlFlags) & ~F::kMoveSkip) | F::kMoveBits);
  c.icall_this(site(16), guest_addr::Character_SetQueryMasks, self, 0u, 0u);
  // The mask drops bits 2 and 3 and keeps the others: 0xFF becomes 0xF3.
  st8(first + SceneNode::kTransformFlags, ld8(first + SceneNode::kTransformFlags) & 0xF3);
  c.icall_this(site(17), guest_addr::Character_SetWord1720, self, kSpeedTarget, 0u);
  // State 15 skips these four steps. Mode selection is among them and can change the mode word,
  // which is why the later dispatch reads that word afresh.
  if (ld32(self + CharacterA::kBehaviourState) != kFrameStateLocked) {
    c.vcall(site(18), self, 135);
    c.icall_this(site(19), guest_addr::Character_FrameStepC8230, self);
    c.icall_this(site(20), guest_addr::CharacterA_SelectModeFromPad, self);
    c.icall_this(site(21), guest_addr::CharacterA_ModelFlagsStep, self);
  }
  c.icall_this(site(22), guest_addr::Character_GetDelayedStick, self,
               self + F::kDelayedStickAngle, self + F::kDelayedStickMagnitude);
  c.vcall(site(23), self, CharacterA::kSlotDispatch, 0u, 0u);
  // Repeats on each full frame while the bit is set, and comes before the state test below, which
  // therefore sees the state this call leaves.
  if ((ld8(guest_data::GameStateFlags) & F::kPauseForcesState2) != 0) {
    c.icall_this(site(24), guest_addr::Character_SetBehaviourState, self, kFrameStatePaused, 0u, 0u);
  }
  c.icall_this(site(25), guest_addr::CharacterA_UpdateSlotEmitters, self);
  c.icall_this(site(26), guest_addr::Character_FrameStepC6F10, self, 0u);
  // The state is loaded again instead of reusing the earlier test, since the calls in between, the
  // state change above among them, may have altered it.
  if (ld32(self + CharacterA::kBehaviourState) != kFrameStateLocked) {
    c.icall_this(site(27), guest_addr::Character_QueryObjects, self);
  }
  c.icall_this(site(28), guest_addr::CharacterA_GroundTiltStep, self);
  // The active character's companion follows the first attachment.
  c.icall_this(site(29), guest_addr::Character_GetSecondAttachment,
               ld32(guest_data::ActiveCharacter));
  uint32_t second = c.g_eax;
  // The lookup uses the active character, which need not be self, while the position and rotation
  // handed over come from self's first attachment.
  if (second != 0) {
    c.icall_this(site(30), guest_addr::SceneObject_SetPosition, second,
                 first + SceneNode::kPosition);
    GuestLocal copy(c, 16, 4);
    GuestVec4{copy.addr()}.copy_from(GuestVec4{first + SceneNode::kRotation});
    c.icall_this(site(31), guest_addr::SceneObject_SetVector216, second, copy.addr());
  }
  // Read again after pad selection, so a mode chosen this frame gets its step in the same frame.
  uint32_t m = ld32(guest_data::GameProgressRecord + GameProgressRecord::kMode);
  if (m - 1u <= kFrameModeCount - 1u) {
    uint32_t target = ld32(guest_data::CharacterA_FrameUpdate_JumpTableB + 4 * (m - 1u));
    if (!frame_mode_dispatch(c, site(32), self, site.entry, target, kDispatchB, kDispatchBNone)) {
      c.ijump(target);
      return;
    }
  }
  // Cleared after the mode step, so that step can still see the values gathered earlier in the
  // frame.
  st32(self + F::kLastEventId, 0);
  st32(self + F::kRequestFlags, 0);
  // Copied this late so that the steps above could still compare against the previous orientation.
  GuestVec4{self + F::kOrientationPrev}.copy_from(GuestVec4{self + F::kOrientationNow});
  c.icall_this(site(33), guest_addr::Character_SetFlag1356Bit5, self, 0u);
  uint32_t flags = ld32(self + CharacterA::kControlFlags);
  // Both bits go together, but only when the input bit is set; kLinked alone is left standing.
  if ((flags & F::kInputBlocked) != 0) {
    st32(self + CharacterA::kControlFlags, flags & ~(F::kInputBlocked | F::kLinked));
  }
  // The inverse of the per-frame step that countdown 1 subtracts: with 1.0 and a step of 0.5 the
  // scale is 2.0.
  stf32(self + F::kFrameRateScale,
        static_cast<float>(c.fprec(double(ldf32(guest_data::FloatOne)) /
                                   double(ldf32(guest_data::BaseOverFrameRate)))));
  c.icall_this(site(34), guest_addr::CharacterA_UpdateAttachmentTrack, self);
  c.icall_this(site(35), guest_addr::Character_FrameStepC6530, self);
  c.icall_this(site(36), guest_addr::LinkedEntry_Update, self + CharacterA::kLinkedEntry, first);
  c.icall_this(site(37), guest_addr::CharacterA_UpdateCameraOwnerSetting, self);

  // Countdown 1.
  float t0 = ldf32(guest_data::FloatZero);
  // This is the address of the bits, not their value, so each later test reads memory again and
  // sees bits cleared in between.
  uint32_t derived = guest_data::ProgressDerivedBits;
  if ((ld32(derived) & F::kDerivedCountdown1) == 0) {
    frame_and32(self + CharacterA::kControlFlags, ~F::kCountdownSound);
  } else {
    // A start of 0.5 with a step of 0.25 gives 0.25, then 0.0, then -0.25. Only the negative value
    // ends the countdown, so the frame that reaches exactly zero still counts as running.
    float t = static_cast<float>(c.fprec(double(ldf32(guest_data::ProgressCountdown1)) -
                                         double(ldf32(guest_data::BaseOverFrameRate))));
    // Removed on each frame of the countdown, whether it ends or goes on; the running branch adds
    // them back with this countdown's entries.
    frame_remove_keys(c, site(38), self);
    if (t < t0) {
      frame_and32(self + CharacterA::kControlFlags, ~F::kCountdownSound);
      frame_and32(derived, ~F::kDerivedCountdown1);
    } else {
      frame_add_keys(c, site(39), self, kCountdown1Entries);
      // The control flag remembers that the sound was started, so it starts once per countdown; it
      // is cleared when the countdown ends or its bit is off.
      if ((ld32(self + CharacterA::kControlFlags) & F::kCountdownSound) == 0) {
        c.icall_cdecl(site(40), guest_addr::Sound_StartAtObject, kCountdownSound, scene);
      }
      frame_or32(self + CharacterA::kControlFlags, F::kCountdownSound);
    }
    // A NaN t is kept, as the title's compare lets it through.
    stf32(guest_data::ProgressCountdown1, (t0 < t || std::isnan(t)) ? t : 0.0f);
  }

  // Countdown 2.
  if ((ld32(derived) & F::kDerivedCountdown2) != 0) {
    // The serial is looked up each frame, so a companion that has vanished shows up as zero and
    // can be created anew.
    c.icall_this(site(41), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + CharacterA::kCompanionSerial), 0u);
    uint32_t o = c.g_eax;
    float left = ldf32(guest_data::GameProgressRecord + F::kProgressCountdown2);
    // This countdown is only read here, not reduced, and unlike the first it ends at exactly zero
    // as well as below it.
    if (left <= t0) {
      frame_remove_keys(c, site(42), self);
      frame_and32(derived, ~F::kDerivedCountdown2);
      if (o != 0) {
        // The object is not destroyed on the spot; it is flagged, and the serial is dropped so the
        // next lookup no longer finds it.
        frame_or32(o + GameObject::kFlags, kFrameObjectRemove);
        st32(self + CharacterA::kCompanionSerial, 0);
      }
    } else if (o == 0) {
      // Keys are added only on frames without a companion. If creation or binding fails the serial
      // stays unchanged, so the attempt is made again on the next frame that finds none.
      frame_add_keys(c, site(43), self, kCountdown2Entries);
      GuestVec4 pos{scene + SceneNode::kPosition};
      // The position is passed as raw words, so its float bits reach the callee unconverted.
      c.icall_cdecl(site(44), guest_addr::CreateTypedObject, kCompanionType, kCompanionRecord,
                    ld32(pos.at(0)), ld32(pos.at(1)), ld32(pos.at(2)), ld32(pos.at(3)), 0u, 0u,
                    0u, 0u, 0u, 1.0f);
      uint32_t n = c.g_eax;
      if (n != 0) {
        c.icall_this(site(45), guest_addr::SpawnedObject_BindToObjectById, n,
                     ld32(self + F::kSerialId), kCompanionPoint, 0u, 0u);
        if (c.al() != 0) {
          st32(self + CharacterA::kCompanionSerial, ld32(n + F::kSerialId));
        } else {
          // An object that could not be bound would not follow the character, so it is flagged for
          // removal and its serial is not kept.
          frame_or32(n + GameObject::kFlags, kFrameObjectRemove);
        }
      }
    }
  }
  frame_and32(self + CharacterA::kControlFlags, ~F::kClearAt400);

  // Camera feed.
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  // The owner is tested before its camera field is read; without an owner or a camera the whole
  // feed is skipped.
  uint32_t cam = owner == 0 ? 0 : ld32(owner + F::kOwnerCamera);
  if (cam != 0) {
    float t2 = ldf32(guest_data::FloatTenThousandth);
    c.icall_this(site(46), guest_addr::Character_HasLink908Or912, self);
    if (c.al() != 0) {
      float cap = ldf32(model + F::kModelFloat180);
      // With a link but too small a cap nothing is fed, and the camera keeps its earlier vector
      // and flag. Only the last branch below switches the feed off.
      if (cap > t2) {
        // dy stays on the x87 stack for its tests; the feed stores the chosen value.
        double dy = c.fprec(double(ldf32(scene + SceneNode::kPosition + Vec4::kY)) -
                            double(ldf32(model + F::kModelVector76 + Vec4::kY)));
        double y = dy;
        if (dy > double(ldf32(guest_data::Float_2F61A0))) {
          y = kFeedCap;
        } else if (dy < double(t0)) {
          y = 0.0;
        }
        // Picks the smaller of cap and y: a cap of 0.15 against 0.2 feeds 0.15. A NaN difference
        // passes both tests above and fails this compare, so the cap is fed.
        float v = static_cast<float>(double(cap) > y ? y : double(cap));
        GuestLocal feed(c, 16, 4);
        GuestVec4 f{feed.addr()};
        f.set(0, 0.0f);
        f.set(1, v);
        f.set(2, 0.0f);
        f.set(3, 0.0f);
        c.call_this(site(47), Camera_SetVector820, cam, feed.addr());
        frame_or32(cam + F::kCameraFlags904, F::kCameraFeedOn);
      }
    } else if ((ld32(self + CharacterA::kControlFlags) & F::kFeedFromObject) != 0) {
      c.icall_this(site(48), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                   ld32(self + F::kFeedObjectSerial), 0u);
      uint32_t o = c.g_eax;
      // The zero test must stand first, as the last condition reads from the object. The two
      // serials also have to agree before its vector is used.
      if (o != 0 && ld32(self + F::kFeedObjectSerial) == ld32(self + F::kFeedObjectSerial2) &&
          ldf32(o + F::kFeedVector + Vec4::kY) > t2) {
        GuestLocal feed(c, 16, 4);
        GuestVec4{feed.addr()}.copy_from(GuestVec4{o + F::kFeedVector});
        c.call_this(site(49), Camera_SetVector820, cam, feed.addr());
        frame_or32(cam + F::kCameraFlags904, F::kCameraFeedOn);
      }
    } else {
      // Neither source applies, so the flag is dropped and a zero vector replaces whatever was fed
      // before.
      frame_and32(cam + F::kCameraFlags904, ~F::kCameraFeedOn);
      GuestLocal feed(c, 16, 4);
      guest_fill32(feed.addr(), 0, 4);
      c.call_this(site(50), Camera_SetVector820, cam, feed.addr());
    }
  }
  // Cleared on the full path only, after the camera feed; the earlier returns leave this bit as it
  // was.
  frame_and32(self + CharacterA::kControlFlags, ~F::kClearAt200);
  st8(scene + SceneObject::kVisibility, 0);
  c.g_eax = kFrameResult;
  c.ret(0);
}
