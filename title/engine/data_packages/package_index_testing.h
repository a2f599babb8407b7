// Test support: the bytes of a package index file (version 7): the header, the records with their
// locations, the self-relative name table and the names, scrambled with a key as the title's tools
// write them (byte j of the name of record i is kept as plain - (key - i - j), mod 256, the
// terminator included).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "title/engine/data_packages/package_manager.h"

struct PackageIndexEntry {
  std::string name;
  uint32_t size;
  uint32_t key;
  uint32_t kind;
  uint32_t flags;
  std::vector<std::pair<uint32_t, uint32_t>> parts;  // {offset, data-file number}
};

inline std::vector<uint8_t> package_index_bytes(uint8_t name_key, uint16_t last_file,
                                                const std::vector<PackageIndexEntry>& entries,
                                                uint32_t version = PackageIndex::kVersionValue) {
  std::vector<uint8_t> out(PackageIndex::kRecords, 0);
  auto put32 = [&out](size_t at, uint32_t v) {
    if (out.size() < at + 4) out.resize(at + 4, 0);
    for (int b = 0; b < 4; ++b) out[at + b] = static_cast<uint8_t>(v >> (8 * b));
  };
  put32(PackageIndex::kVersion, version);
  put32(PackageIndex::kRecordCount, static_cast<uint32_t>(entries.size()));
  out[PackageIndex::kLastFile] = static_cast<uint8_t>(last_file);
  out[PackageIndex::kLastFile + 1] = static_cast<uint8_t>(last_file >> 8);
  size_t at = PackageIndex::kRecords;
  for (const PackageIndexEntry& e : entries) {
    put32(at + PackageIndexRecord::kSize, e.size);
    put32(at + PackageIndexRecord::kKey, e.key);
    put32(at + PackageIndexRecord::kKind, e.kind);
    put32(at + PackageIndexRecord::kFlags, e.flags);
    put32(at + PackageIndexRecord::kPartCount, static_cast<uint32_t>(e.parts.size()));
    at += PackageIndexRecord::kHeaderSize;
    for (auto [offset, file] : e.parts) {
      put32(at + PackageDirLocation::kOffset, offset);
      put32(at + PackageDirLocation::kFile, file);
      at += PackageDirLocation::kSize;
    }
  }
  const size_t table = at;
  put32(PackageIndex::kNameTable, static_cast<uint32_t>(table - PackageIndex::kNameTable));
  size_t names = table + 4 * entries.size();
  out.resize(names, 0);
  for (uint32_t i = 0; i < entries.size(); ++i) {
    put32(table + 4 * i, static_cast<uint32_t>(names - (table + 4 * i)));
    const std::string& text = entries[i].name;
    for (uint32_t j = 0; j <= text.size(); ++j) {
      const auto plain = j < text.size() ? static_cast<uint8_t>(text[j]) : uint8_t{0};
      out.push_back(static_cast<uint8_t>(plain - static_cast<uint8_t>(name_key - i - j)));
    }
    names += text.size() + 1;
  }
  return out;
}
