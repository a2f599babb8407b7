// The guided flight object: flies along its facing direction (mode 0, feeding its member node set
// with the points behind and ahead of it and moving two end objects to the set's end points) or
// drifts (other modes), until a one-second timer runs out or a hit is recorded.
#include "title/game/angle_maths/guided_flight.h"

#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

// Widening a float to double is exact, so rounding happens only where the code asks for it: in
// c.fprec after an operation and in the cast to float before a store.
double gf_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// Gives the raw bits of a float, because guest call arguments are passed as 32-bit words.
uint32_t gf_bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Byte offsets of the four components, added straight to a guest address in the loops below.
const uint32_t kComps[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};

}  // namespace

// -> 2: mode 2 with everything cleared, the lowest height taken and a node object attached.
GUEST_FUNCTION(0x37BB0, GuidedFlightObject_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Neither 0 nor 1, so until SetMode runs, Update takes the drift branch, with a drift velocity
  // that is zero unless SetVelocity has filled it.
  st32(self + GuidedFlightFields::kMode, GuidedFlightFields::kInitialMode);
  st32(self + GuidedFlightFields::kHit, 0);
  guest_fill32(self + GuidedFlightFields::kGuided, 0, 4);
  guest_fill32(self + GuidedFlightFields::kDrift, 0, 4);
  guest_fill32(self + GuidedFlightFields::kEndObjects, 0, 3);  // both serial IDs and the speed
  if (scene != 0) {
    c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  }
  c.vcall(site(2), self, GuidedFlightFields::kSlotActivate, 0u, 0u);
  // The height is read after the activate slot has run, so a move made there counts. Update uses
  // it as the floor for the points behind and ahead.
  st32(self + GuidedFlightFields::kLowest, ld32(scene + SceneNode::kPosition + Vec4::kY));
  c.icall_std(site(3), guest_addr::NewObject396);
  uint32_t node = c.g_eax;
  // NewObject396 gives 0 when the heap is exhausted. Nothing is attached then, and set-up still
  // answers 2.
  if (node != 0) c.icall_this(site(4), guest_addr::SceneObject_Attach, scene, node);
  c.g_eax = 2;
  c.ret(0);
}

// (vector): the guided velocity, and the drift velocity as the same motion scaled.
GUEST_FUNCTION(0x37C70, GuidedFlightObject_SetVelocity) {
  uint32_t self = c.g_ecx;
  uint32_t v = c.arg(0);
  GuestVec4{self + GuidedFlightFields::kGuided}.copy_from(GuestVec4{v});
  // Update multiplies the guided velocity by this same factor times dt, but the drift velocity by
  // dt alone, so both modes cover the same distance apart from rounding. With v = 8, a factor of
  // 0.25 and dt = 0.5, drift is 2 and moves 1; guided moves 8 x 0.125 = 1. Changing the factor in
  // one place only would make the modes differ.
  for (uint32_t comp : kComps) {
    stf32(self + GuidedFlightFields::kDrift + comp,
          static_cast<float>(c.fprec(gf_f(v + comp) * gf_f(guest_data::Float_2F7758))));
  }
  c.ret(4);
}

// (mode): mode 1 attaches its item (no item: the flight is marked hit), others set up the node
// set's item group; the timer starts at one second.
GUEST_FUNCTION(0x37D30, GuidedFlightObject_SetMode) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  st32(self + GuidedFlightFields::kMode, mode);
  if (mode == 1) {
    c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, GuidedFlightFields::kPackage);
    uint32_t record = c.g_eax;
    uint32_t item = 0;
    if (record != 0) {
      c.icall_cdecl(site(2), guest_addr::CreateItemForTypedRecord, record, GuidedFlightFields::kMode1Item);
      item = c.g_eax;
      c.icall_this(site(3), guest_addr::SceneObject_Attach, ld32(self + RegisteredObject::kSceneObject), item);
    }
    // Reached both when the package record is not found and when no item could be made from it.
    // Update then still moves the object once but answers -1, whatever time is left.
    if (item == 0) st32(self + GuidedFlightFields::kHit, 1);
  } else {
    // The member record's items hang under this object and link their nodes into it.
    c.icall_this(site(4), guest_addr::SetUpItemGroup47, self + GuidedFlightFields::kNodeSet, self);
  }
  // Remaining time and clock reading are set together: Update subtracts the time since the stored
  // reading, so an old reading would take too much off the first step.
  stf32(self + GuidedFlightFields::kTimer + CountdownTimer::kRemaining, 1.0f);
  st32(self + GuidedFlightFields::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.ret(4);
}

// -> 1: the controller fields for a guided (mode 0) or drifting flight.
GUEST_FUNCTION(0x37DC0, GuidedFlightObject_SetUpController) {
  uint32_t self = c.g_ecx;
  st16(self + FlightController::kKind, 3);
  st8(self + FlightController::kByte791, 0);
  st32(self + FlightController::kWord804, 0);
  st32(self + FlightController::kWord808, 0);
  st32(self + FlightController::kWord812, 0);
  // Only mode 0 counts as guided; modes 1 and 2 share the other set of values. The mode has to be
  // set before this runs, since the fields are not refreshed when it changes later.
  bool guided = ld32(self + GuidedFlightFields::kMode) == 0;
  st8(self + FlightController::kByte790, guided ? 3 : 1);
  stf32(self + FlightController::kValue, guided ? 0.0f : 1.0f);
  stf32(self + FlightController::kFloat800, guided ? 1.0f : 0.0f);
  stf32(self + FlightController::kFloat796, guided ? 1.0f : 0.0f);
  uint8_t flags = ld8(self + FlightController::kFlags);
  // Sets bits 0 and 2, clears bit 3 and keeps the rest, so 0xF8 becomes 0xF5. Bit 0 is the one
  // FillView tests: once it is set, the view is filled without asking the object's slot.
  flags = static_cast<uint8_t>((flags | 0x04 | 0x01) & ~0x08);
  st8(self + FlightController::kFlags, flags);
  st8(self + FlightController::kByte850, 0);
  c.g_eax = 1;
  c.ret(0);
}

// (view record) -> 1 when filled: position, the rotation as a quaternion and the controller's
// values; 0 when the controller is off and the object's slot 74 says no.
GUEST_FUNCTION(0x37E60, GuidedFlightObject_FillView) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  if ((ld8(self + FlightController::kFlags) & 0x01) == 0) {
    c.vcall(site(1), self, GuidedFlightFields::kSlotCanView);
    // Only the low byte of EAX carries the answer. On a refusal the record is left untouched.
    if (c.al() == 0) {
      c.g_eax = 0;
      c.ret(4);
      return;
    }
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneNode::kPosition;
  // Position x, y and z are copied as raw words, while w is always written as 1.0 instead of being
  // taken from the scene node.
  st32(record + FlightView::kPosition + Vec4::kX, ld32(pos + Vec4::kX));
  st32(record + FlightView::kPosition + Vec4::kY, ld32(pos + Vec4::kY));
  st32(record + FlightView::kPosition + Vec4::kZ, ld32(pos + Vec4::kZ));
  stf32(record + FlightView::kPosition + Vec4::kW, 1.0f);
  // A guided flight reports the speed that Update raises on each guided call; other modes report
  // the controller's stored value.
  st32(record + FlightView::kValue, ld32(self + (ld32(self + GuidedFlightFields::kMode) != 0
                                                     ? FlightController::kValue
                                                     : GuidedFlightFields::kSpeed)));
  // Both view floats come from the one controller field, 1.0 for guided and 0.0 otherwise as
  // SetUpController leaves it.
  st32(record + FlightView::kFloat36, ld32(self + FlightController::kFloat796));
  st32(record + FlightView::kFloat40, ld32(self + FlightController::kFloat796));
  c.icall_this(site(2), guest_addr::QuatFromEuler, record + FlightView::kOrientation,
               scene + SceneNode::kRotation, GuidedFlightFields::kEulerOrder);
  st16(record + FlightView::kKind, ld16(self + FlightController::kKind));
  st8(record + FlightView::kByte47, ld8(self + FlightController::kByte790));
  c.g_eax = 1;
  c.ret(4);
}

// (contact) -> 2: the active character takes the hit, the flight is marked, the group told and a
// marker made at the contact point.
GUEST_FUNCTION(0x37F40, GuidedFlightObject_OnTouch) {
  uint32_t self = c.g_ecx;
  uint32_t contact = c.arg(0);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t char_pos = ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition;
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  // Character minus object, held as bits for the call below: a character at x = 12 and an object
  // at x = 10 give 2. It is worked out before the virtual calls, so a move made inside them does
  // not alter it.
  uint32_t d[4];
  for (int i = 0; i < 4; ++i) {
    d[i] = gf_bits(static_cast<float>(c.fprec(gf_f(char_pos + kComps[i]) - gf_f(pos + kComps[i]))));
  }
  c.vcall(site(1), self, GuidedFlightFields::kSlotObjectValue);
  uint32_t t = c.g_eax;
  // Without an active character only the hit call is left out; the flight is still marked, the
  // group notified and the marker created.
  if (character != 0) {
    c.vcall(site(2), character, GuidedFlightFields::kSlotHit, 32u, 0u, 1u, ld32(char_pos + Vec4::kX),
            ld32(char_pos + Vec4::kY), ld32(char_pos + Vec4::kZ), ld32(char_pos + Vec4::kW), d[0], d[1],
            d[2], d[3], gf_bits(10.0f), t, 0u);
  }
  // Makes the next Update answer -1 even with time left. It is stored before the notification, so
  // code reached from there already sees the flight as hit.
  st32(self + GuidedFlightFields::kHit, 1);
  c.icall_this(site(3), guest_addr::ListenerRegistry_NotifyGroup, guest_data::ListenerRegistry, self, 1u);
  uint32_t p = contact + FlightContact::kPoint;
  // After the contact point come four zero words of orientation, zero flags and an alpha of 1.0,
  // in the argument order of CreateTypedObject.
  c.icall_cdecl(site(4), guest_addr::CreateTypedObject, GuidedFlightFields::kPackage,
                GuidedFlightFields::kMarkerType, ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ),
                ld32(p + Vec4::kW), 0u, 0u, 0u, 0u, 0u, gf_bits(1.0f));
  c.g_eax = 2;
  c.ret(4);
}

// -> 2 while flying, -1 once the timer has run out (or was idle) or a hit was recorded.
GUEST_FUNCTION(0x38DF0, GuidedFlightObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  double dt = gf_f(guest_data::BaseOverFrameRate);
  // Read once, so the movement and the clean-up at the end follow the same mode even if a call in
  // between changes the field.
  bool guided = ld32(self + GuidedFlightFields::kMode) == 0;
  {
    GuestLocal step(c, Vec4::kSize);
    uint32_t from = self + (guided ? GuidedFlightFields::kGuided : GuidedFlightFields::kDrift);
    double k = guided ? c.fprec(gf_f(guest_data::Float_2F7758) * dt) : dt;
    for (uint32_t comp : kComps) {
      stf32(step + comp, static_cast<float>(c.fprec(gf_f(from + comp) * k)));
    }
    c.icall_this(site(1), guest_addr::SceneObject_Translate, scene, step.addr());
  }
  if (guided) {
    GuestLocal quat(c, Vec4::kSize);
    GuestLocal matrix(c, Matrix4::kSize);
    GuestLocal axis(c, Vec4::kSize);
    GuestLocal facing(c, Vec4::kSize);
    GuestLocal behind(c, Vec4::kSize);
    GuestLocal ahead(c, Vec4::kSize);
    c.icall_this(site(2), guest_addr::QuatFromEuler, quat.addr(), scene + SceneNode::kRotation,
                 GuidedFlightFields::kEulerOrder);
    c.icall_this(site(3), guest_addr::QuatToMatrix, matrix.addr(), quat.addr());
    // The local z axis with w = 0, so the matrix turns it without adding any translation. Rotation
    // angles become a quaternion, then a matrix, then the facing direction.
    GuestVec4{axis.addr()}.store({0.0f, 0.0f, 1.0f, 0.0f});
    c.icall_std(site(4), guest_addr::Xgx_VectorTransform, facing.addr(), axis.addr(), matrix.addr());
    uint32_t speed = self + GuidedFlightFields::kSpeed;
    // Grows by a fixed amount on each guided update, with no dt in it, so the reach of the two
    // points depends on the number of updates. Starting from 0 with a step of 0.5, the fourth
    // update uses 2.
    stf32(speed, static_cast<float>(c.fprec(gf_f(speed) + gf_f(guest_data::Float_2F61A0))));
    // Loaded back after the store, so the points are built from the speed as rounded to float.
    double s = gf_f(speed);
    uint32_t pos = scene + SceneNode::kPosition;
    for (uint32_t comp : kComps) {
      // The position is read after the translation above. With z = 10, facing z = 1 and s = 2,
      // behind gets 8 and ahead gets 12.
      double f = c.fprec(gf_f(facing + comp) * s);
      stf32(behind + comp, static_cast<float>(c.fprec(gf_f(pos + comp) - f)));
      stf32(ahead + comp, static_cast<float>(c.fprec(gf_f(pos + comp) + f)));
    }
    double lowest = gf_f(self + GuidedFlightFields::kLowest);
    // Neither point may lie below the height taken at set-up. Only y is raised: a y of 3 with a
    // floor of 5 becomes 5, while x and z stay.
    if (gf_f(behind + Vec4::kY) < lowest) st32(behind + Vec4::kY, ld32(self + GuidedFlightFields::kLowest));
    if (gf_f(ahead + Vec4::kY) < lowest) st32(ahead + Vec4::kY, ld32(self + GuidedFlightFields::kLowest));
    uint32_t nodes = self + GuidedFlightFields::kNodeSet;
    // Start gets this update's points before Step runs, and the weight is put back to 1.0 between
    // them. The end points are read only after Step.
    c.icall_this(site(5), guest_addr::LinkedNodeSet_Start, nodes, behind.addr(), ahead.addr(), facing.addr());
    stf32(self + GuidedFlightFields::kWeight, 1.0f);
    c.icall_this(site(6), guest_addr::LinkedNodeSet_Step, nodes);
    for (uint32_t i = 0; i < 2; ++i) {
      uint32_t slot = self + GuidedFlightFields::kEndObjects + 4 * i;
      // End objects are kept by serial ID and looked up again on each guided update, not held as
      // pointers, so one that can no longer be found is replaced by a new one.
      c.icall_this(site(7), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, ld32(slot), 0u);
      uint32_t end = c.g_eax;
      if (end == 0) {
        uint32_t o = guest_data::DefaultOrientation;
        // The leading zero is the null record that makes the spawner look up the package by key.
        // The default orientation also fills the position words, which does not matter because the
        // position is overwritten below.
        c.icall_cdecl(site(8), guest_addr::SpawnTypedObject, 0u, GuidedFlightFields::kPackage,
                      GuidedFlightFields::kEndType, ld32(o + Vec4::kX), ld32(o + Vec4::kY), ld32(o + Vec4::kZ),
                      ld32(o + Vec4::kW), ld32(o + Vec4::kX), ld32(o + Vec4::kY), ld32(o + Vec4::kZ),
                      ld32(o + Vec4::kW), GuidedFlightFields::kEndSpawnFlags, gf_bits(1.0f));
        end = c.g_eax;
        // A failed spawn leaves the stored ID as it was, so the next guided update tries again,
        // and the other end is still handled.
        if (end == 0) continue;
        st32(slot, ld32(end + RegisteredObject::kSerialId));
      }
      uint32_t end_scene = ld32(end + RegisteredObject::kSceneObject);
      // The order is crossed: the first end object follows point B, the second point A.
      uint32_t point = self + (i == 0 ? GuidedFlightFields::kEndPointB : GuidedFlightFields::kEndPointA);
      GuestVec4{end_scene + SceneNode::kPosition}.copy_from(GuestVec4{point});
      // The position was written directly, so the world transform has to be marked stale, as the
      // position setter among the forwarders does.
      st8(end_scene + SceneNode::kWorldValid, 0);
    }
  }
  uint32_t timer = self + GuidedFlightFields::kTimer;
  double zero = gf_f(guest_data::FloatZero);
  // Exactly zero means idle or already run out, which skips the countdown and goes straight to the
  // ending below.
  if (gf_f(timer + CountdownTimer::kRemaining) != zero) {
    // With 1.0 left, a last reading of 10.0 and a clock of 10.25, 0.75 remains. If the clock next
    // reads 11.5, the result is -0.5, which is stored as 0.
    double elapsed = c.fprec(gf_f(guest_data::GameClock) - gf_f(timer + CountdownTimer::kLastClock));
    stf32(timer + CountdownTimer::kRemaining,
          static_cast<float>(c.fprec(gf_f(timer + CountdownTimer::kRemaining) - elapsed)));
    // The clamp is needed because the tests compare with zero exactly: a negative remainder would
    // count as time left and keep the flight going.
    if (gf_f(timer + CountdownTimer::kRemaining) < zero) st32(timer + CountdownTimer::kRemaining, 0);
    st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    // Both conditions are needed to go on flying; a recorded hit falls through to the ending with
    // the remaining time left in the timer.
    if (gf_f(timer + CountdownTimer::kRemaining) != zero && ld32(self + GuidedFlightFields::kHit) != 1) {
      c.g_eax = 2;
      c.ret(0);
      return;
    }
  }
  if (guided) {
    // Only guided flights started the node set in Update and own end objects, so other modes have
    // nothing to wind up here.
    c.icall_this(site(9), guest_addr::LinkedNodeSet_Stop, self + GuidedFlightFields::kNodeSet);
    for (uint32_t i = 0; i < 2; ++i) {
      c.icall_this(site(10), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                   ld32(self + GuidedFlightFields::kEndObjects + 4 * i), 0u);
      uint32_t end = c.g_eax;
      if (end != 0) {
        // The end objects are only flagged, with their other flags kept. One that no longer exists
        // is passed over, and none is spawned at this stage.
        st32(end + GameObject::kFlags, ld32(end + GameObject::kFlags) | GuidedFlightFields::kEndMarkFlag);
      }
    }
  }
  c.g_eax = 0xFFFFFFFFu;
  c.ret(0);
}
