# Builds WebAssembly modules for WASI with Debian's clang 16, whose C and C++
# libraries for wasm32-wasi are installed under /usr; the programs built run
# under Node.js through packaging/run_wasi.mjs, which the tests use.  Every
# module has WebAssembly's 128-bit vectors (SIMD128), which every current
# browser and WASI runtime runs.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# CMake before 3.27 has no platform file for WASI; cmake/Platform has one.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_SYSROOT /usr)
# The flags that make the target are given with the compilers, where no
# CMAKE_CXX_FLAGS of a build, from the command line or the environment, can
# drop them.  The sysroot holds the C++ headers of this target where clang
# does not look, and its C++ library is built without exceptions, which WASI
# runtimes do not all have yet.
set(CMAKE_C_COMPILER clang-16 -msimd128)
set(CMAKE_CXX_COMPILER clang++-16 -msimd128 -fno-exceptions
    -isystem /usr/include/wasm32-wasi/c++/v1)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# wasm-ld takes only archives with an index of their wasm symbols, which
# LLVM's archiver writes and GNU's does not.
find_program(CMAKE_AR llvm-ar-16 REQUIRED)
find_program(CMAKE_RANLIB llvm-ranlib-16 REQUIRED)
find_program(CMAKE_STRIP llvm-strip-16 REQUIRED)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(UNSHIFT_NODE node)
if(UNSHIFT_NODE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${UNSHIFT_NODE}
      ${CMAKE_CURRENT_LIST_DIR}/../packaging/run_wasi.mjs)
endif()
