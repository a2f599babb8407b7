// The WAV capture's header, cap and failure handling.
#include "runtime/audio/wav_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

uint32_t u32(const uint8_t* p) {
  // The copy avoids an unaligned read, as a header field may lie anywhere in the buffer.
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

std::vector<uint8_t> file_bytes(std::FILE* f) {
  std::fflush(f);
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::vector<uint8_t> out(static_cast<size_t>(n));
  // The seek is also required between writing and reading on one stream. Afterwards the position
  // is at the end of what was read.
  std::fseek(f, 0, SEEK_SET);
  EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
  return out;
}

TEST(WavCapture, Header) {
  uint8_t h[kWavHeaderBytes];
  wav_header(h, 1000);
  EXPECT_EQ(std::memcmp(h, "RIFF", 4), 0);
  // The RIFF size is the data, 1000 × 4 bytes, plus the 36 header bytes that follow it.
  EXPECT_EQ(u32(h + 4), 4000u + 36);
  EXPECT_EQ(std::memcmp(h + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(u32(h + 16), 16u);
  // Two neighbouring 16-bit fields are checked as one little-endian word, with the first field in
  // the low half.
  EXPECT_EQ(u32(h + 20), 0x00020001u);  // PCM, 2 channels
  EXPECT_EQ(u32(h + 24), 48000u);
  EXPECT_EQ(u32(h + 28), 192000u);
  EXPECT_EQ(u32(h + 32), 0x00100004u);  // block 4, 16 bits
  EXPECT_EQ(std::memcmp(h + 36, "data", 4), 0);
  EXPECT_EQ(u32(h + 40), 4000u);
  // 2^32 samples would be 2^34 bytes, more than the field can hold.
  wav_header(h, 0x100000000ull);
  EXPECT_EQ(u32(h + 40), 0xFFFFFFD3u) << "the data size is capped";
  EXPECT_EQ(u32(h + 4), 0xFFFFFFF7u);
}

TEST(WavCapture, CapCutsTheLastBlockAndCloses) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  wav_capture_set_stream_for_test(f);
  // 1.5 s at 48000 Hz is a cap of 72000 stereo samples.
  ASSERT_EQ(wav_capture_open("capture.wav", 1.5), 1);
  EXPECT_EQ(wav_capture_open("again.wav", 0), 0) << "one capture at a time";
  // 512 values are 256 stereo samples.
  std::vector<int16_t> block(512, 0x1234);
  // This offers 76800 samples. The 282nd block is cut to 64 samples and closes the capture, and
  // the remaining calls find no file and return.
  for (int i = 0; i < 300; ++i) wav_capture_write(block.data(), 256);
  EXPECT_EQ(wav_capture_samples(), 72000u);
  EXPECT_EQ(audio_wav_flush_wait(0), 1) << "already closed";
  // The close leaves a test stream open, so its contents can still be read here.
  const std::vector<uint8_t> bytes = file_bytes(f);
  ASSERT_EQ(bytes.size(), kWavHeaderBytes + 72000u * 4);
  EXPECT_EQ(u32(bytes.data() + 40), 288000u);
  wav_capture_set_stream_for_test(nullptr);
  std::fclose(f);
}

// A length of capture no sample count holds records without a limit.
TEST(WavCapture, LengthsBeyondAnySampleCountAreNoLimit) {
  // The finite value 4e14 is just past the limit: times 48000 it is 1.92e19, and 2^64 is about
  // 1.84e19.
  for (const double seconds : {1e300, std::numeric_limits<double>::infinity(), 4e14}) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    wav_capture_set_stream_for_test(f);
    ASSERT_EQ(wav_capture_open("capture.wav", seconds), 1) << seconds;
    std::vector<int16_t> block(512, 1);
    for (int i = 0; i < 4; ++i) wav_capture_write(block.data(), 256);
    // All four blocks of 256 are counted, so no tiny cap came out of the conversion.
    EXPECT_EQ(wav_capture_samples(), 1024u) << seconds;
    EXPECT_EQ(audio_wav_flush_wait(500), 1);
    wav_capture_set_stream_for_test(nullptr);
    std::fclose(f);
  }
}

TEST(WavCapture, HeaderIsRewrittenAsTheFileGrowsAndOnFlush) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  wav_capture_set_stream_for_test(f);
  ASSERT_EQ(wav_capture_open("capture.wav", 0), 1);
  std::vector<int16_t> block(512, 1);
  for (int i = 0; i < 200; ++i) wav_capture_write(block.data(), 256);  // 51,200 samples
  // The header was last rewritten after block 189, at 48384 samples, because the first rewrite at
  // 256 set the next one for 48256.
  std::vector<uint8_t> bytes = file_bytes(f);
  // Reading moved the stream's position, so it is put back to the end, where the capture expects
  // to append.
  std::fseek(f, 0, SEEK_END);
  // Rewritten at 0 and again once past 48,000 samples: at most one second behind.
  EXPECT_GE(u32(bytes.data() + 40), (51200u - 48000u) * 4);
  // Closing rewrites the header once more, so it now states all 51200 samples.
  EXPECT_EQ(audio_wav_flush_wait(500), 1);
  bytes = file_bytes(f);
  EXPECT_EQ(u32(bytes.data() + 40), 51200u * 4);
  wav_capture_set_stream_for_test(nullptr);
  std::fclose(f);
}

TEST(WavCapture, FailedWriteIsReportedAndNotCounted) {
  // A stream opened for reading only: every write fails.
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::FILE* ro = std::fopen("/dev/null", "rb");
  if (ro == nullptr) GTEST_SKIP() << "no read-only stream";
  wav_capture_set_stream_for_test(ro);
  // The open succeeds although the header cannot be written, because its result is not used there;
  // the failure shows at the first block of samples.
  ASSERT_EQ(wav_capture_open("capture.wav", 0), 1);
  std::vector<int16_t> block(512, 1);
  testing::internal::CaptureStderr();
  wav_capture_write(block.data(), 256);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[AUDIO-WAV] write failed"), std::string::npos) << err;
  // The count grows by what the write returned, which is 0 here, and not by what was asked for.
  EXPECT_EQ(wav_capture_samples(), 0u);
  EXPECT_EQ(audio_wav_flush_wait(0), 1) << "closed after the failure";
  wav_capture_set_stream_for_test(nullptr);
  std::fclose(ro);
  std::fclose(f);
}

}  // namespace
