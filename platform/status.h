#pragma once
// Status codes returned across the component boundary. Inside the component,
// an operation that fails with a reason for someone else to tell returns a
// Result (platform/result.h); one that has told the user itself, or whose
// failure needs no words, returns bool. Only the host-facing interfaces speak
// in statuses.
namespace pulsebook {

enum class Status {
    Ok,     // success
    False,  // success, but "no" (the panel may not close, ...)
    Fail,   // failure
    NotImplemented,
    InvalidPointer,
    InvalidArgument,
    OutOfMemory,
    AlreadyInitialized,
};

// True for the two success codes, as a caller of the host tests a status.
constexpr bool Succeeded(Status s) { return s == Status::Ok || s == Status::False; }
constexpr bool Failed(Status s) { return !Succeeded(s); }

const char* StatusName(Status s);

}  // namespace pulsebook
