# Checks that help/chm/check_links.cmake fails for each kind of dead link and
# passes for the intact sources. Each case breaks one thing in a fresh copy.
#
#   cmake -DCHM_DIR=<help/chm> -DWORK_DIR=<scratch folder> -P check_links_test.cmake

cmake_minimum_required(VERSION 3.16)
foreach(required CHM_DIR WORK_DIR)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "check_links_test: ${required} not set")
    endif()
endforeach()

# name | file to change | text to find | replacement ("-" deletes the file)
set(cases
    "intact|||"
    "contents entry|Calendar.hhc|value=\"tray_icon.htm\"|value=\"tray_icn.htm\""
    "index entry|Calendar.hhk|value=\"alert_window.htm\"|value=\"alert_windw.htm\""
    "page link with anchor|index.htm|href=\"methods.htm\"|href=\"method.htm#codes\""
    "stylesheet|scheduling.htm|href=\"calendar.css\"|href=\"calendar.cs\""
    "default topic|Calendar.hhp|Default topic=index.htm|Default topic=start.htm"
    "page deleted|delete_alert.htm||-")

set(failures "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 file)
    list(GET fields 2 find)
    list(GET fields 3 replacement)
    set(copy "${WORK_DIR}/check_links_case")
    file(REMOVE_RECURSE "${copy}")
    file(COPY "${CHM_DIR}/" DESTINATION "${copy}")
    if(replacement STREQUAL "-")
        file(REMOVE "${copy}/${file}")
    elseif(NOT file STREQUAL "")
        file(READ "${copy}/${file}" text)
        string(FIND "${text}" "${find}" at)
        if(at EQUAL -1)
            string(APPEND failures "  ${name}: '${find}' not found in ${file}; the case breaks nothing\n")
            continue()
        endif()
        string(REPLACE "${find}" "${replacement}" text "${text}")
        file(WRITE "${copy}/${file}" "${text}")
    endif()
    execute_process(
        COMMAND "${CMAKE_COMMAND}" "-DCHM_DIR=${copy}" -P "${CHM_DIR}/check_links.cmake"
        RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
    if(name STREQUAL "intact")
        if(NOT result EQUAL 0)
            string(APPEND failures "  intact sources: expected success, got ${result}:\n${errors}\n")
        endif()
    elseif(result EQUAL 0)
        string(APPEND failures "  ${name}: expected a failure, the check passed\n")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}/check_links_case")

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "check_links_test:\n${failures}")
endif()
message(STATUS "check_links_test: all cases behaved as expected")
