# The page's four WOFF2 fonts are built from installed packages, never kept in
# the tree: Barlow Semi Condensed from the npm package installed by `npm ci` at
# the repository root, Inter from Debian's fonts-inter-variable, turned into a
# subset with tabular digits by web/fonts/build_fonts.py (fontTools and brotli).
include_guard(GLOBAL)

get_filename_component(HALVORINE_FONTS_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../web/fonts" ABSOLUTE)
set(HALVORINE_FONTS_SCRIPT "${HALVORINE_FONTS_SOURCE_DIR}/build_fonts.py")
set(HALVORINE_FONT_FACES barlow500 barlow600 barlow700 inter)
set(HALVORINE_FONT_LICENCES
    "${HALVORINE_FONTS_SOURCE_DIR}/OFL-Barlow.txt"
    "${HALVORINE_FONTS_SOURCE_DIR}/OFL-Inter.txt")

set(HALVORINE_NODE_MODULES "${CMAKE_SOURCE_DIR}/node_modules"
    CACHE PATH "The npm packages installed by `npm ci` at the repository root")

# Inter's upright variable font; the names cover the package's file names
# across its releases, and the build script pins any axis other than weight.
find_file(HALVORINE_INTER_FONT
    NAMES Inter-roman.var.ttf InterVariable.ttf Inter.var.ttf
    PATHS /usr/share/fonts /usr/local/share/fonts
    PATH_SUFFIXES truetype/inter-vf truetype/inter opentype/inter
    DOC "Inter's variable font from the Debian package fonts-inter-variable")

function(_halvorine_python_has_font_tools python result)
    execute_process(
        COMMAND "${python}" -c "import fontTools.subset, fontTools.varLib.instancer, brotli"
        RESULT_VARIABLE status
        OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

# Debian's python3 carries the Debian fontTools and brotli packages; another
# python3 earlier on PATH usually does not.
function(_halvorine_find_font_python)
    if(HALVORINE_FONTS_PYTHON)
        return()
    endif()
    set(candidates /usr/bin/python3)
    find_package(Python3 COMPONENTS Interpreter QUIET)
    if(Python3_EXECUTABLE)
        list(APPEND candidates "${Python3_EXECUTABLE}")
    endif()
    foreach(candidate IN LISTS candidates)
        if(EXISTS "${candidate}")
            _halvorine_python_has_font_tools("${candidate}" usable)
            if(usable)
                set(HALVORINE_FONTS_PYTHON "${candidate}" CACHE FILEPATH
                    "Python 3 with fontTools and brotli, which builds the page's fonts")
                return()
            endif()
        endif()
    endforeach()
    message(FATAL_ERROR
        "Building the page's fonts needs Python 3 with fontTools and brotli. "
        "Install the Debian packages python3-fonttools and python3-brotli "
        "(apt-get install python3-fonttools python3-brotli), or set HALVORINE_FONTS_PYTHON "
        "to a Python 3 that can import fontTools and brotli.")
endfunction()

function(_halvorine_barlow_sources result)
    set(package "${HALVORINE_NODE_MODULES}/@fontsource/barlow-semi-condensed")
    set(files)
    foreach(weight 500 600 700)
        set(file "${package}/files/barlow-semi-condensed-latin-${weight}-normal.woff2")
        if(NOT EXISTS "${file}")
            message(FATAL_ERROR
                "Building the page's fonts needs the npm package @fontsource/barlow-semi-condensed, "
                "but ${file} is missing. Run `npm ci` at the repository root "
                "(or set HALVORINE_NODE_MODULES to the node_modules directory that holds it).")
        endif()
        list(APPEND files "${file}")
    endforeach()
    set(${result} "${package}" ${files} PARENT_SCOPE)
endfunction()

# halvorine_build_fonts(<out_dir> <out_var>)
#
# Adds the custom command that writes barlow500.woff2, barlow600.woff2,
# barlow700.woff2 and inter.woff2 into <out_dir> (relative paths are taken
# from the current binary directory) and sets <out_var> to those four paths.
# The command re-runs only when the script or one of the source fonts changes.
# As with any custom command, a target in the same directory must depend on
# the outputs; each call needs its own <out_dir>.
function(halvorine_build_fonts out_dir out_var)
    if(NOT HALVORINE_INTER_FONT)
        message(FATAL_ERROR
            "Building the page's fonts needs Inter's variable font from the Debian package "
            "fonts-inter-variable (apt-get install fonts-inter-variable), or set "
            "HALVORINE_INTER_FONT to Inter's upright variable TrueType file.")
    endif()
    _halvorine_barlow_sources(barlow)
    list(POP_FRONT barlow barlow_dir)
    _halvorine_find_font_python()

    get_filename_component(out_dir "${out_dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    set(outputs)
    foreach(face IN LISTS HALVORINE_FONT_FACES)
        list(APPEND outputs "${out_dir}/${face}.woff2")
    endforeach()

    add_custom_command(
        OUTPUT ${outputs}
        COMMAND "${HALVORINE_FONTS_PYTHON}" "${HALVORINE_FONTS_SCRIPT}"
            --barlow-dir "${barlow_dir}"
            --inter "${HALVORINE_INTER_FONT}"
            --out-dir "${out_dir}"
        DEPENDS "${HALVORINE_FONTS_SCRIPT}" ${barlow} "${HALVORINE_INTER_FONT}"
        COMMENT "Building the page's fonts in ${out_dir}"
        VERBATIM)
    set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()

# halvorine_bundle_font_licences(<target> <dir>)
#
# After <target> is built, copies the fonts' Open Font License texts into
# <dir>, which may hold generator expressions. For the VST3 bundle on Linux,
# whose binary sits in Contents/<architecture>, that is
#   halvorine_bundle_font_licences(Halvorine_VST3 "$<TARGET_FILE_DIR:Halvorine_VST3>/../Resources")
function(halvorine_bundle_font_licences target dir)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${HALVORINE_FONT_LICENCES} "${dir}"
        COMMENT "Copying the fonts' licences into ${dir}"
        VERBATIM)
endfunction()
