// The save writer: one save slot's data written as a signed save file in the slot's save game on
// the user-data drive, one step per call.
//
// Save file: the slot's data rounded up to a multiple of 512 bytes (n), then a 512-byte block of
// the 20-byte signature of those n bytes and zeros; n + 512 bytes in all. Every transfer is
// unbuffered and overlapped.
#include <cstdio>
#include <string>

#include "runtime/core/guest.h"
#include "title/engine/core/ref_string.h"
#include "title/engine/resources/prompt.h"
#include "title/engine/resources/save_step_call.h"
#include "title/engine/resources/save_storage.h"
#include "title/platform/xapi_save.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/platform.h"

namespace {

using namespace SaveStorage;

struct SaveWriterCall : SaveStepCall {
  uint32_t data;
  uint32_t name;  // the local copy of the slot name
  uint32_t path;  // the local path buffer

  void message(uint32_t n, uint32_t text, uint32_t code) {
    if ((flags & kFlagNoMessages) != 0) return;
    c.icall_this(site(n), guest_addr::PromptController_SetTexts, self, text, 0u, 0u, 0u, 0u, 0u);
    c.icall_this(site(n + 1), guest_addr::PromptController_SetCodes, self, code, 0u, 0u, 0u, 0u,
                 0u);
    c.icall_this(site(n + 2), guest_addr::PromptController_Open, self, kPromptMessage, 0u);
  }
  // The message countdown: true once it has run out (its value before the decrement below 0).
  bool count_down() {
    const int32_t left = lds32(self + kCountdown);
    st32(self + kCountdown, static_cast<uint32_t>(left - 1));
    return left < 0;
  }

  int32_t start() {
    c.icall_this(site(1), guest_addr::SaveStorage_FindSlotSave, self, slot, path);
    if (c.g_eax != 0) {
      if ((flags & kFlagOverwrite) != 0) {
        st32(self + kStep, kStepCreate);
      } else {
        st32(self + kState, kPromptOverwrite);
        st32(self + kStep, kStepPrompt);
      }
      return kResultAgain;
    }
    c.vcall(site(2), self, kCheckSpaceSlot);
    if (c.al() != 0) {
      st32(self + kStep, kStepCreate);
    } else {
      st32(self + PromptController::kNumber, static_cast<uint32_t>(-lds32(self + kSpareBlocks)));
      st32(self + kState, kPromptNoSpace);
      st32(self + kStep, kStepPrompt);
    }
    return kResultAgain;
  }

  int32_t create() {
    c.g_edx = name;
    c.icall(site(3), guest_addr::SaveStorage_WideName);
    const uint32_t wide = c.g_eax;
    {
      GuestLocal root(c, 4);
      st32(root.addr(), kDriveRootWord);
      c.ucall_std(site(4), guest_unplaced::Xapi_XCreateSaveGame, root.addr(), wide, XapiFile::kOpenAlways, 0u, path,
                 kPathSize);
    }
    if (c.g_eax != 0) return fail();
    // The data file's path: the save game's directory and the slot name. A path that would
    // not fit the 260-byte buffer fails the save instead of running past it.
    const std::string full = guest_string(path, kPathSize) + guest_string(name);
    if (full.size() >= kPathSize) {
      std::fprintf(stderr, "  [SAVE] the save file's path is too long; save failed\n");
      std::fflush(stderr);
      return fail();
    }
    guest_write_string(path, full);
    c.icall_std(site(5), guest_addr::Xapi_CreateFileA, path, XapiFile::kGenericWrite, 0u, 0u,
               XapiFile::kCreateAlways, XapiFile::kFlagOverlapped | XapiFile::kFlagNoBuffering, 0u);
    st32(self + kFile, c.g_eax);
    if (c.g_eax == XapiFile::kInvalidHandle) return fail();
    reset_transfer();
    const uint32_t n = round_up(6);
    c.icall_cdecl(site(7), guest_addr::MemAlloc, n, 0u);
    st32(self + kDataBuffer, c.g_eax);
    if (c.g_eax == 0) {
      close_file(8);
      return fail();
    }
    const uint32_t buffer = c.g_eax;
    const uint32_t size = this->size();
    guest_copy(buffer, data, size);
    if (n > size) guest_fill(buffer + size, 0, n - size);  // the last sector's pad
    st32(self + kStep, kStepSavingCountdown);
    st32(self + kCountdown, kSavingCalls);
    message(9, guest_data::TextPromptSaving, kMessageSaving);
    return kResultAgain;
  }

  int32_t write_data() {
    const uint32_t n = round_up(12);
    if (n == 0) {
      close_file(13);
      return fail();
    }
    if (transfer(14, Io::kWrite, ld32(self + kDataBuffer), n, kStepSignature, kTransferWrite))
      return kResultAgain;
    close_file(16);
    free_field(17, kDataBuffer);
    return fail();
  }

  int32_t write_signature() {
    const uint32_t n = round_up(18);
    if (!sign_data(19, n, true)) {
      close_file(22);
      free_field(23, kDataBuffer);
      return fail();
    }
    c.icall_cdecl(site(24), guest_addr::MemAlloc, kSectorSize, 0u);
    st32(self + kWriteBlock, c.g_eax);
    if (c.g_eax == 0) {
      close_file(25);
      return fail();
    }
    const uint32_t block = c.g_eax;
    guest_fill(block, 0, kSectorSize);
    guest_copy(block, self + kSignature, kSignatureSize);
    if (transfer(26, Io::kWrite, block, kSectorSize, kStepSavedMessage,
                 kTransferSignatureWrite))
      return kResultAgain;
    free_field(28, kDataBuffer);
    free_field(29, kWriteBlock);
    close_file(30);
    return fail();
  }

  int32_t run() {
    const int32_t step = lds32(self + kStep);
    switch (step) {
      case kStepStart:
        return start();
      case kStepCreate:
        return create();
      case kStepSavingCountdown:
        if (count_down()) {
          c.icall_this(site(31), guest_addr::PromptController_Close, self);
          st32(self + kStep, kStepWriteData);
        }
        return kResultAgain;
      case kStepWriteData:
        return write_data();
      case kStepSignature:
        return write_signature();
      case kStepSavedMessage:
        st32(self + kStep, kStepSavedCountdown);
        st32(self + kCountdown, kSavedCalls);
        message(32, guest_data::TextPromptSaveDone, kMessageSaved);
        return kResultAgain;
      case kStepSavedCountdown:
        if (count_down()) {
          c.icall_this(site(35), guest_addr::PromptController_Close, self);
          st32(self + kStep, kStepClose);
        }
        return kResultAgain;
      case kStepClose:
        close_file(36);
        st32(self + kStep, kStepStart);
        free_field(37, kDataBuffer);
        free_field(38, kWriteBlock);
        return kResultDone;
      default:
        return shared_step(step, 39);
    }
  }
};

}  // namespace

// (slot (low byte), data, flags): 0 = call again, 1 = saved, -1 = continue without saving,
// -4 = failed or refused.
GUEST_FUNCTION(0x1F3740, SaveStorage_SaveStep) {
  const uint32_t self = c.g_ecx;
  const uint32_t slot = c.arg(0) & 0xFF, data = c.arg(1), flags = c.arg(2);
  c.g_eax = static_cast<
      uint32_t>(save_step_with_name(c, site, self, slot, 41, [&](uint32_t text, uint32_t path) {
    // The name's local copy holds at most 255 characters.
    GuestLocal name(c, kNarrowNameBytes);
    guest_write_string(name.addr(), save_slot_name_text(text).substr(0, kNarrowNameBytes - 1));
    SaveWriterCall call{{c, site, self, slot, kPromptSaveFailed, flags}, data, name.addr(), path};
    return call.run();
  }));
  c.ret(12);
}
