# Read by CPack as it makes each package.  The Debian package alone carries
# the lintian override, which the build folder installs as its own component.
if(CPACK_GENERATOR STREQUAL "DEB")
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build_folder)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${build_folder};unshift;debian;/")
endif()
