// Sound-bank load records of the package manager: a bank's name, the descriptor the sound system
// reads, the buffer its data is loaded into and the identifier that ties it to a bank slot.
#pragma once

#include <cstdint>

// Node339abc: one sound bank's record (32 bytes).
namespace Node339abc {
inline constexpr uint32_t kLinkA = 4;
inline constexpr uint32_t kLinkB = 8;
inline constexpr uint32_t kDescriptor = 12;  // BankDescriptor, 0 = none
inline constexpr uint32_t kName = 16;        // bank name word
inline constexpr uint32_t kKeptBuffer = 20;  // data kept after unloading, 0 = none
inline constexpr uint32_t kState = 24;
inline constexpr uint32_t kRegisterWord = 28;  // passed to the sound system at registration
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kStateUnloaded = 3;
inline constexpr uint32_t kStateLoadFailed = 6;
inline constexpr uint32_t kHeapFlags = 0xB;    // Heap_Alloc flags of the bank data
inline constexpr uint32_t kSizeUnit = 0x800;   // bank data in whole 2 KB units
}  // namespace Node339abc

// BankDescriptor: four 12-byte part records, then size, creation word, identifier and buffer.
namespace BankDescriptor {
inline constexpr uint32_t kPartSize = 12;
inline constexpr uint32_t kPartName = 0;
inline constexpr uint32_t kPartWord = 4;
inline constexpr uint32_t kPartCount = 4;
inline constexpr uint32_t kDataSize = 48;
inline constexpr uint32_t kCreationWord = 52;
inline constexpr uint32_t kBankId = 56;  // serial × 256 + slot
inline constexpr uint32_t kBuffer = 60;  // loaded data, 0 = not loaded
inline constexpr uint32_t kSize = 64;
inline constexpr uint32_t kSlotBits = 8;
inline constexpr uint32_t kSlotMask = 0xFF;
}  // namespace BankDescriptor

// The package manager's bank serial counter (24 bits) and the size word of its entries.
namespace BankPackageManager {
inline constexpr uint32_t kBankSerial = 104;
inline constexpr uint32_t kSerialMask = 0xFFFFFF;
inline constexpr uint32_t kEntryDataSize = 4;  // word +4 of a package entry
}  // namespace BankPackageManager

// A sound-system bank slot word: serial × 256 + state.
namespace BankSlot {
inline constexpr uint32_t kStateRegistered = 0x83;
}  // namespace BankSlot
