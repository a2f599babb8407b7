// What one call of the save writer or the save reader works with: the storage, the slot, the
// caller's site numbers, and the small operations both routines make on the open save file.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/core/ref_string.h"
#include "title/engine/resources/save_storage.h"
#include "title/platform/xapi_save.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/platform.h"

struct SaveStepCall {
  GuestContext& c;
  GuestSite site;
  uint32_t self;
  uint32_t slot;
  int32_t fail_state;  // the prompt state of the routine's failure exit
  uint32_t flags;      // the routine's flags, handed to the prompt step

  uint32_t size() const { return ld32(self + SaveStorage::kSizes + 4 * slot); }
  uint32_t file() const { return ld32(self + SaveStorage::kFile); }

  // The failure exit: the routine's failure prompt on the next call.
  int32_t fail() {
    st32(self + SaveStorage::kState, static_cast<uint32_t>(fail_state));
    st32(self + SaveStorage::kStep, SaveStorage::kStepPrompt);
    return SaveStorage::kResultAgain;
  }
  void close_file(uint32_t n) { c.icall_std(site(n), guest_addr::Xapi_CloseHandle, file()); }
  // The transfer record of a newly opened file: offset 0, no event.
  void reset_transfer() {
    st32(self + SaveStorage::kOffsetLow, 0);
    st32(self + SaveStorage::kOffsetHigh, 0);
    st32(self + SaveStorage::kEvent, 0);
  }
  // The steps both routines share: 2 polls the outstanding transfer, 9 runs the prompt state;
  // any other step ends the routine with -4. Call sites n and n + 1.
  int32_t shared_step(int32_t step, uint32_t n) {
    if (step == SaveStorage::kStepPoll) {
      c.icall_this(site(n), guest_addr::SaveStorage_PollIo, self);
      return static_cast<int32_t>(c.g_eax);
    }
    if (step == SaveStorage::kStepPrompt) {
      c.icall_this(site(n + 1), guest_addr::SaveStorage_Step, self, flags);
      return static_cast<int32_t>(c.g_eax);
    }
    return SaveStorage::kResultFailed;
  }
  void free_field(uint32_t n, uint32_t field) {
    c.icall_cdecl(site(n), guest_addr::MemFree, ld32(self + field));
  }
  // The slot's size rounded up to whole sectors.
  uint32_t round_up(uint32_t n) {
    c.icall_this(site(n), guest_addr::SaveStorage_RoundUp512, self, size());
    return c.g_eax;
  }
  enum class Io { kRead, kWrite };
  // ReadFile or WriteFile (`io`) over the transfer record: the next step when it completed at
  // once, step 2 with the transfer kind while it is pending; false on any other error. Call sites
  // n and n + 1.
  bool transfer(uint32_t n, Io io, uint32_t buffer, uint32_t length, int32_t done_step, int32_t kind) {
    if (io == Io::kWrite) {
      c.ucall_std(site(n), guest_unplaced::Xapi_WriteFile, file(), buffer, length,
                  self + SaveStorage::kBytesDone, self + SaveStorage::kTransfer);
    } else {
      c.icall_std(site(n), guest_addr::Xapi_ReadFile, file(), buffer, length,
                  self + SaveStorage::kBytesDone, self + SaveStorage::kTransfer);
    }
    if (c.g_eax != 0) {
      st32(self + SaveStorage::kStep, static_cast<uint32_t>(done_step));
      return true;
    }
    c.icall_std(site(n + 1), guest_addr::Xapi_GetLastError);
    if (c.g_eax != XapiError::kIoPending) return false;
    st32(self + SaveStorage::kStep, SaveStorage::kStepPoll);
    st32(self + SaveStorage::kState, static_cast<uint32_t>(kind));
    return true;
  }
  // The signature of the data buffer's first `bytes` bytes into +244, its handle at +240, and
  // the transfer record's offset set to `bytes`: the writer sets the offset and zeroes the
  // signature before adding the data (`writing`), the reader sets the offset afterwards. False
  // when no calculation could be started. Call sites n to n + 2.
  bool sign_data(uint32_t n, uint32_t bytes, bool writing) {
    c.ucall_std(site(n), guest_unplaced::Xapi_XCalculateSignatureBegin, 0u);
    st32(self + SaveStorage::kSignatureHandle, c.g_eax);
    if (c.g_eax == XapiFile::kInvalidHandle) return false;
    if (writing) {
      st32(self + SaveStorage::kOffsetLow, bytes);
      guest_fill(self + SaveStorage::kSignature, 0, SaveStorage::kSignatureSize);
    }
    c.ucall_std(site(n + 1), guest_unplaced::Xapi_XCalculateSignatureUpdate,
                ld32(self + SaveStorage::kSignatureHandle), ld32(self + SaveStorage::kDataBuffer),
                bytes);
    c.ucall_std(site(n + 2), guest_unplaced::Xapi_XCalculateSignatureEnd,
                ld32(self + SaveStorage::kSignatureHandle), self + SaveStorage::kSignature);
    if (!writing) st32(self + SaveStorage::kOffsetLow, bytes);
    return true;
  }
};

// One call of the save or load routine: the slot name built in a local RefString (released
// afterwards) and a 260-byte local path buffer handed to body(name text, path), whose result is
// the routine's. Call sites n to n + 2.
template <class Body>
int32_t save_step_with_name(GuestContext& c, GuestSite site, uint32_t self, uint32_t slot,
                            uint32_t n, Body body) {
  int32_t result;
  {
    GuestLocal name(c, RefString::kSize);
    GuestLocal path(c, SaveStorage::kPathSize);
    const uint32_t text = save_slot_name_build(c, self, slot, name.addr(), site(n), site(n + 1));
    result = body(text, path.addr());
    c.icall_this(site(n + 2), guest_addr::RefString_Release, name.addr());
  }
  return result;
}
