# Holds the includes of src/ to the order of the subsystems that
# docs/architecture.md states: within a layer (the core, the GUI), a file of
# one subsystem includes only its own subsystem's headers and those of
# subsystems below it in that list; the core as a whole lies below the GUI. The list
# is read from the document itself (the fenced block after the line that names
# this script), so it is written in one place.
#
#   cmake -DSOURCE_DIR=<repository> -P IncludeOrder.cmake
#
# Fails (a fatal error, which ctest counts as a failure) naming every include
# that goes the wrong way, every subsystem folder the list does not place, and
# a document without the list.

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "IncludeOrder.cmake needs -DSOURCE_DIR=<repository>")
endif()
set(doc "${SOURCE_DIR}/docs/architecture.md")
file(STRINGS "${doc}" lines)

# The list: the lines of the first fenced block after the marker line; the
# first word of each line is a subsystem, lowest first.
set(order "")
set(state "before")
foreach(line IN LISTS lines)
    if(state STREQUAL "before")
        if(line MATCHES "tests/architecture/IncludeOrder.cmake")
            set(state "marker")
        endif()
    elseif(state STREQUAL "marker")
        if(line MATCHES "^```")
            set(state "inside")
        endif()
    elseif(state STREQUAL "inside")
        if(line MATCHES "^```")
            set(state "done")
            break()
        endif()
        if(line MATCHES "^([a-z][a-z0-9_-]*)")
            list(APPEND order "${CMAKE_MATCH_1}")
        endif()
    endif()
endforeach()
if(NOT state STREQUAL "done" OR NOT order)
    message(FATAL_ERROR "${doc} holds no order of the subsystems after a line naming "
                        "tests/architecture/IncludeOrder.cmake")
endif()

set(problems "")
# Every subsystem folder of either layer has its place in the list.
file(GLOB folders LIST_DIRECTORIES true "${SOURCE_DIR}/src/core/*" "${SOURCE_DIR}/src/gui/*")
set(subsystems "")
foreach(folder IN LISTS folders)
    if(IS_DIRECTORY "${folder}")
        get_filename_component(name "${folder}" NAME)
        list(APPEND subsystems "${name}")
        list(FIND order "${name}" rank)
        if(rank EQUAL -1)
            string(APPEND problems "\n  ${folder}: the subsystem ${name} has no place in the order")
        endif()
    endif()
endforeach()
list(REMOVE_DUPLICATES subsystems)

file(GLOB_RECURSE sources "${SOURCE_DIR}/src/core/*" "${SOURCE_DIR}/src/gui/*")
foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(h|cpp|cpp\\.in)$")
        continue()
    endif()
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${source}")
    string(REGEX MATCH "^src/([a-z]+)/([^/]+)/" ignored "${relative}")
    set(layer "${CMAKE_MATCH_1}")
    set(own "${CMAKE_MATCH_2}")
    list(FIND order "${own}" ownRank)
    if(ownRank EQUAL -1)
        continue() # told above
    endif()
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(include IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${include}")
        if(NOT header MATCHES "^([^/]+)/")
            continue()
        endif()
        set(other "${CMAKE_MATCH_1}")
        list(FIND order "${other}" otherRank)
        if(otherRank EQUAL -1)
            continue() # not a subsystem's header
        endif()
        # The header is found as the compiler finds it: a GUI file sees the
        # GUI's folders first, then the core's. A GUI file may include any
        # core header (the core lies below the GUI); within one layer the
        # order holds.
        if(EXISTS "${SOURCE_DIR}/src/${layer}/${header}")
            if(otherRank GREATER ownRank)
                string(APPEND problems
                       "\n  ${relative} includes \"${header}\": ${own} is below ${other} in the order")
            endif()
        endif()
    endforeach()
endforeach()

if(problems)
    list(JOIN order " < " shown)
    message(FATAL_ERROR "Includes against the order of the subsystems in docs/architecture.md "
                        "(${shown}):${problems}")
endif()
list(LENGTH sources count)
message(STATUS "The includes of ${count} files keep the order of the subsystems.")
