#include "support/jobs/JobLog.h"

#include "support/log/Log.h"

#include <string>

namespace support::detail {

void log_job_exception(const char* step, std::exception_ptr exception) {
    std::string what = "unknown exception";
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    using namespace support::log;
    Log::instance << Component::Support << Level::Warning << "Job: exception in " << step << ": " << what << endl;
}

}  // namespace support::detail
