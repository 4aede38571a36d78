# Renders the documentation's Markdown with cmark-gfm, run as a script at build
# time (cmake -P), so that docs/ stays the one source of every rendered copy.
#
#   cmake -DCMARK=<cmark-gfm> -DMODE=html -DINPUT=<page.md> -DTEMPLATE=<frame.html.in> -DOUTPUT=<page.html> -P RenderMarkdown.cmake
#     The page's HTML put into the frame in place of @BODY@: the frame holds
#     the page's head and style, the Markdown everything the reader sees.
#
#   cmake -DCMARK=<cmark-gfm> -DMODE=man -DINPUT=<page.1.md> -DOUTPUT=<page.1> -DTITLE=<NAME> -DSECTION=1
#         -DDATE=<yyyy-mm-dd> -DSOURCE=<package and version> -DMANUAL=<manual name> -P RenderMarkdown.cmake
#     A manual page. A line "<!-- include FILE LEVEL -->" of INPUT stands for
#     FILE (beside INPUT) without its "# title" line, its "##" sections put at
#     heading level LEVEL (1: a section of the page, 2: a subsection).
#     cmark-gfm renders level 1 as .SH and deeper levels as .SS. Links to the
#     other documents and their headings keep their text only.

cmake_minimum_required(VERSION 3.25)

foreach(required CMARK MODE INPUT OUTPUT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "RenderMarkdown.cmake: ${required} is not set")
    endif()
endforeach()

# GitHub's tables are the one extension the documents use; raw HTML is not
# passed through, so what GitHub shows, the Help page and the manual agree.
function(render_markdown source format result)
    execute_process(COMMAND ${CMARK} --extension table --to ${format} ${source}
        OUTPUT_VARIABLE rendered ERROR_VARIABLE problem RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cmark-gfm could not render ${source}: ${problem}")
    endif()
    set(${result} "${rendered}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "html")
    render_markdown(${INPUT} html body)
    file(READ ${TEMPLATE} frame)
    string(FIND "${frame}" "@BODY@" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${TEMPLATE} has no @BODY@")
    endif()
    string(REPLACE "@BODY@" "${body}" page "${frame}")
    file(WRITE ${OUTPUT} "${page}")
elseif(MODE STREQUAL "man")
    foreach(required TITLE SECTION DATE SOURCE MANUAL)
        if(NOT DEFINED ${required})
            message(FATAL_ERROR "RenderMarkdown.cmake: ${required} is not set")
        endif()
    endforeach()
    get_filename_component(folder ${INPUT} DIRECTORY)
    # Strings only, never lists: the text is full of ";", which a CMake list
    # would take for a separator.
    file(READ ${INPUT} rest)
    set(assembled "")
    while(TRUE)
        string(FIND "${rest}" "<!-- include " at)
        if(at EQUAL -1)
            break()
        endif()
        string(SUBSTRING "${rest}" 0 ${at} before)
        string(APPEND assembled "${before}")
        string(SUBSTRING "${rest}" ${at} -1 rest)
        string(FIND "${rest}" " -->" end)
        string(SUBSTRING "${rest}" 0 ${end} directive)
        math(EXPR after "${end} + 4")
        string(SUBSTRING "${rest}" ${after} -1 rest)
        if(NOT directive MATCHES "^<!-- include ([^ ]+) ([12])$")
            message(FATAL_ERROR "${INPUT}: cannot read \"${directive} -->\"")
        endif()
        set(level ${CMAKE_MATCH_2})
        file(READ ${folder}/${CMAKE_MATCH_1} part)
        # Without its title; a leading newline lets one pattern find every heading.
        string(REGEX REPLACE "^# [^\n]*\n" "" part "${part}")
        set(part "\n${part}")
        if(level EQUAL 1)
            string(REGEX REPLACE "\n#(#+ )" "\n\\1" part "${part}")
        endif()
        string(APPEND assembled "${part}")
    endwhile()
    string(APPEND assembled "${rest}")
    # Links between the documents, and to their headings, have no place to go
    # in one manual page: their text stays, without the address.
    string(REGEX REPLACE "\\[([^]]+)\\]\\((#|[a-z0-9./-]*\\.md)[^)]*\\)" "\\1" assembled "${assembled}")
    # cmark-gfm separates table cells with "@" in tbl; the text's own "@"
    # goes through as a word and comes back as groff's name for the glyph.
    string(REPLACE "@" "VantorelAtSign" assembled "${assembled}")
    set(assembled_file ${OUTPUT}.md)
    file(WRITE ${assembled_file} "${assembled}")
    render_markdown(${assembled_file} man rendered)
    file(REMOVE ${assembled_file})
    # Every table cell becomes a text block, so that long cells wrap within
    # the page's width; the head row is bold, the last column takes the room
    # left.
    set(page "")
    set(rest "${rendered}")
    set(table_start ".TS\ntab(@);\n")
    while(TRUE)
        string(FIND "${rest}" "${table_start}" at)
        if(at EQUAL -1)
            break()
        endif()
        string(LENGTH "${table_start}" skip)
        math(EXPR body_at "${at} + ${skip}")
        string(SUBSTRING "${rest}" 0 ${body_at} before)
        string(APPEND page "${before}")
        string(SUBSTRING "${rest}" ${body_at} -1 rest)
        string(FIND "${rest}" "\n" format_end)
        string(FIND "${rest}" "\n.TE\n" table_end)
        math(EXPR columns "${format_end} - 1")
        math(EXPR rows_at "${format_end} + 1")
        math(EXPR rows_length "${table_end} - ${rows_at}")
        string(SUBSTRING "${rest}" ${rows_at} ${rows_length} rows)
        string(SUBSTRING "${rest}" ${table_end} -1 rest)
        string(REPEAT "lB " ${columns} head_format)
        math(EXPR narrow "${columns} - 1")
        string(REPEAT "l " ${narrow} body_format)
        # Each block starts unjustified (narrow columns cannot be adjusted)
        # and with a zero-width mark, so that no cell is taken for a request.
        set(open "T{\n.na\n\\&")
        string(REPLACE "\n" "\nT}\n${open}" rows "${rows}")
        string(REPLACE "@" "\nT}@${open}" rows "${rows}")
        string(APPEND page "${head_format}\n${body_format}lx.\n${open}${rows}\nT}")
    endwhile()
    string(APPEND page "${rest}")
    string(REPLACE "VantorelAtSign" "\\(at" page "${page}")
    file(WRITE ${OUTPUT}
        ".TH \"${TITLE}\" \"${SECTION}\" \"${DATE}\" \"${SOURCE}\" \"${MANUAL}\"\n${page}")
else()
    message(FATAL_ERROR "RenderMarkdown.cmake: MODE is html or man, not ${MODE}")
endif()
