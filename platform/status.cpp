// The names of the status codes, for error messages and logs.
#include "platform/status.h"

namespace pulsebook {

const char* StatusName(Status s) {
    switch (s) {
        case Status::Ok: return "ok";
        case Status::False: return "false";
        case Status::Fail: return "fail";
        case Status::NotImplemented: return "not implemented";
        case Status::InvalidPointer: return "invalid pointer";
        case Status::InvalidArgument: return "invalid argument";
        case Status::OutOfMemory: return "out of memory";
        case Status::AlreadyInitialized: return "already initialised";
    }
    return "?";
}

}  // namespace pulsebook
