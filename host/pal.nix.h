// Platform layer: paths, environment, dynamic loading, console output.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

namespace zorvik::pal {

using string_t = std::string;

string_t get_entry_point_exe();
string_t path_get_directory(const string_t& path);
// An empty path becomes part itself, without a leading slash.
void path_append(string_t& path, const string_t& part);

// Appends the parts from left to right: build_path("/a", "b", "c") gives /a/b/c.
template <typename... Parts>
string_t build_path(const string_t& base, const Parts&... parts) {
  string_t path = base;
  (path_append(path, string_t(parts)), ...);
  return path;
}

bool path_is_relative(const string_t& path);
bool getenv(const char* name, string_t& value);
int to_int(const char* text);
bool is_file_exists(const string_t& path);

void* load_library(const string_t& path);
// True only for a library already loaded; the handle then has to go back through free_library.
bool get_module(const string_t& path, void*& handle);
void free_library(void* handle);
void* get_symbol(void* handle, const char* name);

void out_vprintf(const char* format, va_list args);
void err_vprintf(const char* format, va_list args);

// Adds to folders without clearing it first.
void get_app_folders(const string_t& root, bool debug, std::vector<string_t>& folders);
// folder is written only on success.
bool get_major_netcore_path(const string_t& root, const string_t& file, string_t& folder);

// With unique set, later repeats are dropped: a, b, a gives "a:b" for ':'.
string_t join(const std::vector<string_t>& items, char separator, bool unique);
string_t join_unique(const std::vector<string_t>& items, char separator);
string_t join_to_full_path(const string_t& base, const std::vector<string_t>& items, char separator);

}  // namespace zorvik::pal
