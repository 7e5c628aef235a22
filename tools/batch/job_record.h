#pragma once
// What each output of a bank was rendered from: the job's command and the
// identity of the files it reads, kept beside the output as a hidden
// ".NAME.kiv-job" file that the job writes once its render succeeded. An
// output is complete when it exists and its record matches the job as it
// stands now.
#include <string>

#include "tools/batch/bank_manifest.h"

namespace kiv::batch {

// The record of `job` as it stands: its kiv-render arguments, the input's and
// preset file's size and modification time, the look's text's digest. A line
// each.
std::string JobRecipe(const BankJob& job);

// Where the record of `job`'s output is kept.
std::string RecordPath(const BankJob& job);

// True when the output is there and was rendered from `recipe`.
bool IsComplete(const BankJob& job, const std::string& recipe);

// A shell command that writes `recipe` as the record of `job`'s output.
std::string RecordCommand(const BankJob& job, const std::string& recipe);

}  // namespace kiv::batch
