// The path forager: picks and reserves a target, walks to it along its path asset, reports it
// and rests; its creator and per-frame update over the path entity's state steps.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The case bodies of the update's state switch, as offsets into the update.
constexpr uint32_t kForageBodyPick = guest_addr::PathForager_Update + 0xD4;
// These addresses are compared with the one read from the jump table, so an offset that differs
// from the table's entry would leave its body unreachable.
constexpr uint32_t kForageBodyStep3 = guest_addr::PathForager_Update + 0x136;
constexpr uint32_t kForageBodyStep6 = guest_addr::PathForager_Update + 0x14F;
constexpr uint32_t kForageBodyWalk = guest_addr::PathForager_Update + 0x168;
constexpr uint32_t kForageBodyReport = guest_addr::PathForager_Update + 0x26E;
constexpr uint32_t kForageBodyNone = guest_addr::PathForager_Update + 0x324;
constexpr uint32_t kForageBodyStep8 = guest_addr::PathForager_Update + 0x336;
constexpr uint32_t kForageBodyStep10 = guest_addr::PathForager_Update + 0x34F;
constexpr uint32_t kForageBodyStep11 = guest_addr::PathForager_Update + 0x368;
constexpr uint32_t kForageBodySnap = guest_addr::PathForager_Update + 0x381;
constexpr uint32_t kForageBodyFinish = guest_addr::PathForager_Update + 0x3A5;
// The highest state looked up in the case index table; a larger state runs no body but still gets
// the step before the switch and the forwarding after it.
constexpr int32_t kForageLastState = 100;
constexpr uint32_t kForageKey41 = 0x4100007D;
constexpr uint32_t kForageKey42 = 0x42000001;
// Float arguments are passed as their raw 32-bit patterns, because the guest calls take words.
constexpr uint32_t kForageEase = 0x41F00000u;   // 30.0
constexpr uint32_t kForageTurn = 0x41200000u;   // 10.0
constexpr uint32_t kForageRecordCapacity = 10;
// Equal to kForageLastState, so a resting forager is still within the range looked up in the
// tables.
constexpr uint32_t kForageRestState = 100;
constexpr float kForageRest = 1.0f;

}  // namespace

// Under the construction frame: EAX = the object or 0.
GUEST_FUNCTION(0x693C0, PathForager_Create) {
  // The frame is linked before the allocation and unlinked on both paths, including the one where
  // the allocation gives 0. State 0 covers the construction and -1 marks it as done.
  uint32_t eh = guest_eh_link(c, guest_addr::DivingForager_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PathForager::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::WorldEntity_Construct, self);
    // Stored after the base constructor has run, so that a table set there cannot replace this
    // one.
    st32(self, guest_data::PathForager_vtable);
    // The timer starts with no time remaining and takes the present game clock as its base; the
    // two fields are set together wherever this code restarts the timer.
    stf32(self + PathForager::kTimer + CountdownTimer::kRemaining, 0.0f);
    st32(self + PathForager::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x69440, PathForager_CreateStub) { PathForager_Create(); }

// EAX = 2, or -1 when the finishing step ends the object.
GUEST_FUNCTION(0x69550, PathForager_Update) {
  // The object arrives in ECX and is read before any call can overwrite the register.
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // This is the address of the live position inside the scene object, not a copy, so it shows any
  // movement made later in the update.
  uint32_t own = scene + SceneObjectApi::kPosition;
  bool ended = false;
  {
    // The inner block ends these guest stack locals before the final forwarding call and the
    // returns.
    GuestLocal t(c, Vec4::kSize);
    GuestLocal q(c, PathForager::kSteerRecordSize);
    GuestLocal p(c, Vec4::kSize);
    // The aim point stays all zero unless a held target with a scene object fills it below.
    guest_fill32(t.addr(), 0, 4);
    uint32_t o = 0;
    // The target is kept as an id and looked up again on each update, so an object that has gone
    // shows as 0 instead of a stale pointer.
    if (ld32(self + PathForager::kTargetId) != 0) {
      c.icall_cdecl(site(1), guest_addr::FindObjectByIdOfClass, ld32(self + PathForager::kTargetId));
      o = c.g_eax;
      bool held = false;
      // A target stays held while it exists, its amount is not zero and the owner test passes. The
      // owner test is not called when the first two already fail.
      if (o != 0 && ld32(o + ReservableTarget::kAmount) != 0) {
        c.icall_cdecl(site(2), guest_addr::TestOwnerClassState, ld32(self + RegisteredObject::kResourceNode));
        held = (c.g_eax & 0xFF) != 0;
      }
      if (held) {
        uint32_t os = ld32(o + RegisteredObject::kSceneObject);
        if (os != 0) {
          uint32_t op = os + SceneObjectApi::kPosition;
          st32(t + Vec4::kX, ld32(op + Vec4::kX));
          // Only y goes through float arithmetic, to raise the aim point; the other components are
          // copied as raw words.
          stf32(t + Vec4::kY, ldf32(op + Vec4::kY) + ldf32(guest_data::FloatFive));
          st32(t + Vec4::kZ, ld32(op + Vec4::kZ));
          st32(t + Vec4::kW, ld32(op + Vec4::kW));
        }
      } else {
        // The id is cleared before the virtual call, which therefore already sees no target. The
        // check for zero keeps the 16-bit reservation count from wrapping to 65535.
        st32(self + PathForager::kTargetId, 0);
        if (o != 0 && ld16(o + ReservableTarget::kReservations) != 0) {
          st16(o + ReservableTarget::kReservations, static_cast<uint16_t>(ld16(o + ReservableTarget::kReservations) - 1));
        }
        c.vcall(site(3), self, PathForager::kSlotLost);
      }
    }
    // This runs before the state is read, so a state change made inside it selects the body for
    // this same update.
    c.vcall(site(4), self, PathForager::kSlotStep);
    int32_t state = lds32(self + GameObject::kBehaviourState);
    uint32_t body = 0;
    if (state <= kForageLastState) {
      // The lookup has two levels: a byte per state gives an entry number, and that entry gives
      // the body's address. An index byte of 2, for instance, reads the word at table + 8.
      uint32_t entry = ld8(guest_data::PathForager_Update_CaseIndex + static_cast<uint32_t>(state));
      body = ld32(guest_data::PathForager_Update_JumpTable + 4 * entry);
    }
    if (body == kForageBodyPick) {
      c.icall_this(site(5), guest_addr::CountdownTimer_Update, self + PathForager::kTimer);
      if ((c.g_eax & 0xFF) != 0) {
        c.icall_cdecl(site(6), guest_addr::PickRandomTargetByKeys, kForageKey41, kForageKey42,
                      ld32(guest_data::CreatureSearchArgument), 0u);
        // The id is stored even if it does not resolve; in that case the next update finds no
        // object, clears it and calls the lost slot.
        st32(self + PathForager::kTargetId, c.g_eax);
        c.icall_cdecl(site(7), guest_addr::FindObjectByIdOfClass, ld32(self + PathForager::kTargetId));
        uint32_t picked = c.g_eax;
        if (picked != 0) {
          // The count goes up only for a target that resolved, and before the state changes. The
          // lost branch above takes one off again, and the finishing body calls the release
          // function.
          st16(picked + ReservableTarget::kReservations,
               static_cast<uint16_t>(ld16(picked + ReservableTarget::kReservations) + 1));
          c.icall_this(site(8), guest_addr::WorldEntity_EnterState5, self);
        }
      }
    } else if (body == kForageBodyStep3) {
      c.icall_this(site(9), guest_addr::WorldEntity_FaceTargetStep, self);
    } else if (body == kForageBodyStep6) {
      c.icall_this(site(10), guest_addr::WorldEntity_WalkTowardAimStep, self);
    } else if (body == kForageBodyStep8) {
      c.icall_this(site(11), guest_addr::WorldEntity_TurnToHeadingStep, self);
    } else if (body == kForageBodyStep10) {
      c.icall_this(site(12), guest_addr::WorldEntity_MoveToTargetPointStep, self);
    } else if (body == kForageBodyStep11) {
      c.icall_this(site(13), guest_addr::WorldEntity_EnterState11OnEnd, self);
    } else if (body == kForageBodyWalk) {
      // The starting x and z are saved because the step below moves the scene object, while the
      // heading is measured from where it stood before.
      float qx = ldf32(own + Vec4::kX);
      float qz = ldf32(own + Vec4::kZ);
      // The speed is eased in place through its address, so both step calls below load the updated
      // value.
      c.icall_cdecl(site(14), guest_addr::EaseFloatTowards, self + PathForager::kSpeed,
                    ld32(self + PathForager::kTargetSpeed), kForageEase);
      c.icall_this(site(15), guest_addr::PathAsset_SteerQuery, ld32(self + PathForager::kPathAsset), scene, t.addr(),
                   q.addr(), 1u);
      // A zero low byte means walking straight at the target, and only this branch can end the
      // walk. Otherwise the steering point replaces the aim point, and the heading follows it too.
      if ((c.g_eax & 0xFF) == 0) {
        c.icall_cdecl(site(16), guest_addr::Object_StepPositionTowards, scene, t.addr(), ld32(self + PathForager::kSpeed), 1u);
        double r = c.fpop();
        // A step result below the quarter threshold starts the rest: 0.1 against 0.25 sets state
        // 100 with 1.0 on the timer.
        if (r < static_cast<double>(ldf32(guest_data::FloatQuarter))) {
          st32(self + GameObject::kBehaviourState, kForageRestState);
          stf32(self + PathForager::kTimer + CountdownTimer::kRemaining, kForageRest);
          st32(self + PathForager::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        }
      } else {
        guest_copy(t.addr(), q + PathForager::kSteerPoint, Vec4::kSize);
        c.icall_cdecl(site(17), guest_addr::Object_StepPositionTowards, scene, t.addr(), ld32(self + PathForager::kSpeed), 1u);
        // The result is not needed here but must still be popped, or the x87 stack would fill up
        // over repeated updates.
        c.fpop();
      }
      // FPATAN takes the arctangent of ST1 over ST0, so the x difference must be pushed first.
      // From (0, 0) to an aim point of x 3, z 4 it computes atan2(-3, -4), about -2.498 radians.
      c.fpush(c.fprec(static_cast<double>(qx) - static_cast<double>(ldf32(t + Vec4::kX))));
      c.fpush(c.fprec(static_cast<double>(qz) - static_cast<double>(ldf32(t + Vec4::kZ))));
      x87_op_fpatan(c);
      float a = static_cast<float>(c.fpop());
      uint32_t a_bits;
      std::memcpy(&a_bits, &a, 4);
      c.icall_cdecl(site(18), guest_addr::Object_EaseRotationY, scene, a_bits, kForageTurn);
    } else if (body == kForageBodyReport) {
      c.icall_this(site(19), guest_addr::CountdownTimer_Update, self + PathForager::kTimer);
      if ((c.g_eax & 0xFF) != 0) {
        if (o != 0) {
          c.icall_std(site(20), guest_addr::SmallRecord28_Create, kForageRecordCapacity);
          uint32_t rec = c.g_eax;
          // If no record is created, the report is skipped, but the timer and target are still
          // reset below. Otherwise the position goes in first and the target id second, and the
          // record is deleted after the notification.
          if (rec != 0) {
            guest_copy(p.addr(), own, Vec4::kSize);
            c.icall_this(site(21), guest_addr::PairArray_AppendB, rec, p.addr(), 0u);
            c.icall_this(site(22), guest_addr::PairArray_AppendB, rec, ld32(self + PathForager::kTargetId), 0u);
            c.icall_this(site(23), guest_addr::Object_NotifyAttachmentsWithRecord, self, rec);
            c.icall_std(site(24), guest_addr::SmallRecord28_Delete, rec);
          }
        }
        c.icall_this(site(25), guest_addr::Random_Float, guest_data::GameRandomSeed);
        double r = c.fpop();
        // The new delay is twice the random value plus one: 0.25 gives 1.5.
        double rest = c.fprec(c.fprec_add(r, r) + static_cast<double>(ldf32(guest_data::FloatOne)));
        stf32(self + PathForager::kTimer + CountdownTimer::kRemaining, static_cast<float>(rest));
        st32(self + PathForager::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        st32(self + PathForager::kTargetId, 0);
        c.vcall(site(26), self, PathForager::kSlotLost);
      }
    } else if (body == kForageBodySnap) {
      c.icall_this(site(27), guest_addr::WorldEntity_ReturnHomeStep, self);
      if ((c.g_eax & 0xFF) != 0) c.icall_this(site(28), guest_addr::WorldEntity_EnterState0, self);
    } else if (body == kForageBodyFinish) {
      if (o != 0) {
        c.icall_this(site(29), guest_addr::ReservableTarget_ReleaseReservation, o);
        // Clearing the id means the next update finds no target, so the reservation is not
        // released twice if the ending step takes several updates.
        st32(self + PathForager::kTargetId, 0);
      }
      c.icall_this(site(30), guest_addr::WorldEntity_SpawnOnEndStep, self);
      ended = (c.g_eax & 0xFF) != 0;
    }
    (void)kForageBodyNone;
  }
  // An ended object is not touched again: the forwarding call is skipped and -1 is returned.
  if (ended) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(31), guest_addr::WorldEntity_ForwardToSlot40, self);
  c.g_eax = 2;
  c.ret(0);
}
