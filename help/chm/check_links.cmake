# Fails when a file that the help project refers to is missing.
#
#   cmake [-DCHM_DIR=<folder with Calendar.hhp>] -P check_links.cmake
#
# Checked: the project's default topic and [FILES] list, every "Local" entry
# of the contents (.hhc) and index (.hhk), and every href/src of every page
# (.htm/.html) in the folder. Links with a scheme (http:, mk:, ...) and
# links to an anchor of the same page are not files and are skipped.
# chmcmd only warns about a missing file and still writes a CHM, so this
# check is what stops a help file with dead links from being built.

cmake_minimum_required(VERSION 3.16)

if(NOT DEFINED CHM_DIR)
    set(CHM_DIR "${CMAKE_CURRENT_LIST_DIR}")
endif()
get_filename_component(CHM_DIR "${CHM_DIR}" ABSOLUTE)

set(missing_links "")
set(checked_count 0)

# Adds "<where>: <link>" to missing_links when <link>, taken relative to
# <base_dir>, names no existing file.
function(check_target where base_dir link)
    string(STRIP "${link}" link)
    string(REGEX REPLACE "[#?].*$" "" path "${link}")
    if(path STREQUAL "" OR path MATCHES "^[A-Za-z][A-Za-z0-9+.-]*:")
        return()
    endif()
    string(REPLACE "%20" " " path "${path}")
    string(REPLACE "\\" "/" path "${path}")
    math(EXPR count "${checked_count} + 1")
    set(checked_count ${count} PARENT_SCOPE)
    get_filename_component(full "${path}" ABSOLUTE BASE_DIR "${base_dir}")
    if(NOT EXISTS "${full}" OR IS_DIRECTORY "${full}")
        set(missing_links "${missing_links}  ${where}: ${link}\n" PARENT_SCOPE)
    endif()
endfunction()

# Case-insensitive pattern for an ASCII word: "src" gives "[Ss][Rr][Cc]".
function(any_case_pattern word out_var)
    set(pattern "")
    string(LENGTH "${word}" length)
    math(EXPR last "${length} - 1")
    foreach(i RANGE ${last})
        string(SUBSTRING "${word}" ${i} 1 ch)
        string(TOUPPER "${ch}" upper)
        string(TOLOWER "${ch}" lower)
        if(upper STREQUAL lower)
            string(APPEND pattern "${ch}")
        else()
            string(APPEND pattern "[${upper}${lower}]")
        endif()
    endforeach()
    set(${out_var} "${pattern}" PARENT_SCOPE)
endfunction()

set(ws "[ \t\r\n]")
any_case_pattern("param" p_param)
any_case_pattern("name" p_name)
any_case_pattern("value" p_value)
any_case_pattern("local" p_local)
any_case_pattern("href" p_href)
any_case_pattern("src" p_src)

# The project file: it must exist, and so must its default topic, its
# contents and index files and everything in [FILES].
file(GLOB hhp_files "${CHM_DIR}/*.hhp")
list(LENGTH hhp_files hhp_count)
if(NOT hhp_count EQUAL 1)
    message(FATAL_ERROR "check_links: expected one .hhp project in ${CHM_DIR}, found ${hhp_count}")
endif()
list(GET hhp_files 0 hhp_file)
get_filename_component(hhp_name "${hhp_file}" NAME)
file(STRINGS "${hhp_file}" hhp_lines)
set(sitemaps "")
set(section "")
foreach(line IN LISTS hhp_lines)
    string(STRIP "${line}" line)
    if(line MATCHES "^\\[([A-Za-z]+)\\]$")
        string(TOUPPER "${CMAKE_MATCH_1}" section)
    elseif(line STREQUAL "" OR line MATCHES "^;")
    elseif(section STREQUAL "OPTIONS"
           AND line MATCHES "^(Default topic|Contents file|Index file)=(.+)$")
        check_target("${hhp_name} (${CMAKE_MATCH_1})" "${CHM_DIR}" "${CMAKE_MATCH_2}")
        if(NOT CMAKE_MATCH_1 STREQUAL "Default topic")
            list(APPEND sitemaps "${CMAKE_MATCH_2}")
        endif()
    elseif(section STREQUAL "FILES")
        check_target("${hhp_name} [FILES]" "${CHM_DIR}" "${line}")
    endif()
endforeach()

# Contents and index: every <param name="Local" value="..."> entry.
foreach(sitemap IN LISTS sitemaps)
    set(sitemap_path "${CHM_DIR}/${sitemap}")
    if(NOT EXISTS "${sitemap_path}")
        continue()
    endif()
    file(READ "${sitemap_path}" text)
    string(REGEX MATCHALL
        "<${p_param}${ws}+${p_name}${ws}*=${ws}*\"${p_local}\"${ws}+${p_value}${ws}*=${ws}*\"[^\"]*\""
        entries "${text}")
    list(LENGTH entries entry_count)
    if(entry_count EQUAL 0)
        string(APPEND missing_links "  ${sitemap}: has no Local entries\n")
    endif()
    foreach(entry IN LISTS entries)
        string(REGEX REPLACE ".*\"([^\"]*)\"$" "\\1" target "${entry}")
        check_target("${sitemap}" "${CHM_DIR}" "${target}")
    endforeach()
endforeach()

# Pages: every href="..." / src="..." (double or single quotes).
file(GLOB_RECURSE pages "${CHM_DIR}/*.htm" "${CHM_DIR}/*.html")
foreach(page IN LISTS pages)
    file(RELATIVE_PATH page_name "${CHM_DIR}" "${page}")
    get_filename_component(page_dir "${page}" DIRECTORY)
    file(READ "${page}" text)
    string(REGEX MATCHALL
        "${ws}(${p_href}|${p_src})${ws}*=${ws}*(\"[^\"]*\"|'[^']*')"
        attributes "${text}")
    foreach(attribute IN LISTS attributes)
        string(REGEX REPLACE "^[^=]*=${ws}*[\"']" "" target "${attribute}")
        string(REGEX REPLACE "[\"']$" "" target "${target}")
        check_target("${page_name}" "${page_dir}" "${target}")
    endforeach()
endforeach()

if(NOT missing_links STREQUAL "")
    message(FATAL_ERROR "check_links: missing help files:\n${missing_links}")
endif()
message(STATUS "check_links: ${checked_count} links in ${CHM_DIR} point to existing files")
