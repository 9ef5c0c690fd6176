# Shared helpers for the project's own targets.

# Stops the configure when a listed source is missing, so a deleted or misnamed file cannot
# silently take its target (and its tests) out of the build.
function(pellara_sources_exist)
  foreach(src ${ARGN})
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      message(FATAL_ERROR "missing source ${src}")
    endif()
  endforeach()
endfunction()

# Warnings for code we write (third-party headers come in as SYSTEM).
function(pellara_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# pellara_test(NAME name [QT] SOURCES ... LIBS ... [ENV k=v ...] [LABELS ...] [TIMEOUT s])
# One GoogleTest executable; each test case becomes its own CTest test so the suite runs in parallel.
# QT: the entry makes a QApplication (offscreen) and enables QStandardPaths test mode, and the
# helpers of app/tests/support (pellara::test::await, writeFile, ...) are linked in. Every
# executable links tests/support (rerunUnprivileged).
function(pellara_test)
  cmake_parse_arguments(T "QT" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  pellara_sources_exist(${T_SOURCES})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_QT)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} app_test_support pellara_test_common)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} pellara_test_common GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  pellara_warnings(${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The environment travels through env(1) as the tests' launcher: gtest_discover_tests
  # uses it both to list the cases and to run each one.
  set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;QT_QPA_PLATFORM=offscreen;PELLARA_BIN_DIR=${CMAKE_BINARY_DIR}/bin;PELLARA_SOURCE_DIR=${CMAKE_SOURCE_DIR};${T_ENV}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      TIMEOUT ${T_TIMEOUT}
      LABELS "${T_LABELS}")
endfunction()

# A libFuzzer target, built only when fuzzing is on and the compiler is clang.
function(pellara_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT PELLARA_FUZZ OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY PELLARA_FUZZERS ${F_NAME})
endfunction()
