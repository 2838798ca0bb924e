# The rules behind the main form that need no window: host command routes, the
# host's short messages, the leftover files of earlier runs.
target_sources(tavrin_core PRIVATE
  core/HostCommandRoute.cpp
  core/HostShortMessage.cpp
  core/LeftoverFiles.cpp
)
