// Built into every test program of a sanitizer build (VANTOREL_SANITIZE): the
// sanitizers' default options, so that ctest and a test program run by hand
// report alike. The environment (LSAN_OPTIONS, UBSAN_OPTIONS) still overrides.
//
// Leaks and undefined behaviour inside third-party libraries are suppressed
// by the files beside the tests (lsan.supp, ubsan.supp); each says why.
// LeakSanitizer needs full stacks for its suppressions to name the library's
// own functions, hence the slow unwinder.

extern "C" {

const char* __lsan_default_options() {
    return "suppressions=" VANTOREL_SOURCE_DIR "/tests/lsan.supp:fast_unwind_on_malloc=0:print_suppressions=0";
}

const char* __ubsan_default_options() {
    return "suppressions=" VANTOREL_SOURCE_DIR "/tests/ubsan.supp:print_stacktrace=1";
}

} // extern "C"
