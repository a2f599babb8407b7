// Test support: writes Xbox disc images (trimmed, or full with the game partition at a given
// offset) from a tree of folders and files, and opens files for `read_at` in both configurations.
//
// File contents are generated from a seed, so large files cost no memory and a copy can be
// checked byte for byte against `test_disc_byte`. Gaps in a file are left unwritten (sparse).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "launcher/disc_image.h"

// Byte `i` of the generated file with `seed`.
inline uint8_t test_disc_byte(uint32_t seed, uint64_t i) {
  uint64_t x = (i >> 3) * 0x9E3779B97F4A7C15ull + seed * 0xD1B54A32D192ED03ull;
  x ^= x >> 29;
  return static_cast<uint8_t>(x >> (8 * (i & 7)));
}

struct TestDiscNode {
  std::string name;
  bool dir = false;
  uint64_t size = 0;   // file: bytes
  uint32_t seed = 0;   // file: content
  std::vector<uint8_t> bytes;  // file: explicit content instead of the generated one
  std::vector<TestDiscNode> children;

  static TestDiscNode file(std::string n, uint64_t s, uint32_t seed) {
    TestDiscNode f;
    f.name = std::move(n);
    f.size = s;
    f.seed = seed;
    return f;
  }
  static TestDiscNode data(std::string n, std::vector<uint8_t> b) {
    TestDiscNode f;
    f.name = std::move(n);
    f.size = b.size();
    f.bytes = std::move(b);
    return f;
  }
  static TestDiscNode folder(std::string n, std::vector<TestDiscNode> c) {
    TestDiscNode d;
    d.name = std::move(n);
    d.dir = true;
    d.children = std::move(c);
    return d;
  }
  uint8_t byte(uint64_t i) const { return bytes.empty() ? test_disc_byte(seed, i) : bytes[i]; }
};

// Little-endian stores into a directory block.
inline void test_disc_put16(std::vector<uint8_t>& b, size_t off, uint16_t v) {
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
}
inline void test_disc_put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}
// One directory entry at `off` (the block must hold it).
inline void test_disc_entry(std::vector<uint8_t>& b, size_t off, uint16_t left, uint16_t right,
                            uint32_t sector, uint32_t size, uint8_t attr, const std::string& name) {
  test_disc_put16(b, off, left);
  test_disc_put16(b, off + 2, right);
  test_disc_put32(b, off + 4, sector);
  test_disc_put32(b, off + 8, size);
  b[off + 12] = attr;
  b[off + 13] = static_cast<uint8_t>(name.size());
  std::memcpy(b.data() + off + 14, name.data(), name.size());
}

// Writes bytes at an offset of a file, creating it when missing.
inline bool test_file_write_at(const std::string& path, uint64_t offset, const void* data,
                               size_t size) {
  FILE* f = std::fopen(path.c_str(), "r+b");
  if (f == nullptr) f = std::fopen(path.c_str(), "w+b");
  if (f == nullptr) return false;
#ifdef _WIN32
  bool ok = _fseeki64(f, static_cast<long long>(offset), SEEK_SET) == 0;
#else
  bool ok = fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
  ok = ok && std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// A file handle for `read_at` (HANDLE on Windows, a descriptor on the host); null on failure.
inline void* test_file_open(const std::string& path) {
#ifdef _WIN32
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
#else
  int fd = open(path.c_str(), O_RDONLY);
  return fd < 0 ? nullptr : reinterpret_cast<void*>(static_cast<intptr_t>(fd));
#endif
}
inline void test_file_close(void* file) {
  if (file == nullptr) return;
#ifdef _WIN32
  CloseHandle(static_cast<HANDLE>(file));
#else
  close(static_cast<int>(reinterpret_cast<intptr_t>(file)));
#endif
}

// Lays out a tree as a disc image: volume descriptor at sector 32 of the partition, then each
// directory block (entries in a balanced tree, an entry never crossing a sector: the rest of a
// sector is padding 0xFF), then the file data, each file from a sector of its own.
class TestDiscWriter {
 public:
  // Writes the image of `root` (its children are the disc's top level) with the game partition
  // at `partition`. False when the file cannot be written.
  bool write(const std::string& path, const TestDiscNode& root, uint64_t partition = 0) {
    path_ = path;
    partition_ = partition;
    next_sector_ = 33;
    uint32_t root_sector = 0, root_size = 0;
    if (!place_dir(root, &root_sector, &root_size)) return false;
    std::vector<uint8_t> vd(2048, 0);
    std::memcpy(vd.data(), kDiscVolumeMagic, 20);
    test_disc_put32(vd, 20, root_sector);
    test_disc_put32(vd, 24, root_size);
    std::memcpy(vd.data() + 2028, kDiscVolumeMagic, 20);
    if (!test_file_write_at(path, partition + kDiscVolumeOffset, vd.data(), vd.size())) return false;
    // The image ends with its last sector.
    uint8_t zero[2048] = {};
    return test_file_write_at(path, partition + uint64_t(next_sector_) * 2048, zero, sizeof zero);
  }

 private:
  struct Placed {
    uint32_t sector, size;
  };

  // Entry size with its 4-byte alignment.
  static size_t entry_bytes(const TestDiscNode& n) { return (14 + n.name.size() + 3) & ~size_t(3); }

  // Block offsets of entries [lo, hi) as a balanced tree: the middle one first, then its left
  // half, then its right half. Returns the root's offset / 4 (0 for an empty range).
  uint16_t layout(const std::vector<TestDiscNode>& c, size_t lo, size_t hi, std::vector<size_t>& off,
                  std::vector<uint16_t>& left, std::vector<uint16_t>& right, size_t& cursor) {
    if (lo >= hi) return 0;
    size_t mid = lo + (hi - lo) / 2;
    size_t len = entry_bytes(c[mid]);
    if (cursor / 2048 != (cursor + len - 1) / 2048) cursor = (cursor / 2048 + 1) * 2048;
    off[mid] = cursor;
    cursor += len;
    left[mid] = layout(c, lo, mid, off, left, right, cursor);
    right[mid] = layout(c, mid + 1, hi, off, left, right, cursor);
    return static_cast<uint16_t>(off[mid] / 4);
  }

  bool place_dir(const TestDiscNode& d, uint32_t* sector, uint32_t* size) {
    const auto& c = d.children;
    if (c.empty()) {
      *sector = 0;
      *size = 0;
      return true;
    }
    std::vector<size_t> off(c.size());
    std::vector<uint16_t> left(c.size()), right(c.size());
    size_t cursor = 0;
    layout(c, 0, c.size(), off, left, right, cursor);
    uint32_t bytes = static_cast<uint32_t>((cursor + 2047) / 2048 * 2048);
    *sector = next_sector_;
    *size = bytes;
    next_sector_ += bytes / 2048;
    std::vector<Placed> placed(c.size());
    for (size_t i = 0; i < c.size(); ++i) {
      if (c[i].dir) {
        if (!place_dir(c[i], &placed[i].sector, &placed[i].size)) return false;
      } else {
        placed[i].sector = next_sector_;
        placed[i].size = static_cast<uint32_t>(c[i].size);
        next_sector_ += static_cast<uint32_t>((c[i].size + 2047) / 2048);
        if (!write_file(c[i], placed[i].sector)) return false;
      }
    }
    std::vector<uint8_t> block(bytes, 0xFF);
    for (size_t i = 0; i < c.size(); ++i) {
      test_disc_entry(block, off[i], left[i], right[i], placed[i].sector, placed[i].size,
                      c[i].dir ? 0x10 : 0x20, c[i].name);
    }
    return test_file_write_at(path_, partition_ + uint64_t(*sector) * 2048, block.data(), bytes);
  }

  bool write_file(const TestDiscNode& f, uint32_t sector) {
    std::vector<uint8_t> buf;
    for (uint64_t done = 0; done < f.size;) {
      size_t n = static_cast<size_t>(f.size - done < (8u << 20) ? f.size - done : (8u << 20));
      buf.resize(n);
      for (size_t i = 0; i < n; ++i) buf[i] = f.byte(done + i);
      if (!test_file_write_at(path_, partition_ + uint64_t(sector) * 2048 + done, buf.data(), n)) {
        return false;
      }
      done += n;
    }
    return true;
  }

  std::string path_;
  uint64_t partition_ = 0;
  uint32_t next_sector_ = 33;
};
