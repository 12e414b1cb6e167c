# What a third party needs to build a plugin: the contract header and a CMake
# package with an imported target, found with find_package(KeloPanePlugins).
include(CMakePackageConfigHelpers)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/plugin DESTINATION ${KELO_PANE_INSTALL_INCLUDE_DIR})
install(TARGETS kelo_pane_contract EXPORT KeloPanePluginsTargets)
install(EXPORT KeloPanePluginsTargets NAMESPACE KeloPanePlugins:: DESTINATION ${KELO_PANE_INSTALL_CMAKE_DIR})

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/KeloPanePluginsConfig.cmake.in
    ${CMAKE_BINARY_DIR}/KeloPanePluginsConfig.cmake
    INSTALL_DESTINATION ${KELO_PANE_INSTALL_CMAKE_DIR}
    PATH_VARS KELO_PANE_INSTALL_PLUGIN_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/KeloPanePluginsConfigVersion.cmake
    COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/KeloPanePluginsConfig.cmake ${CMAKE_BINARY_DIR}/KeloPanePluginsConfigVersion.cmake
    DESTINATION ${KELO_PANE_INSTALL_CMAKE_DIR})

configure_file(${CMAKE_SOURCE_DIR}/doc/kelo-pane-host.1.in ${CMAKE_BINARY_DIR}/kelo-pane-host.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kelo-pane-host.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# An official ONNX Runtime release folder carries the notices of what its library contains.
if(ONNXRUNTIME_ROOT)
    foreach(notice LICENSE ThirdPartyNotices.txt)
        if(EXISTS ${ONNXRUNTIME_ROOT}/${notice})
            install(FILES ${ONNXRUNTIME_ROOT}/${notice} DESTINATION ${CMAKE_INSTALL_DOCDIR}/onnxruntime)
        endif()
    endforeach()
endif()
