// The creators and start operations of the launched object, the homing projectile and the
// directed mover, the launch of a launched object and the projectile's companion release.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/platform.h"

namespace {

// The creators' shape: a block of the size with the GameObject base and the class's table, or 0.
uint32_t class_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t self = c.g_eax;
  // A failed allocation is passed on as 0 with no constructor call, so callers must test the
  // result before writing fields.
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    // Follows the base constructor, so that the class's own table is the one left in place.
    st32(self, vtable);
  }
  return self;
}

}  // namespace

// Unlike the other two creators, this one has fields of its own to fill after the shared steps:
// two countdown timers, touched only if the allocation succeeded.
GUEST_FUNCTION(0x56340, LaunchedObject_Create) {
  uint32_t self = class_create(c, site, LaunchedObjectFields::kSize, guest_data::LaunchedObject_vtable);
  if (self != 0) {
    for (uint32_t t : {LaunchedObjectFields::kWaitTimer, LaunchedObjectFields::kLifeTimer}) {
      // Each timer starts with nothing remaining and the present clock as its last reading.
      st32(self + t + CountdownTimer::kRemaining, 0);
      st32(self + t + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x563E0, LaunchedObject_CreateStub) { LaunchedObject_Create(); }

GUEST_FUNCTION(0x563F0, CompanionSpawnerObject_Create) {
  c.g_eax = class_create(c, site, CompanionSpawnerObject::kSize, guest_data::CompanionSpawnerObject_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x56460, CompanionSpawnerObject_CreateStub) { CompanionSpawnerObject_Create(); }

GUEST_FUNCTION(0x56500, DirectedMoverObject_Create) {
  c.g_eax = class_create(c, site, DirectedMoverObject::kSize, guest_data::DirectedMoverObject_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x56570, DirectedMoverObject_CreateStub) { DirectedMoverObject_Create(); }

// thiscall (direction record), pops 4: the velocity is the direction as passed; the turn axis is
// built from its normalised copy.
GUEST_FUNCTION(0x55110, LaunchedObject_Launch) {
  uint32_t self = c.g_ecx;
  uint32_t d = c.arg(0);
  GuestVec4 dv{d};
  // The velocity keeps the length it was passed with; only the copy below is scaled.
  GuestVec4{self + LaunchedObjectFields::kVelocity}.copy_from(dv);
  {
    // The copy lives in guest memory because BuildTurnAxis is given its address. Scaling it there
    // leaves the caller's record untouched, and it exists only until this block ends.
    GuestLocal copy(c, 16);
    GuestVec4 n{copy.addr()};
    n.copy_from(dv);
    // The squares are added in the order 3, 2, 0, 1, with rounding after every step. Another order
    // could change the last bits of the result.
    double s = c.fprec_add(c.fprec_add(c.fprec_add(c.fprec_mul(dv.get(3), dv.get(3)), c.fprec_mul(dv.get(2), dv.get(2))),
                                       c.fprec_mul(dv.get(0), dv.get(0))),
                           c.fprec_mul(dv.get(1), dv.get(1)));
    // A sum of squares fails this test only when it is NaN; the copy then stays as passed.
    if (s >= 0.0) {
      double len = c.fprec_sqrt(s);
      // At or below the minimum length the direction goes on unscaled, which also avoids dividing
      // by a length near zero. For (3, 0, 4, 0) the sum is 25, the length 5 and the factor 0.2,
      // giving (0.6, 0, 0.8, 0).
      if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
        double k = c.fprec_div(ldf32(guest_data::FloatOne), len);
        for (int i = 0; i < 4; ++i) n.set(i, static_cast<float>(c.fprec_mul(dv.get(i), k)));
      }
    }
    c.icall_this(site(1), guest_addr::BuildTurnAxis, self, copy.addr());
  }
  st32(self + LaunchedObjectFields::kState, LaunchedObjectFields::kStateFlying);
  c.ret(4);
}

// thiscall (parameter record or 0), pops 4.
GUEST_FUNCTION(0x55200, CompanionSpawnerObject_Start) {
  namespace CS = CompanionSpawnerObject;
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  if (record == 0) {
    // Without a record the virtual call does all the work and its EAX is the result; no field is
    // written here.
    c.vcall(site(1), self, CS::kSlotSetupWithout);
    c.ret(4);
    return;
  }
  // The copy must come first, because the model key, the item parameter and the companion's type
  // and model are all read from it below.
  c.icall_this(site(2), guest_addr::CopyRecord56, self + CS::kRecord, record);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_cdecl(site(3), guest_addr::SortedKeyTable_Find, ld32(self + CS::kModelRecordKey));
  uint32_t found = c.g_eax;
  // A missing model record or item only skips the attachment; the start goes on and still returns
  // 2.
  if (found != 0) {
    c.icall_cdecl(site(4), guest_addr::CreateItemForTypedRecord, found, ld32(self + CS::kModelItemParam));
    if (c.g_eax != 0) c.icall_this(site(5), guest_addr::SceneObject_Attach, scene, c.g_eax);
  }
  st32(self + CS::kSpeed, CS::kStartSpeedBits);
  st32(self + CS::kState, CS::kStateFlight);
  c.icall_this(site(6), guest_addr::GameObject_LinkObject, self, 0u);
  c.icall_this(site(7), guest_addr::GameObject_ClearLinkedWordBits, self, CS::kLinkedBitsCleared);
  c.icall_this(site(8), guest_addr::GameObject_SetLinkedWordBits, self, CS::kLinkedBitsSet);
  if (scene != 0) {
    c.icall_this(site(9), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, CS::kGroupMask);
  }
  c.icall_std(site(10), guest_addr::CreateBoundCompanion, ld32(self + CS::kCompanionType),
              ld32(self + CS::kCompanionModel), ld32(self + RegisteredObject::kSerialId), CS::kCompanionPoint);
  // Kept so that CompanionSpawnerObject_ReleaseCompanion can find it later; a 0 here makes that
  // release do nothing.
  st32(self + CS::kCompanion, c.g_eax);
  c.icall_cdecl(site(11), guest_addr::Sound_StartAtObject, CS::kSoundFlight, scene);
  c.g_eax = 2;
  c.ret(4);
}

// Marks the companion as released and drops the pointer, so a second call finds 0 and changes
// nothing. The result is 2 either way.
GUEST_FUNCTION(0x552D0, CompanionSpawnerObject_ReleaseCompanion) {
  uint32_t self = c.g_ecx;
  uint32_t companion = ld32(self + CompanionSpawnerObject::kCompanion);
  if (companion != 0) {
    // The bit is added to the flags already there: 0x1 becomes 0x21.
    st32(companion + GameObject::kFlags, ld32(companion + GameObject::kFlags) | CompanionSpawnerObject::kReleasedBit);
    st32(self + CompanionSpawnerObject::kCompanion, 0);
  }
  c.g_eax = 2;
  c.ret(0);
}

// The forward axis is computed even when the start fails.
GUEST_FUNCTION(0x55880, DirectedMoverObject_Start) {
  namespace DM = DirectedMoverObject;
  uint32_t self = c.g_ecx;
  // Cleared so that a repeated start does not carry over the old value.
  st32(self + DM::kDistanceSq, 0);
  c.vcall(site(1), self, PlacedSlots::kSetupDone, 0u, 0u);
  c.icall_this(site(2), guest_addr::Object_CreateModelFromMember16, self);
  // Failure is only noted here. The remaining steps run regardless, and the result is returned at
  // the end.
  uint32_t result = c.g_eax != 0 ? 2u : 0xFFFFFFFFu;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + DM::kFlags, ld32(node + PlacedParamWords::kPlacementFlags));
    st32(self + DM::kSpeed, ld32(node + PlacedParamWords::kWord52));
    double h = ldf32(node + PlacedParamWords::kWord56);
    // Stored squared: a word of 3 becomes 9.
    stf32(self + DM::kTravelSq, static_cast<float>(c.fprec_mul(h, h)));
  } else {
    // Without a resource node the start fails even if the model was created, and flags, speed and
    // travel keep their old values.
    result = 0xFFFFFFFFu;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal m(c, DM::kMatrixSize);
    c.icall_this(site(3), guest_addr::BuildRotationMatrix, m.addr(), scene + DM::kSceneRotation, DM::kRotationOrder);
    // The axis starts as -Z and is transformed in place. Its W of 0 keeps the matrix's translation
    // row out, so the result is the third row negated.
    GuestVec4{self + DM::kDirection}.store({{0.0f, 0.0f, -1.0f, 0.0f}});
    c.icall_std(site(4), guest_addr::Xgx_VectorTransform, self + DM::kDirection, self + DM::kDirection, m.addr());
  }
  st32(self + DM::kState, DM::kStateHome);
  if (scene != 0) {
    c.icall_this(site(5), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, DM::kGroupMask);
  }
  c.g_eax = result;
  c.ret(0);
}
