// The collectible item family: the classes and their small routines, the launch on a ballistic
// arc and the two spawning functions, the per-frame update, the set-ups and the messages.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_2/entity_324e50.h"

namespace {

namespace CollectibleLayout {
// Counted in updates: the launch stores distance over speed here, and the flight block takes
// FloatOne off it on each update until it is no longer above zero.
inline constexpr uint32_t kFlightTime = 564;      // f32
inline constexpr uint32_t kFlightBits = 604;      // byte
inline constexpr uint32_t kScale = 612;           // f32
// Displacement per update, handed whole to the scene object's translate; the launch keeps its w at
// 0.
inline constexpr uint32_t kVelocity = 704;        // Vec4
// Holds 0xFFFFFFFF from the constructor until a model set-up writes the record's word, or 0 where
// there is no record.
inline constexpr uint32_t kProgressFlag = 1020;
inline constexpr uint32_t kTimer = 1024;          // CountdownTimer
inline constexpr uint32_t kHover = 1056;          // f32
inline constexpr uint32_t kRadius = 1060;         // f32
inline constexpr uint32_t kFraction = 1064;       // f32
inline constexpr uint32_t kSoundWord = 1068;
inline constexpr uint32_t kSounds = 1072;         // sound owner list {first, last}
// While nonzero, the update returns 0xFFFFFFFF before it reads the state; the set-up clears it.
inline constexpr uint32_t kBlocked = 1080;        // byte
inline constexpr uint32_t kModel = 1084;
// The creators allocate exactly this many bytes. The model word at 1084 is the last field and ends
// at 1088, so a field added behind it needs a larger size.
inline constexpr uint32_t kSize = 1088;

// Decides what the landed state does: with the flag the item goes to the character and sinks,
// without it the state becomes 2.
inline constexpr uint32_t kFlagAttach = 1u << 16;
// Set on detaching and on ending. The set-up refuses an item that carries it, so an ended item is
// not brought back.
inline constexpr uint32_t kFlagEnded = 1u << 17;
}  // namespace CollectibleLayout

// The parameter record (ResourceNode) words the family reads.
namespace CollectibleNode {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kProgressFlag = 56;
inline constexpr uint32_t kRadius = 60;
inline constexpr uint32_t kFraction = 64;
inline constexpr uint32_t kModel = 76;
}  // namespace CollectibleNode

// The message record the item's message routine receives.
namespace CollectibleMessage {
inline constexpr uint32_t kId = 12;
}  // namespace CollectibleMessage

namespace CL2 = CollectibleLayout;

constexpr float kStartScale = 0.2f;
// Stands in for a computed speed of zero, so that the flight time's division has a nonzero
// divisor.
constexpr float kFallbackSpeed = 0.035f;
constexpr float kHoverHeight = 3.0f;
constexpr float kEaseDivisor = 30.0f;
constexpr uint32_t kFixedKey41 = 0x4100001Fu;
constexpr uint32_t kFixedKey42 = 0x42000001u;
constexpr uint32_t kKeyedKey41 = 0x41000036u;
constexpr uint32_t kSlotLate = 122;
constexpr uint32_t kSlotTail = 123;
constexpr uint32_t kEndEvent = 0x16000023u;
constexpr uint32_t kMessageBase = 0x16000020u;
constexpr uint32_t kEventClear = 0x16000021u;
constexpr uint32_t kEventLatch = 0x16000022u;
constexpr uint32_t kDefaultModel = 0x0400003Fu;
// Together with 0xFFFFFFFF this counts as "no model chosen" in the record set-up, which then takes
// kDefaultModel.
constexpr uint32_t kNoModel = 0x04000000u;
constexpr uint32_t kItemType = 0x01000062u;
constexpr uint32_t kFixedModel = 0x04000045u;
constexpr uint32_t kKeyedModel = 0x04000054u;
constexpr uint32_t kKeyedType = 0x0100000Du;
constexpr uint32_t kItemGroups = 0x81;
constexpr uint32_t kModelTableEntries = 8;
constexpr uint32_t kModelEntrySize = 8;
constexpr uint32_t kResourceSlots = 8;

// Shared body of the four creators: allocates the block, runs the given construct step on it and
// leaves the block in eax. A failed allocation skips the construct step and returns 0.
template <class Construct>
void collectible_create(GuestContext& c, GuestSite site, Construct construct) {
  uint32_t eh = guest_eh_link(c, guest_addr::CollectibleItemFactory_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, CL2::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // The unwind state is raised only around the construct step; with no block there is nothing to
    // undo.
    guest_eh_set_state(eh, 0);
    construct(block);
  }
  guest_eh_unlink(c, eh);
  // Set again here because the construct step and the calls in it may leave something else in eax.
  c.g_eax = block;
  c.ret(0);
}

void collectible_descriptor(GuestContext& c, uint32_t d) {
  c.g_eax = d;
  c.ret(0);
}

// Stops the item's sounds with force when one still plays.
void collectible_stop_sounds(GuestContext& c, uint32_t ret1, uint32_t ret2, uint32_t self) {
  c.icall_this(ret1, guest_addr::SoundList_IsAnyActive, self + CL2::kSounds);
  if (c.al() != 0) c.icall_this(ret2, guest_addr::Sound_StopList, self + CL2::kSounds);
}

// Sends the ID to the first attachment, then stops the sounds if asked. The object pointer is read
// from ecx first, since the calls below reload that register.
void collectible_signal(GuestContext& c, GuestSite site, uint32_t id, bool stop) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_InvokeFirstAttachment, self, id, 0u);
  if (stop) collectible_stop_sounds(c, site(2), site(3), self);
  c.ret(0);
}

// Places the item above the active character by its hover height.
void collectible_follow(GuestContext& c, uint32_t ret, uint32_t self) {
  uint32_t cpos = ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition;
  GuestLocal p(c, Vec4::kSize, 4);
  // x, z and w are moved as raw words, so their bits arrive unchanged; only y goes through float
  // arithmetic, rounded to the current x87 precision and then to float.
  st32(p.addr() + Vec4::kX, ld32(cpos + Vec4::kX));
  stf32(p.addr() + Vec4::kY,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(cpos + Vec4::kY)) + ldf32(self + CL2::kHover))));
  st32(p.addr() + Vec4::kZ, ld32(cpos + Vec4::kZ));
  st32(p.addr() + Vec4::kW, ld32(cpos + Vec4::kW));
  c.icall_this(ret, guest_addr::SceneObject_SetPosition, ld32(self + RegisteredObject::kSceneObject), p.addr());
}

void collectible_attach_groups(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::SceneObject_SetGroupMask, ld32(self + RegisteredObject::kSceneObject),
               guest_data::AssetManager, kItemGroups);
}

// Gives 0 both for a missing record and for a record whose word is 0, so callers can't tell the
// two apart.
uint32_t collectible_node_flag(uint32_t self) {
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  return node != 0 ? ld32(node + CollectibleNode::kProgressFlag) : 0;
}

}  // namespace

GUEST_FUNCTION(0x16D0D0, CollectibleItem_Construct) {
  uint32_t self = c.g_ecx;
  // The base constructor runs first; the item's own vtable and fields are written over whatever it
  // leaves.
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::CollectibleItem_vtable);
  st32(self + CL2::kTimer + CountdownTimer::kRemaining, 0);
  // The timer starts with nothing remaining and the present clock; the landed state later writes
  // the same pair to start a countdown.
  st32(self + CL2::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(self + CL2::kSounds, 0);
  st32(self + CL2::kSounds + WordPair::kSecond, 0);
  st32(self + CL2::kRadius, 0);
  st32(self + CL2::kFraction, 0);
  st32(self + CL2::kTimer + CountdownTimer::kRemaining, 0);
  st32(self + CL2::kProgressFlag, 0xFFFFFFFFu);
  stf32(self + CL2::kHover, kHoverHeight);
  // 0xFFFFFFFF marks the model as unset, which makes the record set-up fall back to the default
  // unless the record names one.
  st32(self + CL2::kModel, 0xFFFFFFFFu);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x16D130, CollectibleItem_Create) {
  collectible_create(c, site, [&](uint32_t b) { c.call_this(site(2), CollectibleItem_Construct, b); });
}
// The variants differ from the plain item only in the vtable. It has to be stored after the shared
// constructor, which writes the plain item's table to the same word.
GUEST_FUNCTION(0x16D1F0, CollectibleItemVariant1_Create) {
  collectible_create(c, site, [&](uint32_t b) {
    c.call_this(site(2), CollectibleItem_Construct, b);
    st32(b, guest_data::CollectibleItemVariant1_vtable);
  });
}
GUEST_FUNCTION(0x16D270, CollectibleItemVariant2_Create) {
  collectible_create(c, site, [&](uint32_t b) {
    c.call_this(site(2), CollectibleItem_Construct, b);
    st32(b, guest_data::CollectibleItemVariant2_vtable);
  });
}
GUEST_FUNCTION(0x16D2F0, CollectibleItemVariant3_Create) {
  collectible_create(c, site, [&](uint32_t b) {
    c.call_this(site(2), CollectibleItem_Construct, b);
    st32(b, guest_data::CollectibleItemVariant3_vtable);
  });
}
GUEST_FUNCTION(0x16D260, CollectibleItemVariant1_CreateStub) { CollectibleItemVariant1_Create(); }
GUEST_FUNCTION(0x16D2E0, CollectibleItemVariant2_CreateStub) { CollectibleItemVariant2_Create(); }
GUEST_FUNCTION(0x16D360, CollectibleItemVariant3_CreateStub) { CollectibleItemVariant3_Create(); }

GUEST_FUNCTION(0x16C670, CollectibleItem_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::CollectibleItem_Destruct_Unwind);
  // Puts this class's own vtable back first, so virtual calls made during the teardown resolve to
  // it even when the object was one of the variants.
  st32(self, guest_data::CollectibleItem_vtable);
  guest_eh_set_state(eh, 0);
  // Sounds that still play are stopped with force; the list stop that follows runs in either case.
  collectible_stop_sounds(c, site(1), site(2), self);
  c.icall_this(site(3), guest_addr::SoundList_Stop, self + CL2::kSounds, 0u);
  // The item's own part is finished, so the unwind state drops to -1 before the base destructor
  // takes over.
  guest_eh_set_state(eh, -1);
  c.icall_this(site(4), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x16D1E0, CollectibleItem_DestructStub) { CollectibleItem_Destruct(); }
GUEST_FUNCTION(0x16CDE0, CollectibleItem_DeletingDestructor) { deleting_dtor(c, site, CollectibleItem_Destruct); }
GUEST_FUNCTION(0x16D1A0, CollectibleItem_DeletingDestructorB) { deleting_dtor(c, site, CollectibleItem_DestructStub); }

GUEST_FUNCTION(0x16C6F0, CollectibleItem_GetDescriptor) {
  collectible_descriptor(c, guest_data::CollectibleItem_TypeDescriptor);
}
GUEST_FUNCTION(0x16D190, CollectibleGroup_GetDescriptorA) {
  collectible_descriptor(c, guest_data::CollectibleGroup_DescriptorA);
}
GUEST_FUNCTION(0x16D1C0, CollectibleGroup_GetDescriptorB) {
  collectible_descriptor(c, guest_data::CollectibleGroup_DescriptorB);
}
GUEST_FUNCTION(0x16D1D0, CollectibleGroup_GetDescriptorC) {
  collectible_descriptor(c, guest_data::CollectibleGroup_DescriptorC);
}

// Calls the late slot with 1 for states 6, 7 and everything from 9 up. State 8 is left out and
// gets no call here, and states 0 to 5 are too early. The result is 2 either way.
GUEST_FUNCTION(0x16C380, CollectibleItem_FinishLateState) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + PlacedObject2::kState);
  if (state > 5 && state != 8) c.vcall(site(1), self, kSlotLate, 1u);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x16C3A0, CollectibleItem_MarkRecordTestEarly) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  // Bit 1 is added to the result word and the other bits stay: 1 becomes 3. The mark is made
  // whatever the state is; only the answer in al depends on it.
  st32(record + PlacedInteraction::kResult, ld32(record + PlacedInteraction::kResult) | 2);
  c.set_al(ld32(self + PlacedObject2::kState) < 6 ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x16C3F0, CollectibleItem_ForceState6) {
  uint32_t self = c.g_ecx;
  // Moves the state forward only: 3 becomes 6, while 9 stays 9, so an item that is already
  // detaching or ending is not sent back. The one stack argument is popped but not read.
  if (ld32(self + PlacedObject2::kState) < 6) st32(self + PlacedObject2::kState, 6);
  c.g_eax = 0;
  c.ret(4);
}

// The first two signals also stop the sounds; the third leaves them playing.
GUEST_FUNCTION(0x16C3C0, CollectibleItem_Signal41) { collectible_signal(c, site, 0x04000041u, true); }
GUEST_FUNCTION(0x16C410, CollectibleItem_Signal46) { collectible_signal(c, site, 0x04000046u, true); }
GUEST_FUNCTION(0x16C440, CollectibleItem_Signal55) { collectible_signal(c, site, 0x04000055u, false); }

// (flags, state, hoverHeight, segment): with a segment the item is placed at its first point
// and sent on a ballistic arc to the second (state 0).
GUEST_FUNCTION(0x16C4D0, CollectibleItem_Launch) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  uint32_t state = c.arg(1);
  uint32_t hover = c.arg(2);
  uint32_t segment = c.arg(3);
  if (segment != 0) {
    // Rounds each intermediate to the precision the x87 control word selects. Merging or
    // reordering these steps can change the last bits of the stored velocity.
    auto fp = [&](double v) { return c.fprec(v); };
    double zero = ldf32(guest_data::FloatZero);
    // d = P1 - P0 is not stored: its components stay on the x87 stack like the rest.
    double d[4];
    for (uint32_t k = 0; k < 4; ++k)
      d[k] = fp(static_cast<double>(ldf32(segment + Vec4::kSize + 4 * k)) - ldf32(segment + 4 * k));
    // Squared horizontal distance, from x and z only; the height difference in d[1] enters later
    // through the vertical speed.
    double s = fp(fp(static_cast<double>(d[0]) * d[0]) + fp(static_cast<double>(d[2]) * d[2]));
    if (s < zero) s = zero;
    // The distances, the speed and the flight time stay on the x87 stack until they are stored.
    double h = x87_step::fsqrt(c, s);
    double hr = h;
    if (hr < zero) hr = zero;
    double r = x87_step::fsqrt(c, hr);
    // The speed grows with the square root of the distance: with a factor of 0.5 and a distance of
    // 16 it is 0.5 x 4 = 2 per update.
    double v = std::fabs(fp(static_cast<double>(ldf32(guest_data::Float_311A50)) * r));
    if (v == zero) v = kFallbackSpeed;
    // Distance over speed gives the number of updates: 16 / 2 = 8.
    double t = fp(h / v);
    // The inverse distance turns d[0] and d[2] into a horizontal direction of length 1, which the
    // speed then scales.
    double k3h = fp(static_cast<double>(ldf32(guest_data::FloatOne)) / h);
    st32(self + CL2::kVelocity + Vec4::kW, 0);
    // Solves the height for the vertical start speed: (d1 - K x t x t) / t. With a rise of 4, K
    // 0.01 and t 8 that is (4 - 0.64) / 8 = 0.42.
    stf32(self + CL2::kVelocity + Vec4::kY,
          static_cast<float>(fp(fp(static_cast<double>(d[1]) - fp(fp(static_cast<double>(ldf32(guest_data::Float_311A4C)) * t) * t)) /
                                t)));
    stf32(self + CL2::kVelocity + Vec4::kX, static_cast<float>(fp(v * fp(d[0] * k3h))));
    stf32(self + CL2::kVelocity + Vec4::kZ, static_cast<float>(fp(v * fp(d[2] * k3h))));
    stf32(self + CL2::kFlightTime, static_cast<float>(t));
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    // The start point is copied straight into the scene node, so the node's valid byte has to be
    // cleared by hand, here and again after the scale.
    guest_copy(scene + SceneNode::kPosition, segment, Vec4::kSize);
    st8(scene + SceneNode::kWorldValid, 0);
    stf32(scene + SceneNode::kScale + Vec4::kX, kStartScale);
    stf32(scene + SceneNode::kScale + Vec4::kY, kStartScale);
    stf32(scene + SceneNode::kScale + Vec4::kZ, kStartScale);
    st32(scene + SceneNode::kScale + Vec4::kW, 0);
    st8(scene + SceneNode::kWorldValid, 0);
    // The item keeps its own copy of the scale: the flight state eases this field and pushes it to
    // the scene object, so both must start equal.
    stf32(self + CL2::kScale, kStartScale);
    // A segment overrides the caller's state, since only state 0 is meant to fly the arc.
    state = 0;
  }
  // Flags are added to those already set, while state and hover height are replaced. The height
  // arrives as the raw bits of a float and is stored as such.
  st32(self + PlacedObject2::kFlags, ld32(self + PlacedObject2::kFlags) | flags);
  st32(self + PlacedObject2::kState, state);
  st32(self + CL2::kHover, hover);
  c.g_ecx = self;
  c.ret(16);
}

// The first argument goes to the factory; the other four are the launch's flags, state, hover
// height and segment. If the factory gives no object, the launch is skipped and 0 is returned.
GUEST_FUNCTION(0x16CBF0, CollectibleItem_SpawnFixed) {
  c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kFixedKey41, kFixedKey42, c.arg(0),
               0u, 0u);
  uint32_t obj = c.g_eax;
  if (obj != 0) c.call_this(site(2), CollectibleItem_Launch, obj, c.arg(1), c.arg(2), c.arg(3), c.arg(4));
  c.g_eax = obj;
  c.ret(0);
}

// Like the fixed spawner, but the caller supplies the second factory key as argument 3. It sits
// between state and hover height, so the last two launch arguments come from 4 and 5.
GUEST_FUNCTION(0x16CDA0, CollectibleItem_SpawnKeyed) {
  c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kKeyedKey41, c.arg(3), c.arg(0),
               0u, 0u);
  uint32_t obj = c.g_eax;
  if (obj != 0) c.call_this(site(2), CollectibleItem_Launch, obj, c.arg(1), c.arg(2), c.arg(4), c.arg(5));
  c.g_eax = obj;
  c.ret(0);
}

// Runs one step of the state machine. It returns 2 while the item lives on and 0xFFFFFFFF when it
// is blocked or has just ended.
GUEST_FUNCTION(0x16CE00, CollectibleItem_Update) {
  uint32_t self = c.g_ecx;
  if (ld8(self + CL2::kBlocked) != 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t state = ld32(self + PlacedObject2::kState);
  auto set_state = [&](uint32_t s) { st32(self + PlacedObject2::kState, s); };
  bool end = false;
  // A state above 9 has no table entry; it does nothing of its own but still reaches the two tail
  // slots.
  if (state <= 9) {
    // The jump table holds guest addresses, so the case labels are block offsets from the
    // function's entry and not state numbers. Several states can share a block.
    uint32_t target = ld32(guest_data::CollectibleItem_Update_JumpTable + 4 * state);
    switch (target - site.entry) {
      case 0x30: {  // flight
        // Eases the item's own scale field in place towards 1; the vector below then carries that
        // one value on x, y and z.
        c.icall_cdecl(site(1), guest_addr::EaseFloatTowards, self + CL2::kScale, 1.0f, kEaseDivisor);
        GuestLocal sc(c, Vec4::kSize, 4);
        st32(sc.addr() + Vec4::kX, ld32(self + CL2::kScale));
        st32(sc.addr() + Vec4::kY, ld32(self + CL2::kScale));
        st32(sc.addr() + Vec4::kZ, ld32(self + CL2::kScale));
        st32(sc.addr() + Vec4::kW, 0);
        c.icall_this(site(2), guest_addr::SceneObject_SetScale, ld32(self + RegisteredObject::kSceneObject), sc.addr());
        // Gives the guest stack space back before the further calls of this block.
        sc.release();
        if (ldf32(self + CL2::kFlightTime) > ldf32(guest_data::FloatZero)) {
          stf32(self + CL2::kFlightTime, static_cast<float>(c.fprec(static_cast<double>(ldf32(self + CL2::kFlightTime)) -
                                                                    ldf32(guest_data::FloatOne))));
          // The move uses the velocity as it stood before this update's fall is taken off. A
          // flight time of 8 gives eight moves, and the ninth update finds 0 and changes the state
          // instead.
          c.icall_this(site(3), guest_addr::SceneObject_Translate, ld32(self + RegisteredObject::kSceneObject),
                       self + CL2::kVelocity);
          stf32(self + CL2::kVelocity + Vec4::kY,
                static_cast<float>(c.fprec(static_cast<double>(ldf32(self + CL2::kVelocity + Vec4::kY)) -
                                           ldf32(guest_data::Float_2FCE70))));
          st8(self + CL2::kFlightBits, ld8(self + CL2::kFlightBits) | 4);
        } else {
          set_state(2);
        }
        break;
      }
      case 0xCA:  // idle
        break;
      case 0xE8:  // landed
        // The first follow happens at once, so the item is already above the character when state
        // 5 takes over on the next update.
        if ((ld32(self + PlacedObject2::kFlags) & CL2::kFlagAttach) != 0) {
          collectible_follow(c, site(4), self);
          set_state(5);
          // Remaining time and clock stamp are written as a pair, so the countdown runs from this
          // moment and not from the stamp set at construction.
          stf32(self + CL2::kTimer + CountdownTimer::kRemaining, 1.0f);
          st32(self + CL2::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        } else {
          set_state(2);
        }
        break;
      case 0x168:  // follow
        collectible_follow(c, site(5), self);
        break;
      case 0x1AD:  // follow and sink
        // The position is set before the height is lowered, so a new height shows one update
        // later.
        collectible_follow(c, site(6), self);
        c.icall_this(site(7), guest_addr::CountdownTimer_Update, self + CL2::kTimer);
        if (c.al() != 0) {
          float hover = static_cast<float>(
              c.fprec(static_cast<double>(ldf32(self + CL2::kHover)) - ldf32(guest_data::FloatTenth)));
          // The value is rounded to float before it is stored and compared, so the test sees what
          // the field holds. From 1.1 it reaches 1.0, which is not below 1; the next step gives
          // 0.9 and state 6.
          stf32(self + CL2::kHover, hover);
          if (hover < ldf32(guest_data::FloatOne)) set_state(6);
        }
        break;
      case 0x232:  // detach
        c.vcall(site(8), self, PlacedObject2::kSlotPlaced);
        c.icall_this(site(9), guest_addr::GameObject_RemoveAttachment, self);
        // Marks the item as ended already here, before any end block has run, which closes the
        // set-up to it.
        st32(self + PlacedObject2::kFlags, ld32(self + PlacedObject2::kFlags) | CL2::kFlagEnded);
        set_state(7);
        break;
      case 0x263:  // end, kept
        c.vcall(site(10), self, kSlotLate, 1u);
        end = true;
        break;
      case 0x271:  // end, dropped
        c.vcall(site(11), self, kSlotLate, 0u);
        end = true;
        break;
      default:
        // A table entry outside the known blocks is followed as a plain guest jump.
        c.ijump(target);
        return;
    }
  }
  // Both end blocks meet here and differ only in the slot argument, 1 or 0. The listeners are told
  // before the flag is set, and the tail slots are skipped.
  if (end) {
    c.icall_this(site(12), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, kEndEvent,
                 0u);
    st32(self + PlacedObject2::kFlags, ld32(self + PlacedObject2::kFlags) | CL2::kFlagEnded);
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.vcall(site(13), self, kSlotTail);
  c.vcall(site(14), self, Entity324E50Layout::kSlotAfterStep);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x16C450, CollectibleItem_Setup) {
  uint32_t self = c.g_ecx;
  // Either condition refuses the set-up before anything is written, so the blocked byte also stays
  // as it was.
  if ((ld32(self + PlacedObject2::kFlags) & CL2::kFlagEnded) != 0 || ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + PlacedObject2::kFlags, ld32(self + PlacedObject2::kFlags) | ld32(node + CollectibleNode::kFlags));
    // A zero radius in the record means "keep the present one", while the fraction is copied even
    // when it is zero.
    if (ld32(node + CollectibleNode::kRadius) != 0) st32(self + CL2::kRadius, ld32(node + CollectibleNode::kRadius));
    st32(self + CL2::kFraction, ld32(node + CollectibleNode::kFraction));
    // Only an item with a record is put into state 2; without one the state stays as the launch or
    // an earlier step left it.
    st32(self + PlacedObject2::kState, 2);
  }
  st8(self + CL2::kBlocked, 0);
  c.vcall(site(1), self, Entity324E50Layout::kSlotSetUp);
  // The slot can veto the set-up with 0xFFFFFFFF; any other answer is turned into 2. Fields
  // written above stay changed after a veto.
  c.g_eax = c.g_eax == 0xFFFFFFFFu ? 0xFFFFFFFFu : 2u;
  c.ret(0);
}

GUEST_FUNCTION(0x16C860, CollectibleItem_SetupRecordModel) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // Cleared first so that the constructor's 0xFFFFFFFF does not survive when the record is missing
  // or has no flag.
  st32(self + CL2::kProgressFlag, 0);
  if (node != 0) {
    if (ld32(node + CollectibleNode::kProgressFlag) != 0)
      st32(self + CL2::kProgressFlag, ld32(node + CollectibleNode::kProgressFlag));
    if (ld32(node + CollectibleNode::kModel) != 0) st32(self + CL2::kModel, ld32(node + CollectibleNode::kModel));
  }
  uint32_t model = ld32(self + CL2::kModel);
  // Checked after the record is read, so a model named by the record wins, then one already in the
  // field, then the default.
  if (model == kNoModel || model == 0xFFFFFFFFu) st32(self + CL2::kModel, kDefaultModel);
  c.icall_std(site(1), guest_addr::Sound_GetCmd9Value);
  st32(self + CL2::kSoundWord, c.g_eax);
  c.icall_this(site(2), guest_addr::GameObject_AttachModelById, self, ld32(self + CL2::kModel), kItemType);
  // Without a model the set-up fails here, before the group mask is set; the progress flag, model
  // and sound words keep their new values.
  if (c.g_eax == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  collectible_attach_groups(c, site(3), self);
  // Bit 0 of the record's flags is carried over as bit 4 of the mode byte; the other mode bits are
  // kept.
  if (node != 0 && (ld8(node + CollectibleNode::kFlags) & 1) != 0)
    st8(self + PlacedObject2::kMode848, ld8(self + PlacedObject2::kMode848) | 0x10);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x16CB00, CollectibleItem_SetupFixedModel) {
  uint32_t self = c.g_ecx;
  st32(self + CL2::kProgressFlag, collectible_node_flag(self));
  c.icall_this(site(1), guest_addr::GameObject_AttachModelById, self, kFixedModel, kItemType);
  if (c.g_eax == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  collectible_attach_groups(c, site(2), self);
  c.icall_this(site(3), guest_addr::GameObject_EnsureAttachment, self, 4u, 0u, 0x0200005Fu, 0x0100000Du);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x16CC30, CollectibleItem_SetupKeyedModel) {
  uint32_t self = c.g_ecx;
  uint32_t pair = ld32(self + RegisteredObject::kTemplate);
  // The lookup key is the second word of the template pair, or 0 without a template. A 0 is looked
  // up like any other key.
  uint32_t key = pair != 0 ? ld32(pair + WordPair::kSecond) : 0;
  st32(self + CL2::kProgressFlag, collectible_node_flag(self));
  uint32_t model = kKeyedModel;
  // The first matching entry wins; if none of the eight matches, kKeyedModel stays.
  for (uint32_t i = 0; i < kModelTableEntries; ++i) {
    uint32_t e = guest_data::CollectibleModelTable + i * kModelEntrySize;
    if (ld32(e + WordPair::kFirst) == key) {
      model = ld32(e + WordPair::kSecond);
      break;
    }
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelById, self, model, kKeyedType);
  if (c.g_eax == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The lift is added to the present height, and only once the model is attached: a failed set-up
  // leaves the position alone.
  stf32(scene + SceneNode::kPosition + Vec4::kY,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(scene + SceneNode::kPosition + Vec4::kY)) +
                                   ldf32(guest_data::FloatQuarter))));
  st8(scene + SceneNode::kWorldValid, 0);
  collectible_attach_groups(c, site(2), self);
  c.icall_this(site(3), guest_addr::GameObject_EnsureAttachment, self, 4u, 0u, 0x0200005Fu, 0x0100000Du);
  c.g_eax = 2;
  c.ret(0);
}

// (message, parameter): the item's state or a relayed event by the message ID at message +12.
GUEST_FUNCTION(0x16C770, CollectibleItem_OnMessage) {
  uint32_t self = c.g_ecx;
  uint32_t id = ld32(c.arg(0) + CollectibleMessage::kId);
  // Unsigned on purpose of the single compare below: an ID under the base wraps to a huge number,
  // as 0x1600001F gives 0xFFFFFFFF, and is ignored like one above the range.
  uint32_t k = id - kMessageBase;
  if (k <= 3) {
    uint32_t target = ld32(guest_data::CollectibleItem_OnMessage_JumpTable + 4 * k);
    switch (target - site.entry) {
      case 0x19:
        st32(self + PlacedObject2::kState, 4);
        break;
      case 0x28:
        st32(self + PlacedObject2::kState, 8);
        break;
      case 0x37:
        // The relay gets the message ID itself as its event, so it can tell clear from latch.
        c.call_this(site(1), CollectibleItem_RelayEvent, self, id);
        break;
      default:
        c.ijump(target, 8);
        return;
    }
  }
  c.g_eax = 0;
  c.ret(8);
}

// (eventId): the listeners told, then the switches among the resource children cleared or latched.
GUEST_FUNCTION(0x16C700, CollectibleItem_RelayEvent) {
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  // The listeners hear of each event, whatever its ID; the loop below changes switches only for
  // the clear and latch events.
  c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, event, 0u);
  for (uint32_t slot = 0; slot < kResourceSlots; ++slot) {
    c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceData, self, slot, 0u);
    uint32_t item = c.g_eax;
    if (item == 0) continue;
    c.vcall(site(3), item, GameObject::kSlotTypeDescriptor);
    // Tests the whole class chain, so objects derived from the switch class count too. Empty slots
    // were skipped above, before the virtual call that needs an object.
    if (!class_chain_contains(c.g_eax, guest_data::SwitchObject_TypeDescriptor)) continue;
    if (event == kEventClear) {
      c.icall_this(site(4), guest_addr::SwitchObject_TurnOff, item);
    } else if (event == kEventLatch) {
      c.icall_this(site(5), guest_addr::SwitchObject_TurnOn, item);
    }
  }
  c.ret(4);
}
