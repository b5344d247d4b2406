// Platform layer: paths, environment, joining, runtime and application folder discovery.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/host_environment.h"
#include "host/pal.nix.h"
#include "test_support.h"

namespace {

using hosttest::kWrapName;
using hosttest::TempDir;
using Strings = std::vector<std::string>;
namespace pal = zorvik::pal;

// Checks the platform layer against plain strings and against real folder trees built in temporary
// directories. The string tests fix how paths are split and joined and how environment values are
// read. The folder tests cover the choice of the runtime folder, where versions compare as numbers
// and the library must be present, and the order of the application folders.
TEST(PalPath, GetDirectory) {
  const std::pair<std::string, std::string> cases[] = {
      {"/usr/bin/python3", "/usr/bin"},
      {"a/b", "a"},
      {"a/b/", "a/b"},
      {"/python3", ""},
      {"python3", ""},
      {"", ""},
      {"//x", "/"},
  };
  // The result is whatever stands before the last "/", without normalising: "//x" gives "/", while
  // "/python3" gives an empty string rather than the root.
  for (const auto& [path, directory] : cases) EXPECT_EQ(pal::path_get_directory(path), directory) << path;
}

TEST(PalPath, AppendAndBuild) {
  std::string path;
  pal::path_append(path, "x");
  EXPECT_EQ(path, "x");  // no "/" in front of a part appended to an empty path
  pal::path_append(path, "y");
  EXPECT_EQ(path, "x/y");
  std::string slashed = "root/";
  pal::path_append(slashed, "z");
  EXPECT_EQ(slashed, "root//z");  // a trailing "/" is not looked at

  // A char array and a std::string are passed together to show that build_path accepts both kinds
  // of part in one call.
  const char array_part[] = "netcore8.0";
  const std::string string_part = "lib.so";
  EXPECT_EQ(pal::build_path("/rt", "a", array_part, string_part), "/rt/a/netcore8.0/lib.so");
  EXPECT_EQ(pal::build_path("", kWrapName), kWrapName);
  EXPECT_EQ(pal::build_path("/rt"), "/rt");
}

TEST(PalPath, IsRelative) {
  EXPECT_TRUE(pal::path_is_relative(""));
  EXPECT_TRUE(pal::path_is_relative("a/b"));
  EXPECT_TRUE(pal::path_is_relative("./a"));
  EXPECT_FALSE(pal::path_is_relative("/a"));
}

TEST(PalEnv, EmptyCountsAsUnset) {
  const char* name = "ZORVIK_HOSTTEST_VARIABLE";
  // The stale text shows that a failed lookup clears the output instead of leaving the caller's
  // old value in it.
  std::string value = "stale";
  ::unsetenv(name);
  EXPECT_FALSE(pal::getenv(name, value));
  EXPECT_EQ(value, "");
  ::setenv(name, "", 1);
  value = "stale";
  EXPECT_FALSE(pal::getenv(name, value));
  EXPECT_EQ(value, "");
  ::setenv(name, "/some/root", 1);
  EXPECT_TRUE(pal::getenv(name, value));
  EXPECT_EQ(value, "/some/root");
  ::unsetenv(name);
}

TEST(PalEnv, ToInt) {
  const std::pair<const char*, int> cases[] = {
      {"1", 1},   {"42", 42}, {"-1", -1}, {"+3", 3}, {"  7", 7},        {"7x", 7},
      {"abc", 0}, {"", 0},    {"0", 0},   {"x1", 0}, {"4294967297", 1}, {"-4294967298", -2},
  };
  // Parsing stops at the first character that doesn't fit, and text without a leading number gives
  // 0. Values too wide for int keep their low 32 bits: 4294967297 is 2^32 + 1 and gives 1.
  for (const auto& [text, value] : cases) EXPECT_EQ(pal::to_int(text), value) << '"' << text << '"';
}

TEST(PalFile, IsFileExists) {
  TempDir dir;
  EXPECT_TRUE(pal::is_file_exists(dir.touch("f.txt")));
  EXPECT_TRUE(pal::is_file_exists(dir.mkdir("folder")));  // a directory opens too
  EXPECT_FALSE(pal::is_file_exists(dir.sub("missing")));
  // A path below a regular file can't be opened, so it has to count as missing.
  EXPECT_FALSE(pal::is_file_exists(dir.sub("f.txt/below")));
}

TEST(PalJoin, UniqueSkipsLaterRepeats) {
  struct Case {
    Strings items;
    std::string plain;
    std::string unique;
  };
  const Case cases[] = {
      {{}, "", ""},
      {{"x"}, "x", "x"},
      {{"x", "y", "x"}, "x:y:x", "x:y"},
      {{"x", "x", "x"}, "x:x:x", "x"},
      {{"a", "b", "b", "a", "c"}, "a:b:b:a:c", "a:b:c"},
      {{"", "a", ""}, ":a:", ":a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pal::join(c.items, ':', false), c.plain);
    // The first occurrence keeps its place. Empty items count like others: "", "a", "" joins to
    // ":a:", and the unique form drops the second empty item, giving ":a".
    EXPECT_EQ(pal::join(c.items, ':', true), c.unique);
    EXPECT_EQ(pal::join_unique(c.items, ':'), c.unique);
  }
  EXPECT_EQ(pal::join({"a", "b"}, ';', false), "a;b");
}

TEST(PalJoin, JoinToFullPath) {
  struct Case {
    std::string base;
    Strings items;
    std::string expected;
  };
  const Case cases[] = {
      {"/base", {"rel", "/abs", "r/sub"}, "/base/rel:/abs:/base/r/sub"},
      {"/base", {}, ""},
      {"/base", {"/only"}, "/only"},
      {"", {"a", "b"}, "a:b"},
      {"/base", {"/x::"}, "/x"},  // every trailing separator goes, also the item's own
      {"", {""}, ":"},            // separators only: kept as they are
      {"", {"", ""}, "::"},
  };
  // Relative items get the base in front and absolute ones stay as they are. With an empty base,
  // "a" stays "a" and doesn't become "/a".
  for (const Case& c : cases) EXPECT_EQ(pal::join_to_full_path(c.base, c.items, ':'), c.expected) << c.base;
}

// Runtime root with "netcore<major>.<minor>" subfolders.
class RuntimeFolder : public ::testing::Test {
 protected:
  // Passing false creates a folder with a valid name but no library, which the search has to pass
  // over.
  void add(const std::string& name, bool with_library) {
    root_.mkdir(name);
    if (with_library) root_.touch(name + "/" + kWrapName);
  }
  std::optional<std::string> choose(const std::string& root) {
    // The marker shows that a failed search doesn't write to its output argument.
    std::string folder = "untouched";
    if (!pal::get_major_netcore_path(root, kWrapName, folder)) {
      EXPECT_EQ(folder, "untouched");
      return std::nullopt;
    }
    return folder;
  }
  std::optional<std::string> choose() { return choose(root_.path()); }
  std::string folder(const std::string& name) const { return root_.sub(name); }

  TempDir root_;
};

TEST_F(RuntimeFolder, HighestVersionInNumericOrder) {
  // As text, "netcore9.0" would sort above "netcore10.0"; comparing the numbers puts 10 first.
  // "netcore7.x" is no version and drops out.
  for (const char* name : {"netcore3.1", "netcore6.0", "netcore10.0", "netcore7.x", "netcore9.0"}) add(name, true);
  EXPECT_EQ(choose(), folder("netcore10.0"));
}

TEST_F(RuntimeFolder, MinorInNumericOrder) {
  // The minor part is a whole number, not a decimal fraction, so 10 beats 9.
  add("netcore6.9", true);
  add("netcore6.10", true);
  EXPECT_EQ(choose(), folder("netcore6.10"));
}

TEST_F(RuntimeFolder, HighestFolderHoldingTheLibrary) {
  add("netcore3.1", true);
  add("netcore6.0", true);
  add("netcore10.0", false);
  add("netcore7.x", true);
  add("netcore6.10", false);
  // 10.0 and 6.10 lack the library and 7.x isn't a version, so the search falls back past them to
  // 6.0.
  EXPECT_EQ(choose(), folder("netcore6.0"));
}

TEST_F(RuntimeFolder, RejectedNamesAreIgnored) {
  // Each folder holds the library, so only its name can rule it out. The list covers missing or
  // extra parts, signs, blanks, wrong case, a prefix and a major number too large for 32 bits.
  for (const char* name : {"netcore6", "netcore6.0.1", "netcore.0", "netcore6.", "netcoreX.1", "netcore99999999999.0",
                           "netcore7.x", "netcore", "Netcore6.0", "xnetcore6.0", "netcore-1.0", "netcore 6.0"})
    add(name, true);
  EXPECT_EQ(choose(), std::nullopt);
}

TEST_F(RuntimeFolder, LeadingZerosParseAsTheirValue) {
  add("netcore06.00", true);
  add("netcore5.9", true);
  // "06.00" ranks as 6.0, but the returned path keeps the spelling found on disk.
  EXPECT_EQ(choose(), folder("netcore06.00"));
  add("netcore6.1", true);
  EXPECT_EQ(choose(), folder("netcore6.1"));
}

TEST_F(RuntimeFolder, TrailingSlashGivesTheSamePath) {
  add("netcore6.0", true);
  EXPECT_EQ(choose(root_.path() + "/"), folder("netcore6.0"));
  EXPECT_EQ(choose(root_.path()), folder("netcore6.0"));
}

TEST_F(RuntimeFolder, OnlyRealDirectoriesCount) {
  add("netcore6.0", true);
  root_.touch("netcore9.0");  // a file
  // The link leads to a folder that does hold the library, so 11.0 would win if links were
  // followed.
  std::filesystem::create_directory_symlink(folder("netcore6.0"), folder("netcore11.0"));
  EXPECT_EQ(choose(), folder("netcore6.0"));
}

TEST_F(RuntimeFolder, NothingFound) {
  add("netcore6.0", false);
  // This folder has a valid version but holds a file of another name, which must not count.
  root_.touch("netcore7.0/libcoreclr.so");
  EXPECT_EQ(choose(), std::nullopt);
  EXPECT_EQ(choose(root_.sub("missing")), std::nullopt);
  EXPECT_EQ(choose(root_.touch("plain-file")), std::nullopt);
}

// Subfolder names of `root` with directory type, in the order the file system reads them.
Strings read_order(const std::string& root) {
  Strings names;
  DIR* dir = ::opendir(root.c_str());
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // Symbolic links are reported as DT_LNK, not DT_DIR, so they are left out even when they point
    // to a directory.
    if (entry->d_type == DT_DIR && name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

TEST(AppFolders, OthersInReverseReadingOrderThenQuenby) {
  TempDir root;
  for (const char* name : {"b", "quenby", "a", "c", "quenby2"}) root.mkdir(name);
  root.touch("file.txt");
  std::filesystem::create_directory_symlink(root.sub("a"), root.sub("link"));

  Strings expected;
  // Reading order depends on the file system, so the expected list is computed rather than written
  // down. Inserting at the front reverses it, and "quenby" is held back to go last.
  for (const std::string& name : read_order(root.path()))
    if (name != "quenby") expected.insert(expected.begin(), root.sub(name));
  expected.push_back(root.sub("quenby"));
  // b, a, c, quenby2 and quenby remain; the file and the link don't count, and "quenby2" is
  // treated as an ordinary folder.
  ASSERT_EQ(expected.size(), 5u);

  Strings folders;
  pal::get_app_folders(root.path(), false, folders);
  EXPECT_EQ(folders, expected);

  Strings slashed;
  pal::get_app_folders(root.path() + "/", false, slashed);
  EXPECT_EQ(slashed, expected);
}

TEST(AppFolders, DebugKeepsFoldersWithDebugSubfolder) {
  TempDir root;
  root.mkdir("a/debug");
  root.mkdir("b");
  root.mkdir("quenby/debug");
  root.mkdir("c/release");
  Strings folders;
  pal::get_app_folders(root.path(), true, folders);
  // In debug mode the result is the debug subfolder itself, not its parent; b and c have none and
  // are dropped. With a single folder besides "quenby", the order doesn't depend on the file
  // system.
  EXPECT_EQ(folders, (Strings{root.sub("a/debug"), root.sub("quenby/debug")}));
}

TEST(AppFolders, UnreadableRootLeavesListAlone) {
  TempDir root;
  // The existing entry shows that a root that can't be read neither clears nor extends the list.
  Strings folders{"keep"};
  pal::get_app_folders(root.sub("missing"), false, folders);
  EXPECT_EQ(folders, Strings{"keep"});
  Strings empty;
  pal::get_app_folders(root.path(), false, empty);
  EXPECT_TRUE(empty.empty());
}

TEST(AppFolders, CompleteAppendsRuntimeFolderOnce) {
  struct Case {
    Strings folders;
    Strings expected;
  };
  const Case cases[] = {
      {{}, {"/rt"}},
      {{"/a"}, {"/a", "/rt"}},
      {{"/rt", "/a"}, {"/rt", "/a"}},
      {{"/a", "/rt"}, {"/a", "/rt"}},
      {{"/rt/"}, {"/rt/", "/rt"}},  // only an exact match counts
  };
  for (const Case& c : cases) {
    // complete_app_folders changes its argument in place, so each case works on a copy.
    Strings folders = c.folders;
    zorvik::HostEnvironment::complete_app_folders(folders, "/rt");
    EXPECT_EQ(folders, c.expected);
  }
}

}  // namespace
