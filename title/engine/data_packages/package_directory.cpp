// A package directory: the records of one package's index file, read at once through the package
// manager, with the names unscrambled, the data-file names built and the records sorted by key.
#include <algorithm>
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
#include "title/symbols/platform.h"

namespace {

// Index names are stored scrambled: byte j of the name of record i is kept as
// plain - (K - i - j) (mod 256), with one 8-bit K shared by every index the title's tools wrote.
// The directory does not carry K: it finds the value under which every name of the index reads
// as printable text of at least one character whose 0 byte comes before the next name begins. Under
// a wrong K some byte of some name turns into a control character, or a terminator reads as another
// character and the name runs on into the next one. A name longer than this is taken as a failed
// reading.
constexpr uint32_t kIndexNameMaxBytes = 1024;
constexpr uint32_t kIndexKeyCount = 256;
constexpr uint32_t kIndexLabelMax = 260;  // of the index name, in reports
constexpr uint8_t kIndexPrintableFirst = 0x20;
constexpr uint8_t kIndexPrintableLast = 0x7E;

uint8_t index_name_shift(uint32_t key, uint32_t record, uint32_t j) {
  return static_cast<uint8_t>(key - record - j);
}

// The guest address of the scrambled name of record i.
uint32_t index_name_at(uint32_t name_table, uint32_t i) {
  uint32_t entry = name_table + 4 * i;
  return entry + ld32(entry);
}

// Whether record i's name, read under key, is printable text of at least one character whose 0
// byte lies within limit bytes of its start.
bool index_name_reads(uint32_t name, uint32_t record, uint32_t key, uint32_t limit) {
  for (uint32_t j = 0; j < limit; ++j) {
    auto plain = static_cast<uint8_t>(ld8(name + j) + index_name_shift(key, record, j));
    if (plain == 0) return j > 0;
    if (plain < kIndexPrintableFirst || plain > kIndexPrintableLast) return false;
  }
  return false;
}

// Every key under which all n names read as text, each ending before the next name's start and
// before `end`, the end of the loaded index.
std::vector<uint32_t> index_name_keys(uint32_t name_table, uint32_t n, uint32_t end) {
  std::vector<uint32_t> starts(n), limits(n);
  for (uint32_t i = 0; i < n; ++i) starts[i] = index_name_at(name_table, i);
  std::vector<uint32_t> sorted = starts;
  std::sort(sorted.begin(), sorted.end());
  for (uint32_t i = 0; i < n; ++i) {
    auto next = std::upper_bound(sorted.begin(), sorted.end(), starts[i]);
    uint32_t room = (next == sorted.end() ? end : std::min(*next, end)) - starts[i];
    limits[i] = std::min(room, kIndexNameMaxBytes);
  }
  std::vector<uint32_t> keys;
  for (uint32_t key = 0; key < kIndexKeyCount; ++key) {
    bool all = true;
    for (uint32_t i = 0; i < n && all; ++i) all = index_name_reads(starts[i], i, key, limits[i]);
    if (all) keys.push_back(key);
  }
  return keys;
}

// The bytes of the loaded index: the payload of its heap block (at least the read's size, in
// whole sectors).
uint32_t index_block_bytes(uint32_t block) {
  const uint32_t size_word = ld32(block - HeapBlockHeader::kSize + HeapBlockHeader::kSizeWord);
  return size_word & HeapBlockHeader::kSizeMask;
}

// Whether everything the index's header points to lies inside its block: the header, the n
// records with their locations, the name table and the start of every name. A file cut short,
// or one whose offsets point past its end, would have the directory read what lies beyond the
// data (another object's memory, or past guest memory).
bool index_fits(uint32_t block, uint32_t bytes, uint32_t n) {
  if (bytes < PackageIndex::kRecords) return false;
  uint64_t at = PackageIndex::kRecords;
  for (uint32_t i = 0; i < n; ++i) {
    if (at + PackageIndexRecord::kHeaderSize > bytes) return false;
    const uint64_t parts =
        ld32(block + static_cast<uint32_t>(at) + PackageIndexRecord::kPartCount);
    at += PackageIndexRecord::kHeaderSize + parts * PackageDirLocation::kSize;
    if (at > bytes) return false;
  }
  const int64_t table =
      int64_t{PackageIndex::kNameTable} + lds32(block + PackageIndex::kNameTable);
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

}  // namespace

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
    c.icall_this(site(5), guest_addr::PackageManager_LoadNow, ld32(guest_data::PackageManager),
                 entry.addr());
    uint32_t block = ld32(entry + PackageObject::kBlock);

    // An index of another version is the title's assertion trap.
    if (block != 0 && ld32(block + PackageIndex::kVersion) != PackageIndex::kVersionValue) {
      title_precondition_stop("PackageDirectory_ctor: the package index is not of version 7", site.entry);
    }
    // An index that could not be read (missing, or a read that failed) leaves the directory empty,
    // and so does one whose records or names lie past its end, with a line that names it.
    const std::string index_label =
        name != 0 ? guest_string(name, kIndexLabelMax) : std::string();
    if (block == 0) {
      std::fprintf(stderr,
                   "[title] PackageDirectory_ctor: the package index %s could not be read; the "
                   "directory stays empty\n",
                   index_label.c_str());
    } else {
      const int32_t records = lds32(block + PackageIndex::kRecordCount);
      const uint32_t bytes = index_block_bytes(block);
      if (!index_fits(block, bytes, records > 0 ? static_cast<uint32_t>(records) : 0)) {
        std::fprintf(stderr,
                     "[title] PackageDirectory_ctor: %s: the index's %d records and their names do "
                     "not lie within its %u bytes; the directory stays empty\n",
                     index_label.c_str(), records, bytes);
        block = 0;
      }
    }
    if (block != 0) {
      // Data-file names: the format applied to the first token of the upper-case index name
      // and each file number.
      uint32_t last_file = ld16(block + PackageIndex::kLastFile);
      c.icall_this(site(6), guest_addr::RefString_InitFromCStr, upper.addr(), name);
      c.icall_this(site(7), guest_addr::RefString_MakeUpper, upper.addr());
      c.icall_this(site(8), guest_addr::RefString_InitFromCStr, delimiters.addr(),
                   guest_data::HeapMapDotFormat);  // the delimiter characters
      c.icall_this(site(9), guest_addr::RefString_Split, upper.addr(), tokens.addr(),
                   delimiters.addr(), 0u);
      uint32_t token = 0;
      if (lds32(tokens + StringArray::kCount) > 0) {
        token = ld32(ld32(tokens + StringArray::kData) + RefString::kChars);
      }
      if (token == 0) token = guest_data::TextEmpty;
      for (uint32_t j = 0; j <= last_file; ++j) {
        c.icall_cdecl(site(10), guest_addr::RefString_Format, file_name.addr(),
                      guest_data::PackageDirectory_FileNameFormat, token, j);
        c.icall_this(site(11), guest_addr::StringArray_Add, self + PackageDirectory::kFileNames,
                     file_name.addr());
      }

      // The record array holds exactly the index's records.
      int32_t n = lds32(block + PackageIndex::kRecordCount);
      if (n > 0) {
        if (lds32(self + PackageDirectory::kRecordCapacity) < n) {
          c.icall_this(site(12), guest_addr::Array60_Grow, self + PackageDirectory::kRecords,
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
        if (data != 0) c.icall_cdecl(site(13), guest_addr::MemFree, data);
        st32(self + PackageDirectory::kRecordData, 0);
        st32(self + PackageDirectory::kRecordCapacity, 0);
        st32(self + PackageDirectory::kRecordCount, 0);
      }
      st32(self + PackageDirectory::kLastFile, last_file);

      auto count = static_cast<uint32_t>(n);
      uint32_t name_table =
          block + PackageIndex::kNameTable + ld32(block + PackageIndex::kNameTable);
      uint32_t names = 0;
      bool named = false;
      if (count > 0) {
        std::vector<uint32_t> keys =
            index_name_keys(name_table, count, block + index_block_bytes(block));
        if (keys.empty()) {
          std::fprintf(stderr,
                       "[title] PackageDirectory_ctor: %s: no name key reads the %u names; the "
                       "records stay unnamed\n",
                       index_label.c_str(), count);
        } else {
          if (keys.size() > 1) {
            std::fprintf(stderr,
                         "[title] PackageDirectory_ctor: %s: %zu name keys read the names; "
                         "using %u\n",
                         index_label.c_str(), keys.size(), keys[0]);
          }
          // First pass: every name unscrambled in place and measured.
          uint32_t total = 0;
          for (uint32_t i = 0; i < count; ++i) {
            uint32_t at = index_name_at(name_table, i);
            for (uint32_t j = 0;; ++j) {
              auto plain = static_cast<uint8_t>(ld8(at + j) + index_name_shift(keys[0], i, j));
              st8(at + j, plain);
              if (plain == 0) {
                total += j + 1;
                break;
              }
            }
            st32(dir_record_at(self, i) + PackageFileRecord::kKey, PackageDirKeys::kPlaceholder);
          }
          c.icall_cdecl(site(14), guest_addr::MemAlloc, total, 0u);
          names = c.g_eax;
          st32(self + PackageDirectory::kNames, names);
          named = names != 0;
        }
      }

      if (named) {
        // Second pass: the records in index order, their names copied back to back.
        uint32_t out = names;
        uint32_t rec = block + PackageIndex::kRecords;
        for (uint32_t i = 0; i < count; ++i) {
          uint32_t r = dir_record_at(self, i);
          uint32_t at = index_name_at(name_table, i);
          uint32_t length = guest_strlen(at) + 1;
          guest_copy(out, at, length);
          st32(r + PackageFileRecord::kName, out);
          out += length;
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
            c.icall_this(site(15), guest_addr::PackageDirectory_FindByKey, self, key);
            uint32_t other = c.g_eax;
            if (other != 0 && other != r) {
              // A second sound bank under one key is the title's assertion trap.
              if (cls == PackageDirKeys::kClassSoundBank) {
                title_precondition_stop("PackageDirectory_ctor: a sound bank key given twice", site.entry);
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
        c.icall_cdecl(site(16), guest_addr::Crt_qsort, ld32(self + PackageDirectory::kRecordData),
                      count, PackageFileRecord::kSize, guest_addr::PackageDirRecord_CompareKey);
      } else {
        // Unnamed records (no names block, or no key reads the names) keep the placeholder key;
        // they get the empty name and no flags, so that no finder reads a stray name pointer
        // or offers them.
        for (uint32_t i = 0; i < count; ++i) {
          uint32_t r = dir_record_at(self, i);
          guest_fill(r, 0, PackageFileRecord::kSize);
          st32(r + PackageFileRecord::kName, guest_data::TextEmpty);
          st32(r + PackageFileRecord::kKey, PackageDirKeys::kPlaceholder);
        }
      }
    }

    c.icall_this(site(17), guest_addr::Node339abc_dtor, entry.addr());
    for (uint32_t text : {file_name.addr(), delimiters.addr(), upper.addr(), name_copy.addr()}) {
      c.icall_this(site(18), guest_addr::RefString_Release, text);
    }
    c.icall_this(site(19), guest_addr::StringArray_Clear, tokens.addr());
  }
  c.g_eax = self;
  c.ret(4);
}
