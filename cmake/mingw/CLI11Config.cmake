# CLI11 for the Windows build: the build machine's headers alone (header-only, no platform code),
# without its /usr/include, which would stand before mingw-w64's own C headers.
include(${CMAKE_CURRENT_LIST_DIR}/HostHeaders.cmake)
varnex_host_headers(CLI11::CLI11 CLI)
