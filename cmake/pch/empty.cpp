// The provider targets of cmake/pellara.cmake compile only their precompiled header.
