// Two placed world objects: the triggered switch, which fires once on a qualifying interaction
// (spawn, message, package swap) and drives a pulse value into its model, and the level gauge,
// which interactions raise and updates let decay, sent to all its model attachments.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/world_objects.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

constexpr uint32_t kWorldObjectGroupMask = 1;
constexpr uint32_t kWorldObjectFlags = 1;
constexpr uint32_t kSwitchMessage = 1;
constexpr uint32_t kSwitchSlot = 1;
constexpr uint32_t kSwitchModelSlot = 0;
constexpr uint8_t kSwitchQualifies = 0x01;
constexpr uint32_t kGaugeRaise = 1u << 19;
// All three bits, 0x10000, 0x800 and 0x1, must be set together; the test against this mask is for
// equality, not for any overlap.
constexpr uint32_t kGaugeReverse = 0x10801;
constexpr uint32_t kGaugeSignBit = 0x80000000u;
constexpr uint32_t kGaugeSlot80 = 80;
constexpr uint32_t kGaugeSlot82 = 82;

// A parameter list with the one pair {0x48000003, value}, handed to `send`, then released.
template <class Send>
void world_object_send_value(GuestContext& c, uint32_t ret, uint32_t value, Send send) {
  // The calls are numbered ret to ret + 4, with ret + 2 given to `send`, so a caller's own call
  // sites must stay out of that range.
  c.icall_std(ret, guest_addr::SmallRecord28_Create, ModelParamPair::kListCapacity);
  uint32_t list = c.g_eax;
  // Without a list nothing is sent, and there is nothing to release either.
  if (list == 0) return;
  c.icall_this(ret + 1, guest_addr::PairArray_Append, list, value, ModelParamPair::kKey);
  send(ret + 2, list);
  // The list's destructor has to run before its memory is freed. `send` has returned by then, so
  // the list is valid only during that call.
  c.icall_this(ret + 3, guest_addr::SmallRecord28_dtor, list);
  c.icall_cdecl(ret + 4, guest_addr::MemFree, list);
}

}  // namespace

// Starts the switch armed and not yet triggered, with default rates, packages and spawn parameter
// that Entity322A70_Setup may replace from the resource node. The base constructor comes first,
// since the later stores build on the object it leaves.
GUEST_FUNCTION(0x162B10, Entity322A70_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  // The bit is merged in so that bits set by the base constructor survive: 0x10 becomes 0x12.
  st32(self + Entity322A70::kStateBits, ld32(self + Entity322A70::kStateBits) | Entity322A70::kArmed);
  st32(self + Entity322A70::kSpawned, 0);
  st32(self + Entity322A70::kTypeRecord, 0);
  st32(self + Entity322A70::kPulse, 0);
  st32(self + Entity322A70::kRise, Entity322A70::kRateBits);
  st32(self + Entity322A70::kFall, Entity322A70::kRateBits);
  st32(self, guest_data::Entity322A70_vtable);
  st32(self + Entity322A70::kSpawnParam, 0xFFFFFFFFu);
  st32(self + Entity322A70::kPackageA, Entity322A70::kDefaultPackageA);
  st32(self + Entity322A70::kPackageB, Entity322A70::kDefaultPackageB);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x162CB0, Entity322A70_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Entity322A70::kSize, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation skips construction, and the caller receives null in eax.
  if (block != 0) c.call_this(site(2), Entity322A70_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

// Entity322A70_New performs the guest return itself, so a second ret here would unbalance the
// guest stack.
GUEST_FUNCTION(0x162D10, Entity322A70_Create) { Entity322A70_New(); }

// Tears down in reverse: the spawned object, which this switch holds, goes first and the base part
// last. Clearing the field keeps a stale pointer from being visible during the base destructor.
GUEST_FUNCTION(0x162720, Entity322A70_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::Entity322A70_vtable);
  uint32_t spawned = ld32(self + Entity322A70::kSpawned);
  if (spawned != 0) {
    c.icall_this(site(1), guest_addr::RegisteredObject_Destroy, spawned);
    st32(self + Entity322A70::kSpawned, 0);
  }
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x1627A0, Entity322A70_DeletingDestruct) { deleting_dtor(c, site, Entity322A70_Destruct); }

GUEST_FUNCTION(0x162790, Entity322A70_GetTypeDescriptor) {
  c.g_eax = guest_data::Entity322A70_TypeDescriptor;
  c.ret(0);
}

// Takes per-placement settings from the resource node, where zero means "keep the constructor's
// value", then puts the two packages in their untriggered state. The group mask needs a scene
// object, but the flags and package calls run even without a node or scene.
GUEST_FUNCTION(0x162820, Entity322A70_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    c.icall_this(site(1), guest_addr::ResourceNode_FindTypeRecord, node);
    st32(self + Entity322A70::kTypeRecord, c.g_eax);
    float zero = ldf32(guest_data::FloatZero);
    // The comparison is done on floats, so negative zero also counts as unset, while the copy
    // moves the raw word and keeps its bits exact.
    if (!(ldf32(node + SwitchNode::kRise) == zero)) st32(self + Entity322A70::kRise, ld32(node + SwitchNode::kRise));
    if (!(ldf32(node + SwitchNode::kFall) == zero)) st32(self + Entity322A70::kFall, ld32(node + SwitchNode::kFall));
    if (ld32(node + SwitchNode::kPackageA) != 0) st32(self + Entity322A70::kPackageA, ld32(node + SwitchNode::kPackageA));
    if (ld32(node + SwitchNode::kPackageB) != 0) st32(self + Entity322A70::kPackageB, ld32(node + SwitchNode::kPackageB));
    if (ld32(node + SwitchNode::kSpawnParam) != 0)
      st32(self + Entity322A70::kSpawnParam, ld32(node + SwitchNode::kSpawnParam));
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0)
    c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kWorldObjectGroupMask);
  c.icall_this(site(3), guest_addr::GameObject_SetFlags, self, kWorldObjectFlags);
  // Package A starts with state 1 and B with 0; Entity322A70_OnInteraction later swaps the two.
  // This must follow the node reads, which may have changed both ids.
  c.icall_cdecl(site(4), guest_addr::PackageObject_SetState128ById, ld32(self + Entity322A70::kPackageA), 1u);
  c.icall_cdecl(site(5), guest_addr::PackageObject_SetState128ById, ld32(self + Entity322A70::kPackageB), 0u);
  c.g_eax = 2;
  c.ret(0);
}

// Fires at most once per arming: a qualifying record on an armed switch spawns, notifies and swaps
// the packages. The result is 1 whether or not it fired.
GUEST_FUNCTION(0x1628F0, Entity322A70_OnInteraction) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  uint32_t bits = ld32(self + Entity322A70::kStateBits);
  // Only the lowest category bit counts: 0x101 qualifies and 0x100 does not.
  if ((ld8(rec + InteractionRecord::kCategory) & kSwitchQualifies) != 0 && (bits & Entity322A70::kArmed) != 0) {
    if (ld32(self + Entity322A70::kSpawned) == 0) {
      c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObjectInPackage, ld32(self + Entity322A70::kTypeRecord),
                    ld32(self + Entity322A70::kSpawnParam), ld32(self + RegisteredObject::kSceneObject), 0u);
      st32(self + Entity322A70::kSpawned, c.g_eax);
    }
    // The state word is read again rather than taken from `bits`, so a change made during the
    // spawn call is kept. Disarming before the notification means that an interaction raised from
    // inside it finds the switch already used.
    st32(self + Entity322A70::kStateBits,
         (ld32(self + Entity322A70::kStateBits) & ~Entity322A70::kArmed) | Entity322A70::kTriggered);
    c.icall_this(site(2), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self, kSwitchMessage,
                 kSwitchSlot);
    c.icall_cdecl(site(3), guest_addr::PackageObject_SetState128ById, ld32(self + Entity322A70::kPackageA), 0u);
    c.icall_cdecl(site(4), guest_addr::PackageObject_SetState128ById, ld32(self + Entity322A70::kPackageB), 1u);
  }
  c.g_eax = 1;
  c.ret(4);
}

// Moves the pulse one step per call, with no elapsed time involved, and sends it to model slot 0
// each time. Once triggered it climbs and drops back to a random level whenever it passes the
// ceiling; before that it falls to zero and stays there.
GUEST_FUNCTION(0x162D20, Entity322A70_Update) {
  uint32_t self = c.g_ecx;
  uint32_t pulse = self + Entity322A70::kPulse;
  if ((ld32(self + Entity322A70::kStateBits) & Entity322A70::kTriggered) != 0) {
    stf32(pulse, ldf32(pulse) + ldf32(self + Entity322A70::kRise));
    // The test is strict, so a pulse exactly at the ceiling is kept for one more update.
    if (ldf32(pulse) > ldf32(guest_data::Float_2F3018)) {
      c.icall_this(site(1), guest_addr::Random_Float, guest_data::GameRandomSeed);
      double r = c.fpop();
      // The new pulse is base + span x random. With base 0.125, span 0.25 and a draw of 0.5 it
      // becomes 0.25. Product and sum are each rounded as the x87 would before the store narrows
      // to float, so merging them could change the last bit.
      double v = c.fprec_mul(static_cast<double>(ldf32(guest_data::RandomRateSpanB)), r);
      v = c.fprec(static_cast<double>(ldf32(guest_data::Float_30E270)) + v);
      stf32(pulse, static_cast<float>(v));
    }
  } else {
    stf32(pulse, ldf32(pulse) - ldf32(self + Entity322A70::kFall));
    if (ldf32(pulse) < ldf32(guest_data::FloatZero)) stf32(pulse, 0.0f);
  }
  // The list holds 32-bit words, so the pulse is passed as its float bits and not converted to an
  // integer.
  world_object_send_value(c, site(2), ld32(pulse), [&](uint32_t ret, uint32_t list) {
    c.icall_this(ret, guest_addr::ListenerRegistry_NotifyAttachment, guest_data::ListenerRegistry, self, list,
                 kSwitchModelSlot, ModelParamPair::kAllMessages);
  });
  c.g_eax = 2;
  c.ret(0);
}

// Starts the gauge at level zero with default step and decay. The parameter block is a member
// built in place inside the entity, so its constructor receives an address within the object
// rather than a separate allocation.
GUEST_FUNCTION(0x162AB0, Entity322C58_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self + Entity322C58::kWord1028, 0);
  st32(self + Entity322C58::kWord1032, 0);
  st32(self, guest_data::Entity322C58_vtable);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + Entity322C58::kParams);
  st32(self + Entity322C58::kLevelCopy, 0);
  st32(self + Entity322C58::kLevel, 0);
  st32(self + Entity322C58::kStep, Entity322C58::kStepBits);
  st32(self + Entity322C58::kDecay, Entity322C58::kDecayBits);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x162B70, Entity322C58_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Entity322C58::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) c.call_this(site(2), Entity322C58_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x162BD0, Entity322C58_Create) { Entity322C58_New(); }

GUEST_FUNCTION(0x162B00, Entity322C58_GetTypeDescriptor) {
  c.g_eax = guest_data::Entity322C58_TypeDescriptor;
  c.ret(0);
}

// Reads the same two node fields as the switch, but here they become the step per interaction and
// the decay per update. A zero field, or no node at all, leaves the earlier rate in place.
GUEST_FUNCTION(0x1627C0, Entity322C58_LoadRates) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    float zero = ldf32(guest_data::FloatZero);
    if (!(ldf32(node + SwitchNode::kRise) == zero)) st32(self + Entity322C58::kStep, ld32(node + SwitchNode::kRise));
    if (!(ldf32(node + SwitchNode::kFall) == zero)) st32(self + Entity322C58::kDecay, ld32(node + SwitchNode::kFall));
  }
  c.ret(0);
}

GUEST_FUNCTION(0x162A60, Entity322C58_Setup) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    // Setup reports failure with -1 before touching anything, because the group mask call below
    // needs the scene object.
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, Entity322C58::kModelVariant, 0u, 0u, 0u, 1u);
  // The scene object is loaded again after the model call instead of being held in a local across
  // it.
  c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, ld32(self + RegisteredObject::kSceneObject),
               guest_data::AssetManager, kWorldObjectGroupMask);
  c.call_this(site(3), Entity322C58_LoadRates, self);
  c.icall_this(site(4), guest_addr::GameObject_SetFlags, self, kWorldObjectFlags);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x1626F0, Entity322C58_AddStepOnInteraction) {
  uint32_t self = c.g_ecx;
  if ((ld32(c.arg(0) + InteractionRecord::kCategory) & kGaugeRaise) != 0)
    stf32(self + Entity322C58::kLevel, ldf32(self + Entity322C58::kStep) + ldf32(self + Entity322C58::kLevel));
  c.g_eax = 1;
  c.ret(4);
}

GUEST_FUNCTION(0x162E40, Entity322C58_ReverseOnInteraction) {
  uint32_t self = c.g_ecx;
  // Setting the sign bit makes the step negative and does not toggle it: 0.15 becomes -0.15, and a
  // repeat leaves -0.15. Later raising interactions then lower the level.
  if ((ld32(c.arg(0) + InteractionRecord::kCategory) & kGaugeReverse) == kGaugeReverse)
    st32(self + Entity322C58::kStep, ld32(self + Entity322C58::kStep) | kGaugeSignBit);
  c.g_eax = 1;
  c.ret(4);
}

// Applies the decay first and clamps afterwards, then stores the result twice and sends the copy
// to all attachments. The two virtual calls come last, when both fields already hold the new
// level.
GUEST_FUNCTION(0x162BE0, Entity322C58_Update) {
  uint32_t self = c.g_ecx;
  uint32_t level = self + Entity322C58::kLevel;
  stf32(level, ldf32(level) - ldf32(self + Entity322C58::kDecay));
  float l = ldf32(level);
  float top = ldf32(guest_data::FloatOne);
  float zero = ldf32(guest_data::FloatZero);
  float v;
  // A level of 1.005 with decay 0.005 lands on the top, while 1.004 gives 0.999. The negated
  // comparison matters for NaN, which passes through as it is; writing l > zero would turn it into
  // zero.
  if (l >= top) v = top;
  else if (!(l <= zero)) v = l;
  else v = zero;
  stf32(level, v);
  stf32(self + Entity322C58::kLevelCopy, v);
  world_object_send_value(c, site(1), ld32(self + Entity322C58::kLevelCopy), [&](uint32_t ret, uint32_t list) {
    c.icall_this(ret, guest_addr::ListenerRegistry_NotifyAllAttachments, guest_data::ListenerRegistry, self, list,
                 ModelParamPair::kAllMessages);
  });
  // Each handle gates its own slot independently, so either call can happen without the other.
  if (ld32(self + GameObject::kHandle1000) != 0) c.vcall(site(7), self, kGaugeSlot80);
  if (ld32(self + GameObject::kAttachmentHandle) != 0) c.vcall(site(8), self, kGaugeSlot82);
  c.g_eax = 2;
  c.ret(0);
}
