// The path-bound object: creator, destructor, descriptor, set-up (binding to the path asset and
// projecting the position onto it) and the six tunings of the derived classes.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_3.h"

namespace {

constexpr uint32_t kBoundModelType = 0x03000002u;
constexpr uint32_t kBoundFlags = 0x8FFu;
constexpr uint32_t kBoundFailed = 0xFFFFFFFFu;

void bound_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

// The six tuning values of a derived class, as float bit patterns and the progress flag.
struct BoundTuning {
  uint32_t range, near_sq, divisor, radius, project, flag;
};

// Writes the bit patterns as they are, without a float conversion, and answers 2.
void bound_tune(GuestContext& c, const BoundTuning& t) {
  uint32_t self = c.g_ecx;
  st32(self + PathBoundObject::kRange, t.range);
  st32(self + PathBoundObject::kNearSq, t.near_sq);
  st32(self + PathBoundObject::kEaseDivisor, t.divisor);
  st32(self + PathBoundObject::kRadius, t.radius);
  st32(self + PathBoundObject::kProjectParam, t.project);
  st32(self + PathBoundObject::kProgressFlag, t.flag);
  bound_answer(c, 2);
}

}  // namespace

GUEST_FUNCTION(0x174550, PathBoundObject_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::PathBoundObjectCreate_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PathBoundObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // Set only once the block exists and just before the constructor runs, so the unwind entry can
    // tell that there is a block to deal with.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::BehaviourObject_Construct, block);
    // Written after the base constructor, so that the finished object carries this class's table.
    st32(block, guest_data::PathBoundObject_vtable);
    // The destructor takes 0 in these two fields as nothing to release, so an object destroyed
    // before its set-up is handled too.
    st32(block + PathBoundObject::kPathRef, 0);
    st32(block + PathBoundObject::kCompanion, 0);
  }
  guest_eh_unlink(c, eh);
  // A failed allocation skips the construction and answers 0.
  bound_answer(c, block);
}

// Releases the path reference and asks for the companion's destruction.
GUEST_FUNCTION(0x1735F0, PathBoundObject_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::PathBoundObjectDestruct_Unwind);
  // Puts this class's table back, so virtual calls made during the destruction do not reach a
  // derived class whose part is already gone.
  st32(self, guest_data::PathBoundObject_vtable);
  guest_eh_set_state(eh, 0);
  uint32_t ref = ld32(self + PathBoundObject::kPathRef);
  if (ref != 0) {
    c.vcall(site(1), ref, 0, 1u);
    st32(self + PathBoundObject::kPathRef, 0);
  }
  // The companion is held as an id, not a pointer. It is looked up at this moment, and if it is no
  // longer found there is nothing to ask for.
  uint32_t companion = ld32(self + PathBoundObject::kCompanion);
  if (companion != 0) {
    c.icall_this(site(2), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, companion, 0u);
    if (c.g_eax != 0) {
      c.icall_this(site(3), guest_addr::RegisteredObject_RequestDestroy, c.g_eax);
      st32(self + PathBoundObject::kCompanion, 0);
    }
  }
  // This class's own part is finished, so an unwind out of the base destructor must not run it
  // again.
  guest_eh_set_state(eh, -1);
  c.icall_this(site(4), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x1745D0, PathBoundObject_DeletingDestructor) { deleting_dtor(c, site, PathBoundObject_Destruct); }

GUEST_FUNCTION(0x1735D0, PathBoundObject_GetDescriptor) { bound_answer(c, guest_data::TypeDescriptor328A74); }

// EAX = 2 ready, -1 refused: model, path reference, the class's own checks, then the position
// projected onto the path as the path point.
GUEST_FUNCTION(0x173680, PathBoundObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) return bound_answer(c, kBoundFailed);
  c.icall_this(site(1), guest_addr::GameObject_AttachAnimatedModel, self, kBoundModelType, 0u, 0u, 1u);
  if (c.g_eax == 0) return bound_answer(c, kBoundFailed);
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record == 0) return bound_answer(c, kBoundFailed);
  c.icall_std(site(2), guest_addr::AssetRefB_Create, ld32(record + PathBoundRecord::kPathId),
              ld32(record + PathBoundRecord::kPathParam));
  // Stored before the test: a failed creation leaves 0, and when a later step refuses, the
  // reference is already where the destructor looks for it.
  st32(self + PathBoundObject::kPathRef, c.g_eax);
  if (c.g_eax == 0) return bound_answer(c, kBoundFailed);
  // The record can only add flags; bits already set on the object stay.
  st32(self + PathBoundObject::kClassFlags,
       ld32(self + PathBoundObject::kClassFlags) | ld32(record + PathBoundRecord::kFlags));
  c.vcall(site(3), self, PathBoundObject::kSlotSetupArg, ld32(record + PathBoundRecord::kSlotArg));
  // Only -1 refuses here and in the next check; other answers, 0 included, let the set-up go on.
  if (c.g_eax == kBoundFailed) return bound_answer(c, kBoundFailed);
  c.vcall(site(4), self, PathBoundObject::kSlotSetupCheck);
  if (c.g_eax == kBoundFailed) return bound_answer(c, kBoundFailed);
  c.icall_this(site(5), guest_addr::GameObject_ShrinkScale, self);
  c.icall_this(site(6), guest_addr::Object_SetModelGroupMask, self, 1u);
  c.icall_this(site(7), guest_addr::GameObject_SetFlags, self, kBoundFlags);
  // The path point starts as the object's whole position, w included, before the projection is
  // given the same vector.
  GuestVec4{self + GameObject::kHomePosition}.copy_from(GuestVec4{scene + SceneNode::kPosition});
  // Takes the radius as it stands after both virtual steps, so a tuning has to be stored by then.
  c.icall_this(site(8), guest_addr::PathAsset_ProjectPosition, ld32(self + PathBoundObject::kPathRef),
               scene + SceneNode::kPosition, self + GameObject::kHomePosition, ldf32(self + PathBoundObject::kRadius));
  // Must follow the projection: this is the height of the path point, not of the scene node.
  st32(self + PathBoundObject::kPathHeight, ld32(self + GameObject::kHomePosition + Vec4::kY));
  st32(self + PathBoundObject::kRoamAngle, ld32(scene + SceneNode::kRotation + Vec4::kY));
  // Comes last, when the path point, height and angle are in place; its answer is ignored.
  c.vcall(site(9), self, PathBoundObject::kSlotAfterSetup);
  bound_answer(c, 2);
}

// Range 14, near value 17, divisor 30, radius 2.5, projection 0.65. With divisor 30 the easing in
// state 23 closes 1/30 of the gap on each call.
GUEST_FUNCTION(0x1733A0, PathBoundObject_SetTuning1) {
  bound_tune(c, {0x41600000u, 0x41880000u, 0x41F00000u, 0x40200000u, 0x3F266666u, 0x44000163u});
}
// Range 14, near value 17, divisor 25, radius 3.5, projection 1.2. The progress flags do not
// follow the numbering of the tunings: this one ends in 168, the sixth in 164.
GUEST_FUNCTION(0x1733F0, PathBoundObject_SetTuning2) {
  bound_tune(c, {0x41600000u, 0x41880000u, 0x41C80000u, 0x40600000u, 0x3F99999Au, 0x44000168u});
}
// Range 12, near value 15, divisor 20, radius 2.5, projection 0.8.
GUEST_FUNCTION(0x173440, PathBoundObject_SetTuning3) {
  bound_tune(c, {0x41400000u, 0x41700000u, 0x41A00000u, 0x40200000u, 0x3F4CCCCDu, 0x44000165u});
}
// Range 12, near value 15, divisor 14, radius 3, projection 1. The smallest divisor of the six, so
// the quickest easing.
GUEST_FUNCTION(0x173490, PathBoundObject_SetTuning4) {
  bound_tune(c, {0x41400000u, 0x41700000u, 0x41600000u, 0x40400000u, 0x3F800000u, 0x44000166u});
}
// Range 12, near value 15, divisor 30, radius 5, projection 0.8.
GUEST_FUNCTION(0x1734E0, PathBoundObject_SetTuning5) {
  bound_tune(c, {0x41400000u, 0x41700000u, 0x41F00000u, 0x40A00000u, 0x3F4CCCCDu, 0x44000167u});
}
// Range 12, near value 15, divisor 20, radius 10, projection 1. The widest circle of the six.
GUEST_FUNCTION(0x173530, PathBoundObject_SetTuning6) {
  bound_tune(c, {0x41400000u, 0x41700000u, 0x41A00000u, 0x41200000u, 0x3F800000u, 0x44000164u});
}
