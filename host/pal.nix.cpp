/*
 * Wraps the Linux calls the host needs: paths as plain strings, the environment, dlopen and its
 * relatives, console lines and folder searches. The two searches walk a directory with readdir,
 * keep subfolders other than . and .., and build paths with child_path; get_major_netcore_path
 * also relies on try_parse to pick and rank the names. Most failures show in the return value,
 * while get_app_folders just leaves its list alone when root cannot be opened.
 */
#include "host/pal.nix.h"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "host/netcore_version.h"
#include "host/netcore_version_parser.h"

namespace zorvik::pal {

namespace {

bool is_dot_entry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// root + "/" + name, with one "/" only when root already ends with one.
string_t child_path(const string_t& root, const char* name) {
  string_t path = root;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

string_t get_entry_point_exe() {
  char buffer[4096];
  // readlink writes no terminating NUL, so one byte of the buffer is held back for it.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n < 0) return string_t();
  buffer[n] = '\0';
  return string_t(buffer);
}

// Cuts at the last slash: /a/b gives /a, while /a and a both give an empty string.
string_t path_get_directory(const string_t& path) {
  std::size_t slash = path.rfind('/');
  if (slash == string_t::npos) return string_t();
  return path.substr(0, slash);
}

void path_append(string_t& path, const string_t& part) {
  if (path.empty()) {
    path = part;
  } else {
    path += '/';
    path += part;
  }
}

bool path_is_relative(const string_t& path) { return path.empty() || path[0] != '/'; }

// An unset and an empty variable are alike: value becomes empty and the result is false.
bool getenv(const char* name, string_t& value) {
  const char* v = std::getenv(name);
  value = v ? v : "";
  return !value.empty();
}

int to_int(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

bool is_file_exists(const string_t& path) {
  std::ifstream stream(path);
  return stream.good();
}

void* load_library(const string_t& path) { return ::dlopen(path.c_str(), RTLD_GLOBAL | RTLD_NOW); }

bool get_module(const string_t& path, void*& handle) {
  // RTLD_NOLOAD finds a library only if it is already in the process. A handle found this way
  // still adds a reference, which free_library gives back.
  handle = ::dlopen(path.c_str(), RTLD_NOLOAD | RTLD_NOW);
  return handle != nullptr;
}

void free_library(void* handle) { ::dlclose(handle); }

void* get_symbol(void* handle, const char* name) { return ::dlsym(handle, name); }

void out_vprintf(const char* format, va_list args) {
  std::vfprintf(stdout, format, args);
  std::fputs("\r\n", stdout);
  std::fflush(stdout);
}

void err_vprintf(const char* format, va_list args) {
  std::vfprintf(stderr, format, args);
  std::fputs("\r\n", stderr);
  std::fflush(stderr);
}

void get_app_folders(const string_t& root, bool debug, std::vector<string_t>& folders) {
  DIR* dir = ::opendir(root.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_type != DT_DIR || is_dot_entry(entry->d_name)) continue;
    string_t path = child_path(root, entry->d_name);
    if (debug) {
      // In debug mode the debug subfolder stands in for the folder itself, and a folder without
      // one is passed over.
      path_append(path, "debug");
      if (!is_file_exists(path)) continue;
    }
    // This name goes to the back and the others to the front, so it ends up behind the rest, which
    // come out in reverse directory order.
    if (string_t(entry->d_name) == "quenby") {
      folders.push_back(path);
    } else {
      folders.insert(folders.begin(), path);
    }
  }
  ::closedir(dir);
}

bool get_major_netcore_path(const string_t& root, const string_t& file, string_t& folder) {
  DIR* dir = ::opendir(root.c_str());
  if (!dir) return false;
  std::vector<NetcoreFolder<string_t>> candidates;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_type != DT_DIR || is_dot_entry(entry->d_name)) continue;
    NetcoreFolder<string_t> candidate;
    if (try_parse(entry->d_name, candidate.version)) {
      candidate.name = entry->d_name;
      candidates.push_back(std::move(candidate));
    }
  }
  ::closedir(dir);
  // Equal versions keep their names' order, so the choice does not depend on the directory order.
  std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    // Versions compare as numbers, so netcore10.0 ranks above netcore9.0. netcore3.01 and
    // netcore3.1 both parse to 3.1; by name the second sorts later and is tried first.
    if (a.version < b.version) return true;
    if (b.version < a.version) return false;
    return a.name < b.name;
  });
  // Walks from the highest version down and takes the first folder that holds the file; the output
  // stays untouched if none does.
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    string_t candidate_folder = child_path(root, it->name.c_str());
    if (is_file_exists(candidate_folder + "/" + file)) {
      folder = candidate_folder;
      return true;
    }
  }
  return false;
}

string_t join(const std::vector<string_t>& items, char separator, bool unique) {
  string_t result;
  std::vector<const string_t*> written;
  for (const string_t& item : items) {
    if (unique && std::any_of(written.begin(), written.end(), [&](const string_t* w) { return *w == item; })) {
      continue;
    }
    // Tests the items written, not the text, so an empty first item followed by a gives ":a" for
    // the separator ':'.
    if (!written.empty()) result += separator;
    result += item;
    written.push_back(&item);
  }
  return result;
}

string_t join_unique(const std::vector<string_t>& items, char separator) { return join(items, separator, true); }

string_t join_to_full_path(const string_t& base, const std::vector<string_t>& items, char separator) {
  string_t result;
  for (const string_t& item : items) {
    // With base /b and ':', the items x and /y give "/b/x:/y:" here, and the last separator is cut
    // off below.
    result += path_is_relative(item) ? build_path(base, item) : item;
    result += separator;
  }
  std::size_t end = result.find_last_not_of(separator);
  if (end != string_t::npos) result.erase(end + 1);
  return result;
}

}  // namespace zorvik::pal
