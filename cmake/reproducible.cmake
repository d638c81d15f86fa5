# The same sources give the same bytes wherever and whenever they are built, so that anyone can
# check a published mirelo.exe against a build of their own (README, "Checking a download").
#
# No build path: the compilers record the tree as "." and the build folder as "build", in file
# names (__FILE__) and debug information alike. The maps go into CMAKE_C_FLAGS and
# CMAKE_CXX_FLAGS rather than onto targets, so that they reach every compiler call of the build:
# a library built in a project of its own (ExternalProject, a configure script) gets them by
# being handed ${CMAKE_C_FLAGS}, which it must be anyway for the build's other flags. Its sources
# and build folder lie below the build folder, so the build folder's map covers them; GCC tries
# the map given last first, so the build folder wins over the tree it may lie in.
#
# No time: the linker writes no time stamp into the program's PE header. The times that the
# release itself carries (the installed file's, the zip's entries') come from SOURCE_DATE_EPOCH
# in tools/package.sh, which exports it, so that GCC takes __DATE__ and __TIME__ from it as well.
set(MIRELO_PATH_MAP_FLAGS
    "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
string(APPEND CMAKE_C_FLAGS " ${MIRELO_PATH_MAP_FLAGS}")
string(APPEND CMAKE_CXX_FLAGS " ${MIRELO_PATH_MAP_FLAGS}")
if(MINGW)
    add_link_options(LINKER:--no-insert-timestamp)
endif()
