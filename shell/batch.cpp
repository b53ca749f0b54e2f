// batch.cpp - the batch runner: workers pulling file indices, results in order or as
// finished.
#include "shell/batch.h"

#include "base/tkerrors.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

// With requested 0 on an eight-core machine and three files this gives 3; a reported core count of
// 0 still gives one job, and a count of 0 leaves the job number uncapped.
int BatchJobs(int requested, size_t count) {
    int jobs = requested > 0 ? requested : int(std::thread::hardware_concurrency());
    if (jobs < 1) jobs = 1;
    if (count > 0 && size_t(jobs) > count) jobs = int(count);
    return jobs;
}

void RunBatchIndexed(size_t count, int jobs, const std::function<void(size_t)>& work,
                     const std::function<void(size_t)>& finished, BATCH_ORDER order) {
    if (count == 0) return;
    jobs = BatchJobs(jobs, count);
    // next hands each index to exactly one thread; done and due are only touched while lock is
    // held.
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::vector<char> done(count, 0);
    size_t due = 0;  // in order: the next index to hand on
    auto worker = [&]() {
        for (;;) {
            const size_t i = next.fetch_add(1);
            if (i >= count) return;
            work(i);
            std::lock_guard<std::mutex> hold(lock);
            if (order == BATCH_AS_FINISHED) {
                finished(i);
                continue;
            }
            done[i] = 1;
            while (due < count && done[due]) finished(due++);
        }
    };
    std::vector<std::thread> threads;
    // The loop starts at 1 because the calling thread is itself one of the jobs.
    for (int j = 1; j < jobs; j++) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error&) {
            break;  // fewer threads: the calling thread still works through every index
        }
    }
    worker();
    // Joining before returning keeps the locals that the workers reference alive until every
    // worker has stopped.
    for (std::thread& t : threads) t.join();
}

// [SECTION] Reports
namespace {
// Per thread, so each worker's capture goes to its own list without locking.
thread_local std::vector<DOC_REPORT>* captured = nullptr;
std::mutex reportLock;
ERROR_FUNC passOn = nullptr;

void CaptureReport(int code, const char* text, const char* file, int line) {
    // Fatal reports skip the capture and are passed on at once, even inside a capture.
    if (captured && !(code & EMF_FATAL)) {
        captured->push_back({code, text ? text : "", file ? file : "", line});
        return;
    }
    std::lock_guard<std::mutex> hold(reportLock);
    if (passOn) passOn(code, text, file, line);
}
}  // namespace

BATCH_REPORTS::BATCH_REPORTS() {
    // The handler installed so far is saved as the pass-on target before the capturing one takes
    // its place.
    passOn = errorFunc;
    EMF_SetErrorHandler(CaptureReport);
}

BATCH_REPORTS::~BATCH_REPORTS() {
    EMF_SetErrorHandler(passOn);
    passOn = nullptr;
}

void BatchCapture(std::vector<DOC_REPORT>* list) { captured = list; }

void BatchPassOn(const std::vector<DOC_REPORT>& reports, const std::function<void()>& also) {
    std::lock_guard<std::mutex> hold(reportLock);
    for (const DOC_REPORT& r : reports)
        if (passOn) passOn(r.code, r.text.c_str(), r.source.c_str(), r.line);
    if (also) also();
}
