# quillet_unity_batches()
#
# Compiles the sources of every target with UNITY_BUILD set in batches of UNITY_BUILD_BATCH_SIZE,
# as CMake's own unity build would, but writes the batch sources itself: CMake's include their
# members by absolute path, so a clone in another folder hashes every batch differently and takes
# nothing from the compiler cache's direct mode. Ours include them by a path relative to the batch
# (the build folder lies in the source folder, so the path is the same in every clone).
#
# The batches keep CMake's grouping (the target's sources in their order, without those that set
# SKIP_UNITY_BUILD_INCLUSION or per-source flags; a generated source joins a batch like the
# others, while the ones AUTOMOC and AUTORCC add come later and compile alone), and a batch file is written
# only when its content changes, so a configure recompiles nothing. The members stay sources of
# the target with HEADER_FILE_ONLY set: AUTOMOC still scans them (a source that includes its own
# .moc), and the batch's dependency file names them, so a touched member recompiles its batch.
#
# Runs once, deferred to the end of the top folder, over every target of the build.
function(quillet_unity_batches)
  quillet_all_targets(targets)

  # Pass 1: each target's candidate members, and the sources some target compiles on its own.
  # A member's HEADER_FILE_ONLY holds for every target of its folder, so a source that a target
  # of the same folder compiles alone (unity off for it) stays out of every batch.
  set(batched "")
  set(alone "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(unity ${t} UNITY_BUILD)
    get_target_property(mode ${t} UNITY_BUILD_MODE)
    get_target_property(srcdir ${t} SOURCE_DIR)
    get_target_property(bindir ${t} BINARY_DIR)
    get_target_property(srcs ${t} SOURCES)
    set(members "")
    foreach(s IN LISTS srcs)
      if(s MATCHES "\\$<" OR NOT s MATCHES "\\.(cpp|cc|cxx|c\\+\\+)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${srcdir} NORMALIZE OUTPUT_VARIABLE f)
      if(NOT EXISTS ${f})
        # A relative path names a generated source in the build folder.
        cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${bindir} NORMALIZE OUTPUT_VARIABLE f)
      endif()
      set(eligible TRUE)
      foreach(p SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY)
        get_source_file_property(v ${f} TARGET_DIRECTORY ${t} ${p})
        if(v)
          set(eligible FALSE)
        endif()
      endforeach()
      foreach(p COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(v ${f} TARGET_DIRECTORY ${t} ${p})
        if(NOT v STREQUAL "NOTFOUND")
          set(eligible FALSE)
        endif()
      endforeach()
      get_source_file_property(v ${f} TARGET_DIRECTORY ${t} LANGUAGE)
      if(NOT v MATCHES "^(NOTFOUND|CXX)$")
        set(eligible FALSE)
      endif()
      if(unity AND (NOT mode OR mode STREQUAL "BATCH") AND eligible)
        list(APPEND members ${f})
      else()
        list(APPEND alone "${srcdir}|${f}")
      endif()
    endforeach()
    if(unity AND (NOT mode OR mode STREQUAL "BATCH"))
      set(members_${t} ${members})
      list(APPEND batched ${t})
    endif()
  endforeach()

  # Pass 2: write the batches and compile them in place of their members.
  foreach(t IN LISTS batched)
    get_target_property(srcdir ${t} SOURCE_DIR)
    get_target_property(bindir ${t} BINARY_DIR)
    get_target_property(size ${t} UNITY_BUILD_BATCH_SIZE)
    if(NOT size)
      set(size 8)
    endif()
    set(members "")
    foreach(f IN LISTS members_${t})
      if(NOT "${srcdir}|${f}" IN_LIST alone)
        list(APPEND members ${f})
      endif()
    endforeach()
    set(outdir ${bindir}/${t}_unity)
    set(written "")
    set(n 0)
    while(members)
      list(LENGTH members count)
      if(count GREATER size)
        set(count ${size})
      endif()
      set(batch ${outdir}/unity_${n}.cpp)
      set(content "/* The sources of ${t}, compiled as one. */\n")
      foreach(i RANGE 1 ${count})
        list(POP_FRONT members f)
        file(RELATIVE_PATH rel ${outdir} ${f})
        string(APPEND content "\n#include \"${rel}\"\n")
        set_source_files_properties(${f} TARGET_DIRECTORY ${t} PROPERTIES HEADER_FILE_ONLY ON)
      endforeach()
      file(CONFIGURE OUTPUT ${batch} CONTENT "${content}" @ONLY)
      target_sources(${t} PRIVATE ${batch})
      set_source_files_properties(${batch} TARGET_DIRECTORY ${t} PROPERTIES SKIP_AUTOGEN ON)
      list(APPEND written ${batch})
      math(EXPR n "${n} + 1")
    endwhile()
    # A batch left over from a larger source list would be read by nothing; remove it.
    file(GLOB old ${outdir}/unity_*.cpp)
    foreach(o IN LISTS old)
      if(NOT o IN_LIST written)
        file(REMOVE ${o})
      endif()
    endforeach()
    set_target_properties(${t} PROPERTIES UNITY_BUILD OFF)
  endforeach()
endfunction()
