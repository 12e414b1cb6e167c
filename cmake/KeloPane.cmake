# kelo_pane_add_plugin(<target> OUTPUT_NAME <file name> METADATA <file.json.in>
#                      SOURCES <files...> LIBRARIES <targets...>)
# A Qt plugin module placed in the build tree's plugin folder and installed
# where the host looks for it. Its metadata file is configured with the
# project's version before moc embeds it.
set(KELO_PANE_PLUGIN_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/plugin_exports.map)

function(kelo_pane_add_plugin target)
    cmake_parse_arguments(PLUGIN "" "OUTPUT_NAME;METADATA" "SOURCES;LIBRARIES" ${ARGN})
    if(NOT PLUGIN_OUTPUT_NAME OR NOT PLUGIN_METADATA OR NOT PLUGIN_SOURCES)
        message(FATAL_ERROR "kelo_pane_add_plugin needs OUTPUT_NAME, METADATA and SOURCES")
    endif()
    get_filename_component(metadata_name ${PLUGIN_METADATA} NAME_WLE)
    set(metadata_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_metadata)
    configure_file(${PLUGIN_METADATA} ${metadata_dir}/${metadata_name} @ONLY)

    qt_add_plugin(${target} SHARED PLUGIN_TYPE kelo-pane OUTPUT_NAME ${PLUGIN_OUTPUT_NAME}
        ${PLUGIN_SOURCES} ${metadata_dir}/${metadata_name})
    # moc looks for the metadata file beside the header, then on the include path
    target_include_directories(${target} PRIVATE ${metadata_dir})
    target_link_libraries(${target} PRIVATE ${PLUGIN_LIBRARIES})
    set_target_properties(${target} PROPERTIES
        # the same run path in the build tree as installed, without padding
        BUILD_WITH_INSTALL_RPATH ON
        INSTALL_RPATH "$ORIGIN"
        LIBRARY_OUTPUT_DIRECTORY ${KELO_PANE_BUILD_PLUGIN_DIR})
    target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--version-script=${KELO_PANE_PLUGIN_EXPORTS})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KELO_PANE_PLUGIN_EXPORTS})
    install(TARGETS ${target} LIBRARY DESTINATION ${KELO_PANE_INSTALL_PLUGIN_DIR})
    set_property(GLOBAL APPEND PROPERTY KELO_PANE_PLUGIN_TARGETS ${target})
endfunction()

# kelo_pane_add_test(<name> SOURCES <files...> LIBRARIES <targets...>)
function(kelo_pane_add_test name)
    cmake_parse_arguments(TEST "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${TEST_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${TEST_LIBRARIES})
    target_compile_definitions(${name} PRIVATE
        KELO_PANE_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
        KELO_PANE_PLUGIN_DIR="${KELO_PANE_BUILD_PLUGIN_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(KELO_PANE_FAIL_SKIPPED_TESTS)
        # QtTest exits 0 after a QSKIP, so ctest would count the test as passed;
        # its plain output gives each skipped case a line of its own.
        set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION "\nSKIP +: ")
    endif()
endfunction()
