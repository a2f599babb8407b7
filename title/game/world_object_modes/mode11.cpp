// Mode 11: a visit to a partner object for a character's state handler: the companion comes to
// the character, flies to the partner, shakes it open and hands back to mode 4 with a signal.
#include <array>
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// Names the pieces of code a step can run. Which step number runs which piece is not fixed here
// but read from the guest jump table.
enum class Mode11Body { kApproach, kLeave, kFront, kShake, kSide };
struct Mode11Case {
  uint32_t offset;
  Mode11Body body;
};
// Pairs the offset of a piece of code within the function with its body. A table word equal to the
// function address plus 0x40A, for instance, selects kFront.
constexpr std::array<Mode11Case, 5> kMode11Bodies = {{
    {0x241, Mode11Body::kApproach},
    {0x31A, Mode11Body::kLeave},
    {0x40A, Mode11Body::kFront},
    {0x61F, Mode11Body::kShake},
    {0x78D, Mode11Body::kSide},
}};
constexpr uint32_t kM11PointA = 0x1000005B;
constexpr uint32_t kM11PointB = 0x1000005C;
constexpr uint32_t kM11DefaultY = 0x3FA8F5C3;   // 1.32
constexpr uint32_t kM11DefaultAz = 0xBF800000;  // -1.0
constexpr uint32_t kM11DefaultBz = 0xBFC00000;  // -1.5
constexpr uint32_t kM11NodeSize = 48;
constexpr uint32_t kM11QueryFlags = 4;
// Bits 4 to 6 of the spot word belong to this mode, while mode 0 uses bits 0 to 2 of the same
// word. Neither may overwrite the other's bits.
constexpr uint32_t kM11SlotBits = 0x70;
constexpr uint32_t kM11SlotShift = 4;
constexpr uint32_t kM11Mask7 = 7;
constexpr float kM11ShakeTime = 50.0f;
constexpr float kM11FrontShakeTime = 60.0f;
constexpr float kM11TimeLimit = 600.0f;
constexpr uint32_t kM11Animation = 0x09000007;
constexpr uint32_t kM11StateA = 77;
constexpr uint32_t kM11StateB = 61;
constexpr uint32_t kM11HandOver = 0x08000020;
constexpr uint32_t kM11EnterStep = 2;
constexpr uint32_t kM11AtPointB = 0;
constexpr uint32_t kM11AtPointA = 1;
constexpr uint32_t kM11NearCharacter = 4;
constexpr uint32_t kM11Opened = 5;
constexpr uint32_t kM11LastStep = 5;
constexpr int32_t kM11Mode4 = 4;
constexpr float kM11Speed = 0.25f;
constexpr uint32_t kM11SpawnRecord = 0x01000012;
constexpr uint32_t kM11SpawnType = 0x0400003C;
constexpr uint32_t kM11ShakeFrames = 3;
constexpr uint32_t kM11ShakeSign = 4;
constexpr uint32_t kM11RestHeight = 8;     // f32 of the partner's ModelSet
constexpr uint32_t kM11RestRotation = 140; // f32 of the partner's ModelSet
constexpr uint32_t kM11RotationWord = 224; // the partner scene object's word after the yaw

float m11_f32(double v) { return static_cast<float>(v); }

// The partner's point `id`, or the default offset, into the four floats of `offset`.
void m11_query(GuestContext& c, uint32_t ret, uint32_t partner_scene, uint32_t id, float offset[4]) {
  GuestLocal node(c, kM11NodeSize, 4);
  c.icall_this(ret, guest_addr::SceneObject_QueryAttachments, partner_scene, id, node.addr(),
               kM11QueryFlags, 0u);
  if (c.g_eax != 0) {
    GuestVec4 n{node.addr()};
    for (uint32_t i = 0; i < 4; ++i) offset[i] = n.get(i);
  }
}

// Partner position + the offset turned by the partner's yaw, into `out`.
void m11_point(GuestContext& c, uint32_t ret, uint32_t partner, const float offset[4], uint32_t out) {
  uint32_t scene = ld32(partner + RegisteredObject::kSceneObject);
  c.icall_cdecl(ret, guest_addr::RotateVectorAboutY, out, offset[0], offset[1], offset[2], offset[3],
                ldf32(scene + SceneObjectApi::kYaw));
  GuestVec4 o{out};
  // The scene object is read again from the partner after the call.
  GuestVec4 p{ld32(partner + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition};
  for (uint32_t i = 0; i < 4; ++i) o.set(i, m11_f32(c.fprec(static_cast<double>(p.get(i)) + o.get(i))));
}

// Ends the visit, whether it succeeded, ran out of time or lost a condition. The event bits and
// the waypoint count are written before the mode changes, so the enter code of mode 4 already sees
// them. If the mode is 4 already, the signal is still set but the enter code is not called.
void m11_hand_over(GuestContext& c, uint32_t ret, uint32_t self) {
  st32(self + ThirteenModeObject::kPendingEvent,
       ld32(self + ThirteenModeObject::kPendingEvent) | kM11HandOver);
  st32(self + ThirteenModeObject::kWaypointCount, 0);
  if (lds32(self + ThirteenModeObject::kMode) == kM11Mode4) return;
  st32(self + ThirteenModeObject::kMode, static_cast<uint32_t>(kM11Mode4));
  c.icall_this(ret, guest_addr::ThirteenModeObject_SetMode, self, ThirteenModeObject::kArgEnter);
}

double m11_random(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::Random_Float, guest_data::GameRandomSeed);
  return c.fpop();
}

}  // namespace

// thiscall (arg), pops 4.
GUEST_FUNCTION(0x0A4D60, ThirteenModeObject_Mode11) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  // The partner is kept by serial number and looked up on every call, so one that has gone shows
  // up as 0. A step then hands over, while the enter path goes on without needing it.
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + ThirteenModeObject::kPartnerSerial), 0u);
  uint32_t partner = c.g_eax;
  // Both offsets start at their defaults: height 1.32 and 1.0 or 1.5 along negative z. They are
  // replaced only when the partner offers the point.
  float offset_a[4] = {0.0f, std::bit_cast<float>(kM11DefaultY), std::bit_cast<float>(kM11DefaultAz), 0.0f};
  float offset_b[4] = {0.0f, std::bit_cast<float>(kM11DefaultY), std::bit_cast<float>(kM11DefaultBz), 0.0f};
  if (partner != 0) {
    m11_query(c, site(2), ld32(partner + RegisteredObject::kSceneObject), kM11PointA, offset_a);
    m11_query(c, site(3), ld32(partner + RegisteredObject::kSceneObject), kM11PointB, offset_b);
  }
  if (arg == ThirteenModeObject::kArgEnter) {
    st32(self + ThirteenModeObject::kStep, kM11EnterStep);
    // The three bits are cleared before the draw is merged in, since an OR alone would mix the old
    // index with the new. A draw ending in 5 adds 0x50.
    st32(self + ThirteenModeObject::kSpotBits, ld32(self + ThirteenModeObject::kSpotBits) & ~kM11SlotBits);
    c.icall_this(site(4), guest_addr::Random_Int, guest_data::GameRandomSeed);
    st32(self + ThirteenModeObject::kSpotBits,
         ld32(self + ThirteenModeObject::kSpotBits) | ((c.g_eax & kM11Mask7) << kM11SlotShift));
    st32(self + ThirteenModeObject::kPendingEvent,
         ld32(self + ThirteenModeObject::kPendingEvent) & ~CompanionEvent::kHandOver);
    // The visit has two clocks, and both fall by BaseOverFrameRate. This one runs only in the
    // shaking body and is loaded again on arrival in front of the partner; the limit below runs on
    // every step.
    stf32(self + ThirteenModeObject::kMode11Countdown, kM11ShakeTime);
    c.icall_this(site(5), guest_addr::ThirteenModeObject_RequestAnimation, self, kM11Animation);
    stf32(self + ThirteenModeObject::kMode11Limit, kM11TimeLimit);
    c.ret(4);
    return;
  }
  if (arg != ThirteenModeObject::kArgStep) {
    c.ret(4);
    return;
  }
  double k0 = ldf32(guest_data::FloatZero);
  double dt = ldf32(guest_data::BaseOverFrameRate);
  float limit = ldf32(self + ThirteenModeObject::kMode11Limit);
  // An expired limit is treated as a missing partner, which leads to the hand-over below. If the
  // rate value were 1, a limit of 600 would allow 600 steps and the 601st would hand over.
  if (!(static_cast<double>(limit) > k0)) {
    partner = 0;
  } else {
    stf32(self + ThirteenModeObject::kMode11Limit, m11_f32(c.fprec(static_cast<double>(limit) - dt)));
  }
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  // The visit lasts only while the character is in one of two states. Once it leaves them, or
  // either object is missing, the companion goes back to mode 4 on this step.
  if (ch == 0 || partner == 0 ||
      (ld32(ch + CharacterObject::kState) != kM11StateA && ld32(ch + CharacterObject::kState) != kM11StateB)) {
    m11_hand_over(c, site(6), self);
    c.ret(4);
    return;
  }
  uint32_t step = ld32(self + ThirteenModeObject::kStep);
  Mode11Body body = Mode11Body::kSide;
  // The unsigned compare keeps the table read within its six words. A step number above 5 skips
  // the table and runs the kSide body.
  if (step <= kM11LastStep) {
    uint32_t target = ld32(guest_data::ThirteenModeObject_Mode11_JumpTable + 4 * step);
    const Mode11Case* found = nullptr;
    for (const Mode11Case& k : kMode11Bodies) {
      if (target == guest_addr::ThirteenModeObject_Mode11 + k.offset) found = &k;
    }
    if (found == nullptr) {
      // A table word that matches none of the five bodies is followed as a plain jump. This comes
      // before the stack vector is reserved, so nothing has to be released first.
      c.ijump(target, 4);
      return;
    }
    body = found->body;
  }
  uint32_t scene = ld32(self + ThirteenModeObject::kSceneObject);
  GuestLocal point(c, 16, 4);
  GuestVec4 pv{point.addr()};
  switch (body) {
    case Mode11Body::kApproach: {
      GuestVec4 cp{ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition};
      pv.copy_from(cp);
      // Aims above the character's origin by the value of FloatOne; the other components are its
      // position unchanged.
      pv.set(1, m11_f32(c.fprec(static_cast<double>(cp.get(1)) + ldf32(guest_data::FloatOne))));
      GuestVec4 o{scene + SceneObjectApi::kPosition};
      double d[3];  // not stored
      for (uint32_t i = 0; i < 3; ++i) d[i] = c.fprec_sub(pv.get(i), o.get(i));
      double q = c.fprec_mul(d[0], d[0]);
      q = c.fprec_add(q, c.fprec_mul(d[1], d[1]));
      q = c.fprec_add(q, c.fprec_mul(d[2], d[2]));
      // The squared distance is compared directly, so the limit is a squared length too. The step
      // number changes at once, but the companion still moves towards the character in this step.
      if (q < static_cast<double>(ldf32(guest_data::Float_30B7E0))) {
        st32(self + ThirteenModeObject::kStep, kM11NearCharacter);
      }
      c.icall_this(site(7), guest_addr::ThirteenModeObject_TurnAndMoveTowardsA, self, point.addr(), kM11Speed);
      c.fpop();
      break;
    }
    case Mode11Body::kLeave: {
      m11_point(c, site(8), partner, offset_b, point.addr());
      // Called twice with the same point, first with speed 0 and then with the real speed. Both
      // calls leave a value on the x87 stack, and only the second one decides on arrival.
      c.icall_this(site(9), guest_addr::ThirteenModeObject_TurnAndMoveTowardsB, self, point.addr(),
                   point.addr(), 0.0f);
      c.fpop();
      c.icall_this(site(10), guest_addr::ThirteenModeObject_TurnAndMoveTowardsB, self, point.addr(),
                   point.addr(), kM11Speed);
      double r = c.fpop();
      if (r < static_cast<double>(ldf32(guest_data::FloatTenth))) {
        // Sets bit 0 of the node flags, the same bit that the kFront body clears when it arrives.
        st8(scene + TreeNode::kFlags, ld8(scene + TreeNode::kFlags) | 1u);
        st8(scene + SceneObjectApi::kWorldValid, 0);
        // This path returns early and misses the release at the end, so the vector is given back
        // here, before the hand-over makes its call.
        point.release();
        m11_hand_over(c, site(11), self);
        c.ret(4);
        return;
      }
      break;
    }
    case Mode11Body::kFront: {
      m11_point(c, site(12), partner, offset_a, point.addr());
      c.icall_this(site(13), guest_addr::ThirteenModeObject_TurnAndMoveTowardsC, self, point.addr(), kM11Speed);
      double r = c.fpop();
      // Until the companion is close enough, the body only moves it. Everything below runs once,
      // on arrival, because the step number changes with it.
      if (!(r < static_cast<double>(ldf32(guest_data::FloatTenth)))) break;
      st32(self + ThirteenModeObject::kStep, kM11AtPointA);
      // Replaces the 50 loaded on enter, so a shake that follows this arrival lasts 60 units.
      stf32(self + ThirteenModeObject::kMode11Countdown, kM11FrontShakeTime);
      st8(scene + TreeNode::kFlags, ld8(scene + TreeNode::kFlags) & 0xFEu);
      GuestVec4 p{ld32(ld32(guest_data::ActiveCharacter) + CharacterObject::kSceneObject) +
                  CharacterScene::kPosition};
      GuestVec4 o{scene + SceneObjectApi::kPosition};
      // The x difference is pushed first and z second, so the arctangent is taken of x over z with
      // the signs of both. Pi is added to the angle: a character straight ahead along positive z
      // gives 0 and a yaw of pi.
      c.fpush(c.fprec(static_cast<double>(p.get(0)) - o.get(0)));
      c.fpush(c.fprec(static_cast<double>(p.get(2)) - o.get(2)));
      x87_op_fpatan(c);
      stf32(scene + SceneObjectApi::kYaw,
            m11_f32(c.fprec_add(c.fpop(), ldf32(guest_data::FloatPi))));
      st8(scene + SceneObjectApi::kWorldValid, 0);
      // `point` still holds the first point here. It must be computed again before the spawn,
      // which takes its position from it.
      m11_point(c, site(14), partner, offset_b, point.addr());
      c.icall_cdecl(site(15), guest_addr::CreateTypedObject, kM11SpawnRecord, kM11SpawnType, pv.get(0),
                    pv.get(1), pv.get(2), pv.get(3), 0.0f, 0.0f, 0.0f, 0.0f, 0u, 1.0f);
      break;
    }
    case Mode11Body::kShake: {
      // May be 0. The partner then does not shake, but the countdown still runs and the opening
      // still happens.
      uint32_t models = ld32(partner + RegisteredObject::kResourceNode);
      uint32_t pscene = ld32(partner + RegisteredObject::kSceneObject);
      if (models != 0) {
        float p = ldf32(models + kM11RestHeight);
        float q = ldf32(models + kM11RestRotation);
        float y = ldf32(pscene + SceneObjectApi::kPosition + Vec4::kY);
        float w = ldf32(pscene + kM11RotationWord);
        // One byte of the frame count is enough, because only its low three bits are tested.
        uint32_t n = ld8(guest_data::SteppedFrameCount);
        // On three frames out of four, height and rotation move halfway back to rest. With the
        // rest height at 1.0, a height of 1.2 becomes 1.1.
        if ((n & kM11ShakeFrames) != 0) {
          double ease = ldf32(guest_data::FloatHalf);
          stf32(pscene + SceneObjectApi::kPosition + Vec4::kY,
                m11_f32(c.fprec(static_cast<double>(y) + c.fprec(ease * c.fprec(static_cast<double>(p) - y)))));
          stf32(pscene + kM11RotationWord,
                m11_f32(c.fprec(static_cast<double>(w) + c.fprec(ease * c.fprec(static_cast<double>(q) - w)))));
        } else {
          // Every fourth frame brings a new random jolt. It is added to the rest values and not to
          // the current ones, so repeated jolts cannot make the partner drift away.
          double amp = ldf32(guest_data::Float_2FABC0);
          double r1 = m11_random(c, site(16));
          stf32(pscene + SceneObjectApi::kPosition + Vec4::kY,
                m11_f32(c.fprec(static_cast<double>(p) + c.fprec_mul(amp, r1))));
          double r2 = m11_random(c, site(17));
          double shake = c.fprec_mul(amp, r2);
          // Bit 2 of the count swaps the sign from one jolt to the next: count 4 adds the shake
          // and count 8 subtracts it.
          stf32(pscene + kM11RotationWord,
                m11_f32((n & kM11ShakeSign) != 0 ? c.fprec(static_cast<double>(q) + shake)
                                                 : c.fprec(static_cast<double>(q) - shake)));
        }
        st8(pscene + SceneObjectApi::kWorldValid, 0);
      }
      float left = ldf32(self + ThirteenModeObject::kMode11Countdown);
      // A countdown already at 0 stops here, so the opening below cannot start a second time.
      if (!(static_cast<double>(left) > k0)) break;
      float lowered = m11_f32(c.fprec(static_cast<double>(left) - dt));
      stf32(self + ThirteenModeObject::kMode11Countdown, lowered);
      // Passes only in the step where the countdown falls to 0 or below. The compare uses the
      // rounded value that was stored, so the next step judges the same number.
      if (!(static_cast<double>(lowered) <= k0)) break;
      // The counter is read as a byte and passed on lowered by one, so 5 becomes 4. This happens
      // before the partner starts to open.
      uint8_t counter = ld8(guest_data::GameProgressRecord + GameProgressRecord::kGroupA);
      c.icall_this(site(18), guest_addr::GameProgress_SetCounter16, guest_data::GameProgressRecord,
                   static_cast<uint32_t>(static_cast<uint8_t>(counter - 1)));
      c.icall_this(site(19), guest_addr::Opener324848_StartOpening, partner);
      st32(self + ThirteenModeObject::kStep, kM11Opened);
      // Puts the partner back to its exact rest height and rotation, since the last shaking frame
      // may have left it displaced. The scene object is read again after the two calls.
      if (models != 0) {
        uint32_t ps = ld32(partner + RegisteredObject::kSceneObject);
        stf32(ps + SceneObjectApi::kPosition + Vec4::kY, ldf32(models + kM11RestHeight));
        stf32(ps + kM11RotationWord, ldf32(models + kM11RestRotation));
        st8(ps + SceneObjectApi::kWorldValid, 0);
      }
      break;
    }
    // Flies towards the second point and sets step 0 once close enough. This body also serves step
    // numbers beyond the table.
    case Mode11Body::kSide: {
      m11_point(c, site(20), partner, offset_b, point.addr());
      c.icall_this(site(21), guest_addr::ThirteenModeObject_TurnAndMoveTowardsC, self, point.addr(), kM11Speed);
      double r = c.fpop();
      if (r < static_cast<double>(ldf32(guest_data::Float_2F0AA4))) {
        st32(self + ThirteenModeObject::kStep, kM11AtPointB);
      }
      break;
    }
  }
  // The other bodies end here, so the vector is released once before the return.
  point.release();
  c.ret(4);
}
