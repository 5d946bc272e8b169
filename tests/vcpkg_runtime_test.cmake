# cmake -DSCRATCH=FOLDER -P vcpkg_runtime_test.cmake: the C runtime that the
# build takes from a vcpkg triplet, GoogleTest's, for triplet files of each
# form.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/vcpkg_runtime.cmake)
# Only the folders that the cases name.
unset(ENV{VCPKG_ROOT})
unset(ENV{VCPKG_OVERLAY_TRIPLETS})

# Each case: a name, the triplet's file (or NONE, for a triplet that has
# none), and whether the runtime is linked in.  Lines are separated by "|".
set(cases
  "plain static=set(VCPKG_CRT_LINKAGE static)=ON"
  "plain dynamic=set(VCPKG_CRT_LINKAGE dynamic)=OFF"
  "quoted, the command in capitals=SET(VCPKG_CRT_LINKAGE \"static\")=ON"
  "split over lines=set(|  VCPKG_CRT_LINKAGE|  static|)=ON"
  "dynamic for another port=set(VCPKG_CRT_LINKAGE static)|if(PORT MATCHES \"qt\")|  set(VCPKG_CRT_LINKAGE dynamic)|endif()=ON"
  "static for another port=set(VCPKG_CRT_LINKAGE dynamic)|if(PORT MATCHES \"qt\")|  set(VCPKG_CRT_LINKAGE static)|endif()=OFF"
  "dynamic for GoogleTest=set(VCPKG_CRT_LINKAGE static)|if(PORT STREQUAL \"gtest\")|  set(VCPKG_CRT_LINKAGE dynamic)|endif()=OFF"
  "the reader's own names=set(file x)|set(linked_in ON)|set(result x)|set(VCPKG_CRT_LINKAGE dynamic)=OFF"
  "one that returns early=set(VCPKG_CRT_LINKAGE static)|return()|set(VCPKG_CRT_LINKAGE dynamic)=ON"
  "one that sets nothing=set(VCPKG_TARGET_ARCHITECTURE x64)=OFF"
  "x64-windows-static=NONE=ON"
  "x64-windows-static-release=NONE=ON"
  "x64-windows-static-md=NONE=OFF"
  "x64-windows=NONE=OFF")

set(failures "")
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "=" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 text)
  list(GET fields 2 expected)
  math(EXPR index "${index} + 1")
  set(overlay ${SCRATCH}/overlay-${index})
  file(REMOVE_RECURSE ${overlay})
  file(MAKE_DIRECTORY ${overlay})
  if(text STREQUAL "NONE")
    set(VCPKG_TARGET_TRIPLET ${name})
  else()
    set(VCPKG_TARGET_TRIPLET case-${index})
    string(REPLACE "|" "\n" text "${text}")
    file(WRITE ${overlay}/${VCPKG_TARGET_TRIPLET}.cmake "${text}\n")
  endif()
  set(VCPKG_OVERLAY_TRIPLETS ${overlay})
  unshift_vcpkg_static_runtime(static)
  if(NOT static STREQUAL expected)
    string(APPEND failures "\n  ${name}: ${static}, not ${expected}")
  endif()
endforeach()

# An overlay comes before vcpkg's own triplets.
file(MAKE_DIRECTORY ${SCRATCH}/root/triplets ${SCRATCH}/overlay-first)
file(WRITE ${SCRATCH}/root/triplets/x64-windows-static.cmake
     "set(VCPKG_CRT_LINKAGE static)\n")
file(WRITE ${SCRATCH}/overlay-first/x64-windows-static.cmake
     "set(VCPKG_CRT_LINKAGE dynamic)\n")
set(VCPKG_TARGET_TRIPLET x64-windows-static)
set(Z_VCPKG_ROOT_DIR ${SCRATCH}/root)
set(VCPKG_OVERLAY_TRIPLETS ${SCRATCH}/overlay-first)
unshift_vcpkg_static_runtime(static)
if(static)
  string(APPEND failures "\n  an overlay's dynamic triplet: ON, not OFF")
endif()
set(VCPKG_OVERLAY_TRIPLETS "")
unshift_vcpkg_static_runtime(static)
if(NOT static)
  string(APPEND failures "\n  vcpkg's own static triplet: OFF, not ON")
endif()

if(failures)
  message(FATAL_ERROR "the runtime read from these triplets is wrong:${failures}")
endif()
