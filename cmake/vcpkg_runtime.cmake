# unshift_vcpkg_static_runtime(RESULT): sets RESULT to ON if the vcpkg
# triplet in VCPKG_TARGET_TRIPLET links the C runtime into GoogleTest, whose
# runtime the tests must share; else OFF.
#
# The triplet's file is the first of its name where vcpkg looks: the
# overlays, then vcpkg's own triplets.  It is a CMake script, which vcpkg
# runs with PORT set to the port it builds; here it runs as for GoogleTest's
# port, gtest, in a CMake process of its own, as in vcpkg, so that nothing
# it sets reaches this build, and it is read in whatever form it is written,
# with what it sets only for other ports left out.  vcpkg takes
# VCPKG_CRT_LINKAGE as "static" or "dynamic", in lower case.  Where no file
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
      execute_process(
        COMMAND ${CMAKE_COMMAND} -DPORT=gtest -DUNSHIFT_TRIPLET=${file}
                -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vcpkg_triplet_linkage.cmake
        OUTPUT_VARIABLE said ERROR_VARIABLE said)
      if(said MATCHES "unshift: VCPKG_CRT_LINKAGE=static\n")
        set(linked_in ON)
      endif()
    elseif(VCPKG_TARGET_TRIPLET MATCHES "-static(-release)?$")
      set(linked_in ON)
    endif()
  endif()
  set(${result} ${linked_in} PARENT_SCOPE)
endfunction()
