// Run-time settings of the sanitizer build (SEEKSCAPE_SANITIZE), compiled into each of its programs,
// so that a program started by hand reports as it does under ctest: undefined behaviour ends it with
// a stack, and leaks inside system libraries, which are not ours to mend, are suppressed by the list
// beside this file. Settings in ASAN_OPTIONS, LSAN_OPTIONS or UBSAN_OPTIONS still take precedence.

#define SEEKSCAPE_SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used)) const char*

SEEKSCAPE_SANITIZER_HOOK __asan_default_options();
SEEKSCAPE_SANITIZER_HOOK __lsan_default_options();
SEEKSCAPE_SANITIZER_HOOK __ubsan_default_options();

SEEKSCAPE_SANITIZER_HOOK __asan_default_options()
{
    // Also the locals of a function used after it returned, and a global of another file used by a
    // static initialiser before it is initialised itself.
    return "detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1";
}

SEEKSCAPE_SANITIZER_HOOK __lsan_default_options()
{
    return "suppressions=" SEEKSCAPE_LEAK_SUPPRESSIONS;
}

SEEKSCAPE_SANITIZER_HOOK __ubsan_default_options()
{
    return "print_stacktrace=1";
}

// Libraries opened at run time (D-Bus's client and the GL drivers, which SDL opens on an X display)
// are never unloaded in this build: unloaded at quit, they would leave the blocks they keep without
// names in the leak report, where the suppressions beside this file cannot match them. This build's
// own dlclose takes the place of the system's for every caller in the program.
extern "C" __attribute__((visibility("default"), used)) int dlclose(void*)
{
    return 0;
}
