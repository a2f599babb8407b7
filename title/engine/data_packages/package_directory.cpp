// A package directory: the records of one package's index file, read at once through the package
// manager, with the names unscrambled, the data-file names built and the records sorted by key.
#include "title/engine/data_packages/package_directory.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/guest.h"
#include "title/engine/core/heap.h"
#include "title/engine/core/ref_string.h"
#include "title/engine/core/string_array.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/package_manager.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace {

// Index names are stored scrambled: byte j of the name of record i is kept as
// plain - (K - i - j) (mod 256), with one 8-bit K shared by every index the title's tools wrote.
// No document gives the address at which the title keeps K, so the directory learns it: the first
// index whose names all read as printable text under one key alone decides it, and every index
// after it is read under that key. Under a wrong key some byte of some name turns into a control
// character, or a terminator reads as another character and the name runs on to the end of what
// was read. A name longer than this is taken as a failed reading.
constexpr uint32_t kIndexNameMaxBytes = 1024;
constexpr uint32_t kIndexKeyCount = 256;
constexpr uint32_t kIndexLabelMax = 260;  // of the index name, in reports
constexpr uint8_t kIndexPrintableFirst = 0x20;
constexpr uint8_t kIndexPrintableLast = 0x7E;
constexpr int kNoNameKey = -1;

// The run's key (kNoNameKey until an index decides it). Only the game thread builds directories.
std::atomic<int> run_name_key{kNoNameKey};

uint8_t index_name_shift(uint32_t key, uint32_t record, uint32_t j) {
  return static_cast<uint8_t>(key - record - j);
}

// The guest address of the scrambled name of record i.
uint32_t index_name_at(uint32_t name_table, uint32_t i) {
  uint32_t entry = name_table + 4 * i;
  return entry + ld32(entry);
}

// The length of record i's name under key, as the title reads it: the bytes before the first one
// that unscrambles to 0. -1 when no such byte lies before `end`, the end of what was read.
int64_t index_name_length(uint32_t name, uint32_t record, uint32_t key, uint32_t end) {
  for (uint32_t at = name; at < end; ++at) {
    if (static_cast<uint8_t>(ld8(at) + index_name_shift(key, record, at - name)) == 0) {
      return at - name;
    }
  }
  return -1;
}

// Whether record i's name, read under key, is printable text of at least one character whose 0
// byte lies before `end` and within kIndexNameMaxBytes of its start.
bool index_name_reads(uint32_t name, uint32_t record, uint32_t key, uint32_t end) {
  const uint32_t limit = std::min(end - name, kIndexNameMaxBytes);
  for (uint32_t j = 0; j < limit; ++j) {
    auto plain = static_cast<uint8_t>(ld8(name + j) + index_name_shift(key, record, j));
    if (plain == 0) return j > 0;
    if (plain < kIndexPrintableFirst || plain > kIndexPrintableLast) return false;
  }
  return false;
}

// Every key under which all n names read as text. Names may share bytes: each is read from its
// own start to its own 0.
std::vector<uint32_t> index_name_keys(uint32_t name_table, uint32_t n, uint32_t end) {
  std::vector<uint32_t> starts(n);
  for (uint32_t i = 0; i < n; ++i) starts[i] = index_name_at(name_table, i);
  std::vector<uint32_t> keys;
  for (uint32_t key = 0; key < kIndexKeyCount; ++key) {
    bool all = true;
    for (uint32_t i = 0; i < n && all; ++i) all = index_name_reads(starts[i], i, key, end);
    if (all) keys.push_back(key);
  }
  return keys;
}

// The payload of the loaded index's heap block: the read's size in whole sectors.
uint32_t index_block_bytes(uint32_t block) {
  const uint32_t size_word = ld32(block - HeapBlockHeader::kSize + HeapBlockHeader::kSizeWord);
  return size_word & HeapBlockHeader::kSizeMask;
}

// Whether everything the index's header points to lies within the `bytes` that were read: the
// header, the n records with their locations (location 0 is taken even from a record that gives
// no location), the name table and the start of every name. A file cut short, or one whose
// offsets point past its end, would have the directory read what lies beyond the data (the rest
// of its last sector as the heap left it, another object's memory, or past guest memory).
bool index_fits(uint32_t block, uint32_t bytes, uint32_t n) {
  if (bytes < PackageIndex::kRecords) return false;
  uint64_t at = PackageIndex::kRecords;
  for (uint32_t i = 0; i < n; ++i) {
    if (at + PackageIndexRecord::kHeaderSize > bytes) return false;
    const uint64_t parts = ld32(block + static_cast<uint32_t>(at) + PackageIndexRecord::kPartCount);
    const uint64_t taken = std::max<uint64_t>(parts, 1);
    if (at + PackageIndexRecord::kHeaderSize + taken * PackageDirLocation::kSize > bytes) {
      return false;
    }
    at += PackageIndexRecord::kHeaderSize + parts * PackageDirLocation::kSize;
  }
  const int64_t table = int64_t{PackageIndex::kNameTable} + lds32(block + PackageIndex::kNameTable);
  if (table < 0 || static_cast<uint64_t>(table) + 4ull * n > bytes) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t entry = static_cast<uint32_t>(table) + 4 * i;
    const int64_t name = int64_t{entry} + lds32(block + entry);
    if (name < 0 || static_cast<uint64_t>(name) >= bytes) return false;
  }
  return true;
}

uint32_t dir_record_at(uint32_t dir, uint32_t i) {
  return ld32(dir + PackageDirectory::kRecordData) + i * PackageFileRecord::kSize;
}

uint32_t key_class(uint32_t key) { return (key >> PackageClass::kShift) & PackageClass::kMask; }

// The key for this index's names: the run's, or, while the run has none, the one key under which
// every name reads, which then becomes the run's. kNoNameKey when the run has none and this index
// does not decide it.
int index_name_key(uint32_t name_table, uint32_t n, uint32_t end, const std::string& label) {
  const int kept = run_name_key.load();
  if (kept != kNoNameKey) return kept;
  const std::vector<uint32_t> keys = index_name_keys(name_table, n, end);
  if (keys.size() != 1) {
    std::fprintf(stderr,
                 "[title] PackageDirectory_ctor: %s: %zu name keys read all %u names, and no "
                 "index has decided the key yet; the records stay unnamed\n",
                 label.c_str(), keys.size(), n);
    return kNoNameKey;
  }
  const int key = static_cast<int>(keys[0]);
  std::fprintf(stderr,
               "[title] PackageDirectory_ctor: %s: the names read under key 0x%02X alone; it is "
               "kept for every index of the run\n",
               label.c_str(), static_cast<unsigned>(key));
  run_name_key.store(key);
  return key;
}

}  // namespace

int package_directory_name_key() { return run_name_key.load(); }

void package_directory_forget_name_key() { run_name_key.store(kNoNameKey); }

// (descriptor): builds the directory in the 56-byte block; EAX = the block.
GUEST_FUNCTION(0x1CF500, PackageDirectory_ctor) {
  uint32_t self = c.g_ecx;
  uint32_t descriptor = c.arg(0);
  uint32_t name = ld32(descriptor + PackageDescriptor::kName);
  guest_copy(self + PackageDirectory::kDescriptor, descriptor, PackageDescriptor::kRecordSize);
  c.icall_this(site(1), guest_addr::StringArray_Init, self + PackageDirectory::kFileNames, 0u,
               static_cast<uint32_t>(StringArray::kKeepGrowBy));
  st32(self + PackageDirectory::kRecordCapacity, 0);
  st32(self + PackageDirectory::kRecordGrowBy,
       static_cast<uint32_t>(PackageDirectory::kInitialRecordGrowBy));
  st32(self + PackageDirectory::kRecordCount, 0);
  st32(self + PackageDirectory::kRecordData, 0);
  st32(self + PackageDirectory::kNames, 0);
  st32(self + PackageDirectory::kTotalSize, 0);
  // A directory that no index fills has no data files, and the sound queue registers +52 + 1 of
  // them as the parts of the first package's set.
  st32(self + PackageDirectory::kLastFile, PackageDirectory::kNoLastFile);
  {
    GuestLocal tokens(c, StringArray::kSize);
    GuestLocal entry(c, PackageObject::kBaseSize);
    GuestLocal name_copy(c, RefString::kSize);
    GuestLocal upper(c, RefString::kSize);
    GuestLocal delimiters(c, RefString::kSize);
    GuestLocal file_name(c, RefString::kSize);
    st32(upper + RefString::kChars, 0);
    st32(delimiters + RefString::kChars, 0);
    st32(file_name + RefString::kChars, 0);
    c.icall_this(site(2), guest_addr::StringArray_Init, tokens.addr(), 0u,
                 static_cast<uint32_t>(StringArray::kKeepGrowBy));

    // The index is read at once through the manager, from the locations of a registered record
    // of its name when there is one.
    c.icall_this(site(3), guest_addr::RefString_InitFromCStr, name_copy.addr(), name);
    c.icall_this(site(4), guest_addr::Node339abc_ctorNameRef, entry.addr(), name_copy.addr(),
                 ld32(descriptor + PackageDescriptor::kSize),
                 ld32(descriptor + PackageDescriptor::kOffset));  // LoadEntry_ctorWithRequest
    // What the read can give: the bytes of the request's file from the read's start on. The read
    // takes whole sectors, and the rest of the last one is left as the heap had it. (Measured as
    // the entry's begin measures the file; the request is freed once the index is loaded.)
    uint32_t file_left = 0;
    const uint32_t request = ld32(entry + PackageObject::kRequest);
    if (request != 0) {
      c.icall_this(site(5), guest_addr::RefString_GetFileSize, request);
      const uint32_t file_size = c.g_eax;
      const uint32_t start = ld32(request + ReadRequest::kLocations + RequestLocation::kOffset) +
                             ld32(request + ReadRequest::kFileOffset);
      file_left = file_size > start ? file_size - start : 0;
    }
    c.icall_this(site(6), guest_addr::PackageManager_LoadNow, ld32(guest_data::PackageManager),
                 entry.addr());
    uint32_t block = ld32(entry + PackageObject::kBlock);
    const uint32_t bytes = block != 0 ? std::min(index_block_bytes(block), file_left) : 0;

    std::string index_label = name != 0 ? guest_string(name, kIndexLabelMax) : std::string();
    if (index_label.empty()) index_label = "(no name)";
    // An index of another version is the title's assertion trap; the stop names the file.
    if (block != 0 && bytes >= PackageIndex::kVersion + 4 &&
        ld32(block + PackageIndex::kVersion) != PackageIndex::kVersionValue) {
      title_precondition_stop("PackageDirectory_ctor: the package index is not of version 7",
                              site.entry, index_label.c_str());
    }
    // An index that could not be read (missing, or a read that failed) leaves the directory empty,
    // and so does one whose records or names lie past its end, with a line that names it.
    if (block == 0) {
      std::fprintf(stderr,
                   "[title] PackageDirectory_ctor: the package index %s could not be read; the "
                   "directory stays empty\n",
                   index_label.c_str());
    } else if (bytes < PackageIndex::kRecords) {
      std::fprintf(stderr,
                   "[title] PackageDirectory_ctor: %s: the index's header does not lie within its "
                   "%u bytes; the directory stays empty\n",
                   index_label.c_str(), bytes);
      block = 0;
    } else {
      const int32_t records = lds32(block + PackageIndex::kRecordCount);
      if (!index_fits(block, bytes, records > 0 ? static_cast<uint32_t>(records) : 0)) {
        std::fprintf(stderr,
                     "[title] PackageDirectory_ctor: %s: the index's %u records and their names do "
                     "not lie within its %u bytes; the directory stays empty\n",
                     index_label.c_str(), static_cast<uint32_t>(records), bytes);
        block = 0;
      } else if (records <= 0) {
        // The title takes a count of 0 or less (its top bit set) as no records: the directory
        // stays empty but for its data files' names, and the line says why.
        std::fprintf(stderr,
                     "[title] PackageDirectory_ctor: %s: the index's record count 0x%08X gives no "
                     "records; the directory stays empty\n",
                     index_label.c_str(), static_cast<uint32_t>(records));
      }
    }
    if (block != 0) {
      // Data-file names: the format applied to the first token of the upper-case index name
      // and each file number.
      uint32_t last_file = ld16(block + PackageIndex::kLastFile);
      c.icall_this(site(7), guest_addr::RefString_InitFromCStr, upper.addr(), name);
      c.icall_this(site(8), guest_addr::RefString_MakeUpper, upper.addr());
      c.icall_this(site(9), guest_addr::RefString_InitFromCStr, delimiters.addr(),
                   guest_data::HeapMapDotFormat);  // the delimiter characters
      c.icall_this(site(10), guest_addr::RefString_Split, upper.addr(), tokens.addr(),
                   delimiters.addr(), 0u);
      uint32_t token = 0;
      if (lds32(tokens + StringArray::kCount) > 0) {
        token = ld32(ld32(tokens + StringArray::kData) + RefString::kChars);
      }
      if (token == 0) token = guest_data::TextEmpty;
      for (uint32_t j = 0; j <= last_file; ++j) {
        c.icall_cdecl(site(11), guest_addr::RefString_Format, file_name.addr(),
                      guest_data::PackageDirectory_FileNameFormat, token, j);
        c.icall_this(site(12), guest_addr::StringArray_Add, self + PackageDirectory::kFileNames,
                     file_name.addr());
      }

      // The record array holds exactly the index's records.
      int32_t n = lds32(block + PackageIndex::kRecordCount);
      if (n > 0) {
        if (lds32(self + PackageDirectory::kRecordCapacity) < n) {
          c.icall_this(site(13), guest_addr::Array60_Grow, self + PackageDirectory::kRecords,
                       static_cast<uint32_t>(n));  // PackageDirRecords_SetSize
        }
        st32(self + PackageDirectory::kRecordCount, static_cast<uint32_t>(n));
        // The array could not be made: the directory stays empty rather than writing its
        // records through a null pointer.
        if (ld32(self + PackageDirectory::kRecordData) == 0) {
          st32(self + PackageDirectory::kRecordCapacity, 0);
          st32(self + PackageDirectory::kRecordCount, 0);
          n = 0;
        }
      } else {
        n = 0;
        uint32_t data = ld32(self + PackageDirectory::kRecordData);
        if (data != 0) c.icall_cdecl(site(14), guest_addr::MemFree, data);
        st32(self + PackageDirectory::kRecordData, 0);
        st32(self + PackageDirectory::kRecordCapacity, 0);
        st32(self + PackageDirectory::kRecordCount, 0);
      }
      st32(self + PackageDirectory::kLastFile, last_file);

      // First pass: every name measured under the run's key. A name is taken as the title takes
      // it, up to the first byte that unscrambles to 0; one whose 0 does not come before the end
      // of what was read leaves its record alone unnamed. Each name is unscrambled from its own
      // stored bytes (not in place), so that names sharing bytes read as they were written.
      auto count = static_cast<uint32_t>(n);
      const uint32_t end = block + bytes;
      uint32_t name_table =
          block + PackageIndex::kNameTable + ld32(block + PackageIndex::kNameTable);
      std::vector<int64_t> lengths(count, -1);
      // Summed wide: names may share bytes, so many records naming one long name could add up to
      // more than 32 bits, and a wrapped total would size a names block smaller than the names.
      uint64_t total = 0;
      int name_key = kNoNameKey;
      if (count > 0) {
        name_key = index_name_key(name_table, count, end, index_label);
        uint32_t unread = 0;
        for (uint32_t i = 0; i < count; ++i) {
          if (name_key != kNoNameKey) {
            lengths[i] = index_name_length(index_name_at(name_table, i), i,
                                           static_cast<uint32_t>(name_key), end);
          }
          if (lengths[i] >= 0) {
            total += static_cast<uint64_t>(lengths[i]) + 1;
          } else {
            ++unread;
          }
          st32(dir_record_at(self, i) + PackageFileRecord::kKey, PackageDirKeys::kPlaceholder);
        }
        if (name_key != kNoNameKey && unread > 0) {
          std::fprintf(stderr,
                       "[title] PackageDirectory_ctor: %s: %u of the %u names do not end within "
                       "the index under the key 0x%02X; their records stay unnamed\n",
                       index_label.c_str(), unread, count, static_cast<unsigned>(name_key));
        }
      }
      uint32_t names = 0;
      bool filled = true;
      if (total > 0xFFFFFFFFull) {
        std::fprintf(stderr,
                     "[title] PackageDirectory_ctor: %s: the %u names take %llu bytes in all, more "
                     "than a block can hold; the records stay unnamed\n",
                     index_label.c_str(), count, static_cast<unsigned long long>(total));
        filled = false;
      } else if (total > 0) {
        c.icall_cdecl(site(15), guest_addr::MemAlloc, static_cast<uint32_t>(total), 0u);
        names = c.g_eax;
        st32(self + PackageDirectory::kNames, names);
        filled = names != 0;
      }

      if (filled) {
        // Second pass: the records in index order, their names unscrambled back to back into
        // the names block (an unnamed record gets the empty name).
        uint32_t out = names;
        uint32_t rec = block + PackageIndex::kRecords;
        for (uint32_t i = 0; i < count; ++i) {
          uint32_t r = dir_record_at(self, i);
          if (lengths[i] >= 0) {
            const uint32_t at = index_name_at(name_table, i);
            const auto length = static_cast<uint32_t>(lengths[i]);
            for (uint32_t j = 0; j <= length; ++j) {
              st8(out + j,
                  static_cast<uint8_t>(ld8(at + j) +
                                       index_name_shift(static_cast<uint32_t>(name_key), i, j)));
            }
            st32(r + PackageFileRecord::kName, out);
            out += length + 1;
          } else {
            st32(r + PackageFileRecord::kName, guest_data::TextEmpty);
          }
          uint32_t kind = ld32(rec + PackageIndexRecord::kKind);
          uint32_t key = ld32(rec + PackageIndexRecord::kKey);
          uint32_t flags = ld32(rec + PackageIndexRecord::kFlags) | PackageFileRecord::kAvailable;
          uint32_t size = ld32(rec + PackageIndexRecord::kSize);
          st32(r + PackageFileRecord::kKind, kind);
          st32(r + PackageFileRecord::kKey, key);
          st32(r + PackageFileRecord::kFlags, flags);
          st32(r + PackageFileRecord::kObject, 0);
          st32(r + PackageFileRecord::kDescriptor, descriptor);
          st32(r + PackageFileRecord::kRootSize, size);
          uint32_t parts = ld32(rec + PackageIndexRecord::kPartCount);
          for (uint32_t k = 0; k < PackageDirLocation::kCount; ++k) {
            uint32_t from =
                rec + PackageIndexRecord::kParts + (k < parts ? k : 0) * PackageDirLocation::kSize;
            guest_copy(r + PackageFileRecord::kLocations + k * PackageDirLocation::kSize, from,
                       PackageDirLocation::kSize);
          }
          st32(self + PackageDirectory::kTotalSize,
               ld32(self + PackageDirectory::kTotalSize) + size);

          uint32_t cls = key_class(key);
          uint32_t synthetic = i | PackageDirKeys::kSyntheticKey;
          if (cls == PackageDirKeys::kClassPlain || cls == PackageDirKeys::kClassSoundBank) {
            c.icall_this(site(16), guest_addr::PackageDirectory_FindByKey, self, key);
            uint32_t other = c.g_eax;
            if (other != 0 && other != r) {
              // A second sound bank under one key is the title's assertion trap.
              if (cls == PackageDirKeys::kClassSoundBank) {
                title_precondition_stop("PackageDirectory_ctor: a sound bank key given twice",
                                        site.entry);
              }
              key = synthetic;
              st32(r + PackageFileRecord::kKey, key);
            }
          }
          if (cls == PackageDirKeys::kClassPlain && kind != PackageDirKeys::kKindDefault &&
              kind != PackageDirKeys::kKindPlainShown) {
            st32(r + PackageFileRecord::kFlags, flags & ~PackageFileRecord::kAvailable);
            st32(r + PackageFileRecord::kKey, synthetic);
          }
          if (cls == PackageDirKeys::kClassSoundBank && kind != PackageDirKeys::kKindDefault &&
              kind != PackageDirKeys::kKindBankShown && kind != PackageDirKeys::kKindBankAny) {
            st32(r + PackageFileRecord::kFlags, flags & ~PackageFileRecord::kAvailable);
          }
          rec += PackageIndexRecord::kHeaderSize + parts * PackageDirLocation::kSize;
        }
        if (count > 0) {
          c.icall_cdecl(site(17), guest_addr::Crt_qsort, ld32(self + PackageDirectory::kRecordData),
                        count, PackageFileRecord::kSize, guest_addr::PackageDirRecord_CompareKey);
        }
      } else {
        // Without a names block the records keep the placeholder key; they get the empty name
        // and no flags, so that no finder reads a stray name pointer or offers them.
        for (uint32_t i = 0; i < count; ++i) {
          uint32_t r = dir_record_at(self, i);
          guest_fill(r, 0, PackageFileRecord::kSize);
          st32(r + PackageFileRecord::kName, guest_data::TextEmpty);
          st32(r + PackageFileRecord::kKey, PackageDirKeys::kPlaceholder);
        }
      }
    }

    c.icall_this(site(18), guest_addr::Node339abc_dtor, entry.addr());
    for (uint32_t text : {file_name.addr(), delimiters.addr(), upper.addr(), name_copy.addr()}) {
      c.icall_this(site(19), guest_addr::RefString_Release, text);
    }
    c.icall_this(site(20), guest_addr::StringArray_Clear, tokens.addr());
  }
  c.g_eax = self;
  c.ret(4);
}
