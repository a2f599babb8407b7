// The sampling profiler's report: samples grouped by thread and symbol, on standard error.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/core/sampler.h"

namespace {

// Turns raw samples into a per-thread listing in passes that each rely on the order left by the
// one before. Sorting by thread and address makes equal samples adjacent, so a run of them becomes
// one Row. Sorting the rows by symbol start brings a symbol's rows together for merging. Last,
// each thread's rows are weighed as busy or waiting and printed by falling count.
struct Row {
  uint32_t thread;  // table index, or the depth in caller mode
  uint64_t start;
  uint64_t displacement;  // the largest seen
  char name[kSamplerNameMax + 1];
  uint32_t count;
};

}  // namespace

// The match is case-sensitive. The "?" names given to unresolved addresses hold only hex digits
// after the mark, so they match nothing and their samples count as busy.
bool sampler_is_wait_function(const char* name) {
  return std::strncmp(name, "Nt", 2) == 0 || std::strncmp(name, "Zw", 2) == 0 ||
         std::strstr(name, "Wait") != nullptr || std::strstr(name, "Sleep") != nullptr ||
         std::strstr(name, "Delay") != nullptr;
}

void sampler_report_samples(SamplerSample* samples, size_t count, const uint32_t* thread_ids,
                            size_t thread_count, bool caller_mode, SamplerResolver resolve,
                            void* user) {
  std::sort(samples, samples + count, [](const SamplerSample& a, const SamplerSample& b) {
    return a.thread != b.thread ? a.thread < b.thread : a.address < b.address;
  });

  // Runs of equal (thread, address), each resolved to its symbol once.
  std::vector<Row> rows;
  for (size_t i = 0; i < count;) {
    size_t j = i + 1;
    while (j < count && samples[j].thread == samples[i].thread &&
           samples[j].address == samples[i].address) {
      ++j;
    }
    Row row{};
    row.thread = samples[i].thread;
    row.count = static_cast<uint32_t>(j - i);
    const uint64_t address = samples[i].address;
    if (resolve == nullptr ||
        !resolve(user, address, row.name, sizeof row.name, &row.start, &row.displacement)) {
      std::snprintf(row.name, sizeof row.name, "?%llX", static_cast<unsigned long long>(address));
      // Clearing the low 12 bits gives the unresolved addresses of one 4 KB page the same start,
      // so they merge below: 0x7FF612345678 gets start 0x7FF612345000 and displacement 0x678.
      row.start = address & ~uint64_t{0xFFF};
      row.displacement = address - row.start;
    }
    row.name[kSamplerNameMax] = '\0';
    rows.push_back(row);
    i = j;
  }

  // Merge the groups of one symbol.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.thread != b.thread ? a.thread < b.thread : a.start < b.start;
  });
  std::vector<Row> merged;
  // Comparing with the last merged row is enough because the sort made equal starts adjacent. It
  // is stable, so the merged row keeps the name found at its lowest address.
  for (const Row& row : rows) {
    if (!merged.empty() && merged.back().thread == row.thread && merged.back().start == row.start) {
      merged.back().count += row.count;
      merged.back().displacement = std::max(merged.back().displacement, row.displacement);
    } else {
      merged.push_back(row);
    }
  }

  for (size_t i = 0; i < merged.size();) {
    size_t j = i;
    uint32_t total = 0;
    uint32_t busy = 0;
    while (j < merged.size() && merged[j].thread == merged[i].thread) {
      total += merged[j].count;
      if (!sampler_is_wait_function(merged[j].name)) busy += merged[j].count;
      ++j;
    }
    // Hides a thread under 10% busy: 8 of 90 gives 80 < 90, while 1 of 10 gives 10 >= 10 and is
    // listed. The product is 64-bit so that it cannot wrap.
    const bool listed = caller_mode || uint64_t{busy} * 10 >= total;
    if (listed) {
      std::stable_sort(merged.begin() + static_cast<ptrdiff_t>(i),
                       merged.begin() + static_cast<ptrdiff_t>(j),
                       [](const Row& a, const Row& b) { return a.count > b.count; });
      const uint32_t thread = merged[i].thread;
      const uint32_t shown = caller_mode || thread >= thread_count ? thread : thread_ids[thread];
      // Every row stands for at least one sample, so total is never zero here. The busy share is
      // cut, not rounded: 8 of 9 prints 88%.
      std::fprintf(stderr, "[SAMPLE] thread %u: %u samples, %u%% busy\n", shown, total,
                   static_cast<unsigned>(uint64_t{busy} * 100 / total));
      for (size_t k = i; k < j && k - i < kSamplerReportRows; ++k) {
        const Row& row = merged[k];
        std::fprintf(stderr, "[SAMPLE]   %5.1f%%  %s (%llX +%llX)\n", row.count * 100.0 / total,
                     row.name, static_cast<unsigned long long>(row.start),
                     static_cast<unsigned long long>(row.displacement));
      }
    }
    i = j;
  }
  std::fflush(stderr);
}
