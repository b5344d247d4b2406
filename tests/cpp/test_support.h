// Small helpers shared by the host tests.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace hosttest {

// A fresh directory under the temp folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvik-host.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = std::filesystem::canonical(pattern).string();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string sub(const std::string& relative) const { return path_ + "/" + relative; }

  std::string mkdir(const std::string& relative) const {
    std::filesystem::create_directories(sub(relative));
    return sub(relative);
  }
  std::string touch(const std::string& relative) const {
    std::filesystem::path file = sub(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "x";
    return file.string();
  }

 private:
  std::string path_;
};

// Whether the process has the library loaded, without loading it or keeping a reference.
inline bool is_loaded(const std::string& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

constexpr const char kWrapName[] = "libzorvik.embed.coreclrwrap.so";

}  // namespace hosttest
