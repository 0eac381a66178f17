# quillet_module(<name> [DEPS libs...] [TEST_DEPS libs...] [SOURCES files...] [FOLDER folder])
#
# Declares the module library <name> from its explicit SOURCES list (paths relative to the
# calling folder; a new file is added there) or, for a module without a list, from the .cpp/.h
# files of the calling folder (not its subfolders); and, when a tests/ folder exists, the test
# program <name>_tests from tests/*.cpp, registered with CTest. Test programs run with the
# offscreen platform and an isolated settings store (see platform/testing). FOLDER names the
# module's folders for the layering check (default: the calling folder); see cmake/Layering.cmake.
function(quillet_module name)
  cmake_parse_arguments(M "" "" "DEPS;TEST_DEPS;SOURCES;FOLDER" ${ARGN})
  if(M_SOURCES)
    set(srcs ${M_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  endif()
  if(M_FOLDER)
    set(folder ${M_FOLDER})
  else()
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set_property(GLOBAL APPEND PROPERTY QUILLET_MODULE_TARGETS ${name})
  if(NOT srcs)
    # A module that has no sources yet still gives its dependants its dependencies.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${M_DEPS})
    set_target_properties(${name} PROPERTIES QUILLET_FOLDER "${folder}")
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
  set_target_properties(${name} PROPERTIES QUILLET_FOLDER "${folder}")
  quillet_module_tests(${name} ${M_TEST_DEPS})
endfunction()

function(quillet_module_tests name)
  if(QUILLET_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
    if(tsrcs)
      add_executable(${name}_tests ${tsrcs})
      set_target_properties(${name}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      target_link_libraries(${name}_tests PRIVATE ${name} ${ARGN} quillet_testmain GTest::gtest GTest::gmock)
      quillet_test_paths(${name}_tests)
      gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp;ASAN_OPTIONS=detect_leaks=1"
        DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()

# quillet_test_paths(<target>): the folders of platform/testing/testpaths.h for a test program
# whose data lie in the calling folder's tests/data. Only this one generated source names
# absolute paths, so every other object of the program is the same in every clone.
function(quillet_test_paths target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT [=[
#include "platform/testing/testpaths.h"
QString g_TestDataDir() { return QString::fromUtf8(R"(@CMAKE_CURRENT_SOURCE_DIR@/tests/data)"); }
QString g_TestBinDir() { return QString::fromUtf8(R"(@QUILLET_BIN_DIR@)"); }
QString g_SourceRoot() { return QString::fromUtf8(R"(@PROJECT_SOURCE_DIR@)"); }
]=] @ONLY)
  target_sources(${target} PRIVATE ${out})
  set_source_files_properties(${out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# quillet_shared_plugin(<name> OUTPUT_DIR dir [DEPS libs...] SOURCES files...)
function(quillet_plugin name)
  cmake_parse_arguments(M "" "OUTPUT_DIR;OUTPUT_NAME" "DEPS;SOURCES" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  target_link_libraries(${name} PRIVATE ${M_DEPS})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${M_OUTPUT_DIR} PREFIX "")
  if(M_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${M_OUTPUT_NAME})
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/Layering.cmake)
