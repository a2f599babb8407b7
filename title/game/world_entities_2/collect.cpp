// Collection of the collectible items (progress flags, counters by area, the first-time messages)
// and the proximity report of the debug console.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/world_entities_2/entity_324e50.h"

namespace {

namespace CollectFields {
inline constexpr uint32_t kProgressFlag = 1020;
inline constexpr uint32_t kRadius = 1060;     // f32
inline constexpr uint32_t kFraction = 1064;   // f32
}  // namespace CollectFields

// The area objects (SmallObject) the collection looks at.
namespace CollectArea {
// Two words that identify an area together; FindArea compares both before it decides to replace
// one.
inline constexpr uint32_t kKeyA = 220;
inline constexpr uint32_t kKeyB = 224;
}  // namespace CollectArea

namespace CollectConsole {
inline constexpr uint32_t kConsole = 28;      // the TextConsole in the settings block
}  // namespace CollectConsole

constexpr uint32_t kNodeArea = 168;
// Each key is paired with the one second key that counts are booked under: an area with the first
// key and another second key is exchanged for the registered pair.
constexpr uint32_t kAreaKey1 = 0x0100005Bu;
constexpr uint32_t kAreaSub1 = 0x0500000Cu;
constexpr uint32_t kAreaKey2 = 0x0100005Fu;
constexpr uint32_t kAreaSub2 = 0x0500000Bu;
constexpr uint32_t kFlag86 = 0x44000036u;
constexpr uint32_t kFlag88 = 0x44000038u;
constexpr uint32_t kFlagEighty = 0x440000C0u;
constexpr uint32_t kMessage86 = 0x280001C3u;
constexpr uint32_t kMessage88 = 0x280001C4u;
constexpr float kMessageTime86 = 240.0f;
constexpr float kMessageTime88 = 120.0f;
// Subtracted from the template's second word to get a kind index: 0x4200004E gives 3.
constexpr uint32_t kKindBase = 0x4200004Bu;
constexpr int32_t kEightyItems = 80;

// The ret argument is the call site's return address, so each caller passes its own site number.
void collect_set_flag(GuestContext& c, uint32_t ret, uint32_t id) {
  c.icall_this(ret, guest_addr::SetProgressFlag, guest_data::ProgressFlags, id);
}

// The first-time message: shown (when the screen object exists) while the flag is clear, then
// the flag is set.
void collect_first_message(GuestContext& c, GuestSite site, uint32_t n, uint32_t screen, uint32_t flag,
                           uint32_t message, float time) {
  // The callee writes its answer through a pointer, so the variable has to live in guest memory.
  // The helper uses sites n to n + 2, and callers continue at n + 3.
  GuestLocal out(c, 4, 4);
  // Cleared first, so that a callee that writes nothing counts as a clear flag.
  st32(out.addr(), 0);
  c.icall_this(site(n), guest_addr::TestProgressFlag, guest_data::ProgressFlags, flag, out.addr());
  if (ld32(out.addr()) == 0) {
    if (screen != 0) c.icall_this(site(n + 1), guest_addr::ScreenObject_Member396Request, screen, message, time);
    collect_set_flag(c, site(n + 2), flag);
  }
}

// x87 FISTP with truncation: the integer indefinite for a value out of range.
int32_t collect_truncate(double v) {
  // The negated test also catches NaN. The lower bound is one below the minimum because
  // -2147483648.5 still truncates into range; casting a value outside it would be undefined in
  // C++.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return static_cast<int32_t>(0x80000000u);
  return static_cast<int32_t>(std::trunc(v));
}

}  // namespace

// Returns in eax the area a collected item is counted under, or 0 if none is found. A node's area
// is taken as it is, even when 0; the character's area and then the registered one are tried only
// without a node.
GUEST_FUNCTION(0x16C7D0, CollectibleItem_FindArea) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t a;
  if (node != 0) {
    a = ld32(node + kNodeArea);
  } else {
    c.icall_cdecl(site(1), guest_addr::FindSmallObjectAtCharacter, 0u);
    a = c.g_eax;
    if (a == 0) {
      c.icall_this(site(2), guest_addr::SmallObject_GetRegistered, guest_data::GameProgress);
      a = c.g_eax;
    }
  }
  if (a != 0) {
    if (ld32(a + CollectArea::kKeyA) == kAreaKey1 && ld32(a + CollectArea::kKeyB) != kAreaSub1) {
      c.icall_this(site(3), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, kAreaKey1, kAreaSub1);
      a = c.g_eax;
    }
    // Tested again because the lookup above may have returned 0, and its result may itself need
    // this second exchange.
    if (a != 0 && ld32(a + CollectArea::kKeyA) == kAreaKey2 && ld32(a + CollectArea::kKeyB) != kAreaSub2) {
      c.icall_this(site(4), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, kAreaKey2, kAreaSub2);
      a = c.g_eax;
    }
  }
  c.g_eax = a;
  c.ret(0);
}

GUEST_FUNCTION(0x16CAC0, CollectibleItem_CollectCounter87) {
  uint32_t self = c.g_ecx;
  // Only the low byte counts, so 0x100 means no collection: the item's flag is set and no counter
  // changes.
  uint32_t collect = c.arg(0) & 0xFF;
  collect_set_flag(c, site(1), ld32(self + CollectFields::kProgressFlag));
  if (collect != 0) {
    c.call_this(site(2), CollectibleItem_FindArea, self);
    // The area is still in eax here, so no other call may come between the two.
    c.icall_this(site(3), guest_addr::GameProgress_AddObjectCount48, guest_data::GameProgressRecord, 1u, c.g_eax);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x16CB70, CollectibleItem_CollectCounter86) {
  uint32_t self = c.g_ecx;
  uint32_t collect = c.arg(0) & 0xFF;
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  collect_set_flag(c, site(1), ld32(self + CollectFields::kProgressFlag));
  if (collect != 0) {
    c.call_this(site(2), CollectibleItem_FindArea, self);
    // Kept aside because the message calls below overwrite eax.
    uint32_t area = c.g_eax;
    collect_first_message(c, site, 3, screen, kFlag86, kMessage86, kMessageTime86);
    c.icall_this(site(6), guest_addr::GameProgress_AddObjectCount52, guest_data::GameProgressRecord, 1u, area);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x16CCE0, CollectibleItem_CollectCounter88) {
  uint32_t self = c.g_ecx;
  uint32_t collect = c.arg(0) & 0xFF;
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  collect_set_flag(c, site(1), ld32(self + CollectFields::kProgressFlag));
  if (collect != 0) {
    uint32_t pair = ld32(self + RegisteredObject::kTemplate);
    // Without a template the subtraction wraps to 0xBDFFFFB5, and that index is passed on
    // unchecked.
    uint32_t index = (pair != 0 ? ld32(pair + WordPair::kSecond) : 0) - kKindBase;
    c.call_this(site(2), CollectibleItem_FindArea, self);
    uint32_t area = c.g_eax;
    collect_first_message(c, site, 3, screen, kFlag88, kMessage88, kMessageTime88);
    // The total is asked for after the item's own flag is set but before its kind counter is
    // raised. A result of 79 leaves the flag alone; 80 or more sets it, again on each later
    // collection.
    c.icall_this(site(6), guest_addr::GameProgress_CountItem, guest_data::GameProgressRecord, 0xFFFFFFFFu);
    if (static_cast<int32_t>(c.g_eax) >= kEightyItems) collect_set_flag(c, site(7), kFlagEighty);
    c.icall_this(site(8), guest_addr::GameProgress_AddObjectKindCount, guest_data::GameProgressRecord, 1u, index, area);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x16C900, CollectibleItem_ReportProximity) {
  uint32_t self = c.g_ecx;
  double zero = ldf32(guest_data::FloatZero);
  float r = ldf32(self + CollectFields::kRadius);
  float f = ldf32(self + CollectFields::kFraction);
  // A radius of zero switches the report off before either scene object is read.
  if (static_cast<double>(r) == zero) {
    c.ret(0);
    return;
  }
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  uint32_t cpos = ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition;
  double d[4];  // not stored: the squares read the differences from the x87 stack
  // All four components take part, the fourth included.
  for (uint32_t k = 0; k < 4; ++k) d[k] = c.fprec_sub(ldf32(pos + 4 * k), ldf32(cpos + 4 * k));
  double sum = c.fprec_mul(d[2], d[2]);
  // The squares are added in the order 2, 1, 3, 0. Each step rounds to the precision of the
  // control word, so another order could change the last bits.
  for (uint32_t k : {1u, 3u, 0u}) sum = c.fprec_add(sum, c.fprec_mul(d[k], d[k]));
  double dist = sum < zero ? zero : x87_step::fsqrt(c, sum);
  // Written as a negation so that a NaN distance is rejected too; a distance equal to the radius
  // is already outside.
  if (!(dist < r)) {
    c.ret(0);
    return;
  }
  uint32_t console = ld32(ld32(guest_data::SettingsBlockPointer) + CollectConsole::kConsole);
  double rf = c.fprec(static_cast<double>(r) * f);
  c.icall_cdecl(site(1), guest_addr::Console_Printf, console, guest_data::CollectibleItem_ProximityFormatRange,
                static_cast<double>(r), static_cast<double>(f), rf);
  c.icall_cdecl(site(2), guest_addr::Console_Printf, console, guest_data::CollectibleItem_ProximityFormatDistance, dist);
  double e = c.fprec_sub(dist, rf);
  int32_t level = 0;
  // The level is 0 up to r x f and rises towards 100 at the radius: r 10, f 0.5 and distance 7.5
  // give 2.5 x 100 / 5 = 50. With f at 1 the divisor would be 0, but a distance below r then
  // leaves e negative and the division is skipped.
  if (e > zero) {
    double num = c.fprec(static_cast<double>(ldf32(guest_data::FloatHundred)) * e);
    level = collect_truncate(c.fprec(num / c.fprec(static_cast<double>(r) - rf)));
  }
  c.icall_cdecl(site(3), guest_addr::Console_Printf, console, guest_data::CollectibleItem_ProximityFormatLevel,
                static_cast<uint32_t>(level));
  // Reached only within the radius; items farther away make no request at all.
  c.icall_this(site(4), guest_addr::SoundLevelRequest_Lower, guest_data::ProximityLevelMin, static_cast<uint32_t>(level));
  c.ret(0);
}
