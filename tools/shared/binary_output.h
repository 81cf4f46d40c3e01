#pragma once

namespace tools {

// Makes standard output carry bytes as they are written: on Windows the C runtime would otherwise turn
// each line feed into a carriage return and a line feed, which breaks an image written there.
void BinaryStandardOutput();

}  // namespace tools
