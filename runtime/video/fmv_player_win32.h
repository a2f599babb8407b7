// The Windows side of the host movie player, for registration.
#pragma once

#include "runtime/video/fmv_player.h"

// The player thread's start, for a video output's host services.
FmvHostOps fmv_player_host_ops();
