// Script commands on the player's character, the companion object and the camera: the kind
// conversions, the character resources, forwarders to the player's and companion's virtual
// slots, the condition mask and the cameras and companion paths built on path assets.
#include "title/game/object_properties/character_commands.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

namespace Sc = ScriptCharacter;
namespace Pa = PathAssetRecord;

constexpr uint32_t kPlayerId = 0x56000001;
constexpr uint32_t kDisplayCodeA = 7;
constexpr uint32_t kDisplayCodeB = 8;
constexpr uint32_t kPlayerIdA = 0x56000012;
constexpr uint32_t kPlayerIdB = 0x56000013;

// The condition mask's second test: an object of these keys whose word +1020 is in use.
constexpr uint32_t kMarkerKeyA = 0x41000167;
constexpr uint32_t kMarkerKeyB = 0x42000001;
constexpr uint32_t kMarkerWord = 1020;
constexpr uint32_t kMarkerFreeFirst = 252;
constexpr uint32_t kMarkerFreeLast = 255;
constexpr uint32_t kApproachState = 63;

constexpr uint32_t kPathCameraType = 5;

// The word of a routine's jump table picks a case body by its offset from the routine's entry;
// returns the value that body answers, or false for a word that is none of them.
struct CaseValue {
  uint32_t offset;
  uint32_t value;
};

template <size_t N>
bool case_value(const CaseValue (&cases)[N], uint32_t offset, uint32_t* value) {
  for (const CaseValue& k : cases) {
    if (k.offset == offset) {
      *value = k.value;
      return true;
    }
  }
  return false;
}

// CharacterIdFromKind's bodies.
constexpr CaseValue kIdBodies[] = {
    {0x10, 0x56000001}, {0x16, 0x56000002}, {0x1C, 0x56000003}, {0x22, 0x56000004},
    {0x28, 0x56000010}, {0x2E, 0x56000011}, {0x34, 0x56000012}, {0x3A, 0x56000013},
};
// CharacterKeyFromKind's bodies.
constexpr CaseValue kKeyBodies[] = {
    {0x13, 0x4200004D}, {0x19, 0x4200004E}, {0x1F, 0x4200004F}, {0x25, 0x42000050},
    {0x2B, 0x42000051}, {0x31, 0x42000052}, {0x37, 0x42000053}, {0x3D, 0x42000054},
};
// ActiveCharacter_GetCharacterId's bodies.
constexpr CaseValue kActiveIdBodies[] = {
    {0x1C, 0x56000001}, {0x22, 0x56000002}, {0x28, 0x56000010},
    {0x2E, 0x56000011}, {0x34, 0x56000004}, {0x3A, 0x56000003},
};

// The kind (1..8, 0 for none) that a kind or character ID names, with the player's ID turned
// into the variant the display code selects.
uint32_t resolve_kind(GuestContext& c, uint32_t ret_id, uint32_t ret_kind, uint32_t x) {
  c.icall_cdecl(ret_id, guest_addr::CharacterIdFromKind, x);
  uint32_t id = c.g_eax;
  if (id == kPlayerId) {
    uint32_t code = ld32(guest_data::DisplayCode);
    if (code == kDisplayCodeA) id = kPlayerIdA;
    else if (code == kDisplayCodeB) id = kPlayerIdB;
  }
  c.icall_cdecl(ret_kind, guest_addr::KindFromCharacterId, id);
  return c.g_eax;
}

// Jumps to virtual slot `slot` of obj with the caller's return address and the stack argument
// replaced by `arg`.
void jump_to_slot(GuestContext& c, uint32_t obj, uint32_t slot, uint32_t arg) {
  st32(c.arg_addr(0), arg);
  c.g_ecx = obj;
  c.ijump(ld32(ld32(obj) + 4 * slot), 4);
}

// The path asset of that ID when it holds at least two elements: its element array, else 0.
uint32_t path_elements(GuestContext& c, uint32_t ret, uint32_t asset_id) {
  c.icall_this(ret, guest_addr::AssetManager_Find, guest_data::AssetManager, asset_id);
  uint32_t record = c.g_eax;
  if (record == 0 || lds32(record + Pa::kCount) <= 1) return 0;
  return guest_self_relative(record + Pa::kElements);
}

}  // namespace

// cdecl (k): the character ID of kind k (0..7); larger values pass through as IDs.
GUEST_FUNCTION(0x7B3D0, CharacterIdFromKind) {
  uint32_t k = c.arg(0);
  if (k > 7) {
    c.g_eax = k;
    c.ret(0);
    return;
  }
  uint32_t target = ld32(guest_data::CharacterIdFromKind_JumpTable + 4 * k);
  uint32_t value = 0;
  if (!case_value(kIdBodies, target - site.entry, &value)) {
    c.ijump(target);
    return;
  }
  c.g_eax = value;
  c.ret(0);
}

// cdecl (k): the character key of kind k (1..8); other values pass through.
GUEST_FUNCTION(0x7B680, CharacterKeyFromKind) {
  uint32_t k = c.arg(0);
  if (k - 1 > 7) {
    c.g_eax = k;
    c.ret(0);
    return;
  }
  uint32_t target = ld32(guest_data::CharacterKeyFromKind_JumpTable + 4 * (k - 1));
  uint32_t value = 0;
  if (!case_value(kKeyBodies, target - site.entry, &value)) {
    c.ijump(target);
    return;
  }
  c.g_eax = value;
  c.ret(0);
}

// EAX = the character ID of the player's kind, 0 without a player or for a kind out of range.
GUEST_FUNCTION(0x7B590, ActiveCharacter_GetCharacterId) {
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t index = character != 0 ? ld32(character + Sc::kKind) - 1 : 0xFFFFFFFFu;
  if (character == 0 || index > 7) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  uint32_t target = ld32(guest_data::ActiveCharacter_GetCharacterId_JumpTable + 4 * index);
  uint32_t value = 0;
  if (!case_value(kActiveIdBodies, target - site.entry, &value)) {
    c.ijump(target);
    return;
  }
  c.g_eax = value;
  c.ret(0);
}

GUEST_FUNCTION(0x7B430, ScriptCmd_AcquireCharacterResources) {
  uint32_t kind = resolve_kind(c, site(1), site(2), c.arg(0));
  if (kind == 0) {
    c.ret(4);
    return;
  }
  c.icall_this(site(3), guest_addr::AcquireCharacterResources, guest_data::CharacterResourceHolder,
               kind);
  c.ret(4);
}

GUEST_FUNCTION(0x7B480, ScriptCmd_ReleaseCharacterResources) {
  uint32_t kind = resolve_kind(c, site(1), site(2), c.arg(0));
  if (kind != 0) {
    // The holder's release takes one word it does not read, and removes it.
    c.icall_this(site(3), guest_addr::CharacterResourceHolder_Release,
                 guest_data::CharacterResourceHolder, kind);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x7B4D0, ScriptCmd_AreCharacterResourcesReady) {
  uint32_t kind = resolve_kind(c, site(1), site(2), c.arg(0));
  uint8_t ready = 0;
  if (kind != 0) {
    // It takes the kind (and removes it) but tests the kind the holder records.
    c.icall_this(site(3), guest_addr::AreCharacterResourcesReady,
                 guest_data::CharacterResourceHolder, kind);
    ready = c.g_eax != 0 ? 1 : 0;
  }
  c.set_al(ready);
  c.ret(4);
}

GUEST_FUNCTION(0x7B530, ScriptCmd_RespawnActiveCharacter) {
  uint32_t keep_camera = c.arg(1);
  if (ld32(guest_data::ActiveCharacter) == 0) {
    c.ret(8);
    return;
  }
  uint32_t kind = resolve_kind(c, site(1), site(2), c.arg(0));
  if (kind != 0) {
    c.icall_cdecl(site(3), guest_addr::RespawnActiveCharacterAsKind, kind, keep_camera);
  }
  c.ret(8);
}

// thiscall (b): slot 120 of this with bit 0 of b's low byte.
GUEST_FUNCTION(0x7B620, ScriptCmd_SetSlot120Bit) {
  jump_to_slot(c, c.g_ecx, Sc::kSlot120, c.arg(0) & 0xFF & 1);
}

GUEST_FUNCTION(0x7B640, ScriptCmd_ActiveCharacterSlot120) {
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) {
    c.ret(4);
    return;
  }
  jump_to_slot(c, character, Sc::kSlot120, c.arg(0));
}

GUEST_FUNCTION(0x7B660, ScriptCmd_CompanionSlot120) {
  uint32_t companion = ld32(guest_data::CurrentThirteenModeObject);
  if (companion == 0) {
    c.ret(4);
    return;
  }
  jump_to_slot(c, companion, Sc::kSlot120, c.arg(0));
}

GUEST_FUNCTION(0x7B990, ScriptCmd_ActiveCharacterState74On) {
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) c.icall_this(site(1), guest_addr::Character_SetState74Mode, character, 1u);
  c.ret(0);
}

GUEST_FUNCTION(0x7B9B0, ScriptCmd_ActiveCharacterSlot126Or127) {
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) {
    c.ret(4);
    return;
  }
  jump_to_slot(c, character, c.arg(0) != 0 ? Sc::kSlot126 : Sc::kSlot127, 1);
}

GUEST_FUNCTION(0x7BFA0, ScriptCmd_CreateCameraType1) {
  c.icall_cdecl(site(1), guest_addr::CameraCreateByType, 1u, 1u,
                ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
  c.ret(0);
}

// EAX = bit 0: the player's flag test; bit 1: the marker object is in use; bit 2: the player is
// in the approach state; bit 3: the player's slot 140 answers yes.
GUEST_FUNCTION(0x7C800, ScriptCmd_GetActiveCharacterConditions) {
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t mask = 0;
  if (character == 0) {
    // The guest reads the player unchecked; without one no condition holds.
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::Character_TestFlag1356Bit4Or1360Bit6, character);
  if (c.al() != 0) mask |= 0x1;  // the flag test answers in AL alone
  c.icall_this(site(2), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
               kMarkerKeyA, kMarkerKeyB, 0u, 0u);
  uint32_t marker = c.g_eax;
  if (marker != 0) {
    uint32_t word = ld32(marker + kMarkerWord);
    if (word != 0 && (word < kMarkerFreeFirst || word > kMarkerFreeLast)) mask |= 0x2;
  }
  if (ld32(character + Sc::kState) == kApproachState) mask |= 0x4;
  c.vcall(site(3), character, Sc::kSlotCondition140, 1u);
  if (c.al() != 0) mask |= 0x8;
  c.g_eax = mask;
  c.ret(0);
}

// (asset ID), ret 4: a camera of type 5 on the first two points of the path asset.
GUEST_FUNCTION(0x7CA60, ScriptCmd_CreatePathCamera) {
  uint32_t elements = path_elements(c, site(1), c.arg(0));
  if (elements != 0) {
    c.icall_cdecl(site(2), guest_addr::CameraCreateByTypeAt, kPathCameraType, 0u, elements,
                  elements + Pa::kElementSize, 0u, 0u, 0u);
  }
  c.ret(4);
}

// (asset ID), ret 4: the companion follows the first two points of the path asset; asset 0
// stops it.
GUEST_FUNCTION(0x7CAC0, ScriptCmd_SendCompanionAlongPath) {
  uint32_t asset_id = c.arg(0);
  if (asset_id == 0) {
    uint32_t companion = ld32(guest_data::CurrentThirteenModeObject);
    if (companion != 0) c.icall_this(site(1), guest_addr::ThirteenModeObject_LeaveMode9, companion);
    c.ret(4);
    return;
  }
  uint32_t elements = path_elements(c, site(2), asset_id);
  if (elements != 0) {
    GuestLocal p0(c, 16, 4);
    GuestLocal p1(c, 16, 4);
    uint32_t second = elements + Pa::kElementSize;
    for (uint32_t f : {Vec4::kX, Vec4::kY, Vec4::kZ}) {
      st32(p0 + f, ld32(elements + f));
      st32(p1 + f, ld32(second + f));
    }
    stf32(p0 + Vec4::kW, 0.0f);
    stf32(p1 + Vec4::kW, 0.0f);
    uint32_t companion = ld32(guest_data::CurrentThirteenModeObject);
    if (companion != 0) {
      c.icall_this(site(3), guest_addr::ThirteenModeObject_EnterMode9WithVectors, companion,
                   p0.addr(), p1.addr());
    }
  }
  c.ret(4);
}
