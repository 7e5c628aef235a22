// What a bank's output was rendered from: a job is complete only while its
// output was rendered from the job as it stands.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/batch/job_record.h"

namespace kiv::batch {
namespace {

namespace fs = std::filesystem;

class JobRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / "kiv_job_record";
    // Clears what an earlier run left, so no old output or record can make the job look complete.
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "out");
    std::ofstream(folder_ / "in.png") << "picture";
    std::ofstream(folder_ / "grey.json") << "{}";
    job_.input = (folder_ / "in.png").string();
    job_.preset = (folder_ / "grey.json").string();
    job_.file = (folder_ / "out" / "in's take.mov").string();
    job_.output = job_.file;
    // arguments[4] is the "3" after --frames; the first test changes it to alter a setting while
    // the files stay the same.
    job_.arguments = {job_.input, "--preset", job_.preset, "--frames", "3", "-o", job_.output};
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The job as a bank runs it: the render (here: its output appears), then
  // the record its command writes.
  void Render() {
    std::ofstream(job_.file) << "clip";
    // The output is written before the record, in the order a bank runs a job, so the record's
    // command sees the output it describes.
    const std::string command = RecordCommand(job_, JobRecipe(job_));
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  void Touch(const std::string& path) {
    // Moves only the modification time, five seconds later than it was, so the file counts as
    // newer than the output written before it while its contents stay the same.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
  }

  fs::path folder_;
  BankJob job_;
};

// Completeness follows the record: no output or no record means incomplete. A newer input, a newer
// preset or a changed argument each undo it until Render runs again, and removing the output
// undoes it too.
TEST_F(JobRecordTest, CompleteOnlyWhileNothingItWasRenderedFromChanged) {
  EXPECT_FALSE(IsComplete(job_, JobRecipe(job_))) << "no output";
  std::ofstream(job_.file) << "clip";
  EXPECT_FALSE(IsComplete(job_, JobRecipe(job_))) << "an output with no record";
  Render();
  EXPECT_TRUE(IsComplete(job_, JobRecipe(job_)));

  Touch(job_.input);
  EXPECT_FALSE(IsComplete(job_, JobRecipe(job_))) << "newer input";
  Render();
  Touch(job_.preset);
  EXPECT_FALSE(IsComplete(job_, JobRecipe(job_))) << "newer preset";
  Render();
  job_.arguments[4] = "4";
  EXPECT_FALSE(IsComplete(job_, JobRecipe(job_))) << "another setting";
  Render();
  EXPECT_TRUE(IsComplete(job_, JobRecipe(job_)));
  fs::remove(job_.file);
  EXPECT_FALSE(IsComplete(job_, JobRecipe(job_))) << "the output removed";
}

// With no preset, the recipe carries a "look: " line; everything from there to the end must differ
// between the two looks, so a change of look alone makes an output stale.
TEST_F(JobRecordTest, ALookIsKnownByItsText) {
  job_.preset.clear();
  job_.arguments = {job_.input, "--look", "paper", "-o", job_.output};
  job_.look = "paper";
  const std::string paper = JobRecipe(job_);
  job_.look = "colour";
  job_.arguments[2] = "colour";
  const std::string colour = JobRecipe(job_);
  const std::size_t paperLook = paper.find("\nlook: "), colourLook = colour.find("\nlook: ");
  ASSERT_NE(paperLook, std::string::npos) << paper;
  ASSERT_NE(colourLook, std::string::npos) << colour;
  EXPECT_NE(paper.substr(paperLook), colour.substr(colourLook));
}

}  // namespace
}  // namespace kiv::batch
