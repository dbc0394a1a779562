// Leaks inside system libraries the window tests load, reported by LeakSanitizer in the
// sanitizer builds: libdbus keeps its connection state for the life of the process (SDL 2.26
// never shuts it down). Nothing of ours is suppressed.

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
