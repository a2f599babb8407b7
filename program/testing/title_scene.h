// Test support: a scene in the title run, drawn the way the game draws a model. A model (a
// composite node with one mesh block as its child) is laid out as a loaded data package holds it
// and made by the package loader's table walker, through the class registry that the title's
// registrars filled from the image's pair table: the creators write the image's class tables at
// +0 and the node's instantiation makes its child. Every frame, on the title's main thread, as the
// view that the renderer's draw walk is drawing (the camera holder) renders its frame, the scene
// does what the game's scene code does before it asks a model to draw (a step no document gives):
// it names the draw's owner and puts the model in place with the world matrix, then calls the
// node's draw through its table, which hands the mesh its per-leaf record through the mesh
// table's slot 3; the mesh's record joins the view's render lists and the view's passes draw it.
// Beside the model a ring arc is recorded into the view's overlay by the title's ring-arc routine,
// below the ring a map panel draws the marker of the point it looks at turned by an eighth of a
// turn, and over the model a reward list screen draws its one row clipped to its rectangle.
#pragma once

#include <cstdint>

#include "program/testing/title_run.h"

namespace TitleScene {
// Where the scene lands on the 640x480 screen: the mesh's square, the ring's centre and radii, and
// the reward list's rectangle {x, y, width, height}, over the square and lower than a row.
inline constexpr int32_t kMeshLeft = 96, kMeshTop = 120, kMeshSize = 160;
inline constexpr int32_t kRingX = 460, kRingY = 150, kRingInner = 30, kRingOuter = 60;
inline constexpr int32_t kListX = 140, kListY = 200, kListWidth = 100, kListHeight = 20;
// The map marker's centre on the screen (the middle of the map panel's square, of half width
// kMapHalf) and its half width before it is turned.
inline constexpr int32_t kMarkerX = 460, kMarkerY = 320, kMapHalf = 60, kMarkerHalf = 20;
// The mesh's four corner colours (as the mesh's colour set holds them) and the ring's.
inline constexpr uint32_t kMeshColour = 0xFF20C040;
inline constexpr uint32_t kRingColour = 0xFF4080F0;
}  // namespace TitleScene

// What the scene made and did, for the checks.
struct TitleSceneState {
  uint32_t package = 0;  // the package's data block
  uint32_t node = 0;     // the model's root, inside the package
  uint32_t mesh = 0;     // its mesh block, inside the package
  uint32_t mesh_table = 0;  // the words the registry's creators left at +0
  uint32_t node_table = 0;
  uint32_t frames = 0;      // frames in which the scene was drawn
  uint32_t submitted = 0;   // render records the view's lists held after the model's draw
};

// Puts the scene's step before the view's frame render (ArrayHost_RenderFrame, reached through
// the view's table): after title_run_boot, before the entry point runs. False when the function
// cannot be watched.
bool title_scene_install();
const TitleSceneState& title_scene_state();
