// The portable side of the write watch, the watchdog and guest-word peeks: parsing of the
// RECOMP_WATCH / RECOMP_PEEK syntax, pointer chains through guest memory, the reports, and
// watch_init with its resolver thread. The traps themselves live in watch_win32.cpp; without that
// side (host builds) no page can be trapped and no device fault arrives.
#include "runtime/core/watch.h"

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "runtime/core/device_traps.h"
#include "runtime/core/dispatch.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/process_end.h"

namespace {

// Null stands for poke_address_ok. Atomic because the resolver thread loads it too.
std::atomic<GuestAddressCheck> g_address_check{nullptr};

// Appends formatted text to a fixed buffer; what does not fit is dropped.
struct LineBuf {
  char* buf;
  size_t cap;
  size_t len = 0;
  LineBuf(char* b, size_t c) : buf(b), cap(c) {
    if (cap > 0) buf[0] = '\0';
  }
  // The attribute counts the implicit this as argument 1, hence 2 for fmt and 3 for the first
  // value.
  void add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (len + 1 >= cap) return;
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf + len, cap - len, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    // vsnprintf returns the length the whole text would have had, so a cut text must be clamped.
    // With cap 20 the first long line leaves len at 19, and every later add returns at once.
    len += static_cast<size_t>(n) < cap - len ? static_cast<size_t>(n) : cap - len - 1;
  }
};

}  // namespace

uint32_t watch_parse_u32(const char* text, const char** end) { return env_parse_u32(text, end); }

// Brackets are counted, not matched: "[[0x293908]]+0x2C" gives depth 2, base 0x293908 and offset
// 0x2C, and "[0x293908+0x2C" parses as well with depth 1.
const char* watch_parse_item(const char* text, WatchItem* item) {
  *item = WatchItem{};
  const char* p = text;
  while (*p == '[') {
    ++item->depth;
    ++p;
  }
  const char* stop = p;
  item->base = watch_parse_u32(p, &stop);
  // A base of 0 is a valid number, so only the end pointer tells "0" from no number at all.
  item->has_number = stop != p;
  p = stop;
  while (*p == ']') ++p;
  if (*p == '+') {
    ++p;
    item->offset = watch_parse_u32(p, &stop);
    p = stop;
  }
  return p;
}

GuestAddressCheck watch_address_check() {
  GuestAddressCheck check = g_address_check.load(std::memory_order_acquire);
  return check != nullptr ? check : &poke_address_ok;
}

void watch_set_address_check(GuestAddressCheck check) {
  g_address_check.store(check, std::memory_order_release);
}

// With 0x10100 stored at 0x10000, "[0x10000]+0x2C" reaches 0x1012C. If the word at 0x1000C is 0,
// "[0x1000C]+0x2C" fails but still reports 0x10038, the place where it got stuck. The final
// address itself is not checked here; callers must pass it to ok before reading it.
bool watch_follow_chain(const WatchItem& item, GuestAddressCheck ok, uint32_t* reached) {
  uint32_t at = item.base;
  bool held = true;
  for (unsigned i = 0; i < item.depth; ++i) {
    if (!ok(at)) {
      held = false;
      break;
    }
    uint32_t word = ld32(at);
    if (word == 0) {
      held = false;
      break;
    }
    at = word;
  }
  // Added in 64 bits so the overflow shows: 0xFFFFFFF0 + 0x20 is 0x100000010, which reports 0x10
  // and fails.
  uint64_t sum = uint64_t{at} + item.offset;
  *reached = static_cast<uint32_t>(sum);
  // A sum past 4 GB would wrap to a low address that has nothing to do with the chain.
  return held && sum <= 0xFFFFFFFFull;
}

std::string peek_format(const char* items, const char* tag, GuestAddressCheck ok) {
  char text[256];
  std::snprintf(text, sizeof text, "%s", items);  // at most 255 characters are read
  std::string line = "  ";
  line += tag != nullptr ? tag : "peek";
  line += ":";
  char word[32];
  const char* p = text;
  while (*p != '\0') {
    WatchItem item;
    const char* after = watch_parse_item(p, &item);
    // An item without a number ends the line; the words gathered so far are kept.
    if (!item.has_number) break;
    uint32_t a = 0;
    bool held = watch_follow_chain(item, ok, &a);
    if (held && ok(a)) {
      std::snprintf(word, sizeof word, " [%08X]=%08X", a, ld32(a));
    } else {
      std::snprintf(word, sizeof word, " [%08X]=??", a);
    }
    line += word;
    // Searching from the item's end skips stray text: "0x10100 junk,0x1012C" still yields both
    // words.
    const char* comma = std::strchr(after, ',');
    if (comma == nullptr) break;
    p = comma + 1;
  }
  line += "\n";
  return line;
}

void peek_dump(const char* tag) {
  const char* items = env_text(EnvSwitch::kPeek);
  if (items == nullptr || mem_base_view() == nullptr) return;
  std::string line = peek_format(items, tag, watch_address_check());
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

size_t watch_format_change(char* buf, size_t cap, uint32_t guest, uint32_t old_value,
                           uint32_t new_value, uint32_t esp, bool raw, GuestAddressCheck ok) {
  LineBuf out(buf, cap);
  out.add("[WATCH] [%08X] %08X -> %08X  (esp=%08X)\n", guest, old_value, new_value, esp);
  // Taken once so the whole scan uses the same bounds. hi is exclusive, and a hi of 0 turns the
  // scan off.
  const IcallCodeRange range = icall_code_range;
  // Stack words are read only while they lie in a mapped window; the scan stops rather than wrap
  // past 4 GB into unrelated low memory.
  auto stack_word_ok = [&](unsigned i) {
    // For esp 0xFFFFFFFC word 0 ends exactly at 4 GB and passes; word 1 would start there and
    // stops the scan.
    uint64_t a = uint64_t{esp} + 4ull * i;
    return a + 4 <= 0x100000000ull && ok(static_cast<uint32_t>(a));
  };
  int shown = 0;
  // Looks through at most 256 words (1 KB) and shows the first 12 matches. Matching is by value
  // alone, so a stale or unrelated word within the range is listed too.
  for (unsigned i = 0; i < 256 && shown < 12; ++i) {
    if (!stack_word_ok(i)) break;
    uint32_t w = ld32(esp + 4 * i);
    if (range.hi != 0 && w >= range.lo && w < range.hi) {
      out.add("         [esp+%-4u] %08X\n", 4 * i, w);
      ++shown;
    }
  }
  if (raw) {
    // The raw dump starts again at esp and prints up to 24 words unfiltered, including those
    // already listed above.
    for (unsigned i = 0; i < 24; ++i) {
      if (!stack_word_ok(i)) break;
      out.add("         raw[esp+%-4u] %08X\n", 4 * i, ld32(esp + 4 * i));
    }
  }
  return out.len;
}

bool watch_resolve_loop(const WatchItem& item, unsigned tries, unsigned interval_ms,
                        GuestAddressCheck ok, bool (*arm)(uint32_t guest), bool (*armed)()) {
  for (unsigned t = 0; t < tries; ++t) {
    // Checked before each try, so a watch armed elsewhere ends the loop without a second arm
    // attempt.
    if (armed()) return true;
    uint32_t a = 0;
    if (watch_follow_chain(item, ok, &a) && ok(a)) {
      // One attempt: a watch that cannot be armed now would fail the same way on every try.
      return arm(a);
    }
    // No sleep after the last try: 3 tries wait twice.
    if (t + 1 < tries) std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms));
  }
  std::fprintf(stderr, "  WATCH: %u-deep chain from 0x%08X never resolved\n", item.depth,
               item.base);
  std::fflush(stderr);
  return false;
}

void watch_init() {
  const char* text = env_text(EnvSwitch::kWatch);
  if (text == nullptr || mem_base_view() == nullptr || watch_is_armed()) return;
  WatchItem item;
  watch_parse_item(text, &item);
  // Without pointers to follow the address is known now, so it is armed on this thread and no
  // resolver is started.
  if (item.depth == 0) {
    uint64_t sum = uint64_t{item.base} + item.offset;
    if (sum > 0xFFFFFFFFull) {
      std::fprintf(stderr, "  WATCH: 0x%08X +0x%X passes the end of the guest space; not armed\n",
                   item.base, item.offset);
      return;
    }
    watch_arm(static_cast<uint32_t>(sum));
    return;
  }
  std::fprintf(stderr, "  WATCH: resolving %u-deep chain from 0x%08X +0x%X\n", item.depth,
               item.base, item.offset);
  // item is copied into the thread because the detached thread outlives this call's locals.
  std::thread([item] {
    // 15000 tries 20 ms apart give the title about five minutes to fill in the pointers.
    watch_resolve_loop(item, 15000, 20, watch_address_check(), &watch_arm, &watch_is_armed);
  }).detach();
}

uint32_t watchdog_seconds() { return static_cast<uint32_t>(env_int(EnvSwitch::kWatchdogSecs)); }

void watchdog_report(uint32_t seconds, const GuestContext& ctx) {
  // The guest thread may still be running and changing its registers. Each load is atomic, but the
  // set is not a snapshot of one moment.
  auto reg = [](const uint32_t& r) { return __atomic_load_n(&r, __ATOMIC_RELAXED); };
  const uint32_t esp = reg(ctx.g_esp);
  std::fprintf(stderr,
               "[WATCHDOG] no exit after %us; guest esp=0x%08X\n"
               "  regs: eax=%08X ecx=%08X edx=%08X ebx=%08X esi=%08X edi=%08X\n",
               seconds, esp, reg(ctx.g_eax), reg(ctx.g_ecx), reg(ctx.g_edx), reg(ctx.g_ebx),
               reg(ctx.g_esi), reg(ctx.g_edi));
  constexpr auto relaxed = std::memory_order_relaxed;
  std::fprintf(stderr, "  icalls so far: %llu\n",
               static_cast<unsigned long long>(icall_recent_ring.total.load(relaxed)));
  std::fputs("  recent ICALL targets:", stderr);
  // Cutting the total to 32 bits does not disturb the slot index, since 2^32 is a multiple of 16.
  const auto written = static_cast<uint32_t>(icall_recent_ring.total.load(relaxed));
  for (uint32_t i = 0; i < 16; ++i) {
    // The slot due to be overwritten next holds the oldest target, so the list runs oldest to
    // newest. After 18 calls it starts at slot 2 (the 3rd target) and ends at slot 1 (the 18th).
    std::fprintf(stderr, " %08X", icall_recent_ring.slot[(written + i) & 15].load(relaxed));
  }
  std::fputs("\n", stderr);
  peek_dump("peek");
  // These register addresses are read only when the layout has the aperture.
  if (layout_info().nv2a_aperture != nullptr) {
    std::fprintf(stderr,
                 "  NV2A USER  PUT=%08X GET=%08X\n"
                 "  NV2A PFIFO PUT=%08X GET=%08X REF=%08X SUBR=%08X\n",
                 ld32(0xFD800040), ld32(0xFD800044), ld32(0xFD003240), ld32(0xFD003244),
                 ld32(0xFD003248), ld32(0xFD00324C));
  }
  if (guest_base != nullptr) {
    const uint64_t lo = layout_info().main_stack_base;
    // Stops 16 bytes below the top: with the stack ending at 0xF80000 and esp 0xF7FFE8, two words
    // are printed.
    const uint64_t hi = lo + layout_info().main_stack_size - 16;
    for (uint32_t i = 0; i < 400; ++i) {
      const uint64_t a = uint64_t{esp} + 4ull * i;
      // An esp outside the main stack breaks on the first pass and prints no words.
      if (a < lo || a >= hi) break;
      std::fprintf(stderr, "    GS %08X %08X\n", static_cast<uint32_t>(a),
                   ld32(static_cast<uint32_t>(a)));
    }
  }
  if (auto counts = device_trap_hooks().missing_files_counts) {
    uint32_t high = 0;
    uint32_t low = 0;
    counts(&high, &low, nullptr);
    // Summed in 64 bits so two large counts cannot wrap to 0 and hide the line.
    if (uint64_t{high} + low != 0) {
      std::fprintf(stderr, "  [FILE] missing at watchdog: %u high, %u low\n", high, low);
    }
  }
}

void watchdog_fire(uint32_t seconds, const GuestContext& ctx) {
  watchdog_report(seconds, ctx);
  // Flushed before the audio wait, so the report is out before anything that can take time.
  std::fflush(stderr);
  if (auto flush = device_trap_hooks().audio_wav_flush_wait) flush(500);
  process_end_portable(3, HostEnd::kNoHandlers);  // with the summary of the skipped calls
}

#if !defined(_WIN32)
// Host builds have no page traps and no device faults; the watchdog still runs, so that its end
// can be checked here too.

bool watch_exception_handler(_EXCEPTION_POINTERS*) { return false; }

bool watch_is_armed() { return false; }

bool watch_arm(uint32_t guest) {
  // Both paths return false; only the message tells an unmapped address from one that this build
  // cannot trap.
  if (!watch_address_check()(guest)) {
    std::fprintf(stderr, "  WATCH: 0x%08X is not in a mapped window; not armed\n", guest);
    return false;
  }
  std::fprintf(stderr, "  WATCH: cannot trap 0x%08X; not armed\n", guest);
  return false;
}

bool watchdog_start() {
  const uint32_t seconds = watchdog_seconds();
  if (seconds == 0) return false;
  // Fetched here, not inside the new thread, because the registers wanted are the caller's. Held
  // as a pointer, it shows their values when the time is up, so the context must still exist then.
  const GuestContext* ctx = &guest_ctx();
  std::thread([seconds, ctx] {
    // Nothing cancels this sleep: once started, the watchdog fires unless the process ends first.
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    watchdog_fire(seconds, *ctx);
  }).detach();
  return true;
}
#endif
