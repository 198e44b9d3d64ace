/*
 * Checks, on a device with the recorder backend, that texels written to a locked system-memory
 * texture reach a default-pool one in their places, that failed texture creation gives null, and
 * how rounding up to a power of two behaves at its limits.
 */
#include "platform/gpu_texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

std::unique_ptr<gpu::Device> RecorderDevice(uint32_t w, uint32_t h) {
  auto d = std::make_unique<gpu::Device>(gpu::Backend::Recorder);
  d->SetBackBufferSize(w, h);
  d->SetViewport({0, 0, w, h, 0, 1});
  return d;
}

TEST(GpuTexture, StagingUploadHonoursPitch) {
  auto dev = RecorderDevice(8, 8);
  gpu::Texture* tex = gpu::CreateTexture(dev.get(), 4, 2, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Default);
  gpu::Texture* stage =
      gpu::CreateTexture(dev.get(), 4, 2, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem);
  ASSERT_TRUE(tex && stage);
  gpu::LockedRect lr;
  EXPECT_FALSE(tex->LockRect(&lr));  // default pool cannot be locked
  ASSERT_TRUE(stage->LockRect(&lr));
  // Four texels of 4 bytes need 16; a row may be padded beyond that, so the writes below step by
  // the pitch.
  EXPECT_GE(lr.pitch, 16);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      // Each texel holds its own row and column, so a misplaced one shows.
      uint32_t v = 0xFF000000u | (y << 8) | x;
      std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, &v, 4);
    }
  ASSERT_TRUE(stage->UnlockRect());
  ASSERT_TRUE(gpu::UpdateTexture(dev.get(), stage, tex));
  stage->Release();
  std::vector<uint32_t> px;
  ASSERT_TRUE(gpu::ReadTexture(tex, px));
  ASSERT_EQ(px.size(), 8u);
  EXPECT_EQ(px[0], 0xFF000000u);
  EXPECT_EQ(px[3], 0xFF000003u);
  // Read back without padding: index 5 is 1 * 4 + 1, row 1, column 1.
  EXPECT_EQ(px[5], 0xFF000101u);
  tex->Release();

  dev->FailStep("CreateTexture");
  EXPECT_EQ(gpu::CreateTexture(dev.get(), 4, 4, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Default), nullptr);
  EXPECT_EQ(gpu::CreateTexture(dev.get(), 0, 4, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem), nullptr);
}

TEST(GpuTexture, NextPow2) {
  const uint64_t in[] = {0, 1, 2, 3, 100, 128, 129, 1280, uint64_t(1) << 31, (uint64_t(1) << 31) + 1};
  // Past 1u << 31 no power of two fits 32 bits, so the result is 0.
  const uint32_t want[] = {0, 1, 2, 4, 128, 128, 256, 2048, 1u << 31, 0};
  for (size_t i = 0; i < std::size(in); ++i) EXPECT_EQ(gpu::NextPow2(in[i]), want[i]) << in[i];
}

}  // namespace
