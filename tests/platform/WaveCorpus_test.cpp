#include <gtest/gtest.h>

#include <vector>

#include "support/TestSupport.h"

namespace emberhall {
void LoadWaveBytes(const uint8_t* Data, size_t Size);

namespace {

// Every input of the WAV fuzz corpus loads without a crash (the sanitizer
// configuration also checks memory and undefined behaviour).
TEST(FuzzCorpus, WaveFilesReplay) {
  const auto inputs = test::ReadFolderFiles(EMBERHALL_FUZZ_CORPUS "/sound");
  for (const test::TFolderFile& f : inputs) LoadWaveBytes(f.Bytes.data(), f.Bytes.size());
  EXPECT_GE(inputs.size(), 8u);
}

}  // namespace
}  // namespace emberhall
