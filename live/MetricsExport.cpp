/*
 * Rewrites the metrics file whole on each Write, from BuildMetricsText through
 * ReplaceFileAtomically, at a path fixed in the constructor. Failures are caught and keyed in
 * told_ by step and system code, so each kind of failure is complained about once. A success
 * clears the set, so a failure that returns is told again.
 */
#include "live/MetricsExport.h"

#include <cstdio>
#include <exception>

#include "platform/DocumentsFolder.h"
#include "platform/ReplaceFile.h"

namespace vq {
namespace {

// A step number of our own for a failure outside the file's steps (such as no memory).
constexpr int OtherStep = -1;

// Adds a separator only when the folder lacks a trailing one; an empty folder gives the bare file
// name.
std::string JoinPath(const std::string& folder, const char* name) {
  if (folder.empty() || folder.back() == PathSeparator || folder.back() == '/') {
    return folder + name;
  }
  return folder + PathSeparator + name;
}

void ToStandardError(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace

MetricsExport::MetricsExport(std::string folder, Complaint complain)
    : path_(JoinPath(folder, MetricsFileName)),
      complain_(complain ? std::move(complain) : Complaint(ToStandardError)) {}

void MetricsExport::Write(const MeasurementBoard& board, const MetricsState& state) noexcept {
  try {
    ReplaceFileAtomically(path_, BuildMetricsText(board, state));
    told_.clear();
  } catch (const EReplaceFileError& error) {
    Fail(static_cast<int>(error.Step()), error.ErrorCode(),
         std::string(ReplaceStepName(error.Step())) + ": " + error.what() + " (code " +
             std::to_string(error.ErrorCode()) + ")");
  } catch (const std::exception& error) {
    // Other exceptions all share OtherStep with code 0, so they count as one kind.
    Fail(OtherStep, 0, error.what());
  }
}

void MetricsExport::Fail(int step, int code, const std::string& what) noexcept {
  try {
    // insert reports false for a step and code already told, which ends the call silently.
    if (!told_.insert({step, code}).second) return;
    complain_("velquor: cannot write the metrics file " + path_ + " (" + what +
              "); trying again every tick");
  } catch (...) {
    // Nothing more can be told; measuring goes on.
  }
}

}  // namespace vq
