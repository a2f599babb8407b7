// The proximity spawner: a game object that watches the flat distance to the active character,
// plays a sequence of animations when the character comes near and spawns a configured entity
// on an event.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_game_state.h"

namespace {

constexpr uint32_t kProxVariant = 0x03000030;
constexpr uint32_t kProxModelType = 0x010000BE;
// Float values are kept as raw bit patterns because they are stored or passed as 32-bit guest
// words. For example, 0x42340000 is 1.40625 times 32, which gives 45.0.
constexpr uint32_t kProxRateBits = 0x42700000u;   // 60.0
constexpr uint32_t kProxTwoBits = 0x40000000u;    // 2.0
constexpr uint32_t kProxOneBits = 0x3F800000u;
constexpr uint32_t kProxApproachBits = 0x42340000u;  // 45.0
constexpr uint32_t kProxNearBits = 0x420C0000u;      // 35.0
constexpr uint32_t kProxTurnRate = 0x3DCCCCCDu;      // 0.1
constexpr uint32_t kProxSlotParamBlock = 83;
constexpr uint32_t kProxSlotTurn = 34;
constexpr uint32_t kProxGroupMask = 65;
constexpr uint32_t kProxFlagsMask = 63;
constexpr uint32_t kProxQueryFlagsAll = 0xFFFF;
constexpr uint32_t kProxAnimWait = 0x09000002;
constexpr uint32_t kProxAnimNoticed = 0x09000029;
constexpr uint32_t kProxAnimApproach = 0x0900002A;
constexpr uint32_t kProxAnimEnd = 0x09000073;
constexpr uint32_t kProxAnimSpawn = 0x090000D3;
constexpr uint32_t kProxAnimBack = 0x09000125;
constexpr uint32_t kProxEventStep = 0x16000004;
constexpr uint32_t kProxEventSpawn = 0x1600002E;
constexpr uint32_t kProxEventOn = 0x1600002F;
constexpr uint32_t kProxMessage = 0x020000BA;
constexpr uint32_t kProxEndSpawnType = 0x0400006A;
constexpr uint32_t kProxSpawnPointId = 0x1000001B;
constexpr uint32_t kProxQueryFlags = 16;
constexpr uint32_t kProxQueryRecordSize = 64;
constexpr uint32_t kProxSpawnFlags = 0x128;
constexpr uint32_t kProxSpawnModelType = 0x01000090;
constexpr uint32_t kProxSpawnVariant = 0x0200009D;
constexpr uint32_t kProxSpawnTypeB = 0x01000040;
constexpr uint32_t kProxSpawnType = 0x04000068;
constexpr uint32_t kProxSpawnDistance = 0x43480000u;  // 200.0
constexpr uint32_t kProxSpawnFloat68 = 0x3E4CCCCDu;   // 0.2
// Used as the result both when Setup gets no model and when Update ends the object. Every other
// path of those two returns 2.
constexpr uint32_t kProxEnded = 0xFFFFFFFF;

// Widening a float to double is exact, so rounding happens only where c.fprec or one of its
// variants is applied.
double prox_c(uint32_t a) { return static_cast<double>(ldf32(a)); }

}  // namespace

// EAX = a new proximity spawner, or 0.
GUEST_FUNCTION(0x74450, ProximitySpawner_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ProximitySpawner::kSize, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation skips both constructors and returns 0 in EAX. Otherwise the base is built
  // first and the vtable stored after it, so the object ends up with this class's table whatever
  // the base constructor wrote there.
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, guest_data::ProximitySpawner_vtable);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, block + ProximitySpawner::kParamBlock);
  }
  c.g_eax = block;
  c.ret(0);
}
GUEST_ENTRY(0x744D0, ProximitySpawner_Create_Entry744D0, ProximitySpawner_Create);

// The registered object's shared routine, with ECX and the stack as they are.
GUEST_FUNCTION(0x73E10, ProximitySpawner_JumpToRegisteredRoutine) {
  // This is a jump and not a call: no return address is pushed and there is no c.ret here, so the
  // target returns straight to this function's caller.
  c.ijump(guest_addr::RegisteredObject_FrameStep);
}

// EAX = 2, or -1 when no model could be attached.
GUEST_FUNCTION(0x73E20, ProximitySpawner_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kProxVariant,
               kProxModelType, 0u, 0u, 1u);
  uint32_t item = c.g_eax;
  // Leaves before any field of the spawner is written, so on failure the radii, choice ID and
  // delay keep their earlier contents.
  if (item == 0) {
    c.g_eax = kProxEnded;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::AnimatedModel_SetChannelPruning, item, 0u, 6u, 1u);
  c.icall_this(site(3), guest_addr::RateNode_SetRate, item, kProxRateBits);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  st32(scene + SceneObjectApi::kScale + Vec4::kX, kProxTwoBits);
  st32(scene + SceneObjectApi::kScale + Vec4::kY, kProxTwoBits);
  st32(scene + SceneObjectApi::kScale + Vec4::kZ, kProxTwoBits);
  stf32(scene + SceneObjectApi::kScale + Vec4::kW, 0.0f);
  st8(scene + SceneObjectApi::kWorldValid, 0);
  c.icall_this(site(4), guest_addr::RequestAnimationEx, self, kProxAnimWait, 0u, 0u);
  c.vcall(site(5), self, kProxSlotParamBlock, self + ProximitySpawner::kParamBlock);
  // Defaults go in first and the resource node may replace them below, so an object without a node
  // works with 45.0, 35.0 and a choice ID of -1.
  st32(self + ProximitySpawner::kApproach, kProxApproachBits);
  st32(self + ProximitySpawner::kNear, kProxNearBits);
  st32(self + ProximitySpawner::kChoiceId, 0xFFFFFFFFu);
  stf32(self + ProximitySpawner::kDelay, 0.0f);
  st8(self + ProximitySpawner::kBroadcastOff, 0);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    // Only a value strictly above zero replaces a default. A node holding 50.0 and -1.0 gives an
    // approach radius of 50.0 and leaves the near radius at 35.0.
    if (ldf32(node + ResourceNodeParams::kFloat52) > ldf32(guest_data::FloatZero)) {
      st32(self + ProximitySpawner::kApproach, ld32(node + ResourceNodeParams::kFloat52));
    }
    if (ldf32(node + ResourceNodeParams::kFloat56) > ldf32(guest_data::FloatZero)) {
      st32(self + ProximitySpawner::kNear, ld32(node + ResourceNodeParams::kFloat56));
    }
    // Unlike the radii, the ID is copied without a test, so 0 in the node is a real choice and
    // replaces -1.
    st32(self + ProximitySpawner::kChoiceId, ld32(node + ResourceNodeParams::kWord60));
  }
  scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(6), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 kProxGroupMask);
  }
  c.icall_this(site(7), guest_addr::GameObject_SetFlags, self, kProxFlagsMask);
  // A plain store after GameObject_SetFlags, so the word ends as 0xFFFF whatever that call left in
  // it.
  st32(self + GameObject::kQueryFlags, kProxQueryFlagsAll);
  c.g_eax = 2;
  c.ret(0);
}

// The delay = a random share of 20 plus 10 (the title's constants).
GUEST_FUNCTION(0x73F50, ProximitySpawner_RandomiseDelay) {
  uint32_t self = c.g_ecx;
  // The random number comes back on the x87 stack and is scaled in place, then popped so the stack
  // stays balanced. A draw of 0.5 gives 0.5 * 20 + 10 = 20, and 0.25 gives 15.
  c.icall_this(site(1), guest_addr::Random_Float, guest_data::GameRandomSeed);
  c.st(0) = c.fprec_mul(c.st(0), prox_c(guest_data::FloatTwenty));
  c.st(0) = c.fprec_add(c.st(0), prox_c(guest_data::FloatTen));
  stf32(self + ProximitySpawner::kDelay, static_cast<float>(c.fpop()));
  c.ret(0);
}

// (unused): EAX = 1; animation 0x09000073, off the flagged list and out of every group.
GUEST_FUNCTION(0x73F80, ProximitySpawner_EndWithAnimation73) {
  uint32_t self = c.g_ecx;
  // Once this animation is current, Update waits for the step event, then spawns the end object
  // and returns -1.
  c.icall_this(site(1), guest_addr::RequestAnimationEx, self, kProxAnimEnd, kProxOneBits, 0u);
  c.icall_this(site(2), guest_addr::GameObject_LeaveFlaggedList, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 0u);
  }
  c.g_eax = 1;
  // Pops the one stack argument, which the body does not read.
  c.ret(4);
}

// The per-frame update: EAX = 2, or -1 when the object ends.
GUEST_FUNCTION(0x73FC0, ProximitySpawner_Update) {
  // A state machine whose state is the current animation. Waiting leads to noticed, then approach,
  // then spawn, and spawn returns to approach. Distance, event flag and delay are refreshed first
  // in every state. Each path then does exactly one c.ret, either through finish, late or exit_b,
  // or directly when the object ends.
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t character = ld32(guest_data::ActiveCharacterSceneObject);
  // Height is left out, so a character far above or below still counts as near. Each difference,
  // square and sum is rounded separately by c.fprec, and merging these steps could change the last
  // bit of the stored distance.
  double dx = c.fprec(prox_c(scene + SceneObjectApi::kPosition + Vec4::kX) -
                      prox_c(character + SceneObjectApi::kPosition + Vec4::kX));
  double dz = c.fprec(prox_c(scene + SceneObjectApi::kPosition + Vec4::kZ) -
                      prox_c(character + SceneObjectApi::kPosition + Vec4::kZ));
  double s = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
  // Keeps a sum below the zero constant away from the square root. Offsets of 3 and 4 give 25 and
  // a distance of 5.
  if (s < prox_c(guest_data::FloatZero)) {
    st32(self + ProximitySpawner::kDistance, ld32(guest_data::FloatZero));
  } else {
    c.fpush(s);
    x87_op_fsqrt(c);
    stf32(self + ProximitySpawner::kDistance, static_cast<float>(c.fpop()));
  }
  uint32_t event = ld32(self + GameObject::kEventId);
  bool flag = event == kProxEventStep;
  st8(self + ProximitySpawner::kEventFlag, flag ? 1 : 0);
  // Counts down only while positive, so the last step may leave it a little below zero, where it
  // stays: 0.1 less 0.25 becomes -0.15.
  if (ldf32(self + ProximitySpawner::kDelay) > ldf32(guest_data::FloatZero)) {
    stf32(self + ProximitySpawner::kDelay,
          static_cast<float>(c.fprec(prox_c(self + ProximitySpawner::kDelay) -
                                     prox_c(guest_data::TickOverFrameRate))));
  }
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self,
               self + ProximitySpawner::kParamBlock);
  // Read once, so an animation requested further down cannot switch the branch within the same
  // frame.
  uint32_t a = ld32(self + GameObject::kCurrentAnimation);
  // The call-site number is a parameter because several branches share this helper and each has
  // its own number.
  auto request = [&](uint32_t n, uint32_t animation, uint32_t value) {
    c.icall_this(site(n), guest_addr::RequestAnimationEx, self, animation, value, 0u);
  };
  // Clears the event so that the next frame does not handle it again. It also performs the c.ret,
  // so the caller must do nothing more with the guest stack afterwards.
  auto finish = [&]() {
    st32(self + GameObject::kEventId, 0);
    c.g_eax = 2;
    c.ret(0);
  };
  // The idle path of the waiting and approach states: on the step event the model gets a fresh
  // random value, and no animation is requested.
  auto late = [&]() {
    if (flag) {
      c.icall_this(site(2), guest_addr::Random_Float, guest_data::GameRandomSeed);
      float v = static_cast<float>(c.fpop());
      c.icall_this(site(3), guest_addr::GameObject_SetModelValueSlot, self, v);
      st32(self + GameObject::kEventId, 0);
      c.g_eax = 2;
      c.ret(0);
    } else {
      finish();
    }
  };
  // Shared by the noticed and spawn states, which both move on to the approach animation when the
  // step event arrives.
  auto exit_b = [&]() {
    if (flag) request(4, kProxAnimApproach, 0u);
    finish();
  };
  // Written as "not greater", so a delay exactly equal to the compared value already counts as
  // over.
  auto delay_done = [&]() {
    return !(ldf32(self + ProximitySpawner::kDelay) > ldf32(guest_data::WindClothMeshWindY));
  };
  // Passes the object's own position by value, as four words. Both callers go on only when the low
  // result byte is 0.
  auto point_test = [&](uint32_t n) {
    uint32_t p = scene + SceneObjectApi::kPosition;
    c.icall_this(site(n), guest_addr::GameObject_IsPointAheadOfCharacter, self, ld32(p + Vec4::kX),
                 ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW));
    return c.al();
  };
  float distance = ldf32(self + ProximitySpawner::kDistance);
  if (a == kProxAnimEnd) {
    // The end animation runs on until its step event. Only then are the two spawn calls made.
    if (!flag) {
      finish();
      return;
    }
    c.icall_cdecl(site(5), guest_addr::SpawnTypedObjectAtObject, kProxEndSpawnType, scene, 0u);
    uint32_t p = scene + SceneObjectApi::kPosition;
    c.icall_cdecl(site(6), guest_addr::RandomDirectionAndIdChoice, ld32(p + Vec4::kX),
                  ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW),
                  ld32(self + ProximitySpawner::kChoiceId), 1u, ld32(scene + SceneObjectApi::kYaw));
    // Returns without finish, so this is the one path that leaves the event ID set.
    c.g_eax = kProxEnded;
    c.ret(0);
    return;
  }
  if (a == kProxAnimWait) {
    // The comparison is strict: at exactly the approach radius the object goes on waiting.
    if (delay_done() && distance < ldf32(self + ProximitySpawner::kApproach)) {
      request(7, kProxAnimNoticed, 0u);
      finish();
    } else {
      late();
    }
    return;
  }
  if (a == kProxAnimNoticed) {
    exit_b();
    return;
  }
  if (a == kProxAnimApproach) {
    // Runs on every frame of this state, whether or not the conditions for spawning hold.
    c.vcall(site(8), self, kProxSlotTurn, kProxTurnRate);
    // The distance must lie strictly between the lower limit and the near radius. The point test
    // comes last, so the guest call is made only when the cheaper checks have passed.
    if (delay_done() && distance < ldf32(self + ProximitySpawner::kNear) &&
        distance > ldf32(guest_data::Float_2F1A44) && point_test(9) == 0) {
      // The byte is 1 after a spawn has broadcast the message with 0. The matching broadcast with
      // 1 is therefore sent once, before the next spawn animation.
      if (ld8(self + ProximitySpawner::kBroadcastOff) == 1) {
        c.icall_this(site(10), guest_addr::SceneObject_BroadcastSlot19, scene, kProxMessage, 1u);
        st8(self + ProximitySpawner::kBroadcastOff, 0);
      }
      request(11, kProxAnimSpawn, kProxOneBits);
      finish();
    } else {
      late();
    }
    return;
  }
  if (a < kProxAnimEnd + 1) {
    finish();
    return;
  }
  if (a == kProxAnimSpawn) {
    // The spawn event differs from the step event, so in the frame that spawns, flag is false and
    // exit_b below merely clears the event. The move back to approach needs a later step event.
    if (event == kProxEventSpawn && point_test(12) == 0) {
      GuestLocal record(c, kProxQueryRecordSize);
      GuestLocal spawn(c, SpawnConfigRecord::kSize);
      c.icall_this(site(13), guest_addr::SceneObject_QueryAttachments, scene, kProxSpawnPointId,
                   record.addr(), kProxQueryFlags, 0u);
      uint32_t pt = spawn + SpawnConfigRecord::kPoint;
      // If the query finds an attachment, the first four words of its record are the spawn point.
      // Otherwise a point is worked out from the object's position and yaw.
      if (c.g_eax != 0) {
        GuestVec4{pt}.copy_from(GuestVec4{record.addr()});
      } else {
        double yaw = prox_c(scene + SceneObjectApi::kYaw);
        double k = prox_c(guest_data::Float_2FD954);
        c.fpush(yaw);
        x87_op_fsin(c);
        double sx = c.fpop();
        c.fpush(yaw);
        x87_op_fcos(c);
        double cz = c.fpop();
        // The fallback steps back against the yaw direction by k and up by the height constant. At
        // (3, 0, 4) with yaw 0, k = 2 and height 1.5, the point is (3, 1.5, 2).
        stf32(pt + Vec4::kX,
              static_cast<float>(c.fprec(prox_c(scene + SceneObjectApi::kPosition + Vec4::kX) -
                                         c.fprec_mul(k, sx))));
        stf32(pt + Vec4::kZ,
              static_cast<float>(c.fprec(prox_c(scene + SceneObjectApi::kPosition + Vec4::kZ) -
                                         c.fprec_mul(k, cz))));
        stf32(pt + Vec4::kY, static_cast<float>(c.fprec(
                                 prox_c(scene + SceneObjectApi::kPosition + Vec4::kY) +
                                 prox_c(guest_data::FloatOneAndHalf))));
        st32(pt + Vec4::kW, ld32(scene + SceneObjectApi::kPosition + Vec4::kW));
      }
      st32(spawn + SpawnConfigRecord::kSceneObject, scene);
      st32(spawn + SpawnConfigRecord::kDistance, kProxSpawnDistance);
      // Takes the character's position at the moment of the spawn; later movement does not alter
      // this copy.
      GuestVec4{spawn + SpawnConfigRecord::kSecondPoint}.copy_from(
          GuestVec4{ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition});
      st32(spawn + SpawnConfigRecord::kModelType, kProxSpawnModelType);
      st32(spawn + SpawnConfigRecord::kVariant, kProxSpawnVariant);
      st32(spawn + SpawnConfigRecord::kTypeB, kProxSpawnTypeB);
      st32(spawn + SpawnConfigRecord::kSpawnType, kProxSpawnType);
      st32(spawn + SpawnConfigRecord::kFloat68, kProxSpawnFloat68);
      c.icall_cdecl(site(14), guest_addr::SpawnConfiguredEntity, spawn.addr(), kProxSpawnFlags);
      c.icall_this(site(15), guest_addr::SceneObject_BroadcastSlot19, scene, kProxMessage, 0u);
      // Remembers that the message went out with 0, so that the approach state knows to send it
      // with 1 again.
      st8(self + ProximitySpawner::kBroadcastOff, 1);
      // Restarts the delay that delay_done checks, so the approach state cannot go straight into
      // another spawn.
      c.call_this(site(16), ProximitySpawner_RandomiseDelay, self);
    }
    exit_b();
    return;
  }
  if (a == kProxAnimBack) {
    // Sends the message with 1 without looking at the byte, then clears it so the approach state
    // does not send it a second time.
    if (event == kProxEventOn) {
      c.icall_this(site(17), guest_addr::SceneObject_BroadcastSlot19, scene, kProxMessage, 1u);
      st8(self + ProximitySpawner::kBroadcastOff, 0);
    }
    if (flag) request(18, kProxAnimWait, 0u);
    finish();
    return;
  }
  // Reached by animations above 0x09000073 that have no branch of their own; they only have their
  // event cleared.
  finish();
}
