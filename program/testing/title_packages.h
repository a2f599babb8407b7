// Test support: what a title run did with its packages, read from guest memory through the
// title's layouts (so that a test that also includes the host system's headers need not include
// the title's): the package manager's directories and their records as the run left them, and
// what the loads and disc reads were while it ran, seen through watches of the title's own
// functions (testing/title_run.h).
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

struct TitlePackageRecord {
  std::string name;
  uint32_t key = 0, size = 0, flags = 0, kind = 0;
  uint32_t locations[4][2] = {};  // {offset, data-file number}
  uint32_t object = 0;            // the package object made for it, 0 = none
  uint32_t object_state = 0;      // its load state
  uint32_t object_block = 0;      // its loaded block
};

struct TitlePackageDirectory {
  std::string index_name;
  uint32_t last_file = 0;
  std::vector<std::string> file_names;
  std::vector<TitlePackageRecord> records;  // in the directory's (key) order
  const TitlePackageRecord* find(uint32_t key) const;
};

struct TitlePackages {
  bool manager = false;  // the package manager exists
  std::vector<TitlePackageDirectory> directories;
  uint32_t status = 0, slots_used = 0, pending = 0;
  uint32_t common_package = 0;  // what the start-up found for the common package
  uint32_t text_package = 0;    // what the text container found for the text package
};
TitlePackages title_packages_read();

// A load entry's begin (its virtual slot 2 of the base class) and its finish (slot 3): the state
// it was left in and, at the finish, the bytes its read buffer held (as many as it asked for).
struct TitleLoadBegin {
  std::string name;
  uint32_t answer = 0;       // AL
  uint32_t state_after = 0;  // the state the begin left
  uint32_t size = 0;         // the request's size afterwards (rounded), 0 without a request
};
struct TitleLoadFinish {
  std::string name;
  uint32_t state_before = 0, state_after = 0;
  uint32_t size = 0;
  std::vector<uint8_t> data;
};
// A read the disc scheduler started: the request's file, its offset and the bytes asked for,
// and the thread that started it.
struct TitleDiscRead {
  std::string file;
  uint32_t offset = 0, bytes = 0;
  std::thread::id thread;
};
struct TitleLoads {
  std::vector<TitleLoadBegin> begins;
  std::vector<TitleLoadFinish> finishes;
  std::vector<TitleDiscRead> reads;
};
// Watches the three functions (after title_run_boot, before the entry point runs; three of the
// run's eight watches); false when one cannot be watched. `after_begin`, when given, runs on the
// title's thread after each begin has returned (before its read reaches the disc).
bool title_packages_watch(void (*after_begin)(const TitleLoadBegin&) = nullptr);
TitleLoads title_packages_loads();
