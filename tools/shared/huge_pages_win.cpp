#include "shared/huge_pages.h"

namespace tools {

// Windows's heap takes no such setting from the environment (large pages need a privilege users lack):
// the program runs as it is.
void RestartWithHugePages(char**) {}

}  // namespace tools
