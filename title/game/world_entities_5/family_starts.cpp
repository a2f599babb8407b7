// The family's animation starts at a rate, the model reload, the two patrol-class set-ups and
// the model attachment.
#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/game/world_entities_5/world_entities_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_5.h"

namespace {

constexpr uint16_t kNotifyGroup = 0x0400;      // bit 10 of +1342
constexpr uint32_t kNotifyMessage = 0x400;
// Together these two masks keep bits 4 to 6, raise bits 2 and 4 and clear the rest: 0xFF becomes
// 0x70 | 0x14 = 0x74.
constexpr uint8_t kStartKeep1347 = 0x70;
constexpr uint8_t kStartSet1347 = 0x14;
constexpr uint8_t kStartClear1348 = 0x10;
constexpr float kRandomRateQuery = 0.8f;
constexpr uint32_t kAnimation27 = 0x09000027u;
constexpr uint32_t kReloadAnimation = 0x0900002Au;
constexpr uint16_t kReloadEnabled = 0x1000;    // bit 12 of +1276
constexpr uint8_t kReloadSpawn = 0x01;         // bit 0 of +1348
constexpr uint32_t kReloadPoint = 0x1000004B;
constexpr uint32_t kReloadType = 0x0400006A;
constexpr uint32_t kReloadBroadcast = 0x020000C2;
// The mask drops bits 8 and 9, then kQuerySet raises the low eight: 0x1300 becomes 0x1000 | 0xFF =
// 0x10FF.
constexpr uint32_t kQueryKeep = ~0x300u;
constexpr uint32_t kQuerySet = 0xFF;
constexpr uint32_t kNoId = 0xFFFFFFFFu;
// An ID whose low 24 bits are zero counts as empty for the tuning set, whatever its top byte
// holds.
constexpr uint32_t kIdSerialMask = 0x00FFFFFF;
constexpr uint32_t kVerticalNarrow = 1u << 20;  // bit 20 of +1280
constexpr uint32_t kSetUpABit = 0x80;           // bit 7 of +952
constexpr uint32_t kSlotByte = 6;
constexpr uint32_t kSlotValue = 1;
constexpr float kModelRate = 60.0f;

// The model item's ID-slot object.
namespace StartModelItem {
inline constexpr uint32_t kIdSlots = 400;
}  // namespace StartModelItem

// The flags every start leaves: the listener group told when asked, +1347 and +1348 updated.
void starts_flags(GuestContext& c, uint32_t ret, uint32_t self) {
  // The notification goes out before the flag bytes are touched, so listeners still see the old
  // values. Both bytes are loaded after the call, so a change made by a listener is carried into
  // the update.
  if ((ld16(self + EntityFamilyEPatrol::kListenerFlags) & kNotifyGroup) != 0)
    c.icall_this(ret, guest_addr::ListenerRegistry_NotifyGroup, guest_data::ListenerRegistry, self, kNotifyMessage);
  st8(self + EntityFamilyE::kFlags1347,
      static_cast<uint8_t>((ld8(self + EntityFamilyE::kFlags1347) & kStartKeep1347) | kStartSet1347));
  st8(self + EntityFamilyE::kFlags1348, static_cast<uint8_t>(ld8(self + EntityFamilyE::kFlags1348) & ~kStartClear1348));
}

// The set-ups of the two patrol classes; `own` stores what differs.
template <class Own>
void starts_set_up(GuestContext& c, GuestSite site, uint32_t self, Own own) {
  stf32(self + EntityFamilyE::kMotion1356, 30.0f);
  stf32(self + EntityFamilyE::kMotion1368, 35.0f);
  stf32(self + EntityFamilyE::kMotion1400, 50.0f);
  stf32(self + EntityFamilyE::kReachRange, 32.5f);
  stf32(self + EntityFamilyE::kPathBand, 3.0f);
  stf32(self + EntityFamilyEPatrol::kMotion1372, 0.0f);
  stf32(self + EntityFamilyE::kMotion1364, 0.0f);
  stf32(self + EntityFamilyE::kMotion1404, 0.0f);
  stf32(self + EntityFamilyE::kReachForward, 0.0f);
  // The class-specific stores come after the shared tuning and before the calls, so they may
  // override a shared value and are in place when the attachment is made.
  own(self);
  st32(self + EntityFamilyE::kWord976, 2);
  stf32(self + EntityFamilyEPatrol::kVerticalTolerance,
        (ld32(self + EntityFamilyE::kOptions) & kVerticalNarrow) != 0 ? 2.0f : 10.0f);
  c.icall_this(site(1), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, EntityFamilyE::kAttachParam, EntityFamilyE::kAttachType);
  // Mode 0 gets the attachment only; a nonzero mode also gets the area record and the asset
  // reference.
  if (ld32(self + EntityFamilyE::kMode) != 0) {
    c.icall_this(site(2), guest_addr::GameObject_EnsureAreaRecord1176, self, ld32(self + EntityFamilyE::kHandleId),
                 ld32(self + EntityFamilyEPatrol::kHandleArgument));
    c.icall_this(site(3), guest_addr::GameObject_CreateAssetRef1168, self, ld32(self + EntityFamilyE::kAssetId));
  }
  // Set last because the guest calls above leave their own results in g_eax.
  c.g_eax = 2;
}

}  // namespace

// A nonzero rate is used as given. A rate equal to zero asks for a choice: slot 177 decides
// between a random rate and a stored 0. The rate must be in the object before
// GameObject_SetModelEntryValue runs, since that call receives the field's address and not the
// number.
GUEST_FUNCTION(0x1802B0, EntityFamilyE_StartRateAnimation) {
  uint32_t self = c.g_ecx;
  float rate = c.arg_f32(0);
  {
    // The inner block destroys this local before c.ret(4) removes the argument.
    GuestLocal ref(c, Vec4::kSize);
    c.vcall(site(1), self, EntityFamilyE::kSlotReferencePoint, ref.addr());
    c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self,
                 ld32(self + EntityFamilyEPatrol::kAnimation1308));
    if (rate == ldf32(guest_data::FloatZero)) {
      c.vcall(site(3), self, EntityFamilyE::kSlotQuery177, ref.addr(), kRandomRateQuery);
      if (c.g_eax != 0) {
        // The new seed is stored before use, so the next draw continues the sequence. Shifting
        // right by one clears the top bit, which keeps the signed conversion from going negative.
        // A seed of 10 with a scale of 0.5 gives 5 * 0.5 = 2.5.
        uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
        st32(guest_data::RandomSeed, seed);
        double drawn = static_cast<double>(static_cast<int32_t>(seed >> 1));
        stf32(self + EntityFamilyE::kAnimationRate,
              static_cast<float>(c.fprec_mul(drawn, static_cast<double>(ldf32(guest_data::RandomFloatScale)))));
      } else {
        stf32(self + EntityFamilyE::kAnimationRate, 0.0f);
      }
    } else {
      stf32(self + EntityFamilyE::kAnimationRate, rate);
    }
    c.icall_this(site(4), guest_addr::GameObject_SetModelEntryValue, self, self + EntityFamilyE::kAnimationRate, 0u);
    starts_flags(c, site(5), self);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x180740, EntityFamilyE_StartAnimation27) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, kAnimation27);
  // The argument is copied as a raw word, so the float's bits arrive unchanged. Zero has no
  // special meaning here, unlike in EntityFamilyE_StartRateAnimation.
  st32(self + EntityFamilyE::kAnimationRate, c.arg(0));
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + EntityFamilyE::kAnimationRate, 0u);
  starts_flags(c, site(3), self);
  st8(self + EntityFamilyEPatrol::kStarted27, 1);
  c.ret(4);
}

// Works through successive gates, and what precedes a closed gate stays done. The attachment
// handle is dropped even when there is no scene object or reloading is disabled.
GUEST_FUNCTION(0x180080, EntityFamilyE_ReloadFromModel) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObjectP_DropAttachmentHandle, self);
  uint32_t scene = ld32(self + EntityFamilyE::kSceneObject);
  if (scene == 0 || (ld16(self + EntityFamilyE::kModelFlags) & kReloadEnabled) == 0) {
    c.ret(0);
    return;
  }
  // Stored ahead of the spawn-bit test, so an object with that bit clear still changes its
  // animation before returning.
  st32(self + EntityFamilyE::kAnimation1304, kReloadAnimation);
  if ((ld8(self + EntityFamilyE::kFlags1348) & kReloadSpawn) == 0) {
    c.ret(0);
    return;
  }
  // A missing model item skips the spawn and the tuning work, but the broadcast and the query
  // flags still go ahead.
  uint32_t item = we5_model_item(self);
  if (item != 0) {
    GuestLocal rec(c, AttachmentPointRecord::kSize);
    // The spawn needs the position written into rec, so it happens only when the query finds the
    // point.
    if (we5_query_point(c, site(2), scene, kReloadPoint, rec.addr(), AttachmentQuery::kFlagsSeventeen))
      we5_spawn_at(c, site(3), item, kReloadType, rec.addr() + AttachmentPointRecord::kPosition);
  }
  c.icall_this(site(4), guest_addr::SceneObject_BroadcastSlot19, scene, kReloadBroadcast, 0u);
  uint32_t query = ld32(self + EntityFamilyEPatrol::kQueryFlags);
  st32(self + EntityFamilyEPatrol::kQueryFlags, (query & kQueryKeep) | kQuerySet);
  if (item != 0) {
    uint32_t set = ld32(self + EntityFamilyE::kTuningSet);
    // The key follows the set even when the set is empty: 0x13000000 is copied here, yet the test
    // below skips applying it.
    st32(self + EntityFamilyE::kTuningKey, set);
    uint32_t package = ld32(item + SpawnModelItem::kPackage);
    if (set != kNoId && (set & kIdSerialMask) != 0) {
      c.icall_this(site(5), guest_addr::GameObjectP_ApplyTuningRecords, self, package);
      // The package is loaded from the item again, so a change made by the preceding call is
      // picked up.
      c.vcall(site(6), self, EntityFamilyEPatrol::kSlotReload165, ld32(item + SpawnModelItem::kPackage));
    }
    // Loaded after the tuning calls, so it reflects what they leave. Only the all-ones ID stops
    // this step; zero low bits do not.
    uint32_t entry = ld32(self + EntityFamilyEPatrol::kTuningEntry);
    if (entry != kNoId)
      c.icall_this(site(7), guest_addr::GameObjectP_ApplyVariantRecords, self, ld32(item + SpawnModelItem::kPackage),
                   entry);
  }
  c.ret(0);
}

// Adds a 2.0 pause, a 1 in the word at +1324 and bit 7 of the object bits; the OR preserves the
// other bits.
GUEST_FUNCTION(0x180430, EntityFamilyE_SetUpA) {
  starts_set_up(c, site, c.g_ecx, [](uint32_t self) {
    stf32(self + EntityFamilyE::kPauseDuration, 2.0f);
    st32(self + EntityFamilyEPatrol::kWord1324, 1);
    st32(self + EntityFamilyE::kObjectBits, ld32(self + EntityFamilyE::kObjectBits) | kSetUpABit);
  });
  c.ret(0);
}

// Differs from A by a zero pause, and leaves the +1324 word and the object bits as they were.
GUEST_FUNCTION(0x1808C0, EntityFamilyE_SetUpB) {
  starts_set_up(c, site, c.g_ecx, [](uint32_t self) { stf32(self + EntityFamilyE::kPauseDuration, 0.0f); });
  c.ret(0);
}

// Returns the attached model item in g_eax, or 0 when attaching fails, in which case no
// configuration call is made.
GUEST_FUNCTION(0x180390, EntityFamilyE_AttachModel) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, ld32(self + EntityFamilyEPatrol::kModelVariant),
               ld32(self + EntityFamilyEPatrol::kModelType), 1u, 0u, 1u);
  // Saved at once because the configuration calls below reuse g_eax; it is put back before
  // returning.
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  for (uint32_t i = 0; i < 3; ++i)
    c.icall_this(site(2 + i), guest_addr::AnimatedModel_SetChannelPruning, item, i, kSlotByte, kSlotValue);
  c.icall_this(site(5), guest_addr::RateNode_SetRate, item, kModelRate);
  // The receiver is the object whose guest address is stored in the item at +400, not the item
  // itself.
  c.icall_this(site(6), guest_addr::Object_InitIdSlots, ld32(item + StartModelItem::kIdSlots), 1u);
  c.icall_this(site(7), guest_addr::GameObject_SetControllerParams, self, 1.0f, 1.0f, 0.5f, 1.0f);
  c.icall_this(site(8), guest_addr::GameObject_SetControllerValue120, self, 0.15f);
  c.g_eax = item;
  c.ret(0);
}
