# The Windows build's dependencies. Debian has no MinGW builds of Boost's compiled parts, libpng, libjpeg,
# giflib or OpenSSL: Boost comes as headers (JSON compiled once, in boost_json.cpp), images and hashes
# through the system's own components, zlib from the cross root. Everything links statically: one .exe each.

# Only Boost's folder is made visible, never the rest of the build machine's /usr/include.
set(boost_include ${CMAKE_BINARY_DIR}/boost-include)
file(MAKE_DIRECTORY ${boost_include})
file(CREATE_LINK /usr/include/boost ${boost_include}/boost SYMBOLIC)
add_library(Boost::headers INTERFACE IMPORTED)
target_include_directories(Boost::headers SYSTEM INTERFACE ${boost_include})

add_library(zorv_boost_json STATIC ${CMAKE_CURRENT_LIST_DIR}/boost_json.cpp)
target_link_libraries(zorv_boost_json PUBLIC Boost::headers)
add_library(Boost::json ALIAS zorv_boost_json)

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

# The tool folder's own programs (tools/) build on libjpeg, libpng, giflib, libwebp and libavif (on aom), which
# tools/windows/build-debian-tools.sh cross-builds from Debian's sources into the folder ZORV_WINDOWS_LIBS
# names; without it they are left out.
set(ZORV_WINDOWS_LIBS "" CACHE PATH "libraries and headers for the Windows tool folder's programs")
if(ZORV_WINDOWS_LIBS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${ZORV_WINDOWS_LIBS})
  find_package(PNG REQUIRED)
  find_package(JPEG REQUIRED)
  find_package(GIF REQUIRED)
  # Linked statically in the order they need each other; the names the Linux build's packages give them.
  add_library(zorv_windows_webp INTERFACE)
  target_include_directories(zorv_windows_webp INTERFACE ${ZORV_WINDOWS_LIBS}/include)
  target_link_libraries(zorv_windows_webp INTERFACE ${ZORV_WINDOWS_LIBS}/lib/libwebpmux.a
    ${ZORV_WINDOWS_LIBS}/lib/libwebp.a)
  add_library(avif INTERFACE)
  target_include_directories(avif INTERFACE ${ZORV_WINDOWS_LIBS}/include)
  target_link_libraries(avif INTERFACE ${ZORV_WINDOWS_LIBS}/lib/libavif.a ${ZORV_WINDOWS_LIBS}/lib/libaom.a
    Threads::Threads)
endif()

# Windows 10's interfaces; <windows.h> without its min/max macros and its rarely used parts.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NTDDI_VERSION=0x0A000000 WIN32_LEAN_AND_MEAN NOMINMAX
                        UNICODE _UNICODE)
add_link_options(-static)

# zorv.exe's manifest (packaging/windows/zorv.manifest), linked in as a resource.
enable_language(RC)
set(ZORV_WINDOWS_RESOURCES ${CMAKE_BINARY_DIR}/zorv.rc)
file(WRITE ${ZORV_WINDOWS_RESOURCES} "1 24 \"${PROJECT_SOURCE_DIR}/packaging/windows/zorv.manifest\"\n")
