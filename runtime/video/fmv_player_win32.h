// The Windows side of the host movie player, for registration.
#pragma once

// Fills fmv_host_ops() with the player thread's start.
void fmv_register_host();
