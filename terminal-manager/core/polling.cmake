# The polling cycle, the polling thread and the link test, in tavrin's core.
target_sources(tavrin_core PRIVATE
  core/ThreadMessageQueue.cpp
  core/ReplyLayout.cpp
  core/LinkTest.cpp
  core/PowerOnReply.cpp
  core/PollingCycle.cpp
  core/PostingTraceSink.cpp
  core/PostingStatusSink.cpp
  core/TReadThread.cpp
  core/DownloadRules.cpp
  core/MenuDownload.cpp
)
