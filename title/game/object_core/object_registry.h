// The asset manager's object registry: the 16-byte list headers of its category lists and the
// links by which registered objects stand on them.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"

// RegistryList: {head, tail, count, fourth word}; head and tail are RegistryLinks (or the heap
// nodes of a list of ReferenceEntry records, which share the link's first three words).
namespace RegistryList {
inline constexpr uint32_t kHead = 0;
inline constexpr uint32_t kTail = 4;
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kWord12 = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace RegistryList

// RegistryLink: {next link, previous link, list it is on, owning object}. The previous word sits
// at the same offset as a list's tail and the next word at that of its head, so an unlink writes
// through either alike.
namespace RegistryLink {
inline constexpr uint32_t kNext = 0;
inline constexpr uint32_t kPrevious = 4;
inline constexpr uint32_t kList = 8;
inline constexpr uint32_t kOwner = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace RegistryLink

// The game-side fields of the AssetManager (the package-manager base owns everything below +152).
namespace AssetManagerFields {
inline constexpr uint32_t kPointMarkers = 152;   // RegistryList of the point markers
inline constexpr uint32_t kWord168 = 168;
inline constexpr uint32_t kItemMode = 172;       // item-mode selector, 0 to 3
inline constexpr uint32_t kItemModeStamp = 176;  // frame stamp of the selector, -1 none
inline constexpr uint32_t kCategoryLists = 180;  // RegistryLists of categories 0, 1 and 2
inline constexpr uint32_t kCategoryListCount = 3;
inline constexpr uint32_t kNoStamp = 0xFFFFFFFFu;
}  // namespace AssetManagerFields

// The key pair an object's template begins with, and its wildcards.
namespace ObjectKeyPair {
inline constexpr uint32_t kKey41 = 0;
inline constexpr uint32_t kKey42 = 4;
inline constexpr uint32_t kAnyKey41 = 0x41000001u;
inline constexpr uint32_t kAnyKey42 = 0x42000001u;
}  // namespace ObjectKeyPair

// The node section of a package's data object: the data object holds a self-relative offset to
// it; it holds the entry count and a self-relative offset to the table of 8-byte entries, each
// beginning with a self-relative offset to its node record.
namespace PackageNodeSection {
inline constexpr uint32_t kSectionInData = 88;
inline constexpr uint32_t kCount = 0;
inline constexpr uint32_t kEntries = 4;
inline constexpr uint32_t kEntryTarget = 0;
inline constexpr uint32_t kEntrySize = 8;
inline constexpr uint32_t kKeyTable = 12;      // self-relative: 16-byte entries {key41, key42, ...}
inline constexpr uint32_t kKeyEntrySize = 16;
}  // namespace PackageNodeSection

// Appends `link` at the tail of `list`.
inline void registry_link_append(uint32_t list, uint32_t link) {
  uint32_t tail = ld32(list + RegistryList::kTail);
  st32(link + RegistryLink::kNext, 0);
  st32(link + RegistryLink::kList, list);
  st32(link + RegistryLink::kPrevious, tail);
  st32(list + RegistryList::kTail, link);
  if (tail != 0) {
    st32(tail + RegistryLink::kNext, link);
  } else {
    st32(list + RegistryList::kHead, link);
  }
  st32(list + RegistryList::kCount, ld32(list + RegistryList::kCount) + 1);
}

// Takes `link` off the list it records (its neighbours, or the list's head and tail, close over
// it) and clears its three words; a link on no list only gets its words cleared.
inline void registry_link_unlink(uint32_t link) {
  uint32_t next = ld32(link + RegistryLink::kNext);
  uint32_t previous = ld32(link + RegistryLink::kPrevious);
  uint32_t list = ld32(link + RegistryLink::kList);
  uint32_t after = next != 0 ? next : list;
  if (after != 0) st32(after + RegistryLink::kPrevious, previous);  // or the list's tail
  uint32_t before = previous != 0 ? previous : list;
  if (before != 0) st32(before + RegistryLink::kNext, next);        // or the list's head
  if (list != 0) st32(list + RegistryList::kCount, ld32(list + RegistryList::kCount) - 1);
  st32(link + RegistryLink::kNext, 0);
  st32(link + RegistryLink::kPrevious, 0);
  st32(link + RegistryLink::kList, 0);
}
