// The scaling spawner: shrinks its model towards per-axis minimum scales or grows it back to full
// size, and while shrinking releases objects on a circle that follows its size. The creator runs
// inside the compiler's exception frame in the title; no document gives its handler, so the frame
// stays out.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/listeners/listener_registry.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/shared_routines.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"

namespace {

namespace SS = ScalingSpawnerObject;

// Axes 0 to 2 are the scales; index 3 reaches the fourth word of the vector, which the reset sets
// to 0.
uint32_t spawner_scale(uint32_t scene, uint32_t axis) { return scene + SceneObjectApi::kScale + 4 * axis; }

}  // namespace

// EAX = the new object, or 0.
GUEST_FUNCTION(0x51230, ScalingSpawner_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SS::kSize, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation skips construction, and the 0 in block becomes the result.
  if (block != 0) {
    c.icall_this(site(2), guest_addr::TimedObject_Construct, block);
    // Stored after the base constructor has run, so that the object ends up with the spawner's
    // table whatever that call leaves in the first word.
    st32(block, guest_data::ScalingSpawnerObject_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x512A0, ScalingSpawner_Create_Entry512A0, ScalingSpawner_Create);

// EAX = 2: idle, its model item attached and its listener keys set.
GUEST_FUNCTION(0x4ED30, ScalingSpawner_Init) {
  uint32_t self = c.g_ecx;
  st8(self + SS::kShrinking, 0);
  st8(self + SS::kGrowing, 0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The item is optional. A missing scene, package record or item skips the attaching, while the
  // listener setup below still runs.
  if (scene != 0) {
    c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, SS::kPackage);
    uint32_t rec = c.g_eax;
    if (rec != 0) {
      c.icall_cdecl(site(2), guest_addr::CreateItemForTypedRecord, rec, SS::kItemType);
      uint32_t item = c.g_eax;
      if (item != 0) c.icall_this(site(3), guest_addr::SceneObject_Attach, scene, item);
    }
  }
  c.icall_this(site(4), guest_addr::GameObject_ApplyToFirstModelItem, self, 1u);
  c.vcall(site(5), self, Objects2::kSlotSetFlags37, 0u, 0u);
  // The virtual call leaves the listener entry in EAX, or 0 if there is none to key.
  uint32_t entry = c.g_eax;
  if (entry != 0) {
    st32(entry + ListenerEntry::kKey1, SS::kListenerKey1);
    st32(entry + ListenerEntry::kKey2, Objects2::kAnySecondKey);
  }
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2. One step of shrinking or growing; a step that moves no axis ends it.
GUEST_FUNCTION(0x4EDB0, ScalingSpawner_Step) {
  uint32_t self = c.g_ecx;
  // When idle, the step returns here, so the snapshot and motion calls at the end do not run
  // either.
  if (ld8(self + SS::kShrinking) == 0 && ld8(self + SS::kGrowing) == 0) {
    c.g_eax = 2;
    return c.ret(0);
  }
  double dt = ldf32(guest_data::BaseOverFrameRate);
  float s[4];
  // The amounts are rounded to float before they are used, so the sums below work with the rounded
  // step rather than the full product.
  for (uint32_t k = 0; k < 4; ++k) s[k] = static_cast<float>(c.fprec_mul(ldf32(self + SS::kRates + 4 * k), dt));
  bool changed = false;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Shrinking wins if both flags are set, as after a grow message during a shrink: it clears the
  // growing flag before the second block tests it.
  if (ld8(self + SS::kShrinking) == 1) {
    st8(self + SS::kGrowing, 0);
    for (uint32_t k = 0; k < 3; ++k) {
      uint32_t at = spawner_scale(scene, k);
      // The scale is tested before the step and not clamped after it, so an axis can end up to one
      // step past its minimum: with a minimum of 0.5 and a step of 0.1, 0.55 becomes 0.45 and then
      // rests. Each axis stops on its own.
      if (static_cast<double>(ldf32(at)) > ldf32(self + SS::kMinScale + 4 * k)) {
        stf32(at, static_cast<float>(c.fprec_sub(ldf32(at), s[k])));
        changed = true;
        // The scale has changed, so the scene's world data is marked as out of date.
        st8(scene + SceneObjectApi::kWorldValid, 0);
      }
    }
  }
  if (ld8(self + SS::kGrowing) == 1) {
    st8(self + SS::kShrinking, 0);
    for (uint32_t k = 0; k < 3; ++k) {
      uint32_t at = spawner_scale(scene, k);
      // Growing mirrors this with 1 as the limit, and can likewise end slightly above it.
      if (static_cast<double>(ldf32(at)) < ldf32(guest_data::FloatOne)) {
        stf32(at, static_cast<float>(c.fprec_add(ldf32(at), s[k])));
        changed = true;
        st8(scene + SceneObjectApi::kWorldValid, 0);
      }
    }
  }
  // The end is noticed one step after the last axis moved. Passing 1 here undoes the 0 that the
  // shrink message passed to the same routine.
  if (!changed) {
    st8(self + SS::kShrinking, 0);
    st8(self + SS::kGrowing, 0);
    c.icall_this(site(1), guest_addr::GameObject_ApplyToFirstModelItem, self, 1u);
    c.g_eax = 2;
    return c.ret(0);
  }
  // The circle follows the x scale alone: a factor of 8 at scale 0.5 gives a radius of 4. The
  // stored value also serves the query message, so it is updated while growing too.
  double radius = c.fprec_mul(ldf32(spawner_scale(scene, 0)), ldf32(self + SS::kRadiusFactor));
  stf32(self + SS::kReleaseRadius, static_cast<float>(radius));
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t type = ld32(self + SS::kReleaseType);
  // Objects are released on shrinking steps only, and need both a release type and a resource
  // node.
  if (ld8(self + SS::kShrinking) == 1 && type != SS::kNoReleaseType && node != 0) {
    c.icall_this(site(2), guest_addr::ResourceNode_FindTypeRecord, node);
    uint32_t rec = c.g_eax;
    if (rec != 0) {
      c.icall_this(site(3), guest_addr::Random_Float, guest_data::GameRandomSeed);
      // The random number comes back on the x87 stack and must be popped to keep the stack level.
      // Multiplied by two pi it becomes the angle on the circle; 0.25 would be a quarter turn.
      double a = c.fprec_mul(c.fpop(), ldf32(guest_data::FloatTwoPi));
      GuestLocal p(c, Vec4::kSize);
      GuestLocal o(c, Vec4::kSize);
      c.icall_this(site(4), guest_addr::Object_GetModelPosition, self, p.addr());
      // Reads the radius back from memory, so the float rounding of the store is part of the
      // result.
      double r = ldf32(self + SS::kReleaseRadius);
      // The angle is pushed once for each function, because FSIN replaces the value it works on.
      c.fpush(a);
      x87_op_fsin(c);
      double sa = c.fpop();
      c.fpush(a);
      x87_op_fcos(c);
      double ca = c.fpop();
      // Sine goes to x and cosine to z, and y keeps the model's height, so the circle lies level.
      // At a quarter turn the object appears a full radius along x.
      stf32(p + Vec4::kX, static_cast<float>(c.fprec_add(ldf32(p + Vec4::kX), c.fprec_mul(r, sa))));
      stf32(p + Vec4::kZ, static_cast<float>(c.fprec_add(ldf32(p + Vec4::kZ), c.fprec_mul(r, ca))));
      c.icall_this(site(5), guest_addr::Object_GetModelVector216, self, o.addr());
      GuestVec4 pv{p.addr()};
      GuestVec4 ov{o.addr()};
      // Position and orientation are passed by value, as eight raw words.
      c.icall_cdecl(site(6), guest_addr::SpawnAtPosition, rec, ld32(self + SS::kReleaseType), ld32(pv.at(0)),
                    ld32(pv.at(1)), ld32(pv.at(2)), ld32(pv.at(3)), ld32(ov.at(0)), ld32(ov.at(1)), ld32(ov.at(2)),
                    ld32(ov.at(3)), 0u, Objects2::kOneBits);
    }
  }
  // Reached when at least one axis moved in this step, whether or not an object was released.
  c.icall_this(site(7), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(8), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(9), guest_addr::Object_ClearModelSlotB, self);
  c.icall_this(site(10), guest_addr::Object_UpdateMotionRecordLoad, self);
  c.icall_this(site(11), guest_addr::TimedObject_MoveAndCarry, self);
  c.g_eax = 2;
  c.ret(0);
}

// (message, parameter), pops 8: 0 shrink, 1 grow, 3 report whether shrunk (only while idle), any
// other resets to full size.
GUEST_FUNCTION(0x4F0C0, ScalingSpawner_OnMessage) {
  uint32_t self = c.g_ecx;
  switch (c.arg(0)) {
    case SS::kMessageShrink:
      // Leaves the growing flag alone; the next step clears it.
      st8(self + SS::kShrinking, 1);
      c.icall_this(site(1), guest_addr::GameObject_ApplyToFirstModelItem, self, 0u);
      break;
    case SS::kMessageGrow:
      st8(self + SS::kGrowing, 1);
      break;
    case SS::kMessageQuery:
      // While a change is under way the question gets no answer at all.
      if (ld8(self + SS::kShrinking) == 0 && ld8(self + SS::kGrowing) == 0) {
        // The radius is the factor times the x scale, so with a positive factor it is below the
        // factor exactly when that scale is under 1, within rounding. After a reset the two are
        // equal, which answers full.
        bool shrunk = static_cast<double>(ldf32(self + SS::kReleaseRadius)) < ldf32(self + SS::kRadiusFactor);
        c.icall_this(site(2), guest_addr::GameObject_NotifyListenersByKey, self, SS::kQueryKey1,
                     Objects2::kAnySecondKey, shrunk ? SS::kAnswerShrunk : SS::kAnswerFull);
      }
      break;
    default: {
      // Copies the factor's bits, the radius that belongs to a scale of 1, so a query right after
      // the reset agrees with the scales set below.
      st32(self + SS::kReleaseRadius, ld32(self + SS::kRadiusFactor));
      st8(self + SS::kShrinking, 0);
      st8(self + SS::kGrowing, 0);
      uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
      guest_fill32(spawner_scale(scene, 0), Objects2::kOneBits, 3);
      st32(spawner_scale(scene, 3), 0);
      st8(scene + SceneObjectApi::kWorldValid, 0);
      break;
    }
  }
  c.ret(8);
}
