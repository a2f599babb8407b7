// The camera owner's menu: its camera submenu and commands, the screen toggle table searched by
// name, and one text of a string table set.
#include "title/game/global_setup/camera_menu.h"

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/engine/core/string_array.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/global_setup/front_end_screen.h"
#include "title/game/global_setup/package_task.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

// EAX = the first entry whose name equals the argument, letter case ignored; -1 when none.
GUEST_FUNCTION(0x18F20, ScreenToggleTable_FindByName) {
  uint32_t self = c.g_ecx;
  uint32_t name = c.arg(0);
  // The count is a global, not a field of the table; it is signed, so zero or less skips the loop
  // and the answer is -1.
  int32_t count = lds32(guest_data::ScreenRegistryCount);
  uint32_t found = static_cast<uint32_t>(-1);
  for (int32_t i = 0; i < count; ++i) {
    c.icall_cdecl(site(1), guest_addr::Crt_stricmp,
                  ld32(self + ScreenToggleTable::kNames + 4 * static_cast<uint32_t>(i)), name);
    // The comparison answers 0 for equal names. Stopping at the first match makes the lowest index
    // win among duplicates.
    if (c.g_eax == 0) {
      found = static_cast<uint32_t>(i);
      break;
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// (out, table n, element i): out shares element i of table n and EAX = 1; 0 when the table is
// missing or i is out of its range.
GUEST_FUNCTION(0x18F70, StringTableSet_GetString) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t n = c.arg(1);
  int32_t i = static_cast<int32_t>(c.arg(2));
  uint32_t table = ld32(ld32(self + StringTableSet::kTables) + 4 * n);
  // The signed test refuses a negative i as well as one at or past the count. On this path out
  // keeps what it held, so a caller that may meet a missing element must set out beforehand.
  if (table == 0 || i < 0 || i >= lds32(table + StringTableSet::kArrayCount)) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  // The elements lie in the array itself, kRefStringSize bytes apart, so the element's address is
  // passed rather than a word loaded from it.
  c.icall_this(site(1), guest_addr::RefString_Assign, out,
               ld32(table + StringTableSet::kArrayElements) +
                   StringTableSet::kRefStringSize * static_cast<uint32_t>(i));
  c.g_eax = 1;
  c.ret(12);
}

namespace {

// The camera submenu's commands in menu order: name and command code.
struct CameraMenuCommand {
  // Guest address of the command's title text.
  uint32_t name;
  // Passed to the list with the name; the rows cover 0x100008 to 0x100015 once each.
  uint32_t code;
};

// The row order is the order of the calls that add the commands, and it isn't numeric: 0x100010 to
// 0x100012 come between 0x10000B and 0x10000C. Sorting the rows by code would change that order.
constexpr CameraMenuCommand kCameraMenuCommands[] = {
    {guest_data::TextCameraCommand_2F0774, 0x100008},
    {guest_data::TextCameraCommand_2F0768, 0x100009},
    {guest_data::TextCameraCommand_2F075C, 0x10000A},
    {guest_data::TextCameraCommand_2F074C, 0x10000B},
    {guest_data::TextCameraCommand_2F073C, 0x100010},
    {guest_data::TextCameraCommand_2F072C, 0x100011},
    {guest_data::TextCameraCommand_2F071C, 0x100012},
    {guest_data::TextCameraCommand_2F0704, 0x10000C},
    {guest_data::TextCameraCommand_2F06FC, 0x10000D},
    {guest_data::TextCameraCommand_2F06E8, 0x10000E},
    {guest_data::TextCameraCommand_2F06DC, 0x10000F},
    {guest_data::TextCameraCommand_2F06D0, 0x100013},
    {guest_data::TextCameraCommand_2F06BC, 0x100014},
    {guest_data::TextCameraCommand_2F06A8, 0x100015},
};

}  // namespace

// The camera submenu under the root node, kept at +1220, and its fourteen commands; each name is
// a string made from the title text for the call and released after it.
GUEST_FUNCTION(0x18BA0, CameraOwner_RegisterCameraMenu) {
  uint32_t self = c.g_ecx;
  // Numbers the call sites in the order they run: three for the submenu and three for each of the
  // fourteen commands, ending at 45. Adding or removing a call shifts the numbers after it.
  uint32_t n = 0;
  {
    GuestLocal name(c, 4, 4);
    c.icall_this(site(++n), guest_addr::RefString_InitFromCStr, name.addr(),
                 guest_data::TextCameraMenu);
    // The root node is read from the holder, so it must be in place before this function runs.
    c.icall_this(site(++n), guest_addr::NamedList_Add, ld32(self + CameraOwner::kMenuRoot),
                 name.addr(), 0u);
    // The new node has to be saved before the release call, which may overwrite EAX, and before
    // the loop, which reads it back for each command.
    st32(self + CameraOwner::kCameraMenu, c.g_eax);
    c.icall_this(site(++n), guest_addr::RefString_Release, name.addr());
  }
  for (const CameraMenuCommand& command : kCameraMenuCommands) {
    GuestLocal name(c, 4, 4);
    c.icall_this(site(++n), guest_addr::RefString_InitFromCStr, name.addr(), command.name);
    c.icall_this(site(++n), guest_addr::NamedList_AddExisting,
                 ld32(self + CameraOwner::kCameraMenu), name.addr(), command.code);
    c.icall_this(site(++n), guest_addr::RefString_Release, name.addr());
  }
  c.ret(0);
}

namespace {

// The text of a string-table element, the empty title text for a missing one.
uint32_t camera_command_text(uint32_t name) {
  // The string's word is the address of its characters, with 0 for a string that was never set.
  // Replacing 0 here gives the lookups a text address in either case.
  uint32_t chars = ld32(name);
  return chars != 0 ? chars : guest_data::TextEmpty;
}

}  // namespace

// (code): carries out a debug-menu command of the camera owner's menu by its group; AL = 1 for
// every code. The first command of all builds the command's static progress object.
GUEST_FUNCTION(0x199E0, CameraOwner_OnMenuCommand) {
  namespace K = CameraCommandCase;
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  // Bit 0 of the guard byte records that the static object was built. It is set before the
  // initialisation call, the other bits are kept, and later commands skip the block, so the exit
  // routine is registered once from here.
  uint32_t guard = ld8(guest_data::CommandGameProgressGuard);
  if ((guard & 1) == 0) {
    st8(guest_data::CommandGameProgressGuard, static_cast<uint8_t>(guard | 1));
    c.icall_this(site(1), guest_addr::InitPoolTables, guest_data::CommandGameProgress);
    c.icall_cdecl(site(2), guest_addr::Crt_atexit, guest_addr::ExitRoutine_282310);
  }
  // The masked bits select the branch, while the branches below subtract their group's base or
  // pass the whole code on.
  uint32_t group = code & CameraCommand::kGroupMask;
  if (group == CameraCommand::kGoToNamed) {
    c.icall_this(site(3), guest_addr::GameState_IsChildInState3, guest_data::GameState);
    uint32_t set = ld32(self + CameraOwner::kStringTables);
    if (c.g_eax == 1 && set != 0) {
      // The distance from the group's base is the table number: base + 2 means table 2. Element 0
      // of that table names the object to go to, and element 1 names an entry in the area table.
      uint32_t n = code - CameraCommand::kGoToNamed;
      GuestLocal name(c, 4, 4);
      // If table n or its element is missing, GetString leaves this word alone; the 0 then becomes
      // the empty title text below.
      st32(name.addr(), 0);
      c.call_this(site(4), StringTableSet_GetString, set, name.addr(), n, 0u);
      // Points at the characters held by name, so it is good only until name is assigned again;
      // both searches must come before the second GetString.
      uint32_t text = camera_command_text(name.addr());
      c.icall_this(site(5), guest_addr::FindSmallObjectByPackageName,
                   guest_data::SmallObjectRegistry, text);
      uint32_t object = c.g_eax;
      // The package name is tried first, and the object's own name only when that finds nothing.
      if (object == 0) {
        c.icall_this(site(6), guest_addr::FindSmallObjectByName, guest_data::SmallObjectRegistry,
                     text);
        object = c.g_eax;
      }
      if (object != 0) {
        // The area index is stored before the load begins, and only for an object that was found;
        // otherwise the command changes no progress state.
        st32(guest_data::GameProgressAreaIndex, ld32(object + CameraCommand::kObjectIndex));
        c.call_this(site(7), StringTableSet_GetString, set, name.addr(), n, 1u);
        c.icall_cdecl(site(8), guest_addr::LookupNamedValue, camera_command_text(name.addr()),
                      guest_data::AreaEntryNameTable, CameraCommand::kAreaEntries);
        uint32_t value = c.g_eax;
        // 0xFFFFFFFF means the entry name is not in the area table. The object's record words are
        // then left as they are, but the load still begins.
        if (value != 0xFFFFFFFFu) {
          c.icall_this(site(9), guest_addr::SmallObject_SetRecordWords, object, value, 0u);
        }
        c.icall_this(site(10), guest_addr::GameState_BeginLoad, guest_data::GameState,
                     guest_data::GameProgress);
      }
      // Runs whether or not an object was found, to balance the assignments made to name.
      c.icall_this(site(11), guest_addr::RefString_Release, name.addr());
    }
  } else if (group == CameraCommand::kToggleScreen) {
    // The code is passed whole, group bits included.
    c.icall_std(site(12), guest_addr::ScreenRegistry_Toggle, code);
  } else if (group == CameraCommand::kGoToSlot) {
    c.icall_this(site(13), guest_addr::GameState_IsChildInState3, guest_data::GameState);
    // Any answer other than 1 drops the command without a sign to the caller, since AL is still 1.
    if (c.g_eax == 1) {
      // The registry is indexed as an array of 4-byte words: base + 3 reads the word at offset 12.
      uint32_t object =
          ld32(guest_data::SmallObjectRegistry + 4 * (code - CameraCommand::kGoToSlot));
      c.icall_this(site(14), guest_addr::GameState_BeginTransition, guest_data::GameState, object,
                   shared_fade_ramp());
    }
  } else if (group == CameraCommand::kGoToObject) {
    // Here the whole code is itself the search key, not an index.
    c.icall_this(site(15), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, code,
                 0u);
    uint32_t object = c.g_eax;
    // An unregistered code gets a placeholder object built with the same code. If its allocation
    // fails, object stays 0 and no transition begins.
    if (object == 0) {
      c.icall_cdecl(site(16), guest_addr::MemAlloc, CameraCommand::kPlaceholderSize, 0u);
      if (c.g_eax != 0) {
        c.icall_this(site(17), guest_addr::PlaceholderSmallObject_ctor, c.g_eax, code, 0u, 0u, 0u);
        object = c.g_eax;
      }
    }
    if (object != 0) {
      // Bit 0 is set on found and newly made objects alike, and before the transition is handed
      // the object.
      st32(object + CameraCommand::kObjectFlags, ld32(object + CameraCommand::kObjectFlags) | 1);
      c.icall_this(site(18), guest_addr::GameState_BeginTransition, guest_data::GameState, object,
                   shared_fade_ramp());
    }
  } else if (group == CameraCommand::kDebugPage) {
    c.icall_this(site(19), guest_addr::DebugItemList_ShowItem,
                 ld32(guest_data::DebugItemListPointer), code);
  } else if (group == CameraCommand::kFixed &&
             code - CameraCommand::kFixedFirst <= CameraCommand::kFixedLast) {
    // The range test above is unsigned, so a code below kFixedFirst wraps to a large number and
    // fails it too. The byte table maps the code to a case index, which lets several codes share
    // one body; an index of 2 then selects the jump table word at offset 8.
    uint32_t index =
        ld8(guest_data::CameraOwner_OnMenuCommand_CaseIndex + (code - CameraCommand::kFixedFirst));
    uint32_t target = ld32(guest_data::CameraOwner_OnMenuCommand_JumpTable + 4 * index);
    uint32_t app = ld32(guest_data::ApplicationObject);
    // Sets or clears bit 0 of the 16-bit flags, keeps the other fifteen bits, then stores the mode
    // byte. With flags 0x0004, mode(true, 6) leaves 0x0005 and 6.
    auto mode = [](bool flag, uint8_t value) {
      uint16_t flags = ld16(guest_data::CommandModeFlags);
      st16(guest_data::CommandModeFlags,
           static_cast<uint16_t>(flag ? (flags | 1u) : (flags & ~1u)));
      st8(guest_data::CommandModeByte, value);
    };
    // Each page takes three call sites in a row, n for the allocation, n + 1 for the constructor
    // and n + 2 for the insertion, which is why the callers pass 26, 29 and 32. A failed
    // allocation adds nothing to the renderer.
    auto page = [&](uint32_t n, uint32_t size, uint32_t ctor) {
      c.icall_cdecl(site(n), guest_addr::MemAlloc, size, 0u);
      if (c.g_eax == 0) return;
      c.icall_this(site(n + 1), ctor, c.g_eax);
      uint32_t item = c.g_eax;
      c.icall_this(site(n + 2), guest_addr::Renderer_AddItem, ld32(guest_data::RendererObject),
                   item);
    };
    switch (target) {
      case K::kToggleStep: {
        uint32_t flags = ld32(guest_data::GameState + CameraCommand::kStepFlags);
        // Flips bit 0 and clears bit 1 whatever it was: 0 becomes 1, 1 becomes 0, 2 becomes 1 and
        // 3 becomes 0.
        st32(guest_data::GameState + CameraCommand::kStepFlags, (flags ^ 1u) & ~2u);
        st32(guest_data::GameState + CameraCommand::kStepWord, 0);
        break;
      }
      case K::kRelaunchWithSwitch: {
        uint32_t list = app + TitleApp::kArguments;
        bool found = false;
        // The list is searched for the option word first, so repeating the command does not add it
        // twice. The walk goes on after a match, and each pass makes and releases its own string.
        for (int32_t i = 0; i < lds32(list + StringArray::kCount); ++i) {
          GuestLocal text(c, 4, 4);
          c.icall_this(site(20), guest_addr::RefString_InitFromCStr, text.addr(),
                       guest_data::RelaunchOptionWord);
          c.icall_cdecl(site(21), guest_addr::RefString_Equals,
                        ld32(list + StringArray::kData) + 4 * static_cast<uint32_t>(i),
                        text.addr());
          // AL must be read before the release call, which may overwrite it.
          if (c.al() != 0) found = true;
          c.icall_this(site(22), guest_addr::RefString_Release, text.addr());
        }
        if (!found) {
          GuestLocal text(c, 4, 4);
          c.icall_this(site(23), guest_addr::RefString_InitFromCStr, text.addr(),
                       guest_data::RelaunchOptionWord);
          c.icall_this(site(24), guest_addr::StringArray_Add, list, text.addr());
          c.icall_this(site(25), guest_addr::RefString_Release, text.addr());
        }
        // The relaunch is requested whether the option was just added or already there.
        st32(app + TitleApp::kExit, TitleApp::kExitRelaunch);
        break;
      }
      case K::kRelaunch:
        st32(app + TitleApp::kExit, TitleApp::kExitRelaunch);
        break;
      case K::kTitleMenuPage:
        page(26, CameraCommandPage::kTitleMenuSize, guest_addr::TitleMenuPage_ctor);
        break;
      case K::kCellPickPage:
        page(29, CameraCommandPage::kCellPickSize, guest_addr::CellPickPage_ctor);
        break;
      case K::kOptionMenuPage:
        page(32, CameraCommandPage::kOptionMenuSize, guest_addr::OptionMenuPage_ctor);
        break;
      case K::kSettingRelaunch:
        // The persisted setting's read answers its default, 0.
        c.icall_this(site(35), guest_addr::ReturnSecondArgument, 0u, 0u, 0u);
        // The answer is 0, so only the code equal to kSettingBase leaves the exit word alone;
        // kSettingBase + 1, for example, asks for a relaunch.
        if (c.g_eax != code - CameraCommand::kSettingBase) {
          st32(app + TitleApp::kExit, TitleApp::kExitRelaunch);
        }
        break;
      case K::kProgressValue:
        c.icall_this(site(36), guest_addr::GameProgress_SetClampedInt4,
                     guest_data::GameProgressRecord, CameraCommand::kProgressValue);
        break;
      case K::kCharacterCommand: {
        uint32_t character = ld32(guest_data::ActiveCharacter);
        // Without an active character the command does nothing.
        if (character != 0) {
          GuestLocal record(c, CameraCommand::kCharacterRecord, 4);
          guest_fill(record + CameraCommand::kCharacterRecordCleared, 0,
                     CameraCommand::kCharacterRecord - CameraCommand::kCharacterRecordCleared);
          c.vcall(site(37), character, CameraCommand::kCharacterSlot, CameraCommand::kProgressValue,
                  0u, 1u, record.addr(), guest_data::TextCharacterCommand_2F09D0, 0u);
        }
        break;
      }
      case K::kBalance:
        // The balance is held in two places, and both are given the same value so that they agree.
        st32(guest_data::ProgressRecordWord12, CameraCommand::kBalance);
        st32(guest_data::CurrencyBalance, CameraCommand::kBalance);
        break;
      case K::kRegisteredCommand: {
        c.icall_this(site(38), guest_addr::SmallObject_GetRegistered, guest_data::GameProgress);
        uint32_t registered = c.g_eax;
        if (registered != 0) {
          // Slot 0 answers the class information that the chain test needs. The later slot is
          // called only when the chain contains the trial object's descriptor, because another
          // class may have something else at that slot.
          c.vcall(site(39), registered, 0);
          if (class_chain_contains(c.g_eax, guest_data::TrialObject_TypeDescriptor)) {
            c.vcall(site(40), registered, CameraCommand::kRegisteredSlot);
          }
        }
        break;
      }
      case K::kMode0:
        mode(false, 0);
        break;
      case K::kMode6Flag:
        mode(true, 6);
        break;
      case K::kMode5:
        mode(false, 5);
        break;
      case K::kMode1:
        mode(false, 1);
        break;
      // Differs from kMode0 only in setting bit 0 of the flags; the mode byte is 0 in both.
      case K::kMode0Flag:
        mode(true, 0);
        break;
      case K::kMode2:
        mode(false, 2);
        break;
      case K::kMode3:
        mode(false, 3);
        break;
      case K::kMode4:
        mode(false, 4);
        break;
      // A case of its own, so that this table word does not fall into the jump of the default
      // case.
      case K::kNothing:
        break;
      default:
        // A table word that names none of the bodies.
        c.g_ecx = self;
        // Control goes to the address from the table with the holder in ECX; the return after it
        // skips the shared result and argument pop below.
        c.ijump(target, 4);
        return;
    }
  }
  // Reached by the other branches as well, including codes of no known group and commands dropped
  // because an object or state was missing.
  c.set_al(1);
  c.ret(4);
}
