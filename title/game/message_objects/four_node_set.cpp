// The four-node-set object: construction, set-up, the per-frame update with its animation chain,
// the message handler, and the starting and stopping of the four node sets by the state of the
// linked objects.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/message_objects/four_node_set.h"
#include "title/game/message_objects/mode_stack_object.h"
#include "title/game/message_objects/three_stage_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_state_object.h"

namespace {
namespace F = FourNodeSetObject;

// The records lie inside the object one after another, and k is not checked: it must be below
// kNodeSetCount.
uint32_t four_node_record(uint32_t self, uint32_t k) { return self + F::kNodeSets + F::kNodeSetSize * k; }

// The event word is cleared before the request, so an end event left by the previous animation is
// not taken by Update for the end of the new one.
void four_node_request(GuestContext& c, uint32_t ret, uint32_t self, uint32_t animation) {
  st32(self + GameObject::kEventId, 0);
  c.icall_this(ret, guest_addr::GameObject_RequestAnimation, self, animation);
}

// Sets or clears bits 0 and 1 of the model item's flags together; an object without a model item
// is left alone. Only setting them also clears the world-valid byte, between the two flag writes.
void four_node_item_bits(uint32_t self, bool set) {
  uint32_t item = object_interface_model_item(self);
  if (item == 0) return;
  uint32_t at = item + ThreeStageScene::kItemFlags;
  if (set) {
    st8(at, static_cast<uint8_t>(ld8(at) | 1));
    st8(item + SceneObjectApi::kWorldValid, 0);
    st8(at, static_cast<uint8_t>(ld8(at) | 2));
  } else {
    st8(at, static_cast<uint8_t>(ld8(at) & ~1));
    st8(at, static_cast<uint8_t>(ld8(at) & ~2));
  }
}
}  // namespace

GUEST_FUNCTION(0xBCB00, FourNodeSetObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  // The vtable goes in after the base constructor, which would otherwise leave the base class's
  // table in place.
  st32(self, guest_data::FourNodeSetObject_vtable);
  for (uint32_t k = 0; k < F::kNodeSetCount; ++k) c.icall_this(site(2), guest_addr::LinkedNodeSet_Construct, four_node_record(self, k));
  c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, self + F::kParamBlock);
  st32(self + F::kSounds, 0);
  st32(self + F::kSounds + WordPair::kSecond, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0xBCB80, FourNodeSetObject_GetClassDescriptor) {
  c.g_eax = guest_data::FourNodeSetObject_ClassDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0xBCB90, FourNodeSetObject_StopSounds) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SoundList_IsAnyActive, self + F::kSounds);
  // The answer is in AL alone, so the rest of EAX is ignored. EAX is 2 on return whether or not
  // anything was playing.
  if (c.al() != 0) c.icall_this(site(2), guest_addr::Sound_StopList, self + F::kSounds);
  c.g_eax = 2;
  c.ret(0);
}

// The sound stopped before the records go, last record first, then the game object.
GUEST_FUNCTION(0xBCBD0, FourNodeSetObject_Destruct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + F::kSounds, 0u);
  // The test comes before the decrement, so with four sets k runs 3, 2, 1, 0 and the unsigned
  // counter never wraps inside the body.
  for (uint32_t k = F::kNodeSetCount; k-- > 0;) c.icall_this(site(2), guest_addr::Object_StopSoundList332, four_node_record(self, k));
  c.icall_this(site(3), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0xBCBB0, FourNodeSetObject_DeletingDestructor) { deleting_dtor(c, site, FourNodeSetObject_Destruct); }

GUEST_FUNCTION(0xBCC40, FourNodeSetObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, F::kSize, 0u);
  uint32_t block = c.g_eax;
  // EAX already holds the 0 from the allocator, so the caller receives null.
  if (block == 0) return c.ret(0);
  c.call_this(site(2), FourNodeSetObject_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

// A plain C++ call with no guest return address pushed: the c.ret inside Create returns for both.
GUEST_FUNCTION(0xBCCA0, FourNodeSetObject_New) { FourNodeSetObject_Create(); }

GUEST_FUNCTION(0xBC310, FourNodeSetObject_SetUp) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, 0u, 0u, 0u, 0u, 1u);
  uint32_t item = c.g_eax;
  // Without a model item only the model's own settings are skipped; flags, listener keys and node
  // sets are still set up.
  if (item != 0) {
    // The loop uses call sites from 2 upwards and the next call has site 5, so more than three
    // channels would make site numbers collide.
    for (uint32_t i = 0; i < ThreeStageScene::kChannels; ++i) {
      c.icall_this(site(2 + i), guest_addr::AnimatedModel_SetChannelPruning, item, i,
                   static_cast<uint32_t>(ThreeStageScene::kChannelValue), ThreeStageScene::kChannelFlag);
    }
    c.icall_this(site(5), guest_addr::RateNode_SetRate, item, ThreeStageScene::kItemRate);
    st8(item + ModeStackSetup::kItemTransformFlags, ModeStackSetup::kItemTransformValue);
    for (uint32_t i = 0; i < 3; ++i) stf32(item + ModeStackSetup::kItemScale + 4 * i, F::kScale);
    st32(item + ModeStackSetup::kItemScale + Vec4::kW, 0);
    st8(item + SceneObjectApi::kWorldValid, 0);
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The scene keeps an address inside this object, so the parameter block must stay in place for
  // as long as the scene uses it. The flag set next goes with this pointer.
  st32(scene + ThreeStageScene::kParamData, self + F::kParamBlockData);
  st16(scene + ThreeStageScene::kRenderFlags,
       static_cast<uint16_t>(ld16(scene + ThreeStageScene::kRenderFlags) | ThreeStageScene::kUsesParamData));
  c.vcall(site(6), self, ModeStackObject::kSlotParamBlock, self + F::kParamBlock);
  c.icall_this(site(7), guest_addr::GameObject_SetFlags, self, F::kFlagsMask);
  if (scene != 0) c.icall_this(site(8), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, F::kGroupMask);
  c.vcall(site(9), self, ModeStackObject::kSlotListenerEntry, 0u, 0u);
  uint32_t entry = c.g_eax;
  if (entry != 0) {
    st32(entry + ModeStackSetup::kListenerKey1, F::kKey1);
    st32(entry + ModeStackSetup::kListenerKey2, F::kKey2);
  }
  // The same flag bits and state 0 as the hide message leaves, so the object starts hidden until a
  // show message arrives.
  four_node_item_bits(self, false);
  // All ones means no animation is waiting; Update compares with this value, because 0 is not its
  // empty mark.
  st32(self + F::kPendingAnimation, 0xFFFFFFFFu);
  st32(self + F::kState, 0);
  for (uint32_t k = 0; k < F::kNodeSetCount; ++k) {
    c.icall_this(site(10), guest_addr::SetUpItemGroup47, four_node_record(self, k), self);
  }
  st32(self + F::kSounds, 0);
  st32(self + F::kSounds + WordPair::kSecond, 0);
  st8(self + F::kRepeat, 0);
  c.ret(0);
}

// EAX = 2, or -1 in the frame in which the done animation ends (announced with message 8).
GUEST_FUNCTION(0xBC490, FourNodeSetObject_Update) {
  // The order matters: a waiting animation is requested first, then the marker point is refreshed,
  // then an ended animation picks its successor, and last the node sets are updated and stepped.
  // The node sets aim from the marker point written here.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + F::kParamBlock);
  uint32_t pending = ld32(self + F::kPendingAnimation);
  if (pending != 0xFFFFFFFFu) {
    four_node_request(c, site(2), self, pending);
    // Reset after use, so a waiting animation is requested once and not again in every frame.
    st32(self + F::kPendingAnimation, 0xFFFFFFFFu);
  }
  {
    GuestLocal q(c, ModeStackTrack::kQueryRecordSize);
    c.icall_this(site(3), guest_addr::SceneObject_QueryAttachments, ld32(self + RegisteredObject::kSceneObject), F::kPointKey,
                 q.addr(), 0u, 0u);
    // MarkerPoint is a global shared with UpdateNodeSets. When the query finds nothing it keeps
    // its previous value.
    if (c.g_eax != 0) GuestVec4{guest_data::MarkerPoint}.copy_from(GuestVec4{q.addr()});
  }
  int32_t state = lds32(self + F::kState);
  // In state 0 an end event is neither acted on nor cleared.
  if (state != 0 && ld32(self + GameObject::kEventId) == ModeStackModes::kEventAnimationEnded) {
    st32(self + GameObject::kEventId, 0);
    uint32_t a = ld32(self + GameObject::kCurrentAnimation);
    // This return comes before the node sets, so they are neither updated nor stepped in the frame
    // that reports the end.
    if (a == F::kAnimDone) {
      c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyKey, guest_data::ListenerRegistry,
                   ld32(self + GameObject::kListenerEntry), F::kAnnounceKey1, F::kKey2, F::kAnnounceMessage);
      c.g_eax = 0xFFFFFFFFu;
      return c.ret(0);
    }
    uint32_t request = 0;
    // State 3 plays A, B, C. After a single chain message the end of A clears the repeat byte and
    // asks for B, the end of B asks for C, and the end of C asks for the rest animation and enters
    // state 1.
    if (state == 3) {
      if (a == F::kAnimA) {
        st8(self + F::kRepeat, 0);
        request = F::kAnimB;
      } else if (a == F::kAnimB) {
        // A chain message that came during B uses up the repeat here: nothing is requested, B
        // stays the current animation, and its next end leads to C unless another message arrives.
        if (ld8(self + F::kRepeat) == 1) {
          st8(self + F::kRepeat, 0);
        } else {
          request = F::kAnimC;
        }
      } else if (a == F::kAnimC) {
        // A chain message during C starts the round again from A and stays in state 3.
        if (ld8(self + F::kRepeat) == 1) {
          st8(self + F::kRepeat, 0);
          request = F::kAnimA;
        } else {
          request = F::kAnimRest;
          st32(self + F::kState, 1);
        }
      }
    } else if (state == 4) {
      // F9 leads to F8, and the end of F8 asks for nothing while state 4 lasts. Once a message has
      // set state 1, the end of F8 falls to the branch below and leads to FA, then to the rest
      // animation.
      if (a == F::kAnimF9) request = F::kAnimF8;
    } else {
      request = a == F::kAnimF8 ? F::kAnimFA : F::kAnimRest;
    }
    // The event word was already cleared above, so the request is made directly, without
    // four_node_request.
    if (request != 0) c.icall_this(site(5), guest_addr::GameObject_RequestAnimation, self, request);
  }
  c.call_this(site(6), FourNodeSetObject_UpdateNodeSets, self);
  for (uint32_t k = 0; k < F::kNodeSetCount; ++k) c.icall_this(site(7), guest_addr::LinkedNodeSet_Step, four_node_record(self, k));
  c.g_eax = 2;
  c.ret(0);
}

// Messages 0..6 through the title's jump table.
GUEST_FUNCTION(0xBC660, FourNodeSetObject_OnMessage) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  // The comparison is unsigned, so a negative number is refused too. Both argument words are
  // removed on this path as on the others.
  if (message > F::kMessages) return c.ret(8);
  // The table entry, not the message number, selects the body: it is compared with the handler's
  // address plus each body's offset, so several messages may share one body.
  uint32_t target = ld32(guest_data::FourNodeSetObject_OnMessage_JumpTable + 4 * message);
  uint32_t base = guest_addr::FourNodeSetObject_OnMessage;
  uint32_t a = ld32(self + GameObject::kCurrentAnimation);
  // Once the done animation is current, the E3, chain, show and hide bodies change nothing, which
  // lets it run to its end. The F9, done and state 1 bodies do not look at it.
  bool done_plays = a == F::kAnimDone;
  if (target == base + F::kBodyE3) {
    if (!done_plays) four_node_request(c, site(1), self, F::kAnimE3);
  } else if (target == base + F::kBodyChain) {
    if (!done_plays) {
      // If A, B or C is already current the chain is not restarted; only the repeat byte is set,
      // and Update reads it when B or C ends.
      if (a != F::kAnimA && a != F::kAnimB && a != F::kAnimC) {
        four_node_request(c, site(2), self, F::kAnimA);
        st32(self + F::kState, 3);
      }
      st8(self + F::kRepeat, 1);
    }
  } else if (target == base + F::kBodyF9) {
    four_node_request(c, site(3), self, F::kAnimF9);
    st32(self + F::kState, 4);
  } else if (target == base + F::kBodyDone) {
    // The state is left as it was. Update announces the end of this animation only while the state
    // is not 0.
    four_node_request(c, site(4), self, F::kAnimDone);
  } else if (target == base + F::kBodyState1) {
    st32(self + F::kState, 1);
  } else if (target == base + F::kBodyShow) {
    if (!done_plays) {
      st8(self + F::kRepeat, 0);
      st32(self + F::kState, 2);
      four_node_item_bits(self, true);
      four_node_request(c, site(5), self, F::kAnimRest);
    }
  } else if (target == base + F::kBodyHide) {
    if (!done_plays) {
      st8(self + F::kRepeat, 0);
      // No animation is requested here; state 0 makes Update leave later end events alone.
      st32(self + F::kState, 0);
      four_node_item_bits(self, false);
    }
  } else {
    // A target that matches no known body is jumped to in guest code, which then does the return
    // itself, so c.ret must not run as well.
    c.ijump(target, 8);
    return;
  }
  c.ret(8);
}

// The node sets run while exactly four linked objects are in state 1: each linked object starts
// its pair's set, aimed from the centre point; else all four stop with the sound.
GUEST_FUNCTION(0xB9600, FourNodeSetObject_UpdateNodeSets) {
  uint32_t self = c.g_ecx;
  // Objects are stored by slot number and gaps stay 0, because the slot number later decides which
  // node set an object drives.
  uint32_t linked[F::kLinkSlots] = {};
  uint32_t counted = 0;
  for (uint32_t i = 0; i < F::kLinkSlots; ++i) {
    c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, self, i, 0u);
    uint32_t data = c.g_eax;
    if (data == 0) continue;
    c.icall_this(site(2), guest_addr::GetSlotResourceData, data, F::kLinkDataSlot);
    uint32_t o = c.g_eax;
    if (o == 0) continue;
    c.vcall(site(3), o, 0);
    // The class check comes before the object's state word is read: an object whose class chain
    // lacks this descriptor is treated as an empty slot.
    if (!class_chain_contains(c.g_eax, guest_data::TypeDescriptor332A80)) continue;
    // Stored whatever its state, so once enough others are counted, an object that is not counted
    // itself also starts its set.
    linked[i] = o;
    if (ld32(o + GameObject::kBehaviourState) == F::kCounted) ++counted;
  }
  // The match must be exact: one object too many stops the sets just as one too few does. The stop
  // is repeated in every frame until the count fits.
  if (counted != F::kNeeded) {
    for (uint32_t k = 0; k < F::kNodeSetCount; ++k) c.icall_this(site(4), guest_addr::LinkedNodeSet_Stop, four_node_record(self, k));
    c.icall_this(site(5), guest_addr::SoundList_IsAnyActive, self + F::kSounds);
    if (c.al() != 0) c.icall_this(site(6), guest_addr::Sound_StopList, self + F::kSounds);
    return c.ret(0);
  }
  for (uint32_t i = 0; i < F::kLinkSlots; ++i) {
    if (linked[i] == 0) continue;
    GuestLocal g(c, Vec4::kSize);
    GuestLocal p(c, Vec4::kSize);
    GuestLocal v(c, Vec4::kSize);
    GuestVec4{g.addr()}.copy_from(GuestVec4{guest_data::MarkerPoint});
    GuestVec4{p.addr()}.copy_from(GuestVec4{ld32(linked[i] + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
    double d[4];
    // Each difference is rounded to float before the squares are taken, while the later steps go
    // through the fprec helpers. The fourth component takes part in the length as well.
    for (uint32_t k = 0; k < 4; ++k) d[k] = static_cast<float>(c.fprec_sub(ldf32(p + 4 * k), ldf32(g + 4 * k)));
    double q = c.fprec_add(c.fprec_add(c.fprec_add(c.fprec_mul(d[1], d[1]), c.fprec_mul(d[2], d[2])), c.fprec_mul(d[3], d[3])),
                           c.fprec_mul(d[0], d[0]));
    // Only a usable length is divided by. For a difference of 3, 0, 4, 0 the sum is 25 and the
    // length 5, so the direction becomes 0.6, 0, 0.8, 0. A length at or below the minimum, or a
    // sum that is not a number, leaves the difference unscaled and avoids a division by zero.
    if (q >= static_cast<double>(ldf32(guest_data::FloatZero))) {
      double len = c.fprec_sqrt(q);
      if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
        double s = c.fprec_div(ldf32(guest_data::FloatOne), len);
        for (double& x : d) x = c.fprec_mul(x, s);
      }
    }
    for (uint32_t k = 0; k < 4; ++k) stf32(v + 4 * k, static_cast<float>(d[k]));
    // Slots 0 and 1 use record 0, slots 2 and 3 record 1, and so on. When both slots of a pair are
    // filled, Start runs twice on one record, the higher slot last.
    uint32_t record = four_node_record(self, i / 2);
    c.icall_this(site(7), guest_addr::LinkedNodeSet_Start, record, g.addr(), p.addr(), v.addr());
    stf32(record + F::kNodeSetLevel, 1.0f);
  }
  GuestLocal p(c, Vec4::kSize);
  GuestVec4{p.addr()}.copy_from(GuestVec4{ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
  c.icall_this(site(8), guest_addr::SoundList_IsAnyActive, self + F::kSounds);
  // A sound already playing is only sent the new position and orientation; starting it here in
  // every frame would begin it again and again.
  if (c.al() != 0) {
    c.icall_this(site(9), guest_addr::SoundList_SendCmd30, self + F::kSounds, p.addr(), guest_data::DefaultOrientation);
  } else {
    c.icall_this(site(10), guest_addr::SoundQueue_StartOnList, self + F::kSounds, F::kSound, p.addr(),
                 guest_data::DefaultOrientation, 0xFFFFFFFFu, 0u);
  }
  // Released by hand because c.ret runs before the end of the scope, and the guest stack must be
  // back at its entry level by then.
  p.release();
  c.ret(0);
}
