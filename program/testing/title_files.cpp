/*
 * Builds a small start-up package in memory and writes it to a folder as an index and a data file.
 * One list of records feeds both files, so the offsets in the index fit the data. The packages'
 * contents are all zeros.
 */
#include "program/testing/title_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "runtime/core/host_path.h"

std::vector<PackageIndexEntry> title_files_start_up_entries() {
  // Both packages in data file 0, one after the other.
  return {
      {"COMMON", 0x3000, TitleFiles::kCommonPackage, 0, 0, {{0, 0}}},
      {"TEXT", 0x1800, TitleFiles::kTextPackage, 0, 0, {{0x3000, 0}}},
  };
}

std::vector<uint8_t> title_files_start_up_index() {
  return package_index_bytes(TitleFiles::kNameKey, 0, title_files_start_up_entries());
}

std::vector<uint8_t> title_files_start_up_data() {
  uint32_t end = 0;
  // The file must reach the furthest package end: 0x3000 for COMMON, then 0x3000 + 0x1800 = 0x4800
  // for TEXT.
  for (const PackageIndexEntry& e : title_files_start_up_entries()) {
    end = std::max(end, e.parts[0].first + e.size);
  }
  return std::vector<uint8_t>(end, 0);
}

bool title_files_write_start_up(const std::string& dir) {
  return title_files_write(dir, TitleFiles::kStartUpIndexFile, title_files_start_up_index()) &&
         title_files_write(dir, TitleFiles::kStartUpDataFile, title_files_start_up_data());
}

bool title_files_write(const std::string& dir, const std::string& name,
                       const std::vector<uint8_t>& bytes) {
  // An error in making the folder is dropped here: if the folder is missing, the stream fails to
  // open and the result is false.
  std::error_code ignored;
  std::filesystem::create_directories(host_fs_path(dir), ignored);
  std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out.good();
}
