// Linked into every fuzz target. Qt and ICU are built without frame pointers, so for memory
// they allocate or free the fast unwinder reads stale stack words as further frames. Each such
// stack is new to the sanitizer's stack depot, which then grows by tens of kilobytes per run and
// slows every allocation until the RSS limit ends the run. Stacks of three frames showed no
// such growth; reports of a crash still unwind its own stack in full.
extern "C" const char *__asan_default_options()
{
    return "malloc_context_size=3";
}
