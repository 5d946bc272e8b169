# Cross-compiles for macOS with zig's clang, which carries the macOS headers
# and libraries for the target zig_target; nothing here can run what it
# builds.  Included by the toolchain file of each target, which sets
# zig_target and CMAKE_SYSTEM_PROCESSOR.  zig is found on PATH, or given as
# -DUNSHIFT_ZIG=/path/to/zig.
set(CMAKE_SYSTEM_NAME Darwin)
# Libraries and packages for the target only, never the host's.  zig keeps
# the target's own headers and libraries where only it looks, so the root
# that every search is confined to holds nothing unless given one of the
# target's (-DCMAKE_FIND_ROOT_PATH=...): without a root, a search of mode
# ONLY would take the host's folders.
if(NOT CMAKE_FIND_ROOT_PATH)
  set(CMAKE_FIND_ROOT_PATH ${CMAKE_CURRENT_LIST_DIR}/no-macos-root)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CMake wants one program for each tool, and zig is one program with a
# command for each, so each gets a script that calls it.  The scripts drop
# -Wl,-v, which zig's compilers refuse and CMake passes only to learn about
# the compiler.  CMake asks for install_name_tool, which zig lacks, though
# nothing installed here needs it; its script says so if called.  A
# try_compile reads this file again and keeps its caller's tools.
set(wrappers ${CMAKE_BINARY_DIR}/zig-${zig_target})
get_property(in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT in_try_compile)
  find_program(UNSHIFT_ZIG zig)
  if(NOT UNSHIFT_ZIG)
    message(FATAL_ERROR "the macOS cross build needs zig 0.11: put it on PATH "
                        "or configure with -DUNSHIFT_ZIG=/path/to/zig")
  endif()
  set(zig "exec '${UNSHIFT_ZIG}'")
  set(command_cc "${zig} cc -target ${zig_target} \"$@\"")
  set(command_c++ "${zig} c++ -target ${zig_target} \"$@\"")
  set(command_ar "${zig} ar \"$@\"")
  set(command_ranlib "${zig} ranlib \"$@\"")
  set(command_install_name_tool "echo 'zig has no install_name_tool' >&2
exit 1")
  foreach(tool cc c++ ar ranlib install_name_tool)
    file(WRITE ${wrappers}/staging/${tool} "#!/bin/sh
for argument do
  shift
  [ \"$argument\" = -Wl,-v ] || set -- \"$@\" \"$argument\"
done
${command_${tool}}
")
    file(COPY ${wrappers}/staging/${tool} DESTINATION ${wrappers}
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                          GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
  set(CMAKE_C_COMPILER ${wrappers}/cc)
  set(CMAKE_CXX_COMPILER ${wrappers}/c++)
  set(CMAKE_AR ${wrappers}/ar CACHE FILEPATH "zig's archiver")
  set(CMAKE_RANLIB ${wrappers}/ranlib CACHE FILEPATH "zig's ranlib")
  set(CMAKE_INSTALL_NAME_TOOL ${wrappers}/install_name_tool
      CACHE FILEPATH "none: zig has no install_name_tool")
endif()
