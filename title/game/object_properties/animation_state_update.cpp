// The animation-state object's per-frame update: the distance to the active character, the
// scale-in and the cooldown, then the step that belongs to the current animation.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_properties/animation_state_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

namespace Asu = AnimationStateObject;

// Set to 2 by each update that has an active character scene object, and to -1 by the end
// sequence.
constexpr uint32_t kAsuResult = 944;           // update result word
constexpr uint32_t kAsuWord1340 = 1340;        // u16 set by the end sequence
constexpr uint32_t kAsuAnimation = 964;        // current animation ID
constexpr uint32_t kAsuParams = 1020;          // ObjectParamBlock member
constexpr uint32_t kAsuAttachments = 316;      // scene object: attachment list head
// The list head is a pointer into the attachment, so 4 is subtracted to reach its start: head
// 0x1004 means an attachment at 0x1000.
constexpr uint32_t kAsuAttachLink = 4;         // the head points this far into the attachment
constexpr uint32_t kAsuItemType = 28;          // attachment item: the spawn type
constexpr uint32_t kAsuSceneYaw = SceneNode::kRotation + Vec4::kY;
// Stored instead of the measured distance when the character is not to be reacted to, so the range
// tests need no separate flag.
constexpr float kAsuOutOfReach = 10000.0f;
constexpr uint32_t kAsuScaleIn = 1u << 29;
constexpr uint32_t kAsuEndFlag = 1u << 3;
// The same bit that ReceiveEvent clears on the show event. While it is set, the choosing branch
// plays 0x09000125 instead of attacking.
constexpr uint32_t kAsuFired = 0x80000000u;
constexpr uint32_t kAsuEventFinished = 0x16000004;
constexpr uint32_t kAsuEventFire = 0x1600002E;
constexpr uint32_t kAsuEventStrike = 0x1600001A;
constexpr uint32_t kAsuFirstTabled = 0x09000002;
// Covers the IDs 0x09000002 to 0x0900002A, both included. The byte table must hold an entry for
// each of them.
constexpr uint32_t kAsuTabledCount = 41;
constexpr uint32_t kAsuSlotSpin = 34;
constexpr uint32_t kAsuSlotTail = 77;
constexpr uint32_t kAsuSlotEnd = 86;
constexpr uint32_t kAsuSlotCharacterNear = 184;
constexpr uint32_t kAsuEndSpawnType = 0x0400006A;
constexpr uint32_t kAsuLaunchQuery = 0x1000001B;
constexpr float kAsuLaunchSpeed = 200.0f;
constexpr float kAsuSpin = 0.1f;

// The bodies the case table leads to.
constexpr uint32_t kAsuBodyGuard = 0x7F604;
constexpr uint32_t kAsuBodyWind = 0x7F678;
constexpr uint32_t kAsuBodyChoose = 0x7F6D2;
constexpr uint32_t kAsuBodyTurn0 = 0x7F83E;
constexpr uint32_t kAsuBodyTurn1 = 0x7F84B;
constexpr uint32_t kAsuBodyStrike = 0x7F86F;
// Also the starting value for the dispatch, so an animation outside the table goes straight to the
// common ending. These constants are compared with the words of the guest jump table and must
// match them exactly.
constexpr uint32_t kAsuBodyTail = 0x7FBD9;

double asu_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// Bundles what the branches of the update share. The n arguments are call-site numbers, and t is a
// guest address that is valid only until the update releases its local.
struct Step {
  GuestContext& c;
  GuestSite site;
  uint32_t self;
  uint32_t t;  // the character's position, a local Vec4

  // Reads the flag afresh on each call. The update clears it every frame and sets it again only
  // for the finish event.
  bool finished() const { return ld8(self + Asu::kAnimationFinished) != 0; }
  void play(int n, uint32_t id, float p) {
    c.icall_this(site(n), guest_addr::AnimationStateObject_PlayAnimation, self, id, p);
  }
  void restart(int n, uint32_t id, float p) {
    c.icall_this(site(n), guest_addr::AnimationStateObject_RestartAnimation, self, id, p);
  }
  bool cooling(int n) {
    c.icall_this(site(n), guest_addr::AnimationStateObject_CooldownActive, self);
    // The answer is a byte, so the upper bits of EAX have to be masked off.
    return (c.g_eax & 0xFF) != 0;
  }
  void spin(int n) {
    c.vcall(site(n), self, kAsuSlotSpin, kAsuSpin);
    // The slot returns a float that is not used; popping it keeps the x87 stack level.
    c.fpop();
  }
  bool character_near(int n) {
    // The position is passed by value as four raw words.
    c.vcall(site(n), self, kAsuSlotCharacterNear, ld32(t + Vec4::kX), ld32(t + Vec4::kY), ld32(t + Vec4::kZ),
            ld32(t + Vec4::kW));
    return (c.g_eax & 0xFF) != 0;
  }
  // When finished, a new random parameter and no new animation.
  void random_parameter(int n) {
    // Returns before the draw, so an unfinished animation does not advance the shared random seed.
    if (!finished()) return;
    c.icall_this(site(n), guest_addr::Random_Float, guest_data::GameRandomSeed);
    stf32(self + Asu::kPhase, static_cast<float>(c.fpop()));
  }
};

}  // namespace

// EAX = the update result word (+944), or -1 when the scene object has no attachment.
GUEST_FUNCTION(0x7F400, AnimationStateObject_Update) {
  // The work runs in a fixed order: distance, scale-in, cooldown, finish flag, then one step for
  // the current animation and a common ending. The early returns skip that ending, so a pending
  // event ID stays recorded.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObjectP_EnterState2, self);
  uint32_t char_scene = ld32(guest_data::ActiveCharacterSceneObject);
  if (char_scene == 0) {
    // Returns the previous result unchanged. The local does not exist yet, so there is nothing to
    // release.
    c.g_eax = ld32(self + kAsuResult);
    c.ret(0);
    return;
  }
  st32(self + kAsuResult, 2);
  GuestLocal t(c, Vec4::kSize);
  // A copy of the character's position for the tests that take it by value. From here each way out
  // has to release the local first.
  guest_copy(t.addr(), char_scene + SceneNode::kPosition, Vec4::kSize);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneNode::kPosition;
  double dy = c.fprec(asu_f(t + Vec4::kY) - asu_f(pos + Vec4::kY));
  // A height difference beyond the limit, up or down, rules the character out before the real
  // distance is measured.
  if (std::fabs(dy) > asu_f(guest_data::Float_30EAAC)) {
    stf32(self + Asu::kCharacterDistance, kAsuOutOfReach);
  } else {
    c.icall_cdecl(site(2), guest_addr::Distance3D, pos, char_scene + SceneNode::kPosition);
    stf32(self + Asu::kCharacterDistance, static_cast<float>(c.fpop()));
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if (character != 0) {
      c.icall_this(site(3), guest_addr::Character_TestFlag1356Bit4Or1360Bit6, character);
      // The flag test overrides the distance just stored, so the store above must come first.
      if ((c.g_eax & 0xFF) != 0) stf32(self + Asu::kCharacterDistance, kAsuOutOfReach);
    }
  }
  if ((ld32(self + Asu::kBehaviour) & kAsuScaleIn) != 0) {
    float f = static_cast<float>(c.fprec(asu_f(self + Asu::kScaleIn) + asu_f(guest_data::Float_2EE920)));
    // Adds a fixed step each update. Once the value reaches 1 the bit is cleared and the scale set
    // to exactly 1.0, so overshoot is not kept.
    stf32(self + Asu::kScaleIn, f);
    if (static_cast<double>(f) >= asu_f(guest_data::FloatOne)) {
      st32(self + Asu::kBehaviour, ld32(self + Asu::kBehaviour) & ~kAsuScaleIn);
      stf32(self + Asu::kScaleIn, 1.0f);
    }
    // Read back as raw bits so that x, y and z get exactly the stored scale, including the clamped
    // one.
    uint32_t s = ld32(self + Asu::kScaleIn);
    st32(scene + SceneNode::kScale + Vec4::kX, s);
    st32(scene + SceneNode::kScale + Vec4::kY, s);
    st32(scene + SceneNode::kScale + Vec4::kZ, s);
    st32(scene + SceneNode::kScale + Vec4::kW, 0);
    // The scale was written straight into the node, so its validity mark has to be dropped along
    // with it.
    st8(scene + SceneNode::kWorldValid, 0);
  }
  uint32_t head = ld32(scene + kAsuAttachments);
  uint32_t first = head == 0 ? 0 : head - kAsuAttachLink;
  // Cleared ahead of the event check, so a finished animation is seen in one update only.
  st8(self + Asu::kAnimationFinished, 0);
  // Counts down only while above zero. The last subtraction can leave a value slightly below zero,
  // which then stays.
  if (asu_f(self + Asu::kCooldown) > asu_f(guest_data::FloatZero)) {
    stf32(self + Asu::kCooldown,
          static_cast<float>(c.fprec(asu_f(self + Asu::kCooldown) - asu_f(guest_data::TickOverFrameRate))));
  }
  // Without an attachment no step runs, though the distance, scale-in and cooldown have already
  // been brought up to date.
  if (first == 0) {
    t.release();
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t event = ld32(self + GameObject::kEventId);
  if (event == kAsuEventFinished) st8(self + Asu::kAnimationFinished, 1);
  c.icall_this(site(4), guest_addr::GameObject_ApplyCameraAxes, self, self + kAsuParams);

  Step s{c, site, self, t.addr()};
  // Read once, so the dispatch follows the animation current at this point even when a step below
  // starts another. The IDs handled directly leave body at the common ending.
  uint32_t a = ld32(self + kAsuAnimation);
  uint32_t body = kAsuBodyTail;
  if (a <= 0x09000062) {
    if (a == 0x09000062) {
      c.icall_this(site(5), guest_addr::AnimationStateObject_EnterTurnAnimation, self, 0u);
    } else if (a - kAsuFirstTabled < kAsuTabledCount) {
      // Two tables are used: a byte for each ID picks an index, and the index picks the body
      // address. ID 0x09000027 reads byte 37. The range check above is unsigned, so IDs below the
      // first one wrap to large numbers and fail it.
      uint32_t index = ld8(guest_data::AnimationStateObject_Update_CaseTable + (a - kAsuFirstTabled));
      body = ld32(guest_data::AnimationStateObject_Update_JumpTable + 4 * index);
    }
  } else if (a <= 0x090000E0) {
    if (a == 0x090000E0) {
      c.icall_this(site(6), guest_addr::AnimationStateObject_EnterTurnAnimation, self, 1u);
    } else if (a == 0x09000073) {
      if (s.finished()) {
        // A low phase plays the end animation again with 1.0 instead of ending. ReceiveHit starts
        // light hits at 0, so they take this way first.
        if (asu_f(self + Asu::kPhase) < asu_f(guest_data::FloatHalf)) {
          s.restart(7, 0x09000073, 1.0f);
        } else {
          // The result is read again at the very end of the update, which is how -1 reaches the
          // caller.
          st32(self + kAsuResult, 0xFFFFFFFFu);
          if ((ld32(self + Asu::kBehaviour) & kAsuEndFlag) != 0) st16(self + kAsuWord1340, 5);
          c.vcall(site(8), self, kAsuSlotEnd);
          c.icall_this(site(9), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                       1u, 0u);
          c.icall_this(site(10), guest_addr::SceneObject_GetFirstAttachment, ld32(self + RegisteredObject::kSceneObject));
          uint32_t item = c.g_eax;
          // The object's own position places the spawned entity, whose type word comes from the
          // first attachment.
          uint32_t sp = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
          uint32_t o = guest_data::DefaultOrientation;
          c.icall_cdecl(site(11), guest_addr::SpawnAtPosition, ld32(item + kAsuItemType), kAsuEndSpawnType,
                        ld32(sp + Vec4::kX), ld32(sp + Vec4::kY), ld32(sp + Vec4::kZ), ld32(sp + Vec4::kW),
                        ld32(o + Vec4::kX), ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, 1.0f);
          uint32_t spawned = c.g_eax;
          // The spawn may give nothing, or an object without a scene object; only a complete one
          // is scaled to half size.
          if (spawned != 0 && ld32(spawned + RegisteredObject::kSceneObject) != 0) {
            GuestLocal half(c, Vec4::kSize);
            stf32(half + Vec4::kX, 0.5f);
            stf32(half + Vec4::kY, 0.5f);
            stf32(half + Vec4::kZ, 0.5f);
            stf32(half + Vec4::kW, 0.0f);
            c.icall_this(site(12), guest_addr::SceneObject_SetScale, ld32(spawned + RegisteredObject::kSceneObject),
                         half.addr());
          }
        }
      }
    } else if (a == 0x090000D3) {
      if (event == kAsuEventFire) {
        GuestLocal record(c, ConfiguredSpawnRecord::kSize);
        GuestLocal p(c, Vec4::kSize);
        uint32_t sc = ld32(self + RegisteredObject::kSceneObject);
        // 0x10 is the size of p. A non-zero answer means p now holds the launch point; otherwise
        // the point is worked out from the object's yaw.
        c.icall_this(site(13), guest_addr::SceneObject_QueryAttachments, sc, kAsuLaunchQuery, p.addr(), 0x10u, 0u);
        uint32_t l = record + ConfiguredSpawnRecord::kLaunch;
        if (c.g_eax != 0) {
          guest_copy(l, p.addr(), Vec4::kSize);
        } else {
          // The fallback point lies k1 from the object along its yaw and 1.5 higher. At yaw 0 the
          // sine is 0 and the cosine 1, so x is unchanged and z drops by k1.
          double yaw = asu_f(sc + kAsuSceneYaw);
          double k1 = asu_f(guest_data::Float_2FD954);
          c.fpush(yaw);
          x87_op_fsin(c);
          double sn = c.fpop();
          c.fpush(yaw);
          x87_op_fcos(c);
          double cs = c.fpop();
          uint32_t sp = sc + SceneNode::kPosition;
          stf32(l + Vec4::kX,
                static_cast<float>(c.fprec(asu_f(sp + Vec4::kX) - c.fprec_mul(k1, sn))));
          stf32(l + Vec4::kY, static_cast<float>(c.fprec(asu_f(sp + Vec4::kY) + asu_f(guest_data::FloatOneAndHalf))));
          stf32(l + Vec4::kZ,
                static_cast<float>(c.fprec(asu_f(sp + Vec4::kZ) - c.fprec_mul(k1, cs))));
          st32(l + Vec4::kW, ld32(sp + Vec4::kW));
        }
        // The extra attachment is not used: its key stays 0.
        guest_fill32(record + ConfiguredSpawnRecord::kSpeed, 0u, (ConfiguredSpawnRecord::kSize - ConfiguredSpawnRecord::kSpeed) / 4);
        st32(record + ConfiguredSpawnRecord::kOwner, sc);
        // Has to follow the fill, which starts at this very field and would clear the speed again.
        stf32(record + ConfiguredSpawnRecord::kSpeed, kAsuLaunchSpeed);
        // Aims at the character's position as it is now. The update returned early if this scene
        // object was null.
        guest_copy(record + ConfiguredSpawnRecord::kTarget, ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition, Vec4::kSize);
        st32(record + ConfiguredSpawnRecord::kModelA, 0x01000090);
        st32(record + ConfiguredSpawnRecord::kModelB, 0x0200009D);
        st32(record + ConfiguredSpawnRecord::kIdA, 0x01000040);
        st32(record + ConfiguredSpawnRecord::kIdB, 0x04000068);
        c.icall_cdecl(site(14), guest_addr::SpawnConfiguredEntity, record.addr(), 0x28u);
        // The counterpart of ReceiveEvent, which sends the same item with 1 on the show event.
        c.icall_this(site(15), guest_addr::SceneObject_BroadcastSlot19, sc, 0x020000BAu, 0u);
        // Set before the behaviour word is read for the switch below. It lasts until the show
        // event clears it.
        st32(self + Asu::kBehaviour, ld32(self + Asu::kBehaviour) | kAsuFired);
        c.icall_this(site(16), guest_addr::AnimationStateObject_StartCooldown, self);
      }
      if (s.finished()) s.play(17, 0x0900002A, 1000.0f);
    }
  } else if (a == 0x09000125) {
    // Moves on to the first ID of the table, so the next update goes through the case table.
    if (s.finished()) s.play(18, 0x09000002, 0.0f);
  } else if (a == 0x0900020C) {
    // The animation ReceiveHit plays for its lesser flags. It returns to the rest animation when
    // finished.
    s.spin(19);
    if (s.finished()) s.play(20, 0x0900002A, 0.0f);
  }

  // Read after the direct cases, so the switch works with any bits they have changed.
  uint32_t behaviour = ld32(self + Asu::kBehaviour);
  double distance = asu_f(self + Asu::kCharacterDistance);
  switch (body) {
    case kAsuBodyGuard:
      // The order sets the priority: a running cooldown comes before the nearness test, and that
      // before the plain distance.
      if (s.cooling(21)) {
        s.random_parameter(22);
      } else if (s.character_near(23)) {
        s.play(24, 0x09000029, 0.0f);
      } else if ((behaviour & 0x80000004u) != 4) {
        // True unless bit 2 is set and the fired bit is clear: 0x00000004 goes on to the distance
        // test, 0x80000004 does not.
        s.random_parameter(25);
      } else if (distance < asu_f(guest_data::Float_30EAA8)) {
        s.play(26, 0x09000029, 0.0f);
      } else {
        s.random_parameter(27);
      }
      break;
    case kAsuBodyWind: {
      // Decided before the spin call, so the spin and the choice of the next animation use the
      // same answer.
      bool low = asu_f(self + Asu::kPhase) < asu_f(guest_data::FloatHalf);
      if (low) s.spin(28);
      if (s.finished()) s.play(29, low ? 0x0900002A : 0x09000002, 0.0f);
      break;
    }
    case kAsuBodyChoose:
      s.spin(30);
      // Choices run from strongest to weakest: cooldown, fired, strike range, area, launch, then
      // idle. Each play call ends the choice, so moving a test changes which attack wins.
      if (s.cooling(31)) {
        s.random_parameter(32);
      } else if ((behaviour & kAsuFired) != 0) {
        s.play(33, 0x09000125, 1000.0f);
      } else if (distance < asu_f(self + Asu::kStrikeRange)) {
        s.play(34, 0x09000027, 1000.0f);
      } else {
        bool done = false;
        if ((behaviour & Asu::kHasIdB) != 0) {
          c.icall_this(site(35), guest_addr::GameObject_TestPositionInArea, self, ld32(t + Vec4::kX),
                       ld32(t + Vec4::kY), ld32(t + Vec4::kZ), ld32(t + Vec4::kW));
          if ((c.g_eax & 0xFF) != 0) {
            // The target mode is cleared before the turn starts. Distances below 10 take variant 0
            // and all others variant 1.
            c.icall_this(site(36), guest_addr::Object_ClearTargetMode, self);
            s.play(37, distance < asu_f(guest_data::FloatTen) ? 0x09000062 : 0x090000E0, 0.0f);
            done = true;
          }
        }
        // Requires bit 1 with the fired bit clear. A fired object has already been dealt with
        // above.
        if (!done && (behaviour & 0x80000002u) == 2) {
          // Five strike ranges: a range of 4.5 lets the launch start below 22.5. With kBit2 set, a
          // fixed limit allows it as well.
          double reach = c.fprec(asu_f(guest_data::FloatFive) * asu_f(self + Asu::kStrikeRange));
          if (reach > distance ||
              ((behaviour & Asu::kBit2) != 0 && distance < asu_f(guest_data::Float_30EAA8))) {
            s.play(38, 0x090000D3, 1.0f);
            done = true;
          }
        }
        if (!done) {
          // The reverse of the guard branch: here 0x09000029 plays when the character is not near,
          // there when it is.
          if (s.character_near(39)) {
            s.random_parameter(40);
          } else {
            s.play(41, 0x09000029, 1.0f);
          }
        }
      }
      break;
    case kAsuBodyTurn0:
      c.icall_this(site(42), guest_addr::AnimationStateObject_TurnToTarget, self, 0u);
      break;
    case kAsuBodyTurn1:
      // HoldInitialPose clears this bit itself when its wait is over, after which the turn takes
      // over.
      if ((behaviour & Asu::kStartInPose) != 0) {
        c.icall_this(site(43), guest_addr::AnimationStateObject_HoldInitialPose, self);
      } else {
        c.icall_this(site(44), guest_addr::AnimationStateObject_TurnToTarget, self, 1u);
      }
      break;
    case kAsuBodyStrike:
      s.spin(45);
      // Reads the field rather than the earlier copy, and relies on the ID not being cleared until
      // the common ending.
      if (ld32(self + GameObject::kEventId) == kAsuEventStrike) {
        c.icall_this(site(46), guest_addr::AnimationStateObject_StrikeInRange, self);
      }
      if (s.finished()) {
        s.play(47, 0x0900002A, 1.0f);
        // Started only when the strike animation has finished, not at the moment of the strike.
        c.icall_this(site(48), guest_addr::AnimationStateObject_StartCooldown, self);
      }
      break;
    case kAsuBodyTail:
      break;
    default:
      // A table word that names none of the bodies: on through the runtime's dispatch.
      t.release();
      // The jump target gets the object in ECX and a stack without the local. The common ending
      // below does not run on this path.
      c.g_ecx = self;
      c.ijump(body);
      return;
  }
  // Shared by every branch that does not jump away. The event ID is cleared only after the steps
  // have read it, so an event cannot act twice.
  c.vcall(site(49), self, kAsuSlotTail, 2u);
  st32(self + GameObject::kEventId, 0);
  t.release();
  c.g_eax = ld32(self + kAsuResult);
  c.ret(0);
}
