// The object-script opcode executor: opcodes 61..180 of the scripts that drive scripted game
// objects, against the game object the context is bound to. The interpreter runs opcodes up to 60
// itself and hands every higher one to virtual slot 1 of the context, which is this routine.
#include "runtime/core/guest.h"
#include "title/game/object_properties/object_script_context.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

namespace Osc = ObjectScriptContext;
namespace Si = ScriptInstruction;

// Lies above the last opcode, 180, so an answer of 187 cannot be confused with the number of an
// executed opcode.
constexpr uint8_t kNotExecuted = 187;
// Written to the context only on failure. The success path leaves the status word alone, so an
// earlier 9 stays until someone else resets it.
constexpr uint32_t kStatusNotExecuted = 9;
constexpr uint8_t kFirstOpcode = 61;
// One entry for each opcode from 61 to 180: 61 + 120 - 1 = 180.
constexpr uint32_t kTableEntries = 120;
// Smallest operand that by_magnitude takes literally; anything lower, negatives included, names a
// variable.
constexpr int32_t kMagnitudeLimit = 255;

// The wait codes are negative and reach SetCurrentWait as 32-bit patterns, so -10 is passed as
// 0xFFFFFFF6.
constexpr int32_t kWaitAnimation = -10;
constexpr int32_t kWaitAlways1 = -1;
constexpr int32_t kWaitAlways5 = -5;
constexpr int32_t kWaitNotBusy = -3;
constexpr int32_t kWaitObject6 = -6;

}  // namespace

// thiscall (instruction, program counter), ret 8: AL = the opcode when executed, 187 when not
// (status word 9). The body is chosen by the title's table of case addresses, read at run time.
GUEST_FUNCTION(0x7CC80, ObjectScript_ExecuteOpcode) {
  uint32_t self = c.g_ecx;
  uint32_t insn = c.arg(0);
  uint8_t opcode = ld8(insn + Si::kOpcode);
  uint32_t o = ld32(self + Osc::kObject);
  // Ends the guest call completely: status, answer in AL and removal of the two stack arguments.
  // The code after it must return at once, or the stack would be popped twice.
  auto fail = [&] {
    st32(self + Osc::kStatus, kStatusNotExecuted);
    c.set_al(kNotExecuted);
    c.ret(8);
  };
  // Tested ahead of the table, so without a bound object even the bodies that touch only the
  // context, such as the one storing the script key, do not run.
  if (o == 0) {
    fail();
    return;
  }
  // The subtraction is unsigned, so an opcode below 61 wraps to a huge value (60 gives 0xFFFFFFFF)
  // and the single comparison below rejects both ends of the range.
  uint32_t k = static_cast<uint32_t>(opcode) - kFirstOpcode;
  if (k >= kTableEntries) {
    fail();
    return;
  }
  // Holds a full guest address, not an offset. It may be read only after the bounds check, because
  // the word past entry 119 is not part of the table.
  uint32_t body = ld32(guest_data::ObjectScript_ExecuteOpcode_JumpTable + 4 * k);

  // The operand fields are decoded once for all bodies; a given body uses only those it needs. V
  // is a full word, while A and D are bytes zero-extended to 0..255.
  uint32_t v = ld32(insn + Si::kOperand);
  uint32_t a = ld8(insn + Si::kOperandByte);
  uint32_t d = ld8(insn + Si::kDestination);
  uint32_t ret = site(1);
  auto get_var = [&](uint32_t index) {
    c.icall_this(ret, guest_addr::ScriptMachine_GetVariable, self, index);
    return c.g_eax;
  };
  // A nonzero top byte marks V as a literal id: 0x09000004 is passed as it stands. Otherwise the
  // low byte is a variable index, so 0x12 reads variable 18, and bits 8 to 23 are ignored.
  auto by_id = [&] { return (v & 0xFF000000u) != 0 ? v : get_var(v & 0xFF); };
  // The comparison is signed. 300 and 255 are literals, 254 reads variable 254, and 0xFFFFFFFF
  // counts as -1 and therefore reads variable 255.
  auto by_magnitude = [&] {
    return static_cast<int32_t>(v) >= kMagnitudeLimit ? v : get_var(v & 0xFF);
  };
  // Puts a value into the script variable that the instruction's destination byte selects; the
  // receiver is the context, not the bound object.
  auto store = [&](uint32_t value) {
    c.icall_this(ret, guest_addr::ScriptMachine_SetVariable, self, d, value);
  };
  // Takes whatever the last guest call left in EAX, so it has to follow directly after the call
  // whose result is wanted.
  auto store_result = [&] { store(c.g_eax); };
  // Looks at AL alone and normalises it: 0xFFFFFF00 stores 0 and 0x80 stores 1. The upper 24 bits
  // of EAX are not part of a boolean answer.
  auto store_flag = [&] { store(c.al() != 0 ? 1u : 0u); };
  // The bodies that use a slot and a wait call this second, so the slot has finished its work
  // before the wait code is recorded on the context.
  auto wait = [&](int32_t code) {
    c.icall_this(ret, guest_addr::ScriptMachine_SetCurrentWait, self, static_cast<uint32_t>(code));
  };
  auto slot = [&](uint32_t n, auto... args) { c.vcall(ret, o, n, args...); };
  auto on_o = [&](uint32_t fn, auto... args) { c.icall_this(ret, fn, o, args...); };

  // The table's addresses are turned into offsets from the routine's entry: a word of 0x7CCB4 less
  // the entry 0x7CC80 gives 0x34, the body that stores the script key.
  switch (body - site.entry) {
    // Virtual slots of the bound object.
    case 0x46: slot(108); break;
    case 0x59: slot(109); break;
    case 0x6C: slot(88); break;
    case 0x1AA: slot(110); break;
    case 0x1BD: slot(111); break;
    case 0x1D0: slot(112); break;
    case 0x1E3: slot(113); break;
    case 0x2E8: slot(100); break;
    case 0xB3: slot(89, v); break;
    case 0x135: slot(91, v); break;
    case 0x14C: slot(92, v); break;
    case 0x20A: slot(101, v); break;
    case 0x24E: slot(102, v); break;
    case 0x3BE: slot(104, v); break;
    case 0x676: slot(114, v); break;
    case 0x7DD: slot(115, v); break;
    case 0xB07: slot(116, v); break;
    case 0x394: slot(103, by_magnitude()); break;
    case 0x3D5: slot(105, by_magnitude()); break;
    // This body and the next share slot 99 but read A differently: with A = 9, this one passes the
    // content of variable 9 and the next passes 9 itself.
    case 0x4CD: slot(99, get_var(a)); break;
    case 0x4F6: slot(99, a); break;
    case 0x7F: slot(94, 0u); store_result(); break;
    case 0x90: slot(94, 1u); store_result(); break;
    case 0x126: slot(90); store_result(); break;
    case 0x477: slot(96); store_result(); break;
    // GetVariable runs first, as the argument is evaluated before the slot call, so EAX holds the
    // slot's result by the time it is stored.
    case 0x486: slot(97, get_var(a)); store_result(); break;
    case 0x4B9: slot(97, a); store_result(); break;
    case 0x163: slot(93, by_id()); wait(kWaitAnimation); break;
    case 0x265: slot(95); wait(kWaitAlways1); break;
    case 0x281: slot(98, get_var(a)); wait(kWaitAlways5); break;
    case 0x2B3: slot(98, a); wait(kWaitAlways5); break;
    case 0x3FF: slot(106, by_id()); wait(kWaitNotBusy); break;
    case 0x433: slot(107, v); wait(kWaitNotBusy); break;

    // Script commands on the bound object with V.
    case 0xCA: on_o(guest_addr::ScriptCmd_ApproachObject, v); break;
    case 0xDE: on_o(guest_addr::ScriptCmd_PlaceActiveCharacterBeside, v); break;
    case 0xF2: on_o(guest_addr::ScriptCmd_PlaceActiveCharacterAtChild, v); break;
    case 0x196: on_o(guest_addr::ScriptCmd_PlaySound, v); break;
    case 0x1F6: on_o(guest_addr::ScriptCmd_StepScreenIfWord456, v); break;
    case 0x23A: on_o(guest_addr::ScriptCmd_NotifyListeners, v); break;
    case 0x2D4: on_o(guest_addr::ScriptCmd_ActiveCharacterSlot126Or127, v); break;
    case 0x463: on_o(guest_addr::ScriptCmd_CreatePathCamera, v); break;
    case 0x55E: on_o(guest_addr::ScriptCmd_SetOwnerRecord, v); break;
    case 0x59E: on_o(guest_addr::ScriptCmd_AcquireCharacterResources, v); break;
    case 0x5B2: on_o(guest_addr::ScriptCmd_ReleaseCharacterResources, v); break;
    case 0x622: on_o(guest_addr::GameObject_HoldPackage, v); break;
    case 0x6F5: on_o(guest_addr::GameProgress_SubtractCounter8, v); break;
    case 0x726: on_o(guest_addr::ScriptCmd_CountLevelItem, v); break;
    case 0x73A: on_o(guest_addr::ScriptCmd_DecrementLevelCounter, v); break;
    case 0x770: on_o(guest_addr::ScriptCmd_AddLevelRecordWord52, v); break;
    case 0xA86: on_o(guest_addr::GameProgress_AddCounter16, v); break;
    case 0x784: on_o(guest_addr::ScriptCmd_ReduceLevelRecordWord52, v); break;
    case 0x7B9: on_o(guest_addr::ScriptCmd_SpawnKeyedEntityAtActiveCharacter, v); break;
    case 0x7F4: on_o(guest_addr::ScreenCmd_SetScaledValue, v); break;
    case 0x808: on_o(guest_addr::ScreenCmd_SetFlag582, v); break;
    case 0x81C: on_o(guest_addr::ScreenCmd_UpdateElements, v); break;
    case 0x830: on_o(guest_addr::ScreenCmd_UpdateElementsNegated, v); break;
    case 0x872: on_o(guest_addr::ScriptCmd_EnterSmallObject, v); break;
    case 0x886: on_o(guest_addr::ScriptCmd_ActivateSmallObject, v); break;
    case 0x8B0: on_o(guest_addr::ScriptCmd_PokeSmallObject, v); break;
    case 0x8C4: on_o(guest_addr::ScriptCmd_SendCompanionAlongPath, v); break;
    case 0x908: on_o(guest_addr::ScriptCmd_HoldOwner, v); break;
    case 0x91C: on_o(guest_addr::ScriptCmd_SetTransitionRate, v); break;
    case 0x930: on_o(guest_addr::ScriptCmd_SetTransitionRateNegative, v); break;
    case 0xA08: on_o(guest_addr::ScreenCmd_SetValue608, v); break;
    case 0xA1C: on_o(guest_addr::ScreenCmd_SetValue600, v); break;
    case 0xA30: on_o(guest_addr::ScreenCmd_SetValue604, v); break;
    case 0xA9A: on_o(guest_addr::GameProgress_SubtractCounter16, v); break;

    // Script commands with other arguments or a result.
    case 0x453: on_o(guest_addr::ScriptCmd_CreateCameraType1); break;
    case 0x6BF: on_o(guest_addr::ScriptCmd_PlaceActiveCharacterAtObject); break;
    case 0x7CD: on_o(guest_addr::ScriptCmd_SpawnEntityAtActiveCharacter); break;
    case 0x8F8: on_o(guest_addr::ScriptCmd_ActiveCharacterState74On); break;
    case 0x9CE: on_o(guest_addr::ScriptCmd_StartOwnerTransition); break;
    case 0xA44: on_o(guest_addr::ScreenCmd_AddValue600, 1u); break;
    // Same callee as the body above, given the bit pattern of -1 instead of 1.
    case 0xA56: on_o(guest_addr::ScreenCmd_AddValue600, 0xFFFFFFFFu); break;
    // This body and the next differ only in the fixed second argument, 1 or 0.
    case 0x572: on_o(guest_addr::ScriptCmd_ModelCall19, v, 1u); break;
    case 0x588: on_o(guest_addr::ScriptCmd_ModelCall19, v, 0u); break;
    case 0x5EE: on_o(guest_addr::ScriptCmd_RespawnActiveCharacter, v, 0u); break;
    // A goes through as the raw byte here, without a variable lookup.
    case 0x221: on_o(guest_addr::ScriptCmd_NotifyListenerSlot, v, a); break;
    // Reduces the whole word to 0 or 1. An operand of 0x100 gives 1, where cutting it down to a
    // byte would give 0.
    case 0x68D: on_o(guest_addr::ScriptCmd_ActiveCharacterSlot120, v != 0 ? 1u : 0u); break;
    case 0x6A6: on_o(guest_addr::ScriptCmd_CompanionSlot120, v != 0 ? 1u : 0u); break;
    // The receiver is the reference list embedded in the bound object, so its address is computed
    // from the object and no pointer is loaded.
    case 0x636:
      c.icall_this(ret, guest_addr::PackageRefList_Release, o + ScriptedObjectRefs::kPackageRefs, v);
      break;
    case 0x944: on_o(guest_addr::ScriptCmd_AddKeyPackages, by_id()); break;
    case 0x96C: on_o(guest_addr::ScriptCmd_RemoveKeyPackages, by_id()); break;
    case 0x604: on_o(guest_addr::ActiveCharacter_GetCharacterId); store_result(); break;
    case 0x74E: on_o(guest_addr::ScriptCmd_GetLevelCounter, v); store_result(); break;
    case 0xA68: on_o(guest_addr::ScreenCmd_GetValue600); store_result(); break;
    case 0xB1E: on_o(guest_addr::ScriptCmd_GetActiveCharacterConditions); store_result(); break;
    // From here to the timer bodies the callee's answer is a boolean in AL, so store_flag replaces
    // store_result.
    case 0x50E: on_o(guest_addr::ScriptCmd_OwnerRecordEqualsB, v); store_flag(); break;
    case 0x536: on_o(guest_addr::ScriptCmd_OwnerRecordEquals, v); store_flag(); break;
    case 0x5C6: on_o(guest_addr::ScriptCmd_AreCharacterResourcesReady, v); store_flag(); break;
    case 0x64E: on_o(guest_addr::ScriptCmd_IsAssetLoaded, v); store_flag(); break;
    case 0x89A: on_o(guest_addr::ScriptCmd_IsSmallObjectBusy, v); store_flag(); break;
    case 0x9DE: on_o(guest_addr::ScriptCmd_IsOwnerState3); store_flag(); break;
    case 0xAB7: on_o(guest_addr::ScriptCmd_IsFrontScreenItemChanged); store_flag(); break;
    case 0x993: on_o(guest_addr::GameObject_ArePackagesLoaded, by_id()); store_flag(); break;
    // The timer belongs to the context, so both timer bodies pass self as the receiver.
    case 0xADB: c.icall_this(ret, guest_addr::ObjectScriptContext_RestartTimer, self); break;
    case 0xAEB:
      c.icall_this(ret, guest_addr::ObjectScriptContext_GetElapsed, self);
      store_result();
      break;

    // The context and global data.
    case 0x34: st32(self + Osc::kScriptKey, v); break;
    case 0x2FB: wait(kWaitObject6); break;
    // The global holds a pointer that may be null. In that case the call is skipped, yet the
    // opcode still counts as executed and is answered normally.
    case 0x106: {
      uint32_t character = ld32(guest_data::ActiveCharacter);
      if (character != 0) c.icall_this(ret, guest_addr::Character_TryEnterState63, character, v);
      break;
    }
    case 0x8D8: {
      uint32_t companion = ld32(guest_data::CurrentThirteenModeObject);
      if (companion != 0) {
        c.icall_this(ret, guest_addr::ThirteenModeObject_EnterMode10WithValue, companion, v);
      }
      break;
    }
    // The flags live at this fixed address, so the address itself is the receiver; nothing is
    // loaded from it first, unlike the active character above.
    case 0x30D: c.icall_this(ret, guest_addr::SetProgressFlag, guest_data::ProgressFlags, v); break;
    case 0x324:
      c.icall_this(ret, guest_addr::ClearProgressFlag, guest_data::ProgressFlags, v);
      break;
    // Stores the flag's value, or -1 if the test answers false, which lets a script tell a failed
    // test from a flag value of 0.
    case 0x33B: {
      uint32_t out = 0xFFFFFFFFu;
      {
        // The guest local exists only inside this block. Its content is copied to a host variable
        // first, because the store happens after the local is gone.
        GuestLocal local(c, 4, 4);
        st32(local.addr(), 0xFFFFFFFFu);
        c.icall_this(ret, guest_addr::TestProgressFlag, guest_data::ProgressFlags, v, local.addr());
        // Discards anything the callee wrote before answering false: a written 1 with AL = 0 still
        // ends up as -1.
        if (c.al() == 0) st32(local.addr(), 0xFFFFFFFFu);
        out = ld32(local.addr());
      }
      store(out);
      break;
    }
    case 0x366: c.icall_std(ret, guest_addr::RewardStates_MarkListed, v); break;
    case 0x37D: c.icall_std(ret, guest_addr::RewardStates_MarkEarned, v); break;
    // Adds V to both words with 32-bit wraparound and no clamping, so a negative operand
    // subtracts: with -5, 3 becomes -2 and 100 becomes 95. The two words need not be equal.
    case 0x6CF: {
      uint32_t record = guest_data::GameProgressRecord;
      st32(record + GameProgressRecord::kBalance, ld32(record + GameProgressRecord::kBalance) + v);
      st32(record + GameProgressRecord::kBalanceCopy, ld32(record + GameProgressRecord::kBalanceCopy) + v);
      break;
    }
    case 0x709: store(ld32(guest_data::GameProgressRecord + GameProgressRecord::kBalance)); break;
    case 0x798:
      c.icall_this(ret, guest_addr::GameProgress_GetByte86, guest_data::GameProgressRecord);
      store_result();
      break;
    case 0xAAE:
      // The byte is signed and is widened as such, so 0xFE reaches the variable as -2 rather than
      // 254.
      store(static_cast<uint32_t>(
          static_cast<int32_t>(lds8(guest_data::GameProgressRecord + GameProgressRecord::kGroupA))));
      break;
    // Stores a constant zero and makes no call on the object.
    case 0x9F0: store(0); break;
    case 0x844: c.icall_cdecl(ret, guest_addr::PackageObject_SetState128ById, v, 1u); break;
    case 0x85B: c.icall_cdecl(ret, guest_addr::PackageObject_SetState128ById, v, 0u); break;
    // Table entries for opcodes without a body lead here. It returns directly, since a break would
    // overwrite the 187 in AL with the opcode.
    case 0xB3C: fail(); return;
    default:
      // A table word that is none of the bodies: through the general indirect branch, which
      // answers for the whole routine (it pops the two arguments).
      c.ijump(body, 8);
      // The jump target has already popped the arguments and set the answer, so the common exit
      // below must not run as well.
      return;
  }
  // Set after the body because the guest calls made there overwrite EAX.
  c.set_al(opcode);
  c.ret(8);
}
