#pragma once
// The first phase of a run: fetches the feed of every enabled XML supplier into
// its file "tmp/supplier_" + id + ".xml". A feed file is only ever replaced by a
// complete transfer whose body is a whole feed (FeedDefect), so a failed
// download, a cut body or an error page leaves the last good feed for the
// import to read.

namespace tarnwell::import {
struct RunContext;
}

namespace tarnwell::run {

class HttpClient;

// Each supplier's transfer is guarded on its own; a supplier selection that
// fails or a temporary file that cannot be created ends the run (the exception
// escapes).
void DownloadFeeds(import::RunContext& ctx, HttpClient& http);

}  // namespace tarnwell::run
