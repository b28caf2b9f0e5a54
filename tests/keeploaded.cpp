// Linked into the game in the sanitizer build only: no library is unloaded
// before the process ends. LeakSanitizer counts as leaked what nothing
// refers to when the process exits; a library unloaded before then (Mesa's
// driver, which EGL unloads as Qt's Wayland platform shuts down) takes its
// references with it, and all that it still held would be reported, as
// allocated by an unknown module.
extern "C" int dlclose(void * /*handle*/)
{
    return 0;
}
