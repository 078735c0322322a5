// Default options of the sanitizer runtimes, linked into every program of a
// sanitizer build: a finding ends the program, and known faults inside the
// Qt libraries are passed over (the suppression files under
// tests/sanitizer). Options in the environment still override them.

#define PELNORA_OPTIONS extern "C" __attribute__((used, visibility("default"))) const char *

PELNORA_OPTIONS __asan_default_options() { return "detect_leaks=1"; }

PELNORA_OPTIONS __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" PELNORA_SUPPRESSIONS "/ubsan.supp";
}

PELNORA_OPTIONS __lsan_default_options()
{
    return "print_suppressions=0:suppressions=" PELNORA_SUPPRESSIONS "/lsan.supp";
}

PELNORA_OPTIONS __tsan_default_options()
{
    return "halt_on_error=1:suppressions=" PELNORA_SUPPRESSIONS "/tsan.supp";
}
