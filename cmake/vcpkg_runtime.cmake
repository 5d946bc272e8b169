# unshift_vcpkg_static_runtime(RESULT): sets RESULT to ON if the vcpkg
# triplet in VCPKG_TARGET_TRIPLET links the C runtime into GoogleTest, whose
# runtime the tests must share; else OFF.
#
# The triplet's file is the first of its name where vcpkg looks: the
# overlays, then vcpkg's own triplets.  It is a CMake script, which vcpkg
# includes with PORT set to the port it builds; here it is included as for
# GoogleTest's port, gtest, so that it is read in whatever form it is
# written, with what it sets only for other ports left out.  Where no file
# is found, the name says, as it does for all of vcpkg's own: "-static" and
# "-static-release" link the runtime in, "-static-md" takes its DLL.
function(unshift_vcpkg_static_runtime result)
  set(linked_in OFF)
  if(VCPKG_TARGET_TRIPLET)
    set(file "")
    set(folders ${VCPKG_OVERLAY_TRIPLETS} $ENV{VCPKG_OVERLAY_TRIPLETS})
    foreach(root IN ITEMS "${Z_VCPKG_ROOT_DIR}" "$ENV{VCPKG_ROOT}")
      if(root)
        list(APPEND folders ${root}/triplets ${root}/triplets/community)
      endif()
    endforeach()
    foreach(folder IN LISTS folders)
      if(NOT file AND EXISTS ${folder}/${VCPKG_TARGET_TRIPLET}.cmake)
        set(file ${folder}/${VCPKG_TARGET_TRIPLET}.cmake)
      endif()
    endforeach()
    if(file)
      z_unshift_triplet_crt_linkage(${file} linkage)
      string(TOLOWER "${linkage}" linkage)
      if(linkage STREQUAL "static")
        set(linked_in ON)
      endif()
    elseif(VCPKG_TARGET_TRIPLET MATCHES "-static(-release)?$")
      set(linked_in ON)
    endif()
  endif()
  set(${result} ${linked_in} PARENT_SCOPE)
endfunction()

# The triplet is included in a function of its own, whose few variables it
# cannot mistake for its own, so that what it sets stays there.
function(z_unshift_triplet_crt_linkage z_unshift_triplet z_unshift_linkage)
  set(PORT gtest)
  unset(VCPKG_CRT_LINKAGE)
  include(${z_unshift_triplet})
  set(${z_unshift_linkage} "${VCPKG_CRT_LINKAGE}" PARENT_SCOPE)
endfunction()
