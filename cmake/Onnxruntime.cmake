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
    # The build tree's run path points at this folder; installed binaries keep it as well.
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
