// Default options for the sanitizer runtimes, compiled into every executable.
// Only effective in a sanitizer build; otherwise these are unused symbols.

extern "C" {

const char* __asan_default_options() { return "detect_leaks=1:strict_string_checks=1"; }

const char* __tsan_default_options() { return "halt_on_error=1:second_deadlock_stack=1"; }

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// The Vulkan validation layer and the software driver are not instrumented:
// ThreadSanitizer misreads their own locking. Our own code is never listed.
const char* __tsan_default_suppressions()
{
    return "race:libVkLayer_khronos_validation.so\n"
           "deadlock:libVkLayer_khronos_validation.so\n"
           "mutex:libVkLayer_khronos_validation.so\n"
           "race:libvulkan_lvp.so\n"
           "deadlock:libvulkan_lvp.so\n";
}

// Leaks inside system libraries we do not own. Our own code is never listed.
const char* __lsan_default_suppressions()
{
    return "leak:libvulkan_lvp.so\n"
           "leak:libLLVM\n"
           "leak:libvulkan.so\n"
           "leak:libVkLayer_khronos_validation.so\n"
           "leak:libX11.so\n"
           "leak:libxcb\n"
           "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libgtk-3.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libgdk-3.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libSDL2\n";
}
}
