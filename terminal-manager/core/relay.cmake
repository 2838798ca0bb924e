# The relay to the host program: request and answer files, host lists, host notices.
target_sources(tavrin_core PRIVATE
  core/RequestFile.cpp
  core/AnswerFile.cpp
  core/HostLists.cpp
  core/RelayFiles.cpp
  core/TOperateFile.cpp
  core/TTransTxt.cpp
  core/TTransTxt_Duzi.cpp
  core/ThreadRelayLink.cpp
  core/WinMsgHostNotifier.cpp
  core/MaskingTraceSink.cpp
)
target_link_libraries(tavrin_core PUBLIC platform_winmsg)
