/*
 * Decodes pushbuffer words into GPU method calls, with two walkers sharing one decoder. The scan
 * walker (pb_walk_segment, pb_walk_wrap) reads an address range and stops at a jump outside a
 * call; the DMA walker (pb_walk) follows jumps and calls from its own position until it reaches
 * PUT. Both hand parameters to emit, which counts them and, when execution is on, runs them. A
 * method cut short can wait in a pending record, one per walker, for the next walk. Settings,
 * positions and statistics live in the current device's PbWalkerState.
 */
#include "runtime/gpu/pb_walker.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/memory_layout.h"
#include "runtime/gpu/flip_pacing.h"
#include "runtime/gpu/gpu_device_record.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/nv2a_device.h"
#include "runtime/gpu/nv2a_diag.h"
#include "runtime/gpu/nv2a_exec.h"

namespace {

constexpr uint32_t kPhysLimit = 0x4000000;  // pushbuffer offsets lie below 64 MB
constexpr uint32_t kWindowEnd = kLayoutContigBase + kLayoutContigSize;
// Both budgets count headers and parameters of a single walk, so a jump loop in the pushbuffer
// cannot keep a walk running for ever.
constexpr uint32_t kScanWordBudget = 0x100000;
constexpr uint32_t kDmaWordBudget = 0x400000;
constexpr uint32_t kInventoryMax = 4096;

// A method whose parameters ran past the end of a scan segment: the next segment that begins
// where it was cut takes its parameters first instead of decoding them as headers.
struct PendingMethod {
  // index counts the parameters already taken, so a resumed increasing method carries on at the
  // right register.
  uint32_t remaining = 0, index = 0, method = 0, subchannel = 0, non_increasing = 0;
};
struct InventoryEntry {
  uint32_t method, subchannel, count;
};
struct WordRing {
  uint32_t position, word;
};
struct FlowRing {
  uint32_t from, word, target;
};

}  // namespace

// The walkers' part of the device: the device thread's alone.
struct PbWalkerState {
  int mode = 0;     // 1 for the DMA walker
  int exec = 0;     // parameters are executed
  int enabled = 0;  // the walkers run
  int scan_flag = 0;
  PbExecuteFn execute = nullptr;
  // Inventory.
  InventoryEntry inventory[kInventoryMax] = {};
  // Holds the inventory position plus one, so that 0 can mean "not seen yet"; the largest value,
  // 4096, fits in 16 bits.
  uint16_t inventory_index[16384] = {};
  uint32_t inventory_count = 0;
  bool inventory_full_logged = false;
  PbStats stats = {};
  uint32_t walk_vblank = 0;
  int in_call = 0;
  uint32_t found_target = 0;
  uint32_t cuts_at_last_wrap_line = 0;
  PendingMethod scan_pending;
  uint32_t scan_pending_at = 0;
  // DMA walker.
  uint32_t position = 0xFFFFFFFF;
  // The last value the DMA walker stored or accepted as DMA_GET. A register that differs from it
  // was moved by someone else.
  uint32_t get_written = 0;
  uint32_t return_address = 0;
  PendingMethod dma_pending;
  uint32_t word_counter = 0;
  // Both rings keep the last 8 entries: the counters only grow, and their low 3 bits pick the
  // slot.
  WordRing word_ring[8] = {};
  uint32_t word_ring_n = 0;
  FlowRing flow_ring[8] = {};
  uint32_t flow_ring_n = 0;
};

// The walkers are enabled by either execution or scanning; with both off, the walk functions
// return at once. The caller owns the result and releases it with pb_walker_state_free.
PbWalkerState* pb_walker_state_make(const GpuConfig& config) {
  auto* w = new PbWalkerState;
  w->mode = config.dma_walk ? 1 : 0;
  w->exec = config.pb_exec ? 1 : 0;
  w->scan_flag = config.pb_scan ? 1 : 0;
  w->enabled = w->exec || w->scan_flag ? 1 : 0;
  return w;
}

void pb_walker_state_free(PbWalkerState* s) { delete s; }

namespace {

PbWalkerState& walker() { return *gpu_device().walker; }

enum class Kind { kJumpNew, kJumpOld, kCall, kReturn, kUnknown, kMethod };
// The order of the tests matters. A new-style jump has clear low bits and would otherwise pass as
// a method: 0x20100000 would read as a header with 4 parameters. A return has bit 17 set, which
// the unknown test would catch if it came first.
Kind classify(uint32_t w) {
  if ((w & 0xE0000003) == 0x20000000) return Kind::kJumpNew;
  if ((w & 3) == 1) return Kind::kJumpOld;
  if ((w & 3) == 2) return Kind::kCall;
  if ((w & 0xFFFF0003) == 0x00020000) return Kind::kReturn;
  if ((w & 0x00030003) != 0) return Kind::kUnknown;
  return Kind::kMethod;
}

// Splits a header into its fields: 0x000817FC is 2 parameters for subchannel 0 from method 0x17FC,
// increasing. With 0x40000000 added, both parameters go to 0x17FC.
PendingMethod header_of(uint32_t w) {
  PendingMethod p;
  p.remaining = (w >> 18) & 0x7FF;
  p.subchannel = (w >> 13) & 7;
  p.method = w & 0x1FFC;
  p.non_increasing = (w & 0xE0000000) == 0x40000000;
  return p;
}

void inventory_add(PbWalkerState& ws, uint32_t subchannel, uint32_t method) {
  // Three bits of subchannel above eleven bits of method word index: subchannel 1, method 0x17FC
  // gives 0x800 + 0x5FF = 0xDFF. pb_inventory_count must build the same key.
  const uint32_t key = ((subchannel << 11) & 0x3FFF) | ((method >> 2) & 0x7FF);
  if (uint16_t e = ws.inventory_index[key]) {
    ++ws.inventory[e - 1].count;
    return;
  }
  // Once the table is full, new pairs are dropped after a single log line, while pairs already
  // listed go on counting.
  if (ws.inventory_count >= kInventoryMax) {
    if (!ws.inventory_full_logged) {
      ws.inventory_full_logged = true;
      std::fprintf(stderr, "[PB] method table full at %d -- inventory is truncated\n",
                   static_cast<int>(kInventoryMax));
    }
    return;
  }
  ws.inventory[ws.inventory_count] = {method, subchannel, 1};
  ws.inventory_index[key] = static_cast<uint16_t>(++ws.inventory_count);
}

// The one exit for decoded parameters of both walkers. The inventory counts them even when
// execution is off; a function set by pb_set_execute_for_test takes the place of the real
// executor.
void emit(PbWalkerState& ws, uint32_t subchannel, uint32_t method, uint32_t param) {
  inventory_add(ws, subchannel, method);
  if (ws.exec) (ws.execute ? ws.execute : nv2a_method_execute)(subchannel, method, param);
}

// The word at a contiguous-window address can be read.
bool window_word_ok(uint32_t a) {
  // The end test is done in 64 bits because an address near 0xFFFFFFFF plus 4 would wrap to a
  // small number and pass.
  return layout_info().contig_window != nullptr && mem_guest_base() != nullptr &&
         a >= kLayoutContigBase && uint64_t{a} + 4 <= kWindowEnd;
}

uint32_t method_of(const PendingMethod& p) {
  return p.non_increasing ? p.method : p.method + 4 * p.index;
}

void log_bad_target(PbWalkerState& ws, uint32_t target, uint32_t word, uint32_t position,
                    uint32_t put, bool histories) {
  const uint32_t n = ++ws.stats.bad_targets;
  // Logs the first 16 bad targets and then every hundredth, so a corrupt pushbuffer does not flood
  // the log; the histories come only with the first 4.
  if (n > 16 && n % 100 != 0) return;
  std::fprintf(stderr,
               "  [PB] bad target #%u 0x%08X from word 0x%08X at 0x%08X (PUT 0x%08X); resync\n", n,
               target, word, position, put);
  if (!histories || n > 4) return;
  // Goes from newest to oldest, starting with the bad word itself, which pb_walk records before
  // decoding. The second bound skips slots not filled yet.
  for (uint32_t i = 0; i < 8 && i < ws.word_ring_n; ++i) {
    const WordRing& r = ws.word_ring[(ws.word_ring_n - 1 - i) & 7];
    std::fprintf(stderr, "  [PB]   earlier header 0x%08X at 0x%08X\n", r.word, r.position);
  }
  for (uint32_t i = 0; i < 8 && i < ws.flow_ring_n; ++i) {
    const FlowRing& r = ws.flow_ring[(ws.flow_ring_n - 1 - i) & 7];
    std::fprintf(stderr, "  [PB]   earlier flow 0x%08X at 0x%08X -> 0x%08X\n", r.word, r.from,
                 r.target);
  }
}

// --- scan walker

struct ScanWalk {
  uint32_t words = 0;
  uint32_t jumps = 0;
  uint32_t unrecognised = 0;
};

// Runs a method's parameters in [*from, to); leaves what is left in p.
void scan_parameters(PbWalkerState& ws, PendingMethod& p, uint32_t* from, uint32_t to,
                     ScanWalk& walk) {
  // Advances the caller's address along with p, so whatever stops the loop, the two still agree on
  // where the next parameter lies.
  while (p.remaining > 0 && *from < to && window_word_ok(*from)) {
    emit(ws, p.subchannel, method_of(p), gpu_read32(*from));
    *from += 4;
    ++walk.words;
    ++p.index;
    --p.remaining;
  }
}

void pb_scan_range(PbWalkerState& ws, uint32_t from, uint32_t to, bool in_call, ScanWalk& walk) {
  if (to > kWindowEnd) to = kWindowEnd;
  // The budget is shared with a called range, since the same walk record is passed down.
  while (from < to && walk.words < kScanWordBudget) {
    if (!window_word_ok(from)) return;
    const uint32_t at = from;
    const uint32_t w = gpu_read32(from);
    from += 4;
    ++walk.words;
    switch (classify(w)) {
      case Kind::kJumpNew:
      case Kind::kJumpOld: {
        const uint32_t target = w & 0x0FFFFFFC;
        ++walk.jumps;
        if (target >= kPhysLimit) {
          log_bad_target(ws, target, w, at, 0, false);
          return;
        }
        // Outside a call a jump ends the scan, and its target is kept for pb_walk_wrap to return.
        // Inside a call it is followed, with a fresh limit of 4 MB clipped to the window.
        if (!in_call) {
          ws.found_target = target;
          return;
        }
        from = target | kLayoutContigBase;
        to = from + 0x400000 > kWindowEnd ? kWindowEnd : from + 0x400000;
        break;
      }
      case Kind::kReturn:
        // A return outside a call has nowhere to go and is passed over.
        if (in_call) return;
        break;
      case Kind::kCall: {
        // A call within a call is passed over, which keeps the recursion one level deep.
        if (in_call) break;
        const uint32_t target = w & 0x0FFFFFFC;
        if (target >= kPhysLimit) {
          log_bad_target(ws, target, w, at, 0, false);
          return;
        }
        ++ws.stats.calls;
        ws.in_call = 1;
        const uint32_t start = target | kLayoutContigBase;
        // Scanning then goes on at the word after the call, whether the called range ended in a
        // return, a bad target or its limit.
        pb_scan_range(ws, start, start + 0x400000, true, walk);
        ws.in_call = 0;
        break;
      }
      case Kind::kUnknown:
        ++walk.unrecognised;
        break;
      case Kind::kMethod: {
        PendingMethod p = header_of(w);
        if (p.remaining == 0) break;
        const uint32_t n = p.remaining;
        scan_parameters(ws, p, &from, to, walk);
        if (p.remaining > 0) {
          // Counts the parameters left over, but only if at least one ran: a method of 4 cut after
          // 2 adds 2, one cut straight after its header adds nothing.
          if (p.remaining < n) ws.stats.cuts += p.remaining;
          // Only a cut in the outer range is kept, with the address where its next parameter is
          // due. Leftovers inside a call are dropped.
          if (!in_call) {
            ws.scan_pending = p;
            ws.scan_pending_at = from;
          }
          return;
        }
        break;
      }
    }
  }
}

// A walk that begins where the last one cut a method first finishes that method.
void scan_resume(PbWalkerState& ws, uint32_t* from, uint32_t to, ScanWalk& walk) {
  PendingMethod p = ws.scan_pending;
  const bool resume = p.remaining > 0 && ws.scan_pending_at == *from;
  // Cleared whether or not it matches, so that a walk starting elsewhere discards the cut method
  // and a later one cannot pick it up by chance.
  ws.scan_pending = {};
  if (!resume) return;
  scan_parameters(ws, p, from, to, walk);
  // The new segment was too short as well, so the rest waits again, now at the new address.
  if (p.remaining > 0) {
    ws.scan_pending = p;
    ws.scan_pending_at = *from;
  }
}

void add_stats(PbWalkerState& ws, const ScanWalk& walk) {
  ws.stats.words += walk.words;
  ws.stats.jumps += walk.jumps;
  ws.stats.unrecognised += walk.unrecognised;
  ++ws.stats.segments;
}

// --- DMA walker

void flow(PbWalkerState& ws, uint32_t from, uint32_t word, uint32_t target) {
  ws.flow_ring[ws.flow_ring_n & 7] = {from, word, target};
  ++ws.flow_ring_n;
}

// Runs the pending method's parameters up to put.
void pb_continue_method(PbWalkerState& ws, uint32_t put, uint32_t* words) {
  PendingMethod& p = ws.dma_pending;
  // PUT is tested for equality, not order, because after a jump the position may lie above it.
  while (p.remaining > 0 && ws.position < kPhysLimit && ws.position != put) {
    const uint32_t a = ws.position | kLayoutContigBase;
    if (!window_word_ok(a)) return;
    emit(ws, p.subchannel, method_of(p), gpu_read32(a));
    ws.position += 4;
    ++*words;
    ++p.index;
    --p.remaining;
  }
}

}  // namespace

int pb_walk_mode() { return walker().mode; }
int pb_exec() { return walker().exec; }
int pb_exec_enabled() { return walker().enabled; }

uint32_t walk_vblank() { return walker().walk_vblank; }
int pb_in_call() { return walker().in_call; }
uint32_t pb_dma_position() { return walker().position; }

PbStats pb_stats() {
  PbWalkerState& ws = walker();
  PbStats s = ws.stats;
  s.inventory_entries = ws.inventory_count;
  return s;
}

// Returns how many parameters were seen for the pair, or 0 if it never occurred.
uint32_t pb_inventory_count(uint32_t subchannel, uint32_t method) {
  PbWalkerState& ws = walker();
  const uint32_t key = ((subchannel << 11) & 0x3FFF) | ((method >> 2) & 0x7FF);
  const uint16_t e = ws.inventory_index[key];
  return e ? ws.inventory[e - 1].count : 0;
}

void pb_walk_segment(uint32_t from, uint32_t to) {
  PbWalkerState& ws = walker();
  if (!ws.enabled || from >= to) return;
  // Limits one segment to 4 MB. The sum cannot overflow, as it stays below the old end.
  if (to - from > 0x400000) to = from + 0x400000;
  // Sampled once per walk, so walk_vblank() gives the same value for all methods of that walk.
  if (ws.exec) ws.walk_vblank = flip_vblank_count();
  ScanWalk walk;
  // Must run before the range scan: it moves the start past the leftover parameters, which would
  // otherwise be decoded as headers.
  scan_resume(ws, &from, to, walk);
  pb_scan_range(ws, from, to, false, walk);
  add_stats(ws, walk);
}

uint32_t pb_walk_wrap(uint32_t from, uint32_t length) {
  PbWalkerState& ws = walker();
  if (!ws.enabled) return 0;
  if (ws.exec) ws.walk_vblank = flip_vblank_count();
  // Reset first, so a walk that meets no jump returns 0 and not the target of an earlier walk.
  ws.found_target = 0;
  ScanWalk walk;
  // Saturates at 0xFFFFFFFF instead of wrapping; pb_scan_range then clips the end to the window.
  const uint32_t to = uint64_t{from} + length > 0xFFFFFFFFu ? 0xFFFFFFFFu : from + length;
  scan_resume(ws, &from, to, walk);
  pb_scan_range(ws, from, to, false, walk);
  add_stats(ws, walk);
  const uint32_t n = ++ws.stats.wraps;
  // Logs the first 12 wraps, every 64th, and any wrap by which the cut count has changed since the
  // last line.
  if (n <= 12 || n % 64 == 0 || ws.stats.cuts != ws.cuts_at_last_wrap_line) {
    std::fprintf(
        stderr,
        "[wrap] %u: %u words to the JUMP from %08X, target %08X, unknown %u, cut so far %u\n", n,
        walk.words, from, ws.found_target, walk.unrecognised, ws.stats.cuts);
    ws.cuts_at_last_wrap_line = ws.stats.cuts;
  }
  return ws.found_target;
}

// Moves the DMA walker to a new offset and forgets any open call or half-read method, as neither
// belongs to the new place. get_written is set too, so the next pb_walk does not take a register
// holding this same offset for another move.
void pb_walk_reset(uint32_t get) {
  PbWalkerState& ws = walker();
  if (!ws.enabled) return;
  const uint32_t to = get & 0x0FFFFFFC;
  // The word 0xFFFFFFFF marks a move made through GET in the flow log; as a pushbuffer word it
  // decodes as unknown, so it never records a flow of its own.
  flow(ws, ws.position, 0xFFFFFFFF, to);
  ws.position = to;
  ws.in_call = 0;
  ws.dma_pending = {};
  ws.get_written = to;
}

void pb_walk(uint32_t put_value) {
  PbWalkerState& ws = walker();
  if (!ws.enabled) return;
  const uint32_t put = put_value & 0x0FFFFFFC;
  // With no position yet, the first call only adopts PUT and runs nothing; a pb_walk_reset
  // beforehand makes the walk start at the given offset instead.
  if (ws.position == 0xFFFFFFFF) {
    ws.position = put;
    ws.dma_pending = {};
    return;
  }
  uint32_t* get_reg = ws.exec ? nv2a_register_ptr(kNv2aRegDmaGet) : nullptr;
  uint32_t words = 0, unrecognised = 0, jumps = 0, unknown_run = 0;
  bool resync = false;
  // Must come before the loop, which reads the word at the position as a header.
  pb_continue_method(ws, put, &words);
  while (ws.position != put) {
    if (get_reg) {
      const uint32_t get = *get_reg;
      // DMA_GET was changed from outside since the last store: go there, dropping the call and
      // pending method. The loop test then runs again, as the new position may already equal PUT.
      if (get != ws.get_written) {
        const uint32_t to = get & 0x0FFFFFFC;
        flow(ws, ws.position, 0xFFFFFFFF, to);
        ws.position = to;
        ws.in_call = 0;
        ws.dma_pending = {};
        ws.get_written = to;
        *get_reg = to;
        continue;
      }
      *get_reg = ws.position;
      ws.get_written = ws.position;
    }
    // Runs once every 256 words decoded here; the counter carries over between walks and leaves
    // out parameters.
    if (ws.exec && (++ws.word_counter & 0xFF) == 0) nv2a_busy_ack_all();
    if (ws.position >= kPhysLimit || !window_word_ok(ws.position | kLayoutContigBase)) {
      resync = true;
      break;
    }
    ++words;
    const uint32_t at = ws.position;
    const uint32_t w = gpu_read32(at | kLayoutContigBase);
    ws.word_ring[ws.word_ring_n & 7] = {at, w};
    ++ws.word_ring_n;
    // Gives up when the budget is spent or after more than 64 unknown words with no method between
    // them. Jumps do not reset that run, so a loop of junk also ends.
    if (words > kDmaWordBudget || unknown_run > 64) {
      resync = true;
      break;
    }
    // Advanced before decoding, so a call can save the position as its return address and a method
    // finds its first parameter there.
    ws.position += 4;
    switch (classify(w)) {
      case Kind::kJumpNew:
      case Kind::kJumpOld:
      case Kind::kCall: {
        const Kind k = classify(w);
        const uint32_t target = k == Kind::kJumpNew ? (w & 0x1FFFFFFC) : (w & 0xFFFFFFFC);
        if (target >= kPhysLimit) {
          log_bad_target(ws, target, w, at, put, true);
          resync = true;
          // This leaves only the switch; the resync test below it ends the loop.
          break;
        }
        if (k == Kind::kCall) {
          // There is a single return address, so a nested call cannot be followed and the walk
          // resyncs.
          if (ws.in_call) {
            ws.in_call = 0;
            resync = true;
            break;
          }
          ++ws.stats.calls;
          // A call word 0x00200002 at 0x100000 goes to 0x200000 and returns to 0x100004.
          ws.return_address = ws.position;
          ws.in_call = 1;
        } else {
          ++jumps;
        }
        flow(ws, at, w, target);
        ws.position = target;
        break;
      }
      case Kind::kReturn:
        if (ws.in_call) {
          flow(ws, at, w, ws.return_address);
          ws.in_call = 0;
          ws.position = ws.return_address;
        }
        break;
      case Kind::kUnknown:
        ++unrecognised;
        ++unknown_run;
        break;
      case Kind::kMethod:
        ws.dma_pending = header_of(w);
        pb_continue_method(ws, put, &words);
        unknown_run = 0;
        break;
    }
    if (resync) break;
  }
  // Resync gives up on the words that remain: the walk jumps to PUT, and the next one starts there
  // with a fresh header.
  if (resync) {
    ws.dma_pending = {};
    ws.position = put;
  }
  // Publishes the final position and remembers it, so the next walk does not mistake its own store
  // for an outside move.
  if (get_reg) {
    *get_reg = ws.position;
    ws.get_written = ws.position;
  }
  ws.stats.words += words;
  ws.stats.unrecognised += unrecognised;
  ws.stats.jumps += jumps;
  ++ws.stats.segments;
}

void pb_report() {
  PbWalkerState& ws = walker();
  if (ws.exec) {
    nv2a_report();
    std::fprintf(stderr, "[PB] %u pushbuffer calls followed\n", ws.stats.calls);
  }
  // The inventory is gathered whenever the walkers run but printed only when scanning was
  // configured, in the order the pairs were first seen.
  if (ws.inventory_count && ws.scan_flag == 1) {
    std::fprintf(stderr,
                 "[PB] %u segments, %u words, %u jumps, %u calls, %u unrecognised -- %d distinct "
                 "(subchannel, method) pairs\n",
                 ws.stats.segments, ws.stats.words, ws.stats.jumps, ws.stats.calls,
                 ws.stats.unrecognised, static_cast<int>(ws.inventory_count));
    for (uint32_t i = 0; i < ws.inventory_count; ++i)
      std::fprintf(stderr, "  [PB]   subch %u  method 0x%04X  x%-6u %s\n",
                   ws.inventory[i].subchannel, ws.inventory[i].method, ws.inventory[i].count,
                   nv2a_method_name(ws.inventory[i].method));
  }
}

// Matches the exact number only, so 0x1724 finds nothing although 0x1720 is listed. The result is
// never null and can go straight to a %s; callers must not free it.
const char* nv2a_method_name(uint32_t method) {
  static const struct {
    uint32_t method;
    const char* name;
  } kNames[] = {
      {0x0000, "SET_OBJECT"},
      {0x0100, "NO_OPERATION"},
      {0x0104, "SET_WARNING_ENABLE"},
      {0x0130, "SET_FLIP_READ"},
      {0x0200, "SET_SURFACE_CLIP_HORIZONTAL"},
      {0x0204, "SET_SURFACE_CLIP_VERTICAL"},
      {0x0208, "SET_SURFACE_FORMAT"},
      {0x020C, "SET_SURFACE_PITCH"},
      {0x0210, "SET_SURFACE_COLOR_OFFSET"},
      {0x0214, "SET_SURFACE_ZETA_OFFSET"},
      {0x0300, "SET_ALPHA_TEST_ENABLE"},
      {0x0304, "SET_BLEND_ENABLE"},
      {0x030C, "SET_DEPTH_TEST_ENABLE"},
      {0x0310, "SET_DITHER_ENABLE"},
      {0x0314, "SET_LIGHTING_ENABLE"},
      {0x033C, "SET_CULL_FACE_ENABLE"},
      {0x0340, "SET_DEPTH_MASK"},
      {0x0350, "SET_CLEAR_DEPTH_VALUE"},
      {0x1D8C, "SET_CLEAR_DEPTH"},
      {0x1D90, "SET_COLOR_CLEAR_VALUE"},
      {0x1D94, "CLEAR_SURFACE"},
      {0x1D6C, "SET_ZSTENCIL_CLEAR"},
      {0x0B80, "SET_TRANSFORM_PROGRAM"},
      {0x0B00, "SET_TRANSFORM_CONSTANT"},
      {0x1720, "SET_VERTEX_DATA_ARRAY_OFFSET"},
      {0x1760, "SET_VERTEX_DATA_ARRAY_FORMAT"},
      {0x17FC, "SET_BEGIN_END"},
      {0x1800, "ARRAY_ELEMENT16"},
      {0x1808, "ARRAY_ELEMENT32"},
      {0x1810, "DRAW_ARRAYS"},
      {0x1818, "INLINE_ARRAY"},
      {0x1B00, "SET_TEXTURE_OFFSET"},
      {0x1B04, "SET_TEXTURE_FORMAT"},
      {0x1B08, "SET_TEXTURE_ADDRESS"},
      {0x1B0C, "SET_TEXTURE_CONTROL0"},
      {0x1B14, "SET_TEXTURE_IMAGE_RECT"},
      {0x0FD8, "SET_COMBINER_*"},
  };
  for (const auto& n : kNames)
    if (n.method == method) return n.name;
  return "";
}

// Applies to the current device's walker only; passing null brings back nv2a_method_execute.
void pb_set_execute_for_test(PbExecuteFn fn) {
  PbWalkerState& ws = walker();
  ws.execute = fn;
}
