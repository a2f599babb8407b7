// Stand-alone timer for the calling-kit cases: no benchmark library, so it builds for Windows and
// runs under Wine as well as natively.
//
//   kit_timer [runs]
//
// Per case: warm up while growing the batch until one batch takes at least 20 ms, then time
// `runs` batches (default 15) with steady_clock and report the median and the best ns per call,
// and the ratio of the medians to the plain host call.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/kit_cases.h"

namespace {

volatile uint32_t g_sink;  // every batch's result goes here, so no batch can be dropped

double time_batch_ns(const KitCase& kit_case, uint32_t calls) {
  auto t0 = std::chrono::steady_clock::now();
  g_sink = kit_case.run(calls);
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

struct Figures {
  double median;
  double best;
};

bool measure(const KitCase& kit_case, int runs, Figures* out) {
  if (!kit_case.prepare()) return false;
  constexpr double kMinBatchNs = 20e6;
  uint32_t calls = 1u << 14;
  while (time_batch_ns(kit_case, calls) < kMinBatchNs && calls < (1u << 30)) calls *= 2;
  std::vector<double> per_call;
  for (int i = 0; i < runs; ++i) per_call.push_back(time_batch_ns(kit_case, calls) / calls);
  if (!kit_cases_balanced()) {
    std::fprintf(stderr, "kit_timer: %s left the guest stack unbalanced\n", kit_case.name);
    return false;
  }
  std::sort(per_call.begin(), per_call.end());
  *out = {per_call[per_call.size() / 2], per_call.front()};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  if (runs < 1) {
    std::fprintf(stderr, "usage: kit_timer [runs]\n");
    return 2;
  }
  if (!kit_cases_setup()) return 1;
  size_t count = 0;
  const KitCase* cases = kit_cases(&count);
  std::printf("%d runs per case; ns per call; ratio = median / median of %s\n\n", runs,
              cases[0].name);
  std::printf("%-20s %8s %8s %7s  %s\n", "case", "median", "best", "ratio", "what");
  double base = 0;
  for (size_t i = 0; i < count; ++i) {
    Figures f{};
    if (!measure(cases[i], runs, &f)) {
      std::fprintf(stderr, "kit_timer: %s failed\n", cases[i].name);
      return 1;
    }
    if (i == 0) base = f.median;
    std::printf("%-20s %8.2f %8.2f %7.2f  %s\n", cases[i].name, f.median, f.best, f.median / base,
                cases[i].what);
    std::fflush(stdout);
  }
  return 0;
}
