# The state file of the PostgreSQL server of the whole CTest run (tests/support/pg_test_server.cpp).
set(FOH_PG_TEST_SERVER_STATE ${CMAKE_BINARY_DIR}/pg-test-server.state)

# foh_add_test(<name> [GUI] [POSTGRES | POSTGRES_TOO] SOURCES <files...> LIBS <targets...>
#              [ENVIRONMENT <VAR=value...>])
# One GoogleTest executable per unit, its cases registered one by one with CTest.
# Every test may use tests/support (TempFolder.h). GUI: the test makes windows, so it
# runs on Qt's offscreen platform (no display, and no window of a test ever shows).
# POSTGRES: the test uses the PostgreSQL server of the whole run (SharedPostgresServer in
# tests/support/PostgresServer.h) or starts servers of its own: it links test_postgres and
# libpq, requires the fixture pg_server and sees FOH_PG_TEST_SERVER_STATE.
# POSTGRES_TOO: the same, and each case is registered a second time as "<case>/postgresql"
# with FOH_TEST_ENGINE=postgresql, for a suite that runs on both database engines.
# gtest_discover_tests (CMake 3.25) hands a list-valued property on as separate words, so an
# ENVIRONMENT of more than one variable would keep only its first. The variables are set
# instead by a file CTest reads after the discovered tests (in TEST_LIST <list>).
function(foh_set_discovered_environment name list)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${list}_environment.cmake)
  string(JOIN ";" environment ${ARGN})
  file(WRITE ${file} "foreach(test IN LISTS ${list})\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT [==[${environment}]==])\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

function(foh_add_test name)
  cmake_parse_arguments(ARG "GUI;POSTGRES;POSTGRES_TOO" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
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
  set(postgres_environment ${ARG_ENVIRONMENT} FOH_PG_TEST_SERVER_STATE=${FOH_PG_TEST_SERVER_STATE})
  if(ARG_POSTGRES OR ARG_POSTGRES_TOO)
    target_link_libraries(${name} PRIVATE test_postgres PostgreSQL::PostgreSQL)
  endif()
  if(ARG_POSTGRES)
    list(APPEND props FIXTURES_REQUIRED pg_server)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS PROPERTIES ${props})
    foh_set_discovered_environment(${name} ${name}_TESTS ${postgres_environment})
  else()
    if(ARG_ENVIRONMENT)
      list(APPEND props ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  endif()
  if(ARG_POSTGRES_TOO)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_SUFFIX /postgresql TEST_LIST ${name}_POSTGRESQL_TESTS
      PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED pg_server)
    foh_set_discovered_environment(${name} ${name}_POSTGRESQL_TESTS ${postgres_environment} FOH_TEST_ENGINE=postgresql)
  endif()
endfunction()

# foh_add_display_test(<name> SOURCES <files...> LIBS <targets...>)
# A test on a real X display of its own (tests/support/DisplayTestMain.cpp is its main):
# each case is registered once for every screen size the shops run and once with and
# once without a window manager, so "<case>/1024x768/icewm" runs it under icewm on a
# 1024 x 768 Xvfb and "<case>/800x600/none" on a bare 800 x 600 one.
function(foh_add_display_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/DisplayTestMain.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support test_display GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    FOH_SOURCE_DIR="${PROJECT_SOURCE_DIR}" FOH_BINARY_DIR="${PROJECT_BINARY_DIR}"
    FOH_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    FOH_PYTHON3="${FOH_PYTHON3}")
  foreach(screen 1024x768 800x600)
    foreach(manager icewm none)
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_SUFFIX "/${screen}/${manager}"
        PROPERTIES TIMEOUT 120 ENVIRONMENT "FOH_TEST_DISPLAY=${screen}/${manager}")
    endforeach()
  endforeach()
  # An X server or a window manager that cannot start fails the run, naming which.
  foreach(broken "0x0/none;the X server" "1024x768/foh-no-such-window-manager;the window manager")
    list(GET broken 0 display)
    list(GET broken 1 what)
    string(MAKE_C_IDENTIFIER "${what}" label)
    add_test(NAME ${name}.FailsWhen_${label}_CannotStart
      COMMAND ${PROJECT_SOURCE_DIR}/tests/support/fails_without_display.sh $<TARGET_FILE:${name}> "${what}")
    set_tests_properties(${name}.FailsWhen_${label}_CannotStart
      PROPERTIES TIMEOUT 120 ENVIRONMENT "FOH_TEST_DISPLAY=${display}")
  endforeach()
endfunction()
