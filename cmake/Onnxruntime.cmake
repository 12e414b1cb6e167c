# ONNX Runtime: an official release folder through ONNXRUNTIME_ROOT, else the
# distribution's package. Link against exactly the runtime used at run time:
# its symbols carry a version tag. ONNXRUNTIME_VERSION names the runtime that
# binaries load, for the tests that check it.
if(TARGET onnxruntime::onnxruntime)
    return()
endif()
if(ONNXRUNTIME_ROOT)
    find_path(ONNXRUNTIME_INCLUDE_DIR onnxruntime_cxx_api.h
        PATHS ${ONNXRUNTIME_ROOT}/include ${ONNXRUNTIME_ROOT}/include/onnxruntime NO_DEFAULT_PATH REQUIRED)
    find_library(ONNXRUNTIME_LIBRARY onnxruntime PATHS ${ONNXRUNTIME_ROOT}/lib NO_DEFAULT_PATH REQUIRED)
    add_library(onnxruntime::onnxruntime SHARED IMPORTED GLOBAL)
    set_target_properties(onnxruntime::onnxruntime PROPERTIES
        IMPORTED_LOCATION ${ONNXRUNTIME_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${ONNXRUNTIME_INCLUDE_DIR})
    file(REAL_PATH ${ONNXRUNTIME_LIBRARY} onnxruntime_real_library)
    string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+$" ONNXRUNTIME_VERSION ${onnxruntime_real_library})
else()
    find_package(onnxruntime REQUIRED)
    set(ONNXRUNTIME_VERSION ${onnxruntime_VERSION})
endif()
set(ONNXRUNTIME_VERSION ${ONNXRUNTIME_VERSION} CACHE INTERNAL "version of the ONNX Runtime that binaries load")

# kelo_pane_bundle_onnxruntime(<plugin target>)
# A release folder's runtime is no package of the system: it goes beside the
# plugin, in the build tree and installed, where the plugin's run path $ORIGIN
# finds it, so the plugin folder can be copied as a whole. The distribution's
# runtime stays where it is, a dependency of the package.
function(kelo_pane_bundle_onnxruntime target)
    if(NOT ONNXRUNTIME_ROOT)
        return()
    endif()
    file(REAL_PATH ${ONNXRUNTIME_LIBRARY} library)
    string(REGEX MATCH "^[0-9]+" major ${ONNXRUNTIME_VERSION})
    set(soname libonnxruntime.so.${major})
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${library} ${KELO_PANE_BUILD_PLUGIN_DIR}/${soname}
        VERBATIM)
    install(FILES ${library} DESTINATION ${KELO_PANE_INSTALL_PLUGIN_DIR} RENAME ${soname}
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()
