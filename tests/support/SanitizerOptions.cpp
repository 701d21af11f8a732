// Sanitizer settings and leak suppressions shared by every test program.
//
// Blocks that system libraries keep for the life of the process and never
// free; LeakSanitizer reports them at exit in every test program that reaches
// those libraries. They are the libraries', not ours:
// - fontconfig's start (FcInit parsing its configuration) loses two blocks; a
//   plain FcInit() shows them too;
// - Mesa's EGL library keeps one block from every display initialisation that
//   its termination does not free (seen when video is shut down and started
//   again); depending on how far the unwinder gets through the driver, the
//   block is charged to EGL or to Mesa's GL dispatch library, or, where the
//   fast unwinder stops inside the driver itself (no frame pointers there),
//   to the software rasteriser's driver;
// - under the X11 video driver SDL starts the session bus library, which keeps
//   a block it never frees;
// - the PulseAudio client library (SDL's PulseAudio driver, GStreamer's sink)
//   keeps the blocks of its per-process setup after its last context is gone.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libglapi.so\n"
           "leak:swrast_dri.so\n"
           "leak:libdbus-1.so\n"
           "leak:libpulse.so\n";
}

// The runtime's record of a thread's dynamic TLS blocks guesses each block's
// extent from the word pair before it when the block starts 16 bytes into a
// page, a layout of older C libraries. With the heap allocator in front of the
// current C library that pair is an allocation header, so an unlucky block
// hands the leak checker a range at a near-null address and its tracer dies
// with SIGSEGV at exit (seen with the GL driver's dynamic TLS). The blocks are
// plain heap allocations reached through each thread's DTV anyway, so nothing
// is lost by not intercepting __tls_get_addr.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
