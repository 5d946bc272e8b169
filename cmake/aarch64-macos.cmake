# macOS on 64-bit ARM (Apple silicon), cross-built with zig; see macos-zig.cmake.
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(zig_target aarch64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/macos-zig.cmake)
