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

# Precompiled headers: the Qt, standard-library, GoogleTest and engine library headers nearly
# every file includes, made once per kind by a provider target and reused by every target of
# that kind. GCC uses a header only when the defines it was made with are a subset of the
# user's and the code-generation flags agree (-fPIC everywhere, see CMakeLists.txt); else it
# reads the headers as text, which -Winvalid-pch reports.
#   qt          App's modules without widgets: Qt Core, Gui, Network
#   qt_widgets  widgets modules, App and the host: the above and Qt Widgets
#   qt_test     tests that link Qt: the above, GoogleTest and GoogleMock
#   engine      the engine: cpp-httplib and nlohmann-json (no Qt)
#   engine_test the engine's tests: the above, GoogleTest and GoogleMock
set(PELLARA_PCH_STD <algorithm> <functional> <memory> <optional> <string> <string_view> <utility> <vector>)
set(PELLARA_PCH_QT <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QHash>
  <QtCore/QMap> <QtCore/QSet> <QtCore/QVariant> <QtCore/QByteArray> <QtCore/QFuture> <QtCore/QPromise>
  <QtCore/QPointer> <QtCore/QTimer> <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QDateTime>
  <QtCore/QUrl> <QtCore/QRegularExpression> <QtCore/QProcess> <QtCore/QThreadPool> <QtCore/QJsonValue>
  <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QTemporaryDir>
  <QtCore/QCoreApplication> <QtGui/QImage> <QtGui/QPainter> <QtGui/QColor>
  <QtConcurrent/QtConcurrentRun>)
set(PELLARA_PCH_WIDGETS <QtWidgets/QWidget> <QtWidgets/QApplication> <QtWidgets/QLabel>
  <QtWidgets/QBoxLayout> <QtWidgets/QLineEdit> <QtWidgets/QMenu> <QtWidgets/QAbstractItemView>
  <QtWidgets/QScrollBar>)
set(PELLARA_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)
set(PELLARA_PCH_ENGINE <httplib.h> <nlohmann/json.hpp>)

# GCC only: it falls back to the headers' text where a header does not fit a target.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  option(PELLARA_PCH "Precompiled headers for the common library headers" ON)
else()
  option(PELLARA_PCH "Precompiled headers for the common library headers" OFF)
endif()

# pellara_pch(target kind): `target` reuses the precompiled header of `kind`.
function(pellara_pch target kind)
  if(NOT PELLARA_PCH)
    return()
  endif()
  set(provider pellara_pch_${kind})
  if(NOT TARGET ${provider})
    add_library(${provider} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/empty.cpp)
    # Usage requirements of the provider become the header's defines: only what every user
    # of the kind defines too (so include folders alone where a library brings more).
    if(kind MATCHES "^qt")
      target_link_libraries(${provider} PRIVATE Qt6::Core)
      set(headers ${PELLARA_PCH_STD} ${PELLARA_PCH_QT})
      set(include_of Qt6::Gui Qt6::Network Qt6::Concurrent)
      if(NOT kind STREQUAL "qt")
        list(APPEND headers ${PELLARA_PCH_WIDGETS})
        list(APPEND include_of Qt6::Widgets)
      endif()
    else()
      target_link_libraries(${provider} PRIVATE PkgConfig::HTTPLIB nlohmann_json::nlohmann_json)
      set(headers ${PELLARA_PCH_STD} ${PELLARA_PCH_ENGINE})
    endif()
    if(kind MATCHES "_test$")
      target_link_libraries(${provider} PRIVATE GTest::gtest)
      list(APPEND headers ${PELLARA_PCH_GTEST})
      list(APPEND include_of GTest::gmock)
    endif()
    foreach(lib ${include_of})
      target_include_directories(${provider} SYSTEM PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_precompile_headers(${provider} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${provider})
  # A source that implements a QObject includes its moc output, which leaves AUTOMOC's
  # mocs_compilation.cpp empty (or nearly so); loading the precompiled header there would cost
  # a second a target.
  get_target_property(binary_dir ${target} BINARY_DIR)
  set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Called first in every folder of tests: the test programs, fixtures and helpers there are
# compiled under AddressSanitizer but without UndefinedBehaviorSanitizer, whose checks in test
# bodies and GoogleTest's macros took a third of their compile time and guard no shipped code.
macro(pellara_test_directory)
  if(PELLARA_SANITIZE)
    add_compile_options(-fno-sanitize=undefined)
  endif()
endmacro()

# The COST of a test that should start first: ctest -j starts the costliest tests first.
set(PELLARA_COST_FIRST 100)

# pellara_test(NAME name [QT] [FIRST] SOURCES ... LIBS ... [ENV k=v ...] [LABELS ...] [TIMEOUT s])
# One GoogleTest executable; each test case becomes its own CTest test so the suite runs in parallel.
# FIRST: the executable holds some of the suite's longest cases; its cases start before the
# others (a higher COST), so that a long case does not end the run alone.
# QT: the entry makes a QApplication (offscreen) and enables QStandardPaths test mode, and the
# helpers of app/tests/support (pellara::test::await, writeFile, ...) are linked in. Every
# executable links tests/support (rerunUnprivileged).
function(pellara_test)
  cmake_parse_arguments(T "QT;FIRST" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  pellara_sources_exist(${T_SOURCES})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_QT)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} app_test_support pellara_test_common)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} pellara_test_common GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  pellara_warnings(${T_NAME})
  if(T_QT OR "${T_LIBS}" MATCHES "(^|;)(app_|host_|Qt6::)")
    pellara_pch(${T_NAME} qt_test)
  elseif("${T_LIBS}" MATCHES "(^|;)engine_")
    pellara_pch(${T_NAME} engine_test)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(cost 0)
  if(T_FIRST)
    set(cost ${PELLARA_COST_FIRST})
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
      COST ${cost}
      LABELS "${T_LABELS}")
endfunction()

# A libFuzzer target, built only when fuzzing is on and the compiler is clang. Its corpus of
# found inputs lives in corpus/NAME beside the CMakeLists.txt that declares it; the build's
# fuzzers.txt lists every fuzzer with that folder for scripts/test.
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
  set_property(GLOBAL APPEND_STRING PROPERTY PELLARA_FUZZER_LIST "${F_NAME}\t${CMAKE_CURRENT_SOURCE_DIR}/corpus/${F_NAME}\n")
endfunction()

# Programs for a look by eye, crash hunting or benchmarks, which no test runs (screenshots,
# the soak, the transfer and listing tools). With PELLARA_DEV_TOOLS off (the suite's build
# in scripts/test) they stay out of `all`; `cmake --build DIR --target dev_tools` builds them.
option(PELLARA_DEV_TOOLS "Build the screenshot, soak and benchmark programs with all" ON)
add_custom_target(dev_tools)
function(pellara_dev_tool target)
  add_dependencies(dev_tools ${target})
  if(NOT PELLARA_DEV_TOOLS)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
endfunction()
