// DynamicLibrary: probing and loading, ownership, moves.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "host/dynamic_library.h"
#include "host/host_trace.h"
#include "test_support.h"

namespace {

using hosttest::is_loaded;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using zorvik::DynamicLibrary;

// Loads two small probe libraries and asks is_loaded after each step whether they are still in the
// process, so the reference counting of DynamicLibrary is observed from outside the object. The
// fixture demands that both are absent before and after a test, which turns a leaked reference
// into a failure. It also switches on the trace, because some tests tell a fresh load from a
// reused module by the captured output.
const std::string kLibA = DL_PROBE_A;
const std::string kLibB = DL_PROBE_B;

class DynamicLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(is_loaded(kLibA));
    ASSERT_FALSE(is_loaded(kLibB));
    zorvik::trace::enable();
  }
  // Runs after the test body's locals are destroyed, so these checks also cover the release done
  // by the DynamicLibrary destructor.
  void TearDown() override {
    zorvik::trace::disable();
    EXPECT_FALSE(is_loaded(kLibA));
    EXPECT_FALSE(is_loaded(kLibB));
  }
};

TEST_F(DynamicLibraryTest, NewObjectHoldsNothing) {
  DynamicLibrary library;
  EXPECT_EQ(library.handle(), nullptr);
  EXPECT_FALSE(library.is_first_load());
  EXPECT_FALSE(library.free());
}

TEST_F(DynamicLibraryTest, FirstLoadThenExistingModule) {
  DynamicLibrary first;
  CaptureStdout();
  ASSERT_TRUE(DynamicLibrary::try_load(kLibA, "a", first));
  EXPECT_EQ(GetCapturedStdout(), "Try get module...\r\nNo existed module...\r\n");
  EXPECT_NE(first.handle(), nullptr);
  EXPECT_TRUE(first.is_first_load());
  EXPECT_TRUE(is_loaded(kLibA));
  EXPECT_NE(first.get_symbol("dl_probe_symbol"), nullptr);
  EXPECT_EQ(first.get_symbol("dl_probe_missing"), nullptr);

  {
    // Lives in its own scope so that its destructor runs while `first` still holds the library.
    DynamicLibrary second;
    CaptureStdout();
    ASSERT_TRUE(DynamicLibrary::try_load(kLibA, "a", second));
    EXPECT_EQ(GetCapturedStdout(), "Try get module...\r\nUsing existed module...\r\n");
    EXPECT_EQ(second.handle(), first.handle());
    EXPECT_FALSE(second.is_first_load());
  }
  EXPECT_TRUE(is_loaded(kLibA));  // the second object released only its own reference
  EXPECT_TRUE(first.free());
  EXPECT_EQ(first.handle(), nullptr);
  EXPECT_FALSE(is_loaded(kLibA));
}

TEST_F(DynamicLibraryTest, LoadFailure) {
  const std::string missing = "/nonexistent/dir/libmissing.so";
  CaptureStdout();
  try {
    DynamicLibrary::load(missing, "libmissing.so");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    // The exception carries only a fixed text; the path that failed appears in the trace output
    // alone.
    EXPECT_STREQ(e.what(), "DynamicLibrary::load");
  }
  EXPECT_EQ(GetCapturedStdout(),
            "Try get module...\r\nNo existed module...\r\nNo module...\r\nNo: '" + missing + "'\r\n");
}

TEST_F(DynamicLibraryTest, TryLoadFreesWhatItHeld) {
  DynamicLibrary library = DynamicLibrary::load(kLibA, "a");
  // Loading into an object that already holds a library gives up the old one, and the failed load
  // further down does the same, leaving the object empty.
  ASSERT_TRUE(DynamicLibrary::try_load(kLibB, "b", library));
  EXPECT_FALSE(is_loaded(kLibA));
  EXPECT_TRUE(library.is_first_load());

  EXPECT_FALSE(DynamicLibrary::try_load("/nonexistent/libx.so", "x", library));
  EXPECT_EQ(library.handle(), nullptr);
  EXPECT_FALSE(is_loaded(kLibB));
}

TEST_F(DynamicLibraryTest, CannotFreeKeepsTheLibrary) {
  void* handle = nullptr;
  {
    DynamicLibrary library = DynamicLibrary::load(kLibA, "a");
    library.set_can_free(false);
    handle = library.handle();
    // With freeing disabled, free() still reports success but keeps the handle, and the destructor
    // leaves the library loaded too. The test therefore closes the saved handle itself, or
    // TearDown would fail.
    EXPECT_TRUE(library.free());
    EXPECT_EQ(library.handle(), handle);
  }
  EXPECT_TRUE(is_loaded(kLibA));
  ::dlclose(handle);
}

TEST_F(DynamicLibraryTest, MoveConstruction) {
  DynamicLibrary source = DynamicLibrary::load(kLibA, "a");
  void* handle = source.handle();
  DynamicLibrary target(std::move(source));
  // The moved-from object must be empty; otherwise both destructors would release the one
  // reference taken here.
  EXPECT_EQ(source.handle(), nullptr);
  EXPECT_FALSE(source.free());
  EXPECT_EQ(target.handle(), handle);
  EXPECT_TRUE(target.is_first_load());
  EXPECT_TRUE(is_loaded(kLibA));
}

TEST_F(DynamicLibraryTest, MoveAssignmentFreesTheTargetFirst) {
  DynamicLibrary target = DynamicLibrary::load(kLibB, "b");
  DynamicLibrary source = DynamicLibrary::load(kLibA, "a");
  void* handle = source.handle();
  target = std::move(source);
  EXPECT_FALSE(is_loaded(kLibB));
  EXPECT_EQ(target.handle(), handle);
  EXPECT_TRUE(target.is_first_load());
  EXPECT_EQ(source.handle(), nullptr);

  // `joined` takes a second reference to library A while `target` holds the first. The assignment
  // drops the first and passes on the second, so the count goes from 2 to 1 and the library stays
  // loaded.
  DynamicLibrary joined;
  ASSERT_TRUE(DynamicLibrary::try_load(kLibA, "a", joined));
  target = std::move(joined);  // the first-load mark goes with the handle
  EXPECT_FALSE(target.is_first_load());
  EXPECT_TRUE(is_loaded(kLibA));  // the reference `joined` took is held by `target` now
}

}  // namespace
