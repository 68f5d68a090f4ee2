# Build types besides the usual ones:
#   Asan  AddressSanitizer + UndefinedBehaviorSanitizer
#   Tsan  ThreadSanitizer
#   Fuzz  clang only: libFuzzer instrumentation + AddressSanitizer + UBSan
set(_brenvo_asan "-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined")
set(_brenvo_tsan "-O1 -g -fno-omit-frame-pointer -fsanitize=thread")
set(_brenvo_fuzz "-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined")
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_ASAN "${_brenvo_asan}" CACHE STRING "" FORCE)
  set(CMAKE_${lang}_FLAGS_TSAN "${_brenvo_tsan}" CACHE STRING "" FORCE)
  set(CMAKE_${lang}_FLAGS_FUZZ "${_brenvo_fuzz}" CACHE STRING "" FORCE)
endforeach()
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_ASAN "-fsanitize=address,undefined" CACHE STRING "" FORCE)
  set(CMAKE_${kind}_LINKER_FLAGS_TSAN "-fsanitize=thread" CACHE STRING "" FORCE)
  set(CMAKE_${kind}_LINKER_FLAGS_FUZZ "-fsanitize=address,undefined" CACHE STRING "" FORCE)
endforeach()

# Release at -O2: g++ 12 reports false positives at -O3 (-Wrestrict,
# -Wstringop-overread inside libstdc++), and -O2 is what the benchmarks should
# measure anyway, being what the normal build ships.
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)
endforeach()
