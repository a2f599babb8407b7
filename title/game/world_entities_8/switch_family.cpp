// The nine switch classes' creators, the broadcasts of a switch's state and placement values to
// the objects attached to it, and the class group's TypeDescriptor getters.
#include "runtime/core/guest.h"
#include "title/game/listeners/pair_array.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/small_classes/switch_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

// Names the one field a creator clears after the base constructor: the query flags as a full word,
// or the struck flag as a single byte. kNone leaves the fields as the constructor left them.
enum class VariantStore { kNone, kClearQuery, kClearStruck };

// The ID pair shared by variants 1, 6 and 7.
constexpr uint32_t kVariantBaseA = 0x0200001Bu;
constexpr uint32_t kVariantBaseB = 0x0200001Cu;

// Allocates and builds a switch of one class; ids 0 keep the base's variant IDs.
void create_switch(GuestContext& c, GuestSite site, uint32_t size, uint32_t vtable, uint32_t variant_a,
                   uint32_t variant_b, VariantStore store) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t self = c.g_eax;
  // A failed allocation skips the construction, and the null goes back to the caller as the
  // result.
  if (self != 0) {
    c.icall_this(site(2), guest_addr::SwitchObject_Construct, self);
    // Written after the base constructor has run, so the class's own vtable is the one that stays,
    // whatever the constructor stored there.
    st32(self, vtable);
    if (variant_a != 0) st32(self + SwitchObject::kVariantA, variant_a);
    if (variant_b != 0) st32(self + SwitchObject::kVariantB, variant_b);
    if (store == VariantStore::kClearQuery) st32(self + SwitchFamily::kQueryFlags, 0u);
    if (store == VariantStore::kClearStruck) st8(self + SwitchMember::kStruck, 0);
  }
  // Set last, because the constructor call may have left something else in the result register.
  c.g_eax = self;
  c.ret(0);
}

// Sends the state, the placement flags and the placement key pair to the attached objects, with
// `message` (-1), or with the state word when `by_state` is set.
void broadcast_switch_params(GuestContext& c, GuestSite site, bool by_state) {
  // Taken before any call, since the calls below load the register with other objects.
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // Without a placement node there are no options or keys to send, so nothing is broadcast at all.
  if (node != 0) {
    c.icall_std(site(1), guest_addr::SmallRecord28_Create, SwitchFamily::kPairCapacity);
    uint32_t record = c.g_eax;
    if (record != 0) {
      // The four values are appended under the same key, so a receiver can tell them apart only by
      // their order: state, options, first key, second key. Keep that order when changing this
      // list.
      const uint32_t values[] = {ld32(self + SwitchObject::kState), ld32(node + SwitchObject::kRecordOptions),
                                 ld32(node + SwitchPlacement::kKeyFirst), ld32(node + SwitchPlacement::kKeySecond)};
      for (uint32_t v : values) c.icall_this(site(2), guest_addr::PairArray_AppendB, record, v, SwitchFamily::kPairKey);
      // A switch in state 2, for example, sends message 2 when `by_state` is set; the state is
      // also the first value in the record either way.
      uint32_t message = by_state ? ld32(self + SwitchObject::kState) : SwitchFamily::kBroadcastAll;
      c.icall_this(site(3), guest_addr::ListenerRegistry_NotifyAllAttachments, guest_data::ListenerRegistry, self,
                   record, message);
      // The record belongs to this function and is destroyed, then freed, as soon as the
      // notification returns. A receiver that needs the values later has to copy them.
      c.icall_this(site(4), guest_addr::SmallRecord28_dtor, record);
      c.icall_cdecl(site(5), guest_addr::MemFree, record);
    }
  }
  c.ret(0);
}

}  // namespace

// Variants 1 and 7 differ only in their vtables: same size, same IDs, same cleared field.
GUEST_FUNCTION(0x1976B0, SwitchVariant1_Create) {
  create_switch(c, site, SwitchMember::kSizeSmall, guest_data::SwitchVariant1_vtable, kVariantBaseA, kVariantBaseB,
                VariantStore::kClearQuery);
}
// A second guest address for the same creator. The function it calls already does the guest
// return, so the alias must not return again; the other aliases work the same way.
GUEST_FUNCTION(0x197740, SwitchVariant1_CreateAlias) { SwitchVariant1_Create(); }

// Variants 2, 4 and 8 share this size and ID pair and clear nothing; the vtable is their only
// difference.
GUEST_FUNCTION(0x197750, SwitchVariant2_Create) {
  create_switch(c, site, SwitchMember::kSizeSmall, guest_data::SwitchVariant2_vtable, 0x02000064u, 0x02000063u,
                VariantStore::kNone);
}
GUEST_FUNCTION(0x1977D0, SwitchVariant2_CreateAlias) { SwitchVariant2_Create(); }

// The struck flag lies beyond the fields of the small switches, so classes that use it take the
// flagged size.
GUEST_FUNCTION(0x1977E0, SwitchVariant3_Create) {
  create_switch(c, site, SwitchMember::kSizeFlagged, guest_data::SwitchVariant3_vtable, 0x0200019Au, 0x0200019Bu,
                VariantStore::kClearStruck);
}
GUEST_FUNCTION(0x197870, SwitchVariant3_CreateAlias) { SwitchVariant3_Create(); }

GUEST_FUNCTION(0x197C10, SwitchVariant4_Create) {
  create_switch(c, site, SwitchMember::kSizeSmall, guest_data::SwitchVariant4_vtable, 0x02000064u, 0x02000063u,
                VariantStore::kNone);
}
GUEST_FUNCTION(0x197C90, SwitchVariant4_CreateAlias) { SwitchVariant4_Create(); }

// Both IDs are the same here, so the two variant fields hold one value.
GUEST_FUNCTION(0x197CA0, SwitchVariant5_Create) {
  create_switch(c, site, SwitchMember::kSizeFlagged, guest_data::SwitchVariant5_vtable, 0x02000195u, 0x02000195u,
                VariantStore::kClearStruck);
}
GUEST_FUNCTION(0x197D30, SwitchVariant5_CreateAlias) { SwitchVariant5_Create(); }

// Like variant 1 apart from the vtable and its own object size.
GUEST_FUNCTION(0x197E00, SwitchVariant6_Create) {
  create_switch(c, site, SwitchMember::kSizeRotary, guest_data::SwitchVariant6_vtable, kVariantBaseA, kVariantBaseB,
                VariantStore::kClearQuery);
}
GUEST_FUNCTION(0x197E90, SwitchVariant6_CreateAlias) { SwitchVariant6_Create(); }

GUEST_FUNCTION(0x197EA0, SwitchVariant7_Create) {
  create_switch(c, site, SwitchMember::kSizeSmall, guest_data::SwitchVariant7_vtable, kVariantBaseA, kVariantBaseB,
                VariantStore::kClearQuery);
}
GUEST_FUNCTION(0x197F30, SwitchVariant7_CreateAlias) { SwitchVariant7_Create(); }

GUEST_FUNCTION(0x197F40, SwitchVariant8_Create) {
  create_switch(c, site, SwitchMember::kSizeSmall, guest_data::SwitchVariant8_vtable, 0x02000064u, 0x02000063u,
                VariantStore::kNone);
}
GUEST_FUNCTION(0x197FC0, SwitchVariant8_CreateAlias) { SwitchVariant8_Create(); }

// Zero IDs leave the pair set by the base constructor. Nothing is cleared either: the threshold is
// filled in by SwitchVariant9_SetupFromPlacement, and only if the switch has a placement node.
GUEST_FUNCTION(0x197FD0, SwitchVariant9_Create) {
  create_switch(c, site, SwitchMember::kSizeFlagged, guest_data::SwitchVariant9_vtable, 0u, 0u, VariantStore::kNone);
}
GUEST_FUNCTION(0x198040, SwitchVariant9_CreateAlias) { SwitchVariant9_Create(); }

// Sends the broadcast message to the attached objects whatever the switch's state; the state still
// travels inside the record.
GUEST_FUNCTION(0x197890, SwitchObject_BroadcastParams) { broadcast_switch_params(c, site, false); }

GUEST_FUNCTION(0x197920, SwitchObject_BroadcastParamsByState) { broadcast_switch_params(c, site, true); }

// This getter and those after it return the address of a fixed descriptor and never read the
// object, so the result does not depend on the instance.
GUEST_FUNCTION(0x1975F0, GetTypeDescriptor332A60) {
  c.g_eax = guest_data::TypeDescriptor332A60;
  c.ret(0);
}

GUEST_FUNCTION(0x197600, GetTypeDescriptor332A70) {
  c.g_eax = guest_data::TypeDescriptor332A70;
  c.ret(0);
}

GUEST_FUNCTION(0x197610, GetTypeDescriptor332A80) {
  c.g_eax = guest_data::TypeDescriptor332A80;
  c.ret(0);
}

GUEST_FUNCTION(0x197620, GetTypeDescriptor332AC0) {
  c.g_eax = guest_data::TypeDescriptor332AC0;
  c.ret(0);
}

GUEST_FUNCTION(0x197630, GetTypeDescriptor332AD0) {
  c.g_eax = guest_data::TypeDescriptor332AD0;
  c.ret(0);
}

GUEST_FUNCTION(0x1976A0, GetTypeDescriptor332B10) {
  c.g_eax = guest_data::TypeDescriptor332B10;
  c.ret(0);
}

GUEST_FUNCTION(0x197880, GetTypeDescriptor332A90) {
  c.g_eax = guest_data::TypeDescriptor332A90;
  c.ret(0);
}

GUEST_FUNCTION(0x197910, GetTypeDescriptor332AA0) {
  c.g_eax = guest_data::TypeDescriptor332AA0;
  c.ret(0);
}

GUEST_FUNCTION(0x197D40, GetTypeDescriptor332AE0) {
  c.g_eax = guest_data::TypeDescriptor332AE0;
  c.ret(0);
}

GUEST_FUNCTION(0x197DC0, GetTypeDescriptor332B00) {
  c.g_eax = guest_data::TypeDescriptor332B00;
  c.ret(0);
}
