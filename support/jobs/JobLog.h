#pragma once

#include <exception>

namespace support::detail {

// Logs an exception that left a task's execute, stop or completion callback.
void log_job_exception(const char* step, std::exception_ptr exception);

}  // namespace support::detail
