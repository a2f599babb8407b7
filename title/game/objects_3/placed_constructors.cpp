// The placed-object group's own constructors: the base constructor first, then the class's table
// and its defaults in the order the title stores them.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"

namespace {

// Takes the timer's own address, not the object's. The clock is copied as a raw word, so its float
// bits arrive unchanged.
void ctor_timer(uint32_t timer) {
  st32(timer + CountdownTimer::kRemaining, 0);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// Constructors hand the object back in g_eax. It is set last because the calls made before it may
// have changed that register; nothing is popped, as the object came in g_ecx.
void ctor_done(GuestContext& c, uint32_t self) {
  c.g_eax = self;
  c.ret(0);
}

}  // namespace

// Also serves as the base constructor of the plain and linked weight switches, which put their own
// table over the one stored here.
GUEST_FUNCTION(0x59300, WeightSwitch_Construct) {
  namespace WS = WeightSwitchFields;
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TimedObject_Construct, self);
  st16(self + WS::kState, 0);
  st32(self + WS::kProgressFlag, 0);
  // Only two bytes are written; the upper half of this word keeps its old contents.
  st16(self + WS::kHalf1208, 0);
  st32(self + WS::kBottomValue, 0);
  st32(self, guest_data::WeightSwitch_vtable);
  st16(self + WS::kUpState, 2);
  st16(self + WS::kDownState, 1);
  // The three constants are float bit patterns: 0.005, 0.01 and 1.0.
  st32(self + WS::kRiseStep, WS::kRiseStepBits);
  st32(self + WS::kSinkStep, WS::kSinkStepBits);
  st32(self + WS::kTravel, WS::kTravelBits);
  st32(self + WS::kWord1196, 0xFFFFFFFFu);
  ctor_done(c, self);
}

// Fills the six float parameters at 1020 to 1040 with raw bits, then leaves the word at 1044 as it
// was.
GUEST_FUNCTION(0x59430, ExtenderObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::ExtenderObject_vtable);
  ctor_timer(self + ExtenderParams::kTimer);
  st32(self + ExtenderParams::kExtension, 0);
  // Repeats the zero that ctor_timer stored; the clock stamp beside it is not touched.
  st32(self + ExtenderParams::kTimer + CountdownTimer::kRemaining, 0);
  st32(self + GameObject::kBehaviourState, 0);
  st32(self + ExtenderParams::kCreditId, 0);
  st32(self + ExtenderParams::kExtendStep, 0x3FC00000u);     // 1.5
  st32(self + ExtenderParams::kRetractStep, 0x3F000000u);    // 0.5
  st32(self + ExtenderParams::kFullExtension, 0x41100000u);  // 9.0
  st32(self + ExtenderParams::kHoldTime, 0x3E4CCCCDu);       // 0.2
  st32(self + ExtenderParams::kPauseTime, 0x3F800000u);      // 1.0
  st32(self + ExtenderParams::kSixth, 0x3FC00000u);          // 1.5
  ctor_done(c, self);
}

// Builds the timer first and the parameter block after it, then stores the plain fields.
GUEST_FUNCTION(0x59520, ParamBlockObject_Construct) {
  namespace PB = ParamBlockObject3024E8;
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::ParamBlockObject3024E8_vtable);
  ctor_timer(self + PB::kTimer);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + PB::kParamBlock);
  // Has to follow the parameter block's constructor: whatever that call leaves in this word is
  // replaced by 0.
  st32(self + PB::kTimer + CountdownTimer::kRemaining, 0);
  st32(self + PB::kWord1020, 0xFFFFFFFFu);
  // These two words, at 852 and 856, lie inside the base object's part, so they can only be set
  // once the base constructor has finished.
  st32(self + PB::kModelVariant, 0x03000002u);
  st32(self + PB::kModelType, 0x010000E3u);
  st32(self + PB::kValue, 0);
  ctor_done(c, self);
}

// Starts in state 2 with a zero offset vector. The countdown is loaded with 60.0 while its running
// byte is 0.
GUEST_FUNCTION(0x595A0, TimedRiserObject_Construct) {
  namespace TR = TimedRiserFields;
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::TimedRiserObject_vtable);
  st32(self + TR::kSoundList + WordPair::kFirst, 0);
  st32(self + TR::kSoundList + WordPair::kSecond, 0);
  st32(self + GameObject::kBehaviourState, 2);
  for (uint32_t k : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) st32(self + RiserPlacement::kOffset + k, 0);
  st32(self + TR::kRaiseHeight, 0x40A00000u);   // 5.0
  st32(self + TR::kLoweredHeight, 0x40A00000u); // 5.0
  st32(self + TR::kRampHeight, 0);
  st32(self + RiserPlacement::kPendingMessage, 0);
  // A single byte; the three after it are not written.
  st8(self + TR::kCountdownRunning, 0);
  st32(self + TR::kRaiseRate, 0x3DCCCCCDu);     // 0.1
  st32(self + TR::kLowerRate, 0x3DCCCCCDu);     // 0.1
  st32(self + TR::kCountdown, 0x42700000u);     // 60.0
  ctor_done(c, self);
}

// Index, heading and target are set to agree: index 0 goes with the first entry of the angle
// table, which is copied into both angles.
GUEST_FUNCTION(0x5A140, CycleSelectorObject_Construct) {
  namespace Cycle = CycleSelectorObject;
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::CycleSelectorObject_vtable);
  // The count is in words: six of them, offsets 1020 to 1040.
  guest_fill32(self + Cycle::kParts, 0, 6);
  st32(self + Cycle::kIndex, 0);
  st32(self + Cycle::kHeading, ld32(guest_data::CycleSelectorAngles));
  st32(self + Cycle::kTarget, ld32(guest_data::CycleSelectorAngles));
  // CycleSelectorObject_Receive wraps the index by this count, so it stays within 0 to 4.
  st32(self + Cycle::kCount, 5);
  ctor_done(c, self);
}

// A 1,220-byte block with the weight switch built in it, the linked class's table and its two
// states, or 0. The exception frame the title opens around the construction has no documented
// handler here and stays out.
GUEST_FUNCTION(0x5A440, LinkedWeightSwitch_Create) {
  // The size is the plain weight switch's 1,212 bytes plus the two words at 1212 and 1216 stored
  // below.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, WeightSwitchFields::kLinkedSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.call_this(site(2), WeightSwitch_Construct, self);
    // Must come after WeightSwitch_Construct, which stores its own table in the same word.
    st32(self, guest_data::LinkedWeightSwitch_vtable);
    st32(self + WeightSwitchFields::kLinkedState, 2);
    st32(self + WeightSwitchFields::kLinkedActedOn, 1);
  }
  c.g_eax = self;
  c.ret(0);
}

// The creator entered past the start of its exception-frame set-up: the same allocation and
// construction.
GUEST_ENTRY(0x5A44D, LinkedWeightSwitch_Create_Entry5A44D, LinkedWeightSwitch_Create);
