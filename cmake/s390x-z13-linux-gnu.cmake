# IBM Z Linux as for s390x-linux-gnu.cmake, for the z13 and later: the first
# with vector registers, so that the 16-byte vectors are built as such on a
# big-endian target.  The flag is set as the compiler's initial flags, which
# CMake puts after those of the CXXFLAGS environment variable rather than
# replacing them.
include(${CMAKE_CURRENT_LIST_DIR}/s390x-linux-gnu.cmake)
set(CMAKE_C_FLAGS_INIT -march=z13)
set(CMAKE_CXX_FLAGS_INIT -march=z13)
