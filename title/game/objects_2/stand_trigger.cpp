// The orbiting stand-trigger platform: set-up from its record, the orbit step about the centre
// object with its blocking tests, and the separation from the other platforms of its type.
#include "runtime/core/guest.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/stand_trigger.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/platform.h"

namespace {

// The argument and result pass through the emulated x87 stack, and the push is matched by the pop,
// so the stack depth is unchanged on return.
double stand_trigger_cos(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fcos(c);
  return c.fpop();
}

double stand_trigger_sin(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fsin(c);
  return c.fpop();
}

}  // namespace

// EAX = 2.
GUEST_FUNCTION(0x42D60, StandTriggerObject_InitFromRecord) {
  uint32_t self = c.g_ecx;
  // Defaults are stored before the scene object and record are tested, so these fields hold known
  // values even when one of the two is absent.
  st32(self + StandTriggerObject::kPhase, StandTriggerObject::kPhaseHeld);
  st32(self + StandTriggerObject::kFlags, 0);
  st32(self + StandTriggerObject::kStepAngle, 0);
  st32(self + StandTriggerObject::kPathRef, 0);
  st8(self + StandTriggerObject::kCharacterOn, 0);
  // Direction is a signed factor that starts at 1.0; OrbitStep flips its sign when the way is
  // blocked.
  st32(self + StandTriggerObject::kDirection, Objects2::kOneBits);
  // The rate starts at zero and only the target comes from the record, so the platform gathers
  // speed through the easing in OrbitStep.
  st32(self + StandTriggerObject::kRate, 0);
  st32(self + StandTriggerObject::kTargetRate, StandTriggerObject::kDefaultTargetRateBits);
  st32(self + StandTriggerObject::kRadius, 0);
  st32(self + StandTriggerObject::kIdOn, Objects2::kNoTypedId);
  st32(self + StandTriggerObject::kIdOff, Objects2::kNoTypedId);
  st8(self + StandTriggerObject::kSoundStarted, 0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0 && record != 0) {
    st32(self + StandTriggerObject::kFlags, ld32(record + StandTriggerRecord::kFlags));
    st32(self + StandTriggerObject::kRecordWordA, ld32(record + StandTriggerRecord::kWordA));
    st32(self + StandTriggerObject::kRecordWordB, ld32(record + StandTriggerRecord::kWordB));
    st32(self + StandTriggerObject::kRecordWordC, ld32(record + StandTriggerRecord::kWordC));
    st32(self + StandTriggerObject::kWord1196, 0);
    st32(self + StandTriggerObject::kTargetRate, ld32(record + StandTriggerRecord::kTargetRate));
    st32(self + StandTriggerObject::kRadius, ld32(record + StandTriggerRecord::kRadius));
    c.icall_std(site(1), guest_addr::AssetRefB_Create, ld32(record + StandTriggerRecord::kPathId),
                ld32(record + StandTriggerRecord::kPathWord));
    // A zero reference makes OrbitStep skip every blocking test, including the separation from
    // other platforms.
    st32(self + StandTriggerObject::kPathRef, c.g_eax);
    st32(self + StandTriggerObject::kIdOn, ld32(record + StandTriggerRecord::kIdOn));
    uint32_t id_off = ld32(record + StandTriggerRecord::kIdOff);
    st32(self + StandTriggerObject::kIdOff, id_off);
    // With no off id the model is built from the record itself; otherwise the off id goes through
    // the same virtual slot that Update uses to switch between the on and off ids.
    if (id_off == Objects2::kNoTypedId) {
      c.icall_this(site(2), guest_addr::CreateModelForObject, scene, record);
    } else {
      c.vcall(site(3), self, Objects2::kSlotTypedId44, id_off);
    }
  }
  // The title sets the group mask on a missing scene object too, writing near guest 0; an object
  // without one is left alone instead.
  if (scene != 0) {
    c.icall_this(site(4), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 Objects2::kGroupMaskShown);
  }
  c.vcall(site(5), self, Objects2::kSlotSetFlags37, 0u, 0u);
  c.icall_this(site(6), guest_addr::GameObject_SetFlags, self, 1u);
  c.g_eax = 2;
  c.ret(0);
}

// (float radius, position), pops 8; AL = 1 when the position was pushed away from another
// platform of the type (only its x and z change).
GUEST_FUNCTION(0x42EA0, StandTriggerObject_SeparateFromOthers) {
  uint32_t self = c.g_ecx;
  float radius = c.arg_f32(0);
  uint32_t p = c.arg(1);
  uint8_t result = 0;
  // The search starts with a zero previous object; each later call passes the current one to get
  // the next, and a zero result ends the loop.
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
               StandTriggerObject::kTypeKey, Objects2::kAnySecondKey, 0u, 0u);
  uint32_t o = c.g_eax;
  while (o != 0) {
    c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceData, self, 0u, 0u);
    // Two objects are passed over: this platform itself and the one its own resource lookup
    // returns.
    if (o != c.g_eax && o != self) {
      // Two platforms touch when their centres are as far apart as the sum of their radii. The
      // test below is strict, so exact contact does not count as an overlap.
      double reach = c.fprec(static_cast<double>(ldf32(o + StandTriggerObject::kRadius)) + radius);
      uint32_t oscene = ld32(o + RegisteredObject::kSceneObject);
      GuestLocal d(c, 16);
      stf32(d + Vec4::kX, static_cast<float>(c.fprec(static_cast<double>(ldf32(p + Vec4::kX)) -
                                                     ldf32(oscene + SceneObjectApi::kPosition + Vec4::kX))));
      // Zeroing y and w makes the distance horizontal, so platforms at different heights still
      // push each other.
      stf32(d + Vec4::kY, 0.0f);
      stf32(d + Vec4::kZ, static_cast<float>(c.fprec(static_cast<double>(ldf32(p + Vec4::kZ)) -
                                                     ldf32(oscene + SceneObjectApi::kPosition + Vec4::kZ))));
      stf32(d + Vec4::kW, 0.0f);
      GuestVec4 dv{d.addr()};
      // The squares are added in the order w, y, z, x with a rounding after each step; another
      // order could change the last bits of the length.
      double s = c.fprec(static_cast<double>(dv.get(3)) * dv.get(3));
      s = c.fprec(s + c.fprec(static_cast<double>(dv.get(1)) * dv.get(1)));
      s = c.fprec(s + c.fprec(static_cast<double>(dv.get(2)) * dv.get(2)));
      s = c.fprec(s + c.fprec(static_cast<double>(dv.get(0)) * dv.get(0)));
      double zero = ldf32(guest_data::FloatZero);
      double len = zero;
      if (!(s < zero)) len = c.fprec_sqrt(s);
      if (len < reach) {
        result = 1;
        double inv = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
        for (int i = 0; i < 4; ++i) dv.set(i, static_cast<float>(c.fprec(dv.get(i) * inv)));
        // The push is the overlap plus a constant margin. With radii 2 and 1 and centres 2.5
        // apart, reach is 3 and the push is 0.5 plus that margin, along the line away from the
        // other platform.
        double push = c.fprec(c.fprec(static_cast<double>(ldf32(guest_data::WindClothMeshWindY)) + reach) - len);
        // The position is changed in place, so platforms found later are tested against the moved
        // point, while those already visited are not tested again.
        stf32(p + Vec4::kX, static_cast<float>(c.fprec(ldf32(p + Vec4::kX) + c.fprec(push * dv.get(0)))));
        stf32(p + Vec4::kZ, static_cast<float>(c.fprec(ldf32(p + Vec4::kZ) + c.fprec(push * dv.get(2)))));
      }
    }
    c.icall_this(site(3), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
                 StandTriggerObject::kTypeKey, Objects2::kAnySecondKey, o, 0u);
    o = c.g_eax;
  }
  c.set_al(result);
  c.ret(8);
}

// One frame of the orbit: the offset from the centre turned by this frame's angle about the tilted
// axis; a place blocked by the path asset or another platform reverses the travel and pauses.
GUEST_FUNCTION(0x43F70, StandTriggerObject_OrbitStep) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
  uint32_t centre = c.g_eax;
  // Without a centre object nothing is changed, not even the rate.
  if (centre == 0) return c.ret(0);
  double rate = ldf32(self + StandTriggerObject::kRate);
  // Each step closes a fixed fraction of the gap to the target rate. If the factor were 0.1 and
  // the target 20, a platform at rest would go to 2 and then to 3.8.
  double eased = c.fprec(static_cast<double>(ldf32(guest_data::Float_2F3888)) *
                         c.fprec(static_cast<double>(ldf32(self + StandTriggerObject::kTargetRate)) - rate));
  stf32(self + StandTriggerObject::kRate, static_cast<float>(c.fprec(rate + eased)));
  double step = c.fprec(static_cast<double>(ldf32(guest_data::BaseOverFrameRate)) *
                        ldf32(self + StandTriggerObject::kRate));
  // The rate is scaled to one frame and then given the sign of the travel; the stored rate itself
  // carries no direction, which is why a reversal only needs to touch kDirection.
  float b = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + StandTriggerObject::kDirection)) * step));
  stf32(self + StandTriggerObject::kStepAngle, b);
  double a = ldf64(guest_data::Double_2F8958);
  double ca = stand_trigger_cos(c, a);
  double sa = stand_trigger_sin(c, a);
  double cb = stand_trigger_cos(c, b);
  double sb = stand_trigger_sin(c, b);

  // One aligned block holds the matrix followed by three vectors: the offset from the centre, the
  // turned offset and the candidate place p.
  GuestLocal frame(c, Matrix4::kSize + 3 * 16, 16);
  uint32_t m = frame.addr();
  uint32_t offset = m + Matrix4::kSize;
  uint32_t out = offset + 16;
  uint32_t p = out + 16;
  GuestMat4 mat{m};
  auto f = [](double v) { return static_cast<float>(v); };
  double cbsa = c.fprec_mul(cb, sa);
  double sbsa = c.fprec_mul(sb, sa);
  // Read as a row-vector matrix, this is a turn by a about x, then by a about z, then by b about
  // y. With a = 0 it is a plain turn about y: for b = 90 degrees, the offset (1, 0, 0) becomes (0,
  // 0, -1).
  mat.set(0, 0, f(c.fprec_mul(cb, ca)));
  mat.set(0, 1, f(sa));
  mat.set(0, 2, f(-c.fprec_mul(ca, sb)));
  mat.set(0, 3, 0.0f);
  mat.set(1, 0, f(c.fprec(sbsa - c.fprec_mul(ca, cbsa))));
  mat.set(1, 1, f(c.fprec_mul(ca, ca)));
  mat.set(1, 2, f(c.fprec(cbsa + c.fprec_mul(ca, sbsa))));
  mat.set(1, 3, 0.0f);
  mat.set(2, 0, f(c.fprec(c.fprec_mul(ca, sb) + c.fprec_mul(cbsa, sa))));
  mat.set(2, 1, f(-c.fprec_mul(ca, sa)));
  mat.set(2, 2, f(c.fprec(c.fprec_mul(ca, cb) - c.fprec_mul(sbsa, sa))));
  mat.set(2, 3, 0.0f);
  mat.set(3, 0, 0.0f);
  mat.set(3, 1, 0.0f);
  mat.set(3, 2, 0.0f);
  mat.set(3, 3, 1.0f);

  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t cscene = ld32(centre + RegisteredObject::kSceneObject);
  GuestVec4 here{scene + SceneObjectApi::kPosition};
  GuestVec4 middle{cscene + SceneObjectApi::kPosition};
  for (int i = 0; i < 4; ++i) {
    // The offset is taken afresh from the two scene positions each frame, so the orbit has no
    // stored angle and its distance is whatever the positions give.
    GuestVec4{offset}.set(i, f(c.fprec(static_cast<double>(here.get(i)) - middle.get(i))));
  }
  c.icall_std(site(2), guest_addr::Xgx_VectorTransform, out, offset, m);
  for (int i = 0; i < 4; ++i) {
    GuestVec4{p}.set(i, f(c.fprec(static_cast<double>(middle.get(i)) + GuestVec4{out}.get(i))));
  }
  uint32_t path = ld32(self + StandTriggerObject::kPathRef);
  if (path != 0) {
    GuestLocal copy(c, 16);
    // The projection receives p and a separate copy of it, so its two position arguments never
    // share memory.
    GuestVec4{copy.addr()}.copy_from(GuestVec4{p});
    float r = ldf32(self + StandTriggerObject::kRadius);
    c.icall_this(site(3), guest_addr::PathAsset_ProjectPosition, path, p, copy.addr(), r);
    bool blocked = c.al() != 0;
    if (!blocked) {
      // The tests run in order and stop at the first that reports a block, so a later one sees p
      // as the earlier ones left it.
      c.icall_this(site(4), guest_addr::PathAsset_PushOutOfCircles, path, ldf32(self + StandTriggerObject::kRadius), p);
      blocked = c.al() != 0;
    }
    if (!blocked) {
      // Only the returned flag matters here: when the separation has pushed p, the blocked branch
      // below discards that point.
      c.call_this(site(5), StandTriggerObject_SeparateFromOthers, self, ldf32(self + StandTriggerObject::kRadius), p);
      blocked = c.al() != 0;
    }
    if (blocked) {
      // The speed is dropped to zero as well, so after the pause the platform eases up again from
      // rest in the opposite direction.
      st32(self + StandTriggerObject::kRate, 0);
      st32(self + StandTriggerObject::kPhase, StandTriggerObject::kPhasePaused);
      stf32(self + StandTriggerObject::kDirection,
            f(c.fprec(static_cast<double>(ldf32(guest_data::FloatMinusOne)) * ldf32(self + StandTriggerObject::kDirection))));
      // The blocked place is replaced by the last stored one, so the copy after this block leaves
      // kBasePosition unchanged.
      GuestVec4{p}.copy_from(GuestVec4{self + StandTriggerObject::kBasePosition});
      // The pause lasts 1.0 on the timer. The clock stamp is renewed with it, so time that passed
      // before the block is not counted against the pause.
      st32(self + StandTriggerObject::kPauseTimer + CountdownTimer::kRemaining, Objects2::kOneBits);
      st32(self + StandTriggerObject::kPauseTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
  }
  // The step stores its result here and does not write the scene position. Update calls
  // MoveAndCarry before this step, so that call can see the new place in the next frame at the
  // earliest.
  GuestVec4{self + StandTriggerObject::kBasePosition}.copy_from(GuestVec4{p});
  // This local lives until the end of the function, so it is released by hand before the return;
  // the path copy has already gone out of scope.
  frame.release();
  c.ret(0);
}

// The creator runs inside the compiler's exception frame in the title, as does the destructor; no
// document gives their handlers, so the frames stay out.
GUEST_FUNCTION(0x45300, StandTriggerObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, StandTriggerObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::TimedObject_Construct, block);
    st32(block, guest_data::StandTriggerObject_vtable);
    // The timer and the two words of the sound list are cleared here and not in InitFromRecord, so
    // the destructor finds an empty list even if the set-up never ran.
    st32(block + StandTriggerObject::kPauseTimer + CountdownTimer::kRemaining, 0);
    st32(block + StandTriggerObject::kPauseTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    st32(block + StandTriggerObject::kSounds, 0);
    st32(block + StandTriggerObject::kSounds + WordPair::kSecond, 0);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x45390, StandTriggerObject_Create_Entry45390, StandTriggerObject_Create);

GUEST_FUNCTION(0x450F0, StandTriggerObject_Destruct) {
  uint32_t self = c.g_ecx;
  // The sound list lies inside the object, so it is stopped before the base destructor takes the
  // object apart.
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + StandTriggerObject::kSounds, 0u);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

// The teardown steps live in Destruct alone; this entry only hands that function to the shared
// helper.
GUEST_FUNCTION(0x450D0, StandTriggerObject_DeletingDtor) { deleting_dtor(c, site, StandTriggerObject_Destruct); }

// EAX = 2: the character standing on the platform notifies the centre object (or drives the
// phase), the orbit runs while the phase is 0, and the loop sound plays while the character stays.
GUEST_FUNCTION(0x44CE0, StandTriggerObject_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(3), guest_addr::Object_ClearModelSlotB, self);
  c.icall_this(site(4), guest_addr::Object_UpdateMotionRecordLoad, self);
  c.icall_this(site(5), guest_addr::TimedObject_MoveAndCarry, self);
  uint8_t flags = ld8(self + StandTriggerObject::kFlags);
  // When this flag is set the character test is skipped, and kCharacterOn counts only if something
  // else set it before this call.
  if ((flags & StandTriggerObject::kNoCharacterTest) == 0) {
    c.icall_this(site(6), guest_addr::Object_IsInLinkList, self, ld32(guest_data::ActiveCharacter));
    if (c.al() != 0) st8(self + StandTriggerObject::kCharacterOn, 1);
  }
  bool on = ld8(self + StandTriggerObject::kCharacterOn) != 0;
  if (on) {
    // By default the platform only reports the contact, with slot 0 for on and slot 1 for off.
    // With kDontNotify it drives its own phase instead, and a running pause is not cut short by
    // the character standing there.
    if ((flags & StandTriggerObject::kDontNotify) == 0) {
      c.icall_this(site(7), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self, 0u, 0u);
    } else if (ld32(self + StandTriggerObject::kPhase) != StandTriggerObject::kPhasePaused) {
      st32(self + StandTriggerObject::kPhase, StandTriggerObject::kPhaseOrbit);
    }
  }
  // The phase is read only now because the branch above may just have changed it.
  uint32_t phase = ld32(self + StandTriggerObject::kPhase);
  if (phase == StandTriggerObject::kPhaseOrbit) {
    c.call_this(site(8), StandTriggerObject_OrbitStep, self);
  } else if (phase == StandTriggerObject::kPhasePaused) {
    c.icall_this(site(9), guest_addr::CountdownTimer_TickRunning, self + StandTriggerObject::kPauseTimer);
    // When the timer has run out only the phase changes; the orbit itself resumes with the next
    // Update.
    if (c.al() == 0) st32(self + StandTriggerObject::kPhase, StandTriggerObject::kPhaseOrbit);
  }
  if (!on) {
    if ((flags & StandTriggerObject::kDontNotify) == 0) {
      c.icall_this(site(10), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self, 1u, 0u);
    } else {
      // This comes after the orbit step, so a platform that was orbiting still makes one last step
      // in the frame the character leaves. It also replaces a pause: stepping back on restarts the
      // orbit without waiting for the timer. The rate is kept while held.
      st32(self + StandTriggerObject::kPhase, StandTriggerObject::kPhaseHeld);
    }
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t sounds = self + StandTriggerObject::kSounds;
  // Both the id switch and the sound handling depend on the scene object having a model item;
  // without one, a sound already started is left as it is.
  if (scene != 0 && object_interface_model_item_of_scene(scene) != 0) {
    if (!on) {
      c.vcall(site(11), self, Objects2::kSlotTypedId44, ld32(self + StandTriggerObject::kIdOff));
      c.icall_this(site(12), guest_addr::SoundList_Stop, sounds, 1u);
      st8(self + StandTriggerObject::kSoundStarted, 0);
    } else {
      c.vcall(site(13), self, Objects2::kSlotTypedId44, ld32(self + StandTriggerObject::kIdOn));
      GuestLocal offset(c, 16);
      guest_fill32(offset.addr(), 0, 4);
      uint32_t pos = scene + SceneObjectApi::kPosition;
      // The flag makes the loop start once per stay. Later frames only send the list a command
      // with the position, and the off branch clears the flag so the next stay starts the sound
      // again.
      if (ld8(self + StandTriggerObject::kSoundStarted) != 0) {
        c.icall_this(site(14), guest_addr::SoundList_SendCmd30, sounds, pos, offset.addr());
      } else {
        c.icall_this(site(15), guest_addr::SoundQueue_StartOnList, sounds, StandTriggerObject::kLoopSound, pos,
                     offset.addr(), 0xFFFFFFFFu, 0u);
        st8(self + StandTriggerObject::kSoundStarted, 1);
      }
    }
  }
  // The contact is valid for one frame only. Without this reset, a platform once stepped on would
  // count as occupied for good.
  st8(self + StandTriggerObject::kCharacterOn, 0);
  c.g_eax = 2;
  c.ret(0);
}
