// The steps the save and load routines share: the storage prompts (overwrite, missing space and
// the two failure messages) and the completion of an overlapped file transfer.
#include "runtime/core/guest.h"
#include "title/engine/resources/save_storage.h"
#include "title/platform/xapi_save.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/platform.h"

namespace {

// SetTexts, SetCodes and Open of one prompt, at three consecutive call sites from `n`.
void save_prompt_open(GuestContext& c, GuestSite site, uint32_t n, uint32_t self, uint32_t text,
                      uint32_t count, uint32_t option1, uint32_t option2, uint32_t code,
                      uint32_t code_count, uint32_t code1, uint32_t code2, uint32_t kind) {
  c.icall_this(site(n), guest_addr::PromptController_SetTexts, self, text, count, option1, option2,
               0u, 0u);
  c.icall_this(site(n + 1), guest_addr::PromptController_SetCodes, self, code, code_count, code1,
               code2, 0u, 0u);
  c.icall_this(site(n + 2), guest_addr::PromptController_Open, self, kind, 0u);
}

}  // namespace

// (flags): runs the prompt state in +92. 0 while the prompt waits, -1 when the player goes on
// without saving, -4 when the operation ends (failed, refused or a state without a handler).
GUEST_FUNCTION(0x1F2E90, SaveStorage_Step) {
  using namespace SaveStorage;
  const uint32_t self = c.g_ecx;
  const uint32_t flags = c.arg(0);
  int32_t result = kResultAgain;
  auto answer = [&](uint32_t n) {
    c.icall_this(site(n), guest_addr::PromptController_Result, self);
    return c.g_eax;
  };
  auto close = [&](uint32_t n, int32_t next_step) {
    c.icall_this(site(n), guest_addr::PromptController_Close, self);
    st32(self + kStep, static_cast<uint32_t>(next_step));
  };
  switch (lds32(self + kState)) {
    case kPromptWaitAcknowledge:
      if (answer(1) == kAnswerFirst) {
        close(2, kStepStart);
        result = kResultFailed;
      }
      break;
    case kPromptLoadFailed:
      save_prompt_open(c, site, 3, self, guest_data::TextPromptLoadFailed, 1, 0, 0,
                       kMessageLoadFailed, 2, 0, 0, kPromptList);
      st32(self + kState, kPromptWaitAcknowledge);
      break;
    case kPromptSaveFailed:
      if ((flags & kFlagQuietFailure) != 0) {
        st32(self + kStep, kStepStart);
        result = kResultFailed;
        break;
      }
      save_prompt_open(c, site, 6, self, guest_data::TextPromptWriteFailed, 1, 0, 0,
                       kMessageSaveFailed, 1, 0, 0, kPromptList);
      st32(self + kState, kPromptWaitAcknowledge);
      break;
    case kPromptWaitNoSpace: {
      const uint32_t a = answer(9);
      if (a == kAnswerFirst) {
        close(10, kStepStart);
        result = kResultWithoutSaving;
      } else if (a == kAnswerSecond) {
        close(11, kStepStart);
        c.icall_this(site(12), guest_addr::SaveStorage_LaunchDashboardMemory, self);
        result = kResultFailed;
      }
      break;
    }
    case kPromptOverwrite:
      save_prompt_open(c, site, 13, self, guest_data::TextPromptOverwrite, 0, 0, 0,
                       kMessageOverwrite, 2, 0, 0, kPromptList);
      st32(self + kState, kPromptWaitOverwrite);
      break;
    case kPromptNoSpace:
      save_prompt_open(c, site, 16, self, guest_data::TextPromptNoSpace, 2,
                       guest_data::TextPromptNoSpaceOption1, guest_data::TextPromptNoSpaceOption2,
                       kMessageNoSpace, 2, kMessageNoSpaceContinue, kMessageNoSpaceDashboard,
                       kPromptChoice);
      st32(self + kState, kPromptWaitNoSpace);
      break;
    case kPromptWaitOverwrite: {
      const uint32_t a = answer(19);
      if (a == kAnswerFirst) {
        close(20, kStepCreate);
      } else if (a == kAnswerSecond) {
        close(21, kStepStart);
        result = kResultFailed;
      }
      break;
    }
    default:  // 12, 16 and anything outside 10-18
      result = kResultFailed;
      break;
  }
  c.g_eax = static_cast<uint32_t>(result);
  c.ret(4);
}

// The outstanding transfer's outcome, without waiting: the next step by its kind, 0 while it is
// pending, -4 when it failed. A failed transfer closes the file and frees the transfer's buffers
// with it (the routine that owned them does not come back to them).
GUEST_FUNCTION(0x1F2C40, SaveStorage_PollIo) {
  using namespace SaveStorage;
  const uint32_t self = c.g_ecx;
  int32_t result = kResultAgain;
  c.icall_std(site(1), guest_addr::Xapi_GetOverlappedResult, ld32(self + kFile), self + kTransfer,
             self + kTransferred, 0u);
  if (c.g_eax != 0) {
    switch (lds32(self + kState)) {
      case kTransferWrite:
        st32(self + kStep, kStepSignature);
        break;
      case kTransferSignatureWrite:
        st32(self + kStep, kStepSavedMessage);
        break;
      case kTransferRead:
        st32(self + kStep, kStepReadSignature);
        break;
      case kTransferSignatureRead:
        st32(self + kStep, kStepCheckSignature);
        break;
      default:
        result = kResultFailed;
        break;
    }
  } else {
    c.icall_std(site(2), guest_addr::Xapi_GetLastError);
    if (c.g_eax == XapiError::kIoIncomplete) {
      st32(self + kStep, kStepPoll);
    } else {
      c.icall_std(site(3), guest_addr::Xapi_CloseHandle, ld32(self + kFile));
      st32(self + kStep, kStepStart);
      const int32_t kind = lds32(self + kState);
      uint32_t buffers[2] = {0, 0};
      if (kind == kTransferWrite || kind == kTransferSignatureWrite || kind == kTransferRead ||
          kind == kTransferSignatureRead)
        buffers[0] = kDataBuffer;
      if (kind == kTransferSignatureWrite) buffers[1] = kWriteBlock;
      if (kind == kTransferSignatureRead) buffers[1] = kReadBlock;
      uint32_t n = 4;
      for (uint32_t field : buffers) {
        if (field == 0) continue;
        c.icall_cdecl(site(n++), guest_addr::MemFree, ld32(self + field));
        st32(self + field, 0);
      }
      result = kResultFailed;
    }
  }
  c.g_eax = static_cast<uint32_t>(result);
  c.ret(0);
}
