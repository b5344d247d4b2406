// Host tracing: COREHOST_TRACE, line ends, and where each writer goes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "host/host_trace.h"

namespace {

namespace trace = zorvik::trace;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// The enabled state and the environment variable both belong to the process, so the fixture starts
// each test with tracing off and puts the variable back afterwards. One test's setting then cannot
// reach the next.
class Tracing : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because the pointer from getenv may not survive a later setenv. An
    // unset variable leaves saved_ empty, which TearDown turns back into unset.
    if (const char* v = ::getenv("COREHOST_TRACE")) saved_ = v;
    trace::disable();
  }
  void TearDown() override {
    trace::disable();
    if (saved_)
      ::setenv("COREHOST_TRACE", saved_->c_str(), 1);
    else
      ::unsetenv("COREHOST_TRACE");
  }
  static void set(const std::optional<std::string>& value) {
    if (value)
      ::setenv("COREHOST_TRACE", value->c_str(), 1);
    else
      ::unsetenv("COREHOST_TRACE");
  }
  static std::string initialize_output() {
    CaptureStdout();
    trace::initialize();
    return GetCapturedStdout();
  }

  std::optional<std::string> saved_;
};

TEST_F(Tracing, SwitchedOnOnlyAboveZero) {
  // A leading number decides: "7x" counts as 7, and " 2" and "+3" as positive, while "abc" and
  // "-1" are not above zero.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"0", false}, {"-1", false}, {"abc", false}, {"", false},  {std::nullopt, false},
      {"1", true},  {"7x", true},  {" 2", true},   {"+3", true},
  };
  for (const auto& [value, on] : cases) {
    SCOPED_TRACE(value ? '"' + *value + '"' : std::string("unset"));
    // Needed on each pass, since initialize does nothing while tracing is on and the row after "1"
    // would print no line.
    trace::disable();
    set(value);
    EXPECT_EQ(initialize_output(), on ? "CLR host tracing enabled\r\n" : "");
    EXPECT_EQ(trace::is_enabled(), on);
  }
}

TEST_F(Tracing, InitializeDoesNothingOnceOn) {
  set("1");
  EXPECT_EQ(initialize_output(), "CLR host tracing enabled\r\n");
  EXPECT_EQ(initialize_output(), "");
  set("0");
  EXPECT_EQ(initialize_output(), "");
  EXPECT_TRUE(trace::is_enabled());
}

TEST_F(Tracing, WritersWhileOn) {
  trace::enable();
  CaptureStderr();
  CaptureStdout();
  trace::info("info %d", 1);
  trace::verbose("verbose '%s'", "x");
  trace::warning("warning %s", "w");
  const std::string out = GetCapturedStdout();
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(out, "info 1\r\nverbose 'x'\r\nwarning w\r\n");
}

TEST_F(Tracing, OffWritesOnlyErrorsToStderr) {
  CaptureStderr();
  CaptureStdout();
  trace::info("info");
  trace::verbose("verbose");
  trace::warning("warning");
  trace::error("error %d", 2);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(GetCapturedStderr(), "error 2\r\n");

  // With tracing on, error still goes to stderr, unlike info, verbose and warning.
  trace::enable();
  CaptureStderr();
  CaptureStdout();
  trace::error("again");
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(GetCapturedStderr(), "again\r\n");
}

}  // namespace
