# macOS on x86-64 (Intel), cross-built with zig; see macos-zig.cmake.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(zig_target x86_64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/macos-zig.cmake)
