#pragma once

#include <functional>
#include <string>

namespace store {

// What the store has to say about its own doing (a journal line skipped, a leftover removed), for the
// log that its owner keeps: the store writes none of its own.
enum class Severity { Info, Warning, Error };
using Notify = std::function<void(Severity severity, const std::string& message)>;

}  // namespace store
