# cmake -DPORT=NAME -DUNSHIFT_TRIPLET=FILE -P vcpkg_triplet_linkage.cmake:
# runs a vcpkg triplet's file as vcpkg does for the port NAME, and says the
# C runtime linkage it leaves, on a line of its own.
include(${UNSHIFT_TRIPLET})
message(NOTICE "unshift: VCPKG_CRT_LINKAGE=${VCPKG_CRT_LINKAGE}")
