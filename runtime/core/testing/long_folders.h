// Folders of long paths for the cases of the system's path limit, the same way on both hosts:
// made below a base folder and removed by name, deepest first, when the record goes (under Wine
// the library's removal of a whole tree does not reach paths past 260 characters), with the
// files the cases note.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "runtime/core/host_path.h"

class LongFolders {
 public:
#ifdef _WIN32
  static constexpr char kSeparator = '\\';
#else
  static constexpr char kSeparator = '/';
#endif

  explicit LongFolders(std::string base) : base_(std::move(base)) { make(base_); }
  ~LongFolders() {
    std::error_code ec;
    for (auto p = paths_.rbegin(); p != paths_.rend(); ++p)
      std::filesystem::remove(host_fs_path(*p), ec);
  }
  LongFolders(const LongFolders&) = delete;
  LongFolders& operator=(const LongFolders&) = delete;

  const std::string& base() const { return base_; }

  // A folder below the base, made, whose path takes `units` UTF-16 units: names of `letter` (its
  // UTF-8 bytes, one unit), each of at most 80 letters. `units` passes the base's by 2 at least.
  std::string folder(const std::string& letter, size_t units) {
    std::string folder = base_;
    for (size_t left = units - host_path_units(base_.c_str()); left > 0;) {
      size_t take = std::min<size_t>(left - 1, 80);
      if (left - 1 - take == 1) --take;  // one unit alone could not make a name
      folder += kSeparator;
      for (size_t i = 0; i < take; ++i) folder += letter;
      left -= take + 1;
    }
    make(folder);
    return folder;
  }

  // A folder below the base, made, whose last name takes in byte `byte` of its path and the 20
  // after it (names of 200 letters, the last shorter): the path of a file in it, cut short at
  // that byte, names a file in the folder above.
  std::string across(size_t byte) {
    std::string folder = base_;
    for (char c = 'd'; folder.size() + 201 < byte - 20; ++c)
      folder += kSeparator + std::string(200, c);
    folder += kSeparator + std::string(byte + 20 - folder.size(), 'z');
    make(folder);
    return folder;
  }

  // A file the case may make, removed with the folders.
  void note(const std::string& file) { paths_.push_back(file); }

 private:
  // Makes `folder` and notes every folder on its way below the base.
  void make(const std::string& folder) {
    for (size_t at = folder.find(kSeparator, base_.size()); at != std::string::npos;
         at = folder.find(kSeparator, at + 1))
      if (at > base_.size()) paths_.push_back(folder.substr(0, at));
    paths_.push_back(folder);
    std::filesystem::create_directories(host_fs_path(folder));
  }

  std::string base_;
  std::vector<std::string> paths_;
};
