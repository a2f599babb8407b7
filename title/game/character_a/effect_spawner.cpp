// The characters' effect and sound spawner: a periodic effect while the stick is pushed, or one
// effect and a sound for a request a state handler posts.
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_a/character_a.h"
#include "title/game/object_core/game_object.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_2.h"

namespace {

// Offsets into the character. They are spelled out here, while the fields shared with other code
// come from CharacterA.
inline constexpr uint32_t kSpawnSerial = 8;
inline constexpr uint32_t kSpawnSmoothedStick = 1712;  // f32
inline constexpr uint32_t kSpawnRequests = 1960;
inline constexpr uint32_t kSpawnPeriodic = 4840;       // byte
inline constexpr uint32_t kSpawnHeight = 4844;         // f32
inline constexpr uint32_t kSpawnRequestBit = 0x400;
inline constexpr uint32_t kSpawnAhead = 0x1;
inline constexpr uint32_t kSpawnNoOrdinary = 0x2;
// Passes when the low three bits of the frame count are zero, that is on frames 0, 8, 16 and so
// on.
inline constexpr uint8_t kSpawnFrameMask = 0x7;
inline constexpr uint32_t kSpawnType = 0x01000040;
inline constexpr uint32_t kSpawnPeriodicKind = 0x040000B8;
inline constexpr uint32_t kSpawnSpecialKindA = 0x04000187;
inline constexpr uint32_t kSpawnSpecialKindB = 0x04000186;
inline constexpr uint32_t kSpawnOrdinaryKind = 0x0400003C;
inline constexpr uint32_t kSpawnSoundA = 0x1AF000D1;
inline constexpr uint32_t kSpawnSoundB = 0x1AF000FD;
inline constexpr uint32_t kSpawnObjectRemove = 0x20;

}  // namespace

// (scale, options), pops 8; AL = false when the motion test fails or there is nothing to serve.
GUEST_FUNCTION(0xDD600, Character_SpawnEffectAndSound) {
  uint32_t self = c.g_ecx;
  float scale = c.arg_f32(0);
  uint32_t options = c.arg(1);
  uint32_t scene = ld32(self + CharacterA::kSceneObject);
  GuestLocal rot(c, 16, 4);
  GuestLocal pos(c, 16, 4);
  // The orientation is copied before any call is made, and both creation calls below pass this
  // copy.
  GuestVec4{rot.addr()}.copy_from(GuestVec4{scene + SceneNode::kRotation});
  GuestVec4 r{rot.addr()};
  GuestVec4 p{pos.addr()};
  uint32_t result = 1;
  c.icall_this(site(1), guest_addr::Character_TestMotionCondition, self, 0u);
  // Read once, so the effect kind and the sound are chosen from the same state even if a later
  // call changes the field.
  uint32_t state = ld32(self + CharacterA::kBehaviourState);
  if (c.al() == 0) {
    // The periodic flag takes precedence over a request: the request bit is neither read nor
    // cleared here, and the result stays true on frames that create nothing.
    result = 0;
  } else if (ld8(self + kSpawnPeriodic) != 0) {
    p.copy_from(GuestVec4{scene + SceneNode::kPosition});
    // Only y is raised: a y of 2.0 with a height of 0.5 places the effect at 2.5.
    p.set(1, static_cast<float>(c.fprec(double(p.get(1)) + double(ldf32(self + kSpawnHeight)))));
    // The comparison is strict, so a stick value equal to the threshold creates nothing.
    if (ldf32(self + kSpawnSmoothedStick) > ldf32(guest_data::FloatTenth) &&
        (ld8(guest_data::SteppedFrameCount) & kSpawnFrameMask) == 0) {
      c.icall_cdecl(site(2), guest_addr::CreateTypedObject, kSpawnType, kSpawnPeriodicKind,
                    ld32(p.at(0)), ld32(p.at(1)), ld32(p.at(2)), ld32(p.at(3)), ld32(r.at(0)),
                    ld32(r.at(1)), ld32(r.at(2)), ld32(r.at(3)), 0u, 1.0f);
    }
  } else if ((ld32(self + kSpawnRequests) & kSpawnRequestBit) == 0) {
    result = 0;
  } else {
    p.copy_from(GuestVec4{scene + SceneNode::kPosition});
    if ((options & kSpawnAhead) != 0) {
      GuestLocal fwd(c, 16, 4);
      // Turns the vector (0, 0, -1, 0) by the scene object's yaw, giving an offset that is added
      // to the position. With position (1, 2, 3) and a turned vector of (-0.25, 0, -0.75), the
      // effect goes to (0.75, 2, 2.25).
      c.icall_cdecl(site(3), guest_addr::RotateVectorAboutY, fwd.addr(), 0.0f, 0.0f, -1.0f, 0.0f,
                    ldf32(scene + SceneNode::kRotation + Vec4::kY));
      GuestVec4 f{fwd.addr()};
      for (int k = 0; k < 4; ++k) {
        p.set(k, static_cast<float>(c.fprec(double(p.get(k)) + double(f.get(k)))));
      }
    }
    uint32_t kind = 0;
    bool ordinary = false;
    c.icall_this(site(4), guest_addr::Character_TestModelFlags1Not8, self, 0u);
    bool special = c.al() != 0;
    // The scene test is asked only when the model-flag test says no; either one is enough.
    if (!special) {
      c.icall_this(site(5), guest_addr::IsSceneState3Sub1, self);
      special = c.al() != 0;
    }
    if (special) {
      // These states choose kind A whatever the stick does. In other states the stick must be
      // above its threshold, otherwise kind stays 0 and no effect is created, though the sound
      // still plays.
      if (state == 17 || state == 18 || state == 29) {
        kind = kSpawnSpecialKindA;
      } else if (ldf32(self + kSpawnSmoothedStick) > ldf32(guest_data::Float_2F1DB8)) {
        kind = kSpawnSpecialKindB;
      }
    } else if ((options & kSpawnNoOrdinary) == 0) {
      kind = kSpawnOrdinaryKind;
      ordinary = true;
    }
    if (kind != 0) {
      c.icall_cdecl(site(6), guest_addr::CreateTypedObject, kSpawnType, kind, ld32(p.at(0)),
                    ld32(p.at(1)), ld32(p.at(2)), ld32(p.at(3)), ld32(r.at(0)), ld32(r.at(1)),
                    ld32(r.at(2)), ld32(r.at(3)), 0u, scale);
      // Saved at once, because the placement call below overwrites EAX with its own result.
      uint32_t effect = c.g_eax;
      if (ordinary) {
        st32(self + kSpawnRequests, ld32(self + kSpawnRequests) & ~kSpawnRequestBit);
      }
      // Creation can fail. Placement is then skipped, but the request is still consumed and the
      // sound still starts.
      if (effect != 0) {
        c.icall_this(site(7), guest_addr::SpawnedObject_PlaceAtObjectById, effect,
                     ld32(self + kSpawnSerial), 0.0f, 0.0f, 0.5f, 0.0f);
        // When the effect cannot be placed at the character's serial, flag 0x20 is set on it and
        // its other flags are kept.
        if (c.al() == 0) {
          st32(effect + GameObject::kFlags, ld32(effect + GameObject::kFlags) | kSpawnObjectRemove);
        }
      }
    }
    // Cleared on each path through this branch, including those without an effect, so one request
    // gives one sound. Other request bits survive: 0x401 becomes 0x1.
    st32(self + kSpawnRequests, ld32(self + kSpawnRequests) & ~kSpawnRequestBit);
    // State 18 shares effect kind A with 17 and 29 but not their sound: it gets sound B.
    uint32_t sound = (state == 17 || state == 29) ? kSpawnSoundA : kSpawnSoundB;
    c.icall_cdecl(site(8), guest_addr::Sound_StartAtObject, sound, scene);
  }
  // The locals are released newest first, before c.ret pops the eight bytes of arguments.
  pos.release();
  rot.release();
  c.g_eax = result;
  c.ret(8);
}
