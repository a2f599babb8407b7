// The linked-spawn object's frame step, which spins it and reports the active character passing
// through its plane, and its bonus.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_g/character_g.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace {

// Host-side copy of a guest vector. Storing into it rounds to single precision, so values that
// must keep the wider precision stay in doubles instead.
struct Vec4f {
  float v[4];
};

// (0, 0, -1, 0) turned by the rotation block (mode 4): the object's facing axis.
Vec4f linked_spawn_facing(GuestContext& c, uint32_t ret, uint32_t rotation) {
  // The callee writes through a guest address, so the result needs guest memory. It is copied to
  // the host before this local goes out of scope.
  GuestLocal out(c, Vec4::kSize, 4);
  GuestVec4 r{rotation};
  c.icall_cdecl(ret, guest_addr::RotateVector, out.addr(), 0.0f, 0.0f, -1.0f, 0.0f, r.get(0), r.get(1), r.get(2),
                r.get(3), LinkedSpawnStep::kRotationMode);
  Vec4f f;
  for (int i = 0; i < 4; ++i) f.v[i] = GuestVec4{out.addr()}.get(i);
  return f;
}

double linked_spawn_dot(GuestContext& c, const Vec4f& a, const Vec4f& b) {
  // Each product and each partial sum is rounded by fprec to the precision the guest FPU is set
  // to, never to float in between. Near zero the sign depends on this and on the order x, y, z, w,
  // so the loop must not be regrouped.
  double s = c.fprec(static_cast<double>(a.v[0]) * b.v[0]);
  for (int i = 1; i < 4; ++i) s = c.fprec(s + c.fprec(static_cast<double>(a.v[i]) * b.v[i]));
  return s;
}

}  // namespace

// EAX = 2 when nothing was passed, -1 without a resource record, else the hook's result.
GUEST_FUNCTION(0x12CF70, LinkedSpawnObject_FrameStep) {
  uint32_t self = c.g_ecx;
  uint32_t active = ld32(guest_data::ActiveCharacter);
  // The character is tested before the record, so with both missing the answer is 2 and not -1.
  // Either early return also skips the spin.
  if (active == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t record = ld32(self + LinkedSpawnObject::kRecord);
  if (record == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + LinkedSpawnObject::kSceneObject);
  // The scene position is the default centre; the first four floats of the attachment node replace
  // it when the query finds the point.
  Vec4f o;
  for (int i = 0; i < 4; ++i) o.v[i] = GuestVec4{scene + CharacterGScene::kPosition}.get(i);
  {
    GuestLocal node(c, LinkedSpawnObject::kNodeSize, 4);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, LinkedSpawnObject::kPointId, node.addr(),
                 0u, 0u);
    if (c.g_eax != 0) {
      for (int i = 0; i < 4; ++i) o.v[i] = GuestVec4{node.addr()}.get(i);
    }
  }
  // One half serves three purposes below: it raises both of the character's points, and it halves
  // the record's radius and spin fields.
  double k = ldf32(guest_data::FloatHalf);
  GuestVec4 a_pos{ld32(active + CharacterG::kSceneObject) + CharacterGScene::kPosition};
  GuestVec4 a_ref{active + LinkedSpawnStep::kReferencePoint};
  // p1 is where the character is now and p2 is its reference point. A passage means that the two
  // lie on opposite sides of the plane.
  Vec4f p1, p2;
  for (int i = 0; i < 4; ++i) {
    p1.v[i] = a_pos.get(i);
    p2.v[i] = a_ref.get(i);
  }
  p1.v[1] = static_cast<float>(c.fprec(static_cast<double>(p1.v[1]) + k));
  p2.v[1] = static_cast<float>(c.fprec(static_cast<double>(p2.v[1]) + k));
  uint32_t rotation = scene + CharacterGScene::kOrientation;
  // Taken before the spin, while f2 is taken after it. Testing both axes also catches a passage
  // that exists only once the plane has turned.
  Vec4f f1 = linked_spawn_facing(c, site(2), rotation);
  Vec4f d1, d2;
  for (int i = 0; i < 4; ++i) {
    // The differences run from the character to the centre, so their signs are the reverse of the
    // character's own side: centre z 0 and p1 z -1 give +1.
    d1.v[i] = static_cast<float>(c.fprec(static_cast<double>(o.v[i]) - p1.v[i]));
    d2.v[i] = static_cast<float>(c.fprec(static_cast<double>(o.v[i]) - p2.v[i]));
  }
  double r = c.fprec(k * ldf32(record + LinkedSpawnStep::kRecordRadius));
  double s = c.fprec(k * ldf32(record + LinkedSpawnStep::kRecordSpin));
  // The limit is strict. A spin field of 0.0002 halves to exactly 0.0001 and does not turn the
  // object. The spin comes before the distance test, so the object also turns with the character
  // far away.
  if (s > static_cast<double>(ldf32(guest_data::FloatTenThousandth))) {
    uint32_t flags = ld32(record + LinkedSpawnObject::kRecordFlags);
    GuestLocal v(c, Vec4::kSize, 4);
    GuestVec4 vv{v.addr()};
    GuestVec4 block{rotation};
    const uint32_t bits[3] = {LinkedSpawnStep::kSpinX, LinkedSpawnStep::kSpinY, LinkedSpawnStep::kSpinZ};
    for (int i = 0; i < 4; ++i) {
      float x = block.get(i);
      // Only x, y and z can be flagged; the fourth component is copied unchanged because the
      // setter receives the whole vector.
      if (i < 3 && (flags & bits[i]) != 0) x = static_cast<float>(c.fprec(static_cast<double>(x) + s));
      vv.set(i, x);
    }
    c.icall_this(site(3), guest_addr::SceneObject_SetVector216, scene, v.addr());
  }
  Vec4f f2 = linked_spawn_facing(c, site(4), rotation);
  // Squared distance over x, y and z, which avoids a square root. The w difference is left out
  // here, although the dot products below do include it.
  double dist = c.fprec(c.fprec(c.fprec(static_cast<double>(d1.v[0]) * d1.v[0]) +
                                c.fprec(static_cast<double>(d1.v[1]) * d1.v[1])) +
                        c.fprec(static_cast<double>(d1.v[2]) * d1.v[2]));
  // A distance equal to the radius counts as outside. Written as a negated comparison, it also
  // turns away a NaN distance.
  if (!(c.fprec(r * r) > dist)) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  double zero = ldf32(guest_data::FloatZero);
  // Tracks call site numbers: the first axis uses 5 for forward and 6 for back, the second 7 and
  // 8. The increments on the paths without a call keep that numbering.
  uint32_t n = 4;
  for (const Vec4f* f : {&f1, &f2}) {
    double a = linked_spawn_dot(c, *f, d1);
    double b = linked_spawn_dot(c, *f, d2);
    // With facing (0, 0, -1), p1 z -1 and p2 z 1, a is -1 and b is 1, a forward passage. A value
    // of 0 for a can only count as back, and 0 for b counts as neither. The first match returns,
    // so at most one hook runs per step, and its EAX is left as the answer.
    if (a < zero && b > zero) {
      c.vcall(site(++n), self, LinkedSpawnStep::kSlotPassForward);
      c.ret(0);
      return;
    }
    ++n;
    if (!(a < zero) && b < zero) {
      c.vcall(site(++n), self, LinkedSpawnStep::kSlotPassBack);
      c.ret(0);
      return;
    }
    ++n;
  }
  c.g_eax = 2;
  c.ret(0);
}

// The direct call leaves the guest registers as they are, so the step sees the same ECX and does
// the return itself.
GUEST_FUNCTION(0x12D5E0, LinkedSpawnObject_FrameStepStub) { LinkedSpawnObject_FrameStep(); }

// The effect at the active character, the record's object, the record's bonus and a rumble;
// EAX = -1.
GUEST_FUNCTION(0x12D3C0, LinkedSpawnObject_ApplyBonus) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + LinkedSpawnObject::kSceneObject);
  GuestVec4 pos{scene + CharacterGScene::kPosition};
  GuestVec4 rot{scene + CharacterGScene::kOrientation};
  c.icall_cdecl(site(1), guest_addr::CreateTypedObject, LinkedSpawnStep::kEffectType, LinkedSpawnStep::kEffectId,
                pos.get(0), pos.get(1), pos.get(2), pos.get(3), 0.0f, 0.0f, 0.0f, 0.0f, 0u, 1.0f);
  uint32_t effect = c.g_eax;
  if (effect != 0) {
    uint32_t active = ld32(guest_data::ActiveCharacter);
    // The effect is created at this object's position and only then moved to the active character,
    // which is named by its serial ID.
    c.icall_this(site(2), guest_addr::SpawnedObject_PlaceAtObjectById, effect, ld32(active + CharacterG::kSerialId),
                 0.0f, 0.0f, 0.0f, 0.0f);
    // Only the low byte holds the answer. On failure the flag is added with OR, so the effect's
    // other flags survive.
    if (c.al() == 0) {
      st32(effect + LinkedSpawnObject::kObjectFlags,
           ld32(effect + LinkedSpawnObject::kObjectFlags) | LinkedSpawnStep::kObjectReleased);
    }
  }
  uint32_t record = ld32(self + LinkedSpawnObject::kRecord);
  if (record != 0) {
    uint32_t second = ld32(record + LinkedSpawnStep::kRecordSecondId);
    uint32_t first = ld32(record + LinkedSpawnStep::kRecordFirstId);
    // An ID with nothing but its type byte, such as 0x01000000, names no object, and both IDs must
    // be real.
    if ((second & LinkedSpawnObject::kIdLowBits) != 0 && (first & LinkedSpawnObject::kIdLowBits) != 0) {
      c.icall_cdecl(site(3), guest_addr::CreateTypedObject, first, second, pos.get(0), pos.get(1), pos.get(2),
                    pos.get(3), rot.get(0), rot.get(1), rot.get(2), rot.get(3), 0u, 1.0f);
    }
    // Unsigned arithmetic folds both range checks into one: a kind below the first wraps to a huge
    // index and fails the comparison.
    uint32_t index = ld32(record + LinkedSpawnStep::kRecordBonusKind) - LinkedSpawnStep::kBonusFirstKind;
    float amount = ldf32(record + LinkedSpawnStep::kRecordBonusAmount);
    if (index < LinkedSpawnStep::kBonusKinds) {
      uint32_t target = ld32(guest_data::LinkedSpawnObject_ApplyBonus_JumpTable + 4 * index);
      // The table holds absolute guest code addresses. Subtracting this function's entry gives an
      // offset that selects the case, so the mapping from kind to bonus lives in guest data, and
      // an offset matching no case does nothing.
      uint32_t offset = target - site.entry;
      // The conversion takes its operand from the FPU stack and answers in EAX, so the result must
      // be saved before the next guest call. It drops the fraction: 2.7 gives 2 and -2.7 gives -2.
      auto truncated = [&](uint32_t n) {
        c.fpush(static_cast<double>(amount));
        c.icall(site(n), guest_addr::Crt_ftol);
        return c.g_eax;
      };
      uint32_t progress = guest_data::GameProgressRecord;
      if (offset == LinkedSpawnStep::kCasePopup) {
        uint32_t value = truncated(4);
        c.icall_this(site(5), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                     ld32(self + LinkedSpawnObject::kCreatedId), 0u);
        uint32_t linked = c.g_eax;
        uint32_t screen = ld32(guest_data::GameStateInGameScreen);
        if (linked != 0 && screen != 0) {
          GuestLocal at(c, Vec4::kSize, 4);
          // The popup gets the address of a copy, not of the linked object's live position.
          GuestVec4{at.addr()}.copy_from(GuestVec4{ld32(linked + LinkedSpawnObject::kSceneObject) +
                                                   CharacterGScene::kPosition});
          c.icall_this(site(6), guest_addr::ScreenGroup_AddTimeBonus, screen, value, at.addr());
        }
      } else if (offset == LinkedSpawnStep::kCaseCounterA || offset == LinkedSpawnStep::kCaseCounterB) {
        uint32_t at = progress + (offset == LinkedSpawnStep::kCaseCounterA ? LinkedSpawnStep::kProgressCounterA
                                                                           : LinkedSpawnStep::kProgressCounterB);
        uint32_t value = truncated(offset == LinkedSpawnStep::kCaseCounterA ? 7 : 8);
        // The counter is 16 bits wide and wraps: 0xFFFF plus 2 is stored as 1, and a negative
        // amount subtracts.
        st16(at, static_cast<uint16_t>(ld16(at) + value));
      } else if (offset == LinkedSpawnStep::kCaseFloat) {
        float sum = static_cast<float>(
            c.fprec(static_cast<double>(ldf32(progress + GameProgressRecord::kClampedFloat)) + amount));
        c.icall_this(site(9), guest_addr::GameProgress_SetClampedFloat72, progress, sum);
        // The setter leaves a value in ST0; without this pop, each float bonus would use up one
        // FPU stack register.
        c.fpop();
      }
    }
  }
  // Reached with or without an effect, a record or a known bonus kind.
  c.icall_this(site(10), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
               static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), LinkedSpawnStep::kRumbleStrength,
               LinkedSpawnStep::kRumbleFrames);
  c.g_eax = 0xFFFFFFFFu;
  c.ret(0);
}
