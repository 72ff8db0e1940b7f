// Deleting a model from a library file: every other line stays byte for
// byte whatever its line end, the file keeps its mode, a library another
// program saved into since it was listed is handled as it is on disk, and a
// delete killed at any step leaves the old file or the new one.
#include "library/model_removal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "library/library_index.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

using library::index_library;
using library::LibraryIndex;
using library::remove_model;
using library::RemoveStatus;

// Each test puts a real library file in a temporary folder, deletes a model through remove_model
// and compares the bytes left on disk with literal text. The remove helper writes and indexes the
// same text, so its listing matches the disk; tests where the two must differ call remove_model
// themselves with an older text and an entry of that text's index. Calls name plain LIB.LIB, so
// they rely on the temporary folder being the current directory. Tests that change the write hook
// or the lock wait change settings outside the fixture, which the teardown puts back.
class ModelRemoval : public testing_support::ProgramTest {
 protected:
  void TearDown() override {
    // Runs even when an ASSERT ends a test early, so neither setting reaches the next test in the
    // same process.
    platform::set_write_step_hook_for_tests(nullptr);
    platform::set_lock_wait_for_tests(0);
    ProgramTest::TearDown();
  }
  // The folder's files but the library's lock file, which stays.
  std::vector<std::string> files_beside() const {
    std::vector<std::string> names;
    // The iteration order is unspecified; comparing the result with a list is sound only while one
    // name is expected.
    for (const auto& e : std::filesystem::directory_iterator(folder.path()))
      if (!platform::is_lock_name(e.path().filename().string()))
        names.push_back(e.path().filename().string());
    return names;
  }
  // Removes the model of that name from LIB.LIB holding `text`.
  library::Removal remove(const std::string& text, const std::string& name) {
    folder.write("LIB.LIB", text);
    const LibraryIndex index = index_library(text);
    // Takes the first entry of that name, so a second model with the same name can't be reached
    // through this helper.
    for (const library::ModelEntry& m : index.models)
      if (m.name == name) return remove_model("LIB.LIB", text, m);
    // ADD_FAILURE records the failure without returning, and ASSERT macros can't be used in a
    // function that returns a value, hence the default Removal after it.
    ADD_FAILURE() << "no model " << name;
    return {};
  }
  testing_support::TempFolder folder;
};

TEST_F(ModelRemoval, TheModelGoesAndEveryOtherLineStaysAsItWas) {
  // The cut takes one separator with the model. In the first case A's three lines and the
  // separator after them go, and the separator before them then opens B's section. In the third
  // there is no separator, so only B's .MODEL line goes and the remark above it stays.
  struct Case {
    const char* name;
    std::string before;
    const char* model;
    // Line ends are part of the comparison. In the case of carriage returns alone, cutting B's
    // separator together with its CR LF would leave a CR directly before the blank line's LF; the
    // two would read as one line end and the blank line would be lost. The expected text therefore
    // keeps CR LF LF.
    std::string after;
  } kCases[] = {
      {"a saved model alone between separators, with its closing separator",
       "* header\r\n**********\r\n*SRC=A;A;Diode;Si;\r\n* rows: diode\r\n.MODEL A D\r\n"
       "**********\r\n*SRC=B;B;Diode;Si;\r\n.MODEL B D\r\n**********\r\n",
       "A", "* header\r\n**********\r\n*SRC=B;B;Diode;Si;\r\n.MODEL B D\r\n**********\r\n"},
      {"the last model; line feeds alone",
       "* header\n**********\n.MODEL A D\n**********\n.SUBCKT B 1 2\nR1 1 2 1\n.ENDS\n"
       "* closing remark\n**********\n",
       "B", "* header\n**********\n.MODEL A D\n**********\n"},
      {"models of one section without separators: only the model's lines",
       "* vendor library\n.MODEL A D(IS=1N)\n+ RS=1\n* B is faster\n.MODEL B D\n.MODEL C D\n", "B",
       "* vendor library\n.MODEL A D(IS=1N)\n+ RS=1\n* B is faster\n.MODEL C D\n"},
      {"a last line without a line end", "**********\r\n.MODEL A D\r\n**********\r\n.MODEL B D",
       "B", "**********\r\n.MODEL A D\r\n**********\r\n"},
      {"carriage returns alone, and a LF line after the cut",
       "**********\r.MODEL A D\r**********\r.MODEL B D\r**********\r\n\n.MODEL C D\n", "B",
       "**********\r.MODEL A D\r**********\r\n\n.MODEL C D\n"},
      {"the last line ended by a carriage return alone",
       "**********\r.MODEL A D\r**********\r.MODEL B D\r", "B",
       "**********\r.MODEL A D\r**********\r"},
      {"a subcircuit whose body holds a line of asterisks",
       "**********\n.SUBCKT A 1 2\n* *************\nR1 1 2 1\n.ENDS A\n**********\n"
       ".MODEL B D\n**********\n",
       "A", "**********\n.MODEL B D\n**********\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const library::Removal removal = remove(c.before, c.model);
    EXPECT_EQ(removal.status, RemoveStatus::removed);
    EXPECT_EQ(folder.read("LIB.LIB"), c.after);
  }
}

TEST_F(ModelRemoval, TheFileKeepsItsModeAndNothingStaysBeside) {
  folder.write("LIB.LIB", "**********\n.MODEL A D\n**********\n.MODEL B D\n**********\n");
  ASSERT_EQ(::chmod("LIB.LIB", 0640), 0);
  const std::string text = folder.read("LIB.LIB");
  const LibraryIndex index = index_library(text);
  ASSERT_EQ(remove_model("LIB.LIB", text, index.models[0]).status, RemoveStatus::removed);
  struct stat info {};
  ASSERT_EQ(::stat("LIB.LIB", &info), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(files_beside(), std::vector<std::string>{"LIB.LIB"});
}

// Another program saved into the library after it was listed: the model
// is found as the file holds it now, and what came in stays.
TEST_F(ModelRemoval, TheLibraryAsItIsOnDiskIsWhatIsRewritten) {
  const std::string listed = "**********\n.MODEL A D\n**********\n.MODEL B D\n**********\n";
  // The index is made from the old listing, so models[1] is B at its listed place, even where Z
  // has since moved it two lines down.
  const LibraryIndex index = index_library(listed);
  struct Case {
    const char* name;
    std::string now;
    RemoveStatus status;
    std::string after;
  } kCases[] = {
      {"a model appended since", listed + ".MODEL C D\n**********\n", RemoveStatus::removed,
       "**********\n.MODEL A D\n**********\n.MODEL C D\n**********\n"},
      {"a model put before it", "**********\n.MODEL Z D\n" + listed, RemoveStatus::removed,
       "**********\n.MODEL Z D\n**********\n.MODEL A D\n**********\n"},
      {"the model changed meanwhile", "**********\n.MODEL A D\n**********\n.MODEL B D(IS=1)\n",
       RemoveStatus::gone, "**********\n.MODEL A D\n**********\n.MODEL B D(IS=1)\n"},
      {"the model deleted meanwhile", "**********\n.MODEL A D\n**********\n", RemoveStatus::gone,
       "**********\n.MODEL A D\n**********\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    folder.write("LIB.LIB", c.now);
    EXPECT_EQ(remove_model("LIB.LIB", listed, index.models[1]).status, c.status);
    EXPECT_EQ(folder.read("LIB.LIB"), c.after);
  }
  // Copies of the same bytes: the one listed, counted among them.
  const std::string twice = "**********\n.MODEL A D\n**********\n.MODEL A D\n* two\n**********\n";
  // Both models have the same .MODEL line, so text alone can't tell them apart. The remark "* two"
  // belongs to the second section and shows which copy went: it would still be there if the first
  // had been cut.
  folder.write("LIB.LIB", twice);
  const LibraryIndex copies = index_library(twice);
  ASSERT_EQ(copies.models.size(), 2u);
  EXPECT_EQ(remove_model("LIB.LIB", twice, copies.models[1]).status, RemoveStatus::removed);
  EXPECT_EQ(folder.read("LIB.LIB"), "**********\n.MODEL A D\n**********\n");
}

TEST_F(ModelRemoval, AFileThatCannotBeWrittenIsLeftAsItWas) {
  const std::string text = "**********\n.MODEL A D\n**********\n";
  folder.write("LIB.LIB", text);
  const LibraryIndex index = index_library(text);
  // Renaming a new file over this one needs write permission on the folder only, so the refusal
  // has to come from the file's own mode.
  ASSERT_EQ(::chmod("LIB.LIB", 0444), 0);
  const library::Removal removal = remove_model("LIB.LIB", text, index.models[0]);
  EXPECT_EQ(removal.status, RemoveStatus::failed);
  EXPECT_EQ(removal.written.problem, platform::WriteProblem::file_read_only);
  EXPECT_EQ(folder.read("LIB.LIB"), text);
  // Here the read fails before any write, so the cause is in read_error and not in written.
  const library::Removal missing = remove_model("NONE.LIB", text, index.models[0]);
  EXPECT_EQ(missing.status, RemoveStatus::failed);
  EXPECT_EQ(missing.read_error, ENOENT);
}

// Another program saving into the library holds its lock: nothing is
// deleted, and the file stays as it was.
TEST_F(ModelRemoval, ALibraryInUseByAnotherProgramIsLeftAlone) {
  const std::string text = "**********\n.MODEL A D\n**********\n";
  folder.write("LIB.LIB", text);
  platform::set_lock_wait_for_tests(100);
  const LibraryIndex index = index_library(text);
  {
    // The lock is taken in the same process, so it must also exclude a second holder there. It
    // lasts until the block ends; the same call then succeeds, which shows that the lock alone
    // caused the busy status.
    const platform::UpdateLock held = platform::lock_for_update("LIB.LIB");
    ASSERT_FALSE(held.busy());
    EXPECT_EQ(remove_model("LIB.LIB", text, index.models[0]).status, RemoveStatus::busy);
    EXPECT_EQ(folder.read("LIB.LIB"), text);
  }
  EXPECT_EQ(remove_model("LIB.LIB", text, index.models[0]).status, RemoveStatus::removed);
}

// Tells kill_at where to die, as the hook is passed only the step reached. The child sets it after
// the fork, so the parent's copy doesn't change.
platform::WriteStep kill_step = platform::WriteStep::write;
void kill_at(platform::WriteStep step) {
  // SIGKILL can't be caught, so no destructor or cleanup code runs.
  if (step == kill_step) ::raise(SIGKILL);
}

TEST_F(ModelRemoval, AKilledDeleteLeavesTheOldOrTheNewFile) {
  const std::string before =
      "**********\r\n.MODEL A D\r\n**********\r\n.MODEL B D\r\n**********\r\n";
  const std::string after = "**********\r\n.MODEL B D\r\n**********\r\n";
  for (const platform::WriteStep step :
       {platform::WriteStep::write, platform::WriteStep::sync, platform::WriteStep::rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    folder.write("LIB.LIB", before);
    const pid_t child = ::fork();
    if (child == 0) {
      kill_step = step;
      // Set in the child only; the parent's later delete runs without the hook and can finish.
      platform::set_write_step_hook_for_tests(kill_at);
      const LibraryIndex index = index_library(before);
      // Should the hook not fire at this step, the child exits with 0 and the parent's signal
      // check fails.
      remove_model("LIB.LIB", before, index.models[0]);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const std::string on_disk = folder.read("LIB.LIB");
    // Either whole text is accepted, since the result depends on whether the kill came before or
    // after the rename; a partial or mixed file fails.
    EXPECT_TRUE(on_disk == before || on_disk == after) << on_disk;
    // The next delete cleans up what the killed one left beside the file.
    const LibraryIndex index = index_library(on_disk);
    ASSERT_FALSE(index.models.empty());
    // Removes A if the old file survived, or B if the new one did. It also shows that the killed
    // process left no lock that blocks the next delete.
    EXPECT_EQ(remove_model("LIB.LIB", on_disk, index.models[0]).status, RemoveStatus::removed);
    EXPECT_EQ(files_beside(), std::vector<std::string>{"LIB.LIB"});
  }
}

}  // namespace
