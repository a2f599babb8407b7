/*
 * Reads the title's package state out of guest memory and logs its loads and disc reads. The
 * snapshot walks from the package manager down through its directories and records into plain host
 * structures. The log is filled by watch callbacks on a load's begin and finish and on the start
 * of a disc read; they share it under a lock, as they may run on different threads. The watches
 * have to be set before the title runs, while the log can be copied out at any time.
 */
#include "program/testing/title_packages.h"

#include <mutex>

#include "program/testing/title_run.h"
#include "runtime/core/guest.h"
#include "title/engine/core/string_array.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/package_manager.h"
#include "title/engine/debug_tools/sound_bank_entry.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/game/global_setup/text_container.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_global_setup.h"

namespace {

std::string text_at(uint32_t address) {
  return address != 0 ? guest_string(address) : std::string();
}

std::mutex s_lock;
TitleLoads s_loads;

uint32_t entry_request_size(uint32_t entry) {
  const uint32_t request = ld32(entry + PackageObject::kRequest);
  return request != 0 ? ld32(request + ReadRequest::kByteSize) : 0;
}

// The entry a watched begin or finish was called on, kept from its entry to its return (calls of
// one thread nest only through other functions).
thread_local uint32_t t_begin_entry = 0;
void (*s_after_begin)(const TitleLoadBegin&) = nullptr;
thread_local uint32_t t_finish_entry = 0;

// ECX holds the entry's address when the call starts, and the call may change it, so it is kept
// here for the callback that runs afterwards.
void before_begin(TitleRunWatch&) { t_begin_entry = guest_ctx().g_ecx; }

void after_begin_call(TitleRunWatch&, uint64_t) {
  const uint32_t e = t_begin_entry;
  TitleLoadBegin b;
  b.name = text_at(ld32(e + Node339abc::kName));
  // The answer is the low byte of EAX alone: 0x00345601 counts as 1.
  b.answer = guest_ctx().g_eax & 0xFF;
  b.state_after = ld32(e + PackageObject::kState);
  b.size = entry_request_size(e);
  {
    std::lock_guard<std::mutex> hold(s_lock);
    s_loads.begins.push_back(b);
  }
  // Called once the lock is released, so the callback may itself call title_packages_loads, which
  // takes the same non-recursive mutex.
  if (s_after_begin != nullptr) s_after_begin(b);
}

// The finish hands the read buffer to the entry and frees the request: the data is read before.
thread_local TitleLoadFinish t_finish;

void before_finish(TitleRunWatch&) {
  t_finish_entry = guest_ctx().g_ecx;
  // Starts from an empty record, so that an entry without a request or buffer does not keep the
  // size or bytes of this thread's previous finish.
  t_finish = TitleLoadFinish{};
  t_finish.name = text_at(ld32(t_finish_entry + Node339abc::kName));
  t_finish.state_before = ld32(t_finish_entry + PackageObject::kState);
  const uint32_t request = ld32(t_finish_entry + PackageObject::kRequest);
  if (request == 0) return;
  t_finish.size = ld32(request + ReadRequest::kByteSize);
  const uint32_t buffer = ld32(request + ReadRequest::kBuffer);
  if (buffer == 0) return;
  t_finish.data.resize(t_finish.size);
  guest_read_bytes(buffer, t_finish.data.data(), t_finish.size);
}

void after_finish(TitleRunWatch&, uint64_t) {
  t_finish.state_after = ld32(t_finish_entry + PackageObject::kState);
  std::lock_guard<std::mutex> hold(s_lock);
  s_loads.finishes.push_back(t_finish);
}

// (request, buffer, bytes) on the guest stack above the return address.
void before_read(TitleRunWatch&) {
  const GuestContext& c = guest_ctx();
  // With the return address at ESP, the request is at +4, the buffer at +8 and the byte count at
  // +12.
  const uint32_t request = ld32(c.g_esp + 4);
  TitleDiscRead r;
  // The name's characters lie in the request itself, so the field's address is passed on without
  // loading a pointer first.
  r.file = text_at(request + DiscReadRequest::kFileName);
  r.offset = ld32(request + DiscReadRequest::kFileOffset);
  r.bytes = ld32(c.g_esp + 12);
  r.thread = std::this_thread::get_id();
  std::lock_guard<std::mutex> hold(s_lock);
  s_loads.reads.push_back(r);
}

}  // namespace

// Answers the first record with the key, or null when there is none. The pointer leads into
// `records` and holds only as long as that vector is unchanged.
const TitlePackageRecord* TitlePackageDirectory::find(uint32_t key) const {
  for (const TitlePackageRecord& r : records) {
    if (r.key == key) return &r;
  }
  return nullptr;
}

TitlePackages title_packages_read() {
  TitlePackages out;
  const uint32_t manager = ld32(guest_data::PackageManager);
  // Both packages are read before the manager is looked at, so they are filled in even when no
  // manager exists.
  out.common_package = ld32(guest_data::TextIconPackage);
  out.text_package = ld32(guest_data::TextIdContainer + IdContainer::kPackage);
  if (manager == 0) return out;
  out.manager = true;
  out.status = ld32(manager + PackageManager::kStatus);
  out.slots_used = ld32(manager + PackageManager::kSlotsUsed);
  // The pending list is linked through the word at +4 and ends at zero.
  for (uint32_t n = ld32(manager + PackageManager::kPending); n != 0; n = ld32(n + 4))
    ++out.pending;
  const uint32_t count = ld32(manager + PackageManager::kCount);
  for (uint32_t d = 0; d < count; ++d) {
    const uint32_t dir = ld32(ld32(manager + PackageManager::kDirectories) + 4 * d);
    TitlePackageDirectory view;
    // A null directory still gets an empty view, so that index d here stays the manager's index d.
    if (dir == 0) {
      out.directories.push_back(view);
      continue;
    }
    view.index_name = text_at(ld32(dir + PackageDirectory::kDescriptor + PackageDescriptor::kName));
    view.last_file = ld32(dir + PackageDirectory::kLastFile);
    const uint32_t names = dir + PackageDirectory::kFileNames;
    for (uint32_t j = 0; j < ld32(names + StringArray::kCount); ++j) {
      view.file_names.push_back(text_at(ld32(ld32(names + StringArray::kData) + 4 * j)));
    }
    for (uint32_t i = 0; i < ld32(dir + PackageDirectory::kRecordCount); ++i) {
      // Records lie one after another, kSize bytes each, whereas the directories above are reached
      // through an array of pointers.
      const uint32_t r = ld32(dir + PackageDirectory::kRecordData) + i * PackageFileRecord::kSize;
      TitlePackageRecord rec;
      rec.name = text_at(ld32(r + PackageFileRecord::kName));
      rec.key = ld32(r + PackageFileRecord::kKey);
      rec.size = ld32(r + PackageFileRecord::kRootSize);
      rec.flags = ld32(r + PackageFileRecord::kFlags);
      rec.kind = ld32(r + PackageFileRecord::kKind);
      for (uint32_t k = 0; k < PackageDirLocation::kCount; ++k) {
        const uint32_t loc = r + PackageFileRecord::kLocations + k * PackageDirLocation::kSize;
        rec.locations[k][0] = ld32(loc + PackageDirLocation::kOffset);
        rec.locations[k][1] = ld32(loc + PackageDirLocation::kFile);
      }
      rec.object = ld32(r + PackageFileRecord::kObject);
      if (rec.object != 0) {
        rec.object_state = ld32(rec.object + PackageObject::kState);
        rec.object_block = ld32(rec.object + PackageObject::kBlock);
      }
      view.records.push_back(rec);
    }
    out.directories.push_back(view);
  }
  return out;
}

bool title_packages_watch(void (*after_begin)(const TitleLoadBegin&)) {
  s_after_begin = after_begin;
  TitleRunWatch* begin =
      title_run_watch("Node339abc_LoadDefaultHeap", guest_addr::Node339abc_LoadDefaultHeap);
  TitleRunWatch* finish = title_run_watch("Node339abc_Unload", guest_addr::Node339abc_Unload);
  TitleRunWatch* read = title_run_watch("DiscReadScheduler_StartFileRead",
                                        guest_addr::DiscReadScheduler_StartFileRead);
  // On failure no callback is attached: watches already made keep their places in the run's table
  // but add nothing to the log.
  if (begin == nullptr || finish == nullptr || read == nullptr) return false;
  begin->before_call = before_begin;
  begin->after_call = after_begin_call;
  finish->before_call = before_finish;
  finish->after_call = after_finish;
  read->before_call = before_read;
  return true;
}

TitleLoads title_packages_loads() {
  // The log is copied under the lock, so a caller can poll it while the title is still running.
  std::lock_guard<std::mutex> hold(s_lock);
  return s_loads;
}
