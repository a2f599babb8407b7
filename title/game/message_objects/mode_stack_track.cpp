// The mode-stack object's tracking step: a target point that patrols a closed path round the
// object or chases the character, handed to the controller every frame, under an animation chain
// that makes two linked objects, a following sound and a marker on the point.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/mode_stack_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/platform.h"

namespace {
namespace M = ModeStackObject;
namespace TR = ModeStackTrack;

// The event stays in the object until someone clears it. The opening and running branches zero it
// before they request the next animation, as the old event would otherwise count as the end of the
// new one. The closing branch leaves it in place when it goes on to the next mode.
bool mode_stack_track_ended(uint32_t self) {
  return ld32(self + GameObject::kEventId) == ModeStackModes::kEventAnimationEnded;
}

// The step of the point along a direction: (d x speed) x frame.
double mode_stack_track_step(GuestContext& c, double d) {
  // With a speed of 2 and a frame factor of 0.5, a unit direction moves the point by 1. Both
  // products are rounded by the precision helpers, so changing their order can change the last
  // bit.
  return c.fprec_mul(c.fprec_mul(d, ldf32(guest_data::Float_317984)), ldf32(guest_data::BaseOverFrameRate));
}

// The patrol: the next path point once this one is reached, a normalised step towards it, and
// the path position taken into the world through the object's rotation.
void mode_stack_patrol(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t scene, float p[4]) {
  // One constant has two uses: the limit for the squared distance, and the numerator when the
  // direction is normalised.
  double reach = ldf32(guest_data::FloatOne);
  uint32_t i = ld32(self + M::kPathIndex);
  auto row = [](uint32_t index) { return guest_data::ModeStackObject_PathTable + ModeStackPathRow::kSize * index; };
  double a = c.fprec_sub(ldf32(self + M::kPathPosition + ModeStackPathRow::kFirst), ldf32(row(i) + ModeStackPathRow::kFirst));
  double b = c.fprec_sub(ldf32(self + M::kPathPosition + ModeStackPathRow::kSecond), ldf32(row(i) + ModeStackPathRow::kSecond));
  // The distance is compared as a square, and a point exactly at the limit does not count as
  // reached. At most one path point is passed in a frame.
  if (c.fprec_add(c.fprec_mul(a, a), c.fprec_mul(b, b)) < reach) {
    i = i + 1;
    if (i == ModeStackPathRow::kRows) i = 0;
    st32(self + M::kPathIndex, i);
  }
  // The difference is taken again because the index may have moved on; the step must head for the
  // new point.
  double dx = c.fprec_sub(ldf32(row(i) + ModeStackPathRow::kFirst), ldf32(self + M::kPathPosition + ModeStackPathRow::kFirst));
  double dz = c.fprec_sub(ldf32(row(i) + ModeStackPathRow::kSecond), ldf32(self + M::kPathPosition + ModeStackPathRow::kSecond));
  double q = c.fprec_add(c.fprec_mul(dz, dz), c.fprec_mul(dx, dx));
  if (q >= static_cast<double>(ldf32(guest_data::FloatZero))) {
    double len = c.fprec_sqrt(q);
    // A very short difference is used as it is, which avoids dividing by a length close to zero.
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
      double s = c.fprec_div(reach, len);
      dx = c.fprec_mul(dx, s);
      dz = c.fprec_mul(dz, s);
    }
  }
  uint32_t first = self + M::kPathPosition + ModeStackPathRow::kFirst;
  uint32_t second = self + M::kPathPosition + ModeStackPathRow::kSecond;
  // The stored path position is advanced first, and the world point below is built from the stored
  // floats, so the rounding of the store is part of the result.
  stf32(first, static_cast<float>(c.fprec_add(ldf32(first), mode_stack_track_step(c, dx))));
  stf32(second, static_cast<float>(c.fprec_add(ldf32(second), mode_stack_track_step(c, dz))));
  GuestLocal matrix(c, Matrix4::kSize, 16);
  GuestLocal local(c, Vec4::kSize);
  GuestLocal out(c, Vec4::kSize);
  stf32(local + Vec4::kX, ldf32(first));
  st32(local + Vec4::kY, 0);
  // The path's second coordinate carries a fixed offset that is removed before the rotation. The
  // chase adds the same offset when it converts back, and the two must stay in step or the point
  // would jump when the modes of movement change.
  stf32(local + Vec4::kZ, static_cast<float>(c.fprec_sub(ldf32(second), ldf32(guest_data::Float_2F1A28))));
  st32(local + Vec4::kW, 0);
  c.icall_this(site(1), guest_addr::BuildRotationMatrix, matrix.addr(), scene + SceneObjectApi::kRotation, TR::kRotationMode);
  c.icall_std(site(2), guest_addr::Xgx_VectorTransform, out.addr(), local.addr(), matrix.addr());
  for (uint32_t k = 0; k < 4; ++k) {
    p[k] = static_cast<float>(c.fprec_add(ldf32(out + 4 * k), ldf32(scene + SceneObjectApi::kPosition + 4 * k)));
  }
}

// The chase: a step from the stored point towards the character on the ground; the path
// position follows the new point back into the object's frame.
void mode_stack_chase(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t scene, uint32_t character, float p[4]) {
  uint32_t ch = ld32(character + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  double k0 = ldf32(guest_data::FloatZero);
  // The difference to the character stays on the x87 stack through the direction into the step.
  double d[4];
  for (uint32_t k = 0; k < 4; ++k) d[k] = c.fprec_sub(ldf32(ch + 4 * k), ldf32(self + M::kTargetPoint + 4 * k));
  // The height difference d[1] is left out, so a character high above the point does not shorten
  // the step on the ground. The fourth component does take part.
  double q = c.fprec_add(c.fprec_add(c.fprec_mul(d[0], d[0]), c.fprec_mul(d[2], d[2])), c.fprec_mul(d[3], d[3]));
  // The zero in the height keeps the new point at the height of the stored one.
  double dir[4] = {d[0], 0.0, d[2], d[3]};
  if (q >= k0) {
    double len = c.fprec_sqrt(q);
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
      double s = c.fprec_div(ldf32(guest_data::FloatOne), len);
      dir[0] = c.fprec_mul(d[0], s);
      dir[1] = c.fprec_mul(k0, s);
      dir[2] = c.fprec_mul(d[2], s);
      dir[3] = c.fprec_mul(d[3], s);
    }
  }
  // For a point at (100, 5, 200) and a character at (103, 50, 204) the length is 5 and the
  // direction (0.6, 0, 0.8); a step of 1 gives (100.6, 5, 200.8).
  for (uint32_t k = 0; k < 4; ++k) {
    p[k] = static_cast<float>(c.fprec_add(ldf32(self + M::kTargetPoint + 4 * k), mode_stack_track_step(c, dir[k])));
  }
  GuestLocal matrix(c, Matrix4::kSize, 16);
  GuestLocal negated(c, Vec4::kSize);
  GuestLocal local(c, Vec4::kSize);
  GuestLocal out(c, Vec4::kSize);
  for (uint32_t k = 0; k < 4; ++k) {
    // Negated angles turn the world offset back into the object's frame. Keeping the path position
    // current here lets a later patrol go on from where the chase stopped.
    stf32(negated + 4 * k, -ldf32(scene + SceneObjectApi::kRotation + 4 * k));
    stf32(local + 4 * k, static_cast<float>(c.fprec_sub(p[k], ldf32(scene + SceneObjectApi::kPosition + 4 * k))));
  }
  c.icall_this(site(3), guest_addr::BuildRotationMatrix, matrix.addr(), negated.addr(), TR::kRotationMode);
  c.icall_std(site(4), guest_addr::Xgx_VectorTransform, out.addr(), local.addr(), matrix.addr());
  st32(self + M::kPathPosition + ModeStackPathRow::kFirst, ld32(out + Vec4::kX));
  stf32(self + M::kPathPosition + ModeStackPathRow::kSecond,
        static_cast<float>(c.fprec_add(ldf32(out + Vec4::kZ), ldf32(guest_data::Float_2F1A28))));
}

// A linked object at an attachment point: made when missing, moved there and handed the point.
void mode_stack_track_link(GuestContext& c, uint32_t query_ret, uint32_t make_ret, uint32_t move_ret, uint32_t self,
                           uint32_t scene, uint32_t key, uint32_t field, const float p[4]) {
  GuestLocal node(c, TR::kQueryRecordSize);
  c.icall_this(query_ret, guest_addr::SceneObject_QueryAttachments, scene, key, node.addr(), 0u, 0u);
  // Without an attachment point nothing is made or moved in this frame, and an object linked
  // earlier stays where it was.
  if (c.g_eax == 0) return;
  if (ld32(self + field) == 0) {
    c.icall_this(make_ret, guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, TR::kLinkKey41, TR::kLinkKey42,
                 node.addr(), 0u, 0u);
    // The result is stored even when it is 0. The field then still reads as empty and creation is
    // tried again in the next frame.
    st32(self + field, c.g_eax);
  }
  uint32_t linked = ld32(self + field);
  if (linked == 0) return;
  // The first four words of the query record are the position, passed by value as raw words.
  c.icall_this(move_ret, guest_addr::Object_SetModelPosition, linked, ld32(node.addr()), ld32(node + Vec4::kY),
               ld32(node + Vec4::kZ), ld32(node + Vec4::kW));
  for (uint32_t k = 0; k < 4; ++k) stf32(linked + ModeStackLinked::kPoint + 4 * k, p[k]);
}

void mode_stack_store_point(uint32_t self, const float p[4]) {
  for (uint32_t k = 0; k < 4; ++k) stf32(self + M::kTargetPoint + 4 * k, p[k]);
}
}  // namespace

// EAX: what the proximity trigger answers, or what the follow-on switch answers in the frame that
// ends the mode. Without an active character the point patrols.
GUEST_FUNCTION(0xBA660, ModeStackObject_StepTrackTargetPoint) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_cdecl(site(5), guest_addr::DistanceSquaredFromActiveCharacter, self + M::kTargetPoint, 0.0f);
  // The distance comes back on the FPU stack and has to be popped, or the stack would fill up over
  // the frames.
  double d = c.fpop();
  float p[4];
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // The limit is for the squared distance and is itself inside the chase range. A null character
  // must not reach the chase, which reads through the pointer.
  if (d <= static_cast<double>(ldf32(guest_data::Float_2F0DA4)) && character != 0) {
    mode_stack_chase(c, site, self, scene, character, p);
  } else {
    mode_stack_patrol(c, site, self, scene, p);
  }
  {
    GuestLocal point(c, Vec4::kSize);
    for (uint32_t k = 0; k < 4; ++k) stf32(point + 4 * k, p[k]);
    c.icall_this(site(6), guest_addr::GameObject_SetControllerTarget, self, point.addr(), 1u);
  }
  uint32_t animation = ld32(self + GameObject::kCurrentAnimation);
  // Asking also ticks the timer, so the place of this call in a condition matters. The running
  // branch ticks it in each frame, while the closing branch does so only after the animation has
  // ended.
  auto timer_running = [&](uint32_t ret) {
    c.icall_this(ret, guest_addr::CountdownTimer_TickRunning, self + M::kModeTimer);
    return c.al() != 0;
  };
  if (animation == TR::kAnimOpen) {
    if (mode_stack_track_ended(self)) {
      st32(self + GameObject::kEventId, 0);
      c.icall_this(site(7), guest_addr::GameObject_RequestAnimation, self, TR::kAnimRun);
      GuestLocal point(c, Vec4::kSize);
      for (uint32_t k = 0; k < 4; ++k) stf32(point + 4 * k, p[k]);
      c.icall_this(site(8), guest_addr::SoundQueue_StartOnList, self + M::kActionSounds, TR::kSound, point.addr(),
                   guest_data::DefaultOrientation, 0xFFFFFFFFu, 0u);
      // The remaining time and the last clock are set together, so that the first tick counts from
      // now and not from an old clock value.
      stf32(self + M::kModeTimer + CountdownTimer::kRemaining, TR::kRunSeconds);
      st32(self + M::kModeTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      mode_stack_store_point(self, p);
    }
  } else if (animation == TR::kAnimRun) {
    // Both conditions are needed to close. When the animation ends while the timer still runs, the
    // branch below keeps the links, sound and marker going.
    if (!timer_running(site(9)) && mode_stack_track_ended(self)) {
      st32(self + GameObject::kEventId, 0);
      c.icall_this(site(10), guest_addr::GameObject_RequestAnimation, self, TR::kAnimClose);
      c.icall_this(site(11), guest_addr::ModeStackObject_ReleaseLinkedObjects, self);
    } else {
      mode_stack_track_link(c, site(12), site(13), site(14), self, scene, TR::kPointKeyA, M::kLinkedA, p);
      mode_stack_track_link(c, site(15), site(16), site(17), self, scene, TR::kPointKeyB, M::kLinkedB, p);
      c.icall_this(site(18), guest_addr::SoundList_IsAnyActive, self + M::kActionSounds);
      if (c.al() != 0) {
        GuestLocal point(c, Vec4::kSize);
        GuestLocal moved(c, Vec4::kSize);
        for (uint32_t k = 0; k < 4; ++k) {
          stf32(point + 4 * k, p[k]);
          // This is the movement since the last stored point, so it has to be worked out before
          // the new point is stored further down.
          stf32(moved + 4 * k, static_cast<float>(c.fprec_sub(p[k], ldf32(self + M::kTargetPoint + 4 * k))));
        }
        c.icall_this(site(19), guest_addr::SoundList_SendCmd30, self + M::kActionSounds, point.addr(), moved.addr());
      }
      uint32_t marker = 0;
      // The marker is remembered by its serial id and looked up again in each frame, so no pointer
      // to it is held between frames. If spawning fails the id stays at -1 and the next frame
      // tries again.
      if (ld32(self + M::kMarkerId) == 0xFFFFFFFFu) {
        c.icall_cdecl(site(20), guest_addr::SpawnTypedObjectAtObjectPosition, TR::kMarkerModel, TR::kMarkerType, scene,
                      TR::kMarkerOption);
        marker = c.g_eax;
        if (marker != 0) st32(self + M::kMarkerId, ld32(marker + RegisteredObject::kSerialId));
      } else {
        c.icall_this(site(21), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, ld32(self + M::kMarkerId), 0u);
        marker = c.g_eax;
      }
      if (marker != 0) {
        uint32_t ms = ld32(marker + RegisteredObject::kSceneObject);
        for (uint32_t k = 0; k < 4; ++k) stf32(ms + SceneObjectApi::kPosition + 4 * k, p[k]);
        // The position is written straight into the scene object, so the valid flag has to be
        // cleared by hand along with it.
        st8(ms + SceneObjectApi::kWorldValid, 0);
      }
      mode_stack_store_point(self, p);
      uint32_t a = ld32(self + M::kLinkedA);
      uint32_t b = ld32(self + M::kLinkedB);
      // A signal from either linked object ends the run early. It only empties the timer; the
      // closing itself waits for a later frame in which the animation end is also seen.
      if ((b != 0 && ld8(b + ModeStackLinked::kSignal) == 1) || (a != 0 && ld8(a + ModeStackLinked::kSignal) == 1)) {
        st32(self + M::kModeTimer + CountdownTimer::kRemaining, 0);
        st32(self + M::kModeTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      }
    }
  } else if (animation == TR::kAnimClose) {
    if (mode_stack_track_ended(self) && !timer_running(site(22))) {
      // This is a jump, not a call: ModeStackObject_AdvanceMode returns directly to this routine's
      // caller with its own EAX, and the turn and the proximity trigger are skipped for this
      // frame.
      c.g_ecx = self;
      c.ijump(guest_addr::ModeStackObject_AdvanceMode);
      return;
    }
  }
  c.icall_this(site(23), guest_addr::ModeStackObject_TurnToTarget, self);
  // This call must stay last, because its EAX is left in place as the answer of the routine.
  c.icall_this(site(24), guest_addr::ModeStackObject_TriggerWhenCharacterNear, self);
  c.ret(0);
}
