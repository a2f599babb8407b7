// The per-frame steps of the area guard and the area shooter, driven by their animation events and
// the title's case tables, and the shooter's firing of a configured entity at the character.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/angle_maths/area_objects.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

// Reads a guest float as a double without loss; narrowing back to float is written out where the
// step needs it.
double as_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// Raw bits of a float, for passing it as an argument word or comparing it with a stored word.
uint32_t as_bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Tests the active character against the object's region. The answer is in the low byte of eax,
// and nothing but 1 counts as inside.
bool as_in_region(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::TestActiveCharacterAgainstRecord, ld32(self + AreaObjectFields::kRegion));
  return c.al() == 1;
}

// Shared form for the state-entry routines that take a float and a word. EnterState12 and
// EnterState14 are called directly because they take the float alone.
void as_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t routine, float a, uint32_t param) {
  c.icall_this(ret, routine, self, as_bits(a), param);
}

// Both angle routines leave their result in ST0; the stack is put back as it was either way.
double as_angle_call(GuestContext& c, uint32_t ret, uint32_t routine, float a, float b, float t, bool lerp) {
  // The arguments take 8 bytes, or 12 with the lerp factor, so the saved esp is restored instead
  // of adding a count that depends on the branch.
  uint32_t esp0 = c.g_esp;
  if (lerp) {
    c.icall_cdecl(ret, routine, a, b, t);
  } else {
    c.icall_cdecl(ret, routine, a, b);
  }
  c.g_esp = esp0;
  return c.fpop();
}

// Turns an address from the guest's jump table into its position in the list of bodies. The case
// labels are these positions, not state numbers, so reordering a list without its switch would run
// the wrong handlers. An address that is not listed gives -1 and reaches the default case.
template <size_t N>
int32_t as_case(uint32_t target, const uint32_t (&bodies)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (bodies[i] == target) return static_cast<int32_t>(i);
  }
  return -1;
}

// The same value as kFloatMaxBits, in float form for as_state.
const float kFloatMax = 3.4028235e38f;

}  // namespace

// -> 2, or -1 once the finishing event has spawned its point object.
GUEST_FUNCTION(0x34EF0, AreaGuard_Step) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The subtraction is unsigned: state 9 becomes 0 and 16 becomes 7, while state 8 wraps to
  // 0xFFFFFFFF. The single bound check below thus rejects states on both sides of the range.
  uint32_t state = ld32(self + AreaStepFields::kState) - AreaStepFields::kGuardFirstState;
  uint32_t event = ld32(self + AreaStepFields::kEvent);
  if (state < AreaStepFields::kGuardStates) {
    // Seven bodies serve eight table entries, so the choice goes by the address found in the table
    // and not by the state.
    static const uint32_t kBodies[] = {
        guest_addr::AreaGuard_Step_Entry34F12, guest_addr::AreaGuard_Step_Entry34F7B,
        guest_addr::AreaGuard_Step_Entry34FC5, guest_addr::AreaGuard_Step_Entry35032,
        guest_addr::AreaGuard_Step_Entry35274, guest_addr::AreaGuard_Step_Entry352AD,
        guest_addr::AreaGuard_Step_Entry352E2};
    uint32_t target = ld32(guest_data::AreaGuard_Step_JumpTable + 4 * state);
    switch (as_case(target, kBodies)) {
      case 0:  // idle: leave for the alert when the character is in the region, else a new parameter
        if (event == AreaStepFields::kEventStart) {
          // Clearing the field marks the event as handled. The local copy keeps the old value for
          // the rest of this step.
          st32(self + AreaStepFields::kEvent, 0);
          if (as_in_region(c, site(1), self)) {
            // The last argument is 11 here and 9 where the character has gone, the same two values
            // the next case looks for in the return-state field.
            as_state(c, site(2), self, guest_addr::BehaviourObject_EnterState10, 0.0f, 11u);
          } else {
            // The new seed is written back before use so that the shared sequence moves on.
            // Shifting right by one clears the sign bit, so the signed conversion cannot give a
            // negative draw: 0xFFFFFFFF becomes 0x7FFFFFFF.
            uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
            st32(guest_data::RandomSeed, seed);
            double draw = static_cast<double>(static_cast<int32_t>(seed >> 1));
            stf32(self + AreaStepFields::kStateParam,
                  static_cast<float>(c.fprec_mul(draw, as_f(guest_data::RandomFloatScale))));
          }
        }
        break;
      case 1:
        if (event == AreaStepFields::kEventLoopEnd) {
          uint32_t back = ld32(self + AreaStepFields::kReturnState);
          // A return state other than 11 or 9 leaves the object in its present state.
          if (back == 11) {
            as_state(c, site(3), self, guest_addr::BehaviourObject_EnterState11, kFloatMax, 0u);
          } else if (back == 9) {
            as_state(c, site(4), self, guest_addr::BehaviourObject_EnterState9, kFloatMax, 0u);
          }
        }
        break;
      case 2:  // arm the alert
        if (event == AreaStepFields::kEventStart) {
          st32(self + AreaStepFields::kEvent, 0);
          if (as_in_region(c, site(5), self)) {
            uint32_t timer = self + AreaStepFields::kAlertTimer;
            // The delay is copied as raw float bits, and the timer's clock is set to the current
            // game clock along with it, so that both fields belong to the same moment.
            st32(timer + CountdownTimer::kRemaining, ld32(self + AreaObjectFields::kAlertDelay));
            st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
            stf32(self + AreaStepFields::kStateParam, 10.0f);
            // Written directly, without an entry routine. The next step then looks up table entry
            // 13 - 9 = 4.
            st32(self + AreaStepFields::kState, AreaStepFields::kAlertState);
          } else {
            as_state(c, site(6), self, guest_addr::BehaviourObject_EnterState10, 1.0f, 9u);
          }
        }
        break;
      case 3: {  // face the character and spawn each time the alert delay runs out
        uint32_t character = ld32(guest_data::ActiveCharacterSceneObject);
        uint32_t own = scene + SceneNode::kPosition;
        uint32_t other = character + SceneNode::kPosition;
        GuestLocal target_vec(c, Vec4::kSize);
        // The character's position is copied to guest memory because the controller target below
        // is passed by address.
        GuestVec4{target_vec.addr()}.copy_from(GuestVec4{other});
        // The differences are narrowed to float before they are squared, unlike in
        // AreaShooter_RateCharacter, which keeps them at working precision.
        float dx = static_cast<float>(c.fprec(as_f(own + Vec4::kX) - as_f(other + Vec4::kX)));
        float dz = static_cast<float>(c.fprec(as_f(own + Vec4::kZ) - as_f(other + Vec4::kZ)));
        double q = c.fprec(c.fprec(static_cast<double>(dz) * dz) + c.fprec(static_cast<double>(dx) * dx));
        // Close to the character the offset gives no steady heading, so the turn is skipped and
        // the turning flag keeps its last value.
        if (q > as_f(guest_data::FloatOne)) {
          // fpatan takes the arctangent of ST1 over ST0, so dx must be pushed before dz. The angle
          // is measured from the z axis: dx 0 with a positive dz gives 0, and dx 1 with dz 0 gives
          // a quarter turn.
          c.fpush(static_cast<double>(dx));
          c.fpush(static_cast<double>(dz));
          x87_op_fpatan(c);
          float a = static_cast<float>(c.fpop());
          uint32_t yaw = scene + SceneNode::kRotation + Vec4::kY;
          double diff = as_angle_call(c, site(7), guest_addr::AngleDifference, ldf32(yaw), a, 0.0f, false);
          double mag = diff < 0 ? -diff : diff;
          uint32_t flags = ld32(self + AreaObjectFields::kFlags952);
          // Above the threshold the guard counts as still turning, and that flag holds back the
          // spawn further down. At or below it the yaw is left alone and the flag cleared.
          if (mag > as_f(guest_data::Float_2F5628)) {
            st32(self + AreaObjectFields::kFlags952, flags | AreaStepFields::kTurning);
            // The factor 0.1 moves the yaw part of the way in this step, so a large turn is spread
            // over several steps.
            double turned = as_angle_call(c, site(8), guest_addr::AngleLerp, ldf32(yaw), a, 0.1f, true);
            stf32(yaw, static_cast<float>(turned));
            // The yaw was changed in place, so the scene object's world data must be marked as out
            // of date.
            st8(scene + SceneNode::kWorldValid, 0);
          } else {
            st32(self + AreaObjectFields::kFlags952, flags & ~AreaStepFields::kTurning);
          }
        }
        c.icall_this(site(9), guest_addr::GameObject_SetControllerTarget, self, target_vec.addr(), 1u);
        c.icall_this(site(10), guest_addr::GameObject_SetControllerValue120, self, as_bits(0.15f));
        // This call comes before the test of the turning flag, so the timer is updated during a
        // turn as well.
        c.icall_this(site(11), guest_addr::CountdownTimer_Update, self + AreaStepFields::kAlertTimer);
        if (c.al() != 0 && (ld32(self + AreaObjectFields::kFlags952) & AreaStepFields::kTurning) == 0) {
          // The region is tested again at expiry, since the character may have left after the
          // alert was armed. In that case nothing is spawned and the guard goes to state 11.
          if (as_in_region(c, site(12), self)) {
            GuestLocal point(c, AreaPointBuffer::kSize);
            c.icall_this(site(13), guest_addr::SceneObject_QueryAttachments, scene,
                         AreaStepFields::kSpawnPointMessage, point.addr(), 0u, 0u);
            // Zero means that no attachment point was found. The spawn is then skipped, but state
            // 12 is entered all the same.
            if (c.g_eax != 0) {
              GuestLocal record(c, AreaSpawnRecord::kSize);
              st32(record + AreaSpawnRecord::kScene, scene);
              // The position is the first 16 bytes of the 48-byte point buffer and fills the
              // record from offset 4 up to the word at 20.
              GuestVec4{record + AreaSpawnRecord::kPoint}.copy_from(GuestVec4{point.addr()});
              st32(record + AreaSpawnRecord::kWord20, 0);
              st32(record + AreaSpawnRecord::kValue, ld32(self + AreaObjectFields::kSpawnValue));
              st32(record + AreaSpawnRecord::kType, ld32(self + AreaObjectFields::kModelType));
              st32(record + AreaSpawnRecord::kItem, AreaStepFields::kGuardSpawnItem);
              c.icall_cdecl(site(14), guest_addr::Projectile_SpawnFromRecord, record.addr());
            }
            c.icall_this(site(15), guest_addr::BehaviourObject_EnterState12, self, as_bits(0.0f));
          } else {
            as_state(c, site(16), self, guest_addr::BehaviourObject_EnterState11, kFloatMax, 0u);
          }
        }
        break;
      }
      case 4:
        if (event == AreaStepFields::kEventLeave) {
          // With the character still inside, state 11 is entered again; otherwise state 10 follows
          // with 9 as its parameter.
          if (as_in_region(c, site(17), self)) {
            as_state(c, site(18), self, guest_addr::BehaviourObject_EnterState11, kFloatMax, 0u);
          } else {
            as_state(c, site(19), self, guest_addr::BehaviourObject_EnterState10, 1.0f, 9u);
          }
        }
        break;
      case 5:
        if (event == AreaStepFields::kEventFinish) {
          // Returns at once with the spawn routine's value still in eax, so neither the camera
          // call nor the result 2 below applies.
          c.icall_this(site(20), guest_addr::BehaviourObject_SpawnAtPoint, self, 1u);
          c.ret(0);
          return;
        }
        if ((ld8(self + AreaStepFields::kFlags608) & 0x08u) != 0) c.vcall(site(21), self, AreaStepFields::kSlot71);
        break;
      case 6:
        break;
      default:
        // A table entry outside the list is continued in guest code, and this routine returns
        // without running its own ending.
        c.ijump(target);
        return;
    }
  }
  // Shared ending of the cases that break, and also the whole of the step for a state outside 9 to
  // 16.
  c.icall_this(site(22), guest_addr::GameObject_ApplyCameraAxes, self, self + AreaStepFields::kCameraRecord);
  c.g_eax = 2;
  c.ret(0);
}

// The configured entity fired from the shooter's fire point at the character (a little above it).
GUEST_FUNCTION(0x35320, AreaShooter_Fire) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal point(c, AreaPointBuffer::kSize);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, AreaStepFields::kFirePointMessage,
                 point.addr(), 16u, 0u);
    // Without a fire point nothing is spawned and the armed bit stays set, which AreaShooter_Step
    // sees when the animation ends.
    if (c.g_eax != 0) {
      uint32_t character = ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition;
      GuestLocal record(c, AreaFireRecord::kSize);
      st32(record + AreaFireRecord::kScene, scene);
      GuestVec4{record + AreaFireRecord::kPoint}.copy_from(GuestVec4{point.addr()});
      stf32(record + AreaFireRecord::kSpeed, 50.0f);
      uint32_t t = record + AreaFireRecord::kTarget;
      st32(t + Vec4::kX, ld32(character + Vec4::kX));
      // Y alone goes through arithmetic, to raise the aim by the title's offset. X, Z and W are
      // copied as raw words and keep their exact bits.
      stf32(t + Vec4::kY, static_cast<float>(c.fprec(as_f(character + Vec4::kY) + as_f(guest_data::Float_2F0AF0))));
      st32(t + Vec4::kZ, ld32(character + Vec4::kZ));
      st32(t + Vec4::kW, ld32(character + Vec4::kW));
      st32(record + AreaFireRecord::kPackageA, AreaStepFields::kFirePackage);
      st32(record + AreaFireRecord::kItem, AreaStepFields::kFireItem);
      st32(record + AreaFireRecord::kPackageB, AreaStepFields::kFirePackage);
      st32(record + AreaFireRecord::kType, AreaStepFields::kFireType);
      stf32(record + AreaFireRecord::kFloat68, 0.3f);
      st32(record + AreaFireRecord::kAngle, AreaStepFields::kFireAngleBits);
      // Puts the shooter's own serial id into the record.
      st32(record + AreaFireRecord::kSerial, ld32(self + RegisteredObject::kSerialId));
      c.icall_cdecl(site(2), guest_addr::SpawnConfiguredEntity, record.addr(), AreaStepFields::kFireFlags);
      // The last argument is 0 at the shot; AreaShooter_Step sends the same item with 1 when the
      // firing animation ends.
      c.icall_this(site(3), guest_addr::SceneObject_BroadcastSlot19, scene, AreaStepFields::kFireItem, 0u);
      // Cleared once the shot is out, so that the end of the animation leads to state 11 and not
      // to state 14.
      st32(self + AreaObjectFields::kBehaviourFlags,
           ld32(self + AreaObjectFields::kBehaviourFlags) & ~AreaStepFields::kFireArmed);
    }
  }
  c.ret(0);
}

// -> 2, or -1 once the finishing handler has spawned its point object.
GUEST_FUNCTION(0x35420, AreaShooter_Step) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + AreaStepFields::kState);
  uint32_t event = ld32(self + AreaStepFields::kEvent);
  // Decides whether the slot 34 call runs before the camera call. It stays true for states outside
  // the table, and cases 0, 1, 2 and 8 turn it off.
  bool exit_a = true;
  if (state < AreaStepFields::kShooterStates) {
    static const uint32_t kBodies[] = {
        guest_addr::AreaShooter_Step_Entry35441, guest_addr::AreaShooter_Step_Entry3544D,
        guest_addr::AreaShooter_Step_Entry35459, guest_addr::AreaShooter_Step_Entry3547C,
        guest_addr::AreaShooter_Step_Entry354E0, guest_addr::AreaShooter_Step_Entry3554C,
        guest_addr::AreaShooter_Step_Entry35566, guest_addr::AreaShooter_Step_Entry3558D,
        guest_addr::AreaShooter_Step_Entry355A2};
    // The lookup has two stages: a byte table maps the 17 states to a case index, and that index
    // selects an address in the jump table. States with the same byte share one body.
    uint32_t index = ld8(guest_data::AreaShooter_Step_CaseIndex + state);
    uint32_t target = ld32(guest_data::AreaShooter_Step_JumpTable + 4 * index);
    // Taken from the event read on entry. Cases 4 and 8 read the field again instead, because
    // calls made in between may have changed it.
    bool ended = event == AreaStepFields::kEventAnimationEnd;
    switch (as_case(target, kBodies)) {
      case 0:
        c.icall_this(site(1), guest_addr::BehaviourObject_UpdateTimedState, self);
        exit_a = false;
        break;
      case 1:
        c.icall_this(site(2), guest_addr::BehaviourObject_UpdateHitTimers, self);
        exit_a = false;
        break;
      case 2:
        if (ended) as_state(c, site(3), self, guest_addr::BehaviourObject_EnterState11, kFloatMax, 0u);
        exit_a = false;
        break;
      case 3:
        if (ended) {
          // An armed shooter goes to state 14 without being rated. The rating is asked for when
          // the bit is clear.
          if ((ld32(self + AreaObjectFields::kBehaviourFlags) & AreaStepFields::kFireArmed) != 0) {
            c.icall_this(site(4), guest_addr::BehaviourObject_EnterState14, self, as_bits(0.0f));
          } else {
            c.icall_this(site(5), guest_addr::AreaShooter_RateCharacter, self);
            // The rating comes back in ST0 and has to be popped. It is narrowed to float because
            // its bits are passed on as the argument of state 12.
            float r = static_cast<float>(c.fpop());
            if (static_cast<double>(r) == 0.0) {
              // A rating of zero leads to state 11 with 15.0, in place of the largest float used
              // in other cases.
              as_state(c, site(6), self, guest_addr::BehaviourObject_EnterState11, 15.0f, 0u);
            } else {
              c.icall_this(site(7), guest_addr::BehaviourObject_EnterState12, self, as_bits(r));
            }
          }
        }
        break;
      case 4:  // the firing frame
        // Compares bits, so it matches exactly 1.0, the value of the rating for a character in the
        // region and outside its circles. Other parameters go to virtual slot 124.
        if (ld32(self + AreaStepFields::kStateParam) == as_bits(1.0f)) {
          if (event == AreaStepFields::kEventFire) {
            // Cleared before the shot, so the re-read below sees a new event if one of the calls
            // sets it, and not the handled one.
            st32(self + AreaStepFields::kEvent, 0);
            c.call_this(site(8), AreaShooter_Fire, self);
          }
        } else {
          c.vcall(site(9), self, AreaStepFields::kSlot124);
        }
        if (ld32(self + AreaStepFields::kEvent) == AreaStepFields::kEventAnimationEnd) {
          c.icall_this(site(10), guest_addr::SceneObject_BroadcastSlot19, ld32(self + RegisteredObject::kSceneObject),
                       AreaStepFields::kFireItem, 1u);
          // The bit is still set here if AreaShooter_Fire found no fire point, and the shooter
          // then goes to state 14.
          if ((ld32(self + AreaObjectFields::kBehaviourFlags) & AreaStepFields::kFireArmed) != 0) {
            c.icall_this(site(11), guest_addr::BehaviourObject_EnterState14, self, as_bits(0.0f));
          } else {
            as_state(c, site(12), self, guest_addr::BehaviourObject_EnterState11, kFloatMax, 0u);
          }
        }
        break;
      case 5:
        if (ended) as_state(c, site(13), self, guest_addr::BehaviourObject_EnterState11, 15.0f, 0u);
        break;
      case 6:
        break;
      case 7:
        if (ended) as_state(c, site(14), self, guest_addr::BehaviourObject_EnterState11, kFloatMax, 0u);
        break;
      case 8:
        // Runs before the event is read again, so an animation end set by this call is acted on in
        // the same step.
        if ((ld8(self + AreaStepFields::kFlags608) & 0x08u) != 0) c.vcall(site(15), self, AreaStepFields::kSlot71);
        if (ld32(self + AreaStepFields::kEvent) == AreaStepFields::kEventAnimationEnd) {
          c.icall_this(site(16), guest_addr::BehaviourObject_SpawnAtPoint, self, 1u);
          // As in the guard's step, eax keeps the spawn routine's result and the shared ending is
          // skipped.
          c.ret(0);
          return;
        }
        exit_a = false;
        break;
      default:
        c.ijump(target);
        return;
    }
  }
  if (exit_a) {
    // The callee leaves a float in ST0. Without the pop that follows, one of the eight x87
    // registers would stay occupied after the step.
    c.vcall(site(17), self, AreaStepFields::kSlot34, as_bits(0.1f));
    c.fpop();  // the float it returns is discarded
  }
  c.icall_this(site(18), guest_addr::GameObject_ApplyCameraAxes, self, self + AreaStepFields::kCameraRecord);
  c.g_eax = 2;
  c.ret(0);
}
