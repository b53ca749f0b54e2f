// batch.h - running one piece of work per file over several threads: a few workers
// pull the next file index, and what each piece gives is handed on either in the
// files' order or as each piece finishes.
//
// Memory stays bounded by the pieces in flight: a piece should load, work and drop its
// file before it returns, giving back only a small result (text, figures). In order,
// results that finish early wait in their slot until those before them are handed on.
// The on-finish callback is called for one piece at a time (under the runner's lock, on
// whichever thread finished the piece that made it due), so it may write to a stream or
// add to totals without locking of its own; the per-file work runs concurrently and
// must touch nothing shared.
// With one job (or one file) everything runs on the calling thread.
//
// Reports. The stream reporter is not made for several threads, and a file's messages
// belong together with its result: while a BATCH_REPORTS is alive, the reports a worker
// raises between BatchCapture(&list) and BatchCapture(nullptr) are kept in that list,
// and BatchPassOn writes a list through the reporter that was installed before, under
// the one output lock. Reports outside a capture (and every fatal one) go on at once,
// one at a time.
// Depends on: document/load.h (DOC_REPORT), base/tkerrors.h (the reporter).
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "document/load.h"

enum BATCH_ORDER {
    BATCH_IN_ORDER,     // results handed on in the files' order
    BATCH_AS_FINISHED,  // results handed on as soon as each piece is done
};

// The number of jobs for a request: requested when positive, else the machine's core
// count (at least 1); never more than count (at least 1).
int BatchJobs(int requested, size_t count);

// Runs work(i) for i in [0, count) on jobs threads and finished(i) after each, in the
// order asked for. Returns when every piece has been handed on.
void RunBatchIndexed(size_t count, int jobs, const std::function<void(size_t)>& work,
                     const std::function<void(size_t)>& finished, BATCH_ORDER order);

// The same with a result per piece: work(i) returns it, finished(i, result) takes it,
// and the slot is emptied right after.
template <class R>
void RunBatch(size_t count, int jobs, const std::function<R(size_t)>& work,
              const std::function<void(size_t, R&)>& finished, BATCH_ORDER order) {
    std::vector<R> results(count);
    RunBatchIndexed(
        count, jobs, [&](size_t i) { results[i] = work(i); },
        [&](size_t i) {
            finished(i, results[i]);
            results[i] = R();
        },
        order);
}

// [SECTION] Reports
// Installs the capturing reporter in front of the current one; the destructor puts the
// current one back. One at a time.
struct BATCH_REPORTS {
    BATCH_REPORTS();
    ~BATCH_REPORTS();
    BATCH_REPORTS(const BATCH_REPORTS&) = delete;
    BATCH_REPORTS& operator=(const BATCH_REPORTS&) = delete;
};
// This thread's reports go into list from now on (null: straight on again).
void BatchCapture(std::vector<DOC_REPORT>* list);
// Writes the reports through the reporter installed before, holding the output lock;
// then calls also() (may be null) under the same lock, for lines of the caller's own.
void BatchPassOn(const std::vector<DOC_REPORT>& reports, const std::function<void()>& also = nullptr);
