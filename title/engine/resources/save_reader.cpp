// The save reader: one save slot's data read back from its save file, after its signature block
// and its length have been checked against the save-file format (see save_writer.cpp). Every
// read stays inside its buffer (n bytes into the n-byte data buffer, 512 into the block buffer);
// the caller's memory is written only after every check has passed, with the slot's size.
#include "runtime/core/guest.h"
#include "title/engine/core/ref_string.h"
#include "title/engine/resources/save_step_call.h"
#include "title/engine/resources/save_storage.h"
#include "title/platform/xapi_save.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/platform.h"

namespace {

using namespace SaveStorage;

// One step of a load that is spread over many calls. The step number, file handle and buffers live
// in the storage object, so a fresh SaveReaderCall can pick up where the last one stopped.
struct SaveReaderCall : SaveStepCall {
  uint32_t destination;
  uint32_t path;  // the local path buffer

  // A failure here has nothing to release, as no buffer exists yet and no file was opened.
  // Unbuffered files must be read in whole sectors, hence the rounded data size and the
  // full-sector signature read.
  int32_t open() {
    c.icall_this(site(1), guest_addr::SaveStorage_FindSlotSave, self, slot, path);
    if (c.g_eax == 0) return fail();
    c.icall_std(site(2), guest_addr::Xapi_CreateFileA, path, XapiFile::kGenericRead, 0u, 0u,
               XapiFile::kOpenExisting, XapiFile::kFlagOverlapped | XapiFile::kFlagNoBuffering, 0u);
    st32(self + kFile, c.g_eax);
    if (c.g_eax == XapiFile::kInvalidHandle) return fail();
    reset_transfer();
    st32(self + kStep, kStepReadData);
    return kResultAgain;
  }

  int32_t read_data() {
    const uint32_t n = round_up(3);
    if (n == 0) {
      close_file(4);
      return fail();
    }
    c.icall_cdecl(site(5), guest_addr::MemAlloc, n, 0u);
    st32(self + kDataBuffer, c.g_eax);
    if (c.g_eax == 0) {
      close_file(6);
      return fail();
    }
    // On success the file and the data buffer stay held for the later steps; only a failed start
    // gives them back here.
    if (transfer(7, Io::kRead, c.g_eax, n, kStepReadSignature, kTransferRead))
      return kResultAgain;
    close_file(9);
    free_field(10, kDataBuffer);
    return fail();
  }

  int32_t read_signature() {
    const uint32_t n = round_up(11);
    if (!sign_data(12, n, false)) {
      close_file(15);
      return fail();
    }
    c.icall_cdecl(site(16), guest_addr::MemAlloc, kSectorSize, 0u);
    st32(self + kReadBlock, c.g_eax);
    if (c.g_eax == 0) {
      close_file(17);
      free_field(18, kDataBuffer);
      return fail();
    }
    const uint32_t block = c.g_eax;
    // Zeroed first, so that a short read leaves zeros and not old heap bytes for check_signature
    // to compare.
    guest_fill(block, 0, kSectorSize);
    if (transfer(19, Io::kRead, block, kSectorSize, kStepCheckSignature,
                 kTransferSignatureRead))
      return kResultAgain;
    free_field(21, kDataBuffer);
    free_field(22, kReadBlock);
    close_file(23);
    return fail();
  }

  // The stored block must match the computed signature in its first kSignatureSize bytes and be
  // zero in the rest of the sector. On success only the block is freed, since check_length still
  // needs the data and the file.
  int32_t check_signature() {
    const uint32_t block = ld32(self + kReadBlock);
    bool good = true;
    for (uint32_t i = 0; i < kSignatureSize; ++i)
      good = good && ld8(block + i) == ld8(self + kSignature + i);
    for (uint32_t i = kSignatureSize; i < kSectorSize; ++i) good = good && ld8(block + i) == 0;
    if (good) {
      free_field(24, kReadBlock);
      st32(self + kState, kSignatureChecked);
      st32(self + kStep, kStepCheckLength);
      return kResultAgain;
    }
    free_field(25, kDataBuffer);
    free_field(26, kReadBlock);
    close_file(27);
    return fail();
  }

  int32_t check_length() {
    const uint32_t n = round_up(28);
    c.icall_std(site(29), guest_addr::Xapi_GetFileSize, file(), 0u);
    // The file must be the rounded data plus one signature sector: with n = 1024, exactly 1536
    // bytes.
    if (c.g_eax == n + kSectorSize) {
      // Copies size() bytes, not n, so the rounding bytes never reach the caller. This is the only
      // write to the destination.
      guest_copy(destination, ld32(self + kDataBuffer), size());
      free_field(30, kDataBuffer);
      st32(self + kStep, kStepClose);
    } else {
      // A wrong length does not fail at once: the load moves to the prompt step, which run hands
      // to shared_step.
      st32(self + kState, kPromptLoadFailed);
      st32(self + kStep, kStepPrompt);
      close_file(31);
      free_field(32, kDataBuffer);
    }
    return kResultAgain;
  }

  int32_t run() {
    const int32_t step = lds32(self + kStep);
    switch (step) {
      case kStepStart:
        return open();
      case kStepReadData:
        return read_data();
      case kStepReadSignature:
        return read_signature();
      case kStepCheckSignature:
        return check_signature();
      case kStepCheckLength:
        return check_length();
      case kStepClose:
        close_file(33);
        // Back to the start step, so the next call begins a new load.
        st32(self + kStep, kStepStart);
        return kResultDone;
      default:
        return shared_step(step, 34);
    }
  }
};

}  // namespace

// (slot (low byte), destination, flags, unused): 0 = call again, 1 = loaded, -4 = failed.
GUEST_FUNCTION(0x1F3240, SaveStorage_LoadStep) {
  const uint32_t self = c.g_ecx;
  // Only the low byte selects the slot, so 0x102 means slot 2. The destination is not stored
  // between calls; check_length uses the one passed to its own call.
  const uint32_t slot = c.arg(0) & 0xFF, destination = c.arg(1), flags = c.arg(2);
  c.g_eax = static_cast<uint32_t>(
      save_step_with_name(c, site, self, slot, 36, [&](uint32_t, uint32_t path) {
        SaveReaderCall call{{c, site, self, slot, kPromptLoadFailed, flags}, destination, path};
        return call.run();
      }));
  c.ret(16);
}
