// Creators of the placed-object group's small classes whose constructors the title inlined: each
// allocates its size, runs its base constructor, installs its table and stores its defaults.
#include <initializer_list>

#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_7.h"

namespace {

// One store into a new object: a byte offset from its start and the raw bits to put there, with
// floats given as their bit patterns.
struct PlacedDefault {
  uint32_t offset;
  uint32_t value;
  uint32_t width;  // 2 or 4 bytes
};

// Zero can stand for no timer because offset 0 holds the class table, so no timer can start there.
constexpr uint32_t kNoTimer = 0;

// The creators' shape: 0 when the allocation fails; otherwise the base constructor, the table,
// the timer at timer_at (when given) and the defaults in their order.
void placed_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t base, uint32_t vtable,
                   uint32_t timer_at, std::initializer_list<PlacedDefault> defaults) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  // Kept in a local because the base constructor's call may change g_eax.
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), base, self);
    // Follows the base constructor so that this table is the one that stays;
    // WeightSwitch_Construct, used as a base below, stores a table of its own in this word.
    st32(self, vtable);
    if (timer_at != kNoTimer) {
      // The same two stores as a timer's construction, made before the defaults so that a default
      // aimed at the timer would win.
      st32(self + timer_at + CountdownTimer::kRemaining, 0);
      st32(self + timer_at + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
    for (const PlacedDefault& d : defaults) {
      // Width 2 stores the low half and leaves the neighbouring two bytes alone; every other width
      // is stored as a full word.
      if (d.width == 2) {
        st16(self + d.offset, static_cast<uint16_t>(d.value));
      } else {
        st32(self + d.offset, d.value);
      }
    }
  }
  // Set again after the base constructor, and still 0 when the allocation failed, which is how the
  // caller learns of it.
  c.g_eax = self;
  c.ret(0);
}

// The creators of the classes with a constructor of their own: 0 when the allocation fails,
// otherwise the block built by that constructor.
void own_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t ctor) {
  // The size must cover everything the given constructor writes, since nothing here checks one
  // against the other.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t self = c.g_eax;
  // The constructor installs the table and the defaults itself, so none are passed in.
  if (self != 0) c.icall_this(site(2), ctor, self);
  c.g_eax = self;
  c.ret(0);
}

// The two base constructors most creators choose between; the block size passed with each has to
// include that base's own part.
constexpr uint32_t kGo = guest_addr::GameObject_Construct;
constexpr uint32_t kTimed = guest_addr::TimedObject_Construct;

}  // namespace

// The phase starts at 0 and the amplitude at 4.0 (0x40800000).
GUEST_FUNCTION(0x59760, TimedPairObject_Create) {
  placed_create(c, site, 1184, kTimed, guest_data::TimedPairObject_vtable, kNoTimer,
                {{BobSpin::kPhase, 0, 4}, {BobSpin::kAmplitude, 0x40800000u, 4}});
}

// Rate 0.02 and factor 0; RateObjectB_Create differs only in its table and in a rate of 0.01.
GUEST_FUNCTION(0x597F0, RateObjectA_Create) {
  placed_create(c, site, 1028, kGo, guest_data::RateObjectA_vtable, kNoTimer,
                {{BobSpin::kRate, 0x3CA3D70Au, 4}, {BobSpin::kFactor, 0, 4}});
}

// The state is the one 16-bit default in these lists, so the two bytes after it keep what the
// allocation held. The step is 0.05, and the angle starts at the half-turn constant.
GUEST_FUNCTION(0x596C0, ArcRateObject_Create) {
  placed_create(c, site, 1032, kGo, guest_data::ArcRateObject_vtable, kNoTimer,
                {{ChainWave::kArcState, 2, 2},
                 {ChainWave::kArcStep, 0x3D4CCCCDu, 4},
                 {ChainWave::kArcAngle, ChainWave::kHalfTurnBits, 4}});
}

GUEST_FUNCTION(0x59890, RateObjectB_Create) {
  placed_create(c, site, 1028, kGo, guest_data::RateObjectB_vtable, kNoTimer,
                {{BobSpin::kRate, 0x3C23D70Au, 4}, {BobSpin::kFactor, 0, 4}});
}

// Speed 0.01 and amplitude 2.0, with factor and phase at 0. This class has one word more than
// TimedRateObjectB, 1,192 bytes against 1,188.
GUEST_FUNCTION(0x59920, TimedRateObjectA_Create) {
  placed_create(c, site, 1192, kTimed, guest_data::TimedRateObjectA_vtable, kNoTimer,
                {{TimedRate::kASpeed, 0x3C23D70Au, 4},
                 {TimedRate::kAFactor, 0, 4},
                 {TimedRate::kAPhase, 0, 4},
                 {TimedRate::kAAmplitude, 0x40000000u, 4}});
}

// Step 0.01, level 0 and threshold 0.5.
GUEST_FUNCTION(0x599D0, TimedRateObjectB_Create) {
  placed_create(c, site, 1188, kTimed, guest_data::TimedRateObjectB_vtable, kNoTimer,
                {{TimedRate::kBStep, 0x3C23D70Au, 4},
                 {TimedRate::kBLevel, 0, 4},
                 {TimedRate::kBThreshold, 0x3F000000u, 4}});
}

// The rate is 4.0. The spacing 0x3F490FDB is 0.7853982, an eighth of a turn, so eight spacings
// make a full one.
GUEST_FUNCTION(0x59A70, TimerArcObject_Create) {
  placed_create(
      c, site, 1068, kGo, guest_data::TimerArcObject_vtable, PathConvoy::kTimer,
      {{TimerArcObject::kRate, 0x40800000u, 4}, {TimerArcObject::kSpacing, 0x3F490FDBu, 4}});
}

// The 1,060 bytes end right after the eight slot phases that TimerObjectA_Update keeps from 1028
// on (1028 + 8 * 4 = 1060), so a larger slot count would need a larger block.
GUEST_FUNCTION(0x59B20, TimerObjectA_Create) {
  placed_create(c, site, 1060, kGo, guest_data::TimerObjectA_vtable, PathConvoy::kTimer, {});
}

// Shares its size and defaults with IdHolderObjectB_Create; only the table tells the two classes
// apart.
GUEST_FUNCTION(0x59C30, IdHolderObjectA_Create) {
  placed_create(
      c, site, 1028, kGo, guest_data::IdHolderObjectA_vtable, kNoTimer,
      {{GroupObjects::kParamBlock, 0, 4}, {ModelSetups::kHeldId, ModelSetups::kIdModel, 4}});
}

GUEST_FUNCTION(0x59CC0, IdHolderObjectB_Create) {
  placed_create(
      c, site, 1028, kGo, guest_data::IdHolderObjectB_vtable, kNoTimer,
      {{GroupObjects::kParamBlock, 0, 4}, {ModelSetups::kHeldId, ModelSetups::kIdModel, 4}});
}

// Follower and animation index start at 0, while the last animation starts at a model constant
// instead of 0.
GUEST_FUNCTION(0x59D50, TimerVariantObject_Create) {
  placed_create(c, site, 1040, kGo, guest_data::TimerVariantObject_vtable, PathConvoy::kTimer,
                {{PathConvoy::kFollower, 0, 4},
                 {PathConvoy::kAnimationIndex, 0, 4},
                 {PathConvoy::kLastAnimation, ModelSetups::kModelE2, 4}});
}

// The path id starts with all bits set, -1 when read as signed, which keeps it distinct from id 0.
GUEST_FUNCTION(0x59DF0, TimerIdObjectA_Create) {
  placed_create(c, site, 1032, kGo, guest_data::TimerIdObjectA_vtable, PathConvoy::kTimer,
                {{PathConvoy::kPathId, 0xFFFFFFFFu, 4}});
}

// One word larger than TimerIdObjectA: besides the id of -1 it stores 8.0 (0x41000000) as its
// seconds.
GUEST_FUNCTION(0x59F10, TimerIdObjectB_Create) {
  placed_create(c, site, 1036, kGo, guest_data::TimerIdObjectB_vtable, PathConvoy::kTimer,
                {{SavedFlags::kTimerId, 0xFFFFFFFFu, 4}, {SavedFlags::kSeconds, 0x41000000u, 4}});
}

// The constructor places the parameter block at 1036, which leaves it 1180 - 1036 = 144 bytes.
GUEST_FUNCTION(0x59EA0, ParamBlockObject_Create_59EA0) {
  own_create(c, site, 1180, guest_addr::ParamBlockObject_Construct);
}

// The last field written is the byte at 1080; the size rounds that up to a whole word.
GUEST_FUNCTION(0x5A1B0, TimedRiserObject_Create) {
  own_create(c, site, 1084, guest_addr::TimedRiserObject_Construct);
}

// Ends after the word at 1060, the last one the constructor sets.
GUEST_FUNCTION(0x59BC0, ExtenderObject_Create) {
  own_create(c, site, 1064, guest_addr::ExtenderObject_Construct);
}

// Ends after the position index, the word at 1056.
GUEST_FUNCTION(0x5A6D0, CycleSelectorObject_Create) {
  own_create(c, site, 1060, guest_addr::CycleSelectorObject_Construct);
}

// The plain classes store nothing beyond their table; the bytes past the GameObject base keep
// what the allocation held.
GUEST_FUNCTION(0x5A4D0, PlainObjectA_Create_5A4D0) {
  placed_create(c, site, 1024, kGo, guest_data::PlainObjectA_vtable_304A20, kNoTimer, {});
}

GUEST_FUNCTION(0x5A550, PlainObjectB_Create_5A550) {
  placed_create(c, site, 1028, kGo, guest_data::PlainObjectB_vtable_304C08, kNoTimer, {});
}

GUEST_FUNCTION(0x5A5D0, PlainObjectC_Create_5A5D0) {
  placed_create(c, site, 1024, kGo, guest_data::PlainObjectC_vtable_304DF0, kNoTimer, {});
}

// The smallest block of the group: 1,020 bytes, the offset at which the other GameObject classes
// begin their own fields.
GUEST_FUNCTION(0x5A650, PlainObjectD_Create) {
  placed_create(c, site, 1020, kGo, guest_data::PlainObjectD_vtable, kNoTimer, {});
}

// The base here is a complete weight switch, so all its defaults carry over and just the table is
// replaced. It lacks the two extra words of the 1,220-byte linked class.
GUEST_FUNCTION(0x5A740, PlainWeightSwitch_Create) {
  placed_create(c, site, 1212, guest_addr::WeightSwitch_Construct,
                guest_data::PlainWeightSwitch_vtable, kNoTimer, {});
}

// The two point-chain classes: the chain base and their own table.
GUEST_FUNCTION(0x58130, BeamEmitter_CreateVariant3026d0) {
  placed_create(c, site, 1328, guest_addr::BeamEmitter_Construct,
                guest_data::PointChainObjectA_vtable, kNoTimer, {});
}

// Same size and base as the variant above; the table alone differs.
GUEST_FUNCTION(0x58250, BeamEmitter_CreateVariant3028b8) {
  placed_create(c, site, 1328, guest_addr::BeamEmitter_Construct,
                guest_data::PointChainObjectB_vtable, kNoTimer, {});
}

// The stubs the class tables hold: each only continues in its creator.
GUEST_FUNCTION(0x581A0, PointChainObjectA_CreateStub) { BeamEmitter_CreateVariant3026d0(); }
// A stub adds no result or return of its own: the creator has already set g_eax and done the
// return, and a second return here would unwind the guest stack twice.
GUEST_FUNCTION(0x582E0, PointChainObjectB_CreateStub) { BeamEmitter_CreateVariant3028b8(); }
GUEST_FUNCTION(0x59750, ArcRateObject_CreateStub) { ArcRateObject_Create(); }
GUEST_FUNCTION(0x597E0, TimedPairObject_CreateStub) { TimedPairObject_Create(); }
GUEST_FUNCTION(0x59870, RateObjectA_CreateStub) { RateObjectA_Create(); }
GUEST_FUNCTION(0x59910, RateObjectB_CreateStub) { RateObjectB_Create(); }
GUEST_FUNCTION(0x599C0, TimedRateObjectA_CreateStub) { TimedRateObjectA_Create(); }
GUEST_FUNCTION(0x59A60, TimedRateObjectB_CreateStub) { TimedRateObjectB_Create(); }
GUEST_FUNCTION(0x59B10, TimerArcObject_CreateStub) { TimerArcObject_Create(); }
GUEST_FUNCTION(0x59BB0, TimerObjectA_CreateStub) { TimerObjectA_Create(); }
GUEST_FUNCTION(0x59C20, ExtenderObject_CreateStub) { ExtenderObject_Create(); }
GUEST_FUNCTION(0x59CB0, IdHolderObjectA_CreateStub) { IdHolderObjectA_Create(); }
GUEST_FUNCTION(0x59D40, IdHolderObjectB_CreateStub) { IdHolderObjectB_Create(); }
GUEST_FUNCTION(0x59DE0, TimerVariantObject_CreateStub) { TimerVariantObject_Create(); }
GUEST_FUNCTION(0x59E90, TimerIdObjectA_CreateStub) { TimerIdObjectA_Create(); }
// Goes to the creator that allocates, not to the constructor, which needs an existing block in
// g_ecx.
GUEST_FUNCTION(0x59F00, ParamBlockObject_CreateStub) { ParamBlockObject_Create_59EA0(); }
GUEST_FUNCTION(0x59FB0, TimerIdObjectB_CreateStub) { TimerIdObjectB_Create(); }
GUEST_FUNCTION(0x5A210, TimedRiserObject_CreateStub) { TimedRiserObject_Create(); }
// The one stub here whose creator is defined with the constructors, because that class adds its
// two states after the weight switch is built.
GUEST_FUNCTION(0x5A4C0, LinkedWeightSwitch_CreateStub) { LinkedWeightSwitch_Create(); }
GUEST_FUNCTION(0x5A540, PlainObjectA_CreateStub) { PlainObjectA_Create_5A4D0(); }
GUEST_FUNCTION(0x5A5C0, PlainObjectB_CreateStub) { PlainObjectB_Create_5A550(); }
GUEST_FUNCTION(0x5A640, PlainObjectC_CreateStub) { PlainObjectC_Create_5A5D0(); }
GUEST_FUNCTION(0x5A6C0, PlainObjectD_CreateStub) { PlainObjectD_Create(); }
GUEST_FUNCTION(0x5A730, CycleSelectorObject_CreateStub) { CycleSelectorObject_Create(); }
GUEST_FUNCTION(0x5A7B0, PlainWeightSwitch_CreateStub) { PlainWeightSwitch_Create(); }
