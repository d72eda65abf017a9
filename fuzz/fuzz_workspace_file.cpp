// Workspace files: the container reader either refuses the bytes with a
// reason or returns streams that the writer writes again, and that read back
// the same. The reader holds no stream longer than the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_session.h"
#include "host/bench/workspace_file.h"

using namespace pulsebook;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto streams = DecodeWorkspaceFile(bytes);
    if (!streams) {
        if (streams.error().message.empty()) fuzz::Broken("a container refused without a reason");
        return 0;
    }
    if (streams->size() > kMaxWorkspaceStreams) fuzz::Broken("more streams than the limit");
    for (const auto& [name, stream] : *streams)
        if (stream.size() > size) fuzz::Broken("a stream longer than the input");
    const auto again = EncodeWorkspaceFile(*streams);
    if (!again) fuzz::Broken("accepted streams the writer refuses: " + again.error().message);
    const auto back = DecodeWorkspaceFile(*again);
    if (!back || *back != *streams) fuzz::Broken("written streams do not read back the same");
    return 0;
}
