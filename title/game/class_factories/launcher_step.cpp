// The launching object's per-frame step: the common phase (slot 43, camera axes, cooldown, the
// model's root rotation, the heading to the character, the firing events), the dispatch on the
// playing animation through the title's tables, the aim-and-launch case and its projectile.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

namespace LauncherStep {
// A virtual slot index, not a byte offset: with four-byte entries the method pointer sits at 43 *
// 4 = 172 in the vtable.
inline constexpr uint32_t kSlotPreStep = 43;
inline constexpr uint32_t kTrackSelector = 3;
inline constexpr uint32_t kAnglesMode = 4;
inline constexpr uint32_t kBroadcastKey = 0x020000BAu;
inline constexpr uint32_t kFireOpen = 0x1600002Eu;    // fire: broadcast (key, false), kept pending
inline constexpr uint32_t kFireClose = 0x1600002Fu;   // broadcast (key, true), consumed
inline constexpr uint32_t kLowFirst = 0x09000002u;
// A span is the last valid index rather than a count: 0x09000002 + 0x5F makes 0x09000061 the last
// animation of the low table, which so has 96 index bytes.
inline constexpr uint32_t kLowSpan = 0x5F;
inline constexpr uint32_t kHighFirst = 0x09000091u;
// Inclusive as well: 0x09000091 + 0x94 = 0x09000125, so the closing animation below is the last
// entry of the high table, which has 149 index bytes.
inline constexpr uint32_t kHighSpan = 0x94;
inline constexpr uint32_t kClosing = 0x09000125u;
inline constexpr uint32_t kEffectClass = 0x50;
// An ID of the right class with an empty low part. It passes the class check, so it has to be
// excluded separately.
inline constexpr uint32_t kNoEffect = 0x50000000u;
inline constexpr uint32_t kNodeEffectId = 60;
inline constexpr uint32_t kLeftPackage = 0x01000157u;
inline constexpr uint32_t kLeftSpawn = 0x0400006Au;
inline constexpr uint32_t kLaunchPoint = 0x10000036u;
inline constexpr uint32_t kCharacterLeadFactor = 1816;  // f32 of the controlled character
inline constexpr uint32_t kCharacterScene = 4;

// Case bodies of the dispatch, by their offset into the step.
inline constexpr uint32_t kReactOnEvent = 0x2B1;
// These values are compared with a jump table word minus the step's entry address, so they must
// agree with the tables' contents. A body that matches none of them is jumped to instead.
inline constexpr uint32_t kReactAlways = 0x2C1;
inline constexpr uint32_t kCloseOnEvent = 0x3DC;
inline constexpr uint32_t kReactAndClear = 0x40D;
inline constexpr uint32_t kAimAndLaunch = 0x439;
inline constexpr uint32_t kNothing = 0x9DB;
}  // namespace LauncherStep

namespace LauncherProjectile {
inline constexpr uint32_t kKey = 0x4100016Eu;
inline constexpr uint32_t kAnyVariant = 0x41000001u;
// A word of flag bits. The launch sets bit 0 and keeps the others.
inline constexpr uint32_t kFlags = 1024;
inline constexpr uint32_t kTargetId = 1028;
inline constexpr uint32_t kLauncherId = 1032;
inline constexpr uint32_t kWord1056 = 1056;
inline constexpr float kWord1056Value = 0.25f;
}  // namespace LauncherProjectile

// The step's frame records.
namespace StepFrame {
// The offsets below must not overlap and must end within kSize: the last record starts at 144 and
// takes 16 bytes, which gives 160.
inline constexpr uint32_t kDelta = 0;        // 32-byte motion record; its transform from +16
inline constexpr uint32_t kDeltaTransform = 16;
inline constexpr uint32_t kAngles = 32;      // Vec4
inline constexpr uint32_t kRotation = 48;    // R: Vec4
inline constexpr uint32_t kPoint = 64;       // 48-byte point record
inline constexpr uint32_t kOffset = 112;     // Vec4 from Character_GetOffsetPosition
inline constexpr uint32_t kOut = 128;        // Vec4 launch direction
inline constexpr uint32_t kTurned = 144;     // Vec4 after the pitch
inline constexpr uint32_t kSize = 160;
}  // namespace StepFrame

// Widening a float to double is exact, so any rounding happens in the arithmetic that follows and
// not in the load.
double step_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// v normalised by K[unit] / |v| when |v|^2 is not below zero and |v| above the minimum length,
// else v itself with w = zero (`keep_w` keeps the caller's w instead); squares summed z, y, x.
// v is held as the x87 holds it, the result stored as floats.
void normalise(GuestContext& c, const double v[4], float out[4], bool keep_w) {
  const double zero = step_f(guest_data::FloatZero);
  double len_sq = c.fprec_add(c.fprec_add(c.fprec_mul(v[2], v[2]), c.fprec_mul(v[1], v[1])), c.fprec_mul(v[0], v[0]));
  // The plain copy is stored first because both early returns below leave it as the result. A
  // vector too short to normalise therefore comes back at its own length.
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(v[i]);
  out[3] = keep_w ? static_cast<float>(v[3]) : static_cast<float>(zero);
  c.fcom(len_sq, zero);
  if (c.g_fpu_cmp == -1) return;
  double len = c.fprec_sqrt(len_sq);
  // The minimum length keeps the division below away from zero. A length exactly equal to it also
  // returns the plain copy.
  c.fcom(len, step_f(guest_data::NormaliseMinLength_2F03A0));
  if (c.g_fpu_cmp != 1) return;
  double f = c.fprec_div(step_f(guest_data::FloatOne), len);
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(c.fprec_mul(v[i], f));
  // On the normalised path w comes from the zero constant whatever keep_w says; the flag matters
  // only for the early returns.
  out[3] = static_cast<float>(c.fprec_mul(zero, f));
}

}  // namespace

// (position, direction, orientation): a projectile from the factory at the position, moving along
// the direction at the launch speed, turned by the orientation, tagged with both serial IDs.
GUEST_FUNCTION(0xAA2E0, LaunchingObject_LaunchProjectile) {
  uint32_t self = c.g_ecx;
  uint32_t position = c.arg(0);
  uint32_t direction = c.arg(1);
  uint32_t orientation = c.arg(2);
  // The factory gets the position itself, so the projectile is already placed when the fields
  // below are filled in.
  c.icall_this(site(1), guest_addr::RegisteredObject_CreateFromFactory, self, LauncherProjectile::kKey,
               LauncherProjectile::kAnyVariant, position, 0u, 0u);
  uint32_t obj = c.g_eax;
  // The factory can give back null. Then no field is written, and the result and the stack
  // clean-up stay the same.
  if (obj != 0) {
    GuestLocal frame(c, 2 * Vec4::kSize);
    uint32_t copy = frame.addr();
    uint32_t motion = frame + Vec4::kSize;
    // The orientation is copied into this method's own frame, and the setter below is handed the
    // copy instead of the caller's record.
    GuestVec4{copy}.copy_from(GuestVec4{orientation});
    // The speed factor is read from guest data at each launch and multiplies all four components,
    // w included. The step uses the same constant as the base of its lead speed.
    double k = step_f(guest_data::FloatSixTenths);
    for (uint32_t i = 0; i < 4; ++i) stf32(motion + 4 * i, static_cast<float>(c.fprec(step_f(direction + 4 * i) * k)));
    c.icall_this(site(2), guest_addr::Character_SetMotionFromVector, obj, motion);
    stf32(obj + LauncherProjectile::kWord1056, LauncherProjectile::kWord1056Value);
    c.icall_this(site(3), guest_addr::ObjectModel_SetVector216, obj, copy);
    // Only bit 0 is added: flags of 0x30 become 0x31.
    st32(obj + LauncherProjectile::kFlags, ld32(obj + LauncherProjectile::kFlags) | 1u);
    // This reads through the active character without a check of its own. The step returns early
    // when there is none, so another caller has to ensure the same.
    st32(obj + LauncherProjectile::kTargetId, ld32(ld32(guest_data::ActiveCharacter) + RegisteredObject::kSerialId));
    st32(obj + LauncherProjectile::kLauncherId, ld32(self + RegisteredObject::kSerialId));
  }
  // The low result byte is 0 whether or not a projectile was made, so callers can't tell the two
  // apart. The 12 bytes are the three arguments.
  c.set_al(0);
  c.ret(12);
}

// Returns -1 when there is no active character or when the finishing case has left its object, and
// 2 on the other paths that end here. The common phase runs ahead of the dispatch, so an animation
// outside both tables still gets the cooldown, the root rotation and the events.
GUEST_FUNCTION(0xAC380, LaunchingObject_Step) {
  uint32_t self = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // This comes before the pre-step call, so without a character the cooldown does not count and no
  // event is consumed.
  if (character == 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  const double zero = step_f(guest_data::FloatZero);
  GuestLocal frame(c, StepFrame::kSize);
  uint32_t f = frame.addr();

  c.vcall(site(1), self, LauncherStep::kSlotPreStep);
  c.icall_this(site(2), guest_addr::GameObject_ApplyCameraAxes, self, self + LaunchingObject::kParamBlock);
  // Only a cooldown above zero is counted, and it is not clamped: 0.125 less a frame time of 0.25
  // leaves -0.125, which then stays as it is.
  c.fcom(step_f(self + LaunchingObject::kCooldown), zero);
  if (c.g_fpu_cmp == 1) {
    stf32(self + LaunchingObject::kCooldown,
          static_cast<float>(c.fprec(step_f(self + LaunchingObject::kCooldown) - step_f(guest_data::BaseOverFrameRate))));
  }

  // The model's root motion turns the scene object.
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The list head points at a node inside the attached item, so the node's offset is taken off to
  // reach the start of the item.
  uint32_t item = ld32(scene + SceneFields::kAttachHead) - SceneFields::kItemNode;
  // Fills the motion record at the start of the frame. The angle call after it reads the transform
  // 16 bytes into that record, so the two can't be swapped.
  c.icall_this(site(3), guest_addr::AnimatedModel_QueryMotion, item, f + StepFrame::kDelta, LauncherStep::kTrackSelector,
               LauncherStep::kTrackSelector);
  c.icall_this(site(4), guest_addr::Transform_GetAngles, f + StepFrame::kDeltaTransform, f + StepFrame::kAngles,
               LauncherStep::kAnglesMode);
  uint32_t rot = scene + SceneFields::kRotation;
  // The angles are added to the rotation and not stored over it, so the root motion accumulates
  // from step to step. All four components take part.
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(rot + 4 * i, static_cast<float>(c.fprec(step_f(rot + 4 * i) + step_f(f + StepFrame::kAngles + 4 * i))));
  }
  // The rotation has just changed, so the flag is cleared to keep the earlier transform from being
  // taken as current.
  st8(scene + SceneFields::kTransformValid, 0);

  // Heading to the character and the wrapped copy of the rotation.
  uint32_t pos = scene + SceneFields::kPosition;
  uint32_t char_pos = ld32(guest_data::ActiveCharacterSceneObject) + SceneFields::kPosition;
  // The offset is used before any call: it stays on the x87 stack; the heading lives on as a float.
  double dx = c.fprec_sub(step_f(char_pos + Vec4::kX), step_f(pos + Vec4::kX));
  double dz = c.fprec_sub(step_f(char_pos + Vec4::kZ), step_f(pos + Vec4::kZ));
  // fpatan takes the first value pushed as the numerator, so this is atan2(dx, dz), measured from
  // +z towards +x. A character 4 units along +x gives pi/2, and one along -z gives pi.
  c.fpush(dx);
  c.fpush(dz);
  x87_op_fpatan(c);
  float heading = static_cast<float>(c.fpop());
  // A working copy of the rotation with only the yaw wrapped; the scene object keeps its unwrapped
  // yaw here. The aiming case updates this copy and passes it on as the projectile's orientation.
  uint32_t r = f + StepFrame::kRotation;
  st32(r + Vec4::kX, ld32(rot + Vec4::kX));
  // The wrapped angle comes back on the x87 stack, so it has to be popped before other
  // floating-point work.
  c.icall_cdecl(site(5), guest_addr::WrapAngle, ldf32(rot + Vec4::kY));
  stf32(r + Vec4::kY, static_cast<float>(c.fpop()));
  st32(r + Vec4::kZ, ld32(rot + Vec4::kZ));
  st32(r + Vec4::kW, ld32(rot + Vec4::kW));

  uint32_t event = ld32(self + GameObject::kEventId);
  // The opening event stays set, so the broadcast repeats each step until something consumes it.
  // In this step that is the aiming case, once it has found its launch point.
  if (event == LauncherStep::kFireOpen) {
    c.icall_this(site(6), guest_addr::SceneObject_BroadcastSlot19, scene, LauncherStep::kBroadcastKey, 0u);
  } else if (event == LauncherStep::kFireClose) {
    // Cleared ahead of the broadcast, so the dispatch further down no longer sees this event.
    st32(self + GameObject::kEventId, 0);
    c.icall_this(site(7), guest_addr::SceneObject_BroadcastSlot19, scene, LauncherStep::kBroadcastKey, 1u);
  }

  auto react = [&](uint32_t ret) { c.icall_this(ret, guest_addr::LaunchingObject_ReactToNearbyCharacter, self); };
  // Reads the field afresh at every use, because the calls and the cases of this step can change
  // it.
  auto step_event = [&]() { return ld32(self + GameObject::kEventId) == LauncherEvent::kStepEvent; };

  uint32_t anim = ld32(scene + SceneFields::kCurrentAnimation);
  // The finishing animation is handled apart, since it lies between the ranges of the two tables.
  if (anim == LauncherAnimation::kFinish) {
    if (!step_event()) {
      // The frame is given back before each return and before the jump at the end, because those
      // work on the guest stack it was taken from.
      frame.release();
      c.g_eax = 2;
      return c.ret(0);
    }
    uint32_t node = ld32(self + RegisteredObject::kResourceNode);
    if (node != 0) {
      uint32_t id = ld32(node + LauncherStep::kNodeEffectId);
      // The class is the low seven bits of the top byte: 0x50000012 gives 0x50 and passes, while
      // 0x51000012 gives 0x51 and is skipped.
      if (((id >> 24) & 0x7F) == LauncherStep::kEffectClass && id != LauncherStep::kNoEffect) {
        c.icall_cdecl(site(8), guest_addr::RandomDirectionAndIdChoice, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                      ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), id, 1u, ld32(rot + Vec4::kY));
      }
    }
    uint32_t o = guest_data::DefaultOrientation;
    // Made whether or not the effect was, at the object's position but with the default
    // orientation instead of its own. The step event is left set.
    c.icall_cdecl(site(9), guest_addr::CreateTypedObject, LauncherStep::kLeftPackage, LauncherStep::kLeftSpawn,
                  ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW),
                  ld32(o + Vec4::kX), ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, 1.0f);
    frame.release();
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }

  uint32_t target;
  if (anim < LauncherAnimation::kFinish) {
    // The subtraction is unsigned, so one comparison covers both ends: an animation below the
    // first wraps to a huge value, and 0x09000062 gives 0x60, just past the span.
    if (anim - LauncherStep::kLowFirst > LauncherStep::kLowSpan) {
      frame.release();
      c.g_eax = 2;
      return c.ret(0);
    }
    // Two lookups: a byte per animation picks the case, and the case picks an address. Many
    // animations can share one body this way.
    uint32_t index = ld8(guest_data::LaunchingObject_Step_CaseIndex + (anim - LauncherStep::kLowFirst));
    target = ld32(guest_data::LaunchingObject_Step_JumpTable + 4 * index);
  } else {
    // The same wrapped test rejects the gap between the finishing animation and the high table:
    // 0x09000090 wraps, and 0x09000126 gives 0x95.
    if (anim - LauncherStep::kHighFirst > LauncherStep::kHighSpan) {
      frame.release();
      c.g_eax = 2;
      return c.ret(0);
    }
    uint32_t index = ld8(guest_data::LaunchingObject_Step_CaseIndexHigh + (anim - LauncherStep::kHighFirst));
    target = ld32(guest_data::LaunchingObject_Step_JumpTableHigh + 4 * index);
  }

  // The table holds absolute guest addresses. Taking off the step's entry gives the offset that
  // the case constants are written in.
  const uint32_t body = target - site.entry;
  if (body == LauncherStep::kReactOnEvent) {
    // The event is not consumed here, unlike in the reacting case that also clears it.
    if (step_event()) react(site(10));
  } else if (body == LauncherStep::kReactAlways) {
    react(site(11));
  } else if (body == LauncherStep::kCloseOnEvent) {
    if (step_event()) {
      c.icall_this(site(12), guest_addr::GameObject_RequestAnimation, self, LauncherStep::kClosing);
      st32(self + GameObject::kEventId, 0);
    }
  } else if (body == LauncherStep::kReactAndClear) {
    if (step_event()) {
      react(site(13));
      st32(self + GameObject::kEventId, 0);
    }
  } else if (body == LauncherStep::kAimAndLaunch) {
    // Hold the cooldown and turn a fraction of the way towards the character.
    st32(self + LaunchingObject::kCooldown, ld32(self + LaunchingObject::kReload));
    const double pi = step_f(guest_data::FloatPi);
    double yaw = step_f(r + Vec4::kY);
    // The half turn is needed because the object faces -z at yaw 0. Wrapping the difference makes
    // it take the shorter way: heading pi/2 with yaw 0 gives 3pi/2, which wraps to -pi/2.
    c.icall_cdecl(site(14), guest_addr::WrapAngle, static_cast<float>(c.fprec(c.fprec(heading + pi) - yaw)));
    double delta = c.fpop();
    float yaw2 =
        static_cast<float>(c.fprec(yaw + c.fprec_mul(step_f(guest_data::FloatEighth), delta)));
    st8(scene + SceneFields::kTransformValid, 0);
    // Both copies take the new yaw: the scene object turns, and the projectile's orientation and
    // the aiming checks below agree with it.
    stf32(r + Vec4::kY, yaw2);
    stf32(rot + Vec4::kY, yaw2);
    // Consuming the step event here also means the launch test below fails, so a closing step does
    // not launch.
    if (step_event()) {
      c.icall_this(site(15), guest_addr::GameObject_RequestAnimation, self, LauncherStep::kClosing);
      st32(self + GameObject::kEventId, 0);
    }
    if (ld32(self + GameObject::kEventId) == LauncherStep::kFireOpen) {
      uint32_t point = f + StepFrame::kPoint;
      c.icall_this(site(16), guest_addr::SceneObject_QueryAttachments, scene, LauncherStep::kLaunchPoint, point, 0u, 0u);
      // Without a launch point the event stays set and the launch is tried again on the next step.
      // The turn and the cooldown have already been applied.
      if (c.g_eax != 0) {
        const float p[4] = {ldf32(point + Vec4::kX), ldf32(point + Vec4::kY), ldf32(point + Vec4::kZ),
                            ldf32(point + Vec4::kW)};
        // V stays on the x87 stack into its normalising; Vn and dy live on past the calls as floats.
        double v[4];
        for (uint32_t i = 0; i < 3; ++i) v[i] = c.fprec_sub(step_f(char_pos + 4 * i), p[i]);
        v[3] = 0.0;
        float dy = static_cast<float>(v[1]);
        float vn[4];
        normalise(c, v, vn, true);
        // Consumed only now that the launch point is known, so one opening event gives one launch.
        st32(self + GameObject::kEventId, 0);

        c.icall_this(site(17), guest_addr::Random_Float, guest_data::GameRandomSeed);
        // A random lead speed: a draw scaled by one constant plus a base. It sets only how far
        // ahead to aim; the projectile's own speed is set at the launch.
        double s = c.fprec(c.fprec_mul(c.fpop(), step_f(guest_data::FloatThreeTenths)) +
                           step_f(guest_data::FloatSixTenths));
        double big_s = c.fprec_mul(vn[1], s);
        float dir[4];
        // The lead time is found by a division by the vertical part. For a character nearly level
        // with the launch point that part is close to zero, so the lead is dropped and the plain
        // direction used.
        c.fcom(std::fabs(big_s), step_f(guest_data::NormaliseMinLength));
        if (c.g_fpu_cmp == 1) {
          // Since dy is the distance times vn[1], this comes to distance / s, the time to cover
          // the distance at the lead speed. For V = (0, 2, -4) and s = 2: 2 / (0.447 * 2) = 2.236,
          // which is 4.472 / 2.
          double t = std::fabs(c.fprec_div(dy, big_s));
          c.icall_this(site(18), guest_addr::Character_GetOffsetPosition, character, f + StepFrame::kOffset);
          // The vector is read through the returned pointer, not through the frame address that
          // was passed in.
          uint32_t off = c.g_eax;
          double lead = step_f(character + LauncherStep::kCharacterLeadFactor);
          uint32_t cpos = ld32(character + LauncherStep::kCharacterScene) + SceneFields::kPosition;
          // The predicted position and its offset stay on the x87 stack into the normalising.
          double d[4];
          for (uint32_t i = 0; i < 4; ++i) {
            // Predicted position: the character's position plus its offset vector times the lead
            // factor and the time. The launch point is then taken off to give the direction.
            double q = c.fprec_add(c.fprec_mul(c.fprec_mul(step_f(off + 4 * i), lead), t), step_f(cpos + 4 * i));
            d[i] = c.fprec_sub(q, p[i]);
          }
          // The w difference in d[3] is dropped here, because keep_w is false.
          normalise(c, d, dir, false);
        } else {
          for (int i = 0; i < 4; ++i) dir[i] = vn[i];
        }

        // For a unit direction the vertical component is the sine of the pitch.
        c.icall_cdecl(site(19), guest_addr::ClampedArcSin, dir[1]);
        float pitch = static_cast<float>(c.fpop());
        c.fpush(dir[0]);
        c.fpush(dir[2]);
        x87_op_fpatan(c);
        float yaw_target = static_cast<float>(c.fprec_add(c.fpop(), pi));
        c.icall_cdecl(site(20), guest_addr::WrapAngle, pitch);
        double wp = c.fpop();
        // Measured from the yaw already turned in this step, and wrapped so that two angles on
        // either side of the half turn count as close.
        c.icall_cdecl(site(21), guest_addr::WrapAngle, static_cast<float>(c.fprec(static_cast<double>(yaw_target) - yaw2)));
        double turn = std::fabs(c.fpop());

        uint32_t out = f + StepFrame::kOut;
        bool aimed = false;
        // All three comparisons are strict: the turn must be below its limit and the pitch between
        // the two bounds. A value equal to a bound counts as not aimed.
        c.fcom(turn, step_f(guest_data::Float_3090CC));
        if (c.g_fpu_cmp == -1) {
          c.fcom(wp, step_f(guest_data::FloatMinusQuarterPi));
          if (c.g_fpu_cmp == 1) {
            c.fcom(wp, step_f(guest_data::FloatHalfPi));
            aimed = c.g_fpu_cmp == -1;
          }
        }
        if (aimed) {
          for (uint32_t i = 0; i < 4; ++i) stf32(out + 4 * i, dir[i]);
        } else {
          uint32_t turned = f + StepFrame::kTurned;
          // Outside the window the object fires along its own yaw, starting from the -z facing,
          // but still with the pitch worked out for the target. The pitch has to come before the
          // yaw, or it would tilt about the wrong axis.
          c.icall_cdecl(site(22), guest_addr::RotateVectorAboutX, turned, 0.0f, 0.0f, -1.0f, 0.0f, pitch);
          c.icall_cdecl(site(23), guest_addr::RotateVectorAboutY, out, ldf32(turned + Vec4::kX), ldf32(turned + Vec4::kY),
                        ldf32(turned + Vec4::kZ), ldf32(turned + Vec4::kW), yaw2);
        }
        c.call_this(site(24), LaunchingObject_LaunchProjectile, self, point, out, r);
      }
    }
  } else if (body != LauncherStep::kNothing) {
    frame.release();
    // A body this dispatch does not handle gets control by a jump, with the frame already
    // released. The return value is then up to that code.
    c.ijump(target);
    return;
  }
  frame.release();
  c.g_eax = 2;
  c.ret(0);
}
