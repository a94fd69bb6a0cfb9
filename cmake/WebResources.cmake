# The page and everything it loads are compiled into the plug-in. The files are
# first staged as a tree laid out the way the page requests them, so the page's
# browser tests can serve exactly what the plug-in embeds.
set(HALVORINE_WEB_DIR "${CMAKE_BINARY_DIR}/web")
set(HALVORINE_JUCE_FRONTEND_DIR "${JUCE_MODULES_DIR}/juce_gui_extra/native/javascript")

set(halvorine_staged_page "${HALVORINE_WEB_DIR}/index.html")
set(halvorine_staged_frontend
    "${HALVORINE_WEB_DIR}/js/juce/index.js"
    "${HALVORINE_WEB_DIR}/js/juce/check_native_interop.js")

# The facts the page shares with the plug-in are written once, in C++; the
# build writes them as a module beside the staged page.
set(halvorine_contract_module "${HALVORINE_WEB_DIR}/contract.mjs")
add_custom_command(
    OUTPUT "${halvorine_contract_module}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${HALVORINE_WEB_DIR}"
    COMMAND halvorine-contract module "${halvorine_contract_module}"
    DEPENDS halvorine-contract
    COMMENT "Writing the page's contract"
    VERBATIM)

# The page's script is written as several modules; the served page is one
# file, so the modules are joined into it here, the written ones included.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB_RECURSE halvorine_page_modules CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/*.mjs")
add_custom_command(
    OUTPUT "${halvorine_staged_page}"
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/web/join_page.py"
        "${CMAKE_SOURCE_DIR}/web/index.html" "${halvorine_staged_page}" "${HALVORINE_WEB_DIR}"
    DEPENDS "${CMAKE_SOURCE_DIR}/web/index.html" "${CMAKE_SOURCE_DIR}/web/join_page.py" ${halvorine_page_modules}
        "${halvorine_contract_module}"
    COMMENT "Joining the page"
    VERBATIM)

# JUCE's frontend library must match the JUCE the bridge is built with, so it is
# taken from the installed modules rather than kept in the tree.
add_custom_command(
    OUTPUT ${halvorine_staged_frontend}
    COMMAND ${CMAKE_COMMAND} -E make_directory "${HALVORINE_WEB_DIR}/js/juce"
    COMMAND ${CMAKE_COMMAND} -E copy
        "${HALVORINE_JUCE_FRONTEND_DIR}/index.js"
        "${HALVORINE_JUCE_FRONTEND_DIR}/check_native_interop.js"
        "${HALVORINE_WEB_DIR}/js/juce"
    DEPENDS
        "${HALVORINE_JUCE_FRONTEND_DIR}/index.js"
        "${HALVORINE_JUCE_FRONTEND_DIR}/check_native_interop.js"
    COMMENT "Staging JUCE's frontend library"
    VERBATIM)

halvorine_build_fonts("${HALVORINE_WEB_DIR}/fonts" halvorine_built_fonts)

# Every file the plug-in serves, written once: its place in the staged tree,
# which is also the path the page requests it by, and its MIME type. The page
# itself is served at "/" as well. From this list the files are embedded, in
# this order, and the table the plug-in serves them from is written as
# WebResourceTable.h, which the tests read too.
set(halvorine_web_files
    "index.html|text/html"
    "js/juce/index.js|text/javascript"
    "js/juce/check_native_interop.js|text/javascript")
foreach(face IN LISTS HALVORINE_FONT_FACES)
    list(APPEND halvorine_web_files "fonts/${face}.woff2|font/woff2")
endforeach()

set(halvorine_embedded_files)
set(HALVORINE_WEB_TABLE_ROWS "")
foreach(entry IN LISTS halvorine_web_files)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 file)
    list(GET fields 1 mime_type)
    list(APPEND halvorine_embedded_files "${HALVORINE_WEB_DIR}/${file}")
    # The name juce_add_binary_data gives the file's data: its file name made an identifier.
    get_filename_component(file_name "${file}" NAME)
    string(MAKE_C_IDENTIFIER "${file_name}" symbol)
    set(paths "/${file}")
    if(file STREQUAL "index.html")
        list(PREPEND paths "/")
    endif()
    foreach(path IN LISTS paths)
        string(APPEND HALVORINE_WEB_TABLE_ROWS
            "        { \"${path}\", \"${symbol}\", \"${file}\", BinaryData::${symbol}, BinaryData::${symbol}Size, \"${mime_type}\" },\n")
    endforeach()
endforeach()
set(halvorine_web_table_dir "${CMAKE_BINARY_DIR}/generated/web")
configure_file("${CMAKE_CURRENT_LIST_DIR}/WebResourceTable.h.in" "${halvorine_web_table_dir}/WebResourceTable.h" @ONLY)

juce_add_binary_data(HalvorineWebData
    NAMESPACE BinaryData
    HEADER_NAME BinaryData.h
    SOURCES ${halvorine_embedded_files})
target_include_directories(HalvorineWebData INTERFACE "${halvorine_web_table_dir}")

add_custom_target(HalvorineWebTree
    DEPENDS "${halvorine_staged_page}" "${halvorine_contract_module}" ${halvorine_staged_frontend} ${halvorine_built_fonts})
