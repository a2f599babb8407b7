// The pick-up's frame: the fade while it may not be taken, the flight, the rest with its camera
// cull, the attraction hop to the collection point, the collect effect and the finish; the
// frame step with the appear states and the finish effect.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_7/pickup.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

namespace Pick = PickupObject;

constexpr float kPickupGrowTarget = 1.0f;
constexpr float kPickupGrowDivisor = 30.0f;
// The scale used once the quotient in the attraction hop drops below FloatTenth.
constexpr float kPickupMinScale = 0.1f;
constexpr uint8_t kPickupFadedBit = 0x02;
constexpr uint8_t kPickupShrunkBit = 0x02;
constexpr uint32_t kPickupStepMode = 2;
constexpr uint32_t kPickupAppearId = 0x040001C1u;
constexpr uint32_t kPickupRestId = 0x040001BAu;
// The bit pattern of 1.0f, ready to be pushed as a 32-bit argument.
constexpr uint32_t kPickupSpawnOneBits = 0x3F800000u;

uint32_t pickup_item(uint32_t scene) {
  uint32_t head = scene != 0 ? ld32(scene + SceneObject::kAttachHead) : 0;
  // The list head points 4 bytes into the item. Zero is checked first, as an empty list would
  // otherwise become the address 0xFFFFFFFC.
  return head == 0 ? 0 : head - 4;
}

void pickup_tint(uint32_t item, float fade) {
  stf32(item + PickupModelItem::kFade, fade);
  stf32(item + PickupModelItem::kTint + Vec4::kX, 1.0f);
  stf32(item + PickupModelItem::kTint + Vec4::kY, 1.0f);
  stf32(item + PickupModelItem::kTint + Vec4::kZ, 1.0f);
}

void pickup_scale(GuestContext& c, uint32_t ret, uint32_t target, float s) {
  // The vector has to lie in guest memory because the callee takes a guest address, so a host
  // local would not do.
  GuestLocal v(c, Vec4::kSize);
  GuestVec4{v.addr()}.store({{s, s, s, 0.0f}});
  c.icall_this(ret, guest_addr::SceneObject_SetScale, target, v.addr());
}

double pickup_root(GuestContext& c, double x) {
  double zero = ldf32(guest_data::FloatZero);
  // Zero is returned for negative input, and also for a value that is not a number since the
  // comparison then fails.
  return x >= zero ? c.fprec_sqrt(x) : zero;
}

double pickup_distance(GuestContext& c, uint32_t ret, uint32_t fn, uint32_t a, uint32_t b) {
  c.icall_cdecl(ret, fn, a, b);
  // The distance comes back on the x87 stack and is popped here, so callers must not pop it again.
  return c.fpop();
}

// The cases of the state table; false when the update ends at once with -1.
bool pickup_state(GuestContext& c, GuestSite site, uint32_t self, uint32_t scene, uint32_t item, bool ok,
                  uint32_t state) {
  // A state past the last known one does nothing and lets the rest of the frame run.
  if (state > Pick::kStateFinish) return true;
  // The table in guest memory holds one 4-byte code address per state. The branches below
  // recognise each by its distance from the start of Pickup_Update, so several states may share
  // one branch.
  uint32_t target = ld32(guest_data::Pickup_Update_JumpTable + 4 * state);
  uint32_t base = guest_addr::Pickup_Update;
  uint32_t pos = scene + SceneNode::kPosition;
  if (target == base + 0xD6) {
    c.icall_cdecl(site(3), guest_addr::EaseFloatTowards, self + Pick::kGrowth, kPickupGrowTarget, kPickupGrowDivisor);
    pickup_scale(c, site(4), scene, ldf32(self + Pick::kGrowth));
    // A flight time of 2 gives two moving frames; the third finds zero and switches to rest
    // without moving.
    if (!(ldf32(self + Pick::kFlightTime) > ldf32(guest_data::FloatZero))) {
      st32(self + Pick::kState, Pick::kStateRest);
    } else {
      stf32(self + Pick::kFlightTime,
            static_cast<float>(c.fprec_sub(ldf32(self + Pick::kFlightTime), ldf32(guest_data::FloatOne))));
      // The move uses the velocity of this frame, and only then is its vertical part reduced for
      // the next. Swapping the two would change the arc.
      c.icall_this(site(5), guest_addr::SceneObject_Translate, scene, self + Pick::kVelocity);
      uint32_t vy = self + Pick::kVelocity + Vec4::kY;
      stf32(vy, static_cast<float>(c.fprec_sub(ldf32(vy), ldf32(guest_data::Float_2FCE70))));
      st8(self + Pick::kObjectFlags, ld8(self + Pick::kObjectFlags) | Pick::kFlyingBit);
    }
  } else if (target == base + 0x16A) {
    // The appear states: stepped by the frame step.
  } else if (target == base + 0x1BB) {
    if ((ld32(self + Pick::kFlags) & PickupFlags::kCameraCull) != 0) {
      c.icall(site(6), guest_addr::CameraOwner_GetCurrentCamera);
      uint32_t camera = c.g_eax;
      if (camera != 0) {
        GuestLocal v(c, Vec4::kSize);
        c.icall_this(site(7), guest_addr::Camera_GetVector644, camera, v.addr());
        double d = pickup_distance(c, site(8), guest_addr::Distance3D, pos, v.addr());
        // Leaving with false gives -1 for the frame and also skips the attraction check, the spin
        // and the two closing slots.
        if (d > ldf32(guest_data::Float_308C0C)) return false;
      }
    }
    // Attraction needs the collect test from this same frame to have passed, so a pick-up that
    // cannot be taken stays where it is.
    if (ok && (ld32(self + Pick::kFlags) & PickupFlags::kAttract) != 0) {
      GuestLocal v(c, Vec4::kSize);
      c.icall_this(site(9), guest_addr::RecordPool_GetCollectPoint, guest_data::RecordPool, v.addr());
      double d = pickup_distance(c, site(10), guest_addr::Distance3D, v.addr(), pos);
      if (d < ldf32(self + Pick::kRadius)) {
        // The hop grows with the horizontal distance: half of it, held between FloatTenth and
        // FloatThree, then scaled and rooted. Height counts for the radius check but not here.
        double x = c.fprec_mul(pickup_distance(c, site(11), guest_addr::DistanceXZ, v.addr(), pos), ldf32(guest_data::FloatHalf));
        if (x > ldf32(guest_data::FloatThree)) {
          x = ldf32(guest_data::FloatThree);
        } else if (x < ldf32(guest_data::FloatTenth)) {
          x = ldf32(guest_data::FloatTenth);
        }
        x = c.fprec_mul(x, ldf32(guest_data::Float_311A60));
        stf32(self + Pick::kLift, static_cast<float>(pickup_root(c, x)));
        // The step restarts from zero so that the approach gathers speed. The hop itself begins
        // with the next update, as this one has already chosen its branch.
        stf32(self + Pick::kStep, 0.0f);
        c.icall_this(site(12), guest_addr::GameObject_RemoveAttachment, self);
        st32(self + Pick::kState, Pick::kStateAttract);
      }
    }
  } else if (target == base + 0x331) {
    GuestLocal p(c, Vec4::kSize), v(c, Vec4::kSize);
    GuestVec4 pv{p.addr()};
    // The new position is built in a local copy and reaches the scene object in one call at the
    // end of the branch.
    pv.copy_from(GuestVec4{pos});
    float y0 = pv.get(1);
    // While some lift remains, the point is raised in proportion to it and the lift shrinks by a
    // constant, so the upward push fades out.
    if (ldf32(self + Pick::kLift) > ldf32(guest_data::FloatZero)) {
      pv.set(1, static_cast<float>(c.fprec_add(y0, c.fprec_mul(ldf32(guest_data::Float_2FCE58), ldf32(self + Pick::kLift)))));
      stf32(self + Pick::kLift, static_cast<float>(c.fprec_sub(ldf32(self + Pick::kLift), ldf32(guest_data::Float_311A5C))));
    }
    double step = ldf32(self + Pick::kStep);
    double toward = c.fprec_sub(ldf32(guest_data::RecordPool + RecordPoolCollect::kStepLength), step);
    // The step closes a fixed share of its gap to the pool's step length each frame. From 0
    // towards 8 with a share of 0.25 it would go to 2, then 3.5.
    stf32(self + Pick::kStep, static_cast<float>(c.fprec_add(step, c.fprec_mul(toward, ldf32(guest_data::Float_2F0AA4)))));
    c.icall_this(site(13), guest_addr::RecordPool_GetCollectPoint, guest_data::RecordPool, v.addr());
    // The step goes over as raw float bits, read with ld32. The remaining distance is returned on
    // the x87 stack and decides both arrival and shrinking.
    c.icall_cdecl(site(14), guest_addr::StepVectorTowards, p.addr(), v.addr(), ld32(self + Pick::kStep), kPickupStepMode);
    double r = c.fpop();
    if (r <= ldf32(guest_data::RecordPool + RecordPoolCollect::kArrival)) {
      st32(self + Pick::kState, Pick::kStateCollect);
    } else {
      double shrink = ldf32(guest_data::RecordPool + RecordPoolCollect::kShrink);
      if (r < shrink && item != 0) {
        // The scale is tested against its floor as the x87 holds it, and passed as a float.
        double s = c.fprec_div(r, shrink);
        if (s < ldf32(guest_data::FloatTenth)) s = kPickupMinScale;
        pickup_scale(c, site(15), item, static_cast<float>(s));
        st8(item + PickupModelItem::kShrinkBits, ld8(item + PickupModelItem::kShrinkBits) | kPickupShrunkBit);
      }
    }
    c.icall_this(site(16), guest_addr::SceneObject_SetPosition, scene, p.addr());
  } else if (target == base + 0x483) {
    // The effect runs before the state moves on, so a state written by that slot is overwritten
    // with the finish state, and the next update does not repeat the effect.
    c.vcall(site(17), self, Pick::kSlotEffect);
    c.icall_this(site(18), guest_addr::GameObject_RemoveAttachment, self);
    st32(self + Pick::kState, Pick::kStateFinish);
  } else if (target == base + 0x4A3) {
    c.vcall(site(19), self, Pick::kSlotFinish);
    // Pickup_Init checks this bit together with kRefuseA, so a pick-up carrying both refuses to be
    // initialised again.
    st32(self + Pick::kFlags, ld32(self + Pick::kFlags) | PickupFlags::kFinished);
    return false;
  } else {
    // A table entry that matches no known branch is continued as guest code. That code does its
    // own return, which the caller detects by the moved stack pointer.
    c.ijump(target);
    return false;
  }
  return true;
}

}  // namespace

// EAX = 2 after a normal frame, -1 when disabled, culled or finishing.
GUEST_FUNCTION(0x92440, Pickup_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t item = pickup_item(scene);
  if (ld8(self + Pick::kDisabled) != 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t state = ld32(self + Pick::kState);
  bool ok = false;
  // Only in flight and at rest is the test asked; in other states ok stays false and the fade is
  // left alone.
  if (state == Pick::kStateFlight || state == Pick::kStateRest) {
    c.vcall(site(1), self, Pick::kSlotTest);
    ok = c.al() != 0;
    if (ok) {
      // The fade is undone once, on the first frame the test passes again. Without an item the
      // byte stays set, so it is retried later.
      if (ld8(self + Pick::kFaded) != 0 && item != 0) {
        st8(self + Pick::kFaded, 0);
        st8(item + PickupModelItem::kFadeBits, ld8(item + PickupModelItem::kFadeBits) & ~kPickupFadedBit);
        pickup_tint(item, 1.0f);
      }
    } else {
      c.icall_cdecl(site(2), guest_addr::DistanceFromActiveCharacter, scene + SceneNode::kPosition, 0u);
      double dist = c.fpop();
      if (dist < ldf32(guest_data::FloatTen) && item != 0) {
        st8(self + Pick::kFaded, 1);
        st8(item + PickupModelItem::kFadeBits, ld8(item + PickupModelItem::kFadeBits) | kPickupFadedBit);
        // Closer means fainter: at a distance of 5 with a factor of 0.1 the fade is 0.5. From ten
        // outward the last fade stays as it was.
        pickup_tint(item, static_cast<float>(c.fprec_mul(dist, ldf32(guest_data::FloatTenth))));
      }
    }
  }
  uint32_t before = c.g_esp;
  if (!pickup_state(c, site, self, scene, item, ok, state)) {
    // A changed stack pointer means that the indirect path has already returned for this function,
    // so a second return would pop the wrong word.
    if (c.g_esp != before) return;  // continued through the indirect path
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  if ((ld32(self + Pick::kFlags) & PickupFlags::kSpin) != 0) {
    // The constant is added every full frame, and the valid byte is cleared after the direct write
    // to the rotation.
    uint32_t yaw = scene + SceneNode::kRotation + Vec4::kY;
    stf32(yaw, static_cast<float>(c.fprec_add(ldf32(yaw), ldf32(guest_data::Float_311A64))));
    st8(scene + SceneNode::kWorldValid, 0);
  }
  c.vcall(site(20), self, Pick::kSlot125);
  c.vcall(site(21), self, Pick::kSlot40);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x92A40, Pickup_FrameStep) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), Pickup_Update, self);
  // The result is stored because the calls below overwrite EAX; it is loaded back at the end.
  st32(self + Pick::kResult, c.g_eax);
  // The state is read after the update, so a change made during it is acted on in this same frame.
  uint32_t state = ld32(self + Pick::kState);
  if (state == Pick::kStateAppear1) {
    c.icall_this(site(2), guest_addr::GameObject_InvokeFirstAttachment, self, kPickupAppearId, 0u);
    st32(self + Pick::kState, Pick::kStateAppear2);
  } else if (state == Pick::kStateAppear2 && ld32(self + GameObject::kEventId) == 0xFFFFFFFFu) {
    c.icall_this(site(3), guest_addr::GameObject_InvokeFirstAttachment, self, kPickupRestId, 0u);
    st32(self + Pick::kState, Pick::kStateRest);
  }
  // The event id is cleared on every frame, so an event counts for one frame step only.
  st32(self + GameObject::kEventId, 0);
  c.g_eax = ld32(self + Pick::kResult);
  c.ret(0);
}

GUEST_FUNCTION(0x92930, Pickup_FinishEffect) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // A pick-up without the spin flag plays its finish through its own first attachment. A spinning
  // one spawns a separate effect at its position instead.
  if ((ld32(self + Pick::kFlags) & PickupFlags::kSpin) == 0) {
    c.vcall(site(1), self, Pick::kSlotFinishId);
    c.icall_this(site(2), guest_addr::GameObject_InvokeFirstAttachment, self, c.g_eax, 0u);
    c.ret(0);
    return;
  }
  uint32_t item = pickup_item(scene);
  if (item != 0) {
    uint32_t orient[4], pos[4];
    // Position and orientation are read before the slot is called, so nothing that slot moves can
    // alter where the effect appears.
    for (uint32_t k = 0; k < 4; ++k) {
      orient[k] = ld32(guest_data::DefaultOrientation + 4 * k);
      pos[k] = ld32(scene + SceneNode::kPosition + 4 * k);
    }
    c.vcall(site(3), self, Pick::kSlotFinishId);
    uint32_t id = c.g_eax;
    // Arguments are pushed last to first, hence the loops counting down. They come to 12 words:
    // two constants, four for orientation, four for position and two ids.
    c.push(kPickupSpawnOneBits);
    c.push(0u);
    for (int k = 3; k >= 0; --k) c.push(orient[k]);
    for (int k = 3; k >= 0; --k) c.push(pos[k]);
    c.push(id);
    c.push(ld32(item + PickupModelItem::kDefaultId));
    c.icall(site(4), guest_addr::SpawnAtPosition);
    // The caller removes the arguments, 12 words of 4 bytes; another value would leave the stack
    // uneven for the return below.
    c.g_esp += 48;
    // Bit 0 of the item's flags is cleared only after the spawn, which has already read the item's
    // default id.
    st8(item + PickupModelItem::kFlags, ld8(item + PickupModelItem::kFlags) & 0xFEu);
  }
  c.ret(0);
}

