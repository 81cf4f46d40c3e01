/*
 * Prints and counts a run's results as they arrive from several threads, and lets the command's
 * thread wait for the last one. Add and Interrupt change the shared state under mu_ and notify
 * changed_, on which Wait sleeps. Expect belongs before Wait, since an expected count of 0 ends
 * the wait at once; Finish comes last.
 */
#include "cli/report.h"

#include "platform/console.h"

namespace cli {

namespace {

// How often the progress line's time left is brought up to date while nothing finishes.
constexpr std::chrono::milliseconds kRedraw{250};

}  // namespace

Report::Report(Style style, bool progress) : style_(style), progress_(progress) {}

void Report::Expect(int64_t images) {
  base::MutexLock lock(mu_);
  totals_.Images = images;
}

void Report::Add(const Outcome& outcome) {
  Outcome counted = outcome;
  base::MutexLock lock(mu_);
  // Once the run is interrupted, a failure is taken as its result and does not count in Failed.
  // Other kinds keep their meaning, so an image that still finished is reported as compressed.
  if (interrupted_ && counted.What == Outcome::Kind::Failed) counted.What = Outcome::Kind::Interrupted;
  totals_.Add(counted);
  // Clearing, writing and redrawing happen under one lock, so another thread's line cannot land in
  // between.
  ClearProgress();
  platform::WriteStdout((style_ == Style::JSON ? JSONLine(counted) : TextLine(counted)) + "\n");
  DrawProgress();
  changed_.notify_all();
}

void Report::Interrupt() {
  base::MutexLock lock(mu_);
  interrupted_ = true;
  changed_.notify_all();
}

bool Report::Interrupted() const {
  base::MutexLock lock(mu_);
  return interrupted_;
}

bool Report::Wait() {
  base::UniqueMutexLock lock(mu_);
  // The condition is tested again after every wakeup, so a spurious or timed one does no harm.
  // Both waits release mu_ meanwhile, without which Add could not get in.
  while (!interrupted_ && totals_.Reported() < totals_.Images) {
    if (!progress_) {
      lock.Wait(changed_);
      continue;
    }
    DrawProgress();
    lock.WaitUntil(changed_, std::chrono::steady_clock::now() + kRedraw);
  }
  return interrupted_;
}

int Report::Finish() {
  base::MutexLock lock(mu_);
  ClearProgress();
  const auto elapsed = std::chrono::steady_clock::now() - started_;
  platform::WriteStdout((style_ == Style::JSON ? TotalsJSON(totals_, elapsed, interrupted_)
                                               : TotalsText(totals_, elapsed, interrupted_)) +
                        "\n");
  // Interruption takes precedence over failures counted before it.
  if (interrupted_) return 130;
  return totals_.Failed > 0 ? 1 : 0;
}

// The progress line is taken off before a line goes to standard output, which may be the
// same terminal.
void Report::ClearProgress() {
  if (!progressShown_) return;
  platform::WriteStderr("\r\x1b[K");
  progressShown_ = false;
}

void Report::DrawProgress() {
  if (!progress_) return;
  // Erasing after the text removes the tail of a longer previous line, with no empty line flashing
  // up first.
  platform::WriteStderr("\r" + ProgressText(totals_, std::chrono::steady_clock::now() - started_) + "\x1b[K");
  progressShown_ = true;
}

}  // namespace cli
