#pragma once

// ProgressWindow's created handler: names the archive, fills DownloadParams
// and starts the download task. Never waits for the network.
void StartDownload();
