# foh_add_test(<name> [GUI] SOURCES <files...> LIBS <targets...> [ENVIRONMENT <VAR=value...>])
# One GoogleTest executable per unit, its cases registered one by one with CTest.
# Every test may use tests/support (TempFolder.h). GUI: the test makes windows, so it
# runs on Qt's offscreen platform (no display, and no window of a test ever shows).
function(foh_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    FOH_SOURCE_DIR="${PROJECT_SOURCE_DIR}" FOH_BINARY_DIR="${PROJECT_BINARY_DIR}"
    FOH_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    FOH_PYTHON3="${FOH_PYTHON3}")
  set(props TIMEOUT 120)
  if(ARG_GUI)
    list(PREPEND ARG_ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
  if(ARG_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
