// An application built against an installed Quillby: it opens no window, so it ends at once.
#include <iostream>

#include <quillby.h>

int ApiMain() {
    std::cout << "built against Quillby, " << PixelsPerCentimeter << " pixels a centimetre"
              << std::endl;
    return 0;
}
