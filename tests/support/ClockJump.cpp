// Preloaded into a program, makes the wall clock jump an hour forward at every reading, as a
// clock being set would; the monotonic clock is left alone.
#include <ctime>

#include <sys/time.h>

extern "C" int gettimeofday(struct timeval* now, void*) {
    static long jumps = 0;
    struct timespec real;
    clock_gettime(CLOCK_REALTIME, &real);
    now->tv_sec = real.tv_sec + 3600 * ++jumps;
    now->tv_usec = real.tv_nsec / 1000;
    return 0;
}
