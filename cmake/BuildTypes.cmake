# Build types besides the usual ones:
#   Asan  AddressSanitizer + UndefinedBehaviorSanitizer
#   Tsan  ThreadSanitizer
set(_brenvo_asan "-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined")
set(_brenvo_tsan "-O1 -g -fno-omit-frame-pointer -fsanitize=thread")
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_ASAN "${_brenvo_asan}" CACHE STRING "" FORCE)
  set(CMAKE_${lang}_FLAGS_TSAN "${_brenvo_tsan}" CACHE STRING "" FORCE)
endforeach()
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_ASAN "-fsanitize=address,undefined" CACHE STRING "" FORCE)
  set(CMAKE_${kind}_LINKER_FLAGS_TSAN "-fsanitize=thread" CACHE STRING "" FORCE)
endforeach()
string(TOLOWER "${CMAKE_BUILD_TYPE}" BRENVO_BUILD_TYPE_LOWER)
