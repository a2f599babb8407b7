// The character kinds' asset references (acquired and released through the reference manager),
// character G's ten-entry table, and three set-up steps of registered objects that read their
// ResourceNode.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_scene_setters.h"

namespace {

inline constexpr uint32_t kAcquire = 1;
inline constexpr uint32_t kRelease = 2;
inline constexpr uint32_t kStepDone = 2;
inline constexpr uint32_t kStepNoNode = 0xFFFFFFFFu;  // -1
inline constexpr uint32_t kNodeFlags = 36;            // byte of the ResourceNode
inline constexpr uint32_t kNodeWord52 = 52;
inline constexpr uint32_t kNodeWord56 = 56;
inline constexpr uint32_t kNodeWord60 = 60;
inline constexpr uint32_t kNodeWord64 = 64;

void assets_request(GuestContext& c, GuestSite site, uint32_t first_site, uint32_t kind, uint32_t op) {
  c.icall_cdecl(site(first_site), guest_addr::GetCharacterResourceIdList, kind);
  c.icall_this(site(first_site + 1), guest_addr::AssetRefManager_Request, guest_data::AssetRefManager, c.g_eax, op);
}

}  // namespace

// EAX = the table, every word of it zero.
GUEST_FUNCTION(0x0C4110, EntryTable10_Clear) {
  uint32_t table = c.g_ecx;
  guest_fill32(table + EntryTable10::kCount, 0, EntryTable10::kWords);
  c.g_eax = table;
  c.ret(0);
}

// The node's three words and its word +64 as a float into the object; -1 without a node.
GUEST_FUNCTION(0x0C4260, Object_CopyResourceParams) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0) {
    c.g_eax = kStepNoNode;
    c.ret(0);
    return;
  }
  st32(self + ResourceParamsTarget::kWord1024, ld32(node + kNodeWord52));
  st32(self + ResourceParamsTarget::kWord1028, ld32(node + kNodeWord56));
  st32(self + ResourceParamsTarget::kWord1032, ld32(node + kNodeWord60));
  st32(self + ResourceParamsTarget::kWord1036, 0);
  stf32(self + ResourceParamsTarget::kFloat1020, static_cast<float>(static_cast<double>(lds32(node + kNodeWord64))));
  c.g_eax = kStepDone;
  c.ret(0);
}

// The holder takes kind and acquires its references.
GUEST_FUNCTION(0x0C42A0, AcquireCharacterResources) {
  uint32_t holder = c.g_ecx;
  uint32_t kind = c.arg(0);
  st32(holder, kind);
  assets_request(c, site, 1, kind, kAcquire);
  c.ret(4);
}

// Releases the references the holder holds, once.
GUEST_FUNCTION(0x0C42C0, CharacterResourceHolder_Release) {
  uint32_t holder = c.g_ecx;
  uint32_t kind = ld32(holder);
  if (kind != 0) {
    assets_request(c, site, 1, kind, kRelease);
    st32(holder, 0);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x0C4480, Object_EnsureModelUnlessFlagged) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0 || (ld8(node + kNodeFlags) & 1) != 0) {
    c.g_eax = kStepNoNode;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::Object_EnsureModelOrDefault, self);
  c.g_eax = kStepDone;
  c.ret(0);
}

// Counts the node's flag bits 0, 1 and 2 in the three global counters; EAX = 2.
GUEST_FUNCTION(0x0C44A0, Object_CountResourceFlags) {
  uint32_t node = ld32(c.g_ecx + RegisteredObject::kResourceNode);
  if (node != 0) {
    uint8_t flags = ld8(node + kNodeFlags);
    const uint32_t counters[3] = {guest_data::CountedObjectCount1, guest_data::CountedObjectCount2,
                                  guest_data::CountedObjectCount4};
    for (uint32_t bit = 0; bit < 3; ++bit) {
      if ((flags & (1u << bit)) != 0) st32(counters[bit], ld32(counters[bit]) + 1);
    }
  }
  c.g_eax = kStepDone;
  c.ret(0);
}

GUEST_FUNCTION(0x0C4510, Character_ReleaseResources) {
  assets_request(c, site, 1, ld32(c.g_ecx + CharacterObject::kKind), kRelease);
  c.g_eax = kStepDone;
  c.ret(0);
}
