// The five-mode object's contact, hit and wheel-value methods and its mode test.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/platform.h"

namespace {

// The floats are kept as bit patterns because they are pushed or stored as raw 32-bit words, with
// no conversion on the way.
constexpr uint32_t kFiveContactTen = 0x41200000u;      // 10.0
constexpr uint32_t kFiveContactOne = 0x3F800000u;      // 1.0
constexpr uint32_t kFiveContactTwo = 0x40000000u;      // 2.0
constexpr uint32_t kFiveContactMinusOne = 0xBF800000u; // -1.0
constexpr uint32_t kFiveContactWheelStep = 0x3D23D70Au;  // 0.04
constexpr uint32_t kFiveContactStrikeOnce = 1;
constexpr uint32_t kFiveContactStrikeHard = 3;
constexpr uint32_t kFiveContactAnswerPush = 1;
constexpr uint32_t kFiveContactAnswerNone = 2;
constexpr uint32_t kFiveContactAnswerStruck = 4;

// Strikes the active character through its slot 122 with the object's position, direction u
// and the value of the object's slot 32; the closing 0.0 goes on the stack first.
void five_contact_strike(GuestContext& c, uint32_t ret_value, uint32_t ret_strike, uint32_t self,
                         uint32_t amount, uint32_t u) {
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  // Arguments go on from last to first, and this one must already be on the stack when the slot 32
  // call is made. With the pushes below they come to 14 words, 56 bytes, which the struck
  // character's method has to pop, as nothing here does.
  c.push(0);
  c.vcall(ret_value, self, CharacterReportSlots::kSlotReportValue);
  c.push(c.g_eax);
  c.push(kFiveContactTen);
  // Counting down from 3 to 0 puts x at the lowest address, so the callee finds each vector in x,
  // y, z, w order.
  for (uint32_t i = 4; i-- > 0;) c.push(ld32(u + 4 * i));
  for (uint32_t i = 4; i-- > 0;) c.push(ld32(pos + 4 * i));
  c.push(amount);
  c.push(0);
  c.push(CharacterReportSlots::kKindContact);
  // The character is read only after the slot 32 call, so a change made during that call is
  // respected. It must be nonzero, since its vtable is read next.
  uint32_t character = ld32(guest_data::ActiveCharacter);
  c.g_ecx = character;
  c.icall(ret_strike, ld32(ld32(character) + 4 * CharacterReportSlots::kSlotContact));
}

// u = the vector (0, y, z, 0) turned by the rotation block rot (mode 4).
void five_contact_direction(GuestContext& c, uint32_t ret_matrix, uint32_t ret_transform, uint32_t rot,
                            uint32_t y, uint32_t z, uint32_t u) {
  GuestLocal m(c, Matrix4::kSize);
  GuestLocal v(c, Vec4::kSize);
  c.icall_this(ret_matrix, guest_addr::BuildRotationMatrix, m.addr(), rot, kObjectInterfaceRotationMode);
  // Clearing all four words first leaves x and w at 0; with w at 0 a translation row in the matrix
  // adds nothing, so the result is a pure direction.
  guest_fill32(v.addr(), 0, 4);
  st32(v + Vec4::kY, y);
  st32(v + Vec4::kZ, z);
  c.icall_std(ret_transform, guest_addr::Xgx_VectorTransform, u, v.addr(), m.addr());
}

}  // namespace

// (message): the contact by mode; EAX = 1 (default mode), 2 (nothing more) or 4 (struck).
GUEST_FUNCTION(0x64660, FiveModeObject_HandleContact) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  uint32_t flags = ld32(self + FiveModeObject::kModeFlags);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // This answer stands unless a branch replaces it. Spinner and falling contacts keep it even when
  // they strike.
  uint32_t answer = kFiveContactAnswerNone;
  {
    // These locals live on the guest stack, so their scope closes before the return below pops the
    // argument.
    GuestLocal u(c, Vec4::kSize);
    GuestLocal rot(c, Vec4::kSize);
    // The bits are tested in a fixed order, and if more than one is set the first match decides
    // the mode.
    if ((flags & FiveModeObject::kModeSpinner) != 0) {
      // The side is a signed byte: 0 to 127 strike, while 0xFF reads as -1 and does not.
      if (lds8(message + ContactMessage::kSide) >= 0) {
        five_contact_direction(c, site(1), site(2), scene + SceneObjectApi::kRotation, 0, kFiveContactOne, u.addr());
        five_contact_strike(c, site(3), site(4), self, kFiveContactStrikeOnce, u.addr());
      }
    } else if ((flags & FiveModeObject::kModeWheel) != 0) {
      // The kDistance field serves as the wheel's radius here; in the default mode the same field
      // supplies the timer's seconds.
      float radius = ldf32(self + FiveModeObject::kDistance);
      if (radius <= ldf32(guest_data::Float_308EC8)) {
        guest_fill32(rot.addr(), 0, 4);
        // Only the yaw is set, with pitch and roll at 0, and adding pi turns the direction half
        // round. The vector passed below has length 2, so this strike's direction is twice as long
        // as the others.
        stf32(rot + Vec4::kY, ldf32(scene + SceneObjectApi::kYaw) + ldf32(guest_data::FloatPi));
        five_contact_direction(c, site(5), site(6), rot.addr(), 0, kFiveContactTwo, u.addr());
        five_contact_strike(c, site(7), site(8), self, kFiveContactStrikeHard, u.addr());
        // This bit also stops FiveModeObject_SetWheelFromValue from changing the wheel's radius
        // and angle once it has struck.
        st32(self + GameObject::kBehaviourState, ld32(self + GameObject::kBehaviourState) | FiveModeObject::kStatePushing);
        st32(self + FiveModeObject::kStep, kFiveContactWheelStep);
        answer = kFiveContactAnswerStruck;
      }
    } else if ((flags & FiveModeObject::kModeShuttle) != 0) {
      // A shuttle strikes only while finishing or returning. In any other state the contact does
      // nothing and the answer stays 2.
      if ((ld8(self + GameObject::kBehaviourState) & (FiveModeObject::kStateFinishing | FiveModeObject::kStateReturning)) != 0) {
        guest_fill32(rot.addr(), 0, 4);
        st32(rot + Vec4::kY, ld32(scene + SceneObjectApi::kYaw));
        five_contact_direction(c, site(9), site(10), rot.addr(), 0, kFiveContactOne, u.addr());
        five_contact_strike(c, site(11), site(12), self, kFiveContactStrikeHard, u.addr());
        answer = kFiveContactAnswerStruck;
      }
    } else if ((flags & FiveModeObject::kModeFalling) != 0) {
      // Straight down needs no rotation, so the vector is written directly instead of going
      // through five_contact_direction.
      guest_fill32(u.addr(), 0, 4);
      st32(u + Vec4::kY, kFiveContactMinusOne);
      five_contact_strike(c, site(13), site(14), self, kFiveContactStrikeOnce, u.addr());
    } else {
      // Given for each contact in this mode, including repeats that find the push already under
      // way.
      answer = kFiveContactAnswerPush;
      uint32_t state = ld32(self + GameObject::kBehaviourState);
      // The pushing bit makes this a one-time start: later contacts must not restart the timer or
      // put the character into its state again.
      if ((state & FiveModeObject::kStatePushing) == 0) {
        c.icall_this(site(15), guest_addr::Object_SetModelGroupMask, self, 0u);
        // The state is read again instead of reusing the copy above, so bits changed by the call
        // before it are not lost.
        st32(self + GameObject::kBehaviourState,
             ld32(self + GameObject::kBehaviourState) | FiveModeObject::kStatePushing);
        st32(self + FiveModeObject::kTimer + CountdownTimer::kRemaining, ld32(self + FiveModeObject::kDistance));
        st32(self + FiveModeObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        c.icall_this(site(16), guest_addr::CharacterB_EnterState102Or103, ld32(guest_data::ActiveCharacter), 1u);
        uint32_t char_scene = ld32(guest_data::ActiveCharacterSceneObject);
        uint32_t linked = ld32(char_scene + SceneObject::kLinkB);
        if (linked == 0) {
          stf32(self + FiveModeObject::kSlowDown, 0.0f);
        } else {
          // The distance comes back on the x87 stack and is narrowed to a float by the store
          // below. Without a linked holder the value is 0.
          c.icall_cdecl(site(17), guest_addr::Distance3D, linked + LinkedEffectHolder::kPoint,
                        char_scene + SceneObjectApi::kPosition);
          stf32(self + FiveModeObject::kSlowDown, static_cast<float>(c.fpop()));
        }
        // The speed starts out equal to the slow-down value, so both are 0 when the character's
        // scene object has no link.
        st32(self + FiveModeObject::kSpeed, ld32(self + FiveModeObject::kSlowDown));
        uint32_t own_link = ld32(scene + SceneObject::kLinkB);
        if (own_link != 0) {
          uint32_t cpos = char_scene + SceneObjectApi::kPosition;
          uint32_t pos = scene + SceneObjectApi::kPosition;
          // The vector u is reused for the offset from the object to the character. A character at
          // x = 5 and an object at x = 3 give 2; w is subtracted as well.
          for (uint32_t i = 0; i < 4; ++i) stf32(u + 4 * i, ldf32(cpos + 4 * i) - ldf32(pos + 4 * i));
          c.icall_this(site(18), guest_addr::Cloth_GrabNearestParticle, own_link, u.addr());
        }
      }
    }
  }
  // EAX is set last because the calls above leave their own results in it.
  c.g_eax = answer;
  c.ret(4);
}

// (ignored): a hit counted down by mode; EAX = 1.
GUEST_FUNCTION(0x64BC0, FiveModeObject_HandleHit) {
  uint32_t self = c.g_ecx;
  uint32_t flags = ld32(self + FiveModeObject::kModeFlags);
  uint32_t state_addr = self + GameObject::kBehaviourState;
  // A falling object takes no count: any hit moves it straight to its after state.
  if ((flags & FiveModeObject::kModeFalling) != 0) {
    st32(state_addr, ld32(state_addr) | FiveModeObject::kStateAfter);
  } else if ((flags & (FiveModeObject::kModeSpinner | FiveModeObject::kModeWheel | FiveModeObject::kModeShuttle)) == 0 &&
             (ld8(state_addr) & (FiveModeObject::kStateInteract | FiveModeObject::kStateAfter)) == 0) {
    // With a count of 2 the first hit leaves 1 and sets the aim bit; the second leaves 0 and sets
    // the interact bit, after which the test above ignores further hits. The count must start at 1
    // or more, since 0 would wrap to 0xFFFFFFFF and read as hits left.
    uint32_t left = ld32(self + FiveModeObject::kCount) - 1;
    st32(self + FiveModeObject::kCount, left);
    if (left != 0) {
      st32(state_addr, ld32(state_addr) | FiveModeObject::kStateAim);
    } else {
      c.icall_this(site(1), guest_addr::Object_SetModelGroupMask, self, 0u);
      st32(state_addr, ld32(state_addr) | FiveModeObject::kStateInteract);
    }
  }
  // The answer is 1 on every path, also when the mode or state made the hit count for nothing.
  c.g_eax = 1;
  c.ret(4);
}

// (value, ignored): a wheel at rest takes its radius and angle from the value.
GUEST_FUNCTION(0x64C20, FiveModeObject_SetWheelFromValue) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + FiveModeObject::kModeFlags) & FiveModeObject::kModeWheel) != 0 &&
      (ld8(self + GameObject::kBehaviourState) & FiveModeObject::kStatePushing) == 0) {
    // The radius is value * scale + offset. Each step is rounded to the guest's x87 precision, so
    // merging them into one expression could change the last bits.
    double v = c.fprec(static_cast<double>(c.arg_f32(0)) * static_cast<double>(ldf32(guest_data::Float_308ED4)));
    // The radius goes on from its stored float.
    v = static_cast<float>(c.fprec(v + static_cast<double>(ldf32(guest_data::Float_308ED0))));
    stf32(self + FiveModeObject::kDistance, static_cast<float>(v));
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    // The world-valid byte is cleared because the rotation changes below and anything derived from
    // the old one no longer holds.
    st8(scene + SceneObjectApi::kWorldValid, 0);
    // The angle falls as the radius grows, and is 0 when the radius equals the FloatFive word. It
    // uses the radius already rounded to float, so it agrees with the stored field.
    double a = c.fprec(static_cast<double>(ldf32(guest_data::FloatFive)) - v);
    a = c.fprec(a * static_cast<double>(ldf32(guest_data::FloatFifty)));
    a = c.fprec(a * static_cast<double>(ldf32(guest_data::Float_308ECC)));
    stf32(scene + SceneObjectApi::kRotation + Vec4::kZ, static_cast<float>(a));
  }
  // Both arguments are popped even when the wheel is left alone, and EAX is not set as an answer.
  c.ret(8);
}

// (ignored): AL = 1 when none of the spinner, wheel and shuttle bits is set.
GUEST_FUNCTION(0x63CD0, FiveModeObject_IsDefaultOrFalling) {
  // The falling bit is left out of the test on purpose of the answer: a falling object gives 1,
  // just as one with no mode bits does. Only AL is written.
  uint8_t flags = ld8(c.g_ecx + FiveModeObject::kModeFlags);
  c.set_al((flags & (FiveModeObject::kModeSpinner | FiveModeObject::kModeWheel | FiveModeObject::kModeShuttle)) == 0 ? 1 : 0);
  c.ret(4);
}
