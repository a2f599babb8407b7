// The hand-off object, which replaces itself by a collectible item and watches it, and the blast
// object that rests, is held, flies when launched and blasts when triggered.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/world_entities_2/entity_324e50.h"

namespace {

namespace HandoffLayout {
inline constexpr uint32_t kHanded = 1252;     // the handed-off item, or 0
inline constexpr uint32_t kPoint = 1256;      // Vec4
// The point is the last field: 1256 + 16 = 1272. The size goes to the allocator, so a new field
// must raise it.
inline constexpr uint32_t kSize = 1272;
inline constexpr uint32_t kItemBlocked = 1080;  // the item's byte: its update answers -1
inline constexpr uint32_t kFlagHanded = 0x4;
inline constexpr uint32_t kFlagFinished = 0x8;
// Counted in bits. The two flags above, bits 2 and 3, fall within these 14 and so are serialized.
inline constexpr uint32_t kSavedFlags = 14;
}  // namespace HandoffLayout

namespace BlastLayout {
inline constexpr uint32_t kModelType = 1020;
inline constexpr uint32_t kFlags = 1024;
inline constexpr uint32_t kState = 1028;
inline constexpr uint32_t kNearRadius = 1032;
inline constexpr uint32_t kVariant = 1036;
inline constexpr uint32_t kBlastRadius = 1040;
inline constexpr uint32_t kLinkA = 1044;
inline constexpr uint32_t kLinkB = 1048;
inline constexpr uint32_t kFlightTime = 1052;
inline constexpr uint32_t kVelocity = 1056;   // Vec4
// The velocity ends the object, 1056 + 16 = 1072, which is also the number of bytes the factory
// allocates.
inline constexpr uint32_t kSize = 1072;
}  // namespace BlastLayout

// The blast object's parameter record words.
namespace BlastNode {
inline constexpr uint32_t kModelType = 40;
inline constexpr uint32_t kNearRadius = 52;
inline constexpr uint32_t kVariant = 56;
inline constexpr uint32_t kBlastRadius = 60;
inline constexpr uint32_t kOwner = 168;
inline constexpr uint32_t kOwnerType = 220;   // word of the owner
inline constexpr uint32_t kSlotState = 15;
}  // namespace BlastNode

namespace HL = HandoffLayout;
namespace BK = BlastLayout;

constexpr uint32_t kHandoffPoint = 0x10000024u;
constexpr uint32_t kHandoffQueryFlags = 16;
constexpr uint32_t kHandoffQuerySize = 48;
constexpr uint32_t kHandoffKey = 0x4200004Du;
constexpr uint32_t kHandoffState = 11;
constexpr uint32_t kHandoffLinkBits = 0x20;
constexpr uint32_t kSlotHandedStep = 139;
// The states set here are 0 at rest, 2 to blast on the next update, 3 held and 4 flying.
constexpr uint32_t kBlastStateBlast = 2;
constexpr uint32_t kBlastStateHeld = 3;
constexpr uint32_t kBlastStateFlying = 4;
constexpr float kBlastDefaultRadius = 5.0f;
constexpr uint32_t kBlastEventEnd = 0x16000004u;
constexpr uint32_t kBlastEventNear = 0x16000024u;
constexpr uint32_t kBlastMessageId = 12;
constexpr uint32_t kBlastRecordResult = 60;
constexpr uint32_t kBlastEffectKind = 0x01000040u;
constexpr uint32_t kBlastEffectType = 0x04000068u;
constexpr uint32_t kSlotBlastValue = 32;
constexpr uint32_t kSlotCharacterBlast = 122;
constexpr uint32_t kBlastHitKind = 32;
constexpr float kBlastPush = 10.0f;

// Hands the constant back on the x87 stack, as a guest function returning a float does; EAX is
// left alone.
void handoff_tuning(GuestContext& c, uint32_t constant) {
  c.fpush(static_cast<double>(ldf32(constant)));
  c.ret(0);
}

template <class Construct>
void handoff_create(GuestContext& c, GuestSite site, uint32_t handler, uint32_t size, Construct construct) {
  // The exception frame is linked before the allocation and unlinked on both outcomes. State 0 is
  // entered only once a block exists, so it covers just the constructor.
  uint32_t eh = guest_eh_link(c, handler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    construct(block);
  }
  guest_eh_unlink(c, eh);
  // Answers the block noted before construction, so whatever the constructor left in EAX does not
  // matter. A failed allocation skips the constructor and answers 0.
  c.g_eax = block;
  c.ret(0);
}

// Looks up an object by id. Links are stored as ids and not as addresses, and the callers take 0
// to mean that no such object was found; they also skip the lookup for an id of 0.
uint32_t blast_find(GuestContext& c, uint32_t ret, uint32_t id) {
  c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
  return c.g_eax;
}

}  // namespace

GUEST_FUNCTION(0x16DF30, HandoffObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::PathWalker_Construct, self);
  // Written after the base constructor so that this class's table is the one that stays.
  st32(self, guest_data::HandoffObject_vtable);
  guest_copy(self + HL::kPoint, guest_data::DefaultOrientation, Vec4::kSize);
  // The destructor and WatchHandedOff both test this pointer, so it must start as 0.
  st32(self + HL::kHanded, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x16E0C0, HandoffObject_Create) {
  handoff_create(c, site, guest_addr::HandoffObjectFactory_Unwind, HL::kSize,
                 [&](uint32_t b) { c.call_this(site(2), HandoffObject_Construct, b); });
}
// The called factory performs the guest return itself, so the stub must not add another.
GUEST_FUNCTION(0x16E120, HandoffObject_CreateStub) { HandoffObject_Create(); }

// If the item is still being watched, its blocked byte is set, which makes its update answer -1,
// and the link is dropped. After WatchHandedOff has cleared the link, the item is left alone.
GUEST_FUNCTION(0x16DD60, HandoffObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::HandoffObject_vtable);
  uint32_t handed = ld32(self + HL::kHanded);
  if (handed != 0) {
    st8(handed + HL::kItemBlocked, 1);
    st32(self + HL::kHanded, 0);
  }
  c.g_ecx = self;
  // A tail jump: the base destructor returns straight to this function's caller and expects the
  // object in ECX, so nothing can follow it.
  c.ijump(guest_addr::PathWalker_Destruct);
}

GUEST_FUNCTION(0x16DF80, HandoffObject_DeletingDestructor) { deleting_dtor(c, site, HandoffObject_Destruct); }

GUEST_FUNCTION(0x16DDB0, HandoffObject_GetDescriptor) {
  c.g_eax = guest_data::HandoffObject_TypeDescriptor;
  c.ret(0);
}

// HandOff sets state 11, so the answer turns to 0 once the object has been replaced. The single
// argument is popped unread.
GUEST_FUNCTION(0x16DD90, HandoffObject_StateAtMost10) {
  c.g_eax = ld32(c.g_ecx + PlacedObject2::kState) <= 10 ? 1 : 0;
  c.ret(4);
}

GUEST_FUNCTION(0x16DEE0, HandoffObject_StepHandedOff) {
  uint32_t self = c.g_ecx;
  // The virtual step runs only after a hand-off, and its own answer is replaced by 2.
  if ((ld32(self + PlacedObject2::kFlags) & HL::kFlagHanded) != 0) c.vcall(site(1), self, kSlotHandedStep);
  c.g_eax = 2;
  c.ret(0);
}

// Reports the end just once: when the item reaches state 6 or above, the finished flag is set, the
// link is dropped and the answer is -1. Later calls find no link and answer 2, as they do when no
// item was spawned.
GUEST_FUNCTION(0x16DF00, HandoffObject_WatchHandedOff) {
  uint32_t self = c.g_ecx;
  uint32_t handed = ld32(self + HL::kHanded);
  if (handed != 0 && ld32(handed + PlacedObject2::kState) >= 6) {
    st32(self + PlacedObject2::kFlags, ld32(self + PlacedObject2::kFlags) | HL::kFlagFinished);
    st32(self + HL::kHanded, 0);
    c.g_eax = 0xFFFFFFFFu;
  } else {
    c.g_eax = 2;
  }
  c.ret(0);
}

// Spawns the collectible at the stored point, takes the object's own model and attachments away
// and marks it as vanished. StepHandedOff, WatchHandedOff and StateAtMost10 then work from the
// flag, pointer and state left here.
GUEST_FUNCTION(0x16DFA0, HandoffObject_HandOff) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Taken before the spawn, so that the model removed below is the one the object had on entry.
  uint32_t item = game_scene_first_attachment(scene);
  // The flag and the point are serialized together, so an object that already carries the flag
  // keeps its stored point and is not queried again. On a first hand-off with no point found,
  // kPoint also keeps its earlier value.
  if ((ld32(self + PlacedObject2::kFlags) & HL::kFlagHanded) == 0) {
    GuestLocal block(c, kHandoffQuerySize, 4);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, kHandoffPoint, block.addr(),
                 kHandoffQueryFlags, 0u);
    if (c.g_eax != 0) guest_copy(self + HL::kPoint, block.addr(), Vec4::kSize);
  }
  c.icall_cdecl(site(2), guest_addr::CollectibleItem_SpawnKeyed, self + HL::kPoint, 1u, 4u, kHandoffKey, 0.0f, 0u);
  st32(self + HL::kHanded, c.g_eax);
  if (item != 0) c.icall_this(site(3), guest_addr::SceneObject_DestroyAttachment, scene, item);
  c.icall_this(site(4), guest_addr::GameObject_SetLinkedWordBits, self, kHandoffLinkBits);
  // Read again because the calls above may have changed the object; the group bits are cleared
  // only if a scene object is still there.
  scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(5), guest_addr::SceneObject_ClearGroupBits, scene, guest_data::AssetManager, 1u);
  c.icall_this(site(6), guest_addr::GameObject_RemoveAttachment, self);
  st8(self + PlacedObject2::kMode848, ld8(self + PlacedObject2::kMode848) | PlacedObject2::kModeVanished);
  // OR keeps the other flag bits, which share this word.
  st32(self + PlacedObject2::kFlags, ld32(self + PlacedObject2::kFlags) | HL::kFlagHanded);
  st32(self + PlacedObject2::kState, kHandoffState);
  c.g_eax = 2;
  c.ret(0);
}

// Without a resource node nothing is passed to the stream. Otherwise 14 flag bits come first and
// then the 128 bits of the point, 142 in all. The order and widths form the stored layout, and the
// pointer to the item is not part of it.
GUEST_FUNCTION(0x16E080, HandoffObject_Serialize) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kResourceNode) != 0) {
    c.icall_std(site(1), guest_addr::GetBitStream);
    c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, HL::kSavedFlags, self + PlacedObject2::kFlags);
    // The stream is fetched again because the first serialize call may have overwritten EAX.
    c.icall_std(site(3), guest_addr::GetBitStream);
    c.icall_this(site(4), guest_addr::BitStream_Serialize128, c.g_eax, self + HL::kPoint);
  }
  c.ret(0);
}

// The eighteen tuning constants of the class.
GUEST_FUNCTION(0x16DDC0, HandoffObject_GetTuning00) { handoff_tuning(c, guest_data::HandoffObject_Tuning00); }
GUEST_FUNCTION(0x16DDD0, HandoffObject_GetTuning01) { handoff_tuning(c, guest_data::HandoffObject_Tuning01); }
GUEST_FUNCTION(0x16DDE0, HandoffObject_GetTuning02) { handoff_tuning(c, guest_data::HandoffObject_Tuning02); }
GUEST_FUNCTION(0x16DDF0, HandoffObject_GetTuning03) { handoff_tuning(c, guest_data::HandoffObject_Tuning03); }
GUEST_FUNCTION(0x16DE00, HandoffObject_GetTuning04) { handoff_tuning(c, guest_data::HandoffObject_Tuning04); }
GUEST_FUNCTION(0x16DE10, HandoffObject_GetTuning05) { handoff_tuning(c, guest_data::HandoffObject_Tuning05); }
GUEST_FUNCTION(0x16DE20, HandoffObject_GetTuning06) { handoff_tuning(c, guest_data::HandoffObject_Tuning06); }
GUEST_FUNCTION(0x16DE30, HandoffObject_GetTuning07) { handoff_tuning(c, guest_data::HandoffObject_Tuning07); }
GUEST_FUNCTION(0x16DE40, HandoffObject_GetTuning08) { handoff_tuning(c, guest_data::HandoffObject_Tuning08); }
GUEST_FUNCTION(0x16DE50, HandoffObject_GetTuning09) { handoff_tuning(c, guest_data::HandoffObject_Tuning09); }
GUEST_FUNCTION(0x16DE60, HandoffObject_GetTuning10) { handoff_tuning(c, guest_data::HandoffObject_Tuning10); }
GUEST_FUNCTION(0x16DE70, HandoffObject_GetTuning11) { handoff_tuning(c, guest_data::HandoffObject_Tuning11); }
GUEST_FUNCTION(0x16DE80, HandoffObject_GetTuning12) { handoff_tuning(c, guest_data::HandoffObject_Tuning12); }
GUEST_FUNCTION(0x16DE90, HandoffObject_GetTuning13) { handoff_tuning(c, guest_data::HandoffObject_Tuning13); }
GUEST_FUNCTION(0x16DEA0, HandoffObject_GetTuning14) { handoff_tuning(c, guest_data::HandoffObject_Tuning14); }
GUEST_FUNCTION(0x16DEB0, HandoffObject_GetTuning15) { handoff_tuning(c, guest_data::HandoffObject_Tuning15); }
GUEST_FUNCTION(0x16DEC0, HandoffObject_GetTuning16) { handoff_tuning(c, guest_data::HandoffObject_Tuning16); }
GUEST_FUNCTION(0x16DED0, HandoffObject_GetTuning17) { handoff_tuning(c, guest_data::HandoffObject_Tuning17); }

GUEST_FUNCTION(0x16E7D0, BlastObject_Create) {
  handoff_create(c, site, guest_addr::BlastObjectFactory_Unwind, BK::kSize, [&](uint32_t b) {
    // Only the base constructor and the vtable are applied here. The object's own fields get their
    // values in BlastObject_Setup, which has to run before an update reads the state.
    c.icall_this(site(2), guest_addr::GameObject_Construct, b);
    st32(b, guest_data::BlastObject_vtable);
  });
}
GUEST_FUNCTION(0x16E840, BlastObject_CreateStub) { BlastObject_Create(); }

GUEST_FUNCTION(0x16E7C0, BlastObject_GetDescriptor) {
  c.g_eax = guest_data::BlastObject_TypeDescriptor;
  c.ret(0);
}

// Writes defaults first and then replaces them from the parameter record, so an object lacking a
// scene object or record still ends up with usable radii of 5, no links and the rest state. The
// velocity is not set here; Launch fills it before it switches to flying.
GUEST_FUNCTION(0x16E1E0, BlastObject_Setup) {
  uint32_t self = c.g_ecx;
  st32(self + BK::kModelType, 0);
  st32(self + BK::kFlightTime, 0);
  st32(self + BK::kFlags, 0);
  st32(self + BK::kState, 0);
  stf32(self + BK::kNearRadius, kBlastDefaultRadius);
  st32(self + BK::kVariant, 0);
  stf32(self + BK::kBlastRadius, kBlastDefaultRadius);
  st32(self + BK::kLinkA, 0);
  st32(self + BK::kLinkB, 0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0 && node != 0) {
    float half = ldf32(guest_data::FloatHalf);
    float near = ldf32(node + BlastNode::kNearRadius);
    // A radius below one half counts as not given: 0 or 0.3 becomes 5, while 0.5 is kept. The
    // blast radius follows the same rule.
    stf32(self + BK::kNearRadius, near < half ? kBlastDefaultRadius : near);
    uint32_t variant = ld32(node + BlastNode::kVariant);
    // Accepts only ids whose top byte, leaving out bit 31, is 0x04. 0x04000012 and 0x84000012 are
    // both kept unchanged, while 0x05000012 becomes 0.
    st32(self + BK::kVariant, (variant & 0x7F000000u) == 0x04000000u ? variant : 0);
    float blast = ldf32(node + BlastNode::kBlastRadius);
    stf32(self + BK::kBlastRadius, blast < half ? kBlastDefaultRadius : blast);
    uint32_t type = ld32(node + BlastNode::kModelType);
    // The owner is read only when the record names no type of its own, so its pointer matters in
    // that case alone.
    st32(self + BK::kModelType, type != 0 ? type : ld32(ld32(node + BlastNode::kOwner) + BlastNode::kOwnerType));
    c.icall_this(site(1), guest_addr::CreateModelForObject, ld32(self + RegisteredObject::kSceneObject), node);
  }
  // Read again after the model was created; the group mask is set even when there was no parameter
  // record.
  scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  c.g_eax = 2;
  c.ret(0);
}

// Starts from the state given by the resource node, not from the object's own state word. An
// answer of 3 becomes 4 if at least one linked object can still be found; the second link is
// looked up only when the first fails. Nothing is stored.
GUEST_FUNCTION(0x16E600, BlastObject_QueryState) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), ld32(self + RegisteredObject::kResourceNode), BlastNode::kSlotState);
  uint32_t r = c.g_eax;
  if (r == kBlastStateHeld) {
    bool held = (ld32(self + BK::kLinkA) != 0 && blast_find(c, site(2), ld32(self + BK::kLinkA)) != 0) ||
                (ld32(self + BK::kLinkB) != 0 && blast_find(c, site(3), ld32(self + BK::kLinkB)) != 0);
    r = held ? kBlastStateFlying : kBlastStateHeld;
  }
  c.g_eax = r;
  c.ret(0);
}

// Sends the value 2 to each linked object that can still be found. The ids stay in place, so a
// second call would notify the same objects again.
GUEST_FUNCTION(0x16E670, BlastObject_ReleaseLinks) {
  uint32_t self = c.g_ecx;
  uint32_t n = 1;
  for (uint32_t link : {BK::kLinkA, BK::kLinkB}) {
    uint32_t id = ld32(self + link);
    if (id != 0) {
      uint32_t o = blast_find(c, site(n), id);
      if (o != 0) c.icall_this(site(n + 1), guest_addr::AnchoredObject_Notify, o, 2u);
    }
    // Advances even for an empty link, so link A uses call sites 1 and 2 and link B sites 3 and 4
    // whatever was found.
    n += 2;
  }
  c.g_eax = 2;
  c.ret(0);
}

// The first id goes into link A, later ones into link B, and the answer is the id in link A.
// Adding 7 and then 9 gives A = 7, B = 9 and the answer 7 both times; a third id would replace the
// 9. The state becomes held each time, whatever it was.
GUEST_FUNCTION(0x16E1A0, BlastObject_AddLink) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  st32(self + BK::kState, kBlastStateHeld);
  uint32_t first = ld32(self + BK::kLinkA);
  if (first != 0) {
    st32(self + BK::kLinkB, id);
    c.g_eax = first;
  } else {
    st32(self + BK::kLinkA, id);
    c.g_eax = id;
  }
  c.ret(4);
}

// Only requests the blast; the effect and the hit on the character come from the next
// BlastObject_Update.
GUEST_FUNCTION(0x16E1D0, BlastObject_Trigger) {
  st32(c.g_ecx + BK::kState, kBlastStateBlast);
  c.ret(0);
}

// Like Trigger, but first sets bit 1 in the caller's record and keeps its other bits. Two
// arguments are popped although only the first is read.
GUEST_FUNCTION(0x16E140, BlastObject_MarkAndTrigger) {
  uint32_t record = c.arg(0);
  st32(record + kBlastRecordResult, ld32(record + kBlastRecordResult) | 2);
  st32(c.g_ecx + BK::kState, kBlastStateBlast);
  c.g_eax = 2;
  c.ret(8);
}

// The end event, or an id of -1, requests the blast and answers 0. The near event answers 2 until
// blast_proximity has set flag bit 0, and 0 after that. Other events answer 0 and change nothing.
GUEST_FUNCTION(0x16E160, BlastObject_HandleMessage) {
  uint32_t self = c.g_ecx;
  uint32_t e = ld32(c.arg(0) + kBlastMessageId);
  uint32_t result = 0;
  if (e == kBlastEventEnd || e == 0xFFFFFFFFu) {
    st32(self + BK::kState, kBlastStateBlast);
  } else if (e == kBlastEventNear) {
    result = (ld32(self + BK::kFlags) & 1) != 0 ? 0 : 2;
  }
  c.g_eax = result;
  c.ret(8);
}

// (heading, distance, speed): the flight time and the velocity along the heading.
GUEST_FUNCTION(0x16E6D0, BlastObject_Launch) {
  uint32_t self = c.g_ecx;
  float h = c.arg_f32(0);
  float d = c.arg_f32(1);
  float s = c.arg_f32(2);
  // No vertical speed, so the flight stays level.
  st32(self + BK::kVelocity + Vec4::kY, 0);
  stf32(self + BK::kVelocity + Vec4::kW, 1.0f);
  st32(self + BK::kState, kBlastStateFlying);
  // Distance over speed: 20 units at speed 10 give 2.
  stf32(self + BK::kFlightTime, static_cast<float>(c.fprec(static_cast<double>(d) / s)));
  // Heading 0 points along negative z: the sine is 0 and the cosine 1, so speed 10 gives an x of
  // zero and a z of -10.
  stf32(self + BK::kVelocity + Vec4::kX,
        static_cast<float>(-c.fprec_mul(static_cast<double>(s), x87_step::fsin(c, h))));
  stf32(self + BK::kVelocity + Vec4::kZ,
        static_cast<float>(-c.fprec_mul(static_cast<double>(s), x87_step::fcos(c, h))));
  c.ret(12);
}

// AL is 1 while the object is still on its way to the given one and 0 once it has arrived or if it
// was not flying. Arrival is not just reported: it also ends the flight.
GUEST_FUNCTION(0x16E730, BlastObject_CheckArrival) {
  uint32_t self = c.g_ecx;
  uint32_t o = c.arg(0);
  if (ld32(self + BK::kState) != kBlastStateFlying) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t oscene = ld32(o + RegisteredObject::kSceneObject);
  // A target without a scene object has no position to compare, so the flight goes on.
  if (oscene == 0) {
    c.set_al(1);
    c.ret(4);
    return;
  }
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  uint32_t opos = oscene + SceneNode::kPosition;
  // Only x and z count, so a difference in height does not delay arrival. Offsets of 3 and 4 give
  // a distance of 5, and a distance equal to the limit already counts as arrived.
  double dx = c.fprec(static_cast<double>(ldf32(pos + Vec4::kX)) - ldf32(opos + Vec4::kX));
  double dz = c.fprec(static_cast<double>(ldf32(pos + Vec4::kZ)) - ldf32(opos + Vec4::kZ));
  double q = c.fprec(c.fprec(dz * dz) + c.fprec(dx * dx));
  double r = q < 0.0 ? 0.0 : x87_step::fsqrt(c, q);
  if (r <= static_cast<double>(ldf32(guest_data::BlastObject_ArrivalDistance))) {
    // Clearing the time and going back to held makes the next update skip both the movement and
    // the blast.
    st32(self + BK::kFlightTime, 0);
    st32(self + BK::kState, kBlastStateHeld);
    c.set_al(0);
  } else {
    c.set_al(1);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x16E130, ReturnTrueForArg) {
  c.g_eax = 1;
  c.ret(4);
}

namespace {

// Flag bit 0 is set when the active character is nearer than the radius; a distance equal to it
// does not count. The bit is never cleared here, so it records that the character has been near,
// not that it is near now.
void blast_proximity(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_cdecl(ret, guest_addr::Distance3D, ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition,
                ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition);
  // The distance comes back on the x87 stack and must be popped, whichever way the comparison
  // goes.
  if (c.fpop() < static_cast<double>(ldf32(self + BK::kNearRadius)))
    st32(self + BK::kFlags, ld32(self + BK::kFlags) | 1);
}

}  // namespace

// Acts on the state set by the other methods. At rest it only checks for the character; in flight
// it moves and checks; a requested blast is carried out and answered with -1. The held state does
// nothing here, and all but the blast answer 2.
GUEST_FUNCTION(0x16E2E0, BlastObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + BK::kState);
  if (state == 0) {
    blast_proximity(c, site(1), self);
  } else if (state == kBlastStateFlying) {
    // Written as a negated comparison so that a NaN time also ends the flight, just as zero or a
    // negative one does.
    if (!(ldf32(self + BK::kFlightTime) > 0.0f)) {
      st32(self + BK::kFlightTime, 0);
      st32(self + BK::kState, kBlastStateHeld);
    } else {
      double t = ldf32(guest_data::TickOverFrameRate);
      uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
      for (uint32_t k = 0; k < Vec4::kSize; k += 4) {
        uint32_t at = scene + SceneNode::kPosition + k;
        // Adds velocity times the tick's time step: at a step of 0.5, a z velocity of -10 moves z
        // by -5. The inner product and the sum are rounded separately to keep the guest's bits.
        stf32(at, static_cast<float>(c.fprec(static_cast<double>(ldf32(at)) +
                                             c.fprec(t * ldf32(self + BK::kVelocity + k)))));
      }
      // The position was changed in place and not through SetPosition, so the scene object's world
      // flag has to be cleared by hand.
      st8(scene + SceneNode::kWorldValid, 0);
    }
    // Also runs on the update that ends the flight, so the final position is checked too.
    blast_proximity(c, site(2), self);
  } else if (state == kBlastStateBlast) {
    uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
    uint32_t cpos = ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition;
    c.icall_cdecl(site(3), guest_addr::Distance3D, pos, cpos);
    // Popped before the effect is created, so the value does not stay on the x87 stack across that
    // call.
    double d = c.fpop();
    c.icall_cdecl(site(4), guest_addr::CreateTypedObject, kBlastEffectKind, kBlastEffectType, ld32(pos + Vec4::kX),
                  ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), 0u, 0u, 0u, 0u, 0u, 1.0f);
    // The effect appears at any distance; only the hit depends on the radius, and a character
    // exactly on its edge is spared.
    if (d < static_cast<double>(ldf32(self + BK::kBlastRadius))) {
      double dx = c.fprec(static_cast<double>(ldf32(cpos + Vec4::kX)) - ldf32(pos + Vec4::kX));
      double dz = c.fprec(static_cast<double>(ldf32(cpos + Vec4::kZ)) - ldf32(pos + Vec4::kZ));
      // Angle of the character as seen from the blast, turned by half a circle. The turn negates
      // sine and cosine, so the subtractions below push away from the blast: for a character
      // straight along positive z the angle is pi, which makes px about 1 and pz 1 + 3 = 4.
      double a =
          c.fprec_add(x87_step::fpatan(c, dx, dz), static_cast<double>(ldf32(guest_data::FloatPi)));
      double k = ldf32(guest_data::FloatThree);
      float px = static_cast<float>(c.fprec(1.0 - c.fprec_mul(k, x87_step::fsin(c, a))));
      float pz = static_cast<float>(c.fprec(1.0 - c.fprec_mul(k, x87_step::fcos(c, a))));
      c.vcall(site(5), self, kSlotBlastValue);
      // Saved before the character's virtual call is made up, as that call passes it as the last
      // argument.
      uint32_t v = c.g_eax;
      c.vcall(site(6), ld32(guest_data::ActiveCharacter), kSlotCharacterBlast, kBlastHitKind, 0u, 1u,
              ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), px, 0u, pz, 0u,
              kBlastPush, v);
    }
    // Given whether or not the character was hit. The state is left at 2, so another update would
    // blast again.
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.g_eax = 2;
  c.ret(0);
}
