// The save storage object: construction, the save header, the small routines the save and load
// routines share, the free-space check in 16 KB blocks and the hand-over to the dashboard's
// memory screen.
#include "title/engine/resources/save_storage.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/core/app_stages.h"
#include "title/engine/core/ref_string.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/platform.h"

// Returns the slot's name as guest text. A name set in the storage is used as it is, without a
// letter, so it does not tell slots apart; otherwise slot 0 of an application called Game gives
// "Game A". The caller must release the string at `name` in both cases, and no sooner than it is
// done with the text, which may lie inside it.
uint32_t save_slot_name_build(GuestContext& c, uint32_t self, uint32_t slot, uint32_t name,
                              uint32_t ret_add, uint32_t ret_letter) {
  st32(name + RefString::kChars,
       ld32(ld32(guest_data::ApplicationObject) + Application::kName + RefString::kChars));
  // The character pointer was copied as a plain word, so the reference for the later release has
  // to be taken here.
  c.icall_this(ret_add, guest_addr::RefString_AddRef, name);
  if (ld8(self + SaveStorage::kName) != 0) return self + SaveStorage::kName;
  c.icall_cdecl(ret_letter, guest_addr::SaveStorage_SlotLetter, name, slot);
  // Read again after the append, which may have given the string other characters.
  return ld32(name + RefString::kChars);
}

// Address 0 stands for no name and is not read from.
std::string save_slot_name_text(uint32_t text) {
  return text == 0 ? std::string() : guest_string(text);
}

GUEST_FUNCTION(0x1F2B50, SaveStorage_ctor) {
  const uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::PromptController_ctor, self);
  st32(self + SaveStorage::kState, 0);
  st32(self + SaveStorage::kStep, 0);
  st32(self + SaveStorage::kWord276, 0);
  // Written after the base constructor has run, so that the object ends up with this class's
  // table.
  st32(self, guest_data::SaveStorage_vtable);
  c.g_eax = self;
  c.ret(0);
}

// Puts this class's table back, then jumps to the base destructor, which returns straight to the
// caller.
GUEST_FUNCTION(0x1F2B70, SaveStorage_dtor) {
  const uint32_t self = c.g_ecx;
  st32(self, guest_data::SaveStorage_vtable);
  c.g_ecx = self;
  c.ijump(guest_addr::PromptController_dtor);
}

// Does the same work as SaveStorage_dtor, but calls the base destructor because control has to
// come back to the deleting helper.
GUEST_FUNCTION(0x1F2D10, SaveStorage_DeletingDtor) {
  deleting_dtor_with(c, site, [&](uint32_t self) {
    st32(self, guest_data::SaveStorage_vtable);
    c.icall_this(site(1), guest_addr::PromptController_dtor, self);
  });
}

// Copies the full header size whatever the source holds, so the caller must supply that many
// bytes. The result is 1 in all cases.
GUEST_FUNCTION(0x1F2C20, SaveStorage_SetHeader) {
  guest_copy(c.g_ecx + SaveStorage::kHeader, c.arg(0), SaveStorage::kHeaderSize);
  c.g_eax = 1;
  c.ret(4);
}

GUEST_FUNCTION(0x1F2B30, SaveStorage_RoundUp512) {
  // Adding 511 and clearing the low nine bits gives 1024 for 1000, and leaves 0 and 1024 as they
  // are. The mask works because the sector size is a power of two.
  c.g_eax = (c.arg(0) + (SaveStorage::kSectorSize - 1)) & ~(SaveStorage::kSectorSize - 1);
  c.ret(4);
}

// cdecl (string, slot): a blank, then the slot's letter A to H for slots 0 to 7.
GUEST_FUNCTION(0x1F2B80, SaveStorage_SlotLetter) {
  const uint32_t name = c.arg(0), slot = c.arg(1);
  c.icall_this(site(1), guest_addr::RefString_AppendChar, name,
               static_cast<uint32_t>(SaveStorage::kNameSeparator));
  // A slot above 7 gets the blank without a letter, so all such slots share one name.
  if (slot < SaveStorage::kSlots) {
    c.icall_this(site(2), guest_addr::RefString_AppendChar, name,
                 SaveStorage::kSlotLetterFirst + slot);
  }
  c.ret(0);
}

// EDX = a narrow name; its first 128 characters widened into the zero-filled buffer.
GUEST_FUNCTION(0x1F2D40, SaveStorage_WideName) {
  const uint32_t name = c.g_edx;
  // Clearing first ends a short name with zeros and removes the rest of a longer earlier one. The
  // buffer is shared, so the result holds until the next call.
  guest_fill(guest_data::SaveWideName, 0, SaveStorage::kWideNameBytes);
  for (uint32_t i = 0; i < SaveStorage::kWideNameChars; ++i) {
    const uint8_t ch = ld8(name + i);
    if (ch == 0) break;
    st16(guest_data::SaveWideName + 2 * i, ch);
  }
  c.g_eax = guest_data::SaveWideName;
  c.ret(0);
}

// AL = 1 when the drive has the blocks a save of slot 0's size needs (+104), the spare count
// stored at +108.
GUEST_FUNCTION(0x1F2DF0, SaveStorage_CheckSpace) {
  const uint32_t self = c.g_ecx;
  const uint32_t n = (ld32(self + SaveStorage::kSizes) + (SaveStorage::kSectorSize - 1)) &
                     ~(SaveStorage::kSectorSize - 1);
  uint32_t blocks_needed = 0;
  uint64_t free_bytes = 0;
  {
    GuestLocal root(c, 4);
    st32(root.addr(), SaveStorage::kDriveRootWord);
    c.ucall_std(site(1), guest_unplaced::Xapi_XGetDiskClusterSize, root.addr());
    const int32_t cluster = static_cast<int32_t>(c.g_eax);
    if (cluster >= 1) {
      const uint32_t unit = static_cast<uint32_t>(cluster);
      // A size of 1000 with 16384-byte clusters: n is 1024, (1024 + 16384 + 511) / 16384 is 1, and
      // 2 more clusters make 3. That is 49152 bytes, or 3 blocks.
      const uint32_t needed = ((n + unit + (SaveStorage::kSectorSize - 1)) / unit + 2) * unit;
      blocks_needed = (needed + (SaveStorage::kBlockBytes - 1)) / SaveStorage::kBlockBytes;
    }
    // Also kept for the dashboard launch, which reports this number. It is 0 when the cluster size
    // is below 1.
    st32(self + SaveStorage::kBlocksNeeded, blocks_needed);
    GuestLocal counts(c, DiskFreeSpace::kSize, 8);
    c.ucall_std(site(2), guest_unplaced::Xapi_GetDiskFreeSpaceExA, guest_data::SaveDriveRoot,
               counts + DiskFreeSpace::kFreeBytesAvailable, counts + DiskFreeSpace::kTotalBytes,
               counts + DiskFreeSpace::kTotalFreeBytes);
    free_bytes = guest_load64(counts + DiskFreeSpace::kTotalFreeBytes);
  }
  const uint32_t free_blocks = static_cast<uint32_t>((free_bytes + (SaveStorage::kBlockBytes - 1)) /
                                                     SaveStorage::kBlockBytes);
  // Read as signed, the difference shows a shortage: 2 free blocks with 3 needed give -1, and AL
  // becomes 0.
  const int32_t spare = static_cast<int32_t>(free_blocks - blocks_needed);
  st32(self + SaveStorage::kSpareBlocks, static_cast<uint32_t>(spare));
  c.set_al(spare >= 0 ? 1 : 0);
  c.ret(0);
}

// On the host the launch fails and returns: the caller reports the save as not done.
GUEST_FUNCTION(0x1F2D90, SaveStorage_LaunchDashboardMemory) {
  const uint32_t self = c.g_ecx;
  {
    GuestLocal record(c, DashboardLaunch::kSize, 8);
    // Fields not set below are handed over as zero.
    guest_fill(record.addr(), 0, DashboardLaunch::kSize);
    st32(record + DashboardLaunch::kReason, DashboardLaunch::kReasonFreeSpace);
    st32(record + DashboardLaunch::kContext, 0);
    st32(record + DashboardLaunch::kParameter1, DashboardLaunch::kDriveLetterU);
    // Comes from the last SaveStorage_CheckSpace, which must have run on this storage before.
    st32(record + DashboardLaunch::kParameter2, ld32(self + SaveStorage::kBlocksNeeded));
    // A null image path asks for the dashboard instead of another title.
    c.ucall_std(site(1), guest_unplaced::Xapi_XLaunchNewImage, 0u, record.addr());
  }
  c.ret(0);
}
