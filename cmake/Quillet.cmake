# The environment of every test and fuzz replay program that ctest runs, in one list: the
# offscreen platform, the leak suppressions of the system libraries, and the AddressSanitizer
# options the test programs also carry as their built-in defaults (platform/testing/sanitizerdefaults.h).
# scripts/check-test-env fails CI when a test lacks any of them.
set(QUILLET_ASAN_OPTIONS "detect_leaks=1:intercept_tls_get_addr=0")
set(QUILLET_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp"
    "ASAN_OPTIONS=${QUILLET_ASAN_OPTIONS}")

# Registers a test program's cases with ctest, listed when ctest starts. A listing that runs out
# of time fails the whole ctest run before any test starts: on a busy two-core machine the first
# listing of a freshly linked test program (read from disk, sanitizer start-up) took over the
# default five seconds.
# gtest_discover_tests takes a property's value apart at its semicolons, so an environment of
# several variables given there reaches the tests as its first variable alone. The environment is
# set instead by a script ctest reads after the listing, over the cases the listing named.
function(quillet_discover_tests target)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 600)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake")
  file(WRITE "${script}"
       "foreach(quillet_case IN LISTS ${target}_TESTS)\n"
       "  set_tests_properties(\"\${quillet_case}\" PROPERTIES ENVIRONMENT [==[${QUILLET_TEST_ENVIRONMENT}]==])\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# quillet_module(<name> [SHARED | INTERFACE | RECURSE] [DEPS libs...] [TEST_DEPS libs...]
#                [SOURCES files...] [FOLDER folder])
#
# Declares the module library <name> from its explicit SOURCES list (paths relative to the
# calling folder; a new file is added there) or, for a module without a list, from the .cpp/.h
# files of the calling folder (not its subfolders; with RECURSE also those of its subfolders,
# tests/ and fuzz/ aside, for a module whose sources are grouped by concern); and, when a tests/
# folder exists, the test program <name>_tests from tests/*.cpp, registered with CTest. Test programs run with the
# offscreen platform and an isolated settings store (see platform/testing). FOLDER names the
# module's folders for the layering check (default: the calling folder); see cmake/Layering.cmake.
# A module is a static library, except the ones plug-ins share with the program (SHARED: built
# into the program folder, one copy of their code and state in the process) and header-only
# ones (INTERFACE).
function(quillet_module name)
  cmake_parse_arguments(M "SHARED;INTERFACE;RECURSE" "" "DEPS;TEST_DEPS;SOURCES;FOLDER" ${ARGN})
  if(M_SOURCES)
    set(srcs ${M_SOURCES})
  elseif(M_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    list(FILTER srcs EXCLUDE REGEX "^(tests|fuzz)/|(^|/)main\\.cpp$")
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
  if(NOT srcs OR M_INTERFACE)
    # A module that has no sources yet still gives its dependants its dependencies.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${M_DEPS})
    set_target_properties(${name} PROPERTIES QUILLET_FOLDER "${folder}")
    return()
  endif()
  if(M_SHARED)
    add_library(${name} SHARED ${srcs})
    # No export macro: every symbol stays visible, and the objects are those of a static build.
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${QUILLET_BIN_DIR} DEFINE_SYMBOL "")
  else()
    add_library(${name} STATIC ${srcs})
  endif()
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
      # The environment's tests open its help.
      if(TARGET help_pages)
        add_dependencies(${name}_tests help_pages)
      endif()
      quillet_discover_tests(${name}_tests)
    endif()
  endif()
endfunction()

# quillet_test_paths(<target>): the folders of platform/testing/testpaths.h for a test program
# whose data lie in the calling folder's tests/data. The generated source names that folder
# relative to the repository's root, and the program reads the root and the build's bin/ from
# testfolders.txt in the build folder at run time: every object of a test program is the same
# in every clone, so a second clone takes all of them from the compiler cache.
function(quillet_test_paths target)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/testfolders.txt CONTENT "@PROJECT_SOURCE_DIR@\n@QUILLET_BIN_DIR@\n" @ONLY)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT [=[
#include "platform/testing/testfolders.h"
#include "platform/testing/testpaths.h"
QString g_TestDataDir() { return g_SourceRoot() + QStringLiteral("/@folder@/tests/data"); }
QString g_TestBinDir() { return testpaths::BuildFolder(1); }
QString g_SourceRoot() { return testpaths::BuildFolder(0); }
]=] @ONLY)
  target_sources(${target} PRIVATE ${out})
  set_source_files_properties(${out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# quillet_plugin(<name> [OUTPUT_DIR dir] [OUTPUT_NAME name] [DEPS libs...] SOURCES files...)
#
# A run-time plug-in (docs/architecture.md, "Plug-ins"): the module library lib<name>.so in the
# program's plug-in folder (or OUTPUT_DIR), its own symbols hidden. It links the plug-in
# interface and shared libraries only (Qt, the suite's SHARED modules): a static module would
# give it a second copy of the link or of a process-wide service, so linking one fails here.
# Every symbol must resolve against what it links; nothing comes from the program.
function(quillet_plugin name)
  cmake_parse_arguments(M "" "OUTPUT_DIR;OUTPUT_NAME" "DEPS;SOURCES" ${ARGN})
  if(NOT M_OUTPUT_DIR)
    set(M_OUTPUT_DIR ${QUILLET_PLUGIN_DIR})
  endif()
  get_property(modules GLOBAL PROPERTY QUILLET_MODULE_TARGETS)
  foreach(d IN LISTS M_DEPS)
    if(d IN_LIST modules)
      get_target_property(type ${d} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        message(FATAL_ERROR "Plug-in ${name} links the static module ${d}: plug-ins link shared modules only")
      endif()
    endif()
  endforeach()
  add_library(${name} MODULE ${M_SOURCES})
  target_link_libraries(${name} PRIVATE quillet_pluginapi ${M_DEPS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${M_OUTPUT_DIR}
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(M_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${M_OUTPUT_NAME})
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/Layering.cmake)

# quillet_fuzz_target(<name> DEPS libs... [RUNS n] [SHARDS k])
#
# The fuzz target <module>/fuzz/<name>_fuzz.cpp (platform/testing/fuzzing.h): outside bytes into
# one reader. In the fuzz build (QUILLET_FUZZ, clang; scripts/fuzz) it becomes the libFuzzer
# program bin/<name>_fuzz, every library it links compiled with coverage counters; in the test
# build a program that ctest runs over the target's seeds and RUNS mutations of them (default
# 2000), under the test build's sanitizers; with SHARDS, k tests <name>_fuzz/0 .. /k-1 that share
# those mutations out and run side by side. Both fail on a sanitizer report of a child process the
# target forks, unless it is a known fault of a system library (platform/testing/childsanitizer.h).
function(quillet_fuzz_target name)
  cmake_parse_arguments(F "" "RUNS;SHARDS" "DEPS" ${ARGN})
  set(src ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}_fuzz.cpp ${PROJECT_SOURCE_DIR}/platform/testing/fuzzinit.cpp
      ${PROJECT_SOURCE_DIR}/platform/testing/childsanitizer.cpp)
  if(NOT F_RUNS)
    set(F_RUNS 2000)
  endif()
  if(QUILLET_FUZZ)
    add_executable(${name}_fuzz ${src})
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name}_fuzz PRIVATE ${F_DEPS} platform_core Qt6::Gui)
    set_target_properties(${name}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUILLET_BIN_DIR})
    quillet_test_paths(${name}_fuzz)  # seeds may read the module's test fixtures
    set_property(GLOBAL APPEND PROPERTY QUILLET_FUZZ_TARGETS ${name}_fuzz)
  elseif(QUILLET_TESTS)
    add_executable(${name}_fuzz ${src} ${PROJECT_SOURCE_DIR}/platform/testing/fuzzreplay.cpp)
    target_compile_definitions(${name}_fuzz PRIVATE QUILLET_ASAN_OPTIONS="${QUILLET_ASAN_OPTIONS}")
    target_link_libraries(${name}_fuzz PRIVATE ${F_DEPS} platform_core Qt6::Gui)
    set_target_properties(${name}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    quillet_test_paths(${name}_fuzz)
    set(env "${QUILLET_TEST_ENVIRONMENT}")
    if(F_SHARDS GREATER 1)
      math(EXPR last "${F_SHARDS} - 1")
      foreach(shard RANGE ${last})
        add_test(NAME ${name}_fuzz/${shard} COMMAND ${name}_fuzz ${F_RUNS} ${shard} ${F_SHARDS})
        set_tests_properties(${name}_fuzz/${shard} PROPERTIES ENVIRONMENT "${env}")
      endforeach()
    else()
      add_test(NAME ${name}_fuzz COMMAND ${name}_fuzz ${F_RUNS})
      set_tests_properties(${name}_fuzz PROPERTIES ENVIRONMENT "${env}")
    endif()
  endif()
endfunction()

# quillet_all_targets(<var>): every target of the build, folder by folder.
function(quillet_all_targets var)
  set(targets "")
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    get_property(ts DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND dirs ${sub})
    list(APPEND targets ${ts})
  endwhile()
  set(${var} ${targets} PARENT_SCOPE)
endfunction()

# quillet_automoc_where_needed(): AUTOMOC stays on only for the targets that have something for
# moc: a listed source or header, or the header beside a source, that declares a meta-object or
# includes a moc file. Each target with AUTOMOC on runs its own step before any of its compiles
# (the compiler's predefined macros, a scan of every source); most test programs and many
# libraries have no meta-object of their own. A target that needed moc and lost it fails to link
# (no vtable, no staticMetaObject), never silently. Runs once, deferred to the end of the top
# folder.
function(quillet_automoc_where_needed)
  quillet_all_targets(targets)
  set(moc_regex "^[ \t]*(Q_OBJECT|Q_GADGET|Q_GADGET_EXPORT|Q_NAMESPACE|Q_NAMESPACE_EXPORT)([^A-Za-z0-9_]|$)|^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*/)?(moc_[^>\"]*|[^>\"]*\\.moc)[>\"]")
  foreach(t IN LISTS targets)
    get_target_property(automoc ${t} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    get_target_property(srcdir ${t} SOURCE_DIR)
    get_target_property(srcs ${t} SOURCES)
    set(needed FALSE)
    foreach(s IN LISTS srcs)
      if(s MATCHES "\\$<")
        set(needed TRUE)  # a source known only at generation: leave the target as it is
        break()
      endif()
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${srcdir} NORMALIZE OUTPUT_VARIABLE f)
      set(files ${f})
      if(f MATCHES "^(.*)\\.(cpp|cc|cxx)$")
        list(APPEND files ${CMAKE_MATCH_1}.h ${CMAKE_MATCH_1}.hpp ${CMAKE_MATCH_1}_p.h)
      endif()
      foreach(g IN LISTS files)
        if(NOT g MATCHES "\\.(cpp|cc|cxx|h|hpp|hxx)$" OR NOT EXISTS ${g})
          continue()
        endif()
        string(MAKE_C_IDENTIFIER "${g}" key)
        if(NOT DEFINED moc_${key})
          file(STRINGS ${g} hits REGEX "${moc_regex}" LIMIT_COUNT 1)
          set(moc_${key} FALSE)
          if(hits)
            set(moc_${key} TRUE)
          endif()
        endif()
        if(moc_${key})
          set(needed TRUE)
          break()
        endif()
      endforeach()
      if(needed)
        break()
      endif()
    endforeach()
    if(NOT needed)
      set_target_properties(${t} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
endfunction()
