// The shared message handler of game objects (event IDs 0x1600001F to 0x16000061, dispatched by
// the title's byte and jump tables to twelve case bodies), the forwarder of class-0x28 messages to
// the screen group, and the camera-type-8 step handler.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

constexpr uint32_t kFirstId = 0x1600001F;
// Highest distance from kFirstId, itself included: 0x1600001F + 0x42 = 0x16000061.
constexpr uint32_t kLastCase = 0x42;
// The case bodies by their offsets from the routine's entry (0x79458, 0x794C8, ... 0x79693).
constexpr uint32_t kBodySmallObjectRecord = 0x28;
// These offsets are the case labels of the switch below and must equal a jump table target less
// the routine's entry: 0x794C8 - 0x79430 = 0x98.
constexpr uint32_t kBodyRampSet = 0x98;
constexpr uint32_t kBodyRampSetDirected = 0xC7;
constexpr uint32_t kBodyCameraShake = 0xF6;
constexpr uint32_t kBodyCharacterSlot126 = 0x13D;
constexpr uint32_t kBodyCharacterSlot127 = 0x15D;
constexpr uint32_t kBodyBothCharactersSlot120 = 0x17D;
constexpr uint32_t kBodySecondCharacterSlot120 = 0x1C6;
constexpr uint32_t kBodyCameraType8Words = 0x1EF;
constexpr uint32_t kBodyPackageReferences = 0x218;
constexpr uint32_t kBodyHandled = 0x25B;
constexpr uint32_t kBodyNotHandled = 0x263;

// SmallObject fields of the record case.
constexpr uint32_t kSmallObjectWord140 = 140;
constexpr uint32_t kSmallObjectWord144 = 144;
constexpr uint32_t kSmallObjectArea = 200;
constexpr uint32_t kRecordWordOne = 1;
constexpr uint32_t kRecordWordTwo = 2;
constexpr uint32_t kRampOffset = 624;        // the overlay object's Ramp
constexpr uint32_t kSlotClass = 1;
constexpr uint32_t kSenderMode = 272;
constexpr uint32_t kSenderModeQuiet = 3;
constexpr uint32_t kSlotCharacter120 = 120;
constexpr uint32_t kSlotCharacter126 = 126;
constexpr uint32_t kSlotCharacter127 = 127;
constexpr uint32_t kCameraType = 988;
constexpr uint32_t kHandlerCameraType8 = 8;
constexpr uint32_t kPackageClass = 0x01000000;
// Leaves out bit 31, so an ID such as 0x81000006 still counts as class 0x01000000.
constexpr uint32_t kClassMask = 0x7F000000;
constexpr uint8_t kPackageRelease = 0x01;
constexpr uint8_t kPackageSkip = 0x04;
constexpr uint8_t kBothCharacters = 0x02;
constexpr uint32_t kScreenClass = 0x28;
constexpr uint32_t kScreenValueLimit = 3000;
constexpr uint32_t kScreenMember508Id = 0x28000049;
constexpr uint32_t kScreenPostDelayBits = 0x42F00000u;  // 120.0

// Passes 1 / value16 to the given ramp routine: a value of 4 gives 0.25, and 0 gives infinity, as
// the division is done in floating point. The caller hands in its own call site, so that each case
// keeps a separate return address.
void message_ramp(GuestContext& c, uint32_t ret, uint32_t routine, uint32_t message) {
  uint32_t ramp = ld32(guest_data::OverlayObjectPtr) + kRampOffset;
  double one = static_cast<double>(ldf32(guest_data::FloatOne));
  double v = c.fprec(one / static_cast<double>(ld16(message + MessageRecord::kValue16)));
  c.icall_this(ret, routine, ramp, static_cast<float>(v));
}

}  // namespace

// (message, sender): AL = 1 when one of the shared cases handled the message.
GUEST_FUNCTION(0x79430, GameObject_HandleMessage) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  uint32_t sender = c.arg(1);
  // The subtraction is unsigned, so one comparison covers both ends: 0x1600001E wraps to
  // 0xFFFFFFFF and 0x16000062 gives 0x43, both above 0x42.
  uint32_t d = ld32(message + MessageRecord::kId) - kFirstId;
  if (d > kLastCase) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  // Two steps lead to a body: the byte table turns the distance into an entry number, and the jump
  // table turns that into an address. Several IDs can therefore share one body.
  uint32_t index = ld8(guest_data::GameObject_HandleMessage_CaseIndex + d);
  uint32_t target = ld32(guest_data::GameObject_HandleMessage_JumpTable + 4 * index);
  uint8_t handled = 1;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t second = ld32(guest_data::CurrentThirteenModeObject);
  // Working with the offset from the entry ties the case to the address in the table, not to the
  // order of the entries.
  switch (target - site.entry) {
    case kBodySmallObjectRecord: {
      c.icall_this(site(1), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry,
                   ld32(message + MessageRecord::kWord20), 0u);
      uint32_t small = c.g_eax;
      // When the keys find nothing, the object's own resource owner takes the place of the small
      // object.
      if (small == 0) {
        c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceOwner, self);
        small = c.g_eax;
      }
      // With neither object nothing is written, yet the message counts as handled, because handled
      // is already 1.
      if (small == 0) break;
      uint32_t v = ld32(guest_data::LastSpawnedCharacterKind);
      uint32_t w28 = ld32(message + MessageRecord::kWord28);
      // Only 1 and 2 in the message override the last spawned kind: with kind 7, a word of 2
      // passes 2 and a word of 3 passes 7.
      if (w28 == kRecordWordOne || w28 == kRecordWordTwo) v = w28;
      // The progress area changes only when both words are nonzero; the record words are set
      // either way.
      if (ld32(small + kSmallObjectWord140) != 0 && ld32(small + kSmallObjectWord144) != 0) {
        st32(guest_data::GameProgressAreaIndex, ld32(small + kSmallObjectArea));
      }
      c.icall_this(site(3), guest_addr::SmallObject_SetRecordWords, small,
                   ld32(message + MessageRecord::kWord24), v);
      break;
    }
    case kBodyRampSet:
      message_ramp(c, site(4), guest_addr::Ramp_Set, message);
      break;
    case kBodyRampSetDirected:
      message_ramp(c, site(5), guest_addr::Ramp_SetDirected, message);
      break;
    case kBodyCameraShake: {
      c.vcall(site(6), sender, kSlotClass);
      // The mode at +272 is read only after the class test has passed, so the order of the two
      // conditions matters for senders of another class.
      bool quiet = class_chain_contains(c.g_eax, guest_data::ModelItem_TypeDescriptor) &&
                   ld32(sender + kSenderMode) == kSenderModeQuiet;
      if (!quiet) c.icall_cdecl(site(7), guest_addr::ShakeCameraAndRumble, message);
      break;
    }
    case kBodyCharacterSlot126:
      if (character != 0) c.vcall(site(8), character, kSlotCharacter126, 0u);
      break;
    case kBodyCharacterSlot127:
      if (character != 0) c.vcall(site(9), character, kSlotCharacter127, 0u);
      break;
    case kBodyBothCharactersSlot120: {
      // Bit 0 is the argument for slot 120 and bit 1 adds the second character: 3 calls both with
      // 1, 2 calls both with 0, and 1 calls the first alone.
      uint8_t flags = ld8(message + MessageRecord::kWord20);
      uint32_t b = flags & 1u;
      if (character != 0) c.vcall(site(10), character, kSlotCharacter120, b);
      // Read again after the virtual call, so that a change the call makes to the global is seen
      // here.
      second = ld32(guest_data::CurrentThirteenModeObject);
      if ((flags & kBothCharacters) != 0 && second != 0) {
        c.vcall(site(11), second, kSlotCharacter120, b);
      }
      break;
    }
    case kBodySecondCharacterSlot120:
      if (second != 0) {
        c.vcall(site(12), second, kSlotCharacter120,
                static_cast<uint32_t>(ld8(message + MessageRecord::kWord20) & 1u));
      }
      break;
    case kBodyCameraType8Words: {
      c.icall_cdecl(site(13), guest_addr::CameraOwner_GetCurrentCamera);
      uint32_t camera = c.g_eax;
      // For another camera type, or with no camera, the message has no effect but is still
      // handled.
      if (camera != 0 && ld32(camera + kCameraType) == kHandlerCameraType8) {
        c.icall_this(site(14), guest_addr::CameraType8_SetReleaseOptions, camera,
                     ld32(message + MessageRecord::kWord20), ld32(message + MessageRecord::kWord24));
      }
      break;
    }
    case kBodyPackageReferences: {
      uint8_t flags = ld8(message + MessageRecord::kWord20);
      for (uint32_t i = 0; i < MessageRecord::kPackageIdCount; ++i) {
        uint32_t id = ld32(message + MessageRecord::kPackageIds + 4 * i);
        // Passes IDs of the package class that name more than the bare class: 0x01000005 goes on,
        // while 0x01000000, 0x02000005 and an empty 0 entry are left out.
        if ((id & kClassMask) != kPackageClass || id == kPackageClass) continue;
        // The skip bit wins over the release bit: flags of 5 neither release nor acquire.
        if ((flags & kPackageSkip) != 0) continue;
        if ((flags & kPackageRelease) != 0) {
          c.icall_this(site(15), guest_addr::AssetRefManager_ReleasePackage,
                       guest_data::AssetRefManager, id);
        } else {
          c.icall_this(site(16), guest_addr::AssetRefManager_AcquirePackage,
                       guest_data::AssetRefManager, id);
        }
      }
      break;
    }
    case kBodyHandled:
      break;
    case kBodyNotHandled:
      handled = 0;
      break;
    default:
      // A table target that is none of the listed bodies is jumped to directly, and AL is then not
      // set here.
      c.ijump(target, 8);
      return;
  }
  // Only the low byte of EAX carries the answer, so a caller must not test the whole register.
  c.set_al(handled);
  c.ret(8);
}

// (message, second): a class-0x28 message with a value below 3000 goes to the screen group.
GUEST_FUNCTION(0x79710, GameObject_ForwardScreenMessage) {
  uint32_t message = c.arg(0);
  uint32_t group = ld32(guest_data::GameStateInGameScreen);
  if (group == 0) {
    c.ret(8);
    return;
  }
  uint32_t id = ld32(message + MessageRecord::kId);
  uint32_t value = ld16(message + MessageRecord::kValue16);
  float v = static_cast<float>(value);
  // The float overwrites the stack slot of the first argument, which held the message pointer. The
  // ID and value must be read from the message before this, or through the local copy.
  stf32(c.arg_addr(0), v);
  // The limit itself is excluded: 2999 passes and 3000 does not. The shift keeps all upper eight
  // bits, so bit 31 is not ignored here.
  if ((id >> 24) != kScreenClass || !(static_cast<double>(v) < kScreenValueLimit)) {
    c.ret(8);
    return;
  }
  if (id == kScreenMember508Id) {
    // The two argument slots are rewritten as (ID, value) for the routine jumped to. It removes
    // the 8 bytes and returns straight to this routine's caller, so no c.ret follows.
    st32(c.arg_addr(0), kScreenMember508Id);
    stf32(c.arg_addr(1), v);
    c.g_ecx = group;
    c.ijump(guest_addr::ScreenObject_SetUpMember508, 8);
    return;
  }
  // This path posts the value less a constant from guest memory (12 becomes 11 when that constant
  // is 1), whereas the jump above hands on the value unreduced.
  float posted = static_cast<float>(c.fprec(
      static_cast<double>(v) - static_cast<double>(ldf32(guest_data::Float_2F0A9C))));
  c.icall_this(site(1), guest_addr::ScreenGroup_ShowTextKind3, group, 0u, id, posted,
               kScreenPostDelayBits);
  c.ret(8);
}

// (first, record): the current camera of type 8 steps when record is 0 or its byte +12 is 1.
GUEST_FUNCTION(0x79790, GameObject_RunType8CameraStep) {
  uint32_t record = c.arg(1);
  // A missing record counts as permission; with a record, a byte other than 1 ends the routine
  // before the camera is looked up.
  if (record == 0 || ld8(record + MessageRecord::kByte12) == 1) {
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    if (owner != 0) {
      c.icall_cdecl(site(1), guest_addr::CameraOwner_GetCurrentCamera);
      uint32_t camera = c.g_eax;
      if (camera != 0 && ld32(camera + kCameraType) == kHandlerCameraType8) {
        c.icall_this(site(2), guest_addr::CameraType8_Release, camera);
      }
    }
  }
  c.ret(8);
}
