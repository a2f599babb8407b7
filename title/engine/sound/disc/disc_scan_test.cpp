/*
 * Runs the disc scan against a disc held in maps and checks the table, the counts and the handles
 * it leaves behind. The tests list files and subdirectories first; the fakes installed by the
 * fixture then answer the find, open, sort-key and close calls from those maps and note what was
 * asked. Results are read back from the scan's globals in guest memory. Directory keys end in the
 * separator, because the scan's path buffer does too and the fakes look paths up exactly as they
 * arrive.
 */
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/platform/xapi_find.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/platform.h"

namespace disc_scan_test {

namespace a = guest_addr;
namespace d = guest_data;

// A fake disc: directories listed in order, each entry a name and whether it is a directory;
// every file has a sort key, or none when it does not open.
class DiscScanTest : public GuestTest {
 protected:
  struct Entry {
    std::string name;
    bool dir;
  };
  void SetUp() override {
    GuestTest::SetUp();
    // The title's formats: the pattern of a directory, a file's full path and the number.
    guest_write_string(d::TextDiscScanPattern, "%s*");
    guest_write_string(d::TextDiscScanFilePath, "%s%s");
    guest_write_string(d::TextDiscScanNumber, "TRACK%d");
    guest_write_string(d::TextPathDelimiters, "\\");
    // The pops values are the argument bytes a stdcall callee removes: two arguments here make 8,
    // the seven of the file open make 28.
    find_first_ = &fake(a::Xapi_FindFirstFileA, "FindFirst").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          std::string pattern = guest_string(k.args[0]);
          patterns_.push_back(pattern);
          // What remains, such as "d:\music\" from "d:\music\*", is the form in which file() and
          // subdir() key the listing.
          pattern.pop_back();  // the '*'
          auto it = disc_.find(pattern);
          // A missing directory and an empty one both answer with the invalid handle, so the scan
          // neither loops nor closes a search.
          if (it == disc_.end() || it->second.empty()) {
            g.g_eax = 0xFFFFFFFF;
            return;
          }
          const uint32_t h = next_handle_++;
          // The position is stored per handle, so the search of a subdirectory leaves its parent's
          // search where it was.
          open_[h] = {pattern, 0};
          fill(k.args[1], it->second[0]);
          g.g_eax = h;
        });
    find_next_ = &fake(a::Xapi_FindNextFileA, "FindNext").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          // Bound by reference, so the increment below is kept for the next call; a handle that
          // was not given out makes at() throw.
          auto& [dir, at] = open_.at(k.args[0]);
          const auto& list = disc_.at(dir);
          if (++at >= list.size()) {
            g.g_eax = 0;
            return;
          }
          fill(k.args[1], list[at]);
          g.g_eax = 1;
        });
    create_ = &fake(a::Xapi_CreateFileA, "CreateFile").pops(28).does(
        [this](GuestContext& g, const FakeCall& k) {
          const std::string path = guest_string(k.args[0]);
          // Noted before the lookup, so paths that fail to open are in the list as well.
          opened_.push_back(path);
          auto it = keys_.find(path);
          if (it == keys_.end()) {
            g.g_eax = 0xFFFFFFFF;
            return;
          }
          // File handles count up from 0x800 and search handles from 0x100, which lets closed_
          // tell the two apart.
          file_keys_[next_file_] = it->second;
          g.g_eax = next_file_++;
        });
    fake(a::Xapi_GetPhysicalSortKey, "SortKey").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = file_keys_.at(k.args[0]); });
    // One fake takes both kinds of handle, since the scan closes files and searches through the
    // same function.
    close_ = &fake(a::Xapi_CloseHandle, "Close").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          closed_.push_back(k.args[0]);
          g.g_eax = 1;
        });
  }
  void fill(uint32_t record, const Entry& e) {
    // Fills the record with a non-zero pattern first, so a read of a field other than the two set
    // below shows up as 0xCCCCCCCC and not as a harmless zero.
    guest_fill32(record, 0xCCCCCCCC, XapiFindData::kSize / 4);
    // 0x10 is the bit the scan tests for a directory; 0x80 leaves it clear.
    st32(record + XapiFindData::kAttributes, e.dir ? 0x10 : 0x80);
    guest_write_string(record + XapiFindData::kFileName, e.name);
  }
  // A file with its sort key (or, with no key, one that does not open).
  void file(const std::string& dir, const std::string& name, int64_t key = -1) {
    disc_[dir].push_back({name, false});
    // Without a key the path stays out of keys_, and the open fake then answers with the invalid
    // handle.
    if (key >= 0) keys_[dir + name] = static_cast<uint32_t>(key);
  }
  // Adds the name to the parent's listing alone; the contents need file() calls with the longer
  // path, such as "d:\music\".
  void subdir(const std::string& dir, const std::string& name) {
    disc_[dir].push_back({name, true});
  }
  // Reads the entries in table order, with the number as signed so that "no number" compares as
  // -1.
  std::vector<std::pair<int32_t, uint32_t>> table() {
    std::vector<std::pair<int32_t, uint32_t>> out;
    for (uint32_t i = 0; i < ld32(d::DiscScanCount); ++i) {
      const uint32_t e = d::DiscScanTable + i * DiscScanEntry::kSize;
      out.push_back({static_cast<int32_t>(ld32(e + DiscScanEntry::kNumber)),
                     ld32(e + DiscScanEntry::kSortKey)});
    }
    return out;
  }

  std::map<std::string, std::vector<Entry>> disc_;
  std::map<std::string, uint32_t> keys_;
  // Search handle to the directory and the index of the entry last handed out.
  std::map<uint32_t, std::pair<std::string, size_t>> open_;
  std::map<uint32_t, uint32_t> file_keys_;
  std::vector<std::string> patterns_, opened_;
  std::vector<uint32_t> closed_;
  uint32_t next_handle_ = 0x100;
  uint32_t next_file_ = 0x800;
  FakeGuestFunction* find_first_ = nullptr;
  FakeGuestFunction* find_next_ = nullptr;
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* close_ = nullptr;
};

TEST_F(DiscScanTest, ScansTheDiscRecursivelyAndSortsByKey) {
  file("d:\\", "default.xbe", 10);
  subdir("d:\\", "music");
  file("d:\\music\\", "track02.wma", 500);
  file("d:\\music\\", "track01.wma", 400);
  subdir("d:\\music\\", "deep");
  file("d:\\music\\deep\\", "x.bin", 600);
  file("d:\\music\\", "broken.wma");  // does not open: no entry
  file("d:\\", "track03.wma", 700);
  // Stale values in both counts, so the results below also prove that the scan resets them.
  st32(d::DiscScanCount, 77);
  st32(d::DiscScanNumbered, 77);

  // The scan does not read the this pointer, so its value has no effect here.
  EXPECT_EQ(call_this(DiscReadScheduler_ScanDisc, 0x600000u), 0);
  EXPECT_EQ(patterns_, (std::vector<std::string>{"d:\\*", "d:\\music\\*", "d:\\music\\deep\\*"}));
  EXPECT_EQ(opened_, (std::vector<std::string>{"d:\\default.xbe", "d:\\music\\track02.wma",
                                               "d:\\music\\track01.wma", "d:\\music\\deep\\x.bin",
                                               "d:\\music\\broken.wma", "d:\\track03.wma"}));
  const FakeCall& open = create_->call(0);
  EXPECT_EQ(std::vector<uint32_t>(open.args + 1, open.args + 7),
            (std::vector<uint32_t>{0x80000000, 1, 0, 3, 0x20000000, 0}));
  EXPECT_EQ(table(), (std::vector<std::pair<int32_t, uint32_t>>{
                         {-1, 10}, {1, 400}, {2, 500}, {-1, 600}, {3, 700}}));
  EXPECT_EQ(ld32(d::DiscScanCount), 5u);
  // Three numbered entries; the first run (1, 2) ends at the unnumbered entry after it.
  EXPECT_EQ(ld32(d::DiscScanNumbered), 1u);
  EXPECT_EQ(guest_string(d::DiscScanPath), "d:\\") << "the path is cut back after each directory";
  // Every file opened is closed, and every search handle.
  EXPECT_EQ(closed_, (std::vector<uint32_t>{0x800, 0x801, 0x802, 0x803, 0x102, 0x101, 0x804,
                                            0x100}));
}

struct OrderCase {
  std::vector<std::pair<const char*, uint32_t>> files;  // name and sort key
  uint32_t numbered_left;
};

// In the third case the numbers by key are 1, 3, 2, 4. The count starts at 4 and drops to 3, 2 and
// then 1 at the entry numbered 2, which is below 3 and ends the run, so 1 is left.
TEST_F(DiscScanTest, OrderingTestCountsWhatIsLeftPastTheFirstRun) {
  const OrderCase cases[] = {
      {{{"TRACK1", 1}, {"TRACK2", 2}, {"TRACK3", 3}}, 0},              // all in order
      {{{"TRACK1", 1}, {"TRACK3", 2}, {"TRACK2", 3}}, 0},              // the drop is counted too
      {{{"TRACK1", 1}, {"TRACK3", 2}, {"TRACK2", 3}, {"TRACK4", 4}}, 1},
      {{{"A", 1}, {"TRACK5", 2}, {"B", 3}, {"TRACK6", 4}}, 1},         // stops at the unnumbered
      {{{"A", 1}, {"B", 2}}, 0},                                       // nothing numbered
      {{{"TRACK9", 5}, {"TRACK8", 1}, {"TRACK7", 3}}, 1},  // by key: 8, 7, 9
  };
  for (const OrderCase& k : cases) {
    // Only the listing and keys need clearing: handles keep counting up, so old entries in the
    // handle maps are not met again.
    disc_.clear();
    keys_.clear();
    for (const auto& [name, key] : k.files) file("d:\\", name, key);
    call_this(DiscReadScheduler_ScanDisc, 0x600000u);
    EXPECT_EQ(ld32(d::DiscScanNumbered), k.numbered_left) << k.files.size() << k.files[0].first;
  }
}

// "track12.wma" becomes "TRACK12.WMA" and gives 12, the number ending at the dot. "TRACK-4" gives
// -4, which is distinct from the -1 that marks a file without a number.
TEST_F(DiscScanTest, NamesAreUpperCasedBeforeTheirNumberIsRead) {
  file("d:\\", "track12.wma", 5);
  file("d:\\", "Track-4", 6);
  call_this(DiscReadScheduler_ScanDisc, 0x600000u);
  EXPECT_EQ(table(), (std::vector<std::pair<int32_t, uint32_t>>{{12, 5}, {-4, 6}}));
}

TEST_F(DiscScanTest, AFullTableStopsTheScan) {
  // A directory reached with 255 entries recorded is not listed; at 254 it is.
  subdir("d:\\", "more");
  file("d:\\more\\", "a", 1);
  guest_write_string(d::DiscScanPath, "d:\\");
  for (uint32_t count : {255u, 254u}) {
    patterns_.clear();
    // The directory scan is called directly because the whole-disc scan would set this count back
    // to 0. The limit is a strict "above 254", so 254 still lists the directory and its one file
    // brings the count to 255.
    st32(d::DiscScanCount, count);
    guest_write_string(d::DiscScanPath, "d:\\more\\");
    EXPECT_EQ(call_std(DiscScan_Directory), 0);
    EXPECT_EQ(patterns_.size(), count == 255 ? 0u : 1u) << count;
  }
  EXPECT_EQ(ld32(d::DiscScanCount), 255u);
}

TEST_F(DiscScanTest, OneDirectoryCannotWritePastTheTable) {
  // "F0" to "F299" do not match the number format, so the number keeps its preset -1. Keys rise
  // with the index, so the last entry that fits, the 256th, has key 1000 + 255 = 1255.
  for (uint32_t i = 0; i < 300; ++i) file("d:\\", "F" + std::to_string(i), 1000 + i);
  call_this(DiscReadScheduler_ScanDisc, 0x600000u);
  EXPECT_EQ(ld32(d::DiscScanCount), 256u);
  EXPECT_EQ(ld32(d::DiscScanNumbered), 0u);
  EXPECT_EQ(table().back(), (std::pair<int32_t, uint32_t>{-1, 1255}));
  EXPECT_EQ(opened_.size(), 300u) << "every file is still opened and closed";
}

TEST_F(DiscScanTest, AnEmptyOrMissingDiscRecordsNothing) {
  call_this(DiscReadScheduler_ScanDisc, 0x600000u);
  EXPECT_EQ(ld32(d::DiscScanCount), 0u);
  EXPECT_EQ(ld32(d::DiscScanNumbered), 0u);
  EXPECT_TRUE(closed_.empty()) << "no search handle to close";
}

}  // namespace disc_scan_test
