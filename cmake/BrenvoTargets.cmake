# brenvo_export_headers(TARGET FOLDER [EXCLUDE regex...])
# Gives TARGET an include folder of its own in the build tree that holds
# symbolic links to the headers of FOLDER (a folder of the source root, kept
# with its subfolders) and nothing else. Consumers write
# `#include "FOLDER/Header.h"` as before but cannot reach any other folder of
# the repository through this target. The links are made again at every
# configure; CONFIGURE_DEPENDS re-runs the configure when a header comes or goes.
function(brenvo_export_headers target folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/${folder}
       ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER hdrs EXCLUDE REGEX "${pattern}")
  endforeach()
  foreach(hdr IN LISTS hdrs)
    get_filename_component(dir ${root}/${folder}/${hdr} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${hdr} ${root}/${folder}/${hdr} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# brenvo_glob_library(NAME [SHARED|STATIC] [RECURSE] [EXCLUDE regex...]
#                     [HEADER_EXCLUDE regex...] [LINK libs...] [PRIVATE_LINK libs...])
# Builds a library from every .cpp of the calling folder (and its subfolders with
# RECURSE). A folder that has no sources yet becomes an interface library, so
# that targets can already depend on it. The library exports only its own
# folder's headers (see brenvo_export_headers), minus HEADER_EXCLUDE.
function(brenvo_glob_library name)
  cmake_parse_arguments(ARG "SHARED;STATIC;RECURSE" "" "EXCLUDE;HEADER_EXCLUDE;LINK;PRIVATE_LINK" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${pattern}")
    list(FILTER hdrs EXCLUDE REGEX "${pattern}")
  endforeach()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(srcs)
    if(ARG_SHARED)
      add_library(${name} SHARED ${srcs} ${hdrs})
    else()
      add_library(${name} STATIC ${srcs} ${hdrs})
    endif()
    if(ARG_LINK)
      target_link_libraries(${name} PUBLIC ${ARG_LINK})
    endif()
    if(ARG_PRIVATE_LINK)
      target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LINK})
    endif()
  else()
    add_library(${name} INTERFACE)
    if(ARG_LINK)
      target_link_libraries(${name} INTERFACE ${ARG_LINK})
    endif()
  endif()
  brenvo_export_headers(${name} ${folder} EXCLUDE ${ARG_HEADER_EXCLUDE})
endfunction()
# brenvo_test_suite(NAME [LINK libs...] [LABELS labels...] [EXCLUDE regex...])
# One GoogleTest binary from every .cpp below the calling folder, registered
# with CTest. The binary runs on Qt's offscreen platform with a Qt application
# object (tests/support/TestMain.cpp), so main-loop facilities work.
function(brenvo_test_suite name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LINK;LABELS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${pattern}")
  endforeach()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE test_support ${ARG_LINK})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  # ThreadSanitizer ignores accesses inside uninstrumented libraries: Qt's own
  # worker threads (the Fusion style scales a large group box frame on Qt's
  # thread pool) hand over through synchronisation it cannot see.
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
endfunction()
