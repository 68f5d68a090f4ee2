# brenvo_glob_library(NAME [SHARED|STATIC] [RECURSE] [EXCLUDE regex...] [LINK libs...])
# Builds a library from every .cpp of the calling folder (and its subfolders with
# RECURSE). A folder that has no sources yet becomes an interface library, so
# that targets can already depend on it.
function(brenvo_glob_library name)
  cmake_parse_arguments(ARG "SHARED;STATIC;RECURSE" "" "EXCLUDE;LINK" ${ARGN})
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
  if(srcs)
    if(ARG_SHARED)
      add_library(${name} SHARED ${srcs} ${hdrs})
    else()
      add_library(${name} STATIC ${srcs} ${hdrs})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(ARG_LINK)
      target_link_libraries(${name} PUBLIC ${ARG_LINK})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_LINK)
      target_link_libraries(${name} INTERFACE ${ARG_LINK})
    endif()
  endif()
endfunction()

# brenvo_test_suite(NAME [LINK libs...])
# One GoogleTest binary from every .cpp below the calling folder, registered
# with CTest. The binary runs on Qt's offscreen platform with a Qt application
# object (tests/support/TestMain.cpp), so main-loop facilities work.
function(brenvo_test_suite name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LINK;LABELS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE test_support ${ARG_LINK})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;BRENVO_TEST=1;TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
endfunction()
