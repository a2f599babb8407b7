// Test support: the game files of a title run, as the game's own would lie in its game folder.
// The start-up package is the one that the game's start-up hands the package manager (its
// descriptor is in the test's image, title_image_choices.cpp): an index file of the documented
// format whose records are the packages the start-up stage looks up by key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "program/testing/title_image_writer.h"
#include "title/engine/data_packages/package_index_testing.h"

namespace TitleFiles {
// The index's name as the image's descriptor holds it (a path on the game's drive), where the
// image holds the text, and the file it names in the game folder.
inline constexpr uint32_t kStartUpIndexNameAt = TitleImage::kChosenData;
inline constexpr const char* kStartUpIndexName = "d:\\STARTUP.IDX";
inline constexpr const char* kStartUpIndexFile = "STARTUP.IDX";
inline constexpr const char* kStartUpDataFile = "STARTUP.000";  // data file 0
// The key the index's names are scrambled with (the title learns it from the first index whose
// names read under one key alone: this one).
inline constexpr uint8_t kNameKey = 0x5A;
// The packages the start-up looks up: the common package (by the game's start-up) and the text
// package (by its text container).
inline constexpr uint32_t kCommonPackage = 0x01000028;
inline constexpr uint32_t kTextPackage = 0x0100002D;
}  // namespace TitleFiles

// The start-up index's records, in index order, and its bytes; the data file they lie in.
std::vector<PackageIndexEntry> title_files_start_up_entries();
std::vector<uint8_t> title_files_start_up_index();
std::vector<uint8_t> title_files_start_up_data();
// Writes the start-up package (its index and its data file) into the game folder `dir`.
bool title_files_write_start_up(const std::string& dir);

// Writes `bytes` as the file `name` of the folder `dir` (made when missing); false when it
// cannot be written.
bool title_files_write(const std::string& dir, const std::string& name,
                       const std::vector<uint8_t>& bytes);
