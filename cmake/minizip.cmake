# minizip is built from the source tree that scripts/setup.sh fetched; none of
# it lives in this repository.
set(MINIZIP_SOURCE_DIR "" CACHE PATH "Unpacked minizip source tree")
if(NOT MINIZIP_SOURCE_DIR)
  file(READ "${CMAKE_SOURCE_DIR}/build/deps/minizip-dir" _minizip_dir)
  string(STRIP "${_minizip_dir}" _minizip_dir)
  set(MINIZIP_SOURCE_DIR "${_minizip_dir}" CACHE PATH "Unpacked minizip source tree" FORCE)
endif()
if(NOT EXISTS "${MINIZIP_SOURCE_DIR}/unzip.c")
  message(FATAL_ERROR "minizip source not found in '${MINIZIP_SOURCE_DIR}'; run scripts/setup.sh")
endif()

# The program must run without extra DLLs, so zlib is linked in.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

add_library(minizip STATIC
  "${MINIZIP_SOURCE_DIR}/unzip.c"
  "${MINIZIP_SOURCE_DIR}/ioapi.c"
  "${MINIZIP_SOURCE_DIR}/iowin32.c")
target_include_directories(minizip SYSTEM PUBLIC "${MINIZIP_SOURCE_DIR}")
target_link_libraries(minizip PUBLIC ZLIB::ZLIB)
target_compile_options(minizip PRIVATE -w)

# Writing archives is only needed to make test fixtures and by the signing tool.
add_library(minizip_writer STATIC "${MINIZIP_SOURCE_DIR}/zip.c")
target_include_directories(minizip_writer SYSTEM PUBLIC "${MINIZIP_SOURCE_DIR}")
target_link_libraries(minizip_writer PUBLIC minizip)
target_compile_options(minizip_writer PRIVATE -w)
