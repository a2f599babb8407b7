// The mode-stack object's event-driven step: companions kept alive or released, an object
// launched at the character, or the mode ended; and the setter of the launched object's direction.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/message_objects/mode_stack_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"

namespace {
namespace M = ModeStackObject;
namespace ME = ModeStackEvents;
}  // namespace

GUEST_FUNCTION(0xB7F10, SpawnedObject_SetVector) {
  uint32_t self = c.g_ecx;
  uint32_t v = c.arg(0);
  // Each float is pushed and popped within one turn, so the x87 stack ends as deep as it began.
  for (uint32_t i = 0; i < 4; ++i) {
    c.fpush(x87_load_f32(v + 4 * i));
    stf32(self + ModeStackLaunched::kVector + 4 * i, static_cast<float>(c.fpop()));
  }
  c.ret(4);
}

// EAX = 2, or what the follow-on switch answers when the event ends the mode.
GUEST_FUNCTION(0xB9130, ModeStackObject_StepReactToEvents) {
  uint32_t self = c.g_ecx;
  uint32_t base = guest_addr::ModeStackObject_StepReactToEvents;
  // The subtraction is unsigned, so an event below the first one wraps to a large number and a
  // single comparison rejects both sides of the range. Event 0 becomes 0xE9FFFFFC.
  uint32_t e = ld32(self + GameObject::kEventId) - ModeStackModes::kEventAnimationEnded;
  // An event outside the range counts as no reaction: it stays stored and only the turn at the end
  // runs.
  uint32_t target = base + ME::kBodyNone;
  if (e <= ME::kEventSpan) {
    target = ld32(guest_data::ModeStackObject_StepReactToEvents_JumpTable +
                  4 * ld8(guest_data::ModeStackObject_StepReactToEvents_CaseIndex + e));
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (target == base + ME::kBodyRespawn) {
    // The event is cleared before the work, as in the other reacting branches, so the next step
    // doesn't react to it again.
    st32(self + GameObject::kEventId, 0);
    for (uint32_t i = 0; i < 2; ++i) {
      uint32_t id_at = self + M::kCompanionA + 4 * i;
      c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, ld32(id_at), 0u);
      // A companion whose ID still resolves is kept; only a missing one is made again, at this
      // object's own position and rotation.
      if (c.g_eax != 0) continue;
      uint32_t pos = scene + SceneObjectApi::kPosition;
      uint32_t rot = scene + SceneObjectApi::kRotation;
      c.icall_cdecl(site(2), guest_addr::CreateTypedObject, ME::kCompanionModel, ME::kCompanionType, ld32(pos),
                    ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), ld32(rot), ld32(rot + Vec4::kY),
                    ld32(rot + Vec4::kZ), ld32(rot + Vec4::kW), ME::kCompanionOption, 1.0f);
      uint32_t made = c.g_eax;
      // The stored ID is left as it was, so a later respawn event looks it up again and retries.
      if (made == 0) continue;
      c.icall_this(site(3), guest_addr::SpawnedObject_BindToObjectById, made, ld32(self + RegisteredObject::kSerialId),
                   ld32(guest_data::ModeStackObject_CompanionKeys + 4 * i), 0u, 0u);
      // Only AL carries the answer. The new ID is stored once the bind has succeeded; otherwise
      // the new object is flagged for release and the slot keeps its old ID.
      if (c.al() != 0) {
        st32(id_at, ld32(made + RegisteredObject::kSerialId));
      } else {
        st32(made + GameObject::kFlags, ld32(made + GameObject::kFlags) | EventObjectBase::kReleaseSpawned);
      }
    }
  } else if (target == base + ME::kBodyNone) {
  } else if (target == base + ME::kBodyRelease) {
    st32(self + GameObject::kEventId, 0);
    for (uint32_t i = 0; i < 2; ++i) {
      c.icall_this(site(4), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                   ld32(self + M::kCompanionA + 4 * i), 0u);
      uint32_t found = c.g_eax;
      // The flag is added to those already set. The IDs stay in their slots, so a later respawn
      // event can tell whether the companions are still there.
      if (found != 0) st32(found + GameObject::kFlags, ld32(found + GameObject::kFlags) | EventObjectBase::kReleaseSpawned);
    }
  } else if (target == base + ME::kBodyLaunch) {
    st32(self + GameObject::kEventId, 0);
    uint32_t launched = 0;
    {
      GuestLocal pos(c, Vec4::kSize);
      GuestLocal rot(c, Vec4::kSize);
      // The factory gets the addresses of these copies, not of the scene object's own fields.
      GuestVec4{pos.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kPosition});
      GuestVec4{rot.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kRotation});
      c.icall_this(site(5), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, ME::kLaunchKey41, ME::kLaunchKey42,
                   pos.addr(), rot.addr(), 0u);
      launched = c.g_eax;
    }
    if (launched != 0) {
      GuestLocal a(c, Vec4::kSize);
      GuestLocal b(c, Vec4::kSize);
      GuestLocal v(c, Vec4::kSize);
      c.icall_this(site(6), guest_addr::Object_GetModelPosition, self, a.addr());
      uint32_t pa = c.g_eax;
      // The position is read through the returned address and copied out before the second call,
      // so that call can't disturb it.
      float av[4] = {ldf32(pa), ldf32(pa + Vec4::kY), ldf32(pa + Vec4::kZ), ldf32(pa + Vec4::kW)};
      c.icall_this(site(7), guest_addr::Object_GetModelPosition, ld32(guest_data::ActiveCharacter), b.addr());
      uint32_t pb = c.g_eax;
      float d[4];
      for (uint32_t i = 0; i < 4; ++i) d[i] = static_cast<float>(c.fprec_sub(ldf32(pb + 4 * i), av[i]));
      double k0 = ldf32(guest_data::FloatZero);
      // Height is dropped, so the launch direction is level. These unscaled values are also the
      // result when the length is too small to divide by.
      float out[4] = {d[0], 0.0f, d[2], d[3]};
      // The order of the sums is part of the result, because each step is rounded to the current
      // x87 precision. Keep it as (z² + w²) + x².
      double q = c.fprec_add(c.fprec_add(c.fprec_mul(d[2], d[2]), c.fprec_mul(d[3], d[3])), c.fprec_mul(d[0], d[0]));
      if (q >= k0) {
        double len = c.fprec_sqrt(q);
        if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
          // For d = (3, 48, 4, 0) the sum is 25, the length 5 and the factor 0.2, which gives
          // (0.6, 0, 0.8, 0).
          double s = c.fprec_div(ldf32(guest_data::FloatOne), len);
          out[0] = static_cast<float>(c.fprec_mul(d[0], s));
          out[1] = static_cast<float>(c.fprec_mul(k0, s));
          out[2] = static_cast<float>(c.fprec_mul(d[2], s));
          out[3] = static_cast<float>(c.fprec_mul(d[3], s));
        }
      }
      for (uint32_t i = 0; i < 4; ++i) stf32(v + 4 * i, out[i]);
      c.call_this(site(8), SpawnedObject_SetVector, launched, v.addr());
    }
  } else if (target == base + ME::kBodyEnd) {
    st32(self + GameObject::kEventId, 0);
    c.g_ecx = self;
    // Ends with a jump, not a call: AdvanceMode takes the object in ECX, its answer in EAX becomes
    // this step's answer, and the turn below is skipped.
    c.ijump(guest_addr::ModeStackObject_AdvanceMode);
    return;
  } else {
    c.ijump(target);
    return;
  }
  // Reached with or without a reaction, except when the mode ended or the jump table led
  // elsewhere.
  c.icall_this(site(9), guest_addr::ModeStackObject_TurnToTarget, self);
  c.g_eax = M::kGoOn;
  c.ret(0);
}
