# The generators a Windows build runs on the build machine: kvt-wix-registry (the
# installers' registry entries) and kvt-com-manifest (the DLL's assembly manifest), from a
# native build of this source tree limited to them.
include(ExternalProject)

set(KVT_NATIVE_DIR ${CMAKE_BINARY_DIR}/native-tools)
set(KVT_WIX_REGISTRY ${KVT_NATIVE_DIR}/tools/wix-registry/kvt-wix-registry)
set(KVT_COM_MANIFEST ${KVT_NATIVE_DIR}/tools/com-manifest/kvt-com-manifest)
ExternalProject_Add(kvt_native_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${KVT_NATIVE_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DKVT_NATIVE_TOOLS_ONLY=ON -DKVT_WERROR=${KVT_WERROR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${KVT_NATIVE_DIR} --target kvt_wix_registry kvt_com_manifest
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${KVT_WIX_REGISTRY} ${KVT_COM_MANIFEST}
  INSTALL_COMMAND "")
