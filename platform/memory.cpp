// Returning free heap memory: glibc trims its free chunks (malloc_trim, which
// also releases free pages inside the heap); elsewhere there is nothing to do.
#include "platform/memory.h"

#include <cstdlib>  // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pulsebook {

void ReturnFreeHeapMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace pulsebook
