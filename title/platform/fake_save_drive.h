// Test support: a fake of the kernel exports under the save services (xapi_save.h), over an
// in-memory user-data drive. The fixture records the title's import slots for the exports and
// puts a fake behind each, so the stand-ins run unchanged and tests read the drive afterwards.
//
//   class MyTest : public FakeSaveDriveTest<GuestTest> {};          // or <FakeTitleHeapTest>
//   drive_.put_save_game("U:\\ABC", u"Game A");
//
// The data signature is a stand-in too: a keyed 20-byte digest that changes with every byte of
// the data and of the key (the kernel's SHA-1 and HMAC are tested with the kernel).
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/kernel_imports.h"
#include "runtime/core/testing/guest_test.h"
#include "title/platform/xapi_save.h"

// An in-memory drive kept as a flat map from normalised path to node; the tree exists only in the
// text of the keys. The root "U:" has no node and is handled apart. Open handles refer to nodes by
// key, and the public switches let a test force failures or delayed transfers.
class FakeSaveDrive {
 public:
  struct Node {
    bool dir = false;
    // Keeps the case given at creation, which directory listings report, while the map key is
    // upper case.
    std::string name;  // the last component as created
    std::vector<uint8_t> data;
  };

  // Gives the form used for lookups: "U:\Abc\" becomes "U:\ABC". A key passed through again stays
  // the same, so functions that take a path also accept a key.
  static std::string key(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    for (char& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return path;
  }
  // Expects a key: "U:\ABC\F" gives "U:\ABC", "U:\ABC" gives "U:", and "U:" gives an empty string.
  static std::string parent(const std::string& k) {
    const size_t at = k.rfind('\\');
    return at == std::string::npos ? std::string() : k.substr(0, at);
  }
  bool is_root(const std::string& k) const { return k == "U:"; }
  bool exists(const std::string& path) const {
    const std::string k = key(path);
    return is_root(k) || nodes.count(k) != 0;
  }
  // Takes a key, unlike exists() and file(), which normalise the path themselves.
  bool is_dir(const std::string& k) const {
    if (is_root(k)) return true;
    auto it = nodes.find(k);
    return it != nodes.end() && it->second.dir;
  }
  void make_dir(const std::string& path) {
    Node n;
    n.dir = true;
    std::string p = path;
    while (!p.empty() && p.back() == '\\') p.pop_back();
    // Trailing backslashes had to go first, or the last component would be empty. Without a
    // backslash, npos + 1 wraps to 0 and the whole string is the name.
    n.name = p.substr(p.rfind('\\') + 1);
    nodes[key(path)] = n;
  }
  // Replaces a node already stored under the same key and doesn't check that the parent exists.
  // The path must not end in a backslash, or the name would be empty.
  void put_file(const std::string& path, std::vector<uint8_t> data) {
    Node n;
    n.name = path.substr(path.rfind('\\') + 1);
    n.data = std::move(data);
    nodes[key(path)] = n;
  }
  // Null for a missing path, a directory or the root. The pointer stays good while the node is in
  // the map, as std::map doesn't move its elements.
  std::vector<uint8_t>* file(const std::string& path) {
    auto it = nodes.find(key(path));
    return it == nodes.end() || it->second.dir ? nullptr : &it->second.data;
  }
  // A save game: its directory and a metadata file naming it.
  void put_save_game(const std::string& dir, const std::u16string& name) {
    make_dir(dir);
    std::u16string text = u"Name=" + name + u"\r\n";
    std::vector<uint8_t> bytes;
    // Written as UTF-16, low byte first and without a byte order mark; "Name=Game A" with its line
    // end is 13 characters, so 26 bytes.
    for (char16_t ch : text) {
      bytes.push_back(static_cast<uint8_t>(ch));
      bytes.push_back(static_cast<uint8_t>(ch >> 8));
    }
    put_file(dir + "\\" + SaveGameMeta::kFileName, bytes);
  }
  // The directories directly under a directory, in listing order.
  std::vector<std::string> children(const std::string& k) const {
    // Files are returned as well as directories, as full keys rather than names. The order is that
    // of the sorted upper-case keys, not of creation.
    std::vector<std::string> out;
    for (const auto& [path, node] : nodes)
      if (parent(path) == k) out.push_back(path);
    return out;
  }

  std::map<std::string, Node> nodes;
  struct Open {
    std::string key;
    // Index into children() of the entry that the next directory query returns.
    size_t next = 0;
  };
  std::map<uint32_t, Open> handles;
  // Goes up by 4 for each open and is never wound back, so a closed handle's value isn't issued
  // again.
  uint32_t next_handle = 0x100;

  // Volume: units of 32 sectors of 512 bytes.
  uint64_t total_units = 0x100000;
  // At 16 KiB a unit this is 8 GiB free of 16 GiB.
  uint64_t free_units = 0x80000;
  bool volume_fails = false;

  // Transfers: pending ones keep STATUS_PENDING in their status block until complete_pending().
  bool transfers_pend = false;
  // Set this to an error before complete_pending() to make a transfer fail late; its data has been
  // moved by then all the same.
  uint32_t pending_final_status = NtStatus::kSuccess;
  uint32_t write_status = NtStatus::kSuccess;  // an error status makes writes fail at once
  uint32_t read_status = NtStatus::kSuccess;
  std::vector<uint32_t> pending_blocks;
  // Only the status word changes here, because transfer() stored the byte count when it queued the
  // block. Clearing the list keeps a block from being completed twice.
  void complete_pending() {
    for (uint32_t iosb : pending_blocks) st32(iosb, pending_final_status);
    pending_blocks.clear();
  }

  // Paths whose creation is refused (access denied), by upper-case substring.
  std::vector<std::string> refuse_paths;

  // Pages handed out by the virtual-memory fake.
  static constexpr uint32_t kPagesBase = 0x3C00000;
  // The pages end exactly where the fixture's import slots begin, so this limit protects them from
  // being overwritten.
  static constexpr uint32_t kPagesEnd = 0x3F00000;
  // Only moves up: freed pages aren't handed out again, so a second free of the same base can't
  // hit a newer allocation.
  uint32_t next_page = kPagesBase;
  std::set<uint32_t> live_pages;
  // Bases freed while not live. The free itself still reports success, so a test has to look here
  // to notice.
  std::vector<uint32_t> bad_frees;
  bool allocation_fails = false;
};

// Puts the drive behind the kernel exports for a fixture of the caller's choice. Base must supply
// SetUp, TearDown and fake().
template <class Base>
class FakeSaveDriveTest : public Base {
 public:
  static constexpr uint32_t kSlots = 0x3F00000;    // import slot of ordinal n at + 4n
  static constexpr uint32_t kExports = 0x3F10000;  // fake of ordinal n at + 16n
  static constexpr uint32_t kSignatureKey = 0x3F20000;

 protected:
  void SetUp() override {
    // Base goes first, since install() writes guest memory and registers fakes through it.
    Base::SetUp();
    kernel_import_slots_reset();
    install();
  }
  void TearDown() override {
    kernel_import_slots_reset();
    Base::TearDown();
  }

  // The return address lies at esp, so argument 0 is at esp + 4.
  static uint32_t arg(const FakeCall& k, int i) { return ld32(k.esp + 4 + 4 * i); }
  static uint64_t load64(uint32_t a) { return uint64_t{ld32(a)} | uint64_t{ld32(a + 4)} << 32; }
  static void store64(uint32_t a, uint64_t v) {
    st32(a, static_cast<uint32_t>(v));
    st32(a + 4, static_cast<uint32_t>(v >> 32));
  }

  // Links the two steps of an import: the slot is recorded for the ordinal, and the slot's word
  // holds the fake's address. Ordinal 100 gets slot 0x3F00190 and fake 0x3F10640. pops is the size
  // of the arguments in bytes, 4 for each.
  FakeGuestFunction& kernel_export(uint32_t ordinal, const char* name, uint32_t pops) {
    kernel_import_slot_record(ordinal, kSlots + 4 * ordinal);
    st32(kSlots + 4 * ordinal, kExports + 16 * ordinal);
    return this->fake(kExports + 16 * ordinal, name).pops(pops);
  }
  // Throws std::out_of_range for an ordinal that install() gave no fake; the signature key is one,
  // being data.
  FakeGuestFunction& kernel_fake(uint32_t ordinal) { return *fakes_.at(ordinal); }

  // Follows the attributes to a counted string, so the length comes from the record and not from a
  // terminator.
  std::string object_path(uint32_t attributes) {
    const uint32_t name = ld32(attributes + ObjectAttributes::kObjectName);
    return guest_string(ld32(name + ObjectString::kBuffer), ld16(name + ObjectString::kLength));
  }

  // Serves both the create and the open export. All checks come before the first change, so a
  // refused call leaves the drive and the handle output as they were and reports only through the
  // status block and the result.
  uint32_t open(uint32_t out, uint32_t attributes, uint32_t iosb, uint32_t disposition,
                uint32_t options) {
    FakeSaveDrive& d = drive_;
    const std::string path = object_path(attributes);
    const std::string k = FakeSaveDrive::key(path);
    auto done = [&](uint32_t status, uint32_t info) {
      st32(iosb + IoStatusBlock::kStatus, status);
      st32(iosb + IoStatusBlock::kInformation, info);
      return status;
    };
    // Tested before existence, so a match also blocks opening something already there. The entries
    // must be upper case because they are compared with the key.
    for (const std::string& refused : d.refuse_paths)
      if (k.find(refused) != std::string::npos) return done(NtStatus::kAccessDenied, 0);
    // The root is exempt because its parent is the empty string, which is no directory.
    if (!d.is_root(k) && !d.is_dir(FakeSaveDrive::parent(k)))
      return done(NtStatus::kObjectPathNotFound, 0);
    const bool exists = d.exists(path);
    const bool want_dir = (options & NtFile::kDirectoryFile) != 0;
    if (exists && want_dir && !d.is_dir(k)) return done(0xC0000103u, 0);
    if (exists && (options & NtFile::kNonDirectoryFile) != 0 && d.is_dir(k))
      return done(0xC00000BAu, 0);
    // Only these three dispositions depend on whether the path exists; the others go on in both
    // cases.
    switch (disposition) {
      case NtFile::kOpen:
        if (!exists) return done(NtStatus::kObjectNameNotFound, 0);
        break;
      case NtFile::kCreate:
        if (exists) return done(NtStatus::kObjectNameCollision, 0);
        break;
      case NtFile::kOverwrite:
        if (!exists) return done(NtStatus::kObjectNameNotFound, 0);
        break;
      default:
        break;
    }
    // Open and overwrite have already returned for a missing path, so only the creating
    // dispositions get here.
    if (!exists) {
      if (want_dir) {
        d.make_dir(path);
      } else {
        d.put_file(path, {});
      }
    } else if ((disposition == NtFile::kOverwrite || disposition == NtFile::kOverwriteIf) &&
               !want_dir) {
      d.file(path)->clear();
    }
    const uint32_t h = d.next_handle;
    d.next_handle += 4;
    d.handles[h] = {k, 0};
    st32(out, h);
    // The information word tells the caller whether the path was there before: 1 if it was, even
    // if it has just been emptied, and 2 if it was created.
    return done(NtStatus::kSuccess, exists ? 1 : 2);
  }

  // Shared by read and write, whose arguments lie in the same places. A bad handle or one on a
  // directory returns before the status block is touched.
  uint32_t transfer(const FakeCall& k, bool write) {
    FakeSaveDrive& d = drive_;
    const uint32_t h = arg(k, 0), iosb = arg(k, 4), buffer = arg(k, 5), length = arg(k, 6),
                   offset_at = arg(k, 7);
    auto it = d.handles.find(h);
    if (it == d.handles.end()) return NtStatus::kInvalidHandle;
    std::vector<uint8_t>* data = d.file(it->second.key);
    if (data == nullptr) return 0xC0000010u;
    // The handle keeps no file position, so a null offset pointer means the start of the file.
    const uint64_t offset = offset_at != 0 ? load64(offset_at) : 0;
    uint32_t status = write ? d.write_status : d.read_status;
    uint32_t info = 0;
    // A forced error moves no data and reports 0 bytes.
    if (!NtStatus::is_error(status)) {
      if (write) {
        // A write beyond the end fills the gap with zeros: 4 bytes at offset 16 of a 10-byte file
        // make it 20 bytes long, with bytes 10 to 15 zero.
        if (data->size() < offset + length) data->resize(offset + length);
        for (uint32_t i = 0; i < length; ++i) (*data)[offset + i] = ld8(buffer + i);
        info = length;
      } else if (offset >= data->size()) {
        status = NtStatus::kEndOfFile;
      } else {
        // A read across the end is cut short: 64 bytes at offset 80 of a 100-byte file give 20.
        info = static_cast<uint32_t>(std::min<uint64_t>(length, data->size() - offset));
        for (uint32_t i = 0; i < info; ++i) st8(buffer + i, (*data)[offset + i]);
      }
    }
    // The data has already moved; just the final status is held back. Errors are reported at once
    // even while transfers pend.
    if (d.transfers_pend && !NtStatus::is_error(status)) {
      st32(iosb + IoStatusBlock::kStatus, NtStatus::kPending);
      st32(iosb + IoStatusBlock::kInformation, info);
      d.pending_blocks.push_back(iosb);
      return NtStatus::kPending;
    }
    st32(iosb + IoStatusBlock::kStatus, status);
    st32(iosb + IoStatusBlock::kInformation, info);
    return status;
  }

  // Registers a fake for each export. The handlers take their arguments from the guest stack and
  // answer in eax; those that need the drive capture this, so switches set later in a test still
  // take effect.
  void install() {
    using G = GuestContext;
    fakes_[XapiKernel::kNtCreateFile] =
        &kernel_export(XapiKernel::kNtCreateFile, "NtCreateFile", 36)
             .does([this](G& g, const FakeCall& k) {
               g.g_eax = open(arg(k, 0), arg(k, 2), arg(k, 3), arg(k, 7), arg(k, 8));
             });
    fakes_[XapiKernel::kNtOpenFile] =
        &kernel_export(XapiKernel::kNtOpenFile, "NtOpenFile", 24)
             .does([this](G& g, const FakeCall& k) {
               // This export has no disposition argument; the fixed kOpen means it never creates
               // anything.
               g.g_eax = open(arg(k, 0), arg(k, 2), arg(k, 3), NtFile::kOpen, arg(k, 5));
             });
    fakes_[XapiKernel::kNtClose] =
        &kernel_export(XapiKernel::kNtClose, "NtClose", 4).does([this](G& g, const FakeCall& k) {
          // erase() returns the number removed, so closing a handle twice gives the invalid-handle
          // status.
          g.g_eax =
              drive_.handles.erase(arg(k, 0)) != 0 ? NtStatus::kSuccess : NtStatus::kInvalidHandle;
        });
    fakes_[XapiKernel::kNtReadFile] =
        &kernel_export(XapiKernel::kNtReadFile, "NtReadFile", 32)
             .does([this](G& g, const FakeCall& k) { g.g_eax = transfer(k, false); });
    fakes_[XapiKernel::kNtWriteFile] =
        &kernel_export(XapiKernel::kNtWriteFile, "NtWriteFile", 32)
             .does([this](G& g, const FakeCall& k) { g.g_eax = transfer(k, true); });
    fakes_[XapiKernel::kNtQueryDirectoryFile] =
        &kernel_export(XapiKernel::kNtQueryDirectoryFile, "NtQueryDirectoryFile", 40)
             .does([this](G& g, const FakeCall& k) {
               auto it = drive_.handles.find(arg(k, 0));
               if (it == drive_.handles.end()) {
                 g.g_eax = NtStatus::kInvalidHandle;
                 return;
               }
               // The restart flag is a single byte, so the rest of its stack word is ignored.
               if (arg(k, 9) & 0xFF) it->second.next = 0;
               // The listing is rebuilt for each call and yields one entry at a time. Adding or
               // removing entries between calls can therefore shift what the saved index points
               // to.
               const auto list = drive_.children(it->second.key);
               const uint32_t iosb = arg(k, 4), record = arg(k, 5);
               if (it->second.next >= list.size()) {
                 st32(iosb, NtStatus::kNoMoreFiles);
                 g.g_eax = NtStatus::kNoMoreFiles;
                 return;
               }
               const FakeSaveDrive::Node& n = drive_.nodes.at(list[it->second.next++]);
               // Clears the fixed part up to the name, so fields not set below read as zero rather
               // than as old memory.
               for (uint32_t i = 0; i < FileDirectoryInfo::kName; i += 4) st32(record + i, 0);
               st32(record + FileDirectoryInfo::kAttributes,
                    n.dir ? XapiFile::kAttributeDirectory : XapiFile::kAttributeNormal);
               // One byte a character, and no terminator is written after the name; the reader
               // must use this length.
               st32(record + FileDirectoryInfo::kNameLength, static_cast<uint32_t>(n.name.size()));
               store64(record + FileDirectoryInfo::kEndOfFile, n.data.size());
               for (size_t i = 0; i < n.name.size(); ++i)
                 st8(record + FileDirectoryInfo::kName + static_cast<uint32_t>(i),
                     static_cast<uint8_t>(n.name[i]));
               st32(iosb, NtStatus::kSuccess);
               g.g_eax = NtStatus::kSuccess;
             });
    fakes_[XapiKernel::kNtQueryInformationFile] =
        &kernel_export(XapiKernel::kNtQueryInformationFile, "NtQueryInformationFile", 20)
             .does([this](G& g, const FakeCall& k) {
               auto it = drive_.handles.find(arg(k, 0));
               std::vector<uint8_t>* data =
                   it == drive_.handles.end() ? nullptr : drive_.file(it->second.key);
               // A directory's handle ends up here too, since file() gives null for it.
               if (data == nullptr || arg(k, 4) != NtFile::kStandardInformation) {
                 g.g_eax = NtStatus::kInvalidHandle;
                 return;
               }
               const uint32_t record = arg(k, 2);
               store64(record + FileStandardInfo::kAllocationSize, data->size());
               store64(record + FileStandardInfo::kEndOfFile, data->size());
               // One link, then the delete-pending and directory flags clear.
               st32(record + 16, 1);
               st32(record + 20, 0);
               g.g_eax = NtStatus::kSuccess;
             });
    fakes_[XapiKernel::kNtQueryVolumeInformationFile] =
        &kernel_export(XapiKernel::kNtQueryVolumeInformationFile, "NtQueryVolumeInformationFile",
                       20)
             .does([this](G& g, const FakeCall& k) {
               if (drive_.volume_fails || drive_.handles.count(arg(k, 0)) == 0 ||
                   arg(k, 4) != NtFile::kFsSizeInformation) {
                 g.g_eax = 0xC0000001u;
                 return;
               }
               const uint32_t record = arg(k, 2);
               store64(record + FsSizeInfo::kTotalUnits, drive_.total_units);
               store64(record + FsSizeInfo::kAvailableUnits, drive_.free_units);
               st32(record + FsSizeInfo::kSectorsPerUnit, 32);
               st32(record + FsSizeInfo::kBytesPerSector, 512);
               g.g_eax = NtStatus::kSuccess;
             });
    fakes_[XapiKernel::kNtAllocateVirtualMemory] =
        &kernel_export(XapiKernel::kNtAllocateVirtualMemory, "NtAllocateVirtualMemory", 20)
             .does([this](G& g, const FakeCall& k) {
               // Rounds up to whole pages: 0x1001 becomes 0x2000, while 0x1000 stays. The base the
               // caller asks for isn't read.
               const uint32_t size = (ld32(arg(k, 2)) + 0xFFF) & ~0xFFFu;
               if (drive_.allocation_fails || drive_.next_page + size > FakeSaveDrive::kPagesEnd) {
                 g.g_eax = 0xC0000017u;
                 return;
               }
               const uint32_t base = drive_.next_page;
               drive_.next_page += size;
               // Filled with a non-zero pattern so that code counting on cleared memory shows up
               // in tests.
               for (uint32_t i = 0; i < size; i += 4) st32(base + i, 0x5A5A5A5Au);
               drive_.live_pages.insert(base);
               // Both arguments are in and out: the caller gets the chosen base and the rounded
               // size back.
               st32(arg(k, 0), base);
               st32(arg(k, 2), size);
               g.g_eax = NtStatus::kSuccess;
             });
    fakes_[XapiKernel::kNtFreeVirtualMemory] =
        &kernel_export(XapiKernel::kNtFreeVirtualMemory, "NtFreeVirtualMemory", 12)
             .does([this](G& g, const FakeCall& k) {
               // Only the exact base of an allocation counts as live; an address inside one is
               // recorded as a bad free.
               const uint32_t base = ld32(arg(k, 0));
               if (drive_.live_pages.erase(base) == 0) drive_.bad_frees.push_back(base);
               g.g_eax = NtStatus::kSuccess;
             });
    // The stand-in digest: two 64-bit FNV-1a lanes and the length.
    fakes_[XapiKernel::kXcSHAInit] =
        &kernel_export(XapiKernel::kXcSHAInit, "XcSHAInit", 4).does([](G&, const FakeCall& k) {
          // The context is 20 bytes, two 8-byte lanes and a 4-byte count, the same size as the
          // digest.
          store64(arg(k, 0), 0xCBF29CE484222325ull);
          store64(arg(k, 0) + 8, 0x84222325CBF29CE4ull);
          st32(arg(k, 0) + 16, 0);
        });
    fakes_[XapiKernel::kXcSHAUpdate] =
        &kernel_export(XapiKernel::kXcSHAUpdate, "XcSHAUpdate", 12).does([](G&, const FakeCall& k) {
          const uint32_t ctx = arg(k, 0);
          uint64_t a = load64(ctx), b = load64(ctx + 8);
          // The lanes are carried in the context, so hashing data in several pieces gives the same
          // result as in one call.
          for (uint32_t i = 0; i < arg(k, 2); ++i) {
            a = (a ^ ld8(arg(k, 1) + i)) * 0x100000001B3ull;
            b = (b ^ ld8(arg(k, 1) + i)) * 0x100000001B3ull + 1;
          }
          store64(ctx, a);
          store64(ctx + 8, b);
          st32(ctx + 16, ld32(ctx + 16) + arg(k, 2));
        });
    fakes_[XapiKernel::kXcSHAFinal] =
        &kernel_export(XapiKernel::kXcSHAFinal, "XcSHAFinal", 8).does([](G&, const FakeCall& k) {
          // No finishing step: the digest is the context copied as it stands.
          for (uint32_t i = 0; i < 20; i += 4) st32(arg(k, 1) + i, ld32(arg(k, 0) + i));
        });
    fakes_[XapiKernel::kXcHMAC] =
        &kernel_export(XapiKernel::kXcHMAC, "XcHMAC", 28).does([](G&, const FakeCall& k) {
          uint64_t a = 0xCBF29CE484222325ull, b = 0x1234567887654321ull;
          // Three pointer and length pairs, the key first and then two runs of data, go through
          // the lanes as one stream. A null pointer skips its pair whatever the length says.
          for (int part = 0; part < 3; ++part) {
            const uint32_t p = arg(k, 2 * part), n = arg(k, 2 * part + 1);
            for (uint32_t i = 0; p != 0 && i < n; ++i) {
              a = (a ^ ld8(p + i)) * 0x100000001B3ull;
              b = (b ^ ld8(p + i)) * 0x100000001B3ull + 7;
            }
          }
          store64(arg(k, 6), a);
          store64(arg(k, 6) + 8, b);
          // The last 4 bytes are the low half of the two lanes combined, which completes the 20.
          st32(arg(k, 6) + 16, static_cast<uint32_t>(a ^ b));
        });
    // The signature key: a data export, its slot holding the key's address.
    kernel_import_slot_record(XapiKernel::kXboxSignatureKey,
                              kSlots + 4 * XapiKernel::kXboxSignatureKey);
    st32(kSlots + 4 * XapiKernel::kXboxSignatureKey, kSignatureKey);
    // Fixed bytes, 0xA0 to 0xAF, so a signature comes out the same in every run.
    for (uint32_t i = 0; i < 16; ++i) st8(kSignatureKey + i, static_cast<uint8_t>(0xA0 + i));
  }

  FakeSaveDrive drive_;
  // Filled by install(); the map doesn't own the fakes, it points at the objects that fake()
  // returned.
  std::map<uint32_t, FakeGuestFunction*> fakes_;
};
