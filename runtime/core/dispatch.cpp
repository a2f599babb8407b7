#include "runtime/core/dispatch.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/env_switches.h"
#include "runtime/core/fnv1a.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/process_end.h"

IcallCodeRange icall_code_range = {0, 0};
IcallRecentRing icall_recent_ring = {};
std::atomic<uint64_t> dispatch_skipped_calls{0};

GuestFn* dispatch_flat_table = nullptr;
namespace {
// The index without entries: two buckets of free slots.
constexpr DispatchBucket kFreeBucket = {
    {kDispatchIndexFree, kDispatchIndexFree, kDispatchIndexFree, kDispatchIndexFree,
     kDispatchIndexFree, kDispatchIndexFree, kDispatchIndexFree, kDispatchIndexFree},
    {}};
constexpr DispatchBucket kNoBuckets[2] = {kFreeBucket, kFreeBucket};
constexpr DispatchIndex kNoIndex = {kNoBuckets, 31, 1, false};
}  // namespace

DispatchIndex dispatch_index = kNoIndex;

// The point the index's function distances are measured from.
void dispatch_index_base() {}

// The synthetic addresses of unplaced functions share no address with the guest layout's windows
// or the kernel thunks.
static_assert(kUnplacedBase >= kLayoutTiledBase + kLayoutContigSize &&
                  kUnplacedEnd <= kLayoutNv2aBase && kUnplacedEnd <= kKernelThunkBase,
              "unplaced callback addresses overlap another range");

namespace {

const DispatchEntry* s_entries = nullptr;
size_t s_count = 0;
const UnplacedEntry* s_unplaced = nullptr;
size_t s_unplaced_count = 0;
GuestFn s_kernel_entry = nullptr;

std::atomic<uint32_t> s_unimpl_count{0};

bool is_power_of_ten(uint64_t n) {
  if (n == 0) return false;
  while (n % 10 == 0) n /= 10;
  return n == 1;
}

}  // namespace

void dispatch_set_table(const DispatchEntry* entries, size_t count) {
  std::free(dispatch_flat_table);
  dispatch_flat_table = nullptr;
  if (dispatch_index.buckets != kNoBuckets) delete[] dispatch_index.buckets;
  dispatch_index = kNoIndex;
  s_entries = entries;
  s_count = count;
}

const DispatchEntry* dispatch_table(size_t* count) {
  if (count != nullptr) *count = s_count;
  return s_entries;
}

void dispatch_set_unplaced(const UnplacedEntry* entries, size_t count) {
  s_unplaced = entries;
  s_unplaced_count = count;
}

const UnplacedEntry* dispatch_unplaced(size_t* count) {
  if (count != nullptr) *count = s_unplaced_count;
  return s_unplaced;
}

namespace {

// The place of a name in the table of unplaced functions, or the table's count when it has none.
size_t unplaced_index(const char* name) {
  size_t lo = 0;
  size_t hi = s_unplaced_count;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    int d = std::strcmp(s_unplaced[mid].name, name);
    if (d == 0) return mid;
    if (d < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return s_unplaced_count;
}

}  // namespace

GuestFn dispatch_lookup_unplaced(const char* name) {
  size_t i = unplaced_index(name);
  return i < s_unplaced_count ? s_unplaced[i].fn : nullptr;
}

uint32_t unplaced_guest_address(const char* name) {
  size_t i = unplaced_index(name);
  return i < s_unplaced_count ? kUnplacedBase + 4 * static_cast<uint32_t>(i) : 0;
}

GuestFn unplaced_target(uint32_t guest) {
  uint32_t d = guest - kUnplacedBase;
  if (guest < kUnplacedBase || guest >= kUnplacedEnd || d % 4 != 0 || d / 4 >= s_unplaced_count) {
    return nullptr;
  }
  return s_unplaced[d / 4].fn;
}

namespace {

// The index of the installed table (see DispatchIndex). An entry at the free-slot mark, without a
// function, or whose function lies more than 2 GB from the base is left out: the index is then
// not complete and the flat table or the search answers for what it does not hold.
void build_index() {
  uint32_t bits = 1;  // buckets of eight, at most about half full: rarely a second bucket
  while ((size_t{8} << bits) < 2 * s_count) ++bits;
  if (bits > 27) return;
  const uint32_t count = 1u << bits;
  auto* buckets = new (std::nothrow) DispatchBucket[count];
  if (buckets == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) buckets[i] = kFreeBucket;
  const intptr_t base = reinterpret_cast<intptr_t>(&dispatch_index_base);
  const uint32_t shift = 32 - bits;
  bool complete = true;
  for (size_t e = 0; e < s_count; ++e) {
    const uint32_t guest = s_entries[e].guest;
    const intptr_t distance = reinterpret_cast<intptr_t>(s_entries[e].fn) - base;
    if (guest == kDispatchIndexFree || s_entries[e].fn == nullptr || distance < INT32_MIN ||
        distance > INT32_MAX) {
      complete = false;
      continue;
    }
    // The first free slot from the hashed bucket on; the table is at most half full.
    for (uint32_t i = dispatch_index_hash(guest, shift);; i = (i + 1) & (count - 1)) {
      DispatchBucket& b = buckets[i];
      int k = 0;
      while (k < 8 && b.guest[k] != kDispatchIndexFree) ++k;
      if (k < 8) {
        b.guest[k] = guest;
        b.distance[k] = static_cast<int32_t>(distance);
        break;
      }
    }
  }
  dispatch_index = {buckets, shift, count - 1, complete};
}

}  // namespace

bool dispatch_build_flat_table() {
  if (dispatch_flat_table != nullptr) return true;
  if (dispatch_index.buckets == kNoBuckets) build_index();
  auto* flat = static_cast<GuestFn*>(std::calloc(kDispatchFlatCount, sizeof(GuestFn)));
  if (flat == nullptr) return false;
  for (size_t i = 0; i < s_count; ++i) {
    uint32_t index = s_entries[i].guest - kDispatchFirst;
    if (index < kDispatchFlatCount) flat[index] = s_entries[i].fn;
  }
  dispatch_flat_table = flat;
  return true;
}

namespace {

// The installed table with the image's bindings entered (see dispatch_bind_image). Never
// destroyed: guest threads (the timer thread's interrupt routines among them) look functions up
// in it until the process ends, also while the exit handlers run.
std::vector<DispatchEntry>& s_bound_table = *new std::vector<DispatchEntry>;

// The slots of a binding as the slot list writes them: "26", "2|3|4".
std::string binding_slots(const ImageBinding& b) {
  std::string text;
  for (uint32_t k = 0; k < b.slot_count; ++k) {
    if (k != 0) text += '|';
    text += std::to_string(b.slots[k]);
  }
  return text;
}

std::string word_text(uint32_t word) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", word);
  return text;
}

void report_binding(const ImageBinding& b, uint32_t table, const std::string& why) {
  std::fprintf(stderr, "[BIND] %s (slot %s of the table at 0x%08X): %s; not bound\n", b.name,
               binding_slots(b).c_str(), table, why.c_str());
}

// The guest memory of the loaded image, whose words the bindings read.
struct LoadedImage {
  uint32_t lo, hi;
  bool holds(uint64_t word_address) const { return lo <= word_address && word_address + 4 <= hi; }
};

// The table a rule finds: the one of its tables whose anchor slot holds the anchor. With none or
// several the rule is reported, once, and 0 is the answer; `uses` is the number of bindings that
// are then not made.
uint32_t find_rule_table(const ImageTableRule& r, size_t uses, const LoadedImage& image) {
  std::vector<uint32_t> matches;
  for (uint32_t k = 0; k < r.table_count; ++k) {
    const uint64_t at = uint64_t{r.tables[k]} + 4 * uint64_t{r.anchor_slot};
    if (!image.holds(at)) {
      std::fprintf(stderr, "[BIND] %s: the table at 0x%08X lies outside the loaded image\n", r.name,
                   r.tables[k]);
    } else if (ld32(static_cast<uint32_t>(at)) == r.anchor_word) {
      matches.push_back(r.tables[k]);
    }
  }
  if (matches.size() == 1) return matches[0];
  std::string why;
  if (r.table_count == 1) {
    const uint64_t at = uint64_t{r.tables[0]} + 4 * uint64_t{r.anchor_slot};
    why = "slot " + std::to_string(r.anchor_slot) + " of the table at " + word_text(r.tables[0]) +
          (image.holds(at) ? " holds " + word_text(ld32(static_cast<uint32_t>(at))) + "," : "") +
          " not " + word_text(r.anchor_word);
  } else if (matches.empty()) {
    why = "none of its " + std::to_string(r.table_count) + " tables holds " +
          word_text(r.anchor_word) + " in slot " + std::to_string(r.anchor_slot);
  } else {
    why = std::to_string(matches.size()) + " of its " + std::to_string(r.table_count) +
          " tables hold " + word_text(r.anchor_word) + " in slot " + std::to_string(r.anchor_slot) +
          " (";
    for (size_t k = 0; k < matches.size(); ++k) why += (k != 0 ? ", " : "") + word_text(matches[k]);
    why += ")";
  }
  std::fprintf(stderr, "[BIND] %s: %s; %zu binding%s not made\n", r.name, why.c_str(), uses,
               uses == 1 ? "" : "s");
  return 0;
}

// Where the table a rule found ends: the start of the next table the symbol lists know of, 0 where
// none follows or the rule gives no ends (a known table with an anchor).
uint32_t found_table_end(const ImageTableRule& r, uint32_t table) {
  if (r.table_ends == nullptr) return 0;
  for (uint32_t k = 0; k < r.table_count; ++k) {
    if (r.tables[k] == table) return r.table_ends[k];
  }
  return 0;
}

}  // namespace

size_t dispatch_bind_image(const ImageBinding* bindings, size_t count, uint32_t image_lo,
                           uint32_t image_hi) {
  const IcallCodeRange range = icall_code_range;
  const LoadedImage image{image_lo, image_hi};
  // The table of each binding: its own, or the one its rule finds (each rule looked at once).
  std::vector<std::pair<const ImageTableRule*, uint32_t>> found;
  auto rule_table = [&](const ImageTableRule* r) {
    for (const auto& f : found) {
      if (f.first == r) return f.second;
    }
    size_t uses = 0;
    for (size_t i = 0; i < count; ++i) uses += bindings[i].rule == r ? 1 : 0;
    found.push_back({r, find_rule_table(*r, uses, image)});
    return found.back().second;
  };
  // The words of each binding's slots that could be its function: inside the title's code and no
  // entry of the table. A binding whose table is not there, or not inside the image, has none.
  std::vector<uint32_t> tables(count, 0);
  std::vector<bool> usable(count, false);
  std::vector<std::vector<uint32_t>> candidates(count);
  for (size_t i = 0; i < count; ++i) {
    const ImageBinding& b = bindings[i];
    const uint32_t table = b.rule != nullptr ? rule_table(b.rule) : b.table;
    if (b.rule != nullptr && table == 0) continue;  // the rule's report says why
    tables[i] = table;
    const uint32_t slots = b.slot_count < 8 ? b.slot_count : 8;
    // A found table ends where the next table the symbol lists know of starts: a slot beyond holds
    // a word of that table.
    const uint32_t end = b.rule != nullptr ? found_table_end(*b.rule, table) : 0;
    const uint16_t* beyond = std::find_if(b.slots, b.slots + slots, [&](uint16_t slot) {
      return end != 0 && uint64_t{table} + 4 * uint64_t{slot} + 4 > end;
    });
    if (beyond != b.slots + slots) {
      report_binding(b, table,
                     "slot " + std::to_string(*beyond) + " lies past the table's end, where the " +
                         "table at " + word_text(end) + " starts");
      continue;
    }
    bool inside = true;
    for (uint32_t k = 0; k < slots; ++k) {
      inside = inside && image.holds(uint64_t{table} + 4 * uint64_t{b.slots[k]});
    }
    if (!inside) {
      report_binding(b, table, "the table lies outside the loaded image");
      continue;
    }
    usable[i] = true;
    for (uint32_t k = 0; k < slots; ++k) {
      const uint32_t word = ld32(table + 4 * static_cast<uint32_t>(b.slots[k]));
      const bool in_code = range.hi != 0 && range.lo <= word && word < range.hi;
      if (in_code && dispatch_search(word) == nullptr) candidates[i].push_back(word);
      if (slots == 1 && !in_code) {
        report_binding(b, table, "the word " + word_text(word) + " lies outside the title's code");
      } else if (slots == 1 && dispatch_search(word) != nullptr) {
        report_binding(b, table,
                       "the word " + word_text(word) + " is already a placed function's address");
      }
    }
  }
  // Of several slots, a word that another function's single slot takes is given up. Those words
  // never change, so every row gives them up at once, before anything else.
  auto several = [&](size_t i) { return bindings[i].slot_count > 1; };
  for (size_t i = 0; i < count; ++i) {
    if (!several(i)) continue;
    std::vector<uint32_t>& mine = candidates[i];
    for (size_t j = 0; j < count; ++j) {
      if (several(j) || candidates[j].size() != 1 || bindings[j].fn == bindings[i].fn) continue;
      mine.erase(std::remove(mine.begin(), mine.end(), candidates[j][0]), mine.end());
    }
  }
  // Then, in rounds until nothing changes, each deciding on the words as the round before left
  // them: a row with more than one word left gives up those that another function's row of
  // several slots is left with alone, where it keeps one. A row that would keep none gives up
  // none (one by one it would give up all but one, which one by the order of the rows); its words
  // then bind neither it nor the rows left with them (below), so that the outcome is the same in
  // every order.
  for (bool changed = true; changed;) {
    changed = false;
    const std::vector<std::vector<uint32_t>> before = candidates;
    for (size_t i = 0; i < count; ++i) {
      if (!several(i) || before[i].size() < 2) continue;
      auto left_alone_to_another = [&](uint32_t word) {
        for (size_t j = 0; j < count; ++j) {
          if (several(j) && bindings[j].fn != bindings[i].fn && before[j].size() == 1 &&
              before[j][0] == word) {
            return true;
          }
        }
        return false;
      };
      std::vector<uint32_t> kept;
      for (uint32_t word : before[i]) {
        if (!left_alone_to_another(word)) kept.push_back(word);
      }
      if (!kept.empty() && kept.size() != before[i].size()) {
        candidates[i] = std::move(kept);
        changed = true;
      }
    }
  }
  std::vector<DispatchEntry> added;
  size_t functions = 0;
  size_t bound = 0;
  for (size_t i = 0; i < count; ++i) {
    const ImageBinding& b = bindings[i];
    bool first = true;  // the function's first binding decides for all of them
    for (size_t j = 0; j < i; ++j) first = first && bindings[j].fn != b.fn;
    if (!first) continue;
    ++functions;
    // Every binding of the function is looked at and reported, also after one has failed.
    uint32_t word = 0;
    size_t word_from = i;
    bool ok = true;
    for (size_t j = i; j < count; ++j) {
      if (bindings[j].fn != b.fn) continue;
      if (!usable[j]) {
        ok = false;  // reported already
        continue;
      }
      if (candidates[j].size() != 1) {
        if (bindings[j].slot_count > 1) {
          report_binding(bindings[j], tables[j],
                         candidates[j].empty()
                             ? "no slot holds a word of the title's code that nothing else answers"
                             : "several slots hold words that nothing else answers");
        }
        ok = false;
      } else if (word == 0) {
        word = candidates[j][0];
        word_from = j;
      } else if (candidates[j][0] != word) {
        report_binding(bindings[j], tables[j],
                       "its word " + word_text(candidates[j][0]) +
                           " differs from the function's other binding");
        ok = false;
      }
    }
    // A word that another function's row still holds binds neither: left with it alone, or among
    // several words it did not give up.
    for (size_t j = 0; j < count && word != 0; ++j) {
      const std::vector<uint32_t>& theirs = candidates[j];
      if (bindings[j].fn == b.fn || std::find(theirs.begin(), theirs.end(), word) == theirs.end())
        continue;
      report_binding(bindings[word_from], tables[word_from],
                     theirs.size() == 1
                         ? "the word " + word_text(word) + " binds another function too"
                         : "another function's slots are left with the word " + word_text(word) +
                               " too");
      ok = false;
      break;
    }
    if (!ok) continue;
    added.push_back({word, 0, b.fn});
    ++bound;
  }
  std::fprintf(stderr, "[BIND] image bindings: %zu of %zu functions bound\n", bound, functions);
  std::fflush(stderr);
  if (added.empty()) return 0;
  std::vector<DispatchEntry> merged(s_entries, s_entries + s_count);
  merged.insert(merged.end(), added.begin(), added.end());
  std::sort(merged.begin(), merged.end(),
            [](const DispatchEntry& a, const DispatchEntry& b) { return a.guest < b.guest; });
  dispatch_set_table(merged.data(), merged.size());
  s_bound_table = std::move(merged);  // the data stays where the table points
  return bound;
}

GuestFn dispatch_search(uint32_t guest) {
  size_t lo = 0;
  size_t hi = s_count;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    uint32_t at = s_entries[mid].guest;
    if (at == guest) return s_entries[mid].fn;
    if (at < guest) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return nullptr;
}

namespace {

// Whether a target can be no code: outside the title's code (0 among them), not a kernel thunk,
// not an unplaced function. Without a known code range nothing is.
bool icall_target_is_wild(uint32_t t) {
  const IcallCodeRange range = icall_code_range;
  return !(t >= kUnplacedBase || range.hi == 0 || (range.lo <= t && t < range.hi));
}

// Every step of the indirect-call sequence, for every kind of target.
[[gnu::noinline]] bool icall_sequence_whole(GuestContext& c, uint32_t ret, uint32_t t) {
  // The target is looked up first: its cache line is on its way while the return address is
  // pushed and the target noted (the order of these steps is invisible to the guest).
  const bool wild = icall_target_is_wild(t);
  const GuestFn fn = wild ? nullptr : icall_resolve(t);
  const uint32_t esp = c.g_esp;
  c.g_esp = esp - 4;
  st32(c.g_esp, ret);
  icall_note_target(t);
  if (wild) {
    icall_skip_wild_target(t, ret);
    c.g_eax = 0;
    c.g_esp = esp;
    return false;
  }
  if (fn == nullptr) {
    icall_report_unresolved(t, ret);
    c.g_eax = 0;
    c.g_esp = esp;
    return false;
  }
  fn();
  return true;
}

}  // namespace

void ijump_report(uint32_t t) {
  if (icall_target_is_wild(t)) {
    icall_skip_wild_target(t, 0);
  } else {
    icall_report_unresolved(t, 0);
  }
}

bool icall_sequence(GuestContext& c, uint32_t ret, uint32_t t) {
  // A target inside the range is never the index's free-slot mark (the range ends at or below it),
  // and the index is never absent (an empty one stands in), so no further test comes first. The
  // per-file local lookup that icall_resolve asks first answers nothing yet, so it is left out
  // here; once it answers, it belongs in front of the index.
  const IcallCodeRange range = icall_code_range;
  if (t - range.lo < range.hi - range.lo) [[likely]] {
    const DispatchBucket& b = dispatch_index.buckets[dispatch_index_hash(t, dispatch_index.shift)];
    const unsigned hits = dispatch_bucket_hits(b, t);
    if (hits != 0) [[likely]] {
      const GuestFn fn = dispatch_bucket_fn(b, hits);
      const uint32_t esp = c.g_esp - 4;
      c.g_esp = esp;
      st32(esp, ret);
      icall_note_target(t);
      fn();
      return true;
    }
  }
  return icall_sequence_whole(c, ret, t);
}

void kernel_call_entry_register(GuestFn entry) { s_kernel_entry = entry; }

GuestFn kernel_thunk_target(uint32_t guest) {
  uint32_t d = guest + 0x02000000u;  // 0xFE000000 wraps to 0
  if (d > kKernelThunkSlots * 4 - 1) return nullptr;
  guest_ctx().g_kernel_slot = static_cast<int32_t>(d / 4);
  return s_kernel_entry;
}

namespace {

// The targets of skipped calls, one table for the three reports. A slot is free while its key is
// 0; a thread claims it with one compare-exchange of the key and counts with one atomic add, so
// guest and device threads report at once without a lock, and exactly one of them prints each
// power of ten.
enum ReportKind : uint32_t { kReportUnresolved, kReportWild, kReportUnplaced, kReportKinds };

struct ReportSlot {
  // kKeyUsed | kind << 32 | target (a name's hash, or a null target's caller); 0 when free
  std::atomic<uint64_t> key;
  // The name that tells targets of one key apart, stored right after the claim: an unplaced
  // function's (kReportUnplaced), or the unplaced function that made a null call (kKeyNamedCaller)
  std::atomic<const char*> name;
  std::atomic<uint64_t> count;
  std::atomic<uint32_t> ret;  // the return address of the latest call that knew one
};
constexpr size_t kReportSlots = kSkippedCallTargets;
static_assert(kReportSlots == 1024, "the slot hash takes 10 bits");
constexpr uint64_t kKeyUsed = uint64_t{1} << 63;
constexpr uint64_t kKeyNullCaller = uint64_t{1} << 34;  // a null target, keyed by its caller
// A null target's caller that is an unplaced function: its return address is the site's number,
// the key holds the function's name hash too (bits 36 to 62), and the slot its name.
constexpr uint64_t kKeyNamedCaller = uint64_t{1} << 35;
constexpr int kKeyCallerHashShift = 36;
constexpr uint64_t kKeyCallerHashMask = (uint64_t{1} << 27) - 1;
ReportSlot s_report[kReportSlots];
// Calls of targets that found the table full, per report.
std::atomic<uint64_t> s_report_overflow[kReportKinds];
std::atomic<bool> s_report_full_said{false};
std::atomic<bool> s_report_exit_registered{false};
std::atomic<bool> s_report_summarised{false};

struct Counted {
  uint64_t count;  // the target's calls so far, or those of the targets not in the table
  bool in_table;
};

// The unplaced function that made a call with this return address, or null: a return address
// below the first guest function's is a site number, which only an unplaced function's sites are
// (site(n) = n), and the thread's context names the unplaced function that runs.
const char* unplaced_caller(uint32_t ret) {
  return ret != 0 && ret < kDispatchFirst ? guest_ctx().g_unplaced_fn : nullptr;
}

// Counts one skipped call of a target (an address, or for kReportUnplaced a name). A null
// target's calls are counted per caller: `caller` is the unplaced function that made it, or null.
Counted report_count(ReportKind kind, uint32_t target, const char* name, uint32_t ret,
                     const char* caller = nullptr) {
  constexpr auto r = std::memory_order_relaxed;
  dispatch_skipped_calls.fetch_add(1, r);
  if (!s_report_exit_registered.load(r) && !s_report_exit_registered.exchange(true)) {
    std::atexit(dispatch_report_summary);
  }
  if (kind == kReportUnplaced) target = fnv1a32(name, std::strlen(name));
  // A null target says nothing of where the call came from: its calls are counted per caller, so
  // that each site whose word is 0 has a count and a line of its own; the sites of unplaced
  // functions, numbered alike in each, by their function too.
  uint64_t site = target;
  if (target == 0 && kind != kReportUnplaced) {
    site = kKeyNullCaller | ret;
    if (caller != nullptr) {
      const uint64_t hash = fnv1a32(caller, std::strlen(caller)) & kKeyCallerHashMask;
      site |= kKeyNamedCaller | hash << kKeyCallerHashShift;
      name = caller;
    }
  }
  const uint64_t key = kKeyUsed | uint64_t{kind} << 32 | site;
  size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 54);  // 10 bits
  for (size_t probe = 0; probe < kReportSlots; ++probe, i = (i + 1) % kReportSlots) {
    ReportSlot& slot = s_report[i];
    uint64_t held = slot.key.load(std::memory_order_acquire);
    if (held == 0 && slot.key.compare_exchange_strong(held, key, std::memory_order_acq_rel)) {
      held = key;
      if (name != nullptr) slot.name.store(name, std::memory_order_release);
    }
    if (held != key) continue;
    if (name != nullptr) {
      // Another thread claimed the slot a moment ago and is about to store the name.
      const char* at;
      while ((at = slot.name.load(std::memory_order_acquire)) == nullptr) {
        std::this_thread::yield();
      }
      if (std::strcmp(at, name) != 0) continue;  // another name of the same hash
    }
    if (ret != 0) slot.ret.store(ret, r);
    return {slot.count.fetch_add(1, r) + 1, true};
  }
  if (!s_report_full_said.exchange(true)) {
    std::fprintf(stderr,
                 "[ICALL] skipped-call table full (%zu targets): the calls of further targets are "
                 "counted together per report\n",
                 kReportSlots);
  }
  return {s_report_overflow[kind].fetch_add(1, r) + 1, false};
}

// The caller of a null target, where it is known: "<lead>return address 0x..." or, for an
// unplaced function's site, "<lead>from site n of Name (unplaced)"; nothing otherwise.
struct CallerText {
  char text[160];
  CallerText(const char* lead, uint32_t target, uint32_t ret, const char* unplaced) {
    text[0] = '\0';
    if (target != 0 || ret == 0) return;
    if (unplaced != nullptr) {
      std::snprintf(text, sizeof text, "%sfrom site %u of %s (unplaced)", lead, ret, unplaced);
    } else {
      std::snprintf(text, sizeof text, "%sreturn address 0x%08X", lead, ret);
    }
  }
};

}  // namespace

void icall_report_unresolved(uint32_t guest, uint32_t ret) {
  const char* const unplaced = guest == 0 ? unplaced_caller(ret) : nullptr;
  const Counted n = report_count(kReportUnresolved, guest, nullptr, ret, unplaced);
  if (!is_power_of_ten(n.count)) return;
  constexpr auto r = std::memory_order_relaxed;
  const CallerText caller("; ", guest, ret, unplaced);
  std::fprintf(stderr, "[ICALL] Failed to resolve VA 0x%08X (total calls: %llu; %s: %llu%s)\n",
               guest, static_cast<unsigned long long>(icall_recent_ring.total.load(r)),
               n.in_table ? "calls of it" : "calls of targets not in the table",
               static_cast<unsigned long long>(n.count), caller.text);
  if (n.count == 1) {
    std::fprintf(stderr, "  Recent ICALL targets:\n");
    const auto written = static_cast<uint32_t>(icall_recent_ring.total.load(r));
    for (uint32_t i = 0; i < 16; ++i) {
      uint32_t t = icall_recent_ring.slot[(i + written) & 15].load(r);
      if (t != 0) std::fprintf(stderr, "    [%2u] 0x%08X\n", i, t);
    }
  }
  std::fflush(stderr);
}

void icall_report_unplaced(const char* name) {
  const Counted n = report_count(kReportUnplaced, 0, name, 0);
  if (!is_power_of_ten(n.count)) return;
  std::fprintf(stderr, "[ICALL] Failed to resolve %s (not translated, no guest address; %s: %llu)\n",
               name, n.in_table ? "calls" : "calls of names not in the table",
               static_cast<unsigned long long>(n.count));
  std::fflush(stderr);
}

void icall_skip_wild_target(uint32_t guest, uint32_t ret) {
  const char* const unplaced = guest == 0 ? unplaced_caller(ret) : nullptr;
  const Counted n = report_count(kReportWild, guest, nullptr, ret, unplaced);
  if (!is_power_of_ten(n.count)) return;
  const CallerText caller("; ", guest, ret, unplaced);
  const auto total =
      static_cast<unsigned long long>(icall_recent_ring.total.load(std::memory_order_relaxed));
  if (n.in_table) {
    std::fprintf(stderr,
                 "[ICALL] target 0x%08X is not code -- skipped %llu time(s) (null or wild function "
                 "pointer, at call #%llu%s)\n",
                 guest, static_cast<unsigned long long>(n.count), total, caller.text);
  } else {
    std::fprintf(stderr,
                 "[ICALL] target 0x%08X is not code -- skipped (null or wild function pointer, at "
                 "call #%llu%s; calls of targets not in the table: %llu)\n",
                 guest, total, caller.text, static_cast<unsigned long long>(n.count));
  }
  std::fflush(stderr);
}

void dispatch_report_summary() {
  struct Line {
    uint64_t count;
    uint32_t kind;
    uint32_t target;
    uint32_t ret;
    const char* name;  // the unplaced function not translated, or that made the null call
  };
  // Static: the summary may run on a thread with a small host stack, once.
  static Line lines[kReportSlots];
  if (s_report_summarised.exchange(true)) return;
  constexpr auto r = std::memory_order_relaxed;
  size_t n = 0;
  uint64_t total = 0;
  for (const ReportSlot& slot : s_report) {
    const uint64_t key = slot.key.load(std::memory_order_acquire);
    const uint64_t count = slot.count.load(r);
    if (key == 0 || count == 0) continue;
    const auto kind = static_cast<uint32_t>(key >> 32) & 3u;
    const uint32_t target = (key & kKeyNullCaller) != 0 ? 0u : static_cast<uint32_t>(key);
    lines[n++] = {count, kind, target, slot.ret.load(r), slot.name.load(std::memory_order_acquire)};
    total += count;
  }
  uint64_t overflow[kReportKinds];
  for (uint32_t k = 0; k < kReportKinds; ++k) {
    overflow[k] = s_report_overflow[k].load(r);
    total += overflow[k];
  }
  if (total == 0) return;
  std::sort(lines, lines + n, [](const Line& a, const Line& b) {
    if (a.count != b.count) return a.count > b.count;
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.target != b.target) return a.target < b.target;
    if (a.target == 0 && a.ret != b.ret) return a.ret < b.ret;  // the callers of a null target
    if ((a.name == nullptr) != (b.name == nullptr)) return a.name == nullptr;
    return a.name != nullptr && std::strcmp(a.name, b.name) < 0;
  });
  std::fprintf(stderr, "[ICALL] summary of skipped calls: %llu call(s)\n",
               static_cast<unsigned long long>(total));
  for (size_t i = 0; i < n; ++i) {
    const Line& l = lines[i];
    const auto count = static_cast<unsigned long long>(l.count);
    if (l.kind == kReportUnplaced) {
      std::fprintf(stderr, "[ICALL]   %s not translated: %llu call(s)\n",
                   l.name != nullptr ? l.name : "?", count);
    } else {
      const CallerText caller(", ", l.target, l.ret, l.name);
      std::fprintf(stderr, "[ICALL]   0x%08X %s: %llu call(s)%s\n", l.target,
                   l.kind == kReportWild ? "not code" : "unresolved", count, caller.text);
    }
  }
  static const char* const kReportWhat[kReportKinds] = {"unresolved", "not code", "not translated"};
  for (uint32_t k = 0; k < kReportKinds; ++k) {
    if (overflow[k] == 0) continue;
    std::fprintf(stderr, "[ICALL]   targets not in the table, %s: %llu call(s)\n", kReportWhat[k],
                 static_cast<unsigned long long>(overflow[k]));
  }
  std::fflush(stderr);
}

namespace {
bool unimpl_trap_fatal() { return env_flag(EnvSwitch::kUnimplTrap); }
}  // namespace

void unimpl_trap(const char* instruction, uint32_t guest) {
  bool fatal = unimpl_trap_fatal();
  uint32_t n = s_unimpl_count.fetch_add(1, std::memory_order_relaxed) + 1;
  if (fatal || n <= 50) {
    std::fprintf(stderr,
                 "[UNIMPL] untranslated instruction REACHED: `%s` at 0x%08X (a no-op; set "
                 "RECOMP_UNIMPL_TRAP=1 to stop here)\n",
                 instruction, guest);
    std::fflush(stderr);
  }
  if (fatal) {
    dispatch_report_summary();  // abort runs no exit handlers
    std::abort();
  }
}

namespace {
std::atomic<TitleStopEnd> s_stop_end{nullptr};
std::mutex s_stop_lock;         // held by the stop that ends the program, never released
thread_local bool s_stopping;   // this thread is in a stop
}  // namespace

void title_stop_end_set(TitleStopEnd end) { s_stop_end.store(end); }

void title_precondition_stop(const char* routine, uint32_t guest, const char* file) {
  failure_told(kTitleStopExitCode);
  if (file != nullptr) {
    std::fprintf(stderr, "[title] %s (guest 0x%08X, file %s): precondition violated, stopping\n",
                 routine, guest, file);
  } else {
    std::fprintf(stderr, "[title] %s (guest 0x%08X): precondition violated, stopping\n", routine,
                 guest);
  }
  std::fflush(stderr);
  // A stop reached from the end of a stop on this same thread ends at once.
  if (s_stopping) std::abort();
  s_stopping = true;
  s_stop_lock.lock();
  dispatch_report_summary();  // neither the end nor abort runs the exit handlers
  if (TitleStopEnd end = s_stop_end.load()) end(routine, guest, file);
  std::abort();
}

void dispatch_reset_diagnostics() {
  for (auto& s : icall_recent_ring.slot) s.store(0, std::memory_order_relaxed);
  icall_recent_ring.total.store(0, std::memory_order_relaxed);
  s_unimpl_count.store(0, std::memory_order_relaxed);
  for (ReportSlot& slot : s_report) {
    slot.key.store(0, std::memory_order_relaxed);
    slot.name.store(nullptr, std::memory_order_relaxed);
    slot.count.store(0, std::memory_order_relaxed);
    slot.ret.store(0, std::memory_order_relaxed);
  }
  for (auto& n : s_report_overflow) n.store(0, std::memory_order_relaxed);
  s_report_full_said.store(false);
  s_report_summarised.store(false);
}
