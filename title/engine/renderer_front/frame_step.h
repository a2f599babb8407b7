// The engine application's frame step (pacing, the game's two per-frame operations, the engine
// clock, the timing rates, the overlay and the renderer's end of frame) and the timing rates.
// Its records, the frame timer and the engine clock, are laid out in the renderer's header.
#pragma once

#include "title/engine/renderer/frame_timing.h"
