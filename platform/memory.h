#pragma once
// The C heap's free memory given back to the system. After a big transient
// structure goes (a generation's snapshot), the heap may keep its pages; a
// caller about to make a big text asks for them to be returned first, so the
// process's peak is what it holds, not what it held.
namespace pulsebook {

void ReturnFreeHeapMemory();

}  // namespace pulsebook
