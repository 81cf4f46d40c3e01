#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>

#include "cli/outcome.h"
#include "base/mutex.h"

namespace cli {

// The console side of one `zorv compress` run: one line per image on standard output as it is reported,
// a progress line redrawn in place on standard error when that is a terminal, and the totals at the
// end. Add and Interrupt may be called from any thread (the manager's workers, the signal watcher); the
// rest from the thread that runs the command.
class Report {
 public:
  enum class Style { Text, JSON };
  Report(Style style, bool progress);

  // How many images the run reports in all (Add counts towards it).
  void Expect(int64_t images);
  // Prints the image's line and counts it.
  void Add(const Outcome& outcome);
  // Ends the wait: the run is to stop. Images reported afterwards as failed were stopped by it.
  void Interrupt();
  bool Interrupted() const;

  // Waits until every expected image was reported or the run is interrupted, redrawing the progress
  // line meanwhile; true when interrupted.
  bool Wait();
  // Prints the totals; returns the exit status: 0 when nothing failed, 1 when anything did, 130 when the
  // run was interrupted.
  int Finish();

 private:
  void ClearProgress() REQUIRES(mu_);
  void DrawProgress() REQUIRES(mu_);

  const Style style_;
  const bool progress_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  mutable base::Mutex mu_;  // guards the fields below, and the order of what goes to the console
  std::condition_variable_any changed_;
  Totals totals_ GUARDED_BY(mu_);
  bool interrupted_ GUARDED_BY(mu_) = false;
  bool progressShown_ GUARDED_BY(mu_) = false;
};

}  // namespace cli
