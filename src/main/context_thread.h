// Builds the application context on a thread of its own with an 8 MiB stack.
#pragma once

#include <functional>

#include "base/result.h"
#include "context/application_context.h"

namespace tamzo {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Runs `builder` on a new thread with a stack of kContextThreadStack bytes and waits
// for it, running `meanwhile` (when given) on the calling thread in the mean time. A
// builder that throws gives an error naming what it threw. The thread that cannot be
// started aborts the program.
base::Result<ApplicationContext> build_context_on_thread(
    const std::function<ApplicationContext()>& builder,
    const std::function<void()>& meanwhile = {});

// The same, but a failed build writes one line on standard error and ends the
// process with exit code 101.
ApplicationContext build_context_or_exit(const std::function<ApplicationContext()>& builder,
                                         const std::function<void()>& meanwhile = {});

}  // namespace tamzo
