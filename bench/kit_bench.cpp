// Google Benchmark program for the calling-kit cases (host configuration, built without the
// sanitizers). Each benchmark iteration is a batch of calls; the per_call counter is the time of
// one call. Ratios to the plain host call: divide by host_icall's per_call.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/kit_cases.h"

namespace {

constexpr uint32_t kBatch = 1024;

void run_case(benchmark::State& state, const KitCase* kit_case) {
  if (!kit_case->prepare()) {
    state.SkipWithError("the case could not be prepared");
    return;
  }
  for (auto _ : state) {
    uint32_t result = kit_case->run(kBatch);
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
  }
  if (!kit_cases_balanced()) state.SkipWithError("guest stack not balanced");
  state.counters["per_call"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBatch,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!kit_cases_setup()) return 1;
  size_t count = 0;
  const KitCase* cases = kit_cases(&count);
  for (size_t i = 0; i < count; ++i)
    benchmark::RegisterBenchmark(cases[i].name, run_case, &cases[i]);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
