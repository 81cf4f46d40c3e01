#pragma once

namespace tools {

// Most of the time a big photo takes goes into faulting in fresh memory: the whole-image coefficient buffers
// of libjpeg's progressive decoder and encoders. With transparent huge pages that takes 512 times fewer
// faults, and glibc's malloc asks for them only when told so at start-up. So this restarts the program
// once with that setting, unless the environment already says how glibc is tuned. Call first thing in
// main; returns when no restart happened, and the program then runs as it is.
void RestartWithHugePages(char** argv);

}  // namespace tools
