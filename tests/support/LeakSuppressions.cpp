// Blocks that system libraries keep for the life of the process and never
// free; LeakSanitizer reports them at exit in every test program that reaches
// those libraries. They are the libraries', not ours:
// - fontconfig's start (FcInit parsing its configuration) loses two blocks; a
//   plain FcInit() shows them too;
// - Mesa's EGL library keeps one block from every display initialisation that
//   its termination does not free (seen when video is shut down and started
//   again); depending on how far the unwinder gets through the driver, the
//   block is charged to EGL or to Mesa's GL dispatch library;
// - under the X11 video driver SDL starts the session bus library, which keeps
//   a block it never frees.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libglapi.so\n"
           "leak:libdbus-1.so\n";
}
