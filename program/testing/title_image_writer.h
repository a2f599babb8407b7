// Test support: a title image (default.xbe) made from what the project knows of the real one, for
// the tests and the benchmark that run the title the way the game program does.
//
// What it holds:
// - the title's kernel imports: a thunk table whose slots 0x2EE180, 0x2EE184 and 0x2EE188 import
//   RtlEnterCriticalSection, RtlLeaveCriticalSection and RtlInitializeCriticalSection, the
//   sound lock's imports at their known slots; the rest of the table (its start, the other
//   ordinals and their order) is this writer's choice: from 0x2EE0C8, the first code-free word
//   after the code, every other ordinal in ascending order, 1 to 46 before those three and the rest
//   after them, as far as the words up to the next known datum (0x2EE668) allow;
// - the runtime library's table of the title's global initialisers, one run of words in the order
//   of the initialisers' addresses, at a place of this writer's choice (kInitialiserTable);
// - every declared slot of a virtual table with a known address: the slot holds its function's
//   address;
// - the unplaced functions that the image's tables bind: each at a code address of this writer's
//   choice (from kBoundCodeBase on, where the code holds no known function), written into its
//   slot; where the image fixes which of several slots holds one, the writer puts it in the slot
//   `choices` names; where a rule finds the binding's table (one of several tables, or a known
//   table whose slot order is a reading), the writer takes the table `tables` names (a rule of one
//   table needs none) and puts the rule's anchor word into its anchor slot;
// - words of tables whose slot order only the image fixes (the application's stages), as the
//   caller chooses them (TitleImageWord), and the values of title constants the caller gives;
// - a thread-local storage directory of this writer's choice (kTlsIndex), so that every thread gets
//   its block (or, when asked, none: an image need not carry one);
// - zero everywhere else: the title's code is translated, so its bytes are never read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TitleImage {
inline constexpr uint32_t kBase = 0x10000;
inline constexpr uint32_t kCodeFirst = 0x11000;
inline constexpr uint32_t kCodeEnd = 0x2EE0C6;
inline constexpr uint32_t kDataFirst = 0x2EE0C8;
// The image's end: past the last known datum of the title.
inline constexpr uint32_t kEnd = 0x4B8000;
inline constexpr uint32_t kThunkTable = 0x2EE0C8;
inline constexpr uint32_t kThunkTableEnd = 0x2EE668;  // the next known datum
// The writer's own choices, where no known datum lies.
inline constexpr uint32_t kInitialiserTable = 0x4B6000;
// Data the caller places where the image holds it at an address no document gives (the texts a
// descriptor of the image points to), from here up to kTlsIndex.
inline constexpr uint32_t kChosenData = 0x4B5000;
inline constexpr uint32_t kBoundCodeBase = 0x2E8000;
inline constexpr uint32_t kBoundCodeStride = 0x10;
// Thread-local storage: a directory whose template is 64 zero bytes (the title's code keeps no
// data of its own there), its index word at kTlsIndex.
inline constexpr uint32_t kTlsIndex = 0x4B5F00;
inline constexpr uint32_t kTlsTemplate = 0x4B5F10;
inline constexpr uint32_t kTlsZeroFill = 64;
}  // namespace TitleImage

// A word the caller puts into the image (a slot the image's own order fixes, a constant's value).
struct TitleImageWord {
  uint32_t address;
  uint32_t value;
  const char* why;  // what the word is, for the run's report
};

// A derived class's table that keeps the slots of its base's table where it declares none of its
// own: the first `slots` words of `base` are copied into `derived` where it has none (after the
// declared slots, bindings and the caller's words are in, the base's first).
struct TitleImageInherit {
  uint32_t derived;
  uint32_t base;
  uint32_t slots;
};

// Where a binding whose function the image may hold in one of several slots is put.
struct TitleImageChoice {
  const char* function;
  uint32_t slot;
};

// Which of the tables a rule may find is the image's (the rule's name in the slot list).
struct TitleImageTableChoice {
  const char* rule;
  uint32_t table;
};

struct TitleImageBound {
  std::string function;
  uint32_t address;  // the code address the writer gave it
  uint32_t table;
  uint32_t slot;
};

struct TitleImageResult {
  std::vector<uint8_t> xbe;
  std::vector<TitleImageBound> bound;
};

// The image: built from the program's guest-function table, its image bindings, the declared
// slots (the test program links them) and the initialiser list, then the caller's words; with the
// thread-local storage directory unless `tls_directory` is false.
TitleImageResult title_image_write(const std::vector<TitleImageWord>& words,
                                   const std::vector<TitleImageChoice>& choices,
                                   const std::vector<TitleImageInherit>& inherits,
                                   const std::vector<TitleImageTableChoice>& tables = {},
                                   bool tls_directory = true);
