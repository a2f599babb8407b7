// The group leader's messages, hits and rounds, its members (count, target choice, release,
// destruction), the linked object, and the clamped arc cosine the turning uses.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/message_objects/group_leader.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_state_object.h"

namespace {
namespace G = GroupLeaderObject;
namespace GM = GroupLeaderMember;
namespace GR = GroupLeaderRound;

// Whether the object derives from the descriptor (slot 0 answers its own).
bool group_leader_is(GuestContext& c, uint32_t ret, uint32_t object, uint32_t desc) {
  // The virtual call overwrites g_eax, so a caller must copy any earlier result it still needs
  // before asking. The object must not be 0; callers test for that first or get the object from
  // the walk, which skips empty payloads.
  c.vcall(ret, object, 0);
  return class_chain_contains(c.g_eax, desc);
}

// The objects of the chain that holds the leader's node, the leader and empty payloads skipped.
template <class Visit>
void group_leader_walk(GuestContext& c, uint32_t first_ret, uint32_t self, Visit visit) {
  // The walk enters the chain at the node this call returns, not at the leader's own, so members
  // linked ahead of the leader are visited too. A result of 0 means there is nothing to visit.
  c.icall_std(first_ret, guest_addr::ListNode_First, self + GameObject::kGroupLink);
  for (uint32_t node = c.g_eax; node != 0;) {
    uint32_t object = ld32(node + GM::kNodeOwner);
    // The next node is read before the visitor runs, so a visitor may have its own object unlinked
    // or destroyed without the walk reading a dead node afterwards.
    uint32_t next = ld32(node + GM::kNodeNext);
    if (object != 0 && object != self) visit(object);
    node = next;
  }
}

// Asks for state s and tells whether the request was accepted. A request must be higher than the
// pending one: with 22 pending, 28 is stored and 20 is refused. Nothing gets past a pending value
// of kLocked or above, and states 9 and 10 refuse 20 and 21.
bool group_leader_request_rule(uint32_t self, int32_t s) {
  int32_t current = lds32(self + G::kState);
  int32_t pending = lds32(self + G::kPending);
  if ((current == 9 || current == 10) && (s == 20 || s == 21)) return false;
  if (pending >= G::kLocked || pending >= s) return false;
  // Asking for the current state is accepted but stores nothing, so true does not mean that
  // kPending changed. TakeHit goes on to its bookkeeping in that case too.
  if (s != current) {
    st32(self + G::kPending, static_cast<uint32_t>(s));
    st8(self + G::kSettled, 0);
  }
  return true;
}
}  // namespace

// Counts by class alone, whatever state a member is in, and answers in EAX. ChooseTarget considers
// only states 2 and 3, so it may find fewer candidates than this count; UpdateState uses a count
// of 0 to learn that the members are gone.
GUEST_FUNCTION(0xBCEB0, GroupLeaderObject_CountMembers) {
  uint32_t self = c.g_ecx;
  uint32_t n = 0;
  group_leader_walk(c, site(1), self, [&](uint32_t object) {
    if (group_leader_is(c, site(2), object, guest_data::ReactiveMoverObject_TypeDescriptor)) ++n;
  });
  c.g_eax = n;
  c.ret(0);
}

// The target: kept while it exists; else the nearest, the farthest or the countdown pick of the
// members in states 2 and 3.
GUEST_FUNCTION(0xBCF00, GroupLeaderObject_ChooseTarget) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t current = ld32(self + G::kTargetId);
  // 0xFFFFFFFF stands for no target, the value ReleaseTarget stores. Any other id is looked up,
  // and when its object no longer exists the choice is made anew.
  if (current != 0xFFFFFFFFu) {
    c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, current, 0u);
    if (c.g_eax != 0) return c.ret(4);
  }
  // The start values are float bit patterns held as integers, so they are reinterpreted; a numeric
  // conversion would give quite different distances.
  float nearest_d = std::bit_cast<float>(GM::kNearestStart);
  float farthest_d = std::bit_cast<float>(GM::kFarthestStart);
  uint32_t nearest = 0, farthest = 0, counted = 0;
  c.call_this(site(2), GroupLeaderObject_CountMembers, self);
  uint32_t n = c.g_eax;
  // With no members the modulo below would divide by zero, so this exit has to come before the
  // random pick. The stored target id stays as it was.
  if (n == 0) return c.ret(4);
  c.icall_this(site(3), guest_addr::Random_Int, guest_data::GameRandomSeed);
  // The unsigned shift clears the top bit, so the value fits a signed integer, and the modulo
  // brings it into 0 to n - 1. With n 4 and a random value of 13, 6 % 4 gives 2.
  int32_t countdown = static_cast<int32_t>((c.g_eax >> 1) % n);
  group_leader_walk(c, site(4), self, [&](uint32_t object) {
    if (!group_leader_is(c, site(5), object, guest_data::ReactiveMoverObject_TypeDescriptor)) return;
    int32_t state = lds32(object + GM::kState);
    if (state != 2 && state != 3) return;
    uint32_t cs = ld32(guest_data::ActiveCharacterSceneObject);
    double d;
    if (cs == 0) {
      // Without an active character scene object each candidate gets the same distance. The strict
      // comparisons below then let at most the first candidate become the nearest or the farthest.
      d = ldf32(guest_data::LargeDistanceSentinel);
    } else {
      uint32_t p = ld32(object + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
      double dx = c.fprec_sub(ldf32(p + Vec4::kX), ldf32(cs + SceneObjectApi::kPosition + Vec4::kX));
      double dz = c.fprec_sub(ldf32(p + Vec4::kZ), ldf32(cs + SceneObjectApi::kPosition + Vec4::kZ));
      // The distance is squared and leaves out height. That is enough for ordering the candidates,
      // and no square root is needed; a member 3 away in X and 4 in Z gets 25.
      d = c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dz, dz));
    }
    if (countdown <= 0) counted = object;
    --countdown;
    if (d < static_cast<double>(nearest_d)) {
      nearest_d = static_cast<float>(d);
      nearest = object;
    }
    if (d > static_cast<double>(farthest_d)) {
      farthest_d = static_cast<float>(d);
      farthest = object;
    }
  });
  uint32_t mode = ld32(record);
  // A mode that is neither nearest nor farthest takes the countdown pick, so an unknown mode value
  // is not an error here.
  uint32_t pick = mode == GM::kModeNearest ? nearest : mode == GM::kModeFarthest ? farthest : counted;
  // The serial id is kept rather than the address, so that a later call can find out by lookup
  // whether the target still exists. If nothing was picked, the old id stays in place.
  if (pick != 0) st32(self + G::kTargetId, ld32(pick + RegisteredObject::kSerialId));
  c.ret(4);
}

// Finds the target by its id, tells it through virtual slot 39 that it is let go if it is a game
// object, and forgets it. The id is cleared even when the lookup finds nothing, so ChooseTarget
// then starts from no target.
GUEST_FUNCTION(0xBD080, GroupLeaderObject_ReleaseTarget) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, ld32(self + G::kTargetId), 0u);
  uint32_t found = c.g_eax;
  if (found != 0 && group_leader_is(c, site(2), found, guest_data::GameObject_TypeDescriptor)) {
    // The class test has to come first: slot 39 is called as a game object's method, and the
    // lookup by id alone does not show what class was found.
    c.vcall(site(3), found, 39, 2u, 0u);
  }
  st32(self + G::kTargetId, 0xFFFFFFFFu);
  c.ret(0);
}

// Requests destruction of each chain object that derives from the mover class; objects of other
// classes on the chain are left alone. The target id is not touched, so ChooseTarget finds out
// about a lost target by its own lookup.
GUEST_FUNCTION(0xBD0E0, GroupLeaderObject_DestroyMembers) {
  uint32_t self = c.g_ecx;
  group_leader_walk(c, site(1), self, [&](uint32_t object) {
    if (group_leader_is(c, site(2), object, guest_data::ReactiveMoverObject_TypeDescriptor)) {
      c.icall_this(site(3), guest_addr::RegisteredObject_RequestDestroy, object);
    }
  });
  c.ret(0);
}

// Marks the linked object for release and forgets its id. An id of 0 means none is linked, so a
// second call does nothing, and an object that has already gone is simply forgotten.
GUEST_FUNCTION(0xBD3D0, GroupLeaderObject_ReleaseLinkedObject) {
  uint32_t self = c.g_ecx;
  uint32_t id = ld32(self + G::kLinkedId);
  if (id != 0) {
    c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
    uint32_t found = c.g_eax;
    // The release bit is added to the flags with an OR so that the object's other flags survive.
    if (found != 0) st32(found + GameObject::kFlags, ld32(found + GameObject::kFlags) | EventObjectBase::kReleaseSpawned);
  }
  st32(self + G::kLinkedId, 0);
  c.ret(0);
}

// Messages: the stance, the release of the linked object, the spawn of one bound to this object;
// then the base's handler, whose EAX is the answer.
GUEST_FUNCTION(0xBEE50, GroupLeaderObject_OnMessage) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  uint32_t parameter = c.arg(1);
  uint32_t id = ld32(message + MessageRecord::kId);
  // The id is stored first and set back to 0 in each branch that handles the message here. The
  // base handler therefore finds it in kEventId only for the messages this method leaves to it,
  // though it gets the message itself in every case.
  st32(self + GameObject::kEventId, id);
  st32(self + EventObjectBase::kEventAux, 0);
  uint32_t type = 0, point = 0;
  if (id == GR::kStanceDown || id == GR::kStanceUp) {
    st32(self + GameObject::kEventId, 0);
    st8(self + G::kStance, id == GR::kStanceUp ? 1 : 0);
  } else if (id == GR::kReleaseA || id == GR::kReleaseB) {
    st32(self + GameObject::kEventId, 0);
    c.call_this(site(1), GroupLeaderObject_ReleaseLinkedObject, self);
  } else if (id == GR::kSpawnA) {
    // A non-zero type doubles as the signal to spawn below, so the type constants must not be 0.
    type = GR::kTypeA, point = GR::kPointA;
  } else if (id == GR::kSpawnB) {
    type = GR::kTypeB, point = GR::kPointB;
  }
  if (type != 0) {
    st32(self + GameObject::kEventId, 0);
    c.icall_this(site(2), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, ld32(self + G::kLinkedId), 0u);
    // A spawn message creates nothing while the linked object still exists, so at most one is
    // linked at a time. An id whose object has gone does not block a new spawn.
    if (c.g_eax == 0) {
      uint32_t p = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
      c.icall_cdecl(site(3), guest_addr::CreateTypedObject, GroupLeaderSetup::kModel, type, ld32(p), ld32(p + Vec4::kY),
                    ld32(p + Vec4::kZ), ld32(p + Vec4::kW), 0u, 0u, 0u, 0u, GR::kSpawnOption, 1.0f);
      uint32_t made = c.g_eax;
      if (made != 0) {
        c.icall_this(site(4), guest_addr::SpawnedObject_BindToObjectById, made, ld32(self + RegisteredObject::kSerialId), point,
                     0u, 0u);
        // AL tells whether the binding succeeded. Only then is the id recorded; otherwise the new
        // object gets the release flag at once, since no stored id would let ReleaseLinkedObject
        // reach it later.
        if (c.al() != 0) {
          st32(self + G::kLinkedId, ld32(made + RegisteredObject::kSerialId));
        } else {
          st32(made + GameObject::kFlags, ld32(made + GameObject::kFlags) | EventObjectBase::kReleaseSpawned);
        }
      }
    }
  }
  // This call must stay last, because its EAX is passed on and any later guest call could replace
  // it.
  c.icall_this(site(5), guest_addr::EventObjectBase_OnMessage, self, message, parameter);
  c.ret(8);
}

// A hit counts only while the object is open: the health drops and the third hit moves on to the
// next phase; the third hit from phase 2 on asks for state 28.
GUEST_FUNCTION(0xBF020, GroupLeaderObject_TakeHit) {
  uint32_t self = c.g_ecx;
  if (ld8(self + G::kOpen) != 1) return c.ret(0);
  bool accepted;
  // kPoints holds the hits already taken in this phase, 0 to 2. With phase 2 and two hits taken,
  // this third hit goes to the other branch; with phase 1 and two hits taken it still asks for 22.
  if (lds32(self + EventObjectBase::kPoints) < 2 || lds32(self + EventObjectBase::kKind) < 2) {
    accepted = group_leader_request_rule(self, 22);
  } else {
    c.icall_cdecl(site(1), guest_addr::Sound_StartAtObject, GR::kHitSound, ld32(self + RegisteredObject::kSceneObject));
    accepted = group_leader_request_rule(self, 28);
    // The linked object is released whether or not the request for 28 was accepted.
    c.call_this(site(2), GroupLeaderObject_ReleaseLinkedObject, self);
  }
  if (accepted) {
    // Closing the object here makes one opening worth one hit. A refused request skips this block,
    // so the object stays open and neither health nor hit count changes.
    st8(self + G::kOpen, 0);
    float health = static_cast<float>(c.fprec_sub(ldf32(self + EventObjectBase::kMeter), ldf32(guest_data::Float_31748C)));
    stf32(self + EventObjectBase::kMeter, health);
    st8(self + G::kBusy, 1);
    // The same value goes to the on-screen meter, so the two must be written together; StartRound
    // does the same.
    stf32(ld32(guest_data::GameStateInGameScreen) + HudMeter::kValue, health);
    int32_t hits = lds32(self + EventObjectBase::kPoints) + 1;
    st32(self + EventObjectBase::kPoints, static_cast<uint32_t>(hits));
    // Two hits taken plus this one make 3, so the hits return to 0 and the phase goes up by one.
    // The round counter is cleared as well, so the next StartRound spawns from ring index 0.
    if (hits > 2) {
      st32(self + EventObjectBase::kCounter, 0);
      st32(self + EventObjectBase::kPoints, 0);
      st32(self + EventObjectBase::kKind, ld32(self + EventObjectBase::kKind) + 1);
    }
  }
  c.ret(0);
}

// Message 2 is a hit. Messages 3 and 4 set two bytes that are always opposite after either one: 3
// raises kMessage4 and 4 raises kMessage3. UpdateState polls these bytes to decide when its plan
// may go on; other messages are ignored.
GUEST_FUNCTION(0xBF6E0, GroupLeaderObject_OnNotify) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  if (message == 2) {
    c.call_this(site(1), GroupLeaderObject_TakeHit, self);
  } else if (message == 3) {
    st8(self + G::kMessage3, 0);
    st8(self + G::kMessage4, 1);
  } else if (message == 4) {
    st8(self + G::kMessage3, 1);
    st8(self + G::kMessage4, 0);
  }
  c.ret(8);
}

// The object placed at entry i of the point-list asset's table.
GUEST_FUNCTION(0xBEFB0, GroupLeaderObject_PlaceAtListedPoint) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::LookupIdOrNone, c.arg(0));
  uint32_t asset = c.g_eax;
  uint32_t index = c.arg(1);
  if (asset != 0 && ld32(asset + GR::kPointTable) != 0) {
    // The table offset is counted from its own field, not from the start of the asset: a field at
    // 0x100 holding 0x40 puts the table at 0x140. The index is not checked, so the caller must
    // keep it inside the table; StartRound passes phases below 3.
    uint32_t entry = asset + GR::kPointTable + ld32(asset + GR::kPointTable) + GR::kPointEntrySize * index;
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    // The coordinates are copied as raw words, so their bits stay exact. W is not taken from the
    // entry but set to 0, and the validity byte is cleared along with the position change.
    for (uint32_t k = 0; k < 3; ++k) st32(scene + SceneObjectApi::kPosition + 4 * k, ld32(entry + 4 * k));
    st32(scene + SceneObjectApi::kPosition + Vec4::kW, 0);
    st8(scene + SceneObjectApi::kWorldValid, 0);
  }
  c.ret(8);
}

// A round: counted, the resource set's phase set up and the round's objects spawned, the
// listeners told, the health of the phase, the object placed at the phase's point.
GUEST_FUNCTION(0xBF720, GroupLeaderObject_StartRound) {
  uint32_t self = c.g_ecx;
  uint32_t k = ld32(self + EventObjectBase::kCounter);
  // k keeps the value from before the increment and is the ring index used below. The counter goes
  // 0, 1, 2, 3 and then stays at 3, so later rounds of the same phase keep using index 3.
  if (k < 3) st32(self + EventObjectBase::kCounter, k + 1);
  c.icall_this(site(1), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, GroupLeaderSetup::kResourceSetKey, 0u);
  uint32_t rs = c.g_eax;
  // If the resource set is absent or of another class, the mode change and the ring are skipped,
  // but the notifications, health and placement still follow.
  if (rs != 0 && group_leader_is(c, site(2), rs, guest_data::ZoneControlSmallObject_TypeDescriptor)) {
    GuestLocal p(c, Vec4::kSize);
    GuestVec4{p.addr()}.copy_from(GuestVec4{guest_data::DefaultOrientation});
    c.icall_this(site(3), guest_addr::ZoneControl_EnterMode, rs, ld32(self + EventObjectBase::kKind), 0u, p.addr());
    c.icall_this(site(4), guest_addr::EventObjectBase_SpawnRing, self, k, p.addr());
  }
  uint32_t entry = ld32(self + GameObject::kListenerEntry);
  c.icall_this(site(5), guest_addr::ListenerRegistry_NotifyKey, guest_data::ListenerRegistry, entry,
               GroupLeaderSetup::kStartKey41, GroupLeaderSetup::kStartKey42, 2u);
  c.icall_this(site(6), guest_addr::ListenerRegistry_NotifyKey, guest_data::ListenerRegistry, entry, GR::kRoundKey41,
               GroupLeaderSetup::kStartKey42, 0u);
  int32_t phase = lds32(self + EventObjectBase::kKind);
  // The phase alone decides the health, replacing what the hits left: phase 0 starts at FloatOne
  // and each further phase one scale step lower. The product is rounded to single precision before
  // the subtraction, which can affect the last bit.
  float health = static_cast<float>(c.fprec_sub(
      ldf32(guest_data::FloatOne), static_cast<float>(c.fprec_mul(ldf32(guest_data::PortalFadeScale), static_cast<double>(phase)))));
  stf32(self + EventObjectBase::kMeter, health);
  stf32(ld32(guest_data::GameStateInGameScreen) + HudMeter::kValue, health);
  if (phase < 3) {
    c.call_this(site(7), GroupLeaderObject_PlaceAtListedPoint, self, GR::kPointList, static_cast<uint32_t>(phase));
  } else {
    c.icall_this(site(8), guest_addr::RegisteredObject_GetResourceData, self, 4u, 1u);
  }
  c.icall_this(site(9), guest_addr::RegisteredObject_SetFlag4, self);
  c.ret(0);
}

// The arc cosine with its argument clamped to 1.0 above the upper and -1.0 below the lower
// bound; cdecl, the result on the x87 stack.
GUEST_FUNCTION(0xBCD50, PiecewiseFloatCurve) {
  uint32_t slot = c.arg_addr(0);
  float x = ldf32(slot);
  // The arc cosine has no real value outside -1 to 1, so an argument slightly over 1 becomes 1.0
  // and gives 0 instead of NaN. The clamp writes into the caller's argument slot, which is then
  // loaded. A NaN fails both comparisons and passes through.
  if (static_cast<double>(x) > static_cast<double>(ldf32(guest_data::FloatOne))) {
    stf32(slot, 1.0f);
  } else if (static_cast<double>(x) < static_cast<double>(ldf32(guest_data::FloatMinusOne))) {
    stf32(slot, -1.0f);
  }
  c.fpush(x87_load_f32(slot));
  c.icall(site(1), guest_addr::Crt_acos);
  c.ret(0);
}
