// Work shared among threads: chunks taken in turn from one counter, so that
// a thread that finishes early takes the next chunk. What each chunk gives
// is kept by chunk, so that the outputs never depend on the number of
// threads.
#ifndef TARVELLO_WORK_SHARING_H
#define TARVELLO_WORK_SHARING_H

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

// Runs work(chunk, thread) once for every chunk, on up to threads threads
// (thread 0 is the caller's). A thread that cannot be started leaves its
// share to the others.
template <typename Work>
void ShareChunks(int chunks, int threads, Work work) {
    std::atomic<int> next(0);
    auto worker = [&](int thread) {
        for (int c = next++; c < chunks; c = next++) work(c, thread);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads && t < chunks; t++) {
        try {
            pool.emplace_back(worker, t);
        } catch (const std::system_error&) {
            break;
        }
    }
    worker(0);
    for (std::thread& thread : pool) thread.join();
}

#endif
