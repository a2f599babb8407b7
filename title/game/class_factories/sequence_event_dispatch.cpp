// The sequence object's event handler: the title's tables choose among its bodies for the event
// IDs they cover; the rest act on package objects, small objects and the point record, or go to
// the game-object handler and are stored as the last event.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/class_factories/sequence_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/platform.h"

namespace {

// The event record's parameters.
namespace SequenceEventRecord {
inline constexpr uint32_t kId = 12;
inline constexpr uint32_t kP0 = 20;
inline constexpr uint32_t kP1 = 24;
inline constexpr uint32_t kP2 = 28;
// Shares its offset with kP0: the package events read the words at +20 to +51 as a list, other
// events read the first three as parameters.
inline constexpr uint32_t kIds = 20;  // eight IDs of the package-object events
inline constexpr uint32_t kIdCount = 8;
}  // namespace SequenceEventRecord

namespace SequenceDispatch {
// Both ends are included, giving 81 IDs, each with one byte in the case index table.
inline constexpr uint32_t kTableFirst = 0x16000004u;
inline constexpr uint32_t kTableLast = 0x16000054u;
inline constexpr uint32_t kPackagesOn = 0x16000055u;
inline constexpr uint32_t kPackagesOff = 0x16000056u;
// Four consecutive IDs that index their own address table directly, with no case index bytes.
inline constexpr uint32_t kHighFirst = 0x16000058u;
inline constexpr uint32_t kHighLast = 0x1600005Bu;
inline constexpr uint32_t kPokeSmallObject = 0x1600005Cu;
inline constexpr uint32_t kPointAtLocator = 0x1600005Du;
inline constexpr uint32_t kPointAtNode = 0x1600005Eu;
inline constexpr uint32_t kRemovePoint = 0x1600005Fu;
inline constexpr uint32_t kReleaseEvent = 0xFFFFFFFFu;
inline constexpr uint32_t kNoPackage = 0x02000000u;
inline constexpr uint32_t kNoKey = 0x05000000u;

// Bodies, by their offset into the handler.
inline constexpr uint32_t kCharacterSlot126 = 0x42;
inline constexpr uint32_t kCharacterSlot127 = 0x8B;
inline constexpr uint32_t kNotifyRequester = 0xBF;
inline constexpr uint32_t kSubItemOff = 0xFD;
inline constexpr uint32_t kSubItemOn = 0x137;
inline constexpr uint32_t kPlaceCharacter = 0x171;
inline constexpr uint32_t kRequesterSlot120 = 0x24E;
inline constexpr uint32_t kRequesterMessage = 0x2D8;
inline constexpr uint32_t kSmallObjectNode = 0x33C;
inline constexpr uint32_t kDefault = 0x62E;
inline constexpr uint32_t kRelease = 0x652;
inline constexpr uint32_t kAcquireResources = 0x46F;
inline constexpr uint32_t kSwitchKind = 0x486;
inline constexpr uint32_t kRunSmallObject = 0x49F;
inline constexpr uint32_t kRequesterLinksOff = 0x4B6;

// These are slot indexes into a vtable, not byte offsets.
inline constexpr uint32_t kSlotCharacter126 = 126;
inline constexpr uint32_t kSlotCharacter127 = 127;
inline constexpr uint32_t kSlotCharacter128 = 128;
inline constexpr uint32_t kSlotCharacter143 = 143;
inline constexpr uint32_t kSlotSubItem19 = 19;
inline constexpr uint32_t kSlotRequester120 = 120;
inline constexpr uint32_t kAttachmentValue = 248;  // f32 of the requester's first attachment
inline constexpr uint32_t kSmallObjectIndex = 200;
// Byte offsets of two points inside a node; x, y and z are read from each.
inline constexpr uint32_t kNodePointA = 4;
inline constexpr uint32_t kNodePointB = 132;
inline constexpr uint32_t kMessageAll = 1;
}  // namespace SequenceDispatch

}  // namespace

// (event record, parameter): EAX = 0 always.
GUEST_FUNCTION(0xADFD0, SequenceObject_HandleEvent) {
  namespace D = SequenceDispatch;
  namespace R = SequenceEventRecord;
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t param = c.arg(1);
  uint32_t id = ld32(record + R::kId);
  // Loaded for every event, even those that ignore them, so a record must be readable through +31.
  // These are raw words; a body that wants floats reads the record again.
  uint32_t p0 = ld32(record + R::kP0);
  uint32_t p1 = ld32(record + R::kP1);
  uint32_t p2 = ld32(record + R::kP2);
  uint32_t item = ld32(self + SequenceObject::kItem);

  // Ends each path handled here: EAX is 0 and the two stack arguments, 8 bytes, are popped. The
  // jump in the switch's default must not be combined with it.
  auto finish = [&]() {
    c.g_eax = 0;
    c.ret(8);
  };
  // The object keeps the requester's ID rather than a pointer, so it is looked up at each use and
  // callers must handle a zero result. The caller passes its own call site, which keeps the sites
  // distinct although the code is shared.
  auto requester = [&](uint32_t ret) {
    c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + SequenceObject::kRequesterId), 0u);
    return c.g_eax;
  };
  // Uses item unchecked, so callers test it for zero first.
  auto sub_item = [&](uint32_t ret, uint32_t key) {
    c.icall_this(ret, guest_addr::ModelItem_FindId, item, key);
    return c.g_eax;
  };
  // Tries the exact pair, then retries with a zero second key. For a = 0x10 and b = 7 it asks for
  // (0x10, 7), then (0x10, 0); with b = 0 it asks once.
  auto small_object = [&](uint32_t ret1, uint32_t ret2, uint32_t a, uint32_t b) {
    c.icall_this(ret1, guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, a, b);
    if (c.g_eax == 0 && b != 0) c.icall_this(ret2, guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, a, 0u);
    return c.g_eax;
  };
  auto default_path = [&]() {
    c.icall_this(site(1), guest_addr::GameObject_HandleMessage, self, record, param);
    // A nonzero low byte of EAX from the handler means the ID is not stored.
    if (c.al() == 0) c.icall_this(site(2), guest_addr::GameObject_StoreMessageId, self, record, param);
  };
  auto release_on_item = [&]() {
    // The parameter must be the item this object holds; a release meant for another item is
    // ignored.
    if (param == item) c.icall_this(site(3), guest_addr::SequenceObject_ReleaseItem, self);
  };

  uint32_t body;
  if (id >= D::kTableFirst && id <= D::kTableLast) {
    // Two-stage lookup: a byte picks the entry, the entry holds the body's guest address. ID
    // 0x16000010 reads byte 0x0C; if that byte is 3, the address comes from table offset 12.
    uint32_t index = ld8(guest_data::SequenceObject_HandleEvent_CaseIndex + (id - D::kTableFirst));
    body = ld32(guest_data::SequenceObject_HandleEvent_JumpTable + 4 * index);
  } else if (id >= D::kHighFirst && id <= D::kHighLast) {
    // One stage here: ID 0x1600005A gives 2, so the address is read at offset 8.
    body = ld32(guest_data::SequenceObject_HandleEvent_JumpTableHigh + 4 * (id - D::kHighFirst));
  } else {
    if (id == D::kPackagesOn || id == D::kPackagesOff) {
      uint32_t flag = id == D::kPackagesOn ? 1u : 0u;
      for (uint32_t i = 0; i < R::kIdCount; ++i) {
        uint32_t package_id = ld32(record + R::kIds + 4 * i);
        // An empty entry is skipped and does not end the list, so IDs after a gap still take
        // effect.
        if (package_id != 0 && package_id != D::kNoPackage) {
          c.icall_cdecl(site(4), guest_addr::PackageObject_SetState128ById, package_id, flag);
        }
      }
    } else if (id == D::kPokeSmallObject) {
      c.icall_this(site(5), guest_addr::ScriptCmd_PokeSmallObject, self, p0);
    } else if (id == D::kPointAtLocator) {
      // Without an item the lookup is not made, and the zero result drops the event.
      uint32_t sub = item != 0 ? sub_item(site(6), p0) : 0;
      if (sub != 0) {
        // Room for a position and an angle vector. The call fills both, though just the position
        // is used here.
        GuestLocal buffers(c, 2 * Vec4::kSize);
        uint32_t pos = buffers.addr();
        c.icall_std(site(7), guest_addr::ModelItem_GetPlacement, sub, pos, buffers + Vec4::kSize, 1u);
        c.icall_this(site(8), guest_addr::SequenceObject_AddPointRecord, self, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                     ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW));
      }
    } else if (id == D::kPointAtNode) {
      // The item is not used further in this branch, but without one no point is added.
      if (item != 0) {
        // p2 goes in as it stands. The small-object body in the switch first turns its two "no
        // key" values into 0.
        uint32_t so = small_object(site(9), site(10), p1, p2);
        if (so != 0) {
          c.icall_this(site(11), guest_addr::SmallObject_GetMember240, so);
          uint32_t member = c.g_eax;
          if (member != 0) {
            c.icall_this(site(12), guest_addr::NodeTable_FindKind3, member, p0);
            uint32_t node = c.g_eax;
            if (node != 0) {
              uint32_t a = node + D::kNodePointA;
              // The node supplies x, y and z; the fourth component is passed as 0, whereas the
              // locator event passes the one it read.
              c.icall_this(site(13), guest_addr::SequenceObject_AddPointRecord, self, ld32(a + Vec4::kX), ld32(a + Vec4::kY),
                           ld32(a + Vec4::kZ), 0u);
            }
          }
        }
      }
    } else if (id == D::kRemovePoint) {
      c.icall_this(site(14), guest_addr::SequenceObject_RemovePointRecord, self);
    } else if (id == D::kReleaseEvent) {
      release_on_item();
    } else {
      // Takes the IDs outside both tables that have no branch above, including 0x16000057, which
      // lies between the two ranges.
      default_path();
    }
    return finish();
  }

  // Turns the table's address into an offset from the handler's entry, which the case labels use.
  // An address below the entry wraps to a large number and reaches the default case.
  const uint32_t offset = body - site.entry;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  switch (offset) {
    case D::kCharacterSlot126:
      if (character != 0) {
        c.icall_this(site(15), guest_addr::Character_TestFlag1356Bit4Or1360Bit6, character);
        if (c.al() != 0) {
          // Records that the slot 126 call was withheld, so the matching slot 127 body stays quiet
          // too. Nothing in this handler clears the bit again.
          st32(self + SequenceObject::kFlags, ld32(self + SequenceObject::kFlags) | SequenceObject::kCharacterCallsOff);
        } else {
          c.vcall(site(16), character, D::kSlotCharacter126, 0u);
        }
      }
      break;
    case D::kCharacterSlot127:
      if (character != 0 && (ld32(self + SequenceObject::kFlags) & SequenceObject::kCharacterCallsOff) == 0) {
        c.vcall(site(17), character, D::kSlotCharacter127, 0u);
      }
      break;
    case D::kNotifyRequester:
      if (ld32(self + SequenceObject::kRequesterId) != 0) {
        uint32_t req = requester(site(18));
        if (req != 0) {
          c.icall_this(site(19), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, req,
                       D::kMessageAll, 0u);
        }
      }
      break;
    case D::kSubItemOff:
    case D::kSubItemOn:
      if (item != 0) {
        uint32_t sub = sub_item(site(20), p0);
        // Both events share this body, and the offset supplies the last argument: 1 for on, 0 for
        // off.
        if (sub != 0) c.vcall(site(21), sub, D::kSlotSubItem19, p1, offset == D::kSubItemOn ? 1u : 0u);
      }
      break;
    case D::kPlaceCharacter: {
      uint32_t sub = item != 0 ? sub_item(site(22), p0) : 0;
      uint32_t char_scene = ld32(guest_data::ActiveCharacterSceneObject);
      // Both the locator and the character's scene object are needed; if either is missing,
      // nothing is called or moved.
      if (sub != 0 && char_scene != 0) {
        GuestLocal buffers(c, 2 * Vec4::kSize);
        uint32_t pos = buffers.addr();
        uint32_t angles = buffers + Vec4::kSize;
        // Bit 0 of p1 is handed on to the placement call and bit 1 asks for the slot 128 call, so
        // p1 = 3 does both. The placement is taken before slot 128 runs and applied after it.
        c.icall_std(site(23), guest_addr::ModelItem_GetPlacement, sub, pos, angles, p1 & 1u);
        if ((p1 & 2u) != 0) c.vcall(site(24), ld32(guest_data::ActiveCharacter), D::kSlotCharacter128, 0u);
        c.icall_this(site(25), guest_addr::SceneObject_SetPosition, char_scene, pos);
        c.icall_this(site(26), guest_addr::SceneObject_SetVector216, char_scene, angles);
      }
      break;
    }
    case D::kRequesterSlot120:
      if (ld32(self + SequenceObject::kRequesterId) != 0) {
        uint32_t req = requester(site(27));
        if (req != 0) {
          uint32_t b = p0 & 1u;
          c.vcall(site(28), req, D::kSlotRequester120, b);
          // Read after the virtual call, so a scene object changed by that call is the one used.
          uint32_t scene = ld32(req + RegisteredObject::kSceneObject);
          if (scene != 0) {
            c.icall_this(site(29), guest_addr::SceneObject_GetFirstAttachment, scene);
            uint32_t first = c.g_eax;
            // Copies the float's bits unchanged: 1.0 when bit 0 of p0 is set, otherwise 0.0.
            if (first != 0) st32(first + D::kAttachmentValue, ld32(b != 0 ? guest_data::FloatOne : guest_data::FloatZero));
          }
        }
      }
      break;
    case D::kRequesterMessage:
      if (ld32(self + SequenceObject::kRequesterId) != 0) {
        uint32_t req = requester(site(30));
        if (req != 0) {
          // This event stores its parameters as floats, so they are reread instead of using p0 and
          // p1. Crt_ftol takes the pushed value and truncates it, so 3.9 becomes 3. Its result is
          // in EAX and must be saved before the second conversion.
          c.fpush(ldf32(record + R::kP0));
          c.icall(site(31), guest_addr::Crt_ftol);
          uint32_t n = c.g_eax;
          c.fpush(ldf32(record + R::kP1));
          c.icall(site(32), guest_addr::Crt_ftol);
          uint32_t message = c.g_eax;
          // The slot number counts from one: 3 notifies slot 2, while 0 goes to the listener call
          // instead.
          if (n != 0) {
            c.icall_this(site(33), guest_addr::Object_NotifySlot, req, message, n - 1);
          } else {
            c.icall_this(site(34), guest_addr::Object_NotifyListeners, req, message, 0u);
          }
        }
      }
      break;
    case D::kSmallObjectNode: {
      // Both "no key" values become 0, so the search is made once with p1 and a zero second key.
      uint32_t key2 = (p2 == D::kNoKey || p2 == 0xFFFFFFFFu) ? 0u : p2;
      uint32_t so = small_object(site(35), site(36), p1, key2);
      if (so != 0) {
        c.icall_this(site(37), guest_addr::SmallObject_GetMember240, so);
        uint32_t member = c.g_eax;
        if (member != 0) {
          c.icall_this(site(38), guest_addr::NodeTable_FindKind3, member, p0);
          uint32_t node = c.g_eax;
          // Read again here, after the lookups, rather than taken from the copy made before the
          // switch.
          uint32_t ch = ld32(guest_data::ActiveCharacter);
          if (node != 0 && ch != 0) {
            uint32_t a = node + D::kNodePointA;
            uint32_t b = node + D::kNodePointB;
            c.vcall(site(39), ch, D::kSlotCharacter143, ld32(a + Vec4::kX), ld32(a + Vec4::kY), ld32(a + Vec4::kZ), 0u,
                    ld32(b + Vec4::kX), ld32(b + Vec4::kY), ld32(b + Vec4::kZ), 0u);
          }
        }
        // Needs just the small object: the area index and the record words are set even when the
        // member, node or character was missing and slot 143 was not called.
        st32(guest_data::GameProgressAreaIndex, ld32(so + D::kSmallObjectIndex));
        c.icall_this(site(40), guest_addr::SmallObject_SetRecordWords, so, p0, ld32(guest_data::LastSpawnedCharacterKind));
      }
      break;
    }
    case D::kDefault:
      default_path();
      break;
    case D::kRelease:
      release_on_item();
      break;
    case D::kAcquireResources:
      c.icall_std(site(41), guest_addr::ScriptCmd_AcquireCharacterResources, p0);
      break;
    case D::kSwitchKind:
      c.icall_std(site(42), guest_addr::ScriptCmd_RespawnActiveCharacter, p0, 1u);
      break;
    case D::kRunSmallObject:
      c.icall_this(site(43), guest_addr::ScriptCmd_ActivateSmallObject, self, p0);
      break;
    case D::kRequesterLinksOff: {
      // The ID is not tested for zero first, unlike in the other requester bodies; the check on
      // the lookup's result covers that case.
      uint32_t req = requester(site(44));
      if (req != 0) c.icall_this(site(45), guest_addr::ThreeStageObject_DisableLinks, req);
      break;
    }
    default:
      // A body with no case here is run at its guest address, with the 8 argument bytes passed
      // along. The return skips finish, because the stack arguments must not be popped twice.
      c.ijump(body, 8);
      return;
  }
  finish();
}
