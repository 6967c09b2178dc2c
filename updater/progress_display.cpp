#include "updater/progress_display.h"

#include "platform/download/download.h"
#include "platform/toolkit/program/rounding.h"
#include "platform/toolkit/window.h"
#include "updater/globals.h"
#include "updater/progress_window.h"

namespace {

// The low 32 bits of a truncation to 64 bits, where NaN, infinities and values
// out of range become the most negative 64-bit integer, whose low half is 0.
int32_t LowWordOfTruncation(double r) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  int64_t whole = (r >= -kLimit && r < kLimit) ? static_cast<int64_t>(r) : INT64_MIN;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
}

}  // namespace

int32_t ProgressPosition(int32_t received, double total) {
  // Division first, as the share; a total still 0 gives a NaN or an infinity.
  double share = static_cast<double>(received) / total;
  double percent = share * 100.0;
  return LowWordOfTruncation(platform::RoundNumber(percent, 0));
}

void OnProgressTimerTick() {
  int32_t received = platform::GetBytesReceived(DownloadObject);
  int32_t position = ProgressPosition(received, ArchiveSize.load());
  platform::WriteProperty(ProgressWindow, UpdateProgressBar, platform::Property::Position,
                          position);
}
