// The toolkit's default end-of-program hook.
#include "End.h"

int ApiEnd() {
    return 1;
}
