// Start-up's registration points for the devices: the game program's start-up calls them, the
// device libraries of runtime/ fill them (from the program's register_device_hooks()), so that
// neither side needs the other's headers.
#pragma once

#include <cstdint>

// Registration points for the subsystems that start-up starts but that live in device
// libraries (GPU back end, APU, USB host controllers, fence mirror). Each is filled by its
// subsystem before start-up runs; a point left empty is skipped and start-up goes on.
struct StartupHooks {
  // The Direct3D 11 back end registers itself as the GPU back end.
  void (*gpu_backend_install)() = nullptr;
  // The APU model over the RAM base view; its state (null when it failed).
  void* (*apu_init)(uint8_t* ram_base_view) = nullptr;
  // The host pad sources, from the switches.
  void (*input_init)() = nullptr;
  // The USB host controllers.
  void (*ohci_init)() = nullptr;
  // The video output (the framebuffer window and the host movie player), from the switches.
  void (*video_init)() = nullptr;
  // The device thread's fence mirror: the guest word holding the device pointer, and the offsets
  // of the fence's PUT and GET words.
  void (*fence_mirror_add)(uint32_t pointer, uint32_t put_offset, uint32_t get_offset) = nullptr;
};
StartupHooks& startup_hooks();
