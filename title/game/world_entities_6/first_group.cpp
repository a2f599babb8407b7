// The first class group of the range: the factories of four game-object classes, the extending
// piston, the dial and the plain model object, with their type-descriptor getters.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

namespace Piston = WorldEntity32E500;
namespace Dial = WorldEntity32E6E8;

// The states follow one another in a ring: a trigger message starts 0 to 1, and Update makes the
// steps 1 to 2, 2 to 3 and 3 to 0.
constexpr uint32_t kPistonIdle = 0;
constexpr uint32_t kPistonExtending = 1;
constexpr uint32_t kPistonHolding = 2;
constexpr uint32_t kPistonRetracting = 3;
constexpr uint32_t kPistonHoldBits = 0x3DCCCCCD;  // 0.1 s at full reach
constexpr uint32_t kPistonRestBits = 0x40000000;  // 2.0 s after a retraction
// These are the float bits of the defaults: 1.0 added per update, 0.5 taken off per update and a
// reach of 9.0. A full stroke then takes 9 updates out and 18 back.
constexpr uint32_t kPistonExtendBits = 0x3F800000;
constexpr uint32_t kPistonRetractBits = 0x3F000000;
constexpr uint32_t kPistonReachBits = 0x41100000;
constexpr uint32_t kFirstGroupOneBits = 0x3F800000;

// Sets EAX and returns with no stack arguments popped, which is all that a getter needs.
void first_group_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

// MemAlloc(size, 0) inside the compiler's exception frame; on success the construction runs with
// the frame's state 0. EAX = the object or 0.
template <class Construct>
void first_group_create(GuestContext& c, GuestSite site, uint32_t handler, uint32_t size,
                        Construct construct) {
  // The exception frame is linked before the allocation and unlinked on both paths. The construct
  // callback makes its own call at site(2), as site(1) belongs to the allocation. It must return
  // the object address, which becomes the result.
  uint32_t eh = guest_eh_link(c, handler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  // Stays 0 when the allocation gives no block, so callers have to test for null.
  uint32_t result = 0;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    result = construct(block);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = result;
  c.ret(0);
}

// Takes the seconds as float bits, so 0x3DCCCCCD arms 0.1 s. The current game clock is stored
// along with them.
void arm_first_group_timer(uint32_t timer, uint32_t seconds_bits) {
  st32(timer + CountdownTimer::kRemaining, seconds_bits);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

// --- type descriptors ----------------------------------------------------------------------------

GUEST_FUNCTION(0x187F20, GetTypeDescriptor32DF64) { first_group_answer(c, guest_data::TypeDescriptor32DF64); }
// The getters return the address of the descriptor, not its contents.
GUEST_FUNCTION(0x187F30, GetTypeDescriptor32DF84) { first_group_answer(c, guest_data::TypeDescriptor32DF84); }
GUEST_FUNCTION(0x188620, GetTypeDescriptor32E4AC) { first_group_answer(c, guest_data::TypeDescriptor32E4AC); }
GUEST_FUNCTION(0x188630, GetTypeDescriptor32E4CC) { first_group_answer(c, guest_data::TypeDescriptor32E4CC); }
GUEST_FUNCTION(0x1886B0, GetTypeDescriptor32E4BC) { first_group_answer(c, guest_data::TypeDescriptor32E4BC); }

// --- factories -----------------------------------------------------------------------------------

GUEST_FUNCTION(0x187F40, WorldEntity3090E0_Create) {
  // The constructor's EAX is handed back as the object, so this factory relies on that constructor
  // returning its own address.
  first_group_create(c, site, guest_addr::WorldEntityFactoryA_ExceptionHandler, 1232u,
                     [&](uint32_t block) {
                       c.icall_this(site(2), guest_addr::TrackerObject_Construct, block);
                       return c.g_eax;
                     });
}
// The stub runs the factory in its own guest frame. The factory makes the only return, and its EAX
// reaches the caller.
GUEST_FUNCTION(0x187FA0, WorldEntity3090E0_CreateStub) { WorldEntity3090E0_Create(); }

GUEST_FUNCTION(0x187FB0, WorldEntity32DFD8_Create) {
  namespace E = WorldEntity32DFD8;
  // Here the lambda returns the block itself, because EAX after the base constructor is not used.
  first_group_create(c, site, guest_addr::WorldEntityFactoryA_ExceptionHandler, E::kSize,
                     [&](uint32_t block) {
                       c.icall_this(site(2), guest_addr::GameObject_Construct, block);
                       // The vtable is stored after the base constructor has run, so whatever that
                       // wrote at offset 0 is replaced by this class's table.
                       st32(block, guest_data::WorldEntity32DFD8_vtable);
                       st32(block + E::kTimer + CountdownTimer::kRemaining, 0);
                       st32(block + E::kTimer + CountdownTimer::kLastClock,
                            ld32(guest_data::GameClock));
                       // The word starts with all bits set, not at zero like the timer's remaining
                       // time.
                       st32(block + E::kWord1024, 0xFFFFFFFFu);
                       st32(block + E::kTimer + CountdownTimer::kRemaining, 0);
                       return block;
                     });
}
GUEST_FUNCTION(0x188050, WorldEntity32DFD8_CreateStub) { WorldEntity32DFD8_Create(); }

GUEST_FUNCTION(0x188060, WorldEntity3092C8_Create) {
  // Nothing is added to what the constructor sets up, so the object is exactly what
  // LinkedTimerObject_Construct leaves.
  first_group_create(c, site, guest_addr::WorldEntityFactoryA_ExceptionHandler, 1056u,
                     [&](uint32_t block) {
                       c.icall_this(site(2), guest_addr::LinkedTimerObject_Construct, block);
                       return c.g_eax;
                     });
}
GUEST_FUNCTION(0x1880C0, WorldEntity3092C8_CreateStub) { WorldEntity3092C8_Create(); }

GUEST_FUNCTION(0x1880D0, WorldEntity32E1C0_Create) {
  namespace E = WorldEntity32E1C0;
  first_group_create(c, site, guest_addr::WorldEntityFactoryA_ExceptionHandler, E::kSize,
                     [&](uint32_t block) {
                       c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Construct, block);
                       st32(block, guest_data::WorldEntity32E1C0_vtable);
                       // Both model ids are written after the base constructor so that they
                       // override any values it may have put there.
                       st32(block + GameObject::kModelVariantId, E::kModelVariant);
                       st32(block + GameObject::kModelTypeId, E::kModelType);
                       return block;
                     });
}
GUEST_FUNCTION(0x188150, WorldEntity32E1C0_CreateStub) { WorldEntity32E1C0_Create(); }

// --- the extending piston ------------------------------------------------------------------------

// thiscall (message, parameter), pops 8: message 1 starts an extension from rest; every message
// is passed on to the listener of resource slot 0.
GUEST_FUNCTION(0x188160, WorldEntity32E500_HandleMessage) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  // A trigger that arrives while the piston is moving or holding does not restart it, but the
  // message is still passed on below.
  if (message == Piston::kTrigger && ld32(self + Piston::kState) == kPistonIdle) {
    st32(self + Piston::kState, kPistonExtending);
  }
  // The arguments are pushed last to first, so the callee sees self, message and 0, with the
  // registry in ECX. The incoming parameter is not forwarded; a 0 takes its place.
  c.g_ecx = guest_data::ListenerRegistry;
  c.push(0u);
  c.push(message);
  c.push(self);
  c.icall(site(1), guest_addr::ListenerRegistry_NotifySlot);
  c.ret(8);
}

GUEST_FUNCTION(0x188290, WorldEntity32E500_Init) {
  uint32_t self = c.g_ecx;
  // Without a scene object nothing is changed and the result is -1. On success it is 2.
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // The transform is saved first, before the model is attached.
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::GameObject_AttachModelResource, self, Piston::kModelVariant, 0u,
               0u, 0u, 1u);
  // The pointer is read and tested again because the two calls above ran in between.
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 Piston::kGroupMask);
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    uint32_t reach = ld32(node + EntityClassParams::kWord52);
    // The test is on the raw word: zero bits mean that the parameter is not given, and the
    // constructor's value stays. With all three words zero the piston keeps reach 9.0 and steps
    // 1.0 and 0.5.
    if (reach != 0) st32(self + Piston::kReach, reach);
    uint32_t extend = ld32(node + EntityClassParams::kWord56);
    if (extend != 0) st32(self + Piston::kExtendStep, extend);
    uint32_t retract = ld32(node + EntityClassParams::kWord60);
    if (retract != 0) st32(self + Piston::kRetractStep, retract);
  }
  // Slot 37 runs after the parameters are in place but before the sign of the reach is taken off,
  // so it can still see a negative reach.
  c.vcall(site(4), self, EntitySlots::kSlot37, 0u, 0u);
  float reach = ldf32(self + Piston::kReach);
  // Update counts the extension up from zero and compares it with the reach, so the reach must not
  // be negative. A parameter of -6.0 is stored as reach 6.0 with the direction word set to 1.
  if (reach < ldf32(guest_data::FloatZero)) {
    st32(self + Piston::kDirection, 1);
    stf32(self + Piston::kReach, -reach);
  }
  // This class's constructor does not write the state, so this store is what puts the piston at
  // rest, ready for a trigger.
  st32(self + Piston::kState, kPistonIdle);
  c.g_eax = 2;
  c.ret(0);
}

// Runs one step of the stroke per call, so the speed depends on how often it is called, while the
// hold is timed by the clock. The idle state falls past all branches and just places the object
// again.
GUEST_FUNCTION(0x188360, WorldEntity32E500_Update) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + Piston::kState);
  float zero = ldf32(guest_data::FloatZero);
  if (state == kPistonExtending) {
    if (ldf32(self + Piston::kExtension) < ldf32(self + Piston::kReach)) {
      stf32(self + Piston::kExtension,
            ldf32(self + Piston::kExtension) + ldf32(self + Piston::kExtendStep));
    }
    // Tested after the step, so the last step and the change of state happen in the same update.
    // An extension of 8.5 with step 1.0 becomes 9.5 and is cut back to the reach of 9.0.
    if (ldf32(self + Piston::kExtension) >= ldf32(self + Piston::kReach)) {
      st32(self + Piston::kExtension, ld32(self + Piston::kReach));
      st32(self + Piston::kState, kPistonHolding);
      // The timer has to be armed as the state changes, since the holding branch does nothing but
      // wait for it.
      arm_first_group_timer(self + Piston::kTimer, kPistonHoldBits);
      c.icall_cdecl(site(1), guest_addr::Sound_StartAtObject, Piston::kSoundFullReach,
                    ld32(self + RegisteredObject::kSceneObject));
    }
    // The touch test belongs to the extending branch, so a character is hit while the piston moves
    // out, including the update in which it reaches full length. Holding and retracting do not
    // test for contact.
    GuestLocal record(c, PushEventRecord::kSize);
    // These two words are preset before the record is handed to the touch test.
    st32(record.addr() + PushEventRecord::kWord56, 0xFFFFFFFFu);
    st32(record.addr() + PushEventRecord::kWord68, 0);
    c.icall_cdecl(site(2), guest_addr::Object_TouchesActiveCharacter,
                  ld32(self + RegisteredObject::kSceneObject), record.addr());
    if (c.al() != 0) {
      // The value returned by slot 32 is saved at once, because later calls overwrite EAX. It goes
      // to the character as the last argument of the hit.
      c.vcall(site(3), self, EntitySlots::kSlot32, 1u);
      uint32_t word = c.g_eax;
      // Without an active character there is nobody to pass the hit to (the title would call
      // through a null object here).
      uint32_t character = ld32(guest_data::ActiveCharacter);
      if (character != 0) {
        // The record lives on the guest stack until the end of this branch, so the pointer into
        // its body is valid during the call.
        c.vcall(site(4), character, EntitySlots::kCharacterHit, Piston::kHitMessage, 0u, 1u,
                record.addr() + PushEventRecord::kBody, word);
      }
    }
  } else if (state == kPistonHolding) {
    c.icall_this(site(5), guest_addr::CountdownTimer_Update, self + Piston::kTimer);
    // The whole low byte must equal 1 here, which is stricter than a test for nonzero.
    if (c.al() == 1) st32(self + Piston::kState, kPistonRetracting);
  } else if (state == kPistonRetracting) {
    if (ldf32(self + Piston::kExtension) > zero) {
      stf32(self + Piston::kExtension,
            ldf32(self + Piston::kExtension) - ldf32(self + Piston::kRetractStep));
    }
    // Catches overshoot: an extension of 0.25 less a step of 0.5 gives -0.25, which is set to
    // exactly 0. The next stroke therefore starts from zero.
    if (ldf32(self + Piston::kExtension) <= zero) {
      stf32(self + Piston::kExtension, 0.0f);
      st32(self + Piston::kState, kPistonIdle);
      arm_first_group_timer(self + Piston::kTimer, kPistonRestBits);
    }
  }
  // Done in each state, after the extension has been settled for this update. The float is passed
  // as its raw 32-bit word.
  c.icall_this(site(6), guest_addr::PlaceAlongLocalY, self, ld32(self + Piston::kExtension));
  c.g_eax = 2;
  c.ret(0);
}

// Fills in a working default stroke, which Init may later replace from the resource node. Returns
// the object in EAX, and the factory below depends on that.
GUEST_FUNCTION(0x1885C0, WorldEntity32E500_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::WorldEntity32E500_vtable);
  arm_first_group_timer(self + Piston::kTimer, 0);
  st32(self + Piston::kExtension, 0);
  st32(self + Piston::kTimer + CountdownTimer::kRemaining, 0);
  // Init only ever sets this word to 1, so the zero for a positive reach has to come from here.
  st32(self + Piston::kDirection, 0);
  st32(self + Piston::kExtendStep, kPistonExtendBits);
  st32(self + Piston::kRetractStep, kPistonRetractBits);
  st32(self + Piston::kReach, kPistonReachBits);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x188640, WorldEntity32E500_Create) {
  // Uses the constructor above for the whole setup, so a change to the defaults belongs there and
  // not in the factory.
  first_group_create(c, site, guest_addr::WorldEntityFactoryB_ExceptionHandler, Piston::kSize,
                     [&](uint32_t block) {
                       c.call_this(site(2), WorldEntity32E500_Construct, block);
                       return c.g_eax;
                     });
}
GUEST_FUNCTION(0x1886A0, WorldEntity32E500_CreateStub) { WorldEntity32E500_Create(); }

// --- the dial and the plain model object ---------------------------------------------------------

GUEST_FUNCTION(0x188190, WorldEntity32E8D0_Init) {
  namespace E = WorldEntity32E8D0;
  uint32_t self = c.g_ecx;
  // The object must have a scene before anything else is done. The later mask call takes the scene
  // pointer without a second test.
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // The order is snapshot, attach, mask. The mask is applied to the scene object once the attach
  // call has returned.
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::GameObject_AttachModelResource, self, E::kModelVariant, 0u, 0u,
               0u, 1u);
  c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask,
               ld32(self + RegisteredObject::kSceneObject), guest_data::AssetManager, E::kGroupMask);
  c.g_eax = 2;
  c.ret(0);
}

// The needle (the second attachment of the scene object) shows the value between the start and
// the end angle: start - ((value - base) / range) x (end - start).
GUEST_FUNCTION(0x1881D0, WorldEntity32E6E8_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Links point at the list node inside an attachment, so kListNode is subtracted to get its
  // start. Each link is tested first, because a null link less the offset would look like a valid
  // address. With fewer than two attachments the needle stays 0 and nothing is drawn differently.
  uint32_t first_node = scene != 0 ? ld32(scene + SceneObject::kAttachHead) : 0;
  uint32_t first = first_node != 0 ? first_node - TreeNode::kListNode : 0;
  uint32_t second_node = first != 0 ? ld32(first + TreeNode::kNext) : 0;
  uint32_t needle = second_node != 0 ? second_node - TreeNode::kListNode : 0;
  if (needle != 0) {
    uint32_t rot = needle + SceneNode::kRotation;
    // The other three components are carried as raw words and written back unchanged. The angle
    // goes into Z alone.
    uint32_t pitch = ld32(rot + Vec4::kX), yaw = ld32(rot + Vec4::kY), w = ld32(rot + Vec4::kW);
    // The steps stay on the x87 stack until the angle is stored, each rounded as the precision
    // control says.
    double start = ldf32(self + Dial::kStartAngle);
    // With base 0, range 1.0, start 0 and an end angle of 90, a value of 0.25 gives 0 - 0.25 * 90
    // = -22.5. The steps must stay separate and in this order, as merging them could change the
    // rounding.
    double diff = c.fprec(static_cast<double>(ldf32(self + Dial::kValue)) - ldf32(self + Dial::kBase));
    // The range is the divisor and must not be zero. The factory sets it to 1.0.
    double quotient = c.fprec(diff / ldf32(self + Dial::kRange));
    double sweep = c.fprec(static_cast<double>(ldf32(self + Dial::kEndAngle)) - start);
    double product = c.fprec(quotient * sweep);
    float angle = static_cast<float>(c.fprec(start - product));
    st32(rot + Vec4::kX, pitch);
    st32(rot + Vec4::kY, yaw);
    stf32(rot + Vec4::kZ, angle);
    st32(rot + Vec4::kW, w);
    // Cleared after the rotation has been written, so the needle's world state no longer counts as
    // valid.
    st8(needle + SceneNode::kWorldValid, 0);
  }
  c.g_eax = 2;
  c.ret(0);
}

// thiscall (message, parameter), pops 8: a parameter record carries the new value; the message
// goes on to every attachment slot.
GUEST_FUNCTION(0x188260, WorldEntity32E6E8_HandleMessage) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0), parameter = c.arg(1);
  // A null parameter leaves the value as it was, and the message is still forwarded. Otherwise two
  // loads are needed: the parameter holds a pointer to the record, and the record holds the value.
  // The needle itself moves at the next Update.
  if (parameter != 0) {
    st32(self + Dial::kValue, ld32(ld32(parameter + Dial::kMessageRecord) + Dial::kMessageValue));
  }
  // Here the parameter comes before the message, the reverse of the order in which this method
  // received them.
  c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyAllAttachments,
               guest_data::ListenerRegistry, self, parameter, message);
  c.ret(8);
}

GUEST_FUNCTION(0x1884F0, WorldEntity32E6E8_Init) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, Dial::kModelVariant, 0u,
               0u, 0u, 1u);
  // The attach result is kept because the needle is created from that model's package. Without a
  // model, or if no needle can be made, the method still goes on to the mask and slot 37 and
  // returns 2.
  uint32_t model = c.g_eax;
  if (model != 0) {
    c.icall_cdecl(site(2), guest_addr::CreateItemForTypedRecord, ld32(model + Dial::kModelPackage),
                  Dial::kNeedleId);
    uint32_t needle = c.g_eax;
    if (needle != 0) {
      // Update expects the needle as the second attachment, so the model has to be attached before
      // it.
      c.icall_this(site(3), guest_addr::SceneObject_Attach,
                   ld32(self + RegisteredObject::kSceneObject), needle);
      // All four components are cleared, W included, which puts the needle at the origin of its
      // parent.
      uint32_t pos = needle + SceneNode::kPosition;
      st32(pos + Vec4::kX, 0);
      st32(pos + Vec4::kY, 0);
      st32(pos + Vec4::kZ, 0);
      st32(pos + Vec4::kW, 0);
      st8(needle + SceneNode::kRotationMode, Dial::kNeedleRotationMode);
      st8(needle + SceneNode::kWorldValid, 0);
      {
        // The zero vector lives in guest memory because the callee takes an address. The inner
        // block releases it as soon as the call is done.
        GuestLocal zero(c, Vec4::kSize);
        guest_fill32(zero.addr(), 0, 4);
        c.icall_this(site(4), guest_addr::SceneObject_SetVector216, needle, zero.addr());
      }
      st8(needle + SceneNode::kTransformFlags, Dial::kNeedleTransformFlags);
      // Only bit 0 is added, and the other flags of the node are kept. The transform flags above
      // are overwritten as a whole.
      st8(needle + TreeNode::kFlags, ld8(needle + TreeNode::kFlags) | 1u);
      st8(needle + SceneNode::kWorldValid, 0);
    }
  }
  // Comes after the needle has been attached, so the scene object is complete when the mask is
  // set.
  c.icall_this(site(5), guest_addr::SceneObject_SetGroupMask,
               ld32(self + RegisteredObject::kSceneObject), guest_data::AssetManager,
               Dial::kGroupMask);
  c.vcall(site(6), self, EntitySlots::kSlot37, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x1886C0, WorldEntity32E6E8_Create) {
  first_group_create(c, site, guest_addr::WorldEntityFactoryB_ExceptionHandler, Dial::kSize,
                     [&](uint32_t block) {
                       c.icall_this(site(2), guest_addr::GameObject_Construct, block);
                       // Value, base and start angle are zero, so a new dial shows its start angle
                       // until a message brings a value.
                       st32(block + Dial::kValue, 0);
                       st32(block + Dial::kBase, 0);
                       st32(block + Dial::kStartAngle, 0);
                       st32(block, guest_data::WorldEntity32E6E8_vtable);
                       // A range of 1.0 makes the division in Update well defined from the start,
                       // and a value between 0 and 1 then sweeps the whole scale.
                       st32(block + Dial::kRange, kFirstGroupOneBits);
                       st32(block + Dial::kEndAngle, Dial::kEndAngleBits);
                       return block;
                     });
}
GUEST_FUNCTION(0x188750, WorldEntity32E6E8_CreateStub) { WorldEntity32E6E8_Create(); }

GUEST_FUNCTION(0x188760, WorldEntity32E8D0_Create) {
  // Beyond the base constructor only the vtable is set. The model is attached later by Init.
  first_group_create(c, site, guest_addr::WorldEntityFactoryB_ExceptionHandler,
                     WorldEntity32E8D0::kSize, [&](uint32_t block) {
                       c.icall_this(site(2), guest_addr::GameObject_Construct, block);
                       st32(block, guest_data::WorldEntity32E8D0_vtable);
                       return block;
                     });
}
GUEST_FUNCTION(0x1887D0, WorldEntity32E8D0_CreateStub) { WorldEntity32E8D0_Create(); }
