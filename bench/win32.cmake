# The Wine tests' message box (tests/e2e/wine/message_box.cpp, which builds
# message_box_probe) from a program that carries Korvalinde's manifest
# (Common Controls 6, DPI awareness), so that the manifest's own cost shows apart.
if(KORVALINDE_RESOURCES)
  enable_language(RC)
  set(_manifest "${PROJECT_BINARY_DIR}/resources/korvalinde.manifest")
  set(_rc "${CMAKE_CURRENT_BINARY_DIR}/message_box_manifest.rc")
  file(CONFIGURE OUTPUT "${_rc}" CONTENT "1 24 \"${_manifest}\"\n")
  set_source_files_properties("${_rc}" PROPERTIES OBJECT_DEPENDS "${_manifest}")
  add_executable(message_box_manifest_probe WIN32 "${PROJECT_SOURCE_DIR}/tests/e2e/wine/message_box.cpp" "${_rc}")
  target_compile_definitions(message_box_manifest_probe PRIVATE UNICODE _UNICODE)
  target_link_options(message_box_manifest_probe PRIVATE -municode)
endif()
