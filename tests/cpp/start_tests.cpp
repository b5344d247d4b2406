// Host start, join, failures, shutdown and the bridge hosts, each run in a fresh process of
// host_start_runner against the stand-in wrapper library or one of its variants.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

using hosttest::kWrapName;
using hosttest::TempDir;
using Strings = std::vector<std::string>;
using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Tests compare this path with the exe path the host reports, so it must be the resolved absolute
// one; canonical() also throws during static initialization if the runner does not exist.
const std::string kRunner = std::filesystem::canonical(HOST_START_RUNNER).string();
const std::string kRunnerDir = std::filesystem::path(kRunner).parent_path().string();
const std::string kAssemblyRoot = STANDIN_ASSEMBLY_ROOT;
const char kNetcoreDirVar[] = "NETCORE_WRAPPER_NETCORE_DIR_zorvik";
const char kAssemblyDirVar[] = "NETCORE_WRAPPER_ASSEMBLY_DIR_zorvik";
const char kExchange[] = "Zorvik.WrpGen.Interop.ExchangeHost";
const char kObject[] = "Zorvik.WrpGen.Interop.ObjectHost";
const char kAssembly[] = "WrpInterop.Zorvik.Gis";
// Kept as text because it is both written into an environment variable and compared inside
// messages and log lines.
const char kMissing[] = "-2146233069";

// Order in which ExchangeHost::initialize requests its delegates, compared line by line with the
// wrapper library's log. FreeInstance is listed twice because two requests are expected. Tests use
// literal positions and counts (4 is SetPyUnraisableStrBuilderCallback, 10 FreePendingArgs, 14
// BoxStcTarget, 15 in all), so adding or moving an entry means updating those too.
const Strings kExchangeOrder = {"GetTypeName",
                                "SetExceptionCallback",
                                "SetCatchAndClearErrorCallback",
                                "SetU16StrBuilderCallback",
                                "SetPyUnraisableStrBuilderCallback",
                                "SetPyStrBuilderCallback",
                                "SetPyBytesBuilderCallback",
                                "SetPyObjApiCallbacks",
                                "SetPyStaticCallbacks",
                                "SetPyGenericCallbacks",
                                "FreePendingArgs",
                                "FreeInstance",
                                "FreeInstance",
                                "InitServices",
                                "BoxStcTarget"};
// The same for ObjectHost: 11 requests, with GetObjType at index 8, which ObjectHostFailureSticks
// relies on.
const Strings kObjectOrder = {"ToStringOfObj", "ToStringOfStc", "GetHashOfObj", "GetHashOfStc",
                              "IsEqualsOfObj", "IsEqualsOfStc", "IsTypeOf",     "GetTypeName",
                              "GetObjType",    "GetStcType",    "Dispose"};

// Runtime root of a wrapper library variant; "full" is the stand-in runtime itself.
std::string root_of(const std::string& variant) {
  // The root goes into the runtime directory variable; the host is expected to settle on the
  // netcore8.0 folder below it, which runtime_of() names.
  return variant == "full" ? std::string(STANDIN_RUNTIME_ROOT) : std::string(STANDIN_VARIANTS_ROOT) + "/" + variant;
}
std::string runtime_of(const std::string& variant) { return root_of(variant) + "/netcore8.0"; }
std::string wrap_of(const std::string& variant) { return runtime_of(variant) + "/" + kWrapName; }

// A file that cannot be opened gives an empty list, so a run that never entered the wrapper
// library compares equal to an empty log. getline drops only the "\n"; run() needs the "\r" that
// stays behind to check trace line ends.
Strings read_lines(const std::string& path) {
  Strings lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Output of one command: the host's trace lines and the runner's result lines.
struct Segment {
  std::string command;
  Strings trace;
  Strings results;
};

// What one runner process left behind: its exit status, the wrapper library's own log and its
// standard output cut into segments.
struct Outcome {
  int exit_code = -1;
  Strings log;  // calls into the wrapper library
  std::string err;
  std::vector<Segment> segments;  // [0]: before the first command; then one per command; last: exit
  Strings bad_line_ends;          // trace lines without "\r\n"

  // Skips the segment that precedes the first command, so of(0) is the first command. at() matters
  // when the runner died early: the missing segment then throws and fails the test instead of
  // reading past the end.
  const Segment& of(std::size_t command_index) const { return segments.at(command_index + 1); }
  const Segment& exit() const { return segments.back(); }
  // Matches the whole first word, because the kind must stand at position 0 and be followed by a
  // space: "initialize" does not pick up "is_domain_initialized 1".
  Strings log_of(const std::string& kind) const {
    Strings lines;
    for (const std::string& line : log)
      if (line.rfind(kind + " ", 0) == 0) lines.push_back(line);
    return lines;
  }
};

// Forks, prepares the environment in the child and executes the runner with one argument per
// command. Output goes to files rather than pipes, so the parent can simply wait and read
// afterwards without the child blocking on a full pipe.
Outcome run(const Strings& commands, const Env& env) {
  TempDir files;
  const std::string out_path = files.sub("out"), err_path = files.sub("err"), log_path = files.sub("log");
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Values inherited from the caller's shell would change what the host does, so the child
    // starts with these cleared and gets only what the test asks for.
    for (const char* name : {"COREHOST_TRACE", kNetcoreDirVar, kAssemblyDirVar, "ZORVIK_STANDIN_INIT_RESULT",
                             "ZORVIK_STANDIN_SHUTDOWN_RESULT", "ZORVIK_STANDIN_MISSING", "ZORVIK_STANDIN_THROW"})
      ::unsetenv(name);
    ::setenv("ZORVIK_STANDIN_LOG", log_path.c_str(), 1);
    // Entries are applied in order, so a later one for the same name wins. nullopt removes the
    // variable, while an empty string leaves it set but empty; the tests need both forms.
    for (const auto& [name, value] : env) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    // Trace lines and "@" lines are both read back from this one file, and their relative order is
    // what assigns a trace line to a command. Standard error is kept apart and only shown when the
    // exit code is wrong.
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // execv takes non-const pointers but does not modify the strings, so the casts are harmless;
    // the strings must stay alive until the call.
    std::vector<char*> argv{const_cast<char*>(kRunner.c_str())};
    for (const std::string& c : commands) argv.push_back(const_cast<char*>(c.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execv(kRunner.c_str(), argv.data());
    ::_exit(127);
  }
  Outcome result;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Signals are mapped the way shells do it: exit 0 gives 0, death by signal 11 gives 139. 127
  // means that execv itself failed.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Read only after the child has ended, so that calls made during the exit shutdown are included.
  result.log = read_lines(log_path);
  std::ifstream err_in(err_path);
  result.err.assign(std::istreambuf_iterator<char>(err_in), std::istreambuf_iterator<char>());

  // Gives output printed before the first command a place to go, and keeps back() valid in the
  // loop below and in Outcome::exit().
  result.segments.emplace_back();
  // Taken by value because the "\r" is removed from the line in place below.
  for (std::string line : read_lines(out_path)) {
    // Must be tested before the plain "@ " prefix, which these lines also have. "@ > start:other"
    // opens a segment whose command is "start:other".
    if (line.rfind("@ > ", 0) == 0) {
      result.segments.push_back(Segment{line.substr(4), {}, {}});
    } else if (line == "@ exit") {
      // Opens a segment of its own, because the shutdown at process exit traces after main has
      // returned and must not be counted to the last command.
      result.segments.push_back(Segment{"exit", {}, {}});
    } else if (line.rfind("@ ", 0) == 0) {
      // Only the marker is cut off, so a result with an empty message keeps its trailing space: "@
      // exchange_msg " becomes "exchange_msg ".
      result.segments.back().results.push_back(line.substr(2));
    } else {
      // A line with a wrong end is recorded here but still added to the trace, so a bad line end
      // does not also show up as a missing trace line.
      if (line.empty() || line.back() != '\r')
        result.bad_line_ends.push_back(line);
      else
        line.pop_back();
      result.segments.back().trace.push_back(line);
    }
  }
  return result;
}

// Checks common to every run: clean exit, "\r\n" trace line ends, all commands ran.
void expect_sane(const Outcome& r, std::size_t commands) {
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.bad_line_ends, Strings{});
  // The two extra segments are the one before the first command and the exit one, so two commands
  // give four. A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(r.segments.size(), commands + 2);
  EXPECT_EQ(r.exit().command, "exit");
  // No trace may appear before a command runs, so merely loading the program must not start the
  // host.
  EXPECT_EQ(r.segments[0].trace, Strings{});
}

// Log line expected for creating the domain. The 5 is the number of properties listed after it;
// the trusted assemblies stay empty and the three path properties carry the same folder list. rc
// is the result in signed decimal.
std::string initialize_line(const std::string& exe, const std::string& apps, int rc) {
  return "initialize " + exe + " ZorvikCLRHostDomain 5 TRUSTED_PLATFORM_ASSEMBLIES='' APP_PATHS='" + apps +
         "' APP_NI_PATHS='" + apps + "' NATIVE_DLL_SEARCH_DIRECTORIES='" + apps +
         "' AppDomainCompatSwitch='UseLatestBehaviorWhenTFMNotSpecified' " + std::to_string(rc);
}

// The lines report_host() prints, in its order. Booleans print as 0 or 1, and same=1 means that
// every successful start in the process returned the same host object.
Strings state(const std::string& what, const std::string& runtime, const std::string& apps, bool domain_ready) {
  return {what + " ok same=1", "exe " + kRunner, "runtime " + runtime, "apps " + apps,
          "domain_ready " + std::to_string(domain_ready)};
}

// Log lines for the first `count` members, where only the one at `failed_at` carries `code`. An
// index past the end, such as 99, means that none fails. `count` must not exceed the size of
// `members`. With count 5 and failed_at 4 the result is four lines ending in 0 and a fifth ending
// in the code.
Strings delegate_lines(const std::string& type, const Strings& members, std::size_t count, std::size_t failed_at,
                       const std::string& code) {
  Strings lines;
  for (std::size_t i = 0; i < count; ++i)
    lines.push_back("create_delegate " + std::string(kAssembly) + " " + type + " " + members[i] + " " +
                    (i == failed_at ? code : "0"));
  return lines;
}

// ZORVIK_STANDIN_MISSING for `members` of `type`: their delegates fail with `code`.
std::string missing(const std::string& type, const Strings& members, const std::string& code) {
  // Entries have the form type:member=code and are joined by ";", with no separator before the
  // first.
  std::string value;
  for (const std::string& member : members) value += (value.empty() ? "" : ";") + type + ":" + member + "=" + code;
  return value;
}

// The code appears in the message in the same decimal form in which it was put into the
// environment.
std::string binding_message(const std::string& type, const std::string& member, const std::string& code) {
  return "While initializing the host for the '" + type + " (Assembly=" + kAssembly +
         ")' type, an error occurred - Method '" + member + "' not found (error=" + code + ")";
}

// The stand-in's assembly folders: gis (the interop assembly) and quenby, searched last.
class HostStart : public ::testing::Test {
 protected:
  // Search order matters here: the folder named by the runner's "gis" argument, then quenby, then
  // the runtime folder.
  std::string apps(const std::string& variant) const {
    return kAssemblyRoot + "/gis:" + kAssemblyRoot + "/quenby:" + runtime_of(variant);
  }
  // Extras are appended rather than merged: run() applies the list in order, so an extra for one
  // of these three names overrides the default, and a nullopt extra removes it.
  Env env(const std::string& variant, Env extra = {}) const {
    Env e{{"COREHOST_TRACE", "1"}, {kNetcoreDirVar, root_of(variant)}, {kAssemblyDirVar, kAssemblyRoot}};
    e.insert(e.end(), extra.begin(), extra.end());
    return e;
  }
  // Whole trace of a start that finds no wrapper library in the process: it loads the library,
  // then the runtime, then creates the domain. It is compared as a list, so order counts as well
  // as text.
  Strings first_start_trace(const std::string& variant) const {
    const std::string rt = runtime_of(variant);
    return {"CLR host tracing enabled",
            "Initializing .NET Core host...",
            "NETCORE_DIR: '" + rt + "'",
            "PRODUCT_ASSEMBLY_DIR: '" + apps(variant) + "'",
            "Loading: '" + wrap_of(variant) + "'",
            "Try get module...",
            "No existed module...",
            "wrap dll loaded",
            "Loading2: '" + rt + "/libcoreclr.so'",
            ".NET Core host ready.",
            "Creating default AppDomain...",
            "APP_PATH: '" + apps(variant) + "'",
            "APP_NI_PATHS: '" + apps(variant) + "'",
            "NATIVE_DLL_SEARCH_DIRECTORIES: '" + apps(variant) + "'",
            "HOST_EXE_PATH: '" + kRunner + "'",
            "Default AppDomain ready."};
  }
  // Trace when another module already loaded the wrapper library. The runtime load and the domain
  // creation are absent, yet the host reports ready, whether or not a domain exists.
  Strings join_trace(const std::string& variant) const {
    return {"CLR host tracing enabled",
            "Initializing .NET Core host...",
            "NETCORE_DIR: '" + runtime_of(variant) + "'",
            "PRODUCT_ASSEMBLY_DIR: '" + apps(variant) + "'",
            "Loading: '" + wrap_of(variant) + "'",
            "Try get module...",
            "Using existed module...",
            "wrap dll loaded",
            ".NET Core host ready."};
  }
};

TEST_F(HostStart, FirstStartThenSilentSecondInstance) {
  // A nonzero shutdown result shows that the code is passed through to the trace; 0 could also
  // come from a default.
  const Outcome r = run({"start", "instance"}, env("full", {{"ZORVIK_STANDIN_SHUTDOWN_RESULT", "7"}}));
  expect_sane(r, 2);
  EXPECT_EQ(r.of(0).trace, first_start_trace("full"));
  EXPECT_EQ(r.of(0).results, state("start", runtime_of("full"), apps("full"), true));
  EXPECT_EQ(r.of(1).trace, Strings{});
  EXPECT_EQ(r.of(1).results, state("instance", runtime_of("full"), apps("full"), true));
  EXPECT_EQ(r.exit().trace, (Strings{"Shutdowning .NET Core host...", ".NET Core host is down: 7"}));
  // Two instance() calls and the exit still lead to exactly one load, one initialize and one
  // shutdown.
  EXPECT_EQ(r.log, (Strings{"load " + runtime_of("full") + "/libcoreclr.so 1",
                            initialize_line(kRunner, apps("full"), 0), "shutdown 7"}));
}

TEST_F(HostStart, NoTraceUnlessSwitchedOn) {
  // An explicit "0" and an empty value must both leave tracing off.
  for (const char* value : {"0", ""}) {
    SCOPED_TRACE(value);
    const Outcome r = run({"start"}, env("full", {{"COREHOST_TRACE", value}}));
    expect_sane(r, 1);
    EXPECT_EQ(r.of(0).trace, Strings{});
    EXPECT_EQ(r.of(0).results, state("start", runtime_of("full"), apps("full"), true));
    EXPECT_EQ(r.exit().trace, Strings{});
    // With no trace to look at, the wrapper library's log is what proves that the exit shutdown
    // still took place.
    EXPECT_EQ(r.log_of("shutdown"), Strings{"shutdown 0"});
  }
}

TEST_F(HostStart, ShutdownOnlyOnce) {
  const Outcome r = run({"start", "shutdown", "shutdown"}, env("full"));
  expect_sane(r, 3);
  EXPECT_EQ(r.of(1).results, Strings{"shutdown 0 domain_ready 0"});
  EXPECT_EQ(r.of(1).trace, (Strings{"Shutdowning .NET Core host...", ".NET Core host is down: 0"}));
  // The second call returns -1 without reaching the wrapper library; the exit shutdown is skipped
  // likewise, which leaves a single shutdown in the log.
  EXPECT_EQ(r.of(2).results, Strings{"shutdown -1 domain_ready 0"});
  EXPECT_EQ(r.of(2).trace, Strings{});
  EXPECT_EQ(r.exit().trace, Strings{});
  EXPECT_EQ(r.log_of("shutdown"), Strings{"shutdown 0"});
}

TEST_F(HostStart, JoinsTheDomainOfAnotherModule) {
  // The part after "|" is the other module's APP_PATHS. It differs from this host's folders on
  // purpose, so the results show whose list is reported.
  const Outcome r =
      run({"other_domain:" + wrap_of("full") + "|/other:" + kAssemblyRoot + "/gis", "start", "exchange", "shutdown"},
          env("full"));
  expect_sane(r, 4);
  EXPECT_EQ(r.of(0).results, (Strings{"preload ok", "other_domain 0"}));
  EXPECT_EQ(r.of(1).trace, join_trace("full"));
  // The host reports its own folders, not those the domain was created with, and counts the domain
  // as ready because the wrapper library says that one is initialized.
  EXPECT_EQ(r.of(1).results, state("start", runtime_of("full"), apps("full"), true));
  EXPECT_EQ(r.of(2).results[0], "exchange true assembly_same=1");
  // A joined domain belongs to the module that created it, so the host refuses with -1 and makes
  // no shutdown call, now or at exit. It still stops reporting the domain as ready.
  EXPECT_EQ(r.of(3).results, Strings{"shutdown -1 domain_ready 0"});
  EXPECT_EQ(r.of(3).trace, Strings{});
  EXPECT_EQ(r.exit().trace, Strings{});
  EXPECT_EQ(r.log_of("load"), Strings{"load " + runtime_of("full") + "/libcoreclr.so 1"});  // the other module's
  EXPECT_EQ(r.log_of("initialize").size(), 1u);                                             // the other module's
  EXPECT_EQ(r.log_of("is_domain_initialized"), Strings{"is_domain_initialized 1"});
  // Delegates are bound through the joined domain just as through an own one: one request for each
  // of the 15 entries.
  EXPECT_EQ(r.log_of("create_delegate").size(), kExchangeOrder.size());
  EXPECT_EQ(r.log_of("shutdown"), Strings{});
}

TEST_F(HostStart, JoinsWithoutDomain) {
  const Outcome r = run({"preload:" + wrap_of("full"), "start"}, env("full"));
  expect_sane(r, 2);
  EXPECT_EQ(r.of(1).trace, join_trace("full"));
  EXPECT_EQ(r.of(1).results, state("start", runtime_of("full"), apps("full"), false));
  EXPECT_EQ(r.exit().trace, Strings{});
  // The single query is the only call: finding no domain, the host neither loads the runtime nor
  // creates a domain, and so has nothing to shut down at exit.
  EXPECT_EQ(r.log, Strings{"is_domain_initialized 0"});
}

TEST_F(HostStart, JoinDoesNotNeedTheLoadExport) {
  // The runner skips its own load call when the symbol is not exported, so the domain still comes
  // up. A first start with this same variant fails, as the NoLoad case shows.
  const Outcome r = run({"other_domain:" + wrap_of("no_load") + "|/other", "start"}, env("no_load"));
  expect_sane(r, 2);
  EXPECT_EQ(r.of(1).trace, join_trace("no_load"));
  EXPECT_EQ(r.of(1).results, state("start", runtime_of("no_load"), apps("no_load"), true));
}

TEST_F(HostStart, DebugLoadsTheDebugLibraryFromTheReleaseLibrarysFolder) {
  // debug/netcore9.0 holds only the debug library, debug/netcore8.0 both.
  TempDir debug_assemblies;
  // Only folders with a debug subfolder count in debug mode: b has none and must drop out of the
  // expected list, while quenby still comes after a.
  debug_assemblies.mkdir("a/debug");
  debug_assemblies.mkdir("b");
  debug_assemblies.mkdir("quenby/debug");
  const std::string rt = runtime_of("debug");
  const std::string apps = debug_assemblies.sub("a/debug") + ":" + debug_assemblies.sub("quenby/debug") + ":" + rt;
  const Outcome r = run({"start_debug"}, env("debug", {{kAssemblyDirVar, debug_assemblies.path()}}));
  expect_sane(r, 1);
  // Stops the test here if the trace is too short for the fixed indices below.
  ASSERT_GE(r.of(0).trace.size(), 5u);
  EXPECT_EQ(r.of(0).trace[2], "NETCORE_DIR: '" + rt + "'");
  EXPECT_EQ(r.of(0).trace[3], "PRODUCT_ASSEMBLY_DIR: '" + apps + "'");
  EXPECT_EQ(r.of(0).trace[4], "Loading: '" + rt + "/libzorvik.embed.coreclrwrap.debug.so'");
  EXPECT_EQ(r.of(0).results, state("start_debug", rt, apps, true));
}

TEST_F(HostStart, RuntimeFolderAmongAppFoldersIsNotRepeated) {
  // With the runtime root as assembly root, netcore8.0 turns up both as an assembly folder and as
  // the runtime folder; it must be listed once.
  const Outcome r = run({"start"}, env("full", {{kAssemblyDirVar, root_of("full")}}));
  expect_sane(r, 1);
  EXPECT_EQ(r.of(0).results, state("start", runtime_of("full"), runtime_of("full"), true));
}

TEST_F(HostStart, LibraryNotFoundIsRetried) {
  TempDir empty_runtime_root;
  // The folder exists but holds no wrapper library, so its name alone must not be enough for the
  // host to choose it; the runner's own folder is used instead.
  empty_runtime_root.mkdir("netcore8.0");
  const std::string in_exe_dir = kRunnerDir + "/" + kWrapName;
  const Outcome r = run({"start", "start"}, env("full", {{kNetcoreDirVar, empty_runtime_root.path()}}));
  expect_sane(r, 2);
  const std::string apps = kAssemblyRoot + "/gis:" + kAssemblyRoot + "/quenby:" + kRunnerDir;
  const Strings attempt = {"Initializing .NET Core host...",
                           "NETCORE_DIR: '" + kRunnerDir + "'",
                           "PRODUCT_ASSEMBLY_DIR: '" + apps + "'",
                           "Loading: '" + in_exe_dir + "'",
                           "Try get module...",
                           "No existed module...",
                           "No module...",
                           "No: '" + in_exe_dir + "'"};
  // The tracing notice appears once per process, while the rest of the attempt is traced in full
  // both times. That repetition is the proof of a real retry, unlike failures after the library
  // has loaded.
  Strings first = {"CLR host tracing enabled"};
  first.insert(first.end(), attempt.begin(), attempt.end());
  EXPECT_EQ(r.of(0).trace, first);
  EXPECT_EQ(r.of(0).results, Strings{"start threw runtime_error: DynamicLibrary::load"});
  EXPECT_EQ(r.of(1).trace, attempt);
  EXPECT_EQ(r.of(1).results, Strings{"start threw runtime_error: DynamicLibrary::load"});
  EXPECT_EQ(r.log, Strings{});
}

TEST_F(HostStart, ExecutableFolderWhenNoVariableApplies) {
  // Unset variables, empty variables and variables belonging to another prefix must all lead to
  // the executable's folder.
  const std::pair<std::string, Env> cases[] = {
      {"start", {{kNetcoreDirVar, std::nullopt}, {kAssemblyDirVar, std::nullopt}}},
      {"start", {{kNetcoreDirVar, ""}, {kAssemblyDirVar, ""}}},
      {"start:other", {}},  // the variables of another prefix
  };
  for (const auto& [command, extra] : cases) {
    SCOPED_TRACE(command);
    const Outcome r = run({command}, env("full", extra));
    expect_sane(r, 1);
    ASSERT_GE(r.of(0).trace.size(), 5u);
    EXPECT_EQ(r.of(0).trace[2], "NETCORE_DIR: '" + kRunnerDir + "'");
    EXPECT_EQ(r.of(0).trace[3], "PRODUCT_ASSEMBLY_DIR: '" + kRunnerDir + "'");
    // The runner reports the command name without its argument, so "start:other" is cut to its
    // first five characters, "start".
    EXPECT_EQ(r.of(0).results, Strings{command.substr(0, 5) + " threw runtime_error: DynamicLibrary::load"});
  }
}

// A start that fails once the wrapper library is loaded fails again with the same text, without
// tracing and without calling into the wrapper library again.
struct FailCase {
  // Becomes part of the test name, so it has to be unique and made of letters and digits.
  const char* name;
  const char* variant;
  Env extra;
  // Exception type as the runner's guarded() prints it, for the first failure only.
  std::string kind;
  std::string what;  // "{exe}", "{rt}" and "{apps}" stand for the run's values
  // Last line traced before the failure, which pins down how far the start got.
  std::string last_trace;
  Strings log;
};

// Lets googletest show the case by name instead of dumping its bytes. It is found by
// argument-dependent lookup, so it must stay in the namespace of FailCase.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

// Replaces every occurrence of each placeholder, so "load {rt}/libcoreclr.so 0" gets the real
// runtime folder. A value must not contain its own placeholder, or the search would never end.
std::string fill(std::string text, const std::string& rt, const std::string& apps) {
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{"{exe}", kRunner}, {"{rt}", rt}, {"{apps}", apps}}) {
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  }
  return text;
}

class HostStartFailure : public HostStart, public ::testing::WithParamInterface<FailCase> {};

TEST_P(HostStartFailure, FailsAgainWithTheFirstText) {
  const FailCase& c = GetParam();
  const std::string rt = runtime_of(c.variant);
  const std::string what = fill(c.what, rt, apps(c.variant));
  // The first start fails for real; the other four commands reach the host by different routes and
  // must all meet the remembered failure.
  const Outcome r = run({"start", "start", "instance", "exchange", "object"}, env(c.variant, c.extra));
  expect_sane(r, 5);
  EXPECT_EQ(r.of(0).results, Strings{"start threw " + c.kind + ": " + what});
  ASSERT_FALSE(r.of(0).trace.empty());
  EXPECT_EQ(r.of(0).trace.back(), fill(c.last_trace, rt, apps(c.variant)));
  const char* again[] = {"start", "instance", "exchange", "object"};
  for (std::size_t i = 1; i < 5; ++i) {
    // Only the text is kept, not the type: a start that first threw CoreClrInitException is
    // repeated as runtime_error. The index is shifted by one because again[] leaves out the first
    // start.
    EXPECT_EQ(r.of(i).results, Strings{std::string(again[i - 1]) + " threw runtime_error: " + what}) << i;
    EXPECT_EQ(r.of(i).trace, Strings{}) << i;
  }
  EXPECT_EQ(r.exit().trace, Strings{});
  Strings log;
  for (const std::string& line : c.log) log.push_back(fill(line, rt, apps(c.variant)));
  // The log holds the calls of the first attempt only, and no shutdown, since no start succeeded.
  EXPECT_EQ(r.log, log);
}

// The code is printed as unsigned hex: 0x80070002 has the same 32 bits as the -2147024894 that the
// InitializeFails case sets.
const std::string kInitFailure =
    "coreclr_initialize failed (0x80070002) [<APP_DOMAIN_NAME>='ZorvikCLRHostDomain',<HOST_EXE_PATH>='{exe}',"
    "<TRUSTED_PLATFORM_ASSEMBLIES>='',<APP_PATHS>='{apps}',<APP_NI_PATHS>='{apps}',"
    "<NATIVE_DLL_SEARCH_DIRECTORIES>='{apps}',<AppDomainCompatSwitch>='UseLatestBehaviorWhenTFMNotSpecified']";

// The missing-symbol cases expect an empty log, so all symbols must be resolved before the first
// call into the library. The variant lacking two exports fixes which is reported:
// is_domain_initialized comes before load.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostStartFailure,
    ::testing::Values(
        FailCase{"NoInitialize",
                 "no_initialize",
                 {},
                 "runtime_error",
                 "No such symbol: coreclr_wrap_initialize",
                 "wrap dll loaded",
                 {}},
        FailCase{"NoCreateDelegate",
                 "no_create_delegate",
                 {},
                 "runtime_error",
                 "No such symbol: coreclr_wrap_create_delegate",
                 "wrap dll loaded",
                 {}},
        FailCase{"NoShutdown",
                 "no_shutdown",
                 {},
                 "runtime_error",
                 "No such symbol: coreclr_wrap_shutdown",
                 "wrap dll loaded",
                 {}},
        FailCase{"NoIsDomainInitialized",
                 "no_is_domain_initialized",
                 {},
                 "runtime_error",
                 "No such symbol: coreclr_wrap_is_domain_initialized",
                 "wrap dll loaded",
                 {}},
        FailCase{"NoIsDomainInitializedNorLoad",
                 "no_is_domain_initialized_load",
                 {},
                 "runtime_error",
                 "No such symbol: coreclr_wrap_is_domain_initialized",
                 "wrap dll loaded",
                 {}},
        FailCase{"NoLoad", "no_load", {}, "runtime_error", "No such symbol: coreclr_wrap_load", "wrap dll loaded", {}},
        FailCase{"LoadFails",
                 "load_fails",
                 {},
                 "runtime_error",
                 "init coreclr wap",
                 "Loading2: '{rt}/libcoreclr.so'",
                 {"load {rt}/libcoreclr.so 0"}},
        FailCase{"InitializeFails",
                 "init_fails",
                 {{"ZORVIK_STANDIN_INIT_RESULT", "-2147024894"}},
                 "CoreClrInitException",
                 kInitFailure,
                 "HOST_EXE_PATH: '{exe}'",
                 {"load {rt}/libcoreclr.so 1",
                  "initialize {exe} ZorvikCLRHostDomain 5 TRUSTED_PLATFORM_ASSEMBLIES='' "
                  "APP_PATHS='{apps}' APP_NI_PATHS='{apps}' NATIVE_DLL_SEARCH_DIRECTORIES='{apps}' "
                  "AppDomainCompatSwitch='UseLatestBehaviorWhenTFMNotSpecified' -2147024894"}}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

TEST_F(HostStart, ExchangeHostBindsAllInOrderOnEveryInitialize) {
  const Outcome r = run({"start", "exchange", "exchange"}, env("full"));
  expect_sane(r, 3);
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(r.of(i).results, (Strings{"exchange true assembly_same=1", "exchange_msg "}));
    EXPECT_EQ(r.of(i).trace, Strings{});
  }
  // 99 lies beyond the 15 entries, so every line expects success.
  Strings twice = delegate_lines(kExchange, kExchangeOrder, 15, 99, "");
  const Strings once = twice;
  // A second initialize() binds everything again, which makes 30 requests in all.
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(r.log_of("create_delegate"), twice);
}

TEST_F(HostStart, ExchangeHostStopsAtTheFirstMissingDelegate) {
  struct Case {
    Strings fail;
    const char* code;
    std::size_t failed_at;
  };
  // The first case names its members in reverse of the binding order: the failure must be reported
  // for index 4, the earlier request, not for the first one named. The other codes show that any
  // value reaches the message unchanged.
  const Case cases[] = {
      {{"SetPyStrBuilderCallback", "SetPyUnraisableStrBuilderCallback"}, kMissing, 4},
      {{"FreePendingArgs"}, kMissing, 10},
      {{"BoxStcTarget"}, "42", 14},
      {{"GetTypeName"}, "-7", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail[0]);
    const Outcome r =
        run({"start", "exchange"}, env("full", {{"ZORVIK_STANDIN_MISSING", missing(kExchange, c.fail, c.code)}}));
    expect_sane(r, 2);
    EXPECT_EQ(r.of(1).results,
              (Strings{"exchange false assembly_same=1",
                       "exchange_msg " + binding_message(kExchange, kExchangeOrder[c.failed_at], c.code)}));
    // The failing request is the last one logged: failing at index 10 gives 11 lines, the first
    // ten with 0.
    EXPECT_EQ(r.log_of("create_delegate"),
              delegate_lines(kExchange, kExchangeOrder, c.failed_at + 1, c.failed_at, c.code));
  }
}

TEST_F(HostStart, ObjectHostBindsOnce) {
  const Outcome r = run({"start", "exchange", "object", "object"}, env("full"));
  expect_sane(r, 4);
  EXPECT_EQ(r.of(2).results, (Strings{"object valid same=1", "object_msg "}));
  EXPECT_EQ(r.of(3).results, (Strings{"object valid same=1", "object_msg "}));
  // The second "object" adds nothing, so the log ends after 15 exchange and 11 object requests.
  Strings expected = delegate_lines(kExchange, kExchangeOrder, 15, 99, "");
  const Strings objects = delegate_lines(kObject, kObjectOrder, 11, 99, "");
  expected.insert(expected.end(), objects.begin(), objects.end());
  EXPECT_EQ(r.log_of("create_delegate"), expected);
}

TEST_F(HostStart, ObjectHostFailureSticks) {
  const Outcome r = run({"start", "exchange", "object", "object"},
                        env("full", {{"ZORVIK_STANDIN_MISSING", missing(kObject, {"GetObjType"}, kMissing)}}));
  expect_sane(r, 4);
  const Strings failed = {"object not_valid same=1", "object_msg " + binding_message(kObject, "GetObjType", kMissing)};
  EXPECT_EQ(r.of(2).results, failed);
  EXPECT_EQ(r.of(3).results, failed);
  Strings expected = delegate_lines(kExchange, kExchangeOrder, 15, 99, "");
  // Nine requests, the ninth (index 8) failing. The second "object" returns the same invalid
  // instance with the same message and does not try to bind again, so the log has 15 + 9 lines.
  const Strings objects = delegate_lines(kObject, kObjectOrder, 9, 8, kMissing);
  expected.insert(expected.end(), objects.begin(), objects.end());
  EXPECT_EQ(r.log_of("create_delegate"), expected);
}

}  // namespace
