// Test support: the title image of the title's run, which the run loads and the game program's
// tests install as default.xbe: the writer's image (title_image_writer.h) with the known values
// and the chosen words, slots and inherited tables (title_image_choices.h).
#pragma once

#include "program/testing/title_image_writer.h"

// `tls_directory` false leaves the image's thread-local storage directory out.
TitleImageResult title_image_of_the_run(bool tls_directory = true);
