# nlohmann_json for the Windows build: see CLI11Config.cmake beside it.
include(${CMAKE_CURRENT_LIST_DIR}/HostHeaders.cmake)
varnex_host_headers(nlohmann_json::nlohmann_json nlohmann)
