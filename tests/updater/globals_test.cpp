#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/callback_gate.h"
#include "platform/toolkit/program/heap.h"
#include "platform/toolkit/program/program_directory.h"
#include "tests/support/heap_free_log.h"
#include "tests/support/heap_probe.h"
#include "updater/download_events.h"
#include "updater/download_start.h"
#include "updater/globals.h"

using testing_support::HeapFreeLog;
using testing_support::InUse;

namespace {

size_t BlockSize(const void* block) { return HeapSize(GetProcessHeap(), 0, block); }

std::vector<char*> TextFields(const platform::TaskParam& p) {
  return {p.Url, p.LocalPath, p.FtpUser, p.FtpPassword, p.FtpRemoteName, p.FtpBinaryExtensions};
}

bool g_ending = false;
bool BeginCallback() { return !g_ending; }
const platform::CallbackGate kGate = {BeginCallback, nullptr};

}  // namespace

// One test walks the whole life of the global state, since it is process-wide.
TEST(Globals, DefaultsThenDownloadStartThenRelease) {
  EXPECT_EQ(ArchiveName, nullptr);
  EXPECT_EQ(ArchiveSize.load(), 0.0);

  platform::ConnectDownloadEngine(&kGate);
  InitGlobals();
  ASSERT_NE(DownloadObject, nullptr);
  EXPECT_EQ(DownloadObject->Task.load(), nullptr);
  EXPECT_EQ(BlockSize(DownloadObject), 4u);
  EXPECT_EQ(BlockSize(DownloadParams), 80u);

  const platform::TaskParam& p = *DownloadParams;
  EXPECT_EQ(p.Options, 1u);
  EXPECT_STREQ(p.Url, "");
  EXPECT_STREQ(p.LocalPath, "");
  EXPECT_STREQ(p.FtpUser, "anonymous");
  EXPECT_EQ(std::strlen(p.FtpPassword), 17u);
  EXPECT_NE(std::strchr(p.FtpPassword, '@'), nullptr);
  EXPECT_EQ(p.Connections, 1u);
  EXPECT_EQ(p.SpeedLimit, 0u);
  EXPECT_EQ(p.ConnectTimeout, 20000u);
  EXPECT_EQ(p.SendTimeout, 20000u);
  EXPECT_EQ(p.ReceiveTimeout, 20000u);
  EXPECT_EQ(p.StopGrace, 1000u);
  EXPECT_EQ(p.ReceiveSize, 20480u);
  EXPECT_EQ(p.SendSize, 1024u);
  EXPECT_EQ(p.LogCallback, nullptr);
  EXPECT_EQ(p.EventCallback, nullptr);
  EXPECT_STREQ(p.FtpRemoteName, "");
  EXPECT_EQ(p.FtpTransferType, 1u);
  EXPECT_STREQ(p.FtpBinaryExtensions, ".exe|.rar|.zip|.gif|.jpg|.mp3|.rm");
  EXPECT_EQ(p.Proxy, nullptr);
  EXPECT_EQ(p.Referer, nullptr);

  // Each default text is a heap block of its own, exactly its length plus one.
  std::vector<char*> defaults = TextFields(p);
  for (size_t i = 0; i < defaults.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(BlockSize(defaults[i]), std::strlen(defaults[i]) + 1);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(defaults[i], defaults[j]);
  }

  // Marks what is released once the task is attached, that is after StartTask.
  HeapFreeLog startLog([] { return DownloadObject->Task.load() != nullptr; });
  StartDownload();
  startLog.Stop();
  EXPECT_STREQ(ArchiveName, "pakron.zip");
  EXPECT_TRUE(platform::IsConstantData(ArchiveName));
  EXPECT_EQ(p.Options, 0x1000u);
  EXPECT_EQ(std::string(p.Url), std::string(UPDATE_BASE_URL_FOR_TESTS) + "pakron.zip");
  char* directory = platform::GetProgramDirectory();
  EXPECT_EQ(std::string(p.LocalPath), std::string(directory) + "\\pakron.zip");
  const std::string directoryText = directory;
  platform::ReleaseBlock(directory);
  EXPECT_EQ(p.Connections, 1u);
  EXPECT_EQ(p.ConnectTimeout, 5000u);
  EXPECT_EQ(p.SendTimeout, 5000u);
  EXPECT_EQ(p.ReceiveTimeout, 10000u);
  EXPECT_EQ(p.StopGrace, 1000u);
  EXPECT_EQ(p.ReceiveSize, 10240u);
  EXPECT_EQ(p.EventCallback, &DownloadEventEntry);
  EXPECT_EQ(p.SendSize, 1024u);
  EXPECT_EQ(p.SpeedLimit, 0u);
  EXPECT_EQ(p.Proxy, nullptr);
  EXPECT_EQ(p.Referer, nullptr);
  // The two texts are new blocks and the old ones went back to the heap; the
  // others are the same blocks, and nothing that the record or the globals
  // hold now was released. The joined download URL goes once the task has
  // started, the program directory fetched for the local path goes too.
  EXPECT_EQ(startLog.Count(defaults[0]), 1);
  EXPECT_EQ(startLog.Count(defaults[1]), 1);
  EXPECT_EQ(p.FtpUser, defaults[2]);
  for (const void* held : TextFields(p)) EXPECT_EQ(startLog.Count(held), 0);
  EXPECT_EQ(startLog.Count(DownloadObject), 0);
  EXPECT_EQ(startLog.Count(DownloadParams), 0);
  const std::vector<HeapFreeLog::Entry> urls = startLog.WithText(p.Url);
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_TRUE(urls[0].marked) << "the download URL was released before the task started";
  EXPECT_EQ(startLog.WithText(directoryText).size(), 1u);
  EXPECT_NE(DownloadObject->Task.load(), nullptr);  // the task runs (no server answers)

  // As at the program's end, the engine is told that the end has begun, so the
  // stopped task's last event does not start an installation.
  g_ending = true;
  std::vector<const void*> owned = {DownloadObject, DownloadParams};
  for (char* text : TextFields(p)) owned.push_back(text);
  HeapFreeLog endLog;
  FreeGlobals();
  for (const void* block : owned) EXPECT_FALSE(InUse(block));
  // Each block once, and the constant archive name never: the heap would
  // refuse it quietly.
  for (const void* block : owned) EXPECT_EQ(endLog.Count(block), 1);
  EXPECT_EQ(endLog.entries().size(), owned.size());
  EXPECT_EQ(endLog.Count(ArchiveName), 0);
  // Nothing points at the released blocks any more.
  EXPECT_EQ(DownloadObject, nullptr);
  EXPECT_EQ(DownloadParams, nullptr);
  EXPECT_STREQ(ArchiveName, "pakron.zip");  // the constant is left intact
  EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
}
