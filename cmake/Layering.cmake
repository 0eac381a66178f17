# The layering check: a source of a module may include the headers of the modules it links
# (directly or through them), of resources/ (ids, strings, icons) and, in its tests/ folder, of
# what its test program links and of platform/testing. Anything else fails the build with the
# file, the include and the module it would need to link.
#
# quillet_module() records every module's folder; quillet_check_layering() runs after all modules
# are declared, writes the rules and adds the check as a build step that reruns when a source
# changes.

# The folders of the modules target links, transitively (only targets declared by quillet_module).
function(_quillet_linked_folders target out)
  set(seen "")
  set(todo ${target})
  set(folders "")
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(folder ${t} QUILLET_FOLDER)
    if(folder)
      list(APPEND folders ${folder})
    endif()
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(libs ${t} LINK_LIBRARIES)
    endif()
    if(libs)
      list(APPEND todo ${libs})
    endif()
  endwhile()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

function(quillet_check_layering)
  get_property(modules GLOBAL PROPERTY QUILLET_MODULE_TARGETS)
  set(rules "")
  set(all_folders "")
  set(sources "")
  foreach(m IN LISTS modules)
    get_target_property(folders ${m} QUILLET_FOLDER)
    _quillet_linked_folders(${m} allowed)
    list(REMOVE_DUPLICATES allowed)
    string(REPLACE ";" "," allowed "${allowed}")
    # Tests are checked against what their test program links; "*" when it is not built (a
    # build without tests compiles none of them).
    set(test_allowed "*")
    if(TARGET ${m}_tests)
      _quillet_linked_folders(${m}_tests test_allowed)
      list(APPEND test_allowed ${folders} platform/testing)
      list(REMOVE_DUPLICATES test_allowed)
      string(REPLACE ";" "," test_allowed "${test_allowed}")
    endif()
    foreach(folder IN LISTS folders)
      list(APPEND all_folders ${folder})
      string(APPEND rules "${folder}=${allowed}\n")
      string(APPEND rules "${folder}/tests=${test_allowed}\n")
      file(GLOB_RECURSE module_sources ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.h)
      list(APPEND sources ${module_sources})
    endforeach()
  endforeach()
  string(REPLACE ";" "," all_folders "${all_folders}")
  set(rules_file ${CMAKE_BINARY_DIR}/layering_rules.txt)
  file(WRITE ${rules_file} "modules=${all_folders}\n${rules}")
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/layering.stamp
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DRULES=${rules_file} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layering.stamp
    DEPENDS ${sources} ${rules_file} ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
    COMMENT "Checking the module layering"
    VERBATIM)
  add_custom_target(layering ALL DEPENDS ${CMAKE_BINARY_DIR}/layering.stamp)
endfunction()
