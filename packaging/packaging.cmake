# What is installed, and the packages made of it: a Debian package on Linux,
# a zip file on Windows.  Included from the top-level CMakeLists.txt.

set(CPACK_PACKAGE_NAME unshift)
set(CPACK_PACKAGE_VENDOR "the unshift authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS unshift RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-${CMAKE_SYSTEM_PROCESSOR})
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS unshift RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian wants the manual page and the changelog compressed, without a time
# stamp, and the licence in its copyright file.
find_program(UNSHIFT_GZIP gzip REQUIRED)
foreach(file src/unshift.1 packaging/changelog)
  get_filename_component(name ${file} NAME)
  add_custom_command(
    OUTPUT ${name}.gz
    COMMAND sh -c "${UNSHIFT_GZIP} -9nc ${PROJECT_SOURCE_DIR}/${file} > ${name}.gz"
    DEPENDS ${PROJECT_SOURCE_DIR}/${file}
    VERBATIM)
endforeach()
add_custom_target(compressed_documents ALL DEPENDS unshift.1.gz changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/unshift.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
              ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME unshift)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT
    "unshift maintainers <maintainers@users.noreply.c-seed-923a4c44.example>")
# CPack puts the summary first and this after it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "unshift reads one line of lower-case text whose letters were all shifted the
same number of places along the alphabet, works out the shift from a few
common words, and writes the line restored.  It is a filter: one line in,
one line out, with carriage-return line ends.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()
# Linked statically, the program needs no other package; otherwise the
# packages of the libraries it links are found by dpkg-shlibdeps.
if(UNSHIFT_LINKED_STATICALLY)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
