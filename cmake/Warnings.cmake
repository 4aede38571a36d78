# Warning flags. -Wold-style-cast applies to the core only: the GLib, GTK and
# WebKit cast macros expand to C casts inside our own GUI code.
set(VANTOREL_WARNINGS -Wall -Wextra -Wformat=2 -Wnon-virtual-dtor)
if(VANTOREL_WERROR)
    list(APPEND VANTOREL_WARNINGS -Werror)
endif()

function(vantorel_warnings target)
    target_compile_options(${target} PRIVATE ${VANTOREL_WARNINGS})
endfunction()

function(vantorel_core_warnings target)
    target_compile_options(${target} PRIVATE ${VANTOREL_WARNINGS} -Wold-style-cast)
endfunction()
