/*
 * Gives tests their surroundings: device descriptions read from the source tree, a private scratch
 * folder, a lowered file size limit and the section keyword of each page. The folder and the limit
 * are set up in constructors and undone in destructors, so the scope of the object is how long
 * they last. The limit and its signal handling apply to the whole process, so guards that overlap
 * must end in reverse order.
 */
#include "tests/support/fixture.h"

#include <csignal>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/resource.h>

namespace pulsebook::test {

std::string DevicePath(const std::string& name) {
    return std::string(PULSEBOOK_SOURCE_DIR) + "/examples/devices/" + name + ".json";
}

CDeviceDescription DemoDevice(const std::string& name) { return LoadDeviceFile(DevicePath(name)); }

CScratchDir::CScratchDir() {
    std::random_device rd;
    // Two random numbers make it unlikely that test processes running at once share a folder.
    path_ = std::filesystem::temp_directory_path() / ("pulsebook-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

CScratchDir::~CScratchDir() {
    // With an error code a failed removal is dropped instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void CScratchDir::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << bytes;
}

std::string CScratchDir::Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

CFileSizeLimit::CFileSizeLimit(size_t bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    oldSoft_ = limit.rlim_cur;
    // Only the soft limit changes; the hard one stays, so the destructor can raise the soft limit
    // again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

CFileSizeLimit::~CFileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(oldSoft_);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler_);
}

}  // namespace pulsebook::test

#include "tests/support/test_page.h"

namespace pulsebook::test {
const char* KeywordOf(PageId id) {
    switch (id) {
        case PageId::Asynch: return "ASYNCH";
        case PageId::PinReg: return "PINREGACTIONS";
        case PageId::Advanced: return "ADVPINREGACTIONS";
        case PageId::Clock: return "CLOCK";
        case PageId::Injection: return "STIMULUSFILE";
        case PageId::Trace: return "RESPONSEFILE";
    }
    return "";
}
}  // namespace pulsebook::test
