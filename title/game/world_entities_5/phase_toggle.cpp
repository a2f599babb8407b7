// EntityE10 (and EntityE11 on it): a game object that alternates between two timed phases and
// sends its animated model one ID at the start of each, and EntityE9, an effect node whose items
// are tested against the player's character.
#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_5/world_entities_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_5.h"

namespace {

// Both EntityE10 and EntityE11 are allocated with this size. The last field, kTimeB, is a 4-byte
// word at +1044, which gives 1048, so a field added after it needs a larger value here.
constexpr uint32_t kToggleSize = 1048;
constexpr uint32_t kToggleIdA = 0x040001B1;
constexpr uint32_t kToggleIdB = 0x040001B2;
constexpr float kToggleTimeA = 3.0f;
constexpr float kToggleTimeB = 1.0f;
constexpr uint32_t kToggleGroupMask = 1;
constexpr uint32_t kToggleNoScene = 0xFFFFFFFFu;
// The phase word runs 2, 3, 0, 1 and back to 2. The running values wait on the timer; a start
// value lasts for one update, which sends the ID and reloads the timer.
constexpr uint16_t kPhaseBRunning = 0;
constexpr uint16_t kPhaseStartA = 1;
constexpr uint16_t kPhaseARunning = 2;
constexpr uint16_t kPhaseStartB = 3;
// A vtable index with 4-byte entries, so 6 selects the entry at byte 24.
constexpr uint32_t kModelSlotSend = 6;

constexpr uint32_t kEffectSize = 644;
constexpr uint32_t kEffectCharacterMask = 0x103;
constexpr uint32_t kEffectFrameMask = 3;
constexpr float kEffectShapeRadius = 0.5f;
constexpr uint8_t kEffectShapeKind = 1;
constexpr uint32_t kEffectHitKindWord = 2;
constexpr uint32_t kEffectHitBits = 0x00080001;
constexpr uint32_t kEffectReportSlot = 121;
constexpr uint32_t kEffectReportKind = 0x20;

// The placement record's overrides.
namespace TogglePlacement {
inline constexpr uint32_t kIdA = 52;
inline constexpr uint32_t kIdB = 56;
inline constexpr uint32_t kTimeA = 60;
inline constexpr uint32_t kTimeB = 64;
}  // namespace TogglePlacement

// An effect item record.
namespace E9Item {
inline constexpr uint32_t kPhase = 148;
}  // namespace E9Item

// The shape records of the hit test.
namespace EffectShape {
inline constexpr uint32_t kPosition = 0;   // Vec4
inline constexpr uint32_t kRadius = 32;    // f32
inline constexpr uint32_t kMask = 44;      // u16, of the character's shape
inline constexpr uint32_t kKind = 47;      // byte
inline constexpr uint32_t kSize = 48;
}  // namespace EffectShape

namespace EffectHit {
inline constexpr uint32_t kMask = 0;
inline constexpr uint32_t kZeroWords = 8;    // +8..+36: eight words
inline constexpr uint32_t kZeroCount = 8;
inline constexpr uint32_t kPosition = 40;    // Vec4
inline constexpr uint32_t kKindWord = 60;
inline constexpr uint32_t kBits = 64;
inline constexpr uint32_t kSize = 68;
}  // namespace EffectHit

// The item's model call and the phase's countdown. Site ret.
void toggle_start(GuestContext& c, uint32_t ret, uint32_t self, uint32_t id_field, uint32_t time_field) {
  uint32_t item = we5_model_item(self);
  // A missing model item skips just the send. The timer below is still reloaded, so the phases
  // keep alternating without a model.
  if (item != 0) c.vcall(ret, item, kModelSlotSend, ld32(item + SpawnModelItem::kPackage), ld32(self + id_field));
  // The time is a float moved as a raw 32-bit word, which keeps its bits exactly. Remaining time
  // and last clock are written as a pair wherever this timer is started.
  st32(self + EntityE10::kTimer + CountdownTimer::kRemaining, ld32(self + time_field));
  st32(self + EntityE10::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

// Runs the base constructor first and then stores the vtable, so the derived table is the one that
// stays. The timer starts at zero remaining and both IDs and times get defaults, which SetUp may
// replace from the placement record.
GUEST_FUNCTION(0x183290, EntityE10_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::EntityE10_vtable);
  st32(self + EntityE10::kTimer + CountdownTimer::kRemaining, 0);
  st32(self + EntityE10::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st16(self + EntityE10::kPhase, 0);
  st32(self + EntityE10::kIdA, kToggleIdA);
  st32(self + EntityE10::kIdB, kToggleIdB);
  stf32(self + EntityE10::kTimeA, kToggleTimeA);
  stf32(self + EntityE10::kTimeB, kToggleTimeB);
  c.g_eax = self;
  c.ret(0);
}

// (The title keeps an exception-unwind frame around the construction; no document gives its
// handler, so none is linked here.)
GUEST_FUNCTION(0x183300, EntityE10_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, kToggleSize, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation skips construction, and the null block itself becomes the result.
  if (block != 0) c.call_this(site(2), EntityE10_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

// Adds no return of its own: the c.ret(0) inside EntityE10_Create completes the guest return for
// this entry too.
GUEST_FUNCTION(0x183360, EntityE10_CreateStub) { EntityE10_Create(); }

GUEST_FUNCTION(0x183380, EntityE11_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, kToggleSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.call_this(site(2), EntityE10_Construct, block);
    // EntityE11 is an EntityE10 with another vtable: same size, fields and defaults. The store has
    // to follow the constructor, which writes the EntityE10 vtable into the same word.
    st32(block, guest_data::EntityE11_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x1832F0, EntityE10_GetDescriptor) {
  c.g_eax = guest_data::EntityE10_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x183370, EntityE11_GetDescriptor) {
  c.g_eax = guest_data::EntityE11_TypeDescriptor;
  c.ret(0);
}

// Answers 2 on success, or 0xFFFFFFFF without a scene object, in which case no field is touched.
// Overrides are copied before the model is attached and the timer loaded, because both use the
// overridden values.
GUEST_FUNCTION(0x182E80, EntityE10_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + EntityFamilyE::kSceneObject);
  if (scene == 0) {
    c.g_eax = kToggleNoScene;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kToggleGroupMask);
  uint32_t place = ld32(self + EntityE10::kPlacement);
  if (place != 0) {
    const uint32_t from[4] = {TogglePlacement::kIdA, TogglePlacement::kIdB, TogglePlacement::kTimeA,
                              TogglePlacement::kTimeB};
    const uint32_t to[4] = {EntityE10::kIdA, EntityE10::kIdB, EntityE10::kTimeA, EntityE10::kTimeB};
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t w = ld32(place + from[i]);
      // The test is on raw bits, so a zero word keeps the default. A time word of 0x80000000
      // (-0.0) is nonzero and does replace it, whereas +0.0 cannot.
      if (w != 0) st32(self + to[i], w);
    }
  }
  c.icall_this(site(2), guest_addr::GameObject_AttachModelResource, self, ld32(self + EntityE10::kIdA), 0u, 0u, 0u, 1u);
  c.icall_this(site(3), guest_addr::CameraOwner_RegisterKey17000008, self);
  st32(self + EntityE10::kTimer + CountdownTimer::kRemaining, ld32(self + EntityE10::kTimeA));
  st32(self + EntityE10::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  // Attaching the model with kIdA stands in for the first phase A send, so the object enters phase
  // 2 directly instead of passing through kPhaseStartA.
  st16(self + EntityE10::kPhase, kPhaseARunning);
  c.g_eax = 2;
  c.ret(0);
}

// Sends the ID and reloads the timer but leaves kPhase alone; EntityE10_Update stores the new
// phase after this returns. The same holds for EntityE10_StartPhaseB.
GUEST_FUNCTION(0x182F30, EntityE10_StartPhaseA) {
  toggle_start(c, site(1), c.g_ecx, EntityE10::kIdA, EntityE10::kTimeA);
  c.ret(0);
}

GUEST_FUNCTION(0x182F80, EntityE10_StartPhaseB) {
  toggle_start(c, site(1), c.g_ecx, EntityE10::kIdB, EntityE10::kTimeB);
  c.ret(0);
}

// Takes one step of the cycle per call. The update in which the timer expires just moves to a
// start value, and the next one sends the ID, so a change of phase spans two updates. The answer
// is 2 on every path.
GUEST_FUNCTION(0x182FD0, EntityE10_Update) {
  uint32_t self = c.g_ecx;
  uint16_t phase = ld16(self + EntityE10::kPhase);
  if (phase == kPhaseBRunning || phase == kPhaseARunning) {
    c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + EntityE10::kTimer);
    if (c.al() != 0) st16(self + EntityE10::kPhase, phase == kPhaseBRunning ? kPhaseStartA : kPhaseStartB);
  } else if (phase == kPhaseStartB) {
    c.call_this(site(2), EntityE10_StartPhaseB, self);
    st16(self + EntityE10::kPhase, kPhaseBRunning);
  } else {
    // Reached by kPhaseStartA and also by any value outside 0 to 3, so an unexpected phase word
    // such as 7 restarts the cycle at phase A.
    c.call_this(site(3), EntityE10_StartPhaseA, self);
    st16(self + EntityE10::kPhase, kPhaseARunning);
  }
  c.g_eax = 2;
  c.ret(0);
}

// (The title keeps an exception-unwind frame around the construction; no document gives its
// handler, so none is linked here.)
GUEST_FUNCTION(0x183220, EntityE9_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, kEffectSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // The base constructor must run before the vtable store, or the EntityE9 vtable could be
    // overwritten.
    c.icall_this(site(2), guest_addr::DefaultNode_ctor, block);
    st32(block, guest_data::EntityE9_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x183050, EntityE9_GetDescriptor) {
  c.g_eax = guest_data::EntityE9_TypeDescriptor;
  c.ret(0);
}

// A jump, not a call: DefaultNode_dtor sees the same this pointer and returns straight to the
// caller of this function.
GUEST_FUNCTION(0x183060, EntityE9_Destruct) { c.ijump(guest_addr::DefaultNode_dtor); }

// Tests one item and, on a hit, reports it to the character and zeroes the item's vector. Every
// exit uses c.ret(4) to pop the single argument, and the early exits leave the item untouched.
GUEST_FUNCTION(0x183070, EntityE9_TestItemAgainstCharacter) {
  uint32_t item = c.arg(0);
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (item == 0) {
    c.ret(4);
    return;
  }
  if (ch != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, ch, kEffectCharacterMask);
    if (c.g_eax != 0) {
      c.ret(4);
      return;
    }
  }
  // Spreads the work over four frames: an item is tested when the low two bits of its phase and of
  // the frame count agree. Phase 5 and frame 41 both end in binary 01 and pass; frame 42 ends in
  // 10 and is skipped.
  if (((ld32(item + E9Item::kPhase) ^ ld32(guest_data::SteppedFrameCount)) & kEffectFrameMask) != 0) {
    c.ret(4);
    return;
  }
  {
    // The inner block ends the lifetime of these guest locals before the final c.ret(4).
    GuestLocal pos(c, Vec4::kSize);
    GuestLocal a(c, EffectShape::kSize);
    GuestLocal b(c, EffectShape::kSize);
    GuestLocal hit(c, EffectHit::kSize);
    GuestLocal zero(c, Vec4::kSize);
    c.icall_this(site(2), guest_addr::ContactBody_GetPosition, item, pos.addr());
    guest_copy(a + EffectShape::kPosition, pos.addr(), Vec4::kSize);
    stf32(a + EffectShape::kRadius, kEffectShapeRadius);
    st8(a + EffectShape::kKind, kEffectShapeKind);
    // Stored before the record is handed to ShapePair_Test; the remaining fields written here
    // follow once that test has succeeded.
    st32(hit + EffectHit::kKindWord, kEffectHitKindWord);
    uint32_t scene = ld32(ch + EntityFamilyE::kSceneObject);
    c.icall_cdecl(site(3), guest_addr::InvokeLinked324Slot75, b.addr(), scene);
    bool go = c.al() != 0;
    if (go) {
      c.icall_cdecl(site(4), guest_addr::ShapePair_Test, a.addr(), b.addr(), scene, hit.addr());
      go = c.al() != 0;
    }
    if (go) {
      // A 16-bit value from the character's shape, widened with zeros to fill the 32-bit word:
      // 0x0013 becomes 0x00000013.
      st32(hit + EffectHit::kMask, ld16(b + EffectShape::kMask));
      guest_fill32(hit + EffectHit::kZeroWords, 0, EffectHit::kZeroCount);
      guest_copy(hit + EffectHit::kPosition, pos.addr(), Vec4::kSize);
      st32(hit + EffectHit::kBits, kEffectHitBits);
      // The record is a local of this block, so the callee has to read or copy what it wants from
      // it during the call.
      c.vcall(site(5), ch, kEffectReportSlot, kEffectReportKind, 0u, 1u, hit.addr(), guest_data::TouchContactConstant, 0u);
      guest_fill32(zero.addr(), 0, 4);
      c.icall_this(site(6), guest_addr::ContactBody_SetVector32, item, zero.addr());
    }
  }
  c.ret(4);
}
