# What is installed, and the packages made of it: Debian and RPM packages on
# Linux, a zip file on Windows.  Included from the top-level CMakeLists.txt.
# The project's version is the one version: in the packages' names and
# metadata, in the manual page and in the changelog.  The changelog holds an
# entry for each version, newest first, with its date; the newest is this
# version's, and its date is the manual page's.

set(CPACK_PACKAGE_NAME unshift)
set(CPACK_PACKAGE_VENDOR "the unshift authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The same sources make the same packages: time stamps come from
# SOURCE_DATE_EPOCH where it is set (packaging/release.sh sets it), and the
# modes of directories do not follow the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_PACKAGE_CONTACT
    "unshift maintainers <maintainers@users.noreply.c-seed-923a4c44.example>")
file(STRINGS packaging/changelog.in changelog_heads REGEX "^unshift \\(")
file(STRINGS packaging/changelog.in changelog_dates REGEX "^ -- ")
list(GET changelog_heads 0 newest)
list(GET changelog_dates 0 newest_date)
string(REGEX MATCH "\\(([^)]*)\\)" newest "${newest}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog.in has no entry for version "
    "${PROJECT_VERSION} at its top (the newest is ${CMAKE_MATCH_1}): add one")
endif()
# An RFC 5322 date, "Sun, 13 Dec 2026 12:00:00 +0000", as 2026-12-13.
string(REGEX MATCH ", ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) "
       newest_date "${newest_date}")
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${CMAKE_MATCH_2}" month)
if(NOT newest_date OR month LESS 0)
  message(FATAL_ERROR "packaging/changelog.in: the newest entry's date is not "
                      "of the form \"Sun, 13 Dec 2026 12:00:00 +0000\"")
endif()
math(EXPR month "${month} + 1")
if(month LESS 10)
  set(month 0${month})
endif()
set(UNSHIFT_RELEASE_DATE ${year}-${month}-${day})
configure_file(src/unshift.1.in unshift.1 @ONLY)
configure_file(packaging/changelog.in changelog @ONLY)

if(WIN32)
  # Windows has no man, so the zip file carries the manual page as plain
  # text, where groff is found to make it.
  install(TARGETS unshift RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION .)
  find_program(UNSHIFT_GROFF groff)
  if(UNSHIFT_GROFF)
    add_custom_command(
      OUTPUT unshift.txt
      COMMAND ${CMAKE_COMMAND} -DGROFF=${UNSHIFT_GROFF}
              -DPAGE=${CMAKE_CURRENT_BINARY_DIR}/unshift.1
              -DTEXT=${CMAKE_CURRENT_BINARY_DIR}/unshift.txt
              -P ${PROJECT_SOURCE_DIR}/packaging/plain_text_manual.cmake
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/unshift.1
              ${PROJECT_SOURCE_DIR}/packaging/plain_text_manual.cmake
      VERBATIM)
    add_custom_target(plain_text_manual ALL DEPENDS unshift.txt)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/unshift.txt DESTINATION .)
  else()
    message(STATUS "no groff: the zip file will lack the manual as text, unshift.txt")
  endif()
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
foreach(name unshift.1 changelog)
  add_custom_command(
    OUTPUT ${name}.gz
    COMMAND sh -c "${UNSHIFT_GZIP} -9nc ${name} > ${name}.gz"
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${name}
    VERBATIM)
endforeach()
add_custom_target(compressed_documents ALL DEPENDS unshift.1.gz changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/unshift.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
              ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Only for the Debian package: an install into a prefix leaves it out, and
# packaging/cpack_options.cmake adds it for that package alone.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME unshift
        COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};unshift;ALL;/")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_options.cmake)

set(CPACK_GENERATOR DEB RPM)
set(unshift_description "unshift reads one line of lower-case text whose letters were all shifted the
same number of places along the alphabet, works out the shift from a few
common words, and writes the line restored.  It is a filter: one line in,
one line out, with carriage-return line ends.")

# CPack puts the summary first and this after it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${unshift_description}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  set(CPACK_RPM_PACKAGE_ARCHITECTURE aarch64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  set(CPACK_RPM_PACKAGE_ARCHITECTURE x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^armv7")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
  set(CPACK_RPM_PACKAGE_ARCHITECTURE armv7hl)
endif()

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_SUMMARY "Restore a line of text whose letters were shifted")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${unshift_description}")
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RPM_USER_FILELIST
    "%license ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/copyright")
# The manual page's folders belong to the system.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}
    ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1)
# rpmbuild takes its time stamps from SOURCE_DATE_EPOCH only when told to,
# names the machine that built the package unless told otherwise, and would
# add links under /usr/lib/.build-id that no user needs.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${CPACK_PACKAGE_CONTACT}
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible
%define _build_id_links none")

# Linked statically, the program needs no other package; otherwise the
# packages of the libraries it links are found by dpkg-shlibdeps.
if(UNSHIFT_LINKED_STATICALLY)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
