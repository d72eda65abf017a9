#pragma once
// Drives the file layer's fault seam: fails the n-th step of a write.
#include <cerrno>
#include <vector>

#include "platform/file_io.h"

namespace pulsebook::test {

// Fails the `n`-th step a write takes (counted from 0) with EIO, and records
// the steps it saw; the seam is removed when it goes.
class CFailNthStep {
public:
    explicit CFailNthStep(int n) {
        SetFileFaultHook([this, n](FileStep step) {
            seen.push_back(step);
            return static_cast<int>(seen.size()) - 1 == n ? EIO : 0;
        });
    }
    ~CFailNthStep() { SetFileFaultHook({}); }
    CFailNthStep(const CFailNthStep&) = delete;
    CFailNthStep& operator=(const CFailNthStep&) = delete;
    // Whether the write got as far as the step that fails.
    bool Fired(int n) const { return static_cast<int>(seen.size()) > n; }

    std::vector<FileStep> seen;
};

}  // namespace pulsebook::test
