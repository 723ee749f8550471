# Test helpers. Tests are x86_64 Windows programs run under wine64 through
# cmake/wine-env.sh, which CTest uses as the cross-compiling emulator. One
# fixture boots the private Wine prefix and Xvfb before the first test and one
# stops them after the last, so a test run leaves no process behind.

set(BREVANIX_WINE_ENV ${CMAKE_SOURCE_DIR}/cmake/wine-env.sh)
set(BREVANIX_WINE_DIR ${CMAKE_BINARY_DIR}/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${BREVANIX_WINE_ENV} run ${BREVANIX_WINE_DIR})

add_test(NAME wine.start COMMAND ${BREVANIX_WINE_ENV} start ${BREVANIX_WINE_DIR}
         $<TARGET_FILE:wine_prefix_warmup> $<TARGET_FILE:exit_status_recorder>)
add_test(NAME wine.stop COMMAND ${BREVANIX_WINE_ENV} stop ${BREVANIX_WINE_DIR})
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)

# brevanix_add_test(NAME name SOURCES ... [LIBS ...] [LABELS ...]
#                   [RESOURCE_LOCK ...] [TIMEOUT s] [NO_GTEST_MAIN])
# Builds one GoogleTest program and registers it as one CTest test that runs
# under Wine. Tests that use fixed kernel-object names share one prefix with
# every other test: give them a RESOURCE_LOCK so they never run at once.
# Tests that show windows, take the focus or send input hold the lock
# screen_input, so no other test's window takes the focus or the cursor from them.
function(brevanix_add_test)
  cmake_parse_arguments(T "NO_GTEST_MAIN" "NAME;TIMEOUT"
                        "SOURCES;LIBS;LABELS;RESOURCE_LOCK;ARGS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_NO_GTEST_MAIN)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gtest gmock)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gtest_main gmock)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED wine
                       TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
  if(T_RESOURCE_LOCK)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
endfunction()
