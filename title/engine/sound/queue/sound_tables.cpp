// Sound tables, file records and bank requests: the per-sound entry lookup, loading and removing
// sound tables, the queue's index of file records and the requests built from them (the two
// sound data files, engine banks and streams).
#include "title/engine/sound/queue/sound_tables.h"

#include <cstdio>

#include "runtime/core/guest.h"
#include "title/engine/sound/queue/sound_command_build.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_sound.h"

namespace {

uint32_t sound_bank_ref(int32_t i) {
  return ld32(ld32(guest_data::SoundBankList + SoundArray::kData) + 4 * static_cast<uint32_t>(i));
}

int32_t sound_bank_count() { return lds32(guest_data::SoundBankList + SoundArray::kCount); }

// A string of a package's string table, the title's empty text for a null entry.
uint32_t sound_package_string(uint32_t package, uint32_t index) {
  uint32_t s = ld32(ld32(package + SoundPackageView::kStrings) + 4 * index);
  return s != 0 ? s : guest_data::TextEmpty;
}

bool sound_is_stream_id(uint32_t id) {
  return (id & SoundIds::kStreamBits) == SoundIds::kStreamBits &&
         (id & SoundIds::kStreamRefused) != SoundIds::kStreamRefused;
}

bool sound_is_bank_id(uint32_t id) { return (id & SoundIds::kBankBits) == SoundIds::kBankBits; }

}  // namespace

// (id), ECX not read: EAX = the id's entry in the first ready sound table, or the default entry
// for an ID that names no sound or when no table is ready.
GUEST_FUNCTION(0x1CC4B0, SoundQueue_FindBankEntry) {
  uint32_t id = c.arg(0);
  uint32_t entry = guest_data::SoundDefaultBankEntry;
  if (((id & SoundIds::kClassMask) >> SoundIds::kClassShift) == SoundIds::kSoundClass) {
    for (int32_t i = 0; i < sound_bank_count(); ++i) {
      uint32_t ref = sound_bank_ref(i);
      if (lds32(ref + SoundBankRef::kState) != SoundBankRef::kReady) continue;
      entry = ld32(ref + SoundBankRef::kData) + SoundBankRef::kEntries +
              (id & SoundIds::kNumberMask) * SoundBankEntry::kSize;
      break;
    }
  }
  c.g_eax = entry;
  c.ret(4);
}

// cdecl (key): destroys the first table with that key. AL = one was found.
GUEST_FUNCTION(0x1CC510, SoundBanks_Remove) {
  uint32_t key = c.arg(0);
  bool removed = false;
  for (int32_t i = 0; i < sound_bank_count(); ++i) {
    uint32_t ref = sound_bank_ref(i);
    if (ld32(ref + SoundBankRef::kKey) != key) continue;
    c.vcall(site(1), ref, SoundBankRef::kSlotDestroy, 1u);
    int32_t count = sound_bank_count();
    uint32_t data = ld32(guest_data::SoundBankList + SoundArray::kData);
    if (i + 1 < count)
      guest_copy(data + 4 * static_cast<uint32_t>(i), data + 4 * static_cast<uint32_t>(i + 1),
                 4 * static_cast<uint32_t>(count - 1 - i));
    st32(guest_data::SoundBankList + SoundArray::kCount, static_cast<uint32_t>(count - 1));
    removed = true;
    break;
  }
  c.set_al(removed ? 1 : 0);
  c.ret(0);
}

// cdecl (id, key): a reference to the package entry of id, appended to the list and queued for
// loading. AL = the package manager took it.
GUEST_FUNCTION(0x1CD5A0, SoundBanks_Load) {
  uint32_t id = c.arg(0);
  uint32_t key = c.arg(1);
  if (key != 0) c.call_cdecl(site(1), SoundBanks_Remove, key);
  uint32_t pm = ld32(guest_data::PackageManager);
  c.icall_this(site(2), guest_addr::PackageManager_FindEntry2, pm, id);
  if (c.g_eax == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(3), guest_addr::MemAlloc, SoundBankRef::kSize, 0u);
  uint32_t ref = c.g_eax;
  if (ref == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(4), guest_addr::Node339abc_ctorName, ref, id, 0u, 0u);
  st32(ref, guest_data::SoundBankRef_vtable);
  st32(ref + SoundBankRef::kKey, key);
  st32(ref + SoundBankRef::kWord36, 0);
  st32(ref + SoundBankRef::kWord40, 0);
  const uint32_t list = guest_data::SoundBankList;
  uint32_t count = ld32(list + SoundArray::kCount);
  uint32_t capacity = ld32(list + SoundArray::kCapacity);
  if (capacity < count + 1) {
    uint32_t growth = ld32(list + SoundArray::kGrowth);
    capacity += growth;
    while (capacity < count + 1) capacity += growth;
    c.icall_cdecl(site(5), guest_addr::MemRealloc, ld32(list + SoundArray::kData), capacity * 4);
    st32(list + SoundArray::kData, c.g_eax);
    st32(list + SoundArray::kCapacity, capacity);
  }
  st32(ld32(list + SoundArray::kData) + 4 * count, ref);
  st32(list + SoundArray::kCount, count + 1);
  c.icall_this(site(6), guest_addr::PackageManager_QueueEntry, ld32(guest_data::PackageManager), ref,
               0u, 0u);
  c.set_al(c.g_eax != 0 ? 1 : 0);
  c.ret(0);
}

// (slot): a new sound package slot needs its sound data loaded again and its own sound table.
GUEST_FUNCTION(0x1CCAE0, SoundQueue_SetPackageSlot) {
  uint32_t self = c.g_ecx;
  uint32_t slot = c.arg(0);
  if (slot != ld32(self + SoundQueue::kPackageSlot)) {
    st32(self + SoundQueue::kPackageSlot, slot);
    st32(self + SoundQueue::kDataLoadSent, 0);
    c.call_cdecl(site(1), SoundBanks_Remove, SoundBankRef::kSlotTableKey);
  }
  c.ret(4);
}

// (block, number, a word not read): fills the name block from the first indexed file record of
// that number. EAX = 1 found, 0 not (the block untouched).
GUEST_FUNCTION(0x1CC580, SoundQueue_FindFileBlock) {
  uint32_t self = c.g_ecx;
  uint32_t block = c.arg(0);
  uint32_t key = c.arg(1) | SoundIds::kFileClass;
  const uint32_t index = self + SoundQueue::kFileIndex;
  uint32_t found = 0;
  for (int32_t i = 0; i < lds32(index + SoundArray::kCount); ++i) {
    uint32_t entry = ld32(index + SoundArray::kData) + static_cast<uint32_t>(i) * SoundFileIndexEntry::kSize;
    uint32_t record = ld32(entry + SoundFileIndexEntry::kRecord);
    if (ld32(record + SoundFileRecord::kTypedId) != key) continue;
    uint32_t package = ld32(entry + SoundFileIndexEntry::kPackage);
    st32(block + SoundNameBlock::kLength, ld32(record + SoundFileRecord::kValue4));
    for (uint32_t k = 0; k < SoundNameBlock::kNameCount; ++k) {
      uint32_t pair = record + k * SoundFileRecord::kPairStride;
      st32(block + SoundNameBlock::kValues + 4 * k, ld32(pair + SoundFileRecord::kValues));
      st32(block + SoundNameBlock::kZeros + 4 * k, 0);
      c.icall_cdecl(site(1), guest_addr::String_FormatInto,
                    block + SoundNameBlock::kNames + k * SoundNameBlock::kNameBytes,
                    sound_package_string(package, ld32(pair + SoundFileRecord::kNameIndex)));
      st16(block + SoundNameBlock::kBuilt, 1);
    }
    found = 1;
    break;
  }
  c.g_eax = found;
  c.ret(12);
}

// The index of every file record of the loaded packages, then command 32 for the part files.
GUEST_FUNCTION(0x1CCF60, SoundQueue_RebuildFileIndex) {
  uint32_t self = c.g_ecx;
  const uint32_t index = self + SoundQueue::kFileIndex;
  st32(index + SoundArray::kGrowth, SoundQueue::kFileIndexGrowth);
  c.icall_cdecl(site(1), guest_addr::MemFree, ld32(index + SoundArray::kData));
  st32(index + SoundArray::kCapacity, 0);
  st32(index + SoundArray::kCount, 0);
  st32(index + SoundArray::kData, 0);
  uint32_t pm = ld32(guest_data::PackageManager);
  for (int32_t p = 0; p < lds32(pm + SoundPackageView::kManagerCount); ++p) {
    uint32_t package = ld32(ld32(pm + SoundPackageView::kManagerPackages) + 4 * static_cast<uint32_t>(p));
    for (int32_t r = 0; r < lds32(package + SoundPackageView::kRecordCount); ++r) {
      uint32_t record = ld32(package + SoundPackageView::kRecords) +
                        static_cast<uint32_t>(r) * SoundFileRecord::kSize;
      if ((ld32(record + SoundFileRecord::kTypedId) & SoundIds::kClassMask) != SoundIds::kFileClass)
        continue;
      uint32_t count = ld32(index + SoundArray::kCount);
      uint32_t capacity = ld32(index + SoundArray::kCapacity);
      if (count + 1 >= capacity) {
        capacity += ld32(index + SoundArray::kGrowth);
        c.icall_cdecl(site(2), guest_addr::MemRealloc, ld32(index + SoundArray::kData),
                      capacity * SoundFileIndexEntry::kSize);
        st32(index + SoundArray::kData, c.g_eax);
        st32(index + SoundArray::kCapacity, capacity);
      }
      uint32_t e = ld32(index + SoundArray::kData) + count * SoundFileIndexEntry::kSize;
      st32(e + SoundFileIndexEntry::kRecord, record);
      st32(e + SoundFileIndexEntry::kPackage, package);
      st32(index + SoundArray::kCount, count + 1);
    }
  }
  uint32_t first = ld32(ld32(pm + SoundPackageView::kManagerPackages));
  uint32_t rec = sound_cmd_begin(self, SoundCommand::kPartFiles, CmdPartFiles::kSize);
  st32(rec + CmdPartFiles::kCount, ld32(first + SoundPackageView::kPartWord) + 1);
  c.icall_cdecl(site(3), guest_addr::String_FormatInto, rec + CmdPartFiles::kTemplate,
                sound_package_string(first, 0));
  sound_cmd_append(c, site(4), self);
  c.ret(0);
}

// (id, a, b, byte c, byte d): command 6 for a stream ID whose file record is indexed; the stream
// becomes the current one. Any other ID is only recorded.
GUEST_FUNCTION(0x1CC810, SoundQueue_PlayStream) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t a = c.arg(1);
  uint32_t b = c.arg(2);
  uint32_t cc = static_cast<uint32_t>(static_cast<int8_t>(c.arg(3)));
  uint32_t d = static_cast<uint32_t>(static_cast<int8_t>(c.arg(4)));
  if (sound_is_stream_id(id)) {
    uint32_t number = (id & SoundIds::kLow12) | SoundIds::kStreamFile;
    {
      GuestLocal block(c, SoundNameBlock::kSize);
      c.call_this(site(1), SoundQueue_FindFileBlock, self, block.addr(), number, 0u);
      if (c.g_eax != 0) {
        c.icall_this(site(2), guest_addr::SoundQueue_PostCmd6, self, number,
                     (id >> 12) & SoundIds::kLow12, a, b, cc, block.addr(), d);
        st32(self + SoundQueue::kStreamId, id);
        st8(self + SoundQueue::kStreamFlag, static_cast<uint8_t>(d));
      }
    }
  } else {
    st32(guest_data::LastRefusedStreamId, id);
  }
  c.ret(20);
}

// (id): the package slot's two sound data files once per slot (command 2), the slot's sound table
// when none is loaded, then, for a bank ID whose file record is indexed, the bank (command 3).
// Without the first data file's record the load cannot be built: it is reported and not sent,
// and a later request tries again.
GUEST_FUNCTION(0x1CD980, SoundQueue_RequestBank) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t slot = ld32(self + SoundQueue::kPackageSlot);
  if (ld32(self + SoundQueue::kDataLoadSent) == 0) {
    GuestLocal blocks(c, 2 * SoundNameBlock::kSize);
    const uint32_t first = blocks.addr();
    const uint32_t second = first + SoundNameBlock::kSize;
    guest_fill(first, 0, 2 * SoundNameBlock::kSize);
    c.call_this(site(1), SoundQueue_FindFileBlock, self, first, SoundIds::kDataFile1, 0u);
    bool found = c.g_eax != 0;
    c.call_this(site(2), SoundQueue_FindFileBlock, self, second,
                (slot << SoundIds::kSlotShift) | SoundIds::kDataFile2, 0u);
    if (found) {
      uint32_t r = sound_cmd_begin(self, SoundCommand::kLoadData, CmdLoadData::kSize);
      guest_copy(r + CmdLoadData::kFirst, first, SoundNameBlock::kSize);
      guest_copy(r + CmdLoadData::kSecond, second, SoundNameBlock::kSize);
      sound_cmd_append(c, site(3), self);
      st32(self + SoundQueue::kDataLoadSent, 1);
    } else {
      std::fprintf(stderr,
                   "[sound] no file record of the first sound data file is loaded: the sound "
                   "data load is not sent\n");
    }
  }
  bool table = false;
  for (int32_t i = 0; i < sound_bank_count() && !table; ++i)
    table = ld32(sound_bank_ref(i) + SoundBankRef::kKey) == SoundBankRef::kSlotTableKey;
  if (!table) {
    c.icall_this(site(4), guest_addr::PackageManager_FindEntry, ld32(guest_data::PackageManager),
                 SoundIds::kSoundTable | (slot << SoundIds::kSlotShift));
    uint32_t entry = c.g_eax;
    if (entry != 0) c.call_cdecl(site(5), SoundBanks_Load, ld32(entry), SoundBankRef::kSlotTableKey);
  }
  bool sent = false;
  if (sound_is_bank_id(id)) {
    GuestLocal block(c, SoundNameBlock::kSize);
    c.call_this(site(6), SoundQueue_FindFileBlock, self, block.addr(),
                (slot << SoundIds::kSlotShift) | SoundIds::kBankFile | (id & SoundIds::kLow12), 0u);
    if (c.g_eax != 0) {
      uint32_t r = sound_cmd_begin(self, SoundCommand::kLoadBank, CmdLoadBank::kSize);
      st32(r + CmdLoadBank::kId, id & kSoundId24Mask);
      guest_copy(r + CmdLoadBank::kBlock, block.addr(), SoundNameBlock::kSize);
      sound_cmd_append(c, site(7), self);
      sent = true;
    }
  }
  if (!sent) st32(guest_data::LastUnsentBankId, id);
  c.ret(4);
}
