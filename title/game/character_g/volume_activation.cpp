// Volume nodes towards their linked object and their targets: the linked point, the point test,
// the dispatch entries with the linked point, and the activation methods that enter small objects.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"

namespace {

// The activation step: the pending crossing towards side 1 is taken back, the node activated.
void volume_activate(uint32_t self) {
  uint32_t at = self + VolumeNode::kFlags;
  // One load and one store change both bits and leave the rest alone: with 0x08 pending and 0x80
  // activated, 0x0F becomes 0x87.
  st32(at, (ld32(at) & ~VolumeNode::kFlagPendingIn) | VolumeNode::kFlagActivated);
}

// Looks up a small object by both keys, then by the first key with 0 as the second. The answer
// travels in EAX, 0 when neither lookup finds one. The two return sites are passed in because each
// guest call needs its own.
uint32_t volume_find(GuestContext& c, uint32_t ret1, uint32_t ret2, uint32_t key1, uint32_t key2) {
  c.icall_this(ret1, guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, key1, key2);
  if (c.g_eax == 0) c.icall_this(ret2, guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, key1, 0u);
  return c.g_eax;
}

}  // namespace

// (out), pops 4; AL = 1 with the position of the object made for child slot 7.
GUEST_FUNCTION(0x135DF0, VolumeNode_GetLinkedPoint) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  // The output is cleared before any test, so a caller that gets AL = 0 finds four zeros and not
  // old data.
  guest_fill32(out, 0, 4);
  uint32_t n = 0;
  // The child is fetched anew for each use, not kept, so a full success makes three guest calls
  // with sites 1 to 3. Storing the first answer would change the calls seen by the guest.
  auto child = [&] {
    c.icall_this(site(++n), guest_addr::ResourceNode_GetChild, self, VolumeNodeActivation::kChildLinked);
    return c.g_eax;
  };
  uint32_t found = 0;
  // Short-circuiting protects the chain: without a child there is one call and no read through
  // null, and without an object there are two.
  if (child() != 0 && ld32(child() + VolumeNodeActivation::kChildObject) != 0) {
    uint32_t object = ld32(child() + VolumeNodeActivation::kChildObject);
    uint32_t scene = ld32(object + VolumeNodeActivation::kObjectScene);
    if (scene != 0) {
      GuestVec4{out}.copy_from(GuestVec4{scene + CharacterGScene::kPosition});
      found = 1;
    }
  }
  // Only the low byte is set, and the rest of EAX keeps what the last call left there. Callers
  // must test AL, not EAX.
  c.set_al(static_cast<uint8_t>(found));
  c.ret(4);
}

// (point by value), pops 16; EAX = 1 when the linked point is in the volume, or the point on the
// node's side 1.
GUEST_FUNCTION(0x135E90, VolumeNode_TestPoint) {
  uint32_t self = c.g_ecx;
  float px = c.arg_f32(0), py = c.arg_f32(1), pz = c.arg_f32(2), pw = c.arg_f32(3);
  uint32_t answer = 0;
  {
    // The linked point lives in guest memory because the callee writes through a guest address.
    // The inner scope ends the local before c.ret unwinds the frame.
    GuestLocal linked(c, Vec4::kSize, 4);
    c.call_this(site(1), VolumeNode_GetLinkedPoint, self, linked.addr());
    // A missing linked point answers 0 for both kinds of node, even though the plane test below
    // does not use its coordinates.
    if (c.al() != 0) {
      if ((ld32(self + VolumeNode::kFlags) & VolumeNode::kFlagVolume) != 0) {
        GuestVec4 l{linked.addr()};
        // A node with a volume tests the linked point; the point passed by the caller plays no
        // part in this branch.
        c.icall_cdecl(site(2), guest_addr::TransformRoutineA, l.get(0), l.get(1), l.get(2), l.get(3),
                      self + VolumeNode::kVolume, self + VolumeNode::kVolumeMatrix);
        answer = c.g_eax != 0 ? 1 : 0;
      } else {
        GuestVec4 f{self + VolumeNode::kForward};
        auto mul = [&](double a, double b) { return c.fprec_mul(a, b); };
        // Signed distance to the node's plane, with w multiplied in directly and not taken
        // relative to a position. The terms are added as y, z, w, x and rounded after each
        // operation, so regrouping them could change the last bits and flip a result near zero.
        double d = c.fprec(mul(f.get(1), c.fprec(static_cast<double>(py) - ldf32(self + VolumeNode::kPosY))) +
                           mul(f.get(2), c.fprec(static_cast<double>(pz) - ldf32(self + VolumeNode::kPosZ))));
        d = c.fprec(d + mul(f.get(3), pw));
        d = c.fprec(d + mul(f.get(0), c.fprec(static_cast<double>(px) - ldf32(self + VolumeNode::kPosition))));
        // Strictly less, so a point on the plane is not on side 1. With forward (0, 0, 1, 0) and
        // the node at the origin, z = -1 gives 1 while z = 0 gives 0.
        answer = d < ldf32(guest_data::FloatZero) ? 1 : 0;
      }
    }
  }
  c.g_eax = answer;
  c.ret(16);
}

// Fetches the linked point before looking at the flag, so the child lookups run even on a node
// whose entries are off. EAX is 4 when nothing is dispatched, otherwise the slot's own answer.
GUEST_FUNCTION(0x135F80, VolumeNode_DispatchLinkedPoint) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal linked(c, Vec4::kSize, 4);
    c.call_this(site(1), VolumeNode_GetLinkedPoint, self, linked.addr());
    if (c.al() == 0 || (ld32(self + VolumeNode::kFlags) & VolumeNode::kFlagEntriesOff) != 0) {
      c.g_eax = 4;
    } else {
      c.vcall(site(2), self, VolumeNode::kSlotDispatch, linked.addr());
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0x135FC0, VolumeNode_DispatchLinkedPointB) {
  uint32_t self = c.g_ecx;
  c.g_eax = 4;
  // The flag is tested first here, so a node with its entries off makes no child lookup at all.
  if ((ld32(self + VolumeNode::kFlags) & VolumeNode::kFlagEntriesOff) == 0) {
    GuestLocal linked(c, Vec4::kSize, 4);
    c.call_this(site(1), VolumeNode_GetLinkedPoint, self, linked.addr());
    if (c.al() == 0) {
      c.g_eax = 4;
    } else {
      c.vcall(site(2), self, VolumeNode::kSlotDispatch, linked.addr());
    }
  }
  c.ret(0);
}

// On a keyed node: the target's flagged point from child slot 0, then the game state enters the
// keys; EAX = the game state's answer.
GUEST_FUNCTION(0x135BC0, SmallClass_Update135BC0) {
  uint32_t self = c.g_ecx;
  uint32_t k1 = ld32(self + VolumeNode::kKey1), k2 = ld32(self + VolumeNode::kKey2), k3 = ld32(self + VolumeNode::kKey3);
  c.icall_this(site(1), guest_addr::ResourceNode_GetChild, self, VolumeNodeActivation::kChildTarget);
  uint32_t child = c.g_eax;
  if (child != 0) {
    // The target is looked up by the first and third keys; the second is only passed on to the
    // game state below.
    uint32_t target = volume_find(c, site(2), site(3), k1, k3);
    if (target != 0) {
      c.icall_this(site(4), guest_addr::SmallObject_SetPendingPoint, target, ldf32(child + VolumeNode::kPosition),
                   ldf32(child + VolumeNode::kPosY), ldf32(child + VolumeNode::kPosZ), 0.0f);
    }
  }
  // Runs whether or not a child or target was found, since the pending point is optional. Its EAX
  // is left untouched as this function's answer, which KeyedVolumeNode_Activate tests.
  c.icall_this(site(5), guest_addr::GameState_TravelToSmallObject, guest_data::GameState, k1, k2, k3);
  c.ret(0);
}

GUEST_FUNCTION(0x135C50, KeyedVolumeNode_Activate) {
  uint32_t self = c.g_ecx;
  // Marking the model does not depend on the state test below, so it happens even when the node
  // ends up not activated.
  if ((ld32(self + VolumeNode::kPlacementOptions) & VolumeNodeActivation::kMarkModel) != 0) {
    uint32_t active = ld32(guest_data::ActiveCharacter);
    // Without an active character the title would read a kind through a null pointer; no
    // character means no model to mark.
    if (active != 0 && ld32(active + CharacterG::kKind) == VolumeNodeActivation::kKindMarked) {
      uint32_t record = ld32(ld32(active + CharacterG::kSceneObject) + SceneObject::kLinkB);
      st8(record + CharacterGScene::kMotionByte8,
          ld8(record + CharacterGScene::kMotionByte8) | VolumeNodeActivation::kModelMarkBits);
    }
  }
  c.icall_this(site(1), guest_addr::GameState_IsChildInState3, guest_data::GameState);
  if (c.g_eax != 0) {
    c.call_this(site(2), SmallClass_Update135BC0, self);
    // A zero answer from the travel leaves the flags as they were, so a later call can try again.
    if (c.g_eax != 0) volume_activate(self);
  }
  // The answer is 4 on every path; whether the node was activated shows only in its flags.
  c.g_eax = 4;
  c.ret(0);
}

GUEST_FUNCTION(0x135CB0, VolumeNode_ActivateKeyedObject) {
  uint32_t self = c.g_ecx;
  uint32_t target = volume_find(c, site(1), site(2), ld32(self + VolumeNode::kKey1Source), ld32(self + VolumeNode::kKey2Source));
  // With no object to wait for, the node counts as activated at once.
  if (target == 0) {
    volume_activate(self);
  } else {
    c.icall_this(site(3), guest_addr::GameState_IsTransitionBusy, guest_data::GameState);
    if (c.g_eax == 0) {
      c.icall_this(site(4), guest_addr::GameState_PokeChildNode, guest_data::GameState, target);
      // Slot 32 is called twice when the poke answers 0 and once otherwise. The two calls are
      // separate sites and must not be merged.
      if (c.g_eax == 0) c.vcall(site(5), target, VolumeNodeActivation::kSlotEnter32);
      c.vcall(site(6), target, VolumeNodeActivation::kSlotEnter32);
      // The node is activated only when the target has bit 1 set, or is in the done state with a
      // non-zero word at 92. Until then the pending bit stays and the next call goes through the
      // same steps.
      if ((ld32(target + VolumeNodeActivation::kSmallFlags60) & 1u) != 0 ||
          (ld32(target + VolumeNodeActivation::kSmallState) == VolumeNodeActivation::kSmallStateDone &&
           ld32(target + VolumeNodeActivation::kSmallWord92) != 0)) {
        volume_activate(self);
      }
    }
  }
  c.g_eax = 4;
  c.ret(0);
}

GUEST_FUNCTION(0x135D80, VolumeNode_ActivateKeyPair) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameState_IsChildInState3, guest_data::GameState);
  if (c.g_eax != 0) {
    // Each key is looked up alone, as a first key with 0 beside it. The object for the first is
    // poked and the one for the second opened.
    c.icall_this(site(2), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry,
                 ld32(self + VolumeNode::kKey1Source), 0u);
    if (c.g_eax != 0) c.icall_this(site(3), guest_addr::GameState_PokeChildNode, guest_data::GameState, c.g_eax);
    c.icall_this(site(4), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry,
                 ld32(self + VolumeNode::kKey2Source), 0u);
    if (c.g_eax != 0) c.icall_this(site(5), guest_addr::GameState_OpenNode, guest_data::GameState, c.g_eax);
    // Activation does not depend on the lookups: a key that finds nothing merely skips its call.
    volume_activate(self);
  }
  c.g_eax = 4;
  c.ret(0);
}
