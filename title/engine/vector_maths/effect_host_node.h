// EffectHostNode: a rate node that carries effects (272 bytes).
#pragma once

#include <cstdint>

inline constexpr uint32_t kEffectHostNodeVtable = 0x33A588;
inline constexpr uint32_t kEffectHostNodeClass = 0x33A560;
inline constexpr uint32_t kEffectHostNodeTypeRecord = 0x33A570;
inline constexpr uint32_t kEffectHostNodeSize = 272;

// Fields (the scene-node fields it uses, then its own).
inline constexpr uint32_t kHostFirstChild = 20;   // list node of the first child (child + 4)
inline constexpr uint32_t kHostEffectId = 28;     // typed ID of the attached effect
inline constexpr uint32_t kHostEffectKey = 32;    // its second key
inline constexpr uint32_t kHostField36 = 36;      // -1 after construction and every attach
inline constexpr uint32_t kHostParams = 76;       // 48-byte render-parameter record
inline constexpr uint32_t kHostMatrix = 136;      // matrix handed to the children
inline constexpr uint32_t kHostEffectList = 260;  // effect list head (item + 4), and +264
inline constexpr uint32_t kHostDrawn = 268;       // byte: the effect object has been drawn

// The effect object's class descriptor (the default effect class of the registries).
inline constexpr uint32_t kEffectObjectClass = 0x33AAA8;

// Title globals read by the draw entry.
inline constexpr uint32_t kDrawFlagsByte = 0x470518;
inline constexpr uint32_t kDrawPassByte = 0x470530;
