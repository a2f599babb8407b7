// Test support for the package code: package data laid out in guest memory (a package, its
// file's data root with one section entry and an object-entry table) and fakes' bodies for the
// box routines (Aabb_Transform, BoundingBox_Union) that keep the boxes' arithmetic visible.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/resources/section.h"
#include "title/engine/vector_maths/package_tables.h"

// A self-relative offset field at `field` pointing to `target`.
inline void link_self_relative(uint32_t field, uint32_t target) { st32(field, target - field); }

// An IdTable header at `table` of `count` keyed entries at `entries`.
inline void put_id_table(uint32_t table, uint16_t count, uint32_t entries) {
  st16(table + IdTable::kCount, count);
  st16(table + IdTable::kKeyedCount, count);
  link_self_relative(table + IdTable::kEntries, entries);
}

// The package names `id` in `file`, whose data root `root` lists `section` under that ID (one
// 16-byte entry at `sections`).
inline void put_package_section(uint32_t package, uint32_t file, uint32_t root, uint32_t sections,
                                uint32_t section, uint32_t id) {
  st32(package + Package::kFile, file);
  st32(package + Package::kId, id);
  st32(file + DataPackage::kRoot, root);
  put_id_table(root + PackageDataRoot::kSections, 1, sections);
  const uint32_t words[] = {id, 0, 0, section};
  for (uint32_t i = 0; i < 4; ++i) st32(sections + 4 * i, words[i]);
}

// The root's object-entry table (+100) at `entries`: {ID, object} pairs in key order.
inline void put_object_entries(uint32_t root, uint32_t entries,
                               std::vector<std::pair<uint32_t, uint32_t>> list) {
  put_id_table(root + PackageDataRoot::kObjectEntries, static_cast<uint16_t>(list.size()), entries);
  for (size_t i = 0; i < list.size(); ++i) {
    const uint32_t e = entries + PackageDataRoot::kEntrySize20 * static_cast<uint32_t>(i);
    st32(e, list[i].first);
    st32(e + 4, 0);
    st32(e + 8, 0);
    st32(e + PackageDataRoot::kEntryObject, list[i].second);
    st32(e + 16, 0);
  }
}

// Aabb_Transform (this = box, matrix): the box moved by the matrix's translation row.
inline void fake_box_translate(GuestContext&, const FakeCall& k) {
  for (uint32_t a = 0; a < 3; ++a) {
    const float t = ldf32(k.args[0] + 48 + 4 * a);
    stf32(k.ecx + 4 * a, ldf32(k.ecx + 4 * a) + t);
    stf32(k.ecx + 16 + 4 * a, ldf32(k.ecx + 16 + 4 * a) + t);
  }
}

// BoundingBox_Union (this = destination, other): the smaller minimum, the larger maximum.
inline void fake_box_union(GuestContext&, const FakeCall& k) {
  for (uint32_t a = 0; a < 3; ++a) {
    stf32(k.ecx + 4 * a, std::min(ldf32(k.ecx + 4 * a), ldf32(k.args[0] + 4 * a)));
    stf32(k.ecx + 16 + 4 * a, std::max(ldf32(k.ecx + 16 + 4 * a), ldf32(k.args[0] + 16 + 4 * a)));
  }
}
