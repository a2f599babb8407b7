// Releases a held COM object (a Direct3D, DXGI or Media Foundation interface), if any, and
// forgets it: the one form every Windows module of the video output and the device layer uses.
#pragma once

template <typename T>
void com_release(T*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}
