// A test fixture with a layer of the portable state only (no Windows objects), current for the
// test's time.
#pragma once

#include <gtest/gtest.h>

#include "runtime/video/device/d3d8_record.h"

class D3D8LayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    layer_ = d3d8_layer_create(D3D8LayerOps{});
    d3d8_layer_set_current(layer_);
  }
  void TearDown() override { d3d8_layer_destroy(layer_); }

  D3D8Layer* layer_ = nullptr;
};
