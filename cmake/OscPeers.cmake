# Independent OSC implementations that tests decode with and benchmarks compare
# against: liblo and oscpack.
if(NOT TARGET osc_peers)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBLO REQUIRED IMPORTED_TARGET liblo)
  find_library(OSCPACK_LIBRARY oscpack REQUIRED)
  find_path(OSCPACK_INCLUDE_DIR osc/OscOutboundPacketStream.h PATH_SUFFIXES oscpack REQUIRED)
  add_library(osc_peers INTERFACE)
  target_include_directories(osc_peers INTERFACE ${OSCPACK_INCLUDE_DIR})
  target_link_libraries(osc_peers INTERFACE ${OSCPACK_LIBRARY} PkgConfig::LIBLO)
endif()
