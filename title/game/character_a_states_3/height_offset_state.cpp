// Character A's height-offset state: the character floats at the probed height offset, pulled
// vertically towards it, with an anchor object and a linked object held at the anchor point; its
// pitch and roll ease to level while a push along its heading, scaled by its speed and limited in
// length, carries it. Action 0 cuts the speed; further tests leave for other states.
#include <cmath>
#include <numbers>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace {
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
namespace HO = HeightOffsetState;

// Package and item numbers for CreateTypedObject. The trail, anchor and drop items all come from
// this one package, through create().
constexpr uint32_t kHoPackage = 0x01000040;
constexpr uint32_t kHoTrailItem = 0x040000B2;
constexpr uint32_t kHoAnchorItem = 0x040000B0;
constexpr uint32_t kHoDropItem = 0x0400007D;
constexpr uint32_t kHoAnim = 0x09000083;
constexpr uint32_t kHoProgressFlag = 0x4400019A;
constexpr uint32_t kHoScreenRequest = 0x28000867;
constexpr float kHoScreenValue = 240.0f;
constexpr uint32_t kHoBlockedCode = 0x400;
constexpr uint32_t kHoBlockedMode = 2;
// Bits 0 and 2 of the input flags. step() clears just these, so 0xFF becomes 0xFA.
constexpr uint32_t kHoClearedFlags = 5;
// ANDed with the stepped frame count: zero when the count is a multiple of 8, so 16 passes and 17
// does not.
constexpr uint32_t kHoTrailMask = 7;
constexpr uint32_t kHoNoAnchorParam = 4;
// The value the vertical pull is set to once it passes a limit. The comparisons themselves read
// their bounds from guest data, so changing this constant alone does not move the point where
// limiting starts.
constexpr float kHoLimit = 0.1f;
constexpr float kHoRateX = 0.05f;
constexpr float kHoStepX = static_cast<float>(std::numbers::pi / 100);
constexpr float kHoRateZ = 0.1f;
constexpr float kHoStepZ = static_cast<float>(std::numbers::pi / 20);
constexpr float kHoHeadingRate = 0.025f;
constexpr float kHoHeadingStep = static_cast<float>(std::numbers::pi / 100);
constexpr float kHoHeadingMax = static_cast<float>(std::numbers::pi / 30);
constexpr float kHoCutFactor = 0.1f;

// Helper bound to one call of the state function. It keeps nothing between calls: whatever must
// last from enter to step to leave is written to the character's fields in guest memory.
struct HeightOffset {
  GuestContext& c;
  const GuestSite& site;
  uint32_t self;
  uint32_t scene;

  // Rounds an intermediate result to the precision the guest's x87 control word selects. Sums and
  // products are wrapped one operation at a time, because a different grouping can change the last
  // bits.
  double r(double v) { return c.fprec(v); }
  // Rounds first to the x87 precision and then to a float, like an x87 result stored to memory.
  float f(double v) { return static_cast<float>(c.fprec(v)); }
  double fl(uint32_t at) { return static_cast<double>(ldf32(at)); }

  // Requests behaviour state s but does not end the step. The caller has to return if nothing more
  // should run.
  void state(uint32_t ret, uint32_t s, uint32_t param = 0) {
    c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, s, 0u, param);
  }
  // Only the low byte of eax is the answer; the upper bytes are ignored.
  bool ask(uint32_t ret, uint32_t fn, uint32_t arg) {
    c.icall_this(ret, fn, self, arg);
    return c.al() != 0;
  }
  // Looks an object up by serial. Callers treat 0 as "no such object" and skip their work.
  uint32_t find(uint32_t ret, uint32_t serial) {
    c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, serial, 0u);
    return c.g_eax;
  }
  // (pos.x, pos.y + offset, pos.z, pos.w) from the current position.
  void anchor(float out[4]) {
    uint32_t p = scene + CS::kPosition;
    out[0] = ldf32(p + Vec4::kX);
    out[1] = f(fl(p + Vec4::kY) + fl(self + S3::kProbeOffset));
    out[2] = ldf32(p + Vec4::kZ);
    out[3] = ldf32(p + Vec4::kW);
  }
  // Creates the item at the anchor point and returns the object's address. enter() checks it for 0
  // before reading a serial from it.
  uint32_t create(uint32_t ret, uint32_t item) {
    float a[4];
    anchor(a);
    c.icall_cdecl(ret, guest_addr::CreateTypedObject, kHoPackage, item, a[0], a[1], a[2], a[3], 0u, 0u, 0u, 0u, 0u,
                  1.0f);
    return c.g_eax;
  }
  void replace_anchored(uint32_t ret) {
    c.icall_cdecl(ret, guest_addr::CharacterA_SpawnMarkerAtActiveCharacter, 0.0f, ldf32(self + S3::kProbeOffset), 0.0f,
                  0.0f, self + S3::kMarkerNew, self + S3::kMarkerOld, self + S3::kMarkerWord1800,
                  self + S3::kMarkerWord1804);
  }
  // Both ends are excluded: an offset equal to either bound is outside the band.
  bool in_band() {
    double off = fl(self + S3::kProbeOffset);
    return fl(guest_data::Float_2F0AF0) < off && off < fl(guest_data::FloatTwo);
  }
  // True while the ignore-surface progress bit is clear. It says only that the surface bits count;
  // the caller still has to test the bits themselves.
  bool surface_blocked() {
    return (ld32(guest_data::ProgressDerivedBits) & S3::kProgressIgnoreSurface) == 0;
  }
  // The callee takes an address, so the four floats are first copied into a guest local, which
  // lives only for this call.
  void vec_call(uint32_t ret, uint32_t fn, uint32_t target, const float v[4]) {
    GuestLocal l(c, Vec4::kSize, 4);
    for (uint32_t k = 0; k < 4; ++k) stf32(l + 4 * k, v[k]);
    c.icall_this(ret, fn, target, l.addr());
  }

  void step();
  void enter(uint32_t param);
  void leave();
};

// Runs the state once. Early exits come first, then the vertical pull, the attached objects,
// levelling, the horizontal push and last the action and exit tests. The order matters: the
// levelled angles feed the push, and an exit that returns skips the final translation.
void HeightOffset::step() {
  if (surface_blocked()) {
    uint32_t flags = ld32(self + CA::kInputFlags);
    // Bit 12 is tested before bit 13, so it wins when both are set. Either one ends the step
    // before any field is changed.
    if ((flags & S3::kSurfaceBit12) != 0) {
      c.vcall(site(1), self, HO::kSlotBlocked, kHoBlockedCode, 0u, kHoBlockedMode, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u,
              guest_data::Data_31C188, 0u);
      return;
    }
    if ((flags & S3::kSurfaceBit13) != 0) {
      state(site(2), 36);
      return;
    }
  }
  st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) & ~kHoClearedFlags);
  // Target and response go back to 1 on a step that gets this far, so the cut made for action 0
  // below holds only until then.
  stf32(self + HO::kSpeedTarget, 1.0f);
  stf32(self + HO::kSpeedResponse, 1.0f);
  GuestLocal saved(c, Vec4::kSize, 4);
  // Taken before the calls below can turn the character, because the translation at the end needs
  // the orientation the step began with as well as the current one.
  guest_copy(saved.addr(), scene + CS::kOrientation, Vec4::kSize);
  c.icall_this(site(3), guest_addr::CharacterA_UpdateLinkedEntries, self);
  if (ld8(self + S3::kProbeHit) == 0) {
    state(site(4), 5);
    return;
  }
  // The motion condition is asked only when the offset is below the bound; the order of the
  // operands decides whether that guest call happens.
  if (fl(self + S3::kProbeOffset) < fl(guest_data::Float_2F7758) &&
      ask(site(5), guest_addr::Character_TestMotionCondition, 0)) {
    state(site(6), 16);
    return;
  }
  // enter() leaves this bit set when the offset was outside the band. Clearing it after the
  // replacement makes that a single event per entry.
  if ((ld32(self + HO::kReplaceDue) & 1) != 0 && in_band()) {
    replace_anchored(site(7));
    st32(self + HO::kReplaceDue, ld32(self + HO::kReplaceDue) & ~1u);
  }
  // Clears any vertical speed left in the motion record; the height is driven by the pull computed
  // next.
  st32(ld32(scene + kCharacterASceneMotionRecord) + MR::kVerticalSpeed, 0);

  // The vertical pull towards the offset, past the limits exactly 0.1 either way.
  double pull = r(fl(guest_data::Float_2F0AA0) * r(fl(self + S3::kProbeOffset) - fl(guest_data::Float_2F0AF0)));
  float dy;
  {
    GuestLocal d(c, Vec4::kSize, 4);
    c.icall_this(site(8), guest_addr::Character_GetOffsetPosition, self, d.addr());
    dy = f(fl(d + Vec4::kY) * fl(self + CA::kSpeedScale));
  }
  // The pull is proportional to how far the offset lies from the band's lower bound, plus a share
  // of the scaled vertical displacement in dy.
  double t = r(pull + r(fl(guest_data::Float_30E270) * dy));
  if (t > fl(guest_data::FloatTenth)) {
    t = kHoLimit;
  } else if (t < fl(guest_data::Float_318B88)) {
    t = -kHoLimit;
  }
  c.icall_this(site(9), guest_addr::Character_AddFrameScaledXyzToAccumB, self, 0.0f, static_cast<float>(t), 0.0f);

  float a4[4];
  anchor(a4);
  // Call sites 10 to 13: a lookup and a position call for each of the two objects. n advances past
  // the position call even when the object is missing, so the second lookup keeps site 12.
  uint32_t n = 10;
  for (uint32_t id : {HO::kLinkedSerial, HO::kAnchorSerial}) {
    uint32_t obj = find(site(n++), ld32(self + id));
    // The position goes to the object's scene object, not to the registered object that the serial
    // finds.
    if (obj != 0) vec_call(site(n), guest_addr::SceneObject_SetPosition, ld32(obj + RegisteredObject::kSceneObject), a4);
    ++n;
  }
  if (fl(self + CA::kForwardSpeed) > fl(guest_data::FloatTenth) &&
      (ld32(guest_data::SteppedFrameCount) & kHoTrailMask) == 0) {
    create(site(14), kHoTrailItem);
  }

  // Pitch and roll ease to level.
  float yaw = ldf32(scene + CS::kYaw);
  // Yaw and the fourth component are written back unchanged below; only pitch and roll are eased.
  float w4 = ldf32(scene + CS::kRotationW);
  c.icall_cdecl(site(15), guest_addr::ApproachAngle, ldf32(scene + CS::kAngleX), 0.0f, kHoRateX, kHoStepX);
  // The guest function returns its float on the x87 stack, so it must be popped before the next
  // call.
  float ax = static_cast<float>(c.fpop());
  c.icall_cdecl(site(16), guest_addr::ApproachAngle, ldf32(scene + CS::kRotationZ), 0.0f, kHoRateZ, kHoStepZ);
  float bz = static_cast<float>(c.fpop());
  const float rot[4] = {ax, yaw, bz, w4};
  vec_call(site(17), guest_addr::SceneObject_SetVector216, scene, rot);

  // The up axis.
  {
    GuestLocal u(c, Vec4::kSize, 4);
    GuestLocal u2(c, Vec4::kSize, 4);
    // Turns (0, 1, 0, 0) by the eased pitch and then by the yaw. Roll is left out, so the stored
    // up axis does not lean with it.
    c.icall_cdecl(site(18), guest_addr::RotateVectorAboutX, u.addr(), 0.0f, 1.0f, 0.0f, 0.0f, ax);
    c.icall_cdecl(site(19), guest_addr::RotateVectorAboutY, u2.addr(), ld32(u + Vec4::kX), ld32(u + Vec4::kY),
                  ld32(u + Vec4::kZ), ld32(u + Vec4::kW), yaw);
    guest_copy(self + StickOrientation::kUpAxis, u2.addr(), Vec4::kSize);
    guest_copy(self + StickOrientation::kUpAxisCopy, u2.addr(), Vec4::kSize);
  }

  // The push along the heading plus a share of the displacement, limited in length.
  // The push is tested as the x87 holds it; it is rounded where it is passed on.
  double push = r(fl(guest_data::Float_317984) * fl(self + CA::kForwardSpeed));
  // A push below the bound becomes zero, so a very slow character gets no drift from its heading.
  // It is applied as -s on z, which makes forward the negative z direction.
  float s = push < fl(guest_data::FloatTenThousandth) ? ldf32(guest_data::FloatZero) : static_cast<float>(push);
  float fh[4];
  {
    GuestLocal out(c, Vec4::kSize, 4);
    c.icall_cdecl(site(20), guest_addr::RotateVector, out.addr(), 0.0f, 0.0f, -s, 0.0f, ax, yaw, bz, w4, 4u);
    for (uint32_t k = 0; k < 4; ++k) fh[k] = ldf32(out + 4 * k);
  }
  GuestLocal v(c, Vec4::kSize, 4);
  {
    GuestLocal d(c, Vec4::kSize, 4);
    c.icall_this(site(21), guest_addr::Character_GetOffsetPosition, self, d.addr());
    double k = fl(self + CA::kSpeedScale);
    double share = fl(guest_data::Float_2F3018);
    for (uint32_t j = 0; j < 4; ++j) {
      // Rounded to a float before the share is applied, so there are two roundings here. The y
      // component stays 0, because vertical movement is handled by the pull above.
      float dj = j == 1 ? 0.0f : f(fl(d + 4 * j) * k);
      stf32(v + 4 * j, j == 1 ? 0.0f : f(share * dj));
    }
  }
  guest_fill32(self + HO::kWords2084, 0, 4);
  double weight = fl(guest_data::Float_31C184);
  // Built before the path-flow call, which gets v by address; v is read again afterwards as the
  // flow's contribution.
  float w[4] = {f(r(weight * fh[0]) + fl(v + Vec4::kX)), 0.0f, f(r(weight * fh[2]) + fl(v + Vec4::kZ)),
                f(fl(v + Vec4::kW) + r(weight * fh[3]))};
  c.icall_this(site(22), guest_addr::CharacterA_UpdatePathFlow, self, v.addr(), 1u);
  if (c.al() != 0) {
    w[0] = f(static_cast<double>(w[0]) + r(weight * fl(v + Vec4::kX)));
    w[2] = f(static_cast<double>(w[2]) + r(weight * fl(v + Vec4::kZ)));
    w[3] = f(static_cast<double>(w[3]) + r(weight * fl(v + Vec4::kW)));
  }
  // Squared length of x, y and z. The fourth component is not counted, although the scaling below
  // shrinks it too.
  double q = r(r(r(static_cast<double>(w[0]) * w[0]) + r(static_cast<double>(w[2]) * w[2])) +
               r(static_cast<double>(w[1]) * w[1]));
  // False for a NaN, in which case the vector goes on unscaled and no square root is taken.
  if (q >= fl(guest_data::FloatZero)) {
    c.fpush(q);
    x87_op_fsqrt(c);
    double len = c.fpop();
    double cap = fl(guest_data::FloatQuarter);
    if (len > cap) {
      // Scaling by cap / length keeps the direction: length 1.25 with a cap of 0.5 gives a factor
      // of 0.4.
      double scale = r(c.fprec_div(cap, len));
      for (float& x : w) x = f(static_cast<double>(x) * scale);
    }
  }
  vec_call(site(23), guest_addr::Character_AddFrameScaledVecToAccumB, self, w);
  c.icall_this(site(24), guest_addr::CharacterA_StickHeadingStep, self, kHoHeadingRate, kHoHeadingStep, kHoHeadingMax);

  if (ask(site(25), guest_addr::Character_WasActionPressed, 0)) {
    c.icall_this(site(26), guest_addr::Character_ConsumeAction, self, 0u);
    stf32(self + HO::kSpeedTarget, kHoCutFactor);
    // Halves the current speed at once, while the target and response drop to 0.1.
    stf32(self + CA::kForwardSpeed, f(fl(guest_data::FloatHalf) * fl(self + CA::kForwardSpeed)));
    stf32(self + HO::kSpeedResponse, kHoCutFactor);
    if (!ask(site(27), guest_addr::CharacterA_TestFlag1356Bit12Gated, 0)) state(site(28), 8);  // the step goes on
    guest_fill32(self + HO::kWords2132, 0, 4);
    // The flag was set when the step began, so the exits below are reached from here only if a
    // call since then has cleared it.
    if (ld8(self + S3::kProbeHit) != 0) {
      create(site(29), kHoDropItem);
      return;
    }
  }
  // The tests short-circuit: action 1 is asked about only when the facing test fails and the
  // measure is strictly above the bound.
  if (!ask(site(30), guest_addr::Character_IsFacingModelVector, 0) &&
      fl(self + S3::kProbeMeasure) > fl(guest_data::FloatTwo) &&
      ask(site(31), guest_addr::CharacterA_TestAction1PressGated, 0)) {
    state(site(32), 49, 2);
    return;
  }
  c.icall_this(site(33), guest_addr::Character_ReturnToDefaultState, self);
  // A true answer ends the step, so neither state 33 nor the translation follows.
  if (c.al() != 0) return;
  if (ask(site(34), guest_addr::CharacterA_TestPoint10000010, 1)) {
    state(site(35), 33, 48);
    return;
  }
  GuestLocal shift(c, Vec4::kSize, 4);
  uint32_t o = scene + CS::kOrientation;
  // Passes the current orientation by value and the saved one by address, with the offset (0, 1,
  // 0, 0). The resulting delta then moves the scene object.
  c.icall_cdecl(site(36), guest_addr::CharacterA_RotatedOffsetDelta, shift.addr(), ld32(o + Vec4::kX),
                ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), saved.addr(), 0.0f, 1.0f, 0.0f, 0.0f);
  c.icall_this(site(37), guest_addr::SceneObject_Translate, scene, shift.addr());
}

// Sets the state up. Bit 13 refuses the entry before any field is written; bit 12 is left for the
// first step to find.
void HeightOffset::enter(uint32_t param) {
  if (surface_blocked() && (ld32(self + CA::kInputFlags) & S3::kSurfaceBit13) != 0) {
    state(site(38), 36);
    return;
  }
  // Cleared for both kinds of entry, so a replacement still due from an earlier visit is not
  // carried over.
  st32(self + HO::kReplaceDue, 0);
  // With bit 2 of the parameter set, the marker, the anchor height and the anchor object are all
  // skipped, and the stored height and serial keep their old values.
  if ((param & kHoNoAnchorParam) == 0) {
    if (in_band()) {
      replace_anchored(site(39));
    } else {
      st32(self + HO::kReplaceDue, 1);  // made by the first step inside the band
    }
    stf32(self + HO::kAnchorHeight,
          f(fl(self + S3::kProbeOffset) + fl(scene + CS::kPosition + Vec4::kY)));
    uint32_t obj = create(site(40), kHoAnchorItem);
    // The serial is kept instead of the address. step() and leave() look the object up again and
    // do nothing with it when the lookup yields 0.
    if (obj != 0) st32(self + HO::kAnchorSerial, ld32(obj + RegisteredObject::kSerialId));
  }
  c.icall_this(site(41), guest_addr::Character_RequestAnimation, self, kHoAnim);
  // Passes the address of the forward speed field, not its value.
  c.icall_this(site(42), guest_addr::GameObject_SetModelEntryValue, self, self + CA::kForwardSpeed, 0u);
  c.icall_this(site(43), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  GuestLocal flag(c, 4, 4);
  // The answer is read from this word, not from eax, so it starts at 0.
  st32(flag.addr(), 0);
  c.icall_this(site(44), guest_addr::TestProgressFlag, guest_data::ProgressFlags, kHoProgressFlag, flag.addr());
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  // The request is made once per progress flag. Without an in-game screen the flag stays clear, so
  // a later entry can still make it.
  if (ld32(flag.addr()) == 0 && screen != 0) {
    c.icall_this(site(45), guest_addr::ScreenObject_Member396Request, screen, kHoScreenRequest, kHoScreenValue);
    c.icall_this(site(46), guest_addr::SetProgressFlag, guest_data::ProgressFlags, kHoProgressFlag);
  }
}

// Undoes what the state holds: the linked object only loses bit 0 of its flags and lives on, while
// the anchor is asked to be destroyed. The last call passes 1 where enter() passed 0.
void HeightOffset::leave() {
  uint32_t linked = find(site(47), ld32(self + HO::kLinkedSerial));
  if (linked != 0) {
    st32(linked + CharacterAEffectObject::kFlags, ld32(linked + CharacterAEffectObject::kFlags) & ~1u);
  }
  uint32_t anchor_obj = find(site(48), ld32(self + HO::kAnchorSerial));
  if (anchor_obj != 0) c.icall_this(site(49), guest_addr::RegisteredObject_RequestDestroy, anchor_obj);
  c.icall_this(site(50), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
}
}  // namespace

// (code, param); pops 8.
GUEST_FUNCTION(0xFE230, CharacterA_HeightOffsetState) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t param = c.arg(1);
  // The scene object is read once here, before the code is looked at, and used for the whole call.
  HeightOffset h{c, site, self, ld32(self + CA::kSceneObject)};
  // Code 0 steps, 1 enters and 2 leaves. Any other code does nothing, but the 8 argument bytes are
  // still popped.
  if (code == 0) {
    h.step();
  } else if (code == 1) {
    h.enter(param);
  } else if (code == 2) {
    h.leave();
  }
  c.ret(8);
}
