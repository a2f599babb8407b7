// The storage flow's step: by its state and the result code of the last storage command it posts
// the next command or message to the front-end save object, checks or prepares the save image,
// and either moves on at once or returns to wait for the next result.
#include "title/game/global_setup/storage_flow.h"

#include "runtime/core/guest.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/global_setup/game_start_task.h"
#include "title/game/global_setup/save_image.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace {

// What a body leaves the step to do: dispatch the new state at once, or return and wait.
enum class FlowNext { kDispatch, kReturn, kLeft };

struct FlowStep {
  GuestContext& c;
  GuestSite site;
  uint32_t self;
  uint32_t result;  // the result code's word
  uint32_t image;   // the save image header (FrontEndSave +652)
  uint32_t save;    // the front-end save object

  int32_t code() const { return lds32(result); }
  void state(uint32_t s) const { st32(self + StorageFlow::kState, s); }
  uint32_t mode() const { return ld32(self + StorageFlow::kMode); }
  uint32_t save_mode() const { return ld32(self + StorageFlow::kSaveMode); }
  void select(uint32_t slot) const { st32(save + FrontEndSaveFlow::kSelectedSlot, slot); }
  uint32_t slot_record(uint32_t k) const {
    return save + FrontEndSaveFlow::kSlots + SaveSlotRecord::kSize * k;
  }

  void open_message(uint32_t n, uint32_t id, uint32_t text, uint32_t data, uint32_t count) {
    c.icall_std(site(n), guest_addr::FrontEndSave_ShowMessageBoxStatic, id, text, data, count,
                StorageFlowRequest::kNoId);
  }
  void ask_overwrite(uint32_t n) {
    open_message(n, StorageFlowRequest::kOverwriteId, guest_data::TextSaveFlowMessageOverwrite,
                 guest_data::SaveFlowMessageOverwriteData, 2);
  }
  void reset_image(uint32_t n) { c.icall_this(site(n), guest_addr::SaveImage_Reset, save); }
  // The flow's two mode words copied into the save object.
  void copy_modes() const {
    st32(save + FrontEndSaveFlow::kFlowMode, mode());
    st32(save + FrontEndSaveFlow::kFlowSaveMode, save_mode());
  }

  // A result code that no case of the body accepts: the title stops in its trap.
  FlowNext trap(const char* what) { title_precondition_stop(what, site.entry); }

  FlowNext run(uint32_t target);
  FlowNext verify();
  FlowNext select_slot();
  FlowNext create_slot();
  FlowNext finish_load();
};

// Runs the body at target and the bodies it branches to; an address that is none of them is
// entered as an indirect jump (the step's work is then left to it).
FlowNext FlowStep::run(uint32_t target) {
  namespace K = StorageFlowCase;
  for (;;) {
    int32_t c_code = code();
    switch (target) {
      case K::kFirstCommand:
        if (c_code == -8 || c_code == -1) {
          state(6);
          return FlowNext::kDispatch;
        }
        if (c_code == 1) {
          c.icall_this(site(2), guest_addr::FrontEndSave_GetUnitMask, save);
          if (c.al() != 0 || mode() != 0) {
            c.icall_std(site(3), guest_addr::FrontEndSave_PostCommand5, 0u, image,
                        StorageFlowRequest::kLoadMode, 0u);
            state(5);
          } else {
            c.icall_std(site(4), guest_addr::FrontEndSave_PostCommand4, 0u, image,
                        StorageFlowRequest::kScanUnits);
            state(3);
          }
          return FlowNext::kReturn;
        }
        state(StorageFlow::kDefaultState);
        return FlowNext::kDispatch;
      case K::kAfterScan:
      case K::kAfterScanB:
        if (c_code == 3) {
          state(1);
        } else if (c_code == 5) {
          state(StorageFlow::kDefaultState);
        } else {
          return trap("StorageFlow_Step: result code after a scan");
        }
        return FlowNext::kDispatch;
      case K::kByResultA:
        if (c_code >= K::kTableALow && c_code <= K::kTableAHigh) {
          target = ld32(guest_data::StorageFlow_Step_JumpTable16FB8 +
                        4 * static_cast<uint32_t>(c_code - K::kTableALow));
        } else {
          target = K::kDamaged;
        }
        continue;
      case K::kAfterCreate:
        if (c_code == -5) {
          state(16);
        } else if (c_code == -1) {
          state(8);
        } else if (c_code == 1) {
          select(0);
          state(11);
        } else {
          state(StorageFlow::kDefaultState);
        }
        return FlowNext::kDispatch;
      case K::kAfterWrite:
        if (c_code == -5) {
          state(16);
        } else if (c_code == 1) {
          state(19);
        } else {
          select(0xFFFFFFFFu);
          state(1);
        }
        return FlowNext::kDispatch;
      case K::kDamagedAgain:
        target = K::kDamaged;
        continue;
      case K::kByResultB:
        if (c_code < K::kTableBLow || c_code > K::kTableBHigh) {
          return trap("StorageFlow_Step: result code outside 1..7");
        }
        target = ld32(guest_data::StorageFlow_Step_JumpTable16FD4 +
                      4 * static_cast<uint32_t>(c_code - K::kTableBLow));
        continue;
      case K::kAfterQuestion:
        if (c_code == 0) {
          state(14);
        } else if (c_code == 1) {
          state(ld32(self + StorageFlow::kWord20) == 1 ? StorageFlow::kDefaultState : 1);
        } else {
          return trap("StorageFlow_Step: result code after the question");
        }
        return FlowNext::kDispatch;
      case K::kAfterMessage:
        if (c_code == 0) {
          state(8);
          return FlowNext::kReturn;
        }
        state(StorageFlow::kDefaultState);
        return FlowNext::kDispatch;
      case K::kToState15:
        state(15);
        return FlowNext::kDispatch;
      case K::kResetAndScan:
        reset_image(5);
        c.icall_std(site(6), guest_addr::FrontEndSave_PostScanUnits,
                    StorageFlowRequest::kScanUnits);
        state(2);
        return FlowNext::kReturn;
      case K::kOpenPanel:
        copy_modes();
        c.icall_std(site(7), guest_addr::FrontEndSave_OpenScreenStatic,
                    save + FrontEndSaveFlow::kCommandBlock);
        select(0xFFFFFFFFu);
        state(12);
        return FlowNext::kReturn;
      case K::kCreateSlot:
        return create_slot();
      case K::kMessageState7:
        open_message(8, StorageFlowRequest::kNoId, guest_data::TextSaveFlowMessageState7,
                     guest_data::SaveFlowMessageState7Data, 2);
        state(7);
        return FlowNext::kReturn;
      case K::kUnselect:
        select(0xFFFFFFFFu);
        state(15);
        return FlowNext::kReturn;
      case K::kGiveUp:
        state(0);
        c.vcall(site(9), self, StorageFlow::kFinishSlot, 2u);
        return FlowNext::kReturn;
      case K::kMessageState20:
        open_message(10, StorageFlowRequest::kState20Id, guest_data::TextSaveFlowMessageState20,
                     guest_data::SaveFlowMessageState20Data, 1);
        state(StorageFlow::kStateSaving);
        st32(guest_data::FrontEndSaveRequestCount, 0);
        return FlowNext::kReturn;
      case K::kFinishLoad:
        return finish_load();
      case K::kMessageState17:
        open_message(11, StorageFlowRequest::kNoId, guest_data::TextSaveFlowMessageState17,
                     guest_data::SaveFlowMessageState17Data, 2);
        state(17);
        return FlowNext::kReturn;
      case K::kToState10:
        state(StorageFlow::kDefaultState);
        return FlowNext::kDispatch;
      case K::kVerify:
        return verify();
      case K::kToState16:
        state(16);
        return FlowNext::kDispatch;
      case K::kAskOverwrite:
        if (mode() == 0) {
          ask_overwrite(12);
          reset_image(13);
          state(13);
          select(0);
          st32(self + StorageFlow::kWord20, 1);
          return FlowNext::kReturn;
        }
        state(StorageFlow::kDefaultState);
        return FlowNext::kDispatch;
      case K::kDamaged:
        reset_image(14);
        c.icall_std(site(15), guest_addr::FrontEndSave_SetPanelMessage, StorageFlowRequest::kNoId,
                    guest_data::SaveFlowPanelRequestData, StorageFlowRequest::kPanelTime);
        select(0);
        state(14);
        st32(result, 1);
        return FlowNext::kDispatch;
      case K::kSelectSlot:
        return select_slot();
      case K::kMessageDamaged:
        open_message(16, StorageFlowRequest::kDamagedId, guest_data::TextSaveFlowMessageDamaged,
                     guest_data::SaveFlowMessageDamagedData, 2);
        state(7);
        return FlowNext::kReturn;
      case K::kDeselectReturn:
        state(15);
        select(0xFFFFFFFFu);
        return FlowNext::kReturn;
      default:
        // A table word that names none of the bodies (the title's trap among them).
        c.g_ecx = self;
        c.ijump(target, 4);
        return FlowNext::kLeft;
    }
  }
}

// The image is sound when its format is 3 and every slot's progress copy carries the current
// stamp and, where the header names the slot, the header's ID.
FlowNext FlowStep::verify() {
  uint32_t mismatches =
      lds32(image + SaveImageHeader::kFormat) == SaveImageHeader::kFormatValid ? 0 : 1;
  for (uint32_t k = 0; k < SaveSlotRecord::kSlots; ++k) {
    c.icall_std(site(17), guest_addr::FrontEndSave_GetSlotRecord, k);
    uint32_t rec = c.g_eax;
    uint32_t stamp_saved = ld32(rec + SaveSlotRecord::kProgress);
    c.icall(site(18), guest_addr::GameProgress_ComputeSignature);
    if (stamp_saved != c.g_eax) ++mismatches;
    uint32_t id = ld32(image + SaveImageHeader::kSlotIds + 4 * k);
    if (id != 0 && id != ld32(rec + SaveSlotRecord::kId)) ++mismatches;
  }
  if (mismatches != 0) {
    state(9);
  } else {
    copy_modes();
    state(11);
  }
  return FlowNext::kDispatch;
}

// The slot of the result code (1..3) chosen; a load needs a used slot, a save asks before it
// writes over one.
FlowNext FlowStep::select_slot() {
  state(15);
  uint32_t k = static_cast<uint32_t>(code() - 1);
  select(k);
  uint32_t id = ld32(save + FrontEndSaveFlow::kImage + SaveImageHeader::kSlotIds + 4 * k);
  if (mode() != 0) {
    if (id != 0) return FlowNext::kReturn;
    state(11);
    return FlowNext::kDispatch;
  }
  if (id != 0) {
    ask_overwrite(19);
    state(13);
    return FlowNext::kReturn;
  }
  state(14);
  return FlowNext::kDispatch;
}

// The selected slot made afresh: the live best values and settings into the header, the game in
// progress into the slot when saving one, a random non-zero slot ID, then the write posted.
FlowNext FlowStep::create_slot() {
  uint32_t k = ld32(save + FrontEndSaveFlow::kSelectedSlot);
  uint32_t rec = slot_record(k);
  guest_fill(rec, 0, SaveSlotRecord::kSize);
  st32(rec + SaveSlotRecord::kId, 0);
  st8(rec + SaveSlotRecord::kInUse, 0);
  c.icall_this(site(20), guest_addr::GameProgress_Reset, rec + SaveSlotRecord::kProgress);
  guest_copy(image + SaveImageHeader::kBestValues, guest_data::BestValueTable,
             BestValueTable::kSize);
  uint32_t pads = ld32(guest_data::PadManagerObject);
  uint32_t port = ld32(guest_data::ActivePadIndex);
  st32(guest_data::OptionsBlock + OptionsBlock::kVibration,
       static_cast<uint32_t>(
           static_cast<int32_t>(lds8(pads + PadManagerBase::kRumbleEnabled + port))));
  guest_copy(image + SaveImageHeader::kOptions, guest_data::OptionsBlock, 4 * OptionsBlock::kWords);
  if (save_mode() != 0) {
    c.icall_this(site(21), guest_addr::GameState_SerializeRunningAreas, guest_data::GameState);
    c.icall_this(site(22), guest_addr::GameProgress_Assign, rec + SaveSlotRecord::kProgress,
                 guest_data::GameProgress);
  }
  uint32_t v;
  do {
    c.icall_this(site(23), guest_addr::Random_Int, guest_data::GameRandomSeed);
    v = c.g_eax >> 1;
    st32(image + SaveImageHeader::kSlotIds + 4 * k, v);
  } while (v == 0);
  st32(rec + SaveSlotRecord::kId, v);
  st8(rec + SaveSlotRecord::kInUse, 1);
  c.icall_std(site(24), guest_addr::FrontEndSave_PostCommand4, 0u, image,
              mode() == 0 ? StorageFlowRequest::kWriteNew : StorageFlowRequest::kWriteOver);
  state(4);
  return FlowNext::kReturn;
}

// A load done: the saved best values merged, the chosen slot (or a fresh record) copied into the
// game, the saved settings restored but for word 5, and the flow ended with 1.
FlowNext FlowStep::finish_load() {
  state(0);
  c.icall_this(site(25), guest_addr::TaskNode_AddHoldRecursive,
               ld32(save + FrontEndSaveFlow::kPanel), 0u);
  c.icall_this(site(26), guest_addr::BestValueTable_Merge, guest_data::BestValueTable,
               image + SaveImageHeader::kBestValues);
  if (save_mode() == 0) {
    c.icall(site(27), guest_addr::GetSharedScreenObject);
    c.vcall(site(28), c.g_eax, 4, 0u);
    st32(save + FrontEndSaveFlow::kCountdown, 1);
  }
  int32_t k = lds32(save + FrontEndSaveFlow::kSelectedSlot);
  uint32_t record = ld32(guest_data::FrontEndGameStartTask) + GameStartTask::kProgress;
  if (k == -1) {
    c.icall_this(site(29), guest_addr::GameProgress_Reset, record);
  } else {
    c.icall_this(site(30), guest_addr::GameProgress_Assign, record,
                 slot_record(static_cast<uint32_t>(k)) + SaveSlotRecord::kProgress);
    for (uint32_t word : {0u, 1u, 2u, 3u, 4u, 6u, 7u}) {
      st32(guest_data::OptionsBlock + 4 * word, ld32(image + SaveImageHeader::kOptions + 4 * word));
    }
    c.icall_this(site(31), guest_addr::OptionsBlock_ApplyVibration, guest_data::OptionsBlock);
  }
  c.vcall(site(32), self, StorageFlow::kFinishSlot, 1u);
  return FlowNext::kReturn;
}

}  // namespace

// (pointer to the result code): runs bodies until one posts work or ends the flow; EAX = 1.
GUEST_FUNCTION(0x16790, StorageFlow_Step) {
  uint32_t self = c.g_ecx;
  uint32_t save = ld32(guest_data::FrontEndSaveInstance);
  c.icall_this(site(1), guest_addr::FrontEndSave_GetSaveData, save);
  FlowStep step{c, site, self, c.arg(0), c.g_eax, save};
  for (;;) {
    uint32_t s = ld32(self + StorageFlow::kState);
    if (s - 1 >= StorageFlow::kStates) {
      title_precondition_stop("StorageFlow_Step: state outside 1..20", site.entry);
    }
    FlowNext next = step.run(ld32(guest_data::StorageFlow_Step_JumpTable + 4 * (s - 1)));
    if (next == FlowNext::kLeft) return;
    if (next == FlowNext::kReturn) break;
  }
  c.g_eax = 1;
  c.ret(4);
}
