/*
 * Reads and writes whole files as raw bytes for the tests, and points the platform's services at
 * the test fakes while a TFakeServices lives, putting the saved set back when it goes.
 */
#include "support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace emberhall::test {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  // A file that cannot be opened streams nothing, so the result is an empty string.
  s << in.rdbuf();
  return s.str();
}

std::vector<TFolderFile> ReadFolderFiles(const std::string& Folder) {
  std::vector<TFolderFile> files;
  for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
    const std::string path = entry.path().string(), bytes = ReadFile(path);
    files.push_back({path, std::vector<uint8_t>(bytes.begin(), bytes.end())});
  }
  return files;
}

void WriteFile(const std::string& path, const std::string& text) {
  // Parent folders are made first, so a path deep inside a fresh folder can be written.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The platform is copied before its services are pointed here, so the destructor can restore them.
TFakeServices::TFakeServices() : FSaved(Platform()) {
  Platform().MessageBoxes = this;
  Platform().KeepAwake = this;
  Platform().PowerNotices = this;
  Platform().Screen = this;
  Platform().Cursor = this;
  Platform().HelpViewer = this;
  Platform().Sound = this;
}

TFakeServices::~TFakeServices() { Platform() = FSaved; }

}  // namespace emberhall::test
