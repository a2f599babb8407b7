// Stand-ins for the runtime library's initialiser walk and for the frame handler that the title's
// initialisers link into their exception-registration records.
#include "title/platform/crt_initialisers.h"

#include <cstdio>
#include <unordered_map>

#include "runtime/core/guest.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/platform.h"

const std::vector<uint32_t>& crt_initialiser_addresses() {
  static const std::vector<uint32_t> addresses = {
      guest_addr::GlobalInit_280830, guest_addr::GlobalInit_280850, guest_addr::GlobalInit_280870,
      guest_addr::GlobalInit_2809B0, guest_addr::GlobalInit_2809D0, guest_addr::GlobalInit_280A10,
      guest_addr::GlobalInit_280A20, guest_addr::GlobalInit_280A50, guest_addr::GlobalInit_280A60,
      guest_addr::GlobalInit_280A70, guest_addr::GlobalInit_280A80, guest_addr::GlobalInit_280A90,
      guest_addr::GlobalInit_280AA0, guest_addr::GlobalInit_280AB0, guest_addr::GlobalInit_280AC0,
      guest_addr::GlobalInit_280AE0, guest_addr::GlobalInit_280B00, guest_addr::GlobalInit_280B20,
      guest_addr::GlobalInit_280B50, guest_addr::GlobalInit_280B70, guest_addr::GlobalInit_280B90,
      guest_addr::GlobalInit_280BC0, guest_addr::GlobalInit_280BD0, guest_addr::GlobalInit_280BF0,
      guest_addr::GlobalInit_280C20, guest_addr::GlobalInit_280C50, guest_addr::GlobalInit_280C80,
      guest_addr::GlobalInit_280CB0, guest_addr::GlobalInit_280CE0, guest_addr::GlobalInit_280D10,
      guest_addr::GlobalInit_280D40, guest_addr::GlobalInit_280D70, guest_addr::GlobalInit_280DA0,
      guest_addr::GlobalInit_280DD0, guest_addr::GlobalInit_280E00, guest_addr::GlobalInit_280E30,
      guest_addr::GlobalInit_280E60, guest_addr::GlobalInit_280E90, guest_addr::GlobalInit_280EC0,
      guest_addr::GlobalInit_280EF0, guest_addr::GlobalInit_280F20, guest_addr::GlobalInit_280F60,
      guest_addr::GlobalInit_280FA0, guest_addr::GlobalInit_280FE0, guest_addr::GlobalInit_281000,
      guest_addr::GlobalInit_281020, guest_addr::GlobalInit_281040, guest_addr::GlobalInit_281050,
      guest_addr::GlobalInit_281060, guest_addr::GlobalInit_2810A0, guest_addr::GlobalInit_2810B0,
      guest_addr::GlobalInit_2810D0, guest_addr::GlobalInit_281100, guest_addr::GlobalInit_281110,
      guest_addr::GlobalInit_281120, guest_addr::GlobalInit_281150, guest_addr::GlobalInit_281160,
      guest_addr::GlobalInit_281190, guest_addr::GlobalInit_2811C0, guest_addr::GlobalInit_2811F0,
      guest_addr::GlobalInit_281220, guest_addr::GlobalInit_281250, guest_addr::GlobalInit_281280,
      guest_addr::GlobalInit_2812B0, guest_addr::GlobalInit_2812E0, guest_addr::GlobalInit_281310,
      guest_addr::GlobalInit_281340, guest_addr::GlobalInit_281370, guest_addr::GlobalInit_2813A0,
      guest_addr::GlobalInit_2813D0, guest_addr::GlobalInit_281480, guest_addr::GlobalInit_2814B0,
      guest_addr::GlobalInit_2814E0, guest_addr::GlobalInit_281510, guest_addr::GlobalInit_281540,
      guest_addr::GlobalInit_281570, guest_addr::GlobalInit_2815A0, guest_addr::GlobalInit_2815D0,
      guest_addr::GlobalInit_281600, guest_addr::GlobalInit_281630, guest_addr::GlobalInit_281660,
      guest_addr::GlobalInit_281690, guest_addr::GlobalInit_2816C0, guest_addr::GlobalInit_2816F0,
      guest_addr::GlobalInit_281720, guest_addr::GlobalInit_281750, guest_addr::GlobalInit_281780,
      guest_addr::GlobalInit_281790, guest_addr::GlobalInit_2817C0, guest_addr::GlobalInit_2817F0,
      guest_addr::GlobalInit_281820, guest_addr::GlobalInit_281850, guest_addr::GlobalInit_281880,
      guest_addr::GlobalInit_2818B0, guest_addr::GlobalInit_2818E0, guest_addr::GlobalInit_281910,
      guest_addr::GlobalInit_281940, guest_addr::GlobalInit_281970, guest_addr::GlobalInit_2819A0,
      guest_addr::GlobalInit_2819D0, guest_addr::GlobalInit_281A00, guest_addr::GlobalInit_281A30,
      guest_addr::GlobalInit_281A60, guest_addr::GlobalInit_281A90, guest_addr::GlobalInit_281AB0,
      guest_addr::GlobalInit_281AC0, guest_addr::GlobalInit_281AD0, guest_addr::GlobalInit_281AF0,
      guest_addr::GlobalInit_281B10, guest_addr::GlobalInit_281B20, guest_addr::GlobalInit_281B40,
      guest_addr::GlobalInit_281B50, guest_addr::GlobalInit_281B80, guest_addr::GlobalInit_281B90,
      guest_addr::GlobalInit_281BC0, guest_addr::GlobalInit_281BE0, guest_addr::GlobalInit_281BF0,
      guest_addr::GlobalInit_281C10, guest_addr::GlobalInit_281C20, guest_addr::GlobalInit_281C30,
      guest_addr::GlobalInit_281C40, guest_addr::GlobalInit_281C70, guest_addr::GlobalInit_281CA0,
      guest_addr::GlobalInit_281CD0, guest_addr::GlobalInit_281D00, guest_addr::GlobalInit_281D30,
      guest_addr::GlobalInit_281D60, guest_addr::GlobalInit_281D90, guest_addr::GlobalInit_281DC0,
      guest_addr::GlobalInit_281DF0, guest_addr::GlobalInit_281E20, guest_addr::GlobalInit_281E50,
      guest_addr::GlobalInit_281E80, guest_addr::GlobalInit_281EB0, guest_addr::GlobalInit_281EE0,
      guest_addr::GlobalInit_281F10, guest_addr::GlobalInit_281F30, guest_addr::GlobalInit_281F40,
      guest_addr::GlobalInit_281F50, guest_addr::GlobalInit_281F60, guest_addr::GlobalInit_281F70,
      guest_addr::GlobalInit_281F90, guest_addr::GlobalInit_281FB0, guest_addr::GlobalInit_281FD0,
      guest_addr::GlobalInit_281FF0, guest_addr::GlobalInit_282010, guest_addr::GlobalInit_282020,
      guest_addr::GlobalInit_282090, guest_addr::GlobalInit_2820C0, guest_addr::GlobalInit_2820E0,
      guest_addr::ScratchArena_Init, guest_addr::GlobalInit_282130, guest_addr::GlobalInit_282150,
      guest_addr::GlobalInit_282180};
  return addresses;
}

namespace {

// The report of a walk that runs nothing.
void crt_report_no_initialisers(const char* why) {
  std::fprintf(stderr, "  [CRT] no global initialisers run: %s\n", why);
  std::fflush(stderr);
}

}  // namespace

bool crt_find_initialiser_table(uint32_t begin, uint32_t end, uint32_t& table, uint32_t& words,
                                const char*& why) {
  const std::vector<uint32_t>& inits = crt_initialiser_addresses();
  std::unordered_map<uint32_t, uint32_t> rank;
  for (uint32_t i = 0; i < inits.size(); ++i) rank.emplace(inits[i], i);

  uint32_t found = 0;
  why = "the title image holds no initialiser table";
  std::vector<uint32_t> seen(inits.size());
  uint32_t run_start = begin;
  uint32_t run_hits = 0;
  bool run_twice = false;
  std::fill(seen.begin(), seen.end(), 0);

  // Closes the run that ends before `stop`: a candidate when it holds every initialiser once.
  auto close_run = [&](uint32_t stop) {
    if (run_hits != 0) {
      if (!run_twice && run_hits == inits.size()) {
        ++found;
        table = run_start;
        words = (stop - run_start) / 4;
      } else if (found == 0) {
        why = "no run of initialiser words holds each initialiser exactly once";
      }
      std::fill(seen.begin(), seen.end(), 0);
    }
    run_hits = 0;
    run_twice = false;
  };

  begin = (begin + 3u) & ~3u;
  run_start = begin;
  for (uint32_t at = begin; at + 4 <= end && at >= begin; at += 4) {
    const uint32_t word = ld32(at);
    if (word == 0) continue;
    auto it = rank.find(word);
    if (it == rank.end()) {
      close_run(at);
      run_start = at + 4;
      continue;
    }
    if (seen[it->second]++ != 0) run_twice = true;
    ++run_hits;
  }
  close_run(end & ~3u);
  if (found > 1) why = "more than one run of initialiser words holds every initialiser";
  return found == 1;
}

// The runtime library's initialiser walk: every global initialiser of the title once, in the
// order of the runtime library's table in the loaded image, a null entry stepped over. The table
// has no known address: it is the run of words in the image that are all initialiser addresses or
// 0, used only when it holds each initialiser exactly once (the order fixes the registry indices
// of the global singletons, so a doubtful table runs nothing).
GUEST_UNPLACED(Crt_RunInitialisers) {
  if (ld32(CrtImage::kHeaders) != CrtImage::kMagic) {
    crt_report_no_initialisers("no title image is loaded");
    c.ret(0);
    return;
  }
  const uint32_t base = ld32(CrtImage::kHeaders + CrtImage::kBaseAddress);
  const uint32_t size = ld32(CrtImage::kHeaders + CrtImage::kSizeOfImage);
  const uint32_t end = (size > 0xFFFFFFFFu - base) ? 0xFFFFFFFFu : base + size;
  uint32_t table = 0;
  uint32_t words = 0;
  const char* why = nullptr;
  if (!crt_find_initialiser_table(base, end, table, words, why)) {
    crt_report_no_initialisers(why);
    c.ret(0);
    return;
  }
  for (uint32_t i = 0; i < words; ++i) {
    const uint32_t routine = ld32(table + 4 * i);
    if (routine != 0) c.icall(site(1), routine);
  }
  c.ret(0);
}

// The frame handler of the runtime library that the initialisers' exception-registration records
// name (cdecl: exception record, frame, context, dispatcher context). No guest exception is ever
// dispatched through these frames, and the initialisers have nothing to unwind: it lets the search
// go on.
GUEST_FUNCTION(0x27CDB4, Crt_FrameHandler) {
  c.g_eax = CrtInit::kContinueSearch;
  c.ret(0);
}
