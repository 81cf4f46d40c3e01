#pragma once

#include <string_view>

// The process's standard output and error streams.
namespace platform {

// Writes all of text to standard output or standard error with as few system calls as the stream
// allows (one for any line of ordinary size), unbuffered, so a line is seen whole the moment it is written;
// texts written from several threads never interleave, on a pipe neither. Any thread.
void WriteStdout(std::string_view text);
void WriteStderr(std::string_view text);

// True when standard input, standard output, standard error is a terminal.
bool StdinIsConsole();
bool StdoutIsConsole();
bool StderrIsConsole();

}  // namespace platform
