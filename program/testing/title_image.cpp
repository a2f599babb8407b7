/*
 * Joins the known values and the chosen words into one list, known values first, and has the
 * writer make the image.
 */
#include "program/testing/title_image.h"

#include <vector>

#include "program/testing/title_image_choices.h"

TitleImageResult title_image_of_the_run() {
  std::vector<TitleImageWord> words = title_image_known_values();
  for (const TitleImageWord& w : title_image_chosen_words()) words.push_back(w);
  return title_image_write(words, title_image_chosen_slots(), title_image_inherits(),
                           title_image_chosen_tables());
}
