// The periodic spawner: wait, create one typed object at the spawner, let it live, mark it; and
// mark the object still alive when the spawner itself is destroyed.
#include "runtime/core/guest.h"
#include "runtime/core/guest_vec.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_4/periodic_spawner.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"

namespace {

namespace PS = PeriodicSpawnerObject;

// Looks the created object up and marks it; the ID is forgotten only when it was found.
void mark_created(GuestContext& c, uint32_t ret, uint32_t self) {
  // The object is looked up by ID each time because it may be gone by now; a null answer leaves
  // the ID in place.
  c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, ld32(self + PS::kCreatedId), 0u);
  uint32_t found = c.g_eax;
  if (found != 0) {
    st32(found + GameObject::kFlags, ld32(found + GameObject::kFlags) | PS::kMarked);
    st32(self + PS::kCreatedId, 0);
  }
}

// The parameter seconds is the offset of a duration field, not a number. Both floats are copied as
// raw words: a lifetime of 7 at clock 12 leaves {7, 12} in the timer.
void restart_timer(uint32_t self, uint32_t seconds) {
  st32(self + GameObject::kWord936 + CountdownTimer::kRemaining, ld32(self + seconds));
  st32(self + GameObject::kWord936 + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

GUEST_FUNCTION(0x5D000, PeriodicSpawnerObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::PeriodicSpawnerObject_vtable);
  // Must come before the base destructor, while the fields of this object can still be read; an ID
  // of 0 skips the lookup.
  if (ld32(self + PS::kCreatedId) != 0) mark_created(c, site(1), self);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x5D080, TypeGetter3056FC) {
  c.g_eax = guest_data::TypeDescriptor3056FC;
  c.ret(0);
}

// EAX = 2.
GUEST_FUNCTION(0x5D090, PeriodicSpawnerObject_Step) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + GameObject::kBehaviourState);
  // In any other state the timer is not even updated.
  if (state == PS::kWaiting || state == PS::kAlive) {
    c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + GameObject::kWord936);
    // AL is non-zero once the time has run out. The branches use the state read before the update,
    // so one step makes at most one change of state.
    if (c.al() != 0) {
      if (state == PS::kWaiting) {
        uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
        GuestVec4 p{scene + SceneNode::kPosition};
        GuestVec4 r{scene + SceneNode::kRotation};
        c.icall_cdecl(site(2), guest_addr::CreateTypedObject, ld32(self + PS::kTypeId), ld32(self + PS::kTypeArg),
                      p.get(0), p.get(1), p.get(2), p.get(3), r.get(0), r.get(1), r.get(2), r.get(3), 0u, 1.0f);
        // Only a successful creation replaces the ID. The state moves on to kAlive either way, so
        // after a failure a whole lifetime and another wait pass before the next try.
        if (c.g_eax != 0) st32(self + PS::kCreatedId, ld32(c.g_eax + RegisteredObject::kSerialId));
        restart_timer(self, PS::kLifetime);
        st32(self + GameObject::kBehaviourState, PS::kAlive);
      } else {
        mark_created(c, site(3), self);
        restart_timer(self, PS::kWait);
        st32(self + GameObject::kBehaviourState, PS::kWaiting);
      }
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
