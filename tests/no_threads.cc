// Loaded into a run of ibconv with LD_PRELOAD: a system where no thread can
// be started, as under a process limit that is used up.
#include <pthread.h>

#include <cerrno>

extern "C" int pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }
